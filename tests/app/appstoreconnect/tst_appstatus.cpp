/*
 * Checks how the App Store status of an app is fetched, decoded and kept current. A scenario
 * installs answers on the fake server; ASCClient then asks for the apps and the builds of the
 * versions found, and the result is compared with an expected ASCAppStatus. Decoding and
 * evaluation rules are tested on literal JSON without requests. The last two tests drive load(),
 * which fetches on a worker thread and applies the answer on the test thread, where a token from
 * ASCStatusUpdates decides whether it still counts. Each test row gets its own server start and
 * stop.
 */
#include "app/appstoreconnect/ASCApiModels.h"
#include "app/appstoreconnect/ASCClient.h"
#include "app/appstoreconnect/ASCCreatedVersion.h"
#include "app/appstoreconnect/ASCLookup.h"
#include "app/appstoreconnect/ASCStateLabel.h"
#include "app/appstoreconnect/ASCStatusUpdates.h"
#include "app/appstoreconnect/ASCTransport.h"
#include "core/support/Files.h"
#include "tests/fakes/AscStatusScenarios.h"
#include "tests/fakes/FakeAscFixture.h"
#include "tests/fakes/FakeAscServer.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrentRun>
#include <condition_variable>
#include <mutex>

using namespace tsn;
using namespace tsn::test;
using namespace std::chrono_literals;
namespace scenario = tsn::test::AscStatusScenarios;

using Scenario = std::function<void(FakeAscServer &)>;
// The data tables store their values as meta types, and the expected status is one of the columns.
Q_DECLARE_METATYPE(tsn::ASCAppStatus)

namespace {

// load() files its requests and results under this key; a token counts only together with the key
// it was issued for.
const QString statusKey = QStringLiteral("/home/anna/workspace/Wetterfrosch#iOS");

// A status that knows the app only.
ASCAppStatus statusOfApp(const QString &appID)
{
    // The remaining fields stay unset, so a comparison with this status also proves that no
    // version, build or state was filled in.
    ASCAppStatus status;
    status.appID = appID;
    return status;
}

// The fields are app, live version and build, latest version and build, then the state of the
// latest. With a single live version the latest pair repeats the live one.
ASCAppStatus liveOnlyStatus()
{
    return {scenario::appID,      scenario::liveVersion, scenario::liveBuild,
            scenario::liveVersion, scenario::liveBuild,  QStringLiteral("READY_FOR_SALE")};
}

// Here live and latest differ, and the state belongs to the pending version, not to the live one.
ASCAppStatus liveAndPendingStatus(const QString &state)
{
    return {scenario::appID,         scenario::liveVersion,  scenario::liveBuild,
            scenario::pendingVersion, scenario::pendingBuild, state};
}

// Invalid JSON gives an empty object without any error, so a typo in a literal shows up as a
// decoding failure in the test that uses it.
QJsonObject parse(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

// Holds a request of the fake until the test lets it go (at the latest after 10 s).
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    // Guarded by the mutex. It is not reset, so a gate that was opened stays open for later
    // waiters.
    bool open = false;

    // The predicate covers a release() that came before the wait as well as spurious wake-ups. The
    // result of wait_for is ignored: after the time limit the request simply goes on.
    void wait()
    {
        std::unique_lock lock(mutex);
        opened.wait_for(lock, 10s, [this] { return open; });
    }
    // The lock ends before the notification, so a woken thread does not run straight into a mutex
    // that is still held. Calling this twice does no harm, which the scope guards in the tests
    // rely on.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

// Answers the status requests with `first` and then `later`, holding the first one
// until `gate` opens. The count of requests that arrived so far.
std::shared_ptr<std::atomic<int>> holdFirstAppsRequest(FakeAscServer &server,
                                                       const std::shared_ptr<Gate> &gate,
                                                       const FakeAscResponse &first,
                                                       const FakeAscResponse &later)
{
    // Shared with the handler, which lives on in the server after this function has returned. It
    // is atomic because the test polls it while requests are being served.
    auto arrivals = std::make_shared<std::atomic<int>>(0);
    server.on("GET", QStringLiteral("/v1/apps"), [=](const FakeAscRequest &) {
        // The old value decides: the first request sees 0 and goes on to the gate, the second sees
        // 1 and is answered at once. Counting happens before the wait, so a test can tell that the
        // first request has arrived while it is still held.
        if ((*arrivals)++ > 0)
            return later;
        gate->wait();
        return first;
    });
    return arrivals;
}

// The status bookkeeping as the application model keeps it: loads run on worker
// threads, their answers are applied on the test's (GUI) thread.
struct StatusBoard {
    // Issues the tokens and remembers created versions. The whole board is touched on the test
    // thread alone, which is why it has no lock.
    ASCStatusUpdates updates;
    QMap<QString, ASCAppStatus> shown;
    QMap<QString, QString> errors;
    // Tests wait on these two counters. An answer that resolve() lets through raises applied, a
    // superseded one raises dropped, and a failed request raises neither.
    int applied = 0;
    int dropped = 0;
};

// Carries the result of a load from the worker to the test thread: either a status, or no status
// and the error text.
struct StatusOutcome {
    std::optional<ASCAppStatus> status;
    QString error;
};

} // namespace

namespace tsn {
// Readable failure output of QCOMPARE.
char *toString(const ASCAppStatus &status)
{
    // QCOMPARE finds this overload through the namespace of the argument, hence its place in tsn.
    // Qt Test takes ownership of the returned string and frees it.
    return QTest::toString(QString::fromUtf8(QJsonDocument(toJson(status)).toJson(QJsonDocument::Compact)));
}
} // namespace tsn

// The fixture object, and with it the key file, lasts for the whole run, while init() and
// cleanup() start and stop the server around every test function and data row.
class AppStatusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void statusOfEachScenario_data();
    void statusOfEachScenario();
    void appNotFound();
    void failedBuildLeavesItEmpty_data();
    void failedBuildLeavesItEmpty();
    void failuresOfTheAppsRequest();

