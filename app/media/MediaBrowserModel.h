#pragma once
#include "app/kit/OutsideChange.h"
#include "app/marketing/PanoramaItem.h"
#include "app/media/LibraryScan.h"
#include "app/media/LibraryStamp.h"
#include "app/media/SelectionEdit.h"
#include "app/media/MediaTypes.h"
#include "core/AppPlatform.h"
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/ScreenshotSets.h"
#include "core/XcodeProject.h"

#include <QFutureWatcher>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <optional>

namespace tsn {

class FolderWatcher;
class MarketingRunModel;
class NotificationCenter;
class UserDefaults;

// The view state of the media browser of one project and platform, and the operations
// that fill it: reading the library (reload), the shown language (scanSelectedLocale) and
// the completeness matrix (refreshMatrix). The work that opens many files runs on a
// low-priority pool of the model's own; results land on the GUI thread. Each operation
// carries a generation number: a result overtaken by a newer request of its kind, or by
// another project or platform, is dropped. The model follows the marketing run (new
// images reload), its notices, and the notification that a capture was staged.
//
// The application is one writer of these files among several (the tool, agents, captures):
// the model watches the library, the selection and the store-text languages and follows
// what others change there within about a second, and every selection change applies to
// the file as it is now, under its lock (see followDisk and toggleSelection). A project
// folder that goes away (renamed, deleted, unmounted) keeps the last reading on show,
// marked as gone, and nothing is changed until it is back; its return is followed. Out
// of sight (setShown) the model does no work for outside changes and catches up when
// shown again. The following itself lives in MediaBrowserFollow.cpp.
//
// `marketing`, `notifications` and `defaults` must outlive the model. GUI thread only.
class MediaBrowserModel : public QObject {
    Q_OBJECT
public:
    static inline const QString showOriginalsKey = QStringLiteral("media.showOriginalScreenshots");

    MediaBrowserModel(MarketingRunModel &marketing, NotificationCenter &notifications, UserDefaults &defaults,
                      XcodeProject project, std::optional<AppPlatform> platform, QObject *parent = nullptr);
    ~MediaBrowserModel() override;

    // ---- Inputs ----
    const XcodeProject &project() const { return m_project; }
    // Another state of the project keeps the view; another project (id) reloads and shows
    // none of the first one's messages (cap hint, failures, notices).
    void setProject(const XcodeProject &project);
    std::optional<AppPlatform> platform() const { return m_platform; }
    // A change reloads.
    void setPlatform(std::optional<AppPlatform> platform);

    // ---- Derived values, computed on each call ----
    QString fastlaneFolder() const;
    QString screenshotsSubfolder() const;
    QString metadataSubfolder() const;
    QString screenshotsFolder() const;
    // Library and store-text languages, each once, in code-point order.
    QStringList allLocales() const;
    // The shown language's images, listed now; empty while no language is shown.
    QStringList currentImageURLs() const;
    // What the language picker shows: the shown language when listed, else the first.
    QString pickerLocale() const;
    void setPickerLocale(const QString &locale) { setSelectedLocale(locale); }

