#include "app/shell/RootScreens.h"

#include "app/appstoreconnect/ConnectionView.h"
#include "app/kit/PlaceholderPane.h"
#include "app/model/AppContext.h"
#include "app/model/AppModel.h"
#include "app/screens/OnboardingView.h"

namespace tsn {

namespace {

QWidget *connectionView(const AppContext &context, QWidget *parent)
{
    AppModel *model = context.model;
    return new ConnectionView(model->asc(), *context.desktop, [model] { model->loadStatuses(); },
                              parent);
}

QWidget *sidebarPlaceholder(const AppContext &, QWidget *parent)
{
    return new PlaceholderPane("line.3.horizontal", QStringLiteral("Projekte"),
                               {QStringLiteral("Hier stehen bald die Xcode-Projekte, nach App-Store-Zustand gruppiert."),
                                QStringLiteral("Darunter: App Store Connect und die Einstellungen.")},
                               parent);
}

QWidget *projectDetailPlaceholder(const AppContext &, QWidget *parent)
{
    return new PlaceholderPane("shippingbox", QStringLiteral("Projekt"),
                               {QStringLiteral("Hier erscheint bald das gewählte Projekt mit seinen Tabs: Screenshots, "
                                               "Store-Texte, Screenshot-Automation, Automation und Agent.")},
                               parent);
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
    return {sidebarPlaceholder, projectDetailPlaceholder, connectionView, settingsPlaceholder,
            onboardingView};
}

} // namespace tsn
