#include "app/kit/SurfaceWidget.h"

#include "app/kit/SettingsTheme.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPaintEvent>

namespace tsn {

namespace {

// Draws the surface's shadow, then the widget itself, straight into the painter (no
// off-screen copy of the widget), and widens the widget's painted area by the shadow.
class SurfaceShadowEffect : public QGraphicsEffect {
public:
    explicit SurfaceShadowEffect(SurfaceWidget *surface) : QGraphicsEffect(surface), m_surface(surface) {}

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        const QMarginsF margins = Surface::shadowMargins(m_surface->surfaceStyle(), Env<SettingsTheme>::of(m_surface));
        return rect.marginsAdded(margins + QMarginsF(1, 1, 1, 1));
    }

    // The shadow's reach follows the style and the theme.
    void refresh() { updateBoundingRect(); }

protected:
    void draw(QPainter *painter) override
    {
        Surface::paintShadow(*painter, sourceBoundingRect(Qt::LogicalCoordinates), m_surface->surfaceStyle(),
                             Env<SettingsTheme>::of(m_surface));
        drawSource(painter);
    }

private:
    SurfaceWidget *m_surface;
};

} // namespace

SurfaceWidget::SurfaceWidget(SurfaceStyle style, QWidget *parent) : QWidget(parent), m_style(style)
{
    updateShadow();
}

SurfaceWidget::~SurfaceWidget()
{
    // The shadow effect asks this widget for its style and theme; removed by QWidget's
    // destructor it would ask a widget that is half gone.
    setGraphicsEffect(nullptr);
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
    if (event->type() == EnvChangeEvent::type() || event->type() == QEvent::ParentChange)
        updateShadow();
    return QWidget::event(event);
}

void SurfaceWidget::updateShadow()
{
    const bool wanted = !Surface::shadowMargins(m_style, Env<SettingsTheme>::of(this)).isNull();
    auto *current = dynamic_cast<SurfaceShadowEffect *>(graphicsEffect());
    if (wanted && !current)
        setGraphicsEffect(new SurfaceShadowEffect(this));
    else if (!wanted && current)
        setGraphicsEffect(nullptr);
    else if (current)
        current->refresh();
}

} // namespace tsn
