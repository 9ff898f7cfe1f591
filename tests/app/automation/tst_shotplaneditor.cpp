// The shot-plan editor of the capture tab: loading the plan with the project's languages
// and flags, the autosave and its messages, lanes and shots, the footer's run and export,
// and the view with its placeholder, settings group, lane cards and sheets.
#include "app/automation/AutomationRunView.h"
#include "app/automation/PlanLaneCard.h"
#include "app/automation/PlanLanguageMenu.h"
#include "app/automation/PlanLaunchOptions.h"
#include "app/automation/ShotCard.h"
#include "app/automation/ShotPlanEditorModel.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/automation/ShotStore.h"
#include "app/automation/ShotTestGenerator.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/GlassCard.h"
#include "app/kit/IconActionButton.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SymbolLabel.h"
#include "core/support/Error.h"
#include "core/support/Json.h"
#include "tests/app/automation/RunSessionRig.h"
#include "tests/app/automation/SamplePlans.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <sys/stat.h>

using namespace tsn;
using test::RunSessionRig;

namespace {

// A project folder: an .xcodeproj with the given project file (none when empty), a
// fastlane folder on request, and the editor's model with a store that counts its writes.
struct ProjectRig {
    // An empty `pbxproj` leaves `xcodeprojPath` unset, and `fastlane = false` leaves
    // `fastlaneDirectory` unset, so both cases look to the model like a project that lacks the
    // thing. The "tessarinstudio" folder is not created here, which lets tests check that loading
    // alone does not make it.
    explicit ProjectRig(const QByteArray &pbxproj = {}, bool fastlane = true)
    {
        m_project.id = dir.path();
        m_project.name = QStringLiteral("Beispiel");
        m_project.url = dir.path();
        m_project.bundleIdentifier = QStringLiteral("de.example.app");
        if (!pbxproj.isEmpty()) {
            const QString xcodeproj = dir.filePath(QStringLiteral("Beispiel.xcodeproj"));
            QDir().mkpath(xcodeproj);
            writeFileAtomically(xcodeproj + QStringLiteral("/project.pbxproj"), pbxproj);
            m_project.xcodeprojPath = xcodeproj;
        }
        if (fastlane) {
            QDir().mkpath(dir.filePath(QStringLiteral("fastlane")));
            m_project.fastlaneDirectory = dir.filePath(QStringLiteral("fastlane"));
        }
    }

    const XcodeProject &project() const { return m_project; }
    QString fastlane() const { return dir.filePath(QStringLiteral("fastlane")); }
    // Built from the fixed folder path and not from `m_project`, so the path can be asked for even
    // when the rig was made without a fastlane folder.
    QString planFile() const { return fastlane() + QStringLiteral("/tessarinstudio/shots.json"); }
    bool writePlanFile(const QByteArray &bytes) const
    {
        QDir().mkpath(fastlane() + QStringLiteral("/tessarinstudio"));
        return writeFileAtomically(planFile(), bytes);
    }
    // Reads through a fresh `ShotStore`, so a comparison with it sees what is on disk and not what
    // the model remembers. It goes past the counting callback and leaves `writes` alone.
    std::optional<ScreenshotPlan> saved() const { return ShotStore(fastlane()).load(); }

    // The callback captures `this` and looks at `failing` on each call, so a test can switch
    // failure on and off after the model is built. The rig must therefore outlive the models and
    // views made with it; the tests declare it first.
    ShotPlanEditorModel::Services services(std::chrono::milliseconds noteDuration = std::chrono::milliseconds(3000))
    {
        return {[this](const ShotStore &store, const ScreenshotPlan &plan) {
                    // Counted before the failure is thrown, so `writes` is the number of attempts
                    // and includes the failed ones.
                    ++writes;
                    if (failing)
                        throw Error(QStringLiteral("Platte voll"));
                    store.save(plan);
                },
                noteDuration,
                {}};
    }
    std::unique_ptr<ShotPlanEditorModel> model()
    {
        return std::make_unique<ShotPlanEditorModel>(m_project, services());
    }
    // The capture tab of the project with that store, shown at 900×600.
    std::unique_ptr<ShotPlanEditorView> shownView()
    {
        // The view gets the rig's own defaults, notifications and desktop along with the counting
        // services. A test can then drive the widgets and still see through `writes` whether
        // anything was saved.
        auto view = std::make_unique<ShotPlanEditorView>(
            m_project, ShotPlanEditorView::Environment{*defaults, notifications, desktop}, nullptr, nullptr, nullptr,
            ShotPlanEditorView::Sheets{}, services());
        view->resize(900, 600);
        view->show();
        return view;
    }

    // Declared first, so it is destroyed last and the folder is there for as long as the other
    // members live. The constructor also reads its path to fill `m_project`.
    QTemporaryDir dir;
    XcodeProject m_project;
    int writes = 0;
    bool failing = false;
    test::RecordingDesktop desktop;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    NotificationCenter notifications;
};

// Just enough of a project file to hold a `knownRegions` list. The list is pasted in as it comes,
// so callers bring their own commas: `"en,\nde,"` gives two regions and an empty string gives an
// empty list.
QByteArray regions(const QByteArray &list)
{
    return "// !$*UTF8*$!\n{\n\tobjects = {\n\t\tknownRegions = (\n" + list + "\n\t\t);\n\t};\n}\n";
}

// A fixture that can't be read comes back as empty bytes, which `ProjectRig` takes for "no Xcode
// project". The test then fails on its language count (0 where 86 is expected).
QByteArray fixture(const QString &name)
{
    return readFile(test::sharedFixtures() + QStringLiteral("/pbxproj/") + name, FileKind::ProjectFile).value_or(QByteArray());
}

// Each call makes a new id, so two shots with the same name are still different shots. A test that
// needs two shots of one id has to put the same `Shot` value in twice.
Shot shotIn(const QString &name, std::optional<QUuid> lane)
{
    return Shot{QUuid::createUuid(), name, {}, lane, std::nullopt};
}

QStringList shotNames(const QList<Shot> &shots)
{
    QStringList names;
    for (const Shot &shot : shots)
        names.append(shot.name);
    return names;
}

// Takes the first action whose text is exactly `text`, and gives null when there is none. Callers
// trigger the result directly, so the text they pass must match the menu entry letter for letter.
QAction *menuAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A sheet that only remembers what it was given.
class StubSheet : public QDialog {
public:
    using QDialog::QDialog;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, `initTestCase` first, and
// feeds each test from the `_data` slot that shares its name. The tests build their own temporary
// project, so none depends on files an earlier one left. Some work on the bare model and check
// `writes` and the file; others build the whole view and check that widgets, model and file agree.
class ShotPlanEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void freshModel();
    void languagesFromTheProject_data();
    void languagesFromTheProject();
    void flagsOpenOrCloseTheAdvancedOptions();
    void otherInputsAreFollowed_data();
    void otherInputsAreFollowed();
    void loadsWriteNothing_data();
    void loadsWriteNothing();
    void unreadablePlanIsMovedAsideAtTheFirstChange_data();
    void unreadablePlanIsMovedAsideAtTheFirstChange();
    void exportMovesAnUnreadablePlanAside();
    void failingSaveShowsUntilTheNextSuccess();
    void secondNoteStaysItsFullTime();

    void laneNaming();
    void removingLanes_data();
    void removingLanes();
    void shotsAddedRecordedAndDeleted();
    void runPlanOfALane();
    void shotOfAMissingLaneShowsInTheFirstLane();
    void footerEnabledMatrix_data();
    void footerEnabledMatrix();
    void exportWritesPlanAndTest();
    void exportFailureShowsNoNote();

    void placeholderWithoutFastlaneFolder();
    void editorForAFixtureProject();
    void captureTabAtTheDefaultWindowSize();
    void exportNoticeLeavesItsButtonFree_data();
    void exportNoticeLeavesItsButtonFree();
    void recorderAndLocationSheetsGetThePlanOfTheMoment();
    void runSheetsRunTheLaneOrThePlan();
};

void ShotPlanEditorTest::initTestCase()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    RunSessionRig::prepareProcess();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // the language names as users see them
}

