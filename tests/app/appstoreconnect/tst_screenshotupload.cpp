/*
 * Checks screenshot uploads to App Store Connect end to end, running the real client against a
 * fake server with an in-memory store. Each test puts versions, localizations and sets into the
 * store, may arrange a failure or an altered answer, then uploads generated images. It judges the
 * outcome from four sides: the result or error, the progress lines and fractions, the requests the
 * server recorded, and what the store holds afterwards. The fixture and the list of fractions are
 * shared by the tests and are renewed before each run, so arrangements have to be made after that
 * and before the upload.
 */
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSelectionStore.h"
#include "tests/app/appstoreconnect/TransferTestSupport.h"
#include "tests/fakes/AscApiReference.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>

using namespace tsn;
using namespace tsn::test;
using namespace std::chrono_literals;

namespace {

// Counts the recorded requests that have this method and whose path fits a template such as
// "/v1/appScreenshots/{id}". It sees everything since the fixture was reset, so a test that
// uploads twice gets the sum of both uploads.
int countRequests(const FakeAscServer &server, const QByteArray &method,
                  const QString &pathTemplate)
{
    const QList<FakeAscRequest> requests = server.requests();
    return int(std::count_if(requests.begin(), requests.end(), [&](const FakeAscRequest &request) {
        return request.method == method && pathMatchesTemplate(request.path, pathTemplate);
    }));
}

// Changes a reservation answer the way one row of the gap table names it.
void applyGap(const QString &gap, QJsonObject &data)
{
    // Qt's JSON types are values: attributes and operations are copies, and a change reaches the
    // answer only through the assignments back into data at the end.
    QJsonObject attributes = data.value("attributes").toObject();
    QJsonArray operations = attributes.value("uploadOperations").toArray();
    // Edits one operation by copying it out, changing the copy and storing it again. The indexes
    // used below go up to 2, so the answer must hold at least three operations, which the calling
    // test ensures through its part size.
    auto changeOperation = [&](int index, const std::function<void(QJsonObject &)> &change) {
        QJsonObject operation = operations[index].toObject();
        change(operation);
        operations[index] = operation;
    };
    if (gap == "no id")
        data.remove("id");
    else if (gap == "empty operations")
        operations = QJsonArray();
    else if (gap.startsWith("without "))
        changeOperation(1, [&](QJsonObject &op) { op.remove(gap.mid(8)); });
    else if (gap == "end past the file")
        changeOperation(2, [](QJsonObject &op) { op["length"] = op["length"].toInteger() + 1; });
    else if (gap == "negative offset")
        changeOperation(0, [](QJsonObject &op) { op["offset"] = -1; });
    else if (gap == "fractional length")
        changeOperation(0, [](QJsonObject &op) { op["length"] = 10.5; });
    else if (gap.startsWith("url "))
        changeOperation(1, [&](QJsonObject &op) { op["url"] = gap.mid(4); });
    // This puts the array back in every case, so the row that wants the member gone can remove it
    // only after this line. Done earlier, the removal would be undone here.
    attributes["uploadOperations"] = operations;
    if (gap == "no uploadOperations")
        attributes.remove("uploadOperations");
    data["attributes"] = attributes;
}

} // namespace

// Qt Test runs the private slots: a slot named like a test plus "_data" fills the table for that
// test, and init and cleanup run around every row. The helpers stand under plain private so that
// they are not taken for tests.
class ScreenshotUploadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void selectionGoesUpAndComesBackUnchanged_data();
    void selectionGoesUpAndComesBackUnchanged();
    void unusableReservationsFailTheImage_data();
    void unusableReservationsFailTheImage();
    void onlyCompleteHeaderPairsAreSent();
    void failedPartStopsTheCall_data();
    void failedPartStopsTheCall();
    void failedFirstImageLeavesNoReservation_data();
    void failedFirstImageLeavesNoReservation();
    void failureNamesEverySetLeftIncomplete();
    void badFileChangesNothing_data();
    void badFileChangesNothing();
    void overfullSetIsRefusedBeforeAnyRequest();
    void failedDeleteStopsBeforeTheReservation();
    void setCreationWithoutIdSkipsTheImage();
    void emptyAndUnknownLocales();
    void uploadOutlivesItsFirstToken();

