#include "app/shell/AboutWindow.h"

#include "app/shell/AboutView.h"

#include <QVBoxLayout>

namespace tsn {

AboutWindow::AboutWindow(Desktop &desktop, QWidget *parent) : QWidget(parent), m_view(new AboutView(desktop, this))
{
    setObjectName(QStringLiteral("about"));
    // A window of its own, with no maximise button: its size is its content's.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Über Tessarin Studio"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_view);
}

} // namespace tsn
