// The automation pane over a fixture project in a temporary folder, a stub fastlane
// first on PATH and the real runners: the command line of every action, lane and
// script, the upload confirmation, the temporary API-key file's lifetime, and the
// quiet rescan after the runs.
#include "app/appstoreconnect/FastlaneAPIKeyFile.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/WindowPlacer.h"
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "app/runs/BuildConfiguration.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunKeyFile.h"
#include "app/screens/AutomationPane.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

using namespace tsn;
using namespace tsn::test;

namespace {

constexpr QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
constexpr QFileDevice::Permissions notExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadGroup;

const QString keyID = QStringLiteral("ABC123XYZ9");
const QString issuerID = QStringLiteral("69a6de7e-1c2d-47e3-e053-5b8c7c11a4d1");
// Stands for the temporary key file's path in expected argument lists.
const QString keyPlaceholder = QStringLiteral("<key>");

QString fixture(const QString &name) { return testFixtures() + QStringLiteral("/runs/") + name; }

// The key files that exist now.
QStringList keyFiles()
{
    const std::optional<QString> folder = FastlaneAPIKeyFile::instanceFolder();
    return folder ? QDir(*folder).entryList({QStringLiteral("tsn-asc-*.json")}, QDir::Files | QDir::Hidden)
                  : QStringList();
}

} // namespace

class AutomationPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void actionCommandLines_data();
    void actionCommandLines();
    void confirmationGatesUploads_data();
    void confirmationGatesUploads();
    void confirmedUploadRunsWithItsKeyFile();
    void droppedUploadLeavesNoKeyFile_data();
    void droppedUploadLeavesNoKeyFile();
    void keyFileLastsUntilTheRunStops_data();
    void keyFileLastsUntilTheRunStops();
    void scriptRunsThatFile_data();
    void scriptRunsThatFile();
    void scriptsSectionListsScriptsInFinderOrder();
    void imFinderRevealsTheScript();
    void rescanFollowsEveryRun();
    void keyHintLeadsToTheConnectionScreen();
    void withoutFastlaneOnlyScriptsRun();
    void isUploadLane_data();
    void isUploadLane();
    void temporaryKeyFile_data();
    void temporaryKeyFile();
    void buildConfigurationRawValues();
    void galleryPage();

private:
    QString projectDir() const { return m_dir->filePath(QStringLiteral("workspace/Demo App")); }
    QString stubLog() const { return m_dir->filePath(QStringLiteral("fastlane.log")); }
    XcodeProject scannedProject() const { return m_model->projects().first(); }
    void makePane(const XcodeProject &project);
    void makePane() { makePane(scannedProject()); }
    // The first push button of a row ("action:<id>", "lane:<name>", "script:<file>") with
    // that text, or the row's only one.
    QPushButton *button(const QString &row, const QString &text = {}) const;
    // Copies a script from the fixtures into the project's scripts folder.
    QString addScript(const QString &source, const QString &name, QFileDevice::Permissions permissions);
    // The stub's log: "arg=" lines as a list, or the value of a "name=" line.
    QStringList stubArguments() const;
    QString stubValue(const QString &name) const;
    LaneRunModel *onlyRun() const;

    QTemporaryDir m_base; // TMPDIR and HOME of the whole test
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<RunCenter> m_runs;
    RecordingDesktop m_desktop;
    std::unique_ptr<AutomationPane> m_pane;
};

void AutomationPaneTest::initTestCase()
{
    QVERIFY(m_base.isValid());
    // Key files go to the temporary folder: keep them apart from other tests'.
    // A temporary folder whose path has spaces and quotation marks: the key file's path
    // must still reach fastlane as one argument.
    const QString temporary = m_base.filePath(QStringLiteral("it's a \"tmp\" dir"));
    QVERIFY(QDir().mkpath(temporary));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    QVERIFY(QDir().mkpath(m_base.filePath(QStringLiteral("home"))));
    qputenv("HOME", QFile::encodeName(m_base.filePath(QStringLiteral("home"))));
    prependToPath(stubsDir());
    // As in the application: alerts get a width that fits their text.
    WindowPlacer::install();
}

