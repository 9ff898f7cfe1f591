// The parts of the shot-plan editor on their own: step rows and their field rules, shot
// cards with their step list operations and drag and drop, the language menu and the
// launch options, each editing a value through a binding.
#include "app/automation/PlanLanguageMenu.h"
#include "app/automation/PlanLaunchOptions.h"
#include "app/automation/ShotCard.h"
#include "app/automation/SimulatorLocationSheet.h"
#include "app/automation/StepRow.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Labels.h"
#include "app/kit/LocaleEnv.h"
#include "app/kit/StepTargetBadges.h"
#include "app/kit/SymbolView.h"
#include "core/AppStoreLocales.h"
#include "core/LocaleDisplayName.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/StubShell.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>
#include <QToolButton>

using namespace tsn;

namespace {

// Passed to the parser and installed on widgets, so that numbers are read and shown with a decimal
// comma whatever the machine is set to.
const QLocale german(QLocale::German, QLocale::Germany);

// A typeText step with a fresh id. Its identifier doubles as a name that names() reads back, so
// the tests can state an order of steps as a list of letters.
ShotStepItem item(const QString &name)
{
    return ShotStepItem{QUuid::createUuid(), TypeTextStep{name, {}}};
}

// A step without an identifier, such as a wait, gives an empty string and so keeps its place: a
// wait before A and B reads "", "A", "B".
QStringList names(const Shot &shot)
{
    QStringList out;
    for (const ShotStepItem &each : shot.steps)
        out.append(StepFields::identifier(each.step));
    return out;
}

// Every call makes new ids. Two shots from here look the same to names() but have no step id in
// common, which dropStep() uses for its foreign step.
Shot threeSteps()
{
    Shot shot;
    shot.name = QStringLiteral("Start");
    shot.steps = {item(QStringLiteral("A")), item(QStringLiteral("B")), item(QStringLiteral("C"))};
    return shot;
}

// Delivers a drop as a drag would end: straight to the widget (the application only
// passes drops on to the target of a drag in progress).
bool deliverDrop(QWidget *target, QDropEvent *event)
{
    // event() is protected in QWidget but public in QObject. The cast makes the call possible, and
    // since the method is virtual it still reaches the widget's own handler.
    return static_cast<QObject *>(target)->event(event);
}

// Finds the first action with exactly this text, or gives null. The callers trigger the result
// directly, so their text must match the menu to the letter.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The tests share one pattern: make a local binding, hand it to a widget, act on the widget and
// read the binding back. Where only state counts, the widget is built without a window. Where
// focus or real sizes count, it goes into a test::Backdrop that is shown and waited for first.
class PlanEditorPartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so that code falling back on the default locale gets the
    // German one too.
    void initTestCase() { QLocale::setDefault(german); }

    void fieldWrites_data();
    void fieldWrites();
    void secondsParsing_data();
    void secondsParsing();
    void rowShowsTheFieldsOfItsKind_data();
    void rowShowsTheFieldsOfItsKind();
    void secondsFieldTakesTypedDecimalsAsTheyGo();
    void rowActionsAndDrop();

    void dropStep_data();
    void dropStep();
    void dragWithinACardGoesThroughTheDropHandler();
    void insertAddAndDeleteSteps();
    void laneMenu();
    void locationSheetStoresEvenWhenTheSimulatorFails();

    void languageMenu();
    void flagSelections_data();
    void flagSelections();
    void flagRowsAndCustomEditor();
    void flagFieldKeepsAnInnerBlankWhileTyping();
    void textFromProjectFilesIsShownAsText();
    void longFlagTextsDoNotWidenThePage();
    void longLabelLeavesThePositionWhole();

    void gallery();
};

// Each row names one field to write and the whole step expected afterwards. So a row checks two
// things: the other members survive, and a field the kind doesn't have changes nothing.
void PlanEditorPartsTest::fieldWrites_data()
{
    QTest::addColumn<ShotStep>("before");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<ShotStep>("after");
    const NormPoint point{0.5, 0.25};
    // The empty identifier is stored as it is. Label and point stay, so the tap still has
    // something to aim at.
    QTest::newRow("tap identifier keeps label and point")
        << ShotStep(TapStep{"old", "Los", point}) << "identifier" << QVariant(QString()) << ShotStep(TapStep{"", "Los", point});
    QTest::newRow("typeText identifier keeps text") << ShotStep(TypeTextStep{"a", "Hallo"}) << "identifier"
                                                    << QVariant(QStringLiteral("b")) << ShotStep(TypeTextStep{"b", "Hallo"});
    QTest::newRow("swipe identifier keeps direction")
        << ShotStep(SwipeStep{"", "Liste", point, SwipeDirection::Left}) << "identifier" << QVariant(QStringLiteral("list"))
        << ShotStep(SwipeStep{"list", "Liste", point, SwipeDirection::Left});
    QTest::newRow("wait ignores identifier") << ShotStep(WaitStep{2}) << "identifier" << QVariant(QStringLiteral("x"))
                                             << ShotStep(WaitStep{2});
    QTest::newRow("typeText text keeps selector") << ShotStep(TypeTextStep{"field", ""}) << "text"
                                                  << QVariant(QStringLiteral("Hi")) << ShotStep(TypeTextStep{"field", "Hi"});
    QTest::newRow("tap ignores text") << ShotStep(TapStep{"t", "", {}}) << "text" << QVariant(QStringLiteral("Hi"))
                                      << ShotStep(TapStep{"t", "", {}});
    // Neither the sign nor the digits are corrected on writing: -2.5 and 0.123456789 are stored as
    // given.
    QTest::newRow("seconds negative kept") << ShotStep(WaitStep{1}) << "seconds" << QVariant(-2.5) << ShotStep(WaitStep{-2.5});
    QTest::newRow("seconds unrounded") << ShotStep(WaitStep{1}) << "seconds" << QVariant(0.123456789)
                                       << ShotStep(WaitStep{0.123456789});
    // The direction travels as an int inside the QVariant, and fieldWrites() casts it back.
    QTest::newRow("swipe direction keeps target")
        << ShotStep(SwipeStep{"s", "L", point, SwipeDirection::Up}) << "direction" << QVariant(int(SwipeDirection::Right))
        << ShotStep(SwipeStep{"s", "L", point, SwipeDirection::Right});
    QTest::newRow("tap ignores direction") << ShotStep(TapStep{"t", "", {}}) << "direction"
                                           << QVariant(int(SwipeDirection::Down)) << ShotStep(TapStep{"t", "", {}});
}

