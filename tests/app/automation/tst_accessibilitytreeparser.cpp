// The element tree a UI test prints for the app under test, read into elements, and the
// elements a tap can aim at.
#include "app/automation/AccessibilityTreeParser.h"
#include "tests/support/MetaTypes.h"

#include <QRegularExpression>
#include <QTest>

using namespace tsn;

namespace {

// Checks the two steps from printed tree to tap targets. parse reads the text line by line and
// makes an element of each line that holds a frame; interactiveElements takes the same text and
// keeps the elements that have a size and a name, one for each pair of name and type. The tables
// feed single lines or small trees through these calls and compare whole results, so an element
// too many fails as surely as one missing. This helper builds the expected elements from a frame
// listed as x, y, width and height.
ScreenElement element(const QString &type, std::optional<QString> identifier, std::optional<QString> label,
                      std::optional<QString> value, QList<double> frame, int depth)
{
    // The frame is read by index without a check, so it must hold four numbers. The rows with an
    // empty frame never get here, because lineParts returns first.
    return {type, std::move(identifier), std::move(label), std::move(value), frame[0], frame[1], frame[2], frame[3],
            depth};
}

// A tree as the UI-testing framework prints it.
const QString sampleTree = QStringLiteral(
    "Attributes: Application, 0x600000c0c000, pid: 4242, label: 'Tessa'\n"
    "Element subtree:\n"
    " →Application, 0x600000c0c000, pid: 4242, label: 'Tessa'\n"
    "    Window (Main), 0x600000c0c1c0, {{0.0, 0.0}, {402.0, 874.0}}\n"
    "      Other, 0x600000c0c2a0, {{0.0, 0.0}, {402.0, 874.0}}\n"
    "        NavigationBar, 0x600000c0c380, {{0.0, 62.0}, {402.0, 54.0}}, identifier: 'Einstellungen'\n"
    "          Button, 0x600000c0c460, {{16.0, 59.0}, {44.0, 44.0}}, identifier: 'back', label: 'Zurück'\n"
    "          StaticText, 0x600000c0c540, {{150.5, 70.0}, {101.0, 20.5}}, label: 'Einstellungen'\n"
    "        Switch, 0x600000c0c620, {{330.0, 140.0}, {51.0, 31.0}}, identifier: 'darkMode', label: 'Dunkel', "
    "value: 1\n"
    "        Button, 0x600000c0c700, {{16.0, 200.0}, {370.0, 44.0}}, label: 'OK'\n"
    "        Button, 0x600000c0c7e0, {{16.0, 260.0}, {370.0, 44.0}}, label: 'OK'\n"
    "        StaticText, 0x600000c0c8c0, {{16.0, 320.0}, {370.0, 20.0}}, label: 'OK'\n"
    "        Image, 0x600000c0c9a0, {{0.0, 400.0}, {0.0, 100.0}}, identifier: 'hidden'\n"
    "        Other, 0x600000c0ca80, {{0.0, 500.0}, {402.0, 100.0}}, value: 'nur Wert'\n");

} // namespace

class AccessibilityTreeParserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesEveryElementLine();
    void lineParts_data();
    void lineParts();
    void interactiveElements_data();
    void interactiveElements();
};

void AccessibilityTreeParserTest::parsesEveryElementLine()
{
    const ScreenElements elements = AccessibilityTreeParser::parse(sampleTree);
    // The sample has 14 lines. The two heading lines and the application line carry no frame,
    // which leaves 11 elements and makes the window the first.
    QCOMPARE(elements.size(), 11);
    // Four spaces of indent give depth 2, and "(Main)" does not become part of the type.
    QCOMPARE(elements.at(0), element("Window", {}, {}, {}, {0, 0, 402, 874}, 2));
    QCOMPARE(elements.at(3), element("Button", "back", QStringLiteral("Zurück"), {}, {16, 59, 44, 44}, 5));
    // An unquoted value is no value.
    QCOMPARE(elements.at(5), element("Switch", "darkMode", "Dunkel", {}, {330, 140, 51, 31}, 4));
    QCOMPARE(AccessibilityTreeParser::parse(QString()), ScreenElements());
    // Lines without a frame are passed over, blank ones included, so text with no element line
    // gives an empty list just as empty text does.
    QCOMPARE(AccessibilityTreeParser::parse(QStringLiteral("Attributes: Application\n\n  no frame here\n")),
             ScreenElements());
}

