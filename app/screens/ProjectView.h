#pragma once
#include "app/model/AppContext.h"
#include "app/screens/ProjectScreenState.h"
#include "app/screens/ProjectTabBar.h"
#include "app/screens/ProjectTabs.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace tsn {

// The screen of one project: the view of the chosen tab with the project's header above
// it and the pinned tab bar. Each tab's view is built the first time the tab is chosen
// and kept, hidden, while another tab shows, so that switching tabs loses nothing the
// user has not saved. Another project (or a new state of this one) and another platform
// are handed to the shown view at once, to a hidden one when it comes into view again
// (unless it follows while hidden, ProjectTabView::followsHidden); each keeps its own
// state. The screen's task (ProjectScreenState) starts when the screen is first shown. The
// context's objects must outlive the view. GUI thread only.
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
    QWidget *tabView() const;
    // The view of `tab` when it was built, shown or not.
    QWidget *builtTabView(ProjectTab tab) const;
    // The pinned bar the chosen tab's view shows.
    ProjectTabBar *tabBar() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A tab view as kept here, and what it has not been told yet while hidden.
    struct Built {
        ProjectTabView view;
        QPointer<ProjectTabBar> bar;
        bool projectBehind = false;
        bool platformBehind = false;
    };

    void showTab();
    Built &build(ProjectTab tab);
    // Gives the shown view (and those that follow while hidden) the change at once; marks
    // the others `behind`, for showTab().
    void handOn(bool Built::*behind, const std::function<void(const ProjectTabView &view)> &give);
    void followProject();
    void followPlatform();
    bool isShown(const Built &built) const;
    QWidget *makeScrollAwayHeader();

    AppContext m_context;
    ProjectTabs m_tabs;
    ProjectScreenState m_state;
    QStackedLayout *m_stack = nullptr;
    QMap<ProjectTab, Built> m_views;
};

} // namespace tsn
