#include "app/shell/AboutWindow.h"

#include "app/shell/AboutView.h"

#include <QAction>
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

    // Closed as the sheets are, with Escape, and as a window is, with the platform's close
    // keys (Ctrl+W; Cmd+W on macOS).
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    auto *close = new QAction(this);
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

} // namespace tsn
