/*
 * Drives screenshot uploads and downloads of the store model against a fake App Store Connect and
 * compares the messages shown, the sets stored there and the files on disk. A test fills the fake
 * store and the project's library first, then launches the model, then starts one transfer and
 * waits for its future before reading results. Uploads take their files from the saved selection,
 * while a download writes both the images and the selection. The fixture is shared by the whole
 * class, so it is reset before a test and its recorded problems are checked after it. The last
 * test destroys the model in the middle of an upload.
 */
#include "core/ScreenshotSelectionStore.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/StoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

using namespace tsn;
using namespace tsn::test;

namespace {

using Field = StoreMessages::Field;

// Expected where a field holds no message. It also ends the recorded progress texts, because the
// progress is taken away once a transfer is over.
const QString none = QStringLiteral("<none>");
// Common ending of the errors for an empty selection; the sentence before it depends on whether
// one language or all of them were asked for.
const QString tapToSelect =
    QStringLiteral("Tippe in der Library die Bilder an, die hochgeladen werden sollen.");
// Stands alone when no image fits a display type, and is followed by the skipped languages when
// those are the cause.
const QString nothingUploaded =
    QStringLiteral("Nichts hochgeladen. Passen die Bild-Dimensionen zu einem ASC-Display-Typ, und "
                   "gibt es passende Sprachen in ASC?");

// Hidden files are listed too, so a leftover dot file in a language folder would make a comparison
// fail. The order is by name, which lets tests compare with a fixed list.
QStringList folderListing(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class ScreenshotTransfersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void uploadSendsTheSelectionOfEveryLanguage();
    void uploadReportsWhatWasLeftOut_data();
    void uploadReportsWhatWasLeftOut();
    void uploadWithNothingSelectedAsksNothing_data();
    void uploadWithNothingSelectedAsksNothing();
    void downloadMakesTheImagesTheSelection_data();
    void downloadMakesTheImagesTheSelection();
    void downloadErrors_data();
    void downloadErrors();
    void quitDuringAnUploadEndsAtOnce();

private:
    // An iPhone 6.7" screenshot (or one no display type takes) in the project's library.
    void writeShot(const QString &localeAndName, bool fits = true)
    {
        // The counter runs on across tests and is raised in both branches, so no two calls pass
        // png the same seed.
        static int seed = 0;
        const QByteArray bytes = fits ? png(1290, 2796, ++seed) : png(100, 100, ++seed);
        // qFatal ends the run at once. A QVERIFY here would only return from this helper, and the
        // test would go on without its image.
        if (!writeTestFile(m_fx.fastlane() + "/screenshots/" + localeAndName, bytes))
            qFatal("cannot write %s", qPrintable(localeAndName));
    }
    // A language with no entry uploads its whole folder, while an entry with an empty list uploads
    // nothing. Tests that need the first case have to leave the language out.
    void saveSelection(const ScreenshotSelection &selection)
    {
        if (!ScreenshotSelectionStore::save(selection, m_fx.fastlane()))
            qFatal("cannot save the selection");
    }
    // Spelled out by hand, so the tests also pin the path: a selection written here has to be
    // found by the model during a download.
    QString selectionFile() const
    {
        return m_fx.fastlane() + "/tessarinstudio/upload-selection.json";
    }

    StoreModelFixture m_fx;
};

void ScreenshotTransfersTest::init()
{
    m_fx.reset();
}

void ScreenshotTransfersTest::cleanup()
{
    // Qt Test calls cleanup even after a failed test, so the fixture is finished in either case. A
    // problem reported here fails the test that caused it.
    const QStringList problems = m_fx.finish();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// The de-DE entry names four files, of which the two inside its folder remain. The en-US folder
// holds three files, of which two remain because 01-store.png replaces 01.png. That makes four
// uploads, and progress in steps of a quarter.
void ScreenshotTransfersTest::uploadSendsTheSelectionOfEveryLanguage()
{
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    const QString german = store.addLocalization("v-next", "de-DE");
    const QString english = store.addLocalization("v-next", "en-US");
    // secret.png lies beside the language folders, so "../secret.png" leads from de-DE to a file
    // that exists. Without it the name could be dropped merely for being missing, and the test
    // would not show that leaving the folder is refused.
    for (const QString shot : {"de-DE/01.png", "de-DE/02.png", "de-DE/03.png", "en-US/01.png",
                               "en-US/01-store.png", "en-US/02.png", "secret.png"})
        writeShot(shot);
    // de-DE in badge order, with names that lead out of its folder; en-US without an entry
    // (all of its images, the store variant standing in for its original).
    saveSelection({{"de-DE", {"03.png", "../secret.png", "01.png", "/tmp/x.png"}}});
    QVERIFY(m_fx.launch());

    QStringList forwarded;
    QList<double> fractions;
    // Combined with && in both callbacks, so a single call on another thread leaves it false to
    // the end.
    bool onGuiThread = true;
    const QFuture<void> upload = m_fx.model->uploadScreenshots(
        m_fx.project(), std::nullopt, std::nullopt,
        [&](const QString &text) {
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            forwarded.append(text);
        },
        [&](double fraction) {
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            fractions.append(fraction);
        });
    // The callbacks write to the locals above by reference, so the lists are read only after the
    // upload has finished.
    QVERIFY(finishes(upload));

    QCOMPARE(m_fx.message(Field::ScreenshotUploadSuccess),
             "4 Screenshots nach App Store Connect hochgeladen.");
    QCOMPARE(m_fx.message(Field::ScreenshotUploadError), none);
    // 03.png comes before 01.png, which shows that the order of the selection reaches the store
    // and not the order of the names.
    QCOMPARE(fileNames(store.screenshots(*store.setID(german, "APP_IPHONE_67"))),
             QStringList({"03.png", "01.png"}));
    QCOMPARE(fileNames(store.screenshots(*store.setID(english, "APP_IPHONE_67"))),
             QStringList({"01-store.png", "02.png"}));
    const QStringList lines{"Lade de-DE · 03.png …", "Lade de-DE · 01.png …",
                            "Lade en-US · 01-store.png …", "Lade en-US · 02.png …"};
    QCOMPARE(forwarded, lines);
    // The model's own field starts with "Starte …" and is cleared at the end; the callback gets
    // just the lines in between, one for each image.
    QCOMPARE(m_fx.shown.value(Field::ScreenshotUpload),
             QStringList{"Starte …"} + lines + QStringList{none});
    // Reported as images done divided by the total, here 1/4 to 4/4. These values are exact in
    // binary, so rounding cannot disturb the comparison.
    QCOMPARE(fractions, QList<double>({0.25, 0.5, 0.75, 1.0}));
    QVERIFY(onGuiThread);
}

void ScreenshotTransfersTest::uploadReportsWhatWasLeftOut_data()
{
    // An empty list leaves the store with the live version alone, since the test adds the editable
    // one only for a list with entries.
    QTest::addColumn<QStringList>("localizations"); // of the editable version; none: no such version
    QTest::addColumn<QStringList>("shots");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("success");
    const QStringList german{"de-DE"};
    // A single image takes the singular form of the success text; the next row needs the plural.
    QTest::newRow("one screenshot") << german << QStringList{"de-DE/01.png"} << true << none
                                    << "1 Screenshot nach App Store Connect hochgeladen.";
    // The shots are written in the order pt, it-IT, fr-FR, but the message names the languages
    // sorted. A near match gets a suggestion and fr-FR gets none. Two images did go up, yet the
    // text counts as an error and the success field stays empty.
    QTest::newRow("languages skipped")
        << german
        << QStringList{"pt/01.png", "de-DE/01.png", "it-IT/01.png", "de-DE/02.png", "fr-FR/01.png"}
        << true
        << "2 Screenshots hochgeladen. Übersprungen, weil es dafür in ASC keine Sprache gibt: "
           "fr-FR, it-IT (meinst du it?), pt (meinst du pt-BR?)."
        << none;
    QTest::newRow("no language in App Store Connect")
        << german << QStringList{"fr-FR/01.png"} << true
        << QString(nothingUploaded + " Übersprungen, weil es dafür in ASC keine Sprache gibt: fr-FR.")
        << none;
    // The language exists in the store and only the image size is wrong, so no skipped language is
    // added to the message.
    QTest::newRow("no image fits") << german << QStringList{"de-DE/01.png"} << false
                                   << nothingUploaded << none;
    QTest::newRow("no editable version")
        << QStringList() << QStringList{"de-DE/01.png"} << true
        << "Keine bearbeitbare Version in App Store Connect (nur eine READY_FOR_SALE-Version?). "
           "Lege in ASC eine neue Version an."
        << none;
}

void ScreenshotTransfersTest::uploadReportsWhatWasLeftOut()
{
    QFETCH(QStringList, localizations);
    QFETCH(QStringList, shots);
    QFETCH(bool, fit);
    QFETCH(QString, error);
    QFETCH(QString, success);
    FakeAscStore &store = *m_fx.rig->store;
    // The live version is there in each row but never gets a language, so an upload that chose it
    // over the editable version would not give the expected results.
    store.addVersion("v-live", "READY_FOR_SALE");
    if (!localizations.isEmpty())
        store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    for (const QString &locale : localizations)
        store.addLocalization("v-next", locale);
    for (const QString &shot : shots)
        writeShot(shot, fit);
    QVERIFY(m_fx.launch());

    QVERIFY(finishes(m_fx.model->uploadScreenshots(m_fx.project(), std::nullopt, std::nullopt)));
    // In each row exactly one of the two fields carries a text. Checking both makes sure that a
    // partial upload is not reported as a success as well.
    QCOMPARE(m_fx.message(Field::ScreenshotUploadError), error);
    QCOMPARE(m_fx.message(Field::ScreenshotUploadSuccess), success);
    QCOMPARE(m_fx.message(Field::ScreenshotUpload), none);
}

void ScreenshotTransfersTest::uploadWithNothingSelectedAsksNothing_data()
{
    QTest::addColumn<std::optional<QString>>("locale");
    QTest::addColumn<QString>("error");
    // The language has an image and an entry that is empty. The empty entry counts as a choice of
    // nothing and does not fall back to the whole folder.
    QTest::newRow("language with an empty entry")
        << std::optional<QString>("de-DE") << QString("Für de-DE ist nichts ausgewählt. " + tapToSelect);
    // Here there is neither an entry nor a folder, and the message is the same as for an empty
    // entry.
    QTest::newRow("language without a folder")
        << std::optional<QString>("it") << QString("Für it ist nichts ausgewählt. " + tapToSelect);
    // Without a locale both languages are looked at: de-DE chose nothing and en-US chose only a
    // file that is gone, so no image is left.
    QTest::newRow("every language") << std::optional<QString>()
                                    << QString("Keine Screenshots ausgewählt. " + tapToSelect);
}

void ScreenshotTransfersTest::uploadWithNothingSelectedAsksNothing()
{
    QFETCH(std::optional<QString>, locale);
    QFETCH(QString, error);
    // Both folders hold an image, so the refusal comes from the selection and not from an empty
    // library.
    writeShot("de-DE/01.png");
    writeShot("en-US/01.png");
    // The English pick was deleted since.
    saveSelection({{"de-DE", {}}, {"en-US", {"02.png"}}});
    QVERIFY(m_fx.launch());
    // An earlier upload of the same project succeeded.
    m_fx.model->messages().claim({Field::ScreenshotUploadSuccess}, m_fx.project().id);
    // A value that the model would not write itself, so finding it afterwards proves that the
    // refused upload left the field alone.
    m_fx.model->messages().set(Field::ScreenshotUploadSuccess, "vorher");

    QVERIFY(finishes(m_fx.model->uploadScreenshots(m_fx.project(), std::nullopt, locale)));
    QCOMPARE(m_fx.message(Field::ScreenshotUploadError), error);
    QCOMPARE(m_fx.message(Field::ScreenshotUploadSuccess), "vorher");
    // Not even "Starte …" was shown, and no request went out: the selection is checked before the
    // transfer begins.
    QVERIFY(!m_fx.shown.contains(Field::ScreenshotUpload));
    QCOMPARE(m_fx.requestCount(), 0);
}

void ScreenshotTransfersTest::downloadMakesTheImagesTheSelection_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("keptLanguages");
    // The download brings de-DE and en-US. The stored de-DE list is replaced, and "it" is kept
    // because nothing was downloaded for it.
    QTest::newRow("saved selection")
        << QByteArray("{\"de-DE\": [\"01.png\"], \"it\": [\"a.png\"]}") << QStringList{"it"};
    // Broken JSON leaves nothing to keep, but it must not stop the download from writing a new
    // selection.
    QTest::newRow("unreadable selection") << QByteArray("{kaputt") << QStringList();
}

void ScreenshotTransfersTest::downloadMakesTheImagesTheSelection()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, keptLanguages);
    FakeAscStore &store = *m_fx.rig->store;
    // The two versions have different languages. With the preference set to live, fr-FR from the
    // editable version must not turn up in the selection.
    store.addVersion("v-live", "READY_FOR_SALE");
    const QString liveSet =
        store.addScreenshotSet(store.addLocalization("v-live", "de-DE"), "APP_IPHONE_67");
    const QByteArray first = png(1290, 2796, 1);
    store.addScreenshot(liveSet, first);
    store.addScreenshot(liveSet, png(1290, 2796, 2));
    store.addScreenshot(store.addScreenshotSet(store.addLocalization("v-live", "en-US"), "APP_IPHONE_67"),
                        png(1290, 2796, 3));
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    store.addScreenshot(store.addScreenshotSet(store.addLocalization("v-next", "fr-FR"), "APP_IPHONE_67"),
                        png(1290, 2796, 4));
    // Both old files have to be gone afterwards, since the folder is compared with the downloaded
    // names alone.
    writeShot("de-DE/01.png");
    writeShot("de-DE/01-store.png");
    QVERIFY(writeTestFile(selectionFile(), stored));
    m_fx.defaults->setString(SettingsStore::versionPreferenceKey, "live");
    QVERIFY(m_fx.launch());

    QStringList forwarded;
    QVERIFY(finishes(m_fx.model->downloadScreenshots(
        m_fx.project(), std::nullopt, [&](const QString &text) { forwarded.append(text); })));
    QCOMPARE(m_fx.message(Field::ScreenshotDownloadError), none);
    QCOMPARE(m_fx.message(Field::ScreenshotDownload), none);
    const QStringList progress = m_fx.shown.value(Field::ScreenshotDownload);
    QCOMPARE(progress.first(), "Starte …");
    // Drops the opening "Starte …" and the closing empty message: of four recorded texts, mid(1,
    // 2) keeps the second and third.
    QCOMPARE(forwarded, progress.mid(1, progress.size() - 2));
    QVERIFY(!forwarded.isEmpty());

    const QString german = m_fx.fastlane() + "/screenshots/de-DE";
    // The names join the display type in lower case with a two-digit number. The number starts
    // again in each language, so en-US has an _01 of its own.
    const QStringList downloaded{"app_iphone_67_01.png", "app_iphone_67_02.png"};
    QCOMPARE(folderListing(german), downloaded);
    QCOMPARE(fileContents(german + "/app_iphone_67_01.png"), first);
    const ScreenshotSelection selection = ScreenshotSelectionStore::load(m_fx.fastlane());
    // The keys come sorted, and "it" sorts after "en-US", so the kept language can simply be
    // appended.
    QCOMPARE(selection.keys(), (QStringList{"de-DE", "en-US"} + keptLanguages));
    QCOMPARE(selection.value("de-DE"), downloaded);
    QCOMPARE(selection.value("en-US"), QStringList{"app_iphone_67_01.png"});
    if (!keptLanguages.isEmpty())
        QCOMPARE(selection.value("it"), QStringList{"a.png"});
}

