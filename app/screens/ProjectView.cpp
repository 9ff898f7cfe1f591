#include "app/screens/ProjectView.h"

#include "app/model/AppModel.h"
#include "app/screens/ProjectHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tsn {


ProjectView::ProjectView(const AppContext &context, ProjectTabs tabs, XcodeProject project, QWidget *parent)
    : QWidget(parent), m_context(context), m_tabs(std::move(tabs)), m_state(*context.model, std::move(project))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_state, &ProjectScreenState::tabChanged, this, &ProjectView::showTab);
    connect(&m_state, &ProjectScreenState::projectChanged, this, [this] {
        if (m_view.setProject)
            m_view.setProject(m_state.project());
    });
    connect(&m_state, &ProjectScreenState::effectivePlatformChanged, this, [this] {
        if (m_view.setPlatform)
            m_view.setPlatform(m_state.effectivePlatform());
    });
    new ProjectPrompts(m_state, *context.model, this);
    showTab();
}

ProjectView::~ProjectView() = default;

void ProjectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_state.isStarted())
        m_state.start();
}

void ProjectView::showTab()
{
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
    ProjectTabView next = m_tabs.make(m_state.tab())(inputs, this);
    // The old view may be the sender of this change (its tab picker): it goes once the
    // event is handled.
    if (QWidget *old = m_view.widget) {
        old->hide();
        old->deleteLater();
    }
    m_view = std::move(next);
    m_tabBar = bar;
    m_layout->addWidget(m_view.widget);
    m_view.widget->show(); // at once, not with the next round of the event loop
}

QWidget *ProjectView::makeScrollAwayHeader() { return new ProjectStatusCard(m_state, *m_context.model); }

} // namespace tsn
