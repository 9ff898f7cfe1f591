// The terminal view's emulation without a child: program output fed straight into the
// view, read back as cells, buffer text, modes, selections and a picture.
#include "app/platform/TerminalView.h"
#include "tests/support/Gallery.h"
#include "tests/app/platform/TerminalTesting.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QWheelEvent>

using namespace tsn;
using tsn::test::FedTerminal;

namespace {

// The bytes bypass any pseudo-terminal that would turn LF into CR LF, so the CR is written out;
// without it the lines would drift to the right. The last line break leaves the cursor on an empty
// line, which the row counts below include.
QByteArray numberedLines(int first, int last)
{
    QByteArray bytes;
    for (int i = first; i <= last; ++i)
        bytes += "Zeile " + QByteArray::number(i) + "\r\n";
    return bytes;
}

// The middle of a cell: the grid starts 4 pixels in, a cell is as wide as an M and as
// high as a line of the font.
QPoint cellCentre(const TerminalView &view, int column, int row)
{
    // The grid is measured with the view's own font, so the points stay right on machines with
    // other fonts.
    const QFontMetricsF metrics(view.font());
    // The half cell keeps the point away from the edges, so that cutting to whole pixels cannot
    // move it into a neighbour. With an M 8 pixels wide, column 6 gives 4 + 6.5 * 8 = 56, and the
    // cell reaches from 52 to 60.
    return QPoint(int(4 + (column + 0.5) * metrics.horizontalAdvance(QLatin1Char('M'))),
                  int(4 + (row + 0.5) * std::ceil(metrics.height())));
}

} // namespace

// Each test builds its own FedTerminal, so modes, scrollback and selection start fresh. Tests that
// turn cells into mouse positions or resize the view show it first.
class TerminalScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coloursAndAttributes_data();
    void coloursAndAttributes();
    void defaultColoursFollowThePalette();
    void bufferText_data();
    void bufferText();
    void scrollbackKeepsTenThousandLines();
    void alternateScreenAndMouseModeFollowTheProgram();
    void resizeMovesRowsThroughTheScrollbackWithoutReflow();
    void selectionAndCopy();
    void wheelScrollsTheScrollback();
    void pictureWithColoursAndUmlauts();
};

// Only the cell at the top left is compared, so each output sets its attributes before the first
// character it prints.
void TerminalScreenTest::coloursAndAttributes_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QColor>("foreground"); // invalid: the palette's text colour
    QTest::addColumn<QColor>("background"); // invalid: the palette's base colour
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");

    QTest::newRow("plain text in the palette's colours") << QByteArray("x") << QColor() << QColor() << false
                                                         << false << false;
    // The expected colours are the view's own table. (224, 0, 0) comes back in the resize and
    // picture tests, so a change of the table has to be made there too.
    QTest::newRow("basic red") << QByteArray("\x1b[31mrot") << QColor(224, 0, 0) << QColor() << false << false
                               << false;
    QTest::newRow("bright red") << QByteArray("\x1b[91mx") << QColor(255, 64, 64) << QColor() << false << false
                                << false;
    // Colours from 16 on form a cube of 6 levels for each channel. 27 - 16 = 11 = 0 * 36 + 1 * 6 +
    // 5, and with steps of 51 that is (0, 51, 255). 196 - 16 = 180 = 5 * 36 is (255, 0, 0).
    QTest::newRow("256 colours") << QByteArray("\x1b[38;5;27;48;5;196mx") << QColor(0, 51, 255) << QColor(255, 0, 0)
                                 << false << false << false;
    QTest::newRow("true colour") << QByteArray("\x1b[38;2;10;20;30;48;2;200;210;220mx") << QColor(10, 20, 30)
                                 << QColor(200, 210, 220) << false << false << false;
    QTest::newRow("bold, italic, underlined") << QByteArray("\x1b[1;3;4mx") << QColor() << QColor() << true << true
                                              << true;
    // SGR 0 takes back the colour as well as the weight, so the invalid colours stand for the
    // palette's again.
    QTest::newRow("reset ends the attributes") << QByteArray("\x1b[1;31m\x1b[0mx") << QColor() << QColor() << false
                                               << false << false;
}

