/*
 * Downloads screenshots through a real client from a fake App Store Connect server and checks what
 * is left on disk. Before each run init() resets the shared fixture; a test then fills the fake
 * store with versions, localizations, sets and images, may replace single server answers, and
 * calls download(). Afterwards it compares the folder tree, the bytes, the progress lines or the
 * recorded requests, and cleanup() fails the run if the fixture reports problems. The rule behind
 * several tests is that a locale's images are replaced together or not at all.
 */
#include "tests/app/appstoreconnect/TransferTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>

using namespace tsn;
using namespace tsn::test;

namespace {

// The least a screenshot resource needs for a download: an address with placeholders, and the
// width and height that are put into them.
QJsonObject screenshotWithTemplate(const QString &id, const QString &templateUrl)
{
    return {{"type", "appScreenshots"},
            {"id", id},
            {"attributes",
             QJsonObject{
                 {"imageAsset",
                  QJsonObject{{"templateUrl", templateUrl}, {"width", 1290}, {"height", 2796}}}}}};
}

// A small PNG whose bytes differ with `seed`.
QByteArray image(int seed)
{
    return png(12, 26, seed);
}

} // namespace

class ScreenshotDownloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void preferredVersionIsDownloaded_data();
    void preferredVersionIsDownloaded();
    void namesNumbersAndOldImages();
    void templateAddressIsFilledIn();
    void unsafeNamesAndAddressesAreSkipped();
    void failureKeepsTheUnfinishedLocale();
    void failedImageKeepsTheLocaleByteForByte_data();
    void failedImageKeepsTheLocaleByteForByte();

private:
    // Without an argument the pending version is preferred. The root is read at the time of the
    // call, so a test can point m_fx.root elsewhere first, and the progress lines can be read from
    // m_fx.lines afterwards.
    ASCClient::ScreenshotDownloadResult download(bool preferLive = false)
    {
        return m_fx.client()->downloadScreenshots(FakeAscRig::bundleID, preferLive, m_fx.root,
                                                  m_fx.credentials(), std::nullopt,
                                                  m_fx.progress());
    }
    // Holds the fake server, its store, the temporary folder and the progress lines. Every test
    // shares it, so nothing may be set up in it before init() has reset it.
    TransferFixture m_fx;
};

void ScreenshotDownloadTest::init()
{
    m_fx.reset();
    // Set after the reset, since the path is built from the fixture's current temporary folder.
    // The folder itself is not created here.
    m_fx.root = m_fx.dir->filePath("screenshots");
}

