#pragma once
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

namespace tsn {

// Text labels of the themed views: plain text shown verbatim, never rich text, also in
// tooltips and message boxes (a project name, a file name or a server's error text must
// not render as markup nor load an image). GUI thread only.
class Labels {
public:
    static QLabel *plain(const QString &text, QWidget *parent = nullptr);
    // A tooltip that shows `text` verbatim (Qt renders any tooltip that looks like markup
    // as rich text); empty for an empty text.
    static QString plainToolTip(const QString &text);
    // A message from a server or a process as a label shows it: at most
    // `maxMessageCharacters`, the rest cut off with "…". A word-wrapped label lays out
    // all of its text, and megabytes of it would freeze the window.
    static constexpr qsizetype maxMessageCharacters = 2000;
    static QString boundedMessage(const QString &text);
    // The text of a button or a menu entry, where "&" marks a shortcut key: each one doubled.
    static QString plainActionText(const QString &text);
    // Sets the box's text and informative text as plain text. The informative text needs
    // this: Qt gives it a label of its own that ignores QMessageBox::setTextFormat().
    static void setPlainTexts(QMessageBox &box, const QString &text, const QString &informative = {});
    // Sets the text colour; an invalid colour leaves the palette's.
    static void setColour(QLabel *label, const QColor &colour);
    static void setStyle(QLabel *label, const QFont &font, const QColor &colour);
    // For a button without a bezel that holds labels: Qt buttons take the button roles,
    // which their children inherit, so a label would paint in ButtonText and ignore
    // the colour set above. This gives the button, and so its labels, the window's.
    static void useWindowRoles(QWidget *plainButton);
};

} // namespace tsn
