/*
 * Converts the design records to JSON and back, translates colours and weight names, and reads and
 * writes the files that hold them. Decoding is strict from the inside out: one wrong value makes
 * its record, and with it the whole map, come back as nothing. Loading runs through readObject()
 * and fromJson() and turns nothing into an empty map. Saving first tries the existing file with
 * the same decoder, moves it aside when refused, and only then writes. No state is kept between
 * calls; a MarketingFileSave carries the outcome of a save.
 */
#include "app/marketing/MarketingDesign.h"

#include "core/support/Files.h"
#include "core/support/Json.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

// Swift-style optional keys: a missing key and null both mean absent.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<QString> stringValue(const QJsonValue &value)
{
    // The type is tested first because toString() gives an empty text for a number or a list,
    // which would pass for a stored value.
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> boolValue(const QJsonValue &value)
{
    // Strict as well: 1 or "true" is not taken for true.
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

// An optional member decoded with `decode`: nothing inside when absent, no result at all
// when present but undecodable.
template <typename T, typename Decode>
std::optional<std::optional<T>> optionalMember(const QJsonObject &object, const QString &key, Decode decode)
{
    using Member = std::optional<T>;
    const QJsonValue value = object.value(key);
    // For the key "on": a missing key gives an outer value with nothing inside, true gives both,
    // and "yes" gives no outer value. The in-place form is needed because a plain nullopt would
    // empty the outer level and so report an error.
    if (isAbsent(value))
        return std::optional<Member>(std::in_place, std::nullopt);
    Member decoded = decode(value);
    if (!decoded)
        return std::nullopt;
    return std::optional<Member>(std::in_place, std::move(decoded));
}

// A colour component as 0 to 255: 0.56 × 255 = 142.8 gives 143, which is 8F. Extended colours can
// lie below 0 or above 1 and are clamped.
int channel(float component)
{
    const double scaled = double(component) * 255;
    if (!(scaled > 0)) // also NaN
        return 0;
    // Clamping comes before the rounding, so that lround() and the cast to int never see a value
    // out of range.
    if (scaled >= 255)
        return 255;
    return int(std::lround(scaled));
}

bool isHexDigit(QChar c)
{
    // ASCII only; QChar's own digit test would also accept the digits of other scripts.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

QJsonObject toJson(const MktGradient &gradient)
{
    return {{QStringLiteral("colors"), QJsonArray::fromStringList(gradient.colors)}};
}

QJsonObject toJson(const MktTextStyle &style)
{
    // The decoder demands all four of these keys, so a key renamed or dropped here makes the file
    // undecodable unless fromJson() changes with it.
    return {{QStringLiteral("textColor"), style.textColor},
            {QStringLiteral("weight"), style.weight},
            {QStringLiteral("size"), style.size},
            {QStringLiteral("above"), style.above}};
}

QJsonObject toJson(const MktAILabel &label)
{
    // With both fields absent this gives an empty object, which decodes to a label with both
    // fields absent again. An entry with such a label thus stays different from one without.
    QJsonObject object;
    if (label.on)
        object.insert(QStringLiteral("on"), *label.on);
    if (label.text)
        object.insert(QStringLiteral("text"), *label.text);
    return object;
}

QJsonObject toJson(const MktEntry &entry)
{
    QJsonObject object{{QStringLiteral("on"), entry.on}, {QStringLiteral("headline"), entry.headline}};
    if (entry.bg)
        object.insert(QStringLiteral("bg"), toJson(*entry.bg));
    if (entry.text)
        object.insert(QStringLiteral("text"), toJson(*entry.text));
    if (entry.ai)
        object.insert(QStringLiteral("ai"), toJson(*entry.ai));
    return object;
}

QJsonObject toJson(const MarketingEntries &entries)
{
    QJsonObject object;
    for (auto locale = entries.cbegin(); locale != entries.cend(); ++locale) {
        // A locale without files is still written, as an empty object, and comes back when read.
        QJsonObject files;
        for (auto file = locale->cbegin(); file != locale->cend(); ++file)
            files.insert(file.key(), toJson(file.value()));
        object.insert(locale.key(), files);
    }
    return object;
}

template <>
std::optional<MktGradient> fromJson<MktGradient>(const QJsonValue &value)
{
    // toObject() gives an empty object for any other type, so looking up the key before the type
    // check is harmless.
    const QJsonValue colors = value.toObject().value(QStringLiteral("colors"));
    if (!value.isObject() || !colors.isArray())
        return std::nullopt;
    MktGradient gradient;
    // Only the type of each element is checked: "red" is kept as it stands, and an empty list
    // gives a gradient without colours.
    for (const QJsonValue &color : colors.toArray()) {
        if (!color.isString())
            return std::nullopt;
        gradient.colors.append(color.toString());
    }
    return gradient;
}

template <>
std::optional<MktTextStyle> fromJson<MktTextStyle>(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const std::optional<QString> textColor = stringValue(object.value(QStringLiteral("textColor")));
    const std::optional<QString> weight = stringValue(object.value(QStringLiteral("weight")));
    const QJsonValue size = object.value(QStringLiteral("size"));
    const std::optional<bool> above = boolValue(object.value(QStringLiteral("above")));
    // Neither the range of the size nor the weight's name is checked here. A whole number such as
    // 1 is a double in JSON terms and is accepted.
    if (!value.isObject() || !textColor || !weight || !size.isDouble() || !above)
        return std::nullopt;
    return MktTextStyle{*textColor, *weight, size.toDouble(), *above};
}

template <>
std::optional<MktAILabel> fromJson<MktAILabel>(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto on = optionalMember<bool>(object, QStringLiteral("on"), boolValue);
    const auto text = optionalMember<QString>(object, QStringLiteral("text"), stringValue);
    // This tests the outer level only: an absent field passes, one of the wrong type refuses the
    // label.
    if (!on || !text)
        return std::nullopt;
    return MktAILabel{*on, *text};
}

template <>
std::optional<MktEntry> fromJson<MktEntry>(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const std::optional<bool> on = boolValue(object.value(QStringLiteral("on")));
    const std::optional<QString> headline = stringValue(object.value(QStringLiteral("headline")));
    if (!value.isObject() || !on || !headline)
        return std::nullopt;
    // Each optional part is decoded by its own fromJson(), so a faulty gradient refuses the entry
    // instead of silently dropping its background.
    const auto bg = optionalMember<MktGradient>(object, QStringLiteral("bg"), fromJson<MktGradient>);
    const auto text = optionalMember<MktTextStyle>(object, QStringLiteral("text"), fromJson<MktTextStyle>);
    const auto ai = optionalMember<MktAILabel>(object, QStringLiteral("ai"), fromJson<MktAILabel>);
    if (!bg || !text || !ai)
        return std::nullopt;
    // One dereference leaves the inner optional, which is empty for a part that was absent.
    return MktEntry{*on, *headline, *bg, *text, *ai};
}

template <>
std::optional<MarketingEntries> fromJson<MarketingEntries>(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject locales = value.toObject();
    MarketingEntries entries;
    for (auto locale = locales.constBegin(); locale != locales.constEnd(); ++locale) {
        if (!locale->isObject())
            return std::nullopt;
        const QJsonObject files = locale->toObject();
        // Access by key creates the locale's map before any file is read, which keeps a locale
        // with no files.
        QMap<QString, MktEntry> &map = entries[locale.key()];
        for (auto file = files.constBegin(); file != files.constEnd(); ++file) {
            std::optional<MktEntry> entry = fromJson<MktEntry>(file.value());
            if (!entry)
                return std::nullopt;
            map.insert(file.key(), std::move(*entry));
        }
    }
    return entries;
}

QFont::Weight fontWeight(QStringView weightName)
{
    // "Schwer" gives 800; an unknown name gives 700 by way of Bold.
    return fontWeight(fromRawValue<MktWeight>(weightName).value_or(MktWeight::Bold));
}

namespace MktDefaults {

// The components are rounded fractions that give the documented texts through hexString(): 0.56,
// 0.78 and 0.95 become 143, 199 and 242, hence #8FC7F2.
QColor gradientTop() { return QColor::fromRgbF(0.56f, 0.78f, 0.95f); }
QColor gradientMiddle() { return QColor::fromRgbF(0.36f, 0.61f, 0.82f); }
QColor gradientBottom() { return QColor::fromRgbF(0.17f, 0.44f, 0.69f); }
QColor textColor() { return QColor::fromRgbF(0.05f, 0.23f, 0.40f); }

} // namespace MktDefaults

QString hexString(const QColor &color)
{
    // An extended colour is read as it is: toRgb() would clip it before we clamp.
    const QColor rgb = !color.isValid()                      ? QColor(Qt::black)
                       : color.spec() == QColor::ExtendedRgb ? color
                                                             : color.toRgb();
    // Two digits with a leading zero keep the text at the length colorFromHex() demands: 13
    // becomes "0D".
    return QString::asprintf("#%02X%02X%02X", channel(rgb.redF()), channel(rgb.greenF()), channel(rgb.blueF()));
}

std::optional<QColor> colorFromHex(const QString &text)
{
    QStringView digits(text);
    // Only one "#" is dropped; "##12345" leaves six characters, but the second "#" fails the digit
    // test.
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.mid(1);
    // toUInt() alone would also take "0x", a sign or blanks.
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), isHexDigit))
        return std::nullopt;
    // Six checked digits always fit, so no error flag is needed. "8FC7F2" is split by shifts into
    // 0x8F, 0xC7 and 0xF2, that is 143, 199 and 242.
    const uint value = digits.toUInt(nullptr, 16);
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QString movedAsideNotice(const MarketingFileSave &save)
{
    if (save.movedAside.isEmpty())
        return {};
    return setAsideNotice(save.path, save.asideReason, save.movedAside);
}

namespace ComposerFiles {

QString folder(const QString &fastlaneDirectory)
{
    return fastlaneDirectory + QStringLiteral("/tessarinstudio");
}

QString path(const QString &fastlaneDirectory, const QString &fileName)
{
    return folder(fastlaneDirectory) + QLatin1Char('/') + fileName;
}

std::optional<QJsonObject> readObject(const QString &path)
{
    const std::optional<QByteArray> bytes = readFile(path, FileKind::Json);
    return bytes ? jsonObject(*bytes) : std::nullopt;
}

std::optional<QString> unreadableReason(const QString &fastlaneDirectory, const QString &fileName,
                                        const std::function<bool(const QJsonObject &)> &decodes)
{
    const FileRead existing = readFileChecked(path(fastlaneDirectory, fileName), FileKind::Json);
    // A missing file is no obstacle: there is nothing in it that writing could destroy.
    if (existing.status == FileRead::Status::Missing)
        return std::nullopt;
    QString reason;
    // When this fails, the reason has been filled in by the call. The text below is for a proper
    // JSON object that the caller's decoder refuses.
    if (const std::optional<QJsonObject> object = jsonObject(existing, &reason)) {
        if (decodes(*object))
            return std::nullopt;
        reason = QStringLiteral("Einträge haben nicht den erwarteten Aufbau");
    }
    return reason;
}

QString unreadableNotice(const QString &path, const QString &reason)
{
    const QFileInfo file(path);
    // All three texts go into one arg() call, so a "%1" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("„%1“ in „%2“ ist nicht lesbar (%3) und wird bei der ersten Änderung beiseitegelegt.")
        .arg(file.fileName(), file.absolutePath(), reason);
}

MarketingFileSave setAsideUnreadable(const QString &fastlaneDirectory, const QString &fileName,
                                     const std::function<bool(const QJsonObject &)> &decodes)
{
    MarketingFileSave outcome;
    outcome.path = path(fastlaneDirectory, fileName);
    const std::optional<QString> reason = unreadableReason(fastlaneDirectory, fileName, decodes);
    // With only the path set, the outcome means that the file is missing or decodes, and that the
    // caller may write.
    if (!reason)
        return outcome;
    QString moveError;
    const std::optional<QString> aside = moveAside(outcome.path, &moveError);
    // The error is what stops writeObject() from replacing a file whose content could not be kept.
    if (!aside) {
        outcome.error =
            QStringLiteral("die vorhandene Datei ist nicht lesbar und ließ sich nicht beiseitelegen (%1)").arg(moveError);
        return outcome;
    }
    outcome.movedAside = *aside;
    outcome.asideReason = *reason;
    return outcome;
}

MarketingFileSave writeObject(const QString &fastlaneDirectory, const QString &fileName, const QJsonObject &content,
                              const std::function<bool(const QJsonObject &)> &decodes)
{
    // The same record is carried on to the end, so a move made here is still reported when the
    // write after it fails.
    MarketingFileSave save = setAsideUnreadable(fastlaneDirectory, fileName, decodes);
    if (!save.error.isEmpty())
        return save;
    QString reason;
    // The folder must exist before the file is written. If creating it fails, the write is not
    // tried and the reason is that of the folder.
    if (!createFolder(folder(fastlaneDirectory), &reason, fastlaneDirectory)
        || !writeJson(save.path, content, JsonStyle::Pretty, &reason, WriteOptions::inside(fastlaneDirectory))) {
        save.error = reason;
        return save;
    }
    save.written = true;
    return save;
}

} // namespace ComposerFiles

MarketingEntries loadMarketingEntries(const QString &fastlaneDirectory)
{
    // An empty map can also stand for a file that was refused; saving then moves that file aside
    // first.
    return ComposerFiles::read<MarketingEntries>(fastlaneDirectory, marketingFileName.toString())
        .value_or(MarketingEntries{});
}

MarketingFileSave saveMarketingEntries(const MarketingEntries &entries, const QString &fastlaneDirectory)
{
    // The map replaces the whole file, so it must hold the entries of all locales, not just the
    // changed ones.
    return ComposerFiles::write(fastlaneDirectory, marketingFileName.toString(), entries);
}

} // namespace tsn