    // ---- View state ----
    const QMap<QString, int> &counts() const { return m_counts; }
    const QString &selectedLocale() const { return m_selectedLocale; }
    // A change rescans the language.
    void setSelectedLocale(const QString &locale);
    const QStringList &metadataLocaleList() const { return m_metadataLocaleList; }
    const ScreenshotSelection &selection() const { return m_selection; }
    const QList<PanoramaItem> &panoramas() const { return m_panoramas; }
    const QList<DeviceGroup> &groups() const { return m_groups; }
    const QHash<QString, ScreenshotDevice> &deviceByFile() const { return m_deviceByFile; }
    const QHash<QString, ImageFormatInfo> &formatByFile() const { return m_formatByFile; }
    const QList<LocaleDeviceRow> &matrixRows() const { return m_matrix.rows; }
    const QList<ScreenshotDevice> &matrixDevices() const { return m_matrix.devices; }
    bool showOriginals() const { return m_showOriginals; }
    // Stored for all projects at once; a change rescans the language.
    void setShowOriginals(bool show);
    bool hasHideableOriginals() const { return m_hasHideableOriginals; }
    const QSet<QString> &hiddenOriginals() const { return m_hiddenOriginals; }
    int stagingCount() const { return m_stagingCount; }
    bool selectionMode() const { return m_selectionMode; }
    // Leaving the mode clears the marks.
    void setSelectionMode(bool on);
    // Images marked for the bulk delete while in selection mode.
    const QSet<QString> &markedForDelete() const { return m_markedForDelete; }
    // Why an image was not added to the upload selection; nothing when it was.
    const std::optional<QString> &capHint() const { return m_capHint; }
    std::optional<ImagePreview> preview() const { return m_preview; }
    void setPreview(const std::optional<ImagePreview> &preview);
    // The image whose delete button was pressed, awaiting its confirmation.
    const std::optional<QString> &pendingDelete() const { return m_pendingDelete; }
    void setPendingDelete(const std::optional<QString> &url);
    bool showComposer() const { return m_showComposer; }
    // Opens the composer, for a panorama to edit or for new images.
    void openComposer(const std::optional<PanoramaItem> &panorama = std::nullopt);
    // The composer sheet closed, whether it started a run or not.
    void composerClosed();
    const std::optional<PanoramaItem> &panoramaToEdit() const { return m_panoramaToEdit; }
    // The last failure to show in the status strip (a selection that could not be saved);
    // empty when there is none.
    const QString &statusMessage() const { return m_statusMessage; }
    void dismissStatusMessage() { setStatusMessage({}); }
    // Why the last import or adoption left the library as it was; empty when it did not fail.
    const QString &transferError() const { return m_transferError; }
    // What the last folder import did: imported, replaced and skipped, with the reasons;
    // empty when there is nothing to tell. It stays until dismissed or the next transfer.
    const QString &importNotice() const { return m_importNotice; }
    void dismissImportNotice() { setImportNotice({}); }
    void dismissTransferError() { setTransferError({}); }
    // Reading in progress: reload, scan or matrix not yet back. `scanDone` of `scanTotal`
    // images of the shown language are classified.
    bool isBusy() const { return m_reloadsRunning + m_scansRunning + m_matricesRunning > 0; }
    int scanDone() const { return m_scanDone; }
    int scanTotal() const { return m_scanTotal; }

    // ---- The upload selection of the shown language ----
    // An App Store slot takes at most this many screenshots per language.
    static constexpr int slotCap = ScreenshotSets::maxPerSet;
    // The saved list of the shown language, or, without a saved entry, defaultSelection().
    QStringList currentSelection() const;
    // Every image of the shown language but the hidden originals, in upload order, the
    // first slotCap of each slot only: what the upload takes without a saved entry.
    QStringList defaultSelection() const;
    // A click on an image outside selection mode: takes it out of the list, or adds it at
    // the end unless its slot is full. Saves and recounts the matrix row. Like every change
    // of the selection here, it changes that one name in the list in the file as it is now
    // (another writer's order and names stay), and writes nothing when the file already
    // holds it so. Where an outside change filled the slot the user was adding to, nothing
    // is written and selectionConflict() asks whose list holds.
    void toggleSelection(const QString &name);
    // A click on an image in selection mode. Nothing is saved.
    void toggleMark(const QString &name);
    // "Alle auswählen" (true) and "Alle abwählen" (false) of a size group: in selection
    // mode the marks, otherwise the upload selection (slots filled up to the cap).
    void setGroupSelection(const DeviceSizeGroup &group, bool selected);
    // The sets over the store's cap in the saved lists of the languages an upload takes
    // (`locale`, else every language of the library), as the file holds them now: one
    // "de-DE: <set>: 11 Bilder, …" line each. The upload refuses such a list before it sends
    // anything; a language without a saved list sends the first ones of each set.
    QStringList overfullSelection(const std::optional<QString> &locale) const;
    // How many entries of the current selection share the image's slot; 0 without one.
    int selectedCount(const QString &nameInSlot) const;
    // The image's slot, else its device and pixel size ("iPhone#1290 × 2796").
    QString groupKey(const QString &name) const;
    // The number of each selected image of the library: its place among the selected
    // images of its size group, from 1.
    QMap<QString, int> badgeNumbers() const;
    // The images of one device split into size groups: slot groups in slot-table order,
    // then the groups that fit no slot by their size text.
    QList<DeviceSizeGroup> sizeGroups(const DeviceGroup &group) const;
    // The slots the shown language's images belong to, with their counts, by ascType.
    QList<SlotCount> slotCounts() const;
    // The primary slots, in slot-table order, that hold no image of the shown language
    // although another slot of their device class does.
    QList<AppleScreenshotSpec::Slot> missingPrimarySlots() const;
    // Recounts the selected images per device in the language's matrix row from the
    // current selection; callers pass the shown language.
    void refreshMatrixSelection(const QString &locale);

