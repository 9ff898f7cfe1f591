// The terminal view with real children in real pseudo-terminals: shell commands and the
// stand-in full-screen program tests/stubs/terminal-probe, which records what it reads.
#include "app/platform/PtyProcess.h"
#include "app/platform/TerminalView.h"
#include "tests/app/platform/TerminalTesting.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

using namespace tsn;

namespace {

// Milliseconds, and only an upper bound: the waits end as soon as their condition holds.
constexpr int timeout = 10000;

#ifdef Q_OS_MACOS
// On macOS Qt reports the Control key as MetaModifier and the Command key as ControlModifier, so
// the key a terminal calls control has another name there.
constexpr Qt::KeyboardModifier terminalControl = Qt::MetaModifier;
#else
constexpr Qt::KeyboardModifier terminalControl = Qt::ControlModifier;
#endif

// Without an `environment` the child gets the one of the application. The command goes through sh
// -c, so tests can use traps, loops and background jobs.
void startShell(TerminalView &view, const QString &command, const QString &folder = QDir::tempPath(),
                const std::optional<QProcessEnvironment> &environment = std::nullopt)
{
    view.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, environment, folder);
}

// What the view's child printed, as one text.
QString screenText(const TerminalView &view) { return QString::fromUtf8(view.activeBufferText()); }

// Runs the probe with `options` in `view` and waits until it is ready; its record is
// `record`.
bool startProbe(TerminalView &view, const QStringList &options, const QString &record)
{
    // The record's path is the last argument, behind the options.
    view.start(test::stubsDir() + QStringLiteral("/terminal-probe"), QStringList(options) << record, std::nullopt,
               QDir::tempPath());
    // Input and mode checks of the callers only make sense once the probe runs. False after the
    // timeout, which is why callers wrap the call in QVERIFY.
    return QTest::qWaitFor([&] { return view.activeBufferText().contains("bereit"); }, timeout);
}

QByteArray readRecord(const QString &record)
{
    // A record that cannot be opened reads as empty, so polling may begin before the probe has
    // created it.
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True once `pid` is no child of ours any more: reaped, so no zombie of it is left. Asks
// without reaping it itself.
bool isReaped(qint64 pid)
{
    // For a running child or a zombie waitid() returns 0, so only the error ECHILD counts as
    // reaped. WNOHANG keeps the call from blocking, and WNOWAIT leaves a zombie for the view's own
    // code to collect; otherwise the check would bring about what it checks.
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

} // namespace

// Every test has its own view and child. They share only the temporary folder, and most wait for
// processFinished before they look at the exit code, the record or the final text.
class TerminalViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void exitStatus_data();
    void exitStatus();
    void launchFailures_data();
    void launchFailures();
    void environmentAndWorkingFolder_data();
    void environmentAndWorkingFolder();
    void outputReachesTheBuffer();
    void flagsFollowTheProgram();
    void wheelReports_data();
    void wheelReports();
    void typedInput_data();
    void typedInput();
    void cursorPositionAndDeviceAttributesAreAnswered();
    void resizeReachesTheChild();
    void largeInputIsWrittenWhole();
    void endIsReportedWhileAGrandchildHoldsTheTerminal();
    void terminateEndsTheWholeGroup_data();
    void terminateEndsTheWholeGroup();

private:
    // Lives as long as the test object and takes the records, the copy and the plain file with it
    // when it is destroyed.
    QTemporaryDir m_dir;
    QString m_record;
};

void TerminalViewTest::initTestCase()
{
    // The exit code travels as std::optional<int> through QVariant, in the table's column and in
    // the arguments the spy records.
    qRegisterMetaType<std::optional<int>>();
    QVERIFY(m_dir.isValid());
}

// Runs before every row, so each row has a file of its own: the row "up" uses record-up. Without
// rows there is no tag and the name ends after the hyphen.
void TerminalViewTest::init() { m_record = m_dir.filePath(QStringLiteral("record-%1").arg(QTest::currentDataTag())); }

