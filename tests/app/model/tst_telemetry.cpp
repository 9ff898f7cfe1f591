// Usage events against a loopback tracking server: what each event sends, when nothing
// is sent, and the visitor that opting in and out starts anew.
#include "app/model/TelemetryService.h"
#include "core/UserDefaults.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

using namespace tsn;
using namespace tsn::test;
using namespace Qt::StringLiterals;

namespace {

using Properties = QMap<QString, QString>;

// The query of a bulk request body, or an empty text when the body is not one.
QString bulkQuery(const FakeHttpRequest &request)
{
    // A body that is not a JSON object reads as an empty object and fails the size check. An extra
    // key beside "requests", or a second entry, is rejected too, so each event must come in a
    // request of its own.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonArray requests = body.value(u"requests"_s).toArray();
    if (body.size() != 1 || requests.size() != 1)
        return {};
    return requests.first().toString();
}

// The last value of a header, or a null array.
QByteArray header(const FakeHttpRequest &request, const QByteArray &name)
{
    QByteArray found;
    for (const auto &[key, value] : request.headers) {
        // HTTP header names are case-insensitive, so the spelling chosen by the network layer must
        // not matter.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            found = value;
    }
    return found;
}

// The query's "key=value" items as sent (still encoded).
QStringList rawItems(const QString &query)
{
    if (!query.startsWith(u'?'))
        return {};
    return query.mid(1).split(u'&');
}

// The decoded value of one encoded key, or a null text.
QString decodedValue(const QString &query, const QString &encodedKey)
{
    // Keys are compared in their encoded form, so "_id" has to be asked for as "%5Fid". The "="
    // belongs to the match, which keeps one key from matching a longer one that starts with it.
    for (const QString &item : rawItems(query)) {
        if (item.startsWith(encodedKey + u'='))
            return QUrl::fromPercentEncoding(item.mid(encodedKey.size() + 1).toUtf8());
    }
    return {};
}

} // namespace

// Each test gets a fresh server, empty in-memory settings and a service on top of them from
// init(), so request counts start at zero and no visitor exists yet. Sending is asynchronous: a
// test waits for an expected request with QTRY_COMPARE, and uses fence() to show that something
// was not sent.
class TelemetryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void launchEventGoesOutAsOneBulkRequest();
    void eventParameters_data();
    void eventParameters();
    void optedOutSendsNothingAndMakesNoVisitor();
    void emptyEndpointSendsNothing();
    void visitorIDOfAnotherLengthIsReplaced();
    void optingInStartsANewVisitor();
    void optingOutIsTheLastEvent();
    void failedRequestsChangeNothing();
    void userAgentNamesThisSystem();
    void trackingAddress_data();
    void trackingAddress();

private:
    // Sends "Fence.Event" and waits until it arrived: everything sent before it is in.
    QString fence();

    // The server's handler reads this at each request, so assigning it changes the answer for
    // later ones. Wait until the earlier request has arrived before changing it, or that one gets
    // the new answer.
    FakeHttpResponse m_response;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<TelemetryService> m_telemetry;
};

void TelemetryTest::init()
{
    m_response = FakeHttpResponse{204, {}, {}};
    m_server = std::make_unique<FakeHttpServer>([this](const FakeHttpRequest &) { return m_response; });
    m_defaults = UserDefaults::inMemory();
    m_telemetry = std::make_unique<TelemetryService>(*m_defaults, m_server->baseUrl());
}

QString TelemetryTest::fence()
{
    // track() sends nothing while opted out, so the fence lifts that state itself. It stays
    // lifted: a test that needs it afterwards must set it again.
    m_defaults->setBoolean(TelemetryService::optOutKey, false);
    const qsizetype before = m_server->requests().size();
    m_telemetry->track(u"Fence.Event"_s);
    // Found by its content: the network layer may send an unanswered request again.
    QString query;
    const auto arrived = [&] {
        const QList<FakeHttpRequest> requests = m_server->requests();
        for (qsizetype i = before; i < requests.size(); ++i) {
            query = bulkQuery(requests[i]);
            if (decodedValue(query, u"e%5Fc"_s) == u"Fence"_s)
                return true;
        }
        return false;
    };
    // QTRY_VERIFY contains a bare return for the failing case, which does not compile in a
    // function that returns a QString. The lambda gives it a void function to leave; fence() then
    // goes on and returns the last query looked at.
    [&] { QTRY_VERIFY(arrived()); }();
    return query;
}

