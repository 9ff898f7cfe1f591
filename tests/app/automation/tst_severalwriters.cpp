// "shots.json" has several writers: the shot-plan editor, the user's editor, git and the
// agents. A save applies the user's change to the file as it is then and never writes
// the old plan back; the editor follows the file; where the user's change and an outside
// one meet in the same place it asks, and "automatisch gespeichert" is only said while it
// holds.
#include "app/automation/PlanLaneCard.h"
#include "app/automation/ShotPlanEditorModel.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/automation/ShotPlanMerge.h"
#include "app/automation/ShotStore.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SymbolLabel.h"
#include "core/support/Error.h"
#include "core/support/Files.h"
#include "tests/app/automation/RunSessionRig.h"
#include "tests/app/automation/SamplePlans.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/SeveralWriters.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>

using namespace tsn;
using test::fixedId;
using test::RunSessionRig;

namespace {

using Answer = OutsideChange::Answer;

// The place of the plan that a row edits, and another one: a lane's name, or a shot's.
struct Writer {
    QString name;
    QUuid place;
    QUuid other;
    bool lane = true;

    QString nameOf(const ScreenshotPlan &plan, const QUuid &id) const
    {
        if (lane) {
            for (const Lane &item : plan.lanes) {
                if (item.id == id)
                    return item.name;
            }
        } else {
            for (const Shot &item : plan.shots) {
                if (item.id == id)
                    return item.name;
            }
        }
        return QStringLiteral("(fehlt)");
    }
    void rename(ScreenshotPlan &plan, const QUuid &id, const QString &name) const
    {
        if (lane) {
            for (Lane &item : plan.lanes) {
                if (item.id == id)
                    item.name = name;
            }
        } else {
            for (Shot &item : plan.shots) {
                if (item.id == id)
                    item.name = name;
            }
        }
    }
    // As the editor does it: the lane's name field, the shot card's name field.
    void type(ShotPlanEditorModel &model, const QString &name) const
    {
        if (lane) {
            model.renameLane(place, name);
            return;
        }
        ScreenshotPlan plan = model.plan();
        rename(plan, place, name);
        model.setPlan(plan);
    }
};

const Writer laneWriter{QStringLiteral("Lane"), fixedId(1), fixedId(2), true};
const Writer shotWriter{QStringLiteral("Shot"), fixedId(10), fixedId(12), false};

const QStringList editedLanguages{QStringLiteral("de-DE"), QStringLiteral("fr-FR")};

// Outside changes of the other place that come in two steps: an editor leaves the file
// unreadable, the capture tab sets it aside as it saves, then the editor writes it valid
// again, twice; or the project folder goes (renamed, unmounted), is changed where it is
// then, and comes back.
const QString outsideAfterSetAside = QStringLiteral("beiseitegelegt, dann gültig");
const QString outsideFolderGoneAndBack = QStringLiteral("Ordner weg, Ordner zurück");

// `bytes` with a trailing comma after the last member, as an editor leaves it.
QByteArray trailingComma(QByteArray bytes)
{
    qsizetype end = bytes.lastIndexOf('}') - 1;
    while (end > 0 && QChar::isSpace(bytes.at(end)))
        --end;
    return bytes.insert(end + 1, ',');
}

// A project with the rich sample plan in "shots.json", and the editor's model with a
// store that can be made to fail and a question that answers as told.
struct Rig {
    Rig() { ShotStore(run.fastlane()).save(test::richPlan()); }

    ShotPlanEditorModel::Services services()
    {
        ShotPlanEditorModel::Services services;
        services.save = [this](const ShotStore &store, const ScreenshotPlan &plan) {
            if (failing)
                throw Error(QStringLiteral("Platte voll"));
            store.save(plan);
        };
        services.ask = [this](const QStringList &places, std::function<void(Answer)> answered) {
            asked.append(places);
            answered(answer);
        };
        return services;
    }
    std::unique_ptr<ShotPlanEditorModel> model()
    {
        auto model = std::make_unique<ShotPlanEditorModel>(run.project(), services());
        model->loadPlan();
        return model;
    }
    ScreenshotPlan saved() const { return ShotStore(run.fastlane()).load().value_or(ScreenshotPlan()); }
    // Another writer changes the file as it is now.
    void outside(const std::function<void(ScreenshotPlan &)> &edit) const
    {
        ScreenshotPlan plan = saved();
        edit(plan);
        ShotStore(run.fastlane()).save(plan);
    }

