// The saved agent sessions under "agents.resumeSessions.v1", the last conversations
// under "agents.lastConversation.v1" and the table of project activities of the agent
// session store, over in-memory user defaults.
#include "app/agent/AgentConversationStore.h"
#include "app/agent/AgentResumeStore.h"
#include "app/agent/AgentTerminalSessionStore.h"
#include "core/UserDefaults.h"
#include "tests/app/agent/AgentTesting.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tsn;

// QTest keeps table cells as metatypes, so the optional needs a declaration before addColumn and
// QFETCH name it. It stands outside the namespaces because the macro specializes a Qt template at
// global scope.
Q_DECLARE_METATYPE(std::optional<tsn::AgentSessionSnapshot>)

namespace {

const QString key = AgentResumeStore::storageKey;
// The two paths serve as project keys in the stored tables; nothing in these tests creates the
// folders.
const QString atlas = QStringLiteral("/Users/dev/workspace/Atlas");
const QString borealis = QStringLiteral("/Users/dev/workspace/Borealis");

using test::agentSnapshot;

// Text that does not parse, or whose top level is no object, comes back as an empty object rather
// than as an error.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

// Tests a JSON codec and three stores. A test that needs a store makes its own in-memory defaults,
// so nothing carries over between slots. The stores work on those defaults by reference, which is
// why the defaults are declared first and outlive them. A second store built over the same
// defaults plays the next run of the app and shows what was really written.
class AgentStoresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest pairs this slot with the one of the same name without the suffix and runs that one
    // once per row. Renaming one means renaming both.
    void snapshotFromJson_data();
    void snapshotFromJson();
    void snapshotJsonLeavesOutAMissingConversation();
    void storedValue_data();
    void storedValue();
    void setSnapshotsWritesEveryRecordAsCompactText();
    void emptyListRemovesTheProjectAndStillWrites();
    void pendingAndPromptedStayAsLoaded();
    void activitiesFollowTheWorkspaces();
    void storedConversations_data();
    void storedConversations();
    void recordingKeepsTheOtherAgent();
    void onlyConversationIDsAreRecorded();
};

void AgentStoresTest::snapshotFromJson_data()
{
    // Column names and types must match the QFETCH calls in the test, as they are looked up by
    // name at run time.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<AgentSessionSnapshot>>("expected");
    const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const AgentSessionSnapshot codexOne = agentSnapshot(1, ProjectAgent::Codex);
    // Carries an additional key, "extra", that reading has to ignore. The JSON spells out
    // "metadata" and true because agentSnapshot fills in these values when given neither.
    QTest::newRow("complete")
        << QByteArray(R"({"ordinal":2,"agent":"claude","workflow":"metadata","automaticApprovals":true,)"
                      R"("conversationID":"0f8fad5b-d9cb-469f-a165-70867728950e","extra":[1]})")
        << std::optional(agentSnapshot(2, ProjectAgent::Claude, id));
    QTest::newRow("conversation missing")
        << QByteArray(R"({"ordinal":1,"agent":"codex","workflow":"metadata","automaticApprovals":true})")
        << std::optional(codexOne);
    // An explicit null counts as no conversation, just like the absent key in the row before.
    QTest::newRow("conversation null")
        << QByteArray(R"({"ordinal":1,"agent":"codex","workflow":"metadata","automaticApprovals":true,)"
                      R"("conversationID":null})")
        << std::optional(codexOne);
    // The rows from here on spoil one field each and expect no snapshot at all, not one with a
    // default in place of the bad field.
    const std::optional<AgentSessionSnapshot> none;
    QTest::newRow("approvals missing")
        << QByteArray(R"({"ordinal":1,"agent":"claude","workflow":"metadata"})") << none;
    QTest::newRow("unknown agent")
        << QByteArray(R"({"ordinal":1,"agent":"gemini","workflow":"metadata","automaticApprovals":false})") << none;
    // Workflow names are case-sensitive: "metadata" is accepted above, "Metadata" is not.
    QTest::newRow("unknown workflow")
        << QByteArray(R"({"ordinal":1,"agent":"claude","workflow":"Metadata","automaticApprovals":false})") << none;
    // 1.5 must be refused rather than cut down to 1, which would give the session another one's
    // number.
    QTest::newRow("fractional ordinal")
        << QByteArray(R"({"ordinal":1.5,"agent":"claude","workflow":"project","automaticApprovals":false})") << none;
    // No conversion between JSON types: the text "1" is not the number 1, and in the next row the
    // number 1 is not true.
    QTest::newRow("ordinal as text")
        << QByteArray(R"({"ordinal":"1","agent":"claude","workflow":"project","automaticApprovals":false})") << none;
    QTest::newRow("approvals as number")
        << QByteArray(R"({"ordinal":1,"agent":"claude","workflow":"project","automaticApprovals":1})") << none;
    // A conversation may be missing or null, but one that is present with the wrong type rejects
    // the snapshot.
    QTest::newRow("conversation as number")
        << QByteArray(R"({"ordinal":1,"agent":"claude","workflow":"project","automaticApprovals":false,)"
                      R"("conversationID":7})")
        << none;
}