void TerminalScreenTest::coloursAndAttributes()
{
    QFETCH(QByteArray, output);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    FedTerminal view;
    view.feed(output);
    const TerminalView::Cell cell = view.cellAt(0, 0);
    // The palette is asked at run time, since its colours depend on the platform and style the
    // test runs under.
    QCOMPARE(cell.foreground, foreground.isValid() ? foreground : view.palette().color(QPalette::Text));
    QCOMPARE(cell.background, background.isValid() ? background : view.palette().color(QPalette::Base));
    QCOMPARE(cell.bold, bold);
    QCOMPARE(cell.italic, italic);
    QCOMPARE(cell.underline, underline);
}

void TerminalScreenTest::defaultColoursFollowThePalette()
{
    FedTerminal view;
    // "normal " fills columns 0 to 6, so column 7 is the first reversed cell.
    view.feed("normal \x1b[7minvers");
    QPalette palette = view.palette();
    palette.setColor(QPalette::Text, QColor(0x12, 0x34, 0x56));
    palette.setColor(QPalette::Base, QColor(0xfe, 0xdc, 0xba));
    // The text is already on the screen at this point. Default colours must therefore not be fixed
    // to a value when output arrives, or the cells would keep the old palette.
    view.setPalette(palette);
    QCOMPARE(view.cellAt(0, 0).foreground, QColor(0x12, 0x34, 0x56));
    QCOMPARE(view.cellAt(0, 0).background, QColor(0xfe, 0xdc, 0xba));
    // Reverse video swaps them.
    QCOMPARE(view.cellAt(7, 0).foreground, QColor(0xfe, 0xdc, 0xba));
    QCOMPARE(view.cellAt(7, 0).background, QColor(0x12, 0x34, 0x56));
}

void TerminalScreenTest::bufferText_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("lines"); // the first lines of the buffer

    QTest::newRow("umlauts") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln")
                             << QStringList{"Grüße aus Köln"};
    // The second cell of a wide character adds nothing to the text, no blank either: the two
    // characters fill four cells but read as two.
    QTest::newRow("wide characters take two cells")
        << QByteArray("\xe6\x97\xa5\xe6\x9c\xac ok") << QStringList{QStringLiteral("日本 ok")};
    QTest::newRow("combining mark kept") << QByteArray("Cafe\xcc\x81!") << QStringList{QStringLiteral("Cafe\u0301!")};
    // The last, empty entry checks that the row below the text exists as an empty line. Blanks
    // typed by the program and cells never written are both left off at the end of a row.
    QTest::newRow("trailing blanks dropped, empty rows kept")
        << QByteArray("eins   \r\n\r\ndrei") << QStringList{"eins", "", "drei", ""};
    QTest::newRow("carriage return overwrites") << QByteArray("12%\r99%") << QStringList{"99%"};
    // Positions count from 1, so 1;5 is index 4 and `neu` replaces the second `alt`. 2;3 leaves
    // two untouched cells before `da`, and those do count as blanks, because text follows them.
    QTest::newRow("cursor addressing and erase")
        << QByteArray("alt alt\x1b[1;5Hneu\x1b[K\x1b[2;3Hda") << QStringList{"alt neu", "  da"};
    QTest::newRow("split UTF-8 sequence") << QByteArray("\xc3") + QByteArray("\xa4h") << QStringList{"äh"};
}

void TerminalScreenTest::bufferText()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, lines);
    FedTerminal view;
    // A chunk boundary may fall anywhere, even inside a character.
    for (qsizetype i = 0; i < output.size(); i += 3)
        view.feed(output.mid(i, 3));
    const QList<QByteArray> buffer = test::bufferLines(view);
    // Nothing has scrolled off yet, so the buffer is the screen alone, its unused rows included.
    QCOMPARE(buffer.size(), view.rows());
    // Only the rows given in the table are compared; the empty ones below are covered by the count
    // above.
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(QString::fromUtf8(buffer.at(i)), lines.at(i));
}

