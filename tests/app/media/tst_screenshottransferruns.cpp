// "Aus ASC" and "Nach ASC" of the media browser as runs of the run center, end to end
// against the fake App Store Connect: the images the fake receives, the library and
// selection after a download, exit codes and log lines, confirmations, the percentage of
// an upload, the project without a bundle identifier, and the tab with its matrix card and
// status strip, photographed at 1280×800.
#include "app/media/CompletenessMatrixCard.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/ScreenshotTransferRuns.h"
#include "app/media/UploadMenuButton.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolLabel.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunStatusRow.h"
#include "core/LocaleDisplayName.h"
#include "core/ScreenshotSelectionStore.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/StoreModelFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QMessageBox>
#include <QSignalSpy>
#include <cmath>

using namespace tsn;
using namespace tsn::test;

namespace {

using Field = StoreMessages::Field;

const QString iphoneSlot = QStringLiteral("APP_IPHONE_67");

// The colour of the most opaque pixel of a symbol, made opaque.
QColor opaquestColour(const QImage &image)
{
    QColor found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // The first pixel is always taken, after that only a strictly higher alpha wins, so
            // among equals the first in reading order stays. The edges of a symbol are blended and
            // have a lower alpha; the most opaque pixel is closest to the colour it was drawn in.
            if (!found.isValid() || colour.alpha() > found.alpha())
                found = colour;
        }
    }
    found.setAlpha(255);
    return found;
}

// The bytes of a small PNG in `colour`.
QByteArray pngBytes(QColor colour)
{
    // Without an alpha channel and in one flat colour, so two calls with different colours give
    // different bytes and a test can tell which image was delivered.
    QImage image(12, 26, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The tests share one fixture with an app model and a fake store, plus a run center of their own.
// Most prepare the store and the library, call `launch()`, open the tab and then follow a run
// until `progress().finished` is set.
class ScreenshotTransferRunsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void uploadThenDownloadBack();
    void refusedDownloadStillReloads();
    void failedImageKeepsTheLibraryAndSaysWhy();
    void confirmations();
    void uploadPercent_data();
    void uploadPercent();
    void withoutBundleIdentifier_data();
    void withoutBundleIdentifier();
    void overfullSelectionIsRefusedInTheQuestion_data();
    void overfullSelectionIsRefusedInTheQuestion();
    void tabScreen();

private:
    // The tab over the fixture's project, shown, with its library read.
    std::unique_ptr<MediaBrowserView> openTab(const XcodeProject &project);
    // Ends with a slash so that file names can be appended directly. The path is the one of the
    // fixture's project, also for tests that alter a copy of that project.
    QString library(const QString &locale) const
    {
        return m_fx.fastlane() + QStringLiteral("/screenshots/") + locale + QLatin1Char('/');
    }
    // The run's log lines and every summary it showed.
    static QStringList log(const LaneRunModel &run) { return run.progress().recentLines; }

    // Lives as long as the test object, because the environment points into it from
    // `initTestCase()` on.
    QTemporaryDir m_home;
    StoreModelFixture m_fx;
    std::unique_ptr<RunCenter> m_runs;
};

void ScreenshotTransferRunsTest::initTestCase()
{
    // The demo model writes its workspace into the data folder.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
}

void ScreenshotTransferRunsTest::init()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The fixture comes first: the run center is built on its defaults and would otherwise hold on
    // to those of the previous test.
    m_fx.reset();
    m_runs = std::make_unique<RunCenter>(*m_fx.defaults);
}