    RunSessionRig run;
    bool failing = false;
    Answer answer = Answer::Cancel;
    QList<QStringList> asked;
};

} // namespace

Q_DECLARE_METATYPE(Writer)
using PlanEdit = std::function<void(ScreenshotPlan &)>;
Q_DECLARE_METATYPE(PlanEdit)

class SeveralWritersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void writers_data();
    void writers();
    void mergeKeepsBothSides_data();
    void mergeKeepsBothSides();
    void aFileWithoutLanesKeepsItsLane();
    void aFolderThatIsGoneKeepsWhatIsShown();

    void screenFollowsAndAsks_data();
    void screenFollowsAndAsks();
    void autosaveLineGoesWithAFailedSave();
    void screenShowsAGoneFolder_data();
    void screenShowsAGoneFolder();
};

void SeveralWritersTest::initTestCase()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    RunSessionRig::prepareProcess();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // the language names as users see them
}

void SeveralWritersTest::writers_data()
{
    const QList<std::pair<QString, Writer>> writers{{laneWriter.name, laneWriter}, {shotWriter.name, shotWriter}};
    const QStringList edits{test::noChange, QStringLiteral("tippt"), QStringLiteral("nicht gespeichert")};
    test::addSeveralWriterRows<Writer>(writers, edits);
    for (const auto &[name, writer] : writers) {
        for (const QString &outside : {outsideAfterSetAside, outsideFolderGoneAndBack}) {
            for (const QString &edit : edits)
                QTest::newRow(qPrintable(name + QStringLiteral(" / ") + outside + QStringLiteral(" / ") + edit))
                    << writer << outside << edit << Answer::Cancel;
        }
    }
}

