#pragma once
#include "app/automation/RecorderView.h"
#include "app/automation/ShotPlanEditorModel.h"
#include "app/automation/SimulatorLocationSheet.h"
#include "core/XcodeProject.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tsn {

class Desktop;
class DisclosureLine;
class GlassCard;
class IconActionButton;
class NotificationCenter;
class PlaceholderPane;
class PlanLaneCard;
class PlanLanguageMenu;
class PlanLaunchOptions;
class ProjectScroll;
class ReloadNoticeOverlay;
class SymbolLabel;
class UserDefaults;

// The capture tab of the project screen: the shot-plan editor of the project, under the
// screen's headers. A project without a fastlane folder gets a placeholder and nothing is
// read or written. Otherwise the editor loads the plan with the project's languages and
// launch flags, saves after every change, shows the settings group (languages, launch
// options, simulator tools), one card per lane with its shots, and the footer that runs
// and exports the plan; it opens the recorder, run and location sheets as its model asks.
// Coming into view, it reads the project's files again. While the project folder is gone
// it says so above the page and takes no change; a project whose folder was already gone
// when it was shown gets a placeholder instead of a plan.
// `environment` must outlive the view. GUI thread only.
class ShotPlanEditorView : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        UserDefaults &defaults;
        NotificationCenter &notifications;
        Desktop &desktop;
    };
    // How the sheets are made (empty: the real ones). Each returns a dialog that is not
    // yet shown; the view opens it window-modal and deletes it when it closes.
    struct Sheets {
        std::function<QDialog *(RecorderView::Inputs inputs, QWidget *parent)> recorder;
        std::function<QDialog *(double latitude, double longitude, SimulatorLocationSheet::ApplyAction onApply,
                                SimulatorLocationSheet::ClearAction onClear, QWidget *parent)>
            location;
    };

    ShotPlanEditorView(XcodeProject project, Environment environment, QWidget *scrollAwayHeader = nullptr,
                       QWidget *stickyTabBar = nullptr, QWidget *parent = nullptr, Sheets sheets = {},
                       ShotPlanEditorModel::Services services = {});
    ~ShotPlanEditorView() override;

    ShotPlanEditorModel &model() const { return *m_model; }
    // Another state of the project or another project (then its plan is loaded).
    void setProject(const XcodeProject &project);
    // Reads the project's files again, keeping what the user has not saved.
    void refresh() { m_model->refresh(); }

    ProjectScroll *scroll() const { return m_scroll; }
    PlaceholderPane *placeholder() const { return m_placeholder; }
    // Shown in place of the editor when the folder was gone as the plan was to be read.
    PlaceholderPane *gonePlaceholder() const { return m_gonePlaceholder; }
    QWidget *editor() const { return m_editor; }
    QToolButton *settingsToggle() const { return m_settingsToggle; }
    QWidget *settingsBody() const { return m_settingsBody; }
    PlanLanguageMenu *languageMenu() const { return m_languageMenu; }
    PlanLaunchOptions *launchOptions() const { return m_launchOptions; }
    // Above the launch options: the flags file is there but gives no flags.
    SymbolLabel *flagsNoticeLabel() const { return m_flagsNotice; }
    IconActionButton *inspectorButton() const { return m_inspectorButton; }
    IconActionButton *locationButton() const { return m_locationButton; }
    // The lane cards in lane order.
    QList<PlanLaneCard *> laneCards() const;
    QPushButton *addLaneButton() const { return m_addLane; }
    QPushButton *runAllButton() const { return m_runAll; }
    QComboBox *buildPicker() const { return m_buildPicker; }
    QToolButton *exportButton() const { return m_export; }
    SymbolLabel *noteLabel() const { return m_note; }
    SymbolLabel *errorLabel() const { return m_error; }
    SymbolLabel *fileNoticeLabel() const { return m_fileNotice; }
    // In the pinned strip: the project folder is gone.
    SymbolLabel *goneLabel() const { return m_gone; }
    SymbolLabel *autosaveCaption() const { return m_autosaveCaption; }
    // The pinned strip with the error and the marks of outside changes.
    QWidget *statusBar() const { return m_statusBar; }
    // The notice floating under the pinned bar while the plan's reload notice is shown.
    ReloadNoticeOverlay *reloadNotice() const { return m_reload; }
    SymbolLabel *outsideLabel() const { return m_outside; }
    // The sheets while they are open.
    QDialog *recorderSheet() const { return m_recorderSheet; }
    QDialog *runSheet() const { return m_runSheet; }
    QDialog *locationSheet() const { return m_locationSheet; }

    static QString inspectorUnavailableHelp();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeStatusBar();
    void followFocus(QWidget *now);
    QWidget *makeSettings();
    QWidget *makeLanes();
    QWidget *makeFooter();
    void showMode();
    void followPlan();
    void rebuildLanes();
    void showMessages();
    void applyColours();
    void openRecorder();
    void openRun();
    void openLocation();
    // Opens `sheet` over the window; `closed` runs when it has gone.
    void present(QDialog *sheet, QPointer<QDialog> &slot, std::function<void()> closed);

    Environment m_environment;
    Sheets m_sheets;
    ShotPlanEditorModel *m_model;

    ProjectScroll *m_scroll = nullptr;
    PlaceholderPane *m_placeholder = nullptr;
    PlaceholderPane *m_gonePlaceholder = nullptr;
    QWidget *m_editor = nullptr;
    QToolButton *m_settingsToggle = nullptr;
    DisclosureLine *m_settingsLine = nullptr;
    QWidget *m_settingsBody = nullptr;
    PlanLanguageMenu *m_languageMenu = nullptr;
    PlanLaunchOptions *m_launchOptions = nullptr;
    SymbolLabel *m_flagsNotice = nullptr;
    IconActionButton *m_inspectorButton = nullptr;
    IconActionButton *m_locationButton = nullptr;
    SymbolLabel *m_lanesTitle = nullptr;
    QVBoxLayout *m_lanesLayout = nullptr;
    QList<PlanLaneCard *> m_laneCards;
    QPushButton *m_addLane = nullptr;
    QPushButton *m_runAll = nullptr;
    QComboBox *m_buildPicker = nullptr;
    QToolButton *m_export = nullptr;
    QLabel *m_runCaption = nullptr;
    SymbolLabel *m_autosaveCaption = nullptr;
    SymbolLabel *m_note = nullptr;
    SymbolLabel *m_error = nullptr;
    SymbolLabel *m_fileNotice = nullptr;
    SymbolLabel *m_gone = nullptr;
    QWidget *m_statusBar = nullptr;
    ReloadNoticeOverlay *m_reload = nullptr;
    SymbolLabel *m_outside = nullptr;
    QList<QLabel *> m_captions;

    QPointer<QDialog> m_recorderSheet;
    QPointer<QDialog> m_runSheet;
    QPointer<QDialog> m_locationSheet;
};

} // namespace tsn