void ScreenshotTransferRunsTest::cleanup()
{
    // The runs go before the fixture is closed, as they work with its model and defaults. Whatever
    // `finish()` reports then fails the test that has just run, even if all its own checks passed.
    m_runs.reset();
    const QStringList problems = m_fx.finish();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// Expects `launch()` to have been called and the images to be on disk already, since the view
// reads the library as it opens.
std::unique_ptr<MediaBrowserView> ScreenshotTransferRunsTest::openTab(const XcodeProject &project)
{
    auto view = std::make_unique<MediaBrowserView>(*m_fx.model, m_runs.get(), nullptr, project, std::nullopt);
    view->resize(1280, 800);
    view->show();
    if (!QTest::qWaitFor([&] { return !view->browser().isBusy(); }, 20000))
        qFatal("the library was not read");
    return view;
}

void ScreenshotTransferRunsTest::uploadThenDownloadBack()
{
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    const QString german = store.addLocalization("v-next", "de-DE");
    store.addLocalization("v-next", "en-US");
    QMap<QString, QByteArray> bytes;
    for (const auto &[name, size] : numberedImages(5, iphone)) {
        // The red part grows with the number of images already stored: 0, 40, 80, 120, 160. Each
        // file therefore has its own bytes, and the comparison at the end can tell which image
        // came back under which name.
        QVERIFY(writeImage(library("de-DE") + name, size, Pixels::Opaque, QColor(40 * bytes.size(), 90, 160)));
        bytes.insert(name, fileContents(library("de-DE") + name));
    }
    // Gives the second language something to upload as well, so the expected count of three shows
    // that only de-DE was sent.
    QVERIFY(writeImage(library("en-US") + "01.png", iphone));
    QVERIFY(m_fx.launch());
    auto view = openTab(m_fx.project());
    MediaBrowserModel &browser = view->browser();
    QCOMPARE(browser.selectedLocale(), QStringLiteral("de-DE"));
    QTRY_VERIFY(browser.deviceByFile().size() == 5);

    // Three images in the order they were clicked.
    browser.setGroupSelection(browser.sizeGroups(browser.groups().first()).first(), false);
    // Deliberately not in the order of the names. If the upload or the download sorted by name,
    // the comparisons of the order below would fail.
    for (const char *name : {"04.png", "01.png", "03.png"})
        browser.toggleSelection(name);
    QCOMPARE(browser.badgeNumbers(), (QMap<QString, int>{{"04.png", 1}, {"01.png", 2}, {"03.png", 3}}));
    // Attached after the library has settled, so each signal it records stands for a new read.
    QSignalSpy reloads(&browser, &MediaBrowserModel::busyChanged);

    // Only the shown language, from the upload menu.
    UploadMenuButton *upload = view->uploadButton();
    QVERIFY(upload->isVisible() && upload->isEnabled());
    const QList<QAction *> items = upload->menuActions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->text(), "Alle Sprachen hochladen");
    QCOMPARE(items.at(1)->text(), "Nur " + localeDisplayName("de-DE") + " hochladen");
    items.at(1)->trigger();
    QCOMPARE(view->pendingUploadLocale(), std::optional<QString>("de-DE"));
    QCOMPARE(view->confirmation()->text(), "Nur " + localeDisplayName("de-DE") + " nach App Store Connect hochladen?");
    // The choice in the menu only asks. The run may not exist until the question has been
    // answered.
    QVERIFY(m_runs->runs().isEmpty());
    QVERIFY(press(view->confirmation(), "Hochladen"));

    QCOMPARE(m_runs->runs().size(), 1);
    LaneRunModel *run = m_runs->runs().first();
    QCOMPARE(run->title(), "Nach ASC: Wetterfrosch (" + localeDisplayName("de-DE") + ")");
    QCOMPARE(run->displayCommand(), "App Store Connect · Screenshots hochladen");
    QStringList summaries;
    // Each summary replaces the one before, so they are collected as they change; at the end only
    // the final sentence would be left. One of three images is 33 %, two are 67 %.
    connect(run, &LaneRunModel::progressChanged, this,
            [run, &summaries] { summaries.append(run->progress().manualSummary.value_or(QString())); });
    QTRY_VERIFY_WITH_TIMEOUT(run->progress().finished, 20000);
    QCOMPARE(run->progress().exitCode, 0);
    QCOMPARE(run->progress().manualSummary, "3 Screenshots nach App Store Connect hochgeladen.");
    QCOMPARE(run->progress().manualFraction, 1.0);
    QVERIFY2(summaries.contains("Hochladen … 33 %") && summaries.contains("Hochladen … 67 %"),
             qPrintable(summaries.join(u'|')));
    QCOMPARE(fileNames(store.screenshots(*store.setID(german, iphoneSlot))),
             (QStringList{"04.png", "01.png", "03.png"}));
    // Leaves time for a reload that might still be queued. Without the pause the count of 0 could
    // be true merely because the event loop had not run.
    QTest::qWait(100);
    QCOMPARE(reloads.size(), 0); // an upload changes nothing on disk
    // Enabled again, the button draws its symbol in the label colour, not in the grey of
    // the disabled state it had while the upload ran.
    QTRY_VERIFY(upload->isEnabled());
    // `Active` is named explicitly so that the expected colour does not depend on whether the
    // window has the focus during the test.
    QVERIFY(isNear(opaquestColour(upload->icon().pixmap(16).toImage()),
                   upload->palette().color(QPalette::Active, QPalette::WindowText), 8));

    // Back from the store: the library holds the three in store order, and they are the
    // selection.
    view->beginScreenshotDownload();
    QCOMPARE(view->confirmation()->text(), "Library mit App Store Connect überschreiben?");
    QVERIFY(press(view->confirmation(), "Laden und ersetzen"));
    QCOMPARE(m_runs->runs().size(), 2);
    LaneRunModel *download = m_runs->runs().at(1);
    QCOMPARE(download->title(), "Aus ASC: Wetterfrosch");
    QTRY_VERIFY_WITH_TIMEOUT(download->progress().finished, 20000);
    QCOMPARE(download->progress().exitCode, 0);
    QCOMPARE(download->progress().manualSummary, "Fertig");
    // The stored names come from the slot in lower case and the position in the store, not from
    // the names the files had when they were uploaded.
    const QStringList stored{"app_iphone_67_01.png", "app_iphone_67_02.png", "app_iphone_67_03.png"};
    QTRY_COMPARE_WITH_TIMEOUT(browser.deviceByFile().size(), 3, 20000);
    QTRY_VERIFY(!browser.isBusy());
    QCOMPARE(browser.currentSelection(), stored);
    QCOMPARE(ScreenshotSelectionStore::load(m_fx.fastlane()).value("de-DE"), stored);
    // The upload order was 04, 01, 03, so the first file must hold the bytes of 04.png and the
    // third those of 03.png.
    QCOMPARE(fileContents(library("de-DE") + stored.at(0)), bytes.value("04.png"));
    QCOMPARE(fileContents(library("de-DE") + stored.at(2)), bytes.value("03.png"));
}

