/*
 * Tests the file, folder, lock, JSON and text helpers of the core support code against a real file
 * system. A test builds its own small tree in a temporary folder, calls a helper, and compares the
 * result, the German error text and what is left on disk. Table-driven tests take their rows from
 * the function of the same name ending in _data. The cases share no state, so they may run alone
 * or in another order. One test starts itself again as a child process, because its failure needs
 * a different environment or fewer privileges than the parent has.
 */
#include "core/support/FileBuffer.h"
#include "core/support/FileLock.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "core/support/PrivateFolder.h"
#include "core/support/Text.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace tsn;
using namespace tsn::test;

// Qt Test calls the private slots in the order declared here and runs a slot once per row if a
// matching _data slot exists. A new test has to be declared here, or it is not run. There are no
// fields and no init or cleanup slots: setup and cleanup belong to the single test.
class SupportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void atomicWriteReplacesWholeFile();
    void atomicWriteFailureKeepsOldFile_data();
    void atomicWriteFailureKeepsOldFile();
    void atomicWriteWithOwnerOnlyPermissions();
    void atomicWriteKeepsPermissionsAndFollowsLinks();
    void atomicWriteStaysInsideItsFolder();
    void insideFolder_data();
    void insideFolder();
    void writeAnchoredAtAGoneFolderCreatesNothing_data();
    void writeAnchoredAtAGoneFolderCreatesNothing();
    void readOnlyRegularFilesUpToTheirCap_data();
    void readOnlyRegularFilesUpToTheirCap();
    void moveAsideKeepsEveryBrokenFile();
    void staleTemporaryFilesOfKilledWritersGoOnTheNextWrite();
    void modificationTimeSetWithoutOpening();
    void removeFileStaysInsideItsFolder();
    void privateFolderOnlyWhenOurs();
    void systemErrorsInGerman_data();
    void systemErrorsInGerman();
    void lockIsExclusiveUntilReleased();
    void jsonSortedCompactAndPretty();
    void jsonDecodeReasonsInGerman_data();
    void jsonDecodeReasonsInGerman();
    void setAsideNoticeNamesFileReasonAndNewName();
    void shellQuote_data();
    void shellQuote();
    void shellQuoteSurvivesTheShell();
    void safeFileName_data();
    void safeFileName();
    void cleanName_data();
    void cleanName();
    void escapedControlCharacters();
    void oneLineExcerpt_data();
    void oneLineExcerpt();
    void trimmedSpacesAndTabs_data();
    void trimmedSpacesAndTabs();
    void naturalOrder();
};

// The second text is shorter than the first on purpose. Writing over the old bytes in place would
// leave the tail of "first version, longer" after "second", and the comparison would show it.
void SupportTest::atomicWriteReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFileAtomically(path, "first version, longer"));
    QVERIFY(writeFileAtomically(path, "second"));
    QCOMPARE(*readFile(path), QByteArray("second"));
    // Hidden entries are listed too, because the temporary files of the writer start with a dot
    // and would otherwise go unnoticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// The first column picks the way the write is made to fail, the second is the exact message
// expected. Two rows fill the disk by different means and must end in the same text.
void SupportTest::atomicWriteFailureKeepsOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full tmpfs") << "tmpfs" << "Kein Speicherplatz mehr frei";
    QTest::newRow("full disk, preloaded") << "preload" << "Kein Speicherplatz mehr frei";
    QTest::newRow("read-only file system") << "read-only" << "Das Dateisystem ist schreibgeschützt";
    QTest::newRow("folder without write permission") << "permission" << "Keine Berechtigung";
}

