#include "app/media/MetadataEditorModel.h"

#include "app/platform/FolderWatcher.h"
#include "core/LocaleDisplayName.h"

#include <QFileInfo>
#include <algorithm>

// The part of the store-text editor's model that follows the other writers of its files:
// reading them again, merging what changed into what is shown, the places where an edit
// and an outside change meet, and what was removed outside under the user's edits.

namespace tsn {

MetadataValues MetadataEditorModel::readDisk(Table table, UnreadableFields *unreadable) const
{
    const MetadataStore metadata = store();
    switch (table) {
    case Table::Localized:
        return m_selectedLocale.isEmpty() ? MetadataValues() : metadata.load(m_selectedLocale, unreadable);
    case Table::App:
        return metadata.loadApp(unreadable);
    case Table::Review:
        break;
    }
    return metadata.loadReview(unreadable);
}

bool MetadataEditorModel::merge(Table table, const MetadataValues &disk, const UnreadableFields &diskUnreadable,
                                bool *marksChanged)
{
    MetadataValues &mine = map(table);
    MetadataValues &base = original(table);
    UnreadableFields &reasons = unreadable(table);
    bool changed = false;
    bool marks = false;
    const auto take = [](MetadataValues &values, const QString &key, const MetadataValues &from) {
        if (const auto it = from.constFind(key); it != from.cend())
            values.insert(key, *it);
        else
            values.remove(key);
    };
    for (const MetadataField &field : fields(table)) {
        const QString &key = field.key;
        const QString now = disk.value(key);
        const QString edited = mine.value(key);
        const QString before = base.value(key);
        if (edited == before) {
            // No edit here: the field shows what the file holds.
            changed = changed || edited != now || mine.contains(key) != disk.contains(key);
            take(mine, key, disk);
            take(base, key, disk);
            if (const auto reason = diskUnreadable.constFind(key); reason != diskUnreadable.cend())
                reasons.insert(key, *reason);
            else
                reasons.remove(key);
            marks = m_changedOutside.remove(key) || marks;
        } else if (now == edited) {
            // The file holds the edit now (written here, or the same text from outside).
            take(base, key, disk);
            reasons.remove(key);
            marks = m_changedOutside.remove(key) || marks;
        } else if (now != before && !diskUnreadable.contains(key)) {
            // The user's edit meets an outside change: both stay until a save decides.
            if (!m_changedOutside.contains(key)) {
                m_changedOutside.insert(key);
                marks = true;
            }
        } else {
            marks = m_changedOutside.remove(key) || marks;
        }
    }
    if (marksChanged)
        *marksChanged = *marksChanged || marks;
    return changed;
}

QStringList MetadataEditorModel::offeredLocales() const
{
    QStringList locales = listedLocales();
    // The language being edited stays offered while it has edits, or was just added and
    // has no folder yet: its folder going away outside must not take the edits along.
    if (m_selectedLocale.isEmpty() || locales.contains(m_selectedLocale))
        return locales;
    if (m_pendingLocale == m_selectedLocale) {
        locales.append(m_selectedLocale); // after those that are there, as it was added
    } else if (hasLocaleEdits()) {
        // Removed outside: it keeps its place in the picker, which does not move.
        locales.insert(std::lower_bound(locales.begin(), locales.end(), m_selectedLocale), m_selectedLocale);
    }
    return locales;
}

bool MetadataEditorModel::followLocales()
{
    if (m_pendingLocale && QFileInfo(metadataFolder() + QLatin1Char('/') + *m_pendingLocale).isDir())
        m_pendingLocale.reset();
    const QStringList locales = offeredLocales();
    const bool listChanged = locales != m_locales;
    setLocales(locales);
    if (!choosePreferredLocale())
        return listChanged;
    readLocale();
    return true;
}

void MetadataEditorModel::readLocale()
{
    m_unreadable.clear();
    for (const MetadataField &field : AppMetadata::localizedFields())
        m_changedOutside.remove(field.key);
    if (m_selectedLocale.isEmpty()) {
        m_values.clear();
        m_original.clear();
    } else {
        m_values = m_original = store().load(m_selectedLocale, &m_unreadable);
    }
    m_onDisk[index(Table::Localized)] = !m_selectedLocale.isEmpty() && QFileInfo(folderOf(Table::Localized)).isDir();
    m_removed[index(Table::Localized)] = false;
}

bool MetadataEditorModel::removedNow(Table table) const
{
    const int i = index(table);
    if (!(m_onDisk[i] || m_removed[i]) || !hasEdits(table))
        return false;
    // With the anchor gone nothing is removed: the whole project is away, and a save says so.
    return !QFileInfo(folderOf(table)).isDir() && QFileInfo(writeAnchor()).isDir();
}

bool MetadataEditorModel::followTable(Table table, bool *marksChanged)
{
    const int i = index(table);
    bool marks = false;
    if (removedNow(table)) {
        // Removed outside under the user's edits: the texts stay as shown, whole, until the
        // user decides whether it is created again (never only the edited fields).
        marks = !m_removed[i];
        m_removed[i] = true;
        m_onDisk[i] = false;
        if (marksChanged)
            *marksChanged = *marksChanged || marks;
        return false;
    }
    const bool there = !folderOf(table).isEmpty() && QFileInfo(folderOf(table)).isDir();
    marks = m_removed[i] || m_onDisk[i] != there;
    m_removed[i] = false;
    m_onDisk[i] = there;
    if (marksChanged)
        *marksChanged = *marksChanged || marks;
    UnreadableFields reasons;
    const MetadataValues disk = readDisk(table, &reasons);
    return merge(table, disk, reasons, marksChanged);
}

bool MetadataEditorModel::noteAnchor()
{
    QString gone;
    if (!QFileInfo(writeAnchor()).isDir())
        gone = QFileInfo(m_project.url).isDir() ? writeAnchor() : m_project.url;
    if (gone == m_goneFolder)
        return false;
    m_goneFolder = gone;
    return true;
}

bool MetadataEditorModel::followDisk()
{
    // A project folder renamed, deleted or unmounted is no project whose texts were all
    // deleted: what is shown stays, the view says the folder is gone, and a save says why
    // it cannot write. When it comes back, its texts are followed as any outside change.
    bool marks = noteAnchor();
    if (marks)
        watch(); // the folders watched went away, or are back
    if (isAnchorGone()) {
        if (marks)
            Q_EMIT stateChanged();
        return false;
    }
    noteFastlane();
    bool changed = followLocales();
    for (Table table : {Table::Localized, Table::App, Table::Review})
        changed = followTable(table, &marks) || changed;
    if (!changed && !marks)
        return false;
    if (isDirty())
        m_justSaved = false;
    if (changed)
        Q_EMIT textsReloaded();
    Q_EMIT stateChanged();
    if (changed) {
        recheckTouched();
        Q_EMIT followedOutsideChange();
    }
    return changed;
}

QStringList MetadataEditorModel::conflicts() const
{
    // With the anchor gone there is nothing to meet: the save fails and says why.
    if (!QFileInfo(writeAnchor()).isDir())
        return {};
    QStringList keys;
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        if (removedNow(table))
            continue; // asked about as a whole (removedPlaces())
        UnreadableFields reasons;
        const MetadataValues disk = readDisk(table, &reasons);
        keys += MetadataStore::conflicts(fields(table), map(table), original(table), disk, reasons);
    }
    return keys;
}

