/*
 * Keeps a project's store texts in three tables (localized, app-wide, review), each as a map of
 * shown texts and a map of originals; where the two differ there are unsaved edits. Loading fills
 * both maps alike, setValue() changes only the shown one, and save() writes through a
 * MetadataStore, then has followTable() move the originals up to what the files hold. The folder
 * watchers lead to followDisk(), which works on the same maps. Beside them stand the touched
 * fields and their precheck findings, which are dropped when the project, platform or language
 * changes.
 */
#include "app/media/MetadataEditorModel.h"

#include "app/media/LibraryScan.h"
#include "app/platform/FolderWatcher.h"
#include "core/AppStoreLocales.h"
#include "core/LocaleScaffold.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QFileInfo>
#include <algorithm>

namespace tsn {

namespace {

// The one of three things that belongs to `table`.
template <typename T>
T &ofTable(MetadataEditorModel::Table table, T &localized, T &app, T &review)
{
    switch (table) {
    case MetadataEditorModel::Table::Localized:
        return localized;
    case MetadataEditorModel::Table::App:
        return app;
    case MetadataEditorModel::Table::Review:
        break;
    }
    // Review is answered after the switch, which has no default label: a compiler that checks enum
    // switches can then point out a table added later.
    return review;
}

int countOf(const QMap<QString, QList<PrecheckFinding>> &findings, PrecheckSeverity severity)
{
    int count = 0;
    for (const QList<PrecheckFinding> &list : findings)
        count += int(std::count_if(list.cbegin(), list.cend(),
                                   [severity](const PrecheckFinding &finding) { return finding.severity == severity; }));
    return count;
}

} // namespace

// Reads no texts and watches no folder yet: that starts with load() or setFollowing(). The
// watchers are children of the model and are deleted with it.
MetadataEditorModel::MetadataEditorModel(XcodeProject project, std::optional<AppPlatform> platform,
                                         QObject *parent)
    : QObject(parent),
      m_project(std::move(project)),
      m_platform(platform),
      m_watcher(new FolderWatcher(this)),
      m_placeWatcher(new FolderWatcher(this))
{
    connect(m_watcher, &FolderWatcher::changed, this, &MetadataEditorModel::followDisk);
    connect(m_placeWatcher, &FolderWatcher::changed, this, &MetadataEditorModel::followDisk);
}

void MetadataEditorModel::setProject(const XcodeProject &project)
{
    const bool other = project.id != m_project.id;
    // Taken before m_project is replaced, because metadataFolder() is worked out from it on every
    // call.
    const QString folder = metadataFolder();
    m_project = project;
    if (other) {
        // Another project must not inherit the flag, which writeAnchor() depends on. The load()
        // below replaces all three tables, unsaved edits included.
        m_fastlaneSeen = false;
        resetPrecheck();
        load();
    } else if (metadataFolder() != folder) {
        // A rescan found the project's fastlane folder elsewhere: its texts, with the edits.
        watch();
        // Merges instead of loading, so edits survive the move. The watches are renewed just above
        // because followDisk() does that only when the anchor goes or comes back.
        followDisk();
    }
}

// A real change reloads everything and drops unsaved edits; the same platform again leaves them
// alone.
void MetadataEditorModel::setPlatform(std::optional<AppPlatform> platform)
{
    if (platform == m_platform)
        return;
    m_platform = platform;
    resetPrecheck();
    load();
}

QString MetadataEditorModel::metadataFolder() const
{
    const QString fastlane = m_project.fastlaneFolder();
    return fastlane + QLatin1Char('/') + PlatformDirs::subfolder(QStringLiteral("metadata"), m_platform, fastlane);
}

// Empty for the localized table while no language is selected. The app-wide table lives in the
// metadata folder itself, which holds the other two, so losing that folder removes all three
// places at once.
QString MetadataEditorModel::folderOf(Table table) const
{
    const QString metadata = metadataFolder();
    switch (table) {
    case Table::Localized:
        return m_selectedLocale.isEmpty() ? QString() : metadata + QLatin1Char('/') + m_selectedLocale;
    case Table::App:
        return metadata;
    case Table::Review:
        break;
    }
    return metadata + QStringLiteral("/review_information");
}

QString MetadataEditorModel::writeAnchor() const
{
    return fastlaneWriteAnchor(m_project.fastlaneFolder(), m_fastlaneSeen);
}

// Only sets the flag, so a fastlane folder that vanishes later still counts as seen. Since
// writeAnchor() uses the flag, load() calls this before noteAnchor().
void MetadataEditorModel::noteFastlane()
{
    if (QFileInfo(m_project.fastlaneFolder()).isDir())
        m_fastlaneSeen = true;
}

// Built anew for each use, so that it gets the folder, platform and write anchor of that moment.
MetadataStore MetadataEditorModel::store() const
{
    const QString fastlane = m_project.fastlaneFolder();
    return MetadataStore(fastlane, PlatformDirs::subfolder(QStringLiteral("metadata"), m_platform, fastlane),
                         writeAnchor());
}

const QList<MetadataField> &MetadataEditorModel::fields(Table table)
{
    return ofTable(table, AppMetadata::localizedFields(), AppMetadata::appFields(), AppMetadata::reviewFields());
}

// Searches the tables in order and returns the first match. Field keys have to be unique across
// the tables: m_touched, m_findings and m_changedOutside hold the bare key without its table.
std::optional<MetadataEditorModel::Table> MetadataEditorModel::tableOf(const QString &key)
{
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        for (const MetadataField &field : fields(table)) {
            if (field.key == key)
                return table;
        }
    }
    return std::nullopt;
}