// A write that fails for any reason leaves the old file whole and no temporary file, and
// says why in German. The write runs in a child of this test: under the preloaded full
// disk, or without root's privileges, which ignore permissions.
void SupportTest::atomicWriteFailureKeepsOldFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    // The child runs this same function for the same row, but does only the failing write and
    // returns; the checks on the folder stay with the parent. A failed check here gives the child
    // a non-zero exit code, which the parent notices.
    if (isTestChild()) {
        QString error;
        QVERIFY(!writeFileAtomically(qEnvironmentVariable("TSN_TARGET"), "new and longer", &error));
        // The reason comes from the environment and not from the row, because the parent may have
        // replaced it after finding that it cannot mount.
        QCOMPARE(error, qEnvironmentVariable("TSN_REASON"));
        return;
    }
    // Declared first so that it is destroyed last: the full disk and the mount below have to be
    // gone before the temporary folder is deleted.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString path = folder + QStringLiteral("/a.txt");
    QVERIFY(QDir().mkpath(folder));
    // Undoes the mount on any way out of the test, as a failing QVERIFY returns at once. An empty
    // folder name means that nothing was mounted.
    struct Unmount {
        QString folder;
        ~Unmount()
        {
            if (!folder.isEmpty())
                unmount(folder);
        }
    } mounted;
    std::unique_ptr<FullDisk> full;
    QStringList prefix;
    // The old file has to be written before the folder stops taking writes, so the branches below
    // call this at different moments. A failing QVERIFY in here leaves only the lambda; the test
    // is marked as failed but runs on.
    const auto populate = [&] { QVERIFY(writeFileAtomically(path, "old")); };
    if (fault == QLatin1String("tmpfs") || fault == QLatin1String("preload")) {
        // The order matters: set up the limited disk on the folder, put the old file there, and
        // only then use up the space. Filled earlier, the disk would have no room for the old
        // file.
        full = std::make_unique<FullDisk>(fault == QLatin1String("tmpfs") ? FullDisk::Kind::Tmpfs
                                                                          : FullDisk::Kind::Preload,
                                          folder);
        populate();
        QVERIFY(full->fill());
    } else if (fault == QLatin1String("read-only") && mountReadOnlyTmpfs(folder, populate)) {
        // Set only after the mount succeeded, so the guard does not try to unmount a plain folder.
        // If the mount fails, the condition is false and the row goes on in the branch for missing
        // permissions.
        mounted.folder = folder;
    } else {
        // Without mounting, a read-only folder binds only a process without root's privileges.
        if (fault == QLatin1String("read-only")) {
            qInfo("Cannot mount here; the folder is made read-only instead.");
            // Taking away the write bits yields a permission error, not the one for a read-only
            // file system, so the expected text has to change with the method.
            reason = QStringLiteral("Keine Berechtigung");
        }
        populate();
        // The hex digits stand for owner, user, group and others, with 4 for read, 2 for write and
        // 1 for execute. So 0x5555 is r-xr-xr-x: the old file stays readable, but no new file can
        // be created beside it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
        prefix = unprivileged({});
    }
    // Only the full-disk rows bring an environment of their own; the others start from that of
    // this process. The two variables are added afterwards, so they reach the child in either
    // case.
    QProcessEnvironment environment = full ? full->environment() : QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TSN_TARGET"), path);
    environment.insert(QStringLiteral("TSN_REASON"), reason);
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    // The function name with the row's tag after a colon makes the child run just this one row.
    // Zero means that the write failed there with the expected message.
    QCOMPARE(runTestChild(QStringLiteral("atomicWriteFailureKeepsOldFile:") + row, environment, prefix), 0);

    QCOMPARE(*readFile(path), QByteArray("old"));
    // Hidden files are included so that a forgotten temporary file shows up. The file that takes
    // up the space is removed from the list first; in rows without one, removeAll changes nothing.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{"a.txt"});
    // Back to rwxr-xr-x, since the temporary folder can only be emptied if its subfolder is
    // writable again. The result is not checked: on a read-only mount the change cannot succeed.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
}

void SupportTest::atomicWriteWithOwnerOnlyPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFileAtomically(path, "pw", nullptr, ownerOnlyFilePermissions));
    // The "user" bits are left out because they describe what the calling process may do, not a
    // class of other accounts.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
    QVERIFY(!(QFile::permissions(path) & others));
    // A missing file gives an empty optional, not an empty byte array, so callers can tell it from
    // a file without content.
    QVERIFY(!readFile(dir.filePath(QStringLiteral("missing"))));
}

// A replaced file keeps its permissions; a link is followed and its target replaced.
void SupportTest::atomicWriteKeepsPermissionsAndFollowsLinks()
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("run.sh"));
    QVERIFY(writeFileAtomically(script, "old"));
    QVERIFY(QFile::setPermissions(script, QFileDevice::Permissions(0x7050))); // rwxr-x---
    QVERIFY(writeFileAtomically(script, "new"));
    // Owner, group and others; the "user" bits say what this process may do.
    QCOMPARE(QFile::permissions(script) & QFileDevice::Permissions(0x7077), QFileDevice::Permissions(0x7050));

    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
    QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("real/target.txt")), "old"));
    // The link target is relative and is resolved from the folder of the link, not from the
    // working directory of the test. It ends inside the temporary folder, which is why the write
    // below is allowed despite its limit.
    QVERIFY(QFile::link(QStringLiteral("real/target.txt"), dir.filePath(QStringLiteral("link.txt"))));
    QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("link.txt")), "through the link",
                                nullptr, WriteOptions::inside(dir.path())));
    // Renaming the new file over the link would turn the link into a regular file and leave the
    // target old. Both halves are checked: the link is still a link, and the target has the new
    // text.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.txt"))).isSymLink());
    QCOMPARE(*readFile(dir.filePath(QStringLiteral("real/target.txt"))), QByteArray("through the link"));
}

// With a folder to stay in, a link that leads out is not written through.
void SupportTest::atomicWriteStaysInsideItsFolder()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeFileAtomically(victim, "keep"));
    QVERIFY(QDir().mkpath(project));
    QVERIFY(QFile::link(victim, project + QStringLiteral("/name.txt")));
    QString error;
    // The path itself lies in the project; only its link target does not. Comparing the message as
    // well shows that the write was refused for that reason and did not fail by chance.
    QVERIFY(!writeFileAtomically(project + QStringLiteral("/name.txt"), "x", &error, WriteOptions::inside(project)));
    QCOMPARE(error, outsideFolderReason(project));
    QCOMPARE(*readFile(victim), QByteArray("keep"));
    // Here no link is involved: the path climbs out with "..". The JSON writer and the folder
    // creation have to respect the same limit as the plain write.
    QVERIFY(!writeJson(project + QStringLiteral("/../victim.txt"), QJsonObject{}, JsonStyle::Compact, &error,
                       WriteOptions::inside(project)));
    QVERIFY(!createFolder(project + QStringLiteral("/../elsewhere"), &error, project));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));
    QCOMPARE(*readFile(victim), QByteArray("keep"));
}

