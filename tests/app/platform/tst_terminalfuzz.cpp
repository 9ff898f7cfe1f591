// The terminal against hostile program output: the streams that once crashed or hung it,
// each with the screen it gives now, and thousands of seeded random and mutated streams
// of escape sequences, broken UTF-8 and resizes. Whatever comes, the terminal stays
// within its grid, gives back its text and recovers with a reset. Under the sanitizers
// (make check) every stream also runs free of memory faults.
#include "app/platform/TerminalEmulator.h"
#include "tests/app/platform/TerminalTesting.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace tsn;

namespace {

// Names the stream at hand and ends the program when one takes far longer than any
// stream may (a hang, which would otherwise only time the whole test out).
class HangWatch {
public:
    // The watching thread starts here, before the constructor body ends, and reads the other
    // members at once; the order of the member declarations makes sure they exist by then.
    explicit HangWatch(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { watch(); }) {}
    ~HangWatch()
    {
        {
            // The lock ends with the inner block: watch() needs the mutex to return from its wait,
            // so joining while still holding it would deadlock.
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Restarts the clock, so the limit holds for one stream and not for the whole loop. Seed and
    // start time change under one lock, or watch() could blame the wrong seed.
    void begin(quint32 seed)
    {
        const std::lock_guard lock(m_mutex);
        m_seed = seed;
        m_started = std::chrono::steady_clock::now();
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            // Waiting releases the mutex, which lets begin() in. Looking once a second means a
            // hang is reported up to about a second after the limit.
            m_wake.wait_for(lock, std::chrono::seconds(1));
            // m_done is asked again because the destructor may have ended the wait. An early
            // wake-up does no harm, since the elapsed time decides.
            if (!m_done && std::chrono::steady_clock::now() - m_started > m_limit) {
                std::fprintf(stderr, "FAIL: stream of seed %u still runs after %lld s\n", m_seed,
                             static_cast<long long>(m_limit.count()));
                // The hung stream occupies the test's own thread, which cannot be made to return
                // from outside, so the whole process ends. The seed printed before is enough to
                // build the same stream again.
                std::abort();
            }
        }
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    quint32 m_seed = 0;
    // Set at construction as well, since the thread may look at it before the first begin().
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    // Must stay the last member: members are initialised in the order of declaration, and the
    // thread uses all those above.
    std::thread m_thread;
};

// Builds streams from the pieces a program may write and the ones it should not.
class StreamMaker {
public:
    // Everything random in a test run comes from this one generator, the caller's sizes and chunks
    // included. One draw added or moved therefore changes all that follows for the same seed.
    explicit StreamMaker(quint32 seed) : m_random(seed) {}

    QByteArray stream()
    {
        QByteArray out;
        // The upper bound is excluded here as in every bounded() call: 1 to 119 pieces.
        const int pieces = int(m_random.bounded(1, 120));
        for (int i = 0; i < pieces; ++i)
            out += piece();
        const int mutations = int(m_random.bounded(0, 8));
        // A mutation may cut the stream down to nothing, and mutate() needs at least one byte to
        // pick from.
        for (int i = 0; i < mutations && !out.isEmpty(); ++i)
            mutate(out);
        return out;
    }

    int bounded(int low, int high) { return int(m_random.bounded(low, high)); }
    // bounded(0, 100) gives 0 to 99, so 25 is true for the 25 values 0 to 24.
    bool chance(int percent) { return bounded(0, 100) < percent; }

private:
    QByteArray piece()
    {
        // Fourteen equally likely values. Three of them lead to csi(), and known() gets the one
        // left over, 13.
        switch (bounded(0, 14)) {
        case 0: return text();
        case 1: return utf8();
        case 2: return brokenUtf8();
        case 3: return QByteArray(1, char(bounded(0, 0x20)));
        case 4: return QByteArray(1, char(bounded(0x80, 0xA0))); // a bare C1 byte
        case 5: { // a C1 control as UTF-8
            QByteArray c1("\xc2");
            return c1 + char(bounded(0x80, 0xA0));
        }
        case 6:
        case 7:
        case 8: return csi();
        case 9: return "\x1b[" + number() + "b"; // REP
        // A full or a soft reset in the middle of a stream, so that later pieces meet freshly
        // reset state. The literal is split because "\x1bc" would be read as one longer hex
        // escape.
        case 10: return chance(50) ? QByteArray("\x1b" "c") : QByteArray("\x1b[!p");
        case 11: return string();
        case 12: return escape();
        default: return known();
        }
    }

    QByteArray text()
    {
        QByteArray out;
        for (int i = bounded(1, 40); i > 0; --i)
            out += char(bounded(0x20, 0x7F));
        return out;
    }

    QByteArray utf8()
    {
        static const char *const characters[] = {
            "\xc3\xa4", "\xc3\x9f", "\xe6\x97\xa5", "\xef\xbc\xa1", "\xf0\x9f\x98\x80", "\xf0\x9f\x9a\x80",
            "\xcc\x81", "\xe2\x80\x8d", "\xe2\x80\x8b", "\xef\xbb\xbf", "\xe2\x94\x80", "\xd7\x90",
            "\xe0\xb8\x81\xe0\xb8\xb1",
            "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xe1\x84\x80\xe1\x85\xa1", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",
        };
        QByteArray out;
        // The start value is drawn once, giving 1 to 29 entries; each is picked anew, so
        // characters of different kinds come to stand side by side.
        for (int i = bounded(1, 30); i > 0; --i)
            out += characters[bounded(0, int(std::size(characters)))];
        return out;
    }

    QByteArray brokenUtf8()
    {
        static const char *const broken[] = {"\xc2", "\xe6\x97", "\xf0\x9f\x98", "\x80", "\xbf", "\xc0\xaf",
                                             "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80",
                                             "\xfe", "\xff"};
        // Nothing is added behind the fragment, so the decoder meets whatever the next piece
        // begins with, be it text, an escape or another fragment.
        return broken[bounded(0, int(std::size(broken)))];
    }

    // A parameter as text, from harmless to absurd: left out, zero, small, about the size of a
    // screen, any 32-bit value (up to 4294967295, too large for an int), or one digit repeated 10
    // to 399 times. Beyond 20 digits the last kind no longer fits 64 bits either.
    QByteArray number()
    {
        switch (bounded(0, 6)) {
        case 0: return {};
        case 1: return "0";
        case 2: return QByteArray::number(bounded(1, 10));
        case 3: return QByteArray::number(bounded(1, 300));
        case 4: return QByteArray::number(m_random.generate());
        default: return QByteArray(bounded(10, 400), char('0' + bounded(1, 10)));
        }
    }

    QByteArray csi()
    {
        static const char finals[] = "@ABCDEFGHIJKLMPSTXZ`abcdefghlmnpqrstuxz{|}~";
        QByteArray out("\x1b[");
        if (chance(25))
            out += "<=>?"[bounded(0, 4)];
        // One sequence in ten carries 17 to 199 parameters, above the 16 that the rows of
        // knownFaults_data() name as libvterm's limit; the others have 0 to 7.
        const int count = chance(10) ? bounded(17, 200) : bounded(0, 8);
        for (int i = 0; i < count; ++i) {
            // The separator is drawn for each parameter, so sub-parameters and plain ones mix
            // within one sequence, as in "1;2:3;4".
            if (i > 0)
                out += chance(15) ? ':' : ';';
            out += number();
        }
        if (chance(15))
            out += char(bounded(0x20, 0x30));
        if (chance(3))
            out += char(bounded(0x20, 0x40)); // out of place
        // sizeof counts the closing zero byte, hence the minus one. One time in ten the final byte
        // is any from 0x40 to 0x7E, known to the terminal or not.
        out += chance(90) ? finals[bounded(0, int(sizeof finals - 1))] : char(bounded(0x40, 0x7F));
        return out;
    }

    QByteArray string()
    {
        // "\xc2\x9d" stands apart from "2;" because a hex escape takes in every hex digit that
        // follows, and would swallow the 2.
        static const char *const starts[] = {"\x1b]0;", "\x1b]8;;", "\x1b]52;c;", "\x1bP$q", "\x1bP1;2|", "\x1bP+q",
                                             "\x1b_G", "\x1bX", "\x1b^", "\xc2\x9d" "2;", "\xc2\x90$q"};
        // Not every end closes the string properly. With the empty one it stays open, and the
        // pieces after it count as its content until something ends it.
        static const char *const ends[] = {"\x07", "\x1b\\", "\xc2\x9c", "", "\x1b[m", "\x18"};
        QByteArray out = starts[bounded(0, int(std::size(starts)))];
        // One body in ten is 1000 to 19999 bytes long, which in randomStreams() spreads it over
        // several writes, as a chunk has at most 511 bytes.
        out += chance(10) ? QByteArray(bounded(1000, 20000), 'x') : text();
        if (chance(20))
            out += utf8();
        return out + ends[bounded(0, int(std::size(ends)))];
    }

    QByteArray escape()
    {
        QByteArray out("\x1b");
        for (int i = bounded(0, 3); i > 0; --i)
            out += char(bounded(0x20, 0x30));
        // The last byte may again be one from 0x20 to 0x2F, which leaves the sequence unfinished,
        // so that it takes bytes from the next piece.
        return out + char(bounded(0x20, 0x80));
    }

    // What programs write: screens, regions, modes, margins, line sizes, charsets.
    QByteArray known()
    {
        // Some literals are split, such as "\x1b" "7": joined, the digit or letter would become
        // part of the hex escape.
        static const char *const sequences[] = {
            "\x1b[?1049h", "\x1b[?1049l", "\x1b[?47h", "\x1b[?1047l", "\x1b[?1000h", "\x1b[?1003h", "\x1b[?1006h",
            "\x1b[?1000l", "\x1b[?2004h", "\x1b[?25l", "\x1b[?25h", "\x1b[?7l", "\x1b[?7h", "\x1b[?6h", "\x1b[?6l",
            "\x1b[?69h", "\x1b[5;20s", "\x1b[?69l", "\x1b[3;10r", "\x1b[r", "\x1b[4h", "\x1b[4l", "\x1b#3", "\x1b#4",
            "\x1b#6", "\x1b#8", "\x1b(0lqqk\x1b(B", "\x0e" "abc\x0f", "\x1b" "7", "\x1b" "8", "\x1b[s", "\x1b[u",
            "\x1b[6n", "\x1b[c", "\x1b[>c", "\x1b[?1049$p", "\x1bP$qm\x1b\\", "\x1b[2J", "\x1b[3J", "\x1b[H",
            "\x1b[999;999H", "\x1b[1;1H\x1b[2K", "\r\n", "\t", "\x1bM", "\x1b" "D", "\x1b[38;2;1;2;3;48;5;200m",
            "\x1b[0m", "\x1b[1;3;4;7;9m", "\x1b[5 q",
        };
        return sequences[bounded(0, int(std::size(sequences)))];
    }

    // Changes one place of `bytes`, which must not be empty: the position is drawn below its size
    // and then read.
    void mutate(QByteArray &bytes)
    {
        const qsizetype at = qsizetype(m_random.bounded(quint32(bytes.size())));
        switch (bounded(0, 5)) {
        // Flips a single bit. Bit 6 turns ESC (0x1B) into "[" (0x5B), for instance, and the
        // sequence behind it into plain text.
        case 0: bytes[at] = char(bytes.at(at) ^ char(1 << bounded(0, 8))); break;
        case 1: bytes.insert(at, char(bounded(0, 256))); break;
        case 2: bytes.remove(at, bounded(1, 16)); break;
        // Doubles up to 63 bytes on the spot; mid() and the remove() above stop at the end of the
        // data by themselves.
        case 3: bytes.insert(at, bytes.mid(at, bounded(1, 64))); break;
        default: bytes.truncate(at); break;
        }
    }

    QRandomGenerator m_random;
};

QStringList firstRows(const TerminalEmulator &terminal, int count)
{
    QStringList rows;
    // Counted from the top of the screen, not of the scrollback, so lines that scrolled away do
    // not appear in the expected rows.
    for (int row = 0; row < count; ++row)
        rows.append(terminal.lineText(terminal.screenTop() + row, 0, terminal.columns()));
    return rows;
}

void feed(TerminalEmulator &terminal, const QByteArray &bytes)
{
    // The length is passed along because streams may contain zero bytes.
    terminal.write(bytes.constData(), size_t(bytes.size()));
}

// The terminal holds together: a grid of its size, a cursor on it, a buffer of as many
// lines as it says, and every cell readable.
void checkIntegrity(const TerminalEmulator &terminal, int rows, int columns)
{
    // The terminal raises a narrower width to its minimum, so a test that asks for one column is
    // held against that minimum.
    columns = std::max(columns, TerminalEmulator::minimumColumns);
    QCOMPARE(terminal.rows(), rows);
    QCOMPARE(terminal.columns(), columns);
    QVERIFY(terminal.cursor().row >= 0 && terminal.cursor().row < rows);
    QVERIFY(terminal.cursor().col >= 0 && terminal.cursor().col < columns);
    // Lines are joined by line feeds, one fewer than there are lines. A screen of 24 rows with 3
    // lines of scrollback must give 26 line feeds, 27 lines.
    const qsizetype lines = terminal.activeBufferText().count('\n') + 1;
    QCOMPARE(lines, qsizetype(rows + (terminal.isAlternateScreen() ? 0 : terminal.scrollbackSize())));
    // Reaches up to three lines into the scrollback, so that cells stored there are read too,
    // without going through all of it for each stream.
    for (qint64 line = std::max(terminal.firstLine(), terminal.screenTop() - 3); line < terminal.screenTop() + rows;
         ++line) {
        for (int column = 0; column < columns; ++column) {
            const VTermScreenCell cell = terminal.cell(line, column);
            QVERIFY(cell.width >= 0 && cell.width <= 2);
            (void)TerminalEmulator::cellText(cell);
        }
    }
}

} // namespace

// Each test builds its own terminal, so they don't depend on each other's order. The two
// known-fault tests run once for each row of their _data() slot; the random ones loop over seeds
// and name the failing or hanging one.
class TerminalFuzzTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownFaults_data();
    void knownFaults();
    void knownResizeFaults_data();
    void knownResizeFaults();
    void resetEndsEveryMode();
    void statusRequestsAnsweredInOrder();
    void randomStreams();
    void randomStreamsOnScreen();
};

void TerminalFuzzTest::knownFaults_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("rows");

