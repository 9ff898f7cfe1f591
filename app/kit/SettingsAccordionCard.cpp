/*
 * Places a header button and a collapsible body by hand instead of through a layout. Two springs
 * running from 0 (closed) to 1 (open) drive the geometry: each step of either asks the parent for
 * a new height and runs layoutParts(), which applies what frameFor() computes. A tap or a change
 * of the bound value ends in sync(), which compares the wanted state with m_shown, starts the
 * content's fade and the springs, and emits expandedChanged(). The content lives from the opening
 * until its fade-out has finished.
 */
#include "app/kit/SettingsAccordionCard.h"

#include "app/kit/FocusRing.h"
#include "app/kit/HeaderPressStyle.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsCardHeader.h"
#include "app/kit/SettingsCardParts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Spring.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/ThemeFollower.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <numbers>

namespace tsn {

namespace {
using namespace cardparts;

// Collapsed, the body is at most this wide, moved right and up behind the header.
constexpr int collapsedBodyWidth = 150;
constexpr int collapsedOffsetX = 95;
constexpr int collapsedOffsetY = 45;
constexpr int fadeInDelayMs = 600;
constexpr int fadeInMs = 300;
constexpr int fadeOutMs = 100;

// The springs of the two layouts: the header's moves the chevron and the stack's
// paddings, the body's the body.
Spring headerSpring(bool glass) { return glass ? Spring{1, 90, 15} : Spring{1, 100, 20}; }
// On glass both springs are equal, so header and body move in step; on the legacy surfaces they
// differ and the two progress values part on the way.
Spring bodySpring(bool glass) { return glass ? Spring{1, 90, 15} : Spring{1, 90, 14}; }

// Not clamped, so a spring that overshoots carries the measure past its end: from 4 to 10 at
// progress 1.1 gives 10.6.
qreal lerp(qreal from, qreal to, qreal progress) { return from + (to - from) * progress; }

int heightOf(const QWidget *widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// The header as a plain button: its content is the header row; it paints only the
// focus ring (the press glow lies over it).
class HeaderButton : public QAbstractButton {
public:
    HeaderButton(SettingsCardHeader *header, QWidget *parent) : QAbstractButton(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(header);
        setFocusPolicy(Qt::StrongFocus);
        Labels::useWindowRoles(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        paintFocusRing(painter, this, rect());
    }
};
} // namespace

SettingsAccordionCard::SettingsAccordionCard(const QString &title, std::optional<Symbol> icon, SettingsCardStyle style,
                                             std::optional<Binding<bool>> isExpanded, ContentBuilder content,
                                             QWidget *parent)
    : QWidget(parent), m_glass(tsn::usesGlass(style)), m_builder(std::move(content)), m_external(std::move(isExpanded))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // The body first, so that the header lies over it.
    m_bodySurface = new SurfaceWidget(bodySurfaceStyle(m_glass, headerRadius), this);
    // The inner widget keeps the content laid out at its full open size while the surface around
    // it grows and shrinks; the surface clips it, as a parent does with its child widgets.
    m_bodyInner = new QWidget(m_bodySurface);
    m_bodyLayout = new QVBoxLayout(m_bodyInner);
    // m_bodyInner is placed by hand, so a size change inside it reaches m_bodySurface as a
    // LayoutRequest, not the card; the filter catches it there.
    m_bodySurface->installEventFilter(this);

    m_headerSurface = new SurfaceWidget(headerSurfaceStyle(m_glass), this);
    auto *headerLayout = new QVBoxLayout(m_headerSurface);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_header = new SettingsCardHeader(title, icon, true);
    m_button = new HeaderButton(m_header, m_headerSurface);
    m_button->setAccessibleName(title);
    headerLayout->addWidget(m_button);
    const SettingsTheme theme = Env<SettingsTheme>::of(this);
    m_press = new HeaderPressStyle(m_button, theme.pressGlow, theme.pressFade, headerRadius);
    connect(m_button, &QAbstractButton::clicked, this, &SettingsAccordionCard::toggle);

    // Qualified because the parameter isExpanded hides the method here. The springs start at the
    // matching end, so a card created open neither animates nor fades in.
    m_shown = SettingsAccordionCard::isExpanded();
    m_headerProgress = new SpringAnimation(headerSpring(m_glass), m_shown ? 1 : 0, this);
    m_bodyProgress = new SpringAnimation(bodySpring(m_glass), m_shown ? 1 : 0, this);
    for (SpringAnimation *progress : {m_headerProgress, m_bodyProgress}) {
        connect(progress, &QVariantAnimation::valueChanged, this, [this] {
            updateGeometry();
            layoutParts();
        });
    }
    if (m_shown)
        buildContent(false);
    if (m_external)
        m_external->observe(this, [this] { sync(); });

    // Comes after the body layout, the press style and the springs are made, since applyTheme()
    // uses them all.
    followTheme(this, [this](const SettingsTheme &theme) { applyTheme(theme); });
    layoutParts();
}

bool SettingsAccordionCard::isExpanded() const { return m_external ? m_external->value() : m_local; }

void SettingsAccordionCard::toggle()
{
    const SettingsTheme theme = Env<SettingsTheme>::of(this);
    if (theme.hapticTap)
        theme.hapticTap();
    if (m_external)
        m_external->setValue(!m_external->value());
    else
        m_local = !m_local;
    // With a binding, setting the value may already have run sync() through the observer; this
    // call then finds nothing changed and returns, so the signal is emitted once per change.
    sync();
}

qreal SettingsAccordionCard::bodyProgress() const { return m_bodyProgress->value(); }

bool SettingsAccordionCard::isAnimating() const
{
    return m_bodyProgress->state() == QAbstractAnimation::Running
        || m_headerProgress->state() == QAbstractAnimation::Running;
}

void SettingsAccordionCard::sync()
{
    const bool expanded = isExpanded();
    if (expanded == m_shown)
        return;
    // Set before the rest, so that a nested call returns above and layoutParts() already sees the
    // new state.
    m_shown = expanded;
    if (expanded)
        buildContent(true);
    else
        fadeOutContent();
    m_headerProgress->animateTo(expanded ? 1 : 0);
    m_bodyProgress->animateTo(expanded ? 1 : 0);
    layoutParts();
    Q_EMIT expandedChanged(expanded);
}

// Drops a running fade midway and leaves the effect at the opacity it reached. Stopping an
// animation before its end does not emit finished(), so the end handler, which destroys the
// content after a fade-out, does not run.
void SettingsAccordionCard::stopFade()
{
    if (!m_fade)
        return;
    m_fade->stop();
    delete m_fade;
    m_fade = nullptr;
}

// An effect already in place keeps its opacity, so a fade that reverses another goes on from where
// that one stood.
QGraphicsOpacityEffect *SettingsAccordionCard::fadeEffect(qreal initialOpacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_content);
        effect->setOpacity(initialOpacity);
        m_content->setGraphicsEffect(effect);
    }
    return effect;
}

