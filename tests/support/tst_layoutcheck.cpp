// The layout check against small windows built broken on purpose, and sound ones that
// must pass: each row names the problems it must find, by kind and widget.
#include "tests/support/LayoutCheck.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QCheckBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>

#include <functional>
#include <memory>

using namespace tsn::test;

namespace {

// Shared by the rows that need text wider than the 40 to 160 pixels they fix.
const QString longText = QStringLiteral("Mastersprache für Übersetzungen der Marketing-Bilder");

using Builder = std::function<void(QWidget *window, QVBoxLayout *column)>;

// Returns the widget with its own type, so that a name can be given in the same expression that
// creates it. The rows look for this name in the problem lines.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// The data table stores each Builder in a Qt metatype. The macro specialises a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Builder)

class LayoutCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest finds the data for a test by the "_data" suffix, so the two names must change
    // together.
    void findsWhatAUserWouldSee_data();
    void findsWhatAUserWouldSee();
    void windowBelowItsLeastSize();
    void rootNotShownIsAProblem();
};

// Each row holds a builder and the problems its window must raise. A builder runs only when its
// row is tested, on a fresh window, so font metrics are taken from the widgets just made and pixel
// widths follow the font in use.
void LayoutCheckTest::findsWhatAUserWouldSee_data()
{
    QTest::addColumn<Builder>("build");
    // "<kind>: <part of the line>" for each problem expected, nothing else.
    QTest::addColumn<QStringList>("expected");

    // No size is fixed here, so the layout can give every widget the room it asks for, and a
    // problem reported for this row is a false alarm.
    QTest::newRow("sound form") << Builder([](QWidget *, QVBoxLayout *column) {
        column->addWidget(new QLabel(longText));
        auto *wrapped = new QLabel(longText + QLatin1Char(' ') + longText);
        wrapped->setWordWrap(true);
        column->addWidget(wrapped);
        column->addWidget(new QLineEdit(QStringLiteral("Name")));
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("Deutsch (Deutschland) (de-DE)"), QStringLiteral("Englisch")});
        column->addWidget(combo);
        auto *row = new QHBoxLayout;
        row->addWidget(new QCheckBox(QStringLiteral("KI-Label anzeigen")));
        row->addWidget(new QPushButton(QStringLiteral("Kopieren")));
        row->addWidget(new QPushButton(QStringLiteral("Einfügen")));
        column->addLayout(row);
    }) << QStringList();

    QTest::newRow("label narrower than its text") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *label = named(new QLabel(longText), "title");
        // A fixed width overrides the label's own wish for room, so the layout cannot widen it to
        // fit the text.
        label->setFixedWidth(120);
        column->addWidget(label);
    }) << QStringList{QStringLiteral("cut text: 'title'")};

    QTest::newRow("wrapped label lower than its lines") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *label = named(new QLabel(longText + QLatin1Char(' ') + longText), "caption");
        label->setWordWrap(true);
        // One line of text plus 2 pixels, while the doubled text needs several lines at 160
        // pixels. The width alone is no fault here, since the label wraps.
        label->setFixedSize(160, label->fontMetrics().height() + 2);
        column->addWidget(label);
    }) << QStringList{QStringLiteral("cut text: 'caption'")};

    QTest::newRow("rich text label narrower than its text") << Builder([](QWidget *, QVBoxLayout *column) {
        // The tags make QLabel treat the text as rich text. Measuring the raw string would count
        // "<b>" and "</b>" as visible characters, so this case needs a row beside the plain label.
        auto *label = named(new QLabel(QStringLiteral("<b>") + longText + QStringLiteral("</b>")), "rich");
        label->setFixedWidth(100);
        column->addWidget(label);
    }) << QStringList{QStringLiteral("cut text: 'rich'")};

    QTest::newRow("label elided on purpose") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *label = named(new QLabel, "elided");
        label->setMinimumWidth(1);
        label->setFixedWidth(120);
        // The label holds text already shortened to its 120 pixels, ellipsis included, so nothing
        // of what it holds is cut. The check must judge the text set on the label, not the longer
        // one it came from.
        label->setText(label->fontMetrics().elidedText(longText, Qt::ElideRight, 120));
        column->addWidget(label);
    }) << QStringList();

    QTest::newRow("button narrower than its text") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *button = named(new QPushButton(QStringLiteral("Aus der Library löschen")), "delete");
        button->setFixedWidth(60);
        column->addWidget(button);
    }) << QStringList{QStringLiteral("cut text: 'delete'")};

    QTest::newRow("button text running into its border") << Builder([](QWidget *, QVBoxLayout *column) {
        // Room for the text inside the frame, none for the margin between them.
        auto *button = named(new QPushButton(QStringLiteral("Panorama-Vorschau")), "mode");
        // Six pixels more than the text leave about three on each side of it when centred, which
        // must still count as cut.
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 6);
        column->addWidget(button);
    }) << QStringList{QStringLiteral("cut text: 'mode'")};

    QTest::newRow("narrow buttons whose text fits") << Builder([](QWidget *, QVBoxLayout *column) {
        // Below the style's 80-pixel ideal, with room for the text itself.
        auto *button = new QPushButton(QStringLiteral("OK"));
        // Twelve spare pixels must pass where the six of the row above must not. The two rows
        // together hold the check's limit between these values, so a change to its margin has to
        // satisfy both.
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("OK")) + 12);
        column->addWidget(button);
        auto *tool = new QToolButton;
        tool->setText(QStringLiteral("+"));
        tool->setFixedWidth(tool->fontMetrics().horizontalAdvance(QStringLiteral("+")) + 8);
        column->addWidget(tool);
    }) << QStringList();

    QTest::newRow("tool button and check box narrower than their text") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *tool = named(new QToolButton, "lane");
        tool->setText(QStringLiteral("screenshots_iphone"));
        // Two widgets are cut in one window, so the check has to go on after its first finding and
        // measure a tool button and a check box each in its own way.
        tool->setFixedWidth(50);
        column->addWidget(tool);
        auto *check = named(new QCheckBox(QStringLiteral("Anderes Übersetzungsmodell verwenden")), "other");
        check->setFixedWidth(90);
        column->addWidget(check);
    }) << QStringList{QStringLiteral("cut text: 'lane'"), QStringLiteral("cut text: 'other'")};

    QTest::newRow("\"&\" that marks a shortcut") << Builder([](QWidget *, QVBoxLayout *column) {
        // A single "&" in a button's text is read as a shortcut mark even with a space after it,
        // so the character meant as "and" would not be shown.
        column->addWidget(named(new QPushButton(QStringLiteral("Anlegen & lokal setzen")), "both"));
        auto *check = named(new QCheckBox(QStringLiteral("Text &Bilder")), "media");
        column->addWidget(check);
        auto *buddy = named(new QLabel(QStringLiteral("&Build")), "build");
        // The buddy is what makes the label treat "&" as a mark; without it the third expected
        // problem would not arise.
        buddy->setBuddy(check);
        column->addWidget(buddy);
    }) << QStringList{QStringLiteral("shortcut mark: 'both'"), QStringLiteral("shortcut mark: 'media'"),
                      QStringLiteral("shortcut mark: 'build'")};

    QTest::newRow("\"&\" shown as written") << Builder([](QWidget *, QVBoxLayout *column) {
        // In a button "&&" is the escaped form and draws one "&", so it must count neither as a
        // mark nor as doubled.
        column->addWidget(new QPushButton(QStringLiteral("Anlegen && lokal setzen")));
        column->addWidget(new QLabel(QStringLiteral("Texte & Bilder"))); // no buddy: no shortcut
    }) << QStringList();

    QTest::newRow("\"&\" escaped twice") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *twice = named(new QToolButton, "twice");
        // Each "&&" draws one "&", so four of them show as two on the button.
        twice->setText(QStringLiteral("Variablen &&&& Argumente"));
        column->addWidget(twice);
        // Without a buddy the label draws its text as written, so two are already one too many
        // here, where a button would need four. The combo box below is held to the same rule.
        column->addWidget(named(new QLabel(QStringLiteral("Texte && Bilder")), "caption"));
        auto *combo = named(new QComboBox, "choice");
        combo->addItem(QStringLiteral("Hell && Dunkel"));
        column->addWidget(combo);
        column->addWidget(new QLineEdit(QStringLiteral("make && make test"))); // typed by the user
    }) << QStringList{QStringLiteral("doubled \"&\": 'twice'"), QStringLiteral("doubled \"&\": 'caption'"),
                      QStringLiteral("doubled \"&\": 'choice'")};

    QTest::newRow("combo box cutting its value") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *combo = named(new QComboBox, "language");
        combo->addItems({QStringLiteral("Deutsch"), QStringLiteral("Englisch (Vereinigte Staaten) (en-US)")});
        // A closed combo box shows only its current entry, so the long one has to be selected for
        // anything to be cut.
        combo->setCurrentIndex(1);
        // With this policy the size hint counts eight characters and not the longest entry. The
        // hint therefore says nothing about whether the current value fits, and the check has to
        // look at the text.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
        combo->setFixedWidth(150);
        column->addWidget(combo);
    }) << QStringList{QStringLiteral("cut text: 'language'")};

    QTest::newRow("line edit lower than a line") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *edit = named(new QLineEdit(QStringLiteral("Claim")), "claim");
        // Eight pixels are less than a line of text needs, so the fault lies in the height
        // although the short word fits across.
        edit->setFixedHeight(8);
        column->addWidget(edit);
    }) << QStringList{QStringLiteral("cut text: 'claim'")};

    QTest::newRow("squeezed container named once") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *box = named(new QWidget, "fields");
        auto *inner = new QVBoxLayout(box);
        for (int i = 0; i < 4; ++i) {
            // Squeezed as well, but only the outermost is named.
            auto *field = new QWidget;
            (new QVBoxLayout(field))->addSpacing(30);
            inner->addWidget(field);
        }
        // The spacers of the four fields alone need 4 × 30 = 120 pixels, three times this height,
        // so the box and the fields in it are all squeezed.
        box->setFixedHeight(40);
        column->addWidget(box);
    }) << QStringList{QStringLiteral("below minimum: 'fields'")};

    QTest::newRow("child wider than its window") << Builder([](QWidget *window, QVBoxLayout *column) {
        auto *wide = named(new QWidget, "flags");
        wide->setMinimumSize(900, 20);
        column->addWidget(wide);
        window->setMinimumSize(0, 0);
        // By default a layout keeps its window from going below the layout's minimum size. Without
        // this constraint the window can be 400 pixels wide around a child that needs 900.
        window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        // Only the width is fixed, so the expected line ends at "400×" and leaves the height open.
        // The one wide child must give three lines: the window is too small for its layout, the
        // child is wider than the window, and part of the child is hidden.
        window->setFixedWidth(400);
    }) << QStringList{QStringLiteral("below minimum: QWidget at 0,0 400×"), QStringLiteral("wider than its window (400 px): 'flags'"),
                      QStringLiteral("partly hidden: 'flags'")};

    QTest::newRow("tall content that scrolls") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        content->setFixedSize(150, 900);
        area->setWidget(content);
        // The content is 150 pixels wide in an area of 200, which leaves room for the frame and
        // the vertical scroll bar. Only the height overflows, 900 against 200, and scrolling makes
        // up for that.
        area->setFixedSize(200, 200);
        column->addWidget(area);
    }) << QStringList();

    QTest::newRow("scrolling content wider than its window") << Builder([](QWidget *window, QVBoxLayout *column) {
        auto *area = new QScrollArea;
        area->setWidget(named(new QWidget, "page"));
        // Scrolling excuses height but not width: 900 pixels in a window of 400 must be named,
        // though the area could scroll sideways. It must not be named as partly hidden as well.
        area->widget()->setFixedSize(900, 100);
        column->addWidget(area);
        window->setFixedSize(400, 300);
    }) << QStringList{QStringLiteral("wider than its window (400 px): 'page'")};

    QTest::newRow("siblings that one layout overlaps") << Builder([](QWidget *window, QVBoxLayout *column) {
        window->setMinimumWidth(400);
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        // Lets the row become narrower than its two children need, which the layout would
        // otherwise prevent.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        auto *first = named(new QWidget, "first");
        first->setMinimumSize(200, 20);
        auto *second = named(new QWidget, "second");
        second->setMinimumSize(20, 20);
        layout->addWidget(first);
        layout->addWidget(second);
        // The children need 200 + 20 pixels before spacing and margins, and the row gets 150. A
        // widget does not shrink below its minimum, so the first keeps 200 pixels, covers the
        // second and runs past the row's edge, which gives the three expected lines.
        row->setFixedWidth(150);
        column->addWidget(row);
    }) << QStringList{QStringLiteral("below minimum: QWidget at"), QStringLiteral("overlap: 'first'"),
                      QStringLiteral("partly hidden: 'first'")};

    QTest::newRow("overlays and stacked cells") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *card = new QWidget;
        auto *grid = new QGridLayout(card);
        grid->addWidget(new QLabel(QStringLiteral("Bild")), 0, 0);
        // Both labels are put in one grid cell, so their overlap is asked for and must not be
        // reported, unlike that of the squeezed row above.
        grid->addWidget(new QLabel(QStringLiteral("Badge")), 0, 0, Qt::AlignRight | Qt::AlignTop);
        auto *overlay = new QHBoxLayout; // a layout of its own in the same cell
        overlay->addStretch(1);
        overlay->addWidget(new QLabel(QStringLiteral("•")));
        grid->addLayout(overlay, 0, 0);
        auto *veil = new QWidget(card); // outside the layout
        // The veil covers the corner of the card where the grid's items begin. No layout places
        // it, so covering them is not a layout fault.
        veil->setGeometry(0, 0, 20, 20);
        column->addWidget(card);
    }) << QStringList();

    QTest::newRow("control hanging over its parent's edge") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *card = new QWidget;
        card->setFixedSize(120, 60);
        auto *badge = named(new QPushButton(QStringLiteral("OK"), card), "badge"); // placed by hand
        // The button reaches to x = 90 + 80 = 170 in a card 120 pixels wide, so 50 of its pixels
        // are hidden. Its height fits, as 10 + 30 is below 60.
        badge->setGeometry(90, 10, 80, 30);
        column->addWidget(card);
    }) << QStringList{QStringLiteral("partly hidden: 'badge'")};

    QTest::newRow("decoration hanging over its parent's edge") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *card = new QWidget;
        card->setFixedSize(120, 60);
        auto *shadow = new QWidget(card);
        // Mouse events pass through the widget, which sets it apart from the button in the row
        // above: a decoration may be clipped, a control may not.
        shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The shadow reaches six pixels past the card on every side: 120 + 2 × 6 = 132 and 60 + 2
        // × 6 = 72.
        shadow->setGeometry(-6, -6, 132, 72);
        shadow->lower();
        column->addWidget(card);
    }) << QStringList();

    QTest::newRow("item view with its header") << Builder([](QWidget *, QVBoxLayout *column) {
        // The table places its headers and viewport itself, without a layout of the window. These
        // inner widgets must raise no problem of their own.
        auto *table = new QTableWidget(3, 2);
        table->setHorizontalHeaderLabels({QStringLiteral("Sprache"), QStringLiteral("Apple Watch")});
        table->setFixedHeight(120);
        column->addWidget(table);
    }) << QStringList();

    QTest::newRow("exempt on purpose") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *strip = new QWidget;
        // The property stands on the strip while the cut label is its child, so the exemption has
        // to reach the widgets below. The value lists several kinds, separated by commas.
        strip->setProperty(layoutCheckExempt, QStringLiteral("text, overlap"));
        auto *layout = new QHBoxLayout(strip);
        auto *label = new QLabel(longText);
        label->setFixedWidth(40);
        layout->addWidget(label);
        column->addWidget(strip);
    }) << QStringList();

    QTest::newRow("hidden widgets are not looked at") << Builder([](QWidget *, QVBoxLayout *column) {
        auto *label = new QLabel(longText);
        label->setFixedWidth(40);
        column->addWidget(label);
        // An explicit hide() outlasts the later show() of the window, so the label stays hidden
        // when the check runs.
        label->hide();
    }) << QStringList();
}

