#pragma once
#include <QString>
#include <QStringList>

// The lanes fastlane lists for a Fastfile, read from its text (Ruby is never run). Any
// thread; every failure only narrows the list.
namespace tsn::FastfileLanes {

// The names the Fastfile's `lane` calls define, in file order with duplicates kept, in every
// spelling Ruby reads as the same call ("lane :beta", "lane:beta", "lane(:beta)", spaces or
// tabs between, a quoted symbol `lane :"beta"`); "private_lane" calls do not count. Then
// the lanes of the local files it imports (`import "path"`, `import 'lanes/*.rb'`), in
// import order, each file's own imports after its lanes. An import names a path or a glob
// relative to the Fastfile's folder; it is followed to regular files that, with every link
// resolved, lie inside `projectFolder` (empty: the folder above the Fastfile's folder), and
// each file is read once however often, or circularly, it is imported. `import_from_git`
// needs the network and is not followed. A Swift Fastfile ("*.swift") gives the names of its
// "func <name>Lane" methods instead. Empty when the Fastfile is unreadable or not UTF-8; an
// imported file that is adds nothing.
QStringList lanes(const QString &fastfile, const QString &projectFolder = {});

// The most files one Fastfile's imports read, so that a glob over a large folder cannot
// stall a scan.
constexpr int maxImportedFiles = 256;

} // namespace tsn::FastfileLanes