void SupportTest::insideFolder_data()
{
    QTest::addColumn<QString>("path"); // below the temporary folder
    // Tells whether a link in the last place of the path is resolved or judged as an entry of its
    // own folder. Writing needs the first, removing a link the second.
    QTest::addColumn<bool>("followLast");
    QTest::addColumn<bool>("inside");
    QTest::newRow("plain file") << "project/a.txt" << true << true;
    // Neither the file nor its parent folders exist, yet the answer has to be yes, because the
    // check is also made for things about to be created.
    QTest::newRow("not yet there") << "project/new/deeper/a.txt" << true << true;
    QTest::newRow("the folder itself") << "project" << true << true;
    QTest::newRow("climbs out") << "project/../outside/a.txt" << true << false;
    // "project-2" begins with the characters of "project". A plain prefix comparison without a
    // separator would wrongly count it as inside.
    QTest::newRow("sibling with the same prefix") << "project-2/a.txt" << true << false;
    QTest::newRow("link out, followed") << "project/out.txt" << true << false;
    QTest::newRow("link out, as itself") << "project/out.txt" << false << true;
    // Not following the last part does not help here: "linked" stands in the middle of the path,
    // and a link there is resolved in any case.
    QTest::newRow("linked folder out") << "project/linked/a.txt" << false << false;
    QTest::newRow("link that stays in") << "project/in.txt" << true << true;
    // Shortening the text first would give "project/a.txt", which is inside. On disk "linked"
    // leads to "outside", and going up from there lands beside the project, so the links must be
    // resolved before "..".
    QTest::newRow("up from a linked folder") << "project/linked/../a.txt" << true << false;
}

void SupportTest::insideFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, followLast);
    QFETCH(bool, inside);
    QTemporaryDir dir;
    for (const char *folder : {"project", "outside", "project-2"})
        QVERIFY(QDir().mkpath(dir.filePath(QLatin1String(folder))));
    // No file is ever created in these folders, so this link and "in.txt" below both dangle. The
    // check has to judge where they point even though nothing is there.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside/a.txt")), dir.filePath(QStringLiteral("project/out.txt"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("project/linked"))));
    QVERIFY(QFile::link(QStringLiteral("a.txt"), dir.filePath(QStringLiteral("project/in.txt"))));
    // The project reached through a link of its own counts as the project.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("project")), dir.filePath(QStringLiteral("alias"))));
    // The path goes through the real name and the folder through the alias, so comparing the two
    // as text could not find them related.
    QCOMPARE(isInsideFolder(dir.filePath(path), dir.filePath(QStringLiteral("alias")), followLast), inside);
}

void SupportTest::writeAnchoredAtAGoneFolderCreatesNothing_data()
{
    // Below the temporary folder: "Volume/projects" holds the project "App" with its
    // fastlane folder, and "workspace" links to "Volume/projects", as a projects folder on
    // another volume does. Each case changes the tree, then writes
    // "workspace/App/fastlane/metadata/de-DE/subtitle.txt" (a file, or its folder) anchored
    // as a store of the project's texts anchors it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fastlaneWasThere"); // the caller saw the fastlane folder earlier
    QTest::addColumn<bool>("written");
    for (const char *operation : {"file", "folder"}) {
        const auto row = [&](const char *name) -> QTestData & {
            // The tag ends with the operation, as in "nothing changed, folder"; the test reads
            // that ending back to decide what to do.
            return QTest::addRow("%s, %s", name, operation);
        };
        row("project folder renamed") << "rename App" << true << false;
        row("project folder deleted") << "delete App" << true << false;
        // The same change appears again further down with the flag turned off. A fastlane folder
        // that was seen and is gone must not be made anew, while one that was never there may be
        // created.
        row("fastlane folder deleted") << "delete fastlane" << true << false;
        row("volume not mounted, its mount point empty") << "empty projects" << true << false;
        row("volume not mounted, the link to it dangling") << "delete Volume" << true << false;
        row("language folder missing in the fastlane folder") << "delete de-DE" << true << true;
        row("project without a fastlane folder yet") << "delete fastlane" << false << true;
        // Without a known fastlane folder the project folder itself has to exist, so a deleted
        // project still stops the write.
        row("project folder deleted, no fastlane folder seen") << "delete App" << false << false;
        row("nothing changed") << "" << true << true;
    }
}

