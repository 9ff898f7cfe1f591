#pragma once
#include "app/screens/ProjectScreenState.h"
#include "core/AppPlatform.h"
#include "core/XcodeProject.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tsn {

struct AppContext;

// What a tab view of the project screen is built from. The tab view embeds the two
// headers above its own content and owns them from then on: `scrollAwayHeader` scrolls
// away with the content, `stickyTabBar` (tab picker and action row) stays pinned.
struct ProjectTabInputs {
    const AppContext &context;
    XcodeProject project;
    std::optional<AppPlatform> platform; // the screen's effective platform
    QWidget *scrollAwayHeader = nullptr;
    QWidget *stickyTabBar = nullptr;
    // Chooses the screen's platform, as its picker does.
    std::function<void(AppPlatform platform)> choosePlatform;
};

// A tab view as the project screen keeps it: the widget, and how it follows the screen
// without being rebuilt. setProject() hands it another project, or a new state of its
// own after a rescan; setPlatform() (empty for tabs that do not depend on the platform)
// the screen's new effective platform; refresh() (may be empty) reads its files again,
// keeping what the user has not saved. A view out of view gets the project and platform
// when it comes into view again, unless it follows while hidden (`followsHidden`): one
// that holds unsaved edits must ask before another project replaces them.
struct ProjectTabView {
    QWidget *widget = nullptr;
    std::function<void(const XcodeProject &project)> setProject = {};
    std::function<void(std::optional<AppPlatform> platform)> setPlatform = {};
    std::function<void()> refresh = {};
    bool followsHidden = false;
};

// The tab views of the project screen, each made by a function of the inputs and the
// widget it goes into, like the root view's screens. standard() gives the application's
// own tab views.
struct ProjectTabs {
    using Make = std::function<ProjectTabView(const ProjectTabInputs &inputs, QWidget *parent)>;

    Make media;      // the screenshot library
    Make metadata;   // the store-text editor
    Make capture;    // the shot plan editor
    Make automation; // lanes, scripts and the built-in store actions
    Make agent;      // the agent terminal

    const Make &make(ProjectTab tab) const;

    static ProjectTabs standard();
};

} // namespace tsn
