// The onboarding as a new user meets it: the whole application started on an empty
// home folder shows the wizard in its sheet over the main window, and "Überspringen"
// records the onboarding as done, closes the sheet and scans the default projects folder;
// the first project's status, when it cannot be loaded, tells why on its card.
#include "app/kit/StatTile.h"
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "app/screens/OnboardingView.h"
#include "app/screens/ProjectHeader.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/TessarinStudioApp.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/TestSupport.h"
#include "tests/support/LayoutCheck.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tsn;
using namespace tsn::test;
using namespace Qt::StringLiterals;

class OnboardingSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunShowsTheWizardOverTheMainWindow();
    void skipOnAFirstRunCompletesAndScans();
    void failedStatusOfTheFirstProjectReachesItsCard();

private:
    TessarinStudioApp &start(std::unique_ptr<MemorySecretStore> secrets = std::make_unique<MemorySecretStore>());
    RootView *root() const { return m_app->mainWindow()->rootView(); }

    QTemporaryDir m_data;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_tempFolder; // TMPDIR before the first home folder replaced it
    std::unique_ptr<TessarinStudioApp> m_app;
};

void OnboardingSheetTest::initTestCase()
{
    m_tempFolder = qgetenv("TMPDIR");
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    qunsetenv("TESSARIN_RUNS_DIR");
    TessarinStudioApp::configureApplication();
}

void OnboardingSheetTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QVERIFY(useFreshHome(m_home->path()));
}

void OnboardingSheetTest::cleanup()
{
    m_app.reset();
    m_home.reset();
    // The next home folder goes where the first one went, not into the one just removed.
    qputenv("TMPDIR", m_tempFolder);
}

TessarinStudioApp &OnboardingSheetTest::start(std::unique_ptr<MemorySecretStore> secrets)
{
    TessarinStudioApp::Platform platform;
    platform.secrets = std::move(secrets);
    platform.desktop = std::make_unique<RecordingDesktop>();
    m_app = std::make_unique<TessarinStudioApp>(QStringList{u"TessarinStudio"_s}, std::move(platform));
    m_app->launch();
    if (!QTest::qWaitForWindowExposed(m_app->mainWindow()))
        qWarning("the main window was not exposed");
    return *m_app;
}

