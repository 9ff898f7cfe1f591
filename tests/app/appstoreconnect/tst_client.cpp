/*
 * Drives ASCTransport over real sockets against servers on the local machine and checks what it
 * returns, what it throws and what it actually sent. A typical test registers answers on the fake
 * store, builds a transport from a config and a token source, calls one request helper and then
 * reads the fake's recorded requests. The fake store is made anew before each test row and asked
 * for protocol problems after it, while the signing key and its file last for the whole run. Size,
 * time and memory limits are tested with plainer servers that can send without end. Error texts
 * are mostly compared in full, so a changed wording in the client has to be changed here too.
 */
#include "app/appstoreconnect/ASCLookup.h"
#include "app/appstoreconnect/ASCTokenSource.h"
#include "app/appstoreconnect/ASCTransport.h"
#include "tests/fakes/FakeAscServer.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/fakes/TestKey.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrentRun>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Lets a whole response be a column of the answersAreBoundedBySizeAndTime table. The macro has to
// stand at global scope, before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(tsn::test::FakeHttpResponse)

using namespace tsn;
using namespace tsn::test;
using namespace std::chrono_literals;

namespace {

// This ID and the issuer ID go both into the client's credentials and into the fake's options, so
// the two sides agree unless a test changes one of them on purpose.
const QString keyID = QStringLiteral("2X9R4HXF34");
const QString issuerID = QStringLiteral("57246542-96fe-1a63-e053-0824d011072a");

// The start of the message for a 401 on an API call. Where the answer has a readable errors
// document, the client appends " Antwort von App Store Connect: " and the store's text, which the
// tests add to this constant.
const QString keyRefused = QStringLiteral(
    "App Store Connect hat den API-Key abgelehnt (HTTP 401). Prüfe Key-ID, Issuer-ID und die .p8-Datei (sie muss zu "
    "dieser Key-ID gehören) und ob der Key in App Store Connect noch aktiv ist und mit seiner Rolle auf die App "
    "zugreifen darf.");

// Runs one request helper by its method name, the way the operations use them.
QJsonObject perform(ASCTransport &transport, const QByteArray &method)
{
    // GET, PATCH and DELETE address one resource and match the fake's "{id}" route; POST goes to
    // the collection, so tests must register that route separately.
    const QString path = QStringLiteral("/v1/appScreenshots/shot-1");
    if (method == "GET")
        return transport.getJSON(path);
    if (method == "POST")
        return transport.postJSON(
            QStringLiteral("/v1/appScreenshots"),
            QJsonObject{{"data", QJsonObject{{"type", "appScreenshots"},
                                             {"attributes", QJsonObject{{"fileName", "01.png"},
                                                                        {"fileSize", 1234}}}}}});
    if (method == "PATCH") {
        // statusRules reads the type, the id and the "uploaded" attribute back out of the recorded
        // body, so these values have to match there.
        transport.patch(path, QStringLiteral("appScreenshots"), QStringLiteral("shot-1"),
                        {{"uploaded", true}, {"sourceFileChecksum", "0cc175b9c0f1b6a831c399e269772661"}});
        // PATCH and DELETE hand back no document. The empty object only fills the return type, and
        // statusRules looks at the result for GET and POST alone.
        return {};
    }
    // A method name not matched above ends here, so a misspelt name in a data row sends a DELETE.
    transport.deleteResource(path);
    return {};
}

// The most memory the process has held so far, in kB (Linux); 0 when unknown.
qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Without this file both readings of a test are 0 and so is their difference;
    // endlessAnswerKeepsMemoryBounded then rests on its error message.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Read in one go, because files under /proc report a size of 0 and a loop on atEnd() would
    // stop before the first line.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line looks like "VmHWM:   51234 kB": mid(6) drops the label, trimmed() the blanks,
        // and the first part of the split is 51234.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// A server on its own thread that answers one request with chunks of JSON-looking bytes,
// as fast as the connection takes them, until the client goes away: the flood that an
// unbounded client gathers into hundreds of megabytes within seconds.
class FloodServer {
public:
    // Binds and listens before the thread starts, so baseUrl() is valid and a client can connect
    // as soon as the constructor returns, even if accept() has not run yet.
    FloodServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The calls run in this order and stop at the first failure. getsockname() comes last
        // because it writes the chosen port back into the same address.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("FloodServer: cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
        // Started last, since the thread reads m_listener. It captures this, so the object has to
        // stay in place until the destructor has joined the thread.
        m_thread = std::thread([this] {
            const int client = ::accept(m_listener, nullptr, nullptr);
            // Reached when the destructor shuts the listener down before a client came.
            if (client < 0)
                return;
            char request[4096];
            // One read is enough, because the answer does not depend on the request. The attribute
            // quiets the warning about the ignored result.
            [[maybe_unused]] const ssize_t asked = ::recv(client, request, sizeof request, 0);
            // Chunked encoding announces no total length, so the client can't refuse the answer by
            // its headers and has to count the bytes as they arrive.
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n";
            const QByteArray chunk = QByteArray(64 * 1024, '[');
            // A chunk is its size in hex, the data and a line end: 65536 bytes give "10000", then
            // the brackets. The closing chunk of size 0 is not sent, so the answer has no end.
            const QByteArray frame = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            // MSG_NOSIGNAL turns writing to a closed connection into an error return. Without it
            // the SIGPIPE would end the whole test process when the client hangs up.
            bool open = ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) > 0;
            // Ends when the client closes the connection, which makes send() fail, or when the
            // destructor sets m_stop between two frames.
            while (open && !m_stop)
                open = ::send(client, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) > 0;
            ::close(client);
        });
    }
    ~FloodServer()
    {
        // Set before the shutdown and the join, so the loop sees it after its current send(). A
        // send() blocked on a full connection does not look at the flag; it returns once the
        // client closes its end.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR); // ends an accept() still waiting
        // The listener is closed only after the join, so the thread can't call accept() on a
        // descriptor number that has been given to something else.
        m_thread.join();
        ::close(m_listener);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    // Atomic because the destructor's thread writes it while the server thread reads it.
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

} // namespace

