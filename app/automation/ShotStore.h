#pragma once
#include "app/automation/ShotPlan.h"

#include <QString>
#include <optional>

namespace tsn {

// "shots.json" as read.
struct ShotPlanFile {
    std::optional<ScreenshotPlan> plan;
    bool present = false;   // something is at the path, a dangling link included
    QString problem;        // why something present gives no plan (German)
    bool laneAdded = false; // the file names no lanes: the plan's one lane is a new default
};

// The project's own files of the screenshot automation, in the folder "tessarinstudio"
// of its fastlane folder: the plan "shots.json" and, on request, other text files (the
// exported snapshot-helper test). Holds nothing but the folder; any thread.
class ShotStore {
public:
    explicit ShotStore(QString fastlaneDirectory);

    const QString &fastlaneDirectory() const { return m_fastlaneDirectory; }
    // "<fastlane>/tessarinstudio" and "<fastlane>/tessarinstudio/shots.json".
    QString folder() const;
    QString planFile() const;

    // The plan of "shots.json"; nothing when the file is missing, empty, unreadable or
    // not in the plan's format (one bad element is enough). For a file that is there but
    // gives no plan, `problem` receives why in German (the decode error, "keine normale
    // Datei" …); it is emptied otherwise.
    std::optional<ScreenshotPlan> load(QString *problem = nullptr) const;
    // The same, with whether anything is there at all.
    ShotPlanFile read() const;

    // Writes the plan to "shots.json": pretty-printed, members sorted, replaced
    // atomically, the folder created first. Throws tsn::Error when the folder cannot be
    // created, the plan holds a number that is not finite, or the write fails; the old
    // file then stays as it was. Nothing is written where a link leads out of the
    // fastlane folder: not through a "shots.json" or a "tessarinstudio" that is a link
    // to elsewhere.
    void save(const ScreenshotPlan &plan) const;

    // Writes `text` as UTF-8 atomically to the file `name` in the folder and returns its
    // path. `name` must be one plain file name (isSafeFileName); throws tsn::Error for
    // any other name, a folder that cannot be created, a link that leads out of the
    // fastlane folder or a failed write.
    QString write(const QString &text, const QString &name) const;

private:
    QString m_fastlaneDirectory;
};

} // namespace tsn