    const QString replacement(QChar(0xFFFD));
    // The reset wipes what the cut-off \xc2 left. The lone \x91 after it shows as a replacement
    // character, and the erase hits the empty cell behind it.
    QTest::newRow("C1 character after a reset crashed libvterm")
        << 20 << QByteArray("\xc2\x1b" "c\x91\x1b[X") << QStringList{replacement, QString()};
    // Here the two bytes belong together as one control character, which prints nothing, so the
    // row stays empty.
    QTest::newRow("C1 character before an erase crashed libvterm")
        << 20 << QByteArray("\xc2\x91\x1b[X") << QStringList{QString(), QString()};
    QTest::newRow("REP before any character hung the window")
        << 20 << QByteArray("\x1b[b" "danach") << QStringList{QStringLiteral("danach"), QString()};
    // Twenty more, one row's worth of repetitions, wrapping as printed ones do.
    const QString face = QStringLiteral("\U0001F600");
    // Twenty columns: M and nine faces fill 19, and the last column is too narrow for a tenth. Ten
    // fill the second row and two are left: 21 in all, the printed one and twenty repetitions.
    QTest::newRow("REP of a wide character wrote past the row")
        << 20 << QByteArray("M\xf0\x9f\x98\x80\x1b[655b")
        << QStringList{u'M' + face.repeated(9), face.repeated(10), face.repeated(2), QString()};
    // Sixteen times 1 and then 31. Only the text is compared, not the colour it gets.
    QTest::newRow("SGR with 17 parameters wrote past libvterm's array")
        << 20 << QByteArray("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mrot")
        << QStringList{QStringLiteral("rot"), QString()};
    QTest::newRow("sub-parameters beyond 16 wrote past libvterm's array")
        << 20 << QByteArray("\x1b[38:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1mok")
        << QStringList{QStringLiteral("ok"), QString()};
    // Neither the request nor its unknown setting may leave a trace on the screen, so a and b
    // stand side by side.
    QTest::newRow("status request for an unknown setting crashed libvterm")
        << 20 << QByteArray("a\x1bP$q!M4~bFI,(Z\x1b\\b") << QStringList{QStringLiteral("ab"), QString()};
    QTest::newRow("wide character in a one-column terminal crashed libvterm")
        << 1 << QByteArray("\xef\xbc\xa1") << QStringList{QStringLiteral("\uFF21"), QString()};
}

