/*
 * Checks the sheet that shows a run's log: its text and scrolling, the header and footer for each
 * state of a run, and what its buttons do. Most runs are listed as external and given their state
 * by hand, so no process is needed and changes reach the sheet directly from the model. The
 * presenter tests go through the center instead: setting the open log's id makes the presenter
 * open a sheet, and closing the sheet or dismissing its run clears the id again.
 */
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunStatusRow.h"
#include "app/runs/RunLogPresenter.h"
#include "app/runs/RunLogView.h"
#include "core/UserDefaults.h"
#include "tests/app/runs/RunStates.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QSignalSpy>

using namespace tsn;

namespace {
// Expected both as the result of logText() and as the placeholder of the sheet's text field.
const QString startHint = QStringLiteral("Starte… (Ausgabe erscheint, sobald der Prozess schreibt)");

// Each log line is one block, however many rows it wraps to, so blocks can stand for lines here.
QString firstLine(const QPlainTextEdit *edit) { return edit->document()->firstBlock().text(); }
QString lastLine(const QPlainTextEdit *edit) { return edit->document()->lastBlock().text(); }
// Also true when there is nothing to scroll, so a caller has to check first that the maximum is
// above 0.
bool atBottom(const QPlainTextEdit *edit)
{
    return edit->verticalScrollBar()->value() == edit->verticalScrollBar()->maximum();
}
} // namespace

class RunLogViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void logText_data();
    void logText();
    void longLogKeepsTheLastLinesAndFollowsThem();
    void headerAndFooterShowTheOutcome_data();
    void headerAndFooterShowTheOutcome();
    void failedOperationSaysWhy();
    void footerButtons_data();
    void footerButtons();
    void presenterFollowsTheRunCenter();

private:
    // A lane run, or with `tool` a run of the command-line tool.
    LaneRunModel *addRun(bool running, std::optional<int> exitCode, bool tool = false);

    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<RunCenter> m_center;
    std::unique_ptr<QMainWindow> m_window;
};