void TelemetryTest::launchEventGoesOutAsOneBulkRequest()
{
    m_telemetry->track(u"App.Launch"_s, {{u"edition"_s, u"crest"_s}});
    QTRY_COMPARE(m_server->requests().size(), 1);
    const FakeHttpRequest request = m_server->requests().first();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.target, "/matomo.php");
    QCOMPARE(header(request, "Content-Type"), "application/json");
    QCOMPARE(QString::fromUtf8(header(request, "User-Agent")), TelemetryService::userAgent());

    const QString query = bulkQuery(request);
    const QStringList items = rawItems(query);
    const QString visitor = m_defaults->string(TelemetryService::visitorIDKey);
    QVERIFY(QRegularExpression(u"^[0-9a-f]{16}$"_s).match(visitor).hasMatch());
    // Seven general items, then three for this event: category, action and name. "App.Launch"
    // splits at the dot, and the property edition=crest becomes the name.
    QCOMPARE(items.size(), 10);
    QCOMPARE(items.mid(0, 4), (QStringList{u"idsite=12"_s, u"rec=1"_s, u"apiv=1"_s, u"%5Fid="_s + visitor}));
    QVERIFY(QRegularExpression(u"^rand=\\d+$"_s).match(items[4]).hasMatch());
    QCOMPARE(items[5], u"ua="_s + TelemetryService::percentEncoded(TelemetryService::userAgent()));
    QCOMPARE(items[6], u"lang="_s + TelemetryService::percentEncoded(QLocale::system().uiLanguages().value(0, u"de"_s)));
    QCOMPARE(items.mid(7), (QStringList{u"e%5Fc=App"_s, u"e%5Fa=Launch"_s, u"e%5Fn=edition%3Dcrest"_s}));
    QCOMPARE(decodedValue(query, u"ua"_s), TelemetryService::userAgent());

    // The same visitor next time, a fresh random number.
    const QString next = fence();
    QCOMPARE(decodedValue(next, u"%5Fid"_s), visitor);
    QVERIFY(decodedValue(next, u"rand"_s) != decodedValue(query, u"rand"_s));
}

void TelemetryTest::eventParameters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<std::optional<double>>("value");
    // The event items as sent, from "e_c" on.
    QTest::addColumn<QStringList>("expected");

    const std::optional<double> none;
    QTest::newRow("no dot: the name is category and action")
        << u"Export"_s << Properties{} << none << QStringList{u"e%5Fc=Export"_s, u"e%5Fa=Export"_s};
    QTest::newRow("trailing dot: empty action") << u"App."_s << Properties{} << none
                                                << QStringList{u"e%5Fc=App"_s, u"e%5Fa="_s};
    // Only the first dot separates, so "Privacy.Analytics.OptedIn" gives the category "Privacy"
    // and the action "Analytics.OptedIn", whose dot is sent as %2E.
    QTest::newRow("split at the first dot")
        << u"Privacy.Analytics.OptedIn"_s << Properties{} << none
        << QStringList{u"e%5Fc=Privacy"_s, u"e%5Fa=Analytics%2EOptedIn"_s};
    QTest::newRow("denied key dropped") << u"App.Launch"_s
                                        << Properties{{u"edition"_s, u"crest"_s}, {u"filePath"_s, u"/Users/x"_s}} << none
                                        << QStringList{u"e%5Fc=App"_s, u"e%5Fa=Launch"_s, u"e%5Fn=edition%3Dcrest"_s};
    // "Key" is dropped in spite of its capital letter. When no property is left, the name item is
    // missing altogether instead of being sent empty.
    QTest::newRow("only denied keys: no name") << u"App.Launch"_s << Properties{{u"Key"_s, u"ABC"_s}} << none
                                               << QStringList{u"e%5Fc=App"_s, u"e%5Fa=Launch"_s};
    // A denied word anywhere in the key is enough: "keyboard" goes along with "projectName", and
    // only mode=dark is left. A new harmless property may need a name that avoids these words.
    QTest::newRow("denied word inside a key")
        << u"A.B"_s << Properties{{u"projectName"_s, u"x"_s}, {u"keyboard"_s, u"de"_s}, {u"mode"_s, u"dark"_s}} << none
        << QStringList{u"e%5Fc=A"_s, u"e%5Fa=B"_s, u"e%5Fn=mode%3Ddark"_s};
    // Properties is a QMap, which iterates by key: inserted as b, a, they are sent as "a=1, b=2".
    // Comma, space and equals sign are encoded because the list is one value.
    QTest::newRow("properties in key order")
        << u"A.B"_s << Properties{{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}} << none
        << QStringList{u"e%5Fc=A"_s, u"e%5Fa=B"_s, u"e%5Fn=a%3D1%2C%20b%3D2"_s};
    QTest::newRow("umlauts stay, spaces are encoded")
        << u"Über Sicht.Größe ändern"_s << Properties{} << none
        << QStringList{u"e%5Fc=Über%20Sicht"_s, u"e%5Fa=Größe%20ändern"_s};
    // A whole number keeps one decimal, 1.0 and not 1, and its dot is encoded like any other.
    QTest::newRow("whole value") << u"A.B"_s << Properties{} << std::optional(1.0)
                                 << QStringList{u"e%5Fc=A"_s, u"e%5Fa=B"_s, u"e%5Fv=1%2E0"_s};
    QTest::newRow("fractional value") << u"A.B"_s << Properties{{u"n"_s, u"x-y_z"_s}} << std::optional(0.25)
                                      << QStringList{u"e%5Fc=A"_s, u"e%5Fa=B"_s, u"e%5Fn=n%3Dx%2Dy%5Fz"_s,
                                                     u"e%5Fv=0%2E25"_s};
}