void TerminalFuzzTest::knownFaults()
{
    QFETCH(int, columns);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, rows);
    TerminalEmulator terminal(24, columns);
    feed(terminal, output);
    checkIntegrity(terminal, 24, columns);
    QCOMPARE(firstRows(terminal, int(rows.size())), rows);
}

void TerminalFuzzTest::statusRequestsAnsweredInOrder()
{
    // The filter answers a request libvterm would answer wrongly; the program gets every
    // answer in the order of its requests.
    TerminalEmulator terminal(24, 80);
    QByteArray answers;
    terminal.setOutput([&answers](const char *bytes, size_t length) { answers.append(bytes, qsizetype(length)); });
    feed(terminal, QByteArray("\x1b[1m\x1bP$qm\x1b\\\x1bP$qx\x1b\\\x1b[6n"));
    // Bold is on, so the first request yields 1m; x is no known setting and gets the refusal 0$r;
    // the cursor is still at 1;1, as nothing was printed.
    QCOMPARE(answers, QByteArray("\x1bP1$r1m\x1b\\\x1bP0$r\x1b\\\x1b[1;1R"));
}

void TerminalFuzzTest::knownResizeFaults_data()
{
    QTest::addColumn<QSize>("size"); // columns × rows
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QSize>>("resizes");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("rows");

    // The cursor has to stay on the top row when the screen shrinks: "oben" is written there, and
    // the inserted line then pushes it to the second row.
    QTest::newRow("shrinking with the cursor above the text put it off the screen")
        << QSize(20, 10) << QByteArray("\x1b[10Hunten\x1b[H") << QList<QSize>{QSize(20, 5)}
        << QByteArray("oben\x1b[K\x1b[L\x1b[2@")
        << QStringList{QString(), QStringLiteral("oben"), QString(), QString(), QString()};
    // Saved at row 10, column 15, restored into 10 × 5: the position is drawn in to the last row
    // and column. The a fills that cell, b wraps and scrolls the screen by one, so a ends up in
    // the fourth row.
    QTest::newRow("cursor saved on a larger screen was restored off it")
        << QSize(20, 10) << QByteArray("\x1b[10;15H\x1b" "7") << QList<QSize>{QSize(10, 5)}
        << QByteArray("\x1b" "8abc")
        << QStringList{QString(), QString(), QString(), QStringLiteral("         a"), QStringLiteral("bc")};
    QTest::newRow("scrolling region below a shrunk screen scrolled out of bounds")
        << QSize(48, 11) << QByteArray("\x1b[3r") << QList<QSize>{QSize(72, 1)} << QByteArray("\x1b[Tok")
        << QStringList{QStringLiteral("ok")};
    // The face covers columns 9 and 10, and a width of 9 cuts it in half. The line feeds have
    // moved its row into the scrollback, and growing to 10 rows brings it back, without the half
    // character.
    QTest::newRow("wide character cut by a narrower screen came back from the scrollback")
        << QSize(20, 3) << QByteArray("xxxxxxxx\xf0\x9f\x98\x80\r\n\r\n\r\n\r\n")
        << QList<QSize>{QSize(9, 3), QSize(9, 10)}
        << QByteArray() << QStringList{QStringLiteral("xxxxxxxx"), QString()};
    // Both rows are empty in any case; what tells is the cursor check in checkIntegrity(), where
    // column 18 would lie outside the 16.
    QTest::newRow("reset after a shrink left the cursor where a larger screen had it")
        << QSize(20, 10) << QByteArray("\x1b[1;18H\x1b" "7") << QList<QSize>{QSize(16, 2)} << QByteArray("\x1b" "c")
        << QStringList{QString(), QString()};
}

