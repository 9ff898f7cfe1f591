/*
 * Sets and prints store texts. Setting turns a JSON object into a map from field key to text,
 * checks it against a field list, lays it over the texts loaded from the store and hands the store
 * both the merged and the loaded map. With a language the whole map is one group; without one it
 * is split into an app group and a review group, which are checked and written in that order.
 * Showing loads the same groups and prints them shortened and escaped.
 */
#include "cli/MetadataCommands.h"

#include "cli/CommandLine.h"
#include "core/AppMetadata.h"
#include "core/MetadataStore.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace tsn::cli {

namespace {

// A project without a fastlane folder gets one with its first text; a project folder that
// is not there (any more) gets nothing.
MetadataStore storeOf(const QString &project)
{
    const QString fastlane = fastlaneDir(project);
    // The store's root and its write anchor are derived from the same fastlane path and must stay
    // in step.
    return MetadataStore(fastlane, QStringLiteral("metadata"), fastlaneWriteAnchor(fastlane));
}

QStringList keysOf(const QList<MetadataField> &fields)
{
    QStringList keys;
    for (const MetadataField &field : fields)
        keys.append(field.key);
    return keys;
}

// The values of the JSON object given inline ("--json", which wins) or in a file ("--file").
MetadataValues metadataValues(const QStringList &args)
{
    QByteArray input;
    // With both options given, the file is not even opened, so an unreadable "--file" goes
    // unnoticed next to "--json".
    if (const std::optional<QString> json = value(u"--json", args)) {
        input = json->toUtf8();
    } else if (const std::optional<QString> file = value(u"--file", args)) {
        QString reason;
        const std::optional<QByteArray> bytes = readFile(absolutePath(*file), FileKind::Input, &reason);
        if (!bytes)
            fail(QStringLiteral("Datei nicht lesbar: ") + *file + QStringLiteral(" (") + reason + QLatin1Char(')'), 1);
        input = *bytes;
    } else {
        // A missing option ends with status 2; input that is there but unreadable or malformed
        // ends with 1.
        fail(QStringLiteral("--json oder --file fehlt"), 2);
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    // The second test is needed because a top-level array such as ["a"] parses without error.
    // Empty input already counts as a parse error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("JSON nicht lesbar, erwartet ein Objekt wie {\"name\":\"…\",\"subtitle\":\"…\"}."), 1);
    MetadataValues values;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Numbers, booleans and null are refused, not converted: toString() returns an empty
        // string for them, so {"name":null} would blank the field. An explicit "" is accepted as a
        // value.
        if (!it->isString())
            fail(QStringLiteral("Feld ") + it.key() + QStringLiteral(": Wert muss ein String sein."), 1);
        values.insert(it.key(), it->toString());
    }
    return values;
}

// Every key must be a field of the list and every value within its field's limit.
void validateMetadata(const MetadataValues &values, const QList<MetadataField> &fields, const QString &scope)
{
    // Runs in ascending key order and ends the command at the first bad field, so callers must
    // validate a group before they write it.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto field = std::find_if(fields.cbegin(), fields.cend(),
                                        [&](const MetadataField &f) { return f.key == it.key(); });
        if (field == fields.cend())
            fail(QStringLiteral("Unbekanntes Feld ") + it.key() + QStringLiteral(" für ") + scope
                     + QStringLiteral(". Erlaubt: ") + keysOf(fields).join(QLatin1String(", ")) + QLatin1Char('.'),
                 1);
        const int length = userPerceivedLength(it.value());
        // A maxLength of 0 marks a field without a limit. The limit itself is allowed: with 30, a
        // text of 30 characters passes and one of 31 fails.
        if (field->maxLength > 0 && length > field->maxLength)
            fail(QStringLiteral("Feld ") + it.key() + QStringLiteral(": ") + QString::number(length)
                     + QStringLiteral(" Zeichen, App Store Connect erlaubt höchstens ")
                     + QString::number(field->maxLength) + QLatin1Char('.'),
                 1);
    }
}

using SaveOperation = std::function<QStringList(const MetadataValues &values, const MetadataValues &original,
                                                 const QSet<QString> &overwrite)>;

// The given values over the current ones; the save writes only the fields that change, and
// the given ones whatever another writer put there since they were read: the command says
// which text each of them gets. Its notes (files moved aside) go to standard error; its
// error names the file and the reason.
void writeMetadata(const MetadataValues &values, const MetadataValues &current, const SaveOperation &save)
{
    // Starting from the loaded texts keeps the fields that were not given. With {name: A,
    // subtitle: B} loaded and {name: C} given, the save gets {name: C, subtitle: B}, the loaded
    // map as the original, and {name} as the set to overwrite.
    MetadataValues merged = current;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        merged.insert(it.key(), it.value());
    // Taken from the given values, not from the merged map: otherwise fields the user never named
    // would also be forced over another writer's change.
    const QStringList given = values.keys();
    try {
        for (const QString &note : save(merged, current, QSet<QString>(given.cbegin(), given.cend())))
            printWarning(QStringLiteral("⚠️  ") + note);
    } catch (const Error &error) {
        fail(error.message(), 1);
    }
}

