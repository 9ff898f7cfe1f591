#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;
class QWidget;

namespace tsn {

// One wording for every screen that edits a project file which others change too (the
// tool, the agents, the user's editor, git): the question when the user's unsaved change
// and a change made outside meet in the same place, the question when what the user has
// unsaved edits in was removed outside, and the notice after a view was reloaded because
// of an outside change. GUI thread only.
namespace OutsideChange {

enum class Answer {
    Cancel,     // nothing is written; the edits stay unsaved
    KeepMine,   // the user's version is written over the outside one in those places
    KeepOutside // the outside version stays in those places; the user's edits there go
};

// Asks, window-modal over `parent`, which version holds where both changed: `places`
// names each of them in the user's words ("Untertitel (de-DE)", "Lane „iPhone“").
// "Abbrechen" is the default and the escape button, so Return and Escape change nothing.
// `answered` is called once, with Cancel when the box is closed any other way. The box
// is deleted when closed; it is returned already open.
QMessageBox *ask(QWidget *parent, const QStringList &places, std::function<void(Answer)> answered);

// The question's text for these places (for tests and for views that word a summary).
QString questionText(const QStringList &places);

// What the user answers when something they have unsaved edits in (a language of the
// store texts, a lane …) was removed outside meanwhile.
enum class RemovedAnswer {
    Cancel,      // nothing is written; the edits stay unsaved and what was removed stays gone
    CreateAgain, // it is written anew, whole, as the view shows it, not only the edited parts
    Drop         // the removal holds; the user's edits there go
};

// Asks, window-modal over `parent`, whether what was removed outside while the user had
// unsaved edits in it is created again or the edits are dropped: `places` names each of
// them in the user's words ("Sprache Deutsch (de-DE)"). "Abbrechen" is the default and the
// escape button. `answered` is called once, with Cancel when the box is closed any other
// way. The box is deleted when closed; it is returned already open.
QMessageBox *askRemoved(QWidget *parent, const QStringList &places, std::function<void(RemovedAnswer)> answered);

// The text of that question for these places.
QString removedQuestionText(const QStringList &places);

// The notice beside a field (or lane …) with unsaved edits whose file or folder was removed
// outside.
QString removedOutsideMark();

// The short notice a view shows after it took up changes made outside.
QString reloadedNotice();

// The notice beside a field (or lane, image …) that was changed outside while the user
// has unsaved edits there.
QString changedOutsideMark();

} // namespace OutsideChange

} // namespace tsn
