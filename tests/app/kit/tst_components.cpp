// The shared view components: stat tiles line up with and without a note, the icon
// button's colours, hover and hit area, the placeholder's card and bullets, and the
// step-target badges; markup from outside shown as text in the shared labels, tooltips
// and message boxes; the notice shown where the user clicked.
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/Confirmation.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/GlassCard.h"
#include "app/kit/IconActionButton.h"
#include "app/kit/Labels.h"
#include "app/kit/NormPoint.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/StatTile.h"
#include "app/kit/StepTargetBadges.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/ManualAnimationClock.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QToolTip>

using namespace tsn;

namespace {

// A project named so by a hostile repository: as rich text it is bold and loads a file.
const QString markup = QStringLiteral("<b>x</b><img src=\"/tmp/x.png\">\nzweite Zeile & mehr");

// What a tooltip shows: rich text when it looks like markup, else the text itself.
QString shownToolTip(const QString &toolTip)
{
    // Qt applies this same heuristic when it shows a tooltip. Text that does not look like markup
    // is shown literally and needs no conversion.
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    // Rendering undoes the escaping. An escaped "<b>x</b>" comes back with its tags, while the
    // same text passed on unescaped would come back as "x", which is how the tests tell the two
    // apart.
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace

// Tests that measure positions show their widget and wait for its window to be exposed first,
// because layouts give no dependable geometry before that. Where a change takes effect through the
// event loop, the QTRY_ macros keep processing events until it holds.
class ComponentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statTilesWithAndWithoutNoteLineUp();
    void statTileNeverCutsItsValue();
    void iconButtonForeground_data();
    void iconButtonForeground();
    void iconButtonGrowsUnderThePointer();
    void iconButtonTakesClicksOnlyOnItsCapsule();
    void placeholderWithoutLines();
    void placeholderBulletsAndWidthLimit();
    void placeholderLongTitleWraps();
    void stepTargetBadges_data();
    void stepTargetBadges();
    void glassCardHoldsItsContent();
    void markupFromOutsideShowsAsText();
    void clickNoticeAtTheClickedControl();
    void clickNoticeKeepsToItsControl();
    void clickNoticeWithoutRoomBelowEndsAbove_data();
    void clickNoticeWithoutRoomBelowEndsAbove();
    void effectsInsideACardAreDrawn();
    void outsideTextInTooltipsShowsAsText();
    void confirmationNeverConfirmsOnReturn_data();
    void confirmationNeverConfirmsOnReturn();
};

void ComponentsTest::statTilesWithAndWithoutNoteLineUp()
{
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *withNote = new StatTile(QStringLiteral("Screenshots"), QStringLiteral("42"), "photo", std::nullopt,
                                  QStringLiteral("3 Sprachen"));
    auto *withoutNote = new StatTile(QStringLiteral("Sprachen"), QStringLiteral("3"), "globe", Colors::green(), std::nullopt);
    // The top alignment matters: without it the row would stretch both tiles to the same height
    // and the comparison below would prove nothing.
    row->addWidget(withNote, 0, Qt::AlignTop);
    row->addWidget(withoutNote, 0, Qt::AlignTop);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QCOMPARE(withNote->height(), withoutNote->height());
    QVERIFY(withNote->subtitleLabel()->isVisible());
    QVERIFY(!withoutNote->subtitleLabel()->isVisible());
    // The hidden note must be reported as invisible to assistive technology too, not merely be
    // left undrawn.
    QAccessibleInterface *note = QAccessible::queryAccessibleInterface(withoutNote->subtitleLabel());
    QVERIFY(note->state().invisible);
    // A colour passed to the tile is used for its value; with std::nullopt, as in the other tile,
    // the normal label colour applies.
    QCOMPARE(withoutNote->valueLabel()->palette().color(QPalette::WindowText), Colors::green());
    QCOMPARE(withNote->valueLabel()->palette().color(QPalette::WindowText), Colors::label(withNote));
    QCOMPARE(withNote->valueLabel()->font(), Fonts::style(TextStyle::Title3, QFont::DemiBold));

    // Giving one a note later keeps the height too.
    withoutNote->setSubtitle(QStringLiteral("neu"));
    // The new note reaches the layout through posted events, so the height is polled and not read
    // once.
    QTRY_COMPARE(withoutNote->height(), withNote->height());
}

void ComponentsTest::statTileNeverCutsItsValue()
{
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    row->setContentsMargins(0, 0, 0, 0);
    auto *small = new StatTile(QStringLiteral("Läufe"), QStringLiteral("1"), "play.fill", std::nullopt, std::nullopt);
    auto *wide = new StatTile(QStringLiteral("Version"), QStringLiteral("Bereit zur Veröffentlichung seit 12.03.2025"),
                              "checkmark.seal", std::nullopt, std::nullopt);
    row->addWidget(small, 0, Qt::AlignLeft);
    row->addWidget(wide, 0, Qt::AlignLeft);
    page.resize(200, 80); // narrower than the long value wants
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Sharing a row that is too narrow must not squeeze the short tile below its minimum, nor may
    // the tile grow beyond it.
    QCOMPARE(small->width(), StatTile::minimumTileWidth);
    QLabel *value = wide->valueLabel();
    // Three checks together mean that the value is whole: it does not wrap, it is at least as wide
    // as its text wants, and it is exactly one line high.
    QVERIFY(!value->wordWrap());
    QVERIFY(value->width() >= value->sizeHint().width());
    QCOMPARE(value->height(), value->sizeHint().height());
}

void ComponentsTest::iconButtonForeground_data()
{
    QTest::addColumn<std::optional<ButtonRole>>("role");
    QTest::addColumn<bool>("red");
    // Only the destructive role turns the button red; a cancel button looks the same as one
    // without a role.
    QTest::newRow("destructive") << std::optional(ButtonRole::Destructive) << true;
    QTest::newRow("cancel") << std::optional(ButtonRole::Cancel) << false;
    QTest::newRow("no role") << std::optional<ButtonRole>() << false;
}

void ComponentsTest::iconButtonForeground()
{
    QFETCH(std::optional<ButtonRole>, role);
    QFETCH(bool, red);
    IconActionButton button(QStringLiteral("Löschen"), "trash", role, {});
    const QColor expected = red ? Colors::red() : Colors::label(&button);
    QCOMPARE(button.foreground(), expected);
    QCOMPARE(button.label()->textLabel()->palette().color(QPalette::WindowText), expected);
    // The tooltip is expected in its escaped form, so that a title containing markup is not
    // rendered as rich text.
    QCOMPARE(button.toolTip(), Labels::plainToolTip(QStringLiteral("Löschen")));
    QCOMPARE(button.label()->textFont(), Fonts::style(TextStyle::Callout));
    // Padding 12 at the sides and 6 above and below the label.
    QCOMPARE(button.layout()->contentsMargins(), QMargins(12, 6, 12, 6));
}

void ComponentsTest::iconButtonGrowsUnderThePointer()
{
    // Animation time is advanced by clock.run() below, so the result does not depend on the
    // machine's speed. The clock is declared before the button and therefore outlives it.
    test::ManualAnimationClock clock;
    IconActionButton button(QStringLiteral("Im Finder zeigen"), "folder", std::nullopt, {});
    QVERIFY(!button.isHovering());
    QCOMPARE(button.scale(), 1.0);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    const QPointF inside(button.width() / 2.0, button.height() / 2.0);
    // The event is sent straight to the button, so the test does not depend on where the real
    // pointer is. The leave event further down works the same way.
    QEnterEvent enter(inside, button.mapToGlobal(inside), button.mapToGlobal(inside));
    QCoreApplication::sendEvent(&button, &enter);
    QVERIFY(button.isHovering());
    QCOMPARE(button.targetScale(), IconActionButton::hoverScale);
    // Springy: it passes beyond 1.05 on the way, then settles there.
    double peak = 1;
    // The overshoot is visible only along the way, since the final value is 1.05 again. The
    // callback therefore keeps the largest scale seen while the clock runs.
    clock.run(3000, [&] { peak = std::max(peak, button.scale()); });
    QVERIFY(peak > 1.05);
    QVERIFY(std::abs(button.scale() - 1.05) < 1e-6);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QVERIFY(!button.isHovering());
    // After leaving, the same span of time must bring the scale back to 1 within the tolerance.
    clock.run(3000);
    QVERIFY(std::abs(button.scale() - 1) < 1e-6);
}

void ComponentsTest::iconButtonTakesClicksOnlyOnItsCapsule()
{
    int runs = 0;
    IconActionButton button(QStringLiteral("Öffnen"), "arrow.up.forward.square", std::nullopt, [&runs] { ++runs; });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The point lies in the widget's rectangle but not in its rounded shape. With a height of 30
    // the end has radius 15, and (1, 1) is about 19.8 away from its centre, while (3, 15) in the
    // next click is only 12 away.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // the corner, outside the capsule
    QCOMPARE(runs, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, button.height() / 2)); // its rounded end
    QCOMPARE(runs, 1);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.label()->geometry().center()); // on the label
    QCOMPARE(runs, 2);
}