void TelemetryTest::eventParameters()
{
    QFETCH(QString, name);
    QFETCH(Properties, properties);
    QFETCH(std::optional<double>, value);
    QFETCH(QStringList, expected);
    m_telemetry->track(name, properties, value);
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(rawItems(bulkQuery(m_server->requests().first())).mid(7), expected);
}

void TelemetryTest::optedOutSendsNothingAndMakesNoVisitor()
{
    m_defaults->setBoolean(TelemetryService::optOutKey, true);
    m_telemetry->track(u"App.Launch"_s, {{u"edition"_s, u"crest"_s}});
    // Has to be checked before fence(), whose own event creates a visitor.
    QVERIFY(!m_defaults->contains(TelemetryService::visitorIDKey));
    fence();
    // The fence is the one request; an event sent before it would have made two.
    QCOMPARE(m_server->requests().size(), 1);
}

void TelemetryTest::emptyEndpointSendsNothing()
{
    TelemetryService off(*m_defaults, QString());
    QVERIFY(!off.trackingUrl().isValid());
    off.track(u"App.Launch"_s);
    off.setEnabled(true);
    // Opting in without an endpoint sends no event, so no visitor is needed and none may be
    // created.
    QVERIFY(!m_defaults->contains(TelemetryService::visitorIDKey));
    // The default of true makes a missing flag fail the test, so this proves that false was really
    // stored.
    QCOMPARE(m_defaults->boolean(TelemetryService::optOutKey, true), false); // the choice is kept all the same

    // Once the setting names a server, events go there.
    off.setEndpoint(m_server->baseUrl());
    off.track(u"App.Launch"_s);
    QTRY_COMPARE(m_server->requests().size(), 1);
}

void TelemetryTest::visitorIDOfAnotherLengthIsReplaced()
{
    // These are 17 characters, one more than an ID has. Further down, 16 capitals that are not all
    // hex digits are kept: the length decides, not the alphabet.
    m_defaults->setString(TelemetryService::visitorIDKey, u"0123456789abcdef0"_s);
    const QString replaced = decodedValue(fence(), u"%5Fid"_s);
    QVERIFY(QRegularExpression(u"^[0-9a-f]{16}$"_s).match(replaced).hasMatch());
    QCOMPARE(m_defaults->string(TelemetryService::visitorIDKey), replaced);

    m_defaults->setString(TelemetryService::visitorIDKey, u"ABCDEFGHIJKLMNOP"_s);
    QCOMPARE(decodedValue(fence(), u"%5Fid"_s), u"ABCDEFGHIJKLMNOP"_s);
}

void TelemetryTest::optingInStartsANewVisitor()
{
    const QString before = decodedValue(fence(), u"%5Fid"_s);
    // Written straight to the settings, which leaves the old visitor ID in place; the new one must
    // come from setEnabled(true) itself.
    m_defaults->setBoolean(TelemetryService::optOutKey, true);
    m_telemetry->setEnabled(true);
    QCOMPARE(m_defaults->value(TelemetryService::optOutKey), QJsonValue(false));
    QTRY_COMPARE(m_server->requests().size(), 2);
    const QString query = bulkQuery(m_server->requests().last());
    QCOMPARE(rawItems(query).mid(7), (QStringList{u"e%5Fc=Privacy"_s, u"e%5Fa=Analytics%2EOptedIn"_s}));
    QVERIFY(decodedValue(query, u"%5Fid"_s) != before);
    QCOMPARE(m_defaults->string(TelemetryService::visitorIDKey), decodedValue(query, u"%5Fid"_s));
}