void SupportTest::writeAnchoredAtAGoneFolderCreatesNothing()
{
    QFETCH(QString, change);
    QFETCH(bool, fastlaneWasThere);
    QFETCH(bool, written);
    // Looks only at the end of the tag. Several row names contain "folder" earlier on, such as
    // "project folder renamed, file", so searching the whole tag would pick the wrong operation.
    const bool folderOnly = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("folder"));
    QTemporaryDir dir;
    const QString projects = dir.filePath("Volume/projects");
    QVERIFY(QDir().mkpath(projects + "/App/fastlane/metadata/de-DE"));
    QVERIFY(QFile::link(projects, dir.filePath("workspace")));
    if (change == "rename App")
        QVERIFY(QDir().rename(projects + "/App", projects + "/App 2"));
    else if (change == "delete App")
        QVERIFY(QDir(projects + "/App").removeRecursively());
    else if (change == "delete fastlane")
        QVERIFY(QDir(projects + "/App/fastlane").removeRecursively());
    else if (change == "empty projects")
        QVERIFY(QDir(projects + "/App").removeRecursively() && QDir(projects).isEmpty());
    else if (change == "delete Volume")
        QVERIFY(QDir(dir.filePath("Volume")).removeRecursively());
    else if (change == "delete de-DE")
        QVERIFY(QDir(projects + "/App/fastlane/metadata/de-DE").removeRecursively());
    // Taken after the change and before the first write, so a later comparison shows anything the
    // refused calls have created.
    const QStringList before = entriesBelow(dir.path());

    const QString fastlane = dir.filePath("workspace/App/fastlane");
    // The anchor is worked out after the tree has changed, from the path through the link. The
    // flag stands for what the caller remembers from before.
    const QString anchor = fastlaneWriteAnchor(fastlane, fastlaneWasThere);
    const QString folder = fastlane + "/metadata/de-DE";
    QString error;
    // In the file rows the folder comes first and the write runs only if that worked, so the error
    // belongs to the step that failed. In the folder rows the text file is never written.
    const bool done = folderOnly ? createFolder(folder, &error, anchor)
                                 : createFolder(folder, &error, anchor)
            && writeFileAtomically(folder + "/subtitle.txt", "Neu\n", &error, WriteOptions::inside(anchor));
    QCOMPARE(done, written);
    if (!written) {
        QCOMPARE(error, anchorGoneReason());
        QCOMPARE(entriesBelow(dir.path()), before);
        // The write alone, past a folder made before the anchor went, says the same.
        QVERIFY(!writeFileAtomically(folder + "/subtitle.txt", "Neu\n", &error, WriteOptions::inside(anchor)));
        QCOMPARE(error, anchorGoneReason());
        // Aims at a folder that no row has created, so an anchor ignored here would show up as a
        // new "tessarinstudio" folder in the listing below.
        QVERIFY(!writeJson(fastlane + "/tessarinstudio/x.json", QJsonObject{}, JsonStyle::Pretty, &error,
                           WriteOptions::inside(anchor)));
        QCOMPARE(entriesBelow(dir.path()), before);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Checked through the real path and not through "workspace", which shows that the result
    // arrived in the tree behind the link.
    QVERIFY(QFileInfo(projects + "/App/fastlane/metadata/de-DE").isDir());
    QCOMPARE(fileContents(projects + "/App/fastlane/metadata/de-DE/subtitle.txt"),
             folderOnly ? QByteArray("<missing>") : QByteArray("Neu\n"));
}

