/*
 * Decodes App Store Connect JSON into typed structs and picks the live and the latest version of
 * an app from them. Small type checks are wrapped by required and optional, from which the decoder
 * of each resource is built. A mismatch throws Error from any depth: evaluate lets it reach its
 * caller, while versionSummary turns it into an empty list.
 */
#include "app/appstoreconnect/ASCApiModels.h"

#include "app/appstoreconnect/ASCLookup.h"
#include "core/support/Error.h"

#include <QHash>
#include <QJsonArray>

namespace tsn::ASCApiModels {

namespace {

[[noreturn]] void throwMissing()
{
    throw Error(QStringLiteral("Die Daten konnten nicht gelesen werden, da sie fehlen."));
}

[[noreturn]] void throwWrongType()
{
    throw Error(QStringLiteral("Die Daten konnten nicht gelesen werden, da sie nicht das "
                               "korrekte Format haben."));
}

// Checked first because toObject() would silently turn a wrong type into an empty object.
QJsonObject asObject(const QJsonValue &value)
{
    if (!value.isObject())
        throwWrongType();
    return value.toObject();
}

QString asText(const QJsonValue &value)
{
    if (!value.isString())
        throwWrongType();
    return value.toString();
}

// One bad item fails the whole list. The element type is deduced from what decode returns; that
// decode call is never run.
template <typename Decode>
auto asList(const QJsonValue &value, Decode decode)
{
    if (!value.isArray())
        throwWrongType();
    QList<decltype(decode(QJsonValue()))> list;
    for (const QJsonValue &item : value.toArray())
        list.append(decode(item));
    return list;
}

// An explicit null counts as missing, so it gives the "missing" error and not the "wrong format"
// one.
template <typename Decode>
auto required(const QJsonObject &object, const char *key, Decode decode)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        throwMissing();
    return decode(value);
}

// Only an absent or null key gives nothing. A present value of the wrong type still throws:
// "version": 12 read with asText is an error, not an empty optional.
template <typename Decode>
auto optional(const QJsonObject &object, const char *key, Decode decode)
    -> std::optional<decltype(decode(QJsonValue()))>
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return decode(value);
}

Response::ResourceID resourceID(const QJsonValue &value)
{
    return {required(asObject(value), "id", asText)};
}

// A relationship without "data" becomes an empty list, so callers needn't tell the two apart.
Response::RelData relData(const QJsonValue &value)
{
    const auto ids = optional(asObject(value), "data", [](const QJsonValue &list) {
        return asList(list, resourceID);
    });
    return {ids.value_or(QList<Response::ResourceID>())};
}

Response::AppData appData(const QJsonValue &value)
{
    const QJsonObject object = asObject(value);
    Response::AppData app;
    app.id = required(object, "id", asText);
    app.relationships = optional(object, "relationships", [](const QJsonValue &relationships) {
        return Response::Relationships{
            optional(asObject(relationships), "appStoreVersions", relData)};
    });
    return app;
}

Response::VersionAttrs versionAttrs(const QJsonValue &value)
{
    const QJsonObject object = asObject(value);
    // The values fill the struct by position and share one type, so a swapped pair would still
    // compile; keep the order equal to the declaration.
    return {optional(object, "versionString", asText), optional(object, "appStoreState", asText),
            optional(object, "platform", asText), optional(object, "version", asText)};
}

Response::Included included(const QJsonValue &value)
{
    const QJsonObject object = asObject(value);
    Response::Included resource;
    // Type and id are required of every included resource, even of kinds that evaluate skips, so
    // one without them fails the whole response.
    resource.type = required(object, "type", asText);
    resource.id = required(object, "id", asText);
    resource.attributes = optional(object, "attributes", versionAttrs);
    resource.relationships = optional(object, "relationships", [](const QJsonValue &relationships) {
        return Response::IncludedRelationships{
            optional(asObject(relationships), "build", [](const QJsonValue &build) {
                return Response::BuildRel{optional(asObject(build), "data", resourceID)};
            })};
    });
    return resource;
}

const QString versionType = QStringLiteral("appStoreVersions");

// Takes a pointer to the wanted field, so a resource without attributes reads the same as one
// lacking just that field.
std::optional<QString> attribute(const Response::Included &version,
                                 std::optional<QString> Response::VersionAttrs::*field)
{
    return version.attributes ? (*version.attributes).*field : std::nullopt;
}

} // namespace

