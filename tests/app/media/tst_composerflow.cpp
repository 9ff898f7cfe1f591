// The marketing composer opened from the media browser, end to end: a temporary project
// with stand-in device frames in a fresh home folder, two screenshots marked with
// headlines and generated; the run renders both, records them and the browser counts it.
#include "app/marketing/ComposerImageCard.h"
#include "app/marketing/ComposerImageList.h"
#include "app/marketing/ComposerFooter.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/MarketingComposerSheet.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "app/media/MediaBrowserView.h"
#include "app/model/AppModel.h"
#include "app/platform/ToolLocator.h"
#include "app/platform/MemorySecretStore.h"
#include "core/UserDefaults.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tsn;
using namespace tsn::test;

// Drives the composer the way a user would: the media browser opens the sheet, two images are
// marked and given headlines, and the sheet hands the job to the application's run model. The test
// then follows that run to its end and reads the results from disk, both the rendered images and
// the record of headlines. The home folder and its frames must be in place before the renderer is
// first used, so they are prepared once for the whole test case.
class ComposerFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void generatingFromTheBrowserRendersTheMarkedImages();

private:
    // Owns the temporary home folder, which also holds the project; resetting it deletes both.
    std::unique_ptr<QTemporaryDir> m_home;
    // The value of TMPDIR from before the test, put back at the end.
    QByteArray m_tempFolder;
};

void ComposerFlowTest::initTestCase()
{
    // The application's renderer takes its frames from the home folder at its first use,
    // which is in this test.
    m_tempFolder = qgetenv("TMPDIR");
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QVERIFY(useFreshHome(m_home->path()));
    writeSyntheticFrames(MarketingShotRenderer::standardFramesDirectory());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void ComposerFlowTest::cleanupTestCase()
{
    m_home.reset();
    qputenv("TMPDIR", m_tempFolder);
}

void ComposerFlowTest::generatingFromTheBrowserRendersTheMarkedImages()
{
    // Rendering needs ImageMagick. Without it the test is reported as skipped, not as failed.
    if (!MarketingShotRenderer::findMagick(ToolLocator()))
        QSKIP("ImageMagick is not installed");
    const QString projectFolder = m_home->filePath(QStringLiteral("Glint"));
    const QString fastlane = projectFolder + QStringLiteral("/fastlane");
    const QString folder = fastlane + QStringLiteral("/screenshots/de-DE/");
    // Watch screenshots: the quickest to render.
    for (const QString &name : {QStringLiteral("01_start.png"), QStringLiteral("02_karte.png")})
        writeFlatScreenshot(folder + name, QSize(410, 502));

    // Settings and secrets live in memory. They are declared before the model that is built on
    // them, and the view after it, so destruction runs in the opposite order: view, model,
    // secrets, settings.
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    MemorySecretStore secrets;
    AppModel app(*defaults, secrets);
    XcodeProject project;
    project.id = projectFolder;
    project.name = QStringLiteral("Glint");
    project.url = projectFolder;
    project.fastlaneDirectory = fastlane;
    MediaBrowserView view(app, nullptr, nullptr, project, std::nullopt);
    view.resize(1280, 800);
    view.show();
    // The library has to be read first: clicking a disabled button does nothing, and the test
    // would then wait for a sheet that does not open.
    QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isBusy() && view.button("marketing")->isEnabled(), 20000);
    view.button("marketing")->click();
    QTRY_VERIFY(view.composerSheet() && view.composerSheet()->isVisible());
    // The view hands out its sheet under a more general type; the cast proves that the real
    // composer was opened.
    auto *sheet = qobject_cast<MarketingComposerSheet *>(view.composerSheet());
    QVERIFY(sheet);
    QVERIFY(sheet->workArea()->isVisible());

    const QStringList headlines{QStringLiteral("Plane deine Reise"), QStringLiteral("Alles auf der Karte")};
    const QList<ComposerImageCard *> cards = sheet->imageList()->cards();
    QCOMPARE(cards.size(), 2);
    // The cards are expected in file name order, so index 0 is 01_start.png with the first
    // headline. The image is marked before the text is typed into its line.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(cards.at(i)->markButton());
        cards.at(i)->markButton()->click();
        QTest::keyClicks(cards.at(i)->firstLine(), headlines.at(i));
    }
    MarketingRunModel &run = app.marketingRun();
    // Taken before the click, so that even a very quick run is noticed as an increase.
    const int finished = run.finishedCount();
    QPushButton *generate = sheet->composerFooter()->generateButton();
    QVERIFY(generate->isEnabled());
    generate->click();
    // Handed over: the sheet closes and the browser forgets it.
    QTRY_VERIFY(!view.composerSheet());
    QVERIFY(!view.browser().showComposer());

    // The wait ends as soon as the run has finished; the three minutes are just the upper limit
    // for rendering two images.
    QTRY_VERIFY_WITH_TIMEOUT(run.finishedCount() > finished, 180000);
    QCOMPARE(run.warnings(), QStringList());
    for (const QString &base : {QStringLiteral("01_start"), QStringLiteral("02_karte")}) {
        // The result lies beside its source with "-store" added to the name. An image that failed
        // to load has the size 0x0, so this also proves that the file decodes.
        const QImage image(folder + base + QStringLiteral("-store.png"));
        QCOMPARE(image.size(), QSize(410, 502));
    }
    QFile file(fastlane + QStringLiteral("/tessarinstudio/marketing.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object().value("de-DE").toObject();
    // A QJsonObject returns its keys sorted, so index i below matches both the file and its
    // headline.
    QCOMPARE(entries.keys(), (QStringList{"01_start.png", "02_karte.png"}));
    for (int i = 0; i < 2; ++i) {
        const QJsonObject entry = entries.value(entries.keys().at(i)).toObject();
        QCOMPARE(entry.value("on").toBool(), true);
        QCOMPARE(entry.value("headline").toString(), headlines.at(i));
    }
}

// Widgets are shown and clicked, so this test needs a full QApplication.
QTEST_MAIN(ComposerFlowTest)
#include "tst_composerflow.moc"