void SettingsAccordionCard::buildContent(bool fadeIn)
{
    // Stopped first: a card reopened during the 100 ms fade-out still has its content, which is
    // then kept and not built a second time.
    stopFade();
    if (!m_content) {
        m_content = m_builder ? m_builder() : nullptr;
        if (!m_content)
            return;
        m_bodyLayout->addWidget(m_content);
    }
    if (!fadeIn) {
        m_content->setGraphicsEffect(nullptr);
        return;
    }
    QGraphicsOpacityEffect *effect = fadeEffect(0);
    auto *fade = new QPropertyAnimation(effect, "opacity");
    fade->setDuration(fadeInMs);
    // A new effect starts at 0. After a fade-out interrupted at 0.4, the content waits at 0.4 for
    // 600 ms and then rises to 1 in 300 ms.
    fade->setStartValue(effect->opacity());
    fade->setEndValue(1.0);
    auto *group = new QSequentialAnimationGroup(this);
    group->addPause(fadeInDelayMs);
    group->addAnimation(fade);
    m_fade = group;
    QWidget *content = m_content;
    connect(group, &QAbstractAnimation::finished, this, [this, content] {
        // Drawn straight again once it is fully there.
        if (m_content == content)
            content->setGraphicsEffect(nullptr);
        // Deleted later because the animation is still emitting this signal; m_fade is cleared at
        // once so that stopFade() does not delete it again.
        m_fade->deleteLater();
        m_fade = nullptr;
    });
    group->start();
}

void SettingsAccordionCard::fadeOutContent()
{
    stopFade();
    if (!m_content)
        return;
    QGraphicsOpacityEffect *effect = fadeEffect(1);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(fadeOutMs);
    fade->setStartValue(effect->opacity());
    fade->setEndValue(0.0);
    m_fade = fade;
    connect(fade, &QAbstractAnimation::finished, this, [this] {
        m_fade->deleteLater();
        m_fade = nullptr;
        // The effect goes with the content, which owns it. The natural height then drops to the
        // body layout's margins, so the parts are laid out again.
        delete m_content;
        m_content = nullptr;
        updateGeometry();
        layoutParts();
    });
    fade->start();
}

