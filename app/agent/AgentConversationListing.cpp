/*
 * Builds the list of conversations stored for a project folder from transcript files on disk, then
 * marks those the agent reports as live. load() derives several spellings of the folder, the scan
 * stops at the first one that yields conversations, a shell command asks for live sessions, and
 * merge() joins both results by id. The disk decides what exists: a live session without a scanned
 * transcript is not added. Failures come back as empty values, so a broken step shortens or
 * plainens the list and does not stop the load.
 */
#include "app/agent/AgentConversationListing.h"

#include "app/agent/AgentLaunchCommand.h"
#include "app/runs/BlockingProcess.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tsn {

namespace {

constexpr qint64 titleReadLimit = 1'000'000;
const QString untitled = QStringLiteral("Unterhaltung");
const QString dataVolumePrefix = QStringLiteral("/System/Volumes/Data");

// Deliberately narrower than QChar::isLetterOrNumber(), which would also accept letters such as
// "ä".
bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// Up to `limit` bytes from the start of the file; nothing when it cannot be read.
std::optional<QByteArray> readHead(const QString &path, qint64 limit)
{
    std::optional<ReadableFile> file = ReadableFile::open(path, FileKind::Other);
    if (!file)
        return std::nullopt;
    QByteArray bytes(limit, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < limit) {
        // read() may deliver less than asked for, so the loop goes on until the limit or the end
        // of the file. A call interrupted by a signal is repeated and does not count as a failure.
        const ssize_t got = ::read(file->handle(), bytes.data() + filled, size_t(limit - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    // Cuts off the part of the buffer that was never filled; its bytes are uninitialised.
    bytes.truncate(filled);
    return bytes;
}

} // namespace

// Earlier than any real file date, so an undated transcript sorts to the end of a newest-first
// list.
QDateTime AgentConversation::distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

// The order matters, because the scan takes the first spelling that has conversations. On macOS
// "/tmp/x/" gives "/tmp/x" and, if the folder exists, "/private/tmp/x"; the cleaned form is then a
// duplicate and is dropped. For a missing folder canonicalFilePath() is empty and is dropped too.
QStringList AgentConversationListing::candidates(const QString &cwd)
{
    QStringList list;
    appendCandidate(cwd, list);
    appendCandidate(QFileInfo(cwd).canonicalFilePath(), list);
    appendCandidate(QDir::cleanPath(cwd), list);
    if (cwd.startsWith(dataVolumePrefix))
        appendCandidate(cwd.mid(dataVolumePrefix.size()), list);
    return list;
}

void AgentConversationListing::appendCandidate(const QString &path, QStringList &candidates)
{
    QString form = path;
    // The size test keeps the root folder: "/a//" becomes "/a", but "/" stays "/".
    while (form.size() > 1 && form.endsWith(QLatin1Char('/')))
        form.chop(1);
    if (!form.isEmpty() && !candidates.contains(form))
        candidates.append(form);
}

// Runs of dashes are not merged, so "/Users/me/.my app" becomes "-Users-me--my-app". Distinct
// paths can therefore share a folder name.
QString AgentConversationListing::projectFolderName(const QString &path)
{
    QString name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, path);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // A kept character must be a single UTF-16 unit. An "e" followed by a combining accent is
        // one grapheme of two units and becomes one dash, with the "e" lost as well.
        const bool keep = end - start == 1 && isAsciiAlphanumeric(path.at(start));
        name.append(keep ? path.at(start) : QLatin1Char('-'));
        start = end;
    }
    return name;
}

QString AgentConversationListing::transcriptRoot()
{
    return QDir::homePath() + QStringLiteral("/.claude/projects");
}

AgentConversationListing::Scan AgentConversationListing::scanTranscripts(const QStringList &candidates,
                                                                         const QString &root)
{
    Scan scan;
    for (const QString &candidate : candidates) {
        const QString folder = root + QLatin1Char('/') + projectFolderName(candidate);
        // Recorded before the folder is tested, so missing and unreadable folders are listed as
        // searched too.
        scan.triedDirs.append(folder);
        const QDir dir(folder);
        if (!dir.exists() || !dir.isReadable())
            continue;
        // Two lists in step: the conversation and the path at one index belong to the same file.
        QList<AgentConversation> found;
        QStringList paths;
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            const QString fileName = entry.fileName();
            if (!fileName.endsWith(QStringLiteral(".jsonl")))
                continue;
            AgentConversation conversation;
            // Six is the length of ".jsonl".
            conversation.id = fileName.chopped(6);
            // The id reaches the agent's command line: anything but a conversation id
            // could be taken for an option there.
            if (!AgentLaunchCommand::isConversationID(conversation.id))
                continue;
            const QDateTime modified = entry.lastModified();
            conversation.modified = modified.isValid() ? modified : AgentConversation::distantPast();
            found.append(conversation);
            paths.append(entry.filePath());
        }
        if (found.isEmpty())
            continue;
        // Each title costs a read of up to a megabyte; they are independent.
        const QStringList titles = QtConcurrent::blockingMapped(
            paths, [](const QString &path) { return transcriptTitle(path).value_or(untitled); });
        // blockingMapped() keeps the order of its input, so titles match by index. Sorting has to
        // wait until they are assigned.
        for (qsizetype i = 0; i < found.size(); ++i)
            found[i].title = titles.at(i);
        std::stable_sort(found.begin(), found.end(), [](const AgentConversation &a, const AgentConversation &b) {
            return a.modified > b.modified;
        });
        scan.resolvedDir = folder;
        scan.conversations = found;
        break;
    }
    return scan;
}

