#include "app/screens/ProjectTabs.h"

#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/ProjectScroll.h"
#include "app/media/MediaBrowserView.h"
#include "app/model/AppContext.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsStore.h"
#include "app/screens/AutomationPane.h"

namespace tsn {

namespace {

// A tab that is not there yet: its placeholder below the headers.
ProjectTabs::Make placeholder(Symbol icon, const QString &title, const QStringList &lines)
{
    return [icon, title, lines](const ProjectTabInputs &inputs, QWidget *parent) {
        auto *pane = new PlaceholderPane(icon, title, lines);
        pane->setContentsMargins(0, 24, 0, 24);
        return ProjectTabView{new ProjectScroll(inputs.scrollAwayHeader, inputs.stickyTabBar, pane, parent), {}, {}};
    };
}

ProjectTabView mediaBrowser(const ProjectTabInputs &inputs, QWidget *parent)
{
    const AppContext &context = inputs.context;
    auto *view = new MediaBrowserView(*context.model, context.runs, context.desktop, inputs.project, inputs.platform,
                                      inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    return {view, [view](const XcodeProject &project) { view->setProject(project); },
            [view](std::optional<AppPlatform> platform) { view->setPlatform(platform); }};
}

ProjectTabView automationPane(const ProjectTabInputs &inputs, QWidget *parent)
{
    const AppContext &context = inputs.context;
    auto *pane = new AutomationPane(*context.model, *context.runs, *context.desktop, inputs.project,
                                    inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    return {pane, [pane](const XcodeProject &project) { pane->setProject(project); }, {}};
}

ProjectTabView capturePane(const ProjectTabInputs &inputs, QWidget *parent)
{
    AppModel &model = *inputs.context.model;
    auto *view = new ShotPlanEditorView(inputs.project, {model.settings().defaults(), model.notifications(), *inputs.context.desktop},
                                        inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    return {view, [view](const XcodeProject &project) { view->setProject(project); }, {}};
}

ProjectTabView agentPane(const ProjectTabInputs &inputs, QWidget *parent)
{
    AgentTerminalSessionStore &store = inputs.context.model->agentSessions();
    auto *pane = new AgentTerminalPane(inputs.project, store.workspace(inputs.project.id), inputs.scrollAwayHeader,
                                       inputs.stickyTabBar, parent);
    return {pane,
            [pane, store = &store](const XcodeProject &project) {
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
    case ProjectTab::Agent:
        break;
    }
    return agent;
}

ProjectTabs ProjectTabs::standard()
{
    return {
        mediaBrowser,
        placeholder("text.alignleft", QStringLiteral("Metadaten"),
                    {QStringLiteral("Hier entsteht der Editor für die Store-Texte je Sprache, mit "
                                    "Längengrenzen und Vorabprüfung."),
                     QStringLiteral("Dazu Laden aus und Hochladen nach App Store Connect.")}),
        capturePane,
        automationPane,
        agentPane,
    };
}

} // namespace tsn
