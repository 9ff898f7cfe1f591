// The automation run view over a screenshot run session: what it shows per phase (texts,
// icon, buttons, badges, connectors, progress, log), that it starts the session when
// shown and cancels it however it closes, and pictures of a running and a finished run
// in the gallery folder.
#include "app/automation/AutomationRunView.h"
#include "app/automation/NodeBadge.h"
#include "app/kit/Colors.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolView.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "tests/app/automation/RunSessionRig.h"
#include "tests/support/Gallery.h"
#include "tests/support/ManualAnimationClock.h"

#include <QLabel>
#include <QMainWindow>
#include "app/runs/RunLogText.h"
#include <QPushButton>

using namespace tsn;
using test::RunSessionRig;
using Kind = ScreenshotRunSession::Phase::Kind;

namespace {

// Drives the run view in two ways and reads back what its widgets show. Some tests hand marker
// lines straight to the session's handleLine, which gives exact node states without a process;
// others open the view and let the session run against the stub tools that RunSessionRig sets up.
// Small helpers turn buttons, badges and header labels into strings, so that a whole row of states
// fits into one comparison. Each test gets its own rig and window, and the view lives as a child
// of that window.
QStringList texts(const QList<QPushButton *> &buttons)
{
    QStringList result;
    for (const QPushButton *button : buttons)
        result.append(button->text());
    return result;
}

QString states(const QList<NodeBadge *> &badges)
{
    QString text;
    // The state's number picks the letter, so the letters must keep the order of the enumerators:
    // P pending, R running, D done, F failed, S skipped. "DRPP" is a row with its first shot done
    // and its second running.
    for (const NodeBadge *badge : badges)
        text += QStringLiteral("PRDFS").at(int(badge->state()));
    return text;
}

QString caption(const AutomationRunView &view)
{
    // The caption is the header's second label, under the title.
    const QList<QLabel *> labels = view.header()->findChildren<QLabel *>();
    // Labels are found in the order they were added to the header. With fewer than two the result
    // is empty, so the comparison fails instead of reading past the end.
    return labels.size() >= 2 ? labels.at(1)->text() : QString();
}

QString title(const AutomationRunView &view)
{
    const QList<QLabel *> labels = view.header()->findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.at(0)->text();
}

// Three languages with four shots each make the 12 screenshots that the progress checks count
// against. The two added shots go beyond those the fixture output captures, and one has a name
// long enough to strain the layout.
ScreenshotPlan fourShots()
{
    ScreenshotPlan plan = RunSessionRig::plan();
    plan.languages.append(QStringLiteral("fr-FR"));
    plan.shots.append(Shot{QUuid::createUuid(), QStringLiteral("Tankstellen in der Nähe mit Preisen"), {},
                           std::nullopt, std::nullopt});
    plan.shots.append(Shot{QUuid::createUuid(), QStringLiteral("Statistik"), {}, std::nullopt, std::nullopt});
    return plan;
}

} // namespace

class AutomationRunViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void idleBeforeItIsShown();
    void cardsFollowThePlan();
    void nodeStatesAndConnectors();
    void runningRunAndEscape();
    void finishedRun();
    void failedRunOffersARestart();
    void pendingBadgeIsADashedRing();

private:
    AutomationRunView *makeView(std::unique_ptr<ScreenshotRunSession> session);

    // Declared before the window so that it is destroyed after it: sessions are built with the
    // rig's defaults and notification center.
    std::unique_ptr<RunSessionRig> m_rig;
    std::unique_ptr<QMainWindow> m_window;
};

