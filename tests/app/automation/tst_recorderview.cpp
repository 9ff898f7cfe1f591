// The live recorder: taps from a client of its listener (as the recorder library sends
// them, stamped by an injected clock) becoming steps, the step rows' edits, saving and
// closing, and the app launch against the stand-in Xcode tools of tests/stubs.
#include "app/automation/RecorderView.h"
#include "app/automation/SimulatorLaunch.h"
#include "app/automation/StepEditorRow.h"
#include "app/automation/StepResolver.h"
#include "app/kit/StepTargetBadges.h"
#include "app/kit/SymbolLabel.h"
#include "app/runs/FractionBar.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunLogText.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPropertyAnimation>
#include <QTimeZone>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <atomic>

using namespace tsn;

namespace {

const QString bundleID = QStringLiteral("de.example.tessa");
// Time zero of the injected clock. Tests give seconds from here, so a tap at 7.26 is stamped 7260
// ms after this instant and no test depends on the real time.
const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// One line of the tap protocol.
QByteArray tapLine(const QString &identifier, const QString &label = QStringLiteral("Start"))
{
    // Mirrors a control without an identifier: the selector field then carries the label.
    // tapLine("") sends selector "Start", identifier "" and label "Start".
    const QString selector = identifier.isEmpty() ? label : identifier;
    // The newline ends the message. The texts go into the JSON unescaped, so pass no quotes or
    // backslashes. The three-argument arg() fills the places in one pass, so a "%2" inside an
    // identifier is not replaced again.
    return QStringLiteral("{\"kind\":\"tap\",\"selector\":\"%1\",\"identifier\":\"%2\",\"label\":\"%3\","
                          "\"type\":\"UIButton\",\"x\":100,\"y\":200,\"nx\":0.25,\"ny\":0.5}\n")
        .arg(selector, identifier, label)
        .toUtf8();
}

// Short texts of steps for comparing: "tap:<selector>", "wait:<seconds>" …
QStringList kinds(const QList<ShotStepItem> &steps)
{
    // Flattens steps to strings so that a failed comparison shows the whole sequence. Selector and
    // seconds are kept; labels, points, typed text and swipe directions are dropped, and tests
    // that care about those look at the step itself.
    QStringList result;
    for (const ShotStepItem &item : steps) {
        // The last branch takes whatever is not a tap, wait or text, so a new kind of step would
        // show up here as "swipe". QString::number writes no trailing zeros: 8.0 becomes "wait:8"
        // and 7.3 becomes "wait:7.3".
        if (const auto *tap = std::get_if<TapStep>(&item.step))
            result.append(QStringLiteral("tap:") + tap->selector);
        else if (const auto *wait = std::get_if<WaitStep>(&item.step))
            result.append(QStringLiteral("wait:") + QString::number(wait->seconds));
        else if (std::holds_alternative<TypeTextStep>(item.step))
            result.append(QStringLiteral("text"));
        else
            result.append(QStringLiteral("swipe"));
    }
    return result;
}

// A recorder with an injected clock, a client like the recorder library, and what it saved.
struct Rig {
    // Members are destroyed in reverse order: the client first, then the view, and the defaults it
    // was handed by reference last. Keep the defaults declared above the view.
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    // Milliseconds since the epoch. Shared, so that the clock handed to the view holds its own
    // reference and does not reach back into the Rig.
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(0);
    // Empty until onSave has run, so it also tells whether anything was saved; the counter beside
    // it shows that a discarded recording delivered nothing.
    std::optional<Shot> saved;
    int saves = 0;
    std::unique_ptr<RecorderView> view;
    std::unique_ptr<QTcpSocket> client;

    explicit Rig(XcodeProject project = defaultProject(), QString driverFolder = {})
    {
        RecorderView::Inputs inputs;
        inputs.project = std::move(project);
        // Captures this, so a Rig has to stay where it was constructed; it is neither moved nor
        // returned from a function.
        inputs.onSave = [this](const Shot &shot) {
            saved = shot;
            ++saves;
        };
        RecorderView::Services services;
        // The init-capture copies the shared pointer. The time is read at the moment of the call,
        // so a tap gets whatever value was stored before it was sent.
        services.clock = [now = now] { return epoch.addMSecs(now->load()); };
        services.driverFolder = std::move(driverFolder);
        view = std::make_unique<RecorderView>(std::move(inputs), *defaults, nullptr, services);
        // Shown right away, because isVisible() of a child is true only while its window is shown,
        // and many tests check the visibility of buttons and panels.
        view->show();
    }

    static XcodeProject defaultProject()
    {
        XcodeProject project;
        project.name = QStringLiteral("Tessa");
        project.bundleIdentifier = bundleID;
        project.xcodeprojPath = QStringLiteral("/nonexistent/Tessa.xcodeproj"); // startable, never started
        return project;
    }

    // Plays the app's side of the connection. It returns a bool instead of verifying, because
    // QVERIFY returns without a value and so fits only void functions; callers wrap the call in
    // QVERIFY.
    bool connect()
    {
        // The port is bound some time after the view is created, so the event loop has to run
        // before there is anything to connect to.
        if (!QTest::qWaitFor([this] { return view->listener().boundPort().has_value(); }, 5000))
            return false;
        client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, *view->listener().boundPort());
        // Two waits for two sides: the socket counts as connected once the system has accepted it,
        // while the listener learns of it only when its event loop runs.
        return client->waitForConnected(5000) &&
               QTest::qWaitFor([this] { return view->listener().isConnected(); }, 5000);
    }

    // A tap at `seconds` after the epoch, waited for until the listener has it.
    bool tap(double seconds, const QString &identifier = QStringLiteral("start"))
    {
        // The clock is set before the line is sent, since the tap is stamped on arrival. Rounding
        // keeps a product just under 7260 from being cut to 7259.
        now->store(qint64(std::llround(seconds * 1000)));
        // Counted anew for each tap, so it does not matter what came before. The event count has
        // to grow even for a tap that a paused view drops; otherwise this wait would time out in
        // the pause case.
        const qsizetype before = view->listener().events().size();
        client->write(tapLine(identifier));
        client->flush();
        return QTest::qWaitFor([&] { return view->listener().events().size() > before; }, 5000);
    }
};