void SupportTest::readOnlyRegularFilesUpToTheirCap_data()
{
    QTest::addColumn<QString>("kind"); // what lies at the path
    QTest::addColumn<FileKind>("fileKind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // The status travels through the table as a plain number and is compared as one. An empty
    // error text stands for a successful read.
    const int read = int(FileRead::Status::Read), missing = int(FileRead::Status::Missing),
              failed = int(FileRead::Status::Failed);
    QTest::newRow("regular file") << "file" << FileKind::Json << read << "";
    QTest::newRow("missing") << "missing" << FileKind::Json << missing << "Datei oder Ordner nicht gefunden";
    QTest::newRow("dangling link") << "dangling" << FileKind::Json << missing << "Datei oder Ordner nicht gefunden";
    QTest::newRow("folder") << "folder" << FileKind::Json << failed << "Das ist ein Ordner";
    QTest::newRow("FIFO") << "fifo" << FileKind::ProjectFile << failed << "keine normale Datei";
    QTest::newRow("link to /dev/zero") << "zero" << FileKind::StoreText << failed << "keine normale Datei";
    // The same file serves this row and the next: one byte too long as a store text, but well
    // within the limit for JSON. The cap therefore depends on the kind passed in, not on the file.
    QTest::newRow("over the store-text cap") << "big" << FileKind::StoreText << failed << "zu groß, mehr als 1 MiB";
    QTest::newRow("within the JSON cap") << "big" << FileKind::Json << read << "";
    // This kind also accepts a device, unlike the store text above. Since /dev/zero has no end and
    // reports no useful size, the cap must be enforced while reading.
    QTest::newRow("input: /dev/zero up to its cap") << "zero" << FileKind::Input << failed
                                                     << "zu groß, mehr als 16 MiB";
}

// Only regular files are read, each kind up to its cap: a FIFO would block the reader and
// a link to /dev/zero never end.
void SupportTest::readOnlyRegularFilesUpToTheirCap()
{
    QFETCH(QString, kind);
    QFETCH(FileKind, fileKind);
    QFETCH(int, status);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x"));
    QByteArray bytes = "content";
    if (kind == QLatin1String("file")) {
        QVERIFY(writeFileAtomically(path, bytes));
    } else if (kind == QLatin1String("big")) {
        // One byte over the cap, the smallest size that has to be refused: with 1 MiB that is
        // 1,048,577 bytes.
        bytes = QByteArray(maxFileBytes(FileKind::StoreText) + 1, 'x');
        QVERIFY(writeFileAtomically(path, bytes));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    // The kind "missing" matches no branch above, so nothing lies at the path. The three ways of
    // reading are now tried on the same path and must agree on success and on the message.
    const FileRead result = readFileChecked(path, fileKind);
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.error, error);
    if (result.ok())
        QCOMPARE(result.bytes, bytes);
    QString readError;
    QCOMPARE(readFile(path, fileKind, &readError).has_value(), result.ok());
    QCOMPARE(readError, error);

    // Into a reused buffer that held a longer file: the same verdict, and exactly the
    // file's bytes or nothing.
    QByteArray buffer(int(maxFileBytes(FileKind::StoreText)) + 4096, 'y');
    QString intoError;
    QCOMPARE(readFileInto(path, buffer, fileKind, &intoError), result.ok());
    QCOMPARE(intoError, error);
    // After a failure the buffer has to be empty, so a caller who overlooks the result does not
    // work with the content of the previous file.
    QCOMPARE(buffer, result.ok() ? bytes : QByteArray());
}

// A broken file is renamed out of the way with the time in its name, never over an earlier
// one; a link is moved as the link.
void SupportTest::moveAsideKeepsEveryBrokenFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload-selection.json"));
    // A fixed time is passed in, so the new names can be compared literally: 2026-02-03 04:05:06
    // becomes "20260203-040506".
    const QDateTime now(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC);
    QVERIFY(writeFileAtomically(path, "{broken"));
    QCOMPARE(moveAside(path, nullptr, now), std::optional(path + QStringLiteral(".unreadable-20260203-040506")));
    QVERIFY(writeFileAtomically(path, "{broken again"));
    // The same moment given in local time. The name has to be formed in UTC in any time zone, so
    // it collides with the first one and gets "-2".
    QCOMPARE(moveAside(path, nullptr, now.toLocalTime()),
             std::optional(path + QStringLiteral(".unreadable-20260203-040506-2")));
    QCOMPARE(*readFile(path + QStringLiteral(".unreadable-20260203-040506")), QByteArray("{broken"));
    QCOMPARE(*readFile(path + QStringLiteral(".unreadable-20260203-040506-2")), QByteArray("{broken again"));
    QVERIFY(!QFileInfo::exists(path));

    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    // Moving must not open the file: this target never ends. The new name is not compared, only
    // that the link itself was moved and is still a link.
    const std::optional<QString> link = moveAside(path, nullptr, now);
    QVERIFY(link && QFileInfo(*link).isSymLink());

    QString error;
    // With nothing to move the result is empty and the error says why; no name is made up for a
    // file that is not there.
    QCOMPARE(moveAside(dir.filePath(QStringLiteral("missing.json")), &error, now), std::nullopt);
    QCOMPARE(error, QStringLiteral("Datei oder Ordner nicht gefunden"));
}

// A writer killed between its first byte and its rename leaves ".<name>.tsn-…" behind: the
// next write in that folder removes it once it is older than a few minutes, and only it.
void SupportTest::staleTemporaryFilesOfKilledWritersGoOnTheNextWrite()
{
    QTemporaryDir dir;
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-15 * 60);
    // Creates a file and then sets its age, in that order, since writing gives it the current
    // time. These calls are writes in the same folder themselves, so the test checks only what is
    // left at the end, not which write removed it.
    const auto file = [&](const char *name, const QDateTime &modified) {
        const QString path = dir.filePath(QLatin1String(name));
        QVERIFY(writeFileAtomically(path, "x"));
        QVERIFY(setModificationTime(path, modified));
    };
    file(".name.txt.tsn-1a2b3c", old);                            // a killed writer's
    file(".shots.json.tsn-zz9", old);                             // another one
    file(".name.txt.tsn-4d5e6f", QDateTime::currentDateTimeUtc()); // a writer at work
    file(".name.txt.tsn-UPPER", old);                             // not our pattern
    file("name.txt.tsn-1a2b3c", old);                             // not hidden
    file(".name.txt.tsn-", old);                                  // no random part
    file(".keep", old);
    // This name and the folder's below fit the pattern, but neither belongs to a regular file, and
    // both have to stay.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral(".keep")), dir.filePath(QStringLiteral(".link.tsn-abc"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral(".folder.tsn-abc"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    const QString inSub = dir.filePath(QStringLiteral("sub/.name.txt.tsn-abc"));
    QVERIFY(writeFileAtomically(inSub, "x"));
    QVERIFY(setModificationTime(inSub, old));

    QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("name.txt")), "new"));
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorted by character code, so the expected list does not depend on the locale: "." comes
    // before letters, digits before capitals.
    left.sort();
    QCOMPARE(left, (QStringList{".folder.tsn-abc", ".keep", ".link.tsn-abc", ".name.txt.tsn-", ".name.txt.tsn-4d5e6f",
                                ".name.txt.tsn-UPPER", "name.txt", "name.txt.tsn-1a2b3c", "sub"}));
    QVERIFY(QFileInfo::exists(inSub)); // another folder: its own next write
}

