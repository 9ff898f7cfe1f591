#pragma once
#include "core/AppPlatform.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// One scanned Xcode project. The three folder fields hold absolute local paths
// without a trailing "/"; in JSON they are written as directory file URLs
// ("file:///…/"), the form the project cache keeps.
struct XcodeProject {
    QString id;   // folder that holds the chosen .xcodeproj; identity everywhere
    QString name; // display name
    QString url;  // same folder as id
    std::optional<QString> bundleIdentifier;
    std::optional<QString> marketingVersion; // first literal MARKETING_VERSION
    bool hasFastlane = false;
    QStringList lanes; // Fastfile lanes in file order, then those of its imports
    std::optional<QString> fastlaneDirectory;
    std::optional<QString> xcodeprojPath;
    QMap<QString, int> screenshotCounts; // locale folder → count
    QList<AppPlatform> platforms;        // each once, macOS before iOS
    QMap<QString, QString> marketingVersionByPlatform; // "macOS"/"iOS" → version

    // The version of that platform's app target when known, else marketingVersion.
    std::optional<QString> marketingVersionFor(std::optional<AppPlatform> platform) const;
    int totalScreenshots() const;
    // The fastlane folder the store screens and operations work in: fastlaneDirectory,
    // else the folder "fastlane" inside the project folder.
    QString fastlaneFolder() const;

    bool operator==(const XcodeProject &) const = default;
};

size_t qHash(const XcodeProject &project, size_t seed = 0);

QJsonObject toJson(const XcodeProject &project);
// Nothing when a required key is missing or has the wrong type; unknown keys are ignored.
std::optional<XcodeProject> xcodeProjectFromJson(const QJsonObject &object);

// "file:///…/" for a folder path, and back (the trailing "/" dropped).
QString directoryUrlString(const QString &path);
std::optional<QString> pathFromDirectoryUrlString(const QString &url);

} // namespace tsn
