#pragma once
#include "cli/ScreenshotConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The steps of a screenshot run around each slot: backing up the old set, choosing the
// simulator, the status bar, filing the exported attachments under their fixed names and
// extending the upload selection. Single-threaded; nothing here ends the process.
namespace tsn::cli {

// `text` in German quotation marks: „text“.
QString quoted(const QString &text);

struct BackupResult {
    enum class Outcome { NothingToBackUp, BackedUp, Failed };
    Outcome outcome = Outcome::NothingToBackUp;
    QString folder; // "<subfolder>_legacy/<stamp>", relative to the fastlane folder
    QString error;  // German, when the backup failed
};

// Copies <fastlane>/<subfolder> whole (hidden entries and links as they are) to
// <fastlane>/<subfolder>_legacy/<stamp>, the stamp being `now` as ISO-8601 UTC with "-"
// for ":" and a suffix "-2", "-3" … when that folder exists. Nothing to back up when the
// subfolder is missing, empty or cannot be listed. A failed copy leaves no backup folder.
BackupResult backupLegacy(const QString &fastlaneDir, const QString &subfolder, const QDateTime &now);

// The udid of the simulator named `device` (exactly) in the JSON of "simctl list devices
// available --json"; with a runtime hint, one whose runtime identifier contains the hint
// or the hint with spaces and full stops as "-" (any case) wins, else the first of that
// name. Nothing for no such simulator or a list of another shape.
std::optional<QString> pickSimulator(const QByteArray &listJson, const QString &device,
                                     const std::optional<QString> &runtimeHint);

// pickSimulator() on the list the simulator tool gives now.
std::optional<QString> resolveUDID(const QString &device, const std::optional<QString> &runtimeHint);

// Fixes the simulator's status bar (time "9:41", 3 Wi-Fi and 4 cellular bars unless
// configured otherwise). The outcome is not checked.
void applyStatusBar(const QString &udid, const std::optional<ScreenshotConfig::StatusBar> &statusBar);

struct FilingResult {
    bool manifestRead = false; // false: nothing was filed
    int count = 0;             // images put in place
    int failed = 0;            // images that could not be put in place (missing, not written)
    QStringList warnings;      // one line each, beginning "⚠️  "
};

// Files the attachments exported to `rawDir` (per its "manifest.json") into the library:
// an attachment named "<folder>__<view>__<ascType>…" of a configured language folder
// becomes <fastlane>/<subfolder>/<folder>/<view>_<slot suffix>.png, replacing that file
// whole. The display type is the first configured slot's that the third part begins
// with, else the third part itself. Other names are skipped silently; names that would
// not make one plain path component are skipped with a warning. Nothing is written
// outside the fastlane folder; an image that cannot be written counts as failed.
FilingResult sortAttachments(const QString &rawDir, const QString &fastlaneDir, const QString &subfolder,
                             const ScreenshotConfig &config);

// Extends the upload selection: for each language folder (in the given order) with images
// in the library, the names not yet in its entry are appended in library order; entries
// stay as they are otherwise. The change holds the selection lock; a broken selection file
// is moved aside and `notice` says so. False with a German `error` when the selection could
// not be saved.
bool registerSelection(const QString &fastlaneDir, const QString &subfolder, const QStringList &folders,
                       QString *error = nullptr, QString *notice = nullptr);

} // namespace tsn::cli