    // ---- The panoramas of the shown language ----
    // The wide image of a panorama in "tessarinstudio/panoramas"; empty when it has none.
    QString panoramaWidePath(const PanoramaItem &panorama) const;
    // A strip's file in the shown language's folder.
    QString panoramaStripPath(const QString &name) const;
    // The upload number of an image (its entry in badgeNumbers()); none when unselected.
    std::optional<int> uploadPosition(const QString &name) const;
    // The upload positions of the strips: "3", "3–5" (en dash) from the first strip's
    // number on, assuming the strips follow each other; none without strips or when the
    // first one is not selected.
    std::optional<QString> panoramaBadge(const PanoramaItem &panorama) const;
    // Some strip of the panorama is in currentSelection().
    bool isPanoramaSelected(const PanoramaItem &panorama) const;
    // Made in the composer from two screenshots or more, so the composer can reopen it.
    static bool isPanoramaEditable(const PanoramaItem &panorama);
    // A click on a card: takes every strip out of the list when some strip is in it, else
    // appends the missing strips in order. Never capped by the slot limit. Saves (creating
    // the language's entry when it had none) and recounts the matrix row.
    void togglePanorama(const PanoramaItem &panorama);
    // Opens the wide image in the preview sheet.
    void previewPanorama(const PanoramaItem &panorama);
    // Opens the composer on the panorama, when it is editable.
    void openPanoramaEditor(const PanoramaItem &panorama);
    // Removes the strips and the wide image (each failure skipped), the manifest entry and,
    // when the language has a saved entry, the strips from it; then reloads. Nothing is
    // removed outside the language folder and "tessarinstudio/panoramas".
    void removePanorama(const PanoramaItem &panorama);

    // ---- The marketing notices ----
    // Shown when the marketing run's notices belong to this project's fastlane folder and
    // there are warnings or the translation reminder.
    bool isMarketingHintShown() const;
    QStringList marketingWarnings() const;
    // The warnings that say a headline is long, and all the others, each in their order.
    QStringList marketingLongHeadlines() const;
    QStringList marketingOtherWarnings() const;
    bool translationReminder() const;
    // The engines whose translations the reminder is about ("Lokales Modell", "on-device" …).
    QStringList translationEngines() const;
    void dismissMarketingHints();

    // ---- Other writers ----
    // The folder the library hangs in is gone (renamed, deleted, unmounted): what is shown
    // is the last reading, if any, and every action that would write is refused until the
    // folder is back. A reload (also "↻") keeps the reading and only looks again.
    bool isFolderGone() const { return m_folderGone; }
    // The library was read while its folder was there: there is a last reading to show.
    bool hasReading() const { return m_stamp && m_stamp->present; }
    // What the view says while the folder is gone and a last reading is on show.
    static QString folderGoneNotice();
    // Whether the view is on screen. Out of sight the model neither watches the disk nor
    // reads it again for the marketing run or a capture: it notes what was asked, and
    // when shown again it compares the disk with what it shows (a reload where they differ).
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    // "Außerhalb geändert – neu geladen." for a few seconds after the view took up a change
    // that another writer made to what it shows; empty otherwise.
    const QString &outsideNotice() const { return m_outsideNotice; }
    static constexpr int outsideNoticeMilliseconds = 6000;
    // Reads the project's files (off the GUI thread) and compares them with what the view
    // shows: a difference reloads, with the notice where it is on screen; a project folder
    // that is gone (renamed, deleted, unmounted) keeps what is shown and marks it gone
    // (isFolderGone), and its return is taken up. The folder watchers call it; while the
    // application itself writes the library (a reload, an import, a marketing run, a
    // download) it waits for the end of that. Out of sight it does nothing.
    void followDisk();
    // The application writes this project's library from elsewhere (a download runs).
    void setWritingElsewhere(bool writing);
    // Where the user's last selection change met an outside change it cannot be merged
    // with ("Upload-Auswahl (de-DE)"); empty when no question is due.
    QStringList conflictPlaces() const;
    // The answer to that question: KeepMine writes the user's list of that language over
    // the outside one; Cancel and KeepOutside keep the file as it is.
    void resolveSelectionConflict(OutsideChange::Answer answer);