void TerminalViewTest::exitStatus_data()
{
    // The printf octal escapes \303\274 are the two bytes of `ü`; the backslashes are doubled so
    // that the shell still sees them.
    QTest::addColumn<QString>("command");
    QTest::addColumn<std::optional<int>>("exitCode");
    QTest::newRow("exit 0") << "printf 'tsch\\303\\274ss'; exit 0" << std::optional<int>(0);
    QTest::newRow("exit 3") << "printf 'tsch\\303\\274ss'; exit 3" << std::optional<int>(3);
    // $$ is the shell's own process ID. A child ended by a signal has no exit code, hence the
    // empty optional, which differs from every number.
    QTest::newRow("killed") << "printf 'tsch\\303\\274ss'; kill -KILL $$" << std::optional<int>();
    QTest::newRow("terminated by itself") << "printf 'tsch\\303\\274ss'; kill -TERM $$" << std::optional<int>();
}

void TerminalViewTest::exitStatus()
{
    QFETCH(QString, command);
    QFETCH(std::optional<int>, exitCode);
    TerminalView view;
    QSignalSpy finished(&view, &TerminalView::processFinished);
    QString textAtTheEnd;
    // Takes the text inside the signal, not after the wait: output still read after the signal
    // would otherwise make the test pass too.
    connect(&view, &TerminalView::processFinished, this, [&] { textAtTheEnd = screenText(view); });
    startShell(view, command);
    QVERIFY(view.isRunning());
    QVERIFY(finished.wait(timeout));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<std::optional<int>>(), exitCode);
    QVERIFY(!view.isRunning());
    // What the child wrote came before its end.
    QVERIFY2(textAtTheEnd.startsWith(QStringLiteral("tschüss")), qPrintable(textAtTheEnd));
    // processId() still names the child after its end, so the test can ask whether a zombie was
    // left.
    QVERIFY(isReaped(view.processId()));
    // Leaves time for a second report, for instance one for the closed terminal after the one for
    // the ended child.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
}

void TerminalViewTest::launchFailures_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing program") << "/nicht/da" << false
                                     << "Konnte /nicht/da nicht starten: Programm nicht gefunden.";
    // Only the path is put together here; launchFailures() creates the file itself before it
    // starts anything.
    const QString notAProgram = m_dir.filePath(QStringLiteral("kein-programm"));
    QTest::newRow("file that may not be run") << notAProgram << false
                                              << "Konnte " + notAProgram + " nicht starten: keine Berechtigung.";
    // The message goes on with the folder's path, so only its beginning is given and compared.
    QTest::newRow("missing working folder") << "/bin/sh" << true
                                            << "Konnte /bin/sh nicht starten: Der Arbeitsordner ";
}

