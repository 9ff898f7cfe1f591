// The local model client against a loopback model server: which addresses it accepts
// (and that a refused one sends nothing), the model list, the chat request and its
// answer, time-outs, and the search over candidate addresses.
#include "app/marketing/LocalModelTranslator.h"
#include "tests/fakes/FakeModelServer.h"
#include "tests/support/MetaTypes.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

Q_DECLARE_METATYPE(tsn::test::FakeHttpResponse)

using namespace tsn;
using namespace tsn::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

using Answer = std::optional<QString>;

namespace {

// The future's answer once it is finished; the test's event loop runs meanwhile, and so
// do the servers.
Answer await(QFuture<Answer> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        qFatal("the translator never answered");
    return future.resultCount() > 0 ? future.result() : Answer(u"<cancelled>"_s);
}

// A base address where nothing listens.
QString closedAddress()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return u"http://127.0.0.1:%1/v1"_s.arg(port);
}

QByteArray header(const FakeHttpRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

class LocalModelTranslatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endpoint_data();
    void endpoint();
    void modelList_data();
    void modelList();
    void chatRequest();
    void chatAnswer_data();
    void chatAnswer();
    void timeOuts();
    void searchTakesTheFirstServerWithAModel();
    void answersAreBoundedBySizeAndTime_data();
    void answersAreBoundedBySizeAndTime();
    void chatFollowsOnlyRedirectsThatKeepIt_data();
    void chatFollowsOnlyRedirectsThatKeepIt();
};

void LocalModelTranslatorTest::endpoint_data()
{
    // "%1" is the port of a live server: a refused address must not reach it.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("models"); // empty: refused

    QTest::newRow("version path") << u"http://127.0.0.1:%1/v1"_s << u"http://127.0.0.1:%1/v1/models"_s;
    QTest::newRow("trailing slash not doubled") << u"http://127.0.0.1:%1/v1/"_s << u"http://127.0.0.1:%1/v1/models"_s;
    QTest::newRow("blanks and a line break trimmed")
        << u"  \thttp://127.0.0.1:%1/v1\n"_s << u"http://127.0.0.1:%1/v1/models"_s;
    QTest::newRow("no path") << u"http://127.0.0.1:%1"_s << u"http://127.0.0.1:%1/models"_s;
    QTest::newRow("scheme in capitals") << u"HTTP://127.0.0.1:%1/v1"_s << u"http://127.0.0.1:%1/v1/models"_s;
    QTest::newRow("ftp") << u"ftp://127.0.0.1:%1/v1"_s << QString();
    QTest::newRow("user and password") << u"http://user:secret@127.0.0.1:%1/v1"_s << QString();
    QTest::newRow("user only") << u"http://user@127.0.0.1:%1/v1"_s << QString();
    QTest::newRow("query") << u"http://127.0.0.1:%1/v1?key=1"_s << QString();
    QTest::newRow("empty query") << u"http://127.0.0.1:%1/v1?"_s << QString();
    QTest::newRow("fragment") << u"http://127.0.0.1:%1/v1#top"_s << QString();
    QTest::newRow("no host") << u"http:///v1"_s << QString();
    QTest::newRow("no scheme") << u"127.0.0.1:%1/v1"_s << QString();
    QTest::newRow("blank") << u"   "_s << QString();
}

void LocalModelTranslatorTest::endpoint()
{
    QFETCH(QString, base);
    QFETCH(QString, models);
    FakeModelServer server;
    server.setModels({u"qwen"_s});
    server.setReply(u"[\"ok\"]"_s);
    const QString port = QString::number(server.port());
    base.replace(u"%1"_s, port);
    models.replace(u"%1"_s, port);

    const std::optional<QUrl> url = LocalModelTranslator::endpoint(base, u"models"_s);
    QCOMPARE(url ? url->toString() : QString(), models);
    if (url) {
        QCOMPARE(LocalModelTranslator::endpoint(base, u"chat/completions"_s)->toString(),
                 models.replace(u"/models"_s, u"/chat/completions"_s));
    }

    LocalModelTranslator translator;
    QCOMPARE(await(translator.fetchModels(base)), url ? Answer(u"qwen"_s) : Answer());
    QCOMPARE(await(translator.chat(base, u"qwen"_s, u"p"_s)), url ? Answer(u"[\"ok\"]"_s) : Answer());
    QCOMPARE(server.requests().size(), url ? 2 : 0);
}

