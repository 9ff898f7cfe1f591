// The step resolver: the lookup of one step on a screen, and whole passes over the
// stand-in driver of tests/stubs (statuses, rewritten selectors, the taps sent).
#include "app/automation/StepResolver.h"
#include "core/support/Files.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>

using namespace tsn;
using Status = StepResolver::Status;
using Steps = QList<ShotStepItem>;

// Lets a list of elements travel through QVariant as a column of test data. It has to stand
// outside any namespace and before the first use of the type in addColumn.
Q_DECLARE_METATYPE(tsn::ScreenElements)

namespace {

// Gives every element the same type and a size of 44 by 44, so the rows differ only in identifier
// and label. An empty optional means that the element has none, which is not the same as an empty
// string.
ScreenElement element(std::optional<QString> identifier, std::optional<QString> label)
{
    ScreenElement e;
    e.type = QStringLiteral("Button");
    e.identifier = std::move(identifier);
    e.label = std::move(label);
    e.width = e.height = 44;
    return e;
}

// Two directories joined by a colon, as in a search path. init() splits them again at that colon.
QString resolverFixtures()
{
    return test::testFixtures() + QStringLiteral("/automation/driver:") + test::testFixtures()
        + QStringLiteral("/automation/simulator");
}

// Every call makes a new id, so a test that compares ids must keep the item it passed in instead
// of building it a second time.
ShotStepItem tapItem(const QString &selector, const QString &label, std::optional<NormPoint> at = std::nullopt)
{
    return {QUuid::createUuid(), TapStep{selector, label, at}};
}

} // namespace

// Looking up one step is a static function and is tested with plain element lists. The other tests
// run a whole pass: resolve() lists the devices, starts the driver, and then takes the steps in
// order, looking each one up on the current screen and sending taps on to the driver. What
// happened is read from three places: the returned steps, the statuses collected in m_statuses,
// and the stub log, which driverCommands() and xcodebuildCalls() filter by program.
class StepResolverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void resolvedSelector_data();
    void resolvedSelector();
    void passRewritesSelectorsAsTheScreensDictate();
    void onlyTapsArePerformed();
    void noDeviceStartsNoDriver_data();
    void noDeviceStartsNoDriver();
    void driverThatNeverGetsReadyFailsThePass();
    void cancelStopsTheDriver();
    void cancelEndsTheDeviceListing();

private:
    QStringList driverCommands() const;
    QStringList xcodebuildCalls() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::XcrunStubs> m_stubs;
    std::unique_ptr<StepResolver> m_resolver;
    QStringList m_statuses; // every status text the resolver went through
};

void StepResolverTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The stubs must be in place before any pass is started, because the resolver finds its tools
    // through them.
    m_stubs = std::make_unique<test::XcrunStubs>(resolverFixtures().split(u':'));
    m_resolver = std::make_unique<StepResolver>(
        m_dir->filePath(QStringLiteral("SimDriver")),
        // Enough pauses that the stand-in driver gets ready on a loaded machine too.
        SimDriverTiming{std::chrono::milliseconds(50), 400, std::chrono::milliseconds(50), 400});
    m_statuses.clear();
    // The signal is used only as a cue and the status is read back from the resolver, so it must
    // already be set when the signal is emitted. A finished status is recorded with its count, for
    // example "done 1", all others with their text.
    connect(m_resolver.get(), &StepResolver::statusChanged, this, [this] {
        const Status status = m_resolver->status();
        m_statuses.append(status.kind == Status::Kind::Done ? QStringLiteral("done %1").arg(status.count) : status.text);
    });
}

void StepResolverTest::cleanup()
{
    // The resolver goes first: it may still have a driver running that uses the stubs and writes
    // to the directory, both of which are removed after it.
    m_resolver.reset();
    m_stubs.reset();
    m_dir.reset();
}

// What the driver did in the app. The session ends the pass by writing "STOP" and then
// ending the driver's process group at once: whether the driver still reads and logs
// that line first is up to the scheduler (on a busy machine it often does), so it is no
// command of the pass.
QStringList StepResolverTest::driverCommands() const
{
    QStringList commands;
    for (const QStringList &call : test::loggedCalls(m_stubs->log())) {
        // A log entry starts with the program's name, and for the driver the second part is the
        // command, such as "1|TAP|settings". value(1) gives an empty string if there is no second
        // part, where at(1) would assert.
        if (call.first() == QStringLiteral("driver") && !call.value(1).contains(QStringLiteral("|STOP|")))
            commands.append(call.value(1));
    }
    return commands;
}

