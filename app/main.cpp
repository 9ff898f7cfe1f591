#include "app/shell/MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TessarinStudio"));
    QApplication::setOrganizationName(QStringLiteral("TessarinStudio"));
    tsn::MainWindow window;
    window.show();
    return QApplication::exec();
}