// Qt Test finds the private slots by name and runs them in the order of declaration. A slot ending
// in _data fills the table for the slot of the same name, which then runs once per row, with
// init() before and cleanup() after each row.
class ClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void getSendsTokenAndEncodedQuery();
    void statusRules_data();
    void statusRules();
    void serverFailures_data();
    void serverFailures();
    void refusedTokenIsUnauthorized();
    void unreadableOrOddBodies();
    void errorBodyText();
    void slowAnswerTimesOut();
    void connectionRefused();
    void refusedBaseUrls_data();
    void refusedBaseUrls();
    void redirectsStayOnTheSameOrigin();
    void uploadSlice();
    void runsOnAWorkerThread();
    void tooManyRequestsAreSentAgain_data();
    void tooManyRequestsAreSentAgain();
    void cancelAbortsTheRequestInFlight();
    void answersAreBoundedBySizeAndTime_data();
    void answersAreBoundedBySizeAndTime();
    void writesFollowOnlyRedirectsThatKeepThem_data();
    void writesFollowOnlyRedirectsThatKeepThem();
    void endlessAnswerKeepsMemoryBounded();

private:
    // Retries after 429 wait only a moment here.
    ASCTransport::Config config() const
    {
        // The second value is the inactivity time-out. It is long, so that tests which do not aim
        // at it are not cut short on a slow machine.
        ASCTransport::Config config{QUrl(m_server->baseUrl()), 60s};
        config.rateLimitBackoff = 10ms;
        return config;
    }
    // Needs m_keyPath, which initTestCase() sets.
    ASCCredentials credentials() const { return {keyID, issuerID, m_keyPath}; }
    ASCTokenSource tokens() const { return ASCTokenSource(credentials()); }
    // Also used for a second server in the redirect tests. It knows the same key and IDs, so a
    // request that strayed there would be answered rather than turned away for its token.
    // cleanup() asks only m_server for problems.
    std::unique_ptr<FakeAscServer> makeServer() const
    {
        return std::make_unique<FakeAscServer>(
            FakeAscServer::Options{m_key.publicKeyPem(), keyID, issuerID});
    }

    // Holds the private key files and deletes them with the test object.
    QTemporaryDir m_dir;
    // Generated once per run: the private half is written to m_keyPath, and the public half goes
    // to each server made by makeServer().
    TestKey m_key = TestKey::generate();
    QString m_keyPath;
    std::unique_ptr<FakeAscServer> m_server;
};

void ClientTest::initTestCase()
{
    // The directory may not have been created; checked here so that the run stops with a clear
    // reason instead of failing later on a missing key file.
    QVERIFY(m_dir.isValid());
    m_keyPath = m_dir.filePath(QStringLiteral("AuthKey_2X9R4HXF34.p8"));
    QVERIFY(m_key.writePrivateKey(m_keyPath));
}

void ClientTest::init()
{
    // A new server for each row, so routes, injected failures and recorded requests of one row
    // can't reach the next.
    m_server = makeServer();
}

void ClientTest::cleanup()
{
    // Read before the server goes, and judged after it: a failing QVERIFY2 returns at once, and
    // the server should be gone by then.
    const QStringList problems = m_server->apiProblems();
    m_server.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void ClientTest::getSendsTokenAndEncodedQuery()
{
    // The same route answers both requests below, the one with a query and the one without.
    m_server->respond("GET", "/v1/apps",
                      FakeAscResponse::fixture("asc/apps-prepared-and-live.json"));
    ASCTransport transport(config(), tokens());
    // "+", "&", "=" and blanks in a value stay data.
    const QString bundleID = QStringLiteral("com.example.a+b&c=d é");
    const QJsonObject apps =
        transport.getJSON("/v1/apps", ASCLookup::appsQuery(bundleID, AppPlatform::IOS));
    transport.getJSON("/v1/apps");

    QCOMPARE(apps.value("data").toArray().first().toObject().value("id").toString(),
             QStringLiteral("6450012345"));
    const QList<FakeAscRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    // A JWT starts with its JSON header in base64, and the opening {" encodes to "ey".
    QVERIFY(requests[0].header("Authorization").startsWith("Bearer ey"));
    // The fake checks each token against the public key and the IDs; an empty text means it found
    // nothing wrong.
    QCOMPARE(requests[0].tokenProblem, QString());
    // One token serves both: it is far from its expiry.
    QCOMPARE(requests[1].header("Authorization"), requests[0].header("Authorization"));
    // Compares the query as the fake decoded it with the pairs that went in. A bare "&" would have
    // split the bundle ID into two pairs, so equality proves the escaping.
    QCOMPARE(requests[0].query, ASCLookup::appsQuery(bundleID, AppPlatform::IOS));
    // The raw request target: without a query there is not even a trailing "?".
    QCOMPARE(requests[1].target, QByteArray("/v1/apps"));
}

void ClientTest::statusRules_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // empty: success

    const QByteArray document = "{\"data\":{\"type\":\"appScreenshots\",\"id\":\"shot-1\"}}";
    const QByteArray conflict = "{\"errors\":[{\"status\":\"409\",\"code\":\"ENTITY_ERROR\","
                                "\"title\":\"The request entity is not valid.\"}]}";
    const QString http = QStringLiteral("App Store Connect antwortete mit HTTP ");
    QTest::newRow("GET 200") << QByteArray("GET") << 200 << document << QString();
    // The body is the same valid document as in the row before, so only the status can be the
    // reason for the failure. GET accepts 200, and POST in its row below 201.
    QTest::newRow("GET 201 fails") << QByteArray("GET") << 201 << document << http + "201";
    QTest::newRow("GET 204 fails") << QByteArray("GET") << 204 << QByteArray() << http + "204";
    // The answer does carry the store's error, but a failed GET names only the status: "… HTTP
    // 409". The writes below append the title: "… HTTP 409: The request entity is not valid."
    QTest::newRow("GET 409 without body") << QByteArray("GET") << 409 << conflict << http + "409";
    QTest::newRow("POST 201") << QByteArray("POST") << 201 << document << QString();
    const QString title = QStringLiteral("409: The request entity is not valid.");
    QTest::newRow("POST 409 with the store's error")
        << QByteArray("POST") << 409 << conflict << http + title;
    // "x" is no JSON, so success here shows that PATCH does not parse the answer.
    QTest::newRow("PATCH 200 body unread") << QByteArray("PATCH") << 200 << QByteArray("x") << QString();
    QTest::newRow("PATCH 409") << QByteArray("PATCH") << 409 << conflict << http + title;
    QTest::newRow("DELETE 204") << QByteArray("DELETE") << 204 << QByteArray() << QString();
    QTest::newRow("DELETE 409") << QByteArray("DELETE") << 409 << conflict << http + title;
    // Every call with the token: a refused key says what to check, and what the store said.
    const QByteArray unauthorized = "{\"errors\":[{\"status\":\"401\",\"code\":\"NOT_AUTHORIZED\","
                                    "\"title\":\"Authentication credentials are missing or invalid.\","
                                    "\"detail\":\"Provide a properly configured and signed bearer token.\"}]}";
    // Title and detail are joined by a dash. Unlike for a 409, a GET shows this text too.
    const QString said = QStringLiteral(" Antwort von App Store Connect: Authentication credentials are missing or "
                                        "invalid. – Provide a properly configured and signed bearer token.");
    QTest::newRow("GET 401") << QByteArray("GET") << 401 << unauthorized << keyRefused + said;
    QTest::newRow("PATCH 401") << QByteArray("PATCH") << 401 << unauthorized << keyRefused + said;
    // Without a body there is nothing to quote, so the message ends after the advice.
    QTest::newRow("DELETE 401 without a body") << QByteArray("DELETE") << 401 << QByteArray() << keyRefused;
}

