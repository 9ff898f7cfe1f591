/*
 * Puts a wrapping title above content supplied by the caller and keeps the title's colour in step
 * with the theme.
 */
#include "app/legal/LegalTitledItem.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

LegalTitledItem::LegalTitledItem(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_title = Labels::plain(title, this);
    m_title->setFont(Fonts::style(TextStyle::Body, QFont::DemiBold));
    m_title->setWordWrap(true);
    stack->addWidget(m_title);
    // The layout makes the content a child of this widget; without content the title has no gap
    // below it.
    if (m_content)
        stack->addWidget(m_content);
    followTheme(this, [this](const SettingsTheme &theme) { Labels::setColour(m_title, theme.textPrimary); });
}

} // namespace tsn
