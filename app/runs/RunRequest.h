#pragma once
#include <QString>
#include <QStringList>
#include <QUuid>

namespace tsn {

// A fastlane run the user asked for in the automation pane, kept while its upload
// confirmation is open. Its arguments may name a temporary API-key file. Plain value.
struct RunRequest {
    QUuid id = QUuid::createUuid();
    QString title;
    QStringList arguments;
    bool isUpload = false;

    bool operator==(const RunRequest &) const = default;
};

} // namespace tsn
