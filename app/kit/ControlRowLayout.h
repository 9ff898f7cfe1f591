#pragma once
#include <QLayout>

namespace tsn {

// A row of two widgets: a leading part (a title over a caption, a picker with its label)
// and a trailing control or group of controls at its own size. They stand side by side,
// vertically centred with a flexible gap between them, where the width holds the leading
// part's least width, the gap and the control; otherwise the control goes under the
// leading part, at the trailing edge, so that neither is squeezed. GUI thread only.
class ControlRowLayout : public QLayout {
    Q_OBJECT
public:
    static constexpr int gap = 8;
    static constexpr int stackedSpacing = 6;

    // Takes both widgets into the layout of `parent`.
    ControlRowLayout(QWidget *leading, QWidget *control, QWidget *parent);
    ~ControlRowLayout() override;

    // Whether the two stand side by side at `width` (margins included).
    bool isSideBySide(int width) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QLayoutItem *leading() const { return m_items.value(0); }
    QLayoutItem *control() const { return m_items.value(1); }
    // The height of the leading part at `width`.
    int leadingHeight(int width) const;
    // Places the parts in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
};

} // namespace tsn