void ComponentsTest::placeholderWithoutLines()
{
    PlaceholderPane pane("photo.on.rectangle.angled", QStringLiteral("Keine Screenshots"), {});
    pane.resize(700, 500);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(pane.lineLabels().isEmpty());
    // With an empty list the card must hold no line labels at all, not even hidden ones.
    QCOMPARE(pane.card()->findChildren<SymbolLabel *>().size(), 0);
    QCOMPARE(pane.titleLabel()->font(), Fonts::style(TextStyle::Title2, QFont::DemiBold));
    // The card sits in the middle of the pane.
    const QRect card = pane.card()->geometry();
    // One pixel of tolerance, because an odd remainder cannot be split evenly between the two
    // sides.
    QVERIFY(std::abs(card.center().x() - pane.rect().center().x()) <= 1);
    QVERIFY(std::abs(card.center().y() - pane.rect().center().y()) <= 1);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below it;
    // 16 is the gap. An icon at y 28 with height 40 has its bottom at 67 and puts the title at 84.
    // The other position checks in these tests count the same way.
    QCOMPARE(pane.titleLabel()->y(), pane.icon()->geometry().bottom() + 1 + 16);
}

void ComponentsTest::placeholderBulletsAndWidthLimit()
{
    const QStringList lines{
        QStringLiteral("Lege Screenshots im fastlane-Ordner des Projekts ab, jeweils in einem Unterordner pro Sprache, "
                       "und ziehe weitere Bilder direkt in dieses Fenster, um sie zu importieren."),
        QStringLiteral("Oder nimm sie mit der Automation auf."),
    };
    PlaceholderPane pane("photo.on.rectangle.angled", QStringLiteral("Keine Screenshots"), lines);
    pane.resize(1200, 700);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // The pane is far wider than the card may become, so the card has to stop at its maximum
    // width.
    QCOMPARE(pane.card()->width(), PlaceholderPane::maximumCardWidth);
    QCOMPARE(pane.lineLabels().size(), 2);
    for (SymbolLabel *line : pane.lineLabels()) {
        QCOMPARE(line->labelStyle(), SymbolLabel::Style::Bullet);
        QCOMPARE(line->bullet()->width(), 5);
        QVERIFY(line->bullet()->isVisible());
        // In the bullet style the dot takes the place of the symbol; the symbol view still exists
        // but must not show.
        QVERIFY(!line->symbolView()->isVisible());
        QCOMPARE(line->textLabel()->x(), line->bullet()->geometry().right() + 1 + 8);
        // The line has to stay clear of the card's 28-pixel margin on the right, with one pixel of
        // leeway.
        QVERIFY(line->geometry().right() < pane.card()->width() - 28 + 1);
    }
    // The long line wraps inside the card rather than widening it.
    const QLabel *first = pane.lineLabels().first()->textLabel();
    // At least two lines, less 2 pixels of tolerance: with a font height of 17 the label must be
    // higher than 32.
    QVERIFY(first->height() > 2 * QFontMetrics(first->font()).height() - 2);
    TSN_VERIFY_LAYOUT(&pane);
}