    void responseDecoding_data();
    void responseDecoding();
    void evaluationOrder();
    void versionSummary();
    void stateLabels_data();
    void stateLabels();

    void resolveDropsStaleTokens();
    void createdVersionBridgesUntilListed();
    void lateAnswerOfSupersededRequestIsDropped();
    void versionRegistrationSupersedesRunningRequest();

private:
    // Reads the server's address at the time of the call, so it has to be called after init() has
    // started the server.
    ASCClient::Config config() const { return {QUrl(m_asc.server().baseUrl()), 60s}; }
    ASCCredentials credentials() const
    {
        return {FakeAscFixture::keyID, FakeAscFixture::issuerID, m_asc.keyPath()};
    }
    QList<FakeAscRequest> buildRequests() const;
    // Starts a status load for `statusKey` as the application model does.
    void load(const std::shared_ptr<StatusBoard> &board);

    // Holds the fake server and the key file that credentials() points to.
    FakeAscFixture m_asc;
};

void AppStatusTest::initTestCase()
{
    // credentials() needs the key file. If it is absent, failing here stops the run before the
    // tests fail one by one for the same reason.
    QVERIFY(!m_asc.keyPath().isEmpty());
}

void AppStatusTest::init()
{
    // Tests count requests from the start of the row, for example by taking request 0 as the apps
    // request, so each row needs a fresh server.
    m_asc.startServer();
}

