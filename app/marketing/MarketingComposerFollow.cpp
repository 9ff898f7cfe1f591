// The composer as one writer among several: its saves apply the user's change to the
// files as they are then, it follows what others write, and it asks where the two meet.
#include "app/marketing/MarketingComposerModel.h"

#include "core/AILabelDefaults.h"
#include "core/support/AssignIfChanged.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <utility>

namespace tsn {

namespace {

// One of the composer's files as it is now, decoded: nothing when it is missing or cannot
// be read; `present` says whether anything is there.
template <typename T>
std::optional<T> readComposerFile(const QString &fastlane, QStringView fileName, bool *present)
{
    const QFileInfo info(ComposerFiles::path(fastlane, fileName.toString()));
    *present = info.exists() || info.isSymLink();
    return ComposerFiles::read<T>(fastlane, fileName.toString());
}

ComposerMerger::Prefer preferring(OutsideChange::Answer answer)
{
    return answer == OutsideChange::Answer::KeepOutside ? ComposerMerger::Prefer::Outside
                                                        : ComposerMerger::Prefer::Mine;
}

} // namespace

void MarketingComposerModel::mergeMarketingEntries()
{
    if (m_asking) {
        m_waiting |= Merge;
        return;
    }
    saveEntries(ComposerMerger::Prefer::Mine, {});
}

void MarketingComposerModel::saveAILabel()
{
    if (m_asking) {
        m_waiting |= SaveAILabel;
        return;
    }
    saveLabel(ComposerMerger::Prefer::Mine, {});
}

void MarketingComposerModel::saveEntries(ComposerMerger::Prefer prefer, const QList<ComposerPlace> &answered)
{
    const QString &fastlane = m_input.fastlaneDirectory;
    const LanguageEntries mine = entriesShown();
    // Read just before the write: the composer is one writer among several.
    bool present = false;
    const std::optional<MarketingEntries> file = readComposerFile<MarketingEntries>(fastlane, marketingFileName, &present);
    if (!present && mine == m_entriesBase)
        return;
    // A file that cannot be read is set aside as it is written over, and what the composer
    // shows is written whole then; a fastlane folder that is gone is no file deleted (the
    // write says why it fails).
    const LanguageEntries disk = file ? entriesCarryingSomething(file->value(m_input.locale))
                                 : present || !QFileInfo(fastlane).isDir() ? m_entriesBase
                                                                           : LanguageEntries();
    const LanguageEntriesMerge merged =
        mergeLanguageEntries(ComposerMerger::Mode::Save, prefer, m_entriesBase, mine, disk);
    if (!ComposerMerger::covers(answered, merged.conflicts)) {
        askAbout(merged.conflicts, Merge);
        return;
    }
    if (!file || merged.entries != disk) {
        MarketingEntries document = file.value_or(MarketingEntries());
        document.insert(m_input.locale, merged.entries);
        const MarketingFileSave save = saveMarketingEntries(document, fastlane);
        noticeSave(save, marketingFileName.toString());
        if (!save.written)
            return;
    }
    m_entriesBase = merged.entries;
    setEntriesOutside({});
    if (merged.entries != mine) {
        showEntries(merged.entries);
        m_reloadNotice.show();
    }
}

void MarketingComposerModel::saveLabel(ComposerMerger::Prefer prefer, const QList<ComposerPlace> &answered)
{
    const QString &fastlane = m_input.fastlaneDirectory;
    const AILabelState mine = labelShown();
    bool present = false;
    const std::optional<MktAILabelStore::Doc> file =
        readComposerFile<MktAILabelStore::Doc>(fastlane, aiLabelFileName, &present);
    if (!present && mine == m_labelBase)
        return;
    // As for the entries: unreadable or a folder that is gone, the composer's version.
    const AILabelState disk = file                                        ? aiLabelState(*file, m_input.locale)
                              : present || !QFileInfo(fastlane).isDir() ? m_labelBase
                                                                        : AILabelState();
    const AILabelMerge merged =
        mergeAILabel(ComposerMerger::Mode::Save, prefer, m_labelBase, mine, disk, nullptr, m_input.locale);
    if (!ComposerMerger::covers(answered, merged.conflicts)) {
        askAbout(merged.conflicts, SaveAILabel);
        return;
    }
    if (!file || merged.label != disk) {
        MktAILabelStore::Doc document = file.value_or(MktAILabelStore::Doc());
        if (merged.label.text)
            document.text.insert(m_input.locale, *merged.label.text);
        else
            document.text.remove(m_input.locale);
        const MarketingFileSave save = saveAILabelDoc(merged.label.on, document.text, fastlane);
        noticeSave(save, aiLabelFileName.toString());
        if (!save.written)
            return;
    }
    m_labelBase = merged.label;
    setLabelOutside({});
    if (merged.label != mine) {
        showLabel(merged.label);
        m_reloadNotice.show();
    }
}

void MarketingComposerModel::setAsker(Asker ask) { m_ask = std::move(ask); }

void MarketingComposerModel::askAbout(const QList<ComposerPlace> &places, Deferred file)
{
    m_saveWhenTypingEnds = false; // asked now
    if (file == Merge)
        setEntriesOutside(places);
    else
        setLabelOutside(places);
    setAsking(true);
    if (!m_ask) {
        answered(OutsideChange::Answer::Cancel, places, file);
        return;
    }
    QStringList labels;
    for (const ComposerPlace &place : places)
        labels.append(place.label);
    const QPointer<MarketingComposerModel> self(this);
    m_ask(labels, [self, places, file](OutsideChange::Answer answer) {
        if (self)
            self->answered(answer, places, file);
    });
}

void MarketingComposerModel::answered(OutsideChange::Answer answer, const QList<ComposerPlace> &places, Deferred file)
{
    setAsking(false);
    if (answer == OutsideChange::Answer::Cancel) {
        // Nothing is written there; the edits stay, marked, and the next change asks again.
        m_waiting &= ~unsigned(file);
    } else if (file == Merge) {
        saveEntries(preferring(answer), places);
    } else {
        saveLabel(preferring(answer), places);
    }
    saveWaiting();
}

void MarketingComposerModel::saveWaiting()
{
    while (!m_asking && m_waiting != 0) {
        const unsigned waiting = std::exchange(m_waiting, 0u);
        if (waiting & Merge)
            mergeMarketingEntries();
        if (waiting & SaveAILabel)
            saveAILabel();
    }
}

void MarketingComposerModel::setAsking(bool asking)
{
    if (assignIfChanged(m_asking, asking))
        Q_EMIT askingChanged();
}

void MarketingComposerModel::setEntriesOutside(const QList<ComposerPlace> &places)
{
    if (assignIfChanged(m_entriesOutside, places))
        Q_EMIT changedOutsideChanged();
}

void MarketingComposerModel::setLabelOutside(const QList<ComposerPlace> &places)
{
    if (assignIfChanged(m_labelOutside, places))
        Q_EMIT changedOutsideChanged();
}

bool MarketingComposerModel::imageChangedOutside(const QString &name) const
{
    return std::any_of(m_entriesOutside.cbegin(), m_entriesOutside.cend(),
                       [&](const ComposerPlace &place) { return place.image == name; });
}

bool MarketingComposerModel::hasUnsavedEdits() const
{
    return entriesShown() != m_entriesBase || labelShown() != m_labelBase;
}

LanguageEntries MarketingComposerModel::entriesShown() const
{
    QSet<QString> names;
    const auto add = [&names](const auto &map) {
        for (auto it = map.keyBegin(); it != map.keyEnd(); ++it)
            names.insert(*it);
    };
    add(m_frameOn);
    add(m_headlines);
    add(m_bgOverrides);
    add(m_textOverrides);
    add(m_aiOverrides);
    LanguageEntries entries;
    for (const QString &name : std::as_const(names)) {
        MktEntry entry{m_frameOn.value(name, false), m_headlines.value(name), std::nullopt, std::nullopt, std::nullopt};
        if (const auto bg = m_bgOverrides.constFind(name); bg != m_bgOverrides.cend())
            entry.bg = *bg;
        if (const auto text = m_textOverrides.constFind(name); text != m_textOverrides.cend())
            entry.text = *text;
        if (const auto ai = m_aiOverrides.constFind(name); ai != m_aiOverrides.cend())
            entry.ai = *ai;
        // A headline of blanks is text the user typed; it keeps the entry.
        if (carriesSomething(entry))
            entries.insert(name, entry);
    }
    return entries;
}

void MarketingComposerModel::showEntries(const LanguageEntries &entries)
{
    ChangeScope scope(*this);
    const LanguageEntries shown = entriesShown();
    Marks marks = m_frameOn;
    Texts headlines = m_headlines;
    Gradients backgrounds = m_bgOverrides;
    TextStyles styles = m_textOverrides;
    AILabels labels = m_aiOverrides;
    const auto place = [](auto &map, const QString &name, const auto &value) {
        if (value)
            map.insert(name, *value);
        else
            map.remove(name);
    };
    QSet<QString> names(shown.keyBegin(), shown.keyEnd());
    for (auto it = entries.keyBegin(); it != entries.keyEnd(); ++it)
        names.insert(*it);
    for (const QString &name : std::as_const(names)) {
        const MktEntry entry = entries.value(name);
        if (entry == shown.value(name))
            continue;
        marks.insert(name, entry.on);
        headlines.insert(name, entry.headline);
        place(backgrounds, name, entry.bg);
        place(styles, name, entry.text);
        place(labels, name, entry.ai);
    }
    const std::optional<QString> previewed = m_previewFile;
    const bool previewStyle = previewed && entries.value(*previewed) != shown.value(*previewed);
    setFrameOn(marks);
    setHeadlines(headlines);
    setBgOverrides(backgrounds);
    setTextOverrides(styles);
    setAiOverrides(labels);
    if (previewStyle)
        loadPreviewStyle();
    // What is shown is what the file holds: nothing to write.
    m_deferred &= ~unsigned(Merge);
}

AILabelState MarketingComposerModel::labelShown() const { return {m_aiLabelOn, m_aiLabelText}; }

void MarketingComposerModel::showLabel(const AILabelState &label)
{
    ChangeScope scope(*this);
    setAiLabelOn(label.on);
    setAiLabelText(label.text.value_or(AILabelDefaults::text(m_input.locale)));
    if (label.text)
        m_deferred &= ~unsigned(SaveAILabel);
    defer(Preview);
}

void MarketingComposerModel::followDisk()
{
    // A fastlane folder that is gone (renamed, deleted, not mounted) is no deleted file.
    if (m_asking || !QFileInfo(m_input.fastlaneDirectory).isDir())
        return;
    followEntries();
    followLabel();
}

void MarketingComposerModel::followEntries()
{
    bool present = false;
    const std::optional<MarketingEntries> file =
        readComposerFile<MarketingEntries>(m_input.fastlaneDirectory, marketingFileName, &present);
    if (present && !file)
        return; // perhaps an editor half way through; a save sets it aside
    const LanguageEntries disk = file ? entriesCarryingSomething(file->value(m_input.locale)) : LanguageEntries();
    if (disk == m_entriesBase)
        return;
    const LanguageEntries shown = entriesShown();
    if (shown == m_entriesBase && !m_typingEntries) {
        m_entriesBase = disk;
        setEntriesOutside({});
        showEntries(disk);
    } else {
        const LanguageEntriesMerge merged =
            mergeLanguageEntries(ComposerMerger::Mode::Follow, ComposerMerger::Prefer::Mine, m_entriesBase, shown,
                                 disk, m_typingEntries ? &*m_typingEntries : nullptr);
        m_entriesBase = merged.base;
        setEntriesOutside(merged.conflicts);
        m_saveWhenTypingEnds = m_saveWhenTypingEnds || (m_typingEntries && !merged.conflicts.isEmpty());
        showEntries(merged.entries);
    }
    if (entriesShown() != shown)
        m_reloadNotice.show();
}

void MarketingComposerModel::followLabel()
{
    bool present = false;
    const std::optional<MktAILabelStore::Doc> file =
        readComposerFile<MktAILabelStore::Doc>(m_input.fastlaneDirectory, aiLabelFileName, &present);
    if (present && !file)
        return;
    const AILabelState disk = file ? aiLabelState(*file, m_input.locale) : AILabelState();
    if (disk == m_labelBase)
        return;
    const AILabelState shown = labelShown();
    const AILabelMerge merged =
        mergeAILabel(ComposerMerger::Mode::Follow, ComposerMerger::Prefer::Mine, m_labelBase, shown, disk,
                     m_typingLabel ? &*m_typingLabel : nullptr, m_input.locale);
    m_labelBase = merged.base;
    setLabelOutside(merged.conflicts);
    m_saveWhenTypingEnds = m_saveWhenTypingEnds || (m_typingLabel && !merged.conflicts.isEmpty());
    showLabel(merged.label);
    if (labelShown() != shown)
        m_reloadNotice.show();
}

void MarketingComposerModel::setTyping(bool typing)
{
    if (typing) {
        if (!m_typingEntries) {
            m_typingEntries = entriesShown();
            m_typingLabel = labelShown();
        }
        return;
    }
    m_typingEntries.reset();
    m_typingLabel.reset();
    // What was typed against an outside change is decided as the field is left.
    if (std::exchange(m_saveWhenTypingEnds, false) && hasUnsavedEdits()) {
        mergeMarketingEntries();
        saveAILabel();
    }
}

} // namespace tsn
