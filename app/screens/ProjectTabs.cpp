#include "app/screens/ProjectTabs.h"

#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/kit/ProjectScroll.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/MetadataEditorView.h"
#include "app/model/AppContext.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsStore.h"
#include "app/screens/AutomationPane.h"

namespace tsn {

namespace {

ProjectTabView mediaBrowser(const ProjectTabInputs &inputs, QWidget *parent)
{
    const AppContext &context = inputs.context;
    auto *view = new MediaBrowserView(*context.model, context.runs, context.desktop, inputs.project, inputs.platform,
                                      inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    return {view, [view](const XcodeProject &project) { view->setProject(project); },
            [view](std::optional<AppPlatform> platform) { view->setPlatform(platform); }};
}

ProjectTabView metadataEditor(const ProjectTabInputs &inputs, QWidget *parent)
{
    auto *view = new MetadataEditorView(*inputs.context.model, inputs.project, inputs.platform,
                                        inputs.scrollAwayHeader, inputs.stickyTabBar, parent);
    view->setPlatformChooser(inputs.choosePlatform);
    return {view, [view](const XcodeProject &project) { view->setProject(project); },
            [view](std::optional<AppPlatform> platform) { view->setPlatform(platform); }, [view] { view->refresh(); },
            true};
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
        metadataEditor,
        capturePane,
        automationPane,
        agentPane,
    };
}

} // namespace tsn
