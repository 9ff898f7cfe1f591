/*
 * Turns transcript files on disk into a sorted conversation list for one project. The folder
 * candidates and the root are fixed on the calling thread; scan then walks the root on a worker,
 * has readSession parse the files in parallel, and keeps sessions with a valid id and a matching
 * folder. The functions share no state, so everything passes through arguments and return values.
 */
#include "app/agent/CodexConversationListing.h"

#include "app/agent/AgentLaunchCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tsn {

namespace {

// A line that isn't complete JSON, such as one cut off where the head ends, gives an empty object,
// so later lookups return empty text instead of failing.
QJsonObject objectOf(QByteArrayView line)
{
    return QJsonDocument::fromJson(line.toByteArray()).object();
}

} // namespace

QString CodexConversationListing::sessionsRoot() { return QDir::homePath() + QStringLiteral("/.codex/sessions"); }

std::optional<CodexConversationListing::Session> CodexConversationListing::readSession(const QString &path)
{
    const std::optional<QByteArray> bytes = AgentConversationListing::transcriptHead(path);
    if (!bytes)
        return std::nullopt;
    Session session;
    const QByteArrayView text(*bytes);
    // Stops at the first title, so the id and folder must come from a line before it.
    for (qsizetype start = 0; start < text.size() && !session.title;) {
        qsizetype end = text.indexOf('\n', start);
        // The last line may lack a newline; it then runs to the end of the text, and start moves
        // past the end and stops the loop.
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        // Only two kinds of line matter; the others are not parsed.
        if (session.id.isEmpty() && line.indexOf(QByteArrayView("\"session_meta\"")) >= 0) {
            const QJsonObject object = objectOf(line);
            // The text search also hits lines where the word is a key or another field's value;
            // only the parsed type decides.
            if (object.value(QLatin1String("type")).toString() != QLatin1String("session_meta"))
                continue;
            const QJsonObject payload = object.value(QLatin1String("payload")).toObject();
            session.id = payload.value(QLatin1String("id")).toString();
            session.cwd = payload.value(QLatin1String("cwd")).toString();
        } else if (line.indexOf(QByteArrayView("\"user_message\"")) >= 0) {
            const QJsonObject payload = objectOf(line).value(QLatin1String("payload")).toObject();
            if (payload.value(QLatin1String("type")).toString() != QLatin1String("user_message"))
                continue;
            const QString message = payload.value(QLatin1String("message")).toString().trimmed();
            // "Fix icon\nDetails" gives "Fix icon". A blank message leaves the title unset, so the
            // next user message is tried.
            if (!message.isEmpty())
                session.title = message.section(u'\n', 0, 0).trimmed();
        }
    }
    // A missing title is no reason to reject the file; scan puts a placeholder in its place.
    if (session.id.isEmpty() || session.cwd.isEmpty())
        return std::nullopt;
    return session;
}

AgentConversationListing CodexConversationListing::scan(const QStringList &candidates, const QString &root)
{
    AgentConversationListing listing;
    listing.triedDirs = {root};
    QStringList paths;
    QList<QDateTime> dates;
    QDirIterator files(root, {QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file = files.nextFileInfo();
        paths.append(file.filePath());
        const QDateTime modified = file.lastModified();
        // A file without a valid time still gets an entry, because dates and paths must stay
        // aligned by index.
        dates.append(modified.isValid() ? modified : AgentConversation::distantPast());
    }
    // Each file costs a read of up to a megabyte; they are independent.
    const QList<std::optional<Session>> sessions =
        QtConcurrent::blockingMapped(paths, [](const QString &path) { return readSession(path); });
    // blockingMapped keeps the input order, so result i belongs to dates.at(i).
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const std::optional<Session> &session = sessions.at(i);
        // The id reaches the agent's command line: anything but a conversation id could
        // be taken for an option there.
        if (!session || !AgentLaunchCommand::isConversationID(session->id))
            continue;
        QStringList folder;
        AgentConversationListing::appendCandidate(session->cwd, folder);
        if (folder.isEmpty() || !candidates.contains(folder.first()))
            continue;
        listing.conversations.append(
            {session->id, session->title.value_or(QStringLiteral("Unterhaltung")), dates.at(i), false, std::nullopt});
    }
    // Stable, so files with equal times keep the order of the directory walk.
    std::stable_sort(listing.conversations.begin(), listing.conversations.end(),
                     [](const AgentConversation &a, const AgentConversation &b) { return a.modified > b.modified; });
    if (!listing.conversations.isEmpty())
        listing.resolvedDir = root;
    return listing;
}

QFuture<AgentConversationListing> CodexConversationListing::load(const QString &cwd)
{
    const QStringList paths = AgentConversationListing::candidates(cwd);
    const QString root = sessionsRoot();
    // The pass-through continuation makes the returned future finish in the application object's
    // thread rather than on the worker.
    return QtConcurrent::run([paths, root] { return scan(paths, root); })
        .then(QCoreApplication::instance(), [](const AgentConversationListing &listing) { return listing; });
}

} // namespace tsn
