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

MetadataEditorModel::MetadataEditorModel(XcodeProject project, std::optional<AppPlatform> platform,
                                         QObject *parent)
    : QObject(parent), m_project(std::move(project)), m_platform(platform), m_watcher(new FolderWatcher(this))
{
    connect(m_watcher, &FolderWatcher::changed, this, &MetadataEditorModel::followDisk);
}

void MetadataEditorModel::setProject(const XcodeProject &project)
{
    const bool other = project.id != m_project.id;
    const QString folder = metadataFolder();
    m_project = project;
    if (other) {
        m_fastlaneSeen = false;
        resetPrecheck();
        load();
    } else if (metadataFolder() != folder) {
        // A rescan found the project's fastlane folder elsewhere: its texts, with the edits.
        watch();
        followDisk();
    }
}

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

QString MetadataEditorModel::writeAnchor() const
{
    return fastlaneWriteAnchor(m_project.fastlaneFolder(), m_fastlaneSeen);
}

void MetadataEditorModel::noteFastlane()
{
    if (QFileInfo(m_project.fastlaneFolder()).isDir())
        m_fastlaneSeen = true;
}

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
    return m_locales.value(0);
}

void MetadataEditorModel::setSelectedLocale(const QString &locale)
{
    if (locale == m_selectedLocale)
        return;
    m_selectedLocale = locale;
    resetPrecheck();
    Q_EMIT selectedLocaleChanged();
    loadLocale();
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
    const auto it = values.constFind(key);
    if (it != values.cend() && *it == text)
        return;
    values.insert(key, text);
    m_justSaved = false;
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

QString MetadataEditorModel::currentValue(const QString &key) const
{
    for (const MetadataValues *values : {&m_values, &m_appValues, &m_reviewValues}) {
        const auto it = values->constFind(key);
        if (it != values->cend())
            return *it;
    }
    return QString();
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
    m_changedOutside.clear();
    setLocales(listedLocales());
    choosePreferredLocale();
    const MetadataStore metadata = store();
    m_appUnreadable.clear();
    m_reviewUnreadable.clear();
    m_appValues = m_appOriginal = metadata.loadApp(&m_appUnreadable);
    m_reviewValues = m_reviewOriginal = metadata.loadReview(&m_reviewUnreadable);
    loadLocale();
    watch();
}

void MetadataEditorModel::loadLocale()
{
    m_unreadable.clear();
    for (const MetadataField &field : AppMetadata::localizedFields())
        m_changedOutside.remove(field.key);
    if (m_selectedLocale.isEmpty()) {
        m_values.clear();
        m_original.clear();
    } else {
        m_values = m_original = store().load(m_selectedLocale, &m_unreadable);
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
    try {
        notes += metadata.save(m_selectedLocale, m_values, m_original, overwrite);
        notes += metadata.saveApp(m_appValues, m_appOriginal, overwrite);
        notes += metadata.saveReview(m_reviewValues, m_reviewOriginal, overwrite);
    } catch (const Error &error) {
        m_saveError = QStringLiteral("Konnte nicht speichern: ") + error.message();
        m_saveNotes = notes;
        m_justSaved = false;
        Q_EMIT stateChanged();
        return false;
    }
    noteFastlane();
    // What the files hold now is the new original: the edits just written, the outside
    // changes of untouched fields, and an edit that met a change made after the question
    // stays unsaved and marked.
    bool outside = false;
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        UnreadableFields reasons;
        const MetadataValues disk = readDisk(table, &reasons);
        outside = merge(table, disk, reasons, nullptr) || outside;
    }
    m_saveError.reset();
    m_saveNotes = notes;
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
            LocaleScaffold::add(code, std::nullopt, *m_project.fastlaneDirectory);
        } catch (const Error &error) {
            m_saveError = QStringLiteral("Sprache anlegen fehlgeschlagen: ") + error.message();
            m_justSaved = false;
            Q_EMIT stateChanged();
            return false;
        }
    }
    if (!m_locales.contains(code)) {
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
    loadLocale();
    return true;
}

// ---- Other writers ----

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

bool MetadataEditorModel::followLocales()
{
    QStringList locales = listedLocales();
    if (m_pendingLocale && locales.contains(*m_pendingLocale))
        m_pendingLocale.reset();
    // The language being edited stays offered while it has edits, or was just added and
    // has no folder yet: its folder going away outside must not take the edits along.
    if (!m_selectedLocale.isEmpty() && !locales.contains(m_selectedLocale)
        && (hasLocaleEdits() || m_pendingLocale == m_selectedLocale))
        locales.append(m_selectedLocale);
    const bool listChanged = locales != m_locales;
    setLocales(locales);
    if (!choosePreferredLocale())
        return listChanged;
    m_unreadable.clear();
    for (const MetadataField &field : AppMetadata::localizedFields())
        m_changedOutside.remove(field.key);
    m_values = m_original = store().load(m_selectedLocale, &m_unreadable);
    return true;
}

bool MetadataEditorModel::followDisk()
{
    // A project folder renamed, deleted or unmounted is no project whose texts were all
    // deleted: what is shown stays, and a save says why it cannot write.
    if (!QFileInfo(writeAnchor()).isDir())
        return false;
    noteFastlane();
    bool changed = followLocales();
    bool marks = false;
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        UnreadableFields reasons;
        const MetadataValues disk = readDisk(table, &reasons);
        changed = merge(table, disk, reasons, &marks) || changed;
    }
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
        if (field.key == key)
            return field.maxLength > 0 && userPerceivedLength(value(*table, key)) > field.maxLength;
    }
    return false;
}

int MetadataEditorModel::overLimitCount() const
{
    return int(std::count_if(m_touched.cbegin(), m_touched.cend(),
                             [this](const QString &key) { return isOverLimit(key); }));
}

bool MetadataEditorModel::isPrecheckOk() const
{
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

bool MetadataEditorModel::check(const QString &key)
{
    const QList<PrecheckFinding> list = precheck(key, currentValue(key));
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
            m_touched.insert(field.key);
            check(field.key);
        }
    }
    // The summary turns to "precheck ok" even when no finding changed.
    Q_EMIT findingsChanged();
}

} // namespace tsn