QAbstractButton *buttonOf(QMessageBox *box, const QString &text)
{
    // Compares the exact text, so the German captions in the tests must match the box to the
    // letter. Returns null when no button has that text.
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class RecorderViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundedGap_data();
    void roundedGap();
    void tapsBecomeSteps_data();
    void tapsBecomeSteps();
    void tapWithoutIdentifierKeepsLabelAndPoint();
    void headerFollowsListenerAndConnection();
    void projectThatCannotStartSaysWhy_data();
    void projectThatCannotStartSaysWhy();
    void insertWaitAtBothEnds();
    void manualStepsMoveAndDelete();
    void saveNames_data();
    void saveNames();
    void closeAsksOnlyWithSteps();
    void returnNeverConfirmsTheDestructiveChoice_data();
    void returnNeverConfirmsTheDestructiveChoice();
    void selectedRowKeepsItsIconAndBadges();
    void resolvingSaveWithoutSimulatorSavesUnresolved();
    void closingDuringResolvingSaveDeliversNothing();
    void rowEdits_data();
    void rowEdits();
    void rowWithoutActionsIgnoresTheMenu();

    void launchRecordAndSave();
    void failedLaunchAndHiding();
    void secondStartCancelsTheFirst();
    void tvOSProjectKeepsTheIOSTarget();
    void launchWithoutXcodeStartsNoScript();
    void screenshot();

private:
    // Builds a project folder on disk around a copied project file; the argument is the fixture's
    // name without its extension.
    XcodeProject launchProject(const QString &pbxproj = QStringLiteral("kraftstoff"));
    // Folder of the latest launchProject call. As a member it outlives the Rig that uses it; the
    // next call deletes it and makes another.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void RecorderViewTest::roundedGap_data()
{
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("rounded");
    // Gaps are rounded to tenths. 7.25 and -0.25 are exact in binary, so they are true ties: 72.5
    // tenths go to 73 and -2.5 tenths to -3, away from zero in both cases.
    QTest::newRow("7.26") << 7.26 << 7.3;
    QTest::newRow("half up") << 7.25 << 7.3;
    QTest::newRow("down") << 5.04 << 5.0;
    QTest::newRow("negative half away from zero") << -0.25 << -0.3;
}

void RecorderViewTest::roundedGap()
{
    QFETCH(double, gap);
    QFETCH(double, rounded);
    QCOMPARE(RecorderView::roundedGap(gap), rounded);
}

void RecorderViewTest::tapsBecomeSteps_data()
{
    // Actions: "<seconds>" a tap then; "pause", "resume", "clear".
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("steps");
    // A wait needs an earlier tap to measure from. The 100 s between showing the recorder and the
    // first tap therefore add none.
    QTest::newRow("first tap after show, late") << QStringList{"100"} << QStringList{"tap:start"};
    // The limit itself is still short: only a gap of more than 5 s becomes a wait.
    QTest::newRow("exactly 5.0 s: no wait") << QStringList{"0", "5"} << QStringList{"tap:start", "tap:start"};
    QTest::newRow("7.26 s: wait of 7.3") << QStringList{"0", "7.26"}
                                         << QStringList{"tap:start", "wait:7.3", "tap:start"};
    // The gaps are 1, 8 and 1 s. Each is measured from the tap just before it, not from the start
    // of the recording, so only the middle one yields a wait.
    QTest::newRow("waits only where the own gap is long")
        << QStringList{"0", "1", "9", "10"} << QStringList{"tap:start", "tap:start", "wait:8", "tap:start", "tap:start"};
    // Between the two kept taps lie 40 s, well over the limit, yet no wait appears: resuming
    // starts the measuring afresh. The taps at 1 and 2 s leave no step.
    QTest::newRow("taps while paused are dropped, first after resume without wait")
        << QStringList{"0", "pause", "1", "2", "resume", "40"} << QStringList{"tap:start", "tap:start"};
    // Clearing removes the first tap and also forgets its time, so the tap 30 s later counts as a
    // first one.
    QTest::newRow("first tap after clear without wait") << QStringList{"0", "clear", "30"} << QStringList{"tap:start"};
}

void RecorderViewTest::tapsBecomeSteps()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, steps);
    Rig rig;
    QVERIFY(rig.connect());
    for (const QString &action : actions) {
        // Both words call the same toggle, so an action list has to alternate them, starting with
        // "pause".
        if (action == QLatin1String("pause") || action == QLatin1String("resume"))
            rig.view->togglePause();
        else if (action == QLatin1String("clear"))
            rig.view->clearSteps();
        else
            QVERIFY(rig.tap(action.toDouble()));
    }
    QCOMPARE(kinds(rig.view->steps()), steps);
    // There is exactly one row per step, waits included.
    QCOMPARE(rig.view->rows().size(), steps.size());
}

void RecorderViewTest::tapWithoutIdentifierKeepsLabelAndPoint()
{
    Rig rig;
    QVERIFY(rig.connect());
    // On the wire the selector is "Start" here, because tapLine falls back to the label. The step
    // must not take that over as an identifier: its selector stays empty and the label is kept
    // apart.
    QVERIFY(rig.tap(0, QString()));
    const TapStep tap = std::get<TapStep>(rig.view->steps().value(0).step);
    QCOMPARE(tap.selector, QString());
    QCOMPARE(tap.label, QStringLiteral("Start"));
    // The point comes from the normalised nx and ny, 0.25 and 0.5, not from x and y, 100 and 200.
    QCOMPARE(tap.at, std::optional<NormPoint>(NormPoint{0.25, 0.5}));
}

