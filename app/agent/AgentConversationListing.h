#pragma once
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace tsn {

// One stored conversation of a project folder.
struct AgentConversation {
    QString id;       // the transcript's base name; the agent takes it as an argument
    QString title;    // the live session's name, else the transcript's summary, else "Unterhaltung"
    QDateTime modified; // the transcript's modification date; distantPast() when unreadable
    bool isLive = false;
    std::optional<QString> status; // the live session's status ("" for none); nothing when not live

    static QDateTime distantPast();
    friend bool operator==(const AgentConversation &, const AgentConversation &) = default;
};

// The conversations the agent stored for one project folder, newest first, with the
// transcript folders that were looked at. Nothing is kept between loads: each load
// reads the agent's folders and asks the agent anew.
struct AgentConversationListing {
    QList<AgentConversation> conversations;
    std::optional<QString> resolvedDir; // set exactly when there are conversations; the last tried
    QStringList triedDirs;              // in the order tried, one per candidate path

    // Session id → (name, status), as the agent reports its live sessions.
    using LiveSessions = QHash<QString, std::pair<QString, QString>>;

    struct Scan {
        std::optional<QString> resolvedDir;
        QList<AgentConversation> conversations;
        QStringList triedDirs;
    };

    static constexpr std::chrono::milliseconds defaultLiveDeadline{5000};

    // Loads the listing of `cwd` (a plain path). Called on the GUI thread, where the
    // candidate paths and the merge run and the future finishes; the folder scan and
    // then the live query run on worker threads, one after the other.
    // Never fails: every problem only makes the result smaller.
    static QFuture<AgentConversationListing> load(const QString &cwd,
                                                  std::chrono::milliseconds liveDeadline = defaultLiveDeadline);

    // The candidate paths of `cwd`: itself, links resolved, cleaned, and without a leading
    // "/System/Volumes/Data".
    static QStringList candidates(const QString &cwd);
    // Appends `path` without trailing "/" unless that is empty or already listed.
    static void appendCandidate(const QString &path, QStringList &candidates);
    // The agent's transcript folder name of `path`: one "-" for every user-perceived
    // character that is not an ASCII letter or digit.
    static QString projectFolderName(const QString &path);
    // The transcript root: ".claude/projects" in the home folder.
    static QString transcriptRoot();
    // Reads the first candidate folder below `root` that holds transcripts.
    static Scan scanTranscripts(const QStringList &candidates, const QString &root);
    // The first 1,000,000 bytes of a transcript; nothing when they cannot be read or are
    // not valid UTF-8 as a whole.
    static std::optional<QByteArray> transcriptHead(const QString &path);
    // The first non-empty "summary" of the transcript's first 1,000,000 bytes; nothing
    // when there is none or those bytes are not valid UTF-8.
    static std::optional<QString> transcriptTitle(const QString &path);
    // The shell command line that asks the agent for its live sessions in `cwd`.
    static QString liveSessionsCommand(const QString &cwd);
    // Asks the agent through the user's shell (LoginShell), as the agent's terminal
    // starts it, blocking up to `deadline` (and a short grace to end it).
    static LiveSessions liveSessions(const QString &cwd, std::chrono::milliseconds deadline = defaultLiveDeadline);
    // The agent's answer read as a table; empty unless it is a JSON array of objects.
    static LiveSessions parseLiveSessions(const QByteArray &json);
    // `scan` with the live sessions marked, order unchanged.
    static AgentConversationListing merge(const Scan &scan, const LiveSessions &live);
};

} // namespace tsn