void AppStatusTest::cleanup()
{
    // What the server complains about when it stops fails the row that has just run, even if its
    // own checks passed.
    const QStringList problems = m_asc.stopServer();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QList<FakeAscRequest> AppStatusTest::buildRequests() const
{
    // Matches /v1/appStoreVersions/<id>/build but not /v1/apps. The order of arrival matters to
    // statusOfEachScenario, which compares the sequence.
    return m_asc.server().requests(
        [](const FakeAscRequest &request) { return request.path.endsWith(QLatin1String("/build")); });
}

void AppStatusTest::load(const std::shared_ptr<StatusBoard> &board)
{
    // The token is taken on the calling thread before the worker starts, so the later call to
    // load() holds the newer token however the threads are scheduled.
    const QUuid token = board->updates.beginRequest(statusKey);
    // Configuration and credentials are copied into the lambda, so the worker does not touch the
    // test object. Passing this to then() brings the continuation back to the test thread; it runs
    // when the event loop does, for instance inside QTRY_COMPARE.
    QtConcurrent::run([config = config(), credentials = credentials()] {
        try {
            ASCClient client(config);
            return StatusOutcome{client.appStatus(scenario::bundleID, credentials, AppPlatform::IOS), {}};
        } catch (const Error &error) {
            // The error travels as a plain value, so that the continuation handles success and
            // failure alike.
            return StatusOutcome{std::nullopt, error.message()};
        }
    }).then(this, [board, token](const StatusOutcome &outcome) {
        if (!outcome.status) {
            // The failure of a superseded request changes nothing. A current one removes the shown
            // status, unless a created version is pending: that entry has to survive until the
            // store lists the version, and just the error is noted.
            if (board->updates.isCurrent(token, statusKey)) {
                if (!board->updates.hasPendingCreation(statusKey))
                    board->shown.remove(statusKey);
                board->errors.insert(statusKey, outcome.error);
            }
            return;
        }
        // An empty result means that the token was superseded. Otherwise the status may differ
        // from the fetched one, because a created version is bridged in.
        const std::optional<ASCAppStatus> shown =
            board->updates.resolve(*outcome.status, statusKey, token);
        if (!shown) {
            ++board->dropped;
            return;
        }
        board->shown.insert(statusKey, *shown);
        // A successful answer clears the error an earlier request left behind.
        board->errors.remove(statusKey);
        ++board->applied;
    });
}

void AppStatusTest::statusOfEachScenario_data()
{
    // The set-up is stored as a function because the server of a row is not running yet while the
    // table is being built.
    QTest::addColumn<Scenario>("setUp");
    QTest::addColumn<std::optional<AppPlatform>>("platform");
    QTest::addColumn<ASCAppStatus>("expected");
    QTest::addColumn<QStringList>("buildsAsked"); // version identifiers, in order

    QTest::newRow("live only") << Scenario(scenario::liveOnly) << std::optional(AppPlatform::IOS)
                               << liveOnlyStatus() << QStringList{scenario::liveVersionID};
    // state is captured by value, since the row runs long after the loop variable is gone. The
    // live version's build is expected to be asked before the pending one's.
    for (const QString &state : scenario::pendingStates()) {
        QTest::addRow("live and %s", qPrintable(state))
            << Scenario([state](FakeAscServer &server) { scenario::liveAndPending(server, state); })
            << std::optional(AppPlatform::IOS) << liveAndPendingStatus(state)
            << QStringList{scenario::liveVersionID, scenario::pendingVersionID};
    }
    QTest::newRow("no platform: every version counts")
        << Scenario([](FakeAscServer &server) {
               scenario::liveAndPending(server, QStringLiteral("IN_REVIEW"));
           })
        << std::optional<AppPlatform>() << liveAndPendingStatus(QStringLiteral("IN_REVIEW"))
        << QStringList{scenario::liveVersionID, scenario::pendingVersionID};
    // The platform filter removes the iOS versions, so the app identifier is all that remains and
    // no build is asked.
    QTest::newRow("macOS asked, only iOS versions listed")
        << Scenario([](FakeAscServer &server) {
               scenario::liveAndPending(server, QStringLiteral("IN_REVIEW"));
           })
        << std::optional(AppPlatform::MacOS) << statusOfApp(scenario::appID) << QStringList();
    QTest::newRow("no version") << Scenario(scenario::noVersion) << std::optional(AppPlatform::IOS)
                                << statusOfApp(scenario::appID) << QStringList();
}

void AppStatusTest::statusOfEachScenario()
{
    QFETCH(Scenario, setUp);
    QFETCH(std::optional<AppPlatform>, platform);
    QFETCH(ASCAppStatus, expected);
    QFETCH(QStringList, buildsAsked);
    // The answers must be in place before the client sends its first request.
    setUp(m_asc.server());

    ASCClient client(config());
    QCOMPARE(client.appStatus(scenario::bundleID, credentials(), platform), expected);

    // value(0) gives an empty request if none arrived, so the next comparison fails instead of the
    // access.
    const FakeAscRequest apps = m_asc.server().requests().value(0);
    QCOMPARE(apps.path, QStringLiteral("/v1/apps"));
    QCOMPARE(apps.query, ASCLookup::appsQuery(scenario::bundleID, platform));
    QStringList asked;
    for (const FakeAscRequest &build : buildRequests()) {
        // Splitting /v1/appStoreVersions/ID/build at the slashes gives an empty part 0, v1 as part
        // 1, appStoreVersions as part 2 and ID as part 3.
        asked.append(build.path.section(u'/', 3, 3));
        QCOMPARE(build.query, (ASCTransport::QueryItems{{"fields[builds]", "version"}}));
        // The build requests must reuse the authorization of the apps request rather than carry a
        // new one.
        QCOMPARE(build.header("Authorization"), apps.header("Authorization"));
    }
    QCOMPARE(asked, buildsAsked);
}

void AppStatusTest::appNotFound()
{
    scenario::appNotFound(m_asc.server());
    ASCClient client(config());
    try {
        client.appStatus(QStringLiteral("com.example.unbekannt"), credentials(), AppPlatform::IOS);
        // QFAIL returns from the function, so the request count at the end is checked only after
        // the expected exception.
        QFAIL("an app was found");
    } catch (const ASCError &error) {
        QCOMPARE(error.kind(), ASCError::Kind::AppNotFound);
        QCOMPARE(error.message(),
                 QStringLiteral("App zu dieser Bundle-ID nicht in App Store Connect gefunden"));
    }
    // The search ends with the apps request; without an app there is no version whose build could
    // be asked.
    QCOMPARE(m_asc.server().requests().size(), 1);
}

void AppStatusTest::failedBuildLeavesItEmpty_data()
{
    // An HTTP status that denies the resource, one that reports a server error and a body that
    // does not parse must all have the same effect on the status.
    QTest::addColumn<FakeAscFailure>("failure");
    QTest::newRow("404") << FakeAscFailure::NotFound;
    QTest::newRow("500") << FakeAscFailure::ServerError;
    QTest::newRow("malformed JSON") << FakeAscFailure::MalformedJson;
}

void AppStatusTest::failedBuildLeavesItEmpty()
{
    QFETCH(FakeAscFailure, failure);
    scenario::liveAndPending(m_asc.server(), QStringLiteral("WAITING_FOR_REVIEW"));
    // The live version's build is asked first.
    m_asc.server().fail("GET", "/v1/appStoreVersions/{id}/build", failure, 1);
    ASCClient client(config());
    // The failure applies to one request, so the live build stays empty while the pending version
    // keeps its build: a missing build number does not cost the rest of the status.
    ASCAppStatus expected = liveAndPendingStatus(QStringLiteral("WAITING_FOR_REVIEW"));
    expected.liveBuild.reset();
    QCOMPARE(client.appStatus(scenario::bundleID, credentials(), AppPlatform::IOS), expected);
}

void AppStatusTest::failuresOfTheAppsRequest()
{
    ASCClient client(config());
    // Fails a single request, which leaves the server usable for the two cases that follow in this
    // function.
    m_asc.server().fail("GET", "/v1/apps", FakeAscFailure::ServerError, 1);
    try {
        client.appStatus(scenario::bundleID, credentials(), AppPlatform::IOS);
        QFAIL("500 was accepted");
    } catch (const ASCError &error) {
        QCOMPARE(error.message(), QStringLiteral("App Store Connect antwortete mit HTTP 500"));
    }

    // Takes a good answer and gives its first included version the number 13 where text belongs.
    // Qt's JSON types are values, so each changed part has to be written back: version into the
    // array, the array into the document.
    QJsonObject document = parse(*readFile(testFixtures() + "/asc/apps-live-only.json"));
    QJsonArray included = document.value("included").toArray();
    QJsonObject version = included[0].toObject();
    version["attributes"] = QJsonObject{{"versionString", 13}};
    included[0] = version;
    document["included"] = included;
    m_asc.server().respond("GET", "/v1/apps", FakeAscResponse::json(document));
    try {
        client.appStatus(scenario::bundleID, credentials(), AppPlatform::IOS);
        QFAIL("a version number that is no text was accepted");
    } catch (const Error &error) {
        QCOMPARE(error.message(), QStringLiteral("Die Daten konnten nicht gelesen werden, da sie "
                                                 "nicht das korrekte Format haben."));
    }

    // Remembers the count so far, because the two cases above have already sent requests.
    const int sent = m_asc.server().requests().size();
    try {
        ASCCredentials missing = credentials();
        missing.p8Path = m_asc.filePath("missing.p8");
        client.appStatus(scenario::bundleID, missing, AppPlatform::IOS);
        QFAIL("a missing key file was accepted");
    } catch (const ASCError &error) {
        QCOMPARE(error.kind(), ASCError::Kind::MissingKeyFile);
    }
    // An unchanged count shows that the key file is checked before anything goes out.
    QCOMPARE(m_asc.server().requests().size(), sent);
}

// Decoding rules of the apps response, seen through the evaluation: the status it
// gives, or the error message when the response does not decode.
void AppStatusTest::responseDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ASCAppStatus>("expected");
    QTest::addColumn<QString>("error");

    // The two messages separate a value of the wrong type from a required value that is not there.
    const QString wrongType = QStringLiteral(
        "Die Daten konnten nicht gelesen werden, da sie nicht das korrekte Format haben.");
    const QString missing = QStringLiteral("Die Daten konnten nicht gelesen werden, da sie fehlen.");
    // One app whose relationship lists the version v. An included resource therefore matters when
    // it has that id and the type appStoreVersions.
    const QByteArray app = "{\"id\":\"1\",\"relationships\":{\"appStoreVersions\":"
                           "{\"data\":[{\"type\":\"appStoreVersions\",\"id\":\"v\"}]}}}";
    // The explicit return type makes the result a QByteArray even where the + operators yield a
    // string builder that refers to temporaries.
    auto withIncluded = [&](const QByteArray &included) -> QByteArray {
        return "{\"data\":[" + app + "],\"included\":" + included + "}";
    };
    const ASCAppStatus appOnly = statusOfApp(QStringLiteral("1"));
    // Both builds stay empty because evaluation alone sends no build request.
    const ASCAppStatus live{QStringLiteral("1"), QStringLiteral("2.0"), std::nullopt,
                            QStringLiteral("2.0"), std::nullopt, QStringLiteral("READY_FOR_SALE")};

    QTest::newRow("included missing") << QByteArray("{\"data\":[" + app + "]}") << appOnly << QString();
    QTest::newRow("included null") << withIncluded("null") << appOnly << QString();
    QTest::newRow("version without attributes")
        << withIncluded("[{\"type\":\"appStoreVersions\",\"id\":\"v\"}]") << appOnly << QString();
    // The state is taken over although the version number is absent, and a null attribute counts
    // as absent rather than as a wrong type.
    QTest::newRow("version without versionString")
        << withIncluded("[{\"type\":\"appStoreVersions\",\"id\":\"v\",\"attributes\":"
                        "{\"appStoreState\":\"READY_FOR_SALE\",\"version\":null}}]")
        << ASCAppStatus{QStringLiteral("1"), std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, QStringLiteral("READY_FOR_SALE")}
        << QString();
    // The id matches the relationship, but the type does not, so the resource is passed over.
    QTest::newRow("resource of another type")
        << withIncluded("[{\"type\":\"builds\",\"id\":\"v\",\"attributes\":"
                        "{\"versionString\":\"2.0\",\"appStoreState\":\"READY_FOR_SALE\"}}]")
        << appOnly << QString();
    QTest::newRow("relationship without appStoreVersions")
        << QByteArray("{\"data\":[{\"id\":\"1\",\"relationships\":{}}]}") << appOnly << QString();
    QTest::newRow("relationship data null")
        << QByteArray("{\"data\":[{\"id\":\"1\",\"relationships\":{\"appStoreVersions\":"
                      "{\"data\":null}}}]}")
        << appOnly << QString();
    // The linked build b is accepted by the decoder yet does not fill the build fields, which hold
    // a build's version and come from a separate request.
    QTest::newRow("build relationship decoded")
        << withIncluded("[{\"type\":\"appStoreVersions\",\"id\":\"v\",\"attributes\":"
                        "{\"versionString\":\"2.0\",\"appStoreState\":\"READY_FOR_SALE\"},"
                        "\"relationships\":{\"build\":{\"data\":{\"type\":\"builds\",\"id\":\"b\"}}}}]")
        << live << QString();
    QTest::newRow("versionString a number")
        << withIncluded("[{\"type\":\"appStoreVersions\",\"id\":\"v\",\"attributes\":"
                        "{\"versionString\":2}}]")
        << ASCAppStatus() << wrongType;
    // An attribute is checked for its type even if the status makes no use of it, and one wrong
    // value rejects the whole response.
    QTest::newRow("unused attribute of the wrong type")
        << withIncluded("[{\"type\":\"appStoreVersions\",\"id\":\"v\",\"attributes\":"
                        "{\"version\":[]}}]")
        << ASCAppStatus() << wrongType;
    // Attributes may be missing, an id may not.
    QTest::newRow("included resource without id")
        << withIncluded("[{\"type\":\"appStoreVersions\"}]") << ASCAppStatus() << missing;
    QTest::newRow("data missing") << QByteArray("{\"included\":[]}") << ASCAppStatus() << missing;
    QTest::newRow("app id a number") << QByteArray("{\"data\":[{\"id\":1}]}") << ASCAppStatus()
                                     << wrongType;
}

