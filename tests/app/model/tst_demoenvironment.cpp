/*
 * Checks that the demo mode's generated workspace passes for a set of real projects, and that
 * generating it never costs a user a folder of their own. One workspace is built in initTestCase
 * below a temporary home, and the read-only checks share its path in m_root: the scanner, the
 * metadata store, image decoding and byte comparisons each look at the same files. The tests about
 * rebuilding, keeping and deleting work in temporary folders of their own, since they alter what
 * they find. The argument and order tests need no files and run from data tables.
 */
#include "app/model/DemoEnvironment.h"
#include "core/MetadataStore.h"
#include "core/XcodeProject.h"
#include "core/XcodeProjectScanner.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

using namespace tsn;

namespace {

// The comparator under test treats exactly this spelling as special, so the order tests and the
// path checks share one constant.
const QString glintDash = QStringLiteral("Glint Dash");
// The two path components by which a folder counts as the demo's own. Rebuild tests have to place
// their root below them, because old content is only cleared from a folder that ends this way.
const QString ownWorkspace = QStringLiteral("TessarinStudio/demo-workspace");

// Lists hidden names too, otherwise the marker file would go unnoticed. Callers compare the
// complete list, so a stray or missing file fails the test just like a wrong name.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets nothing but the name, which is enough because the order is expected to depend on the name
// alone.
XcodeProject named(const QString &name)
{
    XcodeProject project;
    project.name = name;
    return project;
}

// Every pixel of an opaque image has `rgb`, give or take one step of rounding.
void verifyFilledWith(const QString &path, const QList<int> &rgb)
{
    // An unreadable or missing file gives a null image, which the next check reports together with
    // the path.
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(320, 690));
    // The rows are read as QRgb below. That cast only fits a 32-bit layout, whatever format the
    // PNG was decoded to.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    // The first pixel stands for the whole image: it alone is compared with the expected colour
    // under a tolerance, while the others must equal it exactly. A gradient within the tolerance
    // would therefore still fail.
    const QRgb first = pixels.pixel(0, 0);
    QCOMPARE(qAlpha(first), 255);
    QVERIFY2(std::abs(qRed(first) - rgb[0]) <= 1 && std::abs(qGreen(first) - rgb[1]) <= 1
                 && std::abs(qBlue(first) - rgb[2]) <= 1,
             qPrintable(QStringLiteral("%1: %2 %3 %4").arg(path).arg(qRed(first)).arg(qGreen(first)).arg(qBlue(first))));
    for (int y = 0; y < pixels.height(); ++y) {
        // Rows are fetched one at a time because a row's bytes belong together, and the const
        // accessor avoids detaching the image.
        const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        QVERIFY(std::all_of(line, line + pixels.width(), [first](QRgb p) { return p == first; }));
    }
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first. A slot whose name
// ends in _data fills the table for the slot of the same name without that ending.
class DemoEnvironmentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void demoArgument_data();
    void demoArgument();
    void workspaceLivesInTheDataFolder();
    void scannedLikeRealProjects();
    void storeTextsLoadLikeRealOnes();
    void appsWithoutStoreFiles();
    void screenshotsAreBlendedTowardsWhite();
    void fileTextsAreExact();
    void rebuildsWithoutMarker();
    void markerKeepsTheWorkspace_data();
    void markerKeepsTheWorkspace();
    void deletesOnlyItsOwnFolder_data();
    void deletesOnlyItsOwnFolder();
    void demoOrder_data();
    void demoOrder();

private:
    // Removes the folder when the test object is destroyed, so the shared workspace lasts for all
    // test functions.
    QTemporaryDir m_home;
    QString m_root; // the workspace generated once into the data folder
};

void DemoEnvironmentTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The real user's data folder is never touched.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Has to be set before the first call that looks up the data folder. The location expected
    // later is this folder plus TessarinStudio/demo-workspace.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    // Without an argument the default location is used. The tests that read m_root rely on this
    // having run and must leave the files as they are.
    m_root = DemoEnvironment::prepareWorkspace();
}

