/*
 * Builds a row as one horizontal layout: leading column, text column, stretch, trailing element.
 * The constructor makes just the text column and the stretch. A subclass then fills the ends, sets
 * the interactivity and calls followTheme() last, because its applyTheme() touches the widgets it
 * has added by then.
 */
#include "app/kit/SettingsLine.h"

#include "app/kit/FocusRing.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int titleSubtitleSpacing = 2;
} // namespace

SettingsLine::SettingsLine(const QString &title, int spacing, QWidget *parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Labels::useWindowRoles(this);
    m_line = new QHBoxLayout(this);
    m_line->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    m_line->setSpacing(spacing);
    m_text = new QVBoxLayout;
    m_text->setSpacing(titleSubtitleSpacing);
    m_title = Labels::plain(title, this);
    m_text->addWidget(m_title);
    m_line->addLayout(m_text);
    m_line->addStretch(1);
    // The title lives in a child label and the button's own text stays empty, so assistive tools
    // get it as the accessible name; setTitle() updates both.
    setAccessibleName(title);
    setInteractive(false);
}

QString SettingsLine::title() const { return m_title->text(); }

void SettingsLine::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void SettingsLine::setLeading(QWidget *content)
{
    Q_ASSERT(!m_leading);
    m_leading = makeLeadingColumn(content, this);
    // Index 0 puts the column before the text even if the trailing element was added first.
    m_line->insertWidget(0, m_leading);
}

QWidget *SettingsLine::makeLeadingColumn(QWidget *content, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setFixedWidth(leadingWidth);
    auto *layout = new QHBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return column;
}

SymbolView *SettingsLine::makeIcon(Symbol symbol)
{
    return new SymbolView(symbol, QColor(), Symbols::sizeFor(Fonts::style(TextStyle::Body)));
}

void SettingsLine::setTrailing(QWidget *trailing)
{
    Q_ASSERT(!m_trailing);
    m_trailing = trailing;
    m_line->addWidget(trailing, 0, Qt::AlignVCenter);
}

void SettingsLine::addUnderTitle(QWidget *widget) { m_text->addWidget(widget); }

void SettingsLine::setInteractive(bool interactive)
{
    m_interactive = interactive;
    // With this attribute set Qt passes over the children as well, so a trailing widget in a
    // non-interactive line gets no mouse clicks either.
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
}

void SettingsLine::applyTheme(const SettingsTheme &theme)
{
    Labels::setStyle(m_title, SettingsFonts::body(theme), theme.textPrimary);
}

void SettingsLine::followTheme()
{
    // Needs the tsn:: prefix, since the member of the same name hides the free function. The
    // lambda goes through the virtual applyTheme(), which reaches the subclass's parts.
    tsn::followTheme(this, [this](const SettingsTheme &theme) { applyTheme(theme); });
}

void SettingsLine::paintEvent(QPaintEvent *)
{
    // A plain button: no bezel, only the focus ring while the keyboard is on it.
    if (!hasFocus())
        return;
    QPainter painter(this);
    paintFocusRing(painter, this, rect());
}

} // namespace tsn
