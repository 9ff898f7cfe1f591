#pragma once
#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <optional>

namespace tsn {

// Places its children left to right at their ideal sizes (size hints) and starts a new
// line when the next child would run past the available width. Children of a line share
// its top edge; lines start at the left edge, lineSpacing apart. A child wider than the
// layout gets a line of its own at its full width. Hidden children take no place.
// A separator (addSeparator) stands only between two children of one line: where a line
// would start or end with it, it is left out, set to no size (so it must allow that: no
// minimum size).
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    // The measuring pass: the size that children of `sizes` need when at most
    // `proposedWidth` is available (unbounded when nothing is proposed).
    static QSizeF fittingSize(const QList<QSizeF> &sizes, std::optional<qreal> proposedWidth, qreal spacing,
                              qreal lineSpacing);
    // The placing pass: the top-left corner of each child, breaking lines against the
    // width of `rect`.
    static QList<QPointF> positions(const QList<QSizeF> &sizes, const QRectF &rect, qreal spacing, qreal lineSpacing);

    qreal horizontalSpacing() const { return m_spacing; }
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal lineSpacing);
    int spacing() const override { return qRound(m_spacing); }
    void setSpacing(int spacing) override;

    void addItem(QLayoutItem *item) override;
    // Adds `separator`, a thin rule between groups of children, as the next child.
    void addSeparator(QWidget *separator);
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> visibleItems() const;
    QList<QSizeF> visibleSizes() const;
    QList<bool> visibleSeparators() const;

    QList<QLayoutItem *> m_items;
    QSet<QLayoutItem *> m_separators;
    qreal m_spacing;
    qreal m_lineSpacing;
};

} // namespace tsn