void ScreenshotTransferRunsTest::refusedDownloadStillReloads()
{
    // No app for the bundle identifier in the store.
    QVERIFY(m_fx.launch());
    XcodeProject project = m_fx.project();
    // Only this copy of the project is changed. The fake store does not know the identifier, so
    // the run fails on its answer and not on a missing identifier, which
    // `withoutBundleIdentifier()` covers.
    project.bundleIdentifier = QStringLiteral("com.example.unbekannt");
    auto view = openTab(project);
    QVERIFY(view->browser().counts().isEmpty());

    view->beginScreenshotDownload(); // nothing to overwrite: no question
    QVERIFY(!view->confirmation());
    QCOMPARE(m_runs->runs().size(), 1);
    LaneRunModel *run = m_runs->runs().first();
    // The tab has already read an empty library at this point. The count of 1 at the end therefore
    // shows that the failed run was followed by a fresh read.
    QVERIFY(writeImage(library("de-DE") + "01.png", iphone)); // as if written before the failure
    QTRY_VERIFY_WITH_TIMEOUT(run->progress().finished, 20000);
    QCOMPARE(run->progress().exitCode, 1);
    const QString error = m_fx.message(Field::ScreenshotDownloadError);
    // `value()` gives an empty string for an empty log, so a run that logged nothing fails the
    // comparison instead of reading out of range. The count after it makes sure that the message
    // was logged once and not repeated.
    QCOMPARE(log(*run).value(log(*run).size() - 1), error);
    QCOMPARE(log(*run).count(error), 1);
    // Regression: "Lade aus App Store Connect …" stayed under "Fehlgeschlagen (Code 1)",
    // which says nothing of what App Store Connect answered.
    QCOMPARE(run->progress().manualSummary, std::optional(error));
    QCOMPARE(RunStatusRow::statusText(*run), "Fehlgeschlagen: " + error);
    QTRY_COMPARE(view->browser().counts().value("de-DE"), 1);
}

