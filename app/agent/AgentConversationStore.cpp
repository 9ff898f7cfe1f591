/*
 * Keeps the conversation ids in a map that mirrors one JSON string in the user defaults. The
 * constructor decodes that string once; later reads use the map alone, and each accepted id
 * changes the map first and then writes all of it back. Ids are checked both when recorded and
 * when given out, because decoding takes any string as an id.
 */
#include "app/agent/AgentConversationStore.h"
#include "app/agent/AgentLaunchCommand.h"

#include "core/UserDefaults.h"
#include "core/support/Json.h"

#include <QJsonObject>

namespace tsn {

AgentConversationStore::AgentConversationStore(UserDefaults &defaults) : m_defaults(defaults)
{
    const QJsonValue stored = m_defaults.value(storageKey);
    if (stored.isString())
        m_records = decode(stored.toString()).value_or(Records());
}

std::optional<QString> AgentConversationStore::lastConversationID(const QString &projectID, ProjectAgent agent) const
{
    const auto project = m_records.constFind(projectID);
    if (project == m_records.cend())
        return std::nullopt;
    const auto entry = project->constFind(rawValue(agent));
    if (entry == project->cend() || !AgentLaunchCommand::isConversationID(*entry))
        return std::nullopt;
    return *entry;
}

void AgentConversationStore::recordConversationID(const QString &conversationID, ProjectAgent agent,
                                                  const QString &projectID)
{
    if (!AgentLaunchCommand::isConversationID(conversationID))
        return;
    // operator[] creates the project's inner map when it is missing, and insert() replaces an
    // earlier id of the same agent.
    m_records[projectID].insert(rawValue(agent), conversationID);
    m_defaults.setString(storageKey, encode(m_records));
}

std::optional<AgentConversationStore::Records> AgentConversationStore::decode(const QString &text)
{
    const std::optional<QJsonObject> document = jsonObject(text.toUtf8());
    if (!document)
        return std::nullopt;
    Records records;
    const QJsonObject &projects = *document;
    for (auto project = projects.begin(); project != projects.end(); ++project) {
        // One value of the wrong type rejects the whole text, not just its entry; the constructor
        // then starts with empty records.
        if (!project->isObject())
            return std::nullopt;
        QMap<QString, QString> agents;
        const QJsonObject entries = project->toObject();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            // The form of the id is not checked here: lastConversationID() does that.
            if (!entry->isString())
                return std::nullopt;
            agents.insert(entry.key(), entry->toString());
        }
        records.insert(project.key(), agents);
    }
    return records;
}

QString AgentConversationStore::encode(const Records &records)
{
    QJsonObject projects;
    for (auto project = records.begin(); project != records.end(); ++project) {
        QJsonObject agents;
        for (auto entry = project->begin(); entry != project->end(); ++entry)
            agents.insert(entry.key(), *entry);
        projects.insert(project.key(), agents);
    }
    return QString::fromUtf8(jsonBytes(projects, JsonStyle::Compact));
}

} // namespace tsn
