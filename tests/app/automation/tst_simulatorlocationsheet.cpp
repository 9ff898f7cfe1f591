// The simulator location sheet offscreen: taps, the zoom it keeps, place searches through
// a fake search, the number fields in a German locale, and setting and resetting the
// location against the stand-in xcrun of tests/stubs.
#include "app/automation/SimulatorLocationSheet.h"
#include "app/kit/LocaleEnv.h"
#include "app/kit/SymbolLabel.h"
#include "app/platform/MapCanvas.h"
#include "app/platform/PlaceSearch.h"
#include "app/runs/ActivitySpinner.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

using namespace tsn;

namespace {

// Searches that the test answers when it likes.
struct SearchRequests {
    // Both lists grow together, one entry per search() call, so entry i of pending answers entry i
    // of queries.
    QStringList queries;
    QList<std::shared_ptr<QPromise<PlaceSearchResult>>> pending;

    // The result must be added before finish(), since a finished promise takes no more results. At
    // least one search must have been started: last() may not be called on an empty list.
    void answerLast(const PlaceSearchResult &result)
    {
        pending.last()->addResult(result);
        pending.last()->finish();
    }
};

// The sheet owns this object through a unique_ptr, while the requests are shared with the test.
// That is how a test can read the queries and answer them after it has given the search away.
class FakePlaceSearch : public PlaceSearch {
public:
    explicit FakePlaceSearch(std::shared_ptr<SearchRequests> requests) : m_requests(std::move(requests)) {}
    // Returns at once with a future that is started but not finished, so the sheet stays in its
    // searching state until the test answers.
    QFuture<PlaceSearchResult> search(const QString &query) const override
    {
        auto promise = std::make_shared<QPromise<PlaceSearchResult>>();
        promise->start();
        m_requests->queries.append(query);
        // Keeping the promise also keeps the search open: a QPromise destroyed before finish()
        // cancels its future.
        m_requests->pending.append(promise);
        return promise->future();
    }

private:
    std::shared_ptr<SearchRequests> m_requests;
};

// Serves both as the locale installed on the sheet and as the one used to read its fields back, so
// that "52,52" means 52.52 on both sides.
const QLocale germanLocale(QLocale::German, QLocale::Germany);

// Text that is no German number yields NaN. NaN lies within no tolerance, so near() then fails
// instead of comparing against a made-up 0.
double parsedGerman(const QLineEdit *field)
{
    bool ok = false;
    const double value = germanLocale.toDouble(field->text(), &ok);
    return ok ? value : qQNaN();
}

// The tolerance is absolute and its limit counts as near. With 1e-6, 52.5 and 52.5000005 are near,
// 52.5 and 52.50001 are not.
bool near(double a, double b, double tolerance = 1e-9) { return std::abs(a - b) <= tolerance; }

} // namespace

// Each test opens a sheet through openSheet(), drives it with real mouse, key and wheel events and
// compares the fields, the marker and the map's region with one another. Searches end up in
// m_searches, where the test decides when and how they are answered, and location commands go to
// the xcrun stubs. The sheet's two callbacks write to m_applied and m_cleared, which belong to the
// test object and therefore outlive the sheet. Answers arrive through the event loop, hence the
// QTRY macros wherever something must finish first.
class SimulatorLocationSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensOnTheGivenCoordinateInGerman();
    void typedNumbersMoveTheMarker_data();
    void typedNumbersMoveTheMarker();
    void tapMovesMarkerAndFieldsButNotTheCamera();
    void tapBeyondThePoleIsIgnored();
    void centringKeepsTheZoomTheMapReported();
    void blankQueryStartsNothing();
    void searchOutcomes_data();
    void searchOutcomes();
    void nextSearchClearsTheMessageWhenItStarts();
    void applyAndClearTellTheOpener_data();
    void applyAndClearTellTheOpener();
    void openerHearsOfAnAttemptThatOutlivesTheSheet_data();
    void openerHearsOfAnAttemptThatOutlivesTheSheet();
    void buttonsKeepTheirSizeWithoutAnOutcome();
    void looksFinished();