void ScreenshotTransfersTest::downloadErrors_data()
{
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("screenshots");
    QTest::addColumn<bool>("blockSelection"); // a file stands where the selection's folder goes
    QTest::addColumn<QString>("error");
    QTest::newRow("no screenshots") << true << false << false
                                    << "Keine Screenshots in dieser Version gefunden.";
    // The image arrives and only saving the selection fails, so this row expects an error together
    // with one file in the folder.
    QTest::newRow("selection not saved") << true << true << true
                                         << "Die Auswahl konnte nicht gespeichert werden.";
    QTest::newRow("no version") << false << false << false
                                << "App zu dieser Bundle-ID nicht in App Store Connect gefunden";
}

void ScreenshotTransfersTest::downloadErrors()
{
    QFETCH(bool, version);
    QFETCH(bool, screenshots);
    QFETCH(bool, blockSelection);
    QFETCH(QString, error);
    FakeAscStore &store = *m_fx.rig->store;
    if (version) {
        store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
        const QString german = store.addLocalization("v-next", "de-DE");
        if (screenshots)
            store.addScreenshot(store.addScreenshotSet(german, "APP_IPHONE_67"), png(1290, 2796, 5));
    }
    // A plain file under the folder's name keeps the folder from being created, so saving must
    // fail. The other rows store a real selection, whose bytes must survive the failed download.
    if (blockSelection)
        QVERIFY(writeTestFile(m_fx.fastlane() + "/tessarinstudio", "kein Ordner"));
    else
        saveSelection({{"de-DE", {"01.png"}}});
    const QByteArray before = fileContents(selectionFile());
    QVERIFY(m_fx.launch());

    QVERIFY(finishes(m_fx.model->downloadScreenshots(m_fx.project(), std::nullopt)));
    QCOMPARE(m_fx.message(Field::ScreenshotDownloadError), error);
    QCOMPARE(m_fx.message(Field::ScreenshotDownload), none);
    QCOMPARE(fileContents(selectionFile()), before);
    // What was downloaded stays.
    QCOMPARE(folderListing(m_fx.fastlane() + "/screenshots/de-DE").size(), screenshots ? 1 : 0);
}