void AutomationRunViewTest::initTestCase()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    // Has to come before the first session, because the tools are looked up through the
    // environment set here.
    RunSessionRig::prepareProcess();
    // Language names as a German user reads them.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void AutomationRunViewTest::init()
{
    m_rig = std::make_unique<RunSessionRig>();
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(900, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void AutomationRunViewTest::cleanup()
{
    // The window goes first, since the sessions of its views were built with the defaults and
    // notification center that the rig owns.
    m_window.reset(); // takes its sheets with it
    m_rig.reset();
}

AutomationRunView *AutomationRunViewTest::makeView(std::unique_ptr<ScreenshotRunSession> session)
{
    // The unique_ptr lets go of the session here and the view takes it over. The window is the
    // view's parent, so the tests never delete a view themselves.
    return new AutomationRunView(session.release(), m_window.get());
}

void AutomationRunViewTest::idleBeforeItIsShown()
{
    AutomationRunView *view = makeView(m_rig->session());
    QCOMPARE(view->session()->phase(), ScreenshotRunSession::Phase::idle());
    QCOMPARE(title(*view), QStringLiteral("Automation · Kraftstoff"));
    QCOMPARE(caption(*view), QStringLiteral("Bereit."));
    QCOMPARE(texts(view->phaseButtons()), QStringList{"Fertig"});
    // Asks whether the icon would show if the view did; isVisible would be false for every child
    // here, because the view is never opened.
    QVERIFY(view->iconView()->isVisibleTo(view));
    QCOMPARE(view->iconView()->symbol(), Symbol("camera.viewfinder"));
    QVERIFY(!view->progressBar()->isVisibleTo(view));
    QVERIFY(view->minimumWidth() >= 620 && view->minimumHeight() >= 540);
    // Building the view must not start anything; the run begins only when the view is opened.
    QVERIFY(!view->session()->isTaskRunning());
}

void AutomationRunViewTest::cardsFollowThePlan()
{
    ScreenshotPlan noLanguages = RunSessionRig::plan();
    noLanguages.languages.clear();
    AutomationRunView *empty = makeView(m_rig->session(noLanguages));
    QCOMPARE(empty->findChildren<NodeBadge *>().size(), 0);
    QCOMPARE(empty->findChildren<SurfaceWidget *>().size(), 0);

    ScreenshotPlan noShots = RunSessionRig::plan();
    noShots.shots.clear();
    AutomationRunView *rows = makeView(m_rig->session(noShots));
    // One surface for each of the two languages, even with no shots to put on them.
    QCOMPARE(rows->findChildren<SurfaceWidget *>().size(), 2);
    QCOMPARE(rows->badges(QStringLiteral("de-DE")).size(), 0);

    AutomationRunView *full = makeView(m_rig->session(fourShots()));
    const QList<NodeBadge *> badges = full->badges(QStringLiteral("fr-FR"));
    QCOMPARE(badges.size(), 4);
    QCOMPARE(badges.at(2)->title(), QStringLiteral("Tankstellen in der Nähe mit Preisen"));
    // Connectors sit between neighbouring badges, so four badges have three.
    QCOMPARE(full->connectors(QStringLiteral("fr-FR")).size(), 3); // none before the first shot
}

void AutomationRunViewTest::nodeStatesAndConnectors()
{
    // Created before the view so that the animations run on this clock, which moves only when the
    // test calls run.
    test::ManualAnimationClock clock;
    ScreenshotPlan plan = fourShots();
    // The first and the fourth shot are now both "Home Screen". Markers carry only the shot's
    // name, so they cannot tell the two apart.
    plan.shots[3].name = plan.shots[0].name; // two shots of one name
    AutomationRunView *view = makeView(m_rig->session(plan));
    ScreenshotRunSession *session = view->session();
    session->handleLine(QStringLiteral("SHOT-START de-DE"));
    // The start of a language sets its first shot running. The fourth badge shows R as well,
    // because its state is looked up by name.
    QCOMPARE(states(view->badges(QStringLiteral("de-DE"))), QStringLiteral("RPPR"));
    session->handleLine(QStringLiteral("SHOT-CAPTURED de-DE Home Screen"));
    // Both badges of the name show the first node's state.
    QCOMPARE(states(view->badges(QStringLiteral("de-DE"))), QStringLiteral("DRPD"));
    // The markers named de-DE, so the other language stays untouched.
    QCOMPARE(states(view->badges(QStringLiteral("en-US"))), QStringLiteral("PPPP"));
    // A language outside the plan reads as pending and does not fail, although "Karte" is running
    // for de-DE at this point.
    QCOMPARE(AutomationRunView::nodeState(*session, QStringLiteral("it"), QStringLiteral("Karte")),
             RunNodeState::Pending);

    const QList<NodeConnector *> connectors = view->connectors(QStringLiteral("de-DE"));
    // A connector is lit once the shot before it is done. Here the shots before the three
    // connectors are done, running and pending, so only the first is lit. The last stays unlit
    // although the badge after it shows D.
    QCOMPARE(connectors.at(0)->isLit(), true);
    QCOMPARE(connectors.at(1)->isLit(), false);
    QCOMPARE(connectors.at(2)->isLit(), false);
    // The tint comes in on the spring: partway after a moment, complete after its response.
    QCOMPARE(connectors.at(0)->tintAmount(), 0.0);
    clock.run(100);
    // The wide bounds only ask that the tint is under way, neither untouched nor already complete.
    QVERIFY(connectors.at(0)->tintAmount() > 0.05 && connectors.at(0)->tintAmount() < 0.95);
    clock.run(1500);
    QVERIFY(test::isNear(connectors.at(0)->colour(), Colors::accent(view), 2));
    // The unlit connector must still have its plain colour after the same time, so the tint cannot
    // have spread to it.
    QVERIFY(test::isNear(connectors.at(1)->colour(), Colors::quaternaryLabel(view), 2));
}

void AutomationRunViewTest::runningRunAndEscape()
{
    // The test run prints nothing and takes long: the run stays in its first phase.
    QVERIFY(m_rig->override(QStringLiteral("screenshot-run.out"), ""));
    // The overrides folder comes first in the stubs' fixture path, so these files win over the
    // shared fixtures of the same name and only for this rig.
    QVERIFY(m_rig->override(QStringLiteral("screenshot-run.wait"), "30\n"));
    AutomationRunView *view = makeView(m_rig->session(fourShots()));
    ScreenshotRunSession *session = view->session();
    view->resize(760, 620);
    view->open();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // Opening the view is what starts the session; the test itself never calls a start.
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::running());
    QVERIFY(view->phaseSpinner()->isVisible());
    QVERIFY(!view->iconView()->isVisible());
    QCOMPARE(caption(*view), QStringLiteral("App und Runner werden gebaut und im Simulator gestartet…"));
    // There is nothing to count before the first marker, so the bar stays hidden and the caption
    // speaks of building.
    QVERIFY(!view->progressBar()->isVisible());
    QCOMPARE(texts(view->phaseButtons()), QStringList{"Abbrechen"});

    QVERIFY(!view->logPane()->isVisible());
    QCOMPARE(view->logButton()->text(), QStringLiteral("Protokoll"));
    QTest::mouseClick(view->logButton(), Qt::LeftButton);
    QCOMPARE(view->logButton()->text(), QStringLiteral("Protokoll aus"));
    QVERIFY(view->logPane()->isVisible());

    // Wait for the stub's test run, then let the markers come as the test prints them.
    QTRY_VERIFY_WITH_TIMEOUT(session->recentLines().contains(QStringLiteral("== Screenshots: baue und starte den "
                                                                            "Tessarin-Runner ==")),
                             60000);
    // Four captures for de-DE and one for en-US make 5 of 12. No marker for fr-FR is sent, yet its
    // four shots count in the total.
    for (const char *line : {"SHOT-START de-DE", "SHOT-CAPTURED de-DE Home Screen", "SHOT-CAPTURED de-DE Karte",
                                "SHOT-CAPTURED de-DE Tankstellen in der Nähe mit Preisen", "SHOT-DONE de-DE",
                                "SHOT-START en-US", "SHOT-CAPTURED en-US Home Screen"})
        session->handleLine(QString::fromUtf8(line));
    QCOMPARE(caption(*view), QStringLiteral("Nimmt auf — 5 von 12 Screenshots fertig."));
    QVERIFY(view->progressBar()->isVisible());
    QCOMPARE(view->progressBar()->fraction(), 5.0 / 12);
    QCOMPARE(states(view->badges(QStringLiteral("de-DE"))), QStringLiteral("DDDD"));
    // A captured shot hands the running state to the next one in the plan: "Home Screen" is done,
    // so "Karte" runs and its badge shows the spinner.
    QCOMPARE(states(view->badges(QStringLiteral("en-US"))), QStringLiteral("DRPP"));
    QVERIFY(view->badges(QStringLiteral("en-US")).at(1)->spinner()->isVisible());
    const QString log = view->logPane()->toPlainText();
    // The log shows marker lines as they came, one to a line, with no line break after the last.
    QVERIFY(log.endsWith(QStringLiteral("SHOT-START en-US\nSHOT-CAPTURED en-US Home Screen")));
    QTest::qWait(600); // the connectors' tint settles
    test::shoot(view, QStringLiteral("automation-run-running"));

    // Escape must end the run as well as the view. The test run is still waiting in the stub, so
    // this cancels a live process.
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!view->isVisible());
    // Cancelling counts as a failure with its own message, not as a return to idle.
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::failed(QStringLiteral("Abgebrochen.")));
    // Nothing goes on looking as if it waited: the shots never reached are skipped.
    QCOMPARE(states(view->badges(QStringLiteral("en-US"))), QStringLiteral("DFSS"));
    // The process has to be gone too; a changed phase alone would leave the stub running behind a
    // closed view.
    QVERIFY(!session->isTaskRunning());
}