void TerminalScreenTest::scrollbackKeepsTenThousandLines()
{
    FedTerminal view;
    // 50 lines more than the scrollback holds, so that the oldest really have to give way.
    const int total = TerminalView::scrollbackLines + 50;
    // Two calls, so that the scrollback also goes on growing across a call boundary.
    view.feed(numberedLines(1, total / 2));
    view.feed(numberedLines(total / 2 + 1, total));
    const QList<QByteArray> lines = test::bufferLines(view);
    QCOMPARE(lines.size(), TerminalView::scrollbackLines + view.rows());
    // The screen holds the last rows − 1 lines and the cursor's empty line.
    const int pushed = total + 1 - view.rows();
    QCOMPARE(lines.first(), "Zeile " + QByteArray::number(pushed - TerminalView::scrollbackLines + 1));
    QCOMPARE(lines.at(lines.size() - 2), "Zeile " + QByteArray::number(total));
    QCOMPARE(lines.last(), QByteArray());
}

void TerminalScreenTest::alternateScreenAndMouseModeFollowTheProgram()
{
    FedTerminal view;
    view.feed("Eingabeaufforderung\r\n");
    QVERIFY(!view.isAlternateScreen());
    QCOMPARE(view.mouseMode(), TerminalView::MouseMode::Off);

    // The program moves the cursor home itself before it writes, so the text lands in the first
    // row wherever the cursor stood.
    view.feed("\x1b[?1049h\x1b[HVollbild");
    QVERIFY(view.isAlternateScreen());
    QList<QByteArray> lines = test::bufferLines(view);
    QCOMPARE(lines.size(), view.rows()); // no scrollback on the alternate screen
    QCOMPARE(lines.first(), QByteArray("Vollbild"));

    // The order matters, since all steps run on one view: each mode replaces the one before, and
    // switching 1003 off leads to Off, not back to Drag or Click.
    const QList<std::pair<QByteArray, TerminalView::MouseMode>> modes = {
        {"\x1b[?1000h", TerminalView::MouseMode::Click},
        {"\x1b[?1002h", TerminalView::MouseMode::Drag},
        {"\x1b[?1003h", TerminalView::MouseMode::Move},
        {"\x1b[?1003l", TerminalView::MouseMode::Off},
    };
    for (const auto &[sequence, mode] : modes) {
        view.feed(sequence);
        QCOMPARE(view.mouseMode(), mode);
    }

    // Leaving brings back the main screen's text, and nothing of the alternate screen may have got
    // into the buffer.
    view.feed("\x1b[?1049l");
    QVERIFY(!view.isAlternateScreen());
    lines = test::bufferLines(view);
    QCOMPARE(lines.first(), QByteArray("Eingabeaufforderung"));
    QVERIFY(!view.activeBufferText().contains("Vollbild"));
}