// The rows pin down a match on the whole argument with exact case. Prefixes, suffixes, a value
// after an equals sign and a trailing blank all leave demo mode off.
void DemoEnvironmentTest::demoArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("active");
    const QString program = QStringLiteral("/usr/bin/TessarinStudio");
    QTest::newRow("no arguments") << QStringList{program} << false;
    QTest::newRow("exact") << QStringList{program, QStringLiteral("--demo")} << true;
    // The position does not matter, nor do unknown arguments around it.
    QTest::newRow("among others") << QStringList{program, QStringLiteral("-v"), QStringLiteral("--demo"), QStringLiteral("x")}
                                  << true;
    QTest::newRow("one dash") << QStringList{program, QStringLiteral("-demo")} << false;
    QTest::newRow("extended") << QStringList{program, QStringLiteral("--demo=1")} << false;
    QTest::newRow("longer word") << QStringList{program, QStringLiteral("--demonstration")} << false;
    QTest::newRow("contains it") << QStringList{program, QStringLiteral("x--demo")} << false;
    QTest::newRow("upper case") << QStringList{program, QStringLiteral("--DEMO")} << false;
    QTest::newRow("with blank") << QStringList{program, QStringLiteral("--demo ")} << false;
}

void DemoEnvironmentTest::demoArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, active);
    QCOMPARE(DemoEnvironment::containsDemoArgument(arguments), active);
}

// Compares the announced location, the location returned by the generation and the path built by
// hand, so the three cannot drift apart.
void DemoEnvironmentTest::workspaceLivesInTheDataFolder()
{
    const QString expected = m_home.filePath(QStringLiteral("data/TessarinStudio/demo-workspace"));
    QCOMPARE(DemoEnvironment::workspaceURL(), expected);
    QCOMPARE(m_root, expected);
    QCOMPARE(test::fileContents(m_root + QStringLiteral("/.demo-v2")), QByteArray("1"));
    // The complete listing: one marker and five app folders, with no leftovers from writing.
    QCOMPARE(entries(m_root), (QStringList{QStringLiteral(".demo-v2"), QStringLiteral("Aerowend"),
                                           QStringLiteral("Chirrupnest"), glintDash,
                                           QStringLiteral("Mistvale Journal"), QStringLiteral("Pebble Focus")}));
}

