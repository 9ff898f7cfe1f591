/*
 * Builds the five tab views of a project and pairs each widget with the callbacks through which
 * the screen updates it. ProjectView picks a function with make(), calls it when a tab is first
 * shown and keeps the result, so the callbacks hold plain pointers that are valid only while the
 * widget lives. An empty callback means that the screen passes nothing on for that change. The
 * capture tab routes project changes through CapturePaneGuard, which can hold back a change or a
 * window close until the user has decided about unsaved edits.
 */
#include "app/screens/ProjectTabs.h"

#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/kit/Confirmation.h"
#include "app/kit/ProjectScroll.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/MetadataEditorView.h"
#include "app/model/AppContext.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsStore.h"
#include "app/screens/AutomationPane.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>

namespace tsn {

namespace {

ProjectTabView mediaBrowser(const ProjectTabInputs &inputs, QWidget *parent)
{
    const AppContext &context = inputs.context;
    auto *view = new MediaBrowserView(*context.model, context.runs, context.desktop, inputs.project, inputs.platform,
                                      inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    return {view, [view](const XcodeProject &project) { view->setProject(project); },
            [view](std::optional<AppPlatform> platform) { view->setPlatform(platform); },
            [view] { view->browser().reload(); }};
}

ProjectTabView metadataEditor(const ProjectTabInputs &inputs, QWidget *parent)
{
    auto *view = new MetadataEditorView(*inputs.context.model, inputs.project, inputs.platform,
                                        inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    view->setPlatformChooser(inputs.choosePlatform);
    // The last value makes the view follow while hidden, for platform changes as well as for
    // projects: ProjectView tests the one flag for both.
    return {view, [view](const XcodeProject &project) { view->setProject(project); },
            [view](std::optional<AppPlatform> platform) { view->setPlatform(platform); }, [view] { view->refresh(); },
            true};
}

ProjectTabView automationPane(const ProjectTabInputs &inputs, QWidget *parent)
{
    const AppContext &context = inputs.context;
    // Runs and desktop are dereferenced here, so the context must have both. Platform changes and
    // refreshes get no callback, and ProjectView tests for that before it calls.
    auto *pane = new AutomationPane(*context.model, *context.runs, *context.desktop, inputs.project,
                                    inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    return {pane, [pane](const XcodeProject &project) { pane->setProject(project); }, {}};
}

// The shot plan saves itself after every change; what it has not saved (a save that
// failed, a question about an outside change left open or cancelled) is kept until the
// user decides. Another project, or closing the window, asks first, as the store-text
// editor does. GUI thread only.
class CapturePaneGuard : public QObject {
public:
    CapturePaneGuard(ShotPlanEditorView &view, AppModel &model) : QObject(&view), m_view(view), m_model(model)
    {
        view.installEventFilter(this); // its window is known once it is shown
    }

    void setProject(const XcodeProject &project)
    {
        ShotPlanEditorModel &plan = m_view.model();
        // A new state of the same project passes without a question, edits or not. With edits in A
        // and a change to B the question comes first: discarding shows B, staying selects A in the
        // sidebar again, and when A then arrives its id matches and it passes here.
        if (project.id == plan.project().id || !plan.hasUnsavedEdits()) {
            m_view.setProject(project);
            return;
        }
        // The sidebar has already moved on; keeping the edits moves it back to their project.
        const QString shown = plan.project().id;
        ask(QStringLiteral("Die ungesicherten Änderungen am Aufnahmeplan von ") + plan.project().name
                + QStringLiteral(" gehen verloren."),
            [this, project] { m_view.setProject(project); },
            [this, shown] { m_model.setSidebarSelection(SidebarItem::project(shown)); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Moves the filter to the window the view is in now, which can differ from the one at the
        // last show. The Close event goes to the window and not to the view, so without this it
        // would not be seen.
        if (watched == &m_view && event->type() == QEvent::Show && m_view.window() != m_window) {
            if (m_window)
                m_window->removeEventFilter(this);
            m_window = m_view.window();
            m_window->installEventFilter(this);
        }
        if (event->type() == QEvent::Close && watched == m_window && m_view.model().hasUnsavedEdits() && !m_closing) {
            // The answer comes after this function has returned, so the close is refused now and
            // repeated from the callback once the user agrees to leave.
            event->ignore();
            ask(QStringLiteral("Die ungesicherten Änderungen am Aufnahmeplan gehen verloren."), [this] {
                m_view.model().loadPlan(); // gone, even if the window only hides
                // close() sends a new Close event through this filter; the flag lets it pass on to
                // the window. It is cleared afterwards because a window that only hides can be
                // shown and closed again.
                m_closing = true;
                if (m_window)
                    m_window->close();
                m_closing = false;
            }, {});
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // "Speichern" tries the save once more: when it still leaves edits (it failed again, or
    // asks about an outside change first), the user stays with them.
    void ask(const QString &message, std::function<void()> leave, std::function<void()> stay)
    {
        QMessageBox *box = Confirmation::make(QMessageBox::Warning, QStringLiteral("Änderungen verwerfen?"), message,
                                              &m_view);
        QPushButton *save = Confirmation::addChoice(box, QStringLiteral("Speichern"), QMessageBox::AcceptRole);
        QPushButton *discard = Confirmation::addChoice(box, QStringLiteral("Verwerfen"), QMessageBox::DestructiveRole);
        connect(box, &QMessageBox::finished, this, [this, box, save, discard, leave = std::move(leave),
                                                    stay = std::move(stay)] {
            if (box->clickedButton() == save)
                m_view.model().savePlan();
            // Reads the edits again after savePlan(): a save that leaves none counts as leaving.
            // Ending the dialog in any other way counts as staying.
            if (box->clickedButton() == discard || (box->clickedButton() == save && !m_view.model().hasUnsavedEdits()))
                leave();
            else if (stay)
                stay();
        });
        box->open();
    }

    ShotPlanEditorView &m_view;
    AppModel &m_model;
    QPointer<QWidget> m_window;
    bool m_closing = false;
};

ProjectTabView capturePane(const ProjectTabInputs &inputs, QWidget *parent)
{
    AppModel &model = *inputs.context.model;
    auto *view = new ShotPlanEditorView(inputs.project, {model.settings().defaults(), model.notifications(), *inputs.context.desktop},
                                        inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    auto *guard = new CapturePaneGuard(*view, model);
    // Follows while hidden, so that another project asks before it replaces unsaved edits.
    return {view, [guard](const XcodeProject &project) { guard->setProject(project); }, {}, [view] { view->refresh(); },
            true};
}

ProjectTabView agentPane(const ProjectTabInputs &inputs, QWidget *parent)
{
    AgentTerminalSessionStore &store = inputs.context.model->agentSessions();
    auto *pane = new AgentTerminalPane(inputs.project, store.workspace(inputs.project.id), inputs.scrollAwayHeader,
                                       inputs.stickyTabBar, parent);
    return {pane,
            [pane, store = &store](const XcodeProject &project) {
                // The workspace is looked up by the new project's id and handed over in the same
                // call, so the pane changes both together.
                pane->setProject(project, store->workspace(project.id));
            },
            {}};
}

} // namespace

const ProjectTabs::Make &ProjectTabs::make(ProjectTab tab) const
{
    switch (tab) {
    case ProjectTab::Media:
        return media;
    case ProjectTab::Metadata:
        return metadata;
    case ProjectTab::Capture:
        return capture;
    case ProjectTab::Automation:
        return automation;
    // Leaves the switch for the return below it, which also gives the function a result for a
    // value outside the enumerators.
    case ProjectTab::Agent:
        break;
    }
    return agent;
}

ProjectTabs ProjectTabs::standard()
{
    // Filled by position: the members all have the type Make, so a swapped pair would compile and
    // put a view under the wrong tab.
    return {
        mediaBrowser,
        metadataEditor,
        capturePane,
        automationPane,
        agentPane,
    };
}

} // namespace tsn