private:
    // A shown sheet in German whose map has reported its first region.
    SimulatorLocationSheet *openSheet(double latitude = 37.3349, double longitude = -122.009);
    QString log() const { return m_stubs->log(); }

    std::unique_ptr<test::XcrunStubs> m_stubs;
    std::shared_ptr<SearchRequests> m_searches;
    // One latitude and longitude pair per call of the sheet's first callback, in the order of the
    // calls, so a callback that ran twice would show as two entries.
    QList<std::pair<double, double>> m_applied;
    int m_cleared = 0;
    // Becomes null by itself when the sheet is deleted. One test uses that to prove the sheet is
    // gone, and cleanup() relies on it to avoid a second deletion.
    QPointer<SimulatorLocationSheet> m_sheet;
};

void SimulatorLocationSheetTest::init()
{
    m_stubs = std::make_unique<test::XcrunStubs>();
    // A new object for every data row, so neither queries nor unanswered searches carry over from
    // the row before.
    m_searches = std::make_shared<SearchRequests>();
    m_applied.clear();
    m_cleared = 0;
}

void SimulatorLocationSheetTest::cleanup()
{
    // The sheet goes before the stubs its commands run against. If a test has already closed and
    // destroyed it, the pointer is null and the delete does nothing.
    delete m_sheet;
    m_stubs.reset();
}

SimulatorLocationSheet *SimulatorLocationSheetTest::openSheet(double latitude, double longitude)
{
    m_sheet = new SimulatorLocationSheet(
        latitude, longitude, [this](double lat, double lon) { m_applied.append({lat, lon}); },
        [this] { ++m_cleared; }, nullptr, std::make_unique<FakePlaceSearch>(m_searches));
    // Installed before the sheet is shown, so the fields are in German format by the time a test
    // reads them.
    Env<QLocale>::install(m_sheet, germanLocale);
    m_sheet->show();
    // Failures here only warn: QVERIFY leaves the function with a plain return, which a function
    // returning a pointer cannot do. The checks in the calling test then report the actual
    // failure.
    if (!QTest::qWaitForWindowExposed(m_sheet))
        qWarning("the sheet was not exposed");
    // The map fits the initial span into its shape and reports what it shows.
    if (!QTest::qWaitFor([this] { return m_sheet->span() == m_sheet->map()->region().span; }, 2000))
        qWarning("the map reported no region");
    return m_sheet;
}

void SimulatorLocationSheetTest::opensOnTheGivenCoordinateInGerman()
{
    SimulatorLocationSheet *sheet = openSheet();
    QVERIFY(sheet->width() >= 580 && sheet->height() >= 600);
    QVERIFY(sheet->map()->height() >= 340);
    QCOMPARE(sheet->latitudeField()->text(), QStringLiteral("37,3349"));
    QCOMPARE(sheet->longitudeField()->text(), QStringLiteral("-122,009"));
    // The marker holds the coordinate exactly as it was given. The region's centre, checked
    // further down, is allowed a tiny deviation.
    QCOMPARE(sheet->map()->marker()->coordinate, (GeoCoordinate{37.3349, -122.009}));
    QCOMPARE(sheet->map()->marker()->title, QStringLiteral("Standort"));
    const GeoRegion region = sheet->map()->region();
    QVERIFY(near(region.centre.latitude, 37.3349) && near(region.centre.longitude, -122.009));
    // 0.05° fit into the map: the height shows exactly that, the wider side more.
    QVERIFY(near(std::min(region.span.latitudeDelta, region.span.longitudeDelta), 0.05, 1e-9));
    QCOMPARE(sheet->span(), region.span);
    QVERIFY(!sheet->outcome() && !sheet->searchError() && !sheet->isBusy());
    QVERIFY(sheet->outcomeLabel()->isHidden());
}

void SimulatorLocationSheetTest::typedNumbersMoveTheMarker_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("latitude"); // what the coordinate then holds
    QTest::newRow("decimal comma") << "52,52" << 52.52;
    // The coordinate keeps all seven decimals. Only the field is rounded to six after Return:
    // -33.8688197 becomes -33.86882.
    QTest::newRow("negative, more digits than shown") << "-33,8688197" << -33.8688197;
    // 123 is no valid latitude, yet the coordinate and the marker take it as typed. Only the map's
    // centre is held to 90 when Return is pressed.
    QTest::newRow("no range check") << "123" << 123.0;
    // The point is no decimal separator in the German locale and the letter is no digit, so the
    // text is rejected and the coordinate the sheet opened with stays.
    QTest::newRow("not a number") << "52.52a" << 37.3349;
    QTest::newRow("empty") << "" << 37.3349;
}