void RecorderViewTest::headerFollowsListenerAndConnection()
{
    Rig rig;
    QTRY_COMPARE(rig.view->statusText(),
                 QStringLiteral("Warte auf die App — klick oben auf App mit Recorder starten"));
    QVERIFY(!rig.view->pauseButton()->isVisible());
    QCOMPARE(rig.view->stepCountLabel()->text(), QStringLiteral("0 Schritte"));
    QVERIFY(rig.connect());
    QCOMPARE(rig.view->statusText(), QStringLiteral("Nimmt auf — jeder Tap im Simulator wird als Schritt gespeichert"));
    QCOMPARE(rig.view->pulse()->state(), QAbstractAnimation::Running);
    QVERIFY(rig.tap(0));
    // The label has no singular form; one step reads "1 Schritte".
    QCOMPARE(rig.view->stepCountLabel()->text(), QStringLiteral("1 Schritte"));
    rig.view->pauseButton()->click();
    QCOMPARE(rig.view->statusText(), QStringLiteral("Angehalten — Taps im Simulator werden ignoriert"));
    QCOMPARE(rig.view->pauseButton()->text(), QStringLiteral("Aufnahme"));
    // The pulse runs only while taps are being recorded, so pausing stops it although the app is
    // still connected.
    QCOMPARE(rig.view->pulse()->state(), QAbstractAnimation::Stopped);
    // The app going away changes the header only.
    rig.client->disconnectFromHost();
    // The listener notices the lost connection through the event loop, hence the polling.
    QTRY_VERIFY(!rig.view->listener().isConnected());
    QVERIFY(!rig.view->pauseButton()->isVisible());
    QCOMPARE(rig.view->steps().size(), 1);
}

void RecorderViewTest::projectThatCannotStartSaysWhy_data()
{
    QTest::addColumn<bool>("xcodeproj");
    QTest::addColumn<bool>("bundleID");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason"); // a part of the sentence in the list and the tooltip
    QTest::newRow("no bundle identifier") << true << false
                                          << QStringLiteral("Kein Start möglich — dem Projekt fehlt die Bundle-ID")
                                          << QStringLiteral("PRODUCT_BUNDLE_IDENTIFIER");
    QTest::newRow("no Xcode project") << false << true
                                      << QStringLiteral("Kein Start möglich — im Projekt fehlt das Xcode-Projekt")
                                      << QStringLiteral(".xcodeproj");
}

// Regression: a project without a bundle identifier disabled "App mit Recorder starten"
// and still asked, in the header and the empty list, for a click on it. Both say why the
// app cannot start instead.
void RecorderViewTest::projectThatCannotStartSaysWhy()
{
    QFETCH(bool, xcodeproj);
    // Inside this method the flag hides the constant of the same name. Rig::defaultProject() still
    // sets the constant, and a false flag removes it again below.
    QFETCH(bool, bundleID);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    XcodeProject project = Rig::defaultProject();
    if (!xcodeproj)
        project.xcodeprojPath.reset();
    if (!bundleID)
        project.bundleIdentifier.reset();
    Rig rig(project);
    QTRY_COMPARE(rig.view->statusText(), status);
    QVERIFY(!rig.view->startButton()->isEnabled());
    QVERIFY(rig.view->startButton()->toolTip().contains(reason));
    QCOMPARE(rig.view->emptyTitleLabel()->text(), QStringLiteral("Start nicht möglich"));
    const QString sentence = rig.view->emptyTextLabel()->text();
    QVERIFY(sentence.contains(reason));
    QVERIFY(!sentence.contains(QStringLiteral("App mit Recorder starten")));
    // Stabilising depends on the bundle identifier alone: the box stays enabled in the row that
    // lacks just the Xcode project.
    QCOMPARE(rig.view->stabilizeBox()->isEnabled(), bundleID);
    // Called directly, because the disabled button would swallow a click. The method has to check
    // the project itself and leave launchRun() null.
    rig.view->startAppWithRecorder(); // the action does nothing either
    QVERIFY(!rig.view->launchRun());
    // The data tag becomes part of the picture's name, its blanks turned into hyphens: "no Xcode
    // project" gives "recorder-cannot-start-no-Xcode-project".
    test::shoot(rig.view.get(), QStringLiteral("recorder-cannot-start-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    TSN_VERIFY_LAYOUT(rig.view.get());
}

void RecorderViewTest::insertWaitAtBothEnds()
{
    Rig rig;
    rig.view->appendStep(TapStep{QStringLiteral("a"), {}, {}});
    rig.view->appendStep(TapStep{QStringLiteral("b"), {}, {}});
    // Steps are addressed by id, since positions shift with each insertion. After the first wait
    // goes in front, "a" is at index 1, but its id is unchanged.
    const QUuid first = rig.view->steps().first().id;
    const QUuid last = rig.view->steps().last().id;
    // The flag says after (true) or before (false). From a, b this gives a, b, wait; the next call
    // gives wait, a, b, wait. A new wait lasts 1 s.
    rig.view->insertWait(last, true);
    rig.view->insertWait(first, false);
    rig.view->insertWait(QUuid::createUuid(), true); // gone: nothing
    QCOMPARE(kinds(rig.view->steps()), (QStringList{"wait:1", "tap:a", "tap:b", "wait:1"}));
    // Through a row's menu.
    rig.view->rows().at(1)->waitMenuButton()->menu()->actions().at(1)->trigger();
    QCOMPARE(kinds(rig.view->steps()), (QStringList{"wait:1", "tap:a", "wait:1", "tap:b", "wait:1"}));
}

void RecorderViewTest::manualStepsMoveAndDelete()
{
    Rig rig;
    const QList<QAction *> entries = rig.view->addMenuButton()->menu()->actions();
    QCOMPARE(entries.size(), 4);
    // Each entry appends to the end, so triggering them in menu order yields the steps in that
    // order: tap, text, wait, swipe.
    for (QAction *entry : entries)
        entry->trigger();
    QCOMPARE(kinds(rig.view->steps()), (QStringList{"tap:", "text", "wait:1", "swipe"}));
    // A swipe added by hand has no target yet and goes up.
    QCOMPARE(std::get<SwipeStep>(rig.view->steps().at(3).step), (SwipeStep{{}, {}, {}, SwipeDirection::Up}));
    rig.view->moveStep(3, 0);
    QCOMPARE(kinds(rig.view->steps()), (QStringList{"swipe", "tap:", "text", "wait:1"}));
    // A drop in the list moves its items; the steps follow.
    QVERIFY(rig.view->stepList()->model()->moveRows(QModelIndex(), 3, 1, QModelIndex(), 1));
    QTRY_COMPARE(kinds(rig.view->steps()), (QStringList{"swipe", "wait:1", "tap:", "text"}));
    QCOMPARE(rig.view->rows().size(), 4);
    // moveStep takes the final position: the wait goes from 1 to 3, leaving swipe, tap, text,
    // wait.
    rig.view->moveStep(1, 3);
    // Both indexes refer to the list before the removal, so swipe and text go. Removing 0 first
    // and then 2 from the shortened list would take the wait instead of the text.
    rig.view->removeSteps({0, 2});
    QCOMPARE(kinds(rig.view->steps()), (QStringList{"tap:", "wait:1"}));
    // An edit in a row reaches the step list.
    rig.view->rows().at(1)->secondsField()->setText(QStringLiteral("3"));
    Q_EMIT rig.view->rows().at(1)->secondsField()->textEdited(QStringLiteral("3"));
    QCOMPARE(kinds(rig.view->steps()), (QStringList{"tap:", "wait:3"}));
}

void RecorderViewTest::saveNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("default") << QStringLiteral("home") << QStringLiteral("home");
    QTest::newRow("empty") << QString() << QStringLiteral("shot");
    // Only an empty name falls back to "shot"; the typed name is not trimmed.
    QTest::newRow("blanks kept") << QStringLiteral("   ") << QStringLiteral("   ");
}

void RecorderViewTest::saveNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    Rig rig;
    // Without steps there is nothing to save, so the button is off until the first one is
    // appended.
    QVERIFY(!rig.view->saveButton()->isEnabled());
    rig.view->appendStep(WaitStep{2});
    rig.view->setLocation(PlanLocation{48.1, 11.5});
    rig.view->nameField()->setText(typed);
    rig.view->saveButton()->click();
    // Checked without waiting: in this case the shot is delivered before click() returns.
    QVERIFY(rig.saved);
    QCOMPARE(rig.saved->name, name);
    QCOMPARE(rig.saved->steps, rig.view->steps());
    QCOMPARE(rig.saved->laneID, std::nullopt);
    QCOMPARE(rig.saved->location, std::optional<PlanLocation>(PlanLocation{48.1, 11.5}));
    QVERIFY(!rig.view->isVisible());
    QCOMPARE(rig.view->result(), int(QDialog::Accepted));
    // Accepting the sheet also shuts the listener down, so no tap can arrive after the shot has
    // been handed over.
    QVERIFY(!rig.view->listener().hasEngine());
}

