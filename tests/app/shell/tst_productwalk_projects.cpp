// The whole application from a new user's first start on a projects folder of real
// projects: project files, Fastfiles and store-text trees written by others. The walk
// goes through the onboarding as a user does, sees the scan list the projects, opens each
// project with its five tabs, then the connection page, the settings and the about
// window. Every step saves "<build>/walk-projects-NN-<step>.png" of the main window as it
// opens (1180 × 760 on a screen of 1600 × 1000) and at its least size (900 × 600), checks
// what the user would see there and that nothing in it is cut, squeezed or hidden.
#include "app/agent/AgentTerminalPane.h"
#include "app/appstoreconnect/ConnectionView.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SegmentedPicker.h"
#include "app/kit/SettingsValueRow.h"
#include "app/kit/StatTile.h"
#include "app/kit/SymbolLabel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/MetadataEditorView.h"
#include "app/media/MetadataFieldRow.h"
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "app/screens/AutomationPane.h"
#include "app/screens/CLIInstallView.h"
#include "app/screens/OnboardingView.h"
#include "app/screens/ProjectDetailView.h"
#include "app/screens/ProjectHeader.h"
#include "app/screens/ProjectTabBar.h"
#include "app/screens/ProjectView.h"
#include "app/screens/SettingsView.h"
#include "app/screens/SidebarModel.h"
#include "app/screens/SidebarView.h"
#include "app/screens/SummaryRow.h"
#include "app/shell/AboutView.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/AppCommands.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/TessarinStudioApp.h"
#include "core/AppStoreLocales.h"
#include "core/UserDefaults.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace tsn;
using namespace tsn::test;
using namespace Qt::StringLiterals;
using Step = OnboardingView::Step;

namespace {

// How long a step may take on a loaded machine.
constexpr int patience = 30'000;

// One project of the projects folder, made from the shared fixtures, and what the user
// should see of it.
struct WalkProject {
    QString folder;   // top-level folder in the projects folder
    QString package;  // the .xcodeproj in it
    QString pbxproj;  // project file in the fixtures' "pbxproj" folder
    QString fastfile; // Fastfile in the fixtures' "fastfile" folder for <folder>/fastlane; empty: none
    QString metadata; // store-text tree for <folder>/fastlane/metadata; empty: none
    QString name;     // the name the scan reads from the project file, as the sidebar shows it
    QString version;  // the "Lokal" tile
    QString lane;     // a lane the automation tab lists; empty: none
};

// In the order the sidebar lists them (the top-level folders' order).
const QList<WalkProject> &walkProjects()
{
    static const QList<WalkProject> projects{
        // Fastfile and a store-text tree of 13 languages; the app's identifier and version
        // live in configuration files, so the tile shows none.
        {u"HomeAssistant"_s, u"HomeAssistant.xcodeproj"_s, u"home-assistant-ios"_s, u"home-assistant-ios"_s,
         u"home-assistant-ios"_s, u"Home Assistant"_s, u"–"_s, u"update_asc_metadata"_s},
        // A Fastfile, no store texts.
        {u"IceCubesApp"_s, u"IceCubesApp.xcodeproj"_s, u"icecubesapp"_s, u"mastodon-ios"_s, QString(),
         u"Ice Cubes"_s, u"2.1.4"_s, u"deploy_appstore"_s},
        // Store texts in a fastlane folder without a Fastfile (the real project has only a
        // Swift one): no fastlane project, yet its texts are there to edit.
        {u"Kraftstoff"_s, u"Kraftstoff.xcodeproj"_s, u"kraftstoff"_s, QString(), u"kraftstoff"_s, u"Kraftstoff"_s,
         u"–"_s, QString()},
        // No fastlane folder at all.
        {u"Rectangle"_s, u"Rectangle.xcodeproj"_s, u"rectangle"_s, QString(), QString(), u"Rectangle"_s, u"0.99"_s,
         QString()},
    };
    return projects;
}

bool hasFastlaneFolder(const WalkProject &project) { return !project.fastfile.isEmpty() || !project.metadata.isEmpty(); }

// The texts a user reads in `widget`: labels, buttons and fields that are on screen.
QStringList shownTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QWidget *child : widget->findChildren<QWidget *>()) {
        if (!child->isVisible())
            continue;
        if (const auto *elided = qobject_cast<const ElidedLabel *>(child))
            texts.append(elided->fullText());
        else if (const auto *label = qobject_cast<const QLabel *>(child))
            texts.append(label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(child))
            texts.append(button->text());
        else if (const auto *field = qobject_cast<const QLineEdit *>(child))
            texts.append(field->text());
        else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(child))
            texts.append(plain->toPlainText());
        else if (const auto *rich = qobject_cast<const QTextEdit *>(child))
            texts.append(rich->toPlainText());
    }
    texts.removeAll(QString());
    return texts;
}

