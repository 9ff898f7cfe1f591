/*
 * Draws a notice whose symbol, title and background share one tint given by the caller. The
 * constructor arranges the header row above the text, and paintEvent() draws the tinted shape
 * behind them. The tint is fixed at construction, so the theme affects only the text below the
 * header.
 */
#include "app/legal/LegalCallout.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tsn {

namespace {
// The padding is larger than the corner radius, which keeps the contents clear of the rounded
// corners.
constexpr int padding = 16;
constexpr qreal cornerRadius = 12;
constexpr qreal fillOpacity = 0.12;
constexpr qreal outlineOpacity = 0.4;
} // namespace

LegalCallout::LegalCallout(Symbol icon, const QString &title, const QString &text, QColor tint, QWidget *parent)
    : QWidget(parent), m_tint(std::move(tint))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // The parameter has been moved into m_tint, so the code from here on reads the member.
    m_icon = new SymbolView(icon, m_tint, Symbols::sizeFor(Fonts::style(TextStyle::Title3)), this);
    m_title = Labels::plain(title, this);
    m_title->setFont(Fonts::style(TextStyle::Headline, QFont::DemiBold));
    m_title->setWordWrap(true);
    Labels::setColour(m_title, m_tint);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    stack->addLayout(header);

    m_text = Labels::plain(text, this);
    m_text->setFont(Fonts::style(TextStyle::Body));
    m_text->setWordWrap(true);
    stack->addWidget(m_text);

    followTheme(this, [this](const SettingsTheme &theme) { Labels::setColour(m_text, theme.textPrimary); });
}

// Qt paints a parent before its children, so the shape lies behind the symbol and the labels.
void LegalCallout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintLegalTint(painter, rect(), cornerRadius, m_tint, fillOpacity, outlineOpacity);
}

} // namespace tsn
