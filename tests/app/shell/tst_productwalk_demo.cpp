// The whole application, walked end to end over the demo workspace as a user would, with
// the fake App Store Connect, the stand-in Xcode tools and the real ImageMagick: choose a
// project, pick three screenshots, compose and generate their marketing images and make
// them the upload selection, upload them and download them back, edit and upload a store
// text, run a capture plan and adopt its shots. Each step leaves a picture of the main
// window (with the sheet over it, where one is open) in the build folder, as the window
// opens and at its least size, and checks that nothing in window or sheet is cut,
// squeezed or hidden.
//
// Demo mode never talks to App Store Connect and keeps its own fictitious credentials, so
// the walk runs the application on a freshly generated copy of the demo workspace as its
// projects folder, with the fake's key as the stored credentials.
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/automation/AutomationRunView.h"
#include "app/automation/PlanLanguageMenu.h"
#include "app/automation/PlanLaneCard.h"
#include "app/automation/ShotCard.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SegmentedPicker.h"
#include "app/kit/SymbolLabel.h"
#include "app/marketing/ComposerFooter.h"
#include "app/marketing/ComposerImageCard.h"
#include "app/marketing/ComposerImageList.h"
#include "app/marketing/ComposerPreviewPane.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/MarketingComposerSheet.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/MetadataEditorView.h"
#include "app/media/MetadataFieldRow.h"
#include "app/media/StagingPreviewSheet.h"
#include "app/media/ThumbnailGrid.h"
#include "app/media/UploadMenuButton.h"
#include "app/model/AppModel.h"
#include "app/model/DemoEnvironment.h"
#include "app/model/SettingsStore.h"
#include "app/platform/MemorySecretStore.h"
#include "app/platform/ToolLocator.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/screens/ProjectDetailView.h"
#include "app/screens/ProjectScreenState.h"
#include "app/screens/ProjectTabBar.h"
#include "app/screens/ProjectView.h"
#include "app/screens/SidebarModel.h"
#include "app/screens/SidebarView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MarketingRunPanel.h"
#include "app/shell/RootView.h"
#include "app/shell/TessarinStudioApp.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/app/appstoreconnect/TransferTestSupport.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/fakes/FakeAscRig.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/RenderRig.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace tsn;
using namespace tsn::test;

