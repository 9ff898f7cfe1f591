#pragma once
#include <QWidget>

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

    QSize sizeHint() const override { return QSize(m_size, m_size); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_step = 0;
    QTimer *m_timer;
};

} // namespace tsn
