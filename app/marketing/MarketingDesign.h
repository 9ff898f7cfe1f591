#pragma once
#include "core/support/EnumTable.h"

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// The marketing design of a project: per locale and screenshot whether a marketing image is
// made, its headline and the styles of that one image, kept in
// "<fastlane>/tessarinstudio/marketing.json". The composer and the marketing run read and
// write it; panoramas carry the same gradient and text-style records. Colours are texts of
// "#" and six hexadecimal digits everywhere. Records are plain values, safe on any thread.
namespace tsn {

// The headline weights, offered in this order. The raw values are the German labels.
enum class MktWeight { Regular, Medium, Semibold, Bold, Heavy };

template <>
struct EnumTraits<MktWeight> {
    static constexpr std::array table{
        std::pair{MktWeight::Regular, std::string_view("Normal")},
        std::pair{MktWeight::Medium, std::string_view("Medium")},
        std::pair{MktWeight::Semibold, std::string_view("Halbfett")},
        std::pair{MktWeight::Bold, std::string_view("Fett")},
        std::pair{MktWeight::Heavy, std::string_view("Schwer")},
    };
};

// The font weight of a headline weight on QFont's scale (400, 500, 600, 700, 800), the
// value a MarketingConfig carries as `fontWeightValue`.
constexpr QFont::Weight fontWeight(MktWeight weight)
{
    switch (weight) {
    case MktWeight::Regular:
        return QFont::Normal;
    case MktWeight::Medium:
        return QFont::Medium;
    case MktWeight::Semibold:
        return QFont::DemiBold;
    case MktWeight::Bold:
        break;
    case MktWeight::Heavy:
        return QFont::ExtraBold;
    }
    return QFont::Bold;
}
// The font weight of a stored weight name (an MktTextStyle's `weight`); a name that is no
// raw value, such as "fett", draws bold.
QFont::Weight fontWeight(QStringView weightName);

// The composer's initial design: a gradient of #8FC7F2, #5C9CD1 and #2B70B0 from top to
// bottom and a headline of #0D3B66 in bold at 0.072 of the image width, in sRGB at full
// opacity.
namespace MktDefaults {
QColor gradientTop();
QColor gradientMiddle();
QColor gradientBottom();
QColor textColor();
inline constexpr MktWeight weight = MktWeight::Bold;
inline constexpr double fontSizeRatio = 0.072;
} // namespace MktDefaults

// The background of one image: colour texts from top to bottom (two, or three with a middle).
struct MktGradient {
    QStringList colors;

    bool operator==(const MktGradient &) const = default;
};

// The headline style of one image. The texts stay as stored: a colour or weight that does
// not parse is only resolved where it is used.
struct MktTextStyle {
    QString textColor;
    QString weight;  // raw value of an MktWeight
    double size = 0; // font size as a fraction of the image width
    bool above = false; // headline above the device, else below it

    bool operator==(const MktTextStyle &) const = default;
};

// An image's own AI-transparency label; an absent field means the composer's common one.
struct MktAILabel {
    std::optional<bool> on;
    std::optional<QString> text;

    bool operator==(const MktAILabel &) const = default;
};

// One screenshot's entry.
struct MktEntry {
    bool on = false; // a marketing image is made of this screenshot
    QString headline; // as typed; a line feed separates its lines
    std::optional<MktGradient> bg;
    std::optional<MktTextStyle> text;
    std::optional<MktAILabel> ai;

    bool operator==(const MktEntry &) const = default;
};

// The composer's style clipboard: one image's background, headline style and headline,
// to paste on another. Held by the composer alone; never written to a file.
struct MktClip {
    MktGradient bg;
    MktTextStyle text;
    QString headline;

