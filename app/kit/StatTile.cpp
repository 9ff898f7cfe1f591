/*
 * Stacks a symbol label, a figure and a note line on a glass surface and keeps their colours in
 * step with the palette. The constructor creates the three labels first, then lets setSubtitle()
 * and applyColours() fill in the state that can change later. Tint and palette changes both end in
 * applyColours(), so the colour rules live in one place.
 */
#include "app/kit/StatTile.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolLabel.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int spacing = 4;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 10;
constexpr qreal cornerRadius = 12;
} // namespace

StatTile::StatTile(const QString &label, const QString &value, Symbol systemImage, std::optional<QColor> tint,
                   const std::optional<QString> &subtitle, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::glass(cornerRadius), parent), m_tint(std::move(tint))
{
    // Tiles share out the width of a row but keep the height of their size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    column->setSpacing(spacing);

    m_label = new SymbolLabel(systemImage, label, this);
    m_label->setTextFont(Fonts::style(TextStyle::Caption));
    column->addWidget(m_label, 0, Qt::AlignLeft);

    // One line each, at their full width: a label without word wrap never shrinks below it.
    m_value = Labels::plain(value, this);
    m_value->setFont(Fonts::style(TextStyle::Title3, QFont::DemiBold));
    column->addWidget(m_value);

    m_subtitle = Labels::plain(QString(), this);
    m_subtitle->setFont(Fonts::style(TextStyle::Caption));
    // A hidden widget normally gives up its place in the layout. Retaining its size keeps the tile
    // equally tall with and without a note.
    QSizePolicy keepLine = m_subtitle->sizePolicy();
    keepLine.setRetainSizeWhenHidden(true);
    m_subtitle->setSizePolicy(keepLine);
    column->addWidget(m_subtitle);

    // Both calls dereference the labels, so they come after all three exist.
    setSubtitle(subtitle);
    applyColours();
}

QSize StatTile::sizeHint() const
{
    // The layout's hint with a floor: a width of 80 becomes 108, while 130 stays 130.
    const QSize hint = SurfaceWidget::sizeHint();
    return QSize(std::max(hint.width(), minimumTileWidth), hint.height());
}

QSize StatTile::minimumSizeHint() const
{
    // Never narrower than its figure, whatever the minimum tile width.
    const QSize hint = SurfaceWidget::minimumSizeHint();
    return QSize(std::max(hint.width(), minimumTileWidth), hint.height());
}

QString StatTile::value() const { return m_value->text(); }

void StatTile::setValue(const QString &value) { m_value->setText(value); }

// An empty optional returns the figure to the primary text colour.
void StatTile::setTint(std::optional<QColor> tint)
{
    m_tint = std::move(tint);
    applyColours();
}

void StatTile::setSubtitle(const std::optional<QString> &subtitle)
{
    // A single space keeps the line's height; hidden, it is left out of accessibility.
    m_subtitle->setText(subtitle.value_or(QStringLiteral(" ")));
    // Visibility follows whether a note was given, not its text: an empty string counts as a note
    // and leaves the label visible.
    m_subtitle->setVisible(subtitle.has_value());
}

void StatTile::changeEvent(QEvent *event)
{
    // m_label is null until the constructor makes it, and applyColours() would dereference it.
    if (event->type() == QEvent::PaletteChange && m_label)
        applyColours();
    SurfaceWidget::changeEvent(event);
}

void StatTile::applyColours()
{
    const QColor secondary = Colors::secondaryLabel(this);
    m_label->setColour(secondary);
    // The fallback is looked up at each call, so an untinted figure follows the palette while a
    // tinted one keeps its colour.
    Labels::setColour(m_value, m_tint.value_or(Colors::label(this)));
    Labels::setColour(m_subtitle, secondary);
}

} // namespace tsn