std::optional<QByteArray> AgentConversationListing::transcriptHead(const QString &path)
{
    std::optional<QByteArray> bytes = readHead(path, titleReadLimit);
    if (!bytes)
        return std::nullopt;
    // Only the check is wanted, not the text: decode into a buffer kept per thread.
    // Stateless: a multi-byte character cut at the end of the read counts as invalid.
    thread_local QList<QChar> buffer;
    buffer.resize(bytes->size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    decoder.appendToBuffer(buffer.data(), *bytes);
    // Such a transcript only loses its title: the scan still lists it, under the fallback name.
    if (decoder.hasError())
        return std::nullopt;
    return bytes;
}

std::optional<QString> AgentConversationListing::transcriptTitle(const QString &path)
{
    const std::optional<QByteArray> bytes = transcriptHead(path);
    if (!bytes)
        return std::nullopt;
    const QByteArrayView text(*bytes);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        // The last line may lack a newline or be cut by the read limit. A cut line does not parse
        // as JSON and is passed over below.
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        // Moved on before the checks, so that every "continue" below still makes progress.
        start = end + 1;
        // A cheap byte search spares most lines the JSON parse. It also matches a nested key or a
        // string value, so the top-level lookup below still decides.
        if (line.isEmpty() || line.indexOf(QByteArrayView("\"summary\"")) < 0)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
        if (!document.isObject())
            continue;
        const QJsonValue summary = document.object().value(QLatin1String("summary"));
        if (summary.isString() && !summary.toString().isEmpty())
            return summary.toString();
    }
    return std::nullopt;
}

QString AgentConversationListing::liveSessionsCommand(const QString &cwd)
{
    // A shell splits this line into words, so the folder is quoted to stay one argument even with
    // spaces in it.
    return QStringLiteral("claude agents --json --cwd ") + shellQuote(cwd);
}

// Blocks its thread while the shell runs, which is why load() calls it from a worker.
AgentConversationListing::LiveSessions AgentConversationListing::liveSessions(const QString &cwd,
                                                                              std::chrono::milliseconds deadline)
{
    BlockingProcess::Spec spec(deadline);
    const LoginShell shell = LoginShell::user();
    spec.program = shell.program;
    spec.arguments = shell.arguments(liveSessionsCommand(cwd));
    spec.keepStandardError = false;
    spec.stopGrace = std::chrono::milliseconds(500);
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    // Other ends, such as a passed deadline, still go to the parser. Output broken off in the
    // middle is not valid JSON and yields an empty table.
    if (result.end == BlockingProcess::End::FailedToStart)
        return {};
    return parseLiveSessions(result.standardOutput);
}

// Strict about the array, lenient about its objects: one element that is not an object discards
// the whole answer, while an object without a string "sessionId" is only skipped. A missing name
// or status becomes an empty string, and of two entries with the same id the later one wins.
AgentConversationListing::LiveSessions AgentConversationListing::parseLiveSessions(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    const QJsonArray array = document.array();
    LiveSessions live;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return {};
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QLatin1String("sessionId"));
        if (!id.isString())
            continue;
        live.insert(id.toString(), {object.value(QLatin1String("name")).toString(),
                                    object.value(QLatin1String("status")).toString()});
    }
    return live;
}

AgentConversationListing AgentConversationListing::merge(const Scan &scan, const LiveSessions &live)
{
    AgentConversationListing listing;
    listing.resolvedDir = scan.resolvedDir;
    listing.triedDirs = scan.triedDirs;
    listing.conversations = scan.conversations;
    for (AgentConversation &conversation : listing.conversations) {
        const auto it = live.constFind(conversation.id);
        if (it == live.cend())
            continue;
        conversation.isLive = true;
        conversation.status = it->second;
        // An unnamed live session keeps the title from its transcript.
        if (!it->first.isEmpty())
            conversation.title = it->first;
    }
    return listing;
}

QFuture<AgentConversationListing> AgentConversationListing::load(const QString &cwd,
                                                                 std::chrono::milliseconds liveDeadline)
{
    const QStringList paths = candidates(cwd);
    const QString root = transcriptRoot();
    // The application object serves as context, so the merge is delivered through its thread's
    // event loop. Blocking that thread on the returned future would deadlock.
    QObject *callerThread = QCoreApplication::instance();
    return QtConcurrent::run([paths, root] { return scanTranscripts(paths, root); })
        .then(QtFuture::Launch::Async,
              [cwd, liveDeadline](const Scan &scan) { return std::make_pair(scan, liveSessions(cwd, liveDeadline)); })
        .then(callerThread, [](const std::pair<Scan, LiveSessions> &found) { return merge(found.first, found.second); });
}

} // namespace tsn
