#include "app/kit/EmptyStateView.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr qreal iconDesignSize = 44;
constexpr int spacing = 8;
constexpr int padding = 24;
// A description wider than this reads as a banner; it wraps instead.
constexpr int descriptionWidth = 420;
} // namespace

EmptyStateView::EmptyStateView(Symbol icon, const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addStretch(1);
    m_icon = new SymbolView(icon, QColor(), Symbols::sizeFor(Fonts::system(iconDesignSize)), this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = Labels::plain(title, this);
    m_title->setFont(Fonts::style(TextStyle::Title2, QFont::Bold));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_description = Labels::plain(description, this);
    m_description->setFont(Fonts::style(TextStyle::Callout));
    m_description->setAlignment(Qt::AlignHCenter);
    m_description->setWordWrap(true);
    // No alignment in the column: an aligned label gets one line's height, not the
    // height its wrapped lines need. Narrower than the column, it is centred all the same.
    m_description->setMaximumWidth(descriptionWidth);
    column->addWidget(m_description);
    column->addStretch(1);
    applyColours();
}

void EmptyStateView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && m_icon)
        applyColours();
    QWidget::changeEvent(event);
}

void EmptyStateView::applyColours()
{
    const QColor secondary = Colors::secondaryLabel(this);
    m_icon->setColour(secondary);
    Labels::setColour(m_description, secondary);
}

} // namespace tsn