// `loadPlan()` is not called here, so these are the values of construction alone.
void ShotPlanEditorTest::freshModel()
{
    ProjectRig rig;
    ShotPlanEditorModel model(rig.project());
    QCOMPARE(model.plan().languages, QStringList{QStringLiteral("en")});
    QCOMPARE(model.plan().lanes.size(), 1);
    QCOMPARE(model.plan().lanes.first().name, QStringLiteral("Screenshots"));
    // The two default plans are made separately, each with its own lane id. Before the first load
    // `plan()` and `savedPlan()` therefore differ, and a difference between them is not yet a sign
    // of an edit.
    QVERIFY(model.plan().lanes.first().id != model.savedPlan().lanes.first().id);
    QVERIFY(model.showSettings());
    QCOMPARE(model.buildConfig(), BuildConfiguration::Release);
    QCOMPARE(model.noteToken(), 0);
    QVERIFY(!model.laneToRun() && !model.recorderLane());
    QVERIFY(!QFileInfo::exists(rig.fastlane() + QStringLiteral("/tessarinstudio")));
}

// `count` is the full number of locales while `head` may list only the beginning, so a long
// project can be checked by its length and its first entries.
void ShotPlanEditorTest::languagesFromTheProject_data()
{
    QTest::addColumn<QByteArray>("pbxproj");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("head"); // the first locales, also the plan's first languages

    // "Base" is no language and is dropped, while the order of the rest is kept: three regions
    // give the two locales en and de.
    QTest::newRow("en, Base, de") << regions("en,\nBase,\nde,") << 2 << QStringList{"en", "de"};
    QTest::newRow("no regions") << regions("") << 0 << QStringList{};
    QTest::newRow("no Xcode project") << QByteArray() << 0 << QStringList{};
    // Only the first 4 of the 86 locales are compared. "English" stands beside "en" as its own
    // entry: the region names are taken as the project spells them and not merged.
    QTest::newRow("focus-ios keeps English, drops Base") << fixture("focus-ios.pbxproj") << 86
                                                         << QStringList{"English", "en", "de", "an"};
    // All 34 locales are listed here, so this row checks the complete order. It is the order of
    // the project and not an alphabetical one.
    QTest::newRow("home-assistant-ios") << fixture("home-assistant-ios.pbxproj") << 34
                                        << QStringList{"en",    "zh-Hans", "zh-Hant", "es",    "it",    "nl",    "de",
                                                       "fr",    "nb",      "fi",      "sv",    "es-ES", "es-MX", "ru",
                                                       "da",    "sl",      "tr",      "ca-ES", "ko-KR", "pl-PL", "cy-GB",
                                                       "vi",    "uk",      "en-GB",   "cs",    "el",    "id",    "ja",
                                                       "pt-BR", "ml",      "hu",      "he",    "et",    "bg"};
}

void ShotPlanEditorTest::languagesFromTheProject()
{
    QFETCH(QByteArray, pbxproj);
    QFETCH(int, count);
    QFETCH(QStringList, head);
    ProjectRig rig(pbxproj);
    auto model = rig.model();
    model->loadPlan();
    QCOMPARE(model->supportedLocales().size(), count);
    // For the rows with an empty `head` this compares two empty lists; there the count above does
    // the checking.
    QCOMPARE(model->supportedLocales().mid(0, head.size()), head);
    // Without "shots.json" the plan starts with the project's languages, else two defaults.
    const QStringList languages = count ? model->supportedLocales() : QStringList{"de-DE", "en-GB"};
    QCOMPARE(model->plan().languages, languages);
    // After a load both plans are equal, unlike in a fresh model. The two checks below hold the
    // other half of the rule: the default plan lives in memory only, and no file appears until
    // something is changed.
    QCOMPARE(model->plan(), model->savedPlan());
    QCOMPARE(rig.writes, 0);
    QVERIFY(!QFileInfo::exists(rig.planFile()));
}

// The same model loads twice. Without a flags file the advanced options are the only way to enter
// launch arguments, so they open; with one flag on offer they close. The second load has to decide
// this anew and not keep the first answer.
void ShotPlanEditorTest::flagsOpenOrCloseTheAdvancedOptions()
{
    ProjectRig rig;
    auto model = rig.model();
    model->loadPlan();
    QVERIFY(model->showAdvancedLaunch());
    QVERIFY(writeFileAtomically(rig.dir.filePath(QStringLiteral("tessarin-flags.json")),
                                R"({"flags":[{"arg":"-demo","type":"bool","label":"Demo"}]})"));
    model->loadPlan();
    QCOMPARE(model->availableFlags().size(), 1);
    QVERIFY(!model->showAdvancedLaunch());
}

// Two inputs times three ways of noticing a change give six rows. The way is passed as text, and
// the test branches on that same text, so a new spelling here has to be changed there too.
void ShotPlanEditorTest::otherInputsAreFollowed_data()
{
    QTest::addColumn<bool>("flags"); // else the project's languages
    QTest::addColumn<QString>("how");
    for (const bool flags : {true, false}) {
        for (const QString how : {"beobachtet", "wieder gezeigt", "↻"})
            QTest::newRow(qPrintable((flags ? QStringLiteral("Flags / ") : QStringLiteral("Sprachen / ")) + how))
                << flags << how;
    }
}

// Regression: a flags file written into the open project showed only after another project
// was opened, as the tab is kept. What the plan reads besides "shots.json" is watched, and
// read again when the tab comes into view and at "↻"; the plan itself is not touched.
void ShotPlanEditorTest::otherInputsAreFollowed()
{
    QFETCH(bool, flags);
    QFETCH(QString, how);
    // The plan is saved straight through `ShotStore`, not through the rig's callback, so `writes`
    // still stands at 0 and the check at the end counts only what the view wrote.
    ProjectRig rig(regions("en,\nde,"));
    ShotStore(rig.fastlane()).save(test::richPlan());
    const auto shown = rig.shownView();
    ShotPlanEditorView &view = *shown;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.launchOptions()->flagRows().isEmpty());
    QCOMPARE(view.languageMenu()->offeredLocales(), (QStringList{"en", "de"}));
    // A copy taken before the outside change, compared at the very end to show that following the
    // inputs leaves the plan alone.
    const ScreenshotPlan plan = view.model().plan();

    // Hidden before the file is written, so the change happens while the tab is out of view, and
    // the later `show()` is what has to bring it in.
    if (how == QLatin1String("wieder gezeigt"))
        view.hide(); // another tab
    const bool written = flags ? writeFileAtomically(rig.dir.filePath(QStringLiteral("tessarin-flags.json")),
                                                     R"({"flags":[{"arg":"-demo","type":"bool","label":"Demo"}]})")
                               : writeFileAtomically(*rig.project().xcodeprojPath + QStringLiteral("/project.pbxproj"),
                                                     regions("en,\nde,\nfr,"));
    QVERIFY(written);
    // Asks the widgets and not the model, so it becomes true only when the change has reached the
    // screen. For languages the whole offered list is compared, so "fr" has to come last and once.
    const auto followed = [&] {
        return flags ? view.launchOptions()->flagRows().size() == 1
                     : view.languageMenu()->offeredLocales() == QStringList{"en", "de", "fr"};
    };
    // Read at once, not by the watch (whose news comes later).
    if (how == QLatin1String("wieder gezeigt")) {
        view.show();
        QVERIFY(followed());
    } else if (how == QStringLiteral("↻")) {
        view.refresh();
        QVERIFY(followed());
    } else {
        // The macro keeps the event loop running while it waits, which a file watch needs to
        // deliver its news. The 5 seconds are an upper limit; the check ends as soon as the change
        // shows.
        QTRY_VERIFY_WITH_TIMEOUT(followed(), 5000);
    }
    if (flags) {
        QCOMPARE(view.launchOptions()->flagRows().first().label->fullText(), QStringLiteral("Demo"));
        QVERIFY(!view.flagsNoticeLabel()->isVisibleTo(&view));
        // Made unreadable: no flags, and the tab says why instead of showing none silently.
        QVERIFY(writeFileAtomically(rig.dir.filePath(QStringLiteral("tessarin-flags.json")),
                                    R"({"flags":[{"arg":"-demo","type":"schalter","label":"Demo"}]})"));
        // The JSON is well formed; it is the type "schalter" that is not accepted. The notice thus
        // covers wrong content as well as broken syntax, and the row read a moment ago must not
        // stay behind.
        view.refresh();
        QVERIFY(view.launchOptions()->flagRows().isEmpty());
        QVERIFY(view.flagsNoticeLabel()->isVisibleTo(&view));
        QVERIFY2(view.flagsNoticeLabel()->text().startsWith(QStringLiteral("„tessarin-flags.json“ ist nicht lesbar (")),
                 qPrintable(view.flagsNoticeLabel()->text()));
        // One picture is enough, so it is taken in a single row. The notice is scrolled into view
        // first, as the picture shows only the visible part of the page.
        if (how == QStringLiteral("↻")) {
            view.scroll()->ensureWidgetVisible(view.flagsNoticeLabel());
            test::shoot(&view, QStringLiteral("capture-tab-flags-unreadable"));
            TSN_VERIFY_LAYOUT(&view);
        }
    }
    // A new project language is offered in the menu but not added to the plan: with "fr" in the
    // project file, the plan's languages stay as they were, and nothing is saved on the user's
    // behalf.
    QCOMPARE(view.model().plan(), plan);
    QCOMPARE(rig.writes, 0);
}

