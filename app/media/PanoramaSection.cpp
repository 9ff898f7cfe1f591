/*
 * Builds a heading and a grid with one card per panorama, once, in the constructor. Clicks on a
 * card go straight to the browser model, and the model's selection and library signals come back
 * to refreshCards(), which updates the existing cards in place. Cards and panoramas are matched by
 * position, so m_cards has to keep the order in which the model listed them. The grid layout uses
 * a single routine for both measuring and placing, so the height it reports is the height it
 * fills.
 */
#include "app/media/PanoramaSection.h"

#include "app/kit/Fonts.h"
#include "app/kit/SymbolLabel.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/PanoramaCard.h"

#include <QLayout>
#include <QVBoxLayout>

namespace tsn {

namespace {

// A grid of as many columns as fit at their least width, each as wide as they share,
// up to their greatest; rows as high as their tallest item.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimumColumn, int maximumColumn, int columnSpacing, int rowSpacing, QWidget *parent)
        : QLayout(parent), m_minimum(minimumColumn), m_maximum(maximumColumn), m_columnSpacing(columnSpacing),
          m_rowSpacing(rowSpacing)
    {
        // arrange() does not take margins into account, so they have to be zero.
        setContentsMargins(0, 0, 0, 0);
    }
    // QLayout leaves its items to the subclass, and they must go while m_items still exists. Only
    // the layout items are deleted here; the widgets belong to their parent widget.
    ~AdaptiveGridLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // value() gives null for an index out of range, which Qt relies on when it walks a layout's
    // items.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        // The null for a bad index is also what ends the loop in the destructor.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // At the least width just one column fits, so this is the height of all items stacked.
    QSize minimumSize() const override { return QSize(m_minimum, heightForWidth(m_minimum)); }
    QSize sizeHint() const override
    {
        // The width of two columns at their greatest, 2 * 560 + 16 = 1136 with the section's
        // values. The height still comes from arrange(), which fits three columns of 368 into that
        // width.
        const int width = 2 * m_maximum + m_columnSpacing;
        return QSize(width, heightForWidth(width));
    }
    void setGeometry(const QRect &rect) override
    {
        // The base class records the rectangle that geometry() returns.
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Lays the items out in `rect` (placing them when asked) and returns the height used.
    int arrange(const QRect &rect, bool place) const
    {
        const int width = std::max(rect.width(), 1);
        // n columns need n minimum widths and n - 1 gaps, so one gap is added to the width before
        // dividing. With 320 and 16, a width of 1000 gives 1016 / 336 = 3 columns of (1000 - 32) /
        // 3 = 322. A width of 600 gives one column, capped at 560, and the rest stays empty on the
        // right. The outer max keeps one column when even that does not fit, so the loop below
        // always advances.
        const int columns = std::max(1, (width + m_columnSpacing) / (m_minimum + m_columnSpacing));
        const int column = std::min(m_maximum, (width - (columns - 1) * m_columnSpacing) / columns);
        int top = rect.top();
        for (qsizetype start = 0; start < m_items.size(); start += columns) {
            // The row's height must be known before any item in it is placed, as all of them get
            // the tallest one's height; hence two passes.
            int rowHeight = 0;
            for (qsizetype i = start; i < std::min<qsizetype>(start + columns, m_items.size()); ++i) {
                QLayoutItem *item = m_items.at(i);
                rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(column)
                                                                          : item->sizeHint().height());
            }
            for (qsizetype i = start; place && i < std::min<qsizetype>(start + columns, m_items.size()); ++i) {
                const int left = rect.left() + int(i - start) * (column + m_columnSpacing);
                m_items.at(i)->setGeometry(QRect(left, top, column, rowHeight));
            }
            top += rowHeight + m_rowSpacing;
        }
        // Every row adds a gap after itself, so the last one is taken off again; without items
        // there is none to take off.
        return m_items.isEmpty() ? 0 : top - m_rowSpacing - rect.top();
    }

    QList<QLayoutItem *> m_items;
    int m_minimum;
    int m_maximum;
    int m_columnSpacing;
    int m_rowSpacing;
};

} // namespace

PanoramaSection::PanoramaSection(MediaBrowserModel &browser, ThumbnailCache &cache, QWidget *parent)
    : QWidget(parent), m_browser(browser)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new SymbolLabel("rectangle.split.3x1", QStringLiteral("Panoramas"));
    heading->setTextFont(Fonts::style(TextStyle::Headline));
    column->addWidget(heading, 0, Qt::AlignLeft);

    auto *grid = new QWidget;
    auto *layout = new AdaptiveGridLayout(320, 560, 16, 16, grid);
    for (const PanoramaItem &panorama : browser.panoramas()) {
        // The order must match the fields of Actions: toggle, preview, edit, delete. Each callback
        // holds its own copy of the panorama, so it does not depend on the model's list staying
        // unchanged, but it refers to the browser, which must outlive the cards.
        PanoramaCard::Actions actions{[&browser, panorama] { browser.togglePanorama(panorama); },
                                      [&browser, panorama] { browser.previewPanorama(panorama); },
                                      [&browser, panorama] { browser.openPanoramaEditor(panorama); },
                                      [&browser, panorama] { browser.removePanorama(panorama); }};
        auto *card = new PanoramaCard(browser.panoramaWidePath(panorama), int(panorama.slices.size()),
                                      browser.panoramaBadge(panorama), browser.isPanoramaSelected(panorama),
                                      MediaBrowserModel::isPanoramaEditable(panorama), std::move(actions), cache);
        // The card is created without a parent; adding it to the layout makes it a child of the
        // grid widget.
        layout->addWidget(card);
        m_cards.append(card);
    }
    column->addWidget(grid);

    // The numbers count among the images of the strips' slot, so a new scan renumbers too.
    for (auto signal : {&MediaBrowserModel::selectionChanged, &MediaBrowserModel::libraryChanged})
        connect(&browser, signal, this, &PanoramaSection::refreshCards);
}

// Updates badges and selection only; it neither adds nor removes cards. After a new scan the list
// may differ in length from m_cards, so the loop stops at the shorter of the two.
void PanoramaSection::refreshCards()
{
    const QList<PanoramaItem> &panoramas = m_browser.panoramas();
    for (qsizetype i = 0; i < m_cards.size() && i < panoramas.size(); ++i)
        m_cards[i]->setState(m_browser.panoramaBadge(panoramas[i]), m_browser.isPanoramaSelected(panoramas[i]));
}

} // namespace tsn