void SimulatorLocationSheetTest::typedNumbersMoveTheMarker()
{
    QFETCH(QString, typed);
    QFETCH(double, latitude);
    SimulatorLocationSheet *sheet = openSheet();
    const GeoRegion before = sheet->map()->region();
    QLineEdit *field = sheet->latitudeField();
    field->setFocus();
    field->selectAll();
    // Typed key by key, the leading 5 of "52.52a" would already be a valid number and move the
    // latitude to 5, and the row could no longer expect the old value.
    field->insert(typed); // as a paste does: the whole text at once
    QCOMPARE(sheet->latitude(), latitude);
    QCOMPARE(sheet->longitude(), -122.009);
    QCOMPARE(sheet->map()->marker()->coordinate.latitude, latitude);
    // Typing moves the marker but leaves the camera alone, so the map does not jump with every
    // digit.
    QCOMPARE(sheet->map()->region(), before);

    // Return centres the map on the coordinate and the field shows it in its format.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(!sheet->map()->isAnimating());
    // For the row with 123 the map can only go as far as 90, which is what the clamp yields. The
    // other rows pass through it unchanged.
    QVERIFY(near(sheet->map()->region().centre.latitude, std::clamp(latitude, -90.0, 90.0), 1e-6));
    // Return rewrites the field from the coordinate, rounded to six decimals. For the rejected
    // texts that brings "37,3349" back in place of the bad input.
    QCOMPARE(parsedGerman(field), std::round(latitude * 1e6) / 1e6);
}

void SimulatorLocationSheetTest::tapMovesMarkerAndFieldsButNotTheCamera()
{
    SimulatorLocationSheet *sheet = openSheet();
    MapCanvas *map = sheet->map();
    const GeoRegion before = map->region();
    // A quarter from the left and three quarters down is west and south of the centre. Both
    // numbers must therefore come out smaller than the initial ones, which would expose a swapped
    // axis or a wrong sign.
    const QPoint point(map->width() / 4, map->height() * 3 / 4);
    const std::optional<GeoCoordinate> expected = map->coordinateAt(point);
    QVERIFY(expected);
    QVERIFY(expected->latitude < 37.3349 && expected->longitude < -122.009);

    QTest::mouseClick(map, Qt::LeftButton, {}, point);
    QCOMPARE(sheet->latitude(), expected->latitude);
    QCOMPARE(sheet->longitude(), expected->longitude);
    QCOMPARE(map->marker()->coordinate, *expected);
    // The sheet holds the tapped coordinate in full, but the fields show it with limited decimals,
    // so they can only match to within 1e-6.
    QVERIFY(near(parsedGerman(sheet->latitudeField()), expected->latitude, 1e-6));
    QVERIFY(near(parsedGerman(sheet->longitudeField()), expected->longitude, 1e-6));
    // A camera movement might begin only after the click has been handled. Waiting first makes the
    // unchanged region below meaningful.
    QTest::qWait(400);
    QCOMPARE(map->region(), before);
    QVERIFY(!map->isAnimating());
}

void SimulatorLocationSheetTest::tapBeyondThePoleIsIgnored()
{
    // Centred this close to the pole, the map's upper edge lies beyond 90° north, so a point near
    // the top has no coordinate at all.
    SimulatorLocationSheet *sheet = openSheet(89.99, 0);
    MapCanvas *map = sheet->map();
    const QPoint abovePole(map->width() / 2, 2);
    QVERIFY(!map->coordinateAt(abovePole));
    QTest::mouseClick(map, Qt::LeftButton, {}, abovePole);
    // Both values stay as they were opened. The field shows a whole number without decimals, so 0
    // reads "0".
    QCOMPARE(sheet->latitude(), 89.99);
    QCOMPARE(sheet->longitudeField()->text(), QStringLiteral("0"));
}