// One line per value: line feeds shown as "⏎", cut after 80 user-perceived characters.
QString shownValue(const QString &text)
{
    constexpr int limit = 80;
    QString shown = text;
    // Replaced before the cut, so each line feed counts as one character, and before the caller
    // escapes, so it appears as this sign and not as an escape sequence.
    shown.replace(QLatin1Char('\n'), QChar(0x23CE));
    // No cut position means the text fits. Otherwise the ellipsis comes on top of the 80
    // characters that are kept.
    if (const std::optional<qsizetype> cut = userPerceivedCut(shown, limit))
        return shown.left(*cut) + QChar(0x2026);
    return shown;
}

// Store texts and folder names come from the project (a cloned repository's too): what
// the terminal would take as a command is written visibly.
void dump(const QString &title, const MetadataValues &values)
{
    printLine(escapedControlCharacters(title) + QLatin1Char(':'));
    if (values.isEmpty()) {
        printLine(QStringLiteral("  (leer)"));
        return;
    }
    // Values are shortened first and escaped afterwards: the limit then counts real characters,
    // and the cut cannot split an escape sequence.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        printLine(QLatin1String("  ") + escapedControlCharacters(it.key()) + QLatin1String(": ")
                  + escapedControlCharacters(shownValue(it.value())));
}

} // namespace

int runMetadataSet(const QStringList &args)
{
    const MetadataStore store = storeOf(requiredProject(args));
    const std::optional<QString> locale = localeOption(args);
    const MetadataValues values = metadataValues(args);
    if (values.isEmpty())
        fail(QStringLiteral("Keine Felder übergeben."), 1);
    const QString keys = values.keys().join(QLatin1String(", ")); // QMap: ascending

    if (locale) {
        // Only localized fields are allowed here, so an app-wide or review key given together with
        // "--locale" fails as unknown.
        validateMetadata(values, AppMetadata::localizedFields(), QStringLiteral("Sprache ") + *locale);
        writeMetadata(values, store.load(*locale),
                      [&](const MetadataValues &merged, const MetadataValues &current, const QSet<QString> &given) {
                          return store.save(*locale, merged, current, given);
                      });
        printLine(QStringLiteral("Gesetzt: ") + *locale + QStringLiteral(" → ") + keys);
        return 0;
    }

    const QStringList appKeys = keysOf(AppMetadata::appFields());
    const QStringList reviewKeys = keysOf(AppMetadata::reviewFields());
    MetadataValues appValues;
    MetadataValues reviewValues;
    QStringList localized;
    // The app list is asked first, then the review list. Whatever is in neither, a mistyped key
    // included, ends up among the localized ones.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (appKeys.contains(it.key()))
            appValues.insert(it.key(), it.value());
        else if (reviewKeys.contains(it.key()))
            reviewValues.insert(it.key(), it.value());
        else
            localized.append(it.key());
    }
    // Comes before both writes, so a single stray key stops the command while the app and review
    // texts are still untouched.
    if (!localized.isEmpty())
        fail(QStringLiteral("Ohne --locale nicht setzbar: ") + localized.join(QLatin1String(", "))
                 + QStringLiteral(". Erlaubt sind ") + (appKeys + reviewKeys).join(QLatin1String(", "))
                 + QStringLiteral("; lokalisierte Felder brauchen --locale."),
             1);
    if (!appValues.isEmpty()) {
        validateMetadata(appValues, AppMetadata::appFields(), QStringLiteral("App"));
        writeMetadata(appValues, store.loadApp(),
                      [&](const MetadataValues &merged, const MetadataValues &current, const QSet<QString> &given) {
                          return store.saveApp(merged, current, given);
                      });
    }
    // Each group is validated just before its own write, so the app texts are already in place
    // when a review text is refused.
    if (!reviewValues.isEmpty()) {
        validateMetadata(reviewValues, AppMetadata::reviewFields(), QStringLiteral("Review"));
        writeMetadata(reviewValues, store.loadReview(),
                      [&](const MetadataValues &merged, const MetadataValues &current, const QSet<QString> &given) {
                          return store.saveReview(merged, current, given);
                      });
    }
    printLine(QStringLiteral("Gesetzt: ") + keys);
    return 0;
}

int runMetadataShow(const QStringList &args)
{
    const MetadataStore store = storeOf(requiredProject(args));
    if (const std::optional<QString> locale = localeOption(args)) {
        dump(QStringLiteral("Sprache ") + *locale, store.load(*locale));
        return 0;
    }
    const QStringList locales = store.locales();
    // Having no languages is no error: the app-wide and review texts are still printed below.
    if (locales.isEmpty())
        printLine(QStringLiteral("Keine Sprachen in metadata/."));
    for (const QString &locale : locales)
        dump(QStringLiteral("Sprache ") + locale, store.load(locale));
    dump(QStringLiteral("App"), store.loadApp());
    dump(QStringLiteral("Review"), store.loadReview());
    return 0;
}

} // namespace tsn::cli
