#include "app/shell/RootScreens.h"

#include "app/appstoreconnect/ConnectionView.h"
#include "app/kit/PlaceholderPane.h"
#include "app/model/AppContext.h"
#include "app/model/AppModel.h"
#include "app/screens/OnboardingView.h"
#include "app/screens/ProjectDetailView.h"
#include "app/screens/SidebarView.h"

namespace tsn {

namespace {

QWidget *connectionView(const AppContext &context, QWidget *parent)
{
    AppModel *model = context.model;
    return new ConnectionView(model->asc(), *context.desktop, [model] { model->loadStatuses(); },
                              parent);
}

QWidget *sidebarView(const AppContext &context, QWidget *parent) { return new SidebarView(*context.model, parent); }

QWidget *projectDetailView(const AppContext &context, QWidget *parent)
{
    return new ProjectDetailView(context, ProjectTabs::standard(), parent);
}

QWidget *settingsPlaceholder(const AppContext &, QWidget *parent)
{
    return new PlaceholderPane("gearshape", QStringLiteral("Einstellungen"),
                               {QStringLiteral("Hier lassen sich bald Projekte-Ordner, App-Store-Abfragen, Uploads, "
                                               "Übersetzung, Statistik und das Kommandozeilen-Werkzeug einstellen.")},
                               parent);
}

QWidget *onboardingView(const AppContext &context, QWidget *sheet)
{
    sheet->setFixedSize(OnboardingView::sheetSize);
    return new OnboardingView(*context.model, *context.desktop, CLIInstaller::defaultBundleCopy(), sheet);
}

} // namespace

RootScreens RootScreens::standard()
{
    return {sidebarView, projectDetailView, connectionView, settingsPlaceholder, onboardingView};
}

} // namespace tsn