QStringList StepResolverTest::xcodebuildCalls() const
{
    QStringList calls;
    for (const QStringList &call : test::loggedCalls(m_stubs->log())) {
        // Joined into one line each, so a test can look for a piece such as the destination
        // without knowing its position among the arguments.
        if (call.first() == QStringLiteral("xcodebuild"))
            calls.append(call.join(u' '));
    }
    return calls;
}

void StepResolverTest::resolvedSelector_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("label");
    QTest::addColumn<ScreenElements>("elements");
    QTest::addColumn<QString>("resolved");
    const ScreenElements save{element(QStringLiteral("save"), QStringLiteral("Speichern"))};
    QTest::newRow("found by label, takes the identifier") << "" << "Speichern" << save << "save";
    QTest::newRow("found by its own identifier") << "save" << "" << save << "save";
    QTest::newRow("label of an element without identifier")
        << "" << "Fertig" << ScreenElements{element({}, QStringLiteral("Fertig"))} << "";
    // An element without an identifier can be found under its label. There is no better name to
    // put in, so the selector stays "Fertig".
    QTest::newRow("selector equal to a label-only key keeps itself")
        << "Fertig" << "" << ScreenElements{element({}, QStringLiteral("Fertig"))} << "Fertig";
    // The order on the screen decides when two elements share a label, so the result is "first".
    QTest::newRow("first of two with the label")
        << "" << "OK"
        << ScreenElements{element(QStringLiteral("first"), QStringLiteral("OK")),
                          element(QStringLiteral("second"), QStringLiteral("OK"))}
        << "first";
    // "old" fits no identifier, but the label still leads to the element, and its current
    // identifier replaces the outdated one.
    QTest::newRow("another identifier matches through the label only")
        << "old" << "Speichern" << save << "save";
    // The element has the identifier "save", so its label does not count as a target for a
    // selector. Nothing matches and the selector stays as it is, although the text is the same.
    QTest::newRow("selector against another element's label") << "Speichern" << "" << save << "Speichern";
    QTest::newRow("no match keeps the selector") << "gone" << "Weg" << save << "gone";
    QTest::newRow("comparisons are exact") << "" << "speichern" << save << "";
    // Empty texts in the step must not be taken as equal to a missing label. Otherwise the second
    // element would match and the result would be "x".
    QTest::newRow("empty step matches nothing")
        << "" << "" << ScreenElements{element({}, {}), element(QStringLiteral("x"), {})} << "";
}

void StepResolverTest::resolvedSelector()
{
    QFETCH(QString, selector);
    QFETCH(QString, label);
    QFETCH(ScreenElements, elements);
    QFETCH(QString, resolved);
    QCOMPARE(StepResolver::resolvedSelector(selector, label, elements), resolved);
}

void StepResolverTest::passRewritesSelectorsAsTheScreensDictate()
{
    // Home: "Einstellungen" has the identifier settings; tapping it leads to the screen
    // with save ("Speichern") and "Fertig" without identifier.
    const Steps steps{tapItem(QString(), QStringLiteral("Einstellungen")), tapItem(QStringLiteral("save"), QString()),
                      tapItem(QString(), QStringLiteral("Fertig"))};
    const std::optional<Steps> result = test::resultOf(
        m_resolver->resolve(steps, QStringLiteral("de.example.tessa"), SimPlatform::IOS));

    QVERIFY(result);
    QCOMPARE(result->size(), 3);
    QCOMPARE(result->at(0).id, steps.at(0).id);
    // Only the selector is filled in. The id, checked above, and the label remain those of the
    // step passed in.
    QCOMPARE(result->at(0).step, ShotStep(TapStep{QStringLiteral("settings"), QStringLiteral("Einstellungen"), {}}));
    QCOMPARE(result->at(1).step, steps.at(1).step);
    // "Fertig" has no identifier on this screen, so the step comes back unchanged with an empty
    // selector. It still counts as found, because the driver is sent its label as the target.
    QCOMPARE(result->at(2).step, steps.at(2).step);
    // The count is the number of steps that were rewritten, not of those visited: three steps ran,
    // but only the first one got a new selector.
    QCOMPARE(m_resolver->status(), Status::done(1));
    // The complete list in order, so an extra, missing or repeated status fails the test as well.
    QCOMPARE(m_statuses, (QStringList{"Gerät wählen…", "XCUITest-Treiber startet (erster Lauf kann dauern)…",
                                      "Schritt 1/3 auflösen…", "Schritt 2/3 auflösen…", "Schritt 3/3 auflösen…",
                                      "done 1"}));
    // The first tap already uses the selector just found. The order matters beyond the log: "save"
    // exists only on the screen that this first tap opens.
    QCOMPARE(driverCommands(), (QStringList{"1|TAP|settings", "2|TAP|save", "3|TAP|Fertig"}));
    // The device the listing offers for iOS: the newest runtime's iPhone 16 Pro Max.
    QCOMPARE(xcodebuildCalls().size(), 1);
    QVERIFY(xcodebuildCalls().first().contains(
        QStringLiteral("platform=iOS Simulator,id=A7B8C9D0-E1F2-4A3B-8C4D-5E6F7A8B9C0D")));
}