void TerminalFuzzTest::knownResizeFaults()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, before);
    QFETCH(QList<QSize>, resizes);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, rows);
    // QSize holds columns as width and rows as height, while the terminal takes rows first.
    TerminalEmulator terminal(size.height(), size.width());
    feed(terminal, before);
    for (const QSize &resized : std::as_const(resizes))
        terminal.resize(resized.height(), resized.width());
    feed(terminal, after);
    checkIntegrity(terminal, resizes.last().height(), resizes.last().width());
    QCOMPARE(firstRows(terminal, int(rows.size())), rows);
}

void TerminalFuzzTest::resetEndsEveryMode()
{
    TerminalEmulator terminal(10, 30);
    feed(terminal, "vorher\x1b[?1049h\x1b[?1003h\x1b[?1006h\x1b[?25l\x1b[?5h\x1b[4 q\x1b[31mvoll");
    // Makes sure the alternate screen was really entered; otherwise its absence after the reset
    // would prove nothing.
    QVERIFY(terminal.isAlternateScreen());
    feed(terminal, "\x1b" "cneu");
    QVERIFY(!terminal.isAlternateScreen());
    QCOMPARE(terminal.mouseMode(), int(VTERM_PROP_MOUSE_NONE));
    QVERIFY(terminal.isCursorVisible());
    QVERIFY(!terminal.isReverseVideo());
    QCOMPARE(terminal.cursorShape(), int(VTERM_PROP_CURSORSHAPE_BLOCK));
    // "neu" alone in the first row shows that the cursor went home and that "vorher" was erased
    // from the normal screen.
    QCOMPARE(firstRows(terminal, 1), QStringList{QStringLiteral("neu")});
    const VTermScreenCell first = terminal.cell(terminal.screenTop(), 0);
    QVERIFY(VTERM_COLOR_IS_DEFAULT_FG(&first.fg));
    // No report of mouse movement and no bracketed paste after the reset.
    QByteArray typed;
    // Connected after the reset, so `typed` holds nothing but what the next two calls send.
    terminal.setOutput([&typed](const char *bytes, size_t length) { typed.append(bytes, qsizetype(length)); });
    terminal.reportMouseMove(3, 3, {});
    terminal.sendPaste(QStringLiteral("x"));
    QCOMPARE(typed, QByteArray("x"));
}