void PlanEditorPartsTest::fieldWrites()
{
    QFETCH(ShotStep, before);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(ShotStep, after);
    // The field name picks the function to call. Any name but the three tested for is taken as a
    // direction, so a new kind of field in the data needs its own branch here.
    ShotStep written;
    if (field == QLatin1String("identifier"))
        written = StepFields::withIdentifier(before, value.toString());
    else if (field == QLatin1String("text"))
        written = StepFields::withText(before, value.toString());
    else if (field == QLatin1String("seconds"))
        written = StepFields::withSeconds(before, value.toDouble());
    else
        written = StepFields::withDirection(before, SwipeDirection(value.toInt()));
    QCOMPARE(written, after);
    // Ties the kind of step to the one written to. The comparison above would not notice a data
    // row that expects a different kind.
    QCOMPARE(written.index(), before.index());
}

void PlanEditorPartsTest::secondsParsing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("seconds"); // NaN: not stored
    QTest::newRow("decimal comma") << "0,5" << 0.5;
    QTest::newRow("negative") << "-1,5" << -1.5;
    QTest::newRow("whole") << "3" << 3.0;
    // Words that a number parser may well accept. They are no length of time, so they must be
    // refused just like "eins".
    QTest::newRow("infinity") << "inf" << qQNaN();
    QTest::newRow("not a number") << "nan" << qQNaN();
    QTest::newRow("word") << "eins" << qQNaN();
    QTest::newRow("empty") << "" << qQNaN();
}

void PlanEditorPartsTest::secondsParsing()
{
    QFETCH(QString, typed);
    QFETCH(double, seconds);
    const std::optional<double> parsed = StepFields::parseSeconds(typed, german);
    // NaN is unequal even to itself, so the marker for "not stored" has to be asked for with
    // qIsNaN().
    if (qIsNaN(seconds)) {
        QVERIFY(!parsed);
        // The row leaves the stored value alone.
        auto step = Binding<ShotStep>::local(WaitStep{2});
        StepRow row(step, QStringLiteral("id"), {});
        Env<QLocale>::install(&row, german);
        row.secondsField()->setText(typed);
        // setText() does not emit textEdited(), which Qt keeps for input by the user, so the test
        // sends the signal itself. Without it the check below would pass without the row having
        // seen any input.
        Q_EMIT row.secondsField()->textEdited(typed);
        QCOMPARE(step.value(), ShotStep(WaitStep{2}));
        return;
    }
    QCOMPARE(parsed, std::optional<double>(seconds));
}

// The flags say which accessors of the row must give a widget, in the order of the checks in the
// test.
void PlanEditorPartsTest::rowShowsTheFieldsOfItsKind_data()
{
    QTest::addColumn<ShotStep>("step");
    QTest::addColumn<bool>("identifier");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<bool>("direction");
    QTest::addColumn<bool>("badges");
    QTest::newRow("tap") << ShotStep(TapStep{"", "Los", NormPoint{0.5, 0.8}}) << true << false << false << false << true;
    QTest::newRow("typeText") << ShotStep(TypeTextStep{}) << true << true << false << false << false;
    QTest::newRow("wait") << ShotStep(WaitStep{1}) << false << false << true << false << false;
    // A swipe gets its badges even with no label and no point, so they depend on the kind of step
    // and not on what its target holds.
    QTest::newRow("swipe") << ShotStep(SwipeStep{"", "", {}, SwipeDirection::Left}) << true << false << false << true << true;
}

void PlanEditorPartsTest::rowShowsTheFieldsOfItsKind()
{
    QFETCH(ShotStep, step);
    QFETCH(bool, identifier);
    QFETCH(bool, text);
    QFETCH(bool, seconds);
    QFETCH(bool, direction);
    QFETCH(bool, badges);
    StepRow row(Binding<ShotStep>::local(step), QStringLiteral("id"), {});
    // A field that the kind doesn't have is a null pointer, not a hidden widget. Code that uses
    // these accessors must know the kind or test the pointer first.
    QCOMPARE(row.identifierField() != nullptr, identifier);
    QCOMPARE(row.textField() != nullptr, text);
    QCOMPARE(row.secondsField() != nullptr, seconds);
    QCOMPARE(row.directionPicker() != nullptr, direction);
    QCOMPARE(row.badges() != nullptr, badges);
    if (direction)
        QCOMPARE(row.directionPicker()->currentText(), QStringLiteral("links"));
    if (seconds)
        QCOMPARE(row.secondsField()->placeholderText(), QStringLiteral("Sekunden"));
}

