// The composer as one writer among several: its saves apply the user's change to the
// files as they are then, it follows what others write, and it asks where the two meet.
#include "app/marketing/MarketingComposerModel.h"

#include "core/AILabelDefaults.h"
#include "core/ScreenshotLibrary.h"
#include "core/support/AssignIfChanged.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QDateTime>
#include <QDir>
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

// Size and modification time: what a rewrite in place changes.
std::pair<qint64, qint64> imageStamp(const QString &path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

ComposerMerger::Prefer preferring(OutsideChange::Answer answer)
{
    return answer == OutsideChange::Answer::KeepOutside ? ComposerMerger::Prefer::Outside
                                                        : ComposerMerger::Prefer::Mine;
}

} // namespace

void MarketingComposerModel::mergeMarketingEntries()
{
    // A question open, or no folder to write into: the save waits.
    if (m_asking || checkFolderGone()) {
        m_waiting |= Merge;
        return;
    }
    saveEntries(ComposerMerger::Prefer::Mine, {});
}

void MarketingComposerModel::saveAILabel()
{
    if (m_asking || checkFolderGone()) {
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
    // shows is written whole then.
    const LanguageEntries disk = file      ? entriesCarryingSomething(file->value(m_input.locale))
                                 : present ? m_entriesBase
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
    // As for the entries: unreadable, the composer's version; missing, the defaults.
    const AILabelState disk = file      ? aiLabelState(*file, m_input.locale)
                              : present ? m_labelBase
                                        : aiLabelState(MktAILabelStore::Doc(), m_input.locale);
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
    while (!m_asking && !m_folderGone && m_waiting != 0) {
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
    showConfig();
}

void MarketingComposerModel::showConfig()
{
    // The controls show a stored style (and label): no edit to route back, which would
    // write it again in the controls' own spelling. The preview follows.
    const MarketingConfig config = currentConfig();
    if (config == m_settledConfig)
        return;
    m_settledConfig = config;
    Q_EMIT currentConfigChanged();
    defer(m_panoramaMode ? Preview | PanoramaPreview : Preview);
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
    showConfig();
}

void MarketingComposerModel::followDisk()
{
    const bool wasGone = m_folderGone;
    // A fastlane folder that is gone (renamed, deleted, not mounted) is no deleted file and
    // no empty folder: what is shown stays until it is back.
    if (checkFolderGone())
        return;
    if (followImages())
        m_reloadNotice.show();
    if (!m_asking) {
        followEntries();
        followLabel();
    }
    if (wasGone) {
        // Back: what waited for it is saved (into the files as they are now), and the
        // preview is drawn again.
        saveWaiting();
        refreshPreview();
        if (m_panoramaMode)
            refreshPanoramaPreview();
    }
}

bool MarketingComposerModel::checkFolderGone()
{
    if (assignIfChanged(m_folderGone, !QFileInfo(m_input.fastlaneDirectory).isDir()))
        Q_EMIT folderGoneChanged();
    return m_folderGone;
}

QString MarketingComposerModel::folderGoneMessage(const QString &fastlaneDirectory)
{
    QString reason = anchorGoneReason();
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return QStringLiteral("%1: „%2“ fehlt. Was hier steht, bleibt stehen; gespeichert und erzeugt wird wieder, "
                          "sobald er zurück ist.")
        .arg(reason, QDir::toNativeSeparators(fastlaneDirectory));
}

void MarketingComposerModel::watchFolders()
{
    // The composer's files and the language's screenshots; and, each with its own entries
    // only, the folders above them up to the one that holds the project, so that a
    // renamed, deleted or unmounted folder on the way is seen, and its return.
    const QString &fastlane = m_input.fastlaneDirectory;
    const QString screenshots = fastlane + QLatin1Char('/') + m_input.subfolder;
    const QString project = QFileInfo(fastlane).absolutePath();
    m_watcher.watch({ComposerFiles::folder(fastlane), localeFolder(m_input.locale), screenshots, fastlane, project,
                     QFileInfo(project).absolutePath()},
                    0);
}

QStringList MarketingComposerModel::listImages() const
{
    // As the media browser hands them over: without the images a run made.
    QStringList listed;
    for (const QString &path : ScreenshotLibrary::imageURLs(m_input.fastlaneDirectory, m_input.locale,
                                                            m_input.subfolder)) {
        if (!path.endsWith(QLatin1String("-store.png")))
            listed.append(path);
    }
    return listed;
}

void MarketingComposerModel::stampImages()
{
    const QStringList listed = listImages();
    m_listed = QSet<QString>(listed.cbegin(), listed.cend());
    m_imageStamps.clear();
    for (const QString &path : std::as_const(m_images))
        m_imageStamps.insert(path, imageStamp(path));
}

bool MarketingComposerModel::followImages()
{
    const QStringList listed = listImages();
    const QSet<QString> listedNow(listed.cbegin(), listed.cend());
    // Removed: listed when last looked at, and no more. Added: the other way round, put
    // where the folder's order has them. Images the composer was handed from elsewhere stay.
    QStringList images;
    for (const QString &path : std::as_const(m_images)) {
        if (listedNow.contains(path) || !m_listed.contains(path))
            images.append(path);
    }
    QHash<QString, qsizetype> order;
    for (qsizetype i = 0; i < listed.size(); ++i)
        order.insert(listed.at(i), i);
    for (const QString &path : listed) {
        if (m_listed.contains(path) || images.contains(path))
            continue;
        const auto after = std::find_if(images.begin(), images.end(), [&](const QString &other) {
            return order.value(other, -1) > order.value(path);
        });
        images.insert(after, path);
    }
    m_listed = listedNow;

    QStringList rewritten;
    QHash<QString, std::pair<qint64, qint64>> stamps;
    for (const QString &path : std::as_const(images)) {
        const auto stamp = imageStamp(path);
        stamps.insert(path, stamp);
        if (const auto old = m_imageStamps.constFind(path); old != m_imageStamps.cend() && *old != stamp)
            rewritten.append(lastPathComponent(path));
    }
    m_imageStamps = stamps;
    if (images == m_images && rewritten.isEmpty())
        return false;

    ChangeScope scope(*this);
    const bool previewedBefore = m_previewFile && m_images.contains(imageURL(*m_previewFile));
    // What is known of a rewritten or removed image (its size, the base images drawn of
    // it) is read again when it is next needed: a removed one may come back changed.
    QStringList stale;
    for (const QString &path : std::as_const(m_images)) {
        if (!stamps.contains(path) || rewritten.contains(lastPathComponent(path)))
            stale.append(path);
    }
    m_images = images;
    if (!stale.isEmpty()) {
        Texts cache = m_baseCache;
        for (const QString &path : std::as_const(stale)) {
            m_pixelSizes.remove(path);
            const QString key = lastPathComponent(path) + QLatin1Char('|');
            cache.removeIf([&](const auto &entry) { return entry.key().startsWith(key); });
        }
        setBaseCache(cache);
    }
    groupImages();
    if (!rewritten.isEmpty())
        Q_EMIT imagesRewritten(rewritten);
    // The preview stays on its screenshot; it shows its new state (also that it is gone).
    // Only a composer that previewed nothing takes the first frameable one.
    if (!m_previewFile && !m_sizeTransferImages.isEmpty()) {
        setPreviewFile(m_sizeTransferImages.constFirst().filename);
        leaveGeneratedTarget();
    } else if (m_previewFile
               && (rewritten.contains(*m_previewFile)
                   || previewedBefore != m_images.contains(imageURL(*m_previewFile)))) {
        defer(Preview);
    }
    if (m_panoramaMode)
        defer(PanoramaPreview);
    return true;
}

void MarketingComposerModel::noteUnreadable(QStringView fileName, const std::optional<QString> &reason)
{
    const QString file = fileName.toString();
    const QString notice =
        reason ? ComposerFiles::unreadableNotice(ComposerFiles::path(m_input.fastlaneDirectory, file), *reason)
               : QString();
    const QString before = m_unreadableNotices.value(file);
    if (notice == before)
        return;
    if (!before.isEmpty())
        m_notices.removeAll(before);
    if (notice.isEmpty()) {
        m_unreadableNotices.remove(file);
        Q_EMIT noticesChanged();
        return;
    }
    m_unreadableNotices.insert(file, notice);
    if (!before.isEmpty())
        Q_EMIT noticesChanged();
    addNotice(notice);
}

void MarketingComposerModel::followEntries()
{
    bool present = false;
    const std::optional<MarketingEntries> file =
        readComposerFile<MarketingEntries>(m_input.fastlaneDirectory, marketingFileName, &present);
    // Perhaps an editor half way through: it is told, and a save sets it aside.
    noteUnreadable(marketingFileName, present && !file ? ComposerFiles::unreadableReason<MarketingEntries>(
                                                             m_input.fastlaneDirectory, marketingFileName.toString())
                                                       : std::nullopt);
    if (present && !file)
        return;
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
    noteUnreadable(aiLabelFileName, present && !file ? ComposerFiles::unreadableReason<MktAILabelStore::Doc>(
                                                           m_input.fastlaneDirectory, aiLabelFileName.toString())
                                                     : std::nullopt);
    if (present && !file)
        return;
    const AILabelState disk = aiLabelState(file.value_or(MktAILabelStore::Doc()), m_input.locale);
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