void ClientTest::statusRules()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    const QString route = method == "POST" ? QStringLiteral("/v1/appScreenshots")
                                           : QStringLiteral("/v1/appScreenshots/{id}");
    m_server->respond(method, route, {status, body, "application/json", {}});
    ASCTransport transport(config(), tokens());
    try {
        const QJsonObject result = perform(transport, method);
        // Reached only when nothing was thrown, so a row that expects a message fails here. In the
        // other direction, an error in a success row fails in the catch block, where the expected
        // message is empty.
        QVERIFY2(message.isEmpty(), "the request succeeded");
        if (method == "GET" || method == "POST")
            QCOMPARE(result.value("data").toObject().value("id").toString(), QStringLiteral("shot-1"));
    } catch (const ASCError &error) {
        QCOMPARE(error.message(), message);
        QCOMPARE(error.status(), status);
    }
    // value(0) gives an empty request if none was recorded, so the checks fail with a readable
    // difference instead of reading past the end of the list.
    const FakeAscRequest sent = m_server->requests().value(0);
    // Runs for the refused PATCH as well, since the fake records a request whatever it answers.
    if (method == "PATCH") {
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject data = QJsonDocument::fromJson(sent.body).object().value("data").toObject();
        QCOMPARE(data.value("type").toString(), QStringLiteral("appScreenshots"));
        QCOMPARE(data.value("id").toString(), QStringLiteral("shot-1"));
        QCOMPARE(data.value("attributes").toObject().value("uploaded"), QJsonValue(true));
    }
}

void ClientTest::serverFailures_data()
{
    QTest::addColumn<FakeAscFailure>("failure");
    QTest::addColumn<QString>("getMessage");
    QTest::addColumn<QString>("postMessage");
    // Builds both messages from one title: for 403, GET expects "… HTTP 403" and POST "… HTTP 403:
    // This request is forbidden for security reasons".
    const auto row = [](const char *name, FakeAscFailure failure, int status, const QString &title) {
        const QString prefix = QStringLiteral("App Store Connect antwortete mit HTTP %1").arg(status);
        QTest::newRow(name) << failure << prefix << prefix + ": " + title;
    };
    const QString refused = keyRefused + " Antwort von App Store Connect: Authentication credentials are missing or invalid.";
    // Not built by row(), because a 401 reads the same for both methods.
    QTest::newRow("401") << FakeAscFailure::Unauthorized << refused << refused;
    row("403", FakeAscFailure::Forbidden, 403, "This request is forbidden for security reasons");
    row("404", FakeAscFailure::NotFound, 404, "The specified resource does not exist");
    // The message that remains when the retries are used up; config() keeps the waits between them
    // short.
    row("429", FakeAscFailure::TooManyRequests, 429, "The request rate limit has been reached.");
    row("500", FakeAscFailure::ServerError, 500, "An unexpected error occurred.");
}

void ClientTest::serverFailures()
{
    QFETCH(FakeAscFailure, failure);
    QFETCH(QString, getMessage);
    QFETCH(QString, postMessage);
    m_server->fail("GET", "/v1/appScreenshots/{id}", failure);
    m_server->fail("POST", "/v1/appScreenshots", failure);
    ASCTransport transport(config(), tokens());
    try {
        perform(transport, "GET");
        QFAIL("GET succeeded");
    } catch (const ASCError &error) {
        QCOMPARE(error.message(), getMessage);
    }
    try {
        perform(transport, "POST");
        QFAIL("POST succeeded");
    } catch (const ASCError &error) {
        QCOMPARE(error.message(), postMessage);
    }
}

