/*
 * Builds a contact row as a single button holding symbols and labels, and switches it between a
 * link and plain display. One flag read from the environment decides the colours, the arrow,
 * focus, cursor and tooltip in a single pass. Painting, hit testing and the click handler read the
 * same flag afterwards, so the pass has to set it before anything else depends on it.
 */
#include "app/legal/LegalLinkRow.h"

#include "app/kit/FocusRing.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalContactDisplayOnly.h"
#include "app/legal/LegalTint.h"
#include "app/platform/Desktop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>

namespace tsn {

namespace {
constexpr int linkPadding = 12;
constexpr int spacing = 12;
constexpr int iconColumnWidth = 24;
constexpr qreal linkCornerRadius = 8;
constexpr qreal linkTint = 0.1;
constexpr qreal displayOnlyTint = 0.05;
} // namespace

LegalLinkRow::LegalLinkRow(Symbol icon, const QString &label, const QString &value, QUrl destination, Desktop &desktop,
                           QWidget *parent)
    : QAbstractButton(parent), m_destination(std::move(destination)), m_desktop(desktop)
{
    // Labels inside a button would otherwise paint in the button's text colour.
    Labels::useWindowRoles(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    const QFont body = Fonts::style(TextStyle::Body);
    const QFont caption = Fonts::style(TextStyle::Caption);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(linkPadding, linkPadding, linkPadding, linkPadding);
    row->setSpacing(spacing);
    // The symbol grows with the body font up to the column width: a size of 30 is cut to 24, while
    // 17 stays 17 inside the same 24-point column, so the texts of stacked rows line up.
    m_icon = new SymbolView(icon, QColor(), std::min(iconColumnWidth, Symbols::sizeFor(body)), this);
    m_icon->setFixedWidth(iconColumnWidth);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_caption = Labels::plain(label, this);
    m_caption->setFont(caption);
    m_value = Labels::plain(value, this);
    m_value->setFont(body);
    texts->addWidget(m_caption);
    texts->addWidget(m_value);
    row->addLayout(texts);
    // Takes the spare width, which pushes the arrow to the trailing edge.
    row->addStretch(1);

    m_arrow = new SymbolView("arrow.up.right", QColor(), Symbols::sizeFor(caption), this);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);

    // Has to follow the creation of m_value, since the accessible name is made of both texts.
    setLabel(label);

    connect(this, &QAbstractButton::clicked, this, [this] {
        // hitButton stops only the mouse; a call of click() gets here without it, so the flag is
        // checked again.
        if (!m_displayOnly)
            m_desktop.openUrl(m_destination);
    });
    followEnvironment(this, [this] { applyEnvironment(); });
}

void LegalLinkRow::setLabel(const QString &label)
{
    m_caption->setText(label);
    // The button has no text of its own, so assistive tools are given the caption and the value as
    // one name.
    setAccessibleName(label + QStringLiteral(": ") + m_value->text());
}

void LegalLinkRow::applyEnvironment()
{
    const SettingsTheme theme = Env<SettingsTheme>::of(this);
    m_displayOnly = legalContactDisplayOnly(this);
    m_icon->setColour(theme.accent);
    m_arrow->setColour(theme.accent);
    Labels::setColour(m_caption, theme.textSecondary);
    Labels::setColour(m_value, m_displayOnly ? theme.textPrimary : theme.accent);
    m_arrow->setVisible(!m_displayOnly);
    setFocusPolicy(m_displayOnly ? Qt::NoFocus : Qt::StrongFocus);
    if (m_displayOnly) {
        unsetCursor();
        setToolTip(QString());
        // A new focus policy does not take away focus the row already holds, so it is dropped
        // here.
        if (hasFocus())
            clearFocus();
    } else {
        setCursor(Qt::PointingHandCursor);
        // The tooltip shows where the row leads, which can differ from the value on display.
        setToolTip(m_destination.toDisplayString());
    }
    // The background tint and the focus ring are painted from the flag and the theme, so the row
    // itself needs repainting besides its children.
    update();
}

QSize LegalLinkRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize LegalLinkRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool LegalLinkRow::hitButton(const QPoint &pos) const
{
    // The full rectangle counts, rounded corners included. With false the button ignores the mouse
    // press, which then goes on to the parent.
    return !m_displayOnly && rect().contains(pos);
}

void LegalLinkRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintLegalTint(painter, rect(), linkCornerRadius, Env<SettingsTheme>::of(this).accent,
                   m_displayOnly ? displayOnlyTint : linkTint);
    if (!m_displayOnly)
        paintFocusRing(painter, this, rect());
}

} // namespace tsn
