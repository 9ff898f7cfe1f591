#pragma once
// The one layout check of the screen tests: looks at a shown window or sheet as a user
// does and names what a user would find wrong in it.
#include <QStringList>

class QWidget;

namespace tsn::test {

// A dynamic property that exempts a widget and its descendants from some of the checks,
// for a deliberate exception: a comma-separated list of "text", "minimum", "window",
// "clip" and "overlap" (see layoutProblems), or `true` for all of them. Use it sparingly
// and say why beside it.
inline constexpr char layoutCheckExempt[] = "layoutCheckExempt";

// What is wrong in the visible widgets below `root` (a window, a sheet or a part of one),
// one readable line each, naming the widget (class, object name or text) and its
// geometry in its window; empty when nothing is. It finds
// - "text": a label, button or check box whose text does not fit (across, or down for a
//   word-wrapped label at its width; a pixel to spare either way for Qt's rounding; a
//   push button's text with the style's margin to its frame, so that it never touches
//   the border), a
//   combo box whose current text does not fit its field, and a line edit, spin box or
//   combo box lower than its size hint. A text with "…" in it is taken as elided on
//   purpose and not measured. A button's text (or a buddy label's) with a single "&" is
//   named too: Qt drops the "&" and underlines the next letter. So is a text that reads
//   "&&" on screen (a label's, a button's, a combo box's; not what a line edit holds): a
//   title escaped twice.
// - "minimum": a widget smaller than it needs: a widget with a layout smaller than its
//   layout's minimum (and the height its width asks for), any other widget smaller than
//   Qt's layouts would leave it (its size hint or minimum size hint by its size policy, or
//   its explicit minimum size). Only the outermost of a squeezed branch is named. The
//   parts a scroll area places itself (headers, scroll bars) are not measured.
// - "window": a widget wider than its window.
// - "clip": a widget partly hidden by an ancestor other than a scroll area's viewport
//   (content that scrolls can be reached); a widget hidden entirely is left alone.
// - "overlap": two visible widgets that one widget's layout manages (its nested layouts
//   included) lying over each other. Widgets outside layouts (veils, badges, spinners)
//   are not compared, nor widgets a grid puts into the same cell on purpose (directly
//   or through a layout nested in that cell).
// Decorations (widgets outside layouts that take no mouse input, such as shadows, veils
// and focus rings) are checked only for their text. Hidden widgets, child windows (sheets
// are checked by themselves) and empty widgets with what they hold are skipped. Pending
// layout requests are carried out first (settleLayouts). A root that is not visible is
// itself a problem, so that a check of nothing never passes.
// GUI thread only.
QStringList layoutProblems(QWidget *root);

// Carries out the pending layout requests and the ones they post in turn, so that what is
// checked or photographed is the layout the user comes to see. GUI thread only.
void settleLayouts();

// QtTest: fails the current test when `root` has layout problems, with the list as the
// message. `what` names the checked widget in that message. Returns whether it passed.
bool verifyLayout(QWidget *root, const char *what, const char *file, int line);

} // namespace tsn::test

// Fails and leaves the test function when `widget` has layout problems.
#define TSN_VERIFY_LAYOUT(widget)                                                            \
    do {                                                                                     \
        if (!tsn::test::verifyLayout((widget), #widget, __FILE__, __LINE__))                 \
            return;                                                                          \
    } while (false)
