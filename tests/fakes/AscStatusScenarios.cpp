/*
 * Sets up routes on a fake server for one app's status and version creation. Status scenarios
 * install the build route together with an apps route; creation scenarios add only the POST route
 * and so need a status scenario beside them. Fixtures are read when a scenario is added, and the
 * handlers keep copies, so no state is held here and one request does not influence the next.
 */
#include "tests/fakes/AscStatusScenarios.h"

#include "tests/fakes/FakeAscServer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tsn::test::AscStatusScenarios {

namespace {

QJsonObject fixtureObject(const QString &name)
{
    return QJsonDocument::fromJson(FakeAscResponse::fixture(QStringLiteral("asc/") + name).body)
        .object();
}

void builds(FakeAscServer &server)
{
    // Read once here and captured by value, because the handler runs after this function has
    // returned.
    const FakeAscResponse live = FakeAscResponse::fixture(QStringLiteral("asc/build-live.json"));
    const FakeAscResponse pending =
        FakeAscResponse::fixture(QStringLiteral("asc/build-pending.json"));
    server.on("GET", QStringLiteral("/v1/appStoreVersions/{id}/build"),
              [live, pending](const FakeAscRequest &request) {
                  // The path starts with a slash, so section 0 is empty: in
                  // "/v1/appStoreVersions/ID/build", section 1 is "v1", 2 is "appStoreVersions"
                  // and 3 is the identifier.
                  const QString id = request.path.section(u'/', 3, 3);
                  if (id == liveVersionID)
                      return live;
                  if (id == pendingVersionID)
                      return pending;
                  // Null data is how a version without a build is answered.
                  return FakeAscResponse::json({{QStringLiteral("data"), QJsonValue::Null}});
              });
}

// Brings the build route along, so that a status scenario is complete on its own and also replaces
// the build answers of an earlier one.
void apps(FakeAscServer &server, const QString &fixture)
{
    builds(server);
    server.respond("GET", QStringLiteral("/v1/apps"),
                   FakeAscResponse::fixture(QStringLiteral("asc/") + fixture));
}

} // namespace

QStringList pendingStates()
{
    return {QStringLiteral("PREPARE_FOR_SUBMISSION"),  QStringLiteral("DEVELOPER_REJECTED"),
            QStringLiteral("REJECTED"),                QStringLiteral("METADATA_REJECTED"),
            QStringLiteral("INVALID_BINARY"),          QStringLiteral("WAITING_FOR_REVIEW"),
            QStringLiteral("IN_REVIEW"),               QStringLiteral("PENDING_DEVELOPER_RELEASE"),
            QStringLiteral("PENDING_APPLE_RELEASE"),   QStringLiteral("PROCESSING_FOR_APP_STORE")};
}

void liveOnly(FakeAscServer &server)
{
    apps(server, QStringLiteral("apps-live-only.json"));
}

// `state` is written into the answer as given; it is not compared with pendingStates().
void liveAndPending(FakeAscServer &server, const QString &state)
{
    builds(server);
    QJsonObject document = fixtureObject(QStringLiteral("apps-prepared-and-live.json"));
    QJsonArray included = document.value(QLatin1String("included")).toArray();
    for (qsizetype i = 0; i < included.size(); ++i) {
        QJsonObject version = included[i].toObject();
        // The version is found by its identifier, not its position, so the live version keeps its
        // own state even if the fixture's order changes.
        if (version.value(QLatin1String("id")).toString() != pendingVersionID)
            continue;
        QJsonObject attributes = version.value(QLatin1String("attributes")).toObject();
        attributes.insert(QStringLiteral("appStoreState"), state);
        version.insert(QStringLiteral("attributes"), attributes);
        // The entry was a copy, so it has to be stored back in the array, and the array in the
        // document below.
        included[i] = version;
    }
    document.insert(QStringLiteral("included"), included);
    server.respond("GET", QStringLiteral("/v1/apps"), FakeAscResponse::json(document));
}

void noVersion(FakeAscServer &server)
{
    apps(server, QStringLiteral("apps-no-version.json"));
}

void appNotFound(FakeAscServer &server)
{
    apps(server, QStringLiteral("apps-not-found.json"));
}

// The answer is the fixture with parts of the request copied in. Its identifier stays the same, so
// two creations give two answers with one "id".
void versionCreated(FakeAscServer &server)
{
    const QJsonObject answer = fixtureObject(QStringLiteral("version-created.json"));
    server.on("POST", QStringLiteral("/v1/appStoreVersions"),
              [answer](const FakeAscRequest &request) {
                  const QJsonObject asked = QJsonDocument::fromJson(request.body)
                                                .object()
                                                .value(QLatin1String("data"))
                                                .toObject()
                                                .value(QLatin1String("attributes"))
                                                .toObject();
                  // Works on a copy, so that what one request asked for does not show up in the
                  // answer to the next.
                  QJsonObject document = answer;
                  QJsonObject data = document.value(QLatin1String("data")).toObject();
                  QJsonObject attributes = data.value(QLatin1String("attributes")).toObject();
                  // Just these two attributes follow the request; the rest, such as the state,
                  // come from the fixture. If the request lacks one, its value is undefined, and
                  // inserting that removes the key from the answer.
                  for (const QLatin1String key :
                       {QLatin1String("platform"), QLatin1String("versionString")})
                      attributes.insert(key, asked.value(key));
                  data.insert(QStringLiteral("attributes"), attributes);
                  document.insert(QStringLiteral("data"), data);
                  return FakeAscResponse::json(document, 201);
              });
}

void versionConflict(FakeAscServer &server)
{
    // The request body is not looked at: every creation is refused, whichever version it asks for.
    server.respond("POST", QStringLiteral("/v1/appStoreVersions"),
                   FakeAscResponse::fixture(QStringLiteral("asc/version-conflict.json"), 409));
}

// The status is 201, as in versionCreated(), so a client can notice the difference only by looking
// for the "id" in the body.
void versionCreatedWithoutID(FakeAscServer &server)
{
    server.respond("POST", QStringLiteral("/v1/appStoreVersions"),
                   FakeAscResponse::fixture(QStringLiteral("asc/version-created-without-id.json"),
                                            201));
}

} // namespace tsn::test::AscStatusScenarios
