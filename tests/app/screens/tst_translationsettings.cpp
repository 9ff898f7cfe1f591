// The settings card "Marketing-Bilder": what shows while the other model is on or off,
// the availability check against a loopback model server and the stub agent tools (the
// newest check alone stores its result), and the search of local servers, which writes
// only while nothing was changed meanwhile and always checks again.
#include "app/kit/Colors.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Switch.h"
#include "app/model/SettingsStore.h"
#include "app/screens/TranslationSettingsView.h"
#include "core/UserDefaults.h"
#include "tests/fakes/FakeModelServer.h"
#include "tests/support/AgentStubs.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace tsn;
using namespace tsn::test;
using namespace std::chrono_literals;

namespace {

// A loopback address where nothing listens.
QString closedBaseUrl()
{
    // Port 0 makes the system pick a free port. The port is read while the server still listens,
    // and the server closes when the function returns, so the address then points at a port that
    // was just given up.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on 127.0.0.1");
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(server.serverPort());
}

const QString local = QStringLiteral("local");

} // namespace

// QtTest runs init and cleanup around every data row as well as every plain test, so each row
// starts with an empty in-memory store and no view. Only the stub tools live for the whole run.
class TranslationSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void statusTexts_data();
    void statusTexts();
    void languageLabels();
    void switchedOffShowsNothingAndChecksNothing();
    void localServerAvailability_data();
    void localServerAvailability();
    void agentAvailability_data();
    void agentAvailability();
    void shellWithoutAnswerSaysSo();
    void typingKeepsOnlyTheLastCheck();
    void providerChangeDropsTheRunningCheck();
    void unknownProviderReadsClaudeCode();
    void searchEntersTheFirstServerThatAnswers();
    void searchAfterAnEditChangesNoSetting_data();
    void searchAfterAnEditChangesNoSetting();
    void searchOutlivesThePage();

private:
    // The returned pointer belongs to m_view. It holds until the next call of make or until m_view
    // is reset.
    TranslationSettingsView *make(const QStringList &candidates = {}, const AgentTranslator::Config &agent = {});
    // Turns the other model on with `agent` (and `url` for the local server).
    void choose(const QString &agent, const QString &url = {});

    // The order of these members matters: the store is built on the defaults and the view on the
    // store. Destruction runs backwards, so the view goes first.
    std::unique_ptr<AgentStubs> m_stubs;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<TranslationSettingsView> m_view;
};

void TranslationSettingsTest::initTestCase()
{
    m_stubs = std::make_unique<AgentStubs>();
    // When a check in initTestCase fails, QtTest runs none of the test functions, so no test has
    // to ask again whether the stubs are there.
    QVERIFY(m_stubs->isValid());
}

void TranslationSettingsTest::init()
{
    // The "missing" rows of agentAvailability take the stubs away and m_stubs outlives them, so
    // each row has to put them back.
    m_stubs->withStubs();
    m_defaults = UserDefaults::inMemory();
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
}

void TranslationSettingsTest::cleanup()
{
    // Users go before what they use: first the view, then the store it was given, then the
    // defaults under the store.
    m_view.reset();
    m_settings.reset();
    m_defaults.reset();
}

TranslationSettingsView *TranslationSettingsTest::make(const QStringList &candidates, const AgentTranslator::Config &agent)
{
    TranslationProbes probes;
    probes.serverCandidates = candidates;
    probes.agent = agent;
    // The new view is built before the assignment deletes the old one, so with a second make in
    // one test both exist for a moment on the same store.
    m_view = std::make_unique<TranslationSettingsView>(*m_settings, probes);
    m_view->resize(460, m_view->sizeHint().height());
    // isVisible() is true only when all parents are shown too, so the visibility checks on the
    // inner blocks need a shown page.
    m_view->show();
    return m_view.get();
}

void TranslationSettingsTest::choose(const QString &agent, const QString &url)
{
    // An empty url leaves the stored address alone, which is what the tests for the command line
    // tools use.
    if (!url.isEmpty())
        m_settings->setTranslationLocalURL(url);
    m_settings->setTranslationAgent(agent);
    // The switch goes on last, so whatever reacts to it finds the address and the provider already
    // in place.
    m_settings->setTranslationUseAgent(true);
}