void TerminalFuzzTest::randomStreams()
{
    HangWatch watch(std::chrono::seconds(60));
    for (quint32 seed = 1; seed <= 4000; ++seed) {
        watch.begin(seed);
        StreamMaker maker(seed);
        // Drawn before stream(), from the same generator; to replay a seed, keep this order.
        int rows = maker.bounded(1, 60);
        int columns = maker.bounded(1, 200);
        TerminalEmulator terminal(rows, columns);
        terminal.setOutput([](const char *, size_t) {});
        const QByteArray stream = maker.stream();
        for (qsizetype at = 0; at < stream.size();) {
            // Chunks of 1 to 511 bytes split characters and sequences between two writes, and the
            // resize below may fall right into such a gap.
            const qsizetype chunk = std::min<qsizetype>(maker.bounded(1, 512), stream.size() - at);
            terminal.write(stream.constData() + at, size_t(chunk));
            at += chunk;
            if (maker.chance(10)) {
                rows = maker.bounded(1, 60);
                columns = maker.bounded(1, 200);
                terminal.resize(rows, columns);
            }
        }
        checkIntegrity(terminal, rows, columns);
        // A failed check in checkIntegrity() returns from that function alone, so the loop has to
        // ask for itself, and adds the seed to the message.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("seed %1").arg(seed)));
        // However the stream ended, a reset brings the terminal back.
        feed(terminal, "\x1b" "cok");
        // The stream may have ended inside a string, a sequence or a character, in any mode; the
        // reset must be recognised all the same and "ok" land in the first row.
        if (firstRows(terminal, 1) != QStringList{QStringLiteral("ok")} || terminal.isAlternateScreen())
            QFAIL(qPrintable(QStringLiteral("seed %1: no recovery").arg(seed)));
    }
}

void TerminalFuzzTest::randomStreamsOnScreen()
{
    // The view paints what the streams leave: odd cells, colours and attributes.
    HangWatch watch(std::chrono::seconds(60));
    // One view takes all 150 streams without a reset in between, so a picture may also depend on
    // the seeds before it.
    test::FedTerminal view;
    view.resize(300, 200);
    // Apart from the seeds 1 to 4000 of randomStreams().
    for (quint32 seed = 100001; seed <= 100150; ++seed) {
        watch.begin(seed);
        StreamMaker maker(seed);
        view.feed(maker.stream());
        if (maker.chance(20))
            view.resize(maker.bounded(20, 600), maker.bounded(20, 400));
        // grab() paints at once, without waiting for the event loop, so the painting falls within
        // the time measured for this seed.
        const QImage picture = view.grab().toImage();
        QVERIFY(!picture.isNull());
    }
}

// The view is a widget and needs the QApplication that this macro creates.
QTEST_MAIN(TerminalFuzzTest)
#include "tst_terminalfuzz.moc"
