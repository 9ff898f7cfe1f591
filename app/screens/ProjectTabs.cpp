#include "app/screens/ProjectTabs.h"

#include "app/kit/PlaceholderPane.h"
#include "app/kit/ProjectScroll.h"
#include "app/media/MediaBrowserView.h"
#include "app/model/AppContext.h"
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
        placeholder("camera.viewfinder", QStringLiteral("Aufnahme"),
                    {QStringLiteral("Hier entsteht der Aufnahmeplan: Shots mit ihren Schritten, Sprachen und "
                                    "Startoptionen für die Screenshot-Automation."),
                     QStringLiteral("Dazu das Aufzeichnen von Taps im Simulator und der Lauf der Aufnahmen.")}),
        automationPane,
        placeholder("terminal", QStringLiteral("Agent"),
                    {QStringLiteral("Hier laufen bald Claude Code und Codex im Projektordner, auch mehrere "
                                    "Sitzungen nebeneinander."),
                     QStringLiteral("Mit Workflows für Screenshots, Metadaten und das Projekt, und dem "
                                    "Fortsetzen früherer Unterhaltungen.")}),
    };
}

} // namespace tsn