void AutomationPaneTest::init()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    m_dir = std::make_unique<QTemporaryDir>();
    const QString project = projectDir();
    QVERIFY(QDir().mkpath(project + QStringLiteral("/Demo.xcodeproj")));
    QVERIFY(QDir().mkpath(project + QStringLiteral("/fastlane")));
    QVERIFY(QFile::copy(sharedFixtures() + QStringLiteral("/pbxproj/kraftstoff.pbxproj"),
                        project + QStringLiteral("/Demo.xcodeproj/project.pbxproj")));
    QVERIFY(QFile::copy(fixture(QStringLiteral("Fastfile")), project + QStringLiteral("/fastlane/Fastfile")));
    QFile::setPermissions(project + QStringLiteral("/fastlane/Fastfile"), notExecutable);
    const QString p8 = m_dir->filePath(QStringLiteral("AuthKey_ABC123XYZ9.p8"));
    QVERIFY(writeFileAtomically(p8, "-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMG\n-----END PRIVATE KEY-----\n"));

    m_defaults = UserDefaults::inMemory();
    m_defaults->setBoolean(SettingsStore::onboardingCompletedKey, true);
    m_defaults->setBoolean(SettingsStore::preloadStatusKey, false);
    m_defaults->setString(SettingsStore::projectsRootKey, m_dir->filePath(QStringLiteral("workspace")));
    m_secrets = std::make_unique<MemorySecretStore>();
    m_secrets->setRawValue(ASCCredentialsStore::keyIDAccount, keyID.toUtf8());
    m_secrets->setRawValue(ASCCredentialsStore::issuerIDAccount, issuerID.toUtf8());
    m_secrets->setRawValue(ASCCredentialsStore::p8PathAccount, p8.toUtf8());
    m_model = std::make_unique<AppModel>(*m_defaults, *m_secrets);
    QTRY_VERIFY(m_model->asc().isLoaded());
    QVERIFY(m_model->asc().isConfigured());
    const QFuture<void> scan = m_model->refresh();
    QTRY_VERIFY(scan.isFinished());
    QCOMPARE(m_model->projects().size(), 1);
    QCOMPARE(scannedProject().lanes, (QStringList{"screenshots", "Release", "upload_metadata"}));
    m_runs = std::make_unique<RunCenter>(*m_defaults);
    m_desktop.revealed.clear();
    qputenv("TSN_STUB_FASTLANE_LOG", QFile::encodeName(stubLog()));
}

void AutomationPaneTest::cleanup()
{
    qunsetenv("TSN_STUB_FASTLANE_HOLD");
    if (m_runs) {
        while (!m_runs->runs().isEmpty())
            m_runs->dismiss(m_runs->runs().first());
    }
    m_pane.reset();
    m_runs.reset();
    m_model.reset();
    // Whatever a test did, no key file may be left behind.
    QTRY_COMPARE(keyFiles(), QStringList());
}

void AutomationPaneTest::makePane(const XcodeProject &project)
{
    m_pane = std::make_unique<AutomationPane>(*m_model, *m_runs, m_desktop, project);
    m_pane->resize(760, 900);
}

QPushButton *AutomationPaneTest::button(const QString &row, const QString &text) const
{
    auto *rowWidget = m_pane->findChild<QWidget *>(row);
    if (!rowWidget)
        return nullptr;
    for (QPushButton *candidate : rowWidget->findChildren<QPushButton *>()) {
        if (text.isEmpty() || candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

QString AutomationPaneTest::addScript(const QString &source, const QString &name, QFileDevice::Permissions permissions)
{
    const QString folder = projectDir() + QStringLiteral("/scripts");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    if (!source.isEmpty()) {
        if (!QFile::copy(fixture(QStringLiteral("scripts/") + source), path))
            qWarning("could not copy %s", qPrintable(source));
    } else {
        writeFileAtomically(path, "");
    }
    QFile::setPermissions(path, permissions);
    return path;
}

QStringList AutomationPaneTest::stubArguments() const
{
    QStringList arguments;
    const QString log = QString::fromUtf8(readFile(stubLog()).value_or(QByteArray()));
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("arg=")))
            arguments.append(line.mid(4));
    }
    return arguments;
}

