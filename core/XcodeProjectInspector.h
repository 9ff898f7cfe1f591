#pragma once
#include "core/SimPlatform.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {
class PbxprojIndex;
}

// Reads what the rest of the system needs from the text of a project.pbxproj: the
// native targets with their settings, the project object's SDK root, the main
// application target and the localisations. A line-and-brace scanner tuned to the
// layout Xcode writes (sections between marker comments, one object per braced
// block, one setting per line), not a property-list parser.
//
// Every function is pure and may run on any thread. `text` is the file's UTF-8 bytes
// as read from disk; callers pass the empty text for an unreadable file. Missing
// pieces only shrink the answers; nothing is thrown. Lines end at LF; a CR before it
// is ignored.
namespace tsn::XcodeProjectInspector {

struct Target {
    // The settings of one build configuration that a project record reads, as written
    // (references kept, quotes removed); none where the configuration has no line for one.
    struct Settings {
        std::optional<QString> bundleIdentifier;   // PRODUCT_BUNDLE_IDENTIFIER
        std::optional<QString> displayName;        // INFOPLIST_KEY_CFBundleDisplayName
        std::optional<QString> productName;        // PRODUCT_NAME
        std::optional<QString> marketingVersion;   // MARKETING_VERSION
        std::optional<QString> sdkRoot;            // SDKROOT
        std::optional<QString> supportedPlatforms; // SUPPORTED_PLATFORMS

        bool operator==(const Settings &) const = default;
    };

    // One of the target's build configurations with the project configuration it builds
    // on: Xcode takes a setting from the target's configuration, else from the project's
    // configuration of the same name (then from configuration files, which are not read).
    struct Configuration {
        QString name;    // "Debug", "Release" …; empty without a name line
        Settings own;    // of the target's configuration
        // Of the project's configuration of the same name, else of its first one; none
        // when the file has no project object with configurations.
        std::optional<Settings> project;

        // The value a build takes: the target's line, else the project's.
        std::optional<QString> value(std::optional<QString> Settings::*setting) const
        {
            if (own.*setting || !project)
                return own.*setting;
            return (*project).*setting;
        }

        bool operator==(const Configuration &) const = default;
    };

    QString name; // "?" when the target block has no name line
    QString productType;
    // The following four are the target's own, from the first of its configurations that
    // sets them; the project's configurations are not looked at.
    std::optional<QString> sdkRoot;
    std::optional<QString> marketingVersion;
    std::optional<QString> buildVersion; // CURRENT_PROJECT_VERSION
    // SUPPORTED_PLATFORMS of all the target's configurations that set it, joined by a
    // space: which SDKs "SDKROOT = auto" stands for.
    std::optional<QString> supportedPlatforms;
    // Each build configuration of the target's list, in list order.
    QList<Configuration> configurations;
    QString identifier; // of the target object
    // Of an application target in a file with two application targets or more (where one
    // can hold another): the targets it builds into itself, by identifier: those it depends
    // on (its target dependencies within the file), and the application targets whose
    // products its copy-files phases copy. Empty for other targets and files.
    QStringList embeddedTargets;

    bool operator==(const Target &) const = default;
};

struct PrimaryApp {
    QString name;
    SimPlatform platform;

    bool operator==(const PrimaryApp &) const = default;
};

// Native targets in the order of the PBXNativeTarget section; empty without it.
QList<Target> targets(QByteArrayView text);
// SDKROOT set on the project object, through its configuration list.
std::optional<QString> projectSDKRoot(QByteArrayView text);

// targets() and projectSDKRoot() from one walk over the configuration sections.
struct TargetsAndSDKRoot {
    QList<Target> targets;
    std::optional<QString> projectSDKRoot;
    std::optional<QString> projectSupportedPlatforms; // of the project object's configurations, joined
};
TargetsAndSDKRoot targetsAndProjectSDKRoot(QByteArrayView text);
TargetsAndSDKRoot targetsAndProjectSDKRoot(const PbxprojIndex &index);

// The application target (product type exactly "com.apple.product-type.application")
// ranked by SimPlatform order, file order among equals; none without one.
std::optional<PrimaryApp> primaryApp(QByteArrayView text);
// The simulator platform an SDK name stands for (iOS for the iPhone and macOS SDKs, an
// unknown name and none).
SimPlatform simPlatformOf(const std::optional<QString> &sdkRoot);
// The knownRegions list without "Base" and repeats, in file order.
QStringList knownRegions(QByteArrayView text);

// Building blocks. Views point into the text passed in and live as long as it does.

struct ObjectBlock {
    QByteArrayView identifier;
    QByteArrayView body; // between the object's braces, exclusive

    bool operator==(const ObjectBlock &) const = default;
};
// Configuration list identifier → its build configuration identifiers, in file order.
using ConfigurationLists = QHash<QByteArrayView, QList<QByteArrayView>>;
// Build configuration identifier → the value of one setting in it.
using SettingMap = QHash<QByteArrayView, QString>;

// Top-level braced objects of a section's text that carry an identifier.
QList<ObjectBlock> objectBlocks(QByteArrayView section);
// The identifiers listed in "buildConfigurations = (" of a configuration list body.
QList<QByteArrayView> buildConfigurationIDs(QByteArrayView body);
ConfigurationLists configurationLists(QByteArrayView text);
// Every build configuration with a line for `key` (prefix match), mapped to its value.
SettingMap buildSettingValues(QByteArrayView key, QByteArrayView text);
// The value of the first listed configuration that the map holds.
std::optional<QString> firstValue(const SettingMap &map, const QList<QByteArrayView> &configurationIDs);
// Split at space, tab and line feed, empty pieces dropped.
QList<QByteArrayView> tokens(QByteArrayView text);
// The first token after trimming white space; none for no text or an empty one.
std::optional<QByteArrayView> firstToken(std::optional<QByteArrayView> text);

} // namespace tsn::XcodeProjectInspector
