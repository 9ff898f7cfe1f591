#include "app/media/MetadataEditorModel.h"

#include "app/media/LibraryScan.h"
#include "core/AppStoreLocales.h"
#include "core/LocaleScaffold.h"
#include "core/support/Text.h"

#include <algorithm>

namespace tsn {

namespace {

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
    : QObject(parent), m_project(std::move(project)), m_platform(platform)
{
}

void MetadataEditorModel::setProject(const XcodeProject &project)
{
    const bool other = project.id != m_project.id;
    m_project = project;
    if (other) {
        resetPrecheck();
        load();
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

MetadataStore MetadataEditorModel::store() const
{
    const QString fastlane = m_project.fastlaneFolder();
    return MetadataStore(fastlane, PlatformDirs::subfolder(QStringLiteral("metadata"), m_platform, fastlane));
}

const QList<MetadataField> &MetadataEditorModel::fields(Table table)
{
    switch (table) {
    case Table::Localized:
        return AppMetadata::localizedFields();
    case Table::App:
        return AppMetadata::appFields();
    case Table::Review:
        break;
    }
    return AppMetadata::reviewFields();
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
    return const_cast<MetadataValues &>(std::as_const(*this).map(table));
}

const MetadataValues &MetadataEditorModel::map(Table table) const
{
    switch (table) {
    case Table::Localized:
        return m_values;
    case Table::App:
        return m_appValues;
    case Table::Review:
        break;
    }
    return m_reviewValues;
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
    Q_EMIT valueChanged(key);
    Q_EMIT stateChanged();
    recheckTouched();
}

std::optional<QString> MetadataEditorModel::unreadableReason(Table table, const QString &key) const
{
    const UnreadableFields &unreadable = table == Table::Localized ? m_unreadable
                                         : table == Table::App     ? m_appUnreadable
                                                                   : m_reviewUnreadable;
    const auto found = unreadable.constFind(key);
    return found != unreadable.cend() ? std::optional(*found) : std::nullopt;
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

void MetadataEditorModel::load()
{
    const MetadataStore metadata = store();
    QStringList locales = metadata.locales();
    if (locales.isEmpty()) {
        locales.append(preferredLocale(AppStoreLocales::all(), LibraryScan::currentLanguageCode())
                           .value_or(QStringLiteral("en-US")));
    }
    if (locales != m_locales) {
        m_locales = locales;
        Q_EMIT localesChanged();
    }
    if (m_selectedLocale.isEmpty() || !m_locales.contains(m_selectedLocale)) {
        m_selectedLocale = preferredLocale(m_locales, LibraryScan::currentLanguageCode()).value_or(m_locales.value(0));
        resetPrecheck();
        Q_EMIT selectedLocaleChanged();
    }
    m_appUnreadable.clear();
    m_reviewUnreadable.clear();
    m_appValues = m_appOriginal = metadata.loadApp(&m_appUnreadable);
    m_reviewValues = m_reviewOriginal = metadata.loadReview(&m_reviewUnreadable);
    loadLocale();
}

void MetadataEditorModel::loadLocale()
{
    m_unreadable.clear();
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

bool MetadataEditorModel::save()
{
    if (m_selectedLocale.isEmpty())
        return true;
    const MetadataStore metadata = store();
    QStringList notes;
    try {
        notes += metadata.save(m_selectedLocale, m_values, m_original);
        notes += metadata.saveApp(m_appValues, m_appOriginal);
        notes += metadata.saveReview(m_reviewValues, m_reviewOriginal);
    } catch (const Error &error) {
        m_saveError = QStringLiteral("Konnte nicht speichern: ") + error.message();
        m_saveNotes = notes;
        Q_EMIT stateChanged();
        return false;
    }
    // The files written were set aside first where they could not be read: what is there
    // now is the text just saved.
    const auto forgetWritten = [](UnreadableFields &unreadable, const MetadataValues &values,
                                  const MetadataValues &original) {
        unreadable.removeIf([&](const auto &entry) { return values.value(entry.key()) != original.value(entry.key()); });
    };
    forgetWritten(m_unreadable, m_values, m_original);
    forgetWritten(m_appUnreadable, m_appValues, m_appOriginal);
    forgetWritten(m_reviewUnreadable, m_reviewValues, m_reviewOriginal);
    m_original = m_values;
    m_appOriginal = m_appValues;
    m_reviewOriginal = m_reviewValues;
    m_saveError.reset();
    m_saveNotes = notes;
    m_justSaved = true;
    Q_EMIT stateChanged();
    return true;
}

bool MetadataEditorModel::addLocale(const QString &code)
{
    if (m_project.fastlaneDirectory) {
        try {
            LocaleScaffold::add(code, std::nullopt, *m_project.fastlaneDirectory);
        } catch (const Error &error) {
            m_saveError = QStringLiteral("Sprache anlegen fehlgeschlagen: ") + error.message();
            Q_EMIT stateChanged();
            return false;
        }
    }
    if (!m_locales.contains(code)) {
        m_locales.append(code);
        Q_EMIT localesChanged();
    }
    if (code != m_selectedLocale) {
        m_selectedLocale = code;
        resetPrecheck();
        Q_EMIT selectedLocaleChanged();
    }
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
