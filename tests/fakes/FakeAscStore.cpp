/*
 * Plays the server side of one app: its versions, localized texts, screenshot sets and
 * screenshots, held in memory and linked by ID. The constructor adds routes to the server, and
 * each handler runs under the store's mutex, which the test-side methods lock too. An upload goes
 * through reserve(), which plans the parts, receivePart(), which takes them strictly in order, and
 * commit(), which compares the checksum; after that image() delivers the picture. Breaches of this
 * protocol are answered with an error and kept in the problem list, while planned failures are
 * not.
 */
#include "tests/fakes/FakeAscStore.h"

#include "tests/fakes/FakeAscServer.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QtEndian>
#include <mutex>

namespace tsn::test {

namespace {

// Announced by reserve() for each part and demanded again by receivePart().
const QString contentType = QStringLiteral("image/png");

// One version of the app; its localizations are IDs into Impl::localizations, in the order they
// are listed.
struct Version {
    QString id;
    QString state;
    QString platform;
    QStringList localizations;
};

// Used for the texts of versions and of app infos alike; both kinds live in one map, and only the
// resource type in an answer tells them apart.
struct Localization {
    QString id;
    QJsonObject attributes; // "locale" and the texts
    QStringList sets;
};

// One set per display type; the order of its screenshot IDs is the order in which they are listed.
struct ScreenshotSet {
    QString id;
    QString localizationID;
    QString displayType;
    QStringList screenshots;
};

// The byte range of one upload part, from `offset` up to but not including `offset + length`.
struct Part {
    qint64 offset = 0;
    qint64 length = 0;
};

// A screenshot with the state of its upload. `nextPart` is the index expected next and so also the
// number of parts received; the upload is complete when it equals parts.size(). A screenshot added
// by the test has no parts.
struct StoredShot {
    FakeAscStore::Screenshot screenshot;
    QString setID;
    QList<Part> parts;
    int nextPart = 0;
    QByteArray received; // the file as its parts arrived
};

struct AppInfo {
    QString id;
    QString state;
    QStringList localizations;
};

// Width and height from a PNG's header chunk; nothing for other bytes.
std::optional<std::pair<int, int>> pngSize(const QByteArray &bytes)
{
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk name,
    // then 4 each for width and height.
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        return std::nullopt;
    // PNG stores numbers with the high byte first, so the bytes 00 00 05 0A at offset 16 give a
    // width of 1290.
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    return std::pair{int(qFromBigEndian<quint32>(data + 16)),
                     int(qFromBigEndian<quint32>(data + 20))};
}

// The page size asked for, or 50 when the query has none or its value is not a number.
int limitOf(const FakeAscRequest &request)
{
    bool ok = false;
    const int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
    return ok ? limit : 50;
}

// The path segment at `index` ("/v1/apps/{id}" → index 2 is the id).
QString segment(const FakeAscRequest &request, int index)
{
    // Empty parts are skipped, so the leading slash does not count: "/v1/apps/7/appInfos" has "7"
    // at index 2, and "/upload/shot-3/0" has the ID at index 1. An index past the end gives a null
    // string.
    return request.path.split(u'/', Qt::SkipEmptyParts).value(index);
}

// A body that is not JSON or has no "data" object gives an empty object. Callers need no parse
// check of their own, since their test of the "type" member then fails.
QJsonObject bodyData(const FakeAscRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value(QLatin1String("data")).toObject();
}

// Cuts the page to `limit` but reports the full count as the total: 60 resources with a limit of
// 50 give 50 entries and a total of 60, by which a client can see that something is left out.
FakeAscResponse list(const QJsonArray &resources, int limit)
{
    QJsonArray page;
    for (qsizetype i = 0; i < resources.size() && i < limit; ++i)
        page.append(resources[i]);
    return FakeAscResponse::json(
        QJsonObject{{QStringLiteral("data"), page},
                    {QStringLiteral("meta"),
                     QJsonObject{{QStringLiteral("paging"),
                                  QJsonObject{{QStringLiteral("total"), resources.size()},
                                              {QStringLiteral("limit"), limit}}}}}});
}

FakeAscResponse notFound()
{
    return FakeAscResponse::errors(404, QStringLiteral("NOT_FOUND"),
                                   QStringLiteral("The specified resource does not exist"));
}

FakeAscResponse conflict(const QString &detail)
{
    return FakeAscResponse::errors(409, QStringLiteral("ENTITY_ERROR"), detail);
}

} // namespace

// The store's data and its request handlers. Handlers are entered through route(), which holds the
// mutex for them, so they must not lock it again or call the public methods of the store. The
// server pointer, bundle ID and app ID are set before the first route is added and then only read.
struct FakeAscStore::Impl {
    FakeAscServer *server = nullptr;
    QString bundleID;
    QString appID;

