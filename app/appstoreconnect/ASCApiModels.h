#pragma once
#include "core/ASCAppStatus.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

namespace tsn {

// The apps response holds no app. Carries no message: the status operation turns it
// into ASCError::appNotFound().
class ASCModelError : public std::exception {
public:
    enum class Kind { AppNotFound };

    static ASCModelError appNotFound() { return ASCModelError(Kind::AppNotFound); }
    Kind kind() const { return m_kind; }
    const char *what() const noexcept override { return "ASCModelError::appNotFound"; }

private:
    explicit ASCModelError(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};

// Typed records of the two answers the status operation reads: the apps response with
// the app's versions included, and the build of one version. Members are read by their
// exact names; other members are ignored. A required member that is missing, or any
// member of the wrong JSON type (also an optional one), fails the whole decoding with a
// tsn::Error; an optional member that is missing or null stays empty.
namespace ASCApiModels {

struct Response {
    struct ResourceID {
        QString id;
    };
    struct RelData {
        QList<ResourceID> data; // in the order the service lists them
    };
    struct Relationships {
        std::optional<RelData> appStoreVersions;
    };
    struct AppData {
        QString id;
        std::optional<Relationships> relationships;
    };
    struct VersionAttrs {
        std::optional<QString> versionString;
        std::optional<QString> appStoreState;
        std::optional<QString> platform;
        std::optional<QString> version;
    };
    struct BuildRel {
        std::optional<ResourceID> data;
    };
    struct IncludedRelationships {
        std::optional<BuildRel> build;
    };
    struct Included {
        QString type;
        QString id;
        std::optional<VersionAttrs> attributes;
        std::optional<IncludedRelationships> relationships;
    };

    QList<AppData> data;
    QList<Included> included; // empty when missing or null

    static Response decode(const QJsonObject &document);
};

struct SingleBuildResponse {
    struct BuildAttrs {
        std::optional<QString> version;
    };
    struct BuildData {
        std::optional<BuildAttrs> attributes;
    };

    std::optional<BuildData> data; // empty when the version has no build

    static SingleBuildResponse decode(const QJsonObject &document);
};

// The status read from an apps response (build numbers still empty), with the
// resource identifiers of its live and its latest version.
struct Evaluation {
    ASCAppStatus status;
    std::optional<QString> liveVersionID;
    std::optional<QString> latestVersionID;
};

// Of the first app's versions, in the order its relationship lists them and only those
// of `platform` ("IOS", "MAC_OS") when one is given: the first "READY_FOR_SALE" one is
// live, the first in a pending state is latest, else the live one is. Throws
// ASCModelError when the response lists no app, tsn::Error when it does not decode.
Evaluation evaluate(const QJsonObject &apps, const std::optional<QString> &platform);

// "platform:versionString/appStoreState" ("nil" for a missing value) of each included
// version, for the debug log; empty when the response does not decode.
QStringList versionSummary(const QJsonObject &apps);

} // namespace ASCApiModels

} // namespace tsn