void AutomationRunViewTest::finishedRun()
{
    AutomationRunView *view = makeView(m_rig->session(fourShots()));
    ScreenshotRunSession *session = view->session();
    view->resize(760, 620);
    view->open();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // Here the stubs play the fixture output to its end, so the phase is reached without help from
    // handleLine. The long limit leaves time for starting the tools.
    QTRY_COMPARE_WITH_TIMEOUT(session->phase().kind, Kind::Done, 60000);
    // The 4 are the two languages times the two shots of the fixture output, not the 12 of the
    // plan.
    QCOMPARE(caption(*view), QStringLiteral("Fertig — 4 Screenshots liegen jetzt unter „Vorbereitet“ und erscheinen in "
                                            "Medien."));
    QCOMPARE(texts(view->phaseButtons()), QStringList{"Fertig"});
    QCOMPARE(view->iconView()->symbol(), Symbol("checkmark.circle.fill"));
    QVERIFY(!view->phaseSpinner()->isVisible());
    QVERIFY(!view->progressBar()->isVisible());
    // The fixture captured two of the four shots per language; the others stay pending.
    QCOMPARE(states(view->badges(QStringLiteral("de-DE"))), QStringLiteral("DDDD"));
    // A run that ends by itself leaves a language it never reached pending; only cancelling turned
    // such shots into skipped ones.
    QCOMPARE(states(view->badges(QStringLiteral("fr-FR"))), QStringLiteral("PPPP"));
    QTest::mouseClick(view->logButton(), Qt::LeftButton);
    QVERIFY(view->logPane()->toPlainText().contains(QStringLiteral("== Screenshots fertig ==")));
    QTest::qWait(600);
    test::shoot(view, QStringLiteral("automation-run-finished"));

    QTest::mouseClick(view->phaseButtons().first(), Qt::LeftButton);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::done()); // closing after the end changes nothing
}