// Runs one row: builds the window, shows it, and compares the problem lines with the expected
// entries. Every entry must be found and the counts must agree, so a row with an empty list
// demands that there is no problem at all.
void LayoutCheckTest::findsWhatAUserWouldSee()
{
    QFETCH(Builder, build);
    QFETCH(QStringList, expected);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // Widgets added to the column become children of the window, which deletes them at the end of
    // the row. That is why the builders can use new without keeping pointers.
    build(&window, column);
    window.show();
    // Layouts give widgets their final sizes when the window is shown, so checking earlier would
    // measure sizes no user sees.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList problems = layoutProblems(&window);
    const QString report = problems.join(u'\n');
    for (const QString &wanted : expected) {
        // Splits at the first ": ", so "cut text: 'title'" gives the kind "cut text:", which must
        // start the line, and the part "'title'", which may stand anywhere after it. An entry must
        // therefore contain ": ".
        const qsizetype colon = wanted.indexOf(QStringLiteral(": "));
        const QString kind = wanted.left(colon + 1);
        const QString part = wanted.mid(colon + 2);
        const bool found = std::any_of(problems.begin(), problems.end(), [&](const QString &line) {
            return line.startsWith(kind) && line.contains(part);
        });
        QVERIFY2(found, qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(wanted, report)));
    }
    // Catches problems that no entry names. It relies on the entries of a row matching different
    // lines, since the search above would accept one line for two entries.
    QVERIFY2(problems.size() == expected.size(), qPrintable(report));
}