private:
    // Runs one upload with the fixture's client and credentials. Text progress is collected by the
    // fixture and read back from m_fx.lines, while the fractions land in m_fractions; both add up
    // over several calls within one test. Errors pass through to the caller.
    ASCClient::ScreenshotUploadResult upload(const QMap<QString, QStringList> &screenshots)
    {
        return m_fx.client()->uploadScreenshots(
            FakeAscRig::bundleID, screenshots, m_fx.credentials(), AppPlatform::IOS,
            m_fx.progress(), [this](double fraction) { m_fractions.append(fraction); });
    }
    // Writes an image below the fixture's directory and returns its full path. QVERIFY contains a
    // plain return and cannot be used in a function with a result, so a failed write ends the
    // whole program through qFatal.
    QString writeImage(const QString &relativePath, const QByteArray &bytes)
    {
        const QString path = m_fx.dir->filePath(relativePath);
        if (!writeTestFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // A version in preparation with one localization "de-DE" whose iPhone set holds one
    // old screenshot; returns the localization.
    QString germanVersionWithOldShot()
    {
        // The old screenshot is what makes an emptied set visible: tests look for "old.png" to
        // tell whether the upload has already deleted something. The version is "v-next", the id
        // under which tests add further languages.
        FakeAscStore &store = *m_fx.rig->store;
        store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
        const QString german = store.addLocalization("v-next", "de-DE");
        store.addScreenshot(store.addScreenshotSet(german, "APP_IPHONE_67"), png(1290, 2796, 99),
                            "old.png");
        return german;
    }

    TransferFixture m_fx;
    QList<double> m_fractions;
};

void ScreenshotUploadTest::init()
{
    // Qt Test keeps one object for all tests and rows, so without this a test would see the store,
    // requests and fractions of the one before it.
    m_fx.reset();
    m_fractions.clear();
}

void ScreenshotUploadTest::cleanup()
{
    // The fixture's own findings fail the test here, also when its body passed. cleanup runs after
    // a failed body too, so these problems are reported in addition to the first failure.
    const QStringList problems = m_fx.finish();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void ScreenshotUploadTest::selectionGoesUpAndComesBackUnchanged_data()
{
    QTest::addColumn<QString>("idSuffix");
    QTest::newRow("plain identifiers") << QString();
    // Identifiers come from the server: each must stay one path segment of every request.
    QTest::newRow("identifiers to encode") << QStringLiteral("?x #1%");
}

void ScreenshotUploadTest::selectionGoesUpAndComesBackUnchanged()
{
    QFETCH(QString, idSuffix);
    FakeAscStore &store = *m_fx.rig->store;
    store.setIDSuffix(idSuffix);
    store.setPartSize(700); // several parts per image, the last one shorter
    // The caller chooses the version ids, so the suffix is appended by hand here; the ids of
    // localizations and sets are handed out by the store.
    store.addVersion("v-live" + idSuffix, "READY_FOR_SALE");
    store.addVersion("v-next" + idSuffix, "PREPARE_FOR_SUBMISSION");
    // The live version gets the same language and display type as the one in preparation. An
    // upload that picked the wrong version would empty this set, which the size check further down
    // would show.
    const QString liveSet =
        store.addScreenshotSet(store.addLocalization("v-live" + idSuffix, "de-DE"), "APP_IPHONE_67");
    store.addScreenshot(liveSet, png(1290, 2796, 90));
    const QString german = store.addLocalization("v-next" + idSuffix, "de-DE");
    store.addLocalization("v-next" + idSuffix, "en-US");
    const QString iphoneSet = store.addScreenshotSet(german, "APP_IPHONE_67");
    // These five old screenshots account for the five DELETE requests expected later. The other
    // two sets that exist beforehand must not add any.
    for (int i = 0; i < 5; ++i)
        store.addScreenshot(iphoneSet, png(1290, 2796, 80 + i));
    // No image of the project has the size for this display type. The set must keep its one
    // screenshot, because only sets that receive an image are emptied.
    const QString ipad11Set = store.addScreenshotSet(german, "APP_IPAD_PRO_3GEN_11");
    const QByteArray ipad11 = png(1668, 2388, 70);
    store.addScreenshot(ipad11Set, ipad11);

    // The project: de-DE has a selection in badge order; en-US has none (all of its
    // images, the store variant standing in for its original); fr-FR has no
    // localization in App Store Connect.
    const QString fastlane = m_fx.dir->filePath("fastlane");
    // The sizes decide the outcome. 1320 x 2868 goes to APP_IPHONE_67 upright as well as turned,
    // 2064 x 2752 to the 13" iPad set, and 1179 x 2556 to the 6.1" iPhone set. 100 x 100 fits no
    // display type.
    const QList<std::pair<QString, QByteArray>> files{
        {"de-DE/01.png", png(1320, 2868, 1)},       {"de-DE/02.png", png(2868, 1320, 2)},
        {"de-DE/03.png", png(2064, 2752, 3)},       {"de-DE/04.png", png(100, 100, 4)},
        {"de-DE/05.png", png(1398, 2034, 5)},       {"en-US/01.png", png(1179, 2556, 6)},
        {"en-US/01-store.png", png(1179, 2556, 7)}, {"en-US/02.png", png(1179, 2556, 8)},
        {"fr-FR/01.png", png(1320, 2868, 9)}};
    QHash<QString, QByteArray> bytes;
    for (const auto &[path, content] : files) {
        writeImage("fastlane/screenshots/" + path, content);
        bytes.insert(path, content);
    }
    // The order differs from the file names on purpose. 02, 01, 04, 03, 05 without the two images
    // that are not uploaded leaves 02, 01, 03, the order in which the progress lines must appear.
    QVERIFY(ScreenshotSelectionStore::save(
        {{"de-DE", {"02.png", "01.png", "04.png", "03.png", "05.png"}}}, fastlane));

    // The map as the application builds it from the selection.
    QMap<QString, QStringList> screenshots;
    const ScreenshotSelection selection = ScreenshotSelectionStore::load(fastlane);
    for (const QString &locale : ScreenshotLibrary::counts(fastlane, "screenshots").keys()) {
        const QStringList urls =
            ScreenshotSelectionStore::effectiveURLs(locale, selection, fastlane, "screenshots");
        if (!urls.isEmpty())
            screenshots.insert(locale, urls);
    }

    const ASCClient::ScreenshotUploadResult result = upload(screenshots);
    // Three images of de-DE and two of en-US. Images without a matching set lower the count but
    // are no error, and only a language that is missing on the server is listed as skipped.
    QCOMPARE(result.uploaded, 5);
    QCOMPARE(result.skippedLocales, QStringList{"fr-FR"});
    QCOMPARE(
        m_fx.lines,
        QStringList({"Lade de-DE · 02.png …", "Lade de-DE · 01.png …", "Lade de-DE · 03.png …",
                     "Lade en-US · 01-store.png …", "Lade en-US · 02.png …",
                     "⚠️ fr-FR: keine passende Sprache in App Store Connect, übersprungen"}));
    // 8 images were given; the unknown size, the Duo image and fr-FR's never go up.
    QCOMPARE(m_fractions, QList<double>({1 / 8.0, 2 / 8.0, 3 / 8.0, 4 / 8.0, 5 / 8.0}));

    // The iPhone set keeps its id and holds exactly the new images, in selection order;
    // the iPad 11" set and the live version are not touched.
    QCOMPARE(store.setID(german, "APP_IPHONE_67"), iphoneSet);
    QCOMPARE(fileNames(store.screenshots(iphoneSet)), QStringList({"02.png", "01.png"}));
    // Nothing above adds a set of this type, so the upload had to create it. Dereferencing the
    // result relies on that.
    QCOMPARE(fileNames(store.screenshots(*store.setID(german, "APP_IPAD_PRO_3GEN_129"))),
             QStringList{"03.png"});
    QCOMPARE(store.screenshots(ipad11Set).size(), 1);
    QCOMPARE(store.screenshots(liveSet).size(), 1);
    QCOMPARE(countRequests(*m_fx.rig->server, "DELETE", "/v1/appScreenshots/{id}"), 5);

    // Back down: each file equals the one uploaded, numbered per display type in upload order.
    const QString down = m_fx.dir->filePath("down");
    // This reads the version in preparation, as the expected files below show: they are the new
    // images and not the one of the live version.
    const ASCClient::ScreenshotDownloadResult downloaded = m_fx.client()->downloadScreenshots(
        FakeAscRig::bundleID, false, down, m_fx.credentials(), AppPlatform::IOS, {});
    QCOMPARE(downloaded.locales, QStringList({"de-DE", "en-US"}));
    // Two iPhone images, one for each of the two iPad sets and two for en-US. The 11" iPad image
    // was in the store before and was never uploaded.
    QCOMPARE(downloaded.total, 6);
    const QList<std::pair<QString, QByteArray>> expected{
        {"de-DE/app_iphone_67_01.png", bytes["de-DE/02.png"]},
        {"de-DE/app_iphone_67_02.png", bytes["de-DE/01.png"]},
        {"de-DE/app_ipad_pro_3gen_11_01.png", ipad11},
        {"de-DE/app_ipad_pro_3gen_129_01.png", bytes["de-DE/03.png"]},
        {"en-US/app_iphone_61_01.png", bytes["en-US/01-store.png"]},
        {"en-US/app_iphone_61_02.png", bytes["en-US/02.png"]}};
    for (const auto &[path, content] : expected)
        QVERIFY2(fileContents(QDir(down).filePath(path)) == content, qPrintable(path));
    // The comparison of contents above would miss surplus files. The whole tree is compared so
    // that an extra image, for example one from the live version, is noticed.
    QCOMPARE(folderTree(down),
             QStringList({"de-DE", "de-DE/app_ipad_pro_3gen_11_01.png",
                          "de-DE/app_ipad_pro_3gen_129_01.png", "de-DE/app_iphone_67_01.png",
                          "de-DE/app_iphone_67_02.png", "en-US", "en-US/app_iphone_61_01.png",
                          "en-US/app_iphone_61_02.png"}));
}

void ScreenshotUploadTest::unusableReservationsFailTheImage_data()
{
    QTest::addColumn<QString>("gap");
    QTest::addColumn<bool>("committed");
    // This is 0 in every row, although a row may spoil only one of three operations. All
    // operations have to be checked before the first part is sent; checking each one just before
    // its PUT would let the first part through when the second is bad.
    QTest::addColumn<int>("puts");
    QTest::addColumn<bool>("warned"); // a line says the image was not uploaded

    // Gaps the service may leave: the image is not committed, silently.
    QTest::newRow("no id") << "no id" << false << 0 << false;
    QTest::newRow("no uploadOperations") << "no uploadOperations" << false << 0 << false;
    // Nothing to send: committed at once.
    QTest::newRow("empty operations") << "empty operations" << true << 0 << false;
    // Operations that cannot be carried out: nothing is sent and nothing committed.
    for (const char *member : {"url", "offset", "length"})
        QTest::addRow("without %s", member) << QString("without ") + member << false << 0 << true;
    QTest::newRow("end past the file") << "end past the file" << false << 0 << true;
    // For a negative or fractional number it is not enough that the member exists. 10.5 is valid
    // JSON but no byte count, so it must be refused and not rounded.
    QTest::newRow("negative offset") << "negative offset" << false << 0 << true;
    QTest::newRow("fractional length") << "fractional length" << false << 0 << true;
    // Addresses that are no upload storage.
    for (const char *url : {"file:///etc/passwd", "data:text/plain,x", "qrc:/x.png",
                            "ftp://127.0.0.1/x", "http://[broken", "//no-scheme/x"})
        QTest::addRow("url %s", url) << QString("url ") + url << false << 0 << true;
}

void ScreenshotUploadTest::unusableReservationsFailTheImage()
{
    QFETCH(QString, gap);
    QFETCH(bool, committed);
    QFETCH(int, puts);
    QFETCH(bool, warned);
    FakeAscStore &store = *m_fx.rig->store;
    const QString german = germanVersionWithOldShot();
    const QByteArray image = png(1320, 2868, 1);
    // Gives three parts, as applyGap changes operations 0 to 2. An image of 300 bytes would get a
    // part size of 101 and parts of 101, 101 and 98 bytes. Without the + 1, a size not divisible
    // by 3 would need a fourth part.
    store.setPartSize(image.size() / 3 + 1);
    store.setReservationEdit([gap](QJsonObject &data) { applyGap(gap, data); });
    if (gap == "empty operations") // nothing arrived, so the fake would refuse the checksum
        m_fx.rig->server->respond("PATCH", "/v1/appScreenshots/{id}",
                                  {200, "{}", "application/json", {}});

    const ASCClient::ScreenshotUploadResult result =
        upload({{"de-DE", {writeImage("01.png", image)}}});

    QCOMPARE(result.uploaded, committed ? 1 : 0);
    QCOMPARE(countRequests(*m_fx.rig->server, "PUT", "/upload/{id}/{part}"), puts);
    QCOMPARE(countRequests(*m_fx.rig->server, "PATCH", "/v1/appScreenshots/{id}"),
             committed ? 1 : 0);
    // The line that announces the image comes in every row, so it is written before the
    // reservation is judged. Only the warning depends on the kind of gap.
    QStringList lines{"Lade de-DE · 01.png …"};
    if (warned)
        lines.append("⚠️ de-DE · 01.png: unbrauchbarer Upload-Auftrag von App Store Connect, "
                     "nicht hochgeladen");
    QCOMPARE(m_fx.lines, lines);
    // A fraction is reported for a committed image only; an image that was given up does not move
    // the progress.
    QCOMPARE(m_fractions.size(), committed ? 1 : 0);
    // The set was emptied for the image before its reservation; a reservation that the
    // answer names and that is not committed is removed.
    const QList<FakeAscStore::Screenshot> shots = store.screenshots(*store.setID(german, "APP_IPHONE_67"));
    QVERIFY(!fileNames(shots).contains("old.png"));
    // Without an id in the answer the client has nothing to address a DELETE to, so that row makes
    // no demand on what is left in the set.
    if (!committed && gap != "no id")
        QVERIFY(shots.isEmpty());
}

void ScreenshotUploadTest::onlyCompleteHeaderPairsAreSent()
{
    germanVersionWithOldShot();
    m_fx.rig->store->setReservationEdit([](QJsonObject &data) {
        QJsonObject attributes = data["attributes"].toObject();
        QJsonArray operations = attributes["uploadOperations"].toArray();
        // QJsonValueRef refers to the element inside the array, so the assignment at the end of
        // the loop body changes operations directly. The object and its headers are still copies
        // and have to be put back one after the other.
        for (QJsonValueRef value : operations) {
            QJsonObject operation = value.toObject();
            QJsonArray headers = operation["requestHeaders"].toArray();
            headers.append(QJsonObject{{"name", "X-Only-Name"}});
            // The value is a JSON number and not a string, so the pair counts as incomplete, just
            // like a header that lacks its name or its value.
            headers.append(QJsonObject{{"name", "X-Number"}, {"value", 5}});
            headers.append(QJsonObject{{"value", "orphan"}});
            headers.append(QJsonObject{{"name", "X-Part"}, {"value", "a"}});
            // The same name a second time: the request is expected to carry the later value, "b".
            headers.append(QJsonObject{{"name", "X-Part"}, {"value", "b"}});
            operation["requestHeaders"] = headers;
            operation["method"] = "POST"; // not read: uploads are always PUT
            value = operation;
        }
        attributes["uploadOperations"] = operations;
        data["attributes"] = attributes;
    });

    // The image still counts as uploaded: incomplete headers are left out and do not make the
    // reservation unusable.
    QCOMPARE(upload({{"de-DE", {writeImage("01.png", png(1320, 2868, 1))}}}).uploaded, 1);
    const QList<FakeAscRequest> requests = m_fx.rig->server->requests();
    const auto put = std::find_if(requests.begin(), requests.end(),
                                  [](const FakeAscRequest &r) { return r.method == "PUT"; });
    // Ends the test before put is dereferenced. Finding a PUT at all also shows that the "POST" in
    // the operation had no effect.
    QVERIFY(put != requests.end());
    QCOMPARE(put->header("X-Part"), QByteArray("b"));
    QVERIFY(!put->hasHeader("X-Only-Name"));
    QVERIFY(!put->hasHeader("X-Number"));
}

void ScreenshotUploadTest::failedPartStopsTheCall_data()
{
    QTest::addColumn<bool>("removalFails");
    QTest::newRow("its reservation removed") << false;
    // A reservation that stays is named, so that the user knows of the broken image.
    QTest::newRow("its reservation kept") << true;
}

void ScreenshotUploadTest::failedPartStopsTheCall()
{
    QFETCH(bool, removalFails);
    FakeAscStore &store = *m_fx.rig->store;
    QString german;
    if (removalFails) { // a set the upload makes: nothing old to delete
        store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
        german = store.addLocalization("v-next", "de-DE");
        // Every removal has to fail here. With an old screenshot in the set its deletion would
        // come first and end the upload before the third image, which is why this branch starts
        // without a set.
        m_fx.rig->server->fail("DELETE", "/v1/appScreenshots/{id}", FakeAscFailure::ServerError);
    } else {
        german = germanVersionWithOldShot();
    }
    QStringList files;
    for (int i = 1; i <= 10; ++i)
        files.append(writeImage(QString("%1.png").arg(i, 2, 10, QChar('0')), png(1290, 2796, i)));
    store.failUploadPart(3); // one part per image: the third image's

    try {
        upload({{"de-DE", files}});
        QFAIL("the upload went on after a failed part");
    } catch (const Error &error) {
        // The count names finished images only: two of ten. A third image whose reservation could
        // not be removed is mentioned separately, since it is visible in the store but not usable.
        QCOMPARE(error.message(),
                 "Upload abgebrochen. Dieses Screenshot-Set in App Store Connect ist jetzt unvollständig: de-DE · "
                 "iPhone, großes Display (6,9\") (APP_IPHONE_67): 2 von 10 Bildern"
                     + QString(removalFails ? ", dazu ein unvollständiges (03.png)" : "")
                     + ". Ein neuer Upload stellt es wieder her. Ursache: App Store Connect antwortete mit HTTP 500: "
                       "storage down");
    }
    // One fraction per finished image, 1/10 and 2/10. The third image was announced and reserved
    // but adds none.
    QCOMPARE(m_fractions, QList<double>({0.1, 0.2}));
    const QList<FakeAscStore::Screenshot> shots = store.screenshots(*store.setID(german, "APP_IPHONE_67"));
    QCOMPARE(fileNames(shots),
             removalFails ? QStringList({"01.png", "02.png", "03.png"}) : QStringList({"01.png", "02.png"}));
    // The second image was finished before the failure and must stay committed; cleaning up
    // concerns the third image alone.
    QVERIFY(shots[1].committed);
}

void ScreenshotUploadTest::failedFirstImageLeavesNoReservation_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeAscFailure>("failure");
    // For a server error the whole message is fixed and compared exactly. For a dropped connection
    // only the beginning of the cause is known, because the rest is the network layer's own text.
    QTest::addColumn<QString>("cause"); // the end of the message; for a dropped connection its start
    const QString serverError = "App Store Connect antwortete mit HTTP 500: An unexpected error occurred.";
    QTest::newRow("reservation") << QByteArray("POST") << "/v1/appScreenshots" << FakeAscFailure::ServerError
                                 << serverError;
    QTest::newRow("upload part") << QByteArray("PUT") << "/upload/{id}/{part}" << FakeAscFailure::ServerError
                                 << serverError;
    QTest::newRow("commit") << QByteArray("PATCH") << "/v1/appScreenshots/{id}" << FakeAscFailure::ServerError
                            << serverError;
    QTest::newRow("connection dropped during a part")
        << QByteArray("PUT") << "/upload/{id}/{part}" << FakeAscFailure::DroppedConnection
        << QString("Netzwerkfehler: ");
    QTest::newRow("connection dropped at the commit")
        << QByteArray("PATCH") << "/v1/appScreenshots/{id}" << FakeAscFailure::DroppedConnection
        << QString("Netzwerkfehler: ");
}

// The store's set is emptied before its first image goes in: when that image fails, the
// user learns that the set is empty now, and the store holds no half-finished image.
void ScreenshotUploadTest::failedFirstImageLeavesNoReservation()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(FakeAscFailure, failure);
    QFETCH(QString, cause);
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    const QString german = store.addLocalization("v-next", "de-DE");
    const QString iphoneSet = store.addScreenshotSet(german, "APP_IPHONE_67");
    for (int i = 0; i < 10; ++i)
        store.addScreenshot(iphoneSet, png(1290, 2796, 50 + i), QString("old-%1.png").arg(i));
    // This set is due only when 03.png has its turn. It must keep its old screenshot, since a set
    // is emptied right before its first image and not all sets at the start.
    const QString ipadSet = store.addScreenshotSet(german, "APP_IPAD_PRO_3GEN_129");
    store.addScreenshot(ipadSet, png(2064, 2752, 70), "old-ipad.png");
    const QStringList files{writeImage("01.png", png(1290, 2796, 1)), writeImage("02.png", png(1290, 2796, 2)),
                            writeImage("03.png", png(2064, 2752, 3))};
    // No row makes DELETE fail, so both the emptying of the set and the removal of the half-made
    // reservation can succeed. That is what allows the message to call the set empty.
    m_fx.rig->server->fail(method, path, failure, 1);

    try {
        upload({{"de-DE", files}});
        QFAIL("the upload went on after its first image failed");
    } catch (const Error &error) {
        const QString expected = "Upload abgebrochen. Dieses Screenshot-Set in App Store Connect ist jetzt "
                                 "unvollständig: de-DE · iPhone, großes Display (6,9\") (APP_IPHONE_67): leer. Ein "
                                 "neuer Upload stellt es wieder her. Ursache: "
            + cause;
        if (failure == FakeAscFailure::DroppedConnection)
            QVERIFY2(error.message().startsWith(expected), qPrintable(error.message()));
        else
            QCOMPARE(error.message(), expected);
    }
    // Two things have to be gone: the ten old screenshots and the reservation of 01.png, if the
    // failing step left one.
    QVERIFY(store.screenshots(iphoneSet).isEmpty());
    QCOMPARE(fileNames(store.screenshots(ipadSet)), QStringList{"old-ipad.png"});
    QVERIFY(m_fractions.isEmpty());
}