void ScreenshotDownloadTest::cleanup()
{
    // Ends the run for the fixture and collects what it found wrong, so a test can still fail here
    // after all its own checks have passed.
    const QStringList problems = m_fx.finish();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void ScreenshotDownloadTest::preferredVersionIsDownloaded_data()
{
    QTest::addColumn<QStringList>("states"); // one version each, named after its state
    QTest::addColumn<bool>("preferLive");
    QTest::addColumn<QString>("downloaded"); // empty: appNotFound

    const QStringList both{"PREPARE_FOR_SUBMISSION", "READY_FOR_SALE"};
    QTest::newRow("both, live preferred") << both << true << "READY_FOR_SALE";
    QTest::newRow("both, pending preferred") << both << false << "PREPARE_FOR_SUBMISSION";
    QTest::newRow("only live") << QStringList{"READY_FOR_SALE"} << false << "READY_FOR_SALE";
    QTest::newRow("only in review")
        << QStringList{"WAITING_FOR_REVIEW"} << true << "WAITING_FOR_REVIEW";
    // Even with live preferred, a version removed from sale does not count as live, so the
    // download ends with appNotFound.
    QTest::newRow("removed from sale") << QStringList{"REMOVED_FROM_SALE"} << true << QString();
}

void ScreenshotDownloadTest::preferredVersionIsDownloaded()
{
    QFETCH(QStringList, states);
    QFETCH(bool, preferLive);
    QFETCH(QString, downloaded);
    for (const QString &state : states) {
        m_fx.rig->store->addVersion(state, state);
        const QString set = m_fx.rig->store->addScreenshotSet(
            m_fx.rig->store->addLocalization(state, "de-DE"), "APP_IPHONE_67");
        // The seed comes from the state's name, so the bytes of the downloaded file tell which
        // version they belong to. The check below computes the same seed from the expected state.
        m_fx.rig->store->addScreenshot(set, image(int(qHash(state) % 1000)));
    }
    // Both outcomes share this block. A download that succeeds where none is expected fails on the
    // first check, and an error where a version is expected fails in the handler with its message.
    try {
        const ASCClient::ScreenshotDownloadResult result = download(preferLive);
        QVERIFY2(!downloaded.isEmpty(), "a version was downloaded");
        QCOMPARE(result.total, 1);
        QCOMPARE(m_fx.contents("de-DE/app_iphone_67_01.png"), image(int(qHash(downloaded) % 1000)));
    } catch (const ASCError &error) {
        QVERIFY2(downloaded.isEmpty(), qPrintable(error.message()));
        QCOMPARE(error.kind(), ASCError::Kind::AppNotFound);
    }
}

void ScreenshotDownloadTest::namesNumbersAndOldImages()
{
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v", "PREPARE_FOR_SUBMISSION");
    const QString german = store.addLocalization("v", "de-DE");
    const QString iphone = store.addScreenshotSet(german, "APP_IPHONE_67");
    store.addScreenshot(iphone, image(1));
    store.addScreenshot(iphone, image(2));
    // A set without a display type is not skipped: its images are named "screen", so this one
    // becomes screen_01.png.
    store.addScreenshot(store.addScreenshotSet(german, QString()), image(3));
    store.addScreenshotSet(store.addLocalization("v", "en-US"), "APP_IPHONE_67"); // empty
    // Old files: images and a store variant go, other files stay; en-US gets nothing
    // new and keeps its image.
    QVERIFY(m_fx.write("de-DE/01.png", "old"));
    QVERIFY(m_fx.write("de-DE/01-store.png", "old"));
    QVERIFY(m_fx.write("de-DE/notes.txt", "keep"));
    QVERIFY(m_fx.write("en-US/01.png", "keep"));

    const ASCClient::ScreenshotDownloadResult result = download();

    QCOMPARE(result.total, 3);
    // en-US was visited and has a progress line, but it received no image and is therefore not
    // listed. The total of 3 is the two iPhone images and the one without a type.
    QCOMPARE(result.locales, QStringList{"de-DE"});
    QCOMPARE(m_fx.lines, QStringList({"Lade de-DE …", "Lade en-US …"}));
    // Files are named after the display type in lower case with a two-digit number that starts at
    // 01 in each set. The old 01.png and 01-store.png of de-DE are gone, while notes.txt is still
    // there.
    QCOMPARE(folderTree(m_fx.root),
             QStringList({"de-DE", "de-DE/app_iphone_67_01.png", "de-DE/app_iphone_67_02.png",
                          "de-DE/notes.txt", "de-DE/screen_01.png", "en-US", "en-US/01.png"}));
    QCOMPARE(m_fx.contents("de-DE/app_iphone_67_02.png"), image(2));
    QCOMPARE(m_fx.contents("de-DE/screen_01.png"), image(3));
    QCOMPARE(m_fx.contents("en-US/01.png"), QByteArray("keep"));
}

void ScreenshotDownloadTest::templateAddressIsFilledIn()
{
    m_fx.rig->store->addVersion("v", "PREPARE_FOR_SUBMISSION");
    m_fx.rig->store->addScreenshotSet(m_fx.rig->store->addLocalization("v", "de-DE"),
                                      "APP_IPHONE_67");
    const QString base = m_fx.rig->server->baseUrl();
    // Replaces the store's own answer for the images of a set. The set added above is empty but
    // has to exist, or the client would have no reason to ask for its images.
    m_fx.rig->server->respond(
        "GET", "/v1/appScreenshotSets/{id}/appScreenshots",
        FakeAscResponse::json({{"data",
                                QJsonArray{screenshotWithTemplate(
                                    "s1", base + "/img/{w}/{h}/{w}x{h}.{f}?format={f}")}}}));
    // Three segments after /img match the filled-in path "1290/2796/1290x2796.png".
    m_fx.rig->server->respond("GET", "/img/{a}/{b}/{c}", {200, image(1), "image/png", {}});

    QCOMPARE(download().total, 1);
    // The image is fetched last, after the requests that lead to it, so the last recorded request
    // is the one to look at.
    const FakeAscRequest image = m_fx.rig->server->requests().last();
    // Each placeholder is replaced wherever it occurs, in the query too: {w} by 1290, {h} by 2796
    // and {f} by png.
    QCOMPARE(image.target, QByteArray("/img/1290/2796/1290x2796.png?format=png"));
    // The image address comes out of a server answer, so the API token must not be sent along with
    // the request.
    QVERIFY(!image.hasHeader("Authorization"));
}

void ScreenshotDownloadTest::unsafeNamesAndAddressesAreSkipped()
{
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v", "PREPARE_FOR_SUBMISSION");
    // Only the last code is usable. All five get the same three sets, so a wrongly accepted code
    // would show up with files of its own.
    for (const QString locale : {"..", "../evil", "de/DE", "de-DE\nx", "de-DE"}) {
        const QString localization = store.addLocalization("v", locale);
        store.addScreenshot(store.addScreenshotSet(localization, "APP_IPHONE_67"), image(1));
        store.addScreenshot(store.addScreenshotSet(localization, "../../ESCAPE"), image(2));
        // In lower case this type would give the same file name as the valid set,
        // app_iphone_67_01.png. It has to be skipped, or image(3) could take the place of
        // image(1).
        store.addScreenshot(store.addScreenshotSet(localization, "app_iphone_67"), image(3));
    }
    const QString outside = m_fx.dir->filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    // The root is moved one level down so that escapes stay visible: "../evil" below the root and
    // "../../ESCAPE" below a locale folder would both land in "outside", whose whole tree is
    // compared.
    m_fx.root = QDir(outside).filePath("screenshots");

    const ASCClient::ScreenshotDownloadResult result = download();

    QCOMPARE(result.locales, QStringList{"de-DE"});
    // An unusable locale is reported and dropped before its "Lade" line would come. An unusable
    // display type is reported after the line of its locale, because the rest of that locale is
    // still downloaded.
    QCOMPARE(
        m_fx.lines,
        QStringList({"⚠️ Ungültiger Sprachcode von App Store Connect übersprungen: ..",
                     "⚠️ Ungültiger Sprachcode von App Store Connect übersprungen: ../evil",
                     "⚠️ Ungültiger Sprachcode von App Store Connect übersprungen: de/DE",
                     "⚠️ Ungültiger Sprachcode von App Store Connect übersprungen: de-DE\nx",
                     "Lade de-DE …",
                     "⚠️ de-DE: ungültiger Bildschirmtyp von App Store Connect übersprungen: "
                     "../../ESCAPE",
                     "⚠️ de-DE: ungültiger Bildschirmtyp von App Store Connect übersprungen: "
                     "app_iphone_67"}));
    QCOMPARE(folderTree(m_fx.dir->filePath("outside")),
             QStringList(
                 {"screenshots", "screenshots/de-DE", "screenshots/de-DE/app_iphone_67_01.png"}));

    // Image addresses that lead off the image server are not fetched, and the locale
    // whose set holds one keeps its images.
    for (const QString address : {"file:///etc/passwd?{w}", "data:image/png;base64,AAAA", "qrc:/images/{w}.{f}",
                                  "ftp://127.0.0.1/{w}.{f}"}) {
        // From here on the set answers with this one screenshot, while de-DE still holds the image
        // of the successful download above.
        m_fx.rig->server->respond("GET", "/v1/appScreenshotSets/{id}/appScreenshots",
                                  FakeAscResponse::json({{"data", QJsonArray{screenshotWithTemplate("s1", address)}}}));
        try {
            download();
            QFAIL("a set with an image that cannot be fetched replaced the locale");
        } catch (const Error &error) {
            // The message names the file the image would have become, not the address it was
            // refused for.
            QCOMPARE(error.message(), QStringLiteral("Screenshots für de-DE nicht geladen: app_iphone_67_01.png "
                                                     "(keine gültige Bildadresse). Die Bilder dieser Sprache "
                                                     "bleiben unverändert."));
        }
        // Checked after each address: image(1) from the first download must outlast all four
        // failed attempts.
        QCOMPARE(m_fx.contents("de-DE/app_iphone_67_01.png"), image(1));
    }
}

void ScreenshotDownloadTest::failureKeepsTheUnfinishedLocale()
{
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v", "PREPARE_FOR_SUBMISSION");
    const QString german = store.addLocalization("v", "de-DE");
    store.addScreenshot(store.addScreenshotSet(german, "APP_IPHONE_67"), image(1));
    const QString english = store.addLocalization("v", "en-US");
    store.addScreenshot(store.addScreenshotSet(english, "APP_IPHONE_67"), image(2));
    // The failing set is the second one of en-US, so its first set is there to be fetched in full.
    // That is how a half-finished locale could come about.
    const QString failing = store.addScreenshotSet(english, "APP_IPAD_PRO_3GEN_129");
    store.addScreenshot(failing, image(3));
    const QString french = store.addLocalization("v", "fr-FR");
    QVERIFY(m_fx.write("de-DE/01.png", "old german"));
    QVERIFY(m_fx.write("en-US/01.png", "old english"));
    // The id in the path limits the failure to this one set; the other sets still answer from the
    // store.
    m_fx.rig->server->fail("GET", "/v1/appScreenshotSets/" + failing + "/appScreenshots",
                           FakeAscFailure::ServerError);

    try {
        download();
        QFAIL("the download went on after a failed request");
    } catch (const ASCError &error) {
        QCOMPARE(error.message(), QStringLiteral("App Store Connect antwortete mit HTTP 500"));
    }
    // de-DE was complete and is replaced; en-US keeps its old image and no half-done
    // folder is left; fr-FR was never reached.
    QCOMPARE(folderTree(m_fx.root),
             QStringList({"de-DE", "de-DE/app_iphone_67_01.png", "en-US", "en-US/01.png"}));
    QCOMPARE(m_fx.contents("de-DE/app_iphone_67_01.png"), image(1));
    QCOMPARE(m_fx.contents("en-US/01.png"), QByteArray("old english"));
    const QList<FakeAscRequest> requests = m_fx.rig->server->requests();
    // fr-FR has no sets, so its own id is the only trace it could leave in a request path. None
    // may contain it, which shows that the run stopped at the error and did not go on to the next
    // locale.
    QVERIFY(std::none_of(requests.begin(), requests.end(), [&](const FakeAscRequest &request) {
        return request.path.contains(french);
    }));
}

void ScreenshotDownloadTest::failedImageKeepsTheLocaleByteForByte_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // of the images after the first
    QTest::addColumn<QString>("reason");
    QTest::newRow("server error") << 503 << QByteArray("busy") << "HTTP 503";
    // A success status is not enough: the body has to be an image.
    QTest::newRow("JSON in place of an image") << 200 << QByteArray(R"({"errors":[{"status":"404"}]})") << "kein Bild";
    // The first 60 bytes still hold the PNG signature and the complete header chunk, 33 bytes
    // together, so the size could be read. Looking at the header alone would therefore accept this
    // file.
    QTest::newRow("a truncated PNG") << 200 << image(9).left(60) << "kein Bild";
}