    mutable std::mutex mutex;
    // One counter for all kinds of objects, so an ID is unique across the whole store, not just
    // within its kind.
    int nextID = 0;
    qint64 partSize = 64 * 1024;
    bool keepImages = true;
    // Lets a test change the reservation answer before it is sent.
    std::function<void(QJsonObject &)> reservationEdit;
    int partsUntilFailure = 0; // 0: none planned
    // Counts like partsUntilFailure, but for DELETE requests of screenshots.
    int deletionsUntilFailure = 0;
    // Screenshots that are still listed with their image address although image() answers 404 for
    // them.
    QSet<QString> droppedImages;
    QList<Version> versions;
    QHash<QString, Localization> localizations;
    QHash<QString, ScreenshotSet> sets;
    QHash<QString, StoredShot> shots;
    QList<AppInfo> appInfos;
    QStringList problems;

    QString idSuffix;

    // Gives "loc-1" for the first object if it is a localization, then perhaps "set-2"; with the
    // suffix "x" the next one would be "set-3x".
    QString makeID(const QString &prefix)
    {
        return prefix + u'-' + QString::number(++nextID) + idSuffix;
    }

    // Answers with an error and records why; the caller holds the lock.
    FakeAscResponse refuse(const QString &problem, int status = 409)
    {
        // Recorded even if the client handles the error quietly, so the test can still fail on it.
        problems.append(problem);
        // The 404 answer has a fixed text, so the reason is found only in the problem list. The
        // other answers carry it to the client as well.
        return status == 404 ? notFound()
            : status == 409
            ? conflict(problem)
            : FakeAscResponse::errors(status, QStringLiteral("PARAMETER_ERROR.INVALID"), problem);
    }

    // `appInfo` chooses the resource type only; the attributes are sent as stored.
    QJsonObject localizationResource(const Localization &localization, bool appInfo) const
    {
        return {{QStringLiteral("type"),
                 appInfo ? QStringLiteral("appInfoLocalizations")
                         : QStringLiteral("appStoreVersionLocalizations")},
                {QStringLiteral("id"), localization.id},
                {QStringLiteral("attributes"), localization.attributes}};
    }

    QJsonObject setResource(const ScreenshotSet &set) const
    {
        QJsonObject resource{{QStringLiteral("type"), QStringLiteral("appScreenshotSets")},
                             {QStringLiteral("id"), set.id}};
        // Without a display type the attributes are left out entirely. createSet() refuses an
        // empty type, but addScreenshotSet() takes what the test gives it.
        if (!set.displayType.isEmpty())
            resource.insert(
                QStringLiteral("attributes"),
                QJsonObject{{QStringLiteral("screenshotDisplayType"), set.displayType}});
        return resource;
    }

    // Shows a reserved screenshot as AWAITING_UPLOAD, without checksum or image address; both
    // appear with the commit.
    QJsonObject shotResource(const StoredShot &shot) const
    {
        const Screenshot &screenshot = shot.screenshot;
        QJsonObject attributes{
            {QStringLiteral("fileName"), screenshot.fileName},
            {QStringLiteral("fileSize"), screenshot.fileSize},
            {QStringLiteral("assetDeliveryState"),
             QJsonObject{{QStringLiteral("state"),
                          screenshot.committed ? QStringLiteral("COMPLETE")
                                               : QStringLiteral("AWAITING_UPLOAD")}}}};
        if (screenshot.committed) {
            attributes.insert(QStringLiteral("sourceFileChecksum"), screenshot.checksum);
            // The ID is percent-encoded here and decoded again when the server reads the path, so
            // image() finds the screenshot by its plain ID. The client fills in the placeholders:
            // for a picture of 1290 by 2796 the last segment becomes "1290x2796bb.png", the name
            // image() expects.
            attributes.insert(
                QStringLiteral("imageAsset"),
                QJsonObject{{QStringLiteral("templateUrl"),
                             QString(server->baseUrl() + QStringLiteral("/images/")
                                     + QString::fromLatin1(QUrl::toPercentEncoding(screenshot.id))
                                     + QStringLiteral("/{w}x{h}bb.{f}"))},
                            {QStringLiteral("width"), screenshot.width},
                            {QStringLiteral("height"), screenshot.height}});
        }
        return {{QStringLiteral("type"), QStringLiteral("appScreenshots")},
                {QStringLiteral("id"), screenshot.id},
                {QStringLiteral("attributes"), attributes}};
    }