// Hands out the map itself; whoever writes through it has to emit the signals.
MetadataValues &MetadataEditorModel::map(Table table)
{
    return ofTable(table, m_values, m_appValues, m_reviewValues);
}

const MetadataValues &MetadataEditorModel::map(Table table) const
{
    return ofTable(table, m_values, m_appValues, m_reviewValues);
}

MetadataValues &MetadataEditorModel::original(Table table)
{
    return ofTable(table, m_original, m_appOriginal, m_reviewOriginal);
}

const MetadataValues &MetadataEditorModel::original(Table table) const
{
    return ofTable(table, m_original, m_appOriginal, m_reviewOriginal);
}

UnreadableFields &MetadataEditorModel::unreadable(Table table)
{
    return ofTable(table, m_unreadable, m_appUnreadable, m_reviewUnreadable);
}

const UnreadableFields &MetadataEditorModel::unreadable(Table table) const
{
    return ofTable(table, m_unreadable, m_appUnreadable, m_reviewUnreadable);
}

// ---- Languages ----

QString MetadataEditorModel::pickerLocale() const
{
    if (m_locales.contains(m_selectedLocale))
        return m_selectedLocale;
    // QList::value() gives an empty string when the list is empty.
    return m_locales.value(0);
}

void MetadataEditorModel::setSelectedLocale(const QString &locale)
{
    if (locale == m_selectedLocale)
        return;
    m_selectedLocale = locale;
    resetPrecheck();
    // Listeners still find the previous language's texts here; the new ones are announced by
    // textsReloaded() from loadLocale().
    Q_EMIT selectedLocaleChanged();
    // Replaces the localized maps, so unsaved edits of the old language end here while app-wide
    // and review edits stay. It has to run before offeredLocales(), which looks for edits in these
    // maps.
    loadLocale();
    // A language removed outside was offered only for its edits, which are gone now.
    setLocales(offeredLocales());
}

QStringList MetadataEditorModel::addableLocales() const
{
    QStringList codes;
    for (const QString &code : AppStoreLocales::all()) {
        if (!m_locales.contains(code))
            codes.append(code);
    }
    return codes;
}

// ---- Texts ----

QString MetadataEditorModel::value(Table table, const QString &key) const
{
    return map(table).value(key);
}

void MetadataEditorModel::setValue(Table table, const QString &key, const QString &text)
{
    MetadataValues &values = map(table);
    // Looks up the entry instead of comparing value(): an empty text for a field without an entry
    // is still stored, as a missing entry and an empty one count as different.
    const auto it = values.constFind(key);
    if (it != values.cend() && *it == text)
        return;
    values.insert(key, text);
    m_justSaved = false;
    // Say the original is "A", the edit "B" and the file now "C": typing "A" again removes the
    // mark, and the next followTable() finds no edit and shows "C".
    if (text == original(table).value(key))
        m_changedOutside.remove(key); // no edit left to meet the outside one
    Q_EMIT valueChanged(key);
    Q_EMIT stateChanged();
    recheckTouched();
}

std::optional<QString> MetadataEditorModel::unreadableReason(Table table, const QString &key) const
{
    const UnreadableFields &fields = unreadable(table);
    const auto found = fields.constFind(key);
    return found != fields.cend() ? std::optional(*found) : std::nullopt;
}

// Takes the text as shown, not as saved, from the first table that has an entry; a field without
// one counts as empty.
QString MetadataEditorModel::currentValue(const QString &key) const
{
    for (const MetadataValues *values : {&m_values, &m_appValues, &m_reviewValues}) {
        const auto it = values->constFind(key);
        if (it != values->cend())
            return *it;
    }
    return QString();
}

bool MetadataEditorModel::isEdited(Table table, const QString &key) const
{
    const MetadataValues &values = map(table);
    const MetadataValues &base = original(table);
    // value() gives "" for a missing entry too, so the second comparison is what tells an empty
    // text from none. This agrees with isDirty(), where comparing whole maps also sees the keys.
    return values.value(key) != base.value(key) || values.contains(key) != base.contains(key);
}