namespace {

using Field = StoreMessages::Field;

const QString appName = QStringLiteral("Chirrupnest");
const QString german = QStringLiteral("de-DE");
const QString watchSlot = QStringLiteral("APP_WATCH_ULTRA");
const QSize watchUltra(410, 502);
// The shot the capture plan gets, and what the stand-in test run prints for it.
const QString capturedShot = QStringLiteral("Startseite");

// The enabled, visible button below `root` that reads `text`.
QAbstractButton *buttonReading(const QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

class ProductWalkDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void step01_chooseTheProject();
    void step02_selectThreeScreenshots();
    void step03_composeMarketingImages();
    void step04_generateIntoTheSelection();
    void step05_uploadTheSelection();
    void step06_downloadThemBack();
    void step07_editAndUploadAStoreText();
    void step08_planACapture();
    void step09_runTheCapture();
    void step10_adoptTheCapturedShots();

private:
    // Saves "<build>/walk-demo-NN-<step>.png" and "…-900.png": the main window and, over
    // it, the sheets it has open, as the window opens and at its least size; and checks
    // the layout of both.
    void shootStep(int number, const QString &step);
    ProjectView *projectView() const;
    // Until every thumbnail of the media tab in view shows its picture.
    void waitForThumbnails();
    // Chooses `tab` on the project screen by clicking its segment; the tab's view.
    template <typename View>
    View *openTab(ProjectTab tab);
    MediaBrowserView *media() const { return qobject_cast<MediaBrowserView *>(projectView()->tabView()); }
    QString fastlane() const { return m_projects + u'/' + appName + QStringLiteral("/fastlane"); }
    QString library() const { return fastlane() + QStringLiteral("/screenshots/") + german + u'/'; }

    std::unique_ptr<StubShellHome> m_home;
    QByteArray m_tempFolder;
    std::unique_ptr<XcrunStubs> m_xcrun;
    std::unique_ptr<FakeAscRig> m_asc;
    QString m_germanVersion;
    QString m_projects;
    std::unique_ptr<TessarinStudioApp> m_app;
    // What the marketing run wrote, by the name the store gives it back.
    QList<QByteArray> m_generated;
};

void ProductWalkDemoTest::initTestCase()
{
    if (!MarketingShotRenderer::findMagick(ToolLocator()))
        QSKIP("ImageMagick is not installed");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_tempFolder = qgetenv("TMPDIR");
    // The login shell of the capture run finds the stand-in tools through this home.
    m_home = std::make_unique<StubShellHome>();
    QVERIFY(useFreshHome(m_home->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path() + QStringLiteral("/data")));
    qunsetenv("TESSARIN_RUNS_DIR");
    TessarinStudioApp::configureApplication();
    writeSyntheticFrames(MarketingShotRenderer::standardFramesDirectory());

    // The demo workspace, generated as the demo generates it. The demo's pictures are
    // small colour cards that no store slot takes, so the walk's language gets five
    // screenshots of a size the store takes instead: the watch's, the quickest for the
    // real renderer.
    m_projects = m_home->path() + QStringLiteral("/Projekte");
    DemoEnvironment::prepareWorkspace(m_projects);
    QVERIFY(QFileInfo::exists(library()));
    const QStringList demoShots = QDir(library()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(demoShots.size(), 5);
    for (int i = 0; i < demoShots.size(); ++i) {
        QVERIFY(QFile::remove(library() + demoShots.at(i)));
        writeFlatScreenshot(library() + QStringLiteral("%1_watch_de-DE.png").arg(i + 1, 2, 10, QLatin1Char('0')),
                            watchUltra, QColor(64, 120, 200).lighter(100 + 12 * i));
    }

    // The store: the app with a version in preparation and its German texts.
    const DemoEnvironment::Spec *spec = nullptr;
    for (const DemoEnvironment::Spec &candidate : DemoEnvironment::specs()) {
        if (candidate.name == appName)
            spec = &candidate;
    }
    QVERIFY(spec);
    m_asc = std::make_unique<FakeAscRig>(spec->bundle);
    m_asc->store->addVersion(QStringLiteral("v-next"), QStringLiteral("PREPARE_FOR_SUBMISSION"));
    m_germanVersion = m_asc->store->addLocalization(QStringLiteral("v-next"), german);
    const QString info = m_asc->store->addAppInfo(QStringLiteral("PREPARE_FOR_SUBMISSION"));
    m_asc->store->addAppInfoLocalization(info, german, {{QStringLiteral("name"), appName}});

    // The stand-in test run captures one shot, at the store's size.
    m_xcrun = std::make_unique<XcrunStubs>(
        QStringList{testFixtures() + QStringLiteral("/automation/screenshotrun"),
                    testFixtures() + QStringLiteral("/automation/simulator")});
    QVERIFY(m_xcrun->putFixture(QStringLiteral("screenshot-run.out"),
                                ("SHOT-START de-DE\nSHOT-CAPTURED de-DE " + capturedShot.toUtf8()
                                 + "\nSHOT-DONE de-DE\n** TEST SUCCEEDED **\n")));
    writeFlatScreenshot(m_xcrun->overrides() + QStringLiteral("/screenshot-run/de-DE/") + capturedShot
                            + QStringLiteral(".png"),
                        iphone, QColor(40, 150, 90));

    TessarinStudioApp::Platform platform;
    platform.defaults = UserDefaults::inMemory();
    platform.defaults->setBoolean(SettingsStore::onboardingCompletedKey, true);
    platform.defaults->setString(SettingsStore::projectsRootKey, m_projects);
    // The fake knows only the walk's app; the other demo apps' states stay unasked.
    platform.defaults->setBoolean(SettingsStore::preloadStatusKey, false);
    platform.defaults->setString(SettingsStore::ascBaseURLKey, m_asc->server->baseUrl());
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->setRawValue(ASCCredentialsStore::keyIDAccount, FakeAscRig::keyID);
    secrets->setRawValue(ASCCredentialsStore::issuerIDAccount, FakeAscRig::issuerID);
    secrets->setRawValue(ASCCredentialsStore::p8PathAccount, m_asc->keyPath.toUtf8());
    platform.secrets = std::move(secrets);
    platform.desktop = std::make_unique<RecordingDesktop>();
    m_app = std::make_unique<TessarinStudioApp>(QStringList{QStringLiteral("TessarinStudio")}, std::move(platform));
    m_app->launch();
    QVERIFY(!m_app->isDemo());
    MainWindow *window = m_app->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), MainWindow::initialSize);
    QTRY_COMPARE_WITH_TIMEOUT(m_app->model().projects().size(), DemoEnvironment::specs().size(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_app->model().asc().isLoaded(), 20000);
    QVERIFY(m_app->model().asc().isConfigured());
}

void ProductWalkDemoTest::cleanupTestCase()
{
    m_app.reset();
    if (m_asc) {
        const QStringList problems = m_asc->problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
    m_asc.reset();
    m_xcrun.reset();
    m_home.reset();
    qputenv("TMPDIR", m_tempFolder);
}

void ProductWalkDemoTest::shootStep(int number, const QString &step)
{
    // As the window opens, then at its least size; each time with the sheets it has open.
    MainWindow *window = m_app->mainWindow();
    QStringList problems;
    for (const QSize size : {MainWindow::initialSize, RootView::minimumWindowSize}) {
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        QCoreApplication::processEvents();
        settleLayouts();
        const QImage picture = windowWithSheets(window);
        const QString suffix = size == MainWindow::initialSize ? QString() : QStringLiteral("-%1").arg(size.width());
        const QString path = buildDir()
            + QStringLiteral("/walk-demo-%1-%2%3.png").arg(number, 2, 10, QLatin1Char('0')).arg(step, suffix);
        QVERIFY2(picture.save(path), qPrintable(path));
        QCOMPARE(picture.size(), size * window->devicePixelRatio());
        problems += windowLayoutProblems(window);
    }
    window->resize(MainWindow::initialSize);
    QTRY_COMPARE(window->size(), MainWindow::initialSize);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

ProjectView *ProductWalkDemoTest::projectView() const
{
    auto *detail = qobject_cast<ProjectDetailView *>(m_app->mainWindow()->rootView()->currentScreen());
    return detail ? detail->projectView() : nullptr;
}

void ProductWalkDemoTest::waitForThumbnails()
{
    // The grids are looked up anew each time: a transfer's end reads the library again
    // and replaces them while the test waits.
    QVERIFY(QTest::qWaitFor(
        [this] {
            const QList<ThumbnailGrid *> grids = media()->findChildren<ThumbnailGrid *>();
            return std::none_of(grids.begin(), grids.end(),
                                [](ThumbnailGrid *grid) { return grid->isVisible() && grid->isWaitingForImages(); });
        },
        20000));
}

template <typename View>
View *ProductWalkDemoTest::openTab(ProjectTab tab)
{
    SegmentedPicker *picker = projectView()->tabBar()->tabPicker();
    constexpr auto tabs = allCases<ProjectTab>();
    const int index = int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(index).center());
    if (!QTest::qWaitFor([&] { return qobject_cast<View *>(projectView()->tabView()); }, 10000))
        return nullptr;
    return qobject_cast<View *>(projectView()->tabView());
}

void ProductWalkDemoTest::step01_chooseTheProject()
{
    AppModel &model = m_app->model();
    auto *sidebar = m_app->mainWindow()->rootView()->findChild<SidebarView *>();
    QVERIFY(sidebar);
    SidebarModel *rows = sidebar->listModel();
    int row = -1;
    for (int i = 0; i < rows->rowCount(); ++i) {
        if (rows->row(i).text == appName)
            row = i;
    }
    QVERIFY2(row >= 0, "the sidebar does not list the project");
    QListView *list = sidebar->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(row)).center());
    QTRY_COMPARE(model.selectedProject().value_or(XcodeProject()).name, appName);
    QTRY_VERIFY(projectView() && projectView()->project().name == appName);