void RecorderViewTest::closeAsksOnlyWithSteps()
{
    {
        // The block ends the first Rig before the second is created. With no steps, Escape closes
        // the view at once and no question is put.
        Rig rig;
        QTest::keyClick(rig.view.get(), Qt::Key_Escape);
        QVERIFY(!rig.view->isVisible());
        QVERIFY(!rig.view->confirmation());
    }
    Rig rig;
    rig.view->appendStep(WaitStep{1});
    rig.view->closeButton()->click();
    QVERIFY(rig.view->confirmation());
    QCOMPARE(rig.view->confirmation()->text(), QStringLiteral("Aufnahme verwerfen?"));
    // Cancelling must leave both the view and its steps as they were, so that the same question
    // can be asked again below.
    buttonOf(rig.view->confirmation(), QStringLiteral("Abbrechen"))->click();
    QVERIFY(rig.view->isVisible());
    QCOMPARE(rig.view->steps().size(), 1);
    rig.view->closeButton()->click();
    QTRY_VERIFY(rig.view->confirmation());
    buttonOf(rig.view->confirmation(), QStringLiteral("Verwerfen"))->click();
    QVERIFY(!rig.view->isVisible());
    QCOMPARE(rig.saves, 0);
}

void RecorderViewTest::returnNeverConfirmsTheDestructiveChoice_data()
{
    QTest::addColumn<bool>("discard"); // else "Liste leeren"
    QTest::newRow("Alle Schritte löschen?") << false;
    QTest::newRow("Aufnahme verwerfen?") << true;
}

