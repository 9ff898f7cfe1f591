/*
 * Lays out the sidebar and the detail column and keeps them in step with the model. The
 * constructor builds the fixed parts and connects the model's signals to methods that read the
 * model's current state afresh, so they can also be called without a signal. The first showEvent()
 * starts the update check and queues the first look at the onboarding; no onboarding sheet opens
 * before that. The sheet and the alert are held in QPointers, which turn null when the dialog is
 * deleted.
 */
#include "app/shell/RootView.h"

#include "app/kit/Labels.h"
#include "app/kit/SplitView.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/model/UpdateChecker.h"
#include "app/runs/LaneRunModel.h" // the presenter's and the sheet's inline getters need whole types
#include "app/runs/RunLogPresenter.h"
#include "app/runs/RunLogView.h"
#include "app/runs/RunStatusBar.h"
#include "app/shell/MarketingRunPanel.h"
#include "app/shell/SetAsideBanner.h"
#include "app/shell/TranslationTask.h"
#include "app/shell/UpdateBanner.h"
#include "app/shell/WindowSizeConfigurator.h"

#include <QDialog>
#include <QMessageBox>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tsn {

RootView::RootView(const AppContext &context, RootScreens screens, QWidget *parent)
    : QWidget(parent), m_context(context), m_screens(std::move(screens))
{
    AppModel &model = *m_context.model;
    MarketingRunModel &marketing = model.marketingRun();

    // Behind everything: the window's minimum and maximum size.
    m_sizer = new WindowSizeConfigurator(minimumWindowSize, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_split = new SplitView(Qt::Horizontal, this);
    // Dragging the handle stops at the sidebar's minimum width instead of folding it away.
    m_split->setChildrenCollapsible(false);
    layout->addWidget(m_split);

    m_sidebar = m_screens.sidebar(m_context, m_split);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_split->addWidget(m_sidebar);

    // The detail column: banners on top, the section's screen, then panel and run bar.
    auto *column = new QWidget(m_split);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_setAside = new SetAsideBanner(model, column);
    m_banner = new UpdateBanner(*m_context.updates, column);
    m_detail = new QStackedWidget(column);
    m_panel = new MarketingRunPanel(marketing, column);
    m_runBar = new RunStatusBar(*m_context.runs, runBarRowLimit, column);
    stack->addWidget(m_setAside);
    stack->addWidget(m_banner);
    stack->addWidget(m_detail, 1);
    stack->addWidget(m_panel, 0, Qt::AlignHCenter);
    stack->addWidget(m_runBar);
    m_split->addWidget(column);
    // Extra width goes to the detail column; the sidebar keeps its own when the window grows.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // Provisional, as the view has not been laid out yet; the first showEvent() sets the sizes
    // again from the real width.
    m_split->setSizes({sidebarIdealWidth, std::max(width() - sidebarIdealWidth, sidebarIdealWidth)});

    m_logs = new RunLogPresenter(*m_context.runs, this);
    m_translation = new TranslationTask(marketing.tBox(), marketing.tCoord(), *m_context.translation, this);
    // The run model is told this once, when the view is built.
    marketing.setOnDeviceTranslationAvailable(m_context.translation->isAvailable());

    connect(&model, &AppModel::sectionChanged, this, &RootView::showSection);
    connect(&model, &AppModel::showOnboardingChanged, this, &RootView::syncOnboarding);
    connect(&marketing, &MarketingRunModel::tConfigChanged, this, &RootView::followTranslationConfig);
    connect(&model, &AppModel::defaultsWriteErrorChanged, this, &RootView::showWriteError);
    // The signal reports only later changes, so the section current at the start is shown by hand.
    showSection();
}

RootView::~RootView() = default;

QWidget *RootView::currentScreen() const { return m_detail->currentWidget(); }

void RootView::showSection()
{
    const AppModel::Section section = m_context.model->section();
    // The settings page keeps no state between visits: every visit builds a new page,
    // and leaving the section ends the old one with its checks.
    QWidget *oldSettings = m_sectionScreens.take(AppModel::Section::Settings);
    // take() has removed the settings page from the map, so a visit to the settings finds null
    // here and builds a page. The other screens are made at their first visit and found again
    // afterwards.
    QWidget *screen = m_sectionScreens.value(section);
    if (!screen) {
        const RootScreens::Make &make = section == AppModel::Section::Projects     ? m_screens.projectDetail
                                        : section == AppModel::Section::Connection ? m_screens.connection
                                                                                   : m_screens.settings;
        screen = make(m_context, m_detail);
        m_sectionScreens.insert(section, screen);
        m_detail->addWidget(screen);
    }
    // The new screen comes to the front before the old page is removed, so the stack has no reason
    // to show some other page in between.
    m_detail->setCurrentWidget(screen);
    if (oldSettings) {
        m_detail->removeWidget(oldSettings);
        // Deleted from the event loop, because the change of section may have been set off by a
        // handler of this very page.
        oldSettings->deleteLater();
    }
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    // With the real width known, a splitter 1180 wide is asked for 280 and 900. The lower bound of
    // 1 keeps the second size positive in a very narrow one.
    m_split->setSizes({sidebarIdealWidth, std::max(m_split->width() - sidebarIdealWidth, 1)});
    m_context.updates->check();
    // A sheet needs its window on screen: the first one waits until the window is shown
    // and raised, so that it opens over it.
    QMetaObject::invokeMethod(this, &RootView::syncOnboarding, Qt::QueuedConnection);
}

void RootView::syncOnboarding()
{
    const bool wanted = m_context.model->showOnboarding();
    if (!wanted && m_onboarding) {
        QDialog *sheet = m_onboarding;
        // Cleared before reject(), which emits finished() at once: the handler below then sees a
        // different sheet and returns without writing to the model.
        m_onboarding = nullptr;
        sheet->reject();
        sheet->deleteLater();
        return;
    }
    // A sheet already open is kept when the signal repeats. A request that comes before the first
    // show is dropped here and picked up by the call that showEvent() queues.
    if (!wanted || m_onboarding || !m_shownBefore)
        return;
    auto *sheet = new QDialog(window());
    sheet->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screens.onboarding(m_context, sheet));
    m_onboarding = sheet;
    // Dismissing the sheet is how the user leaves the onboarding without finishing it.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet != m_onboarding)
            return; // closed on the model's word
        // Cleared before the model is told: if that brings the change signal back into
        // syncOnboarding(), it finds no sheet left to close.
        m_onboarding = nullptr;
        sheet->deleteLater();
        m_context.model->setShowOnboarding(false);
    });
    sheet->open();
}

