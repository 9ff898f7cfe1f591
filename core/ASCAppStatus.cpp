/*
 * Writes and reads the status through one table that pairs each JSON key with a member pointer, so
 * both directions use the same keys.
 */
#include "core/ASCAppStatus.h"

#include <array>
#include <utility>

namespace tsn {

namespace {

using Field = std::optional<QString> ASCAppStatus::*;

// A new member needs a row here and a larger array size, or it is silently left out of the JSON.
constexpr std::array<std::pair<const char *, Field>, 6> fields{{
    {"appID", &ASCAppStatus::appID},
    {"liveVersion", &ASCAppStatus::liveVersion},
    {"liveBuild", &ASCAppStatus::liveBuild},
    {"latestVersion", &ASCAppStatus::latestVersion},
    {"latestBuild", &ASCAppStatus::latestBuild},
    {"latestState", &ASCAppStatus::latestState},
}};

} // namespace

QJsonObject toJson(const ASCAppStatus &status)
{
    QJsonObject object;
    for (const auto &[key, field] : fields) {
        // Tests presence, not content: an empty text is still written.
        if (const std::optional<QString> &value = status.*field)
            object.insert(QLatin1String(key), *value);
    }
    return object;
}

std::optional<ASCAppStatus> ascAppStatusFromJson(const QJsonObject &object)
{
    ASCAppStatus status;
    for (const auto &[key, field] : fields) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        // One wrong type rejects the whole object, as with "liveBuild": 42.
        if (!value.isString())
            return std::nullopt;
        status.*field = value.toString();
    }
    return status;
}

} // namespace tsn