// Regression: a title longer than the card ("Keine Bilder für" and a long language name)
// spilled over both of its sides; it wraps within the card, centred.
void ComponentsTest::placeholderLongTitleWraps()
{
    PlaceholderPane pane("globe", QStringLiteral("Keine Bilder für Chinesisch (Traditionell, Hongkong) (zh-Hant-HK)"),
                         {QStringLiteral("Diese Sprache hat noch keine Screenshots in der Library")});
    pane.resize(620, 500);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QLabel *title = pane.titleLabel();
    // Makes sure that the title really is too long for one line in this font. If it were not, the
    // checks below would hold without any wrapping.
    QVERIFY(QFontMetrics(title->font()).horizontalAdvance(title->text()) > pane.card()->width());
    QVERIFY(title->geometry().right() < pane.card()->width());
    QVERIFY(title->height() >= 2 * QFontMetrics(title->font()).height());
    QVERIFY(title->alignment() & Qt::AlignHCenter);
    TSN_VERIFY_LAYOUT(&pane);
}

void ComponentsTest::stepTargetBadges_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<std::optional<NormPoint>>("point");
    QTest::addColumn<QString>("labelChip"); // empty: not shown
    QTest::addColumn<QString>("positionChip");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing recorded") << QString() << std::optional<NormPoint>() << QString() << QString() << true;
    QTest::newRow("label only") << QStringLiteral("Weiter") << std::optional<NormPoint>() << QStringLiteral("Weiter")
                                << QString() << false;
    QTest::newRow("point only") << QString() << std::optional(NormPoint{0.5, 0.25}) << QString()
                                << QStringLiteral("50% · 25%") << false;
    QTest::newRow("both, label first") << QStringLiteral("Einstellungen") << std::optional(NormPoint{0.9, 0.05})
                                       << QStringLiteral("Einstellungen") << QStringLiteral("90% · 5%") << false;
    // Both values are exact in binary, so these are true ties: 12.5 becomes 12 and 62.5 becomes
    // 62. Rounding halves up would show 13 and 63.
    QTest::newRow("halves round to even, as printf does")
        << QString() << std::optional(NormPoint{0.125, 0.625}) << QString() << QStringLiteral("12% · 62%") << false;
    // A point outside the window keeps its values: -0.02 shows as -2% and 1.5 as 150%, not as 0%
    // and 100%.
    QTest::newRow("outside the window, unclamped")
        << QString() << std::optional(NormPoint{-0.02, 1.5}) << QString() << QStringLiteral("-2% · 150%") << false;
}