QMessageBox *RootView::writeErrorAlert() const { return m_writeAlert; }

void RootView::showWriteError()
{
    const std::optional<QString> error = m_context.model->defaultsWriteError();
    // One alert at a time: an error that arrives while one is open does not open a second or
    // change the text of the first.
    if (!error || m_writeAlert)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Einstellungen nicht gesichert"), QString(),
                                  QMessageBox::Ok, window());
    // The error holds a path and the system's words: shown as they are.
    Labels::setPlainTexts(*alert, QStringLiteral("Einstellungen konnten nicht gesichert werden."),
                          *error
                              + QStringLiteral("\n\nÄnderungen gelten bis zum Beenden, werden aber nicht "
                                               "gespeichert, solange der Fehler besteht."));
    alert->setWindowModality(Qt::WindowModal);
    // The box deletes itself on closing, which turns m_writeAlert null and lets a later error open
    // a new alert.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_writeAlert = alert;
    connect(alert, &QMessageBox::finished, this, [this] { m_context.model->dismissDefaultsWriteError(); });
    alert->open();
}

void RootView::followTranslationConfig()
{
    // One signal serves both directions: a config starts a translation with it, and its absence
    // cancels.
    const std::optional<TranslationConfig> config = m_context.model->marketingRun().tConfig();
    if (config)
        m_translation->start(*config);
    else
        m_translation->cancel();
}

} // namespace tsn
