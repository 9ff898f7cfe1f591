#pragma once
#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace tsn {

// An on/off switch: a capsule track, filled with the tint while on, with a round knob
// that slides to the on side. Checkable; clicked(bool) tells of the user's changes,
// toggled(bool) of every change. GUI thread only.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);

    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    // Where the knob is drawn, 0 (off) to 1 (on); it slides there after a change.
    qreal knobPosition() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;

private:
    void slideKnob();

    QColor m_tint;
    QVariantAnimation *m_knob;
};

} // namespace tsn
