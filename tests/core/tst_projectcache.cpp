/*
 * Checks that projects, their statuses and the set of hidden projects survive being stored in
 * UserDefaults. ProjectCache and HiddenProjectsStore work on the same defaults object under
 * separate keys, and the tests read those keys directly to pin the stored form. Most tests use
 * defaults in memory; the restart test writes a file and opens it again. Damaged entries must load
 * as empty, and a change that changes nothing must leave the stored value alone.
 */
#include "core/HiddenProjectsStore.h"
#include "core/ProjectCache.h"
#include "core/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>

using namespace tsn;

// Lets the optional status travel through QVariant, which Qt Test uses for the columns of a data
// table.
Q_DECLARE_METATYPE(std::optional<tsn::ASCAppStatus>)

namespace {

// Fills lists, maps and flags, and has a space and an umlaut in its paths, so that the round trip
// through JSON and file URLs is tested on more than plain ASCII.
XcodeProject fullProject()
{
    XcodeProject p;
    p.id = QStringLiteral("/home/anna/workspace/Wetter Frösche");
    p.name = QStringLiteral("Wetter Frösche");
    p.url = p.id;
    p.bundleIdentifier = QStringLiteral("com.example.wetterfrosch");
    p.marketingVersion = QStringLiteral("1.3");
    p.hasFastlane = true;
    p.lanes = {QStringLiteral("screenshots"), QStringLiteral("release")};
    p.fastlaneDirectory = p.id + QStringLiteral("/fastlane");
    p.xcodeprojPath = p.id + QStringLiteral("/Wetter Frösche.xcodeproj");
    p.screenshotCounts = {{QStringLiteral("de-DE"), 6}, {QStringLiteral("en-US"), 5}};
    p.platforms = {AppPlatform::MacOS, AppPlatform::IOS};
    p.marketingVersionByPlatform = {{QStringLiteral("iOS"), QStringLiteral("1.3")},
                                    {QStringLiteral("macOS"), QStringLiteral("1.2")}};
    return p;
}

// Sets just id, name and url. The other fields keep their defaults, which must come back as
// defaults after a load.
XcodeProject bareProject()
{
    XcodeProject p;
    p.id = QStringLiteral("/home/anna/workspace/Skizze");
    p.name = QStringLiteral("Skizze");
    p.url = p.id;
    return p;
}

// A status that knows the app only.
ASCAppStatus statusOfApp(const QString &appID)
{
    ASCAppStatus status;
    status.appID = appID;
    return status;
}

// The values are given by position, so they depend on the order of the fields in ASCAppStatus.
// Live and latest values differ (1.3 and 41 against 1.4 and 42), so that a mix-up shows in a
// comparison.
ASCAppStatus fullStatus()
{
    return {QStringLiteral("6450012345"), QStringLiteral("1.3"), QStringLiteral("41"),
            QStringLiteral("1.4"), QStringLiteral("42"), QStringLiteral("PREPARE_FOR_SUBMISSION")};
}

} // namespace

class ProjectCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstLaunchIsEmpty();
    void survivesRestart();
    void savesReplaceTheWholeEntry();
    void unusableEntriesReadEmpty_data();
    void unusableEntriesReadEmpty();
    void statusJson_data();
    void statusJson();
    void hideAndUnhide();
    void unchangedSetIsNotRewritten();
};

void ProjectCacheTest::firstLaunchIsEmpty()
{
    auto defaults = UserDefaults::inMemory();
    const ProjectCache cache(*defaults);
    QVERIFY(cache.loadProjects().isEmpty());
    QVERIFY(cache.loadStatuses().isEmpty());
    QVERIFY(HiddenProjectsStore(*defaults).hiddenIDs().isEmpty());
    // Loading must not create the entry as a side effect.
    QVERIFY(!defaults->contains(ProjectCache::projectsKey));
}