void SimulatorLocationSheetTest::centringKeepsTheZoomTheMapReported()
{
    SimulatorLocationSheet *sheet = openSheet();
    MapCanvas *map = sheet->map();
    const GeoSpan initial = sheet->span();

    // Three notches out over one corner: one camera change, reported once it rests.
    QSignalSpy ended(map, &MapCanvas::cameraChangeEnded);
    // Off the centre on purpose, so that the zoom is asked for at a point the map is not centred
    // on.
    const QPointF corner(map->width() * 0.8, map->height() * 0.2);
    for (int notch = 0; notch < 3; ++notch) {
        // An angle delta of -120 is one notch of an ordinary mouse wheel, turned towards the user.
        // The pixel delta is empty and there is no scroll phase, as with a wheel and unlike a
        // touchpad.
        QWheelEvent wheel(corner, map->mapToGlobal(corner), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(map, &wheel);
    }
    // The three notches have to merge into one change. A map that reported each of them would emit
    // the signal three times.
    QTRY_COMPARE(ended.count(), 1);
    const GeoSpan zoomed = map->region().span;
    QVERIFY(zoomed.latitudeDelta > initial.latitudeDelta * 3);
    // The sheet takes over the span the map reported, and this is the value that centring uses
    // below.
    QCOMPARE(sheet->span(), zoomed);

    // A new coordinate, then "scope": the map glides there at the zoom it reported.
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 5, map->height() / 5));
    // Read after the click, so the target is the tapped coordinate, which lies away from the
    // current centre and gives the map somewhere to glide.
    const GeoCoordinate target{sheet->latitude(), sheet->longitude()};
    QTest::mouseClick(sheet->centreButton(), Qt::LeftButton);
    // Has to be checked before any waiting: the glide must have begun during the click, or the
    // wait below would succeed at once without proving anything.
    QVERIFY(map->isAnimating());
    QTRY_VERIFY(!map->isAnimating());
    const GeoRegion after = map->region();
    QVERIFY(near(after.centre.latitude, target.latitude) && near(after.centre.longitude, target.longitude));
    QVERIFY(near(after.span.latitudeDelta, zoomed.latitudeDelta) && near(after.span.longitudeDelta, zoomed.longitudeDelta));
}

void SimulatorLocationSheetTest::blankQueryStartsNothing()
{
    SimulatorLocationSheet *sheet = openSheet();
    QVERIFY(!sheet->searchButton()->isEnabled());
    // White space alone does not count as a query. The test then tries every way in: the disabled
    // button, the Return key and a direct call of search(), which must check for itself because it
    // bypasses the button.
    QTest::keyClicks(sheet->queryField(), QStringLiteral(" \t  "));
    QVERIFY(!sheet->searchButton()->isEnabled());
    QTest::keyClick(sheet->queryField(), Qt::Key_Return);
    sheet->search();
    QVERIFY(m_searches->queries.isEmpty());
    QVERIFY(!sheet->isSearching());
    // One visible character behind the blanks is enough to enable the button.
    QTest::keyClicks(sheet->queryField(), QStringLiteral("B"));
    QVERIFY(sheet->searchButton()->isEnabled());
}

void SimulatorLocationSheetTest::searchOutcomes_data()
{
    QTest::addColumn<int>("answer"); // 0 places, 1 none, 2 an error, 3 neither (cancelled)
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("places: the first one") << 0 << "";
    QTest::newRow("no places") << 1 << "Nichts gefunden";
    QTest::newRow("failed") << 2 << "Suche fehlgeschlagen";
    // The future ends cancelled and without a result. The sheet must notice that instead of
    // reading a result that isn't there, and it shows the same message as for an error.
    QTest::newRow("neither places nor an error") << 3 << "Suche fehlgeschlagen";
}