void AppStatusTest::responseDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(ASCAppStatus, expected);
    QFETCH(QString, error);
    try {
        const ASCApiModels::Evaluation evaluation = ASCApiModels::evaluate(parse(json), std::nullopt);
        // A row that expects an error must not get this far. The other way round, an unexpected
        // exception is compared with the row's empty error text below.
        QVERIFY2(error.isEmpty(), "the response decoded");
        QCOMPARE(evaluation.status, expected);
    } catch (const Error &thrown) {
        QCOMPARE(thrown.message(), error);
    }
}

void AppStatusTest::evaluationOrder()
{
    // Relationship order counts, not the order of "included"; an identifier listed
    // twice in "included" takes its first resource; unlisted and unknown ones drop out.
    const QJsonObject apps = parse(
        "{\"data\":[{\"id\":\"A\",\"relationships\":{\"appStoreVersions\":{\"data\":["
        "{\"id\":\"gone\"},{\"id\":\"v3\"},{\"id\":\"v2\"},{\"id\":\"v1\"},{\"id\":\"mac\"}]}}},"
        "{\"id\":\"B\"}],"
        "\"included\":["
        "{\"type\":\"appStoreVersions\",\"id\":\"v1\",\"attributes\":{\"platform\":\"IOS\","
        "\"versionString\":\"1.0\",\"appStoreState\":\"READY_FOR_SALE\"}},"
        "{\"type\":\"appStoreVersions\",\"id\":\"v2\",\"attributes\":{\"platform\":\"IOS\","
        "\"versionString\":\"1.1\",\"appStoreState\":\"READY_FOR_SALE\"}},"
        "{\"type\":\"appStoreVersions\",\"id\":\"v2\",\"attributes\":{\"platform\":\"IOS\","
        "\"versionString\":\"9.9\",\"appStoreState\":\"IN_REVIEW\"}},"
        "{\"type\":\"appStoreVersions\",\"id\":\"v3\",\"attributes\":{"
        "\"versionString\":\"1.2\",\"appStoreState\":\"REJECTED\"}},"
        "{\"type\":\"appStoreVersions\",\"id\":\"mac\",\"attributes\":{\"platform\":\"MAC_OS\","
        "\"versionString\":\"3.0\",\"appStoreState\":\"IN_REVIEW\"}},"
        "{\"type\":\"appStoreVersions\",\"id\":\"unlisted\",\"attributes\":{\"platform\":\"IOS\","
        "\"versionString\":\"5.0\",\"appStoreState\":\"IN_REVIEW\"}}]}");

    // gone has no resource and drops out. v3 comes first and is the latest, 1.2 in state REJECTED;
    // v2 is the first READY_FOR_SALE one and is live with 1.1, ahead of v1. Its second entry, 9.9,
    // is ignored, and app B is not considered.
    const ASCApiModels::Evaluation all = ASCApiModels::evaluate(apps, std::nullopt);
    QCOMPARE(all.status, (ASCAppStatus{"A", "1.1", std::nullopt, "1.2", std::nullopt, "REJECTED"}));
    QCOMPARE(all.liveVersionID, std::optional<QString>("v2"));
    QCOMPARE(all.latestVersionID, std::optional<QString>("v3"));

    // v3 has no platform and drops out under a filter.
    const ASCApiModels::Evaluation ios = ASCApiModels::evaluate(apps, QStringLiteral("IOS"));
    // Without v3, v2 leads the list and is live and latest at once, so both pairs read 1.1.
    QCOMPARE(ios.status, (ASCAppStatus{"A", "1.1", std::nullopt, "1.1", std::nullopt, "READY_FOR_SALE"}));
    QCOMPARE(ios.latestVersionID, ios.liveVersionID);
    // The only version left is in review: it is the latest, and there is no live one.
    const ASCApiModels::Evaluation mac = ASCApiModels::evaluate(apps, QStringLiteral("MAC_OS"));
    QCOMPARE(mac.status, (ASCAppStatus{"A", std::nullopt, std::nullopt, "3.0", std::nullopt, "IN_REVIEW"}));
    QVERIFY(!mac.liveVersionID);

    // An empty data array decodes, but there is no app to evaluate.
    QVERIFY_THROWS_EXCEPTION(ASCModelError,
                             ASCApiModels::evaluate(parse("{\"data\":[]}"), std::nullopt));
    // The build answer of a version without a build.
    QVERIFY(!ASCApiModels::SingleBuildResponse::decode(parse("{\"data\":null}")).data);
}

