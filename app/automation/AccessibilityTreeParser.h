#pragma once
#include "app/automation/ScreenElement.h"

#include <QStringView>

// Reads the element tree that a UI test prints for the app under test (one line per
// element, indented by nesting, with type, frame, identifier, label and value) into
// ScreenElement records. Parsing never fails: lines without a frame are skipped,
// unreadable numbers read as 0, missing parts as absent or "?". Pure; any thread.
namespace tsn::AccessibilityTreeParser {

// Every element line of `text`, in line order.
ScreenElements parse(QStringView text);

// The elements a tap can aim at, in line order: those with an identifier or a label
// and a positive width and height, the first of each key (the identifier, else the
// label, then "|" and the type) only.
ScreenElements interactiveElements(QStringView text);

// One line's parts. The type is the run of letters after leading spaces, tabs and "→".
QString elementType(QStringView line);
// The text between the first two apostrophes after the first `key` ("label:") in `line`;
// absent when there is no key, no pair of apostrophes or nothing between them.
std::optional<QString> quotedValue(QStringView key, QStringView line);
// Leading spaces (U+0020 only) divided by 2.
int depth(QStringView line);

} // namespace tsn::AccessibilityTreeParser