void TranslationSettingsTest::statusTexts_data()
{
    QTest::addColumn<QString>("agent");
    // Three states: no value means the check is still running, true means available, false means
    // not available.
    QTest::addColumn<std::optional<bool>>("available");
    QTest::addColumn<QString>("text");
    QTest::newRow("claude, checking") << "claude" << std::optional<bool>() << "Claude Code wird geprüft…";
    QTest::newRow("codex, available") << "codex" << std::optional<bool>(true) << "Codex verfügbar";
    QTest::newRow("codex, missing") << "codex" << std::optional<bool>(false)
                                    << "Codex nicht gefunden. CLI installieren und einmal im Terminal anmelden.";
    QTest::newRow("local, unreachable")
        << "local" << std::optional<bool>(false)
        << "Lokales Modell nicht erreichbar. Läuft der Server, und stimmt die URL (inkl. /v1)?";
    // Provider names are compared with their case: "Local" is not "local" and falls back to the
    // wording for Claude Code.
    QTest::newRow("unknown: Claude Code") << "Local" << std::optional<bool>(false)
                                          << "Claude Code nicht gefunden. CLI installieren und einmal im Terminal anmelden.";
}

void TranslationSettingsTest::statusTexts()
{
    QFETCH(QString, agent);
    QFETCH(std::optional<bool>, available);
    QFETCH(QString, text);
    QCOMPARE(TranslationSettingsView::agentStatusText(agent, available), text);
}

void TranslationSettingsTest::languageLabels()
{
    const QString german = TranslationSettingsView::languageLabel(QStringLiteral("de-DE"));
    // The language's own name is left open. The label has to end in the code in brackets and must
    // not begin with the code, which would mean that no name was found.
    QVERIFY2(german.endsWith(QStringLiteral(" (de-DE)")) && !german.startsWith(QStringLiteral("de-DE")),
             qPrintable(german));
    // A code without a known name stands in for the name, so it appears twice.
    QCOMPARE(TranslationSettingsView::languageLabel(QStringLiteral("qx-ZZ")), QStringLiteral("qx-ZZ (qx-ZZ)"));

    // The picker offers the 39 store languages and writes the one picked.
    QComboBox *picker = make()->masterLanguagePicker();
    QCOMPARE(picker->count(), 39);
    QCOMPARE(picker->currentData().toString(), QStringLiteral("de-DE"));
    const int french = picker->findData(QStringLiteral("fr-FR"));
    picker->setCurrentIndex(french);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test sends the signal itself.
    Q_EMIT picker->activated(french);
    QCOMPARE(m_defaults->value(SettingsStore::masterLanguageKey), QJsonValue(QStringLiteral("fr-FR")));
}

