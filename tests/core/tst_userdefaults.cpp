#include "core/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

using namespace tsn;

class UserDefaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedValuesAndFallbacks();
    void fileBackedSurvivesReopen();
    void unreadableFileStartsEmpty();
};

void UserDefaultsTest::typedValuesAndFallbacks()
{
    auto d = UserDefaults::inMemory();
    QCOMPARE(d->string("projects.root", "~/workspace"), QStringLiteral("~/workspace"));
    d->setString("projects.root", "/x");
    d->setBoolean("asc.preloadStatusOnLaunch", true);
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
    QVERIFY(!d->optionalInteger("x"));
    QCOMPARE(d->real("x"), 1.5);
    d->remove("projects.root");
    QVERIFY(!d->contains("projects.root"));
}

void UserDefaultsTest::fileBackedSurvivesReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config/defaults.json");
    {
        auto d = UserDefaults::atFile(path);
        d->setString("agents.lastConversation.v1", "abc");
        QVERIFY(d->lastWriteError().isEmpty());
    }
    auto again = UserDefaults::atFile(path);
    QCOMPARE(again->string("agents.lastConversation.v1"), QStringLiteral("abc"));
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
    QCOMPARE(UserDefaults::atFile(path)->boolean("a"), true);
}

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