void SimulatorLocationSheetTest::searchOutcomes()
{
    QFETCH(int, answer);
    QFETCH(QString, message);
    SimulatorLocationSheet *sheet = openSheet();
    const GeoSpan span = sheet->span();
    // The blanks around the word must not reach the search: the query recorded below is "Berlin".
    QTest::keyClicks(sheet->queryField(), QStringLiteral("  Berlin "));
    QTest::keyClick(sheet->queryField(), Qt::Key_Return);
    QCOMPARE(m_searches->queries, QStringList{QStringLiteral("Berlin")});
    QVERIFY(sheet->isSearching());
    // Spinner and button take turns: while the search runs only the spinner is visible, afterwards
    // only the button.
    QVERIFY(sheet->searchSpinner()->isVisible() && !sheet->searchButton()->isVisible());

    const GeoCoordinate berlin{52.5, 13.3667};
    switch (answer) {
    case 0:
        // The second place has quite different numbers, 44.47 and -71.18, so picking the wrong
        // entry would fail the comparisons below.
        m_searches->answerLast({{Place{QStringLiteral("Berlin, Germany"), berlin},
                                 Place{QStringLiteral("Berlin, USA"), {44.47, -71.18}}},
                                std::nullopt});
        break;
    case 1: m_searches->answerLast({}); break;
    // The detailed text is not what the user sees. The sheet shows its own fixed "Suche
    // fehlgeschlagen" instead.
    case 2: m_searches->answerLast({{}, QStringLiteral("Die Zeitzonentabelle ist nicht lesbar.")}); break;
    default:
        // cancel() comes before finish() and no result is added, so the future ends in the state
        // that neither of the answers above produces.
        m_searches->pending.last()->future().cancel();
        m_searches->pending.last()->finish();
    }
    QTRY_VERIFY(!sheet->isSearching());
    QVERIFY(sheet->searchButton()->isVisible() && !sheet->searchSpinner()->isVisible());
    if (message.isEmpty()) {
        QVERIFY(!sheet->searchError());
        QVERIFY(!sheet->searchErrorLabel()->isVisible());
        QCOMPARE(sheet->latitude(), berlin.latitude);
        QCOMPARE(sheet->longitude(), berlin.longitude);
        QCOMPARE(sheet->latitudeField()->text(), QStringLiteral("52,5"));
        QCOMPARE(sheet->map()->marker()->coordinate, berlin);
        // The coordinate has already jumped to the result while the map is still on its way, so
        // this must be asked before waiting for the glide to end.
        QVERIFY(sheet->map()->isAnimating());
        QTRY_VERIFY(!sheet->map()->isAnimating());
        const GeoRegion region = sheet->map()->region();
        // The zoom is the one from before the search: a result moves the map but does not change
        // its scale.
        QVERIFY(near(region.centre.latitude, berlin.latitude) && near(region.span.latitudeDelta, span.latitudeDelta));
    } else {
        QCOMPARE(sheet->searchError(), std::optional<QString>(message));
        QVERIFY(sheet->searchErrorLabel()->isVisible());
        QCOMPARE(sheet->searchErrorLabel()->text(), message);
        // A failed search touches neither the coordinate nor the camera.
        QCOMPARE(sheet->latitude(), 37.3349);
        QVERIFY(!sheet->map()->isAnimating());
    }
}

void SimulatorLocationSheetTest::nextSearchClearsTheMessageWhenItStarts()
{
    SimulatorLocationSheet *sheet = openSheet();
    QTest::keyClicks(sheet->queryField(), QStringLiteral("Eiffelturm"));
    QTest::mouseClick(sheet->searchButton(), Qt::LeftButton);
    m_searches->answerLast({});
    QTRY_COMPARE(sheet->searchError(), std::optional<QString>(QStringLiteral("Nichts gefunden")));

    sheet->queryField()->clear();
    QTest::keyClicks(sheet->queryField(), QStringLiteral("Paris"));
    QTest::keyClick(sheet->queryField(), Qt::Key_Return);
    // The second search is recorded but not answered yet, so the message checked next can only
    // have been cleared by the start of the search, not by its result.
    QCOMPARE(m_searches->queries.size(), 2);
    QVERIFY(!sheet->searchError());
    QVERIFY(!sheet->searchErrorLabel()->isVisible());

    // An older answer arriving late changes nothing.
    m_searches->pending.first().reset();
    m_searches->answerLast({{Place{QStringLiteral("Paris, France"), {48.8667, 2.3333}}}, std::nullopt});
    QTRY_COMPARE(sheet->latitude(), 48.8667);
    QVERIFY(!sheet->searchError());
}

void SimulatorLocationSheetTest::applyAndClearTellTheOpener_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<int>("exitCode"); // -1: the stub's own success; -2: no answer at all
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("set") << false << -1 << QByteArray() << true << "Standort gesetzt";
    QTest::newRow("set, no simulator booted") << false << 149 << QByteArray("No devices are booted.\n") << false
                                              << "No devices are booted.";
    QTest::newRow("set, silent failure") << false << 1 << QByteArray() << false
                                         << "Fehler (Code 1) — läuft ein Simulator?";
    // The 300 ms in this text is the deadline the test sets through setCommandDeadline(). The two
    // have to be changed together.
    const QString noAnswer = QStringLiteral("Keine Antwort vom Simulator nach 300 ms: der Befehl wurde abgebrochen.");
    QTest::newRow("set, simulator hangs") << false << -2 << QByteArray() << false << noAnswer;
    QTest::newRow("reset") << true << -1 << QByteArray() << true << "Standort zurückgesetzt";
    QTest::newRow("reset, no simulator booted") << true << 149 << QByteArray("No devices are booted.\n") << false
                                                << "No devices are booted.";
    QTest::newRow("reset, simulator hangs") << true << -2 << QByteArray() << false << noAnswer;
}