void TranslationSettingsTest::switchedOffShowsNothingAndChecksNothing()
{
    FakeModelServer server;
    server.setModels({QStringLiteral("qwen")});
    // Provider and address are set directly instead of through choose(), which would also turn the
    // switch on.
    m_settings->setTranslationAgent(local);
    m_settings->setTranslationLocalURL(server.baseUrl());
    TranslationSettingsView *view = make();
    QVERIFY(!view->agentBlock()->isVisible());
    // A stray check needs a running event loop to reach the server. These 200 ms give it the time,
    // so the empty request list means something.
    QTest::qWait(200);
    QVERIFY(server.requests().isEmpty());
    // This asks for "no result yet", not for the result false: an optional that holds false would
    // fail here.
    QVERIFY(!view->agentAvailable());

    // The switch writes its key, shows the rows and starts the check.
    QTest::mouseClick(view->useAgentRow()->toggle(), Qt::LeftButton);
    QCOMPARE(m_defaults->value(SettingsStore::useAgentKey), QJsonValue(true));
    QVERIFY(view->agentBlock()->isVisible());
    QVERIFY(view->localBlock()->isVisible());
    // Read right after the click, without waiting, so that the state between the start of the
    // check and its answer is seen.
    QCOMPARE(view->statusLabel()->text(), QStringLiteral("Lokales Modell wird geprüft…"));
    QVERIFY(!view->checkButton()->isEnabled());
    QTRY_COMPARE(view->agentAvailable(), std::optional<bool>(true));
    QCOMPARE(view->statusLabel()->text(), QStringLiteral("Lokales Modell verfügbar"));
    QVERIFY(view->checkButton()->isEnabled());
    // The model name is written at every keystroke and starts no check.
    QTest::keyClicks(view->modelField(), QStringLiteral("qw"));
    QCOMPARE(m_defaults->value(SettingsStore::localModelKey), QJsonValue(QStringLiteral("qw")));
    // A new check would have cleared the result first, as the click on "Prüfen" does in
    // agentAvailability. A value that is still there shows that none began.
    QCOMPARE(view->agentAvailable(), std::optional<bool>(true));

    // Off again: the rows go, the last result stays until the next check.
    QTest::mouseClick(view->useAgentRow()->toggle(), Qt::LeftButton);
    QVERIFY(!view->agentBlock()->isVisible());
    QCOMPARE(view->agentAvailable(), std::optional<bool>(true));
    // The count is taken after the switch went off, so a request sent by recheck() would make the
    // two numbers differ.
    const qsizetype requests = server.requests().size();
    view->recheck();
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), requests);
}

void TranslationSettingsTest::localServerAvailability_data()
{
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<std::optional<FakeHttpResponse>>("response");
    QTest::addColumn<int>("latency");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("available");
    const std::optional<FakeHttpResponse> none;
    // The empty id in front shows that one usable id anywhere in the list is enough.
    QTest::newRow("200 with an id") << QStringList{QString(), QStringLiteral("qwen")} << none << 0 << false << true;
    QTest::newRow("200 without models") << QStringList() << none << 0 << false << false;
    // The body lists a model on purpose: only the status 500 can make this row unavailable.
    QTest::newRow("500") << QStringList() << std::optional<FakeHttpResponse>({500, R"({"data":[{"id":"qwen"}]})"})
                         << 0 << false << false;
    QTest::newRow("garbage") << QStringList() << std::optional<FakeHttpResponse>({200, "<html>kein JSON"}) << 0
                             << false << false;
    // The answer would be a good one but comes after 3500 ms, so only the time limit can turn the
    // result into false.
    QTest::newRow("slower than 3 s") << QStringList{QStringLiteral("qwen")} << none << 3500 << false << false;
    QTest::newRow("closed port") << QStringList() << none << 0 << true << false;
}

void TranslationSettingsTest::localServerAvailability()
{
    QFETCH(QStringList, models);
    QFETCH(std::optional<FakeHttpResponse>, response);
    QFETCH(int, latency);
    QFETCH(bool, closed);
    QFETCH(bool, available);
    FakeModelServer server;
    server.setModels(models);
    server.setModelsResponse(response);
    server.setLatency(std::chrono::milliseconds(latency));
    choose(local, closed ? closedBaseUrl() : server.baseUrl());
    TranslationSettingsView *view = make();
    // The check started by the new page cannot have finished here, because its answer needs the
    // event loop, which first runs in the wait below.
    QCOMPARE(view->agentAvailable(), std::nullopt);
    // Longer than the 5 s that QTRY_VERIFY waits by default, to leave room for the row with the
    // slow server.
    QTRY_VERIFY_WITH_TIMEOUT(view->agentAvailable().has_value(), 6000);
    QCOMPARE(*view->agentAvailable(), available);
    QCOMPARE(view->statusLabel()->text(), TranslationSettingsView::agentStatusText(local, available));
    QCOMPARE(view->statusDot()->colour(), available ? Colors::green() : Colors::orange());
}

