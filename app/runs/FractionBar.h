#pragma once
#include <QWidget>

namespace tsn {

// A thin determinate progress bar: a capsule track with the done part filled in the
// accent colour. It asks for `preferredWidth` and makes do with less. GUI thread only.
class FractionBar : public QWidget {
    Q_OBJECT
public:
    explicit FractionBar(int preferredWidth, QWidget *parent = nullptr);

    // 0 to 1; values beyond are limited to that range.
    double fraction() const { return m_fraction; }
    void setFraction(double fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int barHeight = 6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_preferredWidth;
    double m_fraction = 0;
};

} // namespace tsn