    // Its header and the five tabs, the media tab first.
    SegmentedPicker *tabs = projectView()->tabBar()->tabPicker();
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.append(tabs->segment(i).title);
    QCOMPARE(titles, (QStringList{"Medien", "Metadaten", "Aufnahme", "Automation", "Agent"}));
    QVERIFY(media());
    QTRY_VERIFY_WITH_TIMEOUT(!media()->browser().isBusy(), 20000);
    QCOMPARE(media()->browser().deviceByFile().size(), 5);
    // The project's state in the store, asked for when the screen opened.
    QTRY_VERIFY_WITH_TIMEOUT(!model.statuses().isEmpty(), 20000);
    waitForThumbnails();
    shootStep(1, QStringLiteral("project"));
}

void ProductWalkDemoTest::step02_selectThreeScreenshots()
{
    MediaBrowserView *view = media();
    QVERIFY(view);
    MediaBrowserModel &browser = view->browser();
    QAbstractButton *none = buttonReading(view, QStringLiteral("Alle abwählen"));
    QVERIFY(none);
    none->click();
    QCOMPARE(browser.currentSelection(), QStringList());

    // Three thumbnails in the order the user clicks them.
    const QList<ThumbnailGrid *> grids = view->findChildren<ThumbnailGrid *>();
    QCOMPARE(grids.size(), 1);
    ThumbnailGrid *grid = grids.first();
    QStringList clicked;
    for (int row : {3, 0, 2}) {
        clicked.append(QFileInfo(grid->group().urls.at(row)).fileName());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->imageRect(row).center());
    }
    QCOMPARE(browser.currentSelection(), clicked);
    QCOMPARE(browser.badgeNumbers(), (QMap<QString, int>{{clicked.at(0), 1}, {clicked.at(1), 2}, {clicked.at(2), 3}}));
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value(german), clicked);
    waitForThumbnails();
    shootStep(2, QStringLiteral("selection"));
}