void ShotPlanEditorTest::loadsWriteNothing_data()
{
    QTest::addColumn<QByteArray>("file"); // "shots.json"; none when empty
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QStringList>("lanes");

    const ScreenshotPlan rich = test::richPlan();
    QTest::newRow("no file") << QByteArray() << QStringList{"de-DE", "en-GB"} << QStringList{"Screenshots"};
    QTest::newRow("plan") << jsonBytes(toJson(rich), JsonStyle::Pretty) << rich.languages
                          << QStringList{"Start", "Einstellungen"};
    // A plan file may lack "lanes". The model then adds the default lane in memory, but that alone
    // counts as no change, so the file keeps its old bytes until the first real edit.
    QTest::newRow("without lanes") << QByteArray(R"({"languages":["fr-FR"],"shots":[]})") << QStringList{"fr-FR"}
                                   << QStringList{"Screenshots"};
}

void ShotPlanEditorTest::loadsWriteNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, languages);
    QFETCH(QStringList, lanes);
    ProjectRig rig;
    if (!file.isEmpty())
        QVERIFY(rig.writePlanFile(file));
    auto model = rig.model();
    // Connected before the load so that its signal is caught. A load announces the plan once, also
    // when there is no file and the defaults are used.
    QSignalSpy planChanges(model.get(), &ShotPlanEditorModel::planChanged);
    model->loadPlan();
    QCOMPARE(model->plan().languages, languages);
    QStringList laneNames;
    for (const Lane &lane : model->plan().lanes)
        laneNames.append(lane.name);
    QCOMPARE(laneNames, lanes);
    QVERIFY(!model->saveError());
    QCOMPARE(planChanges.size(), 1);

    // Another project shown in the same editor loads without writing either.
    ProjectRig other;
    // Away and back again: both switches load a plan, and the explicit `savePlan()` after them
    // finds nothing that differs from what was loaded. A save in any of the three calls would
    // raise `writes`.
    model->setProject(other.project());
    model->setProject(rig.project());
    model->savePlan();
    QCOMPARE(rig.writes, 0);
    // A file that does not exist reads as empty bytes, which equals `file` in the "no file" row.
    // The one line therefore checks both "left unchanged" and "not created".
    QCOMPARE(readFile(rig.planFile()).value_or(QByteArray()), file);

    // A change writes, and so does undoing it: the file then holds the change.
    ScreenshotPlan changed = model->plan();
    changed.languages.append(QStringLiteral("ja"));
    // The count is checked right after the call, with no event loop in between, so the save has to
    // happen inside `setPlan`. A delayed autosave would fail here.
    model->setPlan(changed);
    QCOMPARE(rig.writes, 1);
    QCOMPARE(rig.saved(), std::optional(changed));
    ScreenshotPlan undone = changed;
    undone.languages.removeLast();
    model->setPlan(undone);
    QCOMPARE(rig.writes, 2);
    QCOMPARE(rig.saved(), std::optional(undone));
    QCOMPARE(rig.saved()->lanes.size(), lanes.size()); // a missing "lanes" is written now
    // Setting a plan equal to the saved one writes nothing, so the count stays at 2. Without this,
    // widgets that set their unchanged value again would touch the file each time.
    model->setPlan(undone);
    QCOMPARE(rig.writes, 2);
}

void ShotPlanEditorTest::unreadablePlanIsMovedAsideAtTheFirstChange_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a FIFO in its place
    QTest::addColumn<QString>("reason");
    const QByteArray broken = "{ \"languages\": [\"de-DE\"], \"shots\": [ kaputt";
    QString jsonReason;
    // The expected reason comes from the JSON reader itself, so the row checks that its message is
    // passed on and does not depend on the wording.
    QVERIFY(!jsonObject(broken, &jsonReason));
    QTest::newRow("broken JSON") << broken << jsonReason;
    QTest::newRow("no shots") << QByteArray(R"({"languages": ["de-DE"]})") << QStringLiteral("„shots“: fehlt");
    // Opening a FIFO for reading blocks until someone writes to it. The load has to find out what
    // kind of file it is before reading, or this row would hang instead of failing.
    QTest::newRow("FIFO") << QByteArray() << QStringLiteral("keine normale Datei");
}