// Works in three steps on the same list: the raw scan result, then the demo order, then the
// statuses looked up by project id. The last step shows that the ids the scanner forms and the
// keys of the status map agree.
void DemoEnvironmentTest::scannedLikeRealProjects()
{
    // One row per app. An empty lane list also means that the scan must report no fastlane setup.
    struct Expected {
        QString name;
        QString bundle;
        QString version;
        QStringList lanes;
        QMap<QString, int> counts;
    };
    // Ten locales with five images each, built in a loop to keep the table below short.
    QMap<QString, int> glintCounts;
    for (const char *locale : {"de-DE", "en-US", "fr-FR", "es-ES", "it", "ja", "ko", "pt-BR", "nl-NL", "zh-Hans"})
        glintCounts.insert(QString::fromLatin1(locale), 5);
    // The rows stand in the order the scanner returns, which is by name, because they are compared
    // by index. Glint Dash is therefore third here and moves to the front only after the sort.
    const QList<Expected> expected{
        {QStringLiteral("Aerowend"), QStringLiteral("de.demo.aerowend"), QStringLiteral("1.2.0"),
         {QStringLiteral("beta"), QStringLiteral("upload_metadata"), QStringLiteral("download_metadata")},
         {}},
        {QStringLiteral("Chirrupnest"), QStringLiteral("de.demo.chirrupnest"), QStringLiteral("1.3.0"),
         {QStringLiteral("beta"), QStringLiteral("upload_metadata"), QStringLiteral("upload_screenshots"),
          QStringLiteral("download_metadata")},
         {{QStringLiteral("de-DE"), 5}}},
        {glintDash, QStringLiteral("de.demo.glintdash"), QStringLiteral("1.0.1"),
         {QStringLiteral("beta"), QStringLiteral("release"), QStringLiteral("metadata_only"),
          QStringLiteral("screenshots_only")},
         glintCounts},
        {QStringLiteral("Mistvale Journal"), QStringLiteral("de.demo.mistvalejournal"), QStringLiteral("2.0.1"),
         {QStringLiteral("beta"), QStringLiteral("screenshots"), QStringLiteral("release")},
         {{QStringLiteral("en-US"), 4}, {QStringLiteral("de-DE"), 4}}},
        {QStringLiteral("Pebble Focus"), QStringLiteral("de.demo.pebblefocus"), QStringLiteral("0.9.0"), {}, {}},
    };

    // Not const, since the same list is sorted in place further down.
    QList<XcodeProject> projects = XcodeProjectScanner().scan(m_root);
    // Also guards the loop, which indexes both lists with the same counter.
    QCOMPARE(projects.size(), expected.size());
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const XcodeProject &p = projects[i];
        const Expected &e = expected[i];
        QCOMPARE(p.name, e.name);
        // The id is the project folder's path below the root. The status map uses the same form,
        // so a change here would leave projects without a status.
        QCOMPARE(p.id, m_root + QLatin1Char('/') + e.name);
        QCOMPARE(p.bundleIdentifier, std::optional(e.bundle));
        QCOMPARE(p.marketingVersion, std::optional(e.version));
        QCOMPARE(p.lanes, e.lanes);
        QCOMPARE(p.screenshotCounts, e.counts);
        // Derived from the lanes: Aerowend has three and counts as set up, Pebble Focus has none
        // and does not.
        QCOMPARE(p.hasFastlane, !e.lanes.isEmpty());
        // The statuses are keyed by the bare folder; that is the status key only while
        // the scan finds no platform in the demo project text.
        QVERIFY2(p.platforms.isEmpty(), qPrintable(p.name));
    }

    // The sort takes Glint Dash from third place to first and keeps the other four alphabetical.
    std::sort(projects.begin(), projects.end(), DemoEnvironment::demoOrder);
    QStringList order;
    for (const XcodeProject &p : std::as_const(projects))
        order.append(p.name);
    QCOMPARE(order, (QStringList{glintDash, QStringLiteral("Aerowend"), QStringLiteral("Chirrupnest"),
                                 QStringLiteral("Mistvale Journal"), QStringLiteral("Pebble Focus")}));

    // Takes the root because the keys are full paths below it.
    const QMap<QString, ASCAppStatus> statuses = DemoEnvironment::demoStatuses(m_root);
    QStringList withStatus;
    QSet<QString> appIDs;
    for (const XcodeProject &p : std::as_const(projects)) {
        // Pebble Focus is the one expected to be skipped. The comparison of names after the loop
        // catches anything else that is missing.
        if (!statuses.contains(p.id))
            continue;
        withStatus.append(p.name);
        const ASCAppStatus &status = statuses.value(p.id);
        // The optional is tested before it is dereferenced, and the length before the digits, so
        // an absent id fails the check instead of being read.
        QVERIFY(status.appID && status.appID->size() == 10
                && std::all_of(status.appID->cbegin(), status.appID->cend(), [](QChar c) { return c.isDigit(); }));
        // A set drops duplicates, so its size of four at the end proves that no two apps share an
        // id.
        appIDs.insert(*status.appID);
        QVERIFY(status.latestVersion && status.latestState);
        // No build information is supplied in either field, only versions and states.
        QVERIFY(!status.liveBuild && !status.latestBuild);
    }
    QCOMPARE(withStatus, (QStringList{glintDash, QStringLiteral("Aerowend"), QStringLiteral("Chirrupnest"),
                                      QStringLiteral("Mistvale Journal")}));
    // The names above show that four projects have a status. A map of exactly four means that no
    // further key points to a folder the scan did not find.
    QCOMPARE(statuses.size(), 4);
    QCOMPARE(appIDs.size(), 4);

    // The live version equals the local one from the table above, 1.0.1, while 1.1.0 is waiting.
    // This is the case of a released app with an update under way.
    ASCAppStatus glint = statuses.value(m_root + QStringLiteral("/Glint Dash"));
    QCOMPARE(glint.liveVersion, std::optional(QStringLiteral("1.0.1")));
    QCOMPARE(glint.latestVersion, std::optional(QStringLiteral("1.1.0")));
    QCOMPARE(glint.latestState, std::optional(QStringLiteral("WAITING_FOR_REVIEW")));
    ASCAppStatus mistvale = statuses.value(m_root + QStringLiteral("/Mistvale Journal"));
    // No live version marks an app that was never released, which differs from an app without any
    // status.
    QVERIFY(!mistvale.liveVersion);
    QCOMPARE(mistvale.latestState, std::optional(QStringLiteral("PREPARE_FOR_SUBMISSION")));
}