void ScreenshotUploadTest::failureNamesEverySetLeftIncomplete()
{
    FakeAscStore &store = *m_fx.rig->store;
    const QString german = germanVersionWithOldShot();
    const QString ipadSet = store.addScreenshotSet(german, "APP_IPAD_PRO_3GEN_129");
    for (int i = 0; i < 5; ++i)
        store.addScreenshot(ipadSet, png(2064, 2752, 60 + i), QString("old-ipad-%1.png").arg(i));
    // A later language is not reached: its set keeps what it has and goes unnamed.
    const QString english = store.addLocalization("v-next", "en-US");
    store.addScreenshot(store.addScreenshotSet(english, "APP_IPHONE_67"), png(1290, 2796, 98), "old-en.png");
    // The iPhone set's old screenshot is the first deletion, the iPad set's third the fourth.
    store.failDeletion(4);
    // The order mixes the sets: iPhone, iPad, iPhone. The failure at the second image leaves the
    // iPhone set with one of its two images, so a set that was being filled is incomplete as well
    // as the one being emptied.
    const QStringList germanFiles{writeImage("de-01.png", png(1290, 2796, 1)),
                                  writeImage("de-02.png", png(2064, 2752, 2)),
                                  writeImage("de-03.png", png(1290, 2796, 3))};

    try {
        // QMap sorts its keys, so de-DE is worked on before en-US whatever the order written here.
        upload({{"de-DE", germanFiles}, {"en-US", {writeImage("en-01.png", png(1290, 2796, 4))}}});
        QFAIL("the upload went on after a failed deletion");
    } catch (const Error &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Upload abgebrochen. Diese Screenshot-Sets in App Store Connect sind jetzt "
                                "unvollständig: de-DE · iPhone, großes Display (6,9\") (APP_IPHONE_67): 1 von 2 "
                                "Bildern; de-DE · iPad 13\" (APP_IPAD_PRO_3GEN_129): noch 3 von 5 alten Bildern. Ein "
                                "neuer Upload stellt sie wieder her. Ursache: App Store Connect antwortete mit HTTP "
                                "500: An unexpected error occurred."));
    }
    QCOMPARE(fileNames(store.screenshots(*store.setID(german, "APP_IPHONE_67"))), QStringList{"de-01.png"});
    QCOMPARE(store.screenshots(ipadSet).size(), 3);
    QCOMPARE(fileNames(store.screenshots(*store.setID(english, "APP_IPHONE_67"))), QStringList{"old-en.png"});
}

