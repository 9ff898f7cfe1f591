/*
 * Builds the composer's small labels, buttons and switches with their fonts and settings applied.
 * The functions keep no state. Those that create a widget hand it the caller's parent, through
 * which Qt's object tree deletes it, so callers hold plain pointers and delete nothing themselves.
 */
#include "app/marketing/ComposerControls.h"

#include "app/kit/Colors.h"
#include "app/kit/Labels.h"
#include "app/kit/Switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tsn::ComposerControls {

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    QLabel *title = Labels::plain(text, parent);
    title->setFont(Fonts::style(TextStyle::Subheadline, QFont::DemiBold));
    return title;
}

QLabel *label(const QString &text, TextStyle style, const QColor &colour, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    Labels::setStyle(label, Fonts::style(style), colour);
    return label;
}

QFont smallControlFont() { return Fonts::system(11); }

QPushButton *pushButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(Labels::plainActionText(text), parent);
    // Qt turns autoDefault on for push buttons inside a QDialog, so leaving it unset is not
    // enough.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QToolButton *borderlessButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

ScopeSwitch scopeSwitch(const QString &help, QWidget *parent)
{
    const QString text = QStringLiteral("nur dieses Bild");
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QLabel *caption = label(text, TextStyle::Caption, QColor(), box);
    row->addWidget(caption);
    auto *toggle = new Switch(box);
    toggle->setControlSize(Switch::ControlSize::Mini);
    // The caption is a separate widget, so the switch needs the text again as its accessible name.
    toggle->setAccessibleName(text);
    row->addWidget(toggle);
    // Qt passes a tooltip request up from a child without a tooltip, so the help also covers the
    // caption.
    box->setToolTip(help);
    return {box, toggle};
}

} // namespace tsn::ComposerControls