// Which file, why and where it went reach the capture tab; the file itself survives.
void ShotPlanEditorTest::unreadablePlanIsMovedAsideAtTheFirstChange()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    ProjectRig rig;
    if (content.isEmpty()) {
        QVERIFY(QDir().mkpath(rig.fastlane() + QStringLiteral("/tessarinstudio")));
        QCOMPARE(::mkfifo(QFile::encodeName(rig.planFile()).constData(), 0600), 0);
    } else {
        QVERIFY(rig.writePlanFile(content));
    }
    test::RecordingDesktop desktop;
    auto defaults = UserDefaults::inMemory();
    NotificationCenter notifications;
    // Constructing the view is enough to load the plan; `loadPlan()` is not called here. The file
    // can't be read, so the model falls back to the default languages and keeps the reason for its
    // notice.
    ShotPlanEditorView view(rig.project(), {*defaults, notifications, desktop});
    ShotPlanEditorModel *model = &view.model();
    QCOMPARE(model->plan().languages, (QStringList{"de-DE", "en-GB"}));
    const QString folder = rig.fastlane() + QStringLiteral("/tessarinstudio");
    QCOMPARE(model->fileNotice().value_or(QString()),
             QStringLiteral("„shots.json“ in „%1“ ist nicht lesbar (%2) und wird bei der ersten Änderung "
                            "beiseitegelegt.")
                 .arg(folder, reason));
    QVERIFY(!model->saveError());
    QVERIFY(view.fileNoticeLabel()->isVisibleTo(&view));
    QCOMPARE(view.fileNoticeLabel()->text(), *model->fileNotice());

    // The first change has two steps: the unreadable file is moved aside under a new name, then
    // the plan is written in its place. In the other order the save would overwrite what the user
    // had.
    model->addLane();
    QVERIFY(!model->saveError());
    QCOMPARE(rig.saved(), std::optional(model->plan()));
    // `QDir::System` is needed for the FIFO row, as Qt leaves FIFOs out of a listing without it.
    const QStringList aside = QDir(folder).entryList({QStringLiteral("shots.json.unreadable-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(aside.size(), 1);
    // Only a regular file has content to compare. Reading the FIFO here would block the test.
    if (!content.isEmpty())
        QCOMPARE(readFile(folder + QLatin1Char('/') + aside.first()).value_or(QByteArray()), content);
    // The suffix of the new name is made while the file is moved, so the expected notice is built
    // from the name found in the folder.
    const QString notice = setAsideNotice(rig.planFile(), reason, folder + QLatin1Char('/') + aside.first());
    QCOMPARE(model->fileNotice().value_or(QString()), notice);
    QCOMPARE(view.fileNoticeLabel()->text(), notice);

    // Only the first write moves a file aside; the notice stays until the plan is read again.
    model->addLane();
    // Two entries are the new "shots.json" and the one file set aside. A third would mean that the
    // second change had moved the good plan away as well.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2);
    QCOMPARE(model->fileNotice().value_or(QString()), notice);
    model->loadPlan();
    QVERIFY(!model->fileNotice());
    QVERIFY(!view.fileNoticeLabel()->isVisibleTo(&view));
}

// The export writes the plan too, so it moves an unreadable file aside just the same.
void ShotPlanEditorTest::exportMovesAnUnreadablePlanAside()
{
    ProjectRig rig;
    // `[]` is valid JSON but not an object, so the load fails on the shape and not on the syntax.
    QVERIFY(rig.writePlanFile("[]"));
    auto model = rig.model();
    model->loadPlan();
    // There is no edit before this call, so the export itself has to write the plan and is the
    // first write that meets the unreadable file.
    model->exportSnapshotTest();
    QCOMPARE(QDir(rig.fastlane() + QStringLiteral("/tessarinstudio"))
                 .entryList({QStringLiteral("shots.json.unreadable-*")}, QDir::Files)
                 .size(),
             1);
    QCOMPARE(rig.saved(), std::optional(model->plan()));
    QVERIFY(model->fileNotice().value_or(QString()).contains(QStringLiteral("kein JSON-Objekt")));
}

void ShotPlanEditorTest::failingSaveShowsUntilTheNextSuccess()
{
    ProjectRig rig;
    auto model = rig.model();
    model->loadPlan();
    const ScreenshotPlan loaded = model->savedPlan();
    rig.failing = true;
    model->addLane();
    // The store's own error text follows a fixed prefix, so the user learns both what failed and
    // why.
    QCOMPARE(model->saveError().value_or(QString()), QStringLiteral("Konnte nicht speichern: Platte voll"));
    // A failed save must not move `savedPlan()` forward. As the edit still differs from it, the
    // next change writes everything that is pending.
    QCOMPARE(model->savedPlan(), loaded);
    QCOMPARE(model->plan().lanes.size(), 2); // the edit stays in the editor

    rig.failing = false;
    // This one successful save carries both edits, the lane added during the failure and its new
    // name, and clears the error line.
    model->renameLane(model->plan().lanes.last().id, QStringLiteral("Zweite"));
    QVERIFY(!model->saveError());
    QCOMPARE(rig.saved(), std::optional(model->plan()));

    // With the real store: a plain file where the folder belongs.
    ProjectRig blocked;
    // Where the folder should be there is now a file, so the real store can't create its folder.
    // The exact message depends on the system; that is why only the prefix is checked, and that
    // some text follows it.
    QVERIFY(writeFileAtomically(blocked.fastlane() + QStringLiteral("/tessarinstudio"), "kein Ordner"));
    ShotPlanEditorModel real(blocked.project());
    real.loadPlan();
    real.addLane();
    QVERIFY(real.saveError());
    QVERIFY2(real.saveError()->startsWith(QStringLiteral("Konnte nicht speichern: ")), qPrintable(*real.saveError()));
    QVERIFY(real.saveError()->size() > QStringLiteral("Konnte nicht speichern: ").size());
    // Loading again clears the error line.
    real.loadPlan();
    QVERIFY(!real.saveError());
}

void ShotPlanEditorTest::secondNoteStaysItsFullTime()
{
    using namespace std::chrono_literals;
    ProjectRig rig;
    // A note of 600 ms keeps the test short. On the time line the first export is at 0 and the
    // second at about 400, the check comes at about 750, after the first note would have ended at
    // 600, and the second note ends at about 1000.
    ShotPlanEditorModel model(rig.project(), rig.services(600ms));
    model.loadPlan();
    model.exportSnapshotTest();
    QVERIFY(model.saveNote());
    QCOMPARE(model.noteToken(), 1);
    QTest::qWait(400);
    model.exportSnapshotTest();
    QElapsedTimer second;
    second.start();
    // The token goes up with each note, even when the text is the same as before. That is how a
    // second note can be told from the first one still standing.
    QCOMPARE(model.noteToken(), 2);
    QTest::qWait(350); // past the first note's end
    QVERIFY(model.saveNote());
    QTRY_VERIFY_WITH_TIMEOUT(!model.saveNote(), 3000);
    // The clock starts only after the export has returned, so it can show slightly less than the
    // full 600 ms. The limit of 590 leaves room for that, yet a note ended by the first timer,
    // about 200 ms in, would fail.
    QVERIFY(second.elapsed() >= 590);

    // A load ends a note at once.
    model.exportSnapshotTest();
    QVERIFY(model.saveNote());
    model.loadPlan();
    QVERIFY(!model.saveNote());
}

void ShotPlanEditorTest::laneNaming()
{
    ProjectRig rig;
    auto model = rig.model();
    model->loadPlan();
    const auto names = [&] {
        QStringList out;
        for (const Lane &lane : model->plan().lanes)
            out.append(lane.name);
        return out;
    };
    model->addLane();
    QCOMPARE(names(), (QStringList{"Screenshots", "Lane 2"}));
    model->removeLane(model->plan().lanes.last().id);
    model->addLane();
    QCOMPARE(names(), (QStringList{"Screenshots", "Lane 2"}));
    // A new lane is named after the number of lanes plus one. With three lanes, removing "Lane 2"
    // leaves Screenshots and "Lane 3"; the next one is 2 + 1 and becomes a second "Lane 3". Names
    // may repeat, so lanes must be told apart by their id.
    model->addLane();
    model->removeLane(model->plan().lanes.at(1).id);
    model->addLane();
    QCOMPARE(names(), (QStringList{"Screenshots", "Lane 3", "Lane 3"}));
    // The last lane stays.
    model->removeLane(model->plan().lanes.at(2).id);
    model->removeLane(model->plan().lanes.at(1).id);
    QVERIFY(!model->canRemoveLane());
    // The model refuses this by itself and does not rely on the button being disabled: the call
    // changes nothing.
    model->removeLane(model->plan().lanes.first().id);
    QCOMPARE(names(), QStringList{"Screenshots"});
}

// The shots of a removed lane go to the lane that is first afterwards. A shot without a lane
// belongs to the first lane, so it is touched only when that lane goes: removing A gives it to B,
// while removing B or C leaves it without one.
void ShotPlanEditorTest::removingLanes_data()
{
    QTest::addColumn<int>("removed");            // index among A, B, C
    QTest::addColumn<QStringList>("shotLanes"); // lane name per shot afterwards, "-" for none

    // Shots: a1 (A), free (no lane), b1 (B), c1 (C).
    QTest::newRow("first lane") << 0 << QStringList{"B", "B", "B", "C"};
    QTest::newRow("middle lane") << 1 << QStringList{"A", "-", "A", "C"};
    QTest::newRow("last lane") << 2 << QStringList{"A", "-", "B", "A"};
}

void ShotPlanEditorTest::removingLanes()
{
    QFETCH(int, removed);
    QFETCH(QStringList, shotLanes);
    ProjectRig rig;
    auto model = rig.model();
    model->loadPlan();
    ScreenshotPlan plan = model->plan();
    plan.lanes = {Lane{QUuid::createUuid(), "A"}, Lane{QUuid::createUuid(), "B"}, Lane{QUuid::createUuid(), "C"}};
    plan.shots = {shotIn("a1", plan.lanes[0].id), shotIn("free", std::nullopt), shotIn("b1", plan.lanes[1].id),
                  shotIn("c1", plan.lanes[2].id)};
    model->setPlan(plan);
    // The recorder is pointed at the very lane that is removed next, so the check at the end can
    // show that the removal does not change it.
    model->recordShot(plan.lanes[removed]);
    model->removeLane(plan.lanes[removed].id);

    QStringList actual;
    for (const Shot &shot : model->plan().shots) {
        // The name stays "-" for a shot without a lane and also for one whose lane id is not in
        // the plan.
        QString name = QStringLiteral("-");
        for (const Lane &lane : model->plan().lanes) {
            if (shot.laneID == lane.id)
                name = lane.name;
        }
        actual.append(name);
    }
    QCOMPARE(actual, shotLanes);
    QCOMPARE(model->plan().lanes.size(), 2);
    QCOMPARE(model->recorderLane(), std::optional(plan.lanes[removed])); // left as it was
    // One removal changes the lanes and the shots' lane ids together, and the file has to hold
    // both.
    QCOMPARE(rig.saved(), std::optional(model->plan()));
}

void ShotPlanEditorTest::shotsAddedRecordedAndDeleted()
{
    ProjectRig rig;
    auto model = rig.model();
    model->loadPlan();
    ScreenshotPlan plan = model->plan();
    const Lane a = plan.lanes.first();
    const Lane b{QUuid::createUuid(), "B"};
    plan.lanes.append(b);
    const Shot twin = shotIn("Zwilling", a.id);
    // `twin` stands in the list twice with the same id, which is what the deletion below works on.
    // The plan has four shots, so the next empty one is named "Shot 5".
    plan.shots = {shotIn("Eins", a.id), twin, shotIn("Drei", a.id), twin};
    model->setPlan(plan);

    model->addEmptyShot(b.id);
    const Shot added = model->plan().shots.last();
    QCOMPARE(added.name, QStringLiteral("Shot 5"));
    QCOMPARE(added.laneID, std::optional(b.id));
    QVERIFY(added.steps.isEmpty() && !added.location);

    // Deleting one shot removes every shot of its id.
    model->deleteShot(twin.id);
    QCOMPARE(shotNames(model->plan().shots), (QStringList{"Eins", "Drei", "Shot 5"}));
    // The name follows the current count, not a running number. Deleting the twin took away two of
    // five shots, so three are left and the new one is "Shot 4", although "Shot 5" already exists.
    model->addEmptyShot(a.id);
    QCOMPARE(model->plan().shots.last().name, QStringLiteral("Shot 4"));

    // A recorded shot goes to the recorder's lane, else the first lane, whatever it carried.
    Shot recorded = shotIn("Aufnahme", b.id);
    // No recorder lane is set yet, so the shot lands in the first lane, a, although it carries b.
    model->insertRecordedShot(recorded);
    QCOMPARE(model->plan().shots.last().laneID, std::optional(a.id));
    model->recordShot(b);
    QVERIFY(model->showRecorder());
    // The lane is cleared so that b can only come from the recorder.
    recorded.laneID.reset();
    model->insertRecordedShot(recorded);
    QCOMPARE(model->plan().shots.last().laneID, std::optional(b.id));
    QCOMPARE(shotNames(model->shotsOf(b.id)), (QStringList{"Shot 5", "Aufnahme"}));

    ScreenshotPlan laneless = model->plan();
    laneless.lanes.clear();
    model->setPlan(laneless);
    // With no lanes in the plan there is nothing to assign. The shot is still added, but the lane
    // id it carried is dropped.
    model->insertRecordedShot(shotIn("Ohne", a.id));
    QVERIFY(!model->plan().shots.last().laneID);
}

void ShotPlanEditorTest::runPlanOfALane()
{
    ProjectRig rig(regions("en,"));
    auto model = rig.model();
    model->loadPlan();
    ScreenshotPlan plan = test::richPlan(); // Start (lane 1), Home/Detail (no lane), Leer (lane 2)
    model->setPlan(plan);
    // Taken after `setPlan`, which has already saved, so that a write caused by starting the run
    // would show as a difference.
    const int writes = rig.writes;

    model->runLane(plan.lanes.first());
    QCOMPARE(model->laneToRun(), std::optional(plan.lanes.first()));
    QVERIFY(model->showRun());
    QCOMPARE(shotNames(model->runPlan().shots), (QStringList{"Start", "Home/Detail"}));
    // Only the shots are narrowed down. Of the three, "Leer" belongs to the other lane and is left
    // out; languages, lanes and launch options stay as in the full plan. "Home/Detail" has no lane
    // and therefore runs with the first one.
    ScreenshotPlan expected = plan;
    expected.shots.removeLast();
    QCOMPARE(model->runPlan(), expected);
    QCOMPARE(rig.writes, writes); // nothing new to write

    model->setShowRun(false);
    model->runLane(plan.lanes.last());
    QCOMPARE(shotNames(model->runPlan().shots), QStringList{"Leer"});
    model->setShowRun(false);
    // Has to clear the lane the previous run left in `laneToRun()`, otherwise `runPlan()` would
    // still hold only that lane's shots.
    model->runAll();
    QVERIFY(!model->laneToRun());
    QVERIFY(model->showRun());
    QCOMPARE(model->runPlan(), plan);
}

// A hand-edited plan whose shot names a lane that is not there: "Alle starten" runs it and
// the export writes it, so the first lane's card lists it; the file keeps its lane id.
void ShotPlanEditorTest::shotOfAMissingLaneShowsInTheFirstLane()
{
    ProjectRig rig(regions("en,"));
    ScreenshotPlan plan = test::richPlan(); // Start (lane 1), Home/Detail (no lane), Leer (lane 2)
    const QUuid gone = QUuid::createUuid();
    // The id is made here and given to no lane, so it can't match one.
    plan.shots.append(shotIn(QStringLiteral("Verwaist"), gone));
    ShotStore(rig.fastlane()).save(plan);
    test::RecordingDesktop desktop;
    auto defaults = UserDefaults::inMemory();
    NotificationCenter notifications;
    ShotPlanEditorView view(rig.project(), {*defaults, notifications, desktop});
    ShotPlanEditorModel &model = view.model();
    QCOMPARE(model.plan(), plan);

    const QList<PlanLaneCard *> cards = view.laneCards();
    QCOMPARE(cards.size(), 2);
    QStringList first;
    for (ShotCard *card : cards.first()->shotCards())
        first.append(card->nameField()->text());
    QCOMPARE(first, (QStringList{"Start", "Home/Detail", "Verwaist"}));
    QCOMPARE(cards.last()->shotCards().size(), 1);
    QCOMPARE(shotNames(model.shotsOf(plan.lanes.first().id)), (QStringList{"Start", "Home/Detail", "Verwaist"}));

    // Its card shows no lane as its own, and editing it keeps the lane id it has.
    ShotCard *orphan = cards.first()->shotCards().last();
    for (const QAction *action : orphan->laneMenu()->actions())
        QVERIFY(action->icon().isNull());
    // `end(false)` puts the cursor behind the text without selecting it, so the keys typed next
    // are appended and replace nothing.
    orphan->nameField()->end(false);
    QTest::keyClicks(orphan->nameField(), QStringLiteral(" 2"));
    // Read back from disk right after the typing, to show that the edited name was saved and that
    // the unknown lane id was not replaced by that of the first lane.
    const std::optional<ScreenshotPlan> saved = ShotStore(rig.fastlane()).load();
    QVERIFY(saved);
    QCOMPARE(saved->shots.last().name, QStringLiteral("Verwaist 2"));
    QCOMPARE(saved->shots.last().laneID, std::optional<QUuid>(gone));
}

// Running needs all three: shots, an Xcode project and a bundle identifier. Exporting needs only
// shots, which is why the test compares the export button with `shots` and the run buttons with
// `runnable`.
void ShotPlanEditorTest::footerEnabledMatrix_data()
{
    QTest::addColumn<bool>("shots");
    QTest::addColumn<bool>("xcodeproj");
    QTest::addColumn<bool>("bundle");
    QTest::addColumn<bool>("runnable");

    QTest::newRow("all there") << true << true << true << true;
    QTest::newRow("no shots") << false << true << true << false;
    QTest::newRow("no Xcode project") << true << false << true << false;
    QTest::newRow("no bundle identifier") << true << true << false << false;
}

void ShotPlanEditorTest::footerEnabledMatrix()
{
    QFETCH(bool, shots);
    QFETCH(bool, xcodeproj);
    QFETCH(bool, bundle);
    QFETCH(bool, runnable);
    ProjectRig rig(xcodeproj ? regions("en,") : QByteArray());
    // A copy, so that the bundle identifier can be removed without changing the rig's own project.
    XcodeProject project = rig.project();
    if (!bundle)
        project.bundleIdentifier.reset();
    test::RecordingDesktop desktop;
    auto defaults = UserDefaults::inMemory();
    NotificationCenter notifications;
    ShotPlanEditorView view(project, {*defaults, notifications, desktop});
    ShotPlanEditorModel &model = view.model();
    if (shots)
        model.addEmptyShot(model.plan().lanes.first().id);
    // The added lane is empty in all rows, so its run button has to stay off even when the plan as
    // a whole can run.
    model.addLane();

    QCOMPARE(model.canRunAll(), runnable);
    QCOMPARE(view.runAllButton()->isEnabled(), runnable);
    QCOMPARE(model.canExport(), shots);
    QCOMPARE(view.exportButton()->isEnabled(), shots);
    const QList<PlanLaneCard *> cards = view.laneCards();
    QCOMPARE(cards.size(), 2);
    QCOMPARE(cards.first()->runButton()->isEnabled(), runnable);
    QVERIFY(!cards.last()->runButton()->isEnabled()); // a lane without shots
    QCOMPARE(cards.first()->countLabel()->text(), shots ? QStringLiteral("1") : QStringLiteral("0"));
}

void ShotPlanEditorTest::exportWritesPlanAndTest()
{
    ProjectRig rig;
    auto model = rig.model();
    model->loadPlan();
    // The save fails first on purpose. The shot is then in the editor but not in the file, and the
    // export has to write the plan itself, clear the old error and bring `savedPlan()` up to date.
    rig.failing = true;
    model->addEmptyShot(model->plan().lanes.first().id);
    QVERIFY(model->saveError());
    const ScreenshotPlan saved = model->savedPlan();
    rig.failing = false;

    model->exportSnapshotTest();
    const QString path = rig.fastlane() + QStringLiteral("/tessarinstudio/TessarinStudioScreenshots.swift");
    QCOMPARE(model->saveNote().value_or(QString()), QStringLiteral("Testcode erzeugt: ") + path);
    QVERIFY(!model->saveError());
    QCOMPARE(model->noteToken(), 1);
    QCOMPARE(rig.saved(), std::optional(model->plan()));
    QCOMPARE(QString::fromUtf8(readFile(path).value_or(QByteArray())),
             ShotTestGenerator::snapshotTestSource(model->plan(), QStringLiteral("TessarinStudioScreenshots")));
    // What the export wrote is what the file holds now; another writer's later change is
    // told apart from it.
    QVERIFY(model->savedPlan() != saved);
    QCOMPARE(model->savedPlan(), model->plan());
    QVERIFY(model->isSaved());
}

void ShotPlanEditorTest::exportFailureShowsNoNote()
{
    ProjectRig rig;
    auto model = rig.model();
    model->loadPlan();
    // A successful export first, so that there is a note and a token of 1 for the failure below to
    // be measured against.
    model->addEmptyShot(model->plan().lanes.first().id);
    model->exportSnapshotTest();
    QVERIFY(model->saveNote());

    // The folder goes with all its files and a plain file takes its name, so neither the plan nor
    // the test code can be written there.
    QVERIFY(QDir(rig.fastlane() + QStringLiteral("/tessarinstudio")).removeRecursively());
    QVERIFY(writeFileAtomically(rig.fastlane() + QStringLiteral("/tessarinstudio"), "kein Ordner"));
    model->exportSnapshotTest(); // through the counting store, which writes for real
    QVERIFY(!model->saveNote());
    QVERIFY(model->saveError());
    QVERIFY2(model->saveError()->startsWith(QStringLiteral("Konnte nicht erzeugen: ")), qPrintable(*model->saveError()));
    // A failed export also takes down the note of the earlier success, but does not raise the
    // token: it counts notes shown and not attempts.
    QCOMPARE(model->noteToken(), 1);
}

void ShotPlanEditorTest::placeholderWithoutFastlaneFolder()
{
    // The project file does name a language, so an empty locale list further down shows that
    // nothing was loaded, not that there was nothing to find.
    ProjectRig rig(regions("en,"), false);
    const auto shown = rig.shownView();
    ShotPlanEditorView &view = *shown;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.placeholder()->isVisible());
    QVERIFY(!view.editor()->isVisible());
    QCOMPARE(view.placeholder()->titleLabel()->text(), QStringLiteral("Screenshot-Automation"));
    QCOMPARE(view.placeholder()->lineLabels().size(), 2);
    QCOMPARE(view.placeholder()->lineLabels().at(0)->text(), QStringLiteral("Dieses Projekt hat kein fastlane-Verzeichnis"));
    QCOMPARE(view.placeholder()->lineLabels().at(1)->text(),
             QStringLiteral("Die Automation legt ihre Dateien additiv unter fastlane/tessarinstudio/ ab"));
    QVERIFY(view.model().supportedLocales().isEmpty()); // nothing loaded
    // Without a fastlane folder there is no place for the plan, so even an explicit save must
    // write nothing and must not create the folder.
    view.model().savePlan();
    QCOMPARE(rig.writes, 0);
    QVERIFY(!QFileInfo::exists(rig.fastlane()));

    // The same project with a fastlane folder after a rescan: the editor, loaded.
    QDir().mkpath(rig.fastlane());
    XcodeProject withFastlane = rig.project();
    withFastlane.fastlaneDirectory = rig.fastlane();
    view.setProject(withFastlane);
    QVERIFY(view.editor()->isVisible());
    QVERIFY(!view.placeholder()->isVisible());
    QCOMPARE(view.model().supportedLocales(), QStringList{"en"});
}

void ShotPlanEditorTest::editorForAFixtureProject()
{
    RunSessionRig run;
    ScreenshotPlan plan = test::richPlan();
    ShotStore(run.fastlane()).save(plan);
    QVERIFY(writeFileAtomically(run.dir.filePath(QStringLiteral("tessarin-flags.json")),
                                R"({"flags":[{"arg":"-screenshotMode","type":"bool","label":"Screenshot-Modus",)"
                                R"("help":"Blendet Testdaten ein"},{"arg":"-appState","type":"enum","label":"Zustand",)"
                                R"("values":["leer","voll"]}]})"));
    test::RecordingDesktop desktop;
    // The desktop reports that it can't open applications, as on a platform other than macOS; this
    // is what disables the inspector button below.
    desktop.applicationsAvailable = false;
    auto *header = new QLabel(QStringLiteral("Kraftstoff"));
    header->setContentsMargins(24, 16, 24, 16);
    auto *tabBar = new QLabel(QStringLiteral("Medien · Metadaten · Aufnahme · Automation · Agent"));
    tabBar->setContentsMargins(24, 8, 24, 8);
    ShotPlanEditorView view(run.project(), {*run.defaults, run.notifications, desktop}, header, tabBar);
    // Tall enough to put the settings, the lanes and the footer on one picture.
    view.resize(980, 1900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    ShotPlanEditorModel &model = view.model();
    QCOMPARE(model.plan(), plan);
    QCOMPARE(model.supportedLocales(), (QStringList{"en", "de", "fr", "ja"}));
    QCOMPARE(view.languageMenu()->offeredLocales(), model.supportedLocales());
    QCOMPARE(view.languageMenu()->extraLocales(), (QStringList{"de-DE", "en-GB"}));
    // The flags file offers two flags, so the load has closed the advanced options.
    QVERIFY(!model.showAdvancedLaunch());
    QVERIFY(view.settingsBody()->isVisible());
    QCOMPARE(view.settingsBody()->findChildren<GlassCard *>().size(), 3);

    // The inspector exists on macOS only.
    QVERIFY(!view.inspectorButton()->isEnabled());
    QCOMPARE(view.inspectorButton()->toolTip(), QStringLiteral("Accessibility Inspector gibt es nur unter macOS."));

    const QList<PlanLaneCard *> lanes = view.laneCards();
    QCOMPARE(lanes.size(), 2);
    QCOMPARE(lanes.first()->nameField()->text(), QStringLiteral("Start"));
    QCOMPARE(lanes.first()->shotCards().size(), 2); // its own shot and the one without a lane
    QCOMPARE(lanes.first()->countLabel()->text(), QStringLiteral("2"));
    QCOMPARE(lanes.last()->shotCards().size(), 1);
    QVERIFY(lanes.first()->removeButton()->isEnabled());
    QCOMPARE(lanes.first()->removeButton()->toolTip(), QStringLiteral("Lane entfernen (Shots wandern in die erste Lane)"));
    QCOMPARE(view.buildPicker()->currentText(), QStringLiteral("Produktion"));
    QCOMPARE(view.buildPicker()->itemText(1), QStringLiteral("Entwicklung"));
    QVERIFY(!view.noteLabel()->isVisible());
    QVERIFY(!view.errorLabel()->isVisible());
    test::shoot(&view, QStringLiteral("shot-plan-editor"));

    // Typing a lane's name saves as it goes.
    QLineEdit *laneName = lanes.last()->nameField();
    laneName->setFocus();
    laneName->end(false);
    QTest::keyClicks(laneName, QStringLiteral(" 2"));
    QCOMPARE(ShotStore(run.fastlane()).load()->lanes.last().name, QStringLiteral("Einstellungen 2"));

    // A shot moved by its card's lane menu leaves its old lane's card.
    ShotCard *detail = lanes.first()->shotCards().last();
    QCOMPARE(detail->nameField()->text(), QStringLiteral("Home/Detail"));
    detail->laneMenu();
    // The entry searched for carries the name typed a moment ago, so the menu has to list the
    // lanes as they are now called and not as they were when the card was built.
    menuAction(detail->laneButton()->menu(), QStringLiteral("Einstellungen 2"))->trigger();
    QCOMPARE(lanes.first()->countLabel()->text(), QStringLiteral("1"));
    QCOMPARE(lanes.last()->shotCards().size(), 2);

    // Deleting a shot from its card, without a question.
    lanes.last()->shotCards().first()->deleteButton()->click();
    QCOMPARE(lanes.last()->countLabel()->text(), QStringLiteral("1"));
    // The plan started with three shots and moving one did not change the number, so one deletion
    // leaves 2.
    QCOMPARE(ShotStore(run.fastlane()).load()->shots.size(), 2);

    // Removing the first lane from its own card; the rest stays.
    lanes.first()->removeButton()->click();
    // Start had stayed in the removed lane and moves over, so the remaining card has 2 shots
    // again. `lanes` above still lists the removed card; from here on the cards are asked for anew
    // from the view.
    QTRY_COMPARE(view.laneCards().size(), 1);
    QCOMPARE(view.laneCards().first()->shotCards().size(), 2);
    QVERIFY(!view.laneCards().first()->removeButton()->isEnabled());
    QCOMPARE(view.laneCards().first()->removeButton()->toolTip(), QStringLiteral("Die letzte Lane bleibt"));
    view.addLaneButton()->click();
    QCOMPARE(view.laneCards().size(), 2);

    // Collapsing the settings hides the three cards, lanes and footer stay and move up.
    const int laneTop = view.laneCards().first()->mapTo(&view, QPoint()).y();
    view.settingsToggle()->click();
    // The lanes move up only once the layout has caught up, so this waits. The 200 pixels are far
    // less than the three cards take, but more than a small shift of the layout.
    QTRY_VERIFY(view.laneCards().first()->mapTo(&view, QPoint()).y() < laneTop - 200);
    QVERIFY(!model.showSettings());
    QVERIFY(!view.settingsBody()->isVisible());
    QVERIFY(view.laneCards().first()->isVisible());
    QVERIFY(view.runAllButton()->isVisible());

    // Export from the footer's menu: the note in the tint, and told at the button clicked
    // (regression: only a line below the visible area, gone after 3 s).
    menuAction(view.exportButton()->menu(), QStringLiteral("Als fastlane-snapshot-Test exportieren"))->trigger();
    QVERIFY(view.noteLabel()->isVisible());
    QVERIFY(view.noteLabel()->text().startsWith(QStringLiteral("Testcode erzeugt: ")));
    auto *notice = view.window()->findChild<ClickNotice *>();
    QVERIFY(notice);
    QCOMPARE(notice->text(), view.noteLabel()->text());
    QCOMPARE(notice->anchor(), view.exportButton());
    QVERIFY(view.window()->rect().contains(notice->geometry()));
    // How long a notice stays follows from its text. This one carries a whole file path and has to
    // remain for more than the 3 seconds of the note in the footer.
    QVERIFY(ClickNotice::duration(notice->text()) > std::chrono::milliseconds(3000));
    test::shoot(&view, QStringLiteral("shot-plan-editor-collapsed"));

    // On macOS the inspector opens through the desktop.
    test::RecordingDesktop mac;
    ShotPlanEditorView macView(run.project(), {*run.defaults, run.notifications, mac});
    QVERIFY(macView.inspectorButton()->isEnabled());
    macView.inspectorButton()->click();
    QTRY_COMPARE(mac.applications.size(), 1);
}

// The capture tab as a user first meets it in the default window, its sections open and a
// manifest with long texts: nothing cut, squeezed or wider than the window.
void ShotPlanEditorTest::captureTabAtTheDefaultWindowSize()
{
    RunSessionRig run;
    ScreenshotPlan plan = test::richPlan();
    plan.launchVariables.append(LaunchVariable{QUuid::createUuid(), QStringLiteral("API_HOST"), QStringLiteral("localhost")});
    ShotStore(run.fastlane()).save(plan);
    const QByteArray longLabel = QByteArray("Startet die App mit einem vollst\u00e4ndigen Demo-Datensatz ").repeated(4);
    QVERIFY(writeFileAtomically(run.dir.filePath(QStringLiteral("tessarin-flags.json")),
                                R"({"flags":[{"arg":"-demo","type":"bool","label":")" + longLabel
                                    + R"(","help":")" + QByteArray("Erkl\u00e4rung ").repeated(40)
                                    + R"("},{"arg":"-user","type":"string","label":"Benutzer"}]})"));
    test::RecordingDesktop desktop;
    auto *header = new QLabel(QStringLiteral("Kraftstoff"));
    auto *tabBar = new QLabel(QStringLiteral("Medien · Metadaten · Aufnahme · Automation · Agent"));
    ShotPlanEditorView view(run.project(), {*run.defaults, run.notifications, desktop}, header, tabBar);
    // Set after the view is built, because its load closes the advanced options when there is a
    // flags file, and this test wants them open.
    view.model().setShowAdvancedLaunch(true);
    // The long label and help text must not set the narrowest width of the page; they have to wrap
    // or be shortened.
    QVERIFY(view.minimumSizeHint().width() < 700);
    view.resize(1180, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.model().availableFlags().size(), 2);
    QVERIFY(view.settingsBody()->isVisible());
    // Qt does not let a window become smaller than the minimum of its layout. If the width is
    // still 1180 once shown, no section has forced it wider.
    QCOMPARE(view.width(), 1180);
    test::shoot(&view, QStringLiteral("capture-tab-default-window"));
    TSN_VERIFY_LAYOUT(&view);
}