void ScreenshotUploadTest::badFileChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no such file
    QTest::addColumn<QString>("why");
    QTest::newRow("gone") << "02.png" << QByteArray() << "Datei oder Ordner nicht gefunden";
    // QByteArray("") is empty but not null, so the test writes a file of zero bytes. The row above
    // passes a null array, for which no file is made.
    QTest::newRow("zero bytes") << "02.png" << QByteArray("") << "kein PNG- oder JPEG-Bild";
    QTest::newRow("no image") << "02.png" << QByteArray("<html>not an image</html>") << "kein PNG- oder JPEG-Bild";
    // Twenty bytes of a PNG are the signature (8), the chunk length (4), the chunk type (4) and
    // the width (4). The height is missing, so a check of the signature alone would not catch this
    // file.
    QTest::newRow("header cut short") << "02.png" << png(1290, 2796, 5).left(20) << "kein PNG- oder JPEG-Bild";
}

// A file that cannot be sent is found before the first set is emptied, in every language.
void ScreenshotUploadTest::badFileChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const QString german = germanVersionWithOldShot();
    m_fx.rig->store->addLocalization("v-next", "en-US");
    const QString bad = bytes.isNull() ? m_fx.dir->filePath("en-US/" + name) : writeImage("en-US/" + name, bytes);
    // The bad file is the second one of the second language. A check made language by language
    // during the upload would already have replaced the German screenshot.
    const QStringList english{writeImage("en-US/01.png", png(1290, 2796, 1)), bad};

    try {
        upload({{"de-DE", {writeImage("de-DE/01.png", png(1290, 2796, 2))}}, {"en-US", english}});
        QFAIL("an unreadable file was sent");
    } catch (const Error &error) {
        QCOMPARE(error.message(), "Upload abgebrochen, in App Store Connect wurde nichts geändert. Nicht lesbar: "
                                  "en-US · " + name + " (" + why + "). Ersetze diese Dateien oder nimm sie aus der "
                                  "Auswahl.");
    }
    // Reading is allowed before the files are checked, so only requests that are not GET count as
    // changes.
    const QList<FakeAscRequest> changes = m_fx.rig->server->requests(
        [](const FakeAscRequest &request) { return request.method != "GET"; });
    QCOMPARE(changes.size(), 0);
    QCOMPARE(fileNames(m_fx.rig->store->screenshots(*m_fx.rig->store->setID(german, "APP_IPHONE_67"))),
             QStringList{"old.png"});
    QVERIFY(m_fx.lines.isEmpty());
}

