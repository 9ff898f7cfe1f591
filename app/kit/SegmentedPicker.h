#pragma once
#include "app/kit/Symbol.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

namespace tsn {

// A segmented picker: one choice among a few segments of equal width on a rounded track,
// the chosen one drawn as a raised pill. The picker's label is not shown; it is the
// accessible name. A click or the arrow keys choose a segment and emit activated() and
// currentIndexChanged(); setCurrentIndex() emits currentIndexChanged() only. It stretches
// across the width it is given; give it a fixed size policy to keep its ideal size.
// GUI thread only.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString title;
        std::optional<Symbol> symbol; // drawn before the title
    };

    SegmentedPicker(const QString &label, QList<Segment> segments, QWidget *parent = nullptr);

    QString label() const { return accessibleName(); }
    int count() const { return int(m_segments.size()); }
    const Segment &segment(int index) const { return m_segments.at(index); }
    // -1 when nothing is chosen.
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // Where segment `index` is drawn, in the picker's coordinates.
    QRect segmentRect(int index) const;
    // The segment under `position`; -1 outside all.
    int segmentAt(const QPoint &position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentIndexChanged(int index);
    // The user chose a segment (also the one already chosen).
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void choose(int index);
    int segmentWidth() const; // the ideal width of one segment

    QList<Segment> m_segments;
    int m_current = -1;
};

} // namespace tsn