void ProductWalkDemoTest::step03_composeMarketingImages()
{
    MediaBrowserView *view = media();
    QVERIFY(view);
    const QStringList selected = view->browser().currentSelection();
    QAbstractButton *marketing = view->button(QStringLiteral("marketing"));
    QVERIFY(marketing && marketing->isEnabled());
    marketing->click();
    QTRY_VERIFY(view->composerSheet() && view->composerSheet()->isVisible());
    auto *sheet = qobject_cast<MarketingComposerSheet *>(view->composerSheet());
    QVERIFY(sheet);
    QVERIFY(sheet->workArea()->isVisible());

    // The three selected images marked, each with its headline.
    const QStringList headlines{QStringLiteral("Runden im Blick"), QStringLiteral("Privat und sicher"),
                                QStringLiteral("Alle Nachrichten")};
    int marked = 0;
    for (ComposerImageCard *card : sheet->imageList()->cards()) {
        const qsizetype at = selected.indexOf(card->name());
        if (at < 0)
            continue;
        QVERIFY(card->markButton());
        card->markButton()->click();
        QTRY_VERIFY(card->firstLine() && card->firstLine()->isVisible());
        QTest::keyClicks(card->firstLine(), headlines.at(at));
        ++marked;
    }
    QCOMPARE(marked, 3);
    // The new images become the upload selection.
    QCheckBox *replace = nullptr;
    for (QCheckBox *box : sheet->findChildren<QCheckBox *>()) {
        if (box->text() == QStringLiteral("Neue Bilder auswählen und bisherige Reihenfolge ersetzen"))
            replace = box;
    }
    QVERIFY(replace && replace->isVisible());
    replace->click();
    QVERIFY(replace->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(sheet->composerFooter()->generateButton()->isEnabled(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->model().rendering() && !sheet->model().previewImage().isNull(), 60000);
    QTRY_COMPARE(sheet->previewPane()->busyLevel(), 0.0); // the veil fades out
    shootStep(3, QStringLiteral("composer"));
}

void ProductWalkDemoTest::step04_generateIntoTheSelection()
{
    MediaBrowserView *view = media();
    QVERIFY(view && view->composerSheet());
    auto *sheet = qobject_cast<MarketingComposerSheet *>(view->composerSheet());
    QVERIFY(sheet);
    const QStringList selected = view->browser().currentSelection();
    MarketingRunModel &run = m_app->model().marketingRun();
    const int finished = run.finishedCount();
    sheet->composerFooter()->generateButton()->click();
    QTRY_VERIFY(!view->composerSheet());
    QTRY_VERIFY_WITH_TIMEOUT(run.finishedCount() > finished, 120000);
    QCOMPARE(run.warnings(), QStringList());

    // The selection is the three new images, by name; the originals stay in the folder.
    QStringList expected;
    for (const QString &name : selected)
        expected.append(QFileInfo(name).completeBaseName() + QStringLiteral("-store.png"));
    std::sort(expected.begin(), expected.end());
    QTRY_COMPARE_WITH_TIMEOUT(ScreenshotSelectionStore::load(fastlane()).value(german), expected, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!view->browser().isBusy(), 20000);
    QTRY_COMPARE(view->browser().currentSelection(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(!m_app->mainWindow()->rootView()->marketingPanel()->isVisible(), 10000);
    m_generated.clear();
    for (const QString &name : expected) {
        const QImage image(library() + name);
        QCOMPARE(image.size(), watchUltra);
        m_generated.append(fileContents(library() + name));
    }
    shootStep(4, QStringLiteral("generated"));
}

void ProductWalkDemoTest::step05_uploadTheSelection()
{
    MediaBrowserView *view = media();
    QVERIFY(view);
    RunCenter &runs = m_app->runs();
    const qsizetype before = runs.runs().size();
    UploadMenuButton *upload = view->uploadButton();
    QVERIFY(upload->isVisible() && upload->isEnabled());
    upload->click();
    QTRY_VERIFY(view->confirmation());
    QVERIFY(press(view->confirmation(), QStringLiteral("Hochladen")));

    QTRY_COMPARE(runs.runs().size(), before + 1);
    LaneRunModel *run = runs.runs().last();
    QVERIFY2(run->title().startsWith(QStringLiteral("Nach ASC: ") + appName), qPrintable(run->title()));
    QTRY_VERIFY_WITH_TIMEOUT(run->progress().finished, 30000);
    QCOMPARE(run->progress().exitCode, 0);
    QCOMPARE(run->progress().manualSummary, QStringLiteral("3 Screenshots nach App Store Connect hochgeladen."));

    // Exactly the three new images, in the selection's order.
    const std::optional<QString> set = m_asc->store->setID(m_germanVersion, watchSlot);
    QVERIFY(set);
    const QList<FakeAscStore::Screenshot> received = m_asc->store->screenshots(*set);
    QCOMPARE(fileNames(received), ScreenshotSelectionStore::load(fastlane()).value(german));
    QCOMPARE(received.size(), m_generated.size());
    for (int i = 0; i < received.size(); ++i)
        QVERIFY2(received.at(i).bytes == m_generated.at(i), qPrintable(received.at(i).fileName));
    QTRY_VERIFY(!upload->isBusy() && upload->isEnabled());
    waitForThumbnails();
    shootStep(5, QStringLiteral("uploaded"));
}

void ProductWalkDemoTest::step06_downloadThemBack()
{
    MediaBrowserView *view = media();
    QVERIFY(view);
    RunCenter &runs = m_app->runs();
    const qsizetype before = runs.runs().size();
    QAbstractButton *download = view->button(QStringLiteral("download"));
    QVERIFY(download && download->isEnabled());
    download->click();
    QTRY_VERIFY(view->confirmation());
    QVERIFY(press(view->confirmation(), QStringLiteral("Laden und ersetzen")));
    QTRY_COMPARE(runs.runs().size(), before + 1);
    LaneRunModel *run = runs.runs().last();
    QCOMPARE(run->title(), QStringLiteral("Aus ASC: ") + appName);
    QTRY_VERIFY_WITH_TIMEOUT(run->progress().finished, 30000);
    QCOMPARE(run->progress().exitCode, 0);

    // The library holds the store's three images, byte for byte, and they are the selection.
    const QStringList stored{"app_watch_ultra_01.png", "app_watch_ultra_02.png", "app_watch_ultra_03.png"};
    QTRY_COMPARE_WITH_TIMEOUT(view->browser().deviceByFile().size(), 3, 20000);
    QTRY_VERIFY(!view->browser().isBusy());
    QCOMPARE(QDir(library()).entryList(QDir::Files, QDir::Name), stored);
    for (int i = 0; i < stored.size(); ++i)
        QVERIFY2(fileContents(library() + stored.at(i)) == m_generated.at(i), qPrintable(stored.at(i)));
    QCOMPARE(view->browser().currentSelection(), stored);
    waitForThumbnails();
    shootStep(6, QStringLiteral("downloaded"));
}

void ProductWalkDemoTest::step07_editAndUploadAStoreText()
{
    auto *view = openTab<MetadataEditorView>(ProjectTab::Metadata);
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(view->editor().selectedLocale(), german, 20000);
    const QString added = QStringLiteral(" Jetzt mit Sprachnachrichten.");
    QWidget *input = view->row(QStringLiteral("description"))->input();
    auto *text = qobject_cast<QPlainTextEdit *>(input);
    QVERIFY(text);
    const QString description = text->toPlainText() + added;
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, added);
    QCOMPARE(text->toPlainText(), description);

    view->uploadButton()->click();
    QTRY_VERIFY(view->alert());
    QCOMPARE(view->alert()->text(), QStringLiteral("Metadaten nach App Store Connect hochladen?"));
    QVERIFY(press(view->alert(), QStringLiteral("Hochladen")));
    QTRY_VERIFY_WITH_TIMEOUT(m_app->model().messages().value(Field::MetadataUploadSuccess).has_value(), 30000);
    QCOMPARE(m_app->model().messages().value(Field::MetadataUploadError), std::nullopt);
    QCOMPARE(m_asc->store->localizationAttributes(m_germanVersion).value(QStringLiteral("description")).toString(),
             description);
    QCOMPARE(QString::fromUtf8(fileContents(fastlane() + QStringLiteral("/metadata/de-DE/description.txt"))).trimmed(),
             description);
    QTRY_VERIFY(view->transferStatus()->isVisible());
    view->scroll()->ensureWidgetVisible(text);
    shootStep(7, QStringLiteral("storetext"));
}

void ProductWalkDemoTest::step08_planACapture()
{
    auto *view = openTab<ShotPlanEditorView>(ProjectTab::Capture);
    QVERIFY(view);
    QTRY_VERIFY(view->editor()->isVisible());
    // The demo's project file names no languages: the plan starts with two, and the run
    // captures only the one the app has.
    if (!view->settingsBody()->isVisible())
        view->settingsToggle()->click();
    QTRY_VERIFY(view->settingsBody()->isVisible());
    for (QAction *language : view->languageMenu()->languageMenu()->actions()) {
        if (language->isChecked() && language->data().toString() != german)
            language->trigger();
    }
    QTRY_COMPARE(view->model().plan().languages, QStringList{german});
    QTRY_COMPARE(view->laneCards().size(), 1);
    PlanLaneCard *lane = view->laneCards().first();
    QAction *empty = nullptr;
    for (QAction *action : lane->addShotButton()->menu()->actions()) {
        if (action->text() == QStringLiteral("Leerer Shot"))
            empty = action;
    }
    QVERIFY(empty);
    empty->trigger();
    QTRY_COMPARE(lane->shotCards().size(), 1);
    QLineEdit *name = lane->shotCards().first()->nameField();
    name->selectAll();
    QTest::keyClicks(name, capturedShot);
    name->clearFocus();
    QTRY_COMPARE(view->model().plan().shots.value(0).name, capturedShot);
    QVERIFY(view->runAllButton()->isEnabled());
    view->scroll()->ensureWidgetVisible(lane->shotCards().first());
    shootStep(8, QStringLiteral("capture-plan"));
}

void ProductWalkDemoTest::step09_runTheCapture()
{
    auto *view = qobject_cast<ShotPlanEditorView *>(projectView()->tabView());
    QVERIFY(view);
    view->runAllButton()->click();
    QTRY_VERIFY(view->runSheet() && view->runSheet()->isVisible());
    auto *sheet = qobject_cast<AutomationRunView *>(view->runSheet());
    QVERIFY(sheet);
    ScreenshotRunSession *session = sheet->session();
    QTRY_COMPARE_WITH_TIMEOUT(session->phase().kind, ScreenshotRunSession::Phase::Kind::Done, 60000);
    QCOMPARE(session->importedCount(), 1);
    QCOMPARE(filesBelow(fastlane() + QStringLiteral("/tessarinstudio/screenshots")),
             QStringList{german + u'/' + capturedShot + QStringLiteral(".png")});
    QTest::qWait(300); // the badges settle
    shootStep(9, QStringLiteral("capture-run"));

    const QList<QPushButton *> buttons = sheet->phaseButtons();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("Fertig"));
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    QTRY_VERIFY(!view->runSheet());
}

void ProductWalkDemoTest::step10_adoptTheCapturedShots()
{
    auto *view = openTab<MediaBrowserView>(ProjectTab::Media);
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(!view->browser().isBusy(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(view->browser().stagingCount(), 1, 20000);
    QAbstractButton *staging = view->button(QStringLiteral("staging"));
    QVERIFY(staging && staging->isVisible());
    QCOMPARE(staging->text(), QStringLiteral("Aufnahme übernehmen (1)"));
    staging->click();
    QTRY_VERIFY(view->stagingSheet() && view->stagingSheet()->isVisible());
    StagingPreviewSheet *sheet = view->stagingSheet();
    QTRY_COMPARE(sheet->locales(), QStringList{german});
    QTest::qWait(300); // the thumbnails come in
    shootStep(10, QStringLiteral("staging"));

    sheet->adoptButton()->click();
    QTRY_VERIFY(!view->stagingSheet());
    QTRY_COMPARE_WITH_TIMEOUT(QDir(library()).entryList(QDir::Files), QStringList{capturedShot + QStringLiteral(".png")},
                              20000);
    QTRY_VERIFY_WITH_TIMEOUT(!view->browser().isBusy(), 20000);
    QTRY_COMPARE(view->browser().deviceByFile().size(), 1);
    waitForThumbnails();
    shootStep(11, QStringLiteral("adopted"));
}

TSN_TEST_MAIN_ON_LARGE_SCREEN(ProductWalkDemoTest)
#include "tst_productwalk_demo.moc"