    FakeAscResponse apps(const FakeAscRequest &request)
    {
        // An unknown bundle ID is an empty result with status 200, not an error, as this is a
        // filter and not a lookup.
        if (request.queryValue(QStringLiteral("filter[bundleId]")) != bundleID)
            return FakeAscResponse::json(QJsonObject{{QStringLiteral("data"), QJsonArray()}});
        const QString platform =
            request.queryValue(QStringLiteral("filter[appStoreVersions.platform]"));
        QJsonArray included;
        QJsonArray related;
        for (const Version &version : versions) {
            // A null string means that no platform filter was sent, so all versions pass.
            if (!platform.isNull() && version.platform != platform)
                continue;
            // Each version appears twice, as JSON:API wants it: a bare reference in the app's
            // relationships, and the full resource under "included".
            related.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("appStoreVersions")},
                                       {QStringLiteral("id"), version.id}});
            included.append(
                QJsonObject{{QStringLiteral("type"), QStringLiteral("appStoreVersions")},
                            {QStringLiteral("id"), version.id},
                            {QStringLiteral("attributes"),
                             QJsonObject{{QStringLiteral("platform"), version.platform},
                                         {QStringLiteral("versionString"), QStringLiteral("1.0")},
                                         {QStringLiteral("appStoreState"), version.state}}}});
        }
        const QJsonObject app{
            {QStringLiteral("type"), QStringLiteral("apps")},
            {QStringLiteral("id"), appID},
            {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("bundleId"), bundleID}}},
            {QStringLiteral("relationships"),
             QJsonObject{{QStringLiteral("appStoreVersions"),
                          QJsonObject{{QStringLiteral("data"), related}}}}}};
        return FakeAscResponse::json(QJsonObject{{QStringLiteral("data"), QJsonArray{app}},
                                                 {QStringLiteral("included"), included}});
    }

    // Keeps the order of the IDs, which is the order in which the test added the localizations.
    FakeAscResponse localizationList(const QStringList &ids, bool appInfo, int limit) const
    {
        QJsonArray resources;
        for (const QString &id : ids)
            resources.append(localizationResource(localizations.value(id), appInfo));
        return list(resources, limit);
    }

    FakeAscResponse versionLocalizations(const FakeAscRequest &request)
    {
        const QString versionID = segment(request, 2);
        for (const Version &version : versions) {
            if (version.id == versionID)
                return localizationList(version.localizations, false, limitOf(request));
        }
        return notFound();
    }

    // Lists the app infos only under the app's own ID; another ID in the path gets a 404.
    FakeAscResponse appInfoList(const FakeAscRequest &request)
    {
        if (segment(request, 2) != appID)
            return notFound();
        QJsonArray resources;
        for (const AppInfo &info : appInfos)
            resources.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("appInfos")},
                                         {QStringLiteral("id"), info.id},
                                         {QStringLiteral("attributes"),
                                          QJsonObject{{QStringLiteral("state"), info.state}}}});
        return list(resources, limitOf(request));
    }

    FakeAscResponse appInfoLocalizations(const FakeAscRequest &request)
    {
        const QString infoID = segment(request, 2);
        for (const AppInfo &info : appInfos) {
            if (info.id == infoID)
                return localizationList(info.localizations, true, limitOf(request));
        }
        return notFound();
    }

    // Changes the texts of a localization for both PATCH routes. `type` is the resource type of
    // the route, and the body must name that type and the ID in the path.
    FakeAscResponse patchLocalization(const FakeAscRequest &request, const QString &type)
    {
        const QString id = segment(request, 2);
        const QJsonObject data = bodyData(request);
        // Must come before the subscript below, which would create an empty localization for an
        // unknown ID. This 404 is not recorded as a problem.
        if (!localizations.contains(id))
            return notFound();
        if (data.value(QLatin1String("type")).toString() != type
            || data.value(QLatin1String("id")).toString() != id)
            return refuse(QStringLiteral("PATCH %1: body names %2 %3")
                              .arg(id, data.value(QLatin1String("type")).toString(),
                                   data.value(QLatin1String("id")).toString()));
        Localization &localization = localizations[id];
        const QJsonObject changes = data.value(QLatin1String("attributes")).toObject();
        // Merges the attributes: those named in the body are replaced and the others stay. Sending
        // only a description leaves "locale" and the remaining texts as they were.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            localization.attributes.insert(it.key(), it.value());
        return FakeAscResponse::json(QJsonObject{
            {QStringLiteral("data"),
             localizationResource(localization, type == QLatin1String("appInfoLocalizations"))}});
    }

    FakeAscResponse setList(const FakeAscRequest &request)
    {
        const auto localization = localizations.constFind(segment(request, 2));
        if (localization == localizations.cend())
            return notFound();
        QJsonArray resources;
        for (const QString &id : localization->sets)
            resources.append(setResource(sets.value(id)));
        return list(resources, limitOf(request));
    }

    // Adds a set after three checks, each with its own status: 422 for a malformed body, 404 for
    // an unknown localization and 409 for a second set of the same display type.
    FakeAscResponse createSet(const FakeAscRequest &request)
    {
        const QJsonObject data = bodyData(request);
        const QString displayType = data.value(QLatin1String("attributes"))
                                        .toObject()
                                        .value(QLatin1String("screenshotDisplayType"))
                                        .toString();
        const QJsonObject related = data.value(QLatin1String("relationships"))
                                        .toObject()
                                        .value(QLatin1String("appStoreVersionLocalization"))
                                        .toObject()
                                        .value(QLatin1String("data"))
                                        .toObject();
        const QString localizationID = related.value(QLatin1String("id")).toString();
        if (data.value(QLatin1String("type")).toString() != QLatin1String("appScreenshotSets")
            || related.value(QLatin1String("type")).toString()
                != QLatin1String("appStoreVersionLocalizations")
            || displayType.isEmpty())
            return refuse(QStringLiteral("set creation: malformed body ")
                              + QString::fromUtf8(request.body),
                          422);
        // Needed before insertSet(), whose subscript would otherwise create the missing
        // localization.
        if (!localizations.contains(localizationID))
            return refuse(QStringLiteral("set creation: no localization ") + localizationID, 404);
        for (const QString &id : localizations.value(localizationID).sets) {
            if (sets.value(id).displayType == displayType)
                return refuse(QStringLiteral("set creation: %1 already has a set of %2")
                                  .arg(localizationID, displayType));
        }
        const ScreenshotSet &set = insertSet(localizationID, displayType);
        return FakeAscResponse::json(QJsonObject{{QStringLiteral("data"), setResource(set)}}, 201);
    }

    // Creates the set and enters it in its localization, without checking for duplicates. The
    // returned reference points into the hash, so it is good only until `sets` changes next;
    // callers use it at once under the lock.
    const ScreenshotSet &insertSet(const QString &localizationID, const QString &displayType)
    {
        const QString id = makeID(QStringLiteral("set"));
        localizations[localizationID].sets.append(id);
        return sets[id] = ScreenshotSet{id, localizationID, displayType, {}};
    }

    FakeAscResponse shotList(const FakeAscRequest &request)
    {
        const auto set = sets.constFind(segment(request, 2));
        if (set == sets.cend())
            return notFound();
        QJsonArray resources;
        // Reserved screenshots are listed too, from the moment of their reservation.
        for (const QString &id : set->screenshots)
            resources.append(shotResource(shots.value(id)));
        return list(resources, limitOf(request));
    }

    // Removes a screenshot from its set and from the store, and answers 204 without a body.
    FakeAscResponse deleteShot(const FakeAscRequest &request)
    {
        const QString id = segment(request, 2);
        // With failDeletion(2) the first request counts down to 1 and passes, the second reaches 0
        // and fails, and later ones are left alone. The failure comes before anything is removed,
        // so the same deletion can be tried again with success.
        if (deletionsUntilFailure > 0 && --deletionsUntilFailure == 0)
            return FakeAscResponse::errors(500, QStringLiteral("UNEXPECTED_ERROR"),
                                           QStringLiteral("An unexpected error occurred."));
        const auto shot = shots.constFind(id);
        if (shot == shots.cend())
            return refuse(QStringLiteral("DELETE of unknown screenshot ") + id, 404);
        // The set is updated first, because its ID is read from the entry that the next line
        // erases.
        sets[shot->setID].screenshots.removeAll(id);
        shots.erase(shot);
        return {204, {}, "application/json", {}};
    }

    // Creates an uncommitted screenshot and answers with the list of uploads the client has to
    // make, one for each part of the file.
    FakeAscResponse reserve(const FakeAscRequest &request)
    {
        const QJsonObject data = bodyData(request);
        const QJsonObject attributes = data.value(QLatin1String("attributes")).toObject();
        const QJsonObject related = data.value(QLatin1String("relationships"))
                                        .toObject()
                                        .value(QLatin1String("appScreenshotSet"))
                                        .toObject()
                                        .value(QLatin1String("data"))
                                        .toObject();
        const QString setID = related.value(QLatin1String("id")).toString();
        const QJsonValue fileSize = attributes.value(QLatin1String("fileSize"));
        const QString fileName = attributes.value(QLatin1String("fileName")).toString();
        // The size must be a JSON number; a string is refused. toInteger() gives 0 for a fraction
        // such as 1.5, so that is refused here as well.
        if (data.value(QLatin1String("type")).toString() != QLatin1String("appScreenshots")
            || related.value(QLatin1String("type")).toString() != QLatin1String("appScreenshotSets")
            || !fileSize.isDouble() || fileSize.toInteger() <= 0 || fileName.isEmpty())
            return refuse(QStringLiteral("reservation: malformed body ")
                              + QString::fromUtf8(request.body),
                          422);
        if (!sets.contains(setID))
            return refuse(QStringLiteral("reservation: no set ") + setID, 404);

        StoredShot shot;
        shot.screenshot.id = makeID(QStringLiteral("shot"));
        shot.screenshot.fileName = fileName;
        shot.screenshot.fileSize = fileSize.toInteger();
        shot.setID = setID;
        // Filled to its full length at once, so that each part can overwrite its own range without
        // moving the others.
        shot.received = QByteArray(shot.screenshot.fileSize, '\0');
        QJsonArray operations;
        // A file of 150000 bytes with the default part size of 65536 gives the ranges (0, 65536),
        // (65536, 65536) and (131072, 18928). The part size is at least 1, so the loop advances.
        for (qint64 offset = 0; offset < shot.screenshot.fileSize; offset += partSize) {
            const qint64 length = std::min(partSize, shot.screenshot.fileSize - offset);
            operations.append(QJsonObject{
                {QStringLiteral("method"), QStringLiteral("PUT")},
                {QStringLiteral("url"),
                 QString(server->baseUrl()
                         + QStringLiteral("/upload/%1/%2")
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(shot.screenshot.id)))
                               .arg(shot.parts.size()))},
                {QStringLiteral("offset"), offset},
                {QStringLiteral("length"), length},
                {QStringLiteral("requestHeaders"),
                 QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Content-Type")},
                                        {QStringLiteral("value"), contentType}}}}});
            // Appended after the address was built, because parts.size() served there as the index
            // of this part, counted from 0.
            shot.parts.append({offset, length});
        }
        sets[setID].screenshots.append(shot.screenshot.id);
        QJsonObject answer = shotResource(shot);
        // The upload operations belong to this answer alone and not to later listings, so they are
        // added here and not in shotResource(). Qt hands out the attributes as a copy, which has
        // to be put back after the change.
        QJsonObject answerAttributes = answer.value(QLatin1String("attributes")).toObject();
        answerAttributes.insert(QStringLiteral("uploadOperations"), operations);
        answer.insert(QStringLiteral("attributes"), answerAttributes);
        shots.insert(shot.screenshot.id, shot);
        // The screenshot is already stored, so the edit changes what the client is told and not
        // what receivePart() expects. It runs under the lock and must not call the store.
        if (reservationEdit)
            reservationEdit(answer);
        return FakeAscResponse::json(QJsonObject{{QStringLiteral("data"), answer}}, 201);
    }

    // Takes one part of a reserved file. A refused part changes neither the buffer nor nextPart,
    // so the client can send the same part again.
    FakeAscResponse receivePart(const FakeAscRequest &request)
    {
        const QString id = segment(request, 1);
        const int part = segment(request, 2).toInt();
        // Counts the part requests of all screenshots together, repeated ones included. The
        // planned failure leaves nextPart as it is and is not a recorded problem.
        if (partsUntilFailure > 0 && --partsUntilFailure == 0)
            return {500, "storage down", "text/plain", {}};
        const auto found = shots.find(id);
        if (found == shots.end())
            return refuse(QStringLiteral("part %1 of unknown screenshot %2").arg(part).arg(id),
                          404);
        StoredShot &shot = *found;
        if (shot.screenshot.committed)
            return refuse(QStringLiteral("part %1 of %2 after its commit").arg(part).arg(id), 400);
        // Parts must come one after the other, so a repeated part is refused like a skipped one.
        // The second condition covers a part past the end: after three of three parts nextPart is
        // 3, and a part 3 would pass the first test but has no range.
        if (part != shot.nextPart || part >= shot.parts.size())
            return refuse(QStringLiteral("part %1 of %2 out of order (expected %3)")
                              .arg(part)
                              .arg(id)
                              .arg(shot.nextPart),
                          400);
        // The client must send the header it was given in the reservation, not leave it out or
        // choose another value.
        if (request.header("Content-Type") != contentType.toLatin1())
            return refuse(
                QStringLiteral("part %1 of %2 without its Content-Type header").arg(part).arg(id),
                400);
        // The bearer token belongs to the API alone; a client that sends it along to the upload
        // address is refused.
        if (request.hasHeader("Authorization"))
            return refuse(QStringLiteral("part %1 of %2 carries the API token").arg(part).arg(id),
                          400);
        const Part &expected = shot.parts[part];
        // An exact match is required, because replace() with a body of another length would shift
        // all bytes after it.
        if (request.body.size() != expected.length)
            return refuse(QStringLiteral("part %1 of %2 has %3 bytes, announced %4")
                              .arg(part)
                              .arg(id)
                              .arg(request.body.size())
                              .arg(expected.length),
                          400);
        shot.received.replace(expected.offset, expected.length, request.body);
        ++shot.nextPart;
        return {200, {}, "text/plain", {}};
    }

    // Completes an upload. The checks run from the outside in: known ID, well-formed body, all
    // parts present, matching checksum. A refusal leaves the screenshot uncommitted.
    FakeAscResponse commit(const FakeAscRequest &request)
    {
        const QString id = segment(request, 2);
        const auto found = shots.find(id);
        if (found == shots.end())
            return refuse(QStringLiteral("commit of unknown screenshot ") + id, 404);
        StoredShot &shot = *found;
        const QJsonObject data = bodyData(request);
        const QJsonObject attributes = data.value(QLatin1String("attributes")).toObject();
        // "uploaded" must be the JSON value true; the string "true" or a missing member makes the
        // body malformed.
        if (data.value(QLatin1String("type")).toString() != QLatin1String("appScreenshots")
            || data.value(QLatin1String("id")).toString() != id
            || attributes.value(QLatin1String("uploaded")) != QJsonValue(true))
            return refuse(QStringLiteral("commit of %1: malformed body %2")
                              .arg(id, QString::fromUtf8(request.body)),
                          422);
        if (shot.nextPart != shot.parts.size())
            return refuse(QStringLiteral("commit of %1 after %2 of %3 parts")
                              .arg(id)
                              .arg(shot.nextPart)
                              .arg(shot.parts.size()));
        const QString checksum = attributes.value(QLatin1String("sourceFileChecksum")).toString();
        // Computed from the assembled parts, so a part with the right length but wrong bytes shows
        // up here. toHex() writes lowercase, and the comparison is exact, so an uppercase checksum
        // is refused.
        const QString actual = QString::fromLatin1(
            QCryptographicHash::hash(shot.received, QCryptographicHash::Md5).toHex());
        if (checksum != actual)
            return refuse(QStringLiteral("commit of %1: checksum %2, the parts give %3")
                              .arg(id, checksum, actual));
        shot.screenshot.committed = true;
        shot.screenshot.checksum = checksum;
        // Bytes that are not a PNG are still accepted; the width and height are then left as they
        // were.
        if (const auto size = pngSize(shot.received)) {
            shot.screenshot.width = size->first;
            shot.screenshot.height = size->second;
        }
        // Without kept images the name, size, checksum and dimensions remain, and image() answers
        // with an empty body.
        shot.screenshot.bytes = keepImages ? shot.received : QByteArray();
        // Frees the assembly buffer, so the picture is not held twice. No part can be written into
        // it any more, since receivePart() refuses committed screenshots.
        shot.received.clear();
        return FakeAscResponse::json(QJsonObject{{QStringLiteral("data"), shotResource(shot)}});
    }

    // Delivers the stored bytes of a committed screenshot. Nothing is scaled: the name in the
    // address must state the picture's own size and the ending "png", otherwise the answer is 404.
    FakeAscResponse image(const FakeAscRequest &request)
    {
        const auto shot = shots.constFind(segment(request, 1));
        if (shot == shots.cend() || !shot->screenshot.committed
            || droppedImages.contains(shot->screenshot.id))
            return notFound();
        const Screenshot &screenshot = shot->screenshot;
        if (segment(request, 2)
            != QStringLiteral("%1x%2bb.png").arg(screenshot.width).arg(screenshot.height))
            return notFound();
        return {200, screenshot.bytes, "image/png", {}};
    }

    // Adds a route whose handler runs under the store's lock from start to end, so the requests to
    // the store are dealt with one at a time. The server keeps a pointer to this Impl in the
    // handler, so it must have stopped serving before the store is destroyed.
    void route(const QByteArray &method, const QString &path,
               std::function<FakeAscResponse(Impl &, const FakeAscRequest &)> handler)
    {
        server->on(method, path,
                   [this, handler = std::move(handler)](const FakeAscRequest &request) {
                       std::lock_guard lock(mutex);
                       return handler(*this, request);
                   });
    }
};

