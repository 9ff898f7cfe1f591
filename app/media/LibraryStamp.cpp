/*
 * Reads a project's media state from disk into a plain value and sorts the differences between two
 * such values. read() stops early when the project folder is gone and leaves the other fields at
 * their defaults, so a caller must look at present before comparing. changeFrom() then tells a
 * change that needs a reload from one that needs just a new staging count.
 */
#include "app/media/LibraryStamp.h"

#include "app/marketing/MarketingRunModel.h"
#include "core/MetadataStore.h"
#include "core/ScreenshotLibrary.h"
#include "core/support/Files.h"

#include <QFileInfo>

namespace tsn {

LibraryStamp LibraryStamp::read(const QString &fastlaneDirectory, const QString &screenshotsSubfolder,
                                const QString &metadataSubfolder, const QString &stagingSubfolder)
{
    LibraryStamp stamp;
    stamp.present = !isProjectFolderGone(fastlaneDirectory);
    if (!stamp.present)
        return stamp;
    stamp.counts = ScreenshotLibrary::counts(fastlaneDirectory, screenshotsSubfolder);
    for (auto it = stamp.counts.cbegin(); it != stamp.counts.cend(); ++it) {
        // The entry is made even when the folder lists no image, so images gets the same languages
        // as counts.
        QList<Image> &images = stamp.images[it.key()];
        for (const QString &path : ScreenshotLibrary::imageURLs(fastlaneDirectory, it.key(), screenshotsSubfolder)) {
            const QFileInfo info(path);
            const QDateTime modified = info.lastModified();
            images.append({info.fileName(), modified.isValid() ? modified.toMSecsSinceEpoch() : 0, info.size()});
        }
    }
    stamp.metadataLocales = MetadataStore(fastlaneDirectory, metadataSubfolder).locales();
    ScreenshotSelectionStore::SelectionFile selection = ScreenshotSelectionStore::read(fastlaneDirectory);
    stamp.selectionState = selection.state;
    stamp.selection = std::move(selection.selection);
    stamp.panoramas = MarketingRunModel::readPanoramaManifest(fastlaneDirectory);
    for (int count : ScreenshotLibrary::counts(fastlaneDirectory, stagingSubfolder))
        stamp.staged += count;
    return stamp;
}

LibraryStamp::Change LibraryStamp::changeFrom(const LibraryStamp &before, const QString &locale) const
{
    Change change;
    // value() gives an empty list for a language missing on one side.
    change.shown = present != before.present || counts != before.counts || metadataLocales != before.metadataLocales
        || images.value(locale) != before.images.value(locale) || selectionState != before.selectionState
        || selection != before.selection || panoramas.value(locale) != before.panoramas.value(locale);
    // A replaced French image while German is shown changes a date or size but no count: shown
    // stays false, library becomes true.
    change.library = change.shown || images != before.images || panoramas != before.panoramas;
    change.staging = staged != before.staged;
    return change;
}

} // namespace tsn