// The store refuses the eleventh image of a set only after the set was emptied: a set over
// the cap ends the upload before the first request, for every language.
void ScreenshotUploadTest::overfullSetIsRefusedBeforeAnyRequest()
{
    const QString german = germanVersionWithOldShot();
    m_fx.rig->store->addLocalization("v-next", "en-US");
    QStringList english;
    // Eleven images for APP_IPHONE_67, one more than a set may hold.
    for (int i = 1; i <= 11; ++i)
        english.append(writeImage(QString("en-%1.png").arg(i, 2, 10, QChar('0')), png(1290, 2796, i)));
    // A landscape image of another set and one of no set are not counted.
    english.append(writeImage("en-ipad.png", png(2752, 2064, 20)));
    english.append(writeImage("en-odd.png", png(1000, 1000, 21)));
    const QStringList germanFiles{writeImage("de-01.png", png(1290, 2796, 30))};

    try {
        upload({{"de-DE", germanFiles}, {"en-US", english}});
        QFAIL("an over-full set was sent");
    } catch (const ASCError &) {
        // The handlers are tried in order, so an ASCError is picked out before the general one
        // accepts the error. It would mean that the refusal came from the service and not from the
        // check made beforehand.
        QFAIL("an over-full set reached the service");
    } catch (const Error &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Upload abgebrochen, in App Store Connect wurde nichts geändert. en-US: iPhone, "
                                "großes Display (6,9\") (APP_IPHONE_67): 11 Bilder, App Store Connect nimmt höchstens "
                                "10 pro Screenshot-Set (Display-Typ). Wähle in der Library höchstens 10 Bilder je "
                                "Set aus."));
    }
    // Stricter than for an unreadable file: not even a GET may go out, because the files alone are
    // enough to count the images per set.
    QCOMPARE(m_fx.rig->server->requests().size(), 0);
    QCOMPARE(fileNames(m_fx.rig->store->screenshots(*m_fx.rig->store->setID(german, "APP_IPHONE_67"))),
             QStringList{"old.png"});

    // Ten go up.
    english.removeAt(10);
    QCOMPARE(upload({{"en-US", english}}).uploaded, 11);
}