// Covers two ways to be refused: a token past its time and one signed with a key the fake does not
// know. The client reports both alike; only the fake's record tells them apart.
void ClientTest::refusedTokenIsUnauthorized()
{
    m_server->respond("GET", "/v1/apps", FakeAscResponse::fixture("asc/apps-prepared-and-live.json"));
    const QString otherKeyPath = m_dir.filePath(QStringLiteral("other.p8"));
    QVERIFY(TestKey::generate().writePrivateKey(otherKeyPath));
    // The source's clock runs an hour late, so the token it signs has run out before it is sent.
    const ASCTokenSource expired(credentials(), ASCTokenSource::defaultLifetime,
                                 [] { return QDateTime::currentDateTimeUtc().addSecs(-3600); });
    // Correct IDs with the wrong key, so that only the signature check can fail.
    const ASCTokenSource foreign({keyID, issuerID, otherKeyPath});
    // The order matters: the recorded requests are matched to it by index below.
    for (const ASCTokenSource &bad : {expired, foreign}) {
        ASCTransport transport(config(), bad);
        try {
            transport.getJSON("/v1/apps");
            QFAIL("a refused token was answered");
        } catch (const ASCError &error) {
            QCOMPARE(error.kind(), ASCError::Kind::KeyRefused);
            QCOMPARE(error.status(), 401);
            QCOMPARE(error.message(),
                     keyRefused + " Antwort von App Store Connect: Authentication credentials are missing or invalid.");
        }
    }
    const QList<FakeAscRequest> requests = m_server->requests();
    // One request per source: a 401 is not sent again.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].tokenProblem, QStringLiteral("token expired"));
    QCOMPARE(requests[1].tokenProblem, QStringLiteral("signature does not verify"));
}

void ClientTest::unreadableOrOddBodies()
{
    const QString unreadable = QStringLiteral(
        "Die Daten konnten nicht gelesen werden, da sie nicht das korrekte Format haben.");
    // The count of 1 limits the failure to the first GET; the second one gets the array registered
    // on the next line.
    m_server->fail("GET", "/v1/appScreenshots/{id}", FakeAscFailure::MalformedJson, 1);
    m_server->respond("GET", "/v1/appScreenshots/{id}", {200, "[1, 2]", "application/json", {}});
    m_server->respond("POST", "/v1/appScreenshots", {201, "[]", "application/json", {}});
    ASCTransport transport(config(), tokens());

    try {
        perform(transport, "GET");
        QFAIL("malformed JSON was accepted");
    } catch (const Error &error) {
        QCOMPARE(error.message(), unreadable);
    }
    // A top-level array reads as an empty object.
    QCOMPARE(perform(transport, "GET"), QJsonObject());
    QCOMPARE(perform(transport, "POST"), QJsonObject());
    // An empty body of a successful POST is no JSON.
    m_server->respond("POST", "/v1/appScreenshots", {201, {}, "application/json", {}});
    try {
        perform(transport, "POST");
        QFAIL("an empty POST answer was accepted");
    } catch (const Error &error) {
        QCOMPARE(error.message(), unreadable);
    }
}

void ClientTest::errorBodyText()
{
    // A huge body, past the size cap of an answer, gives a short excerpt on one line; the
    // store's errors document its titles and details, cut to an excerpt as well. (The
    // plain fake sends the huge body as it is: the other compresses what it sends.)
    const QByteArray longBody = "<html>\n<title>Conflict\x1b]0;owned\x07</title>\n" + QByteArray(40 * 1024 * 1024, 'x');
    // The handler holds longBody by reference, which works because longBody is declared before the
    // server and so outlives it.
    FakeHttpServer plain([&longBody](const FakeHttpRequest &) { return FakeHttpResponse{409, longBody, "text/html"}; });
    // In the raw string "\n" stays a JSON escape. The parsed title therefore contains a real line
    // break, which the message has to turn into a blank.
    const QByteArray errors = R"({"errors":[{"title":"Invalid\nvalue","detail":")" + QByteArray(5000, 'd')
        + R"("},{"title":"Second","detail":"Second"}]})";
    m_server->respond("PATCH", "/v1/appScreenshots/{id}", {422, errors, "application/json", {}});
    // These bytes are not valid UTF-8, and the expected message has nothing after "400: ".
    m_server->respond("DELETE", "/v1/appScreenshots/{id}",
                      {400, QByteArray("\xff\xfe broken"), "text/plain", {}});
    ASCTransport transport(config(), tokens());
    // Only the base URL differs in kind; the limits stay at their defaults, which the huge body
    // exceeds.
    ASCTransport toPlain({QUrl(plain.baseUrl()), 60s}, tokens());
    const QString prefix = QStringLiteral("App Store Connect antwortete mit HTTP ");
    try {
        perform(toPlain, "POST");
        QFAIL("409 was accepted");
    } catch (const ASCError &error) {
        // Skips the status and its separator: "409: " is 5 characters.
        const QString said = error.message().mid(prefix.size() + 5);
        // Line breaks have become blanks and the control characters are gone, so the escape
        // sequence in the title is left as plain "]0;owned".
        QVERIFY2(said.startsWith(QStringLiteral("<html> <title>Conflict]0;owned</title> xxx")),
                 qPrintable(error.message().left(400)));
        // The ellipsis counts: 299 characters of text and the "…" make 300.
        QCOMPARE(said.size(), 300);
        QVERIFY(said.endsWith(QChar(0x2026)));
    }
    try {
        perform(transport, "PATCH");
        QFAIL("422 was accepted");
    } catch (const ASCError &error) {
        const QString said = error.message().mid(prefix.size() + 5);
        QVERIFY2(said.startsWith(QStringLiteral("Invalid value – ddd")), qPrintable(error.message().left(400)));
        QCOMPARE(said.size(), 300);
    }
    try {
        perform(transport, "DELETE");
        QFAIL("400 was accepted");
    } catch (const ASCError &error) {
        QCOMPARE(error.message(), prefix + QStringLiteral("400: "));
    }
}