bool MetadataEditorModel::isDirty() const
{
    return m_values != m_original || m_appValues != m_appOriginal || m_reviewValues != m_reviewOriginal;
}

// ---- Operations ----

QStringList MetadataEditorModel::listedLocales() const
{
    QStringList locales = store().locales();
    if (locales.isEmpty()) {
        // With no language in the store one is offered all the same, matched to the current
        // language code or else en-US, so the picker is not empty. No folder is created for it.
        locales.append(preferredLocale(AppStoreLocales::all(), LibraryScan::currentLanguageCode())
                           .value_or(QStringLiteral("en-US")));
    }
    return locales;
}

void MetadataEditorModel::setLocales(const QStringList &locales)
{
    if (locales != m_locales) {
        m_locales = locales;
        Q_EMIT localesChanged();
    }
}

// Returns true only if the selection moved. The localized maps then still hold the old language,
// so the caller has to read the new one.
bool MetadataEditorModel::choosePreferredLocale()
{
    if (!m_selectedLocale.isEmpty() && m_locales.contains(m_selectedLocale))
        return false;
    m_selectedLocale = preferredLocale(m_locales, LibraryScan::currentLanguageCode()).value_or(m_locales.value(0));
    m_pendingLocale.reset();
    resetPrecheck();
    Q_EMIT selectedLocaleChanged();
    return true;
}

void MetadataEditorModel::load()
{
    noteFastlane();
    noteAnchor();
    m_changedOutside.clear();
    // Uses listedLocales(), not offeredLocales(): the edits still in the maps are about to be
    // dropped and must not keep their language in the list.
    setLocales(listedLocales());
    choosePreferredLocale();
    const MetadataStore metadata = store();
    m_appUnreadable.clear();
    m_reviewUnreadable.clear();
    m_appValues = m_appOriginal = metadata.loadApp(&m_appUnreadable);
    m_reviewValues = m_reviewOriginal = metadata.loadReview(&m_reviewUnreadable);
    for (Table table : {Table::App, Table::Review}) {
        // removedNow() reports only a table that was once seen on disk, so a folder that never
        // existed is not taken for a removed one.
        m_onDisk[index(table)] = QFileInfo(folderOf(table)).isDir();
        m_removed[index(table)] = false;
    }
    // Comes after the other two tables because its textsReloaded() announces all three. It also
    // sets the on-disk state of the localized table, which the loop above leaves out.
    loadLocale();
    watch();
}

void MetadataEditorModel::loadLocale()
{
    readLocale();
    if (!m_selectedLocale.isEmpty()) {
        // The result of the last save belonged to texts that are no longer shown.
        m_justSaved = false;
        m_saveError.reset();
        m_saveNotes.clear();
    }
    Q_EMIT textsReloaded();
    Q_EMIT stateChanged();
    recheckTouched();
}

bool MetadataEditorModel::save(const QSet<QString> &overwrite)
{
    if (m_selectedLocale.isEmpty())
        return true;
    const MetadataStore metadata = store();
    QStringList notes;
    // What was removed outside is not written back field by field: the user decides first
    // (removedPlaces()), and until then its edits stay unsaved.
    const auto writes = [this](Table table) { return !removedNow(table); };
    try {
        if (writes(Table::Localized))
            notes += metadata.save(m_selectedLocale, m_values, m_original, overwrite);
        if (writes(Table::App))
            notes += metadata.saveApp(m_appValues, m_appOriginal, overwrite);
        if (writes(Table::Review))
            notes += metadata.saveReview(m_reviewValues, m_reviewOriginal, overwrite);
    } catch (const Error &error) {
        // Tables written before the failure stay written, so their notes are kept. Their originals
        // are not moved up here; merge() does that at the next followDisk(), when it finds the
        // edit in the file.
        m_saveError = QStringLiteral("Konnte nicht speichern: ") + error.message();
        m_saveNotes = notes;
        m_justSaved = false;
        Q_EMIT stateChanged();
        return false;
    }
    // The fastlane folder may exist only since this write, and followTable() asks for the anchor
    // through removedNow().
    noteFastlane();
    // What the files hold now is the new original: the edits just written, the outside
    // changes of untouched fields, and an edit that met a change made after the question
    // stays unsaved and marked.
    bool outside = false;
    // The call stands left of || so that every table is followed even after one reported a change.
    // The edits just written do not count: with original "A", shown "B" and file "B", merge() only
    // moves the original to "B" and reports nothing.
    for (Table table : {Table::Localized, Table::App, Table::Review})
        outside = followTable(table, nullptr) || outside;
    m_saveError.reset();
    m_saveNotes = notes;
    // Edits can remain after a successful save, in a table skipped as removed or in a field that
    // met an outside change.
    m_justSaved = !isDirty();
    Q_EMIT textsReloaded();
    Q_EMIT stateChanged();
    recheckTouched();
    if (outside)
        Q_EMIT followedOutsideChange();
    return true;
}

