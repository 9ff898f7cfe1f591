/*
 * Switches a stacked layout between a placeholder and one ProjectView as the model's selection or
 * project list changes. Both signals and the constructor lead to follow(), which reads the
 * selected project afresh: it builds the screen on the first selection, hands later projects to
 * that same screen, and drops it once nothing is selected.
 */
#include "app/screens/ProjectDetailView.h"

#include "app/kit/EmptyStateView.h"
#include "app/model/AppModel.h"
#include "app/screens/ProjectView.h"

#include <QStackedLayout>

namespace tsn {

ProjectDetailView::ProjectDetailView(const AppContext &context, ProjectTabs tabs, QWidget *parent)
    : QWidget(parent), m_context(context), m_tabs(std::move(tabs))
{
    m_stack = new QStackedLayout(this);
    m_placeholder = new EmptyStateView(
        "shippingbox", QStringLiteral("Kein Projekt gewählt"),
        QStringLiteral("Wähle links ein Xcode-Projekt, oder lege den Projekte-Ordner in den Einstellungen fest."),
        this);
    m_stack->addWidget(m_placeholder);
    AppModel &model = *m_context.model;
    connect(&model, &AppModel::selectedProjectIDChanged, this, &ProjectDetailView::follow);
    connect(&model, &AppModel::projectsChanged, this, &ProjectDetailView::follow);
    follow();
}

void ProjectDetailView::follow()
{
    const std::optional<XcodeProject> selected = m_context.model->selectedProject();
    if (!selected) {
        m_stack->setCurrentWidget(m_placeholder);
        if (m_project) {
            // A project chosen later gets a screen with its view state new.
            m_stack->removeWidget(m_project);
            // The deletion waits for the event loop, so a signal that began inside this screen can
            // still return into it.
            m_project->deleteLater();
            m_project = nullptr;
        }
        return;
    }
    if (m_project) {
        m_project->setProject(*selected);
        return;
    }
    m_project = new ProjectView(m_context, m_tabs, *selected, this);
    m_stack->addWidget(m_project);
    m_stack->setCurrentWidget(m_project);
}

} // namespace tsn