void ClientTest::slowAnswerTimesOut()
{
    m_server->respond("GET", "/v1/apps", FakeAscResponse::fixture("asc/apps-prepared-and-live.json"));
    // The delay is a hundred times the 300 ms allowed below, so the answer can't win the race.
    m_server->delay("GET", "/v1/apps", 30s);
    ASCTransport transport({QUrl(m_server->baseUrl()), 300ms}, tokens());
    try {
        transport.getJSON("/v1/apps");
        QFAIL("a silent server was waited for");
    } catch (const Error &error) {
        QCOMPARE(error.message(), QStringLiteral("Zeitüberschreitung bei der Anforderung."));
    }
}

void ClientTest::connectionRefused()
{
    // Listening for a moment finds a port that is free. Once closed, nothing answers there and the
    // system refuses the connection at once, without waiting for a time-out.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ASCTransport transport({QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), 60s}, tokens());
    try {
        transport.getJSON("/v1/apps");
        QFAIL("a closed port answered");
    } catch (const Error &error) {
        // Only the prefix is compared, because the rest describes the particular network failure.
        QVERIFY2(error.message().startsWith(QStringLiteral("Netzwerkfehler: ")),
                 qPrintable(error.message()));
    }
}

void ClientTest::refusedBaseUrls_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("message");
    // Plain http works for the fakes on the local machine, as the other tests show, but not for
    // another host. Being local does not help another scheme such as ftp.
    const QString https = QStringLiteral("Die Adresse von App Store Connect muss mit https:// beginnen: ");
    QTest::newRow("http to another host") << "http://api.example.com" << https + "http://api.example.com";
    QTest::newRow("http to a LAN host") << "http://192.168.1.10:8080" << https + "http://192.168.1.10:8080";
    QTest::newRow("ftp on loopback") << "ftp://127.0.0.1" << https + "ftp://127.0.0.1";
    // With an empty host, the base and the path "/v1/apps" are shown as "https:/v1/apps".
    QTest::newRow("no host") << "https://" << "Ungültige Adresse für App Store Connect: https:/v1/apps";
}

void ClientTest::refusedBaseUrls()
{
    QFETCH(QString, base);
    QFETCH(QString, message);
    ASCTransport transport({QUrl(base), 60s}, tokens());
    try {
        transport.getJSON("/v1/apps");
        QFAIL("the address was used");
    } catch (const Error &error) {
        QCOMPARE(error.message(), message);
    }
}

void ClientTest::redirectsStayOnTheSameOrigin()
{
    QCOMPARE(ASCTransport::defaultBaseUrl(), QUrl("https://api.appstoreconnect.apple.com"));
    // It has an answer ready for the path, so a redirect followed to it would succeed and end in
    // the QFAIL below.
    auto elsewhere = makeServer();
    elsewhere->respond("GET", "/v1/apps", FakeAscResponse::fixture("asc/apps-prepared-and-live.json"));
    m_server->respond("GET", "/v1/apps/{id}", FakeAscResponse::fixture("asc/apps-prepared-and-live.json"));
    // Leads from the list to a path of the same server, where the "{id}" route answers.
    m_server->respond("GET", "/v1/apps",
                      FakeAscResponse::redirect(m_server->baseUrl() + "/v1/apps/6450012345"));
    m_server->respond("GET", "/v1/appStoreVersions/{id}",
                      FakeAscResponse::redirect(elsewhere->baseUrl() + "/v1/apps"));
    ASCTransport transport(config(), tokens());

    QVERIFY(transport.getJSON("/v1/apps").contains("data"));
    // Qt may send a request again when the fake closed a connection under it, and the
    // fake logs requests of parallel connections as they arrive, so the log can hold a
    // request twice and a repeat may land after the redirect's. What matters is that the
    // first went to the path asked for and that the redirect reached its target, signed.
    const auto requests = m_server->requests();
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.first().path, QStringLiteral("/v1/apps"));
    bool redirected = false;
    for (const auto &request : requests) {
        QVERIFY2(request.path == QStringLiteral("/v1/apps") || request.path == QStringLiteral("/v1/apps/6450012345"),
                 qPrintable(request.path));
        // The request after the redirect must be signed as well, not only the first.
        QCOMPARE(request.tokenProblem, QString());
        redirected = redirected || request.path == QStringLiteral("/v1/apps/6450012345");
    }
    QVERIFY(redirected);

    try {
        transport.getJSON("/v1/appStoreVersions/v-1");
        QFAIL("a redirect to another origin was followed");
    } catch (const Error &error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("Umleitung auf eine andere Adresse abgelehnt")),
                 qPrintable(error.message()));
    }
    // Nothing arrived at the other server, so the token was not sent there either.
    QVERIFY(elsewhere->requests().isEmpty());
}

