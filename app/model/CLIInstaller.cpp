/*
 * Keeps a copy of a bundled command-line tool in the user's bin folder and reports what is there.
 * Both refresh() and install() hand a job to the one-thread pool with copies of the paths, so the
 * worker functions touch no member. Each job ends in a State value, which a continuation on this
 * object's thread stores through setState(). The search-path hint needs no file access and is
 * worked out on the object's own thread by updatePathHint(). Both setters compare first, so a
 * signal means a real change.
 */
#include "app/model/CLIInstaller.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrentRun>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tsn {

namespace fs = std::filesystem;

namespace {

using State = CLIInstaller::State;

// Nothing for what is not a readable file: opening a pipe would wait for a writer.
std::optional<QByteArray> sha256(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The device is read to its end block by block, so the tool is not held in memory whole. False
    // means the end was not reached, and the digest of a part must not pass for the file's.
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

// What is installed, compared with the bundle copy. Runs on the worker.
State inspect(const QString &bundleCopy, const QString &target)
{
    // Asked before the target: without a bundle copy there is nothing to compare with, so
    // NotBundled is the answer even when a tool is installed.
    if (!QFileInfo(bundleCopy).isFile())
        return State::notBundled();
    // This follows symbolic links, so a link whose destination is gone counts as nothing
    // installed.
    if (!QFileInfo::exists(target))
        return State::notInstalled();
    const std::optional<QByteArray> bundled = sha256(bundleCopy);
    const std::optional<QByteArray> installed = sha256(target);
    // Both digests must exist before they are dereferenced. A target that is a folder or cannot be
    // read therefore shows as installed but not up to date.
    return State::installed(bundled && installed && *bundled == *installed);
}

// Uses Qt's own file-name encoding, so that std::filesystem and QFile mean the same file for a
// name with non-ASCII letters.
fs::path nativePath(const QString &path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString systemMessage(const std::error_code &error) { return QString::fromLocal8Bit(error.message()); }

// Copies the tool into the bin folder under a temporary name and renames it over the
// target; nothing on success, else the message. Runs on the worker.
std::optional<QString> installTool(const QString &bundleCopy, const QString &binFolder, const QString &target)
{
    std::error_code error;
    // The return value is false also when the folder was already there, so only the error code
    // tells a failure.
    fs::create_directories(nativePath(binFolder), error);
    if (error)
        return QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2").arg(binFolder, systemMessage(error));

    // A pipe, socket or device there is not ours to replace (the rename below would); a
    // folder makes the rename itself fail.
    const fs::file_status existing = fs::symlink_status(nativePath(target), error);
    // With nothing at the target the status does not exist and a first installation goes on. A
    // link is judged as a link, not by what it points to.
    if (fs::exists(existing) && !fs::is_regular_file(existing) && !fs::is_symlink(existing)
        && !fs::is_directory(existing)) {
        return QStringLiteral("„%1“ ist keine Datei und wird nicht ersetzt: %2")
            .arg(target, systemMessage(std::make_error_code(std::errc::file_exists)));
    }

    // The temporary file lies in the target's folder because a rename does not work across file
    // systems. The UUID gives each attempt its own name, which matters since copy_file without
    // options refuses an existing destination.
    const QString temporary =
        binFolder + QStringLiteral("/.tessarin.tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The removal has its own error code and its result is dropped: the file may not exist yet,
    // and the caller needs the first failure, not this one.
    const auto fail = [&](const QString &message) {
        std::error_code ignored;
        fs::remove(nativePath(temporary), ignored);
        return std::optional<QString>(message);
    };
    if (!fs::copy_file(nativePath(bundleCopy), nativePath(temporary), error))
        return fail(QStringLiteral("„%1“ konnte nicht nach „%2“ kopiert werden: %3")
                        .arg(bundleCopy, binFolder, systemMessage(error)));
    // Sets mode 0755 whatever the bundle copy has. It comes before the rename, so the tool never
    // stands at the target without its execute bits.
    fs::permissions(nativePath(temporary),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                        | fs::perms::others_exec,
                    fs::perm_options::replace, error);
    if (error)
        return fail(QStringLiteral("Die Rechte von „%1“ konnten nicht gesetzt werden: %2")
                        .arg(temporary, systemMessage(error)));
    // If the target is a symbolic link, the link itself is replaced and the file it pointed to
    // stays as it was.
    fs::rename(nativePath(temporary), nativePath(target), error);
    if (error)
        return fail(QStringLiteral("„%1“ konnte nicht ersetzt werden: %2").arg(target, systemMessage(error)));
    return std::nullopt;
}

} // namespace

QString CLIInstaller::defaultBundleCopy()
{
    // cleanPath works on the text alone: "/opt/x/bin/../libexec/tessarin" becomes
    // "/opt/x/libexec/tessarin", whether or not it exists.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/tessarin"));
}

QString CLIInstaller::binFolder() { return QDir::homePath() + QStringLiteral("/.local/bin"); }

QString CLIInstaller::installLocation() { return binFolder() + QStringLiteral("/tessarin"); }

CLIInstaller::CLIInstaller(QString bundleCopy, QObject *parent) : QObject(parent), m_bundleCopy(std::move(bundleCopy))
{
    // One job at a time, in the order asked: an install and a refresh never interleave.
    m_worker.setMaxThreadCount(1);
}

QFuture<void> CLIInstaller::refresh()
{
    updatePathHint();
    return QtConcurrent::run(&m_worker, inspect, m_bundleCopy, installLocation()).then(this, [this](const State &state) {
        setState(state);
    });
}

QFuture<void> CLIInstaller::install()
{
    setState(State::checking());
    const QString bundleCopy = m_bundleCopy;
    const QString folder = binFolder();
    const QString target = installLocation();
    return QtConcurrent::run(&m_worker,
                             [bundleCopy, folder, target] {
                                 // Checked before installTool(), so that no bin folder is created
                                 // when there is no tool to put in it.
                                 if (!QFileInfo(bundleCopy).isFile())
                                     return State::notBundled();
                                 if (std::optional<QString> failure = installTool(bundleCopy, folder, target))
                                     return State::failed(*failure);
                                 // Reads both files again instead of assuming success, so upToDate
                                 // rests on the bytes now on disk.
                                 return inspect(bundleCopy, target);
                             })
        .then(this, [this](const State &state) {
            // After these two outcomes no new tool is in place and the hint stays as it was.
            // Otherwise it is renewed before setState(), so an observer of stateChanged() already
            // sees the matching hint.
            if (state.kind != State::Kind::Failed && state.kind != State::Kind::NotBundled)
                updatePathHint();
            setState(state);
        });
}

void CLIInstaller::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void CLIInstaller::updatePathHint()
{
    const QString folder = binFolder();
    const QString home = QDir::homePath();
    // Starts as "not on PATH" and is withdrawn by the first matching entry, so an empty or unset
    // PATH leaves the hint in place.
    std::optional<QString> hint = folder;
    const QStringList entries = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        // A shell may leave a quoted "~" unexpanded in PATH. For "~/.local/bin", mid(1) is
        // "/.local/bin", which is put behind the home folder; a form such as "~name/bin" is left
        // alone.
        const QString expanded =
            entry == QLatin1String("~") || entry.startsWith(QLatin1String("~/")) ? home + entry.mid(1) : entry;
        if (entry == folder || expanded == folder) {
            hint.reset();
            break;
        }
    }
    if (m_pathHint == hint)
        return;
    m_pathHint = hint;
    Q_EMIT pathHintChanged();
}

} // namespace tsn
