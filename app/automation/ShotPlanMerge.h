#pragma once
#include "app/automation/ShotPlan.h"
#include "app/kit/ThreeWayMerge.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tsn {

// A place of the shot plan in the user's words ("Lane „iPhone“", "Shot „Start“",
// "Sprachen"), and the lane whose card shows it, when it belongs to one. Places are the
// same when their keys are: a lane renamed since is still that lane.
struct ShotPlanPlace {
    QString label;
    std::optional<QUuid> lane;
    QString key; // "lane:<id>", "shot:<id>", "languages" …

    bool operator==(const ShotPlanPlace &other) const { return key == other.key; }
};

using ShotPlanMerger = ThreeWayMerge<ShotPlanPlace>;

struct ShotPlanMerge {
    ScreenshotPlan plan; // to write (Save) or to show (Follow)
    ScreenshotPlan base; // Follow: the new base
    QList<ShotPlanPlace> conflicts;
};

// Merges the plan as the editor last read or wrote it (`base`), the user's plan (`mine`)
// and "shots.json" as it is now (`disk`) by ThreeWayMerge's rule. The places: the plan's
// languages one by one, each lane's name, each shot's name, lane and location, each step,
// each launch variable's key and value, the launch arguments as a whole, each flag
// selection and the plan's location; lanes, shots, steps and variables by their id (the
// n-th of equal ids as one), so that an added or removed item is a change of its own.
// Order: a list the user reordered keeps the user's order, else the file's; what one side
// added goes after its neighbour there. `typing`: the plan when a text field took the
// focus, while it has it (Follow only).
ShotPlanMerge mergeShotPlans(ShotPlanMerger::Mode mode, ShotPlanMerger::Prefer prefer, const ScreenshotPlan &base,
                             const ScreenshotPlan &mine, const ScreenshotPlan &disk,
                             const ScreenshotPlan *typing = nullptr);

} // namespace tsn
