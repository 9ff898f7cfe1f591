/*
 * Paints the sidebar's lines, sizes them and answers their tooltips straight from the model's
 * SidebarRow structs, not through data roles. Each entry point first turns its index into a row
 * with rowOf and, on null, draws nothing, returns an empty size or leaves the work to the base
 * class. The badge's geometry is fixed in badgeRect alone: paint uses it to place the symbol and
 * shorten the name, helpEvent to test the mouse position. The delegate keeps no state between
 * calls, so a change of look has to come from the row, the option or the colours fetched while
 * painting.
 */
#include "app/screens/SidebarRowDelegate.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"
#include "app/screens/SidebarModel.h"
#include "app/screens/SidebarView.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace tsn {

namespace {

constexpr int rowHeight = 28;
constexpr int headerHeight = 28;
constexpr int emptyStateHeight = 24;
constexpr int gapHeight = 14;
// Equals highlightInset + contentPadding, 8 + 8, and has to change along with them to stay in
// line.
constexpr int textInset = 16; // titles and the empty state, in line with the rows' icons
constexpr int sidebarRowSpacing = 8;
constexpr int badgeSpacing = 2;
constexpr qreal highlightRadius = 6;
constexpr qreal keyboardRowTint = 0.18;
constexpr qreal keyboardRingWidth = 2;

QFont rowFont() { return Fonts::style(TextStyle::Body); }
QFont headerFont() { return Fonts::style(TextStyle::Subheadline, QFont::DemiBold); }
QFont countFont() { return Fonts::style(TextStyle::Caption2, QFont::Bold); }
int badgeSymbolSize() { return Symbols::sizeFor(Fonts::style(TextStyle::Title3)); }
int rowSymbolSize() { return Symbols::sizeFor(rowFont()); }

// Scales the alpha the colour already has instead of replacing it: alpha 0.5 faded by 0.8 gives
// 0.4.
QColor faded(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// Centred vertically; the division by 2.0 keeps half pixels, so a 15 px symbol in a 26 px row
// starts 5.5 px below its top.
QRectF squareAt(qreal left, const QRect &row, int side)
{
    return QRectF(left, row.top() + (row.height() - side) / 2.0, side, side);
}

} // namespace

// The pointer leads into the model's own list, so it is good only until the rows change and must
// not be kept. An invalid index or one from another model, such as a proxy, gives null.
const SidebarRow *SidebarRowDelegate::rowOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const SidebarModel *>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount())
        return nullptr;
    return &model->row(index.row());
}

QRect SidebarRowDelegate::badgeRect(const SidebarRow &row, const QRect &rect)
{
    if (row.kind != SidebarRow::Kind::Project || !row.activity)
        return {};
    // The badge ends on the last pixel of the row's content. In a row from x = 0 to 199 that is
    // 199 - 8 - 8 = 183, and a 14 px spinner covers 170 to 183.
    const int right = rect.right() - highlightInset - contentPadding;
    int width = spinnerSize;
    // One starting session is enough to claim the place for the spinner, however many are active.
    // Otherwise the symbol stands alone for one active session, and a number is added from two on.
    if (row.activity->starting.isEmpty()) {
        width = badgeSymbolSize();
        if (row.activity->active.size() >= 2)
            width += badgeSpacing + QFontMetrics(countFont()).horizontalAdvance(QString::number(row.activity->active.size()));
    }
    // Takes the larger height in both states, so the badge keeps its vertical place when the
    // spinner gives way to the symbol.
    const int height = std::max(spinnerSize, badgeSymbolSize());
    return QRect(right - width + 1, rect.top() + (rect.height() - height) / 2, width, height);
}

// Only the heights matter here: a vertical list view stretches its items to the viewport's width,
// so the width can stay 0.
QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const SidebarRow *row = rowOf(index);
    if (!row)
        return {};
    switch (row->kind) {
    case SidebarRow::Kind::Header:
        return QSize(0, headerHeight);
    case SidebarRow::Kind::EmptyState:
        return QSize(0, emptyStateHeight);
    case SidebarRow::Kind::Gap:
        return QSize(0, gapHeight);
    case SidebarRow::Kind::Project:
    case SidebarRow::Kind::Footer:
        break;
    }
    return QSize(0, rowHeight);
}

void SidebarRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SidebarRow *row = rowOf(index);
    if (!row)
        return;
    const QWidget *widget = option.widget;
    const QRect rect = option.rect;
    // The view uses the same painter for its other rows, so each way out below needs a restore;
    // otherwise opacity, font or pen would carry over.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (row->kind == SidebarRow::Kind::Header || row->kind == SidebarRow::Kind::EmptyState) {
        const bool header = row->kind == SidebarRow::Kind::Header;
        const QFont font = header ? headerFont() : rowFont();
        // The title stands 5 px above the bottom edge, which puts the spare height above it and
        // keeps it close to the rows it introduces.
        const QRect area = rect.adjusted(textInset, 0, -textInset, header ? -5 : 0);
        painter->setFont(font);
        painter->setPen(Colors::secondaryLabel(widget));
        painter->drawText(area, Qt::AlignLeft | (header ? Qt::AlignBottom : Qt::AlignVCenter),
                          QFontMetrics(font).elidedText(row->text, Qt::ElideRight, area.width()));
        painter->restore();
        return;
    }
    // Has to leave before the code below, which treats whatever is not a project as a footer entry
    // and would draw a gear in the gap.
    if (row->kind == SidebarRow::Kind::Gap) {
        painter->restore();
        return;
    }

    // A hidden project's row is drawn at half strength as a whole: its selection too, which
    // at full strength would stand out against the faded text on it.
    if (row->isHidden)
        painter->setOpacity(0.5);
    const QColor emphasis = Colors::sidebarEmphasis();
    const QColor accent = Colors::accent(widget);
    // One pixel off the top and bottom leaves 26 of 28 px and keeps the highlights of neighbouring
    // rows 2 px apart.
    const QRect highlight = rect.adjusted(highlightInset, 1, -highlightInset, -1);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(highlight), highlightRadius, highlightRadius);
    if (row->isSelected)
        painter->fillPath(shape, accent);
    // The keyboard's row while the list has the focus: a tint of the accent and a ring,
    // in the emphasis colour on the highlighted row, where the accent would vanish.
    if (option.state & QStyle::State_HasFocus) {
        if (!row->isSelected)
            painter->fillPath(shape, faded(accent, keyboardRowTint));
        // A stroke is centred on its path, so the 2 px pen reaches 1 px to either side. Moving the
        // path in by 1 px and taking 1 off the radius keeps the ring's outer edge on the
        // highlight's edge.
        QPainterPath ring;
        ring.addRoundedRect(QRectF(highlight).adjusted(1, 1, -1, -1), highlightRadius - 1, highlightRadius - 1);
        painter->strokePath(ring, QPen(row->isSelected ? emphasis : accent, keyboardRingWidth));
    }

    const QRect content = highlight.adjusted(contentPadding, 0, -contentPadding, 0);
    const int symbolSize = rowSymbolSize();
    QColor iconColour;
    Symbol icon = "shippingbox";
    // Selection is tested before fastlane, because an accent icon would disappear on the accent
    // highlight.
    if (row->kind == SidebarRow::Kind::Project) {
        icon = row->hasFastlane ? Symbol("shippingbox.fill") : Symbol("shippingbox");
        iconColour = row->isSelected ? emphasis
                     : row->hasFastlane ? accent
                                        : Colors::secondaryLabel(widget);
    } else {
        icon = row->icon.value_or(Symbol("gearshape.fill"));
        iconColour = row->isSelected ? emphasis : Colors::label(widget);
    }
    Symbols::paint(*painter, squareAt(content.left(), content, symbolSize), icon, iconColour);

    // From the trailing edge: the agent badge, then the hidden marker.
    int trailing = content.right() + 1;
    // Takes the full row rectangle, as helpEvent does: badgeRect removes inset and padding itself,
    // and passing the content area would remove them twice.
    const QRect badge = badgeRect(*row, rect);
    if (!badge.isEmpty()) {
        trailing = badge.left() - sidebarRowSpacing;
        // While a session starts nothing is drawn, but the trailing edge has already moved, so the
        // name stays clear of the spinner.
        if (row->activity->starting.isEmpty()) {
            const QColor tint = row->isSelected ? emphasis : accent;
            Symbols::paint(*painter, squareAt(badge.left(), content, badgeSymbolSize()), "brain.head.profile", tint);
            if (row->activity->active.size() >= 2) {
                painter->setFont(countFont());
                painter->setPen(tint);
                // What is left of the badge beside the symbol is the width badgeRect measured for
                // the number: 27 px less an 18 px symbol and 2 px spacing leaves 7. Both places
                // must therefore use countFont.
                const QRect count(badge.left() + badgeSymbolSize() + badgeSpacing, content.top(),
                                  badge.right() - badge.left() - badgeSymbolSize() - badgeSpacing + 1, content.height());
                painter->drawText(count, Qt::AlignLeft | Qt::AlignVCenter, QString::number(row->activity->active.size()));
            }
        }
    }
    if (row->isHidden) {
        const QColor marker = row->isSelected ? faded(emphasis, 0.8) : Colors::tertiaryLabel(widget);
        trailing -= symbolSize;
        Symbols::paint(*painter, squareAt(trailing, content, symbolSize), "eye.slash", marker);
        trailing -= sidebarRowSpacing;
    }

    const int textLeft = content.left() + symbolSize + sidebarRowSpacing;
    // In a 200 px row with a 16 px symbol and no markers the text runs from 40 for 184 - 4 - 40 =
    // 140 px. The lower bound of 0 covers rows too narrow for any text.
    const QRect textArea(textLeft, content.top(), std::max(0, trailing - 4 - textLeft), content.height());
    painter->setFont(rowFont());
    painter->setPen(row->isSelected ? emphasis : Colors::label(widget));
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(rowFont()).elidedText(row->text, Qt::ElideRight, textArea.width()));
    painter->restore();
}

bool SidebarRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const SidebarRow *row = rowOf(index);
    if (event->type() == QEvent::ToolTip && row && row->activity) {
        const QRect badge = badgeRect(*row, option.rect);
        if (badge.contains(event->pos())) {
            // Handing over the badge's rectangle makes Qt hide the tip as soon as the mouse leaves
            // the badge, even within the same row.
            QToolTip::showText(event->globalPos(), SidebarView::agentActivitySummary(*row->activity), view->viewport(),
                               badge);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tsn