// Both questions of the recorder: "Abbrechen" is the default and the escape button, and
// Return keeps the steps even while the destructive button has the focus.
void RecorderViewTest::returnNeverConfirmsTheDestructiveChoice()
{
    QFETCH(bool, discard);
    Rig rig;
    rig.view->appendStep(WaitStep{1});
    const QString title = discard ? QStringLiteral("Aufnahme verwerfen?") : QStringLiteral("Alle Schritte löschen?");
    const QString action = discard ? QStringLiteral("Verwerfen") : QStringLiteral("Löschen");
    // Brings up the question by the route that belongs to it: Escape on the view for discarding,
    // the clear button for emptying. Returns null if no box appears, its title differs or its
    // window is not exposed; keys and focus need the window to be there.
    const auto ask = [&]() -> QMessageBox * {
        if (discard)
            QTest::keyClick(rig.view.get(), Qt::Key_Escape);
        else
            rig.view->clearButton()->click();
        QMessageBox *box = rig.view->confirmation();
        return box && box->text() == title && QTest::qWaitForWindowExposed(box) ? box : nullptr;
    };

    struct Answer {
        bool onDestructiveButton;
        Qt::Key key;
    };
    // All three answers run on one Rig. That works because each must leave the step and the view
    // in place, which is checked at the end of every round.
    for (const Answer answer : {Answer{false, Qt::Key_Return}, Answer{true, Qt::Key_Return}, Answer{false, Qt::Key_Escape}}) {
        QMessageBox *box = ask();
        QVERIFY(box);
        QAbstractButton *cancel = buttonOf(box, QStringLiteral("Abbrechen"));
        auto *destroy = qobject_cast<QPushButton *>(buttonOf(box, action));
        QVERIFY(cancel && destroy);
        QCOMPARE(box->defaultButton(), cancel);
        QCOMPARE(box->escapeButton(), cancel);
        // Not being the default is not enough: in a dialog, an auto-default button becomes the
        // default while it has the focus, and Return would then press it. Both properties have to
        // be off.
        QVERIFY(!destroy->isDefault() && !destroy->autoDefault());
        QWidget *target = box;
        if (answer.onDestructiveButton) {
            target = destroy;
            destroy->setFocus();
            QTRY_VERIFY(destroy->hasFocus());
        }
        QTest::keyClick(target, answer.key);
        // Waits until the old box is gone, so that the next ask() cannot pick it up in place of a
        // new one.
        QTRY_VERIFY(!rig.view->confirmation());
        QCOMPARE(rig.view->steps().size(), 1);
        QVERIFY(rig.view->isVisible());
    }

    // A click still does it.
    QMessageBox *box = ask();
    QVERIFY(box);
    buttonOf(box, action)->click();
    // The questions differ in effect: discarding closes the view, while emptying keeps it open
    // with no steps.
    if (discard)
        QVERIFY(!rig.view->isVisible());
    else
        QVERIFY(rig.view->steps().isEmpty());
}

// A selected row keeps the kind icon and the target badges drawn in the accent: they
// stand out from what is behind them.
void RecorderViewTest::selectedRowKeepsItsIconAndBadges()
{
    Rig rig;
    rig.view->resize(640, 560);
    // Carries a label and a point besides the identifier, so that both badges examined below
    // exist.
    rig.view->appendStep(TapStep{QStringLiteral("go"), QStringLiteral("Los"), NormPoint{0.25, 0.5}});
    QListWidget *list = rig.view->stepList();
    list->setCurrentRow(0);
    QVERIFY(list->item(0)->isSelected());
    QVERIFY(QTest::qWaitForWindowExposed(rig.view.get()));
    // One picture of the whole view, not of the part alone, so that the selection painted behind
    // the row is included.
    const QImage image = rig.view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    StepEditorRow *row = rig.view->rows().first();
    // The widest spread of colours inside a part: ink on its ground.
    const auto contrast = [&](const QWidget *part) {
        // Maps the part into the coordinates of the view, which serve directly as pixels of the
        // picture. That holds at a device pixel ratio of 1.
        const QRect area(part->mapTo(rig.view.get(), QPoint()), part->size());
        // Brightness is the sum of red, green and blue, from 0 to 765. The bounds start at the
        // wrong ends so that the first pixel sets both. A white sign on a ground summing to 400
        // gives 365, while a sign in the colour of its ground gives 0.
        int low = 255 * 3, high = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                low = std::min(low, c.red() + c.green() + c.blue());
                high = std::max(high, c.red() + c.green() + c.blue());
            }
        }
        return high - low;
    };
    QVERIFY2(contrast(row->kindIcon()) > 150, qPrintable(QString::number(contrast(row->kindIcon()))));
    const QList<StepTargetBadges *> badges = row->findChildren<StepTargetBadges *>();
    QCOMPARE(badges.size(), 1);
    for (const QWidget *chip : {badges.first()->labelChip(), badges.first()->positionChip()})
        QVERIFY2(contrast(chip) > 150, qPrintable(QString::number(contrast(chip))));
}

void RecorderViewTest::resolvingSaveWithoutSimulatorSavesUnresolved()
{
    test::StubShellHome home;
    test::XcrunStubs stubs;
    QVERIFY(stubs.answer(QStringLiteral("list"), 1));
    QVERIFY(stubs.answer(QStringLiteral("simctl-list"), 1));
    QTemporaryDir driver;
    Rig rig(Rig::defaultProject(), driver.path());
    // A tap with label and point but no identifier, which gives a stabilising save something to
    // look up.
    rig.view->appendStep(TapStep{QString(), QStringLiteral("Start"), NormPoint{0.5, 0.5}});
    rig.view->stabilizeBox()->setChecked(true);
    rig.view->saveButton()->click();
    // With stabilising on, saving runs through the resolver and ends later than the click. A
    // failed resolution must still save, with the steps exactly as recorded.
    QTRY_VERIFY_WITH_TIMEOUT(rig.saved, 30000);
    QCOMPARE(rig.saved->steps, rig.view->steps());
    QVERIFY(!rig.view->isVisible());
}

void RecorderViewTest::closingDuringResolvingSaveDeliversNothing()
{
    test::StubShellHome home;
    test::XcrunStubs stubs(QStringList{test::testFixtures() + QStringLiteral("/automation/simulator")});
    QTemporaryDir driver;
    Rig rig(Rig::defaultProject(), driver.path());
    rig.view->appendStep(TapStep{QString(), QStringLiteral("Start"), NormPoint{0.5, 0.5}});
    rig.view->stabilizeBox()->setChecked(true);
    rig.view->saveButton()->click();
    if (rig.view->resolver().status().kind != StepResolver::Status::Kind::Running)
        QSKIP("the resolver ended before the sheet could be closed");
    // Off while resolving, so that a second click cannot begin another save.
    QVERIFY(!rig.view->saveButton()->isEnabled());
    rig.view->closeButton()->click();
    QVERIFY(rig.view->confirmation());
    buttonOf(rig.view->confirmation(), QStringLiteral("Verwerfen"))->click();
    QTRY_COMPARE(rig.view->resolver().status().kind, StepResolver::Status::Kind::Idle);
    // Gives a late result of the cancelled resolver time to arrive; checking at once would miss a
    // save delivered by a later turn of the event loop.
    QTest::qWait(200);
    QCOMPARE(rig.saves, 0);
}

