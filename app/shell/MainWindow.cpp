#include "app/shell/MainWindow.h"

namespace tsn {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tessarin Studio"));
    setMinimumSize(900, 600);
}

} // namespace tsn