// The window is on screen before a test begins, because the sheets are its children and some tests
// wait for them to be exposed.
void RunLogViewTest::init()
{
    m_defaults = UserDefaults::inMemory();
    m_center = std::make_unique<RunCenter>(*m_defaults);
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(900, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void RunLogViewTest::cleanup()
{
    // The window goes first: it deletes the sheets still parented to it, which were built on the
    // center and its runs. The defaults stay until the next init() replaces them, when no center
    // refers to them any more.
    m_window.reset();
    m_center.reset();
}

// Lists the run with addExternal() even when it is a fastlane run, so that the center does not
// start it, and then sets its state by hand. Without an exit code the run is unfinished; together
// with `running` false that makes a stopped run, which has no outcome.
LaneRunModel *RunLogViewTest::addRun(bool running, std::optional<int> exitCode, bool tool)
{
    LaneRunModel *run = m_center->addExternal(
        tool ? LaneRunModel::external(QStringLiteral("Lane upload_metadata"))
             : LaneRunModel::fastlane(QStringLiteral("Lane upload_metadata"),
                                      {QStringLiteral("upload_metadata"), QStringLiteral("--force")}, QDir::tempPath()));
    LaneRunProgress progress;
    progress.finished = exitCode.has_value();
    progress.exitCode = exitCode;
    test::setState(*run, running, progress);
    return run;
}

void RunLogViewTest::logText_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::newRow("running without output") << true << QStringList() << startHint;
    QTest::newRow("ended without output") << false << QStringList() << QString();
    // The empty line in the middle must survive as a line of its own.
    QTest::newRow("lines") << true << QStringList{"eins", "", "drei"} << "eins\n\ndrei";
}

void RunLogViewTest::logText()
{
    QFETCH(bool, running);
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    LaneRunModel *run = addRun(running, running ? std::nullopt : std::optional(0));
    for (const QString &line : lines)
        run->appendLogLine(line);
    // logText() returns the hint as text, whereas the field below keeps it as a placeholder, so
    // its own text stays empty.
    QCOMPARE(RunLogView::logText(*run), text);

    // The sheet shows the lines as they are; the start hint in the secondary colour.
    RunLogView sheet(*m_center, *run, m_window.get());
    QCOMPARE(sheet.logEdit()->toPlainText(), lines.join(QLatin1Char('\n')));
    QCOMPARE(sheet.logEdit()->placeholderText(), running ? startHint : QString());
    QCOMPARE(sheet.logEdit()->palette().color(QPalette::PlaceholderText), Colors::secondaryLabel(&sheet));
    QCOMPARE(sheet.logEdit()->palette().color(QPalette::Text), Colors::label(&sheet));
    // Read-only, yet the mouse can still select text for copying.
    QVERIFY(sheet.logEdit()->isReadOnly());
    QVERIFY(sheet.logEdit()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

void RunLogViewTest::longLogKeepsTheLastLinesAndFollowsThem()
{
    LaneRunModel *run = addRun(true, std::nullopt);
    test::appendLines(*run, 450);
    // Not deleted by the test: the window owns the sheet and takes it along in cleanup().
    auto *sheet = new RunLogView(*m_center, *run, m_window.get());
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QPlainTextEdit *log = sheet->logEdit();
    QCOMPARE(log->blockCount(), 400);
    // Of 450 lines the last 400 remain, so the first shown is 450 - 400 + 1 = 51.
    QCOMPARE(firstLine(log), QStringLiteral("Zeile 51"));
    QCOMPARE(lastLine(log), QStringLiteral("Zeile 450"));
    // Makes the checks of the bottom meaningful: the log really has to scroll.
    QVERIFY(log->verticalScrollBar()->maximum() > 0);
    QTRY_VERIFY(atBottom(log)); // opens at the newest lines

    // New lines arrive at the bottom, the oldest leave, the view stays at the bottom.
    for (int i = 451; i <= 455; ++i)
        run->appendLogLine(QStringLiteral("Zeile %1").arg(i));
    QCOMPARE(log->blockCount(), 400);
    // Five more lines push out five: 455 - 400 + 1 = 56.
    QCOMPARE(firstLine(log), QStringLiteral("Zeile 56"));
    QCOMPARE(lastLine(log), QStringLiteral("Zeile 455"));
    QCOMPARE(log->toPlainText(), run->progress().recentLines.join(QLatin1Char('\n')));
    // Checked without waiting: the view has followed by the time appendLogLine() returns.
    QVERIFY(atBottom(log));
    // A narrower sheet wraps more lines; the log still ends at the newest.
    sheet->resize(640, 460);
    QTRY_VERIFY(atBottom(log));
    // Looks up the line drawn just above the lower edge, so the newest line is really in view and
    // not merely the scroll bar at its maximum.
    QCOMPARE(log->cursorForPosition(QPoint(20, log->viewport()->height() - 12)).block().text(),
             QStringLiteral("Zeile 455"));

    // A reader who scrolled up keeps the place and the selection while lines arrive.
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum() / 2);
    // Block numbers start at 0 and the first line is 56, so block 200 holds "Zeile 256".
    QTextCursor cursor(log->document()->findBlockByNumber(200));
    cursor.select(QTextCursor::LineUnderCursor);
    log->setTextCursor(cursor);
    const QString selected = log->textCursor().selectedText();
    QCOMPARE(selected, QStringLiteral("Zeile 256"));
    // This drops "Zeile 56" at the top, which moves the selected line from block 200 to block 199.
    // The selection has to stay with its text, not with its number.
    run->appendLogLine(QStringLiteral("Zeile 456"));
    QCOMPARE(lastLine(log), QStringLiteral("Zeile 456"));
    QVERIFY(!atBottom(log));
    QCOMPARE(log->textCursor().selectedText(), selected);

    // A log that is not a continuation (here: a new, shorter one) is shown anew.
    LaneRunProgress restarted = run->progress();
    // Shares no line with what is shown, so nothing can be kept and appended to.
    restarted.recentLines = {QStringLiteral("neu")};
    run->setProgress(restarted);
    QCOMPARE(log->toPlainText(), QStringLiteral("neu"));
}

void RunLogViewTest::headerAndFooterShowTheOutcome_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("exitCode"); // -1: none
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QString>("outcome"); // empty: none shown
    QTest::addColumn<QString>("endButton");
    QTest::addColumn<bool>("tool"); // a run of the command-line tool
    QTest::newRow("running") << true << -1 << "bolt.horizontal.circle.fill" << false << "" << "Abbrechen" << false;
    // Neither running nor ended with a code: the icon is that of a running run, but there is no
    // outcome and nothing left to cancel.
    QTest::newRow("stopped") << false << -1 << "bolt.horizontal.circle.fill" << false << "" << "Schließen" << false;
    QTest::newRow("ended") << false << 0 << "checkmark.seal.fill" << false << "Fertig" << "Schließen" << false;
    QTest::newRow("failed") << false << 65 << "xmark.octagon.fill" << true << "Fehlgeschlagen (Code 65)"
                            << "Schließen" << false;
    // The one state with an outcome text although the run has not ended, since the sheet can only
    // be closed here.
    QTest::newRow("tool run going on") << true << -1 << "bolt.horizontal.circle.fill" << false
                                       << "Läuft im Kommandozeilen-Tool weiter" << "Schließen" << true;
}

void RunLogViewTest::headerAndFooterShowTheOutcome()
{
    QFETCH(bool, running);
    QFETCH(int, exitCode);
    QFETCH(QString, icon);
    QFETCH(bool, red);
    QFETCH(QString, outcome);
    QFETCH(QString, endButton);
    QFETCH(bool, tool);
    LaneRunModel *run = addRun(running, exitCode >= 0 ? std::optional(exitCode) : std::nullopt, tool);
    RunLogView sheet(*m_center, *run, m_window.get());
    // Whether the end button stops the run. A running run of the tool is only closed, so its
    // button is treated like that of an ended run.
    const bool stops = running && !tool;

    QCOMPARE(sheet.windowModality(), Qt::WindowModal);
    QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Lane upload_metadata"));
    // The command is compared only for the fastlane run, which was created with arguments.
    if (!tool)
        QCOMPARE(sheet.commandLabel()->text(), QStringLiteral("fastlane upload_metadata --force"));
    QCOMPARE(sheet.commandLabel()->font(), Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced));
    QCOMPARE(sheet.stateIcon()->symbol().name(), icon);
    QCOMPARE(sheet.stateIcon()->colour(), red ? Colors::red() : Colors::accent(&sheet));
    // The sheet is never shown in this test, so isVisible() would be false throughout;
    // isVisibleTo() tells whether the part would appear along with the sheet.
    QCOMPARE(sheet.spinner()->isVisibleTo(&sheet), running);
    QVERIFY(!sheet.summaryLabel()->isVisibleTo(&sheet)); // no summary yet
    QVERIFY(!sheet.progressBar()->isVisibleTo(&sheet));

    QCOMPARE(sheet.outcomeLabel()->isVisibleTo(&sheet), !outcome.isEmpty());
    if (!outcome.isEmpty()) {
        QCOMPARE(sheet.outcomeLabel()->text(), outcome);
        // The tool is asked about first, because its running run has an outcome but no exit code;
        // after that the icon depends on failure.
        QCOMPARE(sheet.outcomeLabel()->symbol().name(), tool ? QStringLiteral("terminal")
                                                        : red ? QStringLiteral("xmark.octagon.fill")
                                                              : QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(sheet.outcomeLabel()->colour(), tool  ? Colors::secondaryLabel(&sheet)
                                                 : red ? Colors::red()
                                                       : Colors::accent(&sheet));
    }
    // A run that the sheet cannot stop has no button that merely closes it beside "Schließen".
    QCOMPARE(sheet.backgroundButton()->text(), QStringLiteral("Im Hintergrund weiter"));
    QCOMPARE(sheet.backgroundButton()->isVisibleTo(&sheet), !(running && tool));
    QCOMPARE(sheet.endButton()->text(), endButton);
    // Return presses the default button, so a button that stops a run must not be the default.
    QCOMPARE(sheet.endButton()->isDefault(), !stops);
    // Red only for the button that stops a run.
    QCOMPARE(sheet.endButton()->palette().color(QPalette::Active, QPalette::ButtonText) == Colors::red(), stops);

    // The summary and the bar follow the run while it runs.
    if (running) {
        // The sheet already exists, so these checks depend on it following the model's changes.
        run->setManualProgress(0.4, QStringLiteral("Lade Texte …"));
        QVERIFY(sheet.summaryLabel()->isVisibleTo(&sheet));
        QCOMPARE(sheet.summaryLabel()->text(), QStringLiteral("Lade Texte …"));
        QVERIFY(sheet.progressBar()->isVisibleTo(&sheet));
        QCOMPARE(sheet.progressBar()->fraction(), 0.4);
        QVERIFY(sheet.progressBar()->maximumWidth() <= RunLogView::maximumBarWidth);
        // Ends the run under the open sheet. In both running rows the outcome becomes the failure
        // and the button reads "Schließen", whether it said "Abbrechen" before or not.
        test::endRun(*run, 3);
        QVERIFY(!sheet.progressBar()->isVisibleTo(&sheet));
        QVERIFY(!sheet.spinner()->isVisibleTo(&sheet));
        QCOMPARE(sheet.outcomeLabel()->text(), QStringLiteral("Fehlgeschlagen (Code 3)"));
        QCOMPARE(sheet.endButton()->text(), QStringLiteral("Schließen"));
    }
}

// Regression: a failed transfer kept its "Lade nach App Store Connect …" under
// "Fehlgeschlagen (Code 1)", a code of its own that says nothing of the server's answer.
void RunLogViewTest::failedOperationSaysWhy()
{
    const QString error = QStringLiteral("App Store Connect antwortet nicht (Zeitüberschreitung).");
    // An operation runs a function in place of a process; the value of its future is the exit
    // code, here 1 for a failure.
    LaneRunModel *run = m_center->start(LaneRunModel::operation(
        QStringLiteral("Nach ASC: Atlas"), QStringLiteral("App Store Connect · Screenshots hochladen"),
        [error](LaneRunModel &started) {
            started.setManualProgress(0.0, QStringLiteral("Lade nach App Store Connect …"));
            // Without a fraction, but with a text: the last text set before the failure is what
            // the outcome gives as its reason.
            started.setManualProgress(std::nullopt, error);
            return QtFuture::makeReadyFuture(1);
        }));
    QTRY_VERIFY(run->progress().finished);
    RunLogView sheet(*m_center, *run, m_window.get());
    // The reason takes the place of "(Code 1)".
    QCOMPARE(sheet.outcomeLabel()->text(), "Fehlgeschlagen: " + error);
    QVERIFY(!sheet.summaryLabel()->isVisibleTo(&sheet)); // said once, in the outcome
    QCOMPARE(RunStatusRow::statusText(*run), "Fehlgeschlagen: " + error);
}

void RunLogViewTest::footerButtons_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("action"); // "background", "end", "return", "escape"
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<bool>("tool"); // a run of the command-line tool
    QTest::newRow("background while running") << true << "background" << false << false;
    QTest::newRow("cancel") << true << "end" << true << false;
    // Return has no effect here, as the button that stops the run is not the default.
    QTest::newRow("return does not cancel") << true << "return" << false << false;
    QTest::newRow("close") << false << "end" << true << false;
    QTest::newRow("return closes") << false << "return" << true << false;
    // Escape only closes the sheet; the ended run stays in the list, unlike with "Schließen".
    QTest::newRow("escape") << false << "escape" << false << false;
    // The same button that would cancel a fastlane run leaves this one listed and running.
    QTest::newRow("close while the tool runs") << true << "end" << false << true;
    QTest::newRow("return while the tool runs") << true << "return" << false << true;
    QTest::newRow("close after the tool ended") << false << "end" << true << true;
}

