/*
 * Draws a row of equally wide segments on a rounded track, with a pill under the chosen one, and
 * lets the mouse and the arrow keys change the choice. Both kinds of input go through choose(),
 * which sets the index by setCurrentIndex() and then reports the user's action, while a direct
 * call of setCurrentIndex() reports the change alone. Painting and hit testing share
 * segmentRect(), so what is drawn and what is clicked cannot drift apart. An index of -1 stands
 * for no choice.
 */
#include "app/kit/SegmentedPicker.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tsn {

namespace {
constexpr int trackHeight = 24;
constexpr int trackInset = 2; // between the track's edge and the pill
constexpr int segmentPadding = 12;
constexpr int symbolGap = 5;
constexpr qreal trackRadius = 7;
constexpr qreal pillRadius = 5.5;

QFont segmentFont() { return Fonts::style(TextStyle::Body); }

// Judged from the text colour: light text means a dark background.
bool isDark(const QWidget *widget) { return Colors::label(widget).lightnessF() > 0.5; }
} // namespace

SegmentedPicker::SegmentedPicker(const QString &label, QList<Segment> segments, QWidget *parent)
    : QWidget(parent), m_segments(std::move(segments))
{
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (!m_segments.isEmpty()) {
        // Set directly, so the initial choice emits no signal; the description is filled in here
        // for the same reason.
        m_current = 0;
        setAccessibleDescription(m_segments.first().title);
    }
}

void SegmentedPicker::setCurrentIndex(int index)
{
    // Returning on an unchanged index also ends the loop when a slot writes the same index back.
    if (index < -1 || index >= count() || index == m_current)
        return;
    m_current = index;
    setAccessibleDescription(index >= 0 ? m_segments.at(index).title : QString());
    update();
    // Emitted last, so that slots already find the new index and description in place.
    Q_EMIT currentIndexChanged(index);
}

void SegmentedPicker::choose(int index)
{
    if (index < 0 || index >= count())
        return;
    setCurrentIndex(index);
    // Emitted even when the chosen segment was already current, and after currentIndexChanged when
    // it was not.
    Q_EMIT activated(index);
}

int SegmentedPicker::segmentWidth() const
{
    const QFontMetrics metrics(segmentFont());
    const int symbolSize = Symbols::sizeFor(segmentFont());
    int widest = 0;
    for (const Segment &segment : m_segments) {
        int width = metrics.horizontalAdvance(segment.title);
        if (segment.symbol)
            width += symbolSize + symbolGap;
        widest = std::max(widest, width);
    }
    // The widest segment sets the width for all. With titles 40 and 60 wide, the second with a
    // symbol of 16, the widest is 60 + 16 + 5 = 81 and the result 105; two such segments make a
    // hint 214 wide.
    return widest + 2 * segmentPadding;
}

QSize SegmentedPicker::sizeHint() const
{
    return QSize(count() * segmentWidth() + 2 * trackInset, trackHeight);
}

// Keeps layouts from squeezing the titles; the eliding in paintEvent() is for a width forced below
// this.
QSize SegmentedPicker::minimumSizeHint() const { return sizeHint(); }

QRect SegmentedPicker::segmentRect(int index) const
{
    // Also guards the divisions below, as with no segments every index is out of range.
    if (index < 0 || index >= count())
        return {};
    const QRect track = rect().adjusted(trackInset, trackInset, -trackInset, -trackInset);
    // Equal shares; the last segment takes what the division leaves.
    const int left = track.left() + track.width() * index / count();
    // The same formula as the next segment's left edge, so neighbours meet without gap or overlap.
    // A track 100 wide from x = 2 with three segments has edges at 2, 35, 68 and 102, hence widths
    // of 33, 33 and 34.
    const int right = track.left() + track.width() * (index + 1) / count();
    return QRect(left, track.top(), right - left, track.height());
}

int SegmentedPicker::segmentAt(const QPoint &position) const
{
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(position))
            return i;
    }
    // Reached for the inset around the segments; choose() ignores it.
    return -1;
}

void SegmentedPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDark(this);
    const QColor text = Colors::label(this);

    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
    QColor trackFill = text;
    trackFill.setAlphaF(dark ? 0.14f : 0.09f);
    painter.fillPath(track, trackFill);

    // Hairlines between segments that are not next to the chosen one.
    QColor divider = text;
    divider.setAlphaF(0.15f);
    for (int i = 1; i < count(); ++i) {
        if (i == m_current || i - 1 == m_current)
            continue;
        const int x = segmentRect(i).left();
        painter.fillRect(QRectF(x - 0.5, height() * 0.25, 1, height() * 0.5), divider);
    }

    if (m_current >= 0) {
        const QRectF pill = QRectF(segmentRect(m_current));
        QPainterPath path;
        path.addRoundedRect(pill, pillRadius, pillRadius);
        QColor shadow(0, 0, 0, dark ? 70 : 30);
        // The shadow is the pill's own shape half a pixel lower, so it has to be painted before
        // the pill covers it.
        painter.fillPath(path.translated(0, 0.5), shadow);
        painter.fillPath(path, dark ? QColor(99, 99, 102) : QColor(255, 255, 255));
        // The focus ring follows the pill, so it shows only while a segment is chosen.
        if (hasFocus()) {
            QPen ring(Colors::accent(this), 1.5);
            painter.setPen(ring);
            painter.drawPath(path);
        }
    }

    const QFont font = segmentFont();
    const QFontMetrics metrics(font);
    const int symbolSize = Symbols::sizeFor(font);
    painter.setFont(font);
    for (int i = 0; i < count(); ++i) {
        const Segment &segment = m_segments.at(i);
        const QRect area = segmentRect(i);
        QColor colour = text;
        if (!isEnabled())
            colour.setAlphaF(0.35f);
        else if (i != m_current)
            colour.setAlphaF(0.8f);
        // The title gets what the symbol and a reserve of 8 leave: in a segment 80 wide with a
        // symbol of 16, 80 - 8 - 21 = 51.
        const QString title = metrics.elidedText(segment.title, Qt::ElideRight,
                                                 area.width() - 8 - (segment.symbol ? symbolSize + symbolGap : 0));
        // Measured after eliding, so that symbol and title are centred together as they are drawn.
        int contentWidth = metrics.horizontalAdvance(title);
        if (segment.symbol)
            contentWidth += symbolSize + symbolGap;
        int x = area.left() + (area.width() - contentWidth) / 2;
        if (segment.symbol) {
            const QRectF symbolArea(x, area.center().y() - symbolSize / 2.0 + 0.5, symbolSize, symbolSize);
            Symbols::paint(painter, symbolArea, *segment.symbol, colour);
            x += symbolSize + symbolGap;
        }
        painter.setPen(colour);
        painter.drawText(QRect(x, area.top(), area.right() - x + 1, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
    }
}

void SegmentedPicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    choose(segmentAt(event->position().toPoint()));
}

void SegmentedPicker::keyPressEvent(QKeyEvent *event)
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // A step past either end is refused by choose(), so the choice does not wrap round, yet the
    // key still counts as handled.
    switch (event->key()) {
    case Qt::Key_Left:
        choose(m_current + (rightToLeft ? 1 : -1));
        return;
    case Qt::Key_Right:
        choose(m_current + (rightToLeft ? -1 : 1));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SegmentedPicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::EnabledChange)
        update();
    // The size hint depends on text widths, so the layout has to ask for it again; a repaint alone
    // would keep the old size.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace tsn
