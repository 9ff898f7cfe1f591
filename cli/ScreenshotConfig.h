#pragma once
#include "core/AppPlatform.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tsn::cli {

// The run configuration "tessarin-screenshots.json" of a project's screenshot runs.
// Read only; the tool never writes it.
struct ScreenshotConfig {
    struct Locale {
        QString code;   // handed to the UI tests
        QString locale; // required by the format, not used further
        QString folder; // language folder in the screenshot library; one plain folder name
        bool operator==(const Locale &) const = default;
    };
    struct Slot {
        QString ascType;
        QString device; // simulator name, compared exactly
        bool operator==(const Slot &) const = default;
    };
    struct StatusBar {
        std::optional<QString> time;
        std::optional<int> wifiBars;
        std::optional<int> cellularBars;
        bool operator==(const StatusBar &) const = default;
    };

    QString scheme;
    QString testTarget;
    std::optional<QString> bundleID;
    std::optional<QString> runtimeHint;
    std::optional<QString> platform;
    std::optional<StatusBar> statusBar;
    QList<Locale> locales;
    QList<Slot> slots;

    // The declared platform ("ios"; "macos" or "mac", any case) or else the one the slots
    // imply: iOS for any iPhone or iPad slot, else macOS for a desktop slot, else none.
    std::optional<AppPlatform> appPlatform() const;

    bool operator==(const ScreenshotConfig &) const = default;
};

// The configuration in `json`, or nothing when it is not a JSON object, a required key is
// missing, a value has the wrong type, or a locale's "folder" is not one plain folder name
// (it becomes a path component of the library); that folder then goes to `unsafeFolder`.
std::optional<ScreenshotConfig> decodeScreenshotConfig(const QByteArray &json, std::optional<QString> *unsafeFolder = nullptr);

// The file at `path`, decoded; nothing when it cannot be read or decoded.
std::optional<ScreenshotConfig> readScreenshotConfig(const QString &path, std::optional<QString> *unsafeFolder = nullptr);

// Where a project keeps its configuration: "tessarinstudio/tessarin-screenshots.json"
// inside the fastlane folder.
QString defaultScreenshotConfigPath(const QString &fastlaneDir);

} // namespace tsn::cli