void TerminalViewTest::launchFailures()
{
    QFETCH(QString, executable);
    QFETCH(bool, missingFolder);
    QFETCH(QString, message);
    // Created empty and without the right to execute, which is what the second row needs; for the
    // others it does no harm.
    QFile plain(m_dir.filePath(QStringLiteral("kein-programm")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    TerminalView view;
    QSignalSpy finished(&view, &TerminalView::processFinished);
    const QString folder = missingFolder ? m_dir.filePath(QStringLiteral("fehlt")) : m_dir.path();
    view.start(executable, {QStringLiteral("-c"), QStringLiteral("echo nie")}, std::nullopt, folder);
    QVERIFY(finished.wait(timeout));
    // A failed launch is reported like an end, through the signal and with a code of its own, so
    // callers need no second path for it.
    QCOMPARE(finished.first().first().value<std::optional<int>>(), std::optional<int>(PtyProcess::launchFailureCode));
    // Wrapping puts a line feed into the message at a place that depends on the path's length and
    // the width; taking them out makes it one text again.
    const QString shown = screenText(view).remove(QLatin1Char('\n')); // long lines wrap
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    // `echo nie` would have printed this, so its absence shows that no shell ran in some other
    // folder instead.
    QVERIFY(!shown.contains(QStringLiteral("nie")));
}

void TerminalViewTest::environmentAndWorkingFolder_data()
{
    QTest::addColumn<bool>("given");
    // The fields are TERM, COLORTERM, LANG, TSN_TERMINAL_PROBE, TSN_EIGEN and COLUMNS. The last is
    // empty in both rows: a fixed width of 12 would contradict the real size of the terminal.
    QTest::addColumn<QString>("expected");
    // The test's own environment has LC_ALL=C.UTF-8 and no LANG.
    QTest::newRow("the application's") << false << "xterm-256color|truecolor|C.UTF-8|geerbt||";
    // A given environment replaces the application's, so `geerbt` is missing. TERM is set by the
    // view even over the `dumb` passed in.
    QTest::newRow("a given one") << true << "xterm-256color|truecolor|de_DE.UTF-8||eigen|";
}

void TerminalViewTest::environmentAndWorkingFolder()
{
    QFETCH(bool, given);
    QFETCH(QString, expected);
    // These change the test's own process, from which the first row's child inherits.
    qputenv("TSN_TERMINAL_PROBE", "geerbt");
    qputenv("COLUMNS", "12");
    qunsetenv("LANG");
    std::optional<QProcessEnvironment> environment;
    if (given) {
        environment = QProcessEnvironment();
        environment->insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment->insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        environment->insert(QStringLiteral("TSN_EIGEN"), QStringLiteral("eigen"));
        environment->insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    }
    TerminalView view;
    QSignalSpy finished(&view, &TerminalView::processFinished);
    startShell(view,
               QStringLiteral("printf '%s|%s|%s|%s|%s|%s\\n' \"$TERM\" \"$COLORTERM\" \"$LANG\" "
                              "\"$TSN_TERMINAL_PROBE\" \"$TSN_EIGEN\" \"$COLUMNS\"; pwd"),
               m_dir.path(), environment);
    // Taken back right after the start, so later tests do not inherit them. The expected `geerbt`
    // also means that the environment is read during start(), not later.
    qunsetenv("TSN_TERMINAL_PROBE");
    qunsetenv("COLUMNS");
    QVERIFY(finished.wait(timeout));
    const QStringList lines = screenText(view).split(QLatin1Char('\n'));
    QCOMPARE(lines.at(0), expected);
    // The temporary folder may lie behind a symbolic link, which pwd in the child reports
    // resolved.
    QCOMPARE(lines.at(1), QDir(m_dir.path()).canonicalPath());
}

void TerminalViewTest::outputReachesTheBuffer()
{
    TerminalView view;
    QVERIFY(test::showTerminal(view));
    QSignalSpy finished(&view, &TerminalView::processFinished);
    // `read line` stops the shell after the coloured line, so the cells can be checked before 300
    // more lines push that line off the screen.
    startShell(view, QStringLiteral("printf '\\033[31mrot\\033[0m \\033[1mgr\\303\\274n\\033[0m\\n'; "
                                    "read line; seq 1 300"));
    QTRY_COMPARE_WITH_TIMEOUT(test::bufferLines(view).first(), QByteArray("rot gr\xc3\xbcn"), timeout);
    QCOMPARE(view.cellAt(0, 0).foreground, QColor(224, 0, 0));
    QVERIFY(!view.cellAt(0, 0).bold);
    // "rot " fills columns 0 to 3, so `grün` starts at 4 and its `ü` is one cell, number 6,
    // although it came as two bytes.
    QCOMPARE(view.cellAt(4, 0).text, QStringLiteral("g"));
    QCOMPARE(view.cellAt(6, 0).text, QStringLiteral("ü"));
    QVERIFY(view.cellAt(6, 0).bold);
    QCOMPARE(view.cellAt(6, 0).foreground, view.palette().color(QPalette::Text));

    // Lines that leave the screen go into the scrollback.
    view.insertNewline();
    QVERIFY(finished.wait(timeout));
    const QList<QByteArray> lines = test::bufferLines(view);
    QCOMPARE(lines.first(), QByteArray("rot gr\xc3\xbcn"));
    QCOMPARE(lines.at(lines.size() - 2), QByteArray("300"));
    // The screen holds rows - 1 numbers and the cursor's empty line. With 24 rows these are 278 to
    // 300, and 300 - 24 + 2 = 278 is the top one.
    QCOMPARE(lines.at(lines.size() - view.rows()), QByteArray::number(300 - view.rows() + 2));
}

void TerminalViewTest::flagsFollowTheProgram()
{
    TerminalView view;
    QVERIFY(test::showTerminal(view));
    QSignalSpy finished(&view, &TerminalView::processFinished);
    // By the time the probe reports ready, the screen and mouse flags have to be set, as they are
    // checked without further waiting.
    QVERIFY(startProbe(view, {QStringLiteral("--alternate"), QStringLiteral("--mouse")}, m_record));
    QVERIFY(view.isAlternateScreen());
    QCOMPARE(view.mouseMode(), TerminalView::MouseMode::Click);
    QCOMPARE(test::bufferLines(view).size(), view.rows());
    // `q` ends the probe; the flags are looked at again only after its end.
    view.sendText(QStringLiteral("q"));
    QVERIFY(finished.wait(timeout));
    QVERIFY(!view.isAlternateScreen());
    QCOMPARE(view.mouseMode(), TerminalView::MouseMode::Off);
    QVERIFY(screenText(view).contains(QStringLiteral("fertig")));
}

void TerminalViewTest::wheelReports_data()
{
    QTest::addColumn<bool>("reporting");
    QTest::addColumn<int>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("report");
    // The first number is 64 for up and 65 for down; shift adds 4, meta 8 and control 16. Column
    // and row count from 1, so the cell 9, 4 becomes 10;5.
    QTest::newRow("up") << true << 4 << Qt::KeyboardModifiers() << QByteArray("\x1b[<64;10;5M");
    QTest::newRow("down") << true << 5 << Qt::KeyboardModifiers() << QByteArray("\x1b[<65;10;5M");
    QTest::newRow("shift") << true << 4 << Qt::KeyboardModifiers(Qt::ShiftModifier) << QByteArray("\x1b[<68;10;5M");
    QTest::newRow("meta") << true << 4 << Qt::KeyboardModifiers(Qt::AltModifier) << QByteArray("\x1b[<72;10;5M");
    QTest::newRow("control") << true << 5 << Qt::KeyboardModifiers(terminalControl) << QByteArray("\x1b[<81;10;5M");
    // 65 + 4 + 8 + 16 = 93.
    QTest::newRow("all three") << true << 5 << (Qt::ShiftModifier | Qt::AltModifier | terminalControl)
                               << QByteArray("\x1b[<93;10;5M");
    QTest::newRow("reporting off sends nothing") << false << 4 << Qt::KeyboardModifiers() << QByteArray();
}

void TerminalViewTest::wheelReports()
{
    QFETCH(bool, reporting);
    QFETCH(int, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, report);
    TerminalView view;
    QVERIFY(test::showTerminal(view));
    QSignalSpy finished(&view, &TerminalView::processFinished);
    QStringList options{QStringLiteral("--alternate")};
    if (reporting)
        options << QStringLiteral("--mouse");
    QVERIFY(startProbe(view, options, m_record));
    // Sent twice, so that a report that is swallowed, merged or repeated shows up in the record.
    view.reportMouseWheel(button, modifiers, 9, 4);
    view.reportMouseWheel(button, modifiers, 9, 4);
    view.sendText(QStringLiteral("q"));
    QVERIFY(finished.wait(timeout));
    // The `q` comes last in the record and marks its end. With reporting off it stands alone,
    // which proves that nothing came before it.
    QCOMPARE(readRecord(m_record), report + report + "q");
}

void TerminalViewTest::typedInput_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text as UTF-8") << "sendText" << QByteArray("gr\xc3\xbc\xc3\x9f" "e");
    // 0xFF occurs in no valid UTF-8, so any detour through QString would change it.
    QTest::newRow("raw bytes") << "sendBytes" << QByteArray("\x01\xff");
    QTest::newRow("insert newline") << "insertNewline" << QByteArray("\r");
    // In the order of the key presses in typedInput(): A, ü, Return, Tab, Backspace as 0x7F, Up,
    // Backtab, F1, control C as 0x03, then x and ä with Alt, which puts an ESC in front.
    QTest::newRow("keys") << "keys" << QByteArray("a\xc3\xbc\r\t\x7f\x1b[A\x1b[Z\x1bOP\x03\x1bx\x1b\xc3\xa4");
    QTest::newRow("input method") << "inputMethod" << QByteArray("\xe6\x97\xa5\xe6\x9c\xac");
    // Both CR LF and a lone LF become one CR, what the Return key sends. The end mark inside the
    // pasted text is missing from the result.
    QTest::newRow("paste") << "paste" << QByteArray("eins\rzwei\r");
    // The end mark inside the text is taken out, so the paste ends only at the one the view adds;
    // otherwise the rest would count as typed.
    QTest::newRow("bracketed paste") << "bracketedPaste" << QByteArray("\x1b[200~eins\rzwei\x1b[201~");
}

void TerminalViewTest::typedInput()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, bytes);
    TerminalView view;
    QVERIFY(test::showTerminal(view));
    QSignalSpy finished(&view, &TerminalView::processFinished);
    QStringList options;
    if (action == QLatin1String("bracketedPaste"))
        options << QStringLiteral("--bracketed");
    QVERIFY(startProbe(view, options, m_record));

    if (action == QLatin1String("sendText")) {
        view.sendText(QStringLiteral("grüße"));
    } else if (action == QLatin1String("sendBytes")) {
        view.sendBytes(QByteArray("\x01\xff"));
    } else if (action == QLatin1String("insertNewline")) {
        view.insertNewline();
    } else if (action == QLatin1String("keys")) {
        QTest::keyClick(&view, Qt::Key_A);
        // keyClick() takes a key or a char, so a letter outside ASCII needs an event that carries
        // its own text.
        QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, QStringLiteral("ü"));
        QApplication::sendEvent(&view, &umlaut);
        QTest::keyClick(&view, Qt::Key_Return);
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_Backspace);
        QTest::keyClick(&view, Qt::Key_Up);
        QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_F1);
        QTest::keyClick(&view, Qt::Key_C, terminalControl);
        QTest::keyClick(&view, Qt::Key_X, Qt::AltModifier);
        QKeyEvent altUmlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::AltModifier, QStringLiteral("ä"));
        QApplication::sendEvent(&view, &altUmlaut);
        QTest::keyClick(&view, Qt::Key_Shift); // a lone modifier types nothing
    } else if (action == QLatin1String("inputMethod")) {
        // Text still being composed must not reach the child; only the commit below does, so `ni`
        // is missing from the expected bytes.
        QInputMethodEvent preedit(QStringLiteral("ni"), {});
        QApplication::sendEvent(&view, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本"));
        QApplication::sendEvent(&view, &commit);
    } else {
        // Serves both paste rows. The bracketed one has no line feed at the end.
        view.pasteText(QStringLiteral("eins\r\nzwei") + QStringLiteral("\x1b[201~")
                       + (action == QLatin1String("paste") ? QStringLiteral("\n") : QString()));
    }
    view.sendText(QStringLiteral("q"));
    QVERIFY(finished.wait(timeout));
    // Comparing the whole record also catches bytes nobody expected, such as one for the lone
    // Shift key.
    QCOMPARE(readRecord(m_record), bytes + "q");
}