void PlanEditorPartsTest::secondsFieldTakesTypedDecimalsAsTheyGo()
{
    auto step = Binding<ShotStep>::local(WaitStep{1});
    // The row treats a field in use differently from one at rest, so this test needs a shown
    // window and real focus.
    test::Backdrop window(false);
    Env<QLocale>::install(&window, german);
    auto *row = new StepRow(step, QStringLiteral("id"), {}, &window);
    window.column()->addWidget(row);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = row->secondsField();
    QCOMPARE(field->text(), QStringLiteral("1"));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    // The keys arrive one at a time, so the field passes through "0", "0," and "0,0" on the way.
    // If the stored number were written back as text after each key, "0," would turn into "0" and
    // the comma would be lost.
    QTest::keyClicks(field, QStringLiteral("0,05"));
    QCOMPARE(field->text(), QStringLiteral("0,05"));
    QCOMPARE(step.value(), ShotStep(WaitStep{0.05}));
    // Changes others make show once the field lets go.
    step.setValue(WaitStep{2.5});
    QCOMPARE(field->text(), QStringLiteral("0,05"));
    // Losing the focus is what fills the field from the binding again, in the form of the locale:
    // 2.5 appears as "2,5".
    field->clearFocus();
    QCOMPARE(field->text(), QStringLiteral("2,5"));
}

void PlanEditorPartsTest::rowActionsAndDrop()
{
    auto step = Binding<ShotStep>::local(TapStep{"button", "Los", NormPoint{0.5, 0.5}});
    QStringList calls;
    // The action behind the first menu entry stays empty. Triggering that entry must leave no
    // trace in calls, which is why the list checked below starts with "after".
    StepRow::Actions actions;
    actions.insertWaitAfter = [&] { calls << QStringLiteral("after"); };
    actions.remove = [&] { calls << QStringLiteral("remove"); };
    actions.drop = [&](const QString &text) { calls << QStringLiteral("drop ") + text; };
    StepRow row(step, QStringLiteral("ID-1"), actions);
    // A missing action leaves its item in the menu, doing nothing.
    QMenu *menu = row.pauseButton()->menu();
    QCOMPARE(menu->actions().size(), 2);
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    QTest::mouseClick(row.deleteButton(), Qt::LeftButton);
    QCOMPARE(calls, (QStringList{QStringLiteral("after"), QStringLiteral("remove")}));

    // Clearing the identifier keeps the tap's target, and the badges still show it.
    row.identifierField()->clear();
    Q_EMIT row.identifierField()->textEdited(QString());
    QCOMPARE(step.value(), ShotStep(TapStep{"", "Los", NormPoint{0.5, 0.5}}));
    QVERIFY(row.badges()->labelChip() && row.badges()->positionChip());

    // The row's id travels as plain text, and the same text reaches the drop action. The test owns
    // the data, and the drop event only points to it, so it has to live until the drop is
    // delivered.
    std::unique_ptr<QMimeData> data(row.makeMimeData());
    QCOMPARE(data->text(), QStringLiteral("ID-1"));
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    deliverDrop(&row, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(calls.last(), QStringLiteral("drop ID-1"));

    // Data without text names no step. The row leaves the event unaccepted and does not call its
    // drop action, so calls stays at three entries.
    QMimeData empty;
    QDropEvent declined(QPointF(5, 5), Qt::MoveAction, &empty, Qt::LeftButton, Qt::NoModifier);
    deliverDrop(&row, &declined);
    QVERIFY(!declined.isAccepted());
    QCOMPARE(calls.size(), 3);
    QVERIFY(!row.dragPreview().isNull());
}

void PlanEditorPartsTest::dropStep_data()
{
    QTest::addColumn<int>("from"); // -1: an id of another card
    QTest::addColumn<int>("onto");
    QTest::addColumn<QStringList>("order");
    // The dragged step takes the index of the one it lands on. Taking A out leaves B, C, and A
    // goes back in at index 2, behind C. Upwards, C goes in at index 0, before A. Dropping thus
    // means "behind" on the way down and "before" on the way up.
    QTest::newRow("A on C") << 0 << 2 << QStringList{"B", "C", "A"};
    QTest::newRow("C on A") << 2 << 0 << QStringList{"C", "A", "B"};
    QTest::newRow("B on B") << 1 << 1 << QStringList{"A", "B", "C"};
    QTest::newRow("foreign id") << -1 << 0 << QStringList{"A", "B", "C"};
}

void PlanEditorPartsTest::dropStep()
{
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QStringList, order);
    auto shot = Binding<Shot>::local(threeSteps());
    const Shot other = threeSteps();
    ShotCard card(shot, {}, {});
    const QList<ShotStepItem> steps = shot.value().steps;
    // A negative index takes the id from the second shot, whose steps have the same names but
    // other ids. The card must leave its order alone for it.
    const QUuid dragged = from < 0 ? other.steps[0].id : steps[from].id;
    // Without braces and in capitals, unlike the form QUuid writes by default. The card has to
    // find the step by the id's value and not by comparing texts.
    card.dropStep(dragged.toString(QUuid::WithoutBraces).toUpper(), steps[onto].id);
    QCOMPARE(names(shot.value()), order);
}

