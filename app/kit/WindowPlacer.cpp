#include "app/kit/WindowPlacer.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QVariant>
#include <algorithm>

namespace tsn {

namespace {

// Room a window manager takes in a title bar beside the title: buttons, icon, padding.
constexpr int titleBarExtras = 120;
// Marks the spacers fitToText() put in, so that showing a box again does not add more.
const char *const widthSpacersProperty = "tsnWidthSpacers";

bool isPlacedWindow(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

// The widest line of `text` in `font`.
int lineWidth(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

void removeWidthSpacers(QMessageBox &box, QGridLayout &grid)
{
    const QVariantList old = box.property(widthSpacersProperty).toList();
    for (const QVariant &entry : old) {
        auto *spacer = reinterpret_cast<QLayoutItem *>(entry.value<quintptr>());
        // Only a spacer still in this layout: the box rebuilds its layout when its texts change.
        for (int i = 0; i < grid.count(); ++i) {
            if (grid.itemAt(i) == spacer) {
                delete grid.takeAt(i);
                break;
            }
        }
    }
    box.setProperty(widthSpacersProperty, QVariant());
}

} // namespace

WindowPlacer *WindowPlacer::install()
{
    auto *placer = new WindowPlacer(qApp);
    qApp->installEventFilter(placer);
    return placer;
}

QRect WindowPlacer::centred(QSize size, const QRect &over, const QRect &available)
{
    QRect target(QPoint(0, 0), size);
    target.moveCenter(over.center());
    if (available.isValid()) {
        target.moveRight(std::min(target.right(), available.right()));
        target.moveBottom(std::min(target.bottom(), available.bottom()));
        target.moveLeft(std::max(target.left(), available.left()));
        target.moveTop(std::max(target.top(), available.top()));
    }
    return target;
}

void WindowPlacer::centre(QWidget &window)
{
    QWidget *parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (parent && !parent->isVisible())
        parent = nullptr;
    QScreen *screen = parent ? parent->screen() : nullptr;
    if (!screen && QApplication::activeWindow() && QApplication::activeWindow() != &window)
        screen = QApplication::activeWindow()->screen();
    if (!screen)
        screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before the first show the frame is unknown: the window's own size stands for it.
    const QRect target = centred(window.frameGeometry().size(), parent ? parent->frameGeometry() : available, available);
    window.move(target.topLeft());
}

void WindowPlacer::fitToText(QMessageBox &box, int maximumTextWidth)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label)
        return;
    removeWidthSpacers(box, *grid);

    int textWidth = lineWidth(box.text(), label->font());
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        textWidth = std::max(textWidth, lineWidth(box.informativeText(), informative->font()));
    textWidth = std::min(textWidth, maximumTextWidth);

    // The window manager shows the title with the application's name after it.
    QString title = box.windowTitle();
    if (!QGuiApplication::applicationDisplayName().isEmpty() && title != QGuiApplication::applicationDisplayName())
        title += QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleWidth = lineWidth(title, titleFont) + titleBarExtras;

    // One spacer holds the text column open, one the whole box; both lie in the text's row,
    // where they add no height.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    auto *textSpacer = new QSpacerItem(textWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto *titleSpacer = new QSpacerItem(titleWidth - grid->contentsMargins().left() - grid->contentsMargins().right(), 0,
                                        QSizePolicy::Minimum, QSizePolicy::Fixed);
    const int columns = grid->columnCount();
    grid->addItem(textSpacer, row, column, 1, columnSpan);
    grid->addItem(titleSpacer, row, 0, 1, columns);
    box.setProperty(widthSpacersProperty, QVariantList{QVariant::fromValue(quintptr(textSpacer)),
                                                       QVariant::fromValue(quintptr(titleSpacer))});
}

bool WindowPlacer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!isPlacedWindow(window) || window->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        // The box sizes itself as it shows, after this, and then centres itself over its
        // parent: it only needs the width.
        fitToText(*box);
        return false;
    }
    // Placed by the program, or shown again after the user or an earlier opening moved it.
    if (!window->testAttribute(Qt::WA_Moved))
        centre(*window);
    return false;
}

} // namespace tsn
