#pragma once
#include "app/kit/Symbol.h"
#include "app/media/ComposerSheet.h"
#include "app/media/MediaBrowserModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace tsn {

class ActivitySpinner;
class AppModel;
class Desktop;
class ProjectScroll;

// The "Medien" tab of the project screen: the screenshot library of one project and
// platform, one language at a time. A pinned header bar (language picker and actions)
// over, scrolling, the status strip, the marketing notices and the library or its
// placeholder. The view reads the library when it comes into view and whenever the
// project or platform changes; the reading runs off the GUI thread while a spinner shows.
//
// The actions of the transfer, import, staging and bulk-delete buttons are announced by
// the signals below for the features that carry them out; "Panorama" asks for a wide
// image and hands it to the marketing run's import.
//
// `model` and `desktop` (may be null: no Finder) must outlive the view; the headers
// (either may be null) are handed to the scroll container. GUI thread only.
class MediaBrowserView : public QWidget {
    Q_OBJECT
public:
    MediaBrowserView(AppModel &model, Desktop *desktop, XcodeProject project, std::optional<AppPlatform> platform,
                     QWidget *scrollAwayHeader = nullptr, QWidget *stickyTabBar = nullptr,
                     QWidget *parent = nullptr);
    ~MediaBrowserView() override;

    MediaBrowserModel &browser() { return *m_browser; }
    void setProject(const XcodeProject &project) { m_browser->setProject(project); }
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
    QDialog *composerSheet() const { return m_composer; }
    // The chooser of the wide image "Panorama" opened last, while it is open.
    QDialog *panoramaChooser() const { return m_panoramaChooser; }

Q_SIGNALS:
    void downloadRequested();
    void uploadRequested();
    void importRequested();
    void stagingRequested();
    void bulkDeleteRequested();

protected:
    void showEvent(QShowEvent *event) override;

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
    void revealLanguageFolder();

    AppModel &m_model;
    Desktop *m_desktop;
    MediaBrowserModel *m_browser;
    ComposerSheetFactory m_composerFactory = &placeholderComposerSheet;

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
    QLabel *m_statusText = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_library = nullptr;
    QPointer<QDialog> m_composer;
    QPointer<QDialog> m_panoramaChooser;
};

} // namespace tsn