void PlanEditorPartsTest::dragWithinACardGoesThroughTheDropHandler()
{
    auto shot = Binding<Shot>::local(threeSteps());
    ShotCard card(shot, {}, {});
    QCOMPARE(card.rows().size(), 3);
    std::unique_ptr<QMimeData> data(card.rows().at(0)->makeMimeData());
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Dropped on a row and not on the card: the row hands the id on through its drop action, and
    // the card then reorders the steps in the binding.
    deliverDrop(card.rows().at(2), &drop);
    QCOMPARE(names(shot.value()), (QStringList{"B", "C", "A"}));
    // Rows that the card has discarded may still wait for their deferred deletion. No event loop
    // runs at this point, so the test delivers those events itself and then asks for rows() again
    // instead of keeping old pointers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(card.rows().size(), 3);
    QCOMPARE(card.rows().at(2)->identifierField()->text(), QStringLiteral("A"));
}

void PlanEditorPartsTest::insertAddAndDeleteSteps()
{
    auto shot = Binding<Shot>::local(threeSteps());
    int deleted = 0;
    ShotCard card(shot, {}, [&] { ++deleted; });
    const QList<ShotStepItem> steps = shot.value().steps;

    card.rows().first()->pauseButton()->menu()->actions().at(0)->trigger(); // "Pause davor"
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    card.rows().last()->pauseButton()->menu()->actions().at(1)->trigger(); // "Pause danach"
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<ShotStepItem> now = shot.value().steps;
    // The order is now wait, A, B, C, wait. The old steps sit at 1 to 3 and must keep their ids,
    // since drops and inserts find a step by its id.
    QCOMPARE(now.size(), 5);
    QCOMPARE(now.first().step, ShotStep(WaitStep{1.0}));
    QCOMPARE(now.last().step, ShotStep(WaitStep{1.0}));
    QCOMPARE(now[1].id, steps[0].id);
    QCOMPARE(now[3].id, steps[2].id);
    // With an id the shot doesn't have, nothing is inserted, not even at the end.
    card.insertWait(QUuid::createUuid(), true); // unknown id
    QCOMPARE(shot.value().steps.size(), 5);

    const QStringList menu{QStringLiteral("Tippen"), QStringLiteral("Text eingeben"), QStringLiteral("Warten"),
                           QStringLiteral("Wischen")};
    QStringList titles;
    for (QAction *action : card.addStepButton()->menu()->actions())
        titles << action->text();
    QCOMPARE(titles, menu);
    actionNamed(card.addStepButton()->menu(), QStringLiteral("Warten"))->trigger();
    actionNamed(card.addStepButton()->menu(), QStringLiteral("Wischen"))->trigger();
    now = shot.value().steps;
    QCOMPARE(now.size(), 7);
    // Steps from the menu are added at the end. A wait starts with one second, and a swipe goes
    // upwards and has no target yet.
    QCOMPARE(now[5].step, ShotStep(WaitStep{1.0}));
    QCOMPARE(now[6].step, ShotStep(SwipeStep{"", "", {}, SwipeDirection::Up}));

    // Row 1 is A, because the first wait holds row 0. What stays is wait, B, C, wait, wait, swipe,
    // and the four steps without an identifier read as empty strings.
    QTest::mouseClick(card.rows().at(1)->deleteButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(names(shot.value()), (QStringList{"", "B", "C", "", "", ""}));
    QCOMPARE(card.rows().size(), 6);
    // The card has a binding to its own shot only, so it can't take itself out of a list. It calls
    // the callback, and the owner does the removing.
    QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
    QCOMPARE(deleted, 1);
}

void PlanEditorPartsTest::laneMenu()
{
    const Lane first{QUuid::createUuid(), QStringLiteral("iPhone")};
    const Lane second{QUuid::createUuid(), QStringLiteral("iPad")};
    auto shot = Binding<Shot>::local(threeSteps());
    ShotCard single(shot, {first}, {});
    // With a single lane there is nothing to choose. isHidden() tells whether the button itself
    // was hidden, which works in a card that is never shown, whereas isVisible() would be false
    // for both cards.
    QVERIFY(single.laneButton()->isHidden());

    ShotCard card(shot, {first, second}, {});
    QVERIFY(!card.laneButton()->isHidden());
    QMenu *menu = card.laneMenu();
    QCOMPARE(menu->actions().size(), 2);
    // No entry is drawn as a checkbox; a checkmark marks the own lane only. Counted in
    // the first lane, but not stored there: no checkmark yet.
    const auto marks = [&card] {
        QList<bool> marked;
        for (const QAction *action : card.laneMenu()->actions()) {
            // An empty list equals none of the expected two-entry lists, so a checkable entry
            // makes the comparison fail.
            if (action->isCheckable())
                return QList<bool>{};
            marked.append(!action->icon().isNull());
        }
        return marked;
    };
    QCOMPARE(marks(), (QList<bool>{false, false}));
    // The shot has no lane id at first. Picking the lane it already counts in still stores that
    // id, and from then on the entry carries the mark.
    menu->actions().at(0)->trigger();
    QCOMPARE(shot.value().laneID, std::optional<QUuid>(first.id));
    QCOMPARE(marks(), (QList<bool>{true, false}));
    menu = card.laneMenu();
    menu->actions().at(1)->trigger();
    QCOMPARE(shot.value().laneID, std::optional<QUuid>(second.id));
}

void PlanEditorPartsTest::locationSheetStoresEvenWhenTheSimulatorFails()
{
    test::XcrunStubs stubs;
    // The location command is answered with a failure, so the test needs no simulator and knows
    // the outcome beforehand.
    QVERIFY(stubs.answer(QStringLiteral("location"), 149, "No devices are booted.\n"));
    auto shot = Binding<Shot>::local(threeSteps());
    ShotCard card(shot, {}, {});
    QCOMPARE(card.locationButton()->toolTip(), QStringLiteral("Standort für diesen Shot setzen"));
    QTest::mouseClick(card.locationButton(), Qt::LeftButton);
    QVERIFY(card.isShowingLocation());
    SimulatorLocationSheet *sheet = card.locationSheet();
    // A shot without a location opens the sheet with the card's default coordinates.
    QCOMPARE(sheet->latitude(), ShotCard::defaultLatitude);
    QCOMPARE(sheet->longitude(), ShotCard::defaultLongitude);
    // Passing false stores the coordinates and passing true removes them, as the binding shows
    // after each call. The simulator's answer comes later, so the test waits until the sheet is no
    // longer busy before it looks at the outcome.
    sheet->apply(false);
    QTRY_VERIFY(!sheet->isBusy());
    QVERIFY(sheet->outcome() && !sheet->outcome()->ok);
    // The coordinates are in the shot although the outcome above is not ok. Editing a plan must
    // not depend on a simulator that happens to run.
    QCOMPARE(shot.value().location, (std::optional<PlanLocation>(PlanLocation{37.3349, -122.009})));
    QCOMPARE(card.locationButton()->toolTip(), QStringLiteral("Standort gesetzt — ändern oder entfernen"));
    sheet->apply(true);
    QTRY_VERIFY(!sheet->isBusy());
    QVERIFY(!shot.value().location);
    sheet->close();
    QTRY_VERIFY(!card.isShowingLocation());
}

void PlanEditorPartsTest::languageMenu()
{
    auto plan = Binding<ScreenshotPlan>::local(ScreenshotPlan{});
    // With no project languages given, the menu falls back on the full list of App Store locales
    // and names it in its title.
    PlanLanguageMenu appStore(plan, {});
    QCOMPARE(appStore.offeredTitle(), QStringLiteral("App Store Connect"));
    QCOMPARE(appStore.offeredLocales(), AppStoreLocales::all());
    QCOMPARE(appStore.text(), QStringLiteral("Sprachen wählen"));

    PlanLanguageMenu menu(plan, {QStringLiteral("de-DE"), QStringLiteral("en-GB")});
    // The plan keeps the order in which languages were switched on, not the order in which they
    // are offered. Switching en-GB on a second time must neither repeat nor move it.
    menu.setLanguage(QStringLiteral("en-GB"), true);
    menu.setLanguage(QStringLiteral("de-DE"), true);
    menu.setLanguage(QStringLiteral("en-GB"), true);
    QCOMPARE(plan.value().languages, (QStringList{"en-GB", "de-DE"}));
    QCOMPARE(PlanLanguageMenu::languageSummary(plan.value().languages),
             localeDisplayName(QStringLiteral("en-GB")) + QStringLiteral(", ") + localeDisplayName(QStringLiteral("de-DE")));
    QCOMPARE(menu.toolTip(), Labels::plainToolTip(PlanLanguageMenu::languageSummary(plan.value().languages)));

    // A plan language the project lacks is listed apart, and switching it off removes it.
    ScreenshotPlan withExtra = plan.value();
    withExtra.languages.append(QStringLiteral("fr-FR"));
    // Changed through the binding and not through the menu, so the menu has to take up what others
    // write to the plan.
    plan.setValue(withExtra);
    QMenu *shown = menu.languageMenu();
    QList<QAction *> actions = shown->actions();
    // A section heading in a QMenu is a separator with a text, and it counts as an action. So the
    // heading is at 0, fr-FR at 1 and the next heading at 2.
    QVERIFY(actions.at(0)->isSeparator());
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Nicht in der Liste"));
    QCOMPARE(actions.at(1)->data().toString(), QStringLiteral("fr-FR"));
    QVERIFY(actions.at(1)->isChecked());
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Vom Projekt unterstützt"));
    actions.at(1)->trigger();
    QCOMPARE(plan.value().languages, (QStringList{"en-GB", "de-DE"}));
    // The extra languages are those in the plan that the project doesn't offer, so the list is
    // empty once fr-FR is switched off.
    QVERIFY(menu.extraLocales().isEmpty());

    menu.setLanguage(QStringLiteral("en-GB"), false);
    menu.setLanguage(QStringLiteral("de-DE"), false);
    QVERIFY(plan.value().languages.isEmpty());
    // With no language left, the button goes back to the prompt it shows for a new plan.
    QCOMPARE(menu.text(), QStringLiteral("Sprachen wählen"));
}

void PlanEditorPartsTest::flagSelections_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<QString>>("stored");
    // The empty value stands for "not set". It removes the old selection of -mode instead of
    // storing an empty text.
    QTest::newRow("nicht gesetzt") << QString() << std::optional<QString>();
    QTest::newRow("padded") << QStringLiteral("  debug  ") << std::optional<QString>(QStringLiteral("debug"));
    QTest::newRow("tabs and inner blank") << QStringLiteral("\ta b\t") << std::optional<QString>(QStringLiteral("a b"));
    QTest::newRow("spaces only") << QStringLiteral("   ") << std::optional<QString>();
}

