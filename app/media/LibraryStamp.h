#pragma once
#include "app/marketing/PanoramaItem.h"
#include "core/ScreenshotSelectionStore.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tsn {

// What the media browser shows of a project's files as they are on disk, in a form cheap
// to read and to compare: the images of each language folder (name, date and size), the
// store-text languages, the upload selection, the panorama manifest and the staged
// captures. The browser keeps the stamp of what it shows; a newer stamp that differs tells
// that another writer (the tool, an agent, a capture) changed something, and what.
// Value type; read() on any thread.
struct LibraryStamp {
    struct Image {
        QString name;
        qint64 modified = 0; // ms since 1970; 0 when unknown
        qint64 size = -1;
        bool operator==(const Image &) const = default;
    };

    // The folder the library hangs in is there (isProjectFolderGone). A project folder
    // that was renamed, deleted or unmounted is no library without images: a browser
    // keeps what it shows. A present project without a fastlane folder reads as empty.
    bool present = false;
    QMap<QString, int> counts; // as ScreenshotLibrary::counts
    QMap<QString, QList<Image>> images; // language folder → its images in upload order
    QStringList metadataLocales;
    ScreenshotSelectionStore::SelectionFile::State selectionState = ScreenshotSelectionStore::SelectionFile::State::Missing;
    ScreenshotSelection selection;
    PanoramaManifest panoramas;
    int staged = 0; // images in the capture staging folder

    bool operator==(const LibraryStamp &) const = default;

    static LibraryStamp read(const QString &fastlaneDirectory, const QString &screenshotsSubfolder,
                             const QString &metadataSubfolder, const QString &stagingSubfolder);

    // What changed from `before` to this stamp for a browser that shows `locale`.
    struct Change {
        bool shown = false;   // something on screen: languages, the shown images, the selection, its panoramas
        bool library = false; // anything but the staging (a reload follows it)
        bool staging = false;
        bool any() const { return library || staging; }
    };
    Change changeFrom(const LibraryStamp &before, const QString &locale) const;
};

} // namespace tsn