FakeAscStore::FakeAscStore(FakeAscServer &server, QString bundleID, QString appID)
    : d(std::make_unique<Impl>())
{
    // Set before the first route() call, which goes through this pointer.
    d->server = &server;
    d->bundleID = std::move(bundleID);
    d->appID = std::move(appID);
    d->route("GET", QStringLiteral("/v1/apps"), &Impl::apps);
    d->route("GET", QStringLiteral("/v1/appStoreVersions/{id}/appStoreVersionLocalizations"),
             &Impl::versionLocalizations);
    // The two PATCH routes share one method and need a lambda to pass their resource type; the
    // other handlers fit as plain member pointers.
    d->route("PATCH", QStringLiteral("/v1/appStoreVersionLocalizations/{id}"),
             [](Impl &impl, const FakeAscRequest &request) {
                 return impl.patchLocalization(request,
                                               QStringLiteral("appStoreVersionLocalizations"));
             });
    d->route("GET", QStringLiteral("/v1/apps/{id}/appInfos"), &Impl::appInfoList);
    d->route("GET", QStringLiteral("/v1/appInfos/{id}/appInfoLocalizations"),
             &Impl::appInfoLocalizations);
    d->route("PATCH", QStringLiteral("/v1/appInfoLocalizations/{id}"),
             [](Impl &impl, const FakeAscRequest &request) {
                 return impl.patchLocalization(request, QStringLiteral("appInfoLocalizations"));
             });
    d->route("GET", QStringLiteral("/v1/appStoreVersionLocalizations/{id}/appScreenshotSets"),
             &Impl::setList);
    d->route("POST", QStringLiteral("/v1/appScreenshotSets"), &Impl::createSet);
    d->route("GET", QStringLiteral("/v1/appScreenshotSets/{id}/appScreenshots"), &Impl::shotList);
    d->route("POST", QStringLiteral("/v1/appScreenshots"), &Impl::reserve);
    d->route("PATCH", QStringLiteral("/v1/appScreenshots/{id}"), &Impl::commit);
    d->route("DELETE", QStringLiteral("/v1/appScreenshots/{id}"), &Impl::deleteShot);
    d->route("PUT", QStringLiteral("/upload/{id}/{part}"), &Impl::receivePart);
    d->route("GET", QStringLiteral("/images/{id}/{file}"), &Impl::image);
}