// The user edits a lane's name (or a shot's) while another writer changes the file:
// renames that one or another, and changes the languages, as in the report.
void SeveralWritersTest::writers()
{
    QFETCH(Writer, writer);
    QFETCH(QString, outside);
    QFETCH(QString, edit);
    QFETCH(Answer, answer);
    Rig rig;
    rig.answer = answer;
    const auto model = rig.model();
    const ScreenshotPlan before = model->plan();
    const QString mine = writer.nameOf(before, writer.place) + QStringLiteral(" 16");
    const QString mineLater = mine + QStringLiteral(" Pro");
    const QString theirs = writer.nameOf(before, writer.place) + QStringLiteral(" (Editor)");
    const QString otherTheirs = writer.nameOf(before, writer.other) + QStringLiteral(" (Editor)");

    if (edit == QLatin1String("tippt")) {
        model->setTyping(true);
        writer.type(*model, mine); // each keystroke saves
        QCOMPARE(writer.nameOf(rig.saved(), writer.place), mine);
    } else if (edit == QLatin1String("nicht gespeichert")) {
        rig.failing = true;
        writer.type(*model, mine);
        QVERIFY(model->saveError());
        rig.failing = false;
    }

    // The two-step changes end as a change elsewhere does.
    const bool elsewhere = outside != test::outsideSamePlace && outside != test::noChange;
    const auto renameOther = [&](const QString &name) {
        rig.outside([&](ScreenshotPlan &plan) {
            writer.rename(plan, writer.other, name);
            plan.languages = editedLanguages;
        });
    };
    if (outside == outsideAfterSetAside) {
        const QString path = ShotStore(rig.run.fastlane()).planFile();
        QVERIFY(writeFileAtomically(path, trailingComma(readFile(path).value_or(QByteArray()))));
        model->followDisk();
        QVERIFY(model->fileNotice());
        // A change the user makes elsewhere saves, and so sets the file aside.
        ScreenshotPlan plan = model->plan();
        plan.launchArguments.append(QStringLiteral("-demo"));
        model->setPlan(plan);
        QVERIFY2(model->fileNotice().value_or(QString()).contains(QStringLiteral(".unreadable-")),
                 qPrintable(model->fileNotice().value_or(QString())));
        QCOMPARE(rig.saved().launchArguments.size(), before.launchArguments.size() + 1);
        // The editor loads the new file and renames the other place, twice.
        renameOther(otherTheirs + QStringLiteral(" (Entwurf)"));
        model->followDisk();
        renameOther(otherTheirs);
        model->followDisk();
    } else if (outside == outsideFolderGoneAndBack) {
        const QString folder = rig.run.dir.path();
        const QString away = folder + QStringLiteral("-weg");
        QVERIFY(QDir().rename(folder, away));
        auto back = qScopeGuard([&] { QDir().rename(away, folder); });
        model->followDisk();
        QVERIFY(model->isFolderGone());
        QVERIFY(model->goneNotice()->contains(folder));
        QCOMPARE(writer.nameOf(model->plan(), writer.other), writer.nameOf(before, writer.other)); // kept as shown
        QVERIFY(!model->reloadNotice());
        // Changed where it is while it is away, as by git in another checkout.
        ScreenshotPlan moved = ShotStore(away + QStringLiteral("/fastlane")).load().value_or(ScreenshotPlan());
        writer.rename(moved, writer.other, otherTheirs);
        moved.languages = editedLanguages;
        ShotStore(away + QStringLiteral("/fastlane")).save(moved);
        QVERIFY(QDir().rename(away, folder));
        back.dismiss();
        model->followDisk();
        QVERIFY(!model->isFolderGone());
    } else if (outside != test::noChange) {
        rig.outside([&](ScreenshotPlan &plan) {
            writer.rename(plan, outside == test::outsideElsewhere ? writer.other : writer.place,
                          outside == test::outsideElsewhere ? otherTheirs : theirs);
            plan.languages = editedLanguages;
        });
        model->followDisk();
    }
    if (outside != test::noChange) {
        // Taken in at once where nothing is being edited; the place being edited keeps
        // the user's text and is marked.
        QCOMPARE(model->plan().languages, editedLanguages);
        QCOMPARE(model->reloadNotice(), std::optional(OutsideChange::reloadedNotice()));
        const bool meets = outside == test::outsideSamePlace && edit != test::noChange;
        const QString original = writer.nameOf(before, writer.place);
        const QString shown = edit != test::noChange ? mine
                              : outside == test::outsideSamePlace ? theirs
                                                                          : original;
        QCOMPARE(writer.nameOf(model->plan(), writer.place), shown);
        QCOMPARE(!model->changedOutside().isEmpty(), meets);
        if (meets && writer.lane)
            QVERIFY(model->laneChangedOutside(writer.place));
    }

    // The next keystroke, or the first edit.
    writer.type(*model, mineLater);
    if (edit == QLatin1String("tippt"))
        model->setTyping(false);

    const bool conflict = outside == test::outsideSamePlace && edit != test::noChange;
    const QString placeLabel = writer.name + QStringLiteral(" „") + mineLater + QStringLiteral("“");
    QCOMPARE(rig.asked, conflict ? QList<QStringList>{QStringList{placeLabel}} : QList<QStringList>{});
    const QString filePlace = !conflict || answer == Answer::KeepMine ? mineLater : theirs;
    const QString shownPlace = conflict && answer == Answer::Cancel ? mineLater : filePlace;
    const QString other = elsewhere ? otherTheirs : writer.nameOf(before, writer.other);
    const QStringList languages = outside == test::noChange ? before.languages : editedLanguages;

    const ScreenshotPlan file = rig.saved();
    QCOMPARE(writer.nameOf(file, writer.place), filePlace);
    QCOMPARE(writer.nameOf(file, writer.other), other);
    QCOMPARE(file.languages, languages);
    QCOMPARE(file.shots.size(), before.shots.size());
    QCOMPARE(file.launchVariables, before.launchVariables);

    QCOMPARE(writer.nameOf(model->plan(), writer.place), shownPlace);
    QCOMPARE(writer.nameOf(model->plan(), writer.other), other);
    QCOMPARE(model->plan().languages, languages);
    QCOMPARE(model->reloadNotice().has_value(), outside != test::noChange);
    const bool pending = conflict && answer == Answer::Cancel;
    QCOMPARE(!model->changedOutside().isEmpty(), pending);
    QCOMPARE(model->hasUnsavedEdits(), pending);
    QCOMPARE(model->isSaved(), !pending);
    QVERIFY(!model->saveError());
    if (!pending)
        QCOMPARE(model->plan(), file);
}

