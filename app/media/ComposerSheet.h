#pragma once
#include "app/marketing/PanoramaItem.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace tsn {

// What the media browser hands to the marketing composer sheet.
struct ComposerSheetRequest {
    QString fastlaneDirectory;
    QString locale;
    QString subfolder;  // the platform's screenshots folder name
    QStringList images; // the language's library images, store variants left out
    std::optional<PanoramaItem> editPanorama;
};

// Makes the composer sheet over `parent`, not yet shown; the browser opens it and clears
// its request when it finishes.
using ComposerSheetFactory = std::function<QDialog *(const ComposerSheetRequest &request, QWidget *parent)>;

// The sheet that stands in for the composer while the application has none.
QDialog *placeholderComposerSheet(const ComposerSheetRequest &request, QWidget *parent);

} // namespace tsn