void PlanEditorPartsTest::flagSelections()
{
    QFETCH(QString, value);
    QFETCH(std::optional<QString>, stored);
    ScreenshotPlan start;
    start.flagSelections = {{QStringLiteral("-mode"), QStringLiteral("old")}, {QStringLiteral("-gone"), QStringLiteral("x")}};
    auto plan = Binding<ScreenshotPlan>::local(start);
    PlanLaunchOptions options(plan, {LaunchFlag{"-mode", LaunchFlagType::String, "Modus", {}, {}}},
                              Binding<bool>::local(false));
    options.setFlagSelection(QStringLiteral("-mode"), value);
    const QMap<QString, QString> selections = plan.value().flagSelections;
    // Asks contains() first, because value() gives an empty string for a missing key and could not
    // tell "not stored" from "stored empty".
    QCOMPARE(selections.contains(QStringLiteral("-mode")) ? std::optional<QString>(selections.value("-mode")) : std::nullopt,
             stored);
    // A selection of a flag the manifest no longer lists stays.
    QCOMPARE(selections.value(QStringLiteral("-gone")), QStringLiteral("x"));
    // The symbol follows what is stored and not what was passed in: three spaces leave nothing
    // stored, so the circle stays empty.
    QCOMPARE(options.flagRows().first().state->symbol(), stored ? Symbol("checkmark.circle.fill") : Symbol("circle"));
}

