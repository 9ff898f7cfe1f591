#pragma once
#include "app/agent/AgentConversationListing.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// The conversations Codex stored for one project folder, newest first, in the form the
// conversation picker shows. Codex keeps every conversation as a JSON Lines file below
// ".codex/sessions" in the home folder (in folders by date), whose "session_meta" line
// names the conversation's id and its working folder; a conversation belongs to the
// project when that folder is one of the project folder's candidate paths. Its title is
// the user's first message, its first line. Codex reports no live conversations, so none
// is marked live. Nothing is kept between loads.
struct CodexConversationListing {
    // What one file tells: the conversation's id, its working folder and its title.
    struct Session {
        QString id;
        QString cwd;
        std::optional<QString> title;
    };

    // Loads the listing of `cwd` (a plain path). Called on the GUI thread, where the
    // future finishes; the scan runs on a worker thread. Never fails: every problem only
    // makes the result smaller. Its only searched folder is sessionsRoot().
    static QFuture<AgentConversationListing> load(const QString &cwd);
    // ".codex/sessions" in the home folder.
    static QString sessionsRoot();
    // Reads every conversation file below `root` and keeps those of `candidates`.
    static AgentConversationListing scan(const QStringList &candidates, const QString &root);
    // The file's conversation; nothing when its first 1,000,000 bytes are unreadable or
    // not UTF-8, or name no conversation id and working folder.
    static std::optional<Session> readSession(const QString &path);
};

} // namespace tsn
