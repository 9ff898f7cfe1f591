/*
 * Checks the project record and the small types around it: version lookup by platform, screenshot
 * totals, the choice of platform folders, the raw names of enums, and the JSON form.
 * sampleProject() supplies a filled record that the tests change a little at a time. The JSON
 * tests go both ways, from record to object and back, then remove or spoil single entries to find
 * out which ones the decoder insists on.
 */
#include "core/ProjectChoices.h"
#include "core/XcodeProject.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QJsonArray>

using namespace tsn;

class XcodeProjectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marketingVersionForPlatform();
    void totalScreenshots();
    void platformSubfolder();
    void rawValues();
    void jsonRoundTrip();
    void jsonDecodeRules();
    void hashing();
};

// Each call returns a fresh copy, so a test may change its own. Only iOS has a version of its own
// (1.3), which leaves macOS to the general 1.2.
static XcodeProject sampleProject()
{
    XcodeProject p;
    p.id = QStringLiteral("/home/u/workspace/My App");
    p.name = QStringLiteral("My App");
    p.url = p.id;
    p.bundleIdentifier = QStringLiteral("com.example.app");
    p.marketingVersion = QStringLiteral("1.2");
    p.hasFastlane = true;
    p.lanes = {QStringLiteral("beta"), QStringLiteral("release")};
    p.fastlaneDirectory = p.id + QStringLiteral("/fastlane");
    p.xcodeprojPath = p.id + QStringLiteral("/My App.xcodeproj");
    p.screenshotCounts = {{QStringLiteral("de-DE"), 3}, {QStringLiteral("en-US"), 5}};
    p.platforms = {AppPlatform::MacOS, AppPlatform::IOS};
    p.marketingVersionByPlatform = {{QStringLiteral("iOS"), QStringLiteral("1.3")}};
    return p;
}

void XcodeProjectTest::marketingVersionForPlatform()
{
    XcodeProject p = sampleProject();
    QCOMPARE(p.marketingVersionFor(AppPlatform::IOS), std::optional<QString>(QStringLiteral("1.3")));
    QCOMPARE(p.marketingVersionFor(AppPlatform::MacOS), std::optional<QString>(QStringLiteral("1.2")));
    // Without a platform the general version applies, even though a platform entry exists.
    QCOMPARE(p.marketingVersionFor(std::nullopt), std::optional<QString>(QStringLiteral("1.2")));
    p.marketingVersion.reset();
    // macOS has no entry of its own, so once the general version is gone nothing is left to fall
    // back on.
    QVERIFY(!p.marketingVersionFor(AppPlatform::MacOS));
}

void XcodeProjectTest::totalScreenshots()
{
    // Adds up the counts of all languages: 3 for de-DE and 5 for en-US.
    QCOMPARE(sampleProject().totalScreenshots(), 8);
    QCOMPARE(XcodeProject{}.totalScreenshots(), 0);
}

