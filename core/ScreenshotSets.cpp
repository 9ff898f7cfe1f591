/*
 * Maps screenshot files to App Store Connect sets and applies the per-set cap. A SetOf turns an
 * image name into its set's display type: setsInFolder builds one that goes from the file's pixel
 * size through setOfSize to a slot. withinCap and overfull take any SetOf, so both can run on
 * names without touching the disk. Nothing here keeps state between calls.
 */
#include "core/ScreenshotSets.h"

#include "core/ImageHeader.h"

#include <QHash>

namespace tsn::ScreenshotSets {

std::optional<QString> setOfSize(const std::optional<QSize> &size)
{
    if (!size)
        return std::nullopt;
    const std::optional<AppleScreenshotSpec::Slot> slot = AppleScreenshotSpec::slot(size->width(), size->height());
    if (!slot)
        return std::nullopt;
    return slot->ascType;
}

SetOf setsInFolder(const QString &folder)
{
    // The folder is captured by copy, so the returned function may outlive the caller's string.
    return [folder](const QString &name) { return setOfSize(pixelSize(folder + QLatin1Char('/') + name)); };
}

QStringList withinCap(const QStringList &names, const SetOf &setOf)
{
    QStringList kept;
    QHash<QString, int> taken;
    for (const QString &name : names) {
        if (const std::optional<QString> set = setOf(name)) {
            // A set seen for the first time starts at 0. With 12 names of one set, the first 10
            // raise the count to 10 and the last two are skipped, while names of other sets still
            // pass.
            int &count = taken[*set];
            if (count >= maxPerSet)
                continue;
            ++count;
        }
        kept.append(name);
    }
    return kept;
}

QMap<QString, int> overfull(const QStringList &names, const SetOf &setOf)
{
    QMap<QString, int> counts;
    for (const QString &name : names) {
        if (const std::optional<QString> set = setOf(name))
            ++counts[*set];
    }
    // Exactly maxPerSet is still allowed: of counts 10 and 11 only the 11 stays.
    counts.removeIf([](const auto &entry) { return entry.value() <= maxPerSet; });
    return counts;
}

QString overfullText(const QString &ascType, int count)
{
    return slotLabel(ascType) + QLatin1String(" (") + ascType + QLatin1String("): ") + QString::number(count)
        + QStringLiteral(" Bilder, App Store Connect nimmt höchstens ") + QString::number(maxPerSet)
        + QLatin1String(" pro Screenshot-Set (Display-Typ).");
}

QString slotLabel(const QString &ascType)
{
    for (const AppleScreenshotSpec::Slot &slot : AppleScreenshotSpec::slots()) {
        if (slot.ascType == ascType)
            return slot.label;
    }
    return ascType;
}

QString sizeText(const std::optional<QSize> &size)
{
    if (!size)
        return QStringLiteral("unbekannt");
    return QStringLiteral("%1 × %2").arg(size->width()).arg(size->height());
}

QString numberingGroup(const std::optional<AppleScreenshotSpec::Slot> &slot, ScreenshotDevice device,
                       const QString &sizeText)
{
    if (slot)
        return slot->ascType;
    return rawValue(device) + QLatin1Char('#') + sizeText;
}

} // namespace tsn::ScreenshotSets
