#pragma once
#include "app/kit/ReloadNotice.h"
#include "app/media/MetadataEditorModel.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tsn {

class ActivitySpinner;
class AppModel;
class MetadataFieldRow;
class MetadataFolderLine;
class ProjectScroll;
class ReloadNoticeOverlay;
class SymbolLabel;
class UploadMenuButton;

// The "Metadaten" tab of the project screen: the store texts of one project and platform,
// one language at a time, with the app-wide copyright line and the App Review data. A
// pinned toolbar (language picker, add-language menu, precheck summary, "Prüfen",
// "Speichern" and the App Store Connect controls) over the transfer status line and the
// field rows. The texts are read when the view first comes into view and whenever the
// project or platform changes.
//
// A field is checked once the user has left it and after every later edit; "Prüfen"
// checks all of them. Changing the language, the project or closing the window while
// that would lose unsaved edits asks first. While shown, the view follows what other
// writers (the tool, agents, an editor) do to the files: fields without edits take up the
// new texts with a short notice, fields with edits are marked, and "Speichern" asks where
// an edit and an outside change meet (OutsideChange::ask), and first whether a language (or
// the review or app-wide texts) removed outside under the user's edits is created again
// whole or its edits dropped (OutsideChange::askRemoved). A line under the language's
// heading says where its texts live, or plainly that they (or the project folder) are not
// there. A save's error, and the notes
// of the last save, show right under the pinned toolbar, in view beside the button.
// "Aus ASC" and "Nach ASC" run the model's store-text transfers (after their
// confirmations); an upload saves first, and sends only what the view has shown: it does
// not start when the save failed or was cancelled, or when the texts changed outside just
// before it. A download is followed like any outside change when it ends, if the view is
// still there.
//
// `model` must outlive the view; the headers (either may be null) are handed to the
// scroll container. GUI thread only.
class MetadataEditorView : public QWidget {
    Q_OBJECT
public:
    MetadataEditorView(AppModel &model, XcodeProject project, std::optional<AppPlatform> platform,
                       QWidget *scrollAwayHeader = nullptr, QWidget *stickyTabBar = nullptr,
                       QWidget *parent = nullptr);
    ~MetadataEditorView() override;

    MetadataEditorModel &editor() { return *m_editor; }
    // Another project whose texts would replace unsaved edits asks "Änderungen verwerfen?"
    // first; keeping them selects their project again in the sidebar.
    void setProject(const XcodeProject &project);
    // While the question about another project is open, its platform waits for the answer.
    // Another platform whose texts would replace unsaved edits asks first; keeping them
    // chooses their platform again through the chooser (when one is set).
    void setPlatform(std::optional<AppPlatform> platform);
    void setPlatformChooser(std::function<void(AppPlatform)> choose) { m_choosePlatform = std::move(choose); }

    // Parts, for tests.
    ProjectScroll *scroll() const { return m_scroll; }
    QComboBox *languagePicker() const { return m_picker; }
    QToolButton *addLanguageButton() const { return m_addButton; }
    QMenu *addLanguageMenu() const { return m_addMenu; }
    QWidget *precheckSummary() const { return m_summary; }
    QAbstractButton *checkButton() const { return m_checkButton; }
    QWidget *savedIndicator() const { return m_saved; }
    // The notice floating under the toolbar for a few seconds after the texts were
    // reloaded from outside.
    ReloadNoticeOverlay *reloadNotice() const { return m_reloadNotice; }
    // The line under the toolbar when an upload was held back because texts changed
    // outside; hidden otherwise.
    SymbolLabel *notice() const { return m_notice; }
    QPushButton *saveButton() const { return m_saveButton; }
    QToolButton *downloadButton() const { return m_downloadButton; }
    UploadMenuButton *uploadButton() const { return m_upload; }
    // The transfer status line; hidden when there is nothing to show.
    SymbolLabel *transferStatus() const { return m_transferStatus; }
    QLabel *heading() const { return m_heading; }
    // Under the heading: the language's folder, or plainly that it (or the project folder)
    // is not there.
    MetadataFolderLine *folderLine() const { return m_folderLine; }
    // The save error and the notes of the last save, under the pinned toolbar.
    QWidget *saveMessages() const { return m_saveMessages; }
    MetadataFieldRow *row(const QString &key) const { return m_rows.value(key); }
    // The question or confirmation now open, or null.
    QMessageBox *alert() const { return m_alert; }

    // ---- Saving ----
    // "Speichern": where edits meet changes made outside, asks first which version holds.
    void requestSave();
    // The refresh of the project screen: reads the files again, keeping every edit.
    void refresh();

    // ---- Languages ----
    // The picker's choice and the add-language menu's: with unsaved edits of the shown
    // language, "Änderungen verwerfen?" comes first.
    void requestLocale(const QString &code);
    void requestAddLocale(const QString &code);

