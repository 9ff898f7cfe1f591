// What the terminal's input filter hands libvterm for a program's output: text as whole,
// valid UTF-8, the controls and sequences a terminal acts on with bounded parameters,
// repetitions and resets done by the filter, and nothing of the strings it has no use for.
#include "app/platform/TerminalInputFilter.h"

#include <QTest>

using namespace tsn;

namespace {

// Records what the filter hands on, a reset as "<RIS>", an answer to the program as
// "<answer …>", and where each write ended.
class RecordingSink : public TerminalInputFilter::Sink {
public:
    // QByteArray(bytes, length) copies, so the record stays right even when the filter reuses its
    // buffer after the call. The explicit length keeps NUL bytes, at which a plain C string would
    // end.
    void write(const char *bytes, size_t length) override
    {
        output.append(bytes, qsizetype(length));
        writes.append(QByteArray(bytes, qsizetype(length)));
    }
    // The marker goes into the same byte array as the text, so a comparison also checks where in
    // the output the reset fell.
    void reset() override { output += "<RIS>"; }
    // Like a reset, an answer is kept in line with the text; the row with two answers between `b`
    // and `c` relies on that order.
    void answer(const char *bytes, size_t length) override
    {
        output += "<answer " + QByteArray(bytes, qsizetype(length)) + ">";
    }

    QByteArray output;
    // One entry per write() call. Resets and answers add none, so this holds only the bytes meant
    // for the emulator.
    QList<QByteArray> writes;
};

// Filter and sink are new on each call, so no unfinished sequence or last character carries over
// between rows. `columns` bounds how often REP may repeat.
QByteArray filtered(const QByteArray &input, int columns = 80)
{
    TerminalInputFilter filter;
    RecordingSink sink;
    filter.write(input.constData(), size_t(input.size()), columns, sink);
    return sink.output;
}

// A count of 0 gives an empty array.
QByteArray times(const QByteArray &piece, int count)
{
    QByteArray result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

// "<first>;<first + 1>;…;<last>"
QByteArray numbers(int first, int last)
{
    // The separator comes before an item, not after it, so numbers(3, 5) is "3;4;5" and a single
    // number has no semicolon.
    QByteArray result;
    for (int i = first; i <= last; ++i)
        result += (i > first ? ";" : "") + QByteArray::number(i);
    return result;
}

// U+FFFD in UTF-8, what the filter puts in the place of bytes that form no character.
const QByteArray replacement("\xef\xbf\xbd");

} // namespace

// One table drives output(), which runs each row both in one write and byte by byte. The two other
// tests look at what the sink has received between writes and at where writes end.
class TerminalInputFilterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void output_data();
    void output();
    void characterCutBetweenWritesWaitsForItsRest();
    void sequencesSpanWrites();
};

