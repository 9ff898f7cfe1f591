#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace tsn {

// One element of the UI-test element tree of an app under test, as one line of the
// tree's debug description shows it. Frames are in points as printed.
struct ScreenElement {
    QString type; // the element type word ("Button"); "?" when the line has none
    std::optional<QString> identifier; // absent when missing or empty
    std::optional<QString> label;
    std::optional<QString> value;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    int depth = 0; // nesting level: leading spaces of the line divided by 2

    bool operator==(const ScreenElement &) const = default;
};

using ScreenElements = QList<ScreenElement>;

} // namespace tsn