// Reads the generated texts through the same class that reads real metadata folders, then checks a
// few files byte for byte.
void DemoEnvironmentTest::storeTextsLoadLikeRealOnes()
{
    const MetadataStore glint(m_root + QStringLiteral("/Glint Dash/fastlane"), QStringLiteral("metadata"));
    QCOMPARE(glint.locales(), (QStringList{QStringLiteral("de-DE"), QStringLiteral("en-US"), QStringLiteral("es-ES"),
                                           QStringLiteral("fr-FR"), QStringLiteral("it"), QStringLiteral("ja"),
                                           QStringLiteral("ko"), QStringLiteral("nl-NL"), QStringLiteral("pt-BR"),
                                           QStringLiteral("zh-Hans")}));
    // The Japanese entry carries the German placeholder texts. The whole map is compared, so an
    // additional field would fail as well as a wrong one.
    const MetadataValues ja{
        {QStringLiteral("name"), glintDash},
        {QStringLiteral("subtitle"), QStringLiteral("Demo-Untertitel")},
        {QStringLiteral("description"),
         QStringLiteral("Schneller Reaktions-Tapper mit bunten Leveln.\n\nDemo-Eintrag für Screenshots, keine echten Daten.")},
        {QStringLiteral("keywords"), QStringLiteral("demo,beispiel,test")},
        {QStringLiteral("release_notes"), QStringLiteral("Fehler behoben, Tempo verbessert.")},
    };
    QCOMPARE(glint.load(QStringLiteral("ja")), ja);

    const QString chirrup = m_root + QStringLiteral("/Chirrupnest/fastlane");
    QCOMPARE(MetadataStore(chirrup, QStringLiteral("metadata")).locales(), QStringList{QStringLiteral("de-DE")});
    // Compared as raw bytes to fix the UTF-8 encoding of the umlauts and the absence of a final
    // line break, which a reader that trims its input could hide.
    QCOMPARE(test::fileContents(chirrup + QStringLiteral("/metadata/de-DE/description.txt")),
             QStringLiteral("Verschlüsselter Gruppen-Chat für kleine Runden.\n\n"
                            "Demo-Eintrag für Screenshots, keine echten Daten.")
                 .toUtf8());
    QCOMPARE(test::fileContents(chirrup + QStringLiteral("/metadata/de-DE/name.txt")), QByteArray("Chirrupnest"));

    const MetadataStore mistvale(m_root + QStringLiteral("/Mistvale Journal/fastlane"), QStringLiteral("metadata"));
    QCOMPARE(mistvale.locales(), (QStringList{QStringLiteral("de-DE"), QStringLiteral("en-US")}));
}

// Covers the two smaller shapes: Pebble Focus has no fastlane folder at all, and Aerowend has one
// with nothing but the Fastfile. Their screenshot counts in the scan are empty for this reason.
void DemoEnvironmentTest::appsWithoutStoreFiles()
{
    const QString pebble = m_root + QStringLiteral("/Pebble Focus");
    QCOMPARE(entries(pebble), (QStringList{QStringLiteral("Pebble Focus.xcodeproj"), QStringLiteral("tessarin-flags.json")}));
    QCOMPARE(entries(pebble + QStringLiteral("/Pebble Focus.xcodeproj")), QStringList{QStringLiteral("project.pbxproj")});
    QCOMPARE(entries(m_root + QStringLiteral("/Aerowend/fastlane")), QStringList{QStringLiteral("Fastfile")});
}