void ShotPlanEditorTest::exportNoticeLeavesItsButtonFree_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1180x760") << QSize(1180, 760);
    QTest::newRow("900x600") << QSize(900, 600);
}

// The export, scrolled to with its button at the window's bottom edge: the confirmation
// with the file's path stands above the button for its whole time, never over it.
void ShotPlanEditorTest::exportNoticeLeavesItsButtonFree()
{
    QFETCH(QSize, window);
    RunSessionRig run;
    ShotStore(run.fastlane()).save(test::richPlan());
    test::RecordingDesktop desktop;
    ShotPlanEditorView view(run.project(), {*run.defaults, run.notifications, desktop});
    view.resize(window);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The footer's export button as low in the window as the page lets it go.
    QToolButton *exportButton = view.exportButton();
    // The scroll distance is computed from the positions of the widgets, so the layout has to be
    // finished first. It is settled again afterwards, before the button is measured.
    test::settleLayouts();
    // Scrolls only as far as needed, with a margin of 8 pixels below, so the button ends close to
    // the bottom edge.
    view.scroll()->ensureWidgetVisible(exportButton, 0, 8);
    test::settleLayouts();
    const QRect button(exportButton->mapTo(&view, QPoint()), exportButton->size());
    // A condition of the test itself: only with the button in the lowest 120 pixels is there too
    // little space below it, which is the case to be checked.
    QVERIFY2(button.bottom() > window.height() - 120, qPrintable(QString::number(button.bottom())));

    menuAction(exportButton->menu(), QStringLiteral("Als fastlane-snapshot-Test exportieren"))->trigger();
    auto *notice = view.findChild<ClickNotice *>();
    QVERIFY(notice);
    test::settleLayouts();
    QVERIFY2(notice->geometry().bottom() < button.top(),
             qPrintable(QStringLiteral("notice ends at %1, button starts at %2")
                            .arg(notice->geometry().bottom())
                            .arg(button.top())));
    QVERIFY(view.rect().contains(notice->geometry()));
    const QLabel *text = notice->findChild<QLabel *>();
    // At its present width the wrapped text needs this height. A smaller label would cut off the
    // last lines of the path.
    QVERIFY(text->height() >= text->heightForWidth(text->width()));
    test::shoot(&view, QStringLiteral("export-notice-") + QString::fromLatin1(QTest::currentDataTag()));
}