void SeveralWritersTest::mergeKeepsBothSides_data()
{
    using Edit = PlanEdit;
    QTest::addColumn<Edit>("mine");
    QTest::addColumn<Edit>("theirs");
    QTest::addColumn<Edit>("expected"); // applied to the base
    QTest::addColumn<QStringList>("conflicts");

    const Shot added{fixedId(20), QStringLiteral("Neu hier"), {}, fixedId(1), std::nullopt};
    const Shot addedOutside{fixedId(21), QStringLiteral("Neu von außen"), {}, fixedId(2), std::nullopt};
    QTest::newRow("a shot added on each side: both, each after its neighbour")
        << Edit([=](ScreenshotPlan &plan) { plan.shots.insert(1, added); })
        << Edit([=](ScreenshotPlan &plan) { plan.shots.append(addedOutside); })
        << Edit([=](ScreenshotPlan &plan) {
               plan.shots.insert(1, added);
               plan.shots.append(addedOutside);
           })
        << QStringList();
    QTest::newRow("a lane removed outside, untouched here: gone")
        << Edit([](ScreenshotPlan &plan) { plan.languages.append(QStringLiteral("it")); })
        << Edit([](ScreenshotPlan &plan) { plan.lanes.removeLast(); })
        << Edit([](ScreenshotPlan &plan) {
               plan.languages.append(QStringLiteral("it"));
               plan.lanes.removeLast();
           })
        << QStringList();
    QTest::newRow("a lane removed outside, renamed here: asked")
        << Edit([](ScreenshotPlan &plan) { plan.lanes.last().name = QStringLiteral("Optionen"); })
        << Edit([](ScreenshotPlan &plan) { plan.lanes.removeLast(); })
        << Edit([](ScreenshotPlan &plan) { plan.lanes.last().name = QStringLiteral("Optionen"); })
        << QStringList{QStringLiteral("Lane „Optionen“")};
    QTest::newRow("a step added outside to the shot renamed here: both")
        << Edit([](ScreenshotPlan &plan) { plan.shots.first().name = QStringLiteral("Anfang"); })
        << Edit([](ScreenshotPlan &plan) { plan.shots.first().steps.append(test::item(30, WaitStep{1})); })
        << Edit([](ScreenshotPlan &plan) {
               plan.shots.first().name = QStringLiteral("Anfang");
               plan.shots.first().steps.append(test::item(30, WaitStep{1}));
           })
        << QStringList();
    QTest::newRow("the same step changed on both sides: asked")
        << Edit([](ScreenshotPlan &plan) { plan.shots.first().steps[2].step.emplace<WaitStep>(3); })
        << Edit([](ScreenshotPlan &plan) { plan.shots.first().steps[2].step.emplace<WaitStep>(4); })
        << Edit([](ScreenshotPlan &plan) { plan.shots.first().steps[2].step.emplace<WaitStep>(3); })
        << QStringList{QStringLiteral("Schritte von Shot „Start“")};
    QTest::newRow("one flag set outside, another here; one removed outside")
        << Edit([](ScreenshotPlan &plan) { plan.flagSelections.insert(QStringLiteral("-user"), QStringLiteral("demo")); })
        << Edit([](ScreenshotPlan &plan) {
               plan.flagSelections.remove(QStringLiteral("-appState"));
               plan.flagSelections.insert(QStringLiteral("-dark"), QStringLiteral("true"));
           })
        << Edit([](ScreenshotPlan &plan) {
               plan.flagSelections.remove(QStringLiteral("-appState"));
               plan.flagSelections.insert(QStringLiteral("-dark"), QStringLiteral("true"));
               plan.flagSelections.insert(QStringLiteral("-user"), QStringLiteral("demo"));
           })
        << QStringList();
    QTest::newRow("lanes reordered outside, one renamed here: their order, my name")
        << Edit([](ScreenshotPlan &plan) { plan.lanes.first().name = QStringLiteral("Anfang"); })
        << Edit([](ScreenshotPlan &plan) { plan.lanes.swapItemsAt(0, 1); })
        << Edit([](ScreenshotPlan &plan) {
               plan.lanes.first().name = QStringLiteral("Anfang");
               plan.lanes.swapItemsAt(0, 1);
           })
        << QStringList();
    QTest::newRow("a language switched on here, another off outside")
        << Edit([](ScreenshotPlan &plan) { plan.languages.append(QStringLiteral("ja")); })
        << Edit([](ScreenshotPlan &plan) { plan.languages.removeFirst(); })
        << Edit([](ScreenshotPlan &plan) { plan.languages = {QStringLiteral("en-GB"), QStringLiteral("ja")}; })
        << QStringList();
}