void AgentStoresTest::snapshotFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<AgentSessionSnapshot>, expected);
    const QJsonObject parsed = QJsonDocument::fromJson(json).object();
    // Guards against typing errors in the table: broken JSON would parse to an empty object, read
    // as no snapshot, and let the rejection rows pass for the wrong reason.
    QVERIFY(!parsed.isEmpty());
    QCOMPARE(agentSessionSnapshotFromJson(parsed), expected);
    // Accepted rows also go through toJson and back. Rejected rows have no value to write, so the
    // optional must not be dereferenced for them.
    if (expected)
        QCOMPARE(agentSessionSnapshotFromJson(toJson(*expected)), expected);
}

void AgentStoresTest::snapshotJsonLeavesOutAMissingConversation()
{
    // Compares the whole object, so a "conversationID" written as null would fail here too.
    QCOMPARE(toJson(agentSnapshot(3, ProjectAgent::Codex)),
             object(R"({"ordinal":3,"agent":"codex","workflow":"metadata","automaticApprovals":true})"));
    QCOMPARE(toJson(agentSnapshot(3, ProjectAgent::Claude, QStringLiteral("abc"))).value(QStringLiteral("conversationID")),
             QJsonValue(QStringLiteral("abc")));
}

void AgentStoresTest::storedValue_data()
{
    // A QJsonValue column lets a row hold text, an object or Undefined, the last one meaning that
    // the key is not written at all.
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<int>("projects"); // how many the store loads
    const QString good = QStringLiteral(
        R"({"/p/Atlas":[{"ordinal":1,"agent":"claude","workflow":"screenshots","automaticApprovals":false},)"
        R"({"ordinal":2,"agent":"codex","workflow":"project","automaticApprovals":true}],)"
        R"("/p/Borealis":[{"ordinal":4,"agent":"claude","workflow":"metadata","automaticApprovals":false}]})");
    QTest::newRow("two projects") << QJsonValue(good) << 2;
    QTest::newRow("nothing stored") << QJsonValue(QJsonValue::Undefined) << 0;
    QString spoilt = good;
    // Takes the ordinal from Borealis's session alone. Atlas's two sessions stay valid, yet the
    // expected count is 0 and not 1.
    spoilt.replace(QStringLiteral(R"("ordinal":4,)"), QString());
    QTest::newRow("one bad snapshot spoils all") << QJsonValue(spoilt) << 0;
    QTest::newRow("not JSON") << QJsonValue(QStringLiteral("{\"/p/Atlas\":[")) << 0;
    QTest::newRow("an array") << QJsonValue(QStringLiteral("[]")) << 0;
    QTest::newRow("a project without a list") << QJsonValue(QStringLiteral(R"({"/p/Atlas":{}})")) << 0;
    // The same content as "two projects", but stored as a JSON object. The store expects text that
    // holds JSON, so it loads nothing.
    QTest::newRow("an object, not text") << QJsonValue(QJsonDocument::fromJson(good.toUtf8()).object()) << 0;
}

void AgentStoresTest::storedValue()
{
    QFETCH(QJsonValue, stored);
    QFETCH(int, projects);
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    if (!stored.isUndefined())
        defaults->setValue(key, stored);
    // Built after the defaults are filled, because pending() reports what was there when the store
    // was made.
    const AgentResumeStore store(*defaults);
    QCOMPARE(store.pending().size(), projects);
    QVERIFY(store.records().isEmpty()); // this run has saved nothing yet
    QVERIFY(store.prompted().isEmpty());
    // Whatever could not be read stays until the next write.
    QCOMPARE(defaults->value(key), stored);
    // The other rows load nothing to look into. A failed QCOMPARE leaves the function, so the size
    // check also guards the access to index 1.
    if (projects == 2) {
        const QList<AgentSessionSnapshot> atlasSessions = store.pending().value(QStringLiteral("/p/Atlas"));
        QCOMPARE(atlasSessions.size(), 2);
        QCOMPARE(atlasSessions.at(1).agent, ProjectAgent::Codex);
        QCOMPARE(atlasSessions.at(1).workflow, AgentWorkflow::Project);
    }
}