void LocalModelTranslatorTest::modelList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Answer>("model");

    QTest::newRow("empty id and no id passed over")
        << 200 << QByteArray(R"({"data":[{"id":""},{"object":"model"},{"id":"qwen"},{"id":"llama"}]})")
        << Answer(u"qwen"_s);
    QTest::newRow("id that is no text passed over") << 200 << QByteArray(R"({"data":[{"id":7},{"id":"m"}]})")
                                                  << Answer(u"m"_s);
    QTest::newRow("empty list") << 200 << QByteArray(R"({"object":"list","data":[]})") << Answer();
    QTest::newRow("only empty ids") << 200 << QByteArray(R"({"data":[{"id":""}]})") << Answer();
    QTest::newRow("entry not an object") << 200 << QByteArray(R"({"data":["qwen",{"id":"qwen"}]})") << Answer();
    QTest::newRow("no data member") << 200 << QByteArray(R"({"models":[{"id":"qwen"}]})") << Answer();
    QTest::newRow("array, not an object") << 200 << QByteArray(R"([{"id":"qwen"}])") << Answer();
    QTest::newRow("not JSON") << 200 << QByteArray("<html>qwen</html>") << Answer();
    QTest::newRow("server error with a list") << 500 << QByteArray(R"({"data":[{"id":"qwen"}]})") << Answer();
    QTest::newRow("not found") << 404 << QByteArray(R"({"data":[{"id":"qwen"}]})") << Answer();
}

void LocalModelTranslatorTest::modelList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(Answer, model);
    FakeModelServer server;
    server.setModelsResponse(FakeHttpResponse{status, body});
    LocalModelTranslator translator;
    QCOMPARE(await(translator.fetchModels(server.baseUrl())), model);

    QCOMPARE(server.requests().size(), 1);
    const FakeHttpRequest &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/v1/models"));
    QVERIFY(header(request, "Authorization").isEmpty());
}

void LocalModelTranslatorTest::chatRequest()
{
    FakeModelServer server;
    LocalModelTranslator translator;
    const QString prompt = u"Übersetze \"das\"\nInput (JSON array):\n[\"Plan trips\"]"_s;
    // The fake echoes the input array.
    QCOMPARE(await(translator.chat(server.baseUrl(), u"qwen2.5"_s, prompt)), Answer(u"[\"Plan trips\"]"_s));

    QCOMPARE(server.requests().size(), 1);
    const FakeHttpRequest &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/v1/chat/completions"));
    QCOMPARE(header(request, "Content-Type"), QByteArray("application/json"));
    QVERIFY(header(request, "Authorization").isEmpty());
    QVERIFY(!request.body.contains('\n')); // compact
    const QJsonObject message{{u"role"_s, u"user"_s}, {u"content"_s, prompt}};
    QCOMPARE(server.chatBodies().first(), (QJsonObject{{u"model"_s, u"qwen2.5"_s},
                                                       {u"messages"_s, QJsonArray{message}},
                                                       {u"temperature"_s, 0.2},
                                                       {u"stream"_s, false}}));
}