void TerminalViewTest::cursorPositionAndDeviceAttributesAreAnswered()
{
    TerminalView view;
    QVERIFY(test::showTerminal(view));
    QSignalSpy finished(&view, &TerminalView::processFinished);
    QVERIFY(startProbe(view, {QStringLiteral("--ask")}, m_record));
    // The answers arrive without anyone typing: "bereit" left the cursor in column 7.
    QTRY_VERIFY_WITH_TIMEOUT(readRecord(m_record).endsWith("c"), timeout);
    // The first answer gives row 1 and column 7, counted from 1, right behind the six letters of
    // "bereit".
    QCOMPARE(readRecord(m_record), QByteArray("\x1b[1;7R\x1b[?1;2c"));
    view.sendText(QStringLiteral("q"));
    QVERIFY(finished.wait(timeout));
}

void TerminalViewTest::resizeReachesTheChild()
{
    TerminalView view;
    QVERIFY(test::showTerminal(view));
    // stty size prints rows and columns as the child's terminal knows them, once at the start and
    // again for each line it reads.
    startShell(view, QStringLiteral("stty size; while read line; do stty size; done"));
    // Asks the view on each call, so the same helper gives the old size before the change and the
    // new one after it.
    const auto sizeLine = [&view]() -> QString {
        return QString::number(view.rows()) + QLatin1Char(' ') + QString::number(view.columns());
    };
    QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(sizeLine()), timeout);

    const int rows = view.rows();
    view.resize(420, 200);
    QTRY_VERIFY(view.rows() < rows);
    // The shell sits in `read line` and prints the size again only after a line has come.
    view.insertNewline();
    QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(sizeLine()), timeout);
    // The loop would go on reading for ever, so the child is ended here.
    view.terminate();
}