void ClientTest::uploadSlice()
{
    m_server->respond("PUT", "/upload/part-1", {200, {}, "text/plain", {}});
    m_server->respond("PUT", "/upload/part-2", {500, "storage down", "text/plain", {}});
    m_server->respond("PUT", "/upload/part-3", {401, "signature expired", "text/plain", {}});
    ASCTransport transport(config(), tokens());
    // The length is given because the 14 characters are followed by the literal's closing zero
    // byte, which is counted in. The upload has to carry such bytes unchanged.
    const QByteArray bytes("\x89PNG\r\n\x1a\n slice", 15);

    // An address that can't be parsed is passed over: no error is thrown, and the next check shows
    // that no request went out.
    transport.putUploadSlice(QStringLiteral("http://[not an address"), {}, bytes);
    QVERIFY(m_server->requests().isEmpty());

    // The same header name is given twice on purpose. The later value replaces the earlier, so "2"
    // arrives, and once only.
    transport.putUploadSlice(m_server->baseUrl() + "/upload/part-1",
                          {{"Content-Type", "image/png"}, {"x-amz-meta-part", "1"},
                           {"x-amz-meta-part", "2"}},
                          bytes);
    const FakeAscRequest sent = m_server->requests().value(0);
    QCOMPARE(sent.method, QByteArray("PUT"));
    QCOMPARE(sent.body, bytes);
    QCOMPARE(sent.header("Content-Type"), QByteArray("image/png"));
    QCOMPARE(sent.header("x-amz-meta-part"), QByteArray("2"));
    QCOMPARE(std::count_if(sent.headers.begin(), sent.headers.end(),
                           [](const auto &h) { return h.first.toLower() == "x-amz-meta-part"; }),
             1);
    // The upload goes to an address with its own authorisation, so the API token must not be sent
    // along.
    QVERIFY(!sent.hasHeader("Authorization"));

    // Unlike the API's errors, the storage's plain text is quoted as it is.
    try {
        transport.putUploadSlice(m_server->baseUrl() + "/upload/part-2", {}, bytes);
        QFAIL("500 was accepted");
    } catch (const ASCError &error) {
        QCOMPARE(error.message(), QStringLiteral("App Store Connect antwortete mit HTTP 500: storage down"));
    }
    // The upload storage takes no token: its 401 is no refused key.
    try {
        transport.putUploadSlice(m_server->baseUrl() + "/upload/part-3", {}, bytes);
        QFAIL("401 was accepted");
    } catch (const ASCError &error) {
        QCOMPARE(error.message(), QStringLiteral("App Store Connect antwortete mit HTTP 401: signature expired"));
    }
}

void ClientTest::runsOnAWorkerThread()
{
    m_server->respond("GET", "/v1/apps", FakeAscResponse::fixture("asc/apps-prepared-and-live.json"));
    QThread *const testThread = QThread::currentThread();
    QFuture<QString> appID = QtConcurrent::run([this, testThread] {
        // Returned as text instead of checked with a macro, since the lambda has to return a
        // string; the comparison on the test thread then shows it.
        if (QThread::currentThread() == testThread)
            return QStringLiteral("ran on the test thread");
        // Created inside the worker, so that what the transport ties to a thread belongs to the
        // one that uses it.
        ASCTransport transport(config(), tokens());
        const QJsonObject apps = transport.getJSON("/v1/apps");
        return apps.value("data").toArray().first().toObject().value("id").toString();
    });
    // Blocks the test thread and its event loop, so the request has to complete without their
    // help. It also keeps m_server alive until the worker is done.
    appID.waitForFinished();
    QCOMPARE(appID.result(), QStringLiteral("6450012345"));
}

void ClientTest::tooManyRequestsAreSentAgain_data()
{
    QTest::addColumn<int>("refusals");
    QTest::addColumn<QByteArrayList>("retryAfter"); // per refusal; empty: none named
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("succeeds");
    const QString line = QStringLiteral("⏳ Zu viele Anfragen an App Store Connect; neuer Versuch in %1 s (%2 von 3) …");
    // The first refusal names 0 s, the second names nothing and falls back to the configured
    // back-off, whose few milliseconds are reported as 1 s. The third request succeeds, so there
    // are two lines.
    QTest::newRow("the named wait, then a back-off")
        << 2 << QByteArrayList{"0", ""} << QStringList{line.arg(0).arg(1), line.arg(1).arg(2)} << true;
    // A wait that lies in the past counts as 0 s.
    QTest::newRow("a date already past") << 1 << QByteArrayList{"Wed, 21 Oct 2015 07:28:00 GMT"}
                                         << QStringList{line.arg(0).arg(1)} << true;
    // The last answer counts once the retries are spent.
    QTest::newRow("always refused") << 4 << QByteArrayList{"0", "0", "0", "0"}
                                    << QStringList{line.arg(0).arg(1), line.arg(0).arg(2), line.arg(0).arg(3)}
                                    << false;
}

void ClientTest::tooManyRequestsAreSentAgain()
{
    QFETCH(int, refusals);
    QFETCH(QByteArrayList, retryAfter);
    QFETCH(QStringList, lines);
    QFETCH(bool, succeeds);
    // Atomic because the handler that counts runs on the fake's side while the test reads the
    // number.
    std::atomic_int asked = 0;
    m_server->on("POST", "/v1/appScreenshots", [&](const FakeAscRequest &) {
        const int number = asked++;
        // number starts at 0, so with 2 refusals the requests 0 and 1 are refused and request 2 is
        // answered.
        if (number >= refusals)
            return FakeAscResponse{201, "{\"data\":{\"id\":\"shot-1\"}}", "application/json", {}};
        FakeAscResponse refused = FakeAscResponse::errors(429, "RATE_LIMIT_EXCEEDED", "The request rate limit has been reached.");
        if (!retryAfter.value(number).isEmpty())
            refused.headers.append({"Retry-After", retryAfter.value(number)});
        return refused;
    });
    QStringList reported;
    ASCTransport transport(config(), tokens(), [&reported](const QString &line) { reported.append(line); });
    try {
        const QJsonObject answer = perform(transport, "POST");
        QVERIFY(succeeds);
        QCOMPARE(answer.value("data").toObject().value("id").toString(), QStringLiteral("shot-1"));
    } catch (const ASCError &error) {
        QVERIFY2(!succeeds, qPrintable(error.message()));
        QCOMPARE(error.status(), 429);
    }
    QCOMPARE(reported, lines);
    // One request more than the refusals, but at most 4: 2 refusals give 3 requests, 1 gives 2,
    // and 4 give 4.
    QCOMPARE(asked.load(), std::min(refusals + 1, 4));
    // Each try carries a token the fake accepts.
    for (const FakeAscRequest &request : m_server->requests())
        QCOMPARE(request.tokenProblem, QString());
}