QString AutomationPaneTest::stubValue(const QString &name) const
{
    const QString log = QString::fromUtf8(readFile(stubLog()).value_or(QByteArray()));
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char('=')))
            return line.mid(name.size() + 1);
    }
    return {};
}

LaneRunModel *AutomationPaneTest::onlyRun() const
{
    return m_runs->runs().size() == 1 ? m_runs->runs().first() : nullptr;
}

void AutomationPaneTest::actionCommandLines_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("lanes");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<bool>("readableKey");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    QTest::newRow("download texts with a key file")
        << "download_metadata" << none << true << true
        << QStringList{"deliver", "download_metadata", "--use_live_version", "true", "--api_key_path", keyPlaceholder};
    QTest::newRow("download texts without credentials")
        << "download_metadata" << none << false << true
        << QStringList{"deliver", "download_metadata", "--use_live_version", "true"};
    QTest::newRow("download screenshots, key unreadable")
        << "download_screenshots" << none << true << false
        << QStringList{"deliver", "download_screenshots", "--use_live_version", "true"};
    QTest::newRow("upload screenshots without a lane")
        << "upload_screenshots" << QStringList{"upload_metadata"} << true << true
        << QStringList{"deliver", "--skip_binary_upload", "--skip_metadata", "--force", "--api_key_path",
                       keyPlaceholder};
    QTest::newRow("upload texts through the project lane")
        << "upload_metadata" << QStringList{"screenshots", "upload_metadata"} << true << true
        << QStringList{"upload_metadata"};
    QTest::newRow("upload screenshots through the project lane")
        << "upload_screenshots" << QStringList{"upload_screenshots"} << true << true
        << QStringList{"upload_screenshots"};
    QTest::newRow("a lane of a download's name is not used")
        << "download_metadata" << QStringList{"download_metadata"} << true << true
        << QStringList{"deliver", "download_metadata", "--use_live_version", "true", "--api_key_path", keyPlaceholder};
}

void AutomationPaneTest::actionCommandLines()
{
    QFETCH(QString, action);
    QFETCH(QStringList, lanes);
    QFETCH(bool, credentials);
    QFETCH(bool, readableKey);
    QFETCH(QStringList, expected);

    m_model->settings().setConfirmBeforeUpload(false);
    if (!credentials)
        m_model->asc().setKeyID(QString());
    if (!readableKey)
        m_model->asc().setP8Path(m_dir->filePath(QStringLiteral("missing.p8")));
    XcodeProject project = scannedProject();
    project.lanes = lanes;
    makePane(project);

    QPushButton *run = button(QStringLiteral("action:") + action);
    QVERIFY(run);
    QVERIFY(run->isEnabled());
    run->click();
    LaneRunModel *started = onlyRun();
    QVERIFY(started);
    const auto &builtIn = AutomationAction::builtIn();
    const auto found = std::find_if(builtIn.begin(), builtIn.end(), [&](const AutomationAction &a) { return a.id == action; });
    QCOMPARE(started->title(), found->title);
    QTRY_VERIFY(started->progress().finished);

    // The key file existed while the run went on and is gone once it has ended.
    QStringList seen = stubArguments();
    const bool withKey = expected.contains(keyPlaceholder);
    if (withKey) {
        const QString keyFile = seen.last();
        QVERIFY2(QFileInfo(keyFile).fileName().startsWith(QLatin1String("tsn-asc-")), qPrintable(keyFile));
        QCOMPARE(stubValue(QStringLiteral("api_key_file")), QStringLiteral("present"));
        QTRY_VERIFY(!QFileInfo::exists(keyFile));
        seen.last() = keyPlaceholder;
    } else {
        QCOMPARE(stubValue(QStringLiteral("api_key_file")), QString());
    }
    QCOMPARE(seen, expected);
    QCOMPARE(started->arguments(), stubArguments());
    QCOMPARE(keyFiles(), QStringList());

    // The credentials reach fastlane through the environment, also for project lanes.
    QCOMPARE(stubValue(QStringLiteral("APP_STORE_CONNECT_API_KEY_KEY_ID")), credentials ? keyID : QString());
    QCOMPARE(stubValue(QStringLiteral("APP_STORE_CONNECT_API_KEY_ISSUER_ID")), credentials ? issuerID : QString());
    QCOMPARE(stubValue(QStringLiteral("pwd")), QDir(projectDir() + QStringLiteral("/fastlane")).canonicalPath());
}