void XcodeProjectTest::platformSubfolder()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("metadata"));
    QDir(dir.path()).mkdir(QStringLiteral("metadata_ios"));
    const std::optional<QString> folder = dir.path();
    const QString metadata = QStringLiteral("metadata");
    // The suffixed folder wins because it exists. There is no metadata_mac, so macOS gets the
    // plain name in the next check.
    QCOMPARE(PlatformDirs::subfolder(metadata, AppPlatform::IOS, folder), QStringLiteral("metadata_ios"));
    QCOMPARE(PlatformDirs::subfolder(metadata, AppPlatform::MacOS, folder), metadata);
    QCOMPARE(PlatformDirs::subfolder(metadata, std::nullopt, folder), metadata);
    // With no folder to look in, the suffixed name cannot be confirmed and the plain one is
    // returned.
    QCOMPARE(PlatformDirs::subfolder(metadata, AppPlatform::IOS, std::nullopt), metadata);
    // A plain file of the suffixed name counts as well.
    QFile f(dir.filePath(QStringLiteral("screenshots_mac")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(PlatformDirs::subfolder(QStringLiteral("screenshots"), AppPlatform::MacOS, folder),
             QStringLiteral("screenshots_mac"));
    // This variant takes no folder, so its answer depends on the platform alone. macOS keeps the
    // plain name here, unlike above, where screenshots_mac was found on disk.
    QCOMPARE(PlatformDirs::harnessScreenshotsSubfolder(AppPlatform::IOS), QStringLiteral("screenshots_ios"));
    QCOMPARE(PlatformDirs::harnessScreenshotsSubfolder(AppPlatform::MacOS), QStringLiteral("screenshots"));
    QCOMPARE(PlatformDirs::harnessScreenshotsSubfolder(std::nullopt), QStringLiteral("screenshots"));
}

void XcodeProjectTest::rawValues()
{
    QCOMPARE(fromRawValue<AppPlatform>(u"iOS"), std::optional(AppPlatform::IOS));
    // Raw names are matched with regard to case, which is also why the JSON decoder turns down
    // "ios" further below.
    QVERIFY(!fromRawValue<AppPlatform>(u"ios"));
    QCOMPARE(rawValue(AppPlatform::MacOS), QStringLiteral("macOS"));
    QCOMPARE(allCases<AppPlatform>()[0], AppPlatform::MacOS);
    QCOMPARE(rawValue(VersionSource::EditableThenLive), QStringLiteral("editableThenLive"));
    QCOMPARE(fromRawValue<ConnectionMode>(u"apiKey"), std::optional(ConnectionMode::ApiKey));
    QVERIFY(SidebarItem::project(QStringLiteral("/a")) != SidebarItem::project(QStringLiteral("/b")));
    QVERIFY(SidebarItem::connection() == SidebarItem::connection());
}

void XcodeProjectTest::jsonRoundTrip()
{
    const XcodeProject p = sampleProject();
    const QJsonObject json = toJson(p);
    QCOMPARE(json.value("url").toString(), QStringLiteral("file:///home/u/workspace/My%20App/"));
    QCOMPARE(json.value("platforms").toArray(), (QJsonArray{"macOS", "iOS"}));
    QCOMPARE(xcodeProjectFromJson(json), std::optional(p));

    XcodeProject bare = p;
    bare.fastlaneDirectory.reset();
    bare.bundleIdentifier.reset();
    const QJsonObject bareJson = toJson(bare);
    // An unset optional is left out of the object altogether, not written as null, and a missing
    // key reads back as unset.
    QVERIFY(!bareJson.contains("fastlaneDirectory"));
    QVERIFY(!bareJson.contains("bundleIdentifier"));
    QCOMPARE(xcodeProjectFromJson(bareJson), std::optional(bare));
}

void XcodeProjectTest::jsonDecodeRules()
{
    QJsonObject json = toJson(sampleProject());
    json.insert("somethingNew", 42);
    // Unknown keys are ignored. This also shows that the object decodes as it stands, so each
    // failure in the loop comes from the one key removed.
    QVERIFY(xcodeProjectFromJson(json));
    // The lists and maps are required even though they could be empty. Only the optionals may be
    // absent.
    for (const char *required : {"platforms", "marketingVersionByPlatform", "lanes", "id", "url"}) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(required));
        QVERIFY2(!xcodeProjectFromJson(missing), required);
    }
    QJsonObject badPlatform = json;
    // One unknown platform rejects the whole project instead of being dropped from the list.
    badPlatform.insert("platforms", QJsonArray{"ios"});
    QVERIFY(!xcodeProjectFromJson(badPlatform));
}

void XcodeProjectTest::hashing()
{
    XcodeProject a = sampleProject();
    XcodeProject b = sampleProject();
    QCOMPARE(qHash(a), qHash(b));
    b.lanes.append(QStringLiteral("x"));
    // Different records may share a hash in general. This pins down that the lanes take part in
    // it.
    QVERIFY(qHash(a) != qHash(b));
}

QTEST_GUILESS_MAIN(XcodeProjectTest)
#include "tst_xcodeproject.moc"
