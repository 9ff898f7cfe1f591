#include "app/kit/SurfaceWidget.h"

#include "app/kit/SettingsTheme.h"

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

namespace tsn {

namespace {

// The shadow, painted by a transparent sibling stacked right under the surface and as
// large as the surface with its shadow. A graphics effect on the surface would need no
// sibling, but Qt cannot draw an effect inside another one (tiles on a card, buttons that
// grow under the pointer): the inner widget was left out of the window.
class SurfaceShadow : public QWidget {
public:
    explicit SurfaceShadow(SurfaceWidget *surface) : QWidget(surface->parentWidget()), m_surface(surface)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        follow();
    }

    // Takes the surface's parent, place, size, visibility and stacking.
    void follow()
    {
        QWidget *parent = m_surface->parentWidget();
        if (parentWidget() != parent)
            setParent(parent);
        const QMarginsF margins = Surface::shadowMargins(m_surface->surfaceStyle(), Env<SettingsTheme>::of(m_surface));
        m_margins = QMargins(int(std::ceil(margins.left())) + 1, int(std::ceil(margins.top())) + 1,
                             int(std::ceil(margins.right())) + 1, int(std::ceil(margins.bottom())) + 1);
        setGeometry(m_surface->geometry().marginsAdded(m_margins));
        stackUnder(m_surface);
        setVisible(parent && !m_surface->isHidden());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Surface::paintShadow(painter, QRectF(QPointF(m_margins.left(), m_margins.top()), m_surface->size()),
                             m_surface->surfaceStyle(), Env<SettingsTheme>::of(m_surface));
    }

private:
    SurfaceWidget *m_surface;
    QMargins m_margins;
};

} // namespace

SurfaceWidget::SurfaceWidget(SurfaceStyle style, QWidget *parent) : QWidget(parent), m_style(style)
{
    updateShadow();
}

SurfaceWidget::~SurfaceWidget()
{
    // The shadow asks this widget for its style and theme; it lives in the parent and would
    // outlast this widget.
    delete m_shadow;
}

void SurfaceWidget::setSurfaceStyle(const SurfaceStyle &style)
{
    if (m_style == style)
        return;
    m_style = style;
    updateShadow();
    update();
}

void SurfaceWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Surface::paint(painter, rect(), m_style, Env<SettingsTheme>::of(this), palette());
}

bool SurfaceWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
        updateShadow();
        break;
    default:
        if (event->type() == EnvChangeEvent::type())
            updateShadow();
    }
    return QWidget::event(event);
}

void SurfaceWidget::updateShadow()
{
    const bool wanted = parentWidget() && !Surface::shadowMargins(m_style, Env<SettingsTheme>::of(this)).isNull();
    if (!wanted) {
        delete m_shadow;
        return;
    }
    if (!m_shadow)
        m_shadow = new SurfaceShadow(this);
    else
        static_cast<SurfaceShadow *>(m_shadow.data())->follow();
}

} // namespace tsn