void AppStatusTest::versionSummary()
{
    // The summary reads just the included versions, in their order; the empty data array does not
    // matter and the build b is skipped.
    const QJsonObject apps =
        parse("{\"data\":[],\"included\":["
              "{\"type\":\"appStoreVersions\",\"id\":\"a\",\"attributes\":{\"platform\":\"IOS\","
              "\"versionString\":\"1.4\",\"appStoreState\":\"IN_REVIEW\"}},"
              "{\"type\":\"builds\",\"id\":\"b\"},"
              "{\"type\":\"appStoreVersions\",\"id\":\"c\",\"attributes\":{\"platform\":\"MAC_OS\"}},"
              "{\"type\":\"appStoreVersions\",\"id\":\"d\"}]}");
    // Each entry reads platform:version/state, with nil for a missing part. c has a platform only,
    // giving MAC_OS:nil/nil, and d has no attributes.
    QCOMPARE(ASCApiModels::versionSummary(apps),
             (QStringList{"IOS:1.4/IN_REVIEW", "MAC_OS:nil/nil", "nil:nil/nil"}));
    // Without included the list is empty, and data being an object instead of an array raises no
    // error.
    QCOMPARE(ASCApiModels::versionSummary(parse("{\"data\":{}}")), QStringList());
}

void AppStatusTest::stateLabels_data()
{
    // Optional, because a missing state and an empty one get different labels.
    QTest::addColumn<std::optional<QString>>("state");
    QTest::addColumn<QString>("label");
    QTest::newRow("no state") << std::optional<QString>() << "unbekannt";
    QTest::newRow("empty") << std::optional<QString>("") << "";
    QTest::newRow("live") << std::optional<QString>("READY_FOR_SALE") << "Im Store";
    QTest::newRow("in review") << std::optional<QString>("IN_REVIEW") << "In Prüfung";
    QTest::newRow("withdrawn") << std::optional<QString>("DEVELOPER_REJECTED")
                               << "Von dir zurückgezogen";
    QTest::newRow("removed") << std::optional<QString>("DEVELOPER_REMOVED_FROM_SALE")
                             << "Aus dem Verkauf genommen";
    // A state without its own text is made readable from its words: split at the underscores,
    // first letter kept upper case, the rest lower.
    QTest::newRow("unlisted") << std::optional<QString>("ACCEPTED") << "Accepted";
    QTest::newRow("unlisted, several words")
        << std::optional<QString>("REPLACED_WITH_NEW_VERSION") << "Replaced With New Version";
    // The empty parts before the first word leave no leading spaces.
    QTest::newRow("leading underscores") << std::optional<QString>("__READY") << "Ready";
    // The lookup is case-sensitive: in lower case this state misses its German text and falls back
    // to the generic form.
    QTest::newRow("not upper case") << std::optional<QString>("ready_for_sale") << "Ready For Sale";
}

