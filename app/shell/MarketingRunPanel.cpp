/*
 * Shows the progress of a marketing run in a capsule and passes a click on its button back to the
 * run. Every phase change goes through showPhase(), which fills in the widgets, to present(),
 * which sends one spring towards 0 or 1; the spring's value sets the opacity of the whole panel.
 * m_presented holds the state aimed at, not what is on screen: the widget stays visible until the
 * fade-out has finished.
 */
#include "app/shell/MarketingRunPanel.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Spring.h"
#include "app/kit/SurfaceWidget.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "app/runs/PlainSymbolButton.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int spacing = 12;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 10;
constexpr int bottomPadding = 8;
constexpr int spinnerSize = 16;
constexpr double springResponse = 0.3;
constexpr double springDamping = 0.825;
} // namespace

MarketingRunPanel::MarketingRunPanel(MarketingRunModel &run, QWidget *parent)
    : QWidget(parent),
      m_capsule(new SurfaceWidget(SurfaceStyle::glassCapsule(), this)),
      m_spinner(new ActivitySpinner(spinnerSize, m_capsule)),
      m_bar(new FractionBar(barWidth, m_capsule)),
      m_label(Labels::plain(QString(), m_capsule)),
      m_cancel(new PlainSymbolButton("xmark.circle.fill", QStringLiteral("Lauf abbrechen"), m_capsule)),
      m_fade(new SpringAnimation(Spring::fromResponse(springResponse, springDamping), 0, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, bottomPadding);
    outer->addWidget(m_capsule, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    m_bar->setFixedWidth(barWidth);
    m_label->setFont(Fonts::style(TextStyle::Callout));
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_bar, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);

    auto *opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(0);
    setGraphicsEffect(opacity);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant &value) {
        // Keeps the opacity in range where the spring swings past its target.
        opacity->setOpacity(std::clamp(value.toDouble(), 0.0, 1.0));
    });
    connect(m_fade, &QAbstractAnimation::finished, this, [this] {
        // A run that starts again during the fade-out has set m_presented back to true, and then
        // the panel must stay.
        if (!m_presented)
            hide();
    });

    // The click does not touch the panel itself, which leaves when the run reports the idle phase.
    connect(m_cancel, &QAbstractButton::clicked, &run, &MarketingRunModel::cancelRun);
    connect(&run, &MarketingRunModel::phaseChanged, this, [this, &run] { showPhase(run.phase()); });
    // Hidden first, then matched to the run: a panel made in the middle of a run fades in, while
    // for an idle run present() returns early and it stays hidden.
    hide();
    showPhase(run.phase());
}

QString MarketingRunPanel::text(const MarketingRunModel::Phase &phase)
{
    using Kind = MarketingRunModel::Phase::Kind;
    switch (phase.kind) {
    case Kind::Translating:
        return QStringLiteral("Übersetze ") + phase.languageName + QStringLiteral(" …");
    case Kind::Rendering:
        return QStringLiteral("Erzeuge ") + QString::number(phase.done) + QLatin1Char('/') + QString::number(phase.total)
               + QStringLiteral(" …");
    case Kind::Idle:
        break;
    }
    return {};
}

void MarketingRunPanel::showPhase(const MarketingRunModel::Phase &phase)
{
    using Kind = MarketingRunModel::Phase::Kind;
    const bool rendering = phase.kind == Kind::Rendering;
    if (phase.kind != Kind::Idle) {
        // While fading out, the last phase stays on the panel.
        m_spinner->setVisible(phase.kind == Kind::Translating);
        m_bar->setVisible(rendering);
        // 3 of 12 gives 0.25; a total of 0 is divided as 1, so that 0 of 0 gives an empty bar.
        if (rendering)
            m_bar->setFraction(double(phase.done) / std::max(phase.total, 1));
        m_label->setText(text(phase));
    }
    present(phase.kind != Kind::Idle);
}

void MarketingRunPanel::present(bool presented)
{
    // Each progress step of a run arrives here with true; only a real change may move the fade.
    if (presented == m_presented)
        return;
    m_presented = presented;
    // Only showing is done here. Hiding is left to the end of the animation, as a panel hidden now
    // would have no fade-out to show.
    if (presented)
        show();
    m_fade->animateTo(presented ? 1 : 0);
}

} // namespace tsn