void LocalModelTranslatorTest::chatAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Answer>("content");

    QTest::newRow("leading line breaks kept") << 200 << FakeModelServer::chatAnswer(u"\n\n[\"Reisen\"] "_s)
                                              << Answer(u"\n\n[\"Reisen\"] "_s);
    QTest::newRow("first of several choices")
        << 200 << QByteArray(R"({"choices":[{"message":{"content":"eins"}},{"message":{"content":"zwei"}}]})")
        << Answer(u"eins"_s);
    QTest::newRow("empty content") << 200 << FakeModelServer::chatAnswer(QString()) << Answer(QString());
    QTest::newRow("first choice without message")
        << 200 << QByteArray(R"({"choices":[{"text":"eins"},{"message":{"content":"zwei"}}]})") << Answer();
    QTest::newRow("content not a text") << 200 << QByteArray(R"({"choices":[{"message":{"content":["eins"]}}]})")
                                        << Answer();
    QTest::newRow("content null") << 200 << QByteArray(R"({"choices":[{"message":{"content":null}}]})") << Answer();
    QTest::newRow("no choices") << 200 << QByteArray(R"({"choices":[]})") << Answer();
    QTest::newRow("not JSON") << 200 << QByteArray("eins") << Answer();
    QTest::newRow("server error") << 500 << FakeModelServer::chatAnswer(u"eins"_s) << Answer();
}

void LocalModelTranslatorTest::chatAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(Answer, content);
    FakeModelServer server;
    server.setChatResponse(FakeHttpResponse{status, body});
    LocalModelTranslator translator;
    QCOMPARE(await(translator.chat(server.baseUrl(), u"m"_s, u"p"_s)), content);
}

void LocalModelTranslatorTest::timeOuts()
{
    FakeModelServer server;
    server.setModels({u"qwen"_s});
    server.setReply(u"[\"ok\"]"_s);
    server.setLatency(300ms);
    LocalModelTranslator patient({5s, 5s});
    QCOMPARE(await(patient.fetchModels(server.baseUrl())), Answer(u"qwen"_s));
    QCOMPARE(await(patient.chat(server.baseUrl(), u"qwen"_s, u"p"_s)), Answer(u"[\"ok\"]"_s));

    // Answers slower than the time-outs are not waited for.
    server.setLatency(8s);
    LocalModelTranslator hasty({500ms, 500ms});
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(await(hasty.fetchModels(server.baseUrl())), Answer());
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    clock.restart();
    QCOMPARE(await(hasty.chat(server.baseUrl(), u"qwen"_s, u"p"_s)), Answer());
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));

    // Nothing listens: the refusal comes at once, not at the time-out.
    LocalModelTranslator translator({8s, 8s});
    clock.restart();
    QCOMPARE(await(translator.fetchModels(closedAddress())), Answer());
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
}

void LocalModelTranslatorTest::searchTakesTheFirstServerWithAModel()
{
    FakeModelServer empty;
    FakeModelServer first;
    first.setModels({u"qwen"_s});
    first.setLatency(100ms);
    FakeModelServer second;
    second.setModels({u"llama"_s});
    LocalModelTranslator translator;

    QCOMPARE(await(translator.detectBaseURL({closedAddress(), empty.baseUrl(), first.baseUrl(), second.baseUrl()})),
             Answer(first.baseUrl()));
    QCOMPARE(empty.requests().size(), 1);
    QCOMPARE(first.requests().size(), 1);
    QCOMPARE(second.requests().size(), 0);

    QCOMPARE(await(translator.detectBaseURL({closedAddress(), empty.baseUrl(), u"ftp://127.0.0.1/v1"_s})), Answer());
    QCOMPARE(await(translator.detectBaseURL({})), Answer());
    QCOMPARE(LocalModelTranslator::candidateBaseURLs(),
             (QStringList{u"http://127.0.0.1:8080/v1"_s, u"http://127.0.0.1:1234/v1"_s, u"http://127.0.0.1:11434/v1"_s}));
}