void AppStatusTest::stateLabels()
{
    QFETCH(std::optional<QString>, state);
    QFETCH(QString, label);
    QCOMPARE(ascStateLabel(state), label);
}

void AppStatusTest::resolveDropsStaleTokens()
{
    ASCStatusUpdates updates;
    // Of two requests for the same key the second supersedes the first; the third has a key of its
    // own and leaves newer current.
    const QUuid older = updates.beginRequest(statusKey);
    const QUuid newer = updates.beginRequest(statusKey);
    const QUuid other = updates.beginRequest(QStringLiteral("/w/Other#macOS"));
    QVERIFY(!updates.resolve(liveOnlyStatus(), statusKey, older));
    // A stale answer is dropped whatever it contains, even an empty status.
    QVERIFY(!updates.resolve(ASCAppStatus{}, statusKey, older));
    // other is current for its own key, which does not make it valid for this one.
    QVERIFY(!updates.resolve(liveOnlyStatus(), statusKey, other));
    // For a key that had no request, no token is current.
    QVERIFY(!updates.resolve(liveOnlyStatus(), QStringLiteral("/w/Unknown"), newer));
    QCOMPARE(updates.resolve(liveOnlyStatus(), statusKey, newer), std::optional(liveOnlyStatus()));
    // The token stays stored: a second answer of the same request is still current.
    QVERIFY(updates.isCurrent(newer, statusKey));
}