void AutomationRunViewTest::failedRunOffersARestart()
{
    XcodeProject project = m_rig->project();
    // The session checks the project before it starts any tool, so a missing identifier fails the
    // run at once and no timeout is needed for the phase.
    project.bundleIdentifier.reset();
    AutomationRunView *view = makeView(m_rig->session(project, RunSessionRig::plan()));
    view->open();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QCOMPARE(caption(*view), QStringLiteral("Dem Projekt fehlt .xcodeproj oder Bundle-ID."));
    QCOMPARE(view->iconView()->symbol(), Symbol("xmark.octagon.fill"));
    QCOMPARE(texts(view->phaseButtons()), (QStringList{"Erneut starten", "Schließen"}));
    // The restart is offered but disabled, since a second try with the same incomplete project
    // would fail the same way. Closing is then the only way on.
    QVERIFY(!view->phaseButtons().first()->isEnabled());
    // No tool ran, so there is no output and the pane shows its hint instead.
    QCOMPARE(view->logPane()->toPlainText(), QString());
    QCOMPARE(view->logPane()->placeholderText(), QStringLiteral("Noch keine Ausgabe…"));
    test::shoot(view, QStringLiteral("automation-run-failed"));
    QTest::mouseClick(view->phaseButtons().last(), Qt::LeftButton);
    QTRY_VERIFY(!view->isVisible());

    // With a bundle identifier the same session starts again from the failed phase.
    QVERIFY(m_rig->override(QStringLiteral("screenshot-run.exit"), "65\n"));
    AutomationRunView *failing = makeView(m_rig->session());
    failing->open();
    QTRY_COMPARE_WITH_TIMEOUT(failing->session()->phase().kind, Kind::Failed, 60000);
    QCOMPARE(caption(*failing), QStringLiteral("Lauf fehlgeschlagen (Code 65). Siehe Protokoll."));
    QPushButton *restart = failing->phaseButtons().first();
    QVERIFY(restart->isEnabled());
    // Must be gone before the click, or the second run would read the same exit code and fail
    // again.
    QFile::remove(m_rig->dir.filePath(QStringLiteral("overrides/screenshot-run.exit")));
    QTest::mouseClick(restart, Qt::LeftButton);
    // Compared without waiting: the click itself has to move the session from failed to running.
    QCOMPARE(failing->session()->phase(), ScreenshotRunSession::Phase::running());
    QTRY_COMPARE_WITH_TIMEOUT(failing->session()->phase().kind, Kind::Done, 60000);
}