void ClientTest::cancelAbortsTheRequestInFlight()
{
    // The fake holds the answer until the test ends.
    // Shared with the fake, whose handler may still run after this test returned.
    const auto asked = std::make_shared<std::atomic_int>(0);
    const auto release = std::make_shared<std::atomic_bool>(false);
    m_server->on("GET", "/v1/apps", [asked, release](const FakeAscRequest &) {
        ++*asked;
        // Gives up after 30 s by itself, so a release that does not come can't hold the fake's
        // handler for good.
        for (int waited = 0; !*release && waited < 30000; waited += 10)
            QThread::msleep(10);
        return FakeAscResponse::fixture("asc/apps-prepared-and-live.json");
    });
    // A guard rather than a last line, because a failing QTRY or QCOMPARE returns early and the
    // handler must be let go then too.
    const auto releaseAtEnd = qScopeGuard([release] { *release = true; });
    // The worker gets a copy of this config. Cancelling through the copy kept here still reaches
    // it, because the copies share the cancel state.
    ASCTransport::Config held = config();
    QFuture<QString> outcome = QtConcurrent::run([this, held] {
        ASCTransport transport(held, tokens());
        try {
            transport.getJSON("/v1/apps");
            return QStringLiteral("answered");
        } catch (const Error &error) {
            return error.message();
        }
    });
    // Waits until the fake holds the request. Cancelling earlier would test a request that had not
    // been sent.
    QTRY_COMPARE(asked->load(), 1);
    held.cancel.cancel();
    QTRY_VERIFY(outcome.isFinished());
    QCOMPARE(outcome.result(), QStringLiteral("Die Anfrage an App Store Connect wurde abgebrochen."));
    // Once cancelled, nothing more goes out.
    ASCTransport after(held, tokens());
    QVERIFY_THROWS_EXCEPTION(Error, after.getJSON("/v1/apps"));
    QCOMPARE(asked->load(), 1);
}

void ClientTest::answersAreBoundedBySizeAndTime_data()
{
    // Each kind of request has limits of its own: the tested kind gets small ones, the
    // others large ones, so a pass shows that the right limits apply.
    QTest::addColumn<QString>("kind"); // "api", "slice" or "image"
    QTest::addColumn<FakeHttpResponse>("response");
    QTest::addColumn<int>("deadline"); // in ms
    QTest::addColumn<QString>("message");

    const QString tooLarge = QStringLiteral("Die Antwort ist größer als 64 kB und wurde abgebrochen.");
    const QString tooLong = QStringLiteral("Keine vollständige Antwort nach 800 ms: die Anfrage wurde abgebrochen.");
    // Pieces of 16 KiB: four of them fill the 64 KiB cap exactly and the fifth goes past it.
    const FakeHttpResponse endless = FakeHttpResponse::endless(QByteArray(16 * 1024, '['));
    // 65 KiB, just over the cap, but finite and with its length known from the headers.
    const FakeHttpResponse announced{200, QByteArray(65 * 1024, ' ')};
    // One byte every 100 ms makes about 8 bytes in 800 ms. That is far from the size cap and too
    // lively for the inactivity time-out, so only the overall deadline can end it.
    const FakeHttpResponse drip = FakeHttpResponse::endless("x", 100ms);
    for (const QString kind : {"api", "slice", "image"}) {
        QTest::addRow("%s, endless", qPrintable(kind)) << kind << endless << 20000 << tooLarge;
        // With 20 s to spare, the size limit should strike long before the deadline.
        QTest::addRow("%s, announced length past the cap", qPrintable(kind))
            << kind << announced << 20000 << tooLarge;
        QTest::addRow("%s, a byte now and then", qPrintable(kind)) << kind << drip << 800 << tooLong;
    }
}

void ClientTest::answersAreBoundedBySizeAndTime()
{
    QFETCH(QString, kind);
    QFETCH(FakeHttpResponse, response);
    QFETCH(int, deadline);
    QFETCH(QString, message);
    FakeHttpServer server([response](const FakeHttpRequest &) { return response; });
    ASCTransport::Config limited{QUrl(server.baseUrl()), 30s};
    const BoundedReply::Limits small{64 * 1024, std::chrono::milliseconds(deadline)};
    const BoundedReply::Limits large{64 * 1024 * 1024, 60s};
    // Exactly one of the three gets the small limits. If the client applied those of another kind,
    // the large ones would let the answer run on and the message or the time would not match.
    limited.apiCall = kind == "api" ? small : large;
    limited.uploadSlice = kind == "slice" ? small : large;
    limited.image = kind == "image" ? small : large;
    ASCTransport transport(limited, tokens());
    QElapsedTimer clock;
    // Started before the request, to prove that the tested limit ended it and not one of the
    // longer time-outs.
    clock.start();
    try {
        if (kind == "api")
            transport.getJSON(QStringLiteral("/v1/apps"));
        else if (kind == "slice")
            transport.putUploadSlice(server.baseUrl() + "/upload/1", {}, "bytes");
        else
            transport.fetch(QUrl(server.baseUrl() + "/image.png"));
        QFAIL("an unbounded answer was read");
    } catch (const Error &error) {
        // Qt's network thread may hold back the answer of an upload once its bounded read
        // buffer is full, so an endless answer to a slice can end at its deadline instead
        // of its cap: either way unread past the cap, and with the German reason.
        const bool heldBack = kind == "slice" && message.startsWith(QStringLiteral("Die Antwort ist größer"))
            && error.message() == BoundedReply::tooLongMessage(std::chrono::milliseconds(deadline));
        if (!heldBack)
            QCOMPARE(error.message(), message);
    }
    // Before the 30 s inactivity time-out and the large deadline.
    QVERIFY2(clock.elapsed() < 25000, qPrintable(QString::number(clock.elapsed())));
}