void TerminalScreenTest::resizeMovesRowsThroughTheScrollbackWithoutReflow()
{
    FedTerminal view;
    QVERIFY(test::showTerminal(view));
    const int rows = view.rows();
    const int columns = view.columns();
    // The first line alone needs 11 columns, and after halving there must still be rows that have
    // to leave the screen.
    QVERIFY(rows >= 10 && columns >= 30);
    // Exactly as wide as the screen. Once the view has fewer than columns - 4 columns, all of
    // "Ende" lies outside and only the x are left.
    const QByteArray longLine = QByteArray(columns - 4, 'x') + "Ende";
    // The first line leaves the screen and comes back with its colours, its wide
    // character and its combining mark.
    view.feed("\x1b[1;31mrot\x1b[0m \x1b[48;5;27m\xe6\x97\xa5\x1b[0m Cafe\xcc\x81\r\n");
    // One coloured line, rows - 2 numbered ones and the long line fill the screen exactly. Nothing
    // has scrolled yet, so any row found in the scrollback later got there by resizing.
    view.feed(numberedLines(2, rows - 1) + longLine);
    const QByteArray before = view.activeBufferText();

    view.resize(view.width() / 2, view.height() / 2);
    // Polls, because the grid need not have its new size when resize() returns.
    QTRY_VERIFY(view.rows() < rows);
    const int smallColumns = view.columns();
    QVERIFY(smallColumns < columns - 4);
    // The top rows went into the scrollback; the long line is cut, not wrapped anew.
    const QByteArray cut = QByteArray(before).replace(longLine, QByteArray(smallColumns, 'x'));
    QCOMPARE(view.activeBufferText(), cut);

    // Growing takes the rows back out of the scrollback; what was cut stays cut.
    view.resize(view.width() * 2, view.height() * 2);
    // Height and width come back in full, the cut text does not: a row keeps only the cells that
    // fitted.
    QTRY_COMPARE(view.rows(), rows);
    QCOMPARE(view.columns(), columns);
    QCOMPARE(view.activeBufferText(), cut);
    // The line is `rot` in cells 0 to 2, a blank, the wide character in 4 and 5, a blank, and
    // `Café` in 7 to 10. SGR 1 next to 31 gives the plain red, so bold does not brighten the
    // colour.
    QCOMPARE(view.cellAt(0, 0).foreground, QColor(224, 0, 0));
    QVERIFY(view.cellAt(0, 0).bold);
    QCOMPARE(view.cellAt(3, 0).foreground, view.palette().color(QPalette::Text));
    QCOMPARE(view.cellAt(4, 0).width, 2);
    QCOMPARE(view.cellAt(4, 0).background, QColor(0, 51, 255));
    // The right half of the wide character stays an empty cell of its own; a blank here would show
    // up in copied text.
    QCOMPARE(view.cellAt(5, 0).text, QString());
    QCOMPARE(view.cellAt(6, 0).background, view.palette().color(QPalette::Base));
    // Base letter and combining mark share one cell, also after the way through the scrollback.
    QCOMPARE(view.cellAt(10, 0).text, QStringLiteral("e\u0301"));
}

void TerminalScreenTest::selectionAndCopy()
{
    FedTerminal view;
    QVERIFY(test::showTerminal(view));
    view.feed("erste Zeile\r\nzweite Zeile");
    // Column 6 is the Z of the first line and column 5 the last letter of `zweite`. Both end cells
    // belong to the selection, and the row's end becomes one line feed.
    QTest::mousePress(&view, Qt::LeftButton, {}, cellCentre(view, 6, 0));
    QTest::mouseMove(&view, cellCentre(view, 5, 1));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCentre(view, 5, 1));
    QCOMPARE(view.selectedText(), QStringLiteral("Zeile\nzweite"));
    view.copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Zeile\nzweite"));

    // "zweite " takes 7 cells, so column 9 is the i of the second `Zeile`. The double click takes
    // the word in both directions and replaces the old selection.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, cellCentre(view, 9, 1));
    QCOMPARE(view.selectedText(), QStringLiteral("Zeile"));

    // A click without a drag selects nothing.
    QTest::mouseClick(&view, Qt::LeftButton, {}, cellCentre(view, 2, 0));
    QCOMPARE(view.selectedText(), QString());
}