void SeveralWritersTest::mergeKeepsBothSides()
{
    using Edit = PlanEdit;
    QFETCH(Edit, mine);
    QFETCH(Edit, theirs);
    QFETCH(Edit, expected);
    QFETCH(QStringList, conflicts);
    const ScreenshotPlan base = test::richPlan();
    ScreenshotPlan mineing = base, disk = base, wanted = base;
    mine(mineing);
    theirs(disk);
    expected(wanted);
    const ShotPlanMerge merged =
        mergeShotPlans(ShotPlanMerger::Mode::Save, ShotPlanMerger::Prefer::Mine, base, mineing, disk);
    QStringList labels;
    for (const ShotPlanPlace &place : merged.conflicts)
        labels.append(place.label);
    QCOMPARE(labels, conflicts);
    QCOMPARE(merged.plan, wanted);
    // Kept on the other side's word, the outside version holds there.
    if (!conflicts.isEmpty()) {
        const ShotPlanMerge theirsWin =
            mergeShotPlans(ShotPlanMerger::Mode::Save, ShotPlanMerger::Prefer::Outside, base, mineing, disk);
        QCOMPARE(theirsWin.plan, disk);
    }
}

// A hand-written file without "lanes" reads with a new default lane each time; the editor
// must not take that for a lane removed and one added outside.
void SeveralWritersTest::aFileWithoutLanesKeepsItsLane()
{
    Rig rig;
    const QString path = ShotStore(rig.run.fastlane()).planFile();
    QVERIFY(writeFileAtomically(path, R"({"languages": ["de-DE"], "shots": []})"));
    const auto model = rig.model();
    const QUuid lane = model->plan().lanes.constFirst().id;
    QVERIFY(writeFileAtomically(path, R"({"languages": ["de-DE", "en-US"], "shots": []})"));
    model->followDisk();
    QCOMPARE(model->plan().languages, (QStringList{"de-DE", "en-US"}));
    QCOMPARE(model->plan().lanes.constFirst().id, lane);
    model->renameLane(lane, QStringLiteral("iPhone"));
    QVERIFY(rig.asked.isEmpty());
    QCOMPARE(rig.saved().lanes.constFirst().name, QStringLiteral("iPhone"));
    QCOMPARE(rig.saved().languages, (QStringList{"de-DE", "en-US"}));
}

// Renamed, deleted or not mounted: no reason to show an empty plan, and a save creates
// nothing under the old name.
void SeveralWritersTest::aFolderThatIsGoneKeepsWhatIsShown()
{
    Rig rig;
    const auto model = rig.model();
    const ScreenshotPlan shown = model->plan();
    const QString fastlane = rig.run.fastlane();
    QVERIFY(QDir().rename(fastlane, fastlane + QStringLiteral("-umbenannt")));
    model->followDisk();
    QCOMPARE(model->plan(), shown);
    QVERIFY(!model->reloadNotice());

    model->renameLane(fixedId(1), QStringLiteral("Anfang"));
    QVERIFY(!QFileInfo::exists(fastlane));
    QVERIFY(model->saveError());
    QVERIFY2(model->saveError()->startsWith(QStringLiteral("Konnte nicht speichern: "))
                 && model->saveError()->contains(QStringLiteral("nicht mehr da")),
             qPrintable(*model->saveError()));
    QVERIFY(!model->isSaved());
    QCOMPARE(model->plan().lanes.constFirst().name, QStringLiteral("Anfang")); // the edit stays
}

void SeveralWritersTest::screenFollowsAndAsks_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1180x760") << QSize(1180, 760);
    QTest::newRow("900x600") << QSize(900, 600);
}

