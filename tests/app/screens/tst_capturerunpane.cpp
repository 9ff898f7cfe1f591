// The capture tab's way into the screenshot run: the plan line and "Alle starten", which
// opens the automation run view on a session of the project's plan; the run posts its
// notification through the application model.
#include "app/automation/AutomationRunView.h"
#include "app/automation/RecorderView.h"
#include "app/automation/ShotStore.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsStore.h"
#include "app/platform/MemorySecretStore.h"
#include "app/screens/CaptureRunPane.h"
#include "tests/app/automation/RunSessionRig.h"
#include "tests/support/Gallery.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>

using namespace tsn;
using test::RunSessionRig;

// Runs CaptureRunPane in a real window against the project of a RunSessionRig. Plans travel
// through the file system: a test writes one with ShotStore into the rig's fastlane folder, and
// the pane turns it into its label text and the state of its start button. From there one test
// follows a full run to its end and its notification, while the other records a shot and reads the
// extended plan back from the store. Both build their own rig, secret store and model, so neither
// relies on what the other stored.
class CaptureRunPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void planLineAndStart();
    void recordedShotJoinsThePlan();
};

void CaptureRunPaneTest::initTestCase()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    RunSessionRig::prepareProcess();
}

void CaptureRunPaneTest::planLineAndStart()
{
    RunSessionRig rig;
    MemorySecretStore secrets;
    AppModel model(*rig.defaults, secrets, AppModel::Mode::Normal);
    QSignalSpy posted(&model.notifications(), &NotificationCenter::posted);
    QMainWindow window;
    auto *pane = new CaptureRunPane(model, rig.project());
    window.setCentralWidget(pane);
    window.resize(900, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(pane->planLabel()->text(), QStringLiteral("Noch kein Aufnahmeplan (fastlane/tessarinstudio/shots.json)."));
    QVERIFY(!pane->startButton()->isEnabled());
    // Calling startAll directly goes past the disabled button; without a plan it must return null
    // instead of opening a run view.
    QCOMPARE(pane->startAll(), nullptr);

    const ScreenshotPlan plan = RunSessionRig::plan();
    ShotStore(rig.fastlane()).save(plan);
    // Setting the same project again makes the pane show the plan that was just written.
    pane->setProject(rig.project());
    QCOMPARE(pane->planLabel()->text(), QStringLiteral("Aufnahmeplan: 2 Shots in 2 Sprachen."));
    QVERIFY(pane->startButton()->isEnabled());
    // Cuts the plan to one shot and one language to reach the singular words "Shot" and "Sprache"
    // in the label.
    ScreenshotPlan single = plan;
    single.languages = {QStringLiteral("de-DE")};
    single.shots.removeLast();
    ShotStore(rig.fastlane()).save(single);
    pane->setProject(rig.project());
    QCOMPARE(pane->planLabel()->text(), QStringLiteral("Aufnahmeplan: 1 Shot in 1 Sprache."));
    // Puts the full plan back, because the run below is compared with it, two shots in two
    // languages.
    ShotStore(rig.fastlane()).save(plan);
    pane->setProject(rig.project());
    test::shoot(&window, QStringLiteral("capture-tab"));

    QTest::mouseClick(pane->startButton(), Qt::LeftButton);
    auto *view = window.findChild<AutomationRunView *>();
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(view->session()->plan(), plan);
    // The run works through the event loop and gets up to 60 seconds, as the usual five of
    // QTRY_COMPARE may be too short.
    QTRY_COMPARE_WITH_TIMEOUT(view->session()->phase(), ScreenshotRunSession::Phase::done(), 60000);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.at(0).at(1).toMap().value(QStringLiteral("projectID")).toString(), rig.project().id);

    // The sheet goes when it is closed.
    QPointer<AutomationRunView> closed(view);
    // The QPointer turns null only when the view is destroyed, so this checks that accepting
    // deletes the view and does not just hide it.
    view->accept();
    QTRY_VERIFY(!closed);
}

void CaptureRunPaneTest::recordedShotJoinsThePlan()
{
    RunSessionRig rig;
    MemorySecretStore secrets;
    AppModel model(*rig.defaults, secrets, AppModel::Mode::Normal);
    QMainWindow window;
    auto *pane = new CaptureRunPane(model, rig.project());
    window.setCentralWidget(pane);
    window.show();
    // Recording needs no plan, unlike starting a run: nothing has been stored yet.
    QVERIFY(pane->recordButton()->isEnabled());
    ScreenshotPlan plan = RunSessionRig::plan();
    plan.location = PlanLocation{52.5, 13.4};
    ShotStore(rig.fastlane()).save(plan);

    RecorderView *recorder = pane->recordShot();
    QVERIFY(recorder);
    QTRY_VERIFY(recorder->isVisible());
    QCOMPARE(recorder->location(), plan.location); // the plan's location is taken over
    recorder->appendStep(WaitStep{2});
    recorder->nameField()->setText(QStringLiteral("neu"));
    QPointer<RecorderView> closed(recorder);
    recorder->saveButton()->click();
    QTRY_VERIFY(!closed);
    // Read back through a new ShotStore, so the checks see what was written to disk.
    const std::optional<ScreenshotPlan> saved = ShotStore(rig.fastlane()).load();
    QVERIFY(saved);
    QCOMPARE(saved->shots.size(), plan.shots.size() + 1);
    QCOMPARE(saved->shots.last().name, QStringLiteral("neu"));
    QCOMPARE(saved->shots.last().location, plan.location);
    // Two shots plus the recorded one make three; the label follows without another setProject.
    QCOMPARE(pane->planLabel()->text(), QStringLiteral("Aufnahmeplan: 3 Shots in 2 Sprachen."));
}

QTEST_MAIN(CaptureRunPaneTest)
#include "tst_capturerunpane.moc"