void ScreenshotTransferRunsTest::failedImageKeepsTheLibraryAndSaysWhy()
{
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    const QString set = store.addScreenshotSet(store.addLocalization("v-next", "de-DE"), iphoneSlot);
    store.addScreenshot(set, pngBytes(Qt::red));
    const QString failing = store.addScreenshot(set, pngBytes(Qt::blue));
    // Replaces the image route of the fake: the second image answers 503, the first one loads
    // normally. This is the partial case, where one new image is already there when the other
    // fails.
    m_fx.rig->server->on("GET", "/images/{id}/{file}", [failing](const FakeAscRequest &request) {
        // The 503 answer carries a valid PNG too, so the download has to go by the status; judging
        // by the content would accept the image.
        return FakeAscResponse{request.path.contains(failing) ? 503 : 200, pngBytes(Qt::red), "image/png", {}};
    });
    QMap<QString, QByteArray> mine;
    for (const auto &[name, size] : numberedImages(3, iphone)) {
        QVERIFY(writeImage(library("de-DE") + name, size, Pixels::Opaque, QColor(30 * mine.size(), 90, 160)));
        mine.insert(name, fileContents(library("de-DE") + name));
    }
    QVERIFY(m_fx.launch());
    auto view = openTab(m_fx.project());
    QTRY_VERIFY(view->browser().deviceByFile().size() == 3);

    view->beginScreenshotDownload();
    QVERIFY(press(view->confirmation(), "Laden und ersetzen"));
    LaneRunModel *run = m_runs->runs().first();
    QTRY_VERIFY_WITH_TIMEOUT(run->progress().finished, 20000);
    QCOMPARE(run->progress().exitCode, 1);
    // The name in the message is the one the file would have had in the library: the slot and
    // position 2, where the failing image stands in the set.
    const QString message = QStringLiteral("Screenshots für de-DE nicht geladen: app_iphone_67_02.png (HTTP 503). "
                                           "Die Bilder dieser Sprache bleiben unverändert.");
    QCOMPARE(log(*run).last(), message);
    // Where the download was started, and the user's images as they were.
    auto *shown = view->statusStrip()->findChild<SymbolLabel *>("downloadError");
    QVERIFY(shown);
    QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 20000); // the message arrives queued
    QCOMPARE(shown->text(), message);
    // Both lists are sorted by name, so they can be compared directly. Equal lists mean that none
    // of the user's images is missing and that the image which did load was not left among them.
    QCOMPARE(QDir(library("de-DE")).entryList(QDir::Files), mine.keys());
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
        QCOMPARE(fileContents(library("de-DE") + it.key()), it.value());

    // A server's message of megabytes is shown only in part: a word-wrapped label lays
    // out all of its text.
    m_fx.model->messages().set(Field::ScreenshotDownloadError, QString(4 * 1024 * 1024, u'x'));
    // Looked up again after the new message, because the strip may have built another label and
    // the old pointer may no longer be valid.
    shown = view->statusStrip()->findChild<SymbolLabel *>("downloadError");
    QVERIFY(shown);
    QCOMPARE(shown->text().size(), Labels::maxMessageCharacters);
    // The ellipsis counts towards the limit: the text has exactly `maxMessageCharacters`
    // characters, the last of which is the ellipsis.
    QVERIFY(shown->text().endsWith(QChar(0x2026)));
}