void ComponentsTest::stepTargetBadges()
{
    QFETCH(QString, label);
    QFETCH(std::optional<NormPoint>, point);
    QFETCH(QString, labelChip);
    QFETCH(QString, positionChip);
    QFETCH(bool, empty);
    StepTargetBadges badges(label, point);
    badges.show();
    QVERIFY(QTest::qWaitForWindowExposed(&badges));
    // A chip that is not shown does not exist, and its accessor returns null. It is mapped to an
    // empty string here so that it can be compared with the table.
    QCOMPARE(badges.labelChip() ? badges.labelChip()->accessibleName() : QString(), labelChip);
    QCOMPARE(badges.positionChip() ? badges.positionChip()->accessibleName() : QString(), positionChip);
    QCOMPARE(badges.emptyNote() != nullptr, empty);
    if (empty) {
        QCOMPARE(badges.emptyNote()->text(), QStringLiteral("kein Ziel erfasst"));
        QCOMPARE(badges.emptyNote()->font(), Fonts::style(TextStyle::Caption));
        QCOMPARE(badges.emptyNote()->palette().color(QPalette::WindowText), Colors::secondaryLabel(&badges));
    }
    // The gap of 8 pixels exists only between two chips, so it is checked only in the row that has
    // both.
    if (badges.labelChip() && badges.positionChip())
        QCOMPARE(badges.positionChip()->x(), badges.labelChip()->geometry().right() + 1 + 8);
    for (QWidget *chip : {badges.labelChip(), badges.positionChip()}) {
        if (!chip)
            continue;
        const auto *text = chip->findChild<ElidedLabel *>();
        QCOMPARE(text->font().weight(), QFont::DemiBold);
        QCOMPARE(text->palette().color(QPalette::WindowText), Colors::accent(&badges));
        QCOMPARE(chip->layout()->contentsMargins(), QMargins(9, 4, 9, 4));
    }
}

