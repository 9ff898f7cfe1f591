#pragma once
#include "app/kit/Symbol.h"
#include "app/media/ComposerSheet.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/ScreenshotPreviewSheet.h"
#include "app/media/StagingPreviewSheet.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace tsn {

class ActivitySpinner;
class AppModel;
class CompletenessMatrixCard;
class Desktop;
class ProjectScroll;
class ReloadNoticeOverlay;
class RunCenter;
class ThumbnailCache;
class UploadMenuButton;

// The "Medien" tab of the project screen: the screenshot library of one project and
// platform, one language at a time. A pinned header bar (language picker and actions)
// over, scrolling, the status strip, the marketing notices and the library or its
// placeholder. The view reads the library when it first comes into view and whenever the
// project or platform changes; the reading runs off the GUI thread while a spinner shows.
// What others change on disk is taken up in place: the page stays where the user put it.
// Out of sight (another tab in front) the view does no work for outside changes and
// catches up when shown. A project folder that is gone is said so: the last reading
// stays on show and every action that would write is off until the folder is back.
//
// "Aus ASC" and "Nach ASC" start their transfers as runs of `runs`, after a confirmation
// where one is due; the status strip follows the model's transfer messages. "Aus Ordner"
// and "Panorama" ask for a folder or a wide image; deleting asks for a confirmation; the
// staging button opens the sheet of the captured images.
//
// `model`, `runs` (may be null: no transfers) and `desktop` (may be null: no Finder) must
// outlive the view; the headers (either may be null) are handed to the scroll container.
// GUI thread only.
class MediaBrowserView : public QWidget {
    Q_OBJECT
public:
    MediaBrowserView(AppModel &model, RunCenter *runs, Desktop *desktop, XcodeProject project,
                     std::optional<AppPlatform> platform,
                     QWidget *scrollAwayHeader = nullptr, QWidget *stickyTabBar = nullptr,
                     QWidget *parent = nullptr);
    ~MediaBrowserView() override;

    MediaBrowserModel &browser() { return *m_browser; }
    // Another project shows its own transfer messages and marketing notices.
    void setProject(const XcodeProject &project);
    void setPlatform(std::optional<AppPlatform> platform) { m_browser->setPlatform(platform); }
    // Replaces the sheet that "Marketing" opens.
    void setComposerSheetFactory(ComposerSheetFactory factory) { m_composerFactory = std::move(factory); }

    // Parts, for the features that build on the browser and for tests.
    ProjectScroll *scroll() const { return m_scroll; }
    QWidget *headerBar() const { return m_headerBar; }
    QComboBox *languagePicker() const { return m_picker; }
    QAbstractButton *button(const QString &name) const;
    // The widget now shown below the notices: a placeholder or the language's library.
    QWidget *libraryContent() const { return m_library; }
    QWidget *marketingHintBanner() const { return m_banner; }
    QWidget *statusStrip() const { return m_status; }
    // The notice floating under the header bar while the model has its outside notice.
    ReloadNoticeOverlay *reloadNotice() const { return m_reloadNotice; }
    CompletenessMatrixCard *matrixCard() const { return m_matrix; }
    UploadMenuButton *uploadButton() const { return m_upload; }
    QDialog *composerSheet() const { return m_composer; }
    // The chooser of the wide image "Panorama" opened last, while it is open.
    QDialog *panoramaChooser() const { return m_panoramaChooser; }
    ThumbnailCache &thumbnails() const { return *m_thumbnails; }
    // The preview sheet now open, or null.
    ScreenshotPreviewSheet *previewSheet() const { return m_previewSheet; }
    // The transfer confirmation now open, or null.
    QMessageBox *confirmation() const { return m_confirmation; }
    // The question open where a selection change met an outside change, or null.
    QMessageBox *conflictQuestion() const { return m_conflictQuestion; }

    // ---- Screenshot transfers ----
    // "Aus ASC": asks first when the library holds images.
    void beginScreenshotDownload();
    void startScreenshotDownloadRun();
    // "Nach ASC" for one language or, without one, every language: asks first while
    // "upload.confirmBeforeUpload" is on, and always when a saved list holds more images of
    // a set than the store takes: then the question names those sets and "Hochladen" is off.
    void requestScreenshotUpload(const std::optional<QString> &locale);
    void startScreenshotUploadRun(const std::optional<QString> &locale);
    // The language of the upload waiting for its confirmation; nothing for all of them.
    const std::optional<QString> &pendingUploadLocale() const { return m_pendingUploadLocale; }
    QString uploadConfirmationTitle() const;

    // ---- File actions ----
    // The chooser of "Aus Ordner" opened last, while it is open.
    QFileDialog *importChooser() const { return m_importChooser; }
    void chooseImportFolder();
    void confirmBulkDelete();
    QString bulkDeleteTitle() const;
    // The staging sheet now open, or null.
    StagingPreviewSheet *stagingSheet() const { return m_stagingSheet; }
    void openStagingSheet();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildHeaderBar();
    QAbstractButton *addButton(const QString &name, const QString &text, Symbol symbol, const QString &help,
                               bool iconOnly = false);
    QWidget *addSeparator();
    void updateHeader();
    void updatePicker();
    void updateBusy();
    void updateStatus();
    void updateBanner();
    void updateLibrary();
    void updateComposer();
    void choosePanoramaImage();
    void updateMatrix();
    void updatePreview();
    void revealLanguageFolder();
    void confirmPendingDelete();
    // Opens a transfer confirmation; `confirm` runs when the button `confirmText` is pressed.
    // Without `acceptable` that button is off and the question is a warning.
    void confirm(const QString &title, const QString &message, const QString &confirmText, bool destructive,
                 std::function<void()> confirmed, bool acceptable = true);
    bool transfersOffered() const;
    // The browser waits with following the disk while this project's download writes.
    void followDownload();
    void askAboutConflict(const QStringList &places);

    AppModel &m_model;
    RunCenter *m_runs;
    Desktop *m_desktop;
    MediaBrowserModel *m_browser;
    ComposerSheetFactory m_composerFactory;

    ProjectScroll *m_scroll = nullptr;
    QWidget *m_headerBar = nullptr;
    QComboBox *m_picker = nullptr;
    QWidget *m_pickerSeparator = nullptr;
    QWidget *m_uploadSeparator = nullptr;
    QMap<QString, QAbstractButton *> m_buttons;
    ActivitySpinner *m_spinner = nullptr;
    QLabel *m_progress = nullptr;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_status = nullptr;
    ReloadNoticeOverlay *m_reloadNotice = nullptr;
    QWidget *m_banner = nullptr;
    CompletenessMatrixCard *m_matrix = nullptr;
    QWidget *m_library = nullptr;
    QString m_libraryKind; // the placeholder shown ("empty", "gone", "locale:de-DE"), or empty
    bool m_firstShow = true;
    UploadMenuButton *m_upload = nullptr;
    ThumbnailCache *m_thumbnails = nullptr;
    QPointer<QDialog> m_composer;
    QPointer<QDialog> m_panoramaChooser;
    QPointer<QFileDialog> m_importChooser;
    QPointer<StagingPreviewSheet> m_stagingSheet;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_conflictQuestion;
    QPointer<ScreenshotPreviewSheet> m_previewSheet;
    std::optional<QString> m_pendingUploadLocale;
};

} // namespace tsn
