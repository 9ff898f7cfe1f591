/*
 * Tests how the client creates a new App Store version on a fake server. A creation takes two
 * requests: a GET that looks up the app by its bundle ID, and a POST that creates the version with
 * the app's identifier and a platform. Data rows carry functions that set up the server's answers,
 * and the tests then compare the requests sent, the returned ASCCreatedVersion or the error
 * message. The server is started and stopped around each row, while the key file stays for the
 * whole run.
 */
#include "app/appstoreconnect/ASCClient.h"
#include "app/appstoreconnect/ASCCreatedVersion.h"
#include "app/appstoreconnect/ASCLookup.h"
#include "core/support/Files.h"
#include "tests/fakes/AscStatusScenarios.h"
#include "tests/fakes/FakeAscFixture.h"
#include "tests/fakes/FakeAscServer.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tsn;
using namespace tsn::test;
using namespace std::chrono_literals;
namespace scenario = tsn::test::AscStatusScenarios;

using Scenario = std::function<void(FakeAscServer &)>;
// Allows ASCCreatedVersion to be used as the type of a test data column. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(tsn::ASCCreatedVersion)

namespace {

// Text that is not a JSON object results in an empty object, not in an error.
QJsonObject fixture(const QString &name)
{
    return QJsonDocument::fromJson(*readFile(testFixtures() + "/asc/" + name)).object();
}

// The apps answer of the live-only app with its versions reported for macOS.
void macVersionsOnly(FakeAscServer &server)
{
    QJsonObject document = fixture("apps-live-only.json");
    QJsonArray included = document.value("included").toArray();
    // QJsonValueRef is a reference into the array, so the assignment at the end of the loop
    // changes the element. toObject() returns copies, which is why attributes, version and array
    // each have to be written back one level up.
    for (QJsonValueRef value : included) {
        QJsonObject version = value.toObject();
        QJsonObject attributes = version.value("attributes").toObject();
        attributes["platform"] = "MAC_OS";
        version["attributes"] = attributes;
        value = version;
    }
    document["included"] = included;
    server.respond("GET", "/v1/apps", FakeAscResponse::json(document));
}

} // namespace

class VersionCreationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void postsTheNewVersion_data();
    void postsTheNewVersion();
    void answerWithoutStateOrAttributes_data();
    void answerWithoutStateOrAttributes();
    void failures_data();
    void failures();

private:
    ASCClient::Config config() const { return {QUrl(m_asc.server().baseUrl()), 60s}; }
    ASCCredentials credentials() const
    {
        return {FakeAscFixture::keyID, FakeAscFixture::issuerID, m_asc.keyPath()};
    }
    QList<FakeAscRequest> posts() const;

    FakeAscFixture m_asc;
};

void VersionCreationTest::initTestCase()
{
    // Without a key file no request could be signed, so the run stops here instead of failing in
    // each test.
    QVERIFY(!m_asc.keyPath().isEmpty());
}

void VersionCreationTest::init()
{
    m_asc.startServer();
}