void PlanEditorPartsTest::flagRowsAndCustomEditor()
{
    ScreenshotPlan start;
    start.flagSelections = {{QStringLiteral("-premium"), QStringLiteral("true")}};
    start.launchArguments = {QStringLiteral("-a 1"), QStringLiteral("-b 2"), QStringLiteral("-c 3")};
    auto plan = Binding<ScreenshotPlan>::local(start);
    auto advanced = Binding<bool>::local(false);
    // The second flag is an enum without values, so its picker has a single entry, the unset one.
    // The bool flag has three: unset, "An" and "Aus".
    const QList<LaunchFlag> flags{LaunchFlag{"-premium", LaunchFlagType::Bool, "Premium", QStringLiteral("Alles frei"), {}},
                                  LaunchFlag{"-theme", LaunchFlagType::Enum, "Thema", {}, {}}};
    PlanLaunchOptions options(plan, flags, advanced);
    QCOMPARE(options.flagRows().size(), 2);
    QComboBox *premium = options.flagRows()[0].picker;
    QCOMPARE(premium->count(), 3);
    QCOMPARE(premium->currentText(), QStringLiteral("An"));
    QComboBox *theme = options.flagRows()[1].picker;
    QCOMPARE(theme->count(), 1);
    QCOMPARE(theme->itemText(0), QStringLiteral("nicht gesetzt"));

    premium->setCurrentIndex(0);
    // Setting the index from code does not emit activated(), which Qt sends only for a choice by
    // the user. The test sends it itself, and the row then removes the selection.
    Q_EMIT premium->activated(0);
    QVERIFY(!plan.value().flagSelections.contains(QStringLiteral("-premium")));
    QCOMPARE(options.flagRows()[0].state->symbol(), Symbol("circle"));

    QVERIFY(options.customEditor()->isHidden());
    // Whether the editor is open is kept in a binding and not in the widget, so the owner can read
    // and keep that state.
    options.disclosure()->click();
    QVERIFY(advanced.value());
    QVERIFY(!options.customEditor()->isHidden());

    QCOMPARE(options.argumentFields().size(), 3);
    // Arguments are plain strings and are removed by position: index 1 is "-b 2". Variables carry
    // an id and are removed by that id further down.
    options.removeArgument(1);
    QCOMPARE(plan.value().launchArguments, (QStringList{"-a 1", "-c 3"}));
    options.addVariable();
    options.addVariable();
    QCOMPARE(options.variableFields().size(), 2);
    QLineEdit *key = options.variableFields()[1].first;
    key->setText(QStringLiteral("PREMIUM"));
    Q_EMIT key->textEdited(key->text());
    QCOMPARE(plan.value().launchVariables[1].key, QStringLiteral("PREMIUM"));
    // Removes the first of the two. The edited one moves from index 1 to 0 and must keep its key,
    // which shows that the id and not the position decided.
    options.removeVariable(plan.value().launchVariables[0].id);
    QCOMPARE(plan.value().launchVariables.size(), 1);
    QCOMPARE(plan.value().launchVariables[0].key, QStringLiteral("PREMIUM"));
}