void ScreenshotUploadTest::failedDeleteStopsBeforeTheReservation()
{
    const QString german = germanVersionWithOldShot();
    m_fx.rig->server->fail("DELETE", "/v1/appScreenshots/{id}", FakeAscFailure::ServerError, 1);
    try {
        upload({{"de-DE", {writeImage("01.png", png(1320, 2868, 1))}}});
        QFAIL("the upload went on after a failed DELETE");
    } catch (const ASCError &error) {
        // The very first deletion fails, so the set is still whole. The error can be caught as an
        // ASCError that carries the HTTP status of the service.
        QCOMPARE(error.status(), 500);
    }
    // The reservation has to wait for the deletions. Reserving first would leave a new image next
    // to the old ones when a deletion fails.
    QCOMPARE(countRequests(*m_fx.rig->server, "POST", "/v1/appScreenshots"), 0);
    QCOMPARE(
        fileNames(m_fx.rig->store->screenshots(*m_fx.rig->store->setID(german, "APP_IPHONE_67"))),
        QStringList{"old.png"});
}

void ScreenshotUploadTest::setCreationWithoutIdSkipsTheImage()
{
    // A version that waits for review takes uploads as well; this test gets as far as creating a
    // set in it.
    m_fx.rig->store->addVersion("v-next", "WAITING_FOR_REVIEW");
    m_fx.rig->store->addLocalization("v-next", "de-DE");
    m_fx.rig->server->respond(
        "POST", "/v1/appScreenshotSets",
        FakeAscResponse::json({{"data", QJsonObject{{"type", "appScreenshotSets"}}}}, 201));
    const QStringList files{writeImage("01.png", png(1320, 2868, 1)),
                            writeImage("02.png", png(1320, 2868, 2))};

    // A default result means no uploads and no skipped languages: de-DE exists on the server, so
    // the missing set does not make it a skipped language.
    QCOMPARE(upload({{"de-DE", files}}), ASCClient::ScreenshotUploadResult());
    // Each image asks for the set again; none is reserved.
    QCOMPARE(countRequests(*m_fx.rig->server, "POST", "/v1/appScreenshotSets"), 2);
    QCOMPARE(countRequests(*m_fx.rig->server, "POST", "/v1/appScreenshots"), 0);
    // No image is announced before its set is known, unlike a missing reservation, which comes
    // after the line for the image.
    QVERIFY(m_fx.lines.isEmpty());
    QVERIFY(m_fractions.isEmpty());
}

