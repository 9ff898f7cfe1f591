/*
 * Turns the JSON of a run configuration into a ScreenshotConfig, or into nothing if a part of it
 * does not fit. Small readers fetch typed values and remember a failure in a flag, so decoding
 * runs on and the flag is checked once at the end. The language folders are checked last, after
 * the types. The platform is not settled while decoding but worked out on request from the
 * declared name and the slot types.
 */
#include "cli/ScreenshotConfig.h"

#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace tsn::cli {

namespace {

// Decoding mirrors a strict record decoder: a required key must be present with its
// type, an optional one may be absent or null, anything else fails the whole file.
struct Reader {
    // Only a reference: the object must outlive the reader, so callers keep it in a named
    // variable.
    const QJsonObject &object;
    // Goes from true to false and never back. A returned value counts only if this still holds
    // after the last read.
    bool ok = true;

    QString text(QLatin1String key)
    {
        const QJsonValue v = object.value(key);
        // A missing key fails here too, since an undefined value is not a string. An empty string
        // passes.
        if (!v.isString())
            ok = false;
        return v.toString();
    }

    std::optional<QString> optionalText(QLatin1String key)
    {
        const QJsonValue v = object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            ok = false;
            return std::nullopt;
        }
        return v.toString();
    }

    std::optional<int> optionalInteger(QLatin1String key)
    {
        const QJsonValue v = object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        const double number = v.toDouble(std::nan(""));
        // Accepts 3 and 3.0, refuses 3.5 and "3". The range is tested before the conversion below,
        // because casting a double that does not fit into an int is undefined.
        if (!v.isDouble() || std::trunc(number) != number
            || number < double(std::numeric_limits<int>::min())
            || number > double(std::numeric_limits<int>::max())) {
            ok = false;
            return std::nullopt;
        }
        return int(number);
    }
};

template <typename T, typename Decode>
std::optional<QList<T>> decodeList(const QJsonValue &value, Decode decode)
{
    // A missing or null list fails here, while an empty array gives an empty list. One bad element
    // discards the whole list.
    if (!value.isArray())
        return std::nullopt;
    QList<T> items;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        Reader reader{object};
        T item = decode(reader);
        if (!reader.ok)
            return std::nullopt;
        items.append(std::move(item));
    }
    return items;
}

} // namespace

std::optional<AppPlatform> ScreenshotConfig::appPlatform() const
{
    if (platform) {
        // A declared name that matches none of these, such as "tvos", is not an error: the slots
        // then decide.
        const QString declared = platform->toLower();
        if (declared == QLatin1String("ios"))
            return AppPlatform::IOS;
        if (declared == QLatin1String("macos") || declared == QLatin1String("mac"))
            return AppPlatform::MacOS;
    }
    // Two separate passes make iOS win whatever the order: a desktop slot followed by an iPhone
    // slot still gives iOS. The search is case-sensitive.
    for (const Slot &slot : slots) {
        if (slot.ascType.contains(QLatin1String("IPHONE")) || slot.ascType.contains(QLatin1String("IPAD")))
            return AppPlatform::IOS;
    }
    for (const Slot &slot : slots) {
        if (slot.ascType.contains(QLatin1String("DESKTOP")))
            return AppPlatform::MacOS;
    }
    return std::nullopt;
}

std::optional<ScreenshotConfig> decodeScreenshotConfig(const QByteArray &json, std::optional<QString> *unsafeFolder)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    Reader reader{root};
    ScreenshotConfig config;
    config.scheme = reader.text(QLatin1String("scheme"));
    config.testTarget = reader.text(QLatin1String("testTarget"));
    config.bundleID = reader.optionalText(QLatin1String("bundleID"));
    config.runtimeHint = reader.optionalText(QLatin1String("runtimeHint"));
    config.platform = reader.optionalText(QLatin1String("platform"));

    const QJsonValue statusBar = root.value(QLatin1String("statusBar"));
    if (statusBar.isObject()) {
        const QJsonObject object = statusBar.toObject();
        Reader bar{object};
        config.statusBar = ScreenshotConfig::StatusBar{bar.optionalText(QLatin1String("time")),
                                                       bar.optionalInteger(QLatin1String("wifiBars")),
                                                       bar.optionalInteger(QLatin1String("cellularBars"))};
        // The status bar has a reader of its own, so its failure must be carried over. Without
        // this, {"wifiBars":"3"} would pass as a bar with no value.
        reader.ok = reader.ok && bar.ok;
    } else if (!statusBar.isUndefined() && !statusBar.isNull()) {
        return std::nullopt;
    }

    auto locales = decodeList<ScreenshotConfig::Locale>(root.value(QLatin1String("locales")), [](Reader &r) {
        // The values are assigned by position, so their order must match the members of the
        // struct. All three are strings, and a swap would still compile.
        return ScreenshotConfig::Locale{r.text(QLatin1String("code")), r.text(QLatin1String("locale")),
                                        r.text(QLatin1String("folder"))};
    });
    auto slots = decodeList<ScreenshotConfig::Slot>(root.value(QLatin1String("slots")), [](Reader &r) {
        return ScreenshotConfig::Slot{r.text(QLatin1String("ascType")), r.text(QLatin1String("device"))};
    });
    // Catches what the readers above noted. As the folder check follows, unsafeFolder is set only
    // when everything else decoded, which lets a caller tell that refusal from a malformed file.
    if (!reader.ok || !locales || !slots)
        return std::nullopt;
    for (const ScreenshotConfig::Locale &locale : *locales) {
        // The folder names a library folder that the run creates and copies into.
        if (!isCleanName(locale.folder)) {
            if (unsafeFolder)
                *unsafeFolder = locale.folder;
            return std::nullopt;
        }
    }
    config.locales = std::move(*locales);
    config.slots = std::move(*slots);
    return config;
}

std::optional<ScreenshotConfig> readScreenshotConfig(const QString &path, std::optional<QString> *unsafeFolder)
{
    // An unreadable file and a malformed one look the same to the caller, and unsafeFolder keeps
    // the value it had.
    const std::optional<QByteArray> bytes = readFile(path, FileKind::Json);
    if (!bytes)
        return std::nullopt;
    return decodeScreenshotConfig(*bytes, unsafeFolder);
}

QString defaultScreenshotConfigPath(const QString &fastlaneDir)
{
    return fastlaneDir + QLatin1String("/tessarinstudio/tessarin-screenshots.json");
}

} // namespace tsn::cli
