/*
 * Paints a capsule-shaped glass button and scales it on a spring while the pointer is over it.
 * Enter and leave events retarget the spring; the values it emits make the graphics effect redraw,
 * and the effect reads scale() back from the button to draw the shadow and the button at that
 * size. Layout and hit testing keep the unscaled rectangle. The label holds a colour of its own,
 * so palette and enabled changes have to run applyColours() again.
 */
#include "app/kit/IconActionButton.h"

#include "app/kit/Colors.h"
#include "app/kit/FocusRing.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Spring.h"
#include "app/kit/Surface.h"
#include "app/kit/SymbolLabel.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace tsn {

namespace {
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 6;
// The pointer's spring: response 0.3 s, damping fraction 0.65.
const Spring hoverSpring = Spring::fromResponse(0.3, 0.65);

// Draws the button's glass shadow and then the button, scaled about its centre, and
// leaves room around it for both.
class ScaleEffect : public QGraphicsEffect {
public:
    explicit ScaleEffect(IconActionButton *button) : QGraphicsEffect(button), m_button(button) {}

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        const QMarginsF shadow = Surface::shadowMargins(SurfaceStyle::glassCapsule(), Env<SettingsTheme>::of(m_button));
        // Scaling about the centre moves each side out by half the growth, hence the division by
        // 2; rounding up and the extra 1 allow for partly covered edge pixels. A width of 100 at a
        // scale of 1.05 would give 2.5, so 3 + 1 = 4.
        const qreal growX = std::ceil(rect.width() * (IconActionButton::hoverScale - 1) / 2) + 1;
        const qreal growY = std::ceil(rect.height() * (IconActionButton::hoverScale - 1) / 2) + 1;
        return rect.marginsAdded(shadow + QMarginsF(growX, growY, growX, growY));
    }

protected:
    void draw(QPainter *painter) override
    {
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const qreal scale = m_button->scale();
        painter->save();
        // Moving the origin to the centre and back keeps the centre in place while scaling.
        if (scale != 1) {
            const QPointF centre = bounds.center();
            painter->translate(centre);
            painter->scale(scale, scale);
            painter->translate(-centre);
        }
        // Painted under the same transform and before the source, so the shadow scales with the
        // button and stays beneath it.
        Surface::paintShadow(*painter, bounds, SurfaceStyle::glassCapsule(), Env<SettingsTheme>::of(m_button));
        if (scale == 1) {
            drawSource(painter);
        } else {
            // The button drawn once into a picture, then scaled.
            QPoint offset;
            // NoPad keeps the picture to the source's own bounds, without the effect's margins;
            // offset receives where its top-left corner belongs.
            const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawPixmap(offset, pixmap);
        }
        painter->restore();
    }

private:
    IconActionButton *m_button;
};
} // namespace

IconActionButton::IconActionButton(const QString &title, Symbol systemImage, std::optional<ButtonRole> role,
                                   std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_role(role), m_action(std::move(action)),
      m_scale(new SpringAnimation(hoverSpring, 1, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(Labels::plainToolTip(title));
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    Labels::useWindowRoles(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    m_label = new SymbolLabel(systemImage, title, this);
    m_label->setTextFont(Fonts::style(TextStyle::Callout));
    // Lets presses on the label reach the button.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label);

    setGraphicsEffect(new ScaleEffect(this));
    connect(m_scale, &QVariantAnimation::valueChanged, this, [this] {
        // Looked up each time, since the widget can lose its effect, for instance through
        // setGraphicsEffect(nullptr).
        if (graphicsEffect())
            graphicsEffect()->update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw.
        if (m_action)
            m_action();
    });
    applyColours();
}

qreal IconActionButton::scale() const { return m_scale->value(); }

qreal IconActionButton::targetScale() const { return m_hovering ? hoverScale : 1; }

QColor IconActionButton::foreground() const
{
    // The label's colour is set, not taken from the palette: a disabled button must fade
    // by itself.
    const QColor colour = isDestructive(m_role) ? Colors::red() : Colors::label(this);
    if (isEnabled())
        return colour;
    QColor faded = colour;
    // Multiplied rather than set, so a colour that is already translucent fades in proportion:
    // alpha 0.8 becomes 0.28.
    faded.setAlphaF(colour.alphaF() * 0.35);
    return faded;
}

void IconActionButton::setHovering(bool hovering)
{
    // A repeated enter or leave ends here and does not start the spring again.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_scale->animateTo(targetScale());
    update();
}

void IconActionButton::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void IconActionButton::leaveEvent(QEvent *event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void IconActionButton::changeEvent(QEvent *event)
{
    // The label is tested because a change could arrive before the constructor has made it.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) && m_label)
        applyColours();
    QAbstractButton::changeEvent(event);
}

void IconActionButton::applyColours() { m_label->setColour(foreground()); }

bool IconActionButton::hitButton(const QPoint &pos) const
{
    // Tests the centre of the pixel, hence the 0.5, against the capsule: the corners of the
    // rectangle outside the round ends take no clicks.
    return Surface::shape(QRectF(rect()), height() / 2.0).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void IconActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF capsule(rect());
    const SettingsTheme theme = Env<SettingsTheme>::of(this);
    Surface::paint(painter, capsule, SurfaceStyle::glassCapsule(), theme, palette());
    // Interactive glass: it lights up under the pointer and more while pressed.
    const qreal light = isDown() ? 0.14 : (m_hovering ? 0.07 : 0);
    if (light > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor white(Qt::white);
        white.setAlphaF(float(light));
        painter.fillPath(Surface::shape(capsule, capsule.height() / 2), white);
    }
    // Comes last so that the ring lies over the glass and its highlight.
    paintFocusRing(painter, this, rect());
}

} // namespace tsn
