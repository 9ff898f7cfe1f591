/*
 * Checks the settings store: typed reads with fallbacks, saving to a JSON file, and what happens
 * when that file is shared, damaged, of the wrong kind or cannot be written. Most tests follow one
 * path: prepare a file in a temporary folder, open it with atFile(), change a key, then open the
 * same path again to see what really reached the disk. A file that cannot be used goes through a
 * fixed order: it is read as empty with a reason, moved aside by the first write or by
 * setAsideUnreadable(), and only then reported by setAsideNotice().
 */
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <limits>
#include <sys/stat.h>

using namespace tsn;
using namespace Qt::StringLiterals;

class UserDefaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedValuesAndFallbacks();
    void fileBackedSurvivesReopen();
    void twoCopiesKeepEachOthersSettings();
    void unreadableFileStartsEmpty();
    void brokenFileIsMovedAsideBeforeTheFirstWrite();
    void unusableFileSetAsideWithItsReason_data();
    void unusableFileSetAsideWithItsReason();
    void outOfRangeNumbersReadAsAbsent_data();
    void outOfRangeNumbersReadAsAbsent();
    void failedWritesAreReportedOncePerRun();
};

void UserDefaultsTest::typedValuesAndFallbacks()
{
    auto d = UserDefaults::inMemory();
    QCOMPARE(d->string("projects.root", "~/workspace"), QStringLiteral("~/workspace"));
    d->setString("projects.root", "/x");
    d->setBoolean("asc.preloadStatusOnLaunch", true);
    // The key holds blanks and a colon, so keys must be taken as they are.
    d->setInteger("buildSteps.Nach ASC: App", 12);
    d->setStringList("projects.hidden", {"/a", "/b"});
    QCOMPARE(d->string("projects.root"), QStringLiteral("/x"));
    QCOMPARE(d->boolean("asc.preloadStatusOnLaunch"), true);
    QCOMPARE(d->integer("buildSteps.Nach ASC: App"), 12);
    QCOMPARE(d->stringList("projects.hidden"), (QStringList{"/a", "/b"}));
    // A wrongly typed value reads as the fallback.
    QCOMPARE(d->integer("projects.root", 7), 7);
    QCOMPARE(d->boolean("projects.root", true), true);
    d->setReal("x", 1.5);
    // A number with a fraction is no integer: 1.5 reads as absent instead of being rounded to 1 or
    // 2.
    QVERIFY(!d->optionalInteger("x"));
    QCOMPARE(d->real("x"), 1.5);
    d->remove("projects.root");
    QVERIFY(!d->contains("projects.root"));
}

void UserDefaultsTest::fileBackedSurvivesReopen()
{
    QTemporaryDir dir;
    // The test does not create the config folder, so the first write has to.
    const QString path = dir.filePath("config/defaults.json");
    {
        auto d = UserDefaults::atFile(path);
        d->setString("agents.lastConversation.v1", "abc");
        QVERIFY(d->lastWriteError().isEmpty());
    }
    auto again = UserDefaults::atFile(path);
    QCOMPARE(again->string("agents.lastConversation.v1"), QStringLiteral("abc"));
}

// A second copy of the application started before a setting was changed in the first:
// its writes of other keys must not put the old value back.
void UserDefaultsTest::twoCopiesKeepEachOthersSettings()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config/defaults.json");
    auto first = UserDefaults::atFile(path);
    first->setBoolean("translation.useAgent", false);
    first->setString("projects.root", "/alt");
    // Opened here, the second copy starts with useAgent false and projects.root "/alt". Both
    // become out of date or are removed below.
    auto second = UserDefaults::atFile(path);

    first->setBoolean("translation.useAgent", true);
    second->setString("media.lastLocale", "de-DE");
    // The first copy set this key itself. Its next write, of another key, must not bring the
    // removed key back.
    second->remove("projects.root");
    first->setInteger("screenshots.parallelWorkers", 4);
    QVERIFY(first->lastWriteError().isEmpty() && second->lastWriteError().isEmpty());

    // A third object reads the file afresh. The values the first two hold in memory would not show
    // what was saved.
    auto restarted = UserDefaults::atFile(path);
    QCOMPARE(restarted->boolean("translation.useAgent"), true);
    QCOMPARE(restarted->string("media.lastLocale"), u"de-DE"_s);
    QVERIFY(!restarted->contains("projects.root"));
    QCOMPARE(restarted->integer("screenshots.parallelWorkers"), 4);

    // The last change of a key wins, whichever copy made it.
    second->setBoolean("translation.useAgent", false);
    first->setString("media.lastLocale", "en-US");
    auto again = UserDefaults::atFile(path);
    QCOMPARE(again->boolean("translation.useAgent"), false);
    QCOMPARE(again->string("media.lastLocale"), u"en-US"_s);
}

