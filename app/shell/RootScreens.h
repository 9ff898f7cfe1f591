#pragma once
#include "app/screens/SettingsView.h"

#include <QWidget>
#include <functional>

namespace tsn {

struct AppContext;

// The screens that the root view places, each made by a function of the application's
// context and the widget it goes into. standard() gives the application's own screens;
// a screen that is not built yet is a placeholder that names what will be there.
// `settings` is called again at every visit of the section.
struct RootScreens {
    using Make = std::function<QWidget *(const AppContext &context, QWidget *parent)>;

    Make sidebar;       // the project sidebar
    Make projectDetail; // the section "projects": the selected project's screen
    Make connection;    // the section "connection": the App Store Connect key page
    Make settings;      // the section "settings", a new page at every visit
    Make onboarding;    // the content of the onboarding sheet (it may fix the sheet's size)

    static RootScreens standard();
    // What the settings page's "Info" card shows: the About window's facts and the
    // program's identifier.
    static SettingsView::ProgramInfo programInfo();
};

} // namespace tsn
