/*
 * Shows the state of a run node as a painted circle above its title. The circle is a plain child
 * widget: eventFilter() catches its paint events and paintCircle() draws it from m_state. The
 * spinner is a separate widget inside the circle, which setState() shows or hides. setState() asks
 * for a repaint when the state changes, and changeEvent() restyles the title when the palette or
 * the application font changes.
 */
#include "app/automation/NodeBadge.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/runs/ActivitySpinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace tsn {

namespace {
constexpr int badgeSpacing = 6;
constexpr int badgeSpinnerSize = 16;
constexpr int titleLines = 2;
} // namespace

NodeBadge::NodeBadge(const QString &title, RunNodeState state, QWidget *parent)
    : QWidget(parent), m_state(state), m_circle(new QWidget(this)), m_spinner(new ActivitySpinner(badgeSpinnerSize, m_circle)),
      m_title(Labels::plain(title, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(badgeSpacing);

    m_circle->setFixedSize(circleSize, circleSize);
    // Lets the badge paint the circle without a widget class of its own for it.
    m_circle->installEventFilter(this);
    auto *centre = new QHBoxLayout(m_circle);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    column->addWidget(m_circle, 0, Qt::AlignHCenter);

    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    m_title->setFixedWidth(titleWidth);
    column->addWidget(m_title, 0, Qt::AlignHCenter | Qt::AlignTop);

    applyStyle();
    setState(state);
    m_spinner->setVisible(state == RunNodeState::Running);
}

QString NodeBadge::title() const { return m_title->text(); }

void NodeBadge::setState(RunNodeState state)
{
    // Set before the early return: the constructor passes the state m_state already holds, and the
    // spinner must be hidden then too, or it would appear together with its parent.
    m_spinner->setVisible(state == RunNodeState::Running);
    if (m_state == state)
        return;
    m_state = state;
    m_circle->update();
}

bool NodeBadge::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_circle && event->type() == QEvent::Paint) {
        paintCircle();
        // True ends the handling, so the circle's own paintEvent() does not run. The spinner is a
        // widget of its own and still gets its paint events.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NodeBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationFontChange)
        applyStyle();
}

// Cares for the title alone, since paintCircle() asks for its colours afresh at each paint. A line
// spacing of 15 gives a maximum height of 15 * 2 + 2 = 32.
void NodeBadge::applyStyle()
{
    const QFont caption = Fonts::style(TextStyle::Caption);
    m_title->setFont(caption);
    // Two lines at most: a longer name wraps into them and is clipped below.
    m_title->setMaximumHeight(QFontMetrics(caption).lineSpacing() * titleLines + 2);
}

// The switch merely chooses the fill and the mark; the drawing follows it, fill first, so that the
// mark lies on top. Running sets no mark, as the spinner takes that place.
void NodeBadge::paintCircle()
{
    QPainter painter(m_circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor tint = Colors::accent(this);
    QColor fill;
    std::optional<Symbol> icon;
    QColor iconColour = Qt::white;
    bool dashedRing = false;
    bool dash = false;
    switch (m_state) {
    case RunNodeState::Pending:
        fill = Colors::quaternaryLabel(this);
        // Drawn here: the icon font's nearest glyph to a dashed circle is a pie, which
        // reads as "partly done".
        dashedRing = true;
        iconColour = Colors::secondaryLabel(this);
        break;
    case RunNodeState::Running:
        fill = tint;
        fill.setAlphaF(0.25);
        break;
    case RunNodeState::Done:
        fill = tint;
        icon = Symbol("checkmark");
        break;
    case RunNodeState::Failed:
        fill = Colors::red();
        icon = Symbol("xmark");
        break;
    case RunNodeState::Skipped:
        // Not run: the run ended before it. No ring, which would read as still waiting.
        fill = Colors::quaternaryLabel(this);
        iconColour = Colors::secondaryLabel(this);
        dash = true;
        break;
    }
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, circleSize, circleSize));
    const qreal size = Symbols::sizeFor(Fonts::style(TextStyle::Title3, QFont::Bold));
    if (icon) {
        // Centres the glyph: a size of 20 starts at (44 - 20) / 2 = 12 on both axes.
        const QRectF glyph((circleSize - size) / 2, (circleSize - size) / 2, size, size);
        Symbols::paint(painter, glyph, *icon, iconColour);
    }
    if (dash) {
        // At size 20 the pen is 2.5 wide and the line runs from x = 16 to 28, plus half a pen
        // width at each end for the round caps. The lower bound keeps it visible at small sizes.
        QPen pen(iconColour, std::max(2.0, size / 8));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QPointF centre(circleSize / 2.0, circleSize / 2.0);
        painter.drawLine(centre - QPointF(size * 0.3, 0), centre + QPointF(size * 0.3, 0));
    }
    if (dashedRing) {
        QPen pen(iconColour, std::max(1.5, size / 12));
        // Other cap styles lengthen a dash by half a pen width at both ends, which would leave 0.6
        // of the 1.6 gap.
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({2.0, 1.6}); // in pen widths: about ten dashes round the ring
        painter.setPen(pen);
        // The brush still holds the fill and would paint the inside of the ring a second time.
        painter.setBrush(Qt::NoBrush);
        // At size 20 the radius is 8, well inside the circle's 22.
        const qreal radius = size * 0.4;
        painter.drawEllipse(QPointF(circleSize / 2.0, circleSize / 2.0), radius, radius);
    }
}

} // namespace tsn