void AutomationPaneTest::confirmationGatesUploads_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("asks");

    QTest::newRow("upload action, setting on") << "action:upload_screenshots" << true << true;
    QTest::newRow("upload action, setting off") << "action:upload_screenshots" << false << false;
    QTest::newRow("upload action through its lane, setting on") << "action:upload_metadata" << true << true;
    QTest::newRow("download action, setting on") << "action:download_metadata" << true << false;
    QTest::newRow("lane Release, setting on") << "lane:Release" << true << true;
    QTest::newRow("lane Release, setting off") << "lane:Release" << false << false;
    QTest::newRow("lane screenshots, setting on") << "lane:screenshots" << true << false;
}

void AutomationPaneTest::confirmationGatesUploads()
{
    QFETCH(QString, row);
    QFETCH(bool, confirm);
    QFETCH(bool, asks);

    m_model->settings().setConfirmBeforeUpload(confirm);
    makePane();
    QPushButton *run = button(row);
    QVERIFY(run);
    run->click();
    QCOMPARE(m_pane->pendingUpload().has_value(), asks);
    QCOMPARE(m_pane->uploadAlert() != nullptr, asks);
    QCOMPARE(m_runs->runs().size(), asks ? 0 : 1);
    if (asks)
        QVERIFY(m_pane->uploadAlert()->isVisible());
    else if (row.startsWith(QLatin1String("lane:")))
        QCOMPARE(onlyRun()->title(), QStringLiteral("Lane ") + row.mid(5));
}

void AutomationPaneTest::confirmedUploadRunsWithItsKeyFile()
{
    makePane();
    QVERIFY(m_model->settings().confirmBeforeUpload()); // the default
    button(QStringLiteral("action:upload_screenshots"), QStringLiteral("Hochladen"))->click();
    QMessageBox *alert = m_pane->uploadAlert();
    QVERIFY(alert);
    QCOMPARE(alert->text(), QStringLiteral("Wirklich hochladen?"));
    QCOMPARE(alert->informativeText(), QStringLiteral("\"Screenshots hochladen\" lädt zu App Store Connect hoch."));
    QStringList buttons;
    for (QAbstractButton *b : alert->buttons())
        buttons.append(b->text());
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Abbrechen", "Hochladen"}));
    // Wide enough for its title and for the question on one line.
    QVERIFY(QTest::qWaitForWindowExposed(alert));
    shoot(alert, QStringLiteral("automation-upload-confirmation"));
    TSN_VERIFY_LAYOUT(alert);
    const auto *question = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(question && question->width() >= question->fontMetrics().horizontalAdvance(alert->informativeText()));
    // The key file is written when the row's button is pressed, before the question.
    QCOMPARE(keyFiles().size(), 1);
    QVERIFY(m_runs->runs().isEmpty());

    QAbstractButton *upload = nullptr;
    for (QAbstractButton *b : alert->buttons())
        upload = b->text() == QStringLiteral("Hochladen") ? b : upload;
    upload->click();
    QVERIFY(!m_pane->pendingUpload());
    LaneRunModel *run = onlyRun();
    QVERIFY(run);
    QCOMPARE(run->title(), QStringLiteral("Screenshots hochladen"));
    QCOMPARE(run->arguments().at(run->arguments().size() - 2), QStringLiteral("--api_key_path"));
    QTRY_VERIFY(run->progress().finished);
    QCOMPARE(stubValue(QStringLiteral("api_key_file")), QStringLiteral("present"));
    QTRY_COMPARE(keyFiles(), QStringList());
}