void VersionCreationTest::cleanup()
{
    // The server's own complaints are collected when it stops, so they count against the row that
    // has just run.
    const QStringList problems = m_asc.stopServer();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// Counts as the measure of whether a creation was attempted, apart from the lookup that comes
// before it.
QList<FakeAscRequest> VersionCreationTest::posts() const
{
    return m_asc.server().requests([](const FakeAscRequest &request) { return request.method == "POST"; });
}

void VersionCreationTest::postsTheNewVersion_data()
{
    QTest::addColumn<Scenario>("apps");
    QTest::addColumn<std::optional<AppPlatform>>("platform");
    QTest::addColumn<QString>("versionString");
    // The platform expected in the body of the POST, which can differ from that of the app's
    // existing versions.
    QTest::addColumn<QString>("posted"); // platform value

    QTest::newRow("iOS asked, iOS versions") << Scenario(scenario::liveOnly)
                                             << std::optional(AppPlatform::IOS) << "1.4" << "IOS";
    // The platform asked for wins over the one the existing versions have; the next row checks the
    // opposite direction.
    QTest::newRow("macOS asked, iOS versions") << Scenario(scenario::liveOnly)
                                               << std::optional(AppPlatform::MacOS) << "1.4"
                                               << "MAC_OS";
    QTest::newRow("iOS asked, macOS versions") << Scenario(macVersionsOnly)
                                               << std::optional(AppPlatform::IOS) << "1.4" << "IOS";
    // If the caller names no platform, the one of the first version in the lookup's answer is
    // used.
    QTest::newRow("none asked: the first listed version's")
        << Scenario(macVersionsOnly) << std::optional<AppPlatform>() << "1.4" << "MAC_OS";
    // With neither a requested platform nor a version to go by, iOS is the default.
    QTest::newRow("none asked, no versions: iOS")
        << Scenario(scenario::noVersion) << std::optional<AppPlatform>() << "1.0" << "IOS";
    // The client does not trim: " 1.4 " reaches the store with both blanks.
    QTest::newRow("blanks are sent as they are")
        << Scenario(scenario::liveOnly) << std::optional(AppPlatform::IOS) << " 1.4 " << "IOS";
}

void VersionCreationTest::postsTheNewVersion()
{
    QFETCH(Scenario, apps);
    QFETCH(std::optional<AppPlatform>, platform);
    QFETCH(QString, versionString);
    QFETCH(QString, posted);
    apps(m_asc.server());
    // Sets up the answer to the POST, while the row's own function sets up the lookup.
    scenario::versionCreated(m_asc.server());

    ASCClient client(config());
    const ASCCreatedVersion created =
        client.createVersion(scenario::bundleID, versionString, credentials(), platform);
    QCOMPARE(created, (ASCCreatedVersion{scenario::createdVersionID, scenario::appID, versionString,
                                         "PREPARE_FOR_SUBMISSION"}));

    const QList<FakeAscRequest> requests = m_asc.server().requests();
    QCOMPARE(requests.size(), 2);
    // The query depends on the requested platform, so the lookup has to receive the optional as
    // the caller gave it, even when it is empty.
    QCOMPARE(requests[0].query, ASCLookup::appsQuery(scenario::bundleID, platform));
    QCOMPARE(requests[1].path, QStringLiteral("/v1/appStoreVersions"));
    QCOMPARE(requests[1].header("Content-Type"), QByteArray("application/json"));
    // Both requests carry the same token; a creation does not sign anew for its second request.
    QCOMPARE(requests[1].header("Authorization"), requests[0].header("Authorization"));
    const QJsonObject body = QJsonDocument::fromJson(requests[1].body).object();
    // The full document is compared, so an additional attribute fails the test just as a missing
    // one does.
    const QJsonObject expected{
        {"data",
         QJsonObject{{"type", "appStoreVersions"},
                     {"attributes", QJsonObject{{"platform", posted}, {"versionString", versionString}}},
                     {"relationships",
                      QJsonObject{{"app", QJsonObject{{"data", QJsonObject{{"type", "apps"},
                                                                           {"id", scenario::appID}}}}}}}}}};
    QCOMPARE(body, expected);
}

void VersionCreationTest::answerWithoutStateOrAttributes_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<ASCCreatedVersion>("expected");
    // The test asks for "1.4" and the answer says "1.4.0". The answer's version string wins, and
    // the missing state is filled in as PREPARE_FOR_SUBMISSION.
    QTest::newRow("no state") << QJsonObject{{"type", "appStoreVersions"}, {"id", "v-9"},
                                             {"attributes", QJsonObject{{"versionString", "1.4.0"}}}}
                              << ASCCreatedVersion{"v-9", scenario::appID, "1.4.0",
                                                   "PREPARE_FOR_SUBMISSION"};
    // Without attributes, the version string falls back to the "1.4" that was asked for.
    QTest::newRow("no attributes") << QJsonObject{{"type", "appStoreVersions"}, {"id", "v-9"}}
                                   << ASCCreatedVersion{"v-9", scenario::appID, "1.4",
                                                        "PREPARE_FOR_SUBMISSION"};
    // Numbers where text is expected are treated as absent: 3 and 14 are not turned into strings,
    // and both fallbacks apply.
    QTest::newRow("state not text")
        << QJsonObject{{"type", "appStoreVersions"}, {"id", "v-9"},
                       {"attributes", QJsonObject{{"appStoreState", 3}, {"versionString", 14}}}}
        << ASCCreatedVersion{"v-9", scenario::appID, "1.4", "PREPARE_FOR_SUBMISSION"};
}

