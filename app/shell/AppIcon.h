#pragma once
#include <QIcon>

namespace tsn {

// The application's icon, our own artwork compiled in as ":/shell/de.tessarin.studio.svg"
// (the desktop file of the build names it by that identifier). GUI thread only.
class AppIcon {
public:
    static inline const QString resourcePath = QStringLiteral(":/shell/de.tessarin.studio.svg");

    // The artwork drawn at the usual icon sizes (16 … 512 pixels), so that no image plug-in
    // is needed; a null icon when the resource is missing.
    static QIcon icon();
};

} // namespace tsn