void RecorderViewTest::rowEdits_data()
{
    QTest::addColumn<ShotStep>("step");
    QTest::addColumn<QString>("field"); // "selector", "text", "seconds", "direction"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<ShotStep>("stored");
    const NormPoint point{0.2, 0.8};
    const ShotStep tap = TapStep{QStringLiteral("old"), QStringLiteral("Los"), point};
    // Editing one field must replace just that part of the step; label and point recorded with the
    // tap stay.
    QTest::newRow("tap identifier keeps label and point")
        << tap << "selector" << "go" << ShotStep(TapStep{QStringLiteral("go"), QStringLiteral("Los"), point});
    QTest::newRow("cleared identifier is empty")
        << tap << "selector" << "" << ShotStep(TapStep{QString(), QStringLiteral("Los"), point});
    const ShotStep type = TypeTextStep{QStringLiteral("field"), QStringLiteral("abc")};
    QTest::newRow("typed text") << type << "text" << "xyz"
                                << ShotStep(TypeTextStep{QStringLiteral("field"), QStringLiteral("xyz")});
    const ShotStep wait = WaitStep{2};
    // Zero and negative seconds are stored as typed; the row does not clamp them.
    QTest::newRow("zero stored") << wait << "seconds" << "0" << ShotStep(WaitStep{0});
    QTest::newRow("negative stored") << wait << "seconds" << "-3" << ShotStep(WaitStep{-3});
    // The comma is the decimal sign of the German locale that rowEdits sets.
    QTest::newRow("German decimal") << wait << "seconds" << "1,5" << ShotStep(WaitStep{1.5});
    QTest::newRow("not a number keeps") << wait << "seconds" << "bald" << wait;
    // Qt's number parsing accepts "inf" and "nan" as doubles, so a successful parse is not enough:
    // the value also has to be finite, or the old one stays.
    QTest::newRow("inf keeps") << wait << "seconds" << "inf" << wait;
    QTest::newRow("nan keeps") << wait << "seconds" << "nan" << wait;
    const ShotStep swipe = SwipeStep{QStringLiteral("list"), QStringLiteral("Liste"), point, SwipeDirection::Up};
    QTest::newRow("links keeps the rest")
        << swipe << "direction" << "links"
        << ShotStep(SwipeStep{QStringLiteral("list"), QStringLiteral("Liste"), point, SwipeDirection::Left});
}

void RecorderViewTest::rowEdits()
{
    QFETCH(ShotStep, step);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(ShotStep, stored);
    // A default-constructed QLocale is the current default, kept for restoring. The German one has
    // to be set before the row is built. It is put back ahead of the closing comparisons, because
    // a failing QCOMPARE leaves the method.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::optional<ShotStep> written;
    // The row stands alone here, without a recorder. The callback overwrites the same variable on
    // each edit, so after typing it holds the last step reported.
    StepEditorRow row(step, [&](const ShotStep &changed) { written = changed; });
    if (field == QLatin1String("direction")) {
        const int index = row.directionPicker()->findText(typed);
        QCOMPARE(row.directionPicker()->count(), 4);
        QCOMPARE(row.directionPicker()->itemText(3), QStringLiteral("rechts"));
        row.directionPicker()->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated, which QComboBox keeps for choices made by the
        // user, so it is sent by hand.
        Q_EMIT row.directionPicker()->activated(index);
    } else {
        QLineEdit *edit = field == QLatin1String("selector") ? row.selectorField()
                          : field == QLatin1String("text")   ? row.textField()
                                                             : row.secondsField();
        // Replaces the old text as a user would, one key at a time, so the row also sees the
        // states in between. Typing "-3" passes through an empty field and a lone "-", neither of
        // them a number.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
    }
    QLocale::setDefault(before);
    QCOMPARE(row.step(), stored);
    // Rows that keep the old value are not checked for a callback; for the others the last one
    // must carry the stored step.
    if (stored != step)
        QCOMPARE(written, std::optional<ShotStep>(stored));
}

void RecorderViewTest::rowWithoutActionsIgnoresTheMenu()
{
    // An empty set of actions, as for a row outside a recorder. The menu still offers its two
    // entries, and triggering them must cope with having nothing to call.
    StepEditorRow row(WaitStep{1}, {});
    const QList<QAction *> items = row.waitMenuButton()->menu()->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->text(), QStringLiteral("Pause davor"));
    for (QAction *item : items)
        item->trigger(); // nothing to call, nothing happens
    QCOMPARE(row.step(), ShotStep(WaitStep{1}));
}

XcodeProject RecorderViewTest::launchProject(const QString &pbxproj)
{
    // A fresh folder for each call. QFile::copy does not overwrite, so reusing the old one would
    // keep the project file of the earlier test.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString xcodeproj = m_dir->filePath(QStringLiteral("Tessa.xcodeproj"));
    // An .xcodeproj is a directory; the project file proper lies inside it as project.pbxproj.
    QDir().mkpath(xcodeproj);
    QFile::copy(test::sharedFixtures() + QStringLiteral("/pbxproj/") + pbxproj + QStringLiteral(".pbxproj"),
                xcodeproj + QStringLiteral("/project.pbxproj"));
    XcodeProject project = Rig::defaultProject();
    project.url = m_dir->path();
    project.xcodeprojPath = xcodeproj;
    return project;
}

