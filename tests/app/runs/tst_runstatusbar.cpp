/*
 * Checks the status rows and the bar that lists them against the run models they show. A
 * data-driven test puts a run into a given state, builds a row on it and compares text, icon,
 * colour, button and progress bar. The other tests change runs through the model or the run center
 * and look at what the widgets make of it, up to a real child process that has to die after a
 * click. Each test function starts with its own run center from init(). Text and visibility are
 * mostly compared at once, while geometry and process ends are polled because they settle in the
 * event loop.
 */
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/SymbolView.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunStatusBar.h"
#include "app/runs/RunStatusRow.h"
#include "core/UserDefaults.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/app/runs/RunStates.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tsn;
using Control = RunStatusRow::Control;

namespace {

// Starts from a default progress and lets the callback set just the fields a case is about, so a
// whole state fits into one data row and untouched fields keep their defaults.
LaneRunProgress progressWith(std::function<void(LaneRunProgress &)> change)
{
    LaneRunProgress progress;
    change(progress);
    return progress;
}

} // namespace

// Qt Test calls the private slots in the order they stand here; a slot ending in _data fills the
// table for the slot of the same name without that ending.
class RunStatusBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void rowShowsTheRunsState_data();
    void rowShowsTheRunsState();
    void rowFollowsTheRun();
    void barListsRunsAndScrollsBeyondTheLimit();
    void controlsReachTheRunCenter();
    void cancelStopsTheChild();

private:
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<RunCenter> m_center;
};

// Runs before every test function and again before every data row, so no run added by one case is
// still listed in the next. The defaults come first because the center is built from them.
void RunStatusBarTest::init()
{
    m_defaults = UserDefaults::inMemory();
    m_center = std::make_unique<RunCenter>(*m_defaults);
}