void AccessibilityTreeParserTest::lineParts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addColumn<std::optional<QString>>("label");
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QList<double>>("frame"); // empty: no element
    QTest::addColumn<int>("depth");

    const std::optional<QString> none;
    QTest::newRow("button four spaces in")
        << "    Button, 0x1, {{16.0, 59.0}, {44.0, 44.0}}, identifier: 'back', label: 'Zurück'"
        << "Button" << std::optional<QString>("back") << std::optional<QString>(QStringLiteral("Zurück")) << none
        << QList<double>{16, 59, 44, 44} << 2;
    // The single space is half a step and rounds down to depth 0; the arrow neither adds depth nor
    // ends up in the type.
    QTest::newRow("one space and the arrow") << " →Window, 0x2, {{0.0, 0.0}, {10.0, 20.0}}"
                                             << "Window" << none << none << none << QList<double>{0, 0, 10, 20} << 0;
    QTest::newRow("tab indent counts nothing") << "\t\tCell, {{1.0, 2.0}, {3.0, 4.0}}"
                                               << "Cell" << none << none << none << QList<double>{1, 2, 3, 4} << 0;
    // Depth is the number of leading spaces halved and rounded down: 5 / 2 gives 2.
    QTest::newRow("five spaces give depth 2") << "     Cell, {{1.0, 2.0}, {3.0, 4.0}}"
                                              << "Cell" << none << none << none << QList<double>{1, 2, 3, 4} << 2;
    QTest::newRow("type ends at a bracket") << "  Window(Main), {{0, 0}, {1, 1}}"
                                            << "Window" << none << none << none << QList<double>{0, 0, 1, 1} << 1;
    // A line with a frame but no type still counts as an element, with "?" as its type.
    QTest::newRow("no type word") << "  , {{0, 0}, {1, 1}}" << "?" << none << none << none
                                  << QList<double>{0, 0, 1, 1} << 1;
    QTest::newRow("letters of any script") << "Schaltfläche, {{0, 0}, {1, 1}}"
                                           << QStringLiteral("Schaltfläche") << none << none << none
                                           << QList<double>{0, 0, 1, 1} << 0;
    // Empty quotes read as no identifier, not as an empty one. interactiveElements relies on this
    // to fall back to the label.
    QTest::newRow("two apostrophes with nothing between") << "Button, {{0, 0}, {1, 1}}, identifier: '', label: 'OK'"
                                                          << "Button" << none << std::optional<QString>("OK") << none
                                                          << QList<double>{0, 0, 1, 1} << 0;
    // A quoted text ends at the first apostrophe after the opening one, so 'It's me' yields "It"
    // and the rest is dropped.
    QTest::newRow("an apostrophe in a label cuts it")
        << "StaticText, {{0, 0}, {1, 1}}, label: 'It's me'" << "StaticText" << none << std::optional<QString>("It")
        << none << QList<double>{0, 0, 1, 1} << 0;
    // Only the unfinished attribute is lost; the element itself stays, since its frame is
    // complete.
    QTest::newRow("a key without closing apostrophe") << "Other, {{0, 0}, {1, 1}}, value: 'open"
                                                      << "Other" << none << none << none << QList<double>{0, 0, 1, 1}
                                                      << 0;
    QTest::newRow("value") << "TextField, {{0, 0}, {1, 1}}, value: 'Hallo Welt'"
                           << "TextField" << none << none << std::optional<QString>("Hallo Welt")
                           << QList<double>{0, 0, 1, 1} << 0;
    // A number may lack the digits before or after its point: ".5" reads as 0.5 and "7." as 7.
    QTest::newRow("negative and fractional frame") << "Other, {{-12.5, -0.25}, {.5, 7.}}"
                                                   << "Other" << none << none << none
                                                   << QList<double>{-12.5, -0.25, 0.5, 7} << 0;
    // Both "12.5.1" and "-" are made of characters a frame may hold, so the line is still an
    // element; only the conversion fails, and each gives 0.
    QTest::newRow("a number that is none reads as 0") << "Other, {{12.5.1, -}, {3.0, 4.0}}"
                                                      << "Other" << none << none << none << QList<double>{0, 0, 3, 4}
                                                      << 0;
    QTest::newRow("digits of another script read as 0") << QStringLiteral("Other, {{\u0661\u0662, 5}, {3.0, 4.0}}")
                                                        << "Other" << none << none << none
                                                        << QList<double>{0, 5, 3, 4} << 0;
    // The letter e is no frame character, so the whole line is dropped instead of reading as 0.
    // The empty list tells lineParts to expect no element.
    QTest::newRow("exponent notation is no frame") << "Other, {{1e3, 0}, {3.0, 4.0}}"
                                                   << "Other" << none << none << none << QList<double>{} << 0;
    // The blank after each comma is part of the frame's form; without it the line is no element.
    QTest::newRow("frame without the space is none") << "Other, {{1,2},{3,4}}"
                                                     << "Other" << none << none << none << QList<double>{} << 0;
}

