#pragma once
#include "core/ScreenshotSets.h"

#include <QMap>
#include <functional>
#include <memory>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tsn {

class FileLock;

// The upload selection of a project: locale code → the file names to upload, in upload
// order. A locale without an entry uploads all of its images; an empty entry uploads none.
// One selection serves every screenshot subfolder of the project.
using ScreenshotSelection = QMap<QString, QStringList>;

// The selection file "tessarinstudio/upload-selection.json" of a fastlane folder, and the
// effective file names it gives per locale. Nothing is cached. Writers change the file
// through update(), which holds the selection lock from load to save, so that the tool and
// the application never lose each other's changes. Any thread.
namespace ScreenshotSelectionStore {

// How the selection file read: missing, a selection, or there but not one.
struct SelectionFile {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    ScreenshotSelection selection; // empty unless Read
    QString path;
    QString error; // German, naming the file, when Unreadable
};

// The selection file as it is now.
SelectionFile read(const QString &fastlaneDirectory);

// The stored selection as written, or an empty one when the file is missing, unreadable
// or not a JSON object of string arrays. For readers only: a writer that started from an
// unreadable file as if it were empty would overwrite it.
ScreenshotSelection load(const QString &fastlaneDirectory);

// Replaces the selection file atomically (pretty-printed, sorted keys), creating the folder
// "tessarinstudio" when needed; nothing is written outside the fastlane folder. On failure
// the old file stays whole, and false comes back with a German message in `error` (and
// the bare reason, without the file, in `reason` for callers that word their own).
// Callers that change a loaded selection use update() instead.
bool save(const ScreenshotSelection &selection, const QString &fastlaneDirectory,
          QString *error = nullptr, QString *reason = nullptr);

// The selection lock, the lock file "tessarinstudio/upload-selection.lock", waiting up to
// ten seconds. Nothing, with the reason in `error`, when it could not be taken.
std::unique_ptr<FileLock> lock(const QString &fastlaneDirectory, QString *error = nullptr);

// Loads the selection, lets `change` edit it and saves it, all under the selection lock. A
// file that is there but unreadable is never overwritten: it is moved aside first
// (moveAside) and `notice` says where it went, and `change` starts from an empty
// selection. A change that leaves the selection as it read writes nothing (also no file
// where there was none); `state` then tells whether the file is there, else it is Read.
// False with a German message in `error` when the lock, the move or the save failed;
// nothing was then saved.
bool update(const QString &fastlaneDirectory, const std::function<void(ScreenshotSelection &)> &change,
            QString *error = nullptr, QString *notice = nullptr, SelectionFile::State *state = nullptr);

// The file names to upload for one locale of one subfolder, in upload order. With an entry:
// its names in its order, superseded originals swapped for their store variants, names
// without a file in the folder dropped, each name once; an entry is taken as the user
// made it, also over the store's cap (the upload refuses it). Without one: every image of
// the folder except superseded originals, at most ScreenshotSets::maxPerSet of each set.
// A locale or name that is not a plain file name ("../x.png", "a/b.png") gives nothing.
QStringList effectiveFilenames(const QString &locale, const ScreenshotSelection &selection,
                               const QString &fastlaneDirectory, const QString &subfolder);

// The same for a locale folder's listing the caller holds: `images` as imageURLs() gives
// them (or their bare names; the result keeps their order), `superseded` as
// supersededOriginals() of them, `setOf` the set of each name (asked only without an entry).
QStringList effectiveFilenames(const QString &locale, const ScreenshotSelection &selection,
                               const QStringList &images, const QSet<QString> &superseded,
                               const ScreenshotSets::SetOf &setOf);
// The sets of one locale that hold more than the store takes (display type → images) in
// what the selection asks for: the entry's effective names, or, without an entry, every
// image but the superseded originals, of which effectiveFilenames() takes only the first
// ScreenshotSets::maxPerSet per set. Arguments as for effectiveFilenames().
QMap<QString, int> setsOverCap(const QString &locale, const ScreenshotSelection &selection,
                               const QStringList &images, const QSet<QString> &superseded,
                               const ScreenshotSets::SetOf &setOf);
// effectiveFilenames() as paths in that locale folder.
QStringList effectiveURLs(const QString &locale, const ScreenshotSelection &selection,
                          const QString &fastlaneDirectory, const QString &subfolder);

// `names` with each superseded original replaced by the image that stands for its capture
// (its store variant or framed image: the one in `available` that is not superseded), or
// dropped when there is none, and every name kept once (first place wins).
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
