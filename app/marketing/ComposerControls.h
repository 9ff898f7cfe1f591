#pragma once
#include "app/kit/Fonts.h"

#include <QColor>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace tsn {

class Switch;

// Small building blocks that the composer's controls share. GUI thread only.
namespace ComposerControls {

// A section's title: subheadline, semibold.
QLabel *sectionTitle(const QString &text, QWidget *parent);
// A plain label in `style` and `colour` (the palette's text colour when invalid).
QLabel *label(const QString &text, TextStyle style, const QColor &colour, QWidget *parent);
// The font of controls in the small control size.
QFont smallControlFont();
// A push button that never takes Return from a text field of the sheet: the sheet's
// headline fields must not start a run or close it.
QPushButton *pushButton(const QString &text, QWidget *parent);
// A borderless tool button with text beside its symbol.
QToolButton *borderlessButton(QWidget *parent);

// A labelled switch in the mini size, "nur dieses Bild", with its help text.
struct ScopeSwitch {
    QWidget *box = nullptr;
    Switch *toggle = nullptr;
};
ScopeSwitch scopeSwitch(const QString &help, QWidget *parent);

} // namespace ComposerControls

} // namespace tsn