// A hex escape in a C++ literal takes in as many hex digits as follow, so literals are split where
// the next character is one: "\x9f" "e" is two characters, "\x9fe" would be one escape.
void TerminalInputFilterTest::output_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Text and its encoding.
    QTest::newRow("text, umlauts, wide characters and emoji pass")
        << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5 \xf0\x9f\x98\x80 e\xcc\x81")
        << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5 \xf0\x9f\x98\x80 e\xcc\x81");
    // 0xC2 announces one more byte, but ESC comes. The lead byte becomes U+FFFD and the escape
    // still starts its sequence instead of being swallowed as the missing byte.
    QTest::newRow("character broken by an escape") << QByteArray("\xc2\x1b[m") << replacement + "\x1b[m";
    // Two of three bytes have come and give one U+FFFD together, not one for each byte.
    QTest::newRow("character broken by a control") << QByteArray("\xe6\x97\x07x") << replacement + "\x07x";
    QTest::newRow("stray continuation byte") << QByteArray("a\x91z") << "a" + replacement + "z";
    // 0xC0 can start no character, and 0xE0 must be followed by 0xA0 or more. No byte here joins
    // with the one before it, so five bytes give five replacements.
    QTest::newRow("overlong encoding") << QByteArray("\xc0\xaf\xe0\x80\xaf") << times(replacement, 5);
    // After 0xED only 0x80 to 0x9F may follow; 0xA0 would lead into the surrogates, so the three
    // bytes are replaced one by one.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << times(replacement, 3);
    // After 0xF4 the next byte may be at most 0x8F, and 0xF8 starts nothing: five bytes, five
    // replacements.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80\xf8") << times(replacement, 5);

    // Controls.
    QTest::newRow("controls a terminal acts on pass")
        << QByteArray("\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f") << QByteArray("\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f");
    // The length 6 is given because the input holds a NUL; without it the array would end after
    // the `a`.
    QTest::newRow("other controls and DEL dropped") << QByteArray("a\x00\x05\x7f\x1c" "b", 6) << QByteArray("ab");
    // 0xC2 0x9B is U+009B, the one-character form of ESC [. It is rewritten, and what follows is
    // read as parameters and a final byte.
    QTest::newRow("C1 control as UTF-8 is its escape form")
        << QByteArray("\xc2\x9b" "31mrot") << QByteArray("\x1b[31mrot");
    QTest::newRow("C1 control without a use dropped") << QByteArray("a\xc2\x91" "b") << QByteArray("ab");
    // A sequence is held back until its final byte, so the CR overtakes it. The digits on both
    // sides of the CR still form one number, 12.
    QTest::newRow("control inside a sequence takes effect first")
        << QByteArray("\x1b[1\r2A") << QByteArray("\r\x1b[12A");
    // The cancelling byte is dropped together with what it cancels, in a control sequence as well
    // as in a command string.
    QTest::newRow("CAN and SUB cancel a sequence") << QByteArray("\x1b[3\x18x\x1b]0;t\x1ay") << QByteArray("xy");

    // Escape sequences.
    QTest::newRow("cursor, keypad, index, line size, charsets pass")
        << QByteArray("\x1b" "7\x1b" "8\x1b=\x1b>\x1b" "D\x1b" "E\x1bH\x1bM\x1b#6\x1b#8\x1b(0\x1b)B")
        << QByteArray("\x1b" "7\x1b" "8\x1b=\x1b>\x1b" "D\x1b" "E\x1bH\x1bM\x1b#6\x1b#8\x1b(0\x1b)B");
    // What is dropped ends exactly at its final byte: the letters a, b, c and d right behind the
    // sequences stay text.
    QTest::newRow("single shifts, 8-bit controls, other charsets dropped")
        << QByteArray("\x1bNa\x1b G\x1b%Gb\x1b(%5c\x1b(Zd") << QByteArray("abcd");
    // The escape alone is lost; the character behind it is kept whole.
    QTest::newRow("escape before a character") << QByteArray("\x1b\xc3\xa4") << QByteArray("\xc3\xa4");

    // Control sequences.
    QTest::newRow("leaders, intermediates and sub-parameters pass")
        << QByteArray("\x1b[?1049h\x1b[>c\x1b[2 q\x1b[38:2::10:20:30m\x1b[;5H")
        << QByteArray("\x1b[?1049h\x1b[>c\x1b[2 q\x1b[38:2::10:20:30m\x1b[;5H");
    // The first number has far more digits than any integer type holds and the second is one more
    // than a 32-bit int can take. Both end at the bound 9999 instead of wrapping round.
    QTest::newRow("huge parameter bounded")
        << QByteArray("\x1b[99999999999999999999999;2147483648H") << QByteArray("\x1b[9999;9999H");
    // For a final byte such as H the surplus is cut off. A second H would be another cursor
    // movement, so splitting is kept for sequences whose parameters act one after the other.
    QTest::newRow("parameters beyond 16 cut") << "\x1b[" + numbers(1, 40) + "H" << "\x1b[" + numbers(1, 16) + "H";
    // 20 parameters go out as 16 and 4, both with the final m.
    QTest::newRow("SGR with 20 parameters split")
        << "\x1b[" + numbers(1, 20) + "m" << "\x1b[" + numbers(1, 16) + "m\x1b[" + numbers(17, 20) + "m";
    // 13 single parameters and the 5 of 38;2;10;20;30 make 18, more than 16. The cut therefore
    // falls before the 38: 13 parameters go first, then the colour and the 4.
    QTest::newRow("SGR split keeps a colour whole")
        << "\x1b[" + times("1;", 13) + "38;2;10;20;30;4m" << "\x1b[" + times("1;", 12) + "1m\x1b[38;2;10;20;30;4m";
    // 38 with 20 sub-parameters is 21 values that belong together and fit into no sequence. The
    // group is left out, while the parameters before and after it still go out, each side as its
    // own sequence.
    QTest::newRow("SGR group longer than 16 dropped")
        << "\x1b[1;38" + times(":1", 20) + ";" + numbers(3, 8) + "m" << "\x1b[1m\x1b[" + numbers(3, 8) + "m";
    // The `?` has to be repeated in the second sequence, or 1017 to 1020 would set modes of
    // another kind.
    QTest::newRow("modes split") << "\x1b[?" + numbers(1001, 1020) + "h"
                                 << "\x1b[?" + numbers(1001, 1016) + "h\x1b[?" + numbers(1017, 1020) + "h";
    // In order: a leader behind a digit, a digit behind an intermediate, a character outside
    // ASCII, and 72 parameters. All are swallowed up to their final byte, so no remains such as
    // `mb` show up as text.
    QTest::newRow("malformed sequences dropped")
        << QByteArray("\x1b[1?h\x1b[1 5Ha\x1b[\xc3\xa4mb\x1b[1;" + times("2;", 70) + "mc") << QByteArray("abc");

    // Repetition.
    QTest::newRow("REP repeats the last character") << QByteArray("ab\x1b[3b") << QByteArray("abbbb");
    // A missing count and a count of 0 both mean 1. The whole two-byte character is repeated, so
    // one `ä` and two repetitions give three.
    QTest::newRow("REP without a count repeats once") << QByteArray("\xc3\xa4\x1b[b\x1b[0b")
                                                      << QByteArray("\xc3\xa4\xc3\xa4\xc3\xa4");
    // With nothing printed yet there is nothing to repeat, and the sequence is not handed on
    // either.
    QTest::newRow("REP before any character") << QByteArray("\x1b[b\x1b[99b") << QByteArray();
    // 655 is cut to the 80 columns given to write(), and the original makes 81. The bound counts
    // characters, even though this one is two cells wide.
    QTest::newRow("REP at most one row") << QByteArray("\xf0\x9f\x98\x80\x1b[655b")
                                         << times("\xf0\x9f\x98\x80", 81);
    // The escape first turns 0xC2 into U+FFFD, which then counts as the last character: one and
    // two repetitions.
    QTest::newRow("REP of a broken character repeats U+FFFD") << QByteArray("\xc2\x1b[2b") << times(replacement, 3);

    // Reset.
    QTest::newRow("RIS goes to the sink, REP after it has nothing")
        << QByteArray("ab\x1b" "cd\x1b" "c\x1b[5b") << QByteArray("ab<RIS>d<RIS>");
    // The broken character is settled before the reset, and 0x91 behind it counts as a stray byte,
    // not as the continuation of 0xC2.
    QTest::newRow("RIS inside a broken character")
        << QByteArray("\xc2\x1b" "c\x91\x1b[X") << replacement + "<RIS>" + replacement + "\x1b[X";

    // Strings.
    QTest::newRow("titles and other commands dropped")
        << QByteArray("\x1b]0;Titel\x07" "a\x1b]8;;https://x\x1b\\b\x1b]52;c;QUJD\xc2\x9c" "c") << QByteArray("abc");
    // Neither the start nor the end of so long a string leaks out as text; output resumes behind
    // its BEL.
    QTest::newRow("long command dropped whole") << "\x1b]2;" + times("x", 200000) + "\x07" "a" << QByteArray("a");
    // BEL ends a command begun with ESC ], but here it is part of the string, so QUJD must not
    // appear. The strings begun with ESC X and ESC ^ vanish in the same way.
    QTest::newRow("APC ends only at ST") << QByteArray("\x1b_Gf=100;\x07QUJD\x1b\\a\x1bXs\x1b\\b\x1b^p\x1b\\c")
                                         << QByteArray("abc");
    // These five requests are passed on byte for byte, with their terminator, so that the emulator
    // can answer them.
    QTest::newRow("status requests libvterm answers pass")
        << QByteArray("\x1bP$qm\x1b\\\x1bP$qr\x1b\\\x1bP$qs\x1b\\\x1bP$q q\x1b\\\x1bP$q\"q\x1b\\")
        << QByteArray("\x1bP$qm\x1b\\\x1bP$qr\x1b\\\x1bP$qs\x1b\\\x1bP$q q\x1b\\\x1bP$q\"q\x1b\\");
    // libvterm's own answer to these read the request's length as a string.
    QTest::newRow("other status request answered as invalid, in order")
        << QByteArray("a\x1bP$q!M4~bFI,(Z\x1b\\b\x1bP$qmm\x1b\\\x1bP$q\x1b\\c")
        << QByteArray("a<answer \x1bP0$r\x1b\\>b<answer \x1bP0$r\x1b\\><answer \x1bP0$r\x1b\\>c");
    // A request this long gets no answer, unlike the short unknown ones above; it is dropped as
    // the other device control strings are.
    QTest::newRow("long or other device control strings dropped")
        << "\x1bP$q" + times("m", 40) + "\x1b\\a\x1bP1;1|17/ab\x1b\\b\x1bP+q544e\x1b\\c" << QByteArray("abc");
    // The ESC could have begun the terminator, but another byte follows. The unfinished string is
    // given up, and the same ESC opens the next sequence, which is kept.
    QTest::newRow("string cut off by another escape")
        << QByteArray("\x1bP$qm\x1b[1mx\x1b]0;t\x1b[2my") << QByteArray("\x1b[1mx\x1b[2my");
}