void TerminalViewTest::largeInputIsWrittenWhole()
{
    // More than the terminal's input queue holds: the rest waits for the child to read.
    QByteArray input;
    // Stops at the first line that reaches 300000 bytes. The numbers make each line different, so
    // a lost, doubled or swapped piece changes the text.
    for (int i = 0; input.size() < 300000; ++i)
        input += "Zeile " + QByteArray::number(i) + " \xc3\xa4\xc3\xb6\xc3\xbc\n";
    const QString copy = m_dir.filePath(QStringLiteral("kopie"));
    TerminalView view;
    QSignalSpy finished(&view, &TerminalView::processFinished);
    // Raw mode, so that no line limit applies.
    startShell(view, QStringLiteral("stty raw -echo; printf bereit; head -c %1 > '%2'").arg(input.size()).arg(copy));
    // "bereit" is printed after stty, so raw mode is on before the first byte is sent. `head -c`
    // ends by itself after exactly that many bytes; if one were lost, it would wait and the
    // timeout would strike.
    QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("bereit")), timeout);
    view.sendBytes(input);
    QVERIFY(finished.wait(timeout));
    QCOMPARE(finished.first().first().value<std::optional<int>>(), std::optional<int>(0));
    // The exit code only shows that enough bytes came; this compares their content and order.
    QCOMPARE(readRecord(copy), input);
}

