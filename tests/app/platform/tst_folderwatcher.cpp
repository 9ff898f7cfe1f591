// Following a project's folders on disk: whatever another writer does below them (an
// atomic replace, a write in place, a new language folder, a folder that appears or
// vanishes) gives one change after its burst, and a writer that never pauses is followed
// while it writes.
#include "app/platform/FolderWatcher.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

using namespace tsn;

class FolderWatcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changeBelowIsSeen_data();
    void changeBelowIsSeen();
    void burstGivesOneChange();
    void fastWriterIsFollowedWhileItWrites_data();
    void fastWriterIsFollowedWhileItWrites();
    void tooDeepIsNotWatched();
    void missingFolderIsSeenWhenItAppears();
    void folderMovedOrRemovedAndBack();
    void holderSeesAFolderRenamedAndBack();
};

namespace {

void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A metadata-like tree: root/de-DE/name.txt and root/review_information/notes.txt.
void makeTree(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/de-DE"));
    QDir().mkpath(root + QStringLiteral("/review_information"));
    writeInPlace(root + QStringLiteral("/de-DE/name.txt"), "Name");
    writeInPlace(root + QStringLiteral("/review_information/notes.txt"), "Notes");
    writeInPlace(root + QStringLiteral("/copyright.txt"), "2026");
}

// Waits for the next change (the settle time included); false after a few seconds.
bool waitForChange(QSignalSpy &spy)
{
    return spy.count() > 0 || spy.wait(5000);
}

} // namespace

void FolderWatcherTest::changeBelowIsSeen_data()
{
    QTest::addColumn<std::function<void(const QString &)>>("change");
    using Change = std::function<void(const QString &)>;
    QTest::newRow("file replaced by a rename") << Change([](const QString &root) {
        QVERIFY(writeFileAtomically(root + QStringLiteral("/de-DE/name.txt"), "Neu"));
    });
    QTest::newRow("file written in place") << Change(
        [](const QString &root) { writeInPlace(root + QStringLiteral("/de-DE/name.txt"), "In place"); });
    QTest::newRow("file at the top written in place") << Change(
        [](const QString &root) { writeInPlace(root + QStringLiteral("/copyright.txt"), "2027"); });
    QTest::newRow("file added") << Change(
        [](const QString &root) { writeInPlace(root + QStringLiteral("/de-DE/subtitle.txt"), "Sub"); });
    QTest::newRow("file removed") << Change(
        [](const QString &root) { QVERIFY(QFile::remove(root + QStringLiteral("/review_information/notes.txt"))); });
    QTest::newRow("language folder added") << Change(
        [](const QString &root) { QVERIFY(QDir().mkpath(root + QStringLiteral("/en-US"))); });
    QTest::newRow("language folder renamed") << Change([](const QString &root) {
        QVERIFY(QDir().rename(root + QStringLiteral("/de-DE"), root + QStringLiteral("/de-AT")));
    });
}

void FolderWatcherTest::changeBelowIsSeen()
{
    QFETCH(std::function<void(const QString &)>, change);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("metadata"));
    makeTree(root);
    FolderWatcher watcher;
    QSignalSpy spy(&watcher, &FolderWatcher::changed);
    watcher.watch({root}, 1);
    change(root);
    QVERIFY(waitForChange(spy));
}

void FolderWatcherTest::burstGivesOneChange()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("metadata"));
    makeTree(root);
    FolderWatcher watcher;
    QSignalSpy spy(&watcher, &FolderWatcher::changed);
    watcher.watch({root}, 1);
    for (int i = 0; i < 10; ++i)
        QVERIFY(writeFileAtomically(root + QStringLiteral("/de-DE/name.txt"), QByteArray::number(i)));
    QVERIFY(waitForChange(spy));
    QTest::qWait(FolderWatcher::settleMilliseconds * 2);
    QCOMPARE(spy.count(), 1);

    // A folder added in the burst is watched from then on: a file written in it later is seen.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/en-US")));
    QVERIFY(spy.wait(5000));
    writeInPlace(root + QStringLiteral("/en-US/name.txt"), "Name");
    QVERIFY(spy.wait(5000));
    writeInPlace(root + QStringLiteral("/en-US/name.txt"), "Name 2");
    QVERIFY(spy.wait(5000));
}

void FolderWatcherTest::fastWriterIsFollowedWhileItWrites_data()
{
    QTest::addColumn<bool>("atomically");
    QTest::newRow("file replaced by a rename") << true;
    QTest::newRow("file written in place") << false;
}

