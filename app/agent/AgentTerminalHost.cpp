/*
 * Frames a terminal view owned elsewhere. The layout sizes the view, and each resize fits the
 * outline to the host, keeps it on top and cuts the view to the same rounded shape. Releasing
 * undoes the mask and the parenting, and the destructor does so too, because a QWidget deletes the
 * children it still has.
 */
#include "app/agent/AgentTerminalHost.h"

#include "app/agent/AgentTerminalNSView.h"
#include "app/kit/Colors.h"
#include "app/kit/Surface.h"

#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>

namespace tsn {

namespace {

constexpr qreal outlineOpacity = 0.7;

// The hairline over the terminal's edge. It lies above the view and lets every event
// through; its anti-aliased line also hides the steps of the view's clipping mask.
class Outline : public QWidget {
public:
    explicit Outline(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = Colors::separator(this);
        colour.setAlphaF(colour.alphaF() * outlineOpacity);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards puts the 1-pixel line wholly inside the widget: for a width of 100
        // it runs from 0.5 to 99.5 and covers 0 to 100.
        const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawPath(Surface::shape(edge, AgentTerminalHost::cornerRadius));
    }
};

} // namespace

AgentTerminalHost::AgentTerminalHost(AgentTerminalNSView *view, QWidget *parent)
    : QWidget(parent), m_view(view), m_outline(new Outline(this))
{
    setMinimumHeight(minimumTerminalHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view)
        layout->addWidget(view);
    // Adding the view to the layout makes it a later child, which would lie above the outline.
    m_outline->raise();
}

AgentTerminalHost::~AgentTerminalHost() { releaseView(); }

void AgentTerminalHost::releaseView()
{
    AgentTerminalNSView *view = m_view;
    m_view = nullptr;
    // A view that has meanwhile moved to another parent is left alone, mask included.
    if (!view || view->parentWidget() != this)
        return;
    layout()->removeWidget(view);
    view->clearMask();
    view->setParent(nullptr); // hides it; its process keeps running
}

void AgentTerminalHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The outline is not in the layout, so its size has to be set by hand.
    m_outline->setGeometry(rect());
    m_outline->raise();
    clip();
}

void AgentTerminalHost::clip()
{
    if (!m_view)
        return;
    const QPainterPath shape = Surface::shape(QRectF(QPointF(0, 0), QSizeF(size())), cornerRadius);
    m_view->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace tsn
