#pragma once
#include <QList>
#include <QScrollArea>

class QVBoxLayout;

namespace tsn {

// The frame of every legal page: a vertical scroll area without a frame, over the host's
// own backdrop, holding one column as wide as its visible area (legalFullWidth). The
// column keeps 16 points from the sides and 8 from top and bottom, its items 24 points
// apart and at the top. The page's navigation title is its windowTitle. GUI thread only.
class LegalPage : public QScrollArea {
    Q_OBJECT
public:
    // The items of the column, in order.
    QList<QWidget *> items() const;

protected:
    explicit LegalPage(QWidget *parent = nullptr);

    // Appends `item` to the column (taking ownership); nothing for none.
    void addItem(QWidget *item);

private:
    QVBoxLayout *m_items;
};

} // namespace tsn
