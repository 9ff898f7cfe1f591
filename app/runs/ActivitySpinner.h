#pragma once
#include <QColor>
#include <QWidget>

class QPainter;
class QTimer;

namespace tsn {

// A small indeterminate spinner: a ring of spokes whose brightest spoke goes round while
// the spinner is on screen. It turns only while visible, so a hidden one costs nothing.
// GUI thread only.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(int size, QWidget *parent = nullptr);

    // True while the spokes go round.
    bool isSpinning() const;
    // The spokes' colour; an invalid colour (the default) means the palette's text colour.
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);

    // Draws the spokes into `rect` with the brightest one at `step` (0 … 7); for item
    // delegates that show the spinner without a widget of their own.
    static void paintSpokes(QPainter &painter, const QRectF &rect, QColor colour, int step);
    // The step of a spinner turning once a second now.
    static int currentStep();

    QSize sizeHint() const override { return QSize(m_size, m_size); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    QColor m_colour;
    int m_step = 0;
    QTimer *m_timer;
};

} // namespace tsn