void AppStatusTest::createdVersionBridgesUntilListed()
{
    ASCStatusUpdates updates;
    const ASCCreatedVersion created{"v-20", "6450012345", "2.0", "PREPARE_FOR_SUBMISSION"};
    const ASCAppStatus current{"6450012345", "1.9", "88", "1.9", "88", "READY_FOR_SALE"};
    // The live part comes from the current status, the latest part from the created version. Its
    // build is empty, as a new version has none yet.
    const ASCAppStatus bridged{"6450012345", "1.9", "88", "2.0", std::nullopt,
                               "PREPARE_FOR_SUBMISSION"};
    QCOMPARE(updates.registerCreatedVersion(created, statusKey, current), bridged);
    QVERIFY(updates.hasPendingCreation(statusKey));
    // With no status known so far, the app identifier is taken from the created version and the
    // live part stays empty.
    QCOMPARE(updates.registerCreatedVersion(created, QStringLiteral("/w/New#iOS"), std::nullopt),
             (ASCAppStatus{"6450012345", std::nullopt, std::nullopt, "2.0", std::nullopt,
                           "PREPARE_FOR_SUBMISSION"}));

    // App Store Connect does not list 2.0 yet: the created version stays latest.
    QUuid token = updates.beginRequest(statusKey);
    QCOMPARE(updates.resolve(current, statusKey, token), std::optional(bridged));
    QVERIFY(updates.hasPendingCreation(statusKey));
    // Once it does, the answer shows as it is and the bridge ends.
    const ASCAppStatus listed{"6450012345", "1.9", "88", "2.0", "89", "WAITING_FOR_REVIEW"};
    token = updates.beginRequest(statusKey);
    QCOMPARE(updates.resolve(listed, statusKey, token), std::optional(listed));
    QVERIFY(!updates.hasPendingCreation(statusKey));
    // Once the bridge has ended it does not return: even an answer that no longer lists 2.0 is
    // shown as it is.
    QCOMPARE(updates.resolve(current, statusKey, token), std::optional(current));
}