Response Response::decode(const QJsonObject &document)
{
    Response response;
    response.data = required(document, "data", [](const QJsonValue &list) {
        return asList(list, appData);
    });
    response.included = optional(document, "included", [](const QJsonValue &list) {
                            // Qualified because inside this member function the plain name means
                            // the data member Response::included.
                            return asList(list, tsn::ASCApiModels::included);
                        }).value_or(QList<Included>());
    return response;
}

// Each level may be absent, so {"data": null} decodes to a response without a build; wrong types
// still throw.
SingleBuildResponse SingleBuildResponse::decode(const QJsonObject &document)
{
    SingleBuildResponse response;
    response.data = optional(document, "data", [](const QJsonValue &data) {
        return BuildData{optional(asObject(data), "attributes", [](const QJsonValue &attributes) {
            return BuildAttrs{optional(asObject(attributes), "version", asText)};
        })};
    });
    return response;
}

Evaluation evaluate(const QJsonObject &apps, const std::optional<QString> &platform)
{
    const Response response = Response::decode(apps);
    // A well-formed reply with no apps gets its own error, distinct from the decoding errors. With
    // several apps, only the first is evaluated.
    if (response.data.isEmpty())
        throw ASCModelError::appNotFound();
    const Response::AppData &app = response.data.first();

    // Holds pointers into response.included, which stays unchanged until the function returns; the
    // result takes copies. Other resource types are left out, and the first of duplicate ids wins.
    QHash<QString, const Response::Included *> byID;
    for (const Response::Included &resource : response.included) {
        if (resource.type == versionType && !byID.contains(resource.id))
            byID.insert(resource.id, &resource);
    }
    // Follows the order of the app's relationship list, not that of the included resources; this
    // order decides which version counts as first below.
    QList<const Response::Included *> versions;
    if (app.relationships && app.relationships->appStoreVersions) {
        for (const Response::ResourceID &listed : app.relationships->appStoreVersions->data) {
            const Response::Included *version = byID.value(listed.id);
            // Ids without an included resource are skipped. When a platform is asked for, a
            // version that names none is dropped too.
            if (version && (!platform || attribute(*version, &Response::VersionAttrs::platform) == platform))
                versions.append(version);
        }
    }

    // Versions without a state are passed over, whatever the predicate would accept.
    auto firstWhere = [&](auto &&accepts) -> const Response::Included * {
        for (const Response::Included *version : versions) {
            const std::optional<QString> state =
                attribute(*version, &Response::VersionAttrs::appStoreState);
            if (state && accepts(*state))
                return version;
        }
        return nullptr;
    };
    const Response::Included *live =
        firstWhere([](const QString &state) { return state == QLatin1String("READY_FOR_SALE"); });
    const Response::Included *latest = firstWhere(
        [](const QString &state) { return ASCLookup::pendingVersionStates().contains(state); });
    // With 2.1 in a pending state and 2.0 in READY_FOR_SALE, latest is 2.1 and live is 2.0; with
    // 2.0 alone, both are 2.0. If neither search matches, the result carries just the app id.
    if (!latest)
        latest = live;

    Evaluation evaluation;
    evaluation.status.appID = app.id;
    if (live) {
        evaluation.status.liveVersion = attribute(*live, &Response::VersionAttrs::versionString);
        evaluation.liveVersionID = live->id;
    }
    if (latest) {
        evaluation.status.latestVersion =
            attribute(*latest, &Response::VersionAttrs::versionString);
        evaluation.status.latestState = attribute(*latest, &Response::VersionAttrs::appStoreState);
        evaluation.latestVersionID = latest->id;
    }
    return evaluation;
}

// Covers the included versions of every app and platform, without evaluate's filtering. An entry
// reads like "IOS:2.0/READY_FOR_SALE", with "nil" for an absent part.
QStringList versionSummary(const QJsonObject &apps)
{
    Response response;
    try {
        response = Response::decode(apps);
    } catch (const Error &) {
        return {};
    }
    QStringList summary;
    for (const Response::Included &resource : response.included) {
        if (resource.type != versionType)
            continue;
        auto text = [&](std::optional<QString> Response::VersionAttrs::*field) {
            return attribute(resource, field).value_or(QStringLiteral("nil"));
        };
        summary.append(text(&Response::VersionAttrs::platform) + u':'
                       + text(&Response::VersionAttrs::versionString) + u'/'
                       + text(&Response::VersionAttrs::appStoreState));
    }
    return summary;
}

} // namespace tsn::ASCApiModels
