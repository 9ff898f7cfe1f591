#pragma once
#include <QWidget>
#include <functional>

namespace tsn {

struct AppContext;

// The screens that the root view places, each made by a function of the application's
// context and the widget it goes into. standard() gives the application's own screens;
// a screen that is not built yet is a placeholder that names what will be there.
struct RootScreens {
    using Make = std::function<QWidget *(const AppContext &context, QWidget *parent)>;

    Make sidebar;       // the project sidebar
    Make projectDetail; // the section "projects": the selected project's screen
    Make connection;    // the section "connection": the App Store Connect key page
    Make settings;      // the section "settings"
    Make onboarding;    // the content of the onboarding sheet (it may fix the sheet's size)

    static RootScreens standard();
};

} // namespace tsn
