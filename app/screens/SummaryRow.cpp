/*
 * Lays out an icon, a title and a value in one line and keeps their look in step with a flag and
 * the palette. The constructor and setEntry() both end in applyColours(), which a palette change
 * runs again, so the colour choice sits in one place.
 */
#include "app/screens/SummaryRow.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace tsn {

namespace {
constexpr int summarySpacing = 10;
} // namespace

SummaryRow::SummaryRow(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(summarySpacing);
    const QFont body = Fonts::style(TextStyle::Body, QFont::Medium);
    m_icon = new SymbolView("circle.dashed", QColor(), Symbols::sizeFor(body), this);
    m_title = Labels::plain(title, this);
    m_title->setFont(body);
    m_value = Labels::plain(QString(), this);
    m_value->setFont(Fonts::style(TextStyle::Body));
    m_value->setWordWrap(true);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // Stretch 1 against 0 hands the spare width to the value, so its right-aligned text ends at
    // the row's edge.
    row->addWidget(m_value, 1, Qt::AlignVCenter);
    applyColours();
}

void SummaryRow::setEntry(bool flag, const QString &value)
{
    m_flag = flag;
    m_icon->setSymbol(flag ? Symbol("checkmark.circle.fill") : Symbol("circle.dashed"));
    m_value->setText(value);
    applyColours();
}

void SummaryRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void SummaryRow::applyColours()
{
    // Reads m_flag, so setEntry() has to store the flag before it calls this.
    m_icon->setColour(m_flag ? Colors::accent(this) : Colors::secondaryLabel(this));
    Labels::setColour(m_value, Colors::secondaryLabel(this));
}

} // namespace tsn