FakeAscStore::~FakeAscStore() = default;

QString FakeAscStore::appID() const
{
    return d->appID;
}

// The caller chooses the ID here, unlike for the other objects, whose IDs are made by the store
// and returned.
void FakeAscStore::addVersion(const QString &id, const QString &state, const QString &platform)
{
    std::lock_guard lock(d->mutex);
    d->versions.append({id, state, platform, {}});
}

QString FakeAscStore::addLocalization(const QString &versionID, const QString &locale,
                                      const QJsonObject &attributes)
{
    std::lock_guard lock(d->mutex);
    const QString id = d->makeID(QStringLiteral("loc"));
    QJsonObject all = attributes;
    // Inserted last, so the `locale` argument wins over a "locale" among the attributes.
    all.insert(QStringLiteral("locale"), locale);
    d->localizations.insert(id, {id, all, {}});
    // If no version has this ID, the localization is stored but appears in no version's list.
    for (Version &version : d->versions) {
        if (version.id == versionID)
            version.localizations.append(id);
    }
    return id;
}

// Unlike a creation through the API, this does not look for an existing set of the same display
// type.
QString FakeAscStore::addScreenshotSet(const QString &localizationID, const QString &displayType)
{
    std::lock_guard lock(d->mutex);
    return d->insertSet(localizationID, displayType).id;
}