void ScreenshotTransferRunsTest::confirmations()
{
    QVERIFY(writeImage(library("de-DE") + "01.png", iphone));
    // Stored in the defaults before `launch()`; later in this test the setting is changed on the
    // running model, so both ways are covered.
    m_fx.defaults->setBoolean(SettingsStore::confirmBeforeUploadKey, false);
    QVERIFY(m_fx.launch());
    m_fx.rig->store->addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    m_fx.rig->store->addLocalization("v-next", "de-DE");
    auto view = openTab(m_fx.project());
    QTRY_VERIFY(view->uploadButton()->isEnabled());

    view->uploadButton()->click(); // the body: every language, at once
    QVERIFY(!view->confirmation());
    QCOMPARE(m_runs->runs().size(), 1);
    QCOMPARE(m_runs->runs().first()->title(), "Nach ASC: Wetterfrosch");
    QTRY_VERIFY_WITH_TIMEOUT(m_runs->runs().first()->progress().finished, 20000);

    view->beginScreenshotDownload(); // images exist: it asks whatever the setting says
    QVERIFY(view->confirmation());
    QVERIFY(press(view->confirmation(), "Abbrechen"));
    QCOMPARE(m_runs->runs().size(), 1);

    // The menu follows the shown language.
    view->browser().setSelectedLocale("xx-YY");
    QCOMPARE(view->uploadButton()->menuActions().size(), 2);
    QCOMPARE(view->uploadButton()->menuActions().at(1)->text(), "Nur xx-YY hochladen");

    m_fx.model->settings().setConfirmBeforeUpload(true);
    // No value stands for all languages, so the title speaks of the selection and names no
    // language.
    view->requestScreenshotUpload(std::nullopt);
    QCOMPARE(view->uploadConfirmationTitle(), "Auswahl nach App Store Connect hochladen?");
    QVERIFY(press(view->confirmation(), "Abbrechen"));
    QCOMPARE(m_runs->runs().size(), 1);
}

void ScreenshotTransferRunsTest::uploadPercent_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<std::optional<int>>("percent");
    // 0.125 is exact in binary, so 12.5 is a true tie and has to round up to 13. 0.124 gives 12.4
    // and so 12. A value that is not a number has no percentage at all, not 0.
    QTest::newRow("half up") << 0.125 << std::optional<int>(13);
    QTest::newRow("below half") << 0.124 << std::optional<int>(12);
    QTest::newRow("half") << 0.5 << std::optional<int>(50);
    QTest::newRow("not a number") << std::nan("") << std::optional<int>();
    QTest::newRow("above 1 is clamped") << 1.7 << std::optional<int>(100);
    QTest::newRow("below 0 is clamped") << -0.2 << std::optional<int>(0);
}

void ScreenshotTransferRunsTest::uploadPercent()
{
    QFETCH(double, fraction);
    QFETCH(std::optional<int>, percent);
    QCOMPARE(ScreenshotTransferRuns::uploadPercent(fraction), percent);
}

void ScreenshotTransferRunsTest::withoutBundleIdentifier_data()
{
    QTest::addColumn<bool>("demo");
    // Both directions share the same expectations: a real project is refused with code 1 and one
    // line, the demo ends with code 0 and an empty log.
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    const QStringList refused{"Kein Bundle-Identifier im Projekt: nichts übertragen."};
    QTest::newRow("download") << false << false << 1 << refused;
    QTest::newRow("upload") << false << true << 1 << refused;
    QTest::newRow("demo download") << true << false << 0 << QStringList();
    QTest::newRow("demo upload") << true << true << 0 << QStringList();
}