void ShotPlanEditorTest::recorderAndLocationSheetsGetThePlanOfTheMoment()
{
    RunSessionRig run;
    ShotStore(run.fastlane()).save(RunSessionRig::plan());
    std::optional<RecorderView::Inputs> recorderInputs;
    std::optional<std::pair<double, double>> locationStart;
    SimulatorLocationSheet::ApplyAction apply;
    SimulatorLocationSheet::ClearAction clear;
    ShotPlanEditorView::Sheets sheets;
    // The replacements store what the view hands over and return an empty dialog. They capture
    // locals by reference, so those are declared before the view and outlive it.
    sheets.recorder = [&](RecorderView::Inputs inputs, QWidget *parent) {
        recorderInputs = std::move(inputs);
        return new StubSheet(parent);
    };
    sheets.location = [&](double latitude, double longitude, SimulatorLocationSheet::ApplyAction onApply,
                          SimulatorLocationSheet::ClearAction onClear, QWidget *parent) {
        locationStart = std::pair{latitude, longitude};
        apply = std::move(onApply);
        clear = std::move(onClear);
        return new StubSheet(parent);
    };
    test::RecordingDesktop desktop;
    ShotPlanEditorView view(run.project(), {*run.defaults, run.notifications, desktop}, nullptr, nullptr, nullptr,
                            sheets);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ShotPlanEditorModel &model = view.model();

    // The location sheet starts at the default point; applying and clearing are written.
    view.locationButton()->click();
    QVERIFY(view.locationSheet());
    QCOMPARE(*locationStart, (std::pair{37.3349, -122.009}));
    // Called in place of a button press in the sheet. Applying and clearing are read back from the
    // file while the sheet is still open, so closing it is not what saves.
    apply(52.52, 13.405);
    QCOMPARE(ShotStore(run.fastlane()).load()->location, std::optional(PlanLocation{52.52, 13.405}));
    clear();
    QVERIFY(!ShotStore(run.fastlane()).load()->location);
    // The last applied point stays when the sheet is closed with `reject()`: the next sheet starts
    // there and not at the default point.
    apply(48.137, 11.575);
    view.locationSheet()->reject();
    QTRY_VERIFY(!view.locationSheet());
    QVERIFY(!model.showLocation());
    view.locationButton()->click();
    QCOMPARE(*locationStart, (std::pair{48.137, 11.575}));
    view.locationSheet()->reject();

    // The recorder gets the launch options and build configuration of the moment.
    ScreenshotPlan plan = model.plan();
    // The spaces around the name are there on purpose. In the recorder's environment the key has
    // to be "PREMIUM" without them.
    plan.launchVariables = {LaunchVariable{QUuid::createUuid(), QStringLiteral(" PREMIUM "), QStringLiteral("1")}};
    plan.launchArguments = {QStringLiteral("-isAdFreeActive true")};
    plan.flagSelections = {{QStringLiteral("-demo"), QStringLiteral("true")}};
    model.setPlan(plan);
    view.buildPicker()->setCurrentIndex(1);
    QCOMPARE(model.buildConfig(), BuildConfiguration::Debug);
    // The new lane is the last and not the first, so a recorded shot that falls back to the first
    // lane would be noticed below.
    model.addLane();
    PlanLaneCard *second = view.laneCards().last();
    menuAction(second->addShotButton()->menu(), QStringLiteral("Live aufnehmen"))->trigger();
    QVERIFY(view.recorderSheet());
    QVERIFY(recorderInputs);
    QCOMPARE(recorderInputs->configuration, BuildConfiguration::Debug);
    QCOMPARE(recorderInputs->launchEnvironment, (QMap<QString, QString>{{"PREMIUM", "1"}}));
    // The typed line is split at its space into two arguments, then the selected flag follows with
    // its name and its value: one line and one flag give four arguments.
    QCOMPARE(recorderInputs->launchArguments, (QStringList{"-isAdFreeActive", "true", "-demo", "true"}));
    QCOMPARE(recorderInputs->initialLocation, std::optional(PlanLocation{48.137, 11.575}));
    QCOMPARE(recorderInputs->project.id, run.project().id);

    // The shot comes without a lane. It gets the one whose card opened the recorder, which both
    // the card and the saved file have to show.
    Shot recorded{QUuid::createUuid(), QStringLiteral("Aufgenommen"), {}, std::nullopt, std::nullopt};
    recorderInputs->onSave(recorded);
    view.recorderSheet()->accept();
    QTRY_VERIFY(!view.recorderSheet());
    QVERIFY(!model.showRecorder());
    QCOMPARE(second->shotCards().size(), 1);
    QCOMPARE(ShotStore(run.fastlane()).load()->shots.last().laneID, std::optional(model.plan().lanes.last().id));
}

