#pragma once
#include "app/marketing/PanoramaItem.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// What the marketing composer is opened on, as the media browser hands it over; fixed for
// the composer's life.
struct MarketingComposerInput {
    QString fastlaneDirectory;
    QString locale;     // the language folder's name, such as "de-DE"
    QString subfolder;  // the screenshots folder in the fastlane folder that holds the language folders
    QStringList images; // the language's screenshot paths, in display order, without "-store.png" files
    std::optional<PanoramaItem> editPanorama; // a stored panorama to edit
};

} // namespace tsn