bool shows(const QWidget *widget, const QString &text) { return shownTexts(widget).contains(text); }

// The text of a store-text file as the editor shows it: line breaks at either end gone.
QString storeText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"<missing %1>"_s.arg(path);
    QString text = QString::fromUtf8(file.readAll());
    while (!text.isEmpty() && (text.endsWith(u'\n') || text.endsWith(u'\r')))
        text.chop(1);
    while (!text.isEmpty() && (text.startsWith(u'\n') || text.startsWith(u'\r')))
        text.remove(0, 1);
    return text;
}

} // namespace

class ProductWalkProjectsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void onboardingCompletes();
    void scanListsTheProjects();
    void projectScreensOpen_data();
    void projectScreensOpen();
    void connectionAndSettingsOpen();
    void aboutOpens();

private:
    RootView *root() const { return m_app->mainWindow()->rootView(); }
    OnboardingView *wizard() const;
    // Saves the main window as the user sees it, with the onboarding sheet over it while
    // that is open, as the walk's next picture named `step`, as the window opens and at its
    // least size ("…-900"), and checks the layout of both.
    enum class Layout { Checked, NotChecked };
    void snap(const QString &step, Layout layout = Layout::Checked);
    // Clicks the sidebar row that selects `item`.
    void clickSidebar(const SidebarItem &item);
    // Clicks the tab picker's segment of `tab`; the tab's view once it is built and laid
    // out under the tab bar, else null.
    QWidget *clickTab(ProjectTab tab);
    ProjectView *projectView() const;

    QTemporaryDir m_data;
    QTemporaryDir m_home;
    QByteArray m_oldPath;
    QString m_projectsRoot;
    std::unique_ptr<TessarinStudioApp> m_app;
    int m_step = 0;
};

void ProductWalkProjectsTest::initTestCase()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QVERIFY(m_data.isValid());
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    qunsetenv("TESSARIN_RUNS_DIR");
    QVERIFY(useFreshHome(m_home.path()));
    // Should a screen call an Apple tool or an agent, it meets the stand-ins.
    m_oldPath = qgetenv("PATH");
    prependToPath(stubsDir());

    for (const QString &stale : QDir(buildDir()).entryList({u"walk-projects-*.png"_s}, QDir::Files))
        QFile::remove(buildDir() + u'/' + stale);

    // The projects folder, away from the default "~/workspace": the onboarding must
    // choose it.
    m_projectsRoot = m_home.path() + u"/Entwicklung"_s;
    const QString shared = sharedFixtures();
    for (const WalkProject &project : walkProjects()) {
        const QString folder = m_projectsRoot + u'/' + project.folder;
        QVERIFY(QDir().mkpath(folder + u'/' + project.package));
        QVERIFY(QFile::copy(shared + u"/pbxproj/"_s + project.pbxproj + u".pbxproj"_s,
                            folder + u'/' + project.package + u"/project.pbxproj"_s));
        if (hasFastlaneFolder(project))
            QVERIFY(QDir().mkpath(folder + u"/fastlane"_s));
        if (!project.fastfile.isEmpty())
            QVERIFY(QFile::copy(shared + u"/fastfile/"_s + project.fastfile + u".Fastfile"_s,
                                folder + u"/fastlane/Fastfile"_s));
        if (!project.metadata.isEmpty())
            QVERIFY(copyTree(shared + u"/metadata/"_s + project.metadata + u"/metadata"_s,
                             folder + u"/fastlane/metadata"_s));
    }

    TessarinStudioApp::configureApplication();
    TessarinStudioApp::Platform platform;
    platform.secrets = std::make_unique<MemorySecretStore>();
    platform.desktop = std::make_unique<RecordingDesktop>();
    m_app = std::make_unique<TessarinStudioApp>(QStringList{u"TessarinStudio"_s}, std::move(platform));
    m_app->launch();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->mainWindow()));
    QTRY_COMPARE_WITH_TIMEOUT(m_app->mainWindow()->size(), MainWindow::initialSize, patience);
}