void TranslationSettingsTest::agentAvailability_data()
{
    QTest::addColumn<QString>("agent");
    QTest::addColumn<bool>("stubs");
    QTest::newRow("claude on PATH") << "claude" << true;
    QTest::newRow("codex on PATH") << "codex" << true;
    QTest::newRow("claude missing") << "claude" << false;
    QTest::newRow("codex missing") << "codex" << false;
}

void TranslationSettingsTest::agentAvailability()
{
    QFETCH(QString, agent);
    QFETCH(bool, stubs);
    if (stubs)
        m_stubs->withStubs();
    else
        m_stubs->withoutStubs();
    choose(agent);
    TranslationSettingsView *view = make();
    QVERIFY(!view->localBlock()->isVisible());
    // The label is compared with the text for "no value", so the page has to say that it is
    // checking before any result is in.
    QCOMPARE(view->statusLabel()->text(), TranslationSettingsView::agentStatusText(agent, std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(view->agentAvailable().has_value(), 10000);
    QCOMPARE(*view->agentAvailable(), stubs);
    QCOMPARE(view->statusLabel()->text(), TranslationSettingsView::agentStatusText(agent, stubs));

    // "Prüfen" checks again.
    QTest::mouseClick(view->checkButton(), Qt::LeftButton);
    // The token is 1 after one click, so the check that ran when the page was made did not raise
    // it.
    QCOMPARE(view->agentCheckToken(), 1);
    // The old result is dropped as soon as the new check starts. Without this the wait below would
    // pass at once on the first result.
    QCOMPARE(view->agentAvailable(), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(view->agentAvailable().has_value(), 10000);
    QCOMPARE(*view->agentAvailable(), stubs);
}

void TranslationSettingsTest::shellWithoutAnswerSaysSo()
{
    choose(QStringLiteral("claude"));
    AgentTranslator::Config agent;
    agent.shell = LoginShell{stubsDir() + QStringLiteral("/stubborn"), {}};
    // The deadline comes back in the expected message as "300 ms", so the two have to change
    // together.
    agent.availabilityDeadline = 300ms;
    TranslationSettingsView *view = make({}, agent);
    QTRY_VERIFY_WITH_TIMEOUT(view->agentAvailable().has_value(), 10000);
    QCOMPARE(*view->agentAvailable(), false);
    // The result is false, as for a missing tool, but the text differs from agentStatusText: the
    // page has to tell an unanswered search from a tool that was not found.
    QCOMPARE(view->statusLabel()->text(),
             QStringLiteral("Keine Antwort der Login-Shell nach 300 ms: die Suche nach claude wurde abgebrochen."));
    // The message wraps in the card's width.
    m_view->resize(460, m_view->heightForWidth(460));
    TSN_VERIFY_LAYOUT(view);
}

void TranslationSettingsTest::typingKeepsOnlyTheLastCheck()
{
    // The typed address lists a model at once; the address it started from does too, but late.
    FakeHttpServer server([](const FakeHttpRequest &request) {
        const QByteArray models = R"({"data":[{"id":"qwen"}]})";
        FakeHttpResponse response{200, models};
        // The stored address ends in /v1, so the first check asks for /v1/models. Typing "2" leads
        // to /v12/models, and typing "3" after it to /v123/models, which gets the 404.
        if (request.target == "/v1/models")
            response.delay = 800ms;
        else if (request.target != "/v12/models")
            response = {404, {}};
        return response;
    });
    choose(local, server.baseUrl() + QStringLiteral("/v1"));
    TranslationSettingsView *view = make();
    QSignalSpy results(view, &TranslationSettingsView::agentAvailableChanged);
    // Waits until the slow check has reached the server. Typing earlier could replace it before it
    // was sent, and no late answer would be left to test.
    QTRY_COMPARE(server.requests().size(), 1);
    view->urlField()->setFocus();
    // Puts the cursor at the end without selecting, so that the typed digit is appended and
    // replaces nothing.
    view->urlField()->end(false);
    QTest::keyClicks(view->urlField(), QStringLiteral("2"));
    QCOMPARE(m_defaults->value(SettingsStore::localURLKey), QJsonValue(server.baseUrl() + QStringLiteral("/v12")));
    QTRY_COMPARE(view->agentAvailable(), std::optional<bool>(true));
    // Typing "3" too: the address without a server is the last one, and its answer stays.
    QTest::keyClicks(view->urlField(), QStringLiteral("3"));
    QTRY_COMPARE(view->agentAvailable(), std::optional<bool>(false));
    QTest::qWait(1000); // the first address has answered by now
    QCOMPARE(view->agentAvailable(), std::optional<bool>(false));
    // Three requests but two signals: true for /v12 and false for /v123. The answer for /v1, 800
    // ms late, must not add a third.
    QCOMPARE(results.size(), 2);
    QCOMPARE(server.requests().size(), 3);
}

void TranslationSettingsTest::providerChangeDropsTheRunningCheck()
{
    FakeModelServer server;
    server.setLatency(800ms);
    choose(local, server.baseUrl()); // no models: the late answer says "not reachable"
    TranslationSettingsView *view = make();
    // The local check has to be under way before the provider changes, otherwise its late answer
    // would not exist.
    QTRY_COMPARE(server.requests().size(), 1);
    QComboBox *picker = view->agentPicker();
    const int codex = picker->findData(QStringLiteral("codex"));
    picker->setCurrentIndex(codex);
    Q_EMIT picker->activated(codex);
    QCOMPARE(m_defaults->value(SettingsStore::agentKey), QJsonValue(QStringLiteral("codex")));
    QVERIFY(!view->localBlock()->isVisible());
    QCOMPARE(view->statusLabel()->text(), QStringLiteral("Codex wird geprüft…"));
    QTRY_VERIFY_WITH_TIMEOUT(view->agentAvailable().has_value(), 10000);
    // Longer than the server's 800 ms, so the late "false" has arrived by now. The result must
    // still be the true that belongs to Codex.
    QTest::qWait(1000);
    QCOMPARE(view->agentAvailable(), std::optional<bool>(true));
    QCOMPARE(view->statusLabel()->text(), QStringLiteral("Codex verfügbar"));
}

void TranslationSettingsTest::unknownProviderReadsClaudeCode()
{
    choose(QStringLiteral("gemini"));
    TranslationSettingsView *view = make();
    QCOMPARE(view->agentPicker()->currentText(), QStringLiteral("Claude Code"));
    QVERIFY(view->statusLabel()->text().startsWith(QStringLiteral("Claude Code ")));
    QTRY_VERIFY_WITH_TIMEOUT(view->agentAvailable().has_value(), 10000);
    QCOMPARE(view->statusLabel()->text(), QStringLiteral("Claude Code verfügbar"));
    // The fallback is for display only: the page shows Claude Code and checks it, but leaves the
    // unknown value in the store.
    QCOMPARE(m_settings->translationAgent(), QStringLiteral("gemini"));
}

void TranslationSettingsTest::searchEntersTheFirstServerThatAnswers()
{
    FakeModelServer empty; // answers, but lists no model
    FakeModelServer second;
    FakeModelServer third;
    second.setModels({QStringLiteral("llama")});
    third.setModels({QStringLiteral("qwen")});
    // The second server is slower than the third. It still has to win, because the order of the
    // candidates decides and not the speed of the answer.
    second.setLatency(300ms);
    const QString closed = closedBaseUrl();
    choose(local, closed);
    TranslationSettingsView *view = make({closed, empty.baseUrl(), second.baseUrl(), third.baseUrl()});
    // Waits for the first check to fail, so the true at the end can only come from the check that
    // follows the search.
    QTRY_COMPARE(view->agentAvailable(), std::optional<bool>(false));

    QTest::mouseClick(view->searchButton(), Qt::LeftButton);
    QVERIFY(view->isSearchingTranslationServer());
    QCOMPARE(view->searchButton()->text(), QStringLiteral("Sucht …"));
    QVERIFY(!view->searchButton()->isEnabled());
    // The address stays editable during a search; searchAfterAnEditChangesNoSetting covers what
    // such an edit does.
    QVERIFY(view->urlField()->isEnabled());
    QTRY_VERIFY(!view->isSearchingTranslationServer());
    QCOMPARE(view->searchButton()->text(), QStringLiteral("Suchen"));
    QCOMPARE(m_defaults->value(SettingsStore::localURLKey), QJsonValue(second.baseUrl()));
    QCOMPARE(view->urlField()->text(), second.baseUrl());
    // The candidates are asked one after the other: once the second has listed a model, the third
    // gets no request at all.
    QVERIFY(third.requests().isEmpty());
    QCOMPARE(view->agentCheckToken(), 1);
    QTRY_COMPARE(view->agentAvailable(), std::optional<bool>(true));

    // Nothing found: the address stays as it is, and the check runs again.
    view = make({closed});
    QTest::mouseClick(view->searchButton(), Qt::LeftButton);
    QTRY_VERIFY(!view->isSearchingTranslationServer());
    QCOMPARE(m_settings->translationLocalURL(), second.baseUrl());
    // The token belongs to the page and starts anew with it: again 1, although the page before had
    // also searched.
    QCOMPARE(view->agentCheckToken(), 1);
}

void TranslationSettingsTest::searchAfterAnEditChangesNoSetting_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("address edited") << "address";
    QTest::newRow("other provider") << "provider";
    QTest::newRow("switched off") << "off";
}

void TranslationSettingsTest::searchAfterAnEditChangesNoSetting()
{
    QFETCH(QString, edit);
    FakeModelServer server;
    server.setModels({QStringLiteral("qwen")});
    server.setLatency(500ms);
    const QString start = closedBaseUrl();
    choose(local, start);
    TranslationSettingsView *view = make({server.baseUrl()});
    QTest::mouseClick(view->searchButton(), Qt::LeftButton);
    // The stored address is a closed port, so this request can only come from the search. The edit
    // below then falls into the 500 ms before the answer.
    QTRY_COMPARE(server.requests().size(), 1);
    QString url = start;
    if (edit == QLatin1String("address")) {
        view->urlField()->setFocus();
        view->urlField()->end(false);
        QTest::keyClick(view->urlField(), Qt::Key_Backspace);
        // Follows the backspace: the address ending in "/v1" now ends in "/v".
        url.chop(1);
    } else if (edit == QLatin1String("provider")) {
        m_settings->setTranslationAgent(QStringLiteral("codex"));
    } else {
        m_settings->setTranslationUseAgent(false);
    }
    QTRY_VERIFY(!view->isSearchingTranslationServer());
    // The server did list a model, but its address must not be written. The store keeps the start
    // address, or the edited one in the first row.
    QCOMPARE(m_settings->translationLocalURL(), url);
    // The search ends with a new check in each row, even when it wrote nothing and even with the
    // switch off.
    QCOMPARE(view->agentCheckToken(), 1);
    // With the switch off a check asks nobody, so there would be no result to wait for.
    if (edit != QLatin1String("off"))
        QTRY_VERIFY_WITH_TIMEOUT(view->agentAvailable().has_value(), 10000);
}

void TranslationSettingsTest::searchOutlivesThePage()
{
    FakeModelServer server;
    server.setModels({QStringLiteral("qwen")});
    server.setLatency(400ms);
    choose(local, closedBaseUrl());
    make({server.baseUrl()})->searchTranslationServer();
    QTRY_COMPARE(server.requests().size(), 1);
    // The page goes while the server still holds back its answer for 400 ms. The address has to
    // reach the store without the page.
    m_view.reset();
    QTRY_COMPARE(m_settings->translationLocalURL(), server.baseUrl());

    // A page that goes while its tool check runs hears nothing of it afterwards.
    m_settings->setTranslationAgent(QStringLiteral("codex"));
    make();
    m_view.reset();
    // Nothing is compared here. The event loop runs long enough for a late result to be delivered,
    // and a call into the deleted page would show as a crash.
    QTest::qWait(1000);
}

QTEST_MAIN(TranslationSettingsTest)
#include "tst_translationsettings.moc"