    bool operator==(const MktClip &) const = default;
};

// The whole file: locale code → screenshot file name (with extension) → entry.
using MarketingEntries = QMap<QString, QMap<QString, MktEntry>>;

// JSON coding with the keys of the file. Optional fields are left out when absent, never
// written as null. Decoding gives nothing when a required key is missing or any value has
// the wrong type; unknown keys are ignored, and a null optional counts as absent.
QJsonObject toJson(const MktGradient &gradient);
QJsonObject toJson(const MktTextStyle &style);
QJsonObject toJson(const MktAILabel &label);
QJsonObject toJson(const MktEntry &entry);
QJsonObject toJson(const MarketingEntries &entries);

template <typename T>
std::optional<T> fromJson(const QJsonValue &value);
template <>
std::optional<MktGradient> fromJson<MktGradient>(const QJsonValue &value);
template <>
std::optional<MktTextStyle> fromJson<MktTextStyle>(const QJsonValue &value);
template <>
std::optional<MktAILabel> fromJson<MktAILabel>(const QJsonValue &value);
template <>
std::optional<MktEntry> fromJson<MktEntry>(const QJsonValue &value);
// One undecodable entry anywhere makes the whole map undecodable.
template <>
std::optional<MarketingEntries> fromJson<MarketingEntries>(const QJsonValue &value);

// "#RRGGBB" (upper case) of the colour in sRGB, each channel × 255 rounded half away from
// zero and clamped to 0–255, so that a wide-gamut colour still gives six digits. An
// invalid colour is black.
QString hexString(const QColor &color);
// The colour of a colour text: one leading "#" dropped, then exactly six hexadecimal
// digits of either case for red, green and blue. Anything else is no colour.
std::optional<QColor> colorFromHex(const QString &text);

// How writing one of the composer's files went, for the caller to show or log.
struct MarketingFileSave {
    bool written = false;
    QString error;       // short German reason when nothing was written
    QString path;        // the file
    QString movedAside;  // where an earlier file that could not be read went; empty when none
    QString asideReason; // why it could not be read (German, the decoder's words)
};

// What the user is told when an earlier file was moved aside (setAsideNotice: which file,
// why, its new name); empty when nothing was moved aside.
QString movedAsideNotice(const MarketingFileSave &save);

// The composer's files in "<fastlane>/tessarinstudio". Readers and writers take the whole
// file; a caller that changes a part reads, changes and writes in one step on the GUI
// thread, so that the composer and the marketing run do not interleave. Any thread.
namespace ComposerFiles {

QString folder(const QString &fastlaneDirectory);
QString path(const QString &fastlaneDirectory, const QString &fileName);

// The JSON object in the file; nothing when it is missing, cannot be read (no regular
// file, too large) or holds no JSON object.
std::optional<QJsonObject> readObject(const QString &path);

// The file decoded; nothing when readObject() gives nothing or fromJson<T>() refuses it.
template <typename T>
std::optional<T> read(const QString &fastlaneDirectory, const QString &fileName)
{
    const std::optional<QJsonObject> object = readObject(path(fastlaneDirectory, fileName));
    return object ? fromJson<T>(*object) : std::nullopt;
}

// Why a file that is there cannot be taken: it cannot be read, holds no JSON object, or
// `decodes` refuses it (German, the decoder's words). Nothing when it is missing or decodes.
std::optional<QString> unreadableReason(const QString &fastlaneDirectory, const QString &fileName,
                                        const std::function<bool(const QJsonObject &)> &decodes);

template <typename T>
std::optional<QString> unreadableReason(const QString &fastlaneDirectory, const QString &fileName)
{
    return unreadableReason(fastlaneDirectory, fileName,
                            [](const QJsonObject &object) { return fromJson<T>(object).has_value(); });
}

// What the user is told of such a file while it is left as it is: which file, why, and
// that the first change sets it aside.
QString unreadableNotice(const QString &path, const QString &reason);

// A file that is there but cannot be read, holds no JSON object or that `decodes` refuses
// is moved aside as "<name>.unreadable-<UTC stamp>" (`movedAside`, with the reason in
// `asideReason`): readers take it for empty, so writing over it would keep only what the
// caller changed. When the move fails, `error` says so and the file stays. Nothing is
// written; `written` stays false.
MarketingFileSave setAsideUnreadable(const QString &fastlaneDirectory, const QString &fileName,
                                     const std::function<bool(const QJsonObject &)> &decodes);

template <typename T>
MarketingFileSave setAsideUnreadable(const QString &fastlaneDirectory, const QString &fileName)
{
    return setAsideUnreadable(fastlaneDirectory, fileName,
                              [](const QJsonObject &object) { return fromJson<T>(object).has_value(); });
}

// Writes `content` pretty-printed with sorted keys, atomically, creating the folder;
// nothing is written outside the fastlane folder. An existing file that cannot be read is
// first moved aside (setAsideUnreadable); when that move fails nothing is written, so one
// broken entry never costs the rest of a file.
MarketingFileSave writeObject(const QString &fastlaneDirectory, const QString &fileName, const QJsonObject &content,
                              const std::function<bool(const QJsonObject &)> &decodes);

// writeObject() of toJson(value); an existing file is kept when fromJson<T>() takes it.
template <typename T>
MarketingFileSave write(const QString &fastlaneDirectory, const QString &fileName, const T &value)
{
    return writeObject(fastlaneDirectory, fileName, toJson(value),
                       [](const QJsonObject &object) { return fromJson<T>(object).has_value(); });
}

} // namespace ComposerFiles

// The file name of the composer's per-image document.
inline constexpr QStringView marketingFileName = u"marketing.json";

// "marketing.json" as a map; empty when it is missing or does not decode as a whole.
MarketingEntries loadMarketingEntries(const QString &fastlaneDirectory);
// Replaces "marketing.json" with the whole map (see ComposerFiles::write).
MarketingFileSave saveMarketingEntries(const MarketingEntries &entries, const QString &fastlaneDirectory);

} // namespace tsn