void ProjectCacheTest::survivesRestart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QList<XcodeProject> projects{fullProject(), bareProject()};
    // One key carries a platform suffix and the other is a bare project id; both must come back
    // unchanged.
    const QMap<QString, ASCAppStatus> statuses{
        {fullProject().id + QStringLiteral("#macOS"), fullStatus()},
        {bareProject().id, statusOfApp(QStringLiteral("6450099999"))}};
    {
        // The inner scope destroys this defaults object before the file is opened again, so the
        // loads below can't be served from its memory.
        auto defaults = UserDefaults::atFile(path);
        const ProjectCache cache(*defaults);
        cache.saveProjects(projects);
        cache.saveStatuses(statuses);
        HiddenProjectsStore hidden(*defaults);
        hidden.hide(bareProject().id);
        // An empty error text means the writes succeeded; a failure is then reported here and not
        // as a puzzling mismatch after the reopening.
        QCOMPARE(defaults->lastWriteError(), QString());
    }
    auto reopened = UserDefaults::atFile(path);
    const ProjectCache cache(*reopened);
    QCOMPARE(cache.loadProjects(), projects);
    QCOMPARE(cache.loadStatuses(), statuses);
    QCOMPARE(HiddenProjectsStore(*reopened).hiddenIDs(), QSet<QString>{bareProject().id});

    // Compact JSON text, the project folders as directory URLs.
    const QString stored = reopened->string(ProjectCache::projectsKey);
    QVERIFY2(!stored.contains(u'\n'), qPrintable(stored));
    // The project's url field is a plain path. It is stored with a file scheme and a trailing
    // slash, and the equality check above requires both to be gone again after loading.
    QVERIFY(stored.contains(QStringLiteral("\"url\":\"file:///home/anna/workspace/Skizze/\"")));
    // A status that knows the app only is stored with this single key.
    QVERIFY(reopened->string(ProjectCache::statusesKey)
                .contains(QStringLiteral("\"/home/anna/workspace/Skizze\":{\"appID\":\"6450099999\"}")));
}

void ProjectCacheTest::savesReplaceTheWholeEntry()
{
    auto defaults = UserDefaults::inMemory();
    const ProjectCache cache(*defaults);
    cache.saveProjects({fullProject(), bareProject()});
    // The second save must not merge with the first: fullProject has to be gone afterwards.
    cache.saveProjects({bareProject()});
    QCOMPARE(cache.loadProjects(), QList<XcodeProject>{bareProject()});
    cache.saveProjects({});
    // Saving an empty list writes an empty array and does not remove the key. Statuses behave
    // alike with an empty object.
    QCOMPARE(defaults->string(ProjectCache::projectsKey), QStringLiteral("[]"));
    QVERIFY(cache.loadProjects().isEmpty());

    // The entry under "a" must vanish with the next save, and the empty status under "b" must be
    // replaced.
    cache.saveStatuses({{QStringLiteral("a"), fullStatus()}, {QStringLiteral("b"), {}}});
    cache.saveStatuses({{QStringLiteral("b"), fullStatus()}});
    QCOMPARE(cache.loadStatuses().keys(), QStringList{QStringLiteral("b")});
    cache.saveStatuses({});
    QCOMPARE(defaults->string(ProjectCache::statusesKey), QStringLiteral("{}"));
}

void ProjectCacheTest::unusableEntriesReadEmpty_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("stored");

    // The text of a valid array with one project. The rows below spoil it in different ways, so
    // that a row fails to load for its one fault alone.
    const QString good = QString::fromUtf8(
        QJsonDocument(QJsonArray{toJson(fullProject())}).toJson(QJsonDocument::Compact));
    // Without its name a record can't be decoded, although id and url are still there.
    QJsonObject nameless = toJson(bareProject());
    nameless.remove(QStringLiteral("name"));
    const QString oneBad = QString::fromUtf8(
        QJsonDocument(QJsonArray{toJson(fullProject()), nameless}).toJson(QJsonDocument::Compact));
    const QString &projects = ProjectCache::projectsKey;
    const QString &statuses = ProjectCache::statusesKey;

    // The valid text is wrapped in a JSON array, so the entry has the wrong type although its
    // content would parse.
    QTest::newRow("projects: not text") << projects << QJsonValue(QJsonArray{good});
    // Dropping the last character removes the closing bracket.
    QTest::newRow("projects: not JSON") << projects << QJsonValue(good.left(good.size() - 1));
    QTest::newRow("projects: an object") << projects << QJsonValue(QStringLiteral("{}"));
    // One bad record discards the whole list, including the valid project before it.
    QTest::newRow("projects: one record without name") << projects << QJsonValue(oneBad);
    // The outer brackets are cut off and a number is added, which gives an array of the valid
    // project and 1.
    QTest::newRow("projects: a record that is no object")
        << projects << QJsonValue(QStringLiteral("[") + good.mid(1, good.size() - 2) + ",1]");
    QTest::newRow("statuses: not text") << statuses << QJsonValue(true);
    QTest::newRow("statuses: an array") << statuses << QJsonValue(QStringLiteral("[]"));
    // The status under "a#iOS" is valid, yet it is dropped too, because 41 is a number where text
    // is required.
    QTest::newRow("statuses: a build number that is no text")
        << statuses
        << QJsonValue(QStringLiteral("{\"a#iOS\":{\"appID\":\"1\"},\"b#iOS\":{\"liveBuild\":41}}"));
    QTest::newRow("statuses: a status that is no object")
        << statuses << QJsonValue(QStringLiteral("{\"a#iOS\":{\"appID\":\"1\"},\"b#iOS\":\"1.3\"}"));
}

