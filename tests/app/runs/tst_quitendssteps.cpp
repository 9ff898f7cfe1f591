// Quitting never waits on a child: a helper (this program, started anew with
// TSN_QUIT_STEP) starts one step the way the application does, against a stand-in that
// never answers and ignores SIGTERM (tests/stubs/stubborn, with a grandchild of the same
// kind), and quits once both run. The helper must end within seconds, and the child and
// grandchild with it.
#include "app/agent/AgentConversationListing.h"
#include "app/automation/AccessibilityInspector.h"
#include "app/automation/ScreenshotRunSession.h"
#include "app/automation/SimulatorLocation.h"
#include "app/automation/StepResolver.h"
#include "app/marketing/AgentTranslator.h"
#include "app/marketing/MagickRunner.h"
#include "app/platform/Desktop.h"
#include "app/platform/PtyProcess.h"
#include "app/runs/ChildProcess.h"
#include "app/runs/FastlaneRunner.h"
#include "core/support/Files.h"
#include "core/support/Text.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <cstdlib>
#include <memory>

using namespace tsn;

namespace {

QString stubborn() { return test::stubsDir() + QStringLiteral("/stubborn"); }

// Starts `step` as the application does. What the application owns (a run, a terminal)
// goes into `owned`, which the helper lets go after its event loop as the application
// lets go of its objects before the application object.
void startStep(const QByteArray &step, std::unique_ptr<QObject> &owned)
{
    if (step == "location set") {
        SimulatorLocation::set(52.52, 13.405);
    } else if (step == "location reset") {
        SimulatorLocation::clear();
    } else if (step == "device listing") {
        StepResolver::pickDevice(SimPlatform::IOS);
    } else if (step == "location in a screenshot run") {
        ScreenshotRunSession::setSimulatorLocation(QStringLiteral("booted"), QStringLiteral("52.52,13.405"),
                                                   ScreenshotRunSession::defaultLocationDeadline);
    } else if (step == "developer folder") {
        static Desktop desktop;
        openAccessibilityInspector(desktop);
    } else if (step == "ImageMagick") {
        (void)QtConcurrent::run([] {
            try {
                runMagick(stubborn(), {});
            } catch (const Error &) {
            }
        });
    } else if (step == "agent availability") {
        (void)QtConcurrent::run([] { return AgentTranslator().isAvailable(MarketingAgentKind::Claude); });
    } else if (step == "agent translation") {
        (void)QtConcurrent::run([] {
            try {
                AgentTranslator().run(MarketingAgentKind::Claude, QStringLiteral("Hallo"));
            } catch (const Error &) {
            }
        });
    } else if (step == "live agent sessions") {
        AgentConversationListing::load(QDir::tempPath());
    } else if (step == "lane") {
        auto child = std::make_unique<ChildProcess>(
            FastlaneRunner::shellSpec(QStringLiteral("exec ") + shellQuote(stubborn()), QDir::tempPath()));
        child->start();
        owned = std::move(child);
    } else if (step == "terminal") {
        auto terminal = std::make_unique<PtyProcess>();
        if (terminal->start(stubborn(), {}, std::nullopt, QDir::tempPath(), {}))
            owned = std::move(terminal);
    } else {
        std::exit(2);
    }
}

int runQuitHelper(const QByteArray &step)
{
    int argc = 1;
    char name[] = "quit-helper";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::unique_ptr<QObject> owned;
    startStep(step, owned);
    // Quits as soon as the stand-in and its grandchild run.
    const QString pids = qEnvironmentVariable("TSN_STUB_HANG_PIDS");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (QFile::exists(pids))
            QCoreApplication::quit();
    });
    poll.start(20);
    const int code = QCoreApplication::exec();
    owned.reset();
    return code;
}

} // namespace

class QuitEndsStepsTest : public QObject {
    Q_OBJECT
public:
    static void initMain()
    {
        const QByteArray step = qgetenv("TSN_QUIT_STEP");
        if (!step.isEmpty())
            std::exit(runQuitHelper(step));
    }

private Q_SLOTS:
    void applicationEndsWithItsHungChildren_data();
    void applicationEndsWithItsHungChildren();
};

void QuitEndsStepsTest::applicationEndsWithItsHungChildren_data()
{
    QTest::addColumn<QByteArray>("step");
    for (const char *step : {"location set", "location reset", "device listing", "location in a screenshot run",
                             "developer folder", "ImageMagick", "agent availability", "agent translation",
                             "live agent sessions", "lane", "terminal"})
        QTest::newRow(step) << QByteArray(step);
}

void QuitEndsStepsTest::applicationEndsWithItsHungChildren()
{
    QFETCH(QByteArray, step);
    test::XcrunStubs stubs;
    for (const QString &call : {QStringLiteral("location"), QStringLiteral("simctl-list"), QStringLiteral("xcode-select")})
        QVERIFY(stubs.hang(call));
    QTemporaryDir dir;
    // The agents' login shell: one that never answers.
    const QString shell = dir.filePath(QStringLiteral("bash"));
    QVERIFY(QFile::link(stubborn(), shell));
    const QString pidsFile = dir.filePath(QStringLiteral("pids"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TSN_QUIT_STEP"), QString::fromLatin1(step));
    environment.insert(QStringLiteral("TSN_STUB_HANG_PIDS"), pidsFile);
    environment.insert(QStringLiteral("SHELL"), shell);
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(helper.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidsFile) || helper.state() == QProcess::NotRunning, 20000);
    QVERIFY2(QFile::exists(pidsFile), "the step never started its child");
    const QStringList ids = QString::fromUtf8(readFile(pidsFile).value_or(QByteArray())).trimmed().split(u' ');
    QCOMPARE(ids.size(), 2);
    const qint64 child = ids.at(0).toLongLong();
    const qint64 grandchild = ids.at(1).toLongLong();

    // The helper quits as soon as the file is there; it may be gone already.
    const bool ended = helper.state() == QProcess::NotRunning || helper.waitForFinished(5000);
    if (!ended) {
        helper.kill();
        helper.waitForFinished();
    }
    QVERIFY2(ended, "the application did not end within 5 s of its quit");
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(child), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(grandchild), 1000);
}

QTEST_GUILESS_MAIN(QuitEndsStepsTest)
#include "tst_quitendssteps.moc"