void TerminalScreenTest::wheelScrollsTheScrollback()
{
    FedTerminal view;
    QVERIFY(test::showTerminal(view));
    view.feed(numberedLines(1, 100));
    const QList<QByteArray> lines = test::bufferLines(view);
    // The last view.rows() entries of the buffer are the screen, so this is its first row, and
    // three entries earlier lies what one wheel step should bring to the top.
    const QByteArray topRow = lines.at(lines.size() - view.rows());
    const QByteArray threeAbove = lines.at(lines.size() - view.rows() - 3);

    // Reads the visible top row the way a user would, through the mouse, since the buffer text
    // does not depend on scrolling. "Zeile " takes columns 0 to 5, so column 7 is the second digit
    // and the double click selects the number.
    const auto selectTopRowNumber = [&view] {
        QTest::mouseDClick(&view, Qt::LeftButton, {}, cellCentre(view, 7, 0));
        return view.selectedText();
    };
    // mid(6) leaves out "Zeile ", so that only the number is compared.
    QCOMPARE(selectTopRowNumber(), QString::fromUtf8(topRow.mid(6)));

    // One notch up shows three lines of the scrollback at the top.
    QWheelEvent up(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle of 120 is one notch in Qt. sendEvent() delivers at once, so the view has scrolled
    // when it returns.
    QApplication::sendEvent(&view, &up);
    QCOMPARE(selectTopRowNumber(), QString::fromUtf8(threeAbove.mid(6)));

    // New output keeps the scrolled-back view on its lines.
    view.feed(numberedLines(101, 110));
    // Gives updates that the view may put off until the event loop runs the time to happen.
    // Without the wait a late jump to the bottom would go unnoticed.
    QTest::qWait(50);
    QCOMPARE(selectTopRowNumber(), QString::fromUtf8(threeAbove.mid(6)));

    // The alternate screen has no scrollback to scroll.
    view.feed("\x1b[?1049h\x1b[Hvoll");
    QTest::qWait(50);
    // The same notch as before. If it moved anything, `voll` would no longer be in the first row,
    // where the double click looks for it.
    QApplication::sendEvent(&view, &up);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, cellCentre(view, 1, 0));
    QCOMPARE(view.selectedText(), QStringLiteral("voll"));
}

void TerminalScreenTest::pictureWithColoursAndUmlauts()
{
    FedTerminal view;
    // A fixed size keeps the picture comparable between runs.
    view.resize(720, 300);
    view.feed(numberedLines(1, 30));
    view.feed("\x1b[1;32m\xe2\x9c\x93\x1b[0m Gr\xc3\xbc\xc3\x9f" "e aus \x1b[3mK\xc3\xb6ln\x1b[0m \xe2\x80\x93 "
              "\x1b[4mUmlaute\x1b[0m: \xc3\xa4\xc3\xb6\xc3\xbc \xc3\x84\xc3\x96\xc3\x9c \xc3\x9f\r\n");
    view.feed("\x1b[31mrot \x1b[33mgelb \x1b[32mgr\xc3\xbcn \x1b[36mt\xc3\xbcrkis \x1b[34mblau \x1b[35mmagenta\x1b[0m "
              "\x1b[7m invers \x1b[0m \x1b[9mdurch\x1b[0m\r\n");
    QByteArray ramp;
    // 24 blanks with their own background. Red runs from 40 to 40 + 23 * 9 = 247 and blue from 230
    // down to 230 - 23 * 8 = 46, so both stay within 0 to 255.
    for (int i = 0; i < 24; ++i)
        ramp += "\x1b[48;2;" + QByteArray::number(40 + i * 9) + ";90;" + QByteArray::number(230 - i * 8) + "m ";
    view.feed(ramp + "\x1b[0m 24-Bit\r\n");
    view.feed("\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90 \xf0\x9f\x9a\x80 Rakete "
              "Cafe\xcc\x81\r\n\xe2\x94\x94\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x98 \x1b[1mfett\x1b[0m\r\n$ ");
    view.setFocus();
    const QImage image = test::shoot(&view, QStringLiteral("platform-terminal"));
    QVERIFY(!image.isNull());
    // The green check mark and the red word are drawn in their colours.
    const auto hasColour = [&image](QColor colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (test::isNear(test::pixelAt(image, QPoint(x, y)), colour, 40))
                    return true;
        return false;
    };
    QVERIFY(hasColour(QColor(224, 0, 0)));
    QVERIFY(hasColour(QColor(0, 224, 0)));
}

// Widgets, the clipboard and fonts need a QApplication, which this macro creates.
QTEST_MAIN(TerminalScreenTest)
#include "tst_terminalscreen.moc"
