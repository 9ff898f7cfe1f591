#pragma once
#include "app/model/AppContext.h"
#include "app/screens/ProjectTabs.h"

#include <QWidget>

class QStackedLayout;

namespace tsn {

class EmptyStateView;
class ProjectView;

// The detail column of the section "projects": the screen of the selected project, or a
// placeholder while none is selected. It keeps the project screen while the selection
// moves from project to project, so that the chosen tab carries over; the screen's task
// runs again for each new project. The context's objects must outlive the view.
// GUI thread only.
class ProjectDetailView : public QWidget {
    Q_OBJECT
public:
    explicit ProjectDetailView(const AppContext &context, ProjectTabs tabs = ProjectTabs::standard(),
                               QWidget *parent = nullptr);

    // Null while no project is selected.
    ProjectView *projectView() const { return m_project; }
    EmptyStateView *placeholder() const { return m_placeholder; }

private:
    void follow();

    AppContext m_context;
    ProjectTabs m_tabs;
    QStackedLayout *m_stack = nullptr;
    EmptyStateView *m_placeholder = nullptr;
    ProjectView *m_project = nullptr;
};

} // namespace tsn
