/*
 * Keeps lists of session snapshots per project in the user defaults as one JSON text. Construction
 * decodes the stored text into m_pending and leaves m_records empty; setSnapshots() changes
 * m_records and save() encodes that map over the stored value. Since m_pending is not written
 * back, the first save replaces what was loaded.
 */
#include "app/agent/AgentResumeStore.h"

#include "core/UserDefaults.h"
#include "core/support/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tsn {

AgentResumeStore::AgentResumeStore(UserDefaults &defaults) : m_defaults(defaults)
{
    const QJsonValue stored = m_defaults.value(storageKey);
    // A missing value or one of another type leaves m_pending empty, and text that decode()
    // refuses ends the same way through value_or().
    if (stored.isString())
        m_pending = decode(stored.toString()).value_or(Records());
}

void AgentResumeStore::save() { m_defaults.setString(storageKey, encode(m_records)); }

void AgentResumeStore::setSnapshots(const QList<AgentSessionSnapshot> &snapshots, const QString &projectID)
{
    if (snapshots.isEmpty())
        m_records.remove(projectID);
    else
        m_records.insert(projectID, snapshots);
    save();
}

std::optional<AgentResumeStore::Records> AgentResumeStore::decode(const QString &text)
{
    const std::optional<QJsonObject> document = jsonObject(text.toUtf8());
    if (!document)
        return std::nullopt;
    Records records;
    const QJsonObject &projects = *document;
    for (auto project = projects.begin(); project != projects.end(); ++project) {
        // A member that is no array refuses the whole text, just as a bad snapshot does, so
        // callers get complete records or nothing.
        if (!project->isArray())
            return std::nullopt;
        QList<AgentSessionSnapshot> snapshots;
        for (const QJsonValue &entry : project->toArray()) {
            const std::optional<AgentSessionSnapshot> snapshot =
                entry.isObject() ? agentSessionSnapshotFromJson(entry.toObject()) : std::nullopt;
            if (!snapshot)
                return std::nullopt; // one bad snapshot spoils the whole value
            snapshots.append(*snapshot);
        }
        records.insert(project.key(), snapshots);
    }
    return records;
}

QString AgentResumeStore::encode(const Records &records)
{
    QJsonObject projects;
    for (auto project = records.begin(); project != records.end(); ++project) {
        QJsonArray snapshots;
        for (const AgentSessionSnapshot &snapshot : *project)
            snapshots.append(toJson(snapshot));
        projects.insert(project.key(), snapshots);
    }
    return QString::fromUtf8(jsonBytes(projects, JsonStyle::Compact));
}

} // namespace tsn
