// Everything the client sends and the fake answers must exist in the published API.
#include "app/appstoreconnect/ASCLookup.h"
#include "app/appstoreconnect/ASCStoreTextOperations.h"
#include "app/appstoreconnect/ASCTransport.h"
#include "core/support/Files.h"
#include "tests/fakes/AscApiReference.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace tsn;
using namespace tsn::test;

// The reference is loaded once and shared by the tests. clientRequestsExist and
// fixtureDocumentsExist pass when it reports no problem; the tests of unknown names feed it wrong
// names and demand a report, since a checker that finds nothing would let the first two pass as
// well.
class ApiReferenceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void clientRequestsExist_data();
    void clientRequestsExist();
    void fixtureDocumentsExist();
    void unknownNamesAreCaught_data();
    void unknownNamesAreCaught();
    void unknownDocumentNamesAreCaught();

private:
    // Set by initTestCase and then used without a null check. That holds because a skip in
    // initTestCase keeps Qt Test from running the test functions.
    const AscApiReference *m_reference = nullptr;
};

void ApiReferenceTest::initTestCase()
{
    m_reference = AscApiReference::shared();
    if (!m_reference)
        QSKIP("the API reference document is not beside the checkout");
}

// One row per request the client makes: method, path (a template or an example), the
// query the client builds and the body it sends.
void ApiReferenceTest::clientRequestsExist_data()
{
    // QFETCH finds a column by name and type, so both must match clientRequestsExist. A plain
    // literal streams in as QString, which suits the path; method and body are wrapped in
    // QByteArray to fit their columns.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ASCTransport::QueryItems>("query");
    QTest::addColumn<QByteArray>("body");

    // The query comes from the client's own builder, so a parameter changed there is checked here
    // without touching the row. std::nullopt asks for no particular platform.
    QTest::newRow("apps, all platforms")
        << QByteArray("GET") << "/v1/apps"
        << ASCLookup::appsQuery("com.example.app", std::nullopt) << QByteArray();
    QTest::newRow("apps, iOS") << QByteArray("GET") << "/v1/apps"
                               << ASCLookup::appsQuery("com.example.app", AppPlatform::IOS)
                               << QByteArray();
    QTest::newRow("apps, macOS") << QByteArray("GET") << "/v1/apps"
                                 << ASCLookup::appsQuery("com.example.app", AppPlatform::MacOS)
                                 << QByteArray();

    // App status and version creation.
    QTest::newRow("build of a version")
        << QByteArray("GET") << "/v1/appStoreVersions/3e8d7c6b-5a49-4382-9170-a1b2c3d4e5f6/build"
        << ASCTransport::QueryItems{{"fields[builds]", "version"}} << QByteArray();
    // A row per platform checks each value platformValue() sends, because an enumerated value
    // unknown to the reference counts as a problem too.
    for (const AppPlatform platform : allCases<AppPlatform>()) {
        QTest::addRow("create a version, %s", qPrintable(rawValue(platform)))
            << QByteArray("POST") << "/v1/appStoreVersions" << ASCTransport::QueryItems()
            << QByteArray("{\"data\":{\"type\":\"appStoreVersions\",\"attributes\":{\"platform\":\"")
                   + ASCLookup::platformValue(platform).toLatin1()
                   + "\",\"versionString\":\"1.4\"},\"relationships\":{\"app\":{\"data\":"
                     "{\"type\":\"apps\",\"id\":\"6450012345\"}}}}}";
    }
    // Screenshot and store-text transfer.
    const ASCTransport::QueryItems page50{{"limit", "50"}};
    // Wraps a resource in the top-level data member, so body({{"type", "apps"}}) gives
    // {"data":{"type":"apps"}}.
    const auto body = [](const QJsonObject &data) {
        return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
    };
    // A relationship nests a second data member that names its target:
    // related("appScreenshotSets", "s1") gives {"data":{"id":"s1","type":"appScreenshotSets"}}.
    const auto related = [](const QString &type, const QString &id) {
        return QJsonObject{{"data", QJsonObject{{"type", type}, {"id", id}}}};
    };
    // Every attribute of a text mapping, as an upload of all fields sends it.
    const auto textUpdate = [&](const QString &type, const ASCStoreTextOperations::TextMapping &mapping) {
        // attributes() takes texts by field key and the mapping that gives their attribute names.
        // Filling in each key of the mapping puts a newly mapped attribute under the check as
        // well.
        QMap<QString, QString> texts;
        for (const auto &[key, attribute] : mapping)
            texts.insert(key, "x");
        return body({{"type", type}, {"id", "l1"}, {"attributes", ASCStoreTextOperations::attributes(texts, mapping)}});
    };
    QTest::newRow("version localizations")
        << QByteArray("GET") << "/v1/appStoreVersions/v1/appStoreVersionLocalizations" << page50 << QByteArray();
    QTest::newRow("screenshot sets")
        << QByteArray("GET") << "/v1/appStoreVersionLocalizations/l1/appScreenshotSets" << page50 << QByteArray();
    QTest::newRow("screenshots of a set")
        << QByteArray("GET") << "/v1/appScreenshotSets/s1/appScreenshots" << page50 << QByteArray();
    QTest::newRow("set creation")
        << QByteArray("POST") << "/v1/appScreenshotSets" << ASCTransport::QueryItems()
        << body({{"type", "appScreenshotSets"},
                 {"attributes", QJsonObject{{"screenshotDisplayType", "APP_IPHONE_67"}}},
                 {"relationships", QJsonObject{{"appStoreVersionLocalization",
                                                related("appStoreVersionLocalizations", "l1")}}}});
    // The reservation announces size and name of the file and ties it to set s1; the commit row
    // below sends the checksum.
    QTest::newRow("reservation")
        << QByteArray("POST") << "/v1/appScreenshots" << ASCTransport::QueryItems()
        << body({{"type", "appScreenshots"},
                 {"attributes", QJsonObject{{"fileSize", 1234}, {"fileName", "01.png"}}},
                 {"relationships", QJsonObject{{"appScreenshotSet", related("appScreenshotSets", "s1")}}}});
    QTest::newRow("commit")
        << QByteArray("PATCH") << "/v1/appScreenshots/a1" << ASCTransport::QueryItems()
        << body({{"type", "appScreenshots"}, {"id", "a1"},
                 {"attributes", QJsonObject{{"uploaded", true},
                                            {"sourceFileChecksum", "0cc175b9c0f1b6a831c399e269772661"}}}});
    QTest::newRow("screenshot deletion")
        << QByteArray("DELETE") << "/v1/appScreenshots/a1" << ASCTransport::QueryItems() << QByteArray();
    QTest::newRow("version texts")
        << QByteArray("PATCH") << "/v1/appStoreVersionLocalizations/l1" << ASCTransport::QueryItems()
        << textUpdate("appStoreVersionLocalizations", ASCStoreTextOperations::versionTextMapping());
    QTest::newRow("app infos")
        << QByteArray("GET") << "/v1/apps/a1/appInfos" << ASCTransport::QueryItems{{"limit", "10"}} << QByteArray();
    QTest::newRow("app-info localizations")
        << QByteArray("GET") << "/v1/appInfos/i1/appInfoLocalizations" << page50 << QByteArray();
    QTest::newRow("app-info texts")
        << QByteArray("PATCH") << "/v1/appInfoLocalizations/l1" << ASCTransport::QueryItems()
        << textUpdate("appInfoLocalizations", ASCStoreTextOperations::appInfoTextMapping());
}

