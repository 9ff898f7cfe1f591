#pragma once
#include "app/kit/Symbol.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// One built-in fastlane store action of the automation pane. Plain value.
struct AutomationAction {
    QString id;       // stable key; identifies the action's row
    QString title;    // the row's title and the run's title
    QString subtitle; // one explanatory line under the title
    Symbol systemImage;
    QStringList arguments;               // run when the project has no matching lane
    std::optional<QString> preferredLane; // a project lane that does the same job
    bool isUpload = false;               // sends data to App Store Connect

    // The four store actions, in display order: download texts, download screenshots,
    // upload texts, upload screenshots.
    static const QList<AutomationAction> &builtIn();

    bool operator==(const AutomationAction &) const = default;
};

size_t qHash(const AutomationAction &action, size_t seed = 0);

} // namespace tsn