void ComponentsTest::glassCardHoldsItsContent()
{
    auto *content = new QLabel(QStringLiteral("Inhalt"));
    GlassCard card(QStringLiteral("API-Key hinterlegen (.p8 + Secret)"), "key.fill", content);
    card.resize(500, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(card.surfaceStyle(), SurfaceStyle::glass(20));
    // The card's padding is 20 on each side, so at a width of 500 the content starts at x 20 and
    // is 460 wide.
    QCOMPARE(card.titleLabel()->geometry().topLeft(), QPoint(20, 20));
    QCOMPARE(content->y(), card.titleLabel()->geometry().bottom() + 1 + 12);
    QCOMPARE(content->x(), 20);
    QCOMPARE(content->width(), card.width() - 40);
    QCOMPARE(card.titleLabel()->textFont(), Fonts::style(TextStyle::Headline));
    QCOMPARE(card.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// A button with its own effect inside a card with a shadow, painted through the window's
// surface (a grab takes another path): Qt reports a second painter on the surface when the
// inner effect cannot draw, and the button is then missing from the window.
void ComponentsTest::effectsInsideACardAreDrawn()
{
    // Turns a matching warning into a test failure. It must be set before the window is shown,
    // since painting starts with that.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
    QWidget window;
    window.setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(30, 30, 30, 30);
    auto *button = new IconActionButton(QStringLiteral("Aktualisieren"), "arrow.clockwise", std::nullopt, {});
    auto *card = new GlassCard(QStringLiteral("Karte"), "key.fill", button);
    // Without an effect on the button there would be nothing nested to draw, and the test would
    // pass for no reason.
    QVERIFY(button->graphicsEffect());
    layout->addWidget(card);
    window.resize(420, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // repaint() paints at once, before it returns, so a warning arises while the test still runs.
    // The window is painted as a whole first, then the button alone, as happens with a partial
    // update.
    window.repaint();
    button->repaint();
}

// A run title, a process's line or a server's message cut by an elided label: its tooltip
// shows the text as it stands, markup and all.
void ComponentsTest::outsideTextInTooltipsShowsAsText()
{
    const QString text = QStringLiteral("<b style=\"color:red\">Fehler</b> <img src=\"/tmp/x.png\"> &amp;\nzweite Zeile");
    QTextDocument shown;
    shown.setHtml(Labels::plainToolTip(text));
    // The text must come back unchanged after rendering: tags visible, "&amp;" not shortened to
    // "&", and the line break still a line break.
    QCOMPARE(shown.toPlainText(), text);
    // An empty text stays empty and is not wrapped in markup, because Qt shows no tooltip for an
    // empty string.
    QVERIFY(Labels::plainToolTip(QString()).isEmpty());
    // In menus and buttons a single "&" marks the shortcut letter and "&&" shows one "&". So each
    // of the three is doubled, including those that already stand as a pair.
    QCOMPARE(Labels::plainActionText(QStringLiteral("A & B &&")), QStringLiteral("A && B &&&&"));

    QWidget page;
    // Four copies of the text are far wider than the 120 pixels given to the label, so it has to
    // be cut in any font.
    auto *label = new ElidedLabel(text.repeated(4), Qt::ElideRight, &page);
    label->setGeometry(0, 0, 120, 20);
    page.resize(160, 40);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(label->isElided());
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(label, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // The tooltip must carry the whole text, not the shortened form that the label shows.
    QCOMPARE(QToolTip::text(), Labels::plainToolTip(text.repeated(4)));
    // Tooltips belong to the application and not to this page, so this one is taken down before
    // another test runs.
    QToolTip::hideText();
}

void ComponentsTest::confirmationNeverConfirmsOnReturn_data()
{
    QTest::addColumn<QMessageBox::ButtonRole>("role");
    QTest::newRow("destructive") << QMessageBox::DestructiveRole;
    QTest::newRow("accepting") << QMessageBox::AcceptRole;
}

// Return and Escape answer "Abbrechen"; a destructive choice is not even taken by Return
// while it has the focus; the message is plain text.
void ComponentsTest::confirmationNeverConfirmsOnReturn()
{
    QFETCH(QMessageBox::ButtonRole, role);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Opens a new question for each round and hands out its choice button through the pointer.
    // open() returns at once, unlike exec(), so the test can go on and send keys to the box.
    const auto ask = [&](QPushButton **choice) {
        QMessageBox *box = Confirmation::make(QMessageBox::Question, QStringLiteral("Löschen?"),
                                              QStringLiteral("<b>bild.png</b> wird entfernt."), &window);
        *choice = Confirmation::addChoice(box, QStringLiteral("Ja"), role);
        box->open();
        return box;
    };
    QPushButton *choice = nullptr;
    // The QPointer turns null when the box is deleted, which is how the test sees that answering
    // also frees it.
    QPointer<QMessageBox> box = ask(&choice);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->defaultButton(), Confirmation::cancelButton(box));
    QCOMPARE(box->escapeButton(), Confirmation::cancelButton(box));
    QCOMPARE(Confirmation::cancelButton(box)->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    // This is the object name that Qt itself gives to the label. findChild() returns null if no
    // label has it, so the pointer is checked before use.
    const auto *message = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(message);
    QCOMPARE(message->textFormat(), Qt::PlainText);
    // Sent to the box and not to a button, so it is up to the box which button answers.
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(!box); // closed and deleted

    // The first box is gone together with its buttons, so ask() must run again and replace choice,
    // which would otherwise point to a deleted button.
    box = ask(&choice);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QAbstractButton *clicked = nullptr;
    connect(box, &QMessageBox::buttonClicked, this, [&clicked](QAbstractButton *button) { clicked = button; });
    choice->setFocus();
    // Focus is granted through the event loop, and the key press means nothing for this test until
    // it has arrived.
    QTRY_VERIFY(choice->hasFocus());
    QTest::keyClick(choice, Qt::Key_Return);
    QTRY_VERIFY(!box);
    // Return on a focused destructive choice still answers "Abbrechen"; an accepting one
    // with the focus is the user's own pick.
    QCOMPARE(clicked == choice, role != QMessageBox::DestructiveRole);
}

void ComponentsTest::markupFromOutsideShowsAsText()
{
    ElidedLabel elided(markup, Qt::ElideMiddle);
    // Narrow enough to cut the text, since the test is about the tooltip of a shortened label.
    elided.resize(40, elided.sizeHint().height());
    elided.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elided));
    QVERIFY(elided.isElided());
    QCOMPARE(elided.textFormat(), Qt::PlainText);
    QCOMPARE(shownToolTip(elided.toolTip()), markup);

    IconActionButton button(markup, Symbol("hammer"), std::nullopt, [] {});
    QCOMPARE(shownToolTip(button.toolTip()), markup);

    QMessageBox box;
    Labels::setPlainTexts(box, markup, markup);
    // Both labels are looked up by Qt's own object names: the main text and the smaller text below
    // it. Each must hold the string unchanged and be set to plain text.
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto *label = box.findChild<QLabel *>(QString::fromLatin1(name));
        QVERIFY2(label, name);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), markup);
    }
}

