#pragma once
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>

class QWindow;

namespace tsn {

// A child without visible content that gives the window hosting it a minimum size and
// keeps the window's maximum size within the visible area of its screen (the screen
// without panels and docks), never below the minimum. It applies the sizes when it comes
// into a window, whenever it is shown, and when the window moves to another screen;
// taken out of its window it changes nothing. Takes no space and no clicks.
// GUI thread only.
class WindowSizeConfigurator : public QWidget {
    Q_OBJECT
public:
    explicit WindowSizeConfigurator(QSize minSize, QWidget *parent = nullptr);

    QSize minSize() const { return m_minSize; }
    // Stores the size and applies it to the hosting window at once.
    void setMinSize(QSize minSize);

    // The largest size for a window of minimum `minSize` on a screen whose visible area
    // is `visibleArea`: as wide as the area and 4 points less high, never smaller than
    // the minimum. None without a screen.
    static std::optional<QSize> maximumSize(QSize minSize, std::optional<QRect> visibleArea);
    // Sets `window`'s minimum size and, with a visible area, its maximum size.
    static void sizeWindow(QWidget *window, QSize minSize, std::optional<QRect> visibleArea);

protected:
    bool event(QEvent *event) override;

private:
    void apply();

    QSize m_minSize;
    QPointer<QWindow> m_watched; // whose screen changes are followed
};

} // namespace tsn