bool MetadataEditorModel::addLocale(const QString &code)
{
    if (m_project.fastlaneDirectory) {
        try {
            // Runs before any change to the list or selection, so a failure leaves both as they
            // were. Without a fastlane directory no folder is made, and the language exists only
            // in the model.
            LocaleScaffold::add(code, std::nullopt, *m_project.fastlaneDirectory);
        } catch (const Error &error) {
            m_saveError = QStringLiteral("Sprache anlegen fehlgeschlagen: ") + error.message();
            m_justSaved = false;
            Q_EMIT stateChanged();
            return false;
        }
    }
    if (!m_locales.contains(code)) {
        // Added at the end, where offeredLocales() also puts a pending language, so the picker
        // does not jump at the next followLocales().
        m_locales.append(code);
        Q_EMIT localesChanged();
    }
    // Without a folder of its own yet, the language stays in the picker until its first save.
    m_pendingLocale = code;
    if (code != m_selectedLocale) {
        m_selectedLocale = code;
        resetPrecheck();
        Q_EMIT selectedLocaleChanged();
    }
    // Reads even when the code was already selected; unsaved localized edits are replaced either
    // way.
    loadLocale();
    return true;
}

// ---- Precheck ----

int MetadataEditorModel::errorCount() const
{
    return countOf(m_findings, PrecheckSeverity::Error);
}

int MetadataEditorModel::warningCount() const
{
    return countOf(m_findings, PrecheckSeverity::Warning);
}

bool MetadataEditorModel::isOverLimit(const QString &key) const
{
    const std::optional<Table> table = tableOf(key);
    if (!table)
        return false;
    for (const MetadataField &field : fields(*table)) {
        // A maxLength of 0 means no limit, and a text of exactly the limit passes: with 30, length
        // 30 is fine and 31 is over. QString::size() would not do, as it counts UTF-16 units and
        // takes one emoji for two or more.
        if (field.key == key)
            return field.maxLength > 0 && userPerceivedLength(value(*table, key)) > field.maxLength;
    }
    return false;
}

// Counts untouched fields as well, unlike the findings, which exist only for checked ones.
int MetadataEditorModel::overLimitCount() const
{
    int count = 0;
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        for (const MetadataField &field : fields(table))
            count += isOverLimit(field.key) ? 1 : 0;
    }
    return count;
}

bool MetadataEditorModel::isPrecheckOk() const
{
    // Having no findings proves nothing before a check has run, hence the touched fields. One
    // touched field is enough.
    return !m_touched.isEmpty() && m_findings.isEmpty() && overLimitCount() == 0;
}

void MetadataEditorModel::resetPrecheck()
{
    if (m_touched.isEmpty() && m_findings.isEmpty())
        return;
    m_touched.clear();
    m_findings.clear();
    Q_EMIT findingsChanged();
}

// Returns whether the findings of this field changed and emits nothing, so that callers can check
// several fields and signal once.
bool MetadataEditorModel::check(const QString &key)
{
    const QList<PrecheckFinding> list = precheck(key, currentValue(key));
    // An empty list is removed, not stored: isPrecheckOk() relies on an empty m_findings meaning
    // that there are no findings.
    if (list.isEmpty())
        return m_findings.remove(key) > 0;
    auto it = m_findings.find(key);
    if (it != m_findings.end() && *it == list)
        return false;
    m_findings.insert(key, list);
    return true;
}

void MetadataEditorModel::checkLeftField(const QString &key)
{
    // Asked before the insert. The first touch has to signal even without findings, because it can
    // turn isPrecheckOk() from false to true.
    const bool newlyTouched = !m_touched.contains(key);
    m_touched.insert(key);
    if (check(key) || newlyTouched)
        Q_EMIT findingsChanged();
}

void MetadataEditorModel::recheckTouched()
{
    bool changed = false;
    for (const QString &key : std::as_const(m_touched))
        changed = check(key) || changed;
    if (changed)
        Q_EMIT findingsChanged();
}

void MetadataEditorModel::precheckAll()
{
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        for (const MetadataField &field : fields(table)) {
            // Marks every field as touched, so from now on recheckTouched() follows all of them
            // after each edit or reload.
            m_touched.insert(field.key);
            check(field.key);
        }
    }
    // The summary turns to "precheck ok" even when no finding changed.
    Q_EMIT findingsChanged();
}

} // namespace tsn