void StepResolverTest::onlyTapsArePerformed()
{
    const Steps steps{
        {QUuid::createUuid(), SwipeStep{QString(), QStringLiteral("Einstellungen"), std::nullopt, SwipeDirection::Left}},
        {QUuid::createUuid(), TypeTextStep{QStringLiteral("name"), QStringLiteral("Tessa")}},
        {QUuid::createUuid(), WaitStep{1.5}},
        tapItem(QString(), QString(), NormPoint{0.5, 0.8}),
        tapItem(QString(), QStringLiteral("Neue Fahrt")),
    };
    const std::optional<Steps> result = test::resultOf(
        m_resolver->resolve(steps, QStringLiteral("de.example.tessa"), SimPlatform::IOS));

    QVERIFY(result);
    // The swipe gets its selector looked up and filled in like a tap, although it is never carried
    // out.
    QCOMPARE(result->at(0).step,
             ShotStep(SwipeStep{QStringLiteral("settings"), QStringLiteral("Einstellungen"), std::nullopt,
                                SwipeDirection::Left}));
    // Whole items are compared here, so the id has to survive too.
    QCOMPARE(result->at(1), steps.at(1));
    QCOMPARE(result->at(2), steps.at(2));
    QCOMPARE(result->at(3), steps.at(3));
    // Neither the swipe nor the step without a target moved the app: still the first screen.
    QCOMPARE(result->at(4).step, ShotStep(TapStep{QStringLiteral("newTrip"), QStringLiteral("Neue Fahrt"), {}}));
    // Two rewritten steps: the swipe and the last tap.
    QCOMPARE(m_resolver->status(), Status::done(2));
    // The number in front counts the commands sent, not the steps: the fifth step is the first
    // command and so has the number 1.
    QCOMPARE(driverCommands(), QStringList{QStringLiteral("1|TAP|newTrip")});
}

void StepResolverTest::noDeviceStartsNoDriver_data()
{
    QTest::addColumn<bool>("listingHangs");
    QTest::addColumn<QString>("message");
    QTest::newRow("no device of the platform") << false << "Kein passendes Simulator-Gerät gefunden";
    QTest::newRow("listing never answers")
        << true << "Keine Antwort vom Simulator nach 300 ms: die Geräteliste wurde abgebrochen.";
}

void StepResolverTest::noDeviceStartsNoDriver()
{
    QFETCH(bool, listingHangs);
    QFETCH(QString, message);
    // Either the listing never returns, or it returns a runtime heading with no device below it.
    // Both must end the pass before a driver is involved.
    if (listingHangs)
        QVERIFY(m_stubs->hang(QStringLiteral("simctl-list")));
    else
        QVERIFY(m_stubs->putFixture(QStringLiteral("simctl-list.txt"), "== Devices ==\n-- iOS 18.2 --\n"));
    // The same 300 ms appear in the expected message, so both have to be changed together.
    m_resolver->setDeviceListDeadline(std::chrono::milliseconds(300));
    const std::optional<Steps> result =
        test::resultOf(m_resolver->resolve({tapItem(QStringLiteral("a"), QString())}, QStringLiteral("x"), SimPlatform::IOS));
    QVERIFY(!result);
    QCOMPARE(m_resolver->status(), Status::failed(message));
    QVERIFY(xcodebuildCalls().isEmpty());
    // The driver's directory must not even have been created: a pass without a device leaves
    // nothing on disk.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("SimDriver"))));
}

