#pragma once
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tsn {

// The upload selection of a project: locale code → the file names to upload, in upload
// order. A locale without an entry uploads all of its images; an empty entry uploads none.
// One selection serves every screenshot subfolder of the project.
using ScreenshotSelection = QMap<QString, QStringList>;

// The selection file "tessarinstudio/upload-selection.json" of a fastlane folder, and the
// effective file names it gives per locale. Nothing is cached: callers load, change their
// copy and save it whole; the last writer wins. Any thread.
namespace ScreenshotSelectionStore {

// The stored selection as written, or an empty one when the file is missing, unreadable
// or not a JSON object of string arrays.
ScreenshotSelection load(const QString &fastlaneDirectory);

// Replaces the selection file atomically (pretty-printed, sorted keys), creating the folder
// "tessarinstudio" when needed. On failure the old file stays whole, and false comes back
// with a German message in `error`.
bool save(const ScreenshotSelection &selection, const QString &fastlaneDirectory,
          QString *error = nullptr);

// The file names to upload for one locale of one subfolder, in upload order. With an entry:
// its names in its order, superseded originals swapped for their store variants, names
// without a file in the folder dropped, each name once. Without one: every image of the
// folder except superseded originals. A locale or name that is not a plain file name
// ("../x.png", "a/b.png") gives nothing.
QStringList effectiveFilenames(const QString &locale, const ScreenshotSelection &selection,
                               const QString &fastlaneDirectory, const QString &subfolder);

// effectiveFilenames() as paths in that locale folder.
QStringList effectiveURLs(const QString &locale, const ScreenshotSelection &selection,
                          const QString &fastlaneDirectory, const QString &subfolder);

// `names` with each superseded original replaced by its store variant, or dropped when the
// variant is not in `available`, and every name kept once (first place wins).
QStringList followingSupersededStoreVariants(const QStringList &names,
                                             const QSet<QString> &hiddenOriginals,
                                             const QSet<QString> &available);

} // namespace ScreenshotSelectionStore

// `selection` with every locale of `update` set to the update's names, each once, in upload
// order; the other locales keep their entries.
ScreenshotSelection deduplicatedSelection(const ScreenshotSelection &selection,
                                          const ScreenshotSelection &update);

// The badge number of each name: its position, from 1, among the names of its group
// (`groups`: name → group label). Names without a group get none; a repeated name keeps its
// first number.
QMap<QString, int> selectionNumbers(const QStringList &names, const QMap<QString, QString> &groups);

} // namespace tsn
