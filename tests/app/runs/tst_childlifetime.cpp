// Children end with the application however it ends: a helper (this program, started
// anew with TSN_LIFETIME_HELPER) starts a child the way the application does, then is
// killed with SIGKILL, which gives it no chance to end anything itself.
#include "app/platform/PtyProcess.h"
#include "app/runs/BlockingProcess.h"
#include "app/runs/ChildProcess.h"
#include "app/runs/FastlaneRunner.h"
#include "core/support/Files.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>

using namespace tsn;

namespace {

// The child ignores SIGTERM and SIGHUP, and so does its quiet grandchild (ignored signals
// stay ignored across exec), which stays in the child's group; both ids go to the file
// named by TSN_LIFETIME_PIDS once both run.
const QString stubbornChild = QStringLiteral("trap '' TERM HUP\n"
                                             "sleep 600 &\n"
                                             "echo \"$$ $!\" > \"$TSN_LIFETIME_PIDS.part\"\n"
                                             "mv \"$TSN_LIFETIME_PIDS.part\" \"$TSN_LIFETIME_PIDS\"\n"
                                             "while :; do wait; done\n");

// The helper: starts the child as a lane run, a blocking step or a terminal session, each
// from the thread that keeps it, and waits to be killed.
int runHelper(const QByteArray &kind)
{
    int argc = 1;
    char name[] = "lifetime-helper";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    if (kind == "lane") {
        auto *child = new ChildProcess(FastlaneRunner::shellSpec(stubbornChild, QDir::tempPath()), &app);
        child->start();
        return app.exec();
    }
    if (kind == "blocking step") {
        BlockingProcess::Spec spec(std::chrono::minutes(10));
        spec.program = QStringLiteral("/bin/sh");
        spec.arguments = {QStringLiteral("-c"), stubbornChild};
        BlockingProcess::run(spec);
        return 0;
    }
    if (kind == "terminal") {
        auto *terminal = new PtyProcess(&app);
        if (!terminal->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), stubbornChild}, std::nullopt,
                             QDir::tempPath(), {}))
            return 1;
        return app.exec();
    }
    return 2;
}

} // namespace

class ChildLifetimeTest : public QObject {
    Q_OBJECT
public:
    static void initMain()
    {
        const QByteArray kind = qgetenv("TSN_LIFETIME_HELPER");
        if (!kind.isEmpty())
            std::exit(runHelper(kind));
    }

private Q_SLOTS:
    void childAndGrandchildEndWithAKilledApplication_data();
    void childAndGrandchildEndWithAKilledApplication();
};

void ChildLifetimeTest::childAndGrandchildEndWithAKilledApplication_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("lane") << QByteArray("lane");
    QTest::newRow("blocking step") << QByteArray("blocking step");
    QTest::newRow("terminal") << QByteArray("terminal");
}

void ChildLifetimeTest::childAndGrandchildEndWithAKilledApplication()
{
    QFETCH(QByteArray, kind);
    QTemporaryDir dir;
    const QString pidsFile = dir.filePath(QStringLiteral("pids"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TSN_LIFETIME_HELPER"), QString::fromLatin1(kind));
    environment.insert(QStringLiteral("TSN_LIFETIME_PIDS"), pidsFile);
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(helper.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidsFile), 20000);
    const QStringList ids = QString::fromUtf8(readFile(pidsFile).value_or(QByteArray())).trimmed().split(u' ');
    QCOMPARE(ids.size(), 2);
    const qint64 child = ids.at(0).toLongLong();
    const qint64 grandchild = ids.at(1).toLongLong();
    QVERIFY(test::isAlive(child) && test::isAlive(grandchild));

    QCOMPARE(::kill(pid_t(helper.processId()), SIGKILL), 0);
    QVERIFY(helper.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(child), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(grandchild), 20000);
}

QTEST_GUILESS_MAIN(ChildLifetimeTest)
#include "tst_childlifetime.moc"