void TerminalViewTest::endIsReportedWhileAGrandchildHoldsTheTerminal()
{
    TerminalView view;
    QSignalSpy finished(&view, &TerminalView::processFinished);
    // The grandchild ignores the hangup and keeps the terminal open: no EOF for 20 s.
    startShell(view, QStringLiteral("(trap '' HUP; exec sleep 20) & echo $!; sleep 0.3; exit 4"));
    // 5 seconds are far less than the 20 of the sleep, so the signal cannot have come from the
    // terminal being closed.
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().value<std::optional<int>>(), std::optional<int>(4));
    const qint64 grandchild = screenText(view).split(QLatin1Char('\n')).first().toLongLong();
    QVERIFY(grandchild > 0);
    // Makes sure that the case was really met: the grandchild still lives after the report. It is
    // killed below so that it does not outlast the test.
    QVERIFY(test::isAlive(grandchild));
    ::kill(pid_t(grandchild), SIGKILL);
}

void TerminalViewTest::terminateEndsTheWholeGroup_data()
{
    // The destructor has to do the same work as terminate(), without a view that could still
    // report anything.
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<bool>("ignoresSignals");
    QTest::newRow("terminate()") << false << false;
    QTest::newRow("terminate() with TERM and HUP ignored") << false << true;
    QTest::newRow("destructor with TERM and HUP ignored") << true << true;
}

void TerminalViewTest::terminateEndsTheWholeGroup()
{
    QFETCH(bool, destroy);
    QFETCH(bool, ignoresSignals);
    auto view = std::make_unique<TerminalView>();
    QSignalSpy finished(view.get(), &TerminalView::processFinished);
    // Empty in the first row. Otherwise it goes into both the shell and the subshell, so that
    // neither ends at TERM or HUP and stronger means are needed.
    const QString traps = ignoresSignals ? QStringLiteral("trap '' TERM HUP; ") : QString();
    startShell(*view, traps + QStringLiteral("(") + traps + QStringLiteral("exec sleep 60) & echo \"$!\"; wait; wait"));
    // The printed process ID is also the sign that the background job has been started.
    QTRY_VERIFY_WITH_TIMEOUT(!screenText(*view).trimmed().isEmpty(), timeout);
    // Read before the view is destroyed; afterwards only the number is left to check with.
    const qint64 child = view->processId();
    const qint64 grandchild = screenText(*view).split(QLatin1Char('\n')).first().toLongLong();
    QVERIFY(child > 0 && grandchild > 0);
    QVERIFY(test::isAlive(child) && test::isAlive(grandchild));

    if (destroy)
        view.reset();
    else
        view->terminate();
    if (!ignoresSignals) {
        // The end is reported when the child ends, before the grace period is over.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, PtyProcess::terminateGraceMilliseconds - 500);
        QCOMPARE(finished.first().first().value<std::optional<int>>(), std::optional<int>());
    }
    // Stubborn processes may live through the whole grace period; the 3 seconds on top allow for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(grandchild), PtyProcess::terminateGraceMilliseconds + 3000);
    // Also holds after the destructor, so collecting the child must not depend on the view still
    // existing.
    QTRY_VERIFY_WITH_TIMEOUT(isReaped(child), PtyProcess::terminateGraceMilliseconds + 3000);
    if (!destroy) {
        // In the row with ignored signals this is the first look at the report; in both rows it
        // also rules out a second one.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!view->isRunning());
    }
}

// The macro runs the tests within a QApplication, whose event loop the waits keep turning so that
// output and ends can arrive.
QTEST_MAIN(TerminalViewTest)
#include "tst_terminalview.moc"
