#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>
#include <optional>
#include <utility>

// Every file the system reads or writes goes through these routines. Reasons handed back
// in `error` are short German phrases ("Kein Speicherplatz mehr frei", "keine normale
// Datei"); the caller names the file and what failed, once. Any thread.
namespace tsn {

// The system's reason for `errorNumber` (an errno value) in German; the common cases (no
// space, no permission, read-only file system, a folder, not found) word it themselves,
// the rest give the system's text with the number.
QString systemErrorText(int errorNumber);

// What a file is read as. Each kind has its own size cap, so that a link to /dev/zero or a
// huge file in a cloned project ends with a message instead of exhausting memory.
enum class FileKind {
    StoreText,   // one store-text field
    Json,        // the system's own JSON files, configurations, manifests, settings
    RunRecord,   // one run-status record
    ProjectFile, // project.pbxproj, Fastfile
    Image,       // a screenshot, read whole or only its header
    Input,       // a file the user names on the command line: pipes and terminals too
    Other,
};

// The most bytes a file of that kind may hold.
constexpr qint64 maxFileBytes(FileKind kind)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    switch (kind) {
    case FileKind::StoreText:
    case FileKind::RunRecord:
        return mebibyte;
    case FileKind::Json:
    case FileKind::Input:
        return 16 * mebibyte;
    case FileKind::ProjectFile:
        return 64 * mebibyte;
    case FileKind::Image:
    case FileKind::Other:
        break;
    }
    return 256 * mebibyte;
}

// An open file that is safe to read: opened only after the path, links resolved, turned
// out to be a regular file (never a FIFO, device or folder, which could block or never
// end) no larger than its kind's cap; the check is repeated on the open handle. Input may
// also be a pipe or a terminal, read up to the cap. Move-only; closes on destruction.
class ReadableFile {
public:
    // Nothing when the file cannot be opened; `error` then holds the reason ("keine
    // normale Datei", "zu groß, mehr als 16 MiB" or the system's) and `missing` (when
    // given) says whether it simply does not exist.
    static std::optional<ReadableFile> open(const QString &path, FileKind kind, QString *error = nullptr,
                                            bool *missing = nullptr);
    // The same for the entry `name` (native bytes) of the folder open as `folderHandle`:
    // a scan that reads every file of a folder then resolves one name instead of a whole
    // path per file. `listedAsFile`: the folder's listing showed the entry as a regular
    // file (not a link), so it is looked at neither before nor after opening, and `size()`
    // is 0. For readers of a bounded prefix only (image headers): the entry is opened without
    // following a link and without blocking, so one that has become a folder, FIFO or link
    // since the listing fails the open or its reads.
    static std::optional<ReadableFile> openAt(int folderHandle, const char *name, FileKind kind,
                                              QString *error = nullptr, bool *missing = nullptr,
                                              bool listedAsFile = false);

    ReadableFile(ReadableFile &&other) noexcept;
    ReadableFile &operator=(ReadableFile &&other) noexcept;
    ReadableFile(const ReadableFile &) = delete;
    ReadableFile &operator=(const ReadableFile &) = delete;
    ~ReadableFile();

    int handle() const { return m_fd; }
    // Hands the open handle over to the caller, who closes it; the object is then empty.
    int release() { return std::exchange(m_fd, -1); }
    // Everything up to the kind's cap; nothing (and `error`) when reading failed or the
    // file holds more.
    std::optional<QByteArray> readAll(QString *error = nullptr);

private:
    ReadableFile(int fd, qint64 size, FileKind kind) : m_fd(fd), m_size(size), m_kind(kind) {}
    int m_fd = -1;
    qint64 m_size = 0; // as stat gave it; 0 for pipes
    FileKind m_kind = FileKind::Other;
};

// A file as read: its bytes, or that it does not exist, or why it could not be read.
struct FileRead {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Missing;
    QByteArray bytes;
    QString error; // the reason, when Failed

    bool ok() const { return status == Status::Read; }
};

FileRead readFileChecked(const QString &path, FileKind kind);

// The whole file, or nothing when it is missing, no regular file, too large for its kind
// or cannot be read; `error` then holds the reason.
std::optional<QByteArray> readFile(const QString &path, FileKind kind = FileKind::Other,
                                   QString *error = nullptr);

struct WriteOptions {
    // Given to the new file before its first byte, so that a secret is never readable by
    // others. Without it a replaced file keeps its permissions and a new one gets the
    // usual ones (0666 less the umask).
    std::optional<QFileDevice::Permissions> permissions;
    // When set, nothing is written unless the file, every link on its way resolved, lies
    // inside this folder: a link in a cloned project must not lead a write out of it. The
    // folder is also the write's anchor: when it is not there (any more), nothing is
    // written and the reason is anchorGoneReason(). A project folder that was renamed,
    // deleted or whose volume is not mounted must not come back as a fresh tree of folders
    // under its old name.
    QString insideFolder;

    static WriteOptions inside(const QString &folder) { return {std::nullopt, folder}; }
};