void DemoEnvironmentTest::screenshotsAreBlendedTowardsWhite()
{
    const QString folder = m_root + QStringLiteral("/Glint Dash/fastlane/screenshots/de-DE");
    // The file name holds a two-digit number, a device name and the locale, so sorting by name
    // gives the image order.
    QCOMPARE(entries(folder), (QStringList{QStringLiteral("01_iphone67_de-DE.png"), QStringLiteral("02_iphone67_de-DE.png"),
                                           QStringLiteral("03_iphone67_de-DE.png"), QStringLiteral("04_iphone67_de-DE.png"),
                                           QStringLiteral("05_iphone67_de-DE.png")}));
    // Base (0.18, 0.63, 0.38): 6 % towards white for the first image, 30 % for the fifth.
    verifyFilledWith(folder + QStringLiteral("/01_iphone67_de-DE.png"), {58, 166, 106});
    // Worked for red: 0.18 + 0.82 × 0.30 = 0.426, and times 255 this is 108.6, rounded to 109. The
    // share of white grows by 6 percentage points per image, so the fourth Mistvale image has 24 %
    // and the fifth one here 30 %.
    verifyFilledWith(folder + QStringLiteral("/05_iphone67_de-DE.png"), {109, 189, 144});
    // Mistvale (0.47, 0.35, 0.75), its last image 24 % towards white.
    verifyFilledWith(m_root + QStringLiteral("/Mistvale Journal/fastlane/screenshots/en-US/04_iphone67_en-US.png"),
                     {152, 129, 207});
}