// Each row gives the run's kind and state, followed by what the status row must show for it. An
// empty colour goes with the spinner, where the colour is not looked at.
void RunStatusBarTest::rowShowsTheRunsState_data()
{
    QTest::addColumn<bool>("external");
    QTest::addColumn<bool>("running");
    QTest::addColumn<LaneRunProgress>("progress");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("icon"); // a symbol name, or "spinner"
    QTest::addColumn<QString>("colour");
    QTest::addColumn<Control>("control");
    // The value doubles as the visibility flag: 0.0 still expects a visible, empty bar, and a
    // negative value expects none.
    QTest::addColumn<double>("fraction"); // -1: no bar

    const LaneRunProgress none;
    // Gives the progress of a run that ended with an exit code. The code is captured by value in
    // the inner lambda, which runs inside progressWith.
    const auto ended = [](int code) {
        return progressWith([code](LaneRunProgress &p) {
            p.finished = true;
            p.exitCode = code;
        });
    };
    QTest::newRow("not started") << false << false << none << "bereit" << "bolt.horizontal.circle.fill"
                                 << "secondary" << Control::Close << -1.0;
    QTest::newRow("running without summary")
        << false << true << none << "läuft…" << "spinner" << "" << Control::Cancel << -1.0;
    // The summary is set here but empty, unlike in the row before where it is not set at all. Both
    // must fall back to the same text instead of leaving the label blank.
    QTest::newRow("running with an empty status")
        << false << true << progressWith([](LaneRunProgress &p) { p.manualSummary = QString(); }) << "läuft…"
        << "spinner" << "" << Control::Cancel << -1.0;
    // Finished languages are only counted, while the active one is named. The bar takes its 0.42
    // from the manual fraction, not from the number of languages.
    QTest::newRow("running with languages")
        << false << true << progressWith([](LaneRunProgress &p) {
               p.doneLanguages = {"de-DE", "en-US"};
               p.activeLanguages = {"fr-FR"};
               p.manualFraction = 0.42;
           })
        << "2 fertig · gerade: fr-FR" << "spinner" << "" << Control::Cancel << 0.42;
    // Both the text and the bar are limited: 1.4 reads as 100 % and fills the bar to 1.0. The next
    // row does the same at the lower end, where -0.3 becomes 0 % with the bar still visible.
    QTest::newRow("fraction above one fills the bar")
        << false << true << progressWith([](LaneRunProgress &p) { p.manualFraction = 1.4; }) << "100 %" << "spinner"
        << "" << Control::Cancel << 1.0;
    QTest::newRow("negative fraction")
        << false << true << progressWith([](LaneRunProgress &p) { p.manualFraction = -0.3; }) << "0 %" << "spinner"
        << "" << Control::Cancel << 0.0;
    // Without a manual fraction the bar is worked out from the steps: 30 / 120 = 0.25.
    QTest::newRow("build steps against the remembered count")
        << false << true << progressWith([](LaneRunProgress &p) {
               p.buildSteps = 30;
               p.expectedBuildSteps = 120;
           })
        << "30 / ~120 Schritte" << "spinner" << "" << Control::Cancel << 0.25;
    // 150 / 120 would be 1.25, so the bar stops at 1.0, but the text keeps the real count of 150.
    QTest::newRow("more steps than remembered")
        << false << true << progressWith([](LaneRunProgress &p) {
               p.buildSteps = 150;
               p.expectedBuildSteps = 120;
           })
        << "150 / ~120 Schritte" << "spinner" << "" << Control::Cancel << 1.0;
    // With no expected count there is nothing to divide by, so the steps appear as text alone and
    // the bar stays hidden.
    QTest::newRow("steps without a remembered count")
        << false << true << progressWith([](LaneRunProgress &p) { p.buildSteps = 5; }) << "5 Schritte" << "spinner"
        << "" << Control::Cancel << -1.0;
    // The steps alone would give 0.25. The manual fraction of 0.5 wins for the bar, while the text
    // still comes from the steps.
    QTest::newRow("the program's own value beats the steps")
        << false << true << progressWith([](LaneRunProgress &p) {
               p.buildSteps = 30;
               p.expectedBuildSteps = 120;
               p.manualFraction = 0.5;
           })
        << "30 / ~120 Schritte" << "spinner" << "" << Control::Cancel << 0.5;
    QTest::newRow("ended") << false << false << ended(0) << "Fertig" << "checkmark.circle.fill" << "accent"
                           << Control::Close << -1.0;
    // A fraction left over from the running phase must not keep the bar on screen once the run has
    // finished.
    QTest::newRow("ended with a value left") << false << false
                                             << progressWith([](LaneRunProgress &p) {
                                                    p.finished = true;
                                                    p.exitCode = 0;
                                                    p.manualFraction = 0.5;
                                                })
                                             << "Fertig" << "checkmark.circle.fill" << "accent" << Control::Close << -1.0;
    QTest::newRow("failed with 65") << false << false << ended(65) << "Fehlgeschlagen (Code 65)" << "xmark.octagon.fill"
                                    << "red" << Control::Close << -1.0;
    QTest::newRow("failed with -1") << false << false << ended(-1) << "Fehlgeschlagen (Code -1)"
                                    << "xmark.octagon.fill" << "red" << Control::Close << -1.0;
    QTest::newRow("tool run going on")
        << true << true << none << "läuft…" << "spinner" << "" << Control::Hide << -1.0;
    QTest::newRow("tool run ended") << true << false << ended(0) << "Fertig" << "checkmark.circle.fill" << "accent"
                                    << Control::Close << -1.0;
    // Finished but without an exit code: neither success nor failure can be claimed, so the
    // neutral icon and "abgebrochen" appear. The last summary and the fraction of 0.5 are still
    // set and must both be passed over.
    QTest::newRow("tool run whose process died")
        << true << false << progressWith([](LaneRunProgress &p) {
               p.finished = true;
               p.manualSummary = QStringLiteral("Slot 1/2 · 2/2 Sprachen");
               p.manualFraction = 0.5;
           })
        << "abgebrochen" << "bolt.horizontal.circle.fill" << "secondary" << Control::Close << -1.0;
}

