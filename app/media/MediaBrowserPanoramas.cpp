// The panorama cards of the media browser: their badge and selection state, and the four
// card actions (select all strips, preview, edit, delete).
#include "app/media/MediaBrowserModel.h"

#include "app/marketing/MarketingRunModel.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <algorithm>

namespace tsn {

QString MediaBrowserModel::panoramaWidePath(const PanoramaItem &panorama) const
{
    if (panorama.wide.isEmpty())
        return {};
    return fastlaneFolder() + QStringLiteral("/tessarinstudio/panoramas/") + panorama.wide;
}

QString MediaBrowserModel::panoramaStripPath(const QString &name) const
{
    return screenshotsFolder() + QLatin1Char('/') + m_selectedLocale + QLatin1Char('/') + name;
}

std::optional<int> MediaBrowserModel::uploadPosition(const QString &name) const
{
    const QMap<QString, int> numbers = badgeNumbers();
    const auto found = numbers.constFind(name);
    return found != numbers.constEnd() ? std::optional(*found) : std::nullopt;
}

std::optional<QString> MediaBrowserModel::panoramaBadge(const PanoramaItem &panorama) const
{
    if (panorama.slices.isEmpty())
        return std::nullopt;
    const std::optional<int> first = uploadPosition(panorama.slices.first());
    if (!first)
        return std::nullopt;
    if (panorama.slices.size() == 1)
        return QString::number(*first);
    // Only the first strip is looked up: the strips go in as one run of positions.
    return QString::number(*first) + QChar(0x2013) + QString::number(*first + panorama.slices.size() - 1);
}

bool MediaBrowserModel::isPanoramaSelected(const PanoramaItem &panorama) const
{
    const QStringList selection = currentSelection();
    return std::any_of(panorama.slices.cbegin(), panorama.slices.cend(),
                       [&selection](const QString &strip) { return selection.contains(strip); });
}

bool MediaBrowserModel::isPanoramaEditable(const PanoramaItem &panorama)
{
    return panorama.sources && panorama.sources->size() >= 2;
}

void MediaBrowserModel::togglePanorama(const PanoramaItem &panorama)
{
    if (m_selectedLocale.isEmpty() || m_folderGone)
        return;
    SelectionEdit edit;
    // A panorama goes in whole: the slot limit of single images does not apply.
    edit.capped = false;
    if (isPanoramaSelected(panorama))
        edit.remove = QSet<QString>(panorama.slices.cbegin(), panorama.slices.cend());
    else
        edit.add = panorama.slices;
    applySelectionEdit(edit);
}

void MediaBrowserModel::previewPanorama(const PanoramaItem &panorama)
{
    const QString wide = panoramaWidePath(panorama);
    if (wide.isEmpty())
        return;
    ImagePreview preview;
    preview.urls = {wide};
    setPreview(preview);
}

void MediaBrowserModel::openPanoramaEditor(const PanoramaItem &panorama)
{
    if (isPanoramaEditable(panorama))
        openComposer(panorama);
}

void MediaBrowserModel::removePanorama(const PanoramaItem &original)
{
    const QString locale = m_selectedLocale;
    if (!isSafeFileName(locale) || m_folderGone)
        return;
    // The names decide which files go: never one outside the two folders.
    const PanoramaItem panorama = withSafeFileNames(original);
    const QString fastlane = fastlaneFolder();
    const QString languageFolder = screenshotsFolder() + QLatin1Char('/') + locale;
    for (const QString &strip : panorama.slices)
        removeFile(languageFolder + QLatin1Char('/') + strip, languageFolder);
    if (const QString wide = panoramaWidePath(panorama); !wide.isEmpty())
        removeFile(wide, fastlane + QStringLiteral("/tessarinstudio/panoramas"));

    const MarketingFileSave save = MarketingRunModel::deletePanorama(panorama.id, locale, fastlane);
    const QString manifestNotice = save.written ? movedAsideNotice(save)
                                                : QStringLiteral("panoramas.json nicht gespeichert: ") + save.error;

    // Without a saved entry the language shows every image; its file stays as it is.
    if (m_selection.contains(locale)) {
        storeSelection(locale, [&](ScreenshotSelection &onDisk) {
            const auto entry = onDisk.find(locale);
            if (entry != onDisk.end())
                entry->removeIf([&panorama](const QString &name) { return panorama.slices.contains(name); });
        });
    }
    if (!manifestNotice.isEmpty())
        setStatusMessage(manifestNotice);
    reload();
}

} // namespace tsn