QString MetadataEditorModel::placeName(const QString &key) const
{
    const std::optional<Table> table = tableOf(key);
    if (!table)
        return key;
    for (const MetadataField &field : fields(*table)) {
        if (field.key != key)
            continue;
        if (*table == Table::Localized)
            return field.label + QStringLiteral(" (") + m_selectedLocale + u')';
        return field.label;
    }
    return key;
}

void MetadataEditorModel::takeOutside(const QStringList &keys)
{
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        const MetadataValues disk = readDisk(table);
        for (const MetadataField &field : fields(table)) {
            if (!keys.contains(field.key))
                continue;
            for (MetadataValues *values : {&map(table), &original(table)}) {
                if (const auto it = disk.constFind(field.key); it != disk.cend())
                    values->insert(field.key, *it);
                else
                    values->remove(field.key);
            }
            m_changedOutside.remove(field.key);
        }
    }
    Q_EMIT textsReloaded();
    Q_EMIT stateChanged();
    recheckTouched();
}

QStringList MetadataEditorModel::removedPlaces() const
{
    QStringList places;
    if (removedNow(Table::Localized))
        places.append(QStringLiteral("Sprache ") + localeDisplayName(m_selectedLocale));
    if (removedNow(Table::App))
        places.append(QStringLiteral("App-weite Texte"));
    if (removedNow(Table::Review))
        places.append(QStringLiteral("Review-Infos"));
    return places;
}

void MetadataEditorModel::recreateRemoved()
{
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        if (!removedNow(table))
            continue;
        // Against nothing, every field shown with a text is an edit: the save writes them
        // all, and where a file came back meanwhile it asks as for any outside change.
        original(table).clear();
        unreadable(table).clear();
        m_removed[index(table)] = false;
        m_onDisk[index(table)] = false;
        for (const MetadataField &field : fields(table))
            m_changedOutside.remove(field.key);
    }
    Q_EMIT stateChanged();
}

void MetadataEditorModel::dropRemoved()
{
    bool localeGone = false;
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        if (!removedNow(table))
            continue;
        unreadable(table).clear();
        map(table) = original(table) = readDisk(table, &unreadable(table));
        m_removed[index(table)] = false;
        m_onDisk[index(table)] = false;
        for (const MetadataField &field : fields(table))
            m_changedOutside.remove(field.key);
        localeGone = localeGone || table == Table::Localized;
    }
    // Without its edits the language is not offered any more: the editor goes on with one
    // that is there.
    if (localeGone)
        followLocales();
    if (isDirty())
        m_justSaved = false;
    Q_EMIT textsReloaded();
    Q_EMIT stateChanged();
    recheckTouched();
}

void MetadataEditorModel::setFollowing(bool following)
{
    if (following == m_following)
        return;
    m_following = following;
    watch();
    if (following)
        followDisk();
}

void MetadataEditorModel::watch()
{
    m_watcher->watch(m_following ? QStringList{metadataFolder()} : QStringList());
    // A folder renamed away above the metadata folder tells nothing to the watches below
    // it: the project folder and the folder that holds it are watched for their own
    // entries, so that the project (or its fastlane folder) going and coming back is seen.
    const QString project = QFileInfo(m_project.url).absoluteFilePath();
    m_placeWatcher->watch(m_following ? QStringList{QFileInfo(project).absolutePath(), project} : QStringList(), 0);
}

} // namespace tsn
