/*
 * Turns the project list and the status map into JSON text in the user defaults and back. Projects
 * are stored as an array and statuses as an object, under separate keys, so saving one leaves the
 * other alone. Both loads go through the same parsing helper and are all or nothing: a caller gets
 * every stored record or an empty result.
 */
#include "core/ProjectCache.h"

#include "core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tsn {

namespace {

// The JSON document stored under `key`; nothing when there is no entry or no JSON.
std::optional<QJsonDocument> storedDocument(const UserDefaults &defaults, const QString &key)
{
    const std::optional<QString> text = defaults.optionalString(key);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Broken JSON is reported like a missing entry, so the loads have one case to handle.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// `Document` is a QJsonArray or a QJsonObject; QJsonDocument can be built from either, so both
// saves share this.
template <typename Document>
void store(UserDefaults &defaults, const QString &key, const Document &value)
{
    defaults.setString(key, QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact)));
}

} // namespace

QList<XcodeProject> ProjectCache::loadProjects() const
{
    const std::optional<QJsonDocument> document = storedDocument(*m_defaults, projectsKey);
    // Valid JSON of the wrong outer kind, such as an object here, also counts as nothing stored.
    if (!document || !document->isArray())
        return {};
    QList<XcodeProject> projects;
    for (const QJsonValue &value : document->array()) {
        const std::optional<XcodeProject> project =
            value.isObject() ? xcodeProjectFromJson(value.toObject()) : std::nullopt;
        // Drops the records already decoded too: with three entries and a bad second one, the
        // result is empty, not one project.
        if (!project)
            return {};
        projects.append(*project);
    }
    return projects;
}

void ProjectCache::saveProjects(const QList<XcodeProject> &projects) const
{
    QJsonArray array;
    for (const XcodeProject &project : projects)
        array.append(toJson(project));
    store(*m_defaults, projectsKey, array);
}

QMap<QString, ASCAppStatus> ProjectCache::loadStatuses() const
{
    const std::optional<QJsonDocument> document = storedDocument(*m_defaults, statusesKey);
    if (!document || !document->isObject())
        return {};
    QMap<QString, ASCAppStatus> statuses;
    const QJsonObject object = document->object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<ASCAppStatus> status =
            it.value().isObject() ? ascAppStatusFromJson(it.value().toObject()) : std::nullopt;
        // As with projects, one bad status empties the whole result, so no caller sees a partial
        // map.
        if (!status)
            return {};
        statuses.insert(it.key(), *status);
    }
    return statuses;
}

void ProjectCache::saveStatuses(const QMap<QString, ASCAppStatus> &statuses) const
{
    QJsonObject object;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        object.insert(it.key(), toJson(it.value()));
    store(*m_defaults, statusesKey, object);
}

} // namespace tsn