void AgentStoresTest::setSnapshotsWritesEveryRecordAsCompactText()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    AgentResumeStore store(*defaults);
    // Ordinal 2 stands before 1 on purpose: a store that sorted by ordinal would fail the order
    // check below.
    const QList<AgentSessionSnapshot> sessions{agentSnapshot(2, ProjectAgent::Codex),
                                               agentSnapshot(1, ProjectAgent::Claude, QStringLiteral("c0ffee"))};
    store.setSnapshots(sessions, atlas);
    store.setSnapshots({agentSnapshot(1, ProjectAgent::Claude)}, borealis);

    const QJsonValue stored = defaults->value(key);
    QVERIFY(stored.isString());
    const QString text = stored.toString();
    // Indented JSON would have line breaks and a space after each colon. No value used here
    // contains ": ", so finding it means the format changed.
    QVERIFY2(!text.contains(u'\n') && !text.contains(QStringLiteral(": ")), qPrintable(text));
    QCOMPARE(AgentResumeStore::decode(text), store.records());
    QCOMPARE(store.records().value(atlas), sessions); // in session order, not sorted
    // Three sessions are saved and one has a conversation, so the key may occur once; sessions
    // without one leave it out.
    QCOMPARE(text.count(QStringLiteral("conversationID")), 1);

    // A new run offers what the last one saved.
    AgentResumeStore next(*defaults);
    QCOMPARE(next.pending(), store.records());

    // A run in which no session of these projects ran leaves nothing to offer after it.
    next.save();
    QCOMPARE(AgentResumeStore(*defaults).pending(), AgentResumeStore::Records());
}

void AgentStoresTest::emptyListRemovesTheProjectAndStillWrites()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    AgentResumeStore store(*defaults);
    // There is no entry to remove, and still the write takes place: the key then holds an empty
    // object instead of being absent.
    store.setSnapshots({}, atlas);
    QCOMPARE(defaults->value(key), QJsonValue(QStringLiteral("{}")));

    store.setSnapshots({agentSnapshot(1, ProjectAgent::Claude)}, atlas);
    store.setSnapshots({agentSnapshot(1, ProjectAgent::Codex)}, borealis);
    store.setSnapshots({}, atlas);
    QCOMPARE(store.records().keys(), QStringList{borealis});
    QCOMPARE(AgentResumeStore::decode(defaults->string(key))->keys(), QStringList{borealis});
}

void AgentStoresTest::pendingAndPromptedStayAsLoaded()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    AgentResumeStore::Records saved{{atlas, {agentSnapshot(1, ProjectAgent::Claude)}}};
    defaults->setString(key, AgentResumeStore::encode(saved));
    AgentResumeStore store(*defaults);
    // Both calls change this run's records, one for the very project that is pending. Neither may
    // reach pending(), which is compared with the saved records below.
    store.setSnapshots({}, atlas);
    store.setSnapshots({agentSnapshot(5, ProjectAgent::Codex)}, borealis);
    store.insertPrompted(atlas);
    store.insertPrompted(atlas);
    QCOMPARE(store.pending(), saved);
    QCOMPARE(store.prompted(), QSet<QString>{atlas});
}

void AgentStoresTest::activitiesFollowTheWorkspaces()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    AgentTerminalSessionStore store(*defaults);
    QSignalSpy changed(&store, &AgentTerminalSessionStore::activitiesChanged);
    QVERIFY(!store.activity(atlas));

    AgentProjectActivity running;
    running.active = {ProjectAgent::Claude};
    // Notifications are not filtered by equality: two identical reports give a spy count of 2, and
    // the removal below makes it 3.
    store.onActivityChange(atlas, running);
    store.onActivityChange(atlas, running); // the same again still notifies
    QCOMPARE(changed.size(), 2);
    QCOMPARE(store.activity(atlas), running);
    QVERIFY(!store.activity(borealis));

    // No value removes the project's entry, so activities() ends up empty instead of keeping a key
    // without an activity.
    store.onActivityChange(atlas, std::nullopt);
    QCOMPARE(changed.size(), 3);
    QVERIFY(!store.activity(atlas));
    QVERIFY(store.activities().isEmpty());
}

