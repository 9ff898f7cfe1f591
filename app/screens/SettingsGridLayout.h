#pragma once
#include <QLayout>
#include <QList>

namespace tsn {

// The card grid of the settings page: as many columns as fit at minimumColumnWidth with
// columnSpacing between them, at most maximumColumns, the cards in reading order, each
// row as high as its highest card and every card at its own height, top-aligned.
// The grid keeps `margin` on every side, grows no wider than maximumWidth (margins
// included) and is centred in what is left. GUI thread only.
class SettingsGridLayout : public QLayout {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 340;
    static constexpr int columnSpacing = 16;
    static constexpr int rowSpacing = 16;
    static constexpr int margin = 20;
    static constexpr int maximumWidth = 1040;
    static constexpr int maximumColumns = 2;

    explicit SettingsGridLayout(QWidget *parent = nullptr);
    ~SettingsGridLayout() override;

    // The columns for an available width (the page's, margins not yet taken off).
    static int columnsFor(int availableWidth);
    // The rectangle the grid takes in `available`: at most maximumWidth wide, centred.
    static QRect gridRect(const QRect &available);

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
    // Places the items in `available` (only measures when `apply` is false); the height used.
    int arrange(const QRect &available, bool apply) const;

    QList<QLayoutItem *> m_items;
};

} // namespace tsn