void FolderWatcherTest::fastWriterIsFollowedWhileItWrites()
{
    QFETCH(bool, atomically);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("metadata"));
    makeTree(root);
    FolderWatcher watcher;
    watcher.watch({root}, 1);
    // An agent that writes every 100 ms for five seconds, never pausing long enough for
    // its burst to settle.
    constexpr int writes = 50;
    std::atomic<int> written = 0;
    const QString file = root + QStringLiteral("/de-DE/name.txt");
    std::unique_ptr<QThread> writer(QThread::create([&] {
        for (int i = 0; i < writes; ++i) {
            const QByteArray bytes = "Fassung " + QByteArray::number(i);
            if (atomically)
                writeFileAtomically(file, bytes);
            else
                writeInPlace(file, bytes);
            written = i + 1;
            QThread::msleep(100);
        }
    }));
    QList<int> writtenAtChange;
    connect(&watcher, &FolderWatcher::changed, this, [&] { writtenAtChange.append(written); });
    writer->start();
    const auto join = qScopeGuard([&] { writer->wait(); }); // a failed check leaves no thread behind
    QTRY_VERIFY_WITH_TIMEOUT(!writtenAtChange.isEmpty() || writer->isFinished(), 30000);
    QVERIFY2(!writtenAtChange.isEmpty() && writtenAtChange.first() < writes,
             "the first change came only after the writer stopped");
    QVERIFY(writer->wait(30000));
    // Still folding while it writes: far fewer changes than writes.
    QTRY_VERIFY_WITH_TIMEOUT(writtenAtChange.last() == writes, 5000);
    QVERIFY2(writtenAtChange.size() <= writes / 2, qPrintable(QString::number(writtenAtChange.size())));
}

void FolderWatcherTest::tooDeepIsNotWatched()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("metadata"));
    makeTree(root);
    QVERIFY(QDir().mkpath(root + QStringLiteral("/de-DE/deeper")));
    FolderWatcher watcher;
    QSignalSpy spy(&watcher, &FolderWatcher::changed);
    watcher.watch({root}, 0);
    writeInPlace(root + QStringLiteral("/de-DE/deeper/x.txt"), "x");
    QVERIFY(!spy.wait(FolderWatcher::settleMilliseconds * 3));
}

void FolderWatcherTest::missingFolderIsSeenWhenItAppears()
{
    QTemporaryDir dir;
    const QString fastlane = dir.filePath(QStringLiteral("fastlane"));
    const QString selection = fastlane + QStringLiteral("/tessarinstudio");
    FolderWatcher watcher;
    QSignalSpy spy(&watcher, &FolderWatcher::changed);
    watcher.watch({selection}, 0);
    QVERIFY(QDir().mkpath(selection));
    QVERIFY(waitForChange(spy));
    // Once there, the folder itself is watched, and its files with it.
    QTRY_VERIFY(QFile::exists(selection));
    spy.clear();
    writeInPlace(selection + QStringLiteral("/upload-selection.json"), "{}");
    QVERIFY(waitForChange(spy));
}

void FolderWatcherTest::folderMovedOrRemovedAndBack()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("App"));
    const QString root = project + QStringLiteral("/fastlane/metadata");
    makeTree(root);
    FolderWatcher watcher;
    QSignalSpy spy(&watcher, &FolderWatcher::changed);
    watcher.watch({root}, 1);
    // A rename further up is no change below the folder; once the project is back under
    // its name, its files are followed as before.
    QVERIFY(QDir().rename(project, dir.filePath(QStringLiteral("App renamed"))));
    QVERIFY(QDir().rename(dir.filePath(QStringLiteral("App renamed")), project));
    QTest::qWait(FolderWatcher::settleMilliseconds * 2);
    spy.clear();
    writeInPlace(root + QStringLiteral("/de-DE/name.txt"), "Back");
    QVERIFY(waitForChange(spy));
    spy.clear();
    // The folder itself removed and made anew: seen, and followed again.
    QVERIFY(QDir(root).removeRecursively());
    QVERIFY(waitForChange(spy));
    spy.clear();
    makeTree(root);
    QVERIFY(waitForChange(spy));
    QTest::qWait(FolderWatcher::settleMilliseconds * 2);
    spy.clear();
    writeInPlace(root + QStringLiteral("/de-DE/name.txt"), "Again");
    QVERIFY(waitForChange(spy));
}

// A folder renamed tells no watch of its own or below it; the folder holding it, watched
// alone, sees it go and come back, and none of the files beside it.
void FolderWatcherTest::holderSeesAFolderRenamedAndBack()
{
    QTemporaryDir dir;
    const QString holder = dir.filePath(QStringLiteral("workspace"));
    const QString project = holder + QStringLiteral("/App");
    makeTree(project + QStringLiteral("/fastlane/metadata"));
    writeInPlace(holder + QStringLiteral("/notes.txt"), "a");
    FolderWatcher watcher;
    QSignalSpy spy(&watcher, &FolderWatcher::changed);
    watcher.watch({holder}, -1);
    writeInPlace(holder + QStringLiteral("/notes.txt"), "b");
    QVERIFY(!spy.wait(FolderWatcher::settleMilliseconds * 3));
    QVERIFY(QDir().rename(project, holder + QStringLiteral("/App renamed")));
    QVERIFY(waitForChange(spy));
    spy.clear();
    QVERIFY(QDir().rename(holder + QStringLiteral("/App renamed"), project));
    QVERIFY(waitForChange(spy));
}

QTEST_GUILESS_MAIN(FolderWatcherTest)
#include "tst_folderwatcher.moc"