void ScreenshotDownloadTest::failedImageKeepsTheLocaleByteForByte()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v", "PREPARE_FOR_SUBMISSION");
    const QString german = store.addLocalization("v", "de-DE");
    const QString set = store.addScreenshotSet(german, "APP_IPHONE_67");
    const QString first = store.addScreenshot(set, image(1));
    store.addScreenshot(set, image(2));
    store.addScreenshot(set, image(3));
    // The image server gives the first image and fails the others.
    m_fx.rig->server->on("GET", "/images/{id}/{file}", [first, status, body](const FakeAscRequest &request) {
        if (request.path.contains(first))
            return FakeAscResponse{200, image(1), "image/png", {}};
        return FakeAscResponse{status, body, "application/json", {}};
    });
    // The third name is the one the first new image would get. That image loads without trouble,
    // so the old bytes of image(13) survive only if nothing is put in place before the whole
    // locale has been fetched.
    const QMap<QString, QByteArray> mine{{"de-DE/01.png", image(11)},
                                         {"de-DE/02.png", image(12)},
                                         {"de-DE/app_iphone_67_01.png", image(13)}};
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
        QVERIFY(m_fx.write(it.key(), it.value()));

    try {
        download();
        QFAIL("the download passed a missing image over");
    } catch (const Error &error) {
        // The first image succeeds, so the message names number 02. The third would fail as well
        // but is not mentioned.
        QCOMPARE(error.message(), "Screenshots für de-DE nicht geladen: app_iphone_67_02.png (" + reason
                                      + "). Die Bilder dieser Sprache bleiben unverändert.");
    }
    // The same three files and nothing else: no new image and no leftover working folder beside
    // them.
    QCOMPARE(folderTree(m_fx.root), QStringList({"de-DE", "de-DE/01.png", "de-DE/02.png", "de-DE/app_iphone_67_01.png"}));
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
        QCOMPARE(m_fx.contents(it.key()), it.value());
}

QTEST_GUILESS_MAIN(ScreenshotDownloadTest)
#include "tst_screenshotdownload.moc"
