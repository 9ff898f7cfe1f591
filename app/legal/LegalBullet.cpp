/*
 * Lays out a symbol and a wrapping text side by side. The constructor does all the work, and a
 * theme callback supplies the colours, which is why the symbol starts with an invalid one.
 */
#include "app/legal/LegalBullet.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tsn {

namespace {
constexpr int iconColumnWidth = 20;
constexpr int bulletSpacing = 12;
} // namespace

LegalBullet::LegalBullet(Symbol icon, const QString &text, QWidget *parent) : QWidget(parent)
{
    const QFont body = Fonts::style(TextStyle::Body);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(bulletSpacing);
    // The symbol follows the body font but is capped at the column width: a size of 17 stays 17,
    // while 24 becomes 20.
    m_icon = new SymbolView(icon, QColor(), std::min(iconColumnWidth, Symbols::sizeFor(body)), this);
    // The fixed width makes the text start 32 points in, 20 plus 12, whatever the symbol's size,
    // so stacked bullets line up.
    m_icon->setFixedWidth(iconColumnWidth);
    m_text = Labels::plain(text, this);
    m_text->setFont(body);
    m_text->setWordWrap(true);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);

    followTheme(this, [this](const SettingsTheme &theme) {
        m_icon->setColour(theme.accent);
        Labels::setColour(m_text, theme.textPrimary);
    });
}

} // namespace tsn