void RecorderViewTest::launchRecordAndSave()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    test::StubShellHome home;
    test::XcrunStubs stubs(QStringList{test::testFixtures() + QStringLiteral("/automation/simulator")});
    QVERIFY(stubs.putFixture(QStringLiteral("xcodebuild-list.txt"), "    Schemes:\n        Kraftstoff\n"));
    Rig rig(launchProject());
    QVERIFY(!rig.view->launchPanel()->isVisible());
    // The launch command carries the listener's port, so the port must be bound before the start
    // button is clicked.
    QTRY_VERIFY(rig.view->listener().boundPort());
    rig.view->startButton()->click();
    QVERIFY(rig.view->launchPanel()->isVisible());
    QCOMPARE(rig.view->launchStatusLabel()->text(), QStringLiteral("App wird gebaut und im Simulator gestartet…"));
    QVERIFY(!rig.view->launchBar()->isVisible()); // first launch: no count yet
    // simctl hands variables with the prefix SIMCTL_CHILD_ to the launched app, without the
    // prefix. This is how the app learns which port to connect to.
    QVERIFY(rig.view->launchRun()->shellCommand()->contains(
        QStringLiteral("SIMCTL_CHILD_TSR_PORT=%1").arg(*rig.view->listener().boundPort())));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.view->launchRun()->isRunning(), 60000);
    // The end of the script does not mean that the app has connected; the panel goes on waiting
    // until the client below does.
    QCOMPARE(rig.view->launchStatusLabel()->text(), QStringLiteral("App gestartet — warte auf Verbindung…"));
    const int counted = rig.view->launchRun()->progress().buildSteps;
    // A successful launch remembers its number of build steps under "Recorder: " plus the project
    // name, to give the next launch a progress bar. A run that counted none stores nothing.
    QCOMPARE(RunCenter::rememberedBuildSteps(*rig.defaults, QStringLiteral("Recorder: Tessa")),
             counted > 0 ? std::optional<int>(counted) : std::nullopt);

    QVERIFY(rig.connect());
    // The connection ends the launch phase: the panel hides and the run is let go.
    QVERIFY(!rig.view->launchPanel()->isVisible());
    QVERIFY(!rig.view->launchRun());
    QVERIFY(rig.tap(0, QStringLiteral("one")));
    QVERIFY(rig.tap(1, QStringLiteral("two")));
    // The gaps are 1 and 7 s. The second is over the 5 s limit, so a wait of 7 precedes the third
    // tap.
    QVERIFY(rig.tap(8, QStringLiteral("three")));
    rig.view->nameField()->setText(QStringLiteral("start"));
    rig.view->saveButton()->click();
    QVERIFY(rig.saved);
    QCOMPARE(rig.saved->name, QStringLiteral("start"));
    QCOMPARE(kinds(rig.saved->steps), (QStringList{"tap:one", "tap:two", "wait:7", "tap:three"}));
}

void RecorderViewTest::failedLaunchAndHiding()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    test::StubShellHome home;
    test::XcrunStubs stubs(QStringList{test::testFixtures() + QStringLiteral("/automation/simulator")});
    QVERIFY(stubs.answer(QStringLiteral("build"), 65));
    Rig rig(launchProject());
    // Put there as if an earlier launch had counted four steps. The bar therefore has a total from
    // the start and stands at 0 of 4, whereas a first launch shows no bar.
    rig.defaults->setInteger(RunCenter::buildStepsKey(QStringLiteral("Recorder: Tessa")), 4);
    rig.view->startAppWithRecorder();
    QCOMPARE(rig.view->launchRun()->progress().expectedBuildSteps, std::optional<int>(4));
    QCOMPARE(rig.view->launchFraction(), std::optional<double>(0));
    QVERIFY(rig.view->launchBar()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.view->launchRun()->isRunning(), 60000);
    QCOMPARE(rig.view->launchStatusLabel()->text(), QStringLiteral("Start fehlgeschlagen (Code 65)"));
    // A failed build may have stopped halfway, so its count must not replace the remembered one.
    QCOMPARE(rig.defaults->integer(RunCenter::buildStepsKey(QStringLiteral("Recorder: Tessa"))), 4);
    // Once the run has ended, hiding takes the place of cancelling.
    QVERIFY(rig.view->launchHideButton()->isVisible());
    QVERIFY(!rig.view->launchCancelButton()->isVisible());
    rig.view->launchLogButton()->click();
    QVERIFY(rig.view->showsLaunchLog());
    QCOMPARE(rig.view->launchLogButton()->text(), QStringLiteral("Protokoll aus"));
    QVERIFY(!rig.view->launchLog()->lines().isEmpty());
    test::shoot(rig.view.get(), QStringLiteral("recorder-launch-failed"));
    rig.view->launchHideButton()->click();
    QVERIFY(!rig.view->launchPanel()->isVisible());
    rig.view->startAppWithRecorder();
    QVERIFY(rig.view->launchPanel()->isVisible());
    // A new start begins with the log closed, although it was open for the failed one.
    QVERIFY(!rig.view->showsLaunchLog());
    rig.view->launchCancelButton()->click();
    // Cancelling lets go of the run at once, without waiting for its process to end.
    QVERIFY(!rig.view->launchRun());
}

void RecorderViewTest::secondStartCancelsTheFirst()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    test::StubShellHome home;
    test::XcrunStubs stubs(QStringList{test::testFixtures() + QStringLiteral("/automation/simulator")});
    Rig rig(launchProject());
    rig.view->startAppWithRecorder();
    // Copied out before the second start, which replaces the run. The copy shares its state with
    // the first run and can still be asked afterwards.
    const CancelToken token = rig.view->launchRun()->cancelToken();
    rig.view->startAppWithRecorder();
    QVERIFY(token.isCancelled());
    QVERIFY(rig.view->launchRun());
    QVERIFY(!rig.view->launchRun()->cancelToken().isCancelled());
    // Closing the dialog must also end a launch that is under way.
    rig.view->done(QDialog::Rejected);
    QVERIFY(!rig.view->launchRun());
}

