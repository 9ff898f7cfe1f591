#pragma once
#include "app/agent/ProjectAgent.h"

#include <QMap>
#include <QString>
#include <optional>

namespace tsn {

class UserDefaults;

// The last agent conversation of each project, so that "resume the latest" finds it after
// a restart. Only Claude Code conversations are recorded; an entry of another agent found
// in the stored value stays and can be read.
//
// Stored under "agents.lastConversation.v1" as compact JSON text in a string value: an
// object from project id to an object from agent raw value to conversation id. A value of
// another type or text of another form counts as nothing recorded; it stays until the
// next write replaces it. Only ids of the form 8-4-4-4-12 hexadecimal digits are recorded
// or given out: an agent receives the id as an argument. GUI thread only; `defaults` must
// outlive the store.
class AgentConversationStore {
public:
    // Project id → agent raw value → conversation id.
    using Records = QMap<QString, QMap<QString, QString>>;

    static inline const QString storageKey = QStringLiteral("agents.lastConversation.v1");

    explicit AgentConversationStore(UserDefaults &defaults);

    const Records &records() const { return m_records; }
    // Nothing when the project or the agent has no entry, or the entry is no valid id.
    std::optional<QString> lastConversationID(const QString &projectID, ProjectAgent agent) const;
    // Makes `conversationID` the project's last one for `agent`, keeping the other agent's
    // entry, and writes all records, also when nothing changed. An id of another form is
    // ignored.
    void recordConversationID(const QString &conversationID, ProjectAgent agent, const QString &projectID);

    // The records in `text`; nothing when it is not a stored value of this form.
    static std::optional<Records> decode(const QString &text);
    // Compact JSON text of `records`.
    static QString encode(const Records &records);

private:
    UserDefaults &m_defaults;
    Records m_records;
};

} // namespace tsn