void AutomationPaneTest::droppedUploadLeavesNoKeyFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbrechen") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("pane closed") << "pane";
    QTest::newRow("application quits") << "quit";
}

void AutomationPaneTest::droppedUploadLeavesNoKeyFile()
{
    QFETCH(QString, how);
    makePane();
    m_pane->show();
    button(QStringLiteral("action:upload_screenshots"))->click();
    QMessageBox *alert = m_pane->uploadAlert();
    QVERIFY(alert);
    QCOMPARE(keyFiles().size(), 1);

    if (how == QLatin1String("cancel")) {
        for (QAbstractButton *b : alert->buttons()) {
            if (b->text() == QStringLiteral("Abbrechen"))
                b->click();
        }
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(alert, Qt::Key_Escape);
    } else if (how == QLatin1String("pane")) {
        m_pane.reset();
    } else {
        RunKeyFile::removeAll(); // what the quit path calls
    }
    QCOMPARE(keyFiles(), QStringList());
    QVERIFY(m_runs->runs().isEmpty());
    if (m_pane && how != QLatin1String("quit")) {
        QVERIFY(!m_pane->pendingUpload());
        QTRY_VERIFY(!m_pane->uploadAlert());
    }
}

void AutomationPaneTest::keyFileLastsUntilTheRunStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancelled") << "cancel";
    QTest::newRow("dismissed") << "dismiss";
    QTest::newRow("application quits") << "quit";
}

void AutomationPaneTest::keyFileLastsUntilTheRunStops()
{
    QFETCH(QString, how);
    qputenv("TSN_STUB_FASTLANE_HOLD", "1");
    makePane();
    button(QStringLiteral("action:download_metadata"))->click();
    LaneRunModel *run = onlyRun();
    QVERIFY(run);
    QTRY_COMPARE(stubValue(QStringLiteral("api_key_file")), QStringLiteral("present"));
    QVERIFY(run->isRunning());
    QCOMPARE(keyFiles().size(), 1);

    if (how == QLatin1String("cancel"))
        run->cancel();
    else if (how == QLatin1String("dismiss"))
        m_runs->dismiss(run);
    else
        RunKeyFile::removeAll(); // what the quit path calls
    QCOMPARE(keyFiles(), QStringList());
    // Removing the key files at quit leaves the runs alone.
    if (how == QLatin1String("quit"))
        QVERIFY(run->isRunning());
}

void AutomationPaneTest::scriptRunsThatFile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isExecutable");
    QTest::addColumn<QString>("interpreter"); // must be installed, else the row is skipped

    QTest::newRow("executable runs itself") << "executable" << "tool" << true << "sh";
    QTest::newRow("spaces, quotes and a dollar sign") << "executable" << "it's a \"quoted\" $HOME name" << true << "sh";
    QTest::newRow("sh") << "plain.sh" << "plain script.sh" << false << "sh";
    QTest::newRow("upper-case extension") << "plain.sh" << "Deploy.SH" << false << "sh";
    QTest::newRow("command") << "plain.command" << "open me.command" << false << "sh";
    QTest::newRow("bash") << "plain.bash" << "it's.bash" << false << "bash";
    QTest::newRow("zsh") << "plain.zsh" << "plain.zsh" << false << "zsh";
    QTest::newRow("py") << "plain.py" << "plain \"py\".py" << false << "python3";
    QTest::newRow("rb") << "plain.rb" << "plain.rb" << false << "ruby";
}