    // ---- Operations ----
    void reload();
    void scanSelectedLocale();
    void refreshMatrix();
    // Recounts the capture staging folder, off the GUI thread.
    void refreshStagingCount();
    // The staging folder of captured images, relative to the fastlane folder.
    static inline const QString stagingSubfolder = QStringLiteral("tessarinstudio/screenshots");
    QString stagingFolder() const { return fastlaneFolder() + QLatin1Char('/') + stagingSubfolder; }
    // The languages of the staging folder of `fastlaneDirectory` holding images, ascending.
    static QStringList stagingLocales(const QString &fastlaneDirectory);
    // Copies the staged images into the library, replacing the images of their languages;
    // then reloads. The staging stays.
    void adoptStaging();
    // Removes the staging folder, then recounts. The library stays.
    void discardStaging();

    // ---- File actions ----
    // Copies the images of `folder` into the library: loose ones into the shown language
    // (else the first listed one, else nowhere), those of each subfolder into the language
    // of its name. Runs off the GUI thread, then reloads.
    void importScreenshotFolder(const QString &folder);
    // Removes one image of the shown language and its entry of the upload selection; reloads.
    void deleteLibraryImage(const QString &url);
    // Removes the marked images of the shown language and their selection entries, leaves
    // the selection mode; reloads.
    void deleteMarkedImages();
    // The staging notification: recounts when "projectID" names this project.
    void handleScreenshotsUpdated(const QVariantMap &userInfo);

    // The classification of one image; tests slow it down. Runs on pool threads.
    void setClassifier(std::function<ClassifiedImage(const QString &)> classifier);
    QThreadPool &pool() { return *m_pool; }

Q_SIGNALS:
    void countsChanged();
    void selectedLocaleChanged();
    void metadataLocaleListChanged();
    void selectionChanged();
    void panoramasChanged();
    // groups, deviceByFile, formatByFile, hiddenOriginals, hasHideableOriginals
    void libraryChanged();
    void matrixChanged();
    void showOriginalsChanged();
    void stagingCountChanged();
    void stagingRefreshRequested();
    void selectionModeChanged();
    void markedForDeleteChanged();
    void capHintChanged();
    void previewChanged();
    void pendingDeleteChanged();
    void showComposerChanged();
    void statusMessageChanged();
    void transferErrorChanged();
    void importNoticeChanged();
    // An import or adoption finished, failed or not.
    void transferFinished();
    void marketingHintChanged();
    void outsideNoticeChanged();
    void folderGoneChanged();
    // The user's change and an outside one meet in these places (conflictPlaces()).
    void selectionConflict(const QStringList &places);
    void busyChanged();
    void scanProgressChanged();

private:
    void applyReload(const LibraryStamp &result);
    void applyScan(const QList<ClassifiedImage> &records, const QSet<QString> &slices, const QSet<QString> &hidden);
    // Rewrites the shown language's entry of the selection file when its originals were
    // superseded; the other languages stay as they are on disk.
    void followStoreVariants(const QString &locale, const QSet<QString> &hidden, const QSet<QString> &available);
    // Applies the user's change of the shown language to the file as it is now (see
    // toggleSelection).
    void applySelectionEdit(const SelectionEdit &edit);
    // Changes `locale`'s entry of the selection file under its lock, starting from what the
    // file holds, and takes the saved file as the selection; what another writer changed
    // meanwhile shows, with the notice. On failure the selection is read back from the file
    // (kept when the fastlane folder is gone) and the reason shows in the status strip.
    void storeSelection(const QString &locale, const std::function<void(ScreenshotSelection &onDisk)> &change);
    // The set of an image of the shown language: from its scan, else from its header.
    ScreenshotSets::SetOf setOfShown() const;
    // `names` as the default list: upload order, the first slotCap of each set.
    QStringList defaultSelectionOf(QStringList names) const;
    // The default list of `locale` from its folder as it is now.
    QStringList defaultSelectionNow(const QString &locale) const;
    void refreshMatrix(bool noticeIfChanged);
    void showOutsideNotice();
    // ---- Following the disk (MediaBrowserFollow.cpp) ----
    // Makes the watchers and the notice's timer; the constructor calls it.
    void startFollowing();
    // The application itself writes the library now: what the watcher sees is its own.
    bool writingLibrary() const;
    // Follows the disk when a look was wanted and nothing of the application's writes.
    void followWhenIdle();
    void watchProjectFolders();
    void applyFollowed(const LibraryStamp &now);
    // A reload's reading: applied, unless the folder is gone and a reading is shown.
    void takeReading(const LibraryStamp &reading);
    void setFolderGone(bool gone);
    // The marketing run's reload: out of sight it waits until the view is shown.
    void reloadWhenShown();
    void setCapHint(const std::optional<QString> &hint);
    void setStatusMessage(const QString &message);
    void setTransferError(const QString &error);
    void setImportNotice(const QString &notice);
    // Marks belong to the language they were made in: any change of it ends the mode.
    void endSelectionMode() { setSelectionMode(false); }
    // `isImport`: the outcome becomes the import notice.
    void runTransfer(std::function<ScreenshotLibrary::TransferResult()> work, bool isImport = false);
    void setScanProgress(int done, int total);
    void changeRunning(int &counter, int delta);
    // A read of `epoch` has ended; one of a library shown before counts for nothing.
    void readEnded(int &counter, quint64 epoch);
    // Another project or platform: drops what is on its way and reads the library afresh.
    void startOver();
    // Drops every result still on its way.
    void invalidateResults();