void ScreenshotTransfersTest::quitDuringAnUploadEndsAtOnce()
{
    m_fx.rig->store->addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    m_fx.rig->store->addLocalization("v-next", "de-DE");
    writeShot("de-DE/01.png");
    // The upload address holds the first part until the test ends, as a stalled
    // connection would.
    // Shared with the fake, whose handler may still run after this test returned.
    const auto parts = std::make_shared<std::atomic_int>(0);
    const auto release = std::make_shared<std::atomic_bool>(false);
    m_fx.rig->server->on("PUT", "/upload/{id}/{part}", [parts, release](const FakeAscRequest &) {
        ++*parts;
        // Waits in steps of 10 ms until released, for about 30 seconds at the most, so the handler
        // ends even if the flag is never set.
        for (int waited = 0; !*release && waited < 30000; waited += 10)
            QThread::msleep(10);
        return FakeAscResponse{200, {}, "text/plain", {}};
    });
    // The guard runs on each way out of the test. A failed check returns early, and the handler
    // would otherwise go on waiting for its full time.
    const auto releaseAtEnd = qScopeGuard([release] { *release = true; });
    QVERIFY(m_fx.launch());
    const QFuture<void> upload = m_fx.model->uploadScreenshots(m_fx.project(), std::nullopt, std::nullopt);
    // The model must be destroyed while a part is really on its way. Without this wait the test
    // could pass on an upload that had not begun to send.
    QTRY_COMPARE(parts->load(), 1);

    QElapsedTimer quit;
    quit.start();
    m_fx.model.reset();
    // The handler still holds its answer here, so a model that waited for it would take up to 30
    // seconds and miss the limit of one.
    QVERIFY2(quit.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(quit.elapsed())));
    // Still one part: ending the model started no further part and did not send the first one
    // again.
    QCOMPARE(parts->load(), 1);
}

// Creates the application object, whose thread the upload test compares with the thread of the
// callbacks.
QTEST_MAIN(ScreenshotTransfersTest)
#include "tst_screenshottransfers.moc"