void AutomationPaneTest::scriptRunsThatFile()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(bool, isExecutable);
    QFETCH(QString, interpreter);
    if (QStandardPaths::findExecutable(interpreter).isEmpty())
        QSKIP(qPrintable(interpreter + QStringLiteral(" is not installed")));

    const QString path = addScript(source, name, isExecutable ? executable : notExecutable);
    // A file that a path split at its spaces would run instead.
    addScript(QStringLiteral("executable"), QStringLiteral("it's"), executable);
    makePane();
    QPushButton *start = button(QStringLiteral("script:") + name, QStringLiteral("Starten"));
    QVERIFY(start);
    start->click();
    LaneRunModel *run = onlyRun();
    QVERIFY(run);
    QCOMPARE(run->title(), QStringLiteral("Script: ") + name);
    QCOMPARE(run->kind(), LaneRunModel::Kind::Shell);
    QCOMPARE(run->workingDirectory(), projectDir());
    // The path reaches the shell as an argument; the command line never holds it.
    QCOMPARE(run->shellArguments(), QStringList{path});
    QVERIFY2(!run->shellCommand()->contains(QFileInfo(path).completeBaseName()), qPrintable(*run->shellCommand()));
    QTRY_VERIFY(run->progress().finished);
    QVERIFY2(run->progress().exitCode == 0, qPrintable(run->progress().recentLines.join(u'\n')));
    // The script wrote its own path into the project folder, its working folder.
    QCOMPARE(QString::fromUtf8(readFile(projectDir() + QStringLiteral("/ran.txt")).value_or(QByteArray())),
             QStringLiteral("ran ") + path + u'\n');
    QCOMPARE(keyFiles(), QStringList());
}

void AutomationPaneTest::scriptsSectionListsScriptsInFinderOrder()
{
    auto headings = [this] {
        QStringList texts;
        for (QLabel *label : m_pane->findChildren<QLabel *>()) {
            if (label->font().weight() >= QFont::DemiBold)
                texts.append(label->text());
        }
        return texts;
    };
    auto rows = [this](const QString &prefix) {
        QStringList names;
        for (QWidget *row : m_pane->findChildren<QWidget *>()) {
            if (row->objectName().startsWith(prefix))
                names.append(row->objectName().mid(prefix.size()));
        }
        return names;
    };

    // No scripts folder: no scripts section; the lanes in the Fastfile's order.
    makePane();
    QCOMPARE(headings(), (QStringList{"Standard-Automation", "Projekteigene Lanes"}));
    QCOMPARE(rows(QStringLiteral("lane:")), (QStringList{"screenshots", "Release", "upload_metadata"}));
    QCOMPARE(rows(QStringLiteral("action:")),
             (QStringList{"download_metadata", "download_screenshots", "upload_metadata", "upload_screenshots"}));

    addScript({}, QStringLiteral("build10.sh"), executable);
    addScript({}, QStringLiteral("build2.sh"), notExecutable);
    addScript({}, QStringLiteral("tool"), executable);
    addScript({}, QStringLiteral("Deploy.SH"), notExecutable);
    addScript({}, QStringLiteral("notes.txt"), notExecutable);
    addScript({}, QStringLiteral(".hidden.sh"), executable);
    QVERIFY(QDir().mkpath(projectDir() + QStringLiteral("/scripts/folder.sh")));
    QVERIFY(QFile::link(projectDir() + QStringLiteral("/scripts/tool"), projectDir() + QStringLiteral("/scripts/link.sh")));
    const QStringList expected{"build2.sh", "build10.sh", "Deploy.SH", "tool"};
    QStringList listed;
    for (const QString &path : m_pane->projectScripts())
        listed.append(QFileInfo(path).fileName());
    QCOMPARE(listed, expected);

    // Read again when the pane is shown.
    m_pane->show();
    QCOMPARE(headings(), (QStringList{"Standard-Automation", "Projekteigene Lanes", "Projekt-Scripts"}));
    QCOMPARE(rows(QStringLiteral("script:")), expected);
    QCOMPARE(m_pane->findChild<QWidget *>(QStringLiteral("script:tool"))->findChildren<QLabel *>().last()->text(),
             QStringLiteral("scripts/tool"));
}

