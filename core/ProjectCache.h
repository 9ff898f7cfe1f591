#pragma once
#include "core/ASCAppStatus.h"
#include "core/XcodeProject.h"

#include <QList>
#include <QMap>
#include <QString>

namespace tsn {

class UserDefaults;

// The last scanned project list and the last known App Store state per status key,
// kept in the user defaults so that the application can show its projects at start
// before a new scan and new status requests are done. Each entry holds compact JSON
// text; a save replaces the whole entry. Holds no state of its own; `defaults` must
// outlive it.
class ProjectCache {
public:
    static inline const QString projectsKey = QStringLiteral("projects.cache");
    static inline const QString statusesKey = QStringLiteral("projects.statusCache");

    explicit ProjectCache(UserDefaults &defaults) : m_defaults(&defaults) {}

    // Empty when nothing usable is stored: no entry, no text, or JSON of which any
    // record does not decode (the entry is then left as it is for the next save).
    QList<XcodeProject> loadProjects() const;
    void saveProjects(const QList<XcodeProject> &projects) const;

    // Status key ("<project id>#<platform>") → status; empty as loadProjects().
    QMap<QString, ASCAppStatus> loadStatuses() const;
    void saveStatuses(const QMap<QString, ASCAppStatus> &statuses) const;

private:
    UserDefaults *m_defaults;
};

} // namespace tsn