void ScreenshotTransferRunsTest::withoutBundleIdentifier()
{
    QFETCH(bool, demo);
    QFETCH(bool, upload);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QVERIFY(m_fx.launch());
    // Created in every row, also where it is not used, so that the reference below can point to
    // either model and both live until the end of the test.
    AppModel demoModel(*m_fx.defaults, *m_fx.secrets, AppModel::Mode::Demo);
    AppModel &model = demo ? demoModel : *m_fx.model;
    XcodeProject project = m_fx.project();
    project.bundleIdentifier.reset();
    // Starts the run directly at the run center, without the tab, so the refusal has to come from
    // the run itself and not from a button that is disabled.
    LaneRunModel *run = m_runs->start(upload ? ScreenshotTransferRuns::upload(model, project, std::nullopt, "de-DE")
                                             : ScreenshotTransferRuns::download(model, nullptr, project, std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(run->progress().finished, 20000);
    QCOMPARE(run->progress().exitCode, exitCode);
    QCOMPARE(log(*run), lines);
    // A refused run shows its only log line as the summary as well; the demo just reports
    // "Fertig".
    QCOMPARE(run->progress().manualSummary, std::optional<QString>(demo ? "Fertig" : lines.value(0)));
    // Neither the refusal nor the demo may reach the store, so the fake must not have seen a
    // single request.
    QCOMPARE(m_fx.requestCount(), 0);
}

void ScreenshotTransferRunsTest::tabScreen()
{
    // Eleven phone images and two tablet images make the 13 files awaited below. The prefix keeps
    // the tablet names from colliding with the phone names.
    for (const auto &[name, size] : numberedImages(11, iphone) + numberedImages(2, ipad, "ipad-"))
        QVERIFY(writeImage(library("de-DE") + name, size, Pixels::Opaque, QColor(70, 110, 200)));
    QVERIFY(writeImage(library("en-US") + "01.png", iphone));
    QVERIFY(writeImage(library("fr-FR") + "01.png", ipad));
    // Ten of the eleven phone images fill that slot, and the tablet image counts for its own.
    // en-US has an empty list, so nothing is selected there, while fr-FR has no entry and falls
    // back to the default.
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"01.png", "02.png", "03.png", "04.png", "05.png", "06.png",
                                                       "07.png", "08.png", "09.png", "10.png", "ipad-02.png"}},
                                            {"en-US", {}}},
                                           m_fx.fastlane()));
    QVERIFY(m_fx.launch());
    auto view = openTab(m_fx.project());
    MediaBrowserModel &browser = view->browser();
    QTRY_VERIFY(browser.deviceByFile().size() == 13);
    browser.toggleSelection("11.png"); // refused: the slot is full
    QVERIFY(browser.capHint());
    m_fx.model->messages().set(Field::ScreenshotUploadSuccess,
                               QStringLiteral("11 Screenshots nach App Store Connect hochgeladen."));
    QVERIFY(view->matrixCard()->isVisible());
    QVERIFY(view->statusStrip()->isVisible());
    QVERIFY(view->statusStrip()->findChild<QWidget *>("capHint"));
    QVERIFY(view->statusStrip()->findChild<QWidget *>("uploadSuccess"));
    shoot(view.get(), "media-browser-selection");
    TSN_VERIFY_LAYOUT(view.get());
    const QStringList inWindow = layoutProblemsInWindowAreas(view.get(), "media-browser-selection");
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));

    // While an upload runs its control turns into a spinner.
    m_fx.model->messages().set(Field::ScreenshotUpload, QStringLiteral("Lade de-DE · 03.png …"));
    m_fx.model->messages().set(Field::ScreenshotDownload, QStringLiteral("Lade en-US …"));
    QVERIFY(view->uploadButton()->isBusy() && !view->uploadButton()->isEnabled());
    QVERIFY(!view->button("download")->isEnabled());
    QVERIFY(view->statusStrip()->findChild<QWidget *>("uploadProgress"));
    QVERIFY(view->statusStrip()->findChild<QWidget *>("downloadProgress"));
    shoot(view->headerBar(), "media-browser-transfer-running");
    TSN_VERIFY_LAYOUT(view->headerBar());

    // Regression: the cap hint of one project showed on the next project's tab.
    view->setProject(projectIn(m_home.filePath("andere")));
    QVERIFY(!browser.capHint());
    QVERIFY(!view->statusStrip()->findChild<QWidget *>("capHint"));
    view->setProject(m_fx.project());
    QVERIFY(!view->statusStrip()->findChild<QWidget *>("capHint"));
}