void PlanEditorPartsTest::flagFieldKeepsAnInnerBlankWhileTyping()
{
    auto plan = Binding<ScreenshotPlan>::local(ScreenshotPlan{});
    test::Backdrop window(false);
    auto *options = new PlanLaunchOptions(plan, {LaunchFlag{"-user", LaunchFlagType::String, "Benutzer", {}, {}}},
                                          Binding<bool>::local(false), &window);
    window.column()->addWidget(options);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = options->flagRows().first().field;
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // If the field were filled from the trimmed value after each key, the blank after "a" would
    // vanish before "b" is typed, and the result would be "ab".
    QTest::keyClicks(field, QStringLiteral(" a b "));
    QCOMPARE(field->text(), QStringLiteral(" a b "));
    // The two forms exist side by side: the field keeps the outer blanks during typing, while the
    // plan already holds the trimmed text.
    QCOMPARE(plan.value().flagSelections.value(QStringLiteral("-user")), QStringLiteral("a b"));
    field->clearFocus();
    // The outer blanks go once the focus is lost, and the field then shows what the plan holds.
    QCOMPARE(field->text(), QStringLiteral("a b"));
}

// Texts of "tessarin-flags.json" and "shots.json" as they stand: no markup rendered, no
// picture loaded, no "&" taken for a shortcut.
void PlanEditorPartsTest::textFromProjectFilesIsShownAsText()
{
    const QString label = QStringLiteral("<b style=\"font-size:60px;color:red\">Groß</b><img src=\"/tmp/x.png\">");
    const QString help = QStringLiteral("<h1>Hilfe</h1> &amp; mehr");
    auto plan = Binding<ScreenshotPlan>::local(ScreenshotPlan{});
    PlanLaunchOptions options(plan, {LaunchFlag{"-x", LaunchFlagType::Bool, label, help, {}}}, Binding<bool>::local(false));
    const PlanLaunchOptions::FlagRow &row = options.flagRows().first();
    // Compared through fullText(), because text() of an eliding label may be shortened to fit its
    // width.
    QCOMPARE(row.label->fullText(), label);
    // Must be set explicitly: the default format of a QLabel guesses from the content, and a label
    // like this one would be rendered with its tags.
    QCOMPARE(row.label->textFormat(), Qt::PlainText);
    QCOMPARE(row.help->text(), help);
    QCOMPARE(row.help->textFormat(), Qt::PlainText);

    ScreenshotPlan marked;
    marked.languages = {QStringLiteral("<i>xx</i>&yy")};
    marked.lanes = {Lane{QUuid::createUuid(), QStringLiteral("iPhone & <u>iPad</u>")}, Lane{QUuid::createUuid(), "Mac"}};
    plan.setValue(marked);
    PlanLanguageMenu menu(plan, {QStringLiteral("de-DE")});
    const QString summary = PlanLanguageMenu::languageSummary(marked.languages);
    QVERIFY(summary.contains(QStringLiteral("<i>xx</i>&yy")));
    // Qt shows a tooltip as rich text when it looks like markup, so the summary has to be escaped.
    // Reading the tooltip back as HTML must give the summary with its tags as literal text.
    QTextDocument tip;
    tip.setHtml(menu.toolTip());
    QCOMPARE(tip.toPlainText(), summary);
    // In the text of a button or a menu entry, a single "&" marks the next letter as a shortcut,
    // and "&&" shows one "&". The tags need no such treatment here, as they are expected
    // unchanged.
    QCOMPARE(menu.text(), QString(summary).replace(QLatin1Char('&'), QLatin1String("&&")));
    // Entry 0 is the heading for languages the project lacks, so the plan's odd language is entry
    // 1.
    QCOMPARE(menu.languageMenu()->actions().at(1)->text(), QString(summary).replace(QLatin1Char('&'), QLatin1String("&&")));

    ShotCard card(Binding<Shot>::local(threeSteps()), marked.lanes, {});
    QCOMPARE(card.laneMenu()->actions().first()->text(), QStringLiteral("iPhone && <u>iPad</u>"));
}