// Adds a finished screenshot without an upload: it is committed from the start, with its checksum
// computed here, and so is listed as COMPLETE. Its bytes are kept whatever setKeepImages() says.
QString FakeAscStore::addScreenshot(const QString &setID, const QByteArray &bytes,
                                    const QString &fileName)
{
    std::lock_guard lock(d->mutex);
    StoredShot shot;
    Screenshot &screenshot = shot.screenshot;
    screenshot.id = d->makeID(QStringLiteral("shot"));
    screenshot.fileName = fileName;
    screenshot.fileSize = bytes.size();
    screenshot.bytes = bytes;
    screenshot.checksum =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    screenshot.committed = true;
    const auto size = pngSize(bytes);
    screenshot.width = size ? size->first : 1290;
    screenshot.height = size ? size->second : 2796;
    shot.setID = setID;
    d->sets[setID].screenshots.append(screenshot.id);
    d->shots.insert(screenshot.id, shot);
    return screenshot.id;
}

QString FakeAscStore::addAppInfo(const QString &state)
{
    std::lock_guard lock(d->mutex);
    const QString id = d->makeID(QStringLiteral("info"));
    d->appInfos.append({id, state, {}});
    return id;
}

// Works like addLocalization() but attaches the texts to an app info. They go into the same map,
// so localizationAttributes() finds them as well.
QString FakeAscStore::addAppInfoLocalization(const QString &appInfoID, const QString &locale,
                                             const QJsonObject &attributes)
{
    std::lock_guard lock(d->mutex);
    const QString id = d->makeID(QStringLiteral("infoloc"));
    QJsonObject all = attributes;
    all.insert(QStringLiteral("locale"), locale);
    d->localizations.insert(id, {id, all, {}});
    for (AppInfo &info : d->appInfos) {
        if (info.id == appInfoID)
            info.localizations.append(id);
    }
    return id;
}

