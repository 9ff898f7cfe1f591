#pragma once
#include "app/model/AppContext.h"
#include "app/model/AppModel.h"
#include "app/shell/RootScreens.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QWidget>

class QMessageBox;
class QSplitter;
class QStackedWidget;

namespace tsn {

class MarketingRunPanel;
class RunLogPresenter;
class RunStatusBar;
class SetAsideBanner;
class TranslationTask;
class UpdateBanner;
class WindowSizeConfigurator;

// The content of the main window: the sidebar beside the screen of the model's current
// section, the banner of set-aside files and the update banner above that screen, and
// the marketing-run panel and the run status bar below it. It presents the onboarding sheet while the model asks for it and
// the log sheet of the run the run center names, checks for an update when it is first
// shown, and carries out the on-device translations of marketing runs. It keeps no state
// of its own beyond the screens it has made; the settings page is made anew at every
// visit of its section. The context's objects must outlive the view. GUI thread only.
class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarMinimumWidth = 240;
    static constexpr int sidebarIdealWidth = 280;
    static constexpr int runBarRowLimit = 3;
    static constexpr QSize minimumWindowSize{900, 600};

    RootView(const AppContext &context, RootScreens screens, QWidget *parent = nullptr);
    ~RootView() override;

    const AppContext &context() const { return m_context; }

    QSplitter *splitter() const { return m_split; }
    QWidget *sidebar() const { return m_sidebar; }
    // The screen of the current section.
    QWidget *currentScreen() const;
    UpdateBanner *updateBanner() const { return m_banner; }
    SetAsideBanner *setAsideBanner() const { return m_setAside; }
    MarketingRunPanel *marketingPanel() const { return m_panel; }
    RunStatusBar *runStatusBar() const { return m_runBar; }
    RunLogPresenter *runLogPresenter() const { return m_logs; }
    TranslationTask *translationTask() const { return m_translation; }
    WindowSizeConfigurator *sizeConfigurator() const { return m_sizer; }
    // The open onboarding sheet, or null.
    QDialog *onboardingSheet() const { return m_onboarding; }
    // The open alert that settings or caches could not be saved, or null.
    QMessageBox *writeErrorAlert() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSection();
    void syncOnboarding();
    void followTranslationConfig();
    void showWriteError();

    AppContext m_context;
    RootScreens m_screens;
    QSplitter *m_split = nullptr;
    QWidget *m_sidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    QMap<AppModel::Section, QWidget *> m_sectionScreens;
    UpdateBanner *m_banner = nullptr;
    SetAsideBanner *m_setAside = nullptr;
    MarketingRunPanel *m_panel = nullptr;
    RunStatusBar *m_runBar = nullptr;
    WindowSizeConfigurator *m_sizer = nullptr;
    RunLogPresenter *m_logs = nullptr;
    TranslationTask *m_translation = nullptr;
    QPointer<QDialog> m_onboarding;
    QPointer<QMessageBox> m_writeAlert;
    bool m_shownBefore = false;
};

} // namespace tsn