    // ---- Transfers ----
    // "Aus ASC": asks first, always.
    void requestMetadataDownload();
    // Downloads, then reads the texts again, successful or not.
    void startMetadataDownload();
    // "Nach ASC" for one language or, without one, every language: asks first while
    // "upload.confirmBeforeUpload" is on, else saves and uploads at once.
    void requestMetadataUpload(const std::optional<QString> &locale);
    // "Hochladen" of the confirmation.
    void confirmMetadataUpload();
    const std::optional<QString> &pendingUploadLocale() const { return m_pendingUploadLocale; }
    QString metadataUploadTitle() const;
    QString metadataUploadMessage() const;

protected:
    void showEvent(QShowEvent *event) override;
    // Hidden (another tab is shown), the view stops following the disk; shown again, it
    // reads the files once and follows on.
    void hideEvent(QHideEvent *event) override;
    // Closing the window with unsaved edits asks first.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSticky();
    QWidget *buildToolbar();
    QWidget *buildContent();
    void addHeading(QVBoxLayout *column, QLabel *label);
    void addRows(QVBoxLayout *column, MetadataEditorModel::Table table);
    // Leaves the shown language by `change` once its unsaved edits are saved or dropped.
    void leaveLocale(std::function<void()> change);
    // "Änderungen verwerfen?" with "Speichern", "Verwerfen" and "Abbrechen", the last the
    // default: `leave` runs after a save that worked or a discard, `stay` otherwise.
    void confirmDiscard(const QString &message, std::function<void()> leave, std::function<void()> stay = {});
    void switchProject(const XcodeProject &project);
    // Saves as "Speichern" does, the question included; `done` learns whether the edits
    // are saved (false after a failure or "Abbrechen") and whether texts changed outside
    // on the way, which the user has not seen yet.
    void saveThen(std::function<void(bool saved, bool outside)> done);
    // The part of saveThen() after what was removed outside is settled: asks where edits
    // meet outside changes, then saves; `finish` learns whether the edits are saved.
    void saveAskingWhereEditsMeet(std::function<void(bool saved)> finish);
    // Saves, then uploads unless the save failed or texts changed outside on the way.
    void saveAndUpload(const std::optional<QString> &locale);
    // Says in the notice line that the upload was held back, until the next save or upload.
    void holdUpload();
    // Opens a question with `buttons` (text and role, the first is the default); `answered`
    // gets the index of the button pressed, or -1 when the question was dismissed.
    void ask(const QString &title, const QString &message,
             const QList<std::pair<QString, QMessageBox::ButtonRole>> &buttons, std::function<void(int)> answered);
    void focusMoved(QWidget *now);

    void updatePicker();
    void updateAddMenu();
    void updateHeading();
    void updateTexts();
    void updateUnreadable();
    void updateMarks();
    void updateFolderLine();
    void updateState();
    void updateSaved();
    void updateFindings();
    void updateTransfers();

    AppModel &m_model;
    MetadataEditorModel *m_editor;
    bool m_loaded = false;

    ProjectScroll *m_scroll = nullptr;
    QComboBox *m_picker = nullptr;
    QToolButton *m_addButton = nullptr;
    QMenu *m_addMenu = nullptr;
    QWidget *m_summary = nullptr;
    SymbolLabel *m_errorCount = nullptr;
    SymbolLabel *m_warningCount = nullptr;
    SymbolLabel *m_summaryOk = nullptr;
    QAbstractButton *m_checkButton = nullptr;
    QWidget *m_saved = nullptr;
    QPushButton *m_saveButton = nullptr;
    QToolButton *m_downloadButton = nullptr;
    ActivitySpinner *m_downloadSpinner = nullptr;
    UploadMenuButton *m_upload = nullptr;
    SymbolLabel *m_transferStatus = nullptr;
    QLabel *m_heading = nullptr;
    MetadataFolderLine *m_folderLine = nullptr;
    QWidget *m_saveMessages = nullptr;
    SymbolLabel *m_notice = nullptr;
    ReloadNotice m_reloaded;
    ReloadNoticeOverlay *m_reloadNotice = nullptr;
    // Outside changes the view took up so far; a save or upload compares before and after.
    int m_outsideChanges = 0;
    QHash<QString, MetadataFieldRow *> m_rows;
    // Each input widget with its field key.
    QHash<const QWidget *, QString> m_inputKeys;
    std::optional<QString> m_focusedKey;

    QPointer<QMessageBox> m_alert;
    // The window whose closing is watched, and whether the close now is the one allowed.
    QPointer<QWidget> m_window;
    bool m_closing = false;
    // The question before another project is open; the platform that came with it.
    bool m_switchAsked = false;
    std::optional<std::optional<AppPlatform>> m_platformAfterSwitch;
    // The question before another platform is open; the platform last asked for.
    bool m_platformAsked = false;
    std::optional<AppPlatform> m_wantedPlatform;
    std::function<void(AppPlatform)> m_choosePlatform;
    std::optional<QString> m_pendingUploadLocale;
};

} // namespace tsn