void ProductWalkProjectsTest::cleanupTestCase()
{
    m_app.reset();
    if (!m_oldPath.isNull())
        qputenv("PATH", m_oldPath);
}

OnboardingView *ProductWalkProjectsTest::wizard() const
{
    QDialog *sheet = root()->onboardingSheet();
    return sheet ? sheet->findChild<OnboardingView *>() : nullptr;
}

void ProductWalkProjectsTest::snap(const QString &step, Layout layout)
{
    // Transitions play out first: a picture mid-fade shows what no user looks at for long.
    MainWindow *window = m_app->mainWindow();
    const auto settled = [window] {
        for (const QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>()) {
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1)
                return false;
        }
        return true;
    };
    // As the window opens, then at its least size; each time with the sheet it has open.
    ++m_step;
    QStringList problems;
    for (const QSize size : {MainWindow::initialSize, RootView::minimumWindowSize}) {
        window->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), size, patience);
        QVERIFY(QTest::qWaitFor(settled, patience));
        QCoreApplication::processEvents();
        settleLayouts();
        // The room the screen tests lay their screens out in.
        QCOMPARE(root()->currentScreen()->size(),
                 size == MainWindow::initialSize ? screenAreaAtOpening : screenAreaAtLeast);
        const QImage picture = windowWithSheets(window);
        const QString suffix = size == MainWindow::initialSize ? QString() : u"-%1"_s.arg(size.width());
        const QString path = buildDir() + u"/walk-projects-%1-%2%3.png"_s.arg(m_step, 2, 10, QChar(u'0')).arg(step, suffix);
        QVERIFY2(picture.save(path), qPrintable(path));
        QCOMPARE(picture.size(), size * window->devicePixelRatio());
        problems += windowLayoutProblems(window);
    }
    window->resize(MainWindow::initialSize);
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), MainWindow::initialSize, patience);
    if (layout == Layout::Checked)
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void ProductWalkProjectsTest::clickSidebar(const SidebarItem &item)
{
    auto *sidebar = qobject_cast<SidebarView *>(root()->sidebar());
    QVERIFY(sidebar);
    const int row = sidebar->listModel()->rowOf(item);
    QVERIFY2(row >= 0, qPrintable(item.projectID));
    QListView *list = sidebar->list();
    const QModelIndex index = sidebar->listModel()->index(row);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QTRY_COMPARE_WITH_TIMEOUT(m_app->model().sidebarSelection(), std::optional(item), patience);
}

ProjectView *ProductWalkProjectsTest::projectView() const
{
    auto *detail = qobject_cast<ProjectDetailView *>(root()->currentScreen());
    return detail ? detail->projectView() : nullptr;
}

QWidget *ProductWalkProjectsTest::clickTab(ProjectTab tab)
{
    ProjectView *screen = projectView();
    if (!screen)
        return nullptr;
    SegmentedPicker *picker = screen->tabBar()->tabPicker();
    constexpr auto tabs = allCases<ProjectTab>();
    const int index = int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(index).center());
    if (!QTest::qWaitFor([&] { return screen->state().tab() == tab && screen->tabView(); }, patience))
        return nullptr;
    // The tab bar spans the pinned header, whatever the tab's own bar holds, and the
    // content starts below the header once the bar has its action row.
    const auto *scroll = screen->tabView()->findChild<ProjectScroll *>();
    const bool laidOut = scroll && QTest::qWaitFor([&] {
        return screen->tabBar()->width() == scroll->header()->width() && screen->tabBar()->actionBar()->isVisible()
            && scroll->content()->y() >= scroll->header()->geometry().bottom() + 1;
    }, patience);
    return laidOut ? screen->tabView() : nullptr;
}