void LayoutCheckTest::windowBelowItsLeastSize()
{
    QWidget window;
    window.setMinimumSize(100, 100); // lets the window go below what its layout needs
    auto *column = new QVBoxLayout(&window);
    for (int i = 0; i < 6; ++i)
        column->addWidget(new QLineEdit);
    // Six line edits one above the other need more than 100 pixels, so the layout has to squeeze
    // them. The width of 300 is ample and raises nothing.
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList problems = layoutProblems(&window);
    // The window's own line has to come first, before those of the widgets inside it, and must
    // give its position and size.
    QVERIFY2(!problems.isEmpty() && problems.first().startsWith(QStringLiteral("below minimum: QWidget at 0,0 300×100")),
             qPrintable(problems.join(u'\n')));
    // What the window squeezes is named too.
    QVERIFY2(problems.filter(QStringLiteral("cut text: QLineEdit")).size() == 6, qPrintable(problems.join(u'\n')));
}

void LayoutCheckTest::rootNotShownIsAProblem()
{
    QWidget window;
    // The label is in no layout and the window is never shown, so no size here means anything yet.
    new QLabel(longText, &window);
    // Exactly one line, about the root, is wanted: the check must neither pass a window that was
    // not shown nor go on to judge the label in it.
    QCOMPARE(layoutProblems(&window).size(), 1);
    QVERIFY(layoutProblems(&window).first().startsWith(QLatin1String("not shown:")));
}

QTEST_MAIN(LayoutCheckTest)
#include "tst_layoutcheck.moc"