void RunLogViewTest::footerButtons()
{
    QFETCH(bool, running);
    QFETCH(QString, action);
    QFETCH(bool, dismissed);
    QFETCH(bool, tool);
    LaneRunModel *run = addRun(running, running ? std::nullopt : std::optional(0), tool);
    // Created before the id is set, so the sheet opens through the change of the id.
    RunLogPresenter presenter(*m_center, m_window.get());
    m_center->setOpenLogRunID(run->id());
    RunLogView *sheet = presenter.sheet();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QSignalSpy finished(sheet, &QDialog::finished);

    if (action == QLatin1String("background"))
        QTest::mouseClick(sheet->backgroundButton(), Qt::LeftButton);
    else if (action == QLatin1String("end"))
        QTest::mouseClick(sheet->endButton(), Qt::LeftButton);
    else
        QTest::keyClick(sheet, action == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape);

    // Only Return on a running fastlane run leaves the sheet open; every other row closes it. For
    // example, "return while the tool runs" closes because `tool` is true.
    const bool closes = action != QLatin1String("return") || !running || tool;
    QCOMPARE(finished.count(), closes ? 1 : 0);
    // The sheet is used after it has closed, so it must not be deleted before control is back in
    // the event loop.
    QCOMPARE(sheet->isVisible(), !closes);
    QCOMPARE(m_center->runs().contains(run), !dismissed);
    QCOMPARE(m_center->openLogRunID().isNull(), closes);
    // The presenter lets go of the sheet at once, even though the widget itself still exists.
    QCOMPARE(presenter.sheet() == nullptr, closes);
    // A dismissed run may be on its way to deletion, so its state is read only when it stayed in
    // the list.
    if (!dismissed)
        QCOMPARE(run->isRunning(), running); // the run goes on in the bar
}

