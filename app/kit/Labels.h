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
    // A message from a server or a process as a label shows it: breakable throughout
    // (breakable()), and at most `maxMessageCharacters`, the rest cut off with "…" (a
    // word-wrapped label lays out all of its text, and megabytes of it would freeze the
    // window).
    static constexpr qsizetype maxMessageCharacters = 2000;
    static QString boundedMessage(const QString &text);
    // `text` with an invisible break mark (U+200B) between the characters of every run of
    // more than `unbrokenCharacters` characters that has no place to break a line: a
    // token, a hash, an encoded body. A word-wrapped label keeps such a run on one line
    // and grows past its pane to hold it; with the marks it breaks the run where the line
    // ends. Words, file names, and paths and addresses that break at their own places,
    // stay as they are.
    static constexpr qsizetype unbrokenCharacters = 60;
    static QString breakable(const QString &text);
    // Makes `label` a message label: its text wraps and can be selected with the mouse;
    // copied, it leaves the break marks of breakable() behind. Set its text with
    // boundedMessage() or breakable().
    static void makeMessage(QLabel *label);
    // The text of a button, check box, menu entry or tab, where "&" marks a shortcut key:
    // each one doubled, so that "Anlegen & lokal setzen" shows as written. Every text
    // that becomes such a title goes through here.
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
