#pragma once
#include <QWidget>

namespace tsn {

// A hairline between parts of a screen: horizontal by default (full width, 1 point
// high), or vertical.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(1, 1); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tsn