void DemoEnvironmentTest::fileTextsAreExact()
{
    // The version and the bundle identifier are the values the scan test expects back. Indentation
    // is by tabs and the text ends at the closing brace, without a line break.
    QCOMPARE(test::fileContents(m_root + QStringLiteral("/Mistvale Journal/Mistvale Journal.xcodeproj/project.pbxproj")),
             QByteArray("// !$*UTF8*$!\n{\n\tobjectVersion = 56;\n\tobjects = {\n\t\t1A01 = {\n"
                        "\t\t\tisa = XCBuildConfiguration;\n\t\t\tbuildSettings = {\n"
                        "\t\t\t\tMARKETING_VERSION = 2.0.1;\n\t\t\t\tCURRENT_PROJECT_VERSION = 1;\n"
                        "\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = de.demo.mistvalejournal;\n"
                        "\t\t\t\tSWIFT_VERSION = 6.0;\n\t\t\t};\n\t\t\tname = Debug;\n\t\t};\n\t};\n}"));

    // Each lane adds three lines in the order of the list, and the text ends with a line break,
    // unlike the project text.
    QCOMPARE(test::fileContents(m_root + QStringLiteral("/Aerowend/fastlane/Fastfile")),
             QByteArray("default_platform(:ios)\n\nplatform :ios do\n"
                        "  lane :beta do\n    # demo lane: beta\n  end\n"
                        "  lane :upload_metadata do\n    # demo lane: upload_metadata\n  end\n"
                        "  lane :download_metadata do\n    # demo lane: download_metadata\n  end\n"
                        "end\n"));
    // An empty list still gives a valid frame. No workspace file shows this case, as the app
    // without lanes gets no Fastfile.
    QCOMPARE(DemoEnvironment::fastfileText({}), QStringLiteral("default_platform(:ios)\n\nplatform :ios do\nend\n"));

    const QByteArray flags(
        "{ \"version\": 1, \"flags\": [\n"
        "  { \"arg\": \"-screenshotMode\", \"type\": \"bool\", \"label\": \"Screenshot-Modus\", \"help\": \"Blendet Debug-UI aus\" },\n"
        "  { \"arg\": \"-isPremiumActive\", \"type\": \"bool\", \"label\": \"Premium\" },\n"
        "  { \"arg\": \"-isAdFreeActive\", \"type\": \"bool\", \"label\": \"Werbefrei\" },\n"
        "  { \"arg\": \"-appState\", \"type\": \"enum\", \"label\": \"App-Zustand\", \"values\": [\"leer\", \"normal\", \"voll\"] }\n"
        "] }");
    // Every app gets the same flags file, so one expected text serves the whole list.
    for (const DemoEnvironment::Spec &spec : DemoEnvironment::specs())
        QCOMPARE(test::fileContents(m_root + QLatin1Char('/') + spec.name + QStringLiteral("/tessarin-flags.json")), flags);
    QJsonParseError error;
    // A parse error would yield an empty object. The error code is checked first so that a syntax
    // slip is not reported as a wrong version number.
    const QJsonObject manifest = QJsonDocument::fromJson(flags, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(manifest.value(QStringLiteral("version")).toInt(), 1);
    QCOMPARE(manifest.value(QStringLiteral("flags")).toArray().size(), 4);
}

// A marker of an older version does not count as the current one: the folder is cleared and
// generated anew, and both the old marker and the altered Fastfile are gone.
void DemoEnvironmentTest::rebuildsWithoutMarker()
{
    QTemporaryDir dir;
    // The path must end in the demo's own two components, or the old marker would survive the
    // rebuild.
    const QString root = dir.filePath(ownWorkspace);
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Glint Dash/fastlane")));
    QVERIFY(writeFileAtomically(root + QStringLiteral("/Glint Dash/fastlane/Fastfile"), "lane :old do\nend\n"));
    QVERIFY(writeFileAtomically(root + QStringLiteral("/.demo-v1"), "1"));

    QCOMPARE(DemoEnvironment::prepareWorkspace(root), root);
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/.demo-v1")));
    // Relies on the first spec being Glint Dash, since its lanes are compared with that app's
    // file.
    QCOMPARE(test::fileContents(root + QStringLiteral("/Glint Dash/fastlane/Fastfile")),
             DemoEnvironment::fastfileText(DemoEnvironment::specs().first().lanes).toUtf8());
    QCOMPARE(test::fileContents(root + QStringLiteral("/.demo-v2")), QByteArray("1"));
}

// Only the existence of the marker decides, so a folder of that name has the same effect as a
// file.
void DemoEnvironmentTest::markerKeepsTheWorkspace_data()
{
    QTest::addColumn<bool>("markerIsFolder");
    QTest::newRow("marker file") << false;
    QTest::newRow("marker folder") << true;
}

void DemoEnvironmentTest::markerKeepsTheWorkspace()
{
    QFETCH(bool, markerIsFolder);
    QTemporaryDir dir;
    const QString root = dir.filePath(ownWorkspace);
    // What an earlier demo launch left: the marker, one changed file, the rest deleted.
    const QString fastfile = root + QStringLiteral("/Glint Dash/fastlane/Fastfile");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Glint Dash/fastlane")));
    QVERIFY(writeFileAtomically(fastfile, "lane :mine do\nend\n"));
    if (markerIsFolder)
        QVERIFY(QDir().mkpath(root + QStringLiteral("/.demo-v2")));
    else
        QVERIFY(writeFileAtomically(root + QStringLiteral("/.demo-v2"), "1"));

    // The root is returned even when nothing is written.
    QCOMPARE(DemoEnvironment::prepareWorkspace(root), root);
    // The four other apps were not created again and the changed Fastfile keeps its text, so the
    // marker stops the whole generation, not just the clearing.
    QCOMPARE(entries(root), (QStringList{QStringLiteral(".demo-v2"), glintDash}));
    QCOMPARE(entries(root + QStringLiteral("/Glint Dash")), QStringList{QStringLiteral("fastlane")});
    QCOMPARE(test::fileContents(fastfile), QByteArray("lane :mine do\nend\n"));
}

// Clearing requires an absolute path whose last two components are exactly the demo's own. The
// rows that must not be cleared each resemble it in one way.
void DemoEnvironmentTest::deletesOnlyItsOwnFolder_data()
{
    QTest::addColumn<QString>("folder"); // below a temporary folder
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("own folder") << ownWorkspace << true << true;
    // A trailing slash must not hide the match.
    QTest::newRow("own folder, trailing slash") << ownWorkspace + QLatin1Char('/') << true << true;
    QTest::newRow("other parent") << QStringLiteral("Projects/demo-workspace") << true << false;
    // A plain comparison of the path's end would accept this one, because the text does end in
    // TessarinStudio/demo-workspace. Whole components have to be compared.
    QTest::newRow("name inside a component") << QStringLiteral("MyTessarinStudio/demo-workspace") << true << false;
    // A search for the text anywhere in the path would accept this row and the next.
    QTest::newRow("longer last component") << QStringLiteral("TessarinStudio/demo-workspace-old") << true << false;
    // The path passes through the demo folder but means its sibling Documents.
    QTest::newRow("leads out of it") << QStringLiteral("TessarinStudio/demo-workspace/../Documents") << true << false;
    // The folder is the right one, but a relative path depends on the current directory and is
    // never cleared.
    QTest::newRow("relative") << ownWorkspace << false << false;
}

void DemoEnvironmentTest::deletesOnlyItsOwnFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, absolute);
    QFETCH(bool, deleted);
    QTemporaryDir dir;
    const QString path = dir.filePath(folder);
    QVERIFY(QDir().mkpath(path));
    QVERIFY(writeFileAtomically(path + QStringLiteral("/keep.txt"), "mine"));

    const QString cwd = QDir::currentPath();
    // Makes the relative row resolve to the very folder that holds keep.txt. Without it, that row
    // would generate somewhere else and prove nothing.
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString root = DemoEnvironment::prepareWorkspace(absolute ? path : folder);
    // Restored before the comparisons, because a failing one leaves the function at once and later
    // tests would inherit the wrong directory.
    QVERIFY(QDir::setCurrent(cwd));

    // The user's file must survive in exactly those rows where the folder is not the demo's own.
    QCOMPARE(QFileInfo::exists(path + QStringLiteral("/keep.txt")), !deleted);
    // Generation goes ahead either way.
    QCOMPARE(test::fileContents(path + QStringLiteral("/.demo-v2")), QByteArray("1"));
    QVERIFY(QFileInfo::exists(path + QStringLiteral("/Glint Dash/fastlane/Fastfile")));
    // The path comes back as it was passed: relative stays relative, and a trailing slash or a
    // parent step is kept.
    QCOMPARE(root, absolute ? path : folder);
}

