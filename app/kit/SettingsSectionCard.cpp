/*
 * Stacks two surfaces, header above body, and leaves the body's layout empty for the caller's
 * rows. The choice between glass and legacy is made once, at construction, and decides the
 * surfaces and the gap between them. Only the body's padding and row spacing depend on the theme,
 * so applyTheme() sets those alone.
 */
#include "app/kit/SettingsSectionCard.h"

#include "app/kit/SettingsCardHeader.h"
#include "app/kit/SettingsCardParts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/ThemeFollower.h"

#include <QVBoxLayout>

namespace tsn {

SettingsSectionCard::SettingsSectionCard(const QString &title, std::optional<Symbol> icon, SettingsCardStyle style,
                                         QWidget *parent)
    : QWidget(parent), m_glass(tsn::usesGlass(style))
{
    using namespace cardparts;
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    stack->setSpacing(m_glass ? glassSpacing : legacySpacing);

    m_headerSurface = new SurfaceWidget(headerSurfaceStyle(m_glass), this);
    auto *headerLayout = new QVBoxLayout(m_headerSurface);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_header = new SettingsCardHeader(title, icon, false, m_headerSurface);
    headerLayout->addWidget(m_header);
    stack->addWidget(m_headerSurface);

    m_bodySurface = new SurfaceWidget(bodySurfaceStyle(m_glass, m_glass ? glassBodyRadius : legacyBodyRadius), this);
    m_content = new QVBoxLayout(m_bodySurface);
    stack->addWidget(m_bodySurface);

    // Registered last because the callback writes to m_content, which has to exist by then.
    followTheme(this, [this](const SettingsTheme &theme) { applyTheme(theme); });
}

void SettingsSectionCard::applyTheme(const SettingsTheme &theme)
{
    // The margins around the whole card stay fixed; only the body's follow metricScale.
    m_content->setContentsMargins(cardparts::bodyPadding(theme.metricScale));
    m_content->setSpacing(cardparts::bodySpacing(theme.metricScale));
}

} // namespace tsn
