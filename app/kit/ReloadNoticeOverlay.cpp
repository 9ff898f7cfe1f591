/*
 * Floats a small capsule with a symbol and a text over a host widget and keeps it at the trailing
 * end of an anchor. setText() fills the label first, then has place() compute the geometry from
 * it, and only then shows the widget. From there on the event filter on the host, the anchor and
 * the widgets between them calls place() again whenever one of them moves, resizes, shows or
 * hides. The widget is larger than the capsule by shadowMargins(), which the layout, the placement
 * and the painting all have to take off or add in the same way.
 */
#include "app/kit/ReloadNoticeOverlay.h"

#include "app/kit/Colors.h"
#include "app/kit/Env.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Surface.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

constexpr QMargins padding{10, 5, 12, 5};
constexpr qreal maximumRadius = 13; // a capsule for one line, rounded corners for more

// Half the height gives full round ends until the limit is reached: a capsule 24 high gets 12, one
// 40 high gets 13.
qreal radiusFor(const QSizeF &capsule) { return std::min(maximumRadius, capsule.height() / 2); }

} // namespace

ReloadNoticeOverlay::ReloadNoticeOverlay(QWidget *host, QWidget *anchor, Placement placement)
    : QWidget(host), m_anchor(anchor ? anchor : host), m_placement(placement)
{
    Q_ASSERT(host);
    Q_ASSERT(!anchor || anchor == host || host->isAncestorOf(anchor));
    // Without an anchor the host stands in for it, and hanging below the host's bottom edge would
    // leave its area.
    if (!anchor)
        m_placement = Placement::Inside;
    setObjectName(QStringLiteral("reloadNotice"));
    // Nothing under it is out of reach while it is there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    // The shadow's margins come first, so that symbol and text start inside the capsule and not in
    // the strip kept for its shadow.
    row->setContentsMargins(shadowMargins() + padding);
    row->setSpacing(6);
    const QFont font = Fonts::style(TextStyle::Footnote);
    m_symbol = new SymbolView("arrow.clockwise", QColor(), Symbols::sizeFor(font), this);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    m_text = Labels::plain(QString(), this);
    m_text->setFont(font);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    applyColours();

    // The host's size and the anchor's place in it, through every widget in between (a
    // scrolled page moves the bar without moving the bar within its page).
    host->installEventFilter(this);
    for (QWidget *widget = m_anchor; widget && widget != host; widget = widget->parentWidget())
        widget->installEventFilter(this);
    // Marks the widget as explicitly hidden, so that it does not appear together with the host and
    // isHidden() holds until setText() shows it.
    hide();
}

void ReloadNoticeOverlay::setText(const QString &text)
{
    if (text.isEmpty()) {
        hide();
        m_text->clear();
        setAccessibleName(QString());
        return;
    }
    // The label gets the bounded form of the message, while the accessible name below keeps the
    // whole text.
    m_text->setText(Labels::boundedMessage(text));
    setAccessibleName(text);
    place();
    raise(); // over whatever the host gained since
    show();
}

// isHidden() asks for the explicit state, so the text is still reported while only the host is out
// of sight.
QString ReloadNoticeOverlay::text() const { return isHidden() ? QString() : m_text->text(); }

QRect ReloadNoticeOverlay::capsuleGeometry() const { return geometry().marginsRemoved(shadowMargins()); }

QMargins ReloadNoticeOverlay::shadowMargins() const
{
    // Taken for the largest radius, not the current one, so the margins do not depend on the
    // capsule's height. Rounding up keeps a fraction of a pixel of shadow from being cut off.
    const QMarginsF margins =
        Surface::shadowMargins(SurfaceStyle::glass(maximumRadius), Env<SettingsTheme>::of(this));
    return QMargins(int(std::ceil(margins.left())), int(std::ceil(margins.top())), int(std::ceil(margins.right())),
                    int(std::ceil(margins.bottom())));
}

void ReloadNoticeOverlay::place()
{
    QWidget *host = parentWidget();
    // The anchor pointer turns null when that widget is destroyed; the notice then stays where it
    // was last placed.
    if (!host || !m_anchor || m_text->text().isEmpty())
        return;
    const QRect anchor = m_anchor == host ? host->rect() : QRect(m_anchor->mapTo(host, QPoint(0, 0)), m_anchor->size());
    const QMargins shadow = shadowMargins();
    const QSize symbol = m_symbol->sizeHint();
    const int chrome = padding.left() + symbol.width() + layout()->spacing() + padding.right();
    const int left = std::max(anchor.left(), 0) + inset;
    // QRect::right() is the last pixel inside, hence the 1. Clamping to the host keeps the capsule
    // in view when the anchor is wider: an anchor from -50 to 900 in a host 800 wide gives left 16
    // and right 784.
    const int right = std::min(anchor.right() + 1, host->width()) - inset;
    // Leaves the text at least one pixel of width, however narrow the anchor is.
    const int available = std::max(right - left, chrome + 1);
    // As wide as the text on one line, up to the maximum or the room there is; a longer
    // text wraps there, at the height the label needs for it.
    const QRect line = m_text->fontMetrics().boundingRect(QRect(0, 0, std::max(maximumWidth - chrome, 1), 0),
                                                          Qt::TextWordWrap, m_text->text());
    const int width = std::min(std::max(line.width(), m_text->minimumSizeHint().width()) + chrome + 1, available);
    const int height = std::max(symbol.height(), m_text->heightForWidth(width - chrome)) + padding.top()
        + padding.bottom();

    int top = (m_placement == Placement::Below ? anchor.bottom() + 1 : anchor.top()) + gap;
    // The outer max wins when the host is lower than the capsule, so the top stays visible and the
    // bottom is cut.
    top = std::max(0, std::min(top, host->height() - height));
    const QRect capsule(std::max(left, right - width), top, width, height);
    const QRect wanted = capsule.marginsAdded(shadow);
    if (geometry() != wanted)
        setGeometry(wanted);
}

bool ReloadNoticeOverlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // While the notice is hidden nothing needs to follow, since setText() places it anew
        // before showing it.
        if (!isHidden())
            place();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void ReloadNoticeOverlay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void ReloadNoticeOverlay::applyColours()
{
    m_symbol->setColour(Colors::accent(this));
    Labels::setColour(m_text, Colors::label(this));
}

void ReloadNoticeOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SettingsTheme theme = Env<SettingsTheme>::of(this);
    const QRectF capsule = QRectF(rect().marginsRemoved(shadowMargins()));
    const qreal radius = radiusFor(capsule.size());
    Surface::paintShadow(painter, capsule, SurfaceStyle::glass(radius), theme);
    // Opaque, like the bar it hangs from: the text beneath must not show through.
    Surface::paint(painter, capsule, SurfaceStyle{SurfaceKind::Bar, radius}, theme, palette());
    painter.setPen(QPen(Colors::separator(this), 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, the one pixel line falls wholly within the capsule; the
    // radius shrinks by as much to keep the corners parallel.
    painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace tsn
