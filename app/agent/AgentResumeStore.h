#pragma once
#include "app/agent/AgentSessionSnapshot.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

namespace tsn {

class UserDefaults;

// The agent sessions of each project that ran in this run, as at the last refresh of its
// workspace, kept in the user defaults so that the project screen can offer to resume
// them after the next start: once per project and run, with the list found at start.
// Only this run's sessions are kept: a project whose workspace reported nothing since the
// start is not offered again at the next one, whatever the run before left.
//
// Stored under "agents.resumeSessions.v1" as compact JSON text in a string value: an
// object from project id to an array of snapshots in session order. A value of another
// type, text that is no such object, or one snapshot that does not decode counts as no
// saved sessions at all; the stored value stays until the next write replaces it.
// GUI thread only; `defaults` must outlive the store.
class AgentResumeStore {
public:
    using Records = QMap<QString, QList<AgentSessionSnapshot>>;

    static inline const QString storageKey = QStringLiteral("agents.resumeSessions.v1");

    // Loads the stored lists into pending(); records() start empty, nothing is prompted yet.
    explicit AgentResumeStore(UserDefaults &defaults);

    // The saved list per project, kept current during the run; empty at start.
    const Records &records() const { return m_records; }
    // The lists as loaded at start: what the resume question of this run offers. Never
    // changes after loading.
    const Records &pending() const { return m_pending; }
    // The projects already asked in this run; only grows, and is not stored.
    const QSet<QString> &prompted() const { return m_prompted; }
    void insertPrompted(const QString &projectID) { m_prompted.insert(projectID); }

    // Makes `snapshots` the project's saved list (an empty list removes the project's
    // entry) and writes all records, also when nothing changed.
    void setSnapshots(const QList<AgentSessionSnapshot> &snapshots, const QString &projectID);
    // Writes all records as they are: at quit, so that what the previous run left for
    // projects untouched in this one goes.
    void save();

    // The records in `text`; nothing when it is not a stored value of this form.
    static std::optional<Records> decode(const QString &text);
    // Compact JSON text of `records`.
    static QString encode(const Records &records);

private:
    UserDefaults &m_defaults;
    Records m_records;
    Records m_pending;
    QSet<QString> m_prompted;
};

} // namespace tsn