void ProductWalkProjectsTest::onboardingCompletes()
{
    AppModel &model = m_app->model();
    QVERIFY(model.showOnboarding());
    QTRY_VERIFY_WITH_TIMEOUT(wizard(), patience);
    QVERIFY(QTest::qWaitForWindowExposed(root()->onboardingSheet()));
    OnboardingView *view = wizard();
    QCOMPARE(view->step(), Step::Welcome);
    // The welcome page fits the sheet once its layout has settled.
    QTRY_VERIFY_WITH_TIMEOUT(!view->pageArea()->verticalScrollBar()->isVisible(), patience);
    // Nothing is scanned before the user has chosen a folder.
    QVERIFY(!model.isScanning());
    QVERIFY(model.projects().isEmpty());
    snap(u"willkommen"_s);

    // The projects folder, chosen in the folder chooser; its dialog stands in for the
    // system's, so the choice arrives as the chooser's signal.
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    QCOMPARE(view->step(), Step::Projects);
    QTest::mouseClick(view->chooseFolderButton(), Qt::LeftButton);
    QPointer<QFileDialog> chooser;
    QTRY_VERIFY_WITH_TIMEOUT((chooser = view->findChild<QFileDialog *>()) && chooser->isVisible(), patience);
    QCOMPARE(chooser->windowTitle(), u"Projekte-Ordner wählen"_s);
    Q_EMIT chooser->fileSelected(m_projectsRoot);
    chooser->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!chooser || !chooser->isVisible(), patience);
    QCOMPARE(view->projectsRootField()->text(), m_projectsRoot);
    QCOMPARE(model.settings().projectsRoot(), m_projectsRoot);
    snap(u"projekte-ordner"_s);

    // No key yet: the user goes on without one.
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    QCOMPARE(view->step(), Step::AppStoreConnect);
    snap(u"app-store-connect"_s);
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    QCOMPARE(view->step(), Step::Cli);
    QTRY_COMPARE_WITH_TIMEOUT(view->cliCard()->stateLabel()->text(),
                              u"CLI nicht im App-Bundle (Dev-Build ohne Bundle-Phase)."_s, patience);
    snap(u"kommandozeile"_s);
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    QCOMPARE(view->step(), Step::Done);
    QCOMPARE(view->projectsSummary()->valueLabel()->text(), m_projectsRoot);
    QVERIFY(!view->connectionSummary()->flag());
    QCOMPARE(view->nextButton()->text(), u"Fertig"_s);
    snap(u"fertig"_s);

    QPointer<QDialog> sheet = root()->onboardingSheet();
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    QVERIFY(!model.showOnboarding());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet, patience);
    const std::unique_ptr<UserDefaults> stored = UserDefaults::atFile(UserDefaults::defaultFilePath());
    QCOMPARE(stored->value(SettingsStore::onboardingCompletedKey), QJsonValue(true));
    QCOMPARE(stored->value(SettingsStore::projectsRootKey), QJsonValue(m_projectsRoot));
}

void ProductWalkProjectsTest::scanListsTheProjects()
{
    AppModel &model = m_app->model();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning() && model.projects().size() == walkProjects().size(), patience);

    // The sidebar lists each project by the name its project file gives, in folder order
    // and, with no App Store state known, under one heading.
    auto *sidebar = qobject_cast<SidebarView *>(root()->sidebar());
    QStringList listed;
    QStringList headers;
    for (const SidebarRow &row : sidebar->listModel()->rows()) {
        if (row.kind == SidebarRow::Kind::Project)
            listed.append(row.text);
        else if (row.kind == SidebarRow::Kind::Header)
            headers.append(row.text);
    }
    QStringList expected;
    for (const WalkProject &project : walkProjects())
        expected.append(project.name);
    QCOMPARE(listed, expected);
    QCOMPARE(headers, QStringList{u"Projekte"_s});
    for (int i = 0; i < walkProjects().size(); ++i) {
        const XcodeProject &scanned = model.projects().at(i);
        const WalkProject &project = walkProjects().at(i);
        QCOMPARE(scanned.id, m_projectsRoot + u'/' + project.folder);
        QCOMPARE(scanned.hasFastlane, !project.fastfile.isEmpty());
        if (!project.lane.isEmpty())
            QVERIFY2(scanned.lanes.contains(project.lane), qPrintable(scanned.lanes.join(u' ')));
    }
    // The first project is chosen and shown.
    QTRY_VERIFY_WITH_TIMEOUT(projectView(), patience);
    QCOMPARE(projectView()->project().id, model.projects().first().id);
    auto *media = qobject_cast<MediaBrowserView *>(projectView()->tabView());
    QVERIFY(media);
    QTRY_VERIFY_WITH_TIMEOUT(!media->browser().isBusy(), patience);
    snap(u"projekte"_s);
}