void StepResolverTest::driverThatNeverGetsReadyFailsThePass()
{
    // The build ends with exit code 65 and can never report readiness. The user is told only that
    // the driver did not get ready, not what the build printed.
    QVERIFY(m_stubs->answer(QStringLiteral("driver-build"), 65, "** TEST BUILD FAILED **\n"));
    const std::optional<Steps> result =
        test::resultOf(m_resolver->resolve({tapItem(QStringLiteral("a"), QString())}, QStringLiteral("x"), SimPlatform::IOS));
    QVERIFY(!result);
    QCOMPARE(m_resolver->status(), Status::failed(QStringLiteral("XCUITest-Treiber wurde nicht bereit")));
}

void StepResolverTest::cancelStopsTheDriver()
{
    // The driver holds back its answer to a tap, so the pass is certain to be in the middle of its
    // first step when cancel() is called.
    QVERIFY(m_stubs->putFixture(QStringLiteral("driver-answer.delay"), "30"));
    const QFuture<std::optional<Steps>> pass = m_resolver->resolve(
        {tapItem(QString(), QStringLiteral("Einstellungen")), tapItem(QStringLiteral("save"), QString())},
        QStringLiteral("de.example.tessa"), SimPlatform::IOS);
    // Two waits, because the status changes before the command is sent. Only the logged command
    // proves that the driver is up and has something to do.
    QTRY_COMPARE(m_resolver->status(), Status::running(QStringLiteral("Schritt 1/2 auflösen…")));
    QTRY_COMPARE(driverCommands().size(), 1); // the driver took the first tap and dawdles
    bool ok = false;
    // The id is read while the driver is known to be running. A missing or empty file gives an
    // empty text, which leaves ok false and stops the test before it could probe a wrong process.
    const qint64 driver = readFile(m_dir->filePath(QStringLiteral("SimDriver/dd/Documents/driver.pid")))
                              .value_or(QByteArray())
                              .trimmed()
                              .toLongLong(&ok);
    QVERIFY(ok);

    m_resolver->cancel();
    // No event loop runs between cancel() and this check: the future must be finished when
    // cancel() returns, with an empty result and the status back at its initial value.
    QVERIFY(pass.isFinished());
    QVERIFY(!pass.result());
    QCOMPARE(m_resolver->status(), Status());
    // Signal 0 sends nothing and only asks whether the process exists. Its end may take a moment
    // after cancel(), hence the repeated check.
    QTRY_VERIFY(::kill(pid_t(driver), 0) != 0);
}

void StepResolverTest::cancelEndsTheDeviceListing()
{
    QTemporaryDir dir;
    const QString pidsFile = dir.filePath(QStringLiteral("pids"));
    // Child processes inherit the environment when they start, so the variable has to be set
    // before resolve() runs the listing.
    qputenv("TSN_STUB_HANG_PIDS", QFile::encodeName(pidsFile));
    QVERIFY(m_stubs->hang(QStringLiteral("simctl-list")));
    const QFuture<std::optional<Steps>> pass =
        m_resolver->resolve({tapItem(QStringLiteral("a"), QString())}, QStringLiteral("x"), SimPlatform::IOS);
    // Cancelling is only worth testing once the hanging processes exist, and the file is the sign
    // of that. The generous 20 seconds are for a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidsFile), 20000);
    // Removed as soon as the file is there, since the variable would otherwise be inherited by
    // every process this program starts later.
    qunsetenv("TSN_STUB_HANG_PIDS");
    const QList<QByteArray> ids = readFile(pidsFile).value_or(QByteArray()).trimmed().split(' ');
    // Two processes hang, and both must be gone after cancel(). Ending just one of them would
    // leave the other running unnoticed.
    QCOMPARE(ids.size(), 2);

    m_resolver->cancel();
    QVERIFY(pass.isFinished());
    QVERIFY(!pass.result());
    QCOMPARE(m_resolver->status(), Status());
    // Long before the listing's own deadline.
    QTRY_VERIFY(!test::isAlive(ids.at(0).toLongLong()));
    QTRY_VERIFY(!test::isAlive(ids.at(1).toLongLong()));
    // Cancelled while still choosing a device, the pass must not go on to start a driver.
    QVERIFY(xcodebuildCalls().isEmpty());
}

// Processes, signals and futures need an event loop but no display, so the test also runs without
// one.
QTEST_GUILESS_MAIN(StepResolverTest)
#include "tst_stepresolver.moc"
