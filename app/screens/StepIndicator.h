#pragma once
#include <QWidget>

class QVariantAnimation;

namespace tsn {

// The progress of a wizard: one capsule per step, 4 points high, sharing the width
// equally. The capsules up to the current step are filled with the accent, the others
// with the quaternary label colour; a change of step fills or empties them with a
// 0.25 s ease-in-out. GUI thread only.
class StepIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int capsuleHeight = 4;
    static constexpr int capsuleSpacing = 6;

    explicit StepIndicator(int stepCount, QWidget *parent = nullptr);

    int stepCount() const { return m_count; }
    // The index of the current step (0-based).
    int current() const { return m_current; }
    void setCurrent(int index);
    // The capsules filled once the change has played: current() + 1.
    int filledCount() const { return m_current + 1; }
    // The capsule's rectangle in the widget.
    QRectF capsuleRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current = 0;
    QVariantAnimation *m_fill;
};

} // namespace tsn
