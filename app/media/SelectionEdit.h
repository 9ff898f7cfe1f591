#pragma once
#include "core/ScreenshotSets.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tsn {

// One change the user made to a language's upload list, as names rather than as the list
// it gave on screen: so that it applies to the list in the file as it is now, which
// another writer (the tool, an agent) may have changed since the screen read it. The
// names of `remove` go wherever they stand; those of `add` go at the end, in their order,
// unless they are in the list already or, with `capped`, their set is full. Value type.
struct SelectionEdit {
    QStringList add;
    QSet<QString> remove;
    bool capped = true; // a panorama goes in whole, past the cap

    // Applies the change to `list`; returns the names of `add` left out for a full set.
    QStringList applyTo(QStringList &list, const ScreenshotSets::SetOf &setOf) const;
};

} // namespace tsn