void AgentStoresTest::storedConversations_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QString>("claude"); // what Atlas's last Claude Code conversation reads as
    const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    QTest::newRow("recorded") << QJsonValue(QStringLiteral(R"({"/p/Atlas":{"claude":"%1"}})").arg(id)) << id;
    QTest::newRow("nothing stored") << QJsonValue(QJsonValue::Undefined) << QString();
    // The id belongs to the other agent and must not be offered as Claude Code's.
    QTest::newRow("only codex") << QJsonValue(QStringLiteral(R"({"/p/Atlas":{"codex":"%1"}})").arg(id)) << QString();
    // Edited by hand: an id that could pass itself off as an option never comes out.
    QTest::newRow("not an id") << QJsonValue(QStringLiteral(R"({"/p/Atlas":{"claude":"--yolo"}})")) << QString();
    // Atlas's own id is good here, but the number under the second project makes the whole table
    // unreadable, so Atlas reads as empty too.
    QTest::newRow("an id that is no text spoils all")
        << QJsonValue(QStringLiteral(R"({"/p/Atlas":{"claude":"%1"},"/p/B":{"claude":7}})").arg(id)) << QString();
    QTest::newRow("not JSON") << QJsonValue(QStringLiteral("{")) << QString();
    QTest::newRow("an object, not text")
        << QJsonValue(QJsonObject{{QStringLiteral("/p/Atlas"), QJsonObject{{QStringLiteral("claude"), id}}}})
        << QString();
}

void AgentStoresTest::storedConversations()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QString, claude);
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    if (!stored.isUndefined())
        defaults->setValue(AgentConversationStore::storageKey, stored);
    const AgentConversationStore store(*defaults);
    const QString project = QStringLiteral("/p/Atlas");
    // The table writes "no conversation" as an empty string, so a missing id is folded into one
    // before comparing.
    QCOMPARE(store.lastConversationID(project, ProjectAgent::Claude).value_or(QString()), claude);
    QVERIFY(!store.lastConversationID(QStringLiteral("/p/Other"), ProjectAgent::Claude));
    // Reading leaves the stored value as it was, including one that could not be understood.
    QCOMPARE(defaults->value(AgentConversationStore::storageKey), stored);
}

void AgentStoresTest::recordingKeepsTheOtherAgent()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    const QString codexID = QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b");
    const QString claudeID = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    defaults->setString(AgentConversationStore::storageKey, QStringLiteral(R"({"%1":{"codex":"%2"}})").arg(atlas, codexID));
    AgentConversationStore store(*defaults);
    // The first call merges into an entry that already has a Codex id, the second creates an entry
    // for a project not seen before.
    store.recordConversationID(claudeID, ProjectAgent::Claude, atlas);
    store.recordConversationID(claudeID, ProjectAgent::Claude, borealis);

    const QString text = defaults->string(AgentConversationStore::storageKey);
    QVERIFY2(!text.contains(u'\n') && !text.contains(QStringLiteral(": ")), qPrintable(text));
    const AgentConversationStore next(*defaults);
    QCOMPARE(next.records(), store.records());
    QCOMPARE(next.lastConversationID(atlas, ProjectAgent::Codex), codexID);
    QCOMPARE(next.lastConversationID(atlas, ProjectAgent::Claude), claudeID);
    QCOMPARE(next.lastConversationID(borealis, ProjectAgent::Claude), claudeID);
    QVERIFY(!next.lastConversationID(borealis, ProjectAgent::Codex));
}

void AgentStoresTest::onlyConversationIDsAreRecorded()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    AgentConversationStore store(*defaults);
    // An option, an empty text and a UUID in braces are all refused. The last is QUuid's default
    // text form, so ids have to be passed without braces.
    for (const QString &id : {QStringLiteral("--permission-mode"), QString(),
                              QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")})
        store.recordConversationID(id, ProjectAgent::Claude, atlas);
    QVERIFY(store.records().isEmpty());
    // A refused id causes no write, unlike an empty session list in the resume store, which writes
    // an empty object.
    QVERIFY(!defaults->contains(AgentConversationStore::storageKey));
}

// The stores need no windows, so the test runs with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(AgentStoresTest)
#include "tst_agentstores.moc"