// A pending node shows an empty dashed ring, nothing that reads as a pie ("partly done"):
// its middle keeps the fill, and round the ring ink and gaps take turns.
void AutomationRunViewTest::pendingBadgeIsADashedRing()
{
    NodeBadge badge(QStringLiteral("Start"), RunNodeState::Pending);
    badge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&badge));
    const QImage image = badge.circle()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The grabbed image is in device pixels, so lengths meant in widget units are multiplied by
    // this ratio; otherwise the radii would miss the ring on a high-density screen.
    const qreal ratio = image.devicePixelRatio();
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    const QColor fill = image.pixelColor(centre.toPoint() + QPoint(int(16 * ratio), 0)); // inside the circle, off the ring
    const auto ink = [&](QPointF at) {
        const QColor c = image.pixelColor(at.toPoint());
        // A pixel counts as ink when its three channels differ from the fill by more than 60 in
        // sum. A grey 21 steps darker gives 63 and counts; one 20 steps darker gives 60 and does
        // not, which keeps faint edge smoothing out.
        return std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) > 60;
    };
    QVERIFY(!ink(centre));
    const auto around = [&](qreal radius) {
        QList<bool> marks;
        // One sample per degree, so the list has 360 entries and reads as one turn round the
        // circle.
        for (int step = 0; step < 360; ++step) {
            const qreal angle = step * M_PI / 180;
            marks.append(ink(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle))));
        }
        return marks;
    };
    // The ring lies where a circle round the middle meets the most ink.
    qreal ring = 0;
    qsizetype most = 0;
    for (qreal r = 2 * ratio; r < 20 * ratio; r += 0.5) {
        const qsizetype inked = around(r).count(true);
        // Only a strictly larger count replaces the best, so the smallest of several equal radii
        // wins.
        if (inked > most) {
            most = inked;
            ring = r;
        }
    }
    // Also fails when no ink was found at all, because the radius then is still 0.
    QVERIFY(ring > 4 * ratio);
    const QList<bool> marks = around(ring);
    int changes = 0;
    // The remainder joins the last sample to the first, so a dash lying across 0 degrees is not
    // miscounted. Each dash adds two changes, one at either end; an unbroken ring would give 0 and
    // a single filled wedge 2.
    for (qsizetype i = 0; i < marks.size(); ++i)
        changes += marks.at(i) != marks.at((i + 1) % marks.size());
    QVERIFY2(changes >= 12, qPrintable(QString::number(changes))); // six dashes or more
}

// These tests show and grab real widgets, so they need the full application object and not the one
// without a GUI.
QTEST_MAIN(AutomationRunViewTest)
#include "tst_automationrunview.moc"
