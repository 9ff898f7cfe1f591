#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tsn {

// What App Store Connect reports of one app on one platform: the live version (state
// "READY_FOR_SALE") and the latest one (the version in progress, else the live one),
// each with its build number. Any field may be unknown.
struct ASCAppStatus {
    std::optional<QString> appID;
    std::optional<QString> liveVersion;
    std::optional<QString> liveBuild;
    std::optional<QString> latestVersion;
    std::optional<QString> latestBuild;
    std::optional<QString> latestState;

    bool operator==(const ASCAppStatus &) const = default;
};

// The fields that hold a value, under their own names; unknown fields are left out.
QJsonObject toJson(const ASCAppStatus &status);
// A missing or null key leaves its field empty and other keys are ignored; nothing when
// a present key holds anything but text.
std::optional<ASCAppStatus> ascAppStatusFromJson(const QJsonObject &object);

} // namespace tsn
