#include "app/agent/AgentResumeStore.h"

#include "core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tsn {

AgentResumeStore::AgentResumeStore(UserDefaults &defaults) : m_defaults(defaults)
{
    const QJsonValue stored = m_defaults.value(storageKey);
    if (stored.isString())
        m_records = decode(stored.toString()).value_or(Records());
    m_pending = m_records;
}

void AgentResumeStore::setSnapshots(const QList<AgentSessionSnapshot> &snapshots, const QString &projectID)
{
    if (snapshots.isEmpty())
        m_records.remove(projectID);
    else
        m_records.insert(projectID, snapshots);
    m_defaults.setString(storageKey, encode(m_records));
}

std::optional<AgentResumeStore::Records> AgentResumeStore::decode(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Records records;
    const QJsonObject projects = document.object();
    for (auto project = projects.begin(); project != projects.end(); ++project) {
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
    return QString::fromUtf8(QJsonDocument(projects).toJson(QJsonDocument::Compact));
}

} // namespace tsn
