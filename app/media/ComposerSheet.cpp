#include "app/media/ComposerSheet.h"

#include "app/kit/PlaceholderPane.h"
#include "app/kit/SheetDialog.h"
#include "core/LocaleDisplayName.h"

#include <QVBoxLayout>

namespace tsn {

QDialog *placeholderComposerSheet(const ComposerSheetRequest &request, QWidget *parent)
{
    auto *sheet = new SheetDialog("wand.and.stars", QStringLiteral("Marketing-Bilder"),
                                  localeDisplayName(request.locale), parent);
    const QString panorama = request.editPanorama ? QStringLiteral("Panorama %1 zum Bearbeiten gewählt").arg(request.editPanorama->id)
                                                  : QString();
    QStringList lines{QStringLiteral("Der Komposer ist in dieser Version noch nicht enthalten"),
                      QStringLiteral("Screenshots dieser Sprache für ihn: %1").arg(request.images.size())};
    if (!panorama.isEmpty())
        lines.append(panorama);
    sheet->bodyLayout()->addWidget(new PlaceholderPane("wand.and.stars", QStringLiteral("Komposer"), lines, sheet));
    sheet->resize(560, 420);
    return sheet;
}

} // namespace tsn