void ApiReferenceTest::clientRequestsExist()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(ASCTransport::QueryItems, query);
    QFETCH(QByteArray, body);
    // One row may break several names; they come back together, and joining them shows the full
    // list in a single failure.
    const QStringList problems = m_reference->requestProblems(method, path, query, body);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void ApiReferenceTest::fixtureDocumentsExist()
{
    // Subdirectories are included, so any *.json placed below asc must parse and use known names.
    // A deliberately broken document would fail here.
    QDirIterator files(testFixtures() + "/asc", {"*.json"}, QDir::Files,
                       QDirIterator::Subdirectories);
    // Counts the documents because a missing or empty directory would skip the loop and otherwise
    // pass.
    int checked = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*readFile(path), &error);
        // A failed parse yields a document whose object() is empty, so the error is checked before
        // the content.
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(path));
        const QStringList problems = m_reference->documentProblems(document.object());
        QVERIFY2(problems.isEmpty(), qPrintable(path + ": " + problems.join(u'\n')));
        ++checked;
    }
    QVERIFY(checked > 0);
}

void ApiReferenceTest::unknownNamesAreCaught_data()
{
    // Each row is built to yield a single problem, as unknownNamesAreCaught expects exactly one.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ASCTransport::QueryItems>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("problem");

    QTest::newRow("path") << QByteArray("GET") << "/v1/appz" << ASCTransport::QueryItems() << QByteArray()
                          << "no such operation";
    // The path fits an operation on one app; it is the verb that has no match.
    QTest::newRow("method") << QByteArray("PUT") << "/v1/apps/1" << ASCTransport::QueryItems()
                            << QByteArray() << "no such operation";
    QTest::newRow("query parameter")
        << QByteArray("GET") << "/v1/apps" << ASCTransport::QueryItems{{"filter[bundleID]", "x"}}
        << QByteArray() << "unknown query parameter filter[bundleID]";
    // The parameter name is known, so the complaint must come from the value.
    QTest::newRow("enumerated value")
        << QByteArray("GET") << "/v1/apps"
        << ASCTransport::QueryItems{{"filter[appStoreVersions.platform]", "ANDROID"}} << QByteArray()
        << "does not allow ANDROID";
    QTest::newRow("limit above the maximum")
        << QByteArray("GET") << "/v1/apps" << ASCTransport::QueryItems{{"limit[appStoreVersions]", "500"}}
        << QByteArray() << "out of range";
    // uploaded is a known attribute (the commit row above sends it), so checksum alone has to be
    // reported.
    QTest::newRow("body attribute")
        << QByteArray("PATCH") << "/v1/appScreenshots/s1" << ASCTransport::QueryItems()
        << QByteArray("{\"data\":{\"type\":\"appScreenshots\",\"id\":\"s1\","
                      "\"attributes\":{\"uploaded\":true,\"checksum\":\"x\"}}}")
        << "appScreenshots has no attribute checksum";
    // Attributes and relationships are left out, yet the unknown type is the one problem expected.
    QTest::newRow("body type")
        << QByteArray("POST") << "/v1/appScreenshots" << ASCTransport::QueryItems()
        << QByteArray("{\"data\":{\"type\":\"screenshots\"}}") << "unknown resource type screenshots";
}

void ApiReferenceTest::unknownNamesAreCaught()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(ASCTransport::QueryItems, query);
    QFETCH(QByteArray, body);
    QFETCH(QString, problem);
    const QStringList problems = m_reference->requestProblems(method, path, query, body);
    // The size check comes first: on an empty list QCOMPARE returns before first() is reached. It
    // also rejects extra reports, while contains() leaves the rest of the wording open.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
}

void ApiReferenceTest::unknownDocumentNamesAreCaught()
{
    // One wrong attribute in data and one wrong type in included show that both places are
    // searched; the expected list fixes their order and prefixes.
    const QJsonObject document{
        {"data", QJsonObject{{"type", "apps"}, {"id", "1"}, {"attributes", QJsonObject{{"title", "x"}}}}},
        {"included", QJsonArray{QJsonObject{{"type", "versions"}, {"id", "2"}}}}};
    QCOMPARE(m_reference->documentProblems(document),
             QStringList({"data: apps has no attribute title", "included: unknown resource type versions"}));
}

// The test class is declared in this source file, so its moc output is included at the end. The
// guiless main needs no display.
QTEST_GUILESS_MAIN(ApiReferenceTest)
#include "tst_apireference.moc"