void AccessibilityTreeParserTest::lineParts()
{
    QFETCH(QString, line);
    QFETCH(QString, type);
    QFETCH(std::optional<QString>, identifier);
    QFETCH(std::optional<QString>, label);
    QFETCH(std::optional<QString>, value);
    QFETCH(QList<double>, frame);
    QFETCH(int, depth);

    const ScreenElements parsed = AccessibilityTreeParser::parse(line);
    // parse must return nothing at all for such a line; the type and depth in the row are not
    // looked at.
    if (frame.isEmpty()) {
        QCOMPARE(parsed, ScreenElements());
        return;
    }
    QCOMPARE(parsed, ScreenElements{element(type, identifier, label, value, frame, depth)});
}

void AccessibilityTreeParserTest::interactiveElements_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QStringList>("kept"); // identifier or label, "|", type

    // Of the 11 elements 6 remain. The window and both Other elements have neither identifier nor
    // label, the image is 0 wide, and the second OK button repeats name and type of the first.
    // "Einstellungen" and "OK" each stay twice because their types differ.
    QTest::newRow("sample tree") << sampleTree
                                 << QStringList{"Einstellungen|NavigationBar", "back|Button", "Einstellungen|StaticText",
                                                "darkMode|Switch", "OK|Button", "OK|StaticText"};
    // The third button stays although two earlier ones have its label, since those count under "a"
    // and "b". The fourth goes: its label "a" equals the identifier of the first, and the type is
    // the same.
    QTest::newRow("keyed by the identifier even with a label")
        << QStringLiteral("Button, {{0, 0}, {1, 1}}, identifier: 'a', label: 'Same'\n"
                          "Button, {{0, 9}, {1, 1}}, identifier: 'b', label: 'Same'\n"
                          "Button, {{0, 9}, {1, 1}}, label: 'Same'\n"
                          "Button, {{0, 9}, {1, 1}}, label: 'a'\n")
        << QStringList{"a|Button", "b|Button", "Same|Button"};
    QTest::newRow("empty identifier keyed by the label")
        << QStringLiteral("Button, {{0, 0}, {1, 1}}, identifier: '', label: 'OK'") << QStringList{"OK|Button"};
    // A width of 0 or a height of -1 leaves nothing to tap, and a value alone gives no name to tap
    // by.
    QTest::newRow("no size, negative size, only a value")
        << QStringLiteral("Button, {{0, 0}, {0, 5}}, label: 'A'\n"
                          "Button, {{0, 0}, {5, -1}}, label: 'B'\n"
                          "Other, {{0, 0}, {5, 5}}, value: 'C'\n")
        << QStringList{};
    QTest::newRow("empty text") << QString() << QStringList{};
}

void AccessibilityTreeParserTest::interactiveElements()
{
    QFETCH(QString, tree);
    QFETCH(QStringList, kept);
    QStringList keys;
    // Joins the keys in the order returned, so the comparison also holds the elements to the order
    // of the tree.
    for (const ScreenElement &element : AccessibilityTreeParser::interactiveElements(tree))
        keys.append((element.identifier ? *element.identifier : element.label.value_or(QString())) + u'|'
                    + element.type);
    QCOMPARE(keys, kept);
}

QTEST_GUILESS_MAIN(AccessibilityTreeParserTest)
#include "tst_accessibilitytreeparser.moc"