void TelemetryTest::optingOutIsTheLastEvent()
{
    const QString visitor = decodedValue(fence(), u"%5Fid"_s);
    // Order matters inside setEnabled(false): the event is built with the old visitor ID before
    // that is removed. The flag and the removal are visible as soon as the call returns.
    m_telemetry->setEnabled(false);
    QCOMPARE(m_defaults->value(TelemetryService::optOutKey), QJsonValue(true));
    QVERIFY(!m_defaults->contains(TelemetryService::visitorIDKey));
    QTRY_COMPARE(m_server->requests().size(), 2);
    const QString query = bulkQuery(m_server->requests().last());
    QCOMPARE(rawItems(query).mid(7), (QStringList{u"e%5Fc=Privacy"_s, u"e%5Fa=Analytics%2EOptedOut"_s}));
    QCOMPARE(decodedValue(query, u"%5Fid"_s), visitor);
    m_telemetry->track(u"App.Launch"_s);

    // As the settings switch does it: the flag is stored first, so opting out sends nothing.
    m_telemetry->setEnabled(false);
    fence();
    // Three in all: the first fence, the opt-out event and the last fence. The tracked event and
    // the second setEnabled(false) add none.
    QCOMPARE(m_server->requests().size(), 3);
}

void TelemetryTest::failedRequestsChangeNothing()
{
    m_response = FakeHttpResponse{500, "{}"};
    m_telemetry->track(u"A.One"_s);
    QTRY_COMPARE(m_server->requests().size(), 1);
    // The answer is changed only after the previous request has arrived. Silence leaves the second
    // request unanswered, and the next event has to go out all the same.
    m_response = FakeHttpResponse::silence();
    m_telemetry->track(u"A.Two"_s);
    QTRY_COMPARE(m_server->requests().size(), 2);
    m_response = FakeHttpResponse{204, {}, {}};
    const QString visitor = m_defaults->string(TelemetryService::visitorIDKey);
    QCOMPARE(decodedValue(fence(), u"%5Fid"_s), visitor);

    // Nobody listening: the event is lost and nothing else happens.
    const quint16 closedPort = [] {
        // The server picks a port and is destroyed on return, so the address handed on is one
        // where it no longer listens.
        FakeHttpServer gone({});
        return gone.port();
    }();
    TelemetryService nowhere(*m_defaults, u"http://127.0.0.1:%1"_s.arg(closedPort));
    nowhere.track(u"A.Three"_s);
    QTest::qWait(50);
    QCOMPARE(m_defaults->string(TelemetryService::visitorIDKey), visitor);
}

void TelemetryTest::userAgentNamesThisSystem()
{
    const QString agent = TelemetryService::userAgent();
    QVERIFY2(agent.startsWith(u"TessarinStudioCrest/" TSN_APP_VERSION " ("_s), qPrintable(agent));
    QVERIFY2(agent.endsWith(u"; "_s + QSysInfo::currentCpuArchitecture() + u')'), qPrintable(agent));
    if (QSysInfo::productType() != u"macos"_s)
        QVERIFY2(!agent.contains(u"Macintosh"_s), qPrintable(agent));
    if (QSysInfo::kernelType() == u"linux"_s)
        QVERIFY2(agent.contains(u"(Linux; "_s + QSysInfo::productType()), qPrintable(agent));
}

void TelemetryTest::trackingAddress_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QUrl>("expected");
    QTest::newRow("host only: https") << u"analytics.example.org"_s << QUrl(u"https://analytics.example.org/matomo.php"_s);
    QTest::newRow("loopback with port") << u"http://127.0.0.1:8080"_s << QUrl(u"http://127.0.0.1:8080/matomo.php"_s);
    // Blanks are trimmed and the path is replaced, not extended: "/stats/" becomes "/matomo.php".
    QTest::newRow("path replaced") << u" https://example.org/stats/ "_s << QUrl(u"https://example.org/matomo.php"_s);
    QTest::newRow("empty") << QString() << QUrl();
    QTest::newRow("blank") << u"   "_s << QUrl();
    QTest::newRow("no host") << u"https://"_s << QUrl();
}

void TelemetryTest::trackingAddress()
{
    QFETCH(QString, endpoint);
    QFETCH(QUrl, expected);
    const QUrl url = TelemetryService(*m_defaults, endpoint).trackingUrl();
    // The URLs themselves are compared only when valid, since two invalid ones may differ in what
    // they keep of the input.
    QCOMPARE(url.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(url, expected);
}

QTEST_GUILESS_MAIN(TelemetryTest)
#include "tst_telemetry.moc"