void SupportTest::modificationTimeSetWithoutOpening()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    QVERIFY(writeFileAtomically(path, "a"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner)); // not writable: a write open would fail
    // The 250 milliseconds make sure that the time is not cut to whole seconds on its way to the
    // file.
    const QDateTime when(QDate(2020, 5, 6), QTime(7, 8, 9, 250), Qt::UTC);
    QVERIFY(setModificationTime(path, when));
    QCOMPARE(QFileInfo(path).lastModified().toUTC(), when);
    QVERIFY(!setModificationTime(dir.filePath(QStringLiteral("missing")), when));
}

void SupportTest::removeFileStaysInsideItsFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("project"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
    QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("outside/a.png")), "a"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("project/de-DE"))));
    QString error;
    // The path reads as if it lay in the project, but "de-DE" is a link to the outside. Parent
    // folders are resolved before removing, so a file elsewhere is not deleted by way of the link.
    QVERIFY(!removeFile(dir.filePath(QStringLiteral("project/de-DE/a.png")), dir.filePath(QStringLiteral("project")),
                        &error));
    QCOMPARE(error, outsideFolderReason(dir.filePath(QStringLiteral("project"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("outside/a.png"))));
    // The link itself lies inside: removing it leaves what it points to.
    QVERIFY(removeFile(dir.filePath(QStringLiteral("project/de-DE")), dir.filePath(QStringLiteral("project")), &error));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("outside/a.png"))));
    // A file that is already gone counts as removed, so callers need not check for it first.
    QVERIFY(removeFile(dir.filePath(QStringLiteral("project/gone.png")), dir.filePath(QStringLiteral("project"))));
}

void SupportTest::systemErrorsInGerman_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("no space") << ENOSPC << "Kein Speicherplatz mehr frei";
    // An exhausted quota is a different error number, but means the same to the user and shares
    // the text.
    QTest::newRow("quota") << EDQUOT << "Kein Speicherplatz mehr frei";
    QTest::newRow("permission") << EACCES << "Keine Berechtigung";
    QTest::newRow("read-only") << EROFS << "Das Dateisystem ist schreibgeschützt";
    QTest::newRow("folder") << EISDIR << "Das ist ein Ordner";
    QTest::newRow("not found") << ENOENT << "Datei oder Ordner nicht gefunden";
    // Numbers without a German text fall back to the number and the description of the system. The
    // expected text calls strerror too, as its wording differs between systems.
    QTest::newRow("other, with its number") << EXDEV << QString("Systemfehler %1 (%2)").arg(EXDEV).arg(strerror(EXDEV));
}

void SupportTest::systemErrorsInGerman()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(systemErrorText(number), text);
}

// A second holder waits and gives up with a message; once released, the lock is free.
void SupportTest::lockIsExclusiveUntilReleased()
{
    QTemporaryDir dir;
    // The folder of the lock file does not exist yet, so taking the lock has to create it.
    const QString path = dir.filePath(QStringLiteral("tessarinstudio/upload-selection.lock"));
    std::unique_ptr<FileLock> first = FileLock::acquire(path, std::chrono::milliseconds(100));
    QVERIFY(first);
    QString error;
    // Both attempts come from the same process, so the lock has to hold between two objects and
    // not only between two programs. After 100 milliseconds without success the result is null.
    QVERIFY(!FileLock::acquire(path, std::chrono::milliseconds(100), &error));
    QCOMPARE(error, QStringLiteral("Sperre „%1“ ließ sich nicht setzen: ein anderer Vorgang hält sie noch; bitte "
                                   "gleich noch einmal versuchen")
                        .arg(path));
    // Destroying the object releases the lock; there is no separate call for it here. The lock
    // taken next is not kept and is free again at the end of its statement.
    first.reset();
    QVERIFY(FileLock::acquire(path, std::chrono::milliseconds(100)));
    // With a folder given as the last argument, a lock file outside it is refused, like writes and
    // removals elsewhere.
    QVERIFY(!FileLock::acquire(dir.filePath(QStringLiteral("../elsewhere.lock")), std::chrono::milliseconds(100),
                               &error, dir.path()));
}

void SupportTest::jsonDecodeReasonsInGerman_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Positions count from 1. The text has 8 characters and ends too early, so the error is at 9,
    // just past the end; in the next row the stray "x" is the fourth character.
    QTest::newRow("cut off") << QByteArray("{\"a\": {}") << QStringLiteral("kein gültiges JSON: Objekt nicht abgeschlossen bei Zeichen 9");
    QTest::newRow("garbage") << QByteArray("{} x") << QStringLiteral("kein gültiges JSON: weiterer Text nach dem Ende bei Zeichen 4");
    // Valid JSON, but not an object, so the reason names no position.
    QTest::newRow("array") << QByteArray("[1]") << QStringLiteral("kein JSON-Objekt");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("kein gültiges JSON: ungültiger Wert bei Zeichen 1");
}

