/*
 * Sums up a project's shot plan in one line and opens the recorder or the run view for it. The
 * plan is not kept in memory: showPlan(), recordShot() and startAll() each read it through
 * planOf(), so a plan changed elsewhere counts at the next call. A recorded shot comes back
 * through the onSave callback, which writes the plan and calls showPlan() again.
 */
#include "app/screens/CaptureRunPane.h"

#include "app/automation/AutomationRunView.h"
#include "app/automation/RecorderView.h"
#include "app/automation/ScreenshotRunSession.h"
#include "app/automation/ShotStore.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/SurfaceWidget.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsStore.h"
#include "core/support/Error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsn {

namespace {

// Empty both without a fastlane folder and when the store loads no plan; planSummary() looks at
// the folder again to tell the two apart.
std::optional<ScreenshotPlan> planOf(const XcodeProject &project)
{
    if (!project.fastlaneDirectory)
        return std::nullopt;
    return ShotStore(*project.fastlaneDirectory).load();
}

QString planSummary(const XcodeProject &project, const std::optional<ScreenshotPlan> &plan)
{
    if (!project.fastlaneDirectory)
        return QStringLiteral("Dem Projekt fehlt der fastlane-Ordner für den Aufnahmeplan.");
    if (!plan)
        return QStringLiteral("Noch kein Aufnahmeplan (fastlane/tessarinstudio/shots.json).");
    const qsizetype shots = plan->shots.size();
    const qsizetype languages = plan->languages.size();
    // One shot and three languages give "Aufnahmeplan: 1 Shot in 3 Sprachen."; a count of 0 takes
    // the plural.
    return QStringLiteral("Aufnahmeplan: %1 %2 in %3 %4.")
        .arg(QString::number(shots), shots == 1 ? QStringLiteral("Shot") : QStringLiteral("Shots"),
             QString::number(languages), languages == 1 ? QStringLiteral("Sprache") : QStringLiteral("Sprachen"));
}

} // namespace

CaptureRunPane::CaptureRunPane(AppModel &model, XcodeProject project, QWidget *parent)
    : QWidget(parent), m_model(model), m_project(std::move(project))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pane = new PlaceholderPane(
        "camera.viewfinder", QStringLiteral("Aufnahme"),
        {QStringLiteral("Hier entsteht der Aufnahmeplan: Shots mit ihren Schritten, Sprachen und "
                        "Startoptionen für die Screenshot-Automation."),
         QStringLiteral("„Shot aufnehmen“ zeichnet deine Taps im Simulator als neuen Shot auf; den Lauf "
                        "eines vorhandenen Plans startet „Alle starten“.")},
        this);
    layout->addWidget(m_pane);

    // The card's layout has to be a QVBoxLayout, as this cast is unchecked; the plan line and the
    // buttons are appended to it.
    auto *column = static_cast<QVBoxLayout *>(m_pane->card()->layout());
    m_plan = Labels::plain(QString(), m_pane->card());
    m_plan->setWordWrap(true);
    m_plan->setAlignment(Qt::AlignHCenter);
    Labels::setStyle(m_plan, Fonts::style(TextStyle::Callout), Colors::secondaryLabel(this));
    column->addWidget(m_plan);
    m_start = new QPushButton(QStringLiteral("Alle starten"), m_pane->card());
    m_start->setAutoDefault(false);
    ButtonColours::prominent(m_start);
    m_record = new QPushButton(QStringLiteral("Shot aufnehmen"), m_pane->card());
    m_record->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_record);
    buttons->addWidget(m_start);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, &CaptureRunPane::startAll);
    connect(m_record, &QPushButton::clicked, this, &CaptureRunPane::recordShot);
    showPlan();
}

void CaptureRunPane::setProject(const XcodeProject &project)
{
    m_project = project;
    showPlan();
}

void CaptureRunPane::showPlan()
{
    const std::optional<ScreenshotPlan> plan = planOf(m_project);
    m_plan->setText(planSummary(m_project, plan));
    // A run needs at least one shot and one language, while recording needs just the folder, since
    // the first shot can begin a plan.
    m_start->setEnabled(plan && !plan->shots.isEmpty() && !plan->languages.isEmpty());
    m_record->setEnabled(m_project.fastlaneDirectory.has_value());
}

RecorderView *CaptureRunPane::recordShot()
{
    if (!m_project.fastlaneDirectory)
        return nullptr;
    const ScreenshotPlan plan = planOf(m_project).value_or(ScreenshotPlan{});
    RecorderView::Inputs inputs;
    inputs.project = m_project;
    inputs.launchEnvironment = plan.launchEnvironment();
    inputs.launchArguments = plan.launchArgumentList();
    inputs.initialLocation = plan.location;
    // The shot goes into the plan as it is on disk when it arrives, not as it was when
    // the recorder opened.
    inputs.onSave = [this, project = m_project](const Shot &shot) {
        // Uses the copy of the project captured when the recorder opened, so a setProject() in
        // between doesn't send the shot to another project. recordShot() has checked that this
        // copy has a folder, which the dereference relies on.
        const ShotStore store(*project.fastlaneDirectory);
        ScreenshotPlan current = store.load().value_or(ScreenshotPlan{});
        // A plan without lanes, such as one begun by this very shot, gets the default lane first.
        if (current.lanes.isEmpty())
            current.lanes.append(Lane::makeDefault());
        current.shots.append(shot);
        try {
            store.save(current);
        } catch (const Error &error) {
            QMessageBox::warning(this, QStringLiteral("Shot nicht gespeichert"), error.message());
        }
        // Runs after a failed save too and reads the file again, so the line tells what is on
        // disk.
        showPlan();
    };
    auto *view = new RecorderView(std::move(inputs), m_model.settings().defaults(), window());
    // The view deletes itself on closing; the returned pointer is good until then.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
    return view;
}

AutomationRunView *CaptureRunPane::startAll()
{
    const std::optional<ScreenshotPlan> plan = planOf(m_project);
    // Brings the line and the buttons up to date even when there is nothing to run, say because
    // the plan file was removed since the last showPlan().
    showPlan();
    if (!plan)
        return nullptr;
    auto *session = new ScreenshotRunSession(m_project, *plan, BuildConfiguration::Debug,
                                             m_model.settings().defaults(), m_model.notifications());
    auto *view = new AutomationRunView(session, window());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
    return view;
}

} // namespace tsn