    MarketingRunModel &m_marketing;
    NotificationCenter &m_notifications;
    UserDefaults &m_defaults;
    XcodeProject m_project;
    std::optional<AppPlatform> m_platform;

    QMap<QString, int> m_counts;
    QString m_selectedLocale;
    QStringList m_metadataLocaleList;
    ScreenshotSelection m_selection;
    QList<PanoramaItem> m_panoramas;
    QList<DeviceGroup> m_groups;
    QHash<QString, ScreenshotDevice> m_deviceByFile;
    QHash<QString, ImageFormatInfo> m_formatByFile;
    LibraryScan::Matrix m_matrix;
    bool m_showOriginals = false;
    bool m_hasHideableOriginals = false;
    QSet<QString> m_hiddenOriginals;
    int m_stagingCount = 0;
    bool m_selectionMode = false;
    QSet<QString> m_markedForDelete;
    std::optional<QString> m_capHint;
    std::optional<ImagePreview> m_preview;
    std::optional<QString> m_pendingDelete;
    bool m_showComposer = false;
    std::optional<PanoramaItem> m_panoramaToEdit;
    QString m_statusMessage;
    QString m_transferError;
    QString m_importNotice;
    quint64 m_stagingGeneration = 0;

    FolderWatcher *m_watcher = nullptr;
    // The folders holding the project folder and the fastlane folder: a rename of either
    // raises nothing in the folders below them.
    FolderWatcher *m_presenceWatcher = nullptr;
    bool m_folderGone = false;
    bool m_shown = true;
    bool m_reloadBehind = false;  // a reload was asked for out of sight
    bool m_stagingBehind = false; // a capture was staged out of sight
    // The files as the view last read or wrote them; none before the first reload.
    std::optional<LibraryStamp> m_stamp;
    quint64 m_stampGeneration = 0; // a look at the disk older than an own write is redone
    bool m_followWanted = false;
    bool m_following = false;
    bool m_writingElsewhere = false;
    int m_transfersRunning = 0;
    QString m_outsideNotice;
    QTimer m_noticeTimer;
    struct Conflict {
        QString locale;
        QStringList mine; // the user's list of the language
        QStringList places;
    };
    std::optional<Conflict> m_conflict;

    quint64 m_reloadGeneration = 0;
    quint64 m_scanGeneration = 0;
    quint64 m_matrixGeneration = 0;
    int m_reloadsRunning = 0;
    int m_scansRunning = 0;
    int m_matricesRunning = 0;
    int m_scanDone = 0;
    int m_scanTotal = 0;
    std::function<ClassifiedImage(const QString &)> m_classifier;
    QFutureWatcher<ClassifiedImage> *m_scanWatcher = nullptr;
    // Released, not waited for, by the destructor and when another library is shown.
    QThreadPool *m_pool = nullptr;
    quint64 m_readEpoch = 0; // counts the libraries shown: a project or platform change
};

} // namespace tsn
