// How a child's output becomes lines, in the application and in the tool.
#include "core/support/LineBuffer.h"

#include <QTest>

using namespace tsn;

// Each row lists the reads as they arrive and the lines they must give, wherever the reads were
// cut.
class LineBufferTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineSplitting_data();
    void lineSplitting();
};

void LineBufferTest::lineSplitting_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("strict"); // a line that is not UTF-8 becomes empty

    const QByteArray mib(LineBuffer::maxLineBytes, 'x');
    QTest::newRow("last line without line feed") << QList<QByteArray>{"a\nb"} << QStringList{"a", "b"} << false;
    // The last line feed ends "y" and does not open another, empty line.
    QTest::newRow("empty line kept, none added at the end")
        << QList<QByteArray>{"x\n\ny\n"} << QStringList{"x", "", "y"} << false;
    QTest::newRow("carriage return stays") << QList<QByteArray>{"12%\r\n", "13%\r\n"} << QStringList{"12%\r", "13%\r"} << false;
    // The two bytes of ü arrive in separate reads, so bytes must be joined before they are
    // decoded.
    QTest::newRow("character split across reads") << QList<QByteArray>{"gr\xC3", "\xBC\xC3\x9F\n"}
                                                  << QStringList{QStringLiteral("grüß")} << false;
    QTest::newRow("invalid byte") << QList<QByteArray>{"\xFF\n"} << QStringList{QStringLiteral("\uFFFD")} << false;
    // The whole line is emptied, its valid "a" included, but it keeps its place in the list.
    QTest::newRow("invalid line, strict") << QList<QByteArray>{"a\xFF\nb\n"} << QStringList{"", "b"} << true;
    QTest::newRow("character split across reads, strict") << QList<QByteArray>{"gr\xC3", "\xBC\n"}
                                                          << QStringList{QStringLiteral("grü")} << true;
    // Reaching the limit does not yet cut: the line feed that follows still ends this line, and no
    // empty one appears.
    QTest::newRow("line of exactly 1 MiB") << QList<QByteArray>{mib, "\n"} << QStringList{QString::fromLatin1(mib)} << false;
    QTest::newRow("longer line cut at 1 MiB")
        << QList<QByteArray>{mib.first(1000), mib.sliced(1000) + "tail", "\n"}
        << QStringList{QString::fromLatin1(mib), QStringLiteral("tail")} << false;
    // The euro sign takes three bytes and only one is left below the limit, so the cut comes
    // before it.
    QTest::newRow("cut never splits a character")
        << QList<QByteArray>{mib.first(LineBuffer::maxLineBytes - 1) + "\xE2\x82\xAC", "\n"}
        << QStringList{QString::fromLatin1(mib.first(LineBuffer::maxLineBytes - 1)), QStringLiteral("€")} << false;
}

void LineBufferTest::lineSplitting()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, lines);
    QFETCH(bool, strict);
    LineBuffer buffer(strict ? LineBuffer::Invalid::Empty : LineBuffer::Invalid::Replaced);
    QStringList got;
    for (const QByteArray &bytes : reads)
        got += buffer.append(bytes);
    // Hands over a last line that had no line feed.
    got += buffer.flush();
    QCOMPARE(got, lines);
    // The first flush must have emptied the buffer.
    QVERIFY(buffer.flush().isEmpty());
}

QTEST_GUILESS_MAIN(LineBufferTest)
#include "tst_linebuffer.moc"
