#pragma once
#include "core/AppPlatform.h"
#include "core/XcodeProject.h"
#include "core/XcodeProjectInspector.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

class PbxprojIndex;

// Turns the projects folder into the list of projects the sidebar shows: for every
// top-level folder it finds the .xcodeproj packages up to two levels deep, decides which
// of them form one app, picks one package per app and reads its bundle identifier,
// display name, versions, platforms, lanes and screenshot counts.
//
// The scanner keeps no state. One instance is used from one worker thread at a time
// (never the GUI thread: a scan reads many files). Every file-system failure is silent
// and only narrows the result. Paths are absolute, without a trailing "/".
class XcodeProjectScanner {
public:
    // What a scan takes from one project file. Identifier, version and name are those of
    // its app (AppTargets::recordApp); a file of frameworks, libraries and tests gives none
    // of them; in a file without any target found, they are chosen over all settings.
    struct FileFacts {
        bool isLibrary = false; // targets, but no app (AppTargets::buildsNoApp)
        std::optional<QString> bundleID;
        std::optional<QString> marketingVersion;
        std::optional<QString> productName;
        QList<AppPlatform> platforms;
        QMap<QString, QString> marketingVersionByPlatform;
    };

    // One readable project file of a top-level folder.
    struct Item {
        QString pbxproj; // <package>.xcodeproj/project.pbxproj
        FileFacts facts;
    };

    // One app: the unit that becomes one XcodeProject.
    struct ProjectGroup {
        QString baseDir; // folder that holds the chosen package
        QString name;    // fallback display name
        QString pbxproj; // the chosen project file
        FileFacts facts; // of the chosen file, as read while grouping
    };

    // The projects below `root` ("~" at its start is the home folder), top-level
    // folders in the user's locale order. Empty when the root cannot be listed. The
    // top-level folders are scanned side by side on up to maxThreads threads of a pool of
    // the call's own; each holds one project file at a time.
    QList<XcodeProject> scan(const QString &root) const;
    static constexpr int maxThreads = 8;

    // Paths of the .xcodeproj packages in `folder` and up to `maxDepth` folder levels
    // below it (hidden, "build", "DerivedData" and *.xcworkspace folders skipped),
    // in plain string order.
    static QStringList findProjectFiles(const QString &folder, int maxDepth);
    // Reads each package's project file once (unreadable or not UTF-8: dropped) and
    // forms the apps. Files of frameworks, libraries and tests (FileFacts::isLibrary) beside
    // any other are left out: they never make, name or choose a group. Then one
    // group, unless the files name two or more bundle identifiers: then one group per
    // folder that holds packages, named after it (after the folder above it for a platform
    // folder such as "ios" below `topLevelFolder`, the path of the top-level folder called
    // `folderName`). With fewer identifiers, runner projects of one app each built for
    // platforms of their own and each with a fastlane folder of its own (a Flutter app's
    // ios/ and macos/) form one group each, named alike.
    static QList<ProjectGroup> groupProjects(const QStringList &packages, const QString &folderName,
                                             const QString &topLevelFolder = {});
    // The item to build the app from; `items` must not be empty.
    static Item preferredItem(const QList<Item> &items);
    // The project record of one group (its file is not read again). Its fastlane folder is
    // looked for with findFastfile(group.baseDir, topLevelFolder).
    static XcodeProject project(const ProjectGroup &group, const QString &topLevelFolder = {});

    // The facts of a project file read in one pass; nothing when it is no regular file of
    // a sane size, cannot be read or is not UTF-8. The text is dropped before returning;
    // files read at the same time on several threads share a bounded memory budget.
    static std::optional<FileFacts> readFacts(const QString &pbxproj);
    // The facts of a text, from its index. `projectName` (the .xcodeproj's name without its
    // extension) helps to tell which of several apps the record stands for.
    static FileFacts facts(const PbxprojIndex &index, const QString &projectName = {});

    // Distinct literal values of every line that starts with `key` (a prefix test), in
    // file order.
    static QStringList settingValues(QByteArrayView key, QByteArrayView text);
    // The app's identifier among a file's bundle identifiers: test bundles dropped, then
    // the fewest components, the shortest, the smallest.
    static std::optional<QString> preferredBundleID(const QStringList &values);
    // The first literal MARKETING_VERSION anywhere in the file.
    static std::optional<QString> firstMarketingVersion(QByteArrayView text);
    // The display or product name of the build settings block with the preferred bundle
    // identifier, else the name most blocks give; platform suffixes removed.
    static std::optional<QString> productName(QByteArrayView text,
                                              const std::optional<QString> &preferredBundleID);
    // " iOS", " macOS", " iPadOS", " tvOS", " watchOS" or " Mac" removed once from the end.
    static QString strippingPlatformSuffix(const QString &name);
    // Platforms of the apps (AppTargets::apps), each once, macOS before iOS.
    static QList<AppPlatform> platforms(QByteArrayView text);
    static QList<AppPlatform> platforms(const XcodeProjectInspector::TargetsAndSDKRoot &targets);
    // Platform raw value → marketing version of that platform's (last) app.
    static QMap<QString, QString> marketingVersionByPlatform(QByteArrayView text);
    static QMap<QString, QString> marketingVersionByPlatform(const XcodeProjectInspector::TargetsAndSDKRoot &targets);
    // "<folder>/fastlane/Fastfile", else the first "<child>/fastlane/Fastfile" that exists;
    // in each place the Swift form "Fastfile.swift" where there is no "Fastfile".
    static std::optional<QString> findFastfile(const QString &folder);
    // The same, and without one there, the nearest "<folder>/fastlane/Fastfile" of the
    // folders above `folder` up to `topLevelFolder` (the top-level folder it was found in),
    // that one included.
    static std::optional<QString> findFastfile(const QString &folder, const QString &topLevelFolder);
    // FastfileLanes::lanes(): the lanes of the Fastfile and of the local files it imports
    // inside `projectFolder`.
    static QStringList lanes(const QString &fastfile, const QString &projectFolder = {});
};

} // namespace tsn