void FakeAscStore::setIDSuffix(const QString &suffix)
{
    std::lock_guard lock(d->mutex);
    // Applies to IDs made from now on; existing objects keep theirs.
    d->idSuffix = suffix;
}

void FakeAscStore::setPartSize(qint64 bytes)
{
    std::lock_guard lock(d->mutex);
    // At least 1, since a part size of 0 would keep the loop in reserve() from ending. Screenshots
    // already reserved keep their ranges.
    d->partSize = std::max<qint64>(1, bytes);
}

void FakeAscStore::setKeepImages(bool keep)
{
    std::lock_guard lock(d->mutex);
    // Read at the commit, so it also applies to uploads that are already under way.
    d->keepImages = keep;
}

void FakeAscStore::setReservationEdit(std::function<void(QJsonObject &)> edit)
{
    std::lock_guard lock(d->mutex);
    d->reservationEdit = std::move(edit);
}

void FakeAscStore::failUploadPart(int number)
{
    std::lock_guard lock(d->mutex);
    // 1 fails the very next part, 3 lets two pass first, and 0 cancels a planned failure.
    d->partsUntilFailure = number;
}

void FakeAscStore::failDeletion(int number)
{
    std::lock_guard lock(d->mutex);
    d->deletionsUntilFailure = number;
}