void AutomationPaneTest::imFinderRevealsTheScript()
{
    const QString path = addScript(QStringLiteral("executable"), QStringLiteral("tool"), executable);
    makePane();
    QAbstractButton *reveal = button(QStringLiteral("script:tool"), QStringLiteral("Im Finder"));
    reveal->click();
    QCOMPARE(m_desktop.revealed, QStringList{path});
    QVERIFY(m_runs->runs().isEmpty());
    QTest::qWait(20);
    QVERIFY(!m_pane->findChild<ClickNotice *>());

    // Nothing could show it: told at the button.
    m_desktop.reveals = false;
    auto reset = qScopeGuard([this] { m_desktop.reveals = true; });
    reveal->click();
    ClickNotice *notice = nullptr;
    QTRY_VERIFY((notice = m_pane->window()->findChild<ClickNotice *>()));
    QCOMPARE(notice->text(), QStringLiteral("Kein Dateimanager gefunden, der „tool“ zeigen kann."));
    QCOMPARE(notice->anchor(), reveal);
}

void AutomationPaneTest::rescanFollowsEveryRun()
{
    m_model->settings().setConfirmBeforeUpload(false);
    addScript(QStringLiteral("add-lane.sh"), QStringLiteral("add-lane.sh"), executable);
    makePane();
    QVERIFY(!m_pane->findChild<QWidget *>(QStringLiteral("lane:added_by_script")));

    // A script that changes the Fastfile: the rescan shows the new lane.
    button(QStringLiteral("script:add-lane.sh"), QStringLiteral("Starten"))->click();
    QTRY_VERIFY(scannedProject().lanes.contains(QStringLiteral("added_by_script")));
    QVERIFY(m_pane->findChild<QWidget *>(QStringLiteral("lane:added_by_script")));

    // A fastlane run, failed or not, is followed by a scan, which writes the project cache.
    for (const QString &lane : {QStringLiteral("screenshots"), QStringLiteral("Release")}) {
        m_defaults->remove(ProjectCache::projectsKey);
        button(QStringLiteral("lane:") + lane)->click();
        LaneRunModel *run = m_runs->runs().last();
        QCOMPARE(run->title(), QStringLiteral("Lane ") + lane);
        QTRY_VERIFY(run->progress().finished);
        QTRY_VERIFY(m_defaults->contains(ProjectCache::projectsKey));
    }
}

void AutomationPaneTest::keyHintLeadsToTheConnectionScreen()
{
    makePane();
    auto *hint = m_pane->findChild<QWidget *>(QStringLiteral("keyHint"));
    QVERIFY(hint);
    QVERIFY(!hint->isVisibleTo(m_pane.get()));

    m_model->asc().setIssuerID(QString());
    QVERIFY(hint->isVisibleTo(m_pane.get()));
    for (const AutomationAction &action : AutomationAction::builtIn())
        QVERIFY(button(QStringLiteral("action:") + action.id)->isEnabled());
    button(QStringLiteral("keyHint"), QStringLiteral("Einrichten"))->click();
    QCOMPARE(m_model->sidebarSelection(), std::optional(SidebarItem::connection()));
}

void AutomationPaneTest::withoutFastlaneOnlyScriptsRun()
{
    QVERIFY(QDir(projectDir() + QStringLiteral("/fastlane")).removeRecursively());
    addScript(QStringLiteral("executable"), QStringLiteral("tool"), executable);
    const QFuture<void> scan = m_model->rescanQuietly();
    QTRY_VERIFY(scan.isFinished());
    QVERIFY(!scannedProject().fastlaneDirectory);
    XcodeProject project = scannedProject();
    project.lanes = QStringList{"screenshots"};
    makePane(project);

    QVERIFY(m_pane->findChild<QWidget *>(QStringLiteral("fastlaneWarning")));
    for (const AutomationAction &action : AutomationAction::builtIn())
        QVERIFY(!button(QStringLiteral("action:") + action.id)->isEnabled());
    QVERIFY(!button(QStringLiteral("lane:screenshots"))->isEnabled());
    QVERIFY(button(QStringLiteral("script:tool"), QStringLiteral("Starten"))->isEnabled());

    // A request that gets here anyway starts nothing and leaves no key file.
    const QStringList arguments = m_pane->arguments(AutomationAction::builtIn().first());
    QCOMPARE(keyFiles().size(), 1);
    m_pane->start(RunRequest{QUuid::createUuid(), QStringLiteral("Metadaten laden"), arguments, false});
    QVERIFY(m_runs->runs().isEmpty());
    QCOMPARE(keyFiles(), QStringList());

    button(QStringLiteral("script:tool"), QStringLiteral("Starten"))->click();
    QVERIFY(onlyRun());
    QTRY_COMPARE(onlyRun()->progress().exitCode, std::optional<qint32>(0));
}