void LocalModelTranslatorTest::answersAreBoundedBySizeAndTime_data()
{
    QTest::addColumn<bool>("chat"); // else the model list
    QTest::addColumn<FakeHttpResponse>("response");
    QTest::addColumn<int>("deadline"); // in ms
    QTest::addColumn<QString>("message");
    const QString tooLarge = u"Die Antwort ist größer als 64 kB und wurde abgebrochen."_s;
    const QString tooLong = u"Keine vollständige Antwort nach 800 ms: die Anfrage wurde abgebrochen."_s;
    const FakeHttpResponse endless = FakeHttpResponse::endless(QByteArray(16 * 1024, ' '));
    const FakeHttpResponse drip = FakeHttpResponse::endless(" ", 100ms);
    for (const bool chat : {false, true}) {
        const char *kind = chat ? "chat" : "models";
        QTest::addRow("%s, endless", kind) << chat << endless << 20000 << tooLarge;
        QTest::addRow("%s, announced length past the cap", kind)
            << chat << FakeHttpResponse{200, QByteArray(65 * 1024, ' ')} << 20000 << tooLarge;
        QTest::addRow("%s, a byte now and then", kind) << chat << drip << 800 << tooLong;
    }
}

void LocalModelTranslatorTest::answersAreBoundedBySizeAndTime()
{
    QFETCH(bool, chat);
    QFETCH(FakeHttpResponse, response);
    QFETCH(int, deadline);
    QFETCH(QString, message);
    FakeModelServer server;
    server.setModelsResponse(response);
    server.setChatResponse(response);
    const std::chrono::milliseconds whole(deadline);
    LocalModelTranslator translator({30s, 30s, whole, whole, 64 * 1024});
    QSignalSpy failures(&translator, &LocalModelTranslator::requestFailed);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(await(chat ? translator.chat(server.baseUrl(), u"m"_s, u"p"_s) : translator.fetchModels(server.baseUrl())),
             Answer());
    QVERIFY2(clock.elapsed() < 25000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().first().toString(), message);
}

void LocalModelTranslatorTest::chatFollowsOnlyRedirectsThatKeepIt_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<bool>("followed");
    QTest::newRow("307, same origin") << 307 << true << true;
    QTest::newRow("308, same origin") << 308 << true << true;
    QTest::newRow("302, same origin") << 302 << true << false;
    QTest::newRow("303, same origin") << 303 << true << false;
    QTest::newRow("307, other origin") << 307 << false << false;
}

void LocalModelTranslatorTest::chatFollowsOnlyRedirectsThatKeepIt()
{
    QFETCH(int, status);
    QFETCH(bool, sameOrigin);
    QFETCH(bool, followed);
    FakeModelServer elsewhere;
    elsewhere.setReply(u"[\"anderswo\"]"_s);
    QString target;
    FakeHttpServer server([&target, status](const FakeHttpRequest &request) {
        if (request.target == "/v1/chat/completions")
            return FakeHttpResponse::redirect(status, target.toUtf8());
        return FakeHttpResponse{200, FakeModelServer::chatAnswer(u"[\"hier\"]"_s)};
    });
    target = sameOrigin ? server.baseUrl() + u"/v2/chat/completions"_s : elsewhere.baseUrl() + u"/chat/completions"_s;
    LocalModelTranslator translator;
    QSignalSpy failures(&translator, &LocalModelTranslator::requestFailed);

    QCOMPARE(await(translator.chat(server.baseUrl() + u"/v1"_s, u"m"_s, u"Schlagzeilen"_s)),
             followed ? Answer(u"[\"hier\"]"_s) : Answer());
    QVERIFY(elsewhere.requests().isEmpty());
    QCOMPARE(server.requests().size(), followed ? 2 : 1);
    for (const FakeHttpRequest &request : server.requests()) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, server.requests().first().body);
    }
    if (followed) {
        QCOMPARE(failures.size(), 0);
    } else {
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().first().toString(),
                 u"Umleitung einer Schreibanfrage abgelehnt (HTTP %1 nach %2)."_s.arg(status).arg(target));
    }
}

QTEST_GUILESS_MAIN(LocalModelTranslatorTest)
#include "tst_localmodeltranslator.moc"