void ClientTest::writesFollowOnlyRedirectsThatKeepThem_data()
{
    QTest::addColumn<QByteArray>("method"); // "POST" to the API or "PUT" of an upload slice
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<bool>("followed");
    // Following a 301, 302 or 303 commonly turns a write into a GET without its body, so these are
    // refused even within the same server. 307 and 308 keep method and body.
    QTest::newRow("POST 302, same origin") << QByteArray("POST") << 302 << true << false;
    QTest::newRow("POST 303, same origin") << QByteArray("POST") << 303 << true << false;
    QTest::newRow("POST 307, same origin") << QByteArray("POST") << 307 << true << true;
    // The status would keep the write, so only the change of server can be the reason for the
    // refusal.
    QTest::newRow("POST 308, other origin") << QByteArray("POST") << 308 << false << false;
    QTest::newRow("PUT 302, other origin") << QByteArray("PUT") << 302 << false << false;
    QTest::newRow("PUT 301, same origin") << QByteArray("PUT") << 301 << true << false;
    QTest::newRow("PUT 308, same origin") << QByteArray("PUT") << 308 << true << true;
    QTest::newRow("PUT 307, other origin") << QByteArray("PUT") << 307 << false << false;
}

void ClientTest::writesFollowOnlyRedirectsThatKeepThem()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(bool, sameOrigin);
    QFETCH(bool, followed);
    auto elsewhere = makeServer();
    const QString path = method == "POST" ? QStringLiteral("/v1/appScreenshots") : QStringLiteral("/upload/1");
    // The target has the same path. On the same server the redirect leads back to the route that
    // sent it, which answers differently the second time.
    const QString target = (sameOrigin ? m_server->baseUrl() : elsewhere->baseUrl()) + path;
    const QByteArray created = "{\"data\":{\"type\":\"appScreenshots\",\"id\":\"shot-1\"}}";
    // The first request of a server is redirected, a later one answered. A write turned
    // into a read would reach no route and show in the recorded methods.
    for (FakeAscServer *server : {m_server.get(), elsewhere.get()}) {
        // Each server gets a counter of its own, shared with its handler because the handler
        // outlives this round of the loop.
        const auto asked = std::make_shared<std::atomic_int>(0);
        server->on(method, path, [asked, status, target, created](const FakeAscRequest &) {
            // The old value is compared: 0 gives the redirect, and from 1 on the write is answered
            // with 201.
            if ((*asked)++ == 0)
                return FakeAscResponse{status, {}, "text/plain", {{"Location", target.toUtf8()}}};
            return FakeAscResponse{201, created, "application/json", {}};
        });
    }
    ASCTransport transport(config(), tokens());
    try {
        if (method == "POST")
            QCOMPARE(perform(transport, "POST").value("data").toObject().value("id").toString(), "shot-1");
        else
            transport.putUploadSlice(m_server->baseUrl() + path, {{"Content-Type", "image/png"}}, "slice bytes");
        QVERIFY2(followed, "a redirect that changes the write was followed");
    } catch (const Error &error) {
        // A refusal in a row that should be followed fails here and shows the client's reason.
        QVERIFY2(!followed, qPrintable(error.message()));
        QCOMPARE(error.message(),
                 QStringLiteral("Umleitung einer Schreibanfrage abgelehnt (HTTP %1 nach %2).").arg(status).arg(target));
    }
    const QList<FakeAscRequest> sent = m_server->requests();
    const QList<FakeAscRequest> away = elsewhere->requests();
    QVERIFY(away.isEmpty());
    // A followed redirect makes two requests to the same server, a refused one leaves only the
    // first.
    QCOMPARE(sent.size(), followed ? 2 : 1);
    for (const FakeAscRequest &request : sent) {
        QCOMPARE(request.method, method);
        // The repeated write must carry the full body again, not an empty one.
        QCOMPARE(request.body, sent.first().body);
        // Holds for the upload rows too, although their requests carry no token.
        QCOMPARE(request.tokenProblem, QString());
    }
}

void ClientTest::endlessAnswerKeepsMemoryBounded()
{
    // Declared before the transport, so it is destroyed after it. Its destructor waits for the
    // sending thread, which can be stuck in send() until the client's end closes.
    FloodServer flood;
    // No limits are set, so this tests the default cap for API calls, unlike
    // answersAreBoundedBySizeAndTime, which sets its own.
    ASCTransport transport({QUrl(flood.baseUrl()), 60s}, tokens());
    // The peak only rises during the life of the process, so what earlier tests used is already
    // part of this value and only growth beyond it counts.
    const qint64 before = peakMemoryKiB();
    try {
        transport.getJSON(QStringLiteral("/v1/apps"));
        QFAIL("an endless answer was read to its end");
    } catch (const Error &error) {
        QCOMPARE(error.message(), QStringLiteral("Die Antwort ist größer als 8 MB und wurde abgebrochen."));
    }
    // The cap is 8 MB; unbounded, the answer grows by hundreds of megabytes a second.
    const qint64 grown = peakMemoryKiB() - before;
    // Both readings are in kB, so the bound is 128 MB: room for the 8 MB cap, the buffers and the
    // flood thread, but far less than an unbounded read would take.
    QVERIFY2(grown < 128 * 1024, qPrintable(QStringLiteral("%1 kB more at the peak").arg(grown)));
}

// Runs with a core application only, so the tests need no display but still have the event loop
// that Qt's network classes use.
QTEST_GUILESS_MAIN(ClientTest)
#include "tst_client.moc"