void AppStatusTest::lateAnswerOfSupersededRequestIsDropped()
{
    scenario::liveOnly(m_asc.server());
    // The first status request is answered last, with the older state.
    auto gate = std::make_shared<Gate>();
    // If a check below fails and returns early, the held request is let go at once instead of
    // waiting out the gate's time limit.
    const auto releaseAtEnd = qScopeGuard([gate] { gate->release(); });
    // Installed after the scenario, so that this handler takes over /v1/apps while the scenario's
    // build answers remain.
    const auto arrivals = holdFirstAppsRequest(
        m_asc.server(), gate, FakeAscResponse::fixture("asc/apps-live-only.json"),
        FakeAscResponse::fixture("asc/apps-prepared-and-live.json"));

    auto board = std::make_shared<StatusBoard>();
    load(board);
    // The second load may start only when the first request is being held; otherwise the second
    // could arrive first and be the one that is stopped.
    QTRY_COMPARE(arrivals->load(), 1);
    load(board);
    // The second answer is applied while the first is still at the gate, so the server has to
    // serve requests in parallel.
    QTRY_COMPARE(board->applied, 1);
    const ASCAppStatus expected = liveAndPendingStatus(QStringLiteral("PREPARE_FOR_SUBMISSION"));
    QCOMPARE(board->shown.value(statusKey), expected);

    gate->release();
    // Waiting for the drop proves that the late answer did arrive; the checks that follow then
    // show that it changed nothing.
    QTRY_COMPARE(board->dropped, 1);
    QCOMPARE(board->applied, 1);
    QCOMPARE(board->shown.value(statusKey), expected);
}

void AppStatusTest::versionRegistrationSupersedesRunningRequest()
{
    scenario::liveOnly(m_asc.server());
    scenario::versionCreated(m_asc.server());
    // The first load gives the board the live status that the created version is later merged
    // into.
    auto board = std::make_shared<StatusBoard>();
    load(board);
    QTRY_COMPARE(board->applied, 1);
    QCOMPARE(board->shown.value(statusKey), liveOnlyStatus());

    // A status request is under way while the new version is created.
    auto gate = std::make_shared<Gate>();
    const auto releaseAtEnd = qScopeGuard([gate] { gate->release(); });
    const FakeAscResponse liveOnly = FakeAscResponse::fixture("asc/apps-live-only.json");
    // Both answers list the live version alone. The counter is new, so the next apps request is
    // the one held, and further ones pass straight through, including any sent during the
    // creation.
    const auto arrivals = holdFirstAppsRequest(m_asc.server(), gate, liveOnly, liveOnly);
    load(board);
    QTRY_COMPARE(arrivals->load(), 1);
    QFuture<ASCCreatedVersion> creation =
        QtConcurrent::run([config = config(), credentials = credentials()] {
            return ASCClient(config).createVersion(scenario::bundleID, scenario::pendingVersion,
                                                   credentials, AppPlatform::IOS);
        });
    // Blocks without running the event loop, so no status answer can be applied between the
    // creation and its registration.
    creation.waitForFinished();
    // Registering also invalidates the token of the request still at the gate, which is why that
    // answer is counted as dropped below.
    board->shown.insert(statusKey, board->updates.registerCreatedVersion(
                                       creation.result(), statusKey, board->shown.value(statusKey)));
    const ASCAppStatus bridged{scenario::appID,         scenario::liveVersion, scenario::liveBuild,
                               scenario::pendingVersion, std::nullopt,
                               QStringLiteral("PREPARE_FOR_SUBMISSION")};
    QCOMPARE(board->shown.value(statusKey), bridged);
    gate->release();
    QTRY_COMPARE(board->dropped, 1);
    QCOMPARE(board->shown.value(statusKey), bridged);

    // App Store Connect still lists only the live version: the new one stays latest.
    load(board);
    // The second applied answer is a new request with a current token; the bridge, not the token
    // check, keeps the created version visible here.
    QTRY_COMPARE(board->applied, 2);
    QCOMPARE(board->shown.value(statusKey), bridged);
    // Now it lists it, in review with a build: shown as fetched, and the bridge ends.
    scenario::liveAndPending(m_asc.server(), QStringLiteral("WAITING_FOR_REVIEW"));
    load(board);
    QTRY_COMPARE(board->applied, 3);
    QCOMPARE(board->shown.value(statusKey), liveAndPendingStatus(QStringLiteral("WAITING_FOR_REVIEW")));
    QVERIFY(!board->updates.hasPendingCreation(statusKey));
}

// The application object this main creates supplies the event loop that delivers the continuations
// of load().
QTEST_GUILESS_MAIN(AppStatusTest)
#include "tst_appstatus.moc"