// Besides the wanted order, the rows check what std::sort demands of a comparator: nothing comes
// before itself, and two names that compare as equal give false both ways.
void DemoEnvironmentTest::demoOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("before");
    QTest::newRow("Glint Dash before an earlier name") << glintDash << "Aerowend" << true;
    QTest::newRow("nothing before Glint Dash") << "Aerowend" << glintDash << false;
    // The special case must not answer true merely because the first name is Glint Dash.
    QTest::newRow("Glint Dash against itself") << glintDash << glintDash << false;
    QTest::newRow("by name") << "Aerowend" << "Chirrupnest" << true;
    QTest::newRow("by name, reversed") << "Pebble Focus" << "Mistvale Journal" << false;
    QTest::newRow("case ignored") << "aerowend" << "Chirrupnest" << true;
    QTest::newRow("case alone is no order") << "aerowend" << "Aerowend" << false;
    QTest::newRow("case alone is no order, reversed") << "Aerowend" << "aerowend" << false;
    // Sorted as an ordinary name, g comes after a and the answer is false. If the special case
    // ignored case, it would be true.
    QTest::newRow("other spelling is an ordinary name") << "glint dash" << "Aerowend" << false;
}

void DemoEnvironmentTest::demoOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, before);
    QCOMPARE(DemoEnvironment::demoOrder(named(first), named(second)), before);
}

// Needs no window system: QImage reads files without a GUI application. The include below it
// supplies the meta-object code for a test class declared in a source file.
QTEST_GUILESS_MAIN(DemoEnvironmentTest)
#include "tst_demoenvironment.moc"