void ShotPlanEditorTest::runSheetsRunTheLaneOrThePlan()
{
    RunSessionRig run;
    ScreenshotPlan plan = RunSessionRig::plan();
    const Lane other{QUuid::createUuid(), QStringLiteral("Karte")};
    plan.lanes.append(other);
    // The last shot moves to the new lane, so that lane has a shot to run and the other lane is
    // left with fewer than the whole plan.
    plan.shots.last().laneID = other.id;
    ShotStore(run.fastlane()).save(plan);
    // Set up before either run, so the count at the end covers both.
    QSignalSpy posted(&run.notifications, &NotificationCenter::posted);
    test::RecordingDesktop desktop;
    // The view is a child of another window here, not a window of its own, so the sheets have to
    // open from an embedded view too.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new ShotPlanEditorView(run.project(), {*run.defaults, run.notifications, desktop});
    layout->addWidget(view);
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // "Lane starten" runs that lane's shots only.
    view->laneCards().last()->runButton()->click();
    auto *laneRun = qobject_cast<AutomationRunView *>(view->runSheet());
    QVERIFY(laneRun);
    QCOMPARE(shotNames(laneRun->session()->plan().shots), QStringList{"Karte"});
    QCOMPARE(laneRun->session()->configuration(), BuildConfiguration::Release);
    laneRun->reject();
    // The sheet goes away only after the event loop has run. The second run is started once it is
    // gone, so `runSheet()` can't return the first one.
    QTRY_VERIFY(!view->runSheet());
    QVERIFY(!view->model().showRun());

    // "Alle starten" runs every shot, to the end with the stand-in tools.
    view->runAllButton()->click();
    auto *all = qobject_cast<AutomationRunView *>(view->runSheet());
    QVERIFY(all);
    QCOMPARE(all->session()->plan(), plan);
    QTRY_COMPARE_WITH_TIMEOUT(all->session()->phase(), ScreenshotRunSession::Phase::done(), 60000);
    // One notification in all: the run that finished posted it, and the lane's run, closed before,
    // posted none.
    QCOMPARE(posted.size(), 1);
    // The second argument of the signal is a map. Its project id tells a listener which project
    // the finished run belongs to.
    QCOMPARE(posted.at(0).at(1).toMap().value(QStringLiteral("projectID")).toString(), run.project().id);
    all->accept();
    QTRY_VERIFY(!view->runSheet());
}

TSN_TEST_MAIN_ON_LARGE_SCREEN(ShotPlanEditorTest)
#include "tst_shotplaneditor.moc"
