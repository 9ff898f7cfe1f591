#pragma once
#include "app/kit/ThreeWayMerge.h"
#include "app/marketing/MarketingAILabel.h"
#include "app/marketing/MarketingDesign.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace tsn {

// A place of the composer's files in the user's words ("Headline von „home.png“",
// "KI-Label-Text (de-DE)"), and the screenshot whose card shows it, when it is one's.
struct ComposerPlace {
    QString label;
    QString image; // empty: the language's or the project's label

    bool operator==(const ComposerPlace &) const = default;
};

using ComposerMerger = ThreeWayMerge<ComposerPlace>;

// One language's entries of "marketing.json": screenshot file name → entry; a screenshot
// whose entry carries nothing (unmarked, no headline, no own settings) has none.
using LanguageEntries = QMap<QString, MktEntry>;

// Whether the entry carries anything (a headline of blanks counts as text).
bool carriesSomething(const MktEntry &entry);
// The entries that carry something, as the file keeps them.
LanguageEntries entriesCarryingSomething(const LanguageEntries &entries);

struct LanguageEntriesMerge {
    LanguageEntries entries; // to write (Save) or to show (Follow)
    LanguageEntries base;    // Follow: the new base
    QList<ComposerPlace> conflicts;
};

// Merges one language's entries by ThreeWayMerge's rule, each screenshot's mark,
// headline, own background, own headline style and own AI label a place of its own (a
// missing entry reads as one that carries nothing). Entries of screenshots the user did
// not touch stay as the file has them, those of screenshots no longer in the folder too.
LanguageEntriesMerge mergeLanguageEntries(ComposerMerger::Mode mode, ComposerMerger::Prefer prefer,
                                          const LanguageEntries &base, const LanguageEntries &mine,
                                          const LanguageEntries &disk, const LanguageEntries *typing = nullptr);

// What the composer keeps of "marketing-ailabel.json": the project's switch and this
// language's text.
struct AILabelState {
    bool on = false;
    std::optional<QString> text;

    bool operator==(const AILabelState &) const = default;
};

// What the composer keeps of the label file: the switch and `locale`'s text, its default
// text where the file has none (what the composer shows, and writes with a first change).
AILabelState aiLabelState(const MktAILabelStore::Doc &doc, const QString &locale);

struct AILabelMerge {
    AILabelState label;
    AILabelState base;
    QList<ComposerPlace> conflicts;
};

// The switch and `locale`'s text, each a place, by ThreeWayMerge's rule.
AILabelMerge mergeAILabel(ComposerMerger::Mode mode, ComposerMerger::Prefer prefer, const AILabelState &base,
                          const AILabelState &mine, const AILabelState &disk, const AILabelState *typing,
                          const QString &locale);

} // namespace tsn