void ProductWalkProjectsTest::projectScreensOpen_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < walkProjects().size(); ++i)
        QTest::newRow(qPrintable(walkProjects().at(i).folder)) << i;
}

void ProductWalkProjectsTest::projectScreensOpen()
{
    QFETCH(int, index);
    const WalkProject &project = walkProjects().at(index);
    const QString id = m_projectsRoot + u'/' + project.folder;
    const QString slug = project.folder.toLower();
    clickSidebar(SidebarItem::project(id));
    QTRY_VERIFY_WITH_TIMEOUT(projectView() && projectView()->project().id == id, patience);
    ProjectView *screen = projectView();

    // The header: name, version, fastlane badge, on the tab shown (each tab keeps a view).
    auto *card = screen->tabView()->findChild<ProjectStatusCard *>();
    QVERIFY(card);
    QTRY_COMPARE_WITH_TIMEOUT(card->tile(0)->value(), project.version, patience);
    QVERIFY(shows(card, project.name));
    // Without a Fastfile, a fastlane folder (of store texts, say) is still named.
    const QString badge = !project.fastfile.isEmpty()              ? u"fastlane"_s
                          : QFileInfo(id + u"/fastlane"_s).isDir() ? u"fastlane ohne Fastfile"_s
                                                                   : u"kein fastlane"_s;
    QVERIFY2(shows(card, badge), qPrintable(badge));

    auto *media = qobject_cast<MediaBrowserView *>(clickTab(ProjectTab::Media));
    QVERIFY(media);
    // Media: no screenshots anywhere; the library says how to fill it, for the project or,
    // where store texts name languages, for the language shown.
    const auto emptyTitle = [media] {
        const auto *empty = qobject_cast<PlaceholderPane *>(media->libraryContent());
        return empty ? empty->titleLabel()->text() : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!media->browser().isBusy(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(emptyTitle(), project.metadata.isEmpty() ? u"Media-Library"_s
                                                                       : u"Keine Bilder für Deutsch (Deutschland) (de-DE)"_s,
                              patience);
    snap(slug + u"-medien"_s);

    // Metadaten: the fixture's texts, in German where the tree has them.
    auto *texts = qobject_cast<MetadataEditorView *>(clickTab(ProjectTab::Metadata));
    QVERIFY(texts);
    QTRY_VERIFY_WITH_TIMEOUT(texts->languagePicker()->count() > 0, patience);
    if (!project.metadata.isEmpty()) {
        QComboBox *picker = texts->languagePicker();
        const int german = picker->findData(u"de-DE"_s);
        QVERIFY(german >= 0);
        picker->setCurrentIndex(german);
        Q_EMIT picker->activated(german);
        QTRY_COMPARE_WITH_TIMEOUT(texts->editor().selectedLocale(), u"de-DE"_s, patience);
        const QString tree = sharedFixtures() + u"/metadata/"_s + project.metadata + u"/metadata"_s;
        for (const QString &key : {u"name"_s, u"subtitle"_s, u"description"_s, u"keywords"_s}) {
            MetadataFieldRow *row = texts->row(key);
            QVERIFY2(row, qPrintable(key));
            QCOMPARE(row->text(), storeText(tree + u"/de-DE/"_s + key + u".txt"_s));
        }
        QCOMPARE(texts->row(u"copyright"_s)->text(), storeText(tree + u"/copyright.txt"_s));
        // Every folder of the tree is a language but fastlane's own (review data, default texts …).
        QStringList folders = QDir(tree).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        folders.removeIf([](const QString &folder) { return !isLanguageFolder(folder); });
        QCOMPARE(picker->count(), folders.size());
    } else {
        // No texts yet: one language to start with, its fields empty.
        QCOMPARE(texts->languagePicker()->count(), 1);
        QCOMPARE(texts->row(u"name"_s)->text(), QString());
    }
    QVERIFY(!texts->saveButton()->isEnabled()); // nothing changed by looking
    snap(slug + u"-metadaten"_s);

    // Aufnahme: the plan editor, or why there is none.
    auto *capture = qobject_cast<ShotPlanEditorView *>(clickTab(ProjectTab::Capture));
    QVERIFY(capture);
    if (project.fastfile.isEmpty()) {
        QVERIFY(capture->placeholder()->isVisible());
        QVERIFY(!capture->editor()->isVisible());
        QVERIFY(shows(capture->placeholder(), u"Dieses Projekt hat kein fastlane-Verzeichnis"_s));
    } else {
        QVERIFY(capture->editor()->isVisible());
        QVERIFY(!capture->placeholder()->isVisible());
    }
    snap(slug + u"-aufnahme"_s);

    // Automation: the built-in actions and the Fastfile's lanes.
    auto *automation = qobject_cast<AutomationPane *>(clickTab(ProjectTab::Automation));
    QVERIFY(automation);
    if (!project.lane.isEmpty())
        QVERIFY2(shows(automation, project.lane), qPrintable(shownTexts(automation).join(u'|')));
    snap(slug + u"-automation"_s);

    // Agent: the terminal of the project, nothing started by opening it.
    auto *agent = qobject_cast<AgentTerminalPane *>(clickTab(ProjectTab::Agent));
    QVERIFY(agent);
    QCOMPARE(agent->projectFolder(), id);
    snap(slug + u"-agent"_s);

    // Looking wrote nothing into the project's folder.
    QCOMPARE(QFileInfo::exists(id + u"/fastlane"_s), hasFastlaneFolder(project));
    QVERIFY(!QFileInfo::exists(id + u"/fastlane/tessarinstudio"_s));
}

void ProductWalkProjectsTest::connectionAndSettingsOpen()
{
    clickSidebar(SidebarItem::connection());
    auto *connection = qobject_cast<ConnectionView *>(root()->currentScreen());
    QVERIFY(connection);
    QVERIFY(connection->isVisible());
    QCOMPARE(connection->keyIDField()->text(), QString());
    snap(u"app-store-connect-schluessel"_s);

    clickSidebar(SidebarItem::settings());
    auto *settings = qobject_cast<SettingsView *>(root()->currentScreen());
    QVERIFY(settings);
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->projectsRootRow()->value(), m_projectsRoot);
    // The tool's card has looked for the tool (a test build carries none).
    QTRY_COMPARE_WITH_TIMEOUT(settings->cliCard()->stateLabel()->text(),
                              u"CLI nicht im App-Bundle (Dev-Build ohne Bundle-Phase)."_s, patience);
    snap(u"einstellungen"_s);
}

void ProductWalkProjectsTest::aboutOpens()
{
    m_app->mainWindow()->commands()->aboutAction()->trigger();
    AboutWindow *about = m_app->aboutWindow();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->windowTitle(), u"Über Tessarin Studio"_s);
    QCOMPARE(about->aboutView()->nameLabel()->text(), u"Tessarin Studio"_s);
    QCoreApplication::processEvents();
    const QString path = buildDir() + u"/walk-projects-%1-ueber.png"_s.arg(++m_step, 2, 10, QChar(u'0'));
    QVERIFY(about->grab().toImage().save(path));
    TSN_VERIFY_LAYOUT(about);
}

TSN_TEST_MAIN_ON_LARGE_SCREEN(ProductWalkProjectsTest)
#include "tst_productwalk_projects.moc"