// The state is set before the row is built, so this covers what a row shows from its construction
// on; rowFollowsTheRun covers later changes. The row itself is never shown, which is why
// visibility is asked with isVisibleTo(&row): isVisible() would be false for every child.
void RunStatusBarTest::rowShowsTheRunsState()
{
    QFETCH(bool, external);
    QFETCH(bool, running);
    QFETCH(LaneRunProgress, progress);
    QFETCH(QString, status);
    QFETCH(QString, icon);
    QFETCH(QString, colour);
    QFETCH(Control, control);
    QFETCH(double, fraction);

    LaneRunModel *run = m_center->addExternal(external ? LaneRunModel::external(QStringLiteral("Demo · Screenshots"))
                                                       : test::readyRun(QStringLiteral("Lane build")));
    test::setState(*run, running, progress);
    RunStatusRow row(*m_center, *run);

    QCOMPARE(RunStatusRow::statusText(*run), status);
    QCOMPARE(row.statusLabel()->fullText(), status);
    QCOMPARE(row.titleLabel()->fullText(), run->title());
    QCOMPARE(row.spinner()->isVisibleTo(&row), icon == QLatin1String("spinner"));
    QCOMPARE(row.statusIcon()->isVisibleTo(&row), icon != QLatin1String("spinner"));
    if (icon != QLatin1String("spinner")) {
        QCOMPARE(row.statusIcon()->symbol().name(), icon);
        // Accent and secondary colours are asked for the row itself, so both sides of the
        // comparison refer to the same widget.
        const QColor expected = colour == QLatin1String("red")      ? Colors::red()
                              : colour == QLatin1String("accent") ? Colors::accent(&row)
                                                                  : Colors::secondaryLabel(&row);
        QCOMPARE(row.statusIcon()->colour(), expected);
    }

    QCOMPARE(row.control(), control);
    QAbstractButton *shown = row.controlButton();
    QVERIFY(shown->isVisibleTo(&row));
    int visibleControls = 0;
    // Counts over all buttons below the row, so a control of another state that was left visible
    // beside the right one is caught too.
    for (QAbstractButton *button : row.findChildren<QAbstractButton *>())
        visibleControls += button->isVisibleTo(&row) ? 1 : 0;
    QCOMPARE(visibleControls, 2); // "Log" and the one control
    QVERIFY(row.logButton()->isVisibleTo(&row));
    QCOMPARE(row.logButton()->text(), QStringLiteral("Log"));
    // Hide and Close are told apart by their tool tips, Cancel by its text and its red colour.
    switch (control) {
    case Control::Hide: QCOMPARE(shown->toolTip(), QStringLiteral("Aus der Leiste ausblenden (CLI läuft weiter)")); break;
    case Control::Cancel:
        QCOMPARE(shown->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(shown->palette().color(QPalette::ButtonText), Colors::red());
        break;
    case Control::Close: QCOMPARE(shown->toolTip(), QStringLiteral("Schließen")); break;
    }

    QCOMPARE(row.progressBar()->isVisibleTo(&row), fraction >= 0);
    if (fraction >= 0) {
        QCOMPARE(row.progressBar()->fraction(), fraction);
        QVERIFY(row.progressBar()->maximumWidth() <= 240);
    }
}

void RunStatusBarTest::rowFollowsTheRun()
{
    // The test holds the promise behind the operation, so the run stays in progress until the
    // promise is finished below.
    std::shared_ptr<QPromise<int>> promise;
    LaneRunModel *run = m_center->start(test::pendingOperation(QStringLiteral("Nach ASC: Demo"), promise));
    RunStatusRow row(*m_center, *run);
    QCOMPARE(row.statusLabel()->fullText(), QStringLiteral("läuft…"));
    QCOMPARE(row.control(), Control::Cancel);

    run->setManualProgress(0.25, QStringLiteral("Lade nach App Store Connect …"));
    QCOMPARE(row.statusLabel()->fullText(), QStringLiteral("Lade nach App Store Connect …"));
    QVERIFY(row.progressBar()->isVisibleTo(&row));
    QCOMPARE(row.progressBar()->fraction(), 0.25);
    // A server's or a process's words are shown as they stand, markup and all.
    const QString message = QStringLiteral("<b style=\"color:red\">409</b> <img src=\"/tmp/x.png\">");
    // The comparison with the full text alone would not notice markup being rendered, hence the
    // check of the label's text format after it.
    run->setManualProgress(0.5, message);
    QCOMPARE(row.statusLabel()->fullText(), message);
    QCOMPARE(row.statusLabel()->textFormat(), Qt::PlainText);

    // The result 0 plays the part of an exit code and must be added before finish(), since a
    // finished promise takes no more results. The row is polled because the end may reach it
    // through the event loop.
    promise->addResult(0);
    promise->finish();
    QTRY_COMPARE(row.statusLabel()->fullText(), QStringLiteral("Fertig"));
    QCOMPARE(row.statusIcon()->symbol().name(), QStringLiteral("checkmark.circle.fill"));
    QVERIFY(!row.progressBar()->isVisibleTo(&row));
    QCOMPARE(row.control(), Control::Close);
}

void RunStatusBarTest::barListsRunsAndScrollsBeyondTheLimit()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *content = new QWidget(&window);
    // The stretch of 1 gives the content whatever height the bar leaves, so the content's height
    // shows how much room the bar takes.
    column->addWidget(content, 1);
    auto *bar = new RunStatusBar(*m_center, 3, &window);
    column->addWidget(bar);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Without runs the bar is absent and the content has the whole window.
    QVERIFY(!bar->isVisible());
    QCOMPARE(content->height(), 600);

    QList<LaneRunModel *> runs;
    for (int i = 1; i <= 3; ++i)
        runs.append(m_center->addExternal(test::readyRun(QStringLiteral("Lauf %1").arg(i))));
    // Visibility, scrolling and the list of rows must be right as soon as addExternal returns;
    // only the heights wait for the layout.
    QVERIFY(bar->isVisible());
    QVERIFY(!bar->isScrolling());
    QCOMPARE(bar->rows().size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(bar->rows().at(i)->run(), runs.at(i));
    QTRY_COMPARE(content->height() + bar->height(), 600);
    // Kept to check further down that the bar returns to exactly this height after it has
    // scrolled.
    const int threeRows = bar->height();
    QVERIFY(threeRows > 3 * bar->rows().first()->height());
    // Rows span the bar's width, less the padding of 10.
    QCOMPARE(bar->rows().first()->width(), bar->width() - 20);

    // The limit given to the bar is 3, so three runs still stand in it directly and the fourth
    // makes it scroll.
    runs.append(m_center->addExternal(test::readyRun(QStringLiteral("Lauf 4"))));
    QVERIFY(bar->isScrolling());
    QCOMPARE(bar->rows().size(), 4);
    QCOMPARE(bar->rows().last()->run(), runs.last());
    QTRY_COMPARE(bar->scrollArea()->height(), RunStatusBar::scrollingHeight);
    QCOMPARE(bar->height(), RunStatusBar::scrollingHeight + 1); // divider and scroll area

    // Dismissed runs leave; the rows stand in the bar again.
    m_center->dismiss(runs.at(1));
    // With the second of four runs gone, three are left, which is within the limit again. The
    // former third run moves up to index 1.
    QVERIFY(!bar->isScrolling());
    QCOMPARE(bar->rows().size(), 3);
    QCOMPARE(bar->rows().at(1)->run(), runs.at(2));
    QTRY_COMPARE(bar->height(), threeRows);

    // The run at index 1 has already been dismissed, so it is left out here.
    for (LaneRunModel *run : {runs.at(0), runs.at(2), runs.at(3)})
        m_center->dismiss(run);
    QVERIFY(!bar->isVisible());
    QTRY_COMPARE(content->height(), 600);
    // Deletions asked for with deleteLater() wait for the event loop. Sending them now lets the
    // next line check that no row outlives its run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(bar->findChildren<RunStatusRow *>().isEmpty());
}

void RunStatusBarTest::controlsReachTheRunCenter()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *bar = new RunStatusBar(*m_center, 3, &window);
    column->addWidget(bar);

    LaneRunModel *ended = m_center->addExternal(test::readyRun(QStringLiteral("Fertiger Lauf")));
    test::endRun(*ended, 0);
    LaneRunModel *tool = m_center->addExternal(LaneRunModel::external(QStringLiteral("Demo · Screenshots")));
    QList<LaneRunModel *> hidden;
    // Collects the runs the center reports as dismissed, so that both the number of calls and the
    // run concerned can be checked.
    m_center->setOnDismissExternal([&hidden](LaneRunModel &run) { hidden.append(&run); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Looks the row up anew for each click, because the set of rows changes as runs are dismissed.
    // Gives null if the bar has no row for the run.
    const auto rowOf = [bar](LaneRunModel *run) -> RunStatusRow * {
        for (RunStatusRow *row : bar->rows()) {
            if (row->run() == run)
                return row;
        }
        return nullptr;
    };

    QTest::mouseClick(rowOf(tool)->logButton(), Qt::LeftButton);
    QCOMPARE(m_center->openLogRunID(), tool->id());
    QCOMPARE(m_center->openLogRun(), tool);

    // Hiding the tool's run tells the importer once and removes the run; the log goes with it.
    QTest::mouseClick(rowOf(tool)->controlButton(), Qt::LeftButton);
    QCOMPARE(hidden, QList<LaneRunModel *>{tool});
    QCOMPARE(m_center->runs(), QList<LaneRunModel *>{ended});
    QVERIFY(m_center->openLogRunID().isNull());
    QCOMPARE(bar->rows().size(), 1);

    // This run was added with addExternal too, but it is not the tool's own, so closing it must
    // not call the handler: the count stays at 1.
    QTest::mouseClick(rowOf(ended)->controlButton(), Qt::LeftButton);
    QVERIFY(m_center->runs().isEmpty());
    QCOMPARE(hidden.size(), 1);
    QVERIFY(!bar->isVisible());
}

void RunStatusBarTest::cancelStopsTheChild()
{
    QTemporaryDir dir;
    RunStatusBar bar(*m_center, 3);
    // The shell prints its process id and is then replaced by sleep through exec. The id stays the
    // same, so the printed line names the very process that cancelling has to end.
    LaneRunModel *run = m_center->start(
        LaneRunModel::shell(QStringLiteral("Warten"), QStringLiteral("echo $$; exec sleep 30"), dir.path()));
    // The first log line carries the process id; reading it before it has arrived would fail on an
    // empty list.
    QTRY_COMPARE(run->progress().recentLines.size(), 1);
    const qint64 pid = run->progress().recentLines.first().toLongLong();
    QVERIFY(test::isAlive(pid));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    RunStatusRow *row = bar.rows().first();
    QCOMPARE(row->controlButton()->text(), QStringLiteral("Abbrechen"));
    QTest::mouseClick(row->controlButton(), Qt::LeftButton);
    // The click takes the run out of the center at once, whereas the process needs a moment to die
    // and is therefore polled.
    QVERIFY(m_center->runs().isEmpty());
    QTRY_VERIFY(!test::isAlive(pid));
}

// The rows and bars are widgets, so this test needs the full application object.
QTEST_MAIN(RunStatusBarTest)
#include "tst_runstatusbar.moc"