// For example, legacy at width 400 with a header 50 high and a body 100 high. Open: inner width
// 368, header at y 10, body at y 80, card height 190. Closed: header at y 4, body 150 wide and 0
// high at x 111 and y 9, card height 58.
SettingsAccordionCard::Frame SettingsAccordionCard::frameFor(int width) const
{
    const qreal headerP = m_headerProgress->value();
    const qreal bodyP = m_bodyProgress->value();
    Frame frame;
    const int padding = points(lerp(verticalPaddingCollapsed, verticalPadding, headerP));
    const int spacing = points(lerp(0, m_glass ? glassSpacing : legacySpacing, headerP));
    frame.innerWidth = std::max(0, width - 2 * horizontalPadding);
    const int headerHeight = heightOf(m_headerSurface, frame.innerWidth);
    frame.header = QRect(horizontalPadding, padding, frame.innerWidth, headerHeight);

    frame.bodyNaturalHeight = heightOf(m_bodyInner, frame.innerWidth);
    // The spring may swing below 0 while closing, and a size must not turn negative.
    const int bodyHeight = std::max(0, points(frame.bodyNaturalHeight * bodyP));
    const int collapsedWidth = std::min(collapsedBodyWidth, frame.innerWidth);
    const int bodyWidth = std::max(0, points(lerp(collapsedWidth, frame.innerWidth, bodyP)));
    const int top = frame.header.bottom() + 1 + spacing;
    frame.body = QRect(horizontalPadding + points(collapsedOffsetX * (1 - bodyP)),
                       top - points(collapsedOffsetY * (1 - bodyP)), bodyWidth, bodyHeight);
    // Uses the unshifted top: moving the body up behind the header does not shorten the card.
    frame.height = top + bodyHeight + padding;
    return frame;
}

void SettingsAccordionCard::layoutParts()
{
    const Frame frame = frameFor(width());
    m_headerSurface->setGeometry(frame.header);
    m_bodySurface->setGeometry(frame.body);
    m_bodyInner->setGeometry(0, 0, frame.innerWidth, frame.bodyNaturalHeight);
    const qreal bodyP = m_bodyProgress->value();
    const qreal radius = lerp(headerRadius, m_glass ? glassBodyRadius : legacyBodyRadius, std::clamp<qreal>(bodyP, 0, 1));
    m_bodySurface->setSurfaceStyle(bodySurfaceStyle(m_glass, radius));
    // Closed and at rest, the body is not there at all; it takes clicks only while open.
    m_bodySurface->setVisible(m_shown || m_bodyProgress->state() == QAbstractAnimation::Running);
    m_bodySurface->setAttribute(Qt::WA_TransparentForMouseEvents, !m_shown);
    // Progress 0 gives π, the chevron pointing down; progress 1 gives 0, pointing up.
    m_header->setChevronAngle(std::numbers::pi * (1 - m_headerProgress->value()));
}

QSize SettingsAccordionCard::sizeHint() const
{
    const int width = std::max(m_headerSurface->sizeHint().width(), m_bodyInner->sizeHint().width())
        + 2 * horizontalPadding;
    return QSize(width, frameFor(width).height);
}

QSize SettingsAccordionCard::minimumSizeHint() const
{
    const int width = m_headerSurface->minimumSizeHint().width() + 2 * horizontalPadding;
    return QSize(width, frameFor(width).height);
}

int SettingsAccordionCard::heightForWidth(int width) const { return frameFor(width).height; }

bool SettingsAccordionCard::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layoutParts();
    }
    return QWidget::event(event);
}

bool SettingsAccordionCard::eventFilter(QObject *watched, QEvent *event)
{
    // The body's content changed its size: the card follows.
    if (watched == m_bodySurface && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layoutParts();
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsAccordionCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// The body's measures grow with the metric scale: at 1.25 the padding is 25 at the sides and 20
// above and below, and the spacing is 25.
void SettingsAccordionCard::applyTheme(const SettingsTheme &theme)
{
    m_bodyLayout->setContentsMargins(bodyPadding(theme.metricScale));
    m_bodyLayout->setSpacing(bodySpacing(theme.metricScale));
    m_press->setGlow(theme.pressGlow);
    m_press->setFade(theme.pressFade);
    updateGeometry();
    layoutParts();
}

} // namespace tsn
