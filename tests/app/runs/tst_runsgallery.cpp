// The run views rendered offscreen and saved under <build>/gallery for a look: the run
// status bar with a running, a finished and a failed run (and scrolling with more), and
// the log sheet of a real fastlane run of the stub with more than 400 lines.
#include "app/kit/PlaceholderPane.h"
#include "app/kit/SymbolLabel.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunLogView.h"
#include "app/runs/RunStatusBar.h"
#include "app/runs/RunStatusRow.h"
#include "core/UserDefaults.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/app/runs/RunStates.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace tsn;
using namespace tsn::test;

class RunsGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void statusBar_data();
    void statusBar();
    void logSheet();

private:
    void addThreeRuns();

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<RunCenter> m_center;
};

void RunsGalleryTest::initTestCase() { prependToPath(stubsDir()); }

void RunsGalleryTest::init()
{
    m_defaults = UserDefaults::inMemory();
    m_center = std::make_unique<RunCenter>(*m_defaults);
}

void RunsGalleryTest::addThreeRuns()
{
    LaneRunModel *running = m_center->addExternal(LaneRunModel::fastlane(
        QStringLiteral("Lane screenshots"), {QStringLiteral("screenshots")}, m_dir.path()));
    LaneRunProgress progress;
    progress.doneLanguages = {QStringLiteral("de-DE"), QStringLiteral("en-US")};
    progress.activeLanguages = {QStringLiteral("fr-FR")};
    progress.manualFraction = 0.66;
    setState(*running, true, progress);

    LaneRunModel *finished = m_center->addExternal(LaneRunModel::shell(
        QStringLiteral("Skript: bump_build.sh"), QStringLiteral("scripts/bump_build.sh"), m_dir.path()));
    endRun(*finished, 0);
    LaneRunModel *failed = m_center->addExternal(LaneRunModel::fastlane(
        QStringLiteral("Lane build"), {QStringLiteral("build")}, m_dir.path()));
    endRun(*failed, 65);
}

void RunsGalleryTest::statusBar_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("scrolling");
    QTest::addColumn<bool>("toolDied"); // the tool's run ended without writing its end
    QTest::newRow("runs-status-bar") << false << false << false;
    QTest::newRow("runs-status-bar-dark") << true << false << false;
    QTest::newRow("runs-status-bar-scrolling") << false << true << false;
    QTest::newRow("runs-status-bar-tool-died") << false << true << true;
}

void RunsGalleryTest::statusBar()
{
    QFETCH(bool, dark);
    QFETCH(bool, scrolling);
    QFETCH(bool, toolDied);
    addThreeRuns();
    if (scrolling) {
        LaneRunModel *tool =
            m_center->addExternal(LaneRunModel::external(QStringLiteral("Demo · Screenshots iPhone 6,9\"")));
        if (toolDied) {
            LaneRunProgress progress;
            progress.manualSummary = QStringLiteral("Slot 1/2 · 2/2 Sprachen");
            progress.finished = true;
            setState(*tool, false, progress);
        }
    }

    Backdrop window(dark);
    window.column()->setContentsMargins(0, 0, 0, 0);
    window.column()->setSpacing(0);
    window.column()->addWidget(new PlaceholderPane("hammer", QStringLiteral("Automation"), {}), 1);
    auto *bar = new RunStatusBar(*m_center, 3, &window);
    window.column()->addWidget(bar);
    window.resize(900, scrolling ? 520 : 480);
    const QImage shot = shoot(&window, QString::fromLatin1(QTest::currentDataTag()));
    TSN_VERIFY_LAYOUT(&window);

    QCOMPARE(bar->isScrolling(), scrolling);
    QCOMPARE(bar->width(), window.width());
    QCOMPARE(bar->geometry().bottom(), window.height() - 1);
    // The divider along the top of the bar stands out from the bar's own surface.
    const QPoint top = bar->geometry().topLeft() + QPoint(bar->width() / 2, 0);
    QVERIFY(std::abs(pixelAt(shot, top).lightness() - pixelAt(shot, top + QPoint(0, 4)).lightness()) >= 10);
    // Every row's control sits at the trailing edge, inside the padding.
    for (RunStatusRow *row : bar->rows()) {
        QWidget *control = row->controlButton();
        const QRect placed(control->mapTo(&window, QPoint()), control->size());
        QVERIFY(placed.right() <= window.width() - 10);
        QVERIFY(placed.left() > window.width() / 2);
    }
}

void RunsGalleryTest::logSheet()
{
    // A real run of the stub: its build lines overflow the log.
    LaneRunModel *run = m_center->start(
        LaneRunModel::fastlane(QStringLiteral("Lane build"), {QStringLiteral("build")}, m_dir.path(),
                               {{QStringLiteral("TSN_STUB_FASTLANE_STEPS"), QStringLiteral("420")}}));
    QTRY_VERIFY(run->progress().finished);
    QCOMPARE(run->progress().recentLines.size(), LaneRunProgress::maxRecentLines);
    // Shown as it looked while running.
    LaneRunProgress progress = run->progress();
    progress.finished = false;
    progress.exitCode.reset();
    progress.buildSteps = 300;
    progress.expectedBuildSteps = 422;
    progress.manualFraction.reset();
    setState(*run, true, progress);

    Backdrop window(false);
    window.resize(1000, 700);
    window.show();
    auto *sheet = new RunLogView(*m_center, *run, &window);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(sheet->size(), QSize(760, 560));
    QCOMPARE(sheet->logEdit()->blockCount(), 400);
    shoot(sheet, QStringLiteral("runs-log-sheet"));
    TSN_VERIFY_LAYOUT(sheet);

    endRun(*run, 65);
    sheet->resize(640, 460);
    // The outcome gets the room it asks for once the footer has been laid out again.
    QTRY_COMPARE(sheet->outcomeLabel()->width(), sheet->outcomeLabel()->sizeHint().width());
    shoot(sheet, QStringLiteral("runs-log-sheet-failed"));
    TSN_VERIFY_LAYOUT(sheet);
    QCOMPARE(sheet->minimumSize(), QSize(640, 460));
    QCOMPARE(sheet->maximumHeight(), 720);
}

QTEST_MAIN(RunsGalleryTest)
#include "tst_runsgallery.moc"