void TerminalInputFilterTest::output()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(filtered(input), expected);
    // Byte by byte, the same comes out.
    TerminalInputFilter filter;
    // The second pass starts with a new filter and sink, or the output of both passes would add
    // up.
    RecordingSink sink;
    // `byte` is a loop variable that is gone after the call, so the filter has to copy what it
    // holds back. Every place at which a sequence or character can be cut is met this way.
    for (const char byte : std::as_const(input))
        filter.write(&byte, 1, 80, sink);
    QCOMPARE(sink.output, expected);
}

void TerminalInputFilterTest::characterCutBetweenWritesWaitsForItsRest()
{
    const QByteArray text("a\xf0\x9f\x98\x80" "b");
    // The text has 6 bytes, so cut runs from 1 to 5: 1 and 5 fall between characters, 2 to 4
    // inside the emoji.
    for (qsizetype cut = 1; cut < text.size(); ++cut) {
        TerminalInputFilter filter;
        RecordingSink sink;
        filter.write(text.constData(), size_t(cut), 80, sink);
        filter.write(text.constData() + cut, size_t(text.size() - cut), 80, sink);
        QCOMPARE(sink.output, text);
        // Joined output would hide a character handed on in two halves. fromUtf8() turns broken
        // bytes into U+FFFD, so only a write that is valid by itself survives the way to QString
        // and back.
        for (const QByteArray &write : std::as_const(sink.writes))
            QVERIFY2(QString::fromUtf8(write).toUtf8() == write, write.toHex().constData());
    }
}

void TerminalInputFilterTest::sequencesSpanWrites()
{
    // A sequence reaches the sink whole, once its last byte has come.
    TerminalInputFilter filter;
    // Both cuts fall inside a number: 3 and 8 make 38, 1 and 96 make 196. The digits read so far
    // must therefore outlast the end of a write.
    RecordingSink sink;
    filter.write("x\x1b[3", 4, 80, sink);
    QCOMPARE(sink.output, QByteArray("x"));
    filter.write("8;5;1", 5, 80, sink);
    QCOMPARE(sink.output, QByteArray("x"));
    filter.write("96my", 4, 80, sink);
    QCOMPARE(sink.output, QByteArray("x\x1b[38;5;196my"));
    // The sequence and the text behind it arrive in a single write; none of the earlier pieces was
    // handed on by itself.
    QCOMPARE(sink.writes.last(), QByteArray("\x1b[38;5;196my"));
}

// No application object is created: the filter is called directly and needs neither events nor
// fonts.
QTEST_APPLESS_MAIN(TerminalInputFilterTest)
#include "tst_terminalinputfilter.moc"