void RunLogViewTest::presenterFollowsTheRunCenter()
{
    LaneRunModel *first = addRun(true, std::nullopt);
    LaneRunModel *second = addRun(false, 0);
    RunLogPresenter presenter(*m_center, m_window.get());
    QVERIFY(!presenter.sheet());

    // An id of no listed run opens nothing.
    m_center->setOpenLogRunID(QUuid::createUuid());
    QVERIFY(!presenter.sheet());

    m_center->setOpenLogRunID(first->id());
    // A QPointer, because the presenter's sheets are deleted during the test and it turns null
    // when that happens.
    QPointer<RunLogView> sheet = presenter.sheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->run(), first);
    QCOMPARE(sheet->parentWidget(), m_window.get());
    QVERIFY(sheet->isVisible());

    // Another run's log replaces the sheet.
    m_center->setOpenLogRunID(second->id());
    // The old sheet is hidden as soon as the id changes; its deletion may come later.
    QVERIFY(!sheet->isVisible());
    QVERIFY(presenter.sheet());
    QCOMPARE(presenter.sheet()->run(), second);
    // Closing a sheet normally clears the id. Here the first sheet closes because of the new id,
    // which must not be cleared along with it.
    QCOMPARE(m_center->openLogRunID(), second->id());

    // The run leaves the list: its sheet closes with it.
    sheet = presenter.sheet();
    // Watches the second sheet from before the dismissal, to show that it finishes exactly once
    // although both the run and the id go away.
    QSignalSpy finished(sheet.data(), &QDialog::finished);
    m_center->dismiss(second);
    QVERIFY(!presenter.sheet());
    QCOMPARE(finished.count(), 1);
    QVERIFY(m_center->openLogRunID().isNull());
    QTRY_VERIFY(!sheet); // deleted, with no late signal of the run reaching it
}

// The sheets are widgets and need a QApplication, so the variant without a GUI used for
// RunCenter's test will not do.
QTEST_MAIN(RunLogViewTest)
#include "tst_runlogview.moc"