void ScreenshotTransferRunsTest::overfullSelectionIsRefusedInTheQuestion_data()
{
    QTest::addColumn<bool>("confirmFirst"); // upload.confirmBeforeUpload
    QTest::addColumn<std::optional<QString>>("locale");
    QTest::newRow("every language, asking first") << true << std::optional<QString>();
    QTest::newRow("one language, asking first") << true << std::optional<QString>("de-DE");
    QTest::newRow("every language, without asking") << false << std::optional<QString>();
}

// Regression: a saved list over the cap was refused only after "Hochladen". The question
// says so and offers no "Hochladen"; another language within the cap is no reason.
void ScreenshotTransferRunsTest::overfullSelectionIsRefusedInTheQuestion()
{
    QFETCH(bool, confirmFirst);
    QFETCH(std::optional<QString>, locale);
    QStringList eleven;
    for (const auto &[name, size] : numberedImages(11, iphone)) {
        QVERIFY(writeImage(library("de-DE") + name, size));
        eleven.append(name);
    }
    QVERIFY(writeImage(library("en-US") + "01.png", iphone));
    // Saved straight to the file, because a click in the browser refuses the eleventh image, as
    // `tabScreen()` shows.
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", eleven}, {"en-US", {"01.png"}}}, m_fx.fastlane()));
    QVERIFY(m_fx.launch());
    m_fx.model->settings().setConfirmBeforeUpload(confirmFirst);
    auto view = openTab(m_fx.project());

    view->requestScreenshotUpload(locale);
    // Expected in every row, even with the setting off: too many images bring up the dialog
    // regardless, since there is something to report.
    QMessageBox *question = view->confirmation();
    QVERIFY(question);
    QVERIFY(question->informativeText().contains(
        "de-DE: " + ScreenshotSets::overfullText("APP_IPHONE_67", 11)));
    QVERIFY(!question->informativeText().contains("en-US"));
    // The button is still part of the dialog but disabled. The loop goes by its text, and a null
    // pointer afterwards would mean that it is missing altogether.
    QAbstractButton *upload = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == "Hochladen")
            upload = button;
    }
    QVERIFY(upload && !upload->isEnabled());
    shoot(question, "media-upload-question-overfull");
    TSN_VERIFY_LAYOUT(question);
    QVERIFY(press(question, "Abbrechen"));
    QTRY_VERIFY(!view->confirmation());
    QVERIFY(m_runs->runs().isEmpty());

    // Within the cap the question is the plain one again.
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", eleven.mid(0, 10)}}, m_fx.fastlane()));
    view->requestScreenshotUpload(locale);
    // With the setting off nothing is left to ask, so the run starts at once. It is awaited before
    // the test ends, so that `cleanup()` does not take the run center away in the middle of an
    // upload.
    if (!confirmFirst) {
        QVERIFY(!view->confirmation());
        QCOMPARE(m_runs->runs().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_runs->runs().first()->progress().finished, 20000);
        return;
    }
    QVERIFY(view->confirmation());
    QVERIFY(!view->confirmation()->informativeText().contains("nicht an"));
    QVERIFY(press(view->confirmation(), "Abbrechen"));
}

QTEST_MAIN(ScreenshotTransferRunsTest)
#include "tst_screenshottransferruns.moc"