void ScreenshotUploadTest::emptyAndUnknownLocales()
{
    germanVersionWithOldShot();
    QCOMPARE(upload({}), ASCClient::ScreenshotUploadResult());
    QVERIFY(m_fx.lines.isEmpty());
    QCOMPARE(m_fx.rig->server->requests().size(), 2); // the app and the localizations

    // Locales without a localization: one line each, no file read, nothing sent.
    const ASCClient::ScreenshotUploadResult result =
        upload({{"fr-FR", {m_fx.dir->filePath("a.png"), m_fx.dir->filePath("b.png")}},
                {"it", {m_fx.dir->filePath("c.png")}}});
    QCOMPARE(result.uploaded, 0);
    QCOMPARE(result.skippedLocales, QStringList({"fr-FR", "it"}));
    QCOMPARE(
        m_fx.lines,
        QStringList({"⚠️ fr-FR: keine passende Sprache in App Store Connect, übersprungen",
                     "⚠️ it: keine passende Sprache in App Store Connect, übersprungen"}));
    // The count includes the two requests of the empty upload above. This one adds two of its own,
    // the same lookups and nothing per language.
    QCOMPARE(m_fx.rig->server->requests().size(), 4);
    QVERIFY(m_fractions.isEmpty());

    // Only a live version: nothing to write to.
    FakeAscRig liveOnly;
    liveOnly.store->addVersion("v-live", "READY_FOR_SALE");
    ASCClient client({QUrl(liveOnly.server->baseUrl()), 60s});
    try {
        // No platform and empty callbacks are passed, and the map is empty too. The missing
        // version has to be reported even when there is nothing to upload.
        client.uploadScreenshots(FakeAscRig::bundleID, {},
                                 {FakeAscRig::keyID, FakeAscRig::issuerID, liveOnly.keyPath},
                                 std::nullopt, {}, {});
        QFAIL("a live version was written to");
    } catch (const ASCError &error) {
        QCOMPARE(error.kind(), ASCError::Kind::NoEditableVersion);
    }
    // The upload stops after the first lookup and does not ask for the localizations.
    QCOMPARE(liveOnly.server->requests().size(), 1);
}