void SimulatorLocationSheetTest::applyAndClearTellTheOpener()
{
    QFETCH(bool, clear);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, printed);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    // The stub must be prepared before the click starts the command. The value -1 matches neither
    // branch and leaves the stub's own success in place.
    if (exitCode >= 0)
        QVERIFY(m_stubs->answer(QStringLiteral("location"), exitCode, printed));
    else if (exitCode == -2)
        QVERIFY(m_stubs->hang(QStringLiteral("location")));
    SimulatorLocationSheet *sheet = openSheet(52.52, 13.405);
    // Short enough that a hanging command ends within the time QTRY_VERIFY waits, which is five
    // seconds by default.
    sheet->setCommandDeadline(std::chrono::milliseconds(300));

    QTest::mouseClick(clear ? sheet->clearButton() : sheet->applyButton(), Qt::LeftButton);
    // Checked straight after the click, with no event loop in between: the sheet has to be busy at
    // once, and both buttons are locked so that no second command can start while the first one
    // runs.
    QVERIFY(sheet->isBusy());
    QVERIFY(!sheet->clearButton()->isEnabled() && !sheet->applyButton()->isEnabled());
    QVERIFY(sheet->applySpinner()->isVisible());
    // The spinner stands in for the text of the apply button, even when it is the reset that is
    // running.
    QVERIFY(sheet->applyButton()->text().isEmpty());

    QTRY_VERIFY(!sheet->isBusy());
    QCOMPARE(sheet->outcome(), (std::optional<SimulatorLocation::Outcome>({ok, message})));
    QVERIFY(sheet->outcomeLabel()->isVisible());
    QCOMPARE(sheet->outcomeLabel()->text(), message);
    QCOMPARE(sheet->outcomeLabel()->symbol(),
             ok ? Symbol("checkmark.circle.fill") : Symbol("exclamationmark.triangle.fill"));
    QVERIFY(sheet->clearButton()->isEnabled() && sheet->applyButton()->isEnabled());
    QCOMPARE(sheet->applyButton()->text(), QStringLiteral("Im Simulator setzen"));
    QVERIFY(!sheet->applySpinner()->isVisible());
    using Applied = QList<std::pair<double, double>>;
    // The expectation does not depend on ok: the opener is told about failed and aborted attempts
    // as well, exactly once and through one callback only. A set with exit code 149 still records
    // 52.52 and 13.405.
    QCOMPARE(m_applied, clear ? Applied() : Applied({{52.52, 13.405}}));
    QCOMPARE(m_cleared, clear ? 1 : 0);
    QCOMPARE(sheet->latitude(), 52.52);
    // The sheet does not close itself after an attempt, not even a successful one, so the outcome
    // can be read.
    QVERIFY(sheet->isVisible());

    const QStringList head{QStringLiteral("simctl"), QStringLiteral("location"), QStringLiteral("booted")};
    const QStringList call = clear ? head + QStringList{QStringLiteral("clear")}
                                   : head + QStringList{QStringLiteral("set"), QStringLiteral("52.52,13.405")};
    // Exactly one call in every row, the hanging ones included: running into the deadline does not
    // lead to another attempt.
    QCOMPARE(test::loggedCalls(log()), QList<QStringList>{call});
}

void SimulatorLocationSheetTest::openerHearsOfAnAttemptThatOutlivesTheSheet_data()
{
    QTest::addColumn<bool>("clear");
    QTest::newRow("set") << false;
    QTest::newRow("reset") << true;
}

// The simulator takes the location although the user closed the sheet meanwhile: the plan
// or shot must learn of it all the same.
void SimulatorLocationSheetTest::openerHearsOfAnAttemptThatOutlivesTheSheet()
{
    QFETCH(bool, clear);
    SimulatorLocationSheet *sheet = openSheet(52.52, 13.405);
    QTest::mouseClick(clear ? sheet->clearButton() : sheet->applyButton(), Qt::LeftButton);
    QVERIFY(sheet->isBusy());
    sheet->close();
    // Delivers the pending deletion right here without running the event loop, so that nothing
    // else, such as the end of the command, is handled in between. The null pointer checked next
    // proves that the sheet was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_sheet);

    using Applied = QList<std::pair<double, double>>;
    // The callbacks reach only the test object, not the sheet, so they can still run now. What
    // brings them is the command, which carries on without its window.
    if (clear) {
        QTRY_COMPARE(m_cleared, 1);
    } else {
        QTRY_COMPARE(m_applied, Applied({{52.52, 13.405}}));
    }
    QTRY_COMPARE(test::loggedCalls(log()).size(), 1);
}

