#pragma once
#include "core/ASCAppStatus.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tsn {

struct XcodeProject;

// The demo mode ("--demo"): a generated workspace of five fictitious apps with their
// Xcode projects, Fastfiles, coloured screenshots, store texts and launch-flags
// manifests, fictitious App Store states and demo credentials. The generated files are
// ordinary project files, read by the same readers as real projects.
namespace DemoEnvironment {

// Colour components from 0 to 1, opaque.
struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    bool operator==(const RGB &) const = default;
};

// One demo app. `name` is also the project folder, the Xcode project and the store name.
struct Spec {
    QString name;
    QString bundle;
    QString version;
    QStringList lanes; // empty: the project gets no fastlane folder at all
    QList<std::pair<QString, int>> shots; // locale → number of screenshots (at least 1)
    RGB color;                            // base colour of the screenshots
    QString descr;                        // first part of the store description
    std::optional<ASCAppStatus> status;   // none: the app is not in the store

    bool operator==(const Spec &) const = default;
};

// Credentials put in place of the stored ones while the demo runs, in memory only. They
// open no account: the key file is the null device.
inline const QString demoKeyID = QStringLiteral("N3RQ8VTEST");
inline const QString demoIssuerID = QStringLiteral("a1b2c3d4-e5f6-4a7b-9c8d-sample000042");
inline const QString demoKeyPath = QStringLiteral("/dev/null");

// The marker file that says the workspace is complete.
inline const QString markerName = QStringLiteral(".demo-v2");

// True when one of `arguments` is exactly "--demo".
bool containsDemoArgument(const QStringList &arguments);
// containsDemoArgument() of the process's arguments, decided at the first call and fixed
// for the life of the process. Call it after the application object exists.
bool isActive();

// The five demo apps, in the order they are listed in the table of the demo.
const QList<Spec> &specs();

// The folder "demo-workspace" in the application support folder (ApplicationSupport).
QString workspaceURL();

// Makes sure the workspace at workspaceURL() exists and returns its path. A workspace
// with its marker is used as it is, with every change made in it; otherwise the folder
// is rebuilt from scratch and the marker written last. Nothing is reported: whatever
// cannot be written is skipped. Any thread; a first generation takes a moment.
QString prepareWorkspace();
// The same for the folder `root`. The old folder is deleted only when `root` is an
// absolute path ending in "TessarinStudio/demo-workspace"; any other folder is written
// into as it is, so a wrong path never costs the user's files.
QString prepareWorkspace(const QString &root);

// Writes the files of one app below `root` (see prepareWorkspace); failures are skipped.
void writeWorkspace(const Spec &spec, const QString &root);

// The Fastfile of an app with these lanes, each a lane that does nothing.
QString fastfileText(const QStringList &lanes);

// Project folder ("<root>/<name>", the scanned project's id) → fictitious status, for
// every app that has one.
QMap<QString, ASCAppStatus> demoStatuses(const QString &root);

// The order of the demo projects: "Glint Dash" first, the others by name, compared
// case-insensitively in the user's locale. A strict weak order for std::sort.
bool demoOrder(const XcodeProject &first, const XcodeProject &second);

} // namespace DemoEnvironment

} // namespace tsn
