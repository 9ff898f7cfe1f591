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
    // The platform's control sizes: the mini one sits in a caption line.
    enum class ControlSize { Regular, Mini };

    explicit Switch(QWidget *parent = nullptr);

    ControlSize controlSize() const { return m_size; }
    void setControlSize(ControlSize size);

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
    QSize trackSize() const;

    QColor m_tint;
    ControlSize m_size = ControlSize::Regular;
    QVariantAnimation *m_knob;
};

} // namespace tsn