// The capture tab as the user sees it: an outside change shows within about a second with
// its notice, a change that meets the user's typing marks the lane, and the next keystroke
// asks.
void SeveralWritersTest::screenFollowsAndAsks()
{
    QFETCH(QSize, size);
    Rig rig;
    test::RecordingDesktop desktop;
    auto *tabBar = new QLabel(QStringLiteral("Medien · Metadaten · Aufnahme · Automation · Agent"));
    ShotPlanEditorView view(rig.run.project(), {*rig.run.defaults, rig.run.notifications, desktop}, nullptr, tabBar);
    view.resize(size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());

    rig.outside([](ScreenshotPlan &plan) {
        plan.lanes.last().name = QStringLiteral("Einstellungen (Editor)");
        plan.languages = editedLanguages;
    });
    QTRY_VERIFY_WITH_TIMEOUT(view.reloadNotice()->isVisible(), 3000);
    QCOMPARE(view.reloadNotice()->text(), OutsideChange::reloadedNotice());
    QCOMPARE(view.laneCards().last()->nameField()->text(), QStringLiteral("Einstellungen (Editor)"));
    QVERIFY(view.autosaveCaption()->isVisibleTo(&view));
    test::shoot(&view, QStringLiteral("capture-tab-reloaded") + tag);
    TSN_VERIFY_LAYOUT(&view);

    // Typing in the first lane's name while an editor renames that lane.
    QLineEdit *name = view.laneCards().first()->nameField();
    view.scroll()->ensureWidgetVisible(name, 50, 200);
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("iPhone"));
    QCOMPARE(rig.saved().lanes.first().name, QStringLiteral("iPhone"));
    rig.outside([](ScreenshotPlan &plan) { plan.lanes.first().name = QStringLiteral("Start (Editor)"); });
    QTRY_VERIFY_WITH_TIMEOUT(view.outsideLabel()->isVisible(), 3000);
    QCOMPARE(name->text(), QStringLiteral("iPhone"));
    QVERIFY(view.laneCards().first()->outsideMark()->isVisible());
    QCOMPARE(view.laneCards().first()->outsideMark()->text(), OutsideChange::changedOutsideMark());
    QVERIFY(!view.autosaveCaption()->isVisibleTo(&view));
    test::shoot(&view, QStringLiteral("capture-tab-changed-outside") + tag);
    TSN_VERIFY_LAYOUT(&view);

    QTest::keyClicks(name, QStringLiteral("!"));
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = test::openQuestion(&view)));
    QVERIFY2(box->informativeText().contains(QStringLiteral("• Lane „iPhone!“")), qPrintable(box->informativeText()));
    QCOMPARE(rig.saved().lanes.first().name, QStringLiteral("Start (Editor)")); // nothing written yet
    test::shoot(box, QStringLiteral("capture-tab-question") + tag);
    TSN_VERIFY_LAYOUT(box);
    QAbstractButton *mine = test::questionButton(box, QStringLiteral("Meine Fassung speichern"));
    QVERIFY(mine);
    mine->click();
    QTRY_COMPARE(rig.saved().lanes.first().name, QStringLiteral("iPhone!"));
    QCOMPARE(rig.saved().lanes.last().name, QStringLiteral("Einstellungen (Editor)"));
    QCOMPARE(rig.saved().languages, editedLanguages);
    QTRY_VERIFY(!view.outsideLabel()->isVisible());
    QVERIFY(!view.laneCards().first()->outsideMark()->isVisible());
    QVERIFY(view.autosaveCaption()->isVisibleTo(&view));
}

// The promise "automatisch gespeichert" goes with the first failed save, and the failure
// shows in view wherever the page is scrolled.
void SeveralWritersTest::autosaveLineGoesWithAFailedSave()
{
    Rig rig;
    test::RecordingDesktop desktop;
    ShotPlanEditorView view(rig.run.project(), {*rig.run.defaults, rig.run.notifications, desktop}, nullptr,
                            new QLabel(QStringLiteral("Medien · Metadaten · Aufnahme")), nullptr, {}, rig.services());
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.autosaveCaption()->isVisibleTo(&view));
    QVERIFY(!view.statusBar()->isVisibleTo(&view));

    // Scrolled to the footer, as when the last lane is edited.
    view.scroll()->verticalScrollBar()->setValue(view.scroll()->verticalScrollBar()->maximum());
    rig.failing = true;
    view.model().renameLane(fixedId(2), QStringLiteral("Optionen"));
    QVERIFY(!view.autosaveCaption()->isVisibleTo(&view));
    QVERIFY(view.errorLabel()->isVisible());
    QCOMPARE(view.errorLabel()->text(), QStringLiteral("Konnte nicht speichern: Platte voll"));
    test::settleLayouts();
    const QRect shown = view.errorLabel()->rect().translated(view.errorLabel()->mapTo(&view, QPoint()));
    QVERIFY2(view.rect().contains(shown), "the error is out of view");
    test::shoot(&view, QStringLiteral("capture-tab-save-failed"));
    TSN_VERIFY_LAYOUT(&view);

    rig.failing = false;
    view.model().renameLane(fixedId(2), QStringLiteral("Optionen 2"));
    QVERIFY(!view.errorLabel()->isVisible());
    QVERIFY(view.autosaveCaption()->isVisibleTo(&view));
    QCOMPARE(rig.saved().lanes.last().name, QStringLiteral("Optionen 2"));
}

