/*
 * Merges the composer's screenshot entries and its AI label field by field, from the last common
 * base, the user's values, the file's values and, if given, the text being typed. Each merge hands
 * its fields one by one to a single ThreeWayMerge, then puts the result together from the values
 * and bases it returns. The merger collects the conflicts along the way, so they are read once the
 * last field is done.
 */
#include "app/marketing/ComposerFileMerge.h"

#include "core/AILabelDefaults.h"

#include <QSet>

namespace tsn {

namespace {

ComposerPlace imagePlace(const QString &what, const QString &image)
{
    return {QStringLiteral("%1 von „%2“").arg(what, image), image};
}

} // namespace

bool carriesSomething(const MktEntry &entry)
{
    return entry.on || !entry.headline.isEmpty() || entry.bg || entry.text || entry.ai;
}

LanguageEntries entriesCarryingSomething(const LanguageEntries &entries)
{
    LanguageEntries kept;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (carriesSomething(*it))
            kept.insert(it.key(), *it);
    }
    return kept;
}

LanguageEntriesMerge mergeLanguageEntries(ComposerMerger::Mode mode, ComposerMerger::Prefer prefer,
                                          const LanguageEntries &base, const LanguageEntries &mine,
                                          const LanguageEntries &disk, const LanguageEntries *typing)
{
    ComposerMerger merge(mode, prefer);
    LanguageEntriesMerge out;
    // The union of all three sides is needed: an entry that was removed on one side must still be
    // visited, where it then reads as a default entry.
    QSet<QString> names;
    for (const LanguageEntries *side : {&base, &mine, &disk}) {
        for (auto it = side->keyBegin(); it != side->keyEnd(); ++it)
            names.insert(*it);
    }
    for (const QString &name : std::as_const(names)) {
        const MktEntry b = base.value(name), m = mine.value(name), d = disk.value(name);
        // The entry is copied into a local so that the pointers passed to leaf() below stay valid
        // for the whole round.
        const std::optional<MktEntry> t = typing ? std::optional(typing->value(name)) : std::nullopt;
        // Taking a pointer to member lets one lambda merge fields of different types, and
        // guarantees that the same field is compared on every side.
        const auto field = [&]<typename F>(F MktEntry::*member, const QString &what) {
            return merge.leaf(b.*member, m.*member, d.*member, t ? &((*t).*member) : nullptr, imagePlace(what, name));
        };
        const auto on = field(&MktEntry::on, QStringLiteral("Markierung"));
        const auto headline = field(&MktEntry::headline, QStringLiteral("Headline"));
        const auto bg = field(&MktEntry::bg, QStringLiteral("Hintergrund"));
        const auto text = field(&MktEntry::text, QStringLiteral("Headline-Schrift"));
        const auto ai = field(&MktEntry::ai, QStringLiteral("KI-Label"));
        const MktEntry value{on.value, headline.value, bg.value, text.value, ai.value};
        const MktEntry kept{on.base, headline.base, bg.base, text.base, ai.base};
        // Value and base are filtered separately. If the merged entry is empty but its base still
        // has a headline, the name goes into out.base alone.
        if (carriesSomething(value))
            out.entries.insert(name, value);
        if (carriesSomething(kept))
            out.base.insert(name, kept);
    }
    out.conflicts = merge.conflicts();
    // What is saved becomes the next common base, so the bases collected per field are replaced.
    if (mode == ComposerMerger::Mode::Save)
        out.base = out.entries;
    return out;
}

AILabelState aiLabelState(const MktAILabelStore::Doc &doc, const QString &locale)
{
    // The default text stands in only when the locale has no entry; a stored text is used even
    // when it is empty.
    return {doc.on, doc.text.value(locale, AILabelDefaults::text(locale))};
}

AILabelMerge mergeAILabel(ComposerMerger::Mode mode, ComposerMerger::Prefer prefer, const AILabelState &base,
                          const AILabelState &mine, const AILabelState &disk, const AILabelState *typing,
                          const QString &locale)
{
    ComposerMerger merge(mode, prefer);
    const auto on = merge.leaf(base.on, mine.on, disk.on, typing ? &typing->on : nullptr,
                               ComposerPlace{QStringLiteral("KI-Label (an oder aus)"), QString()});
    const auto text = merge.leaf(base.text, mine.text, disk.text, typing ? &typing->text : nullptr,
                                 ComposerPlace{QStringLiteral("KI-Label-Text (%1)").arg(locale), QString()});
    AILabelMerge out{{on.value, text.value}, {on.base, text.base}, merge.conflicts()};
    if (mode == ComposerMerger::Mode::Save)
        out.base = out.label;
    return out;
}

} // namespace tsn