void VersionCreationTest::answerWithoutStateOrAttributes()
{
    QFETCH(QJsonObject, data);
    QFETCH(ASCCreatedVersion, expected);
    scenario::liveOnly(m_asc.server());
    // Answers with 201 and just the row's data, so the fields to fall back on are exactly those
    // the row leaves out.
    m_asc.server().respond("POST", "/v1/appStoreVersions",
                      {201, QJsonDocument(QJsonObject{{"data", data}}).toJson(), "application/json", {}});
    ASCClient client(config());
    QCOMPARE(client.createVersion(scenario::bundleID, "1.4", credentials(), AppPlatform::IOS),
             expected);
}

void VersionCreationTest::failures_data()
{
    QTest::addColumn<Scenario>("setUp");
    QTest::addColumn<QString>("message");
    // Tells failures before the POST (0) from those after it (1), where the store may already have
    // acted.
    QTest::addColumn<int>("postsSent");

    // Title and detail of the store's error are joined by a dash after the HTTP status.
    QTest::newRow("conflict: the store's title and detail")
        << Scenario([](FakeAscServer &server) {
               scenario::liveOnly(server);
               scenario::versionConflict(server);
           })
        << "App Store Connect antwortete mit HTTP 409: An attribute value is not acceptable for the current "
           "resource. – You cannot create a new version of the App in the current state."
        << 1;
    // The store accepted the request, so the version may exist although its identifier is unknown.
    // The message says so, which matters to a user about to try again.
    QTest::newRow("answer without the new version's id")
        << Scenario([](FakeAscServer &server) {
               scenario::liveOnly(server);
               scenario::versionCreatedWithoutID(server);
           })
        << "Antwort von App Store Connect ohne Versions-ID; die Version wurde eventuell angelegt."
        << 1;
    // A working answer to the POST is set up all the same: a client that went on after the failed
    // lookup would then succeed and be caught, instead of failing for another reason.
    QTest::newRow("app not found: nothing posted")
        << Scenario([](FakeAscServer &server) {
               scenario::appNotFound(server);
               scenario::versionCreated(server);
           })
        << "App zu dieser Bundle-ID nicht in App Store Connect gefunden" << 0;
    // An app without an identifier cannot be linked to a version, so it is handled like an app
    // that was not found.
    QTest::newRow("first app without id")
        << Scenario([](FakeAscServer &server) {
               server.respond("GET", "/v1/apps",
                              FakeAscResponse::json({{"data", QJsonArray{QJsonObject{{"type", "apps"}}}}}));
               scenario::versionCreated(server);
           })
        << "App zu dieser Bundle-ID nicht in App Store Connect gefunden" << 0;
    QTest::newRow("apps request refused")
        << Scenario([](FakeAscServer &server) {
               scenario::liveOnly(server);
               scenario::versionCreated(server);
               // Makes the lookup fail although liveOnly() has set up a valid answer for it.
               server.fail("GET", "/v1/apps", FakeAscFailure::Forbidden);
           })
        << "App Store Connect antwortete mit HTTP 403" << 0;
}

void VersionCreationTest::failures()
{
    QFETCH(Scenario, setUp);
    QFETCH(QString, message);
    QFETCH(int, postsSent);
    setUp(m_asc.server());
    ASCClient client(config());
    try {
        client.createVersion(scenario::bundleID, "1.4", credentials(), AppPlatform::IOS);
        QFAIL("the version was reported as created");
    } catch (const Error &error) {
        QCOMPARE(error.message(), message);
    }
    // Checked after the message, since the same error text would not show whether a POST had been
    // sent.
    QCOMPARE(posts().size(), postsSent);
}

QTEST_GUILESS_MAIN(VersionCreationTest)
#include "tst_versioncreation.moc"