void RecorderViewTest::tvOSProjectKeepsTheIOSTarget()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    test::StubShellHome home;
    test::XcrunStubs stubs(QStringList{test::testFixtures() + QStringLiteral("/automation/simulator")});
    XcodeProject project = launchProject();
    const QString pbxproj = *project.xcodeprojPath + QStringLiteral("/project.pbxproj");
    // An unreadable file becomes an empty text, which the check for the line below then reports.
    QByteArray text = readFile(pbxproj, FileKind::ProjectFile).value_or(QByteArray());
    // The app target's own configurations name tvOS.
    const QByteArray line = "PRODUCT_BUNDLE_IDENTIFIER = com.github.ingmarstein.kraftstoff;";
    QVERIFY(text.contains(line));
    // Replaces every occurrence, so each configuration with this identifier gets the tvOS SDK. It
    // must be written before the launch, which reads the project from disk.
    text.replace(line, QByteArray(line + "\n\t\t\t\tSDKROOT = appletvos;"));
    QVERIFY(writeFileAtomically(pbxproj, text));
    QCOMPARE(SimulatorLaunch::launchTarget(project).platform, SimPlatform::TvOS);
    Rig rig(project);
    rig.view->startAppWithRecorder();
    const QString script = *rig.view->launchRun()->shellCommand();
    // The platform follows the changed project, while the iOS 15.0 target triple stays in the same
    // script; both are expected together.
    QVERIFY(script.contains(QStringLiteral("tvOS Simulator")));
    QVERIFY(script.contains(QStringLiteral("arm64-apple-ios15.0-simulator")));
    rig.view->cancelLaunch();
}

// Without Xcode's tools the launch ends at once with the message in the panel and its log;
// no script starts (the stand-ins, still reachable from a login shell, see no call).
void RecorderViewTest::launchWithoutXcodeStartsNoScript()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    test::StubShellHome home;
    test::XcrunStubs stubs(QStringList{test::testFixtures() + QStringLiteral("/automation/simulator")});
    test::NoXcodeTools noXcode;
    Rig rig(launchProject());
    rig.view->startAppWithRecorder();
    LaneRunModel *run = rig.view->launchRun();
    QVERIFY(run);
    // Checked without waiting, since the run must already be over when startAppWithRecorder()
    // returns.
    QVERIFY(!run->isRunning());
    const QString message = QStringLiteral("xcrun wurde nicht gefunden (Xcode-Werkzeuge gibt es nur auf macOS).");
    // 127 is the code a shell gives for a command it cannot find, so the missing tool looks like a
    // failed script to the rest of the panel.
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(127));
    QCOMPARE(run->progress().recentLines, QStringList{message});
    QVERIFY(rig.view->launchPanel()->isVisible());
    QCOMPARE(rig.view->launchStatusLabel()->text(), QStringLiteral("Start fehlgeschlagen (Code 127)"));
    QCOMPARE(rig.view->launchSummaryLabel()->text(), message);
    rig.view->launchLogButton()->click();
    QCOMPARE(rig.view->launchLog()->lines(), QStringList{message});
    // Header and body say that the start failed, not that the app is awaited.
    QVERIFY(rig.view->statusText().startsWith(QStringLiteral("Start fehlgeschlagen")));
    QCOMPARE(rig.view->emptyTitleLabel()->text(), QStringLiteral("Start fehlgeschlagen"));
    QVERIFY(rig.view->emptyTextLabel()->text().contains(QStringLiteral("Protokoll")));
    QTest::qWait(200);
    QVERIFY(test::loggedCalls(stubs.log()).isEmpty());
    // Once the panel is dismissed, the recorder waits for a new start again.
    rig.view->launchHideButton()->click();
    QCOMPARE(rig.view->statusText(), QStringLiteral("Warte auf die App — klick oben auf App mit Recorder starten"));
    QCOMPARE(rig.view->emptyTitleLabel()->text(), QStringLiteral("Bereit zum Aufnehmen"));
}

// The recorder at the size it opens with, busy: steps of every kind, a long recorded
// label, and the launch panel with its log open after a start without Xcode.
void RecorderViewTest::screenshot()
{
    // Makes the launch fail at once with a fixed message, so the picture does not depend on the
    // timing of a build.
    test::NoXcodeTools noXcode;
    Rig rig(launchProject());
    QVERIFY(rig.connect());
    QVERIFY(rig.tap(0, QStringLiteral("tab.settings")));
    // The gap of 7.26 s adds a wait of 7.3, and the empty identifier a tap known by label and
    // point. With the steps appended below, the list has six rows and all four kinds.
    QVERIFY(rig.tap(7.26, QString()));
    rig.view->appendStep(TypeTextStep{QStringLiteral("search.field"), QStringLiteral("Berlin")});
    rig.view->appendStep(SwipeStep{QString(), QStringLiteral("Liste"), NormPoint{0.5, 0.6}, SwipeDirection::Left});
    rig.view->appendStep(TapStep{QString(), QStringLiteral("Alle Tankstellen in der Nähe mit aktuellen Preisen anzeigen"),
                                 NormPoint{0.12, 0.875}});
    rig.view->startAppWithRecorder();
    rig.view->launchLogButton()->click();
    // Neither the long label nor the open log may push the window beyond the size it opens with.
    QCOMPARE(rig.view->size(), QSize(620, 660));
    test::shoot(rig.view.get(), QStringLiteral("recorder-steps"));
    TSN_VERIFY_LAYOUT(rig.view.get());

    // A second recorder beside the first, with its own defaults and listener, for the state before
    // the first step.
    Rig empty;
    test::shoot(empty.view.get(), QStringLiteral("recorder-empty"));
    TSN_VERIFY_LAYOUT(empty.view.get());
}

// Supplies main() with an application object for the widgets. The .moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RecorderViewTest)
#include "tst_recorderview.moc"
