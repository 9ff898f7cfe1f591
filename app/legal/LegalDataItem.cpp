/*
 * Shows one entry made of a title, a description and a storage line with an arrow, on a tinted
 * background. The constructor builds the labels without colours, and the theme callback sets them,
 * along with the arrow's. The background is drawn separately in paintEvent(), which looks up the
 * accent itself.
 */
#include "app/legal/LegalDataItem.h"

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
constexpr int itemPadding = 12;
constexpr qreal itemCornerRadius = 8;
constexpr qreal tint = 0.05;

// Wrapping lets long texts grow downwards instead of forcing the item wider. The colour is left to
// the theme callback.
QLabel *wrapping(const QString &text, const QFont &font, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}
} // namespace

LegalDataItem::LegalDataItem(const QString &title, const QString &description, const QString &storage, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QFont caption = Fonts::style(TextStyle::Caption);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(itemPadding, itemPadding, itemPadding, itemPadding);
    stack->setSpacing(6);
    m_title = wrapping(title, Fonts::style(TextStyle::Body, QFont::DemiBold), this);
    m_description = wrapping(description, caption, this);
    stack->addWidget(m_title);
    stack->addWidget(m_description);

    auto *storageRow = new QHBoxLayout;
    storageRow->setSpacing(8);
    // The arrow takes its size from the caption font, so it matches the storage text beside it.
    m_arrow = new SymbolView("arrow.right.circle.fill", QColor(), Symbols::sizeFor(caption), this);
    m_storage = wrapping(storage, caption, this);
    storageRow->addWidget(m_arrow, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the text all the width the arrow leaves.
    storageRow->addWidget(m_storage, 1, Qt::AlignVCenter);
    stack->addLayout(storageRow);

    followTheme(this, [this](const SettingsTheme &theme) {
        Labels::setColour(m_title, theme.textPrimary);
        Labels::setColour(m_description, theme.textSecondary);
        Labels::setColour(m_storage, theme.textSecondary);
        m_arrow->setColour(theme.accent);
    });
}

void LegalDataItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The accent is read from the environment at each paint, so no copy is stored that could go
    // out of date.
    paintLegalTint(painter, rect(), itemCornerRadius, Env<SettingsTheme>::of(this).accent, tint);
}

} // namespace tsn