void AutomationPaneTest::isUploadLane_data()
{
    QTest::addColumn<QString>("lane");
    QTest::addColumn<bool>("upload");
    QTest::newRow("beta_upload") << "beta_upload" << true;
    QTest::newRow("Release") << "Release" << true;
    QTest::newRow("AppStoreDeploy") << "AppStoreDeploy" << true;
    QTest::newRow("publish_docs") << "publish_docs" << true;
    QTest::newRow("deliver") << "DELIVER" << true;
    QTest::newRow("screenshots") << "screenshots" << false;
    QTest::newRow("tests") << "tests" << false;
}

void AutomationPaneTest::isUploadLane()
{
    QFETCH(QString, lane);
    QFETCH(bool, upload);
    QCOMPARE(AutomationPane::isUploadLane(lane), upload);
}

void AutomationPaneTest::temporaryKeyFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<QString>>("expected");
    const QString ours = QStringLiteral("/tmp/tessarin-501/tsn-asc-6F1E.json");
    QTest::newRow("none") << QStringList{"deliver"} << std::optional<QString>();
    QTest::newRow("option last") << QStringList{"deliver", "--api_key_path"} << std::optional<QString>();
    QTest::newRow("ours") << QStringList{"deliver", "--api_key_path", ours, "--force"} << std::optional(ours);
    QTest::newRow("the user's own key file") << QStringList{"--api_key_path", "/Users/dev/keys/asc.json"}
                                             << std::optional<QString>();
    QTest::newRow("not json") << QStringList{"--api_key_path", "/tmp/tsn-asc-6F1E.p8"} << std::optional<QString>();
    QTest::newRow("only the first option counts")
        << QStringList{"--api_key_path", "/Users/dev/asc.json", "--api_key_path", ours} << std::optional<QString>();
}

void AutomationPaneTest::temporaryKeyFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(AutomationPane::temporaryKeyFile(arguments), expected);
}

void AutomationPaneTest::buildConfigurationRawValues()
{
    QCOMPARE(allCases<BuildConfiguration>(), (std::array{BuildConfiguration::Release, BuildConfiguration::Debug}));
    QCOMPARE(rawValue(BuildConfiguration::Debug), QStringLiteral("debug"));
    QCOMPARE(fromRawValue<BuildConfiguration>(u"release"), std::optional(BuildConfiguration::Release));
    QCOMPARE(fromRawValue<BuildConfiguration>(u"Release"), std::nullopt);
}

void AutomationPaneTest::galleryPage()
{
    addScript(QStringLiteral("executable"), QStringLiteral("make-screenshots"), executable);
    addScript(QStringLiteral("plain.sh"), QStringLiteral("bump-version.sh"), notExecutable);
    m_model->asc().setKeyID(QString());
    makePane();
    const QImage image = shoot(m_pane.get(), QStringLiteral("automation-pane"));
    TSN_VERIFY_LAYOUT(m_pane.get());
    QVERIFY(!image.isNull());
    const QStringList inWindow = layoutProblemsInWindowAreas(m_pane.get(), QStringLiteral("automation-pane"));
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));
}

QTEST_MAIN(AutomationPaneTest)
#include "tst_automationpane.moc"