// A flag with a long label or help in the manifest: the label elides, the help wraps, and
// the launch options ask for no more width than a narrow page has.
void PlanEditorPartsTest::longFlagTextsDoNotWidenThePage()
{
    const QString longLabel = QStringLiteral("Ein sehr langer Name eines Start-Flags ").repeated(8).trimmed();
    // 360 letters without a place to break. A word-wrapped label can't shorten this by wrapping at
    // blanks, so it tests the harder case for both the label and the help.
    const QString longWord = QStringLiteral("Unzerteilbar").repeated(30);
    const QString longHelp = QStringLiteral("Eine lange Erklärung, was dieses Flag tut. ").repeated(10) + longWord;
    auto plan = Binding<ScreenshotPlan>::local(ScreenshotPlan{});
    test::Backdrop window(false);
    auto *options = new PlanLaunchOptions(plan,
                                          {LaunchFlag{"-a", LaunchFlagType::Bool, longLabel, longHelp, {}},
                                           LaunchFlag{"-b", LaunchFlagType::String, longWord, {}, {}}},
                                          Binding<bool>::local(true), &window);
    window.column()->addWidget(options);
    // Asked before the window is shown. If a text's full length went into the minimum width, the
    // layout could not make the page any narrower, whatever size is set below.
    QVERIFY2(options->minimumSizeHint().width() < 560, qPrintable(QString::number(options->minimumSizeHint().width())));
    // The wrapped help grows taller as the page gets narrower, so the height is asked for at the
    // target width of 560. The 900 is for a window that gives no such height.
    window.resize(560, window.heightForWidth(560) > 0 ? window.heightForWidth(560) : 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(options->width() <= 560);
    for (const PlanLaunchOptions::FlagRow &row : options->flagRows()) {
        QVERIFY(row.label->isElided());
        // The end of the text is what gets cut, so the beginning of a flag's name stays readable.
        QVERIFY(row.label->text().endsWith(QStringLiteral("…")));
    }
    QLabel *help = options->flagRows().first().help;
    QVERIFY(help->height() > 3 * help->fontMetrics().lineSpacing()); // wrapped onto lines
}

// A tap on a long-labelled element: the label gives way, the position stays whole.
void PlanEditorPartsTest::longLabelLeavesThePositionWhole()
{
    test::Backdrop window(false);
    auto *badges = new StepTargetBadges(QStringLiteral("Ein sehr langer Text eines Knopfs ").repeated(6),
                                        NormPoint{0.12, 0.875}, &window);
    // Aligned left, so that the badges take their own width instead of being stretched to the
    // column.
    window.column()->addWidget(badges, 0, Qt::AlignLeft);
    window.resize(360, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(badges->width() <= 360);
    // All the missing width comes out of the label: the position has at least the width it asks
    // for, while the label has less than it wants.
    QVERIFY(badges->positionChip()->width() >= badges->positionChip()->sizeHint().width());
    QVERIFY(badges->labelChip()->width() < badges->labelChip()->sizeHint().width());
    // A chip of full width could still hold a shortened text, so the labels inside it are checked
    // as well.
    for (const ElidedLabel *text : badges->positionChip()->findChildren<ElidedLabel *>())
        QVERIFY2(!text->isElided(), qPrintable(text->text()));
}

// Draws the widgets with typical content, hands each picture to test::shoot() under a fixed name
// and checks the layout of the same window. The shot card is drawn light and dark, the language
// menu and launch options light only.
void PlanEditorPartsTest::gallery()
{
    Shot shot;
    shot.name = QStringLiteral("Startseite");
    shot.location = PlanLocation{52.52, 13.405};
    // One step of each kind that the card's add menu offers, so every type of row is in the
    // picture. The tap has a label and no identifier, the swipe the reverse.
    shot.steps = {ShotStepItem{QUuid::createUuid(), TapStep{"", "Los geht's", NormPoint{0.5, 0.82}}},
                  ShotStepItem{QUuid::createUuid(), TypeTextStep{"searchField", "Berlin"}},
                  ShotStepItem{QUuid::createUuid(), WaitStep{0.5}},
                  ShotStepItem{QUuid::createUuid(), SwipeStep{"list", "", NormPoint{0.5, 0.6}, SwipeDirection::Down}}};
    const QList<Lane> lanes{Lane{QUuid::createUuid(), QStringLiteral("iPhone")}, Lane{QUuid::createUuid(), "iPad"}};
    for (bool dark : {false, true}) {
        test::Backdrop backdrop(dark);
        // Installed on the window and not on the card, which finds the locale through its parents.
        // The wait of 0.5 thus has a decimal comma to show.
        Env<QLocale>::install(&backdrop, german);
        auto *card = new ShotCard(Binding<Shot>::local(shot), lanes, {}, &backdrop);
        backdrop.column()->addWidget(card);
        // The width is fixed and the height comes from the layout, so the picture holds the whole
        // card however many rows it has.
        backdrop.resize(720, backdrop.sizeHint().height());
        test::shoot(&backdrop, dark ? QStringLiteral("shot-card-dark") : QStringLiteral("shot-card"));
        TSN_VERIFY_LAYOUT(&backdrop);
    }

    ScreenshotPlan plan;
    plan.languages = {QStringLiteral("de-DE"), QStringLiteral("en-GB")};
    plan.flagSelections = {{QStringLiteral("-premium"), QStringLiteral("true")}};
    plan.launchVariables = {LaunchVariable{QUuid::createUuid(), "PREMIUM", "1"}};
    // A free argument that none of the flags below covers. It gives the custom editor, opened by
    // the binding set to true, something to show beside the variable.
    plan.launchArguments = {QStringLiteral("-isAdFreeActive true")};
    const QList<LaunchFlag> flags{
        LaunchFlag{"-premium", LaunchFlagType::Bool, "Premium freischalten", QStringLiteral("Alle Funktionen ohne Kauf"), {}},
        LaunchFlag{"-demoUser", LaunchFlagType::String, "Demo-Benutzer", {}, {}}};
    test::Backdrop backdrop(false);
    auto planBinding = Binding<ScreenshotPlan>::local(plan);
    // Three languages are offered and two are in the plan, so the button shows a summary and not
    // the prompt. Both widgets share one binding, as they would when editing one plan.
    backdrop.column()->addWidget(new PlanLanguageMenu(planBinding, {"de-DE", "en-GB", "fr-FR"}, &backdrop), 0, Qt::AlignLeft);
    backdrop.column()->addWidget(new PlanLaunchOptions(planBinding, flags, Binding<bool>::local(true), &backdrop));
    backdrop.resize(560, backdrop.sizeHint().height());
    test::shoot(&backdrop, QStringLiteral("plan-launch-options"));
    TSN_VERIFY_LAYOUT(&backdrop);
}

// Widgets need a full application object, unlike the launch flag tests, which run without one.
QTEST_MAIN(PlanEditorPartsTest)
#include "tst_planeditorparts.moc"
