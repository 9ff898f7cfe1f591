#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn::bench {

struct WorkspaceOptions {
    int projects = 300;
    int locales = 39;               // App Store locale folders per project
    int screenshotsPerLocale = 10;  // tiny image files per locale folder
    int paddedEvery = 10;           // every n-th project file is padded (0: none)
    qint64 paddedSize = 20'000'000; // bytes a padded project file grows to
};

struct Workspace {
    QStringList projectFiles; // every generated project.pbxproj, in project order
    qint64 projectBytes = 0;  // their total size
};

// Fills `root` (an existing, empty folder) with a projects folder built from the real
// project files and Fastfiles in `fixturesDir` (the shared fixtures): project i gets
// "<root>/Project<i>/Project<i>.xcodeproj/project.pbxproj", the project files taken in
// turn from the smallest to the largest, and a fastlane folder with a Fastfile and
// screenshots/<locale>/<n>.png. A padded file gets extra file references in its
// PBXFileReference section, as a very large project would have. Nothing on failure
// (`error` says why).
std::optional<Workspace> generateWorkspace(const QString &root, const QString &fixturesDir,
                                           const WorkspaceOptions &options, QString *error = nullptr);

} // namespace tsn::bench