void ComponentsTest::clickNoticeAtTheClickedControl()
{
    QWidget window;
    window.resize(500, 300);
    auto *low = new QPushButton(QStringLiteral("Im Finder"), &window);
    // Ends at y 290 in a window 300 high. The 10 pixels left cannot hold a notice with its gap of
    // 6, so this button forces the notice above; the other one, near the top, has room below.
    low->setGeometry(420, 260, 70, 30);
    auto *high = new QPushButton(QStringLiteral("Xcode"), &window);
    high->setGeometry(20, 20, 70, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ClickNotice *first = ClickNotice::show(high, markup);
    QVERIFY(first->isVisible());
    QCOMPARE(first->text(), markup);
    QCOMPARE(first->findChild<QLabel *>()->textFormat(), Qt::PlainText);
    // No line of it cut.
    const QLabel *text = first->findChild<QLabel *>();
    // A wrapped label needs the height that belongs to its actual width; anything less would cut
    // the last line.
    QVERIFY(text->height() >= text->heightForWidth(text->width()));
    // Just below the control, inside the window.
    QCOMPARE(first->y(), high->geometry().bottom() + 1 + 6);
    QCOMPARE(first->x(), high->x());

    // A second one replaces the first; without room below it goes above, inside the window.
    QPointer<ClickNotice> replaced = first;
    ClickNotice *second = ClickNotice::show(low, QStringLiteral("Kein Dateimanager gefunden."));
    QTRY_VERIFY(!replaced);
    // The search covers the whole window, so at most one notice can stand in it whichever control
    // it belongs to.
    QCOMPARE(window.findChildren<ClickNotice *>().size(), 1);
    QVERIFY(second->geometry().bottom() < low->y());
    // The button sits close to the right edge too, so a notice that simply started at the button's
    // x could run out of the window.
    QVERIFY(window.rect().contains(second->geometry()));

    // A click takes it away.
    QPointer<ClickNotice> clicked = second;
    QTest::mouseClick(second, Qt::LeftButton);
    QTRY_VERIFY(!clicked);
}

// The page around the control changes after the notice went up (a line appears, the page
// grows, is scrolled): the notice keeps to the control, never over it, and goes with it.
void ComponentsTest::clickNoticeKeepsToItsControl()
{
    QWidget window;
    window.resize(500, 300);
    // The button sits in a row of its own so that the test can move the row. The button's position
    // within its parent then stays the same although its place in the window changes.
    auto *row = new QWidget(&window);
    row->setGeometry(0, 150, 500, 40);
    auto *button = new QPushButton(QStringLiteral("Exportieren"), row);
    button->setGeometry(20, 5, 110, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Maps the button into window coordinates anew on each call, since its row moves in between.
    const auto buttonRect = [&] { return QRect(button->mapTo(&window, QPoint()), button->size()); };

    QPointer<ClickNotice> notice = ClickNotice::show(button, QStringLiteral("Testcode erzeugt."));
    QCOMPARE(notice->y(), buttonRect().bottom() + 1 + 6);
    // Its row moves down to where the notice is: the notice goes on below, then above.
    row->move(0, 190);
    // The button now covers the rows 195 to 224, so the notice belongs at 231. It follows through
    // events, hence the polling.
    QTRY_COMPARE(notice->y(), buttonRect().bottom() + 1 + 6);
    row->move(0, 255);
    // With the button at y 260 only 10 pixels remain below it. The notice moves above and ends at
    // 253, which leaves 6 free rows between the two.
    QTRY_COMPARE(notice->geometry().bottom(), buttonRect().top() - 6 - 1);
    QVERIFY(window.rect().contains(notice->geometry()));

    // Hides the button through its parent only; that must be enough to remove the notice.
    row->hide();
    QTRY_VERIFY(!notice);
}

void ComponentsTest::clickNoticeWithoutRoomBelowEndsAbove_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("text");
    const QString path = QStringLiteral("Testcode erzeugt: /home/entwicklerin/workspace/Kraftstoffrechner/fastlane/"
                                        "tessarinstudio/TessarinSnapshotTests.swift");
    const QString sentences = QStringLiteral("Die Datei liegt jetzt im Projekt. Zieh sie in das UITest-Target deiner App, "
                                             "dann läuft sie mit fastlane snapshot wie jeder andere Test. ")
                                  .repeated(3);
    // Each of the four texts is tried in a large and a smaller window. The size is part of the
    // row's name, which keeps the names distinct.
    for (const QSize window : {QSize(1180, 760), QSize(900, 600)}) {
        const QByteArray size = QByteArray::number(window.width()) + "x" + QByteArray::number(window.height());
        QTest::addRow("one line, %s", size.constData()) << window << QStringLiteral("Kein Dateimanager gefunden.");
        QTest::addRow("a path, %s", size.constData()) << window << path;
        QTest::addRow("many lines, %s", size.constData()) << window << sentences;
        // A run of 250 letters offers no place to break at a word boundary, so it tests that such
        // a token neither widens the bubble beyond the window nor gets cut.
        QTest::addRow("a token, %s", size.constData()) << window << QStringLiteral("Fehler: ") + QString(250, u'x');
    }
    // Too many lines for the room above at the bubble's usual width: it grows wider.
    QTest::newRow("many lines, low window") << QSize(900, 170) << sentences;
}

// The export's confirmation, told at a button near the window's bottom edge, ends above
// it, whatever its lines: it must not hide the button it talks about.
void ComponentsTest::clickNoticeWithoutRoomBelowEndsAbove()
{
    QFETCH(QSize, window);
    QFETCH(QString, text);
    QWidget host;
    host.resize(window);
    auto *button = new QPushButton(QStringLiteral("Exportieren"), &host);
    // Leaves 14 pixels below the button, whatever the window's height, so the notice has to go
    // above in each row of the table.
    button->setGeometry(24, window.height() - 44, 110, 30);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    ClickNotice *notice = ClickNotice::show(button, text, ClickNotice::Kind::Confirmation);
    // Wrapping makes the bubble's height depend on its width, so the layouts have to come to rest
    // before the geometry is read.
    test::settleLayouts();
    QVERIFY2(notice->geometry().bottom() < button->y(),
             qPrintable(QStringLiteral("notice %1-%2, button at %3")
                            .arg(notice->y())
                            .arg(notice->geometry().bottom())
                            .arg(button->y())));
    QVERIFY(host.rect().contains(notice->geometry()));
    // Its text whole: the bubble is as high as its wrapped lines.
    const QLabel *label = notice->findChild<QLabel *>();
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    // The height alone would not reveal a long word cut off at the side, so the width is checked
    // against what the label needs at least.
    QVERIFY(label->width() >= label->minimumSizeHint().width());
    // The row's name becomes part of the picture's name: "one line, 1180x760" turns into
    // "one-line-1180x760". The comma with its blank must be replaced first, or the comma would
    // stay behind.
    test::shoot(&host, QStringLiteral("click-notice-above-")
                           + QString::fromLatin1(QTest::currentDataTag()).replace(QStringLiteral(", "), QStringLiteral("-")).replace(u' ', u'-'));
}

// The tests show real widgets and need the full application object that this macro creates when
// the widgets module is in use.
QTEST_MAIN(ComponentsTest)
#include "tst_components.moc"