void UserDefaultsTest::unreadableFileStartsEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not json");
    f.close();
    auto d = UserDefaults::atFile(path);
    QVERIFY(!d->contains("a"));
    d->setBoolean("a", true);
    // The new object is what proves the save, because d would answer from memory in any case.
    QCOMPARE(UserDefaults::atFile(path)->boolean("a"), true);
}

// A settings file cut short (a full disk, an editor) is never overwritten by the next
// change: it is moved aside first, so that its settings can still be recovered.
void UserDefaultsTest::brokenFileIsMovedAsideBeforeTheFirstWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    // Ends inside a key, so the whole text is invalid JSON, although projects.root before it is
    // complete. Nothing is taken from the readable part.
    const QByteArray truncated = "{\"projects.root\": \"/Users/dev/work\", \"upload.confirm";
    QVERIFY(writeFileAtomically(path, truncated));
    auto d = UserDefaults::atFile(path);
    QVERIFY(!d->contains("projects.root"));
    QCOMPARE(*readFile(path), truncated); // reading alone changes nothing
    QVERIFY(d->movedAsideFile().isEmpty());

    // The file is known to be broken by now, but there is no notice until it has been moved, as
    // the notice names the new file.
    QCOMPARE(d->setAsideNotice(), std::nullopt);
    d->setBoolean("a", true);
    QVERIFY(d->lastWriteError().isEmpty());
    const QString aside = d->movedAsideFile();
    QVERIFY2(QFileInfo(aside).fileName().startsWith("defaults.json.unreadable-"), qPrintable(aside));
    // The member gives the same text as the free function of that name. The reason must therefore
    // outlive the write that replaced the broken file.
    QCOMPARE(d->setAsideNotice(), std::optional(setAsideNotice(path, d->unreadableReason(), aside)));
    QCOMPARE(*readFile(aside), truncated);
    QCOMPARE(UserDefaults::atFile(path)->boolean("a"), true);
    d->setBoolean("b", true); // once is enough
    // The two files are the new defaults.json and the one set aside. A second move would leave
    // three.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// The application sets an unusable file aside at start, to tell the user at once which
// file, why and where it went; a missing file is nothing to tell.
void UserDefaultsTest::unusableFileSetAsideWithItsReason_data()
{
    QTest::addColumn<QByteArray>("contents"); // "fifo": a named pipe instead of a file
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut short") << QByteArray("{\"projects.root\": \"/w") << QStringLiteral("kein gültiges JSON");
    QTest::newRow("an array") << QByteArray("[1, 2]") << QStringLiteral("kein JSON-Objekt");
    QTest::newRow("a named pipe") << QByteArray("fifo") << QStringLiteral("keine normale Datei");
    // Empty contents stand for no file at all: the test then writes nothing at the path.
    QTest::newRow("missing") << QByteArray() << QString();
}