void FakeAscStore::dropImage(const QString &screenshotID)
{
    std::lock_guard lock(d->mutex);
    d->droppedImages.insert(screenshotID);
}

// Finds a set by its display type, whether the test or the client created it; an unknown
// localization gives nothing, like a missing set.
std::optional<QString> FakeAscStore::setID(const QString &localizationID,
                                           const QString &displayType) const
{
    std::lock_guard lock(d->mutex);
    for (const QString &id : d->localizations.value(localizationID).sets) {
        if (d->sets.value(id).displayType == displayType)
            return id;
    }
    return std::nullopt;
}

// Copies in listing order, including screenshots that are reserved but not committed; their
// `committed` member tells them apart. An unknown set gives an empty list.
QList<FakeAscStore::Screenshot> FakeAscStore::screenshots(const QString &setID) const
{
    std::lock_guard lock(d->mutex);
    QList<Screenshot> result;
    for (const QString &id : d->sets.value(setID).screenshots)
        result.append(d->shots.value(id).screenshot);
    return result;
}

QJsonObject FakeAscStore::localizationAttributes(const QString &localizationID) const
{
    std::lock_guard lock(d->mutex);
    // An unknown ID gives an empty object. Otherwise the result holds the locale and the texts
    // with all changes made by PATCH so far.
    return d->localizations.value(localizationID).attributes;
}

QStringList FakeAscStore::problems() const
{
    std::lock_guard lock(d->mutex);
    return d->problems;
}

} // namespace tsn::test
