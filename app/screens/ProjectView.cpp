#include "app/screens/ProjectView.h"

#include "app/model/AppModel.h"
#include "app/screens/ProjectHeader.h"

#include <QHBoxLayout>
#include <QStackedLayout>

namespace tsn {

ProjectView::ProjectView(const AppContext &context, ProjectTabs tabs, XcodeProject project, QWidget *parent)
    : QWidget(parent), m_context(context), m_tabs(std::move(tabs)), m_state(*context.model, std::move(project))
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(&m_state, &ProjectScreenState::tabChanged, this, &ProjectView::showTab);
    connect(&m_state, &ProjectScreenState::projectChanged, this, &ProjectView::followProject);
    connect(&m_state, &ProjectScreenState::effectivePlatformChanged, this, &ProjectView::followPlatform);
    connect(&m_state, &ProjectScreenState::refreshRequested, this, [this] {
        const auto it = m_views.constFind(m_state.tab());
        if (it != m_views.cend() && it->view.refresh)
            it->view.refresh();
    });
    new ProjectPrompts(m_state, *context.model, this);
    showTab();
}

ProjectView::~ProjectView() = default;

QWidget *ProjectView::tabView() const
{
    const auto it = m_views.constFind(m_state.tab());
    return it != m_views.cend() ? it->view.widget : nullptr;
}

QWidget *ProjectView::builtTabView(ProjectTab tab) const
{
    const auto it = m_views.constFind(tab);
    return it != m_views.cend() ? it->view.widget : nullptr;
}

ProjectTabBar *ProjectView::tabBar() const
{
    const auto it = m_views.constFind(m_state.tab());
    return it != m_views.cend() ? it->bar.data() : nullptr;
}

void ProjectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_state.isStarted())
        m_state.start();
}

bool ProjectView::isShown(const Built &built) const
{
    return m_stack->currentWidget() == built.view.widget;
}

ProjectView::Built &ProjectView::build(ProjectTab tab)
{
    if (const auto it = m_views.find(tab); it != m_views.end())
        return *it;
    auto *bar = new ProjectTabBar(m_state);
    // After the platform picker, taking the rest of the row.
    QHBoxLayout *row = bar->actionRow();
    row->insertWidget(row->count() - 1, new ProjectActions(m_state, *m_context.model, m_context.runs, m_context.desktop),
                      1);
    // The row's trailing stretch would otherwise take half the width: the buttons would
    // wrap early and the refresh button would sit mid-row instead of at the end.
    row->setStretch(row->count() - 1, 0);
    const ProjectTabInputs inputs{m_context,
                                  m_state.project(),
                                  m_state.effectivePlatform(),
                                  makeScrollAwayHeader(),
                                  bar,
                                  [this](AppPlatform platform) { m_state.choosePlatform(platform); }};
    Built built{m_tabs.make(tab)(inputs, this), bar};
    m_stack->addWidget(built.view.widget);
    return *m_views.insert(tab, std::move(built));
}

void ProjectView::showTab()
{
    Built &built = build(m_state.tab());
    // What changed while the view was hidden reaches it before it shows.
    if (std::exchange(built.projectBehind, false) && built.view.setProject)
        built.view.setProject(m_state.project());
    if (std::exchange(built.platformBehind, false) && built.view.setPlatform)
        built.view.setPlatform(m_state.effectivePlatform());
    // The old view may be the sender of this change (its tab picker): it is only hidden.
    m_stack->setCurrentWidget(built.view.widget);
}

void ProjectView::handOn(bool Built::*behind, const std::function<void(const ProjectTabView &view)> &give)
{
    for (Built &built : m_views) {
        if (isShown(built) || built.view.followsHidden)
            give(built.view);
        else
            built.*behind = true; // a hidden view does no work for what it does not show
    }
}

void ProjectView::followProject()
{
    handOn(&Built::projectBehind, [this](const ProjectTabView &view) {
        if (view.setProject)
            view.setProject(m_state.project());
    });
}

void ProjectView::followPlatform()
{
    handOn(&Built::platformBehind, [this](const ProjectTabView &view) {
        if (view.setPlatform)
            view.setPlatform(m_state.effectivePlatform());
    });
}

QWidget *ProjectView::makeScrollAwayHeader() { return new ProjectStatusCard(m_state, *m_context.model); }

} // namespace tsn
