/*
 * Lays out an icon column and a wrapping text side by side and sizes both from the theme. The
 * constructor only builds the widgets; fonts, colours and measures are left to applyTheme(), which
 * it hands to followTheme() once the widgets it touches exist.
 */
#include "app/kit/InfoRow.h"

#include "app/kit/Labels.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace tsn {

namespace {
constexpr qreal columnWidth = 16;
constexpr qreal infoSpacing = 8;
} // namespace

InfoRow::InfoRow(Symbol icon, const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(this);
    auto *column = new QHBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    m_icon = new SymbolView(icon, QColor(), 12, m_column);
    column->addWidget(m_icon, 0, Qt::AlignCenter);
    row->addWidget(m_column, 0, Qt::AlignVCenter);
    m_text = Labels::plain(text, this);
    m_text->setWordWrap(true);
    // The stretch of 1 gives the text all the width the icon column leaves, and it wraps there.
    row->addWidget(m_text, 1);
    followTheme(this, [this](const SettingsTheme &theme) { applyTheme(theme); });
}

QString InfoRow::text() const { return m_text->text(); }
void InfoRow::setText(const QString &text) { m_text->setText(text); }

void InfoRow::applyTheme(const SettingsTheme &theme)
{
    const QFont font = SettingsFonts::footnote(theme);
    layout()->setSpacing(int(std::lround(theme.scaled(infoSpacing))));
    m_column->setFixedWidth(int(std::lround(theme.scaled(columnWidth))));
    // Needs the column's new width, so it comes after setFixedWidth(): in a column 16 wide, a font
    // that asks for a symbol of 18 gets 16.
    m_icon->setSymbolSize(std::min(m_column->width(), Symbols::sizeFor(font)));
    m_icon->setColour(theme.accent);
    m_text->setFont(font);
}

} // namespace tsn
