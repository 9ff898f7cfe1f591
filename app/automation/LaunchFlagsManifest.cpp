/*
 * Turns the JSON of a project's flag manifest into LaunchFlag values and back, and handles the
 * picking of a flag's value. load() reads the file and hands its object to fileFromJson(), which
 * decodes the entries one by one through flagFromJson(); one entry that fails makes the whole
 * result empty. choices() gives the entries of a picker, and the value of the chosen entry is what
 * select() takes. The functions share no state, so they need no order of calls.
 */
#include "app/automation/LaunchFlagsManifest.h"

#include "core/support/Files.h"
#include "core/support/Json.h"
#include "core/support/Text.h"

#include <QJsonArray>

namespace tsn {

// Covers the same five members that operator== compares, so equal flags hash alike. An absent help
// or values counts as 1; a text that happens to hash to 1 merely collides, and equality still
// tells the two apart.
size_t qHash(const LaunchFlag &flag, size_t seed) noexcept
{
    const size_t help = flag.help ? qHash(*flag.help) : 1;
    const size_t values = flag.values ? qHashRange(flag.values->cbegin(), flag.values->cend()) : 1;
    return qHashMulti(seed, flag.arg, int(flag.type), flag.label, help, values);
}

namespace LaunchFlagsManifest {

namespace {

// QJsonObject::value() gives Undefined for a missing key and Null for a written null.
bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

std::optional<QStringList> strings(const QJsonValue &value) { return jsonStringList(value); }

std::optional<LaunchFlag> flagFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue arg = o.value(QLatin1String("arg"));
    const QJsonValue type = o.value(QLatin1String("type"));
    const QJsonValue label = o.value(QLatin1String("label"));
    if (!arg.isString() || !type.isString() || !label.isString())
        return std::nullopt;
    const std::optional<LaunchFlagType> kind = fromRawValue<LaunchFlagType>(type.toString());
    if (!kind)
        return std::nullopt;
    LaunchFlag flag{arg.toString(), *kind, label.toString(), std::nullopt, std::nullopt};

    const QJsonValue help = o.value(QLatin1String("help"));
    // Optional means absent or right: a "help" of 5 refuses the flag instead of being dropped.
    if (!isAbsent(help)) {
        if (!help.isString())
            return std::nullopt;
        flag.help = help.toString();
    }
    const QJsonValue values = o.value(QLatin1String("values"));
    if (!isAbsent(values)) {
        flag.values = strings(values);
        if (!flag.values)
            return std::nullopt;
    }
    return flag;
}

} // namespace

QList<LaunchFlag> load(const QString &projectFolder, QString *problem)
{
    QString why;
    const FileRead read = readFileChecked(projectFolder + QLatin1Char('/') + fileName, FileKind::Json);
    const std::optional<QJsonObject> object = jsonObject(read, &why);
    const std::optional<File> file = object ? fileFromJson(*object) : std::nullopt;
    // Three outcomes: a missing file clears the text, an object of the wrong shape gets the text
    // below, and any other failure keeps what jsonObject() wrote into `why`.
    if (read.status == FileRead::Status::Missing)
        why.clear(); // no manifest: no flags, nothing to tell
    else if (object && !file)
        why = QStringLiteral("nicht im Format des Manifests: jedes Flag braucht „arg“, „type“ (bool, enum oder "
                             "string) und „label“");
    // Written on success too, so a text from an earlier call does not linger.
    if (problem)
        *problem = file ? QString() : why;
    return file ? file->flags : QList<LaunchFlag>();
}

QString unreadableMessage(const QString &problem)
{
    return QStringLiteral("„%1“ ist nicht lesbar (%2). Flags werden keine angeboten; gewählte bleiben im Plan.")
        .arg(fileName, problem);
}

std::optional<File> fileFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue flags = value.toObject().value(QLatin1String("flags"));
    if (!flags.isArray())
        return std::nullopt;
    File file;
    // An empty array passes: {"flags": []} gives a File without flags, which load() reports as no
    // problem.
    for (const QJsonValue &entry : flags.toArray()) {
        const std::optional<LaunchFlag> flag = flagFromJson(entry);
        if (!flag)
            return std::nullopt;
        file.flags.append(*flag);
    }
    return file;
}

QJsonObject toJson(const File &file)
{
    QJsonArray flags;
    for (const LaunchFlag &flag : file.flags) {
        QJsonObject o{{QStringLiteral("arg"), flag.arg},
                      {QStringLiteral("type"), rawValue(flag.type)},
                      {QStringLiteral("label"), flag.label}};
        if (flag.help)
            o.insert(QStringLiteral("help"), *flag.help);
        // Tests for presence, not for content: an empty list is written as [] and stays distinct
        // from an absent one.
        if (flag.values)
            o.insert(QStringLiteral("values"), QJsonArray::fromStringList(*flag.values));
        flags.append(o);
    }
    return {{QStringLiteral("flags"), flags}};
}

QList<Choice> choices(const LaunchFlag &flag)
{
    const Choice unset{QStringLiteral("nicht gesetzt"), std::nullopt};
    switch (flag.type) {
    case LaunchFlagType::Bool:
        return {unset, {QStringLiteral("An"), QStringLiteral("true")}, {QStringLiteral("Aus"), QStringLiteral("false")}};
    case LaunchFlagType::Enum: {
        QList<Choice> list{unset};
        // An enum flag without values still gets the "nicht gesetzt" entry.
        for (const QString &value : flag.values.value_or(QStringList()))
            list.append({value, value});
        return list;
    }
    case LaunchFlagType::String:
        break;
    }
    return {};
}

// " de " is stored as "de", while "  " removes the key, so no blank value enters the map here.
// Removing a key that is not there does nothing.
void select(QMap<QString, QString> &selections, const QString &arg, const std::optional<QString> &value)
{
    const QString trimmed = value ? trimmedSpaceSeparatorsAndTabs(*value) : QString();
    if (trimmed.isEmpty())
        selections.remove(arg);
    else
        selections.insert(arg, trimmed);
}

} // namespace LaunchFlagsManifest

} // namespace tsn
