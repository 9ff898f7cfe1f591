#pragma once
#include <QObject>
#include <QRect>

class QMessageBox;
class QWidget;

namespace tsn {

// Places windows as they open, so that the window manager does not: each window and
// sheet is centred over the window it belongs to, or over the screen when it has none,
// and kept inside the screen's free area. Message boxes first get a width that fits
// their title and text on few lines. Watches every window of the application once
// installed; a window the program placed itself, and one shown again after a move of
// its own, is left where it is. GUI thread only.
class WindowPlacer : public QObject {
    Q_OBJECT
public:
    // Installs itself as an event filter of the application; it is its child.
    static WindowPlacer *install();

    // Where a window of `size` goes: centred over `over`, then moved inside `available`
    // (its top-left corner wins when it is larger).
    static QRect centred(QSize size, const QRect &over, const QRect &available);
    // Centres `window` over its parent's window when that is shown, else over the screen
    // it is on (the primary one for a window without one).
    static void centre(QWidget &window);
    // Widens `box` so that its window title (with the application's name) and its text
    // fit, the text on lines of at most `maximumTextWidth` points.
    static void fitToText(QMessageBox &box, int maximumTextWidth = 520);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace tsn
