#pragma once
#include "app/model/AppContext.h"
#include "app/screens/ProjectScreenState.h"
#include "app/screens/ProjectTabBar.h"
#include "app/screens/ProjectTabs.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tsn {

// The screen of one project: the view of the chosen tab with the project's header above
// it and the pinned tab bar. A new tab builds its view afresh and discards the old one;
// another project (or a new state of this one) is handed to the tab view, which keeps
// its own state. The screen's task (ProjectScreenState) starts when the screen is first
// shown. The context's objects must outlive the view. GUI thread only.
class ProjectView : public QWidget {
    Q_OBJECT
public:
    using Tab = ProjectTab;

    ProjectView(const AppContext &context, ProjectTabs tabs, XcodeProject project, QWidget *parent = nullptr);
    ~ProjectView() override;

    ProjectScreenState &state() { return m_state; }
    const XcodeProject &project() const { return m_state.project(); }
    void setProject(const XcodeProject &project) { m_state.setProject(project); }

    // The view of the chosen tab.
    QWidget *tabView() const { return m_view.widget; }
    // The pinned bar the tab view shows.
    ProjectTabBar *tabBar() const { return m_tabBar; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTab();
    QWidget *makeScrollAwayHeader();

    AppContext m_context;
    ProjectTabs m_tabs;
    ProjectScreenState m_state;
    QVBoxLayout *m_layout = nullptr;
    ProjectTabView m_view;
    QPointer<ProjectTabBar> m_tabBar;
};

} // namespace tsn