// Replaces `path` with `bytes`: written unbuffered to a temporary file beside it, synced,
// then renamed over it and the folder synced, so that the old file stays whole on any
// failure (no space, no permission …), no temporary file is left, and a power loss keeps
// the new name. A write that succeeded also removes the stale temporary files of earlier
// writers in that folder (removeStaleTemporaryFiles). A link at `path` is followed: its
// target is replaced. Returns false with the reason in `error` when anything failed.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         const WriteOptions &options = {});
inline bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                                QFileDevice::Permissions permissions)
{
    return writeFileAtomically(path, bytes, error, WriteOptions{permissions, {}});
}

// The first half of an atomic write, for callers that put several files in place together:
// writes `bytes` unbuffered and synced to a new hidden file beside `target` (".<name>.tsn-…",
// never taken for a file of the target's kind) and returns its path. Permissions as
// writeFileAtomically() gives them. Nothing, with the reason in `error`, when it failed; no
// file is then left.
std::optional<QString> writeTemporaryFile(const QString &target, const QByteArray &bytes, QString *error = nullptr,
                                          std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Removes the hidden temporary files of this system's writers (".<name>.tsn-…", as
// writeTemporaryFile() names them) directly in `folder` that were last written more than
// ten minutes before `now`: left behind by a writer that was killed. Younger ones may belong
// to a writer at work and stay, as does anything that is no regular file. Failures are
// ignored.
void removeStaleTemporaryFiles(const QString &folder, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Gives the file at `path` (a link's target) `time` as its modification time, without
// opening it. False when that failed.
bool setModificationTime(const QString &path, const QDateTime &time);

// Syncs the folder's entries (names) to the disk, after a rename or a new file in it.
// Failures are ignored: some file systems cannot sync a folder.
void syncFolder(const QString &folder);

// Whether `path` lies inside `folder` once every link is resolved, the part of either that
// does not exist yet taken as written. With `followLast` a link at `path` itself counts as
// its target (what a write replaces); without, as itself (what a removal removes).
bool isInsideFolder(const QString &path, const QString &folder, bool followLast = true);

// The reason for a path that leads out of `folder`.
QString outsideFolderReason(const QString &folder);

// Creates `path` and its missing parents; false with the reason in `error` when it fails,
// when something other than a folder is in the way, or when `insideFolder` is set and the
// folder would lie outside it. With `insideFolder` only folders below it are created: when
// it is not there (any more) nothing is created and the reason is anchorGoneReason().
bool createFolder(const QString &path, QString *error = nullptr, const QString &insideFolder = {});

// The reason a write or folder creation gives when the folder it is anchored at
// (`insideFolder`) is not there: a short German phrase, like the others in `error`.
QString anchorGoneReason();

// The anchor (WriteOptions::insideFolder, createFolder's `insideFolder`) of a write into a
// project's fastlane folder `fastlaneFolder`: the fastlane folder when it is there, or was
// there when the caller read what it is about to write over (`fastlaneWasThere`); else the
// project folder that holds it, in which the write then makes it. So a project without a
// fastlane folder gets one with its first write, while a fastlane folder that went away
// since, or a project folder that is gone, makes the write fail and creates nothing.
QString fastlaneWriteAnchor(const QString &fastlaneFolder, bool fastlaneWasThere = false);

// Whether the folder a project's files hang in is gone (renamed, deleted, not mounted):
// neither the fastlane folder `fastlaneFolder` nor the folder holding it is there. A
// project that merely has no fastlane folder (yet) is not gone. A view then keeps what it
// read last rather than show an empty project.
bool isProjectFolderGone(const QString &fastlaneFolder);
// The folders to watch (each alone) to see a project folder `projectFolder` or its fastlane
// folder renamed, deleted or unmounted, and coming back: the folders that hold them.
QStringList projectFolderHolders(const QString &projectFolder, const QString &fastlaneFolder);

// Removes the file (or link) at `path` unless it lies outside `insideFolder`; a missing
// file is no failure. False with the reason in `error` otherwise.
bool removeFile(const QString &path, const QString &insideFolder, QString *error = nullptr);

// Moves a file that exists but cannot be decoded out of the way before it would be
// overwritten: renames it to "<name>.unreadable-<UTC yyyyMMdd-HHmmss>" in its folder ("-2",
// "-3" … appended when that name is taken) and returns the new path; nothing, with the
// reason in `error`, when the rename failed. A link is moved as the link.
std::optional<QString> moveAside(const QString &path, QString *error = nullptr,
                                 const QDateTime &now = QDateTime::currentDateTimeUtc());

// What the user is told, once and where they work, after moveAside() put a file that could
// not be read or decoded out of the way: which file, why (`reason`, as the reader gave it)
// and the name it has now. One wording for every file the system keeps.
QString setAsideNotice(const QString &path, const QString &reason, const QString &newPath);

// Owner read and write only (0600).
constexpr QFileDevice::Permissions ownerOnlyFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder only its owner may list, enter and change (0700).
constexpr QFileDevice::Permissions ownerOnlyFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace tsn