// Without an outcome the row's room stays empty: the two buttons keep their own width.
void SimulatorLocationSheetTest::buttonsKeepTheirSizeWithoutAnOutcome()
{
    SimulatorLocationSheet *sheet = openSheet();
    QVERIFY(!sheet->outcomeLabel()->isVisible());
    // Equal to the size hint means that the layout has handed its spare width to the empty room in
    // the row and not to the buttons.
    for (const QPushButton *button : {sheet->clearButton(), sheet->applyButton()})
        QCOMPARE(button->width(), button->sizeHint().width());
    // On a sheet 580 wide the button's right edge has to lie beyond 540, so the empty outcome may
    // not let it slide to the left.
    QVERIFY(sheet->applyButton()->geometry().right() > sheet->width() - 40); // at the right
}

void SimulatorLocationSheetTest::looksFinished()
{
    // Scripted before the sheet is opened and valid for the set further down, which therefore
    // fails with this message in the second picture.
    QVERIFY(m_stubs->answer(QStringLiteral("location"), 149, "Unable to set location: No devices are booted.\n"));
    SimulatorLocationSheet *sheet = openSheet(52.52, 13.405);
    // The pictures and layout checks are meant for this size, so it is pinned down first.
    QCOMPARE(sheet->size(), QSize(580, 600));
    test::shoot(sheet, QStringLiteral("simulator-location-sheet"));
    TSN_VERIFY_LAYOUT(sheet);

    // Zoomed out to the region, after a failed set and a search without result.
    sheet->map()->setCamera({50, 10}, {24, 24}, false);
    QTest::keyClicks(sheet->queryField(), QStringLiteral("Eiffelturm"));
    QTest::keyClick(sheet->queryField(), Qt::Key_Return);
    m_searches->answerLast({});
    // The field's clear button is Qt's own: the field places and sizes it inside its own
    // height, and no layout could give it more.
    for (QToolButton *clear : sheet->queryField()->findChildren<QToolButton *>())
        clear->setProperty(test::layoutCheckExempt, QStringLiteral("minimum"));
    sheet->apply(false);
    // The command and the search finish independently of each other. Both waits are needed for the
    // picture to show both messages.
    QTRY_VERIFY(!sheet->isBusy());
    QTRY_VERIFY(sheet->searchError());
    const QImage image = test::shoot(sheet, QStringLiteral("simulator-location-sheet-region"));
    TSN_VERIFY_LAYOUT(sheet);
    // The marker's balloon is red where it points from.
    const QPointF tip = sheet->map()->mapTo(sheet, sheet->map()->pointFor({52.52, 13.405}));
    // The marker's tip is converted from map to sheet coordinates, because the picture shows the
    // whole sheet. Twelve pixels above the tip the sample lies inside the balloon and not on its
    // edge.
    const QColor balloon = test::pixelAt(image, QPoint(qRound(tip.x()), qRound(tip.y() - 12)));
    // Loose limits, so that shading or antialiasing does not matter. On failure the colour found
    // is printed.
    QVERIFY2(balloon.red() > 180 && balloon.green() < 90, qPrintable(balloon.name()));

    // The longest outcome: a simulator that never answered.
    QVERIFY(m_stubs->hang(QStringLiteral("location")));
    // Set before the next attempt starts, so that the hanging command is given up after 300 ms and
    // the message about it can be photographed.
    sheet->setCommandDeadline(std::chrono::milliseconds(300));
    sheet->apply(false);
    QTRY_VERIFY(!sheet->isBusy());
    test::shoot(sheet, QStringLiteral("simulator-location-sheet-no-answer"));
    TSN_VERIFY_LAYOUT(sheet);
}

// Widgets need a QApplication, so the guiless variant would not do here.
QTEST_MAIN(SimulatorLocationSheetTest)
#include "tst_simulatorlocationsheet.moc"