void SupportTest::jsonDecodeReasonsInGerman()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QString said;
    QVERIFY(!jsonObject(bytes, &said));
    QCOMPARE(said, reason);
    // Emptied first, so the check below shows that a successful call leaves the text alone.
    said.clear();
    QVERIFY(jsonObject("{\"a\":1}", &said));
    QVERIFY(said.isEmpty());
}

void SupportTest::setAsideNoticeNamesFileReasonAndNewName()
{
    // The full path is split into file name and folder, while the new path is shortened to its
    // name, as the file stays in the same folder. Only text is built; these paths need not exist.
    QCOMPARE(setAsideNotice(QStringLiteral("/p/fastlane/tessarinstudio/marketing.json"), QStringLiteral("kein JSON-Objekt"),
                            QStringLiteral("/p/fastlane/tessarinstudio/marketing.json.unreadable-20261217-080000")),
             QStringLiteral("„marketing.json“ in „/p/fastlane/tessarinstudio“ war nicht lesbar (kein JSON-Objekt) und "
                            "wurde in „marketing.json.unreadable-20261217-080000“ umbenannt."));
}

void SupportTest::jsonSortedCompactAndPretty()
{
    QJsonObject o{{"b", 1}, {"a", QJsonObject{{"z", true}, {"y", "x/y"}}}};
    // Keys come out sorted at both levels although "b" and "z" were given first, and the slash
    // stays unescaped. Files with the same content thus have the same bytes.
    QCOMPARE(jsonBytes(o, JsonStyle::Compact), QByteArray("{\"a\":{\"y\":\"x/y\",\"z\":true},\"b\":1}"));
    const QByteArray pretty = jsonBytes(o, JsonStyle::Pretty);
    QVERIFY(pretty.contains('\n'));
    // The exact layout of the pretty form is left open: it must have line breaks and read back as
    // the same object.
    QCOMPARE(QJsonDocument::fromJson(pretty).object(), o);
    // A single string is allowed as the whole value, with its quote escaped. QJsonDocument by
    // itself holds only an object or an array.
    QCOMPARE(jsonBytes(QJsonValue(QStringLiteral("a\"b")), JsonStyle::Compact), QByteArray("\"a\\\"b\""));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.json"));
    QVERIFY(writeJson(path, QJsonArray{1, 2}, JsonStyle::Compact));
    QCOMPARE(*readFile(path), QByteArray("[1,2]"));
}

void SupportTest::shellQuote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "abc" << "'abc'";
    // An empty text still has to become two quotes, or the argument would vanish from the command
    // line.
    QTest::newRow("empty") << "" << "''";
    // Inside single quotes the shell knows no escape. The quoting therefore ends, adds an escaped
    // quote and starts again: 'it' then \' then 's'.
    QTest::newRow("single quote") << "it's" << "'it'\\''s'";
    QTest::newRow("dollar and space") << "$HOME x" << "'$HOME x'";
}

void SupportTest::shellQuote()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    // The namespace is needed here: inside the class the plain name means the test slot and hides
    // the function under test. The same holds for the other calls written with tsn::.
    QCOMPARE(tsn::shellQuote(text), quoted);
}

void SupportTest::shellQuoteSurvivesTheShell()
{
    // Holds both kinds of quotes, command substitutions, separators and a line break. If the
    // quoting failed anywhere, the shell would expand or split the text instead of passing it on
    // as one argument.
    const QString nasty = QStringLiteral("a'b\"c $(touch /tmp/x) `id` \\ ; | & \n end");
    QProcess sh;
    // With %s printf prints its argument as it is, without reading backslashes or adding a line
    // break, so the output can be compared directly.
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + tsn::shellQuote(nasty)});
    QVERIFY(sh.waitForFinished());
    QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), nasty);
}

void SupportTest::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "de-DE" << true;
    // Only the whole names "." and ".." have a special meaning; two dots within a longer name are
    // harmless.
    QTest::newRow("dots inside") << "a..b.png" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent path") << "../x" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    // Built from parts, because a string literal would be read only up to the NUL. System calls
    // stop there as well, so this name would end up as "a".
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
}

void SupportTest::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeFileName(name), safe);
}

void SupportTest::cleanName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("clean");
    QTest::newRow("locale") << "de-DE" << true;
    QTest::newRow("inner blank") << "my shots" << true;
    // A clean name has to be a safe file name first; the rows after this one add blanks at the
    // ends and control characters.
    QTest::newRow("unsafe") << "../de-DE" << false;
    QTest::newRow("trailing blank") << "de-DE " << false;
    QTest::newRow("leading tab") << "\tde-DE" << false;
    QTest::newRow("line feed") << "de\nDE" << false;
    QTest::newRow("escape") << "de\x1b" << false;
    // Appended as a QChar because the byte 0x85 alone is not valid UTF-8 and would not arrive as
    // this character.
    QTest::newRow("C1 control") << QString("de") + QChar(0x85) << false;
    QTest::newRow("line separator") << QString("de") + QChar(0x2028) + "x" << false;
    QTest::newRow("non-ASCII letters") << "zh-Hans-Ü" << true;
}

void SupportTest::cleanName()
{
    QFETCH(QString, name);
    QFETCH(bool, clean);
    QCOMPARE(isCleanName(name), clean);
}