void OnboardingSheetTest::firstRunShowsTheWizardOverTheMainWindow()
{
    TessarinStudioApp &app = start();
    MainWindow *window = app.mainWindow();
    QCOMPARE(window->size(), MainWindow::initialSize);
    QTRY_VERIFY(root()->onboardingSheet());
    QDialog *sheet = root()->onboardingSheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // A fixed size: the user cannot make it larger or smaller.
    QCOMPARE(sheet->size(), OnboardingView::sheetSize);
    QCOMPARE(sheet->minimumSize(), OnboardingView::sheetSize);
    QCOMPARE(sheet->maximumSize(), OnboardingView::sheetSize);
    auto *wizard = sheet->findChild<OnboardingView *>();
    QVERIFY(wizard);
    QCOMPARE(wizard->step(), OnboardingView::Step::Welcome);
    QVERIFY(!app.model().isScanning());

    // The window with the sheet over it, where the window system put it.
    QTest::qWait(300);
    // The welcome page fits the sheet: no scroll bar once the layout has settled.
    auto *scroll = wizard->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    const QImage picture = windowWithSheets(window);
    QDir().mkpath(galleryFolder());
    QVERIFY(picture.save(galleryFolder() + u"/onboarding-window.png"_s));
    QCOMPARE(picture.size(), MainWindow::initialSize);
    const QStringList problems = windowLayoutProblems(window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

    // Regression: the empty project column's card peeked out beside the sheet as a stray
    // white shape. Beside the sheet the window shows one even colour, row by row.
    const QRect onWindow(sheet->geometry().topLeft() - window->geometry().topLeft(), sheet->size());
    for (int y = onWindow.top(); y <= onWindow.bottom(); y += 4) {
        const QColor first = pixelAt(picture, QPoint(onWindow.right() + 2, y));
        for (int x = onWindow.right() + 2; x < std::min(picture.width(), onWindow.right() + 60); ++x)
            QVERIFY2(isNear(pixelAt(picture, QPoint(x, y)), first, 6), qPrintable(u"%1,%2"_s.arg(x).arg(y)));
    }
}

void OnboardingSheetTest::skipOnAFirstRunCompletesAndScans()
{
    // One project in the default projects folder, for the first scan to find.
    const QString package = m_home->path() + u"/workspace/Glint/Glint.xcodeproj"_s;
    QVERIFY(QDir().mkpath(package));
    QVERIFY(writeFileAtomically(package + u"/project.pbxproj"_s, "{}"));

    TessarinStudioApp &app = start();
    AppModel &model = app.model();
    QTRY_VERIFY(root()->onboardingSheet());
    QPointer<QDialog> sheet = root()->onboardingSheet();
    auto *wizard = sheet->findChild<OnboardingView *>();
    QVERIFY(model.projects().isEmpty());

    QTest::mouseClick(wizard->skipButton(), Qt::LeftButton);
    QVERIFY(!model.showOnboarding());
    QVERIFY(model.isScanning());
    QVERIFY(!root()->onboardingSheet());
    QTRY_VERIFY(!sheet);
    QCOMPARE(model.settings().projectsRoot(), m_home->path() + u"/workspace"_s);
    const std::unique_ptr<UserDefaults> stored = UserDefaults::atFile(UserDefaults::defaultFilePath());
    QCOMPARE(stored->value(SettingsStore::onboardingCompletedKey), QJsonValue(true));
    QTRY_COMPARE(model.projects().size(), 1);
    QCOMPARE(model.projects().first().name, u"Glint"_s);
}

void OnboardingSheetTest::failedStatusOfTheFirstProjectReachesItsCard()
{
    // With preloading on (the default) the first project's screen and the full load both
    // ask for its status; whichever answers last, the card tells why there is none.
    TSN_REQUIRE_SHARED_FIXTURES();
    const QString package = m_home->path() + u"/workspace/Rectangle/Rectangle.xcodeproj"_s;
    QVERIFY(QDir().mkpath(package));
    QVERIFY(QFile::copy(sharedFixtures() + u"/pbxproj/rectangle.pbxproj"_s, package + u"/project.pbxproj"_s));
    // Nothing may reach a real server, even if the key were read.
    UserDefaults::atFile(UserDefaults::defaultFilePath())
        ->setString(SettingsStore::ascBaseURLKey, u"http://127.0.0.1:9"_s);
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->setRawValue(ASCCredentialsStore::keyIDAccount, "ABCDE12345");
    secrets->setRawValue(ASCCredentialsStore::issuerIDAccount, "00000000-0000-0000-0000-000000000000");
    // There, but no key: "p8-Key konnte nicht gelesen werden".
    const QString key = m_home->path() + u"/AuthKey_ABCDE12345.p8"_s;
    QVERIFY(writeFileAtomically(key, "kein Schlüssel"));
    secrets->setRawValue(ASCCredentialsStore::p8PathAccount, QFile::encodeName(key));

    TessarinStudioApp &app = start(std::move(secrets));
    AppModel &model = app.model();
    QTRY_VERIFY(root()->onboardingSheet());
    QVERIFY(model.settings().preloadStatusOnLaunch());
    QTest::mouseClick(root()->onboardingSheet()->findChild<OnboardingView *>()->skipButton(), Qt::LeftButton);
    QTRY_COMPARE(model.projects().size(), 1);
    ProjectStatusCard *card = nullptr;
    QTRY_VERIFY((card = root()->currentScreen()->findChild<ProjectStatusCard *>()));
    QTRY_VERIFY(model.loadingStatus().isEmpty());
    QTRY_VERIFY(card->errorLabel()->isVisible());
    QVERIFY2(card->errorLabel()->text().startsWith(u"p8-Key konnte nicht gelesen werden"_s),
             qPrintable(card->errorLabel()->text()));
    QCOMPARE(card->tile(1)->value(), u"Fehler"_s);
}

// The window opens at 1180 × 760 on a screen of 1600 × 1000.
TSN_TEST_MAIN_ON_LARGE_SCREEN(OnboardingSheetTest)
#include "tst_onboardingsheet.moc"