void UserDefaultsTest::unusableFileSetAsideWithItsReason()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    // Opening a pipe for reading normally blocks until someone writes to it. The kind of file has
    // to be found out without such an open, or this row would hang.
    if (contents == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (!contents.isEmpty())
        QVERIFY(writeFileAtomically(path, contents));
    auto d = UserDefaults::atFile(path);
    QVERIFY2(d->unreadableReason().startsWith(reason), qPrintable(d->unreadableReason()));
    d->setAsideUnreadable();
    QVERIFY(d->lastWriteError().isEmpty());
    // Only the missing file has no reason. Nothing was moved, so there is no aside file for the
    // checks below, and setting aside must not have created a file either.
    if (reason.isEmpty()) {
        QCOMPARE(d->setAsideNotice(), std::nullopt);
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    const QString aside = d->movedAsideFile();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo(aside).isSymLink() || QFileInfo::exists(aside));
    const std::optional<QString> notice = d->setAsideNotice();
    QVERIFY(notice);
    // The notice has to name both files, the old name and the new one, each in German quotation
    // marks, along with the reason.
    QVERIFY2(notice->contains(u"„defaults.json“"_s) && notice->contains(reason)
                 && notice->contains(u"„"_s + QFileInfo(aside).fileName() + u"“"_s),
             qPrintable(*notice));
    // Once: the first write does not move anything again.
    d->setBoolean("a", true);
    QCOMPARE(d->movedAsideFile(), aside);
    // QDir::System is needed to list the named pipe, which QDir::Files alone leaves out.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

void UserDefaultsTest::outOfRangeNumbersReadAsAbsent_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<std::optional<qint64>>("value");
    QTest::newRow("huge") << QByteArray("1e300") << std::optional<qint64>();
    QTest::newRow("hugely negative") << QByteArray("-1e300") << std::optional<qint64>();
    // This is 2^63, one more than a qint64 holds. As a double the largest qint64 rounds up to this
    // very number, so a check of "not above the largest" made in doubles would let it through.
    QTest::newRow("just above the largest") << QByteArray("9223372036854775808") << std::optional<qint64>();
    // -2^63 is a power of two and exact as a double, so the lower limit itself is still a valid
    // value.
    QTest::newRow("the smallest") << QByteArray("-9223372036854775808")
                                  << std::optional<qint64>(std::numeric_limits<qint64>::min());
    QTest::newRow("ordinary") << QByteArray("42") << std::optional<qint64>(42);
}

void UserDefaultsTest::outOfRangeNumbersReadAsAbsent()
{
    QFETCH(QByteArray, number);
    QFETCH(std::optional<qint64>, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    QVERIFY(writeFileAtomically(path, "{\"buildSteps.x\": " + number + "}"));
    auto d = UserDefaults::atFile(path);
    QCOMPARE(d->optionalInteger("buildSteps.x"), value);
    // An out-of-range number acts like a missing key: 1e300 gives the fallback 7, while 42 stays
    // 42.
    QCOMPARE(d->integer("buildSteps.x", 7), value.value_or(7));
}

void UserDefaultsTest::failedWritesAreReportedOncePerRun()
{
    // A file where the folder should be: no write can succeed, also for root.
    QTemporaryDir dir;
    const QString blocker = dir.filePath("config");
    // The temporary QFile closes at the end of the statement and leaves an empty file named
    // config, under which no defaults.json can be created.
    QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
    auto d = UserDefaults::atFile(blocker + "/defaults.json");
    QStringList reported;
    // The handler keeps a reference to reported, so the list must live as long as d may still
    // write.
    d->setWriteFailureHandler([&](const QString &error) { reported.append(error); });

    d->setString("projects.root", "/x");
    QCOMPARE(reported.size(), 1);
    QVERIFY(!reported.first().isEmpty());
    QCOMPARE(d->lastWriteError(), reported.first());
    QCOMPARE(d->string("projects.root"), QStringLiteral("/x")); // kept in memory
    d->setBoolean("asc.preloadStatusOnLaunch", true);
    d->remove("projects.root");
    // Two more writes have failed by now, one of them a removal, and neither adds a report.
    QCOMPARE(reported.size(), 1);

    // Once a write succeeds, the next failure is reported again.
    QVERIFY(QFile::remove(blocker) && QDir().mkdir(blocker));
    // This write succeeds and ends the run of failures, which lets the failure below count as new.
    d->setString("projects.root", "/y");
    QVERIFY(d->lastWriteError().isEmpty());
    // The successful write left defaults.json in the folder, so rmdir() refuses and the recursive
    // removal does the work. The path must be free before a plain file can block it again.
    QVERIFY(QDir().rmdir(blocker) || QDir(blocker).removeRecursively());
    QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
    d->setString("projects.root", "/z");
    QCOMPARE(reported.size(), 2);
}

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