void SupportTest::escapedControlCharacters()
{
    QCOMPARE(tsn::escapedControlCharacters("plain ü"), QStringLiteral("plain ü"));
    // Line feed, tab and carriage return get their short forms, other small codes two hex digits
    // and larger ones four, in capitals. The "[2J" after the escape character is ordinary text and
    // stays.
    QCOMPARE(tsn::escapedControlCharacters(QString("a\nb\tc\rd\x1b[2J") + QChar(0x7f) + QChar(0x2029)),
             QStringLiteral("a\\nb\\tc\\rd\\x1B[2J\\x7F\\u2029"));
}

void SupportTest::oneLineExcerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("excerpt"); // of at most 10 characters
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short, untouched") << "Conflict" << "Conflict";
    // A run of blanks and line breaks, including U+2028, becomes one blank, and those at the ends
    // disappear.
    QTest::newRow("lines and tabs become one blank") << " a\r\n\n\tb \u2028c " << "a b c";
    // Only the control characters go; the printable rest "]0;t" stays. The literal is split before
    // "b", since \x07b would be read as one longer hex number.
    QTest::newRow("terminal controls dropped") << "a\x1b]0;t\x07" "b" << "a]0;tb";
    QTest::newRow("direction override dropped") << QString("ab") + QChar(0x202E) + "cd" << "abcd";
    // The ellipsis counts towards the limit: 9 characters and the ellipsis make 10.
    QTest::newRow("cut with an ellipsis") << "0123456789abc" << "012345678" + ellipsis;
    // The first 9 characters would end in a blank; it is dropped, so the result has only 9
    // characters in all.
    QTest::newRow("no blank before the ellipsis") << "01234567 9abc" << "01234567" + ellipsis;
    QTest::newRow("surrogate pair not split")
        << "01234567" + QString::fromUcs4(U"\U0001F600") + "x" << "01234567" + ellipsis;
    // The expected result is the ellipsis alone and not "late": text behind that many blanks is
    // not searched for.
    QTest::newRow("megabytes of blanks") << QString(4 * 1024 * 1024, u' ') + "late" << ellipsis;
}

void SupportTest::oneLineExcerpt()
{
    QFETCH(QString, text);
    QFETCH(QString, excerpt);
    QCOMPARE(tsn::oneLineExcerpt(text, 10), excerpt);
}

void SupportTest::trimmedSpacesAndTabs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("both ends") << " \t1.5\t " << "1.5";
    QTest::newRow("inner blanks stay") << "\t1 .5 " << "1 .5";
    // QString::trimmed would take the line feed as well; here only spaces and tabs may go.
    QTest::newRow("line breaks stay") << " 1.5\n" << "1.5\n";
    QTest::newRow("only blanks") << " \t " << "";
}

void SupportTest::trimmedSpacesAndTabs()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(tsn::trimmedSpacesAndTabs(text), trimmed);
}

void SupportTest::naturalOrder()
{
    // Digits compare as numbers, so "2.png" comes before "10.png", and case is ignored, so "Shot
    // 9.png" comes before "shot 11.png". By character codes "10.png" would precede "2.png" and
    // capitals would precede "b.png".
    QStringList names{"10.png", "b.png", "2.png", "A.png", "1.png", "shot 11.png", "Shot 9.png"};
    std::sort(names.begin(), names.end(), naturalLess);
    QCOMPARE(names, (QStringList{"1.png", "2.png", "10.png", "A.png", "b.png", "Shot 9.png", "shot 11.png"}));
}

// A private folder is made 0700, an own folder opened up is closed again, and what is not
// a real folder of ours (a file, a link to a folder) is refused and left as it is.
void SupportTest::privateFolderOnlyWhenOurs()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh");
    QVERIFY(ensurePrivateFolder(fresh));
    QCOMPARE(test::fileMode(fresh), 0700);

    const QString opened = dir.filePath("opened");
    QVERIFY(QDir().mkdir(opened));
    // Set explicitly, because the mode that mkdir gives depends on the umask of whoever runs the
    // test.
    QVERIFY(::chmod(QFile::encodeName(opened).constData(), 0755) == 0);
    QVERIFY(ensurePrivateFolder(opened));
    QCOMPARE(test::fileMode(opened), 0700);

    const QString file = dir.filePath("file");
    QVERIFY(writeFileAtomically(file, "x"));
    QVERIFY(!ensurePrivateFolder(file));

    const QString target = dir.filePath("target");
    QVERIFY(QDir().mkdir(target));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0755) == 0);
    const QString link = dir.filePath("link");
    QVERIFY(QFile::link(target, link));
    QVERIFY(!ensurePrivateFolder(link));
    // The target keeps its mode, which shows that the refusal came before any change was made
    // through the link.
    QCOMPARE(test::fileMode(target), 0755);
    // Only the last folder of a path is created; with its parent missing the call fails.
    QVERIFY(!ensurePrivateFolder(dir.filePath("missing/parent")));
}

// Provides main with a QCoreApplication, so no display is needed. The moc file has to be included
// here because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(SupportTest)
#include "tst_support.moc"