void ScreenshotUploadTest::uploadOutlivesItsFirstToken()
{
    // Tokens of three seconds, and an upload of some five seconds: every reservation
    // takes the fake half a second.
    germanVersionWithOldShot();
    // Ten reservations of half a second make at least five seconds, longer than the token lifetime
    // of three. A smaller delay or fewer images could let the test end with a single token.
    m_fx.rig->server->delay("POST", "/v1/appScreenshots", 500ms);
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files.append(writeImage(QStringLiteral("%1.png").arg(i), png(1320, 2868, i)));
    ASCClient::Config config{QUrl(m_fx.rig->server->baseUrl()), 60s};
    config.tokenLifetime = 3s;

    // Uses a client of its own, because the short token lifetime is part of the configuration.
    const ASCClient::ScreenshotUploadResult result = ASCClient(config).uploadScreenshots(
        FakeAscRig::bundleID, {{"de-DE", files}}, m_fx.credentials(), AppPlatform::IOS, {}, {});
    QCOMPARE(result.uploaded, 10);
    QSet<QByteArray> tokens;
    for (const FakeAscRequest &request : m_fx.rig->server->requests()) {
        // The parts go to paths under /upload/ and are left out; the token matters for the API
        // requests.
        if (!request.path.startsWith("/v1/"))
            continue;
        // The fake notes for each request what is wrong with its token. An expired one would show
        // up here even if the upload had gone through.
        QVERIFY2(request.tokenProblem.isEmpty(), qPrintable(request.tokenProblem));
        tokens.insert(request.header("Authorization"));
    }
    // Guards the test itself: with one token throughout, the checks above would pass without a
    // renewal ever having happened.
    QVERIFY2(tokens.size() >= 2, "the upload was not long enough to need a second token");
}

// Starts the tests with a QCoreApplication and no GUI, which still provides the event loop for
// networking. The moc output is included after it because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(ScreenshotUploadTest)
#include "tst_screenshotupload.moc"