void ProjectCacheTest::unusableEntriesReadEmpty()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, stored);
    auto defaults = UserDefaults::inMemory();
    defaults->setValue(key, stored);
    const ProjectCache cache(*defaults);
    // Both loads are checked for every row: the spoiled key must read empty, and the other one is
    // absent and does so as well.
    QVERIFY(cache.loadProjects().isEmpty());
    QVERIFY(cache.loadStatuses().isEmpty());
    // Loading leaves the entry for the next save to replace.
    QCOMPARE(defaults->value(key), stored);
}

void ProjectCacheTest::statusJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<ASCAppStatus>>("status");

    // An empty object is a valid status without any values, which differs from the empty optional
    // that stands for a failed decode.
    QTest::newRow("empty object") << QByteArray("{}") << std::optional(ASCAppStatus{});
    // Null counts as absent, and an unknown key is ignored whatever its type.
    QTest::newRow("nulls and unknown keys")
        << QByteArray("{\"appID\":\"6450012345\",\"liveVersion\":null,\"name\":5}")
        << std::optional(statusOfApp(QStringLiteral("6450012345")));
    QTest::newRow("all six") << QJsonDocument(toJson(fullStatus())).toJson()
                             << std::optional(fullStatus());
    // A known key with a value of the wrong type rejects the whole status, even if other fields
    // are good, as in the next row.
    QTest::newRow("number") << QByteArray("{\"latestBuild\":42}") << std::optional<ASCAppStatus>();
    QTest::newRow("bool") << QByteArray("{\"appID\":\"1\",\"latestState\":true}")
                          << std::optional<ASCAppStatus>();
}

void ProjectCacheTest::statusJson()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<ASCAppStatus>, status);
    QCOMPARE(ascAppStatusFromJson(QJsonDocument::fromJson(json).object()), status);
    // Unknown fields are left out, not written as null.
    QCOMPARE(toJson(statusOfApp(QStringLiteral("6450012345"))),
             (QJsonObject{{QStringLiteral("appID"), QStringLiteral("6450012345")}}));
}

void ProjectCacheTest::hideAndUnhide()
{
    auto defaults = UserDefaults::inMemory();
    HiddenProjectsStore hidden(*defaults);
    // The spy must exist before the first change, since it counts only signals sent after its
    // creation. Two hides and one unhide make three.
    QSignalSpy changed(&hidden, &HiddenProjectsStore::hiddenIDsChanged);
    hidden.hide(QStringLiteral("/w/A"));
    hidden.hide(QStringLiteral("/w/B"));
    hidden.unhide(QStringLiteral("/w/A"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(hidden.hiddenIDs(), QSet<QString>{QStringLiteral("/w/B")});
    QVERIFY(hidden.isHidden(QStringLiteral("/w/B")));
    QCOMPARE(defaults->value(HiddenProjectsStore::hiddenKey),
             QJsonValue(QJsonArray{QStringLiteral("/w/B")}));
}

void ProjectCacheTest::unchangedSetIsNotRewritten()
{
    auto defaults = UserDefaults::inMemory();
    // The duplicate and the order are deliberate: a set written back would hold "/w/A" once, so
    // any rewrite would show in the last comparison.
    const QJsonValue stored(QJsonArray{QStringLiteral("/w/B"), QStringLiteral("/w/A"),
                                       QStringLiteral("/w/A")});
    defaults->setValue(HiddenProjectsStore::hiddenKey, stored);
    HiddenProjectsStore hidden(*defaults);
    QCOMPARE(hidden.hiddenIDs(), (QSet<QString>{QStringLiteral("/w/A"), QStringLiteral("/w/B")}));

    QSignalSpy changed(&hidden, &HiddenProjectsStore::hiddenIDsChanged);
    // This id is already hidden and the next one never was, so neither call may send a signal or
    // write.
    hidden.hide(QStringLiteral("/w/A"));
    hidden.unhide(QStringLiteral("/w/C"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(defaults->value(HiddenProjectsStore::hiddenKey), stored);
}

QTEST_GUILESS_MAIN(ProjectCacheTest)
#include "tst_projectcache.moc"