void SeveralWritersTest::screenShowsAGoneFolder_data() { screenFollowsAndAsks_data(); }

// A project folder renamed or unmounted under the open capture tab: the plan stays in
// view, greyed, with a plain notice, and nothing can be changed; when the folder is back,
// the tab is as before. A tab opened while it is gone shows no plan, never an empty one.
void SeveralWritersTest::screenShowsAGoneFolder()
{
    QFETCH(QSize, size);
    Rig rig;
    // In a folder of its own, as in a projects folder: where it goes is seen there.
    QTemporaryDir projects;
    const QString folder = projects.filePath(QStringLiteral("Kraftstoff"));
    XcodeProject project = rig.run.project();
    project.id = project.url = folder;
    project.fastlaneDirectory = folder + QStringLiteral("/fastlane");
    project.xcodeprojPath.reset();
    QVERIFY(QDir().mkpath(*project.fastlaneDirectory));
    ShotStore(*project.fastlaneDirectory).save(test::richPlan());
    test::RecordingDesktop desktop;
    const auto makeView = [&] {
        auto view = std::make_unique<ShotPlanEditorView>(project,
                                                         ShotPlanEditorView::Environment{*rig.run.defaults,
                                                                                         rig.run.notifications, desktop},
                                                         nullptr, new QLabel(QStringLiteral("Medien · Metadaten · Aufnahme")));
        view->resize(size);
        view->show();
        return view;
    };
    auto view = makeView();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
    const ScreenshotPlan shown = view->model().plan();
    const QString away = folder + QStringLiteral("-weg");
    QVERIFY(QDir().rename(folder, away));
    auto back = qScopeGuard([&] { QDir().rename(away, folder); });

    QTRY_VERIFY_WITH_TIMEOUT(view->goneLabel()->isVisible(), 5000);
    QVERIFY2(view->goneLabel()->text().startsWith(QStringLiteral("Der Projektordner „%1“ ist nicht mehr da").arg(folder)),
             qPrintable(view->goneLabel()->text()));
    QVERIFY(view->editor()->isVisible());
    QVERIFY(!view->editor()->isEnabled());
    QCOMPARE(view->model().plan(), shown);
    QCOMPARE(view->laneCards().size(), shown.lanes.size());
    QCOMPARE(view->laneCards().first()->nameField()->text(), shown.lanes.first().name);
    QVERIFY(!view->autosaveCaption()->isVisibleTo(view.get()));
    test::shoot(view.get(), QStringLiteral("capture-tab-folder-gone") + tag);
    TSN_VERIFY_LAYOUT(view.get());

    // Opened while it is gone: no plan at all, and nothing created.
    auto late = makeView();
    QVERIFY(QTest::qWaitForWindowExposed(late.get()));
    QVERIFY(late->gonePlaceholder()->isVisible());
    QVERIFY(!late->editor()->isVisible());
    QVERIFY(late->goneLabel()->isVisible());
    QVERIFY(!QFileInfo::exists(folder));
    test::shoot(late.get(), QStringLiteral("capture-tab-opened-folder-gone") + tag);
    TSN_VERIFY_LAYOUT(late.get());

    QVERIFY(QDir().rename(away, folder));
    back.dismiss();
    for (ShotPlanEditorView *each : {view.get(), late.get()}) {
        QTRY_VERIFY_WITH_TIMEOUT(!each->goneLabel()->isVisible(), 5000);
        QVERIFY(each->editor()->isVisible());
        QVERIFY(each->editor()->isEnabled());
        QVERIFY(!each->gonePlaceholder()->isVisible());
        QCOMPARE(each->model().plan(), shown);
        QVERIFY(each->autosaveCaption()->isVisibleTo(each));
    }
}

TSN_TEST_MAIN_ON_LARGE_SCREEN(SeveralWritersTest)
#include "tst_severalwriters.moc"
