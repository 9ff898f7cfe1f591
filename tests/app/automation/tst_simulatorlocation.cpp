// Setting and clearing the booted simulator's location through the stand-in xcrun of
// tests/stubs: the arguments simctl gets and the outcome of every kind of answer.
#include "app/automation/SimulatorLocation.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

using namespace tsn;
using Outcome = SimulatorLocation::Outcome;

// Each test runs against its own stubs: init() builds them, a test may then script an answer or
// leave the stub's own success, and set() or clear() is run to its result by test::resultOf. The
// checks look at both ends, the Outcome handed back and the argument lists in the stub's log, so
// the log has to be read before cleanup() drops the stubs.
class SimulatorLocationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void setPassesOneCoordinateArgument_data();
    void setPassesOneCoordinateArgument();
    void outcomes_data();
    void outcomes();
    void missingXcrunIsAnOutcome();

private:
    QString log() const { return m_stubs->log(); }

    // Qt Test calls init() and cleanup() around every data row too, so calls logged by one row
    // never show up in the next.
    std::unique_ptr<test::XcrunStubs> m_stubs;
};

void SimulatorLocationTest::init() { m_stubs = std::make_unique<test::XcrunStubs>(); }

void SimulatorLocationTest::cleanup() { m_stubs.reset(); }

void SimulatorLocationTest::setPassesOneCoordinateArgument_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("argument");
    QTest::newRow("Berlin") << 52.52 << 13.405 << "52.52,13.405";
    // The integral value must keep its decimal point: 52.0 is sent as "52.0", not as "52". The
    // minus sign of the longitude stays inside the same argument.
    QTest::newRow("whole latitude, negative longitude") << 52.0 << -0.1278 << "52.0,-0.1278";
    // 0.00001 goes out as "1e-05", with no switch to a fixed number of decimals.
    QTest::newRow("tiny value in exponent form") << 0.00001 << -122.009 << "1e-05,-122.009";
}

void SimulatorLocationTest::setPassesOneCoordinateArgument()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, argument);
    const Outcome outcome = test::resultOf(SimulatorLocation::set(latitude, longitude));
    QCOMPARE(outcome, (Outcome{true, QStringLiteral("Standort gesetzt")}));
    const QList<QStringList> calls = test::loggedCalls(log());
    // Comparing the whole list proves three things at once: one call was made, it had five
    // arguments, and latitude and longitude were joined by a comma instead of being passed
    // separately.
    QCOMPARE(calls, (QList<QStringList>{{QStringLiteral("simctl"), QStringLiteral("location"), QStringLiteral("booted"),
                                         QStringLiteral("set"), argument}}));
}

void SimulatorLocationTest::outcomes_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<int>("exitCode"); // -1: the stub's own success
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("clear succeeds") << true << -1 << QByteArray() << true << "Standort zurückgesetzt";
    QTest::newRow("no simulator booted: simctl's message, trimmed")
        << false << 149 << QByteArray("\n  No devices are booted.\n") << false << "No devices are booted.";
    QTest::newRow("clear fails with a message") << true << 2 << QByteArray("Unable to clear location\n") << false
                                                << "Unable to clear location";
    QTest::newRow("failure without a word") << false << 3 << QByteArray() << false
                                            << "Fehler (Code 3) — läuft ein Simulator?";
    // The bytes 0xff 0xfe are not valid UTF-8, so the text is dropped and the message falls back
    // to the one built from the exit code, as if nothing had been printed.
    QTest::newRow("undecodable output counts as none") << true << 4 << QByteArray("\xff\xfe\n") << false
                                                       << "Fehler (Code 4) — läuft ein Simulator?";
}

void SimulatorLocationTest::outcomes()
{
    QFETCH(bool, clear);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, printed);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    // The answer has to be scripted before the command starts. With -1 nothing is scripted, which
    // is how the row for a successful clear runs.
    if (exitCode >= 0)
        QVERIFY(m_stubs->answer(QStringLiteral("location"), exitCode, printed));
    const Outcome outcome = test::resultOf(clear ? SimulatorLocation::clear() : SimulatorLocation::set(37.3349, -122.009));
    QCOMPARE(outcome, (Outcome{ok, message}));
    const QStringList expected = clear ? QStringList{QStringLiteral("simctl"), QStringLiteral("location"),
                                                     QStringLiteral("booted"), QStringLiteral("clear")}
                                       : QStringList{QStringLiteral("simctl"), QStringLiteral("location"),
                                                     QStringLiteral("booted"), QStringLiteral("set"),
                                                     QStringLiteral("37.3349,-122.009")};
    // A failing command is logged once as well, so a failure is reported without a second try.
    QCOMPARE(test::loggedCalls(log()), QList<QStringList>{expected});
}

void SimulatorLocationTest::missingXcrunIsAnOutcome()
{
    // The test needs a machine without this tool, so where it is installed the test is skipped and
    // not counted as a failure.
    if (QFileInfo(QStringLiteral("/usr/bin/xcrun")).isExecutable())
        QSKIP("this machine has Xcode's xcrun");
    const QTemporaryDir empty;
    // PATH now names just an empty directory, so a lookup through it finds no xcrun, not even the
    // stub. This has to follow init(), which has already set up the stubs.
    qputenv("PATH", QFile::encodeName(empty.path()));
    const Outcome outcome = test::resultOf(SimulatorLocation::clear());
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, QStringLiteral("xcrun wurde nicht gefunden (Xcode-Werkzeuge gibt es nur auf macOS)."));
}

// No widget is involved, so a QCoreApplication is enough. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SimulatorLocationTest)
#include "tst_simulatorlocation.moc"
