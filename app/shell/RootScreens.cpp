/*
 * Makes the application's own screens: each function takes what its screen needs from the context
 * and creates it with the given parent. standard() bundles these functions, and the root view
 * calls them when it needs a screen.
 */
#include "app/shell/RootScreens.h"

#include "app/appstoreconnect/ConnectionView.h"
#include "app/kit/AppVersion.h"
#include "app/model/AppContext.h"
#include "app/model/AppModel.h"
#include "app/screens/OnboardingView.h"
#include "app/screens/ProjectDetailView.h"
#include "app/screens/SettingsView.h"
#include "app/screens/SidebarView.h"
#include "app/shell/AboutView.h"

namespace tsn {

namespace {

QWidget *connectionView(const AppContext &context, QWidget *parent)
{
    // The lambda copies this pointer instead of capturing `context`, so it does not depend on how
    // long that reference lasts.
    AppModel *model = context.model;
    return new ConnectionView(model->asc(), *context.desktop, [model] { model->loadStatuses(); },
                              parent);
}

QWidget *sidebarView(const AppContext &context, QWidget *parent) { return new SidebarView(*context.model, parent); }

QWidget *projectDetailView(const AppContext &context, QWidget *parent)
{
    return new ProjectDetailView(context, ProjectTabs::standard(), parent);
}

QWidget *settingsView(const AppContext &context, QWidget *parent)
{
    SettingsView::Options options;
    options.info = RootScreens::programInfo();
    return new SettingsView(context, std::move(options), parent);
}

QWidget *onboardingView(const AppContext &context, QWidget *sheet)
{
    // The size is fixed on the sheet, not on the page, so the dialog itself cannot be resized.
    sheet->setFixedSize(OnboardingView::sheetSize);
    return new OnboardingView(*context.model, *context.desktop, CLIInstaller::defaultBundleCopy(), sheet);
}

} // namespace

SettingsView::ProgramInfo RootScreens::programInfo()
{
    return {AboutView::appName(), AboutView::appVersion(), AboutView::appBuild(), AppVersion::bundleIdentifier(),
            AboutView::copyrightLine()};
}

RootScreens RootScreens::standard()
{
    // Matched to the members by position. All five have the same type, so a swapped pair would
    // compile and show the wrong screen.
    return {sidebarView, projectDetailView, connectionView, settingsView, onboardingView};
}

} // namespace tsn
