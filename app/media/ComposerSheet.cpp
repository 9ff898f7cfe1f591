/*
 * Builds the composer sheet and wires its model to the application's settings and marketing run,
 * so that the sheet itself is not handed the AppModel.
 */
#include "app/media/ComposerSheet.h"

#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/MarketingComposerSheet.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/marketing/MarketingShotPreviewRenderer.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsStore.h"

namespace tsn {

QDialog *marketingComposerSheet(AppModel &app, const ComposerSheetRequest &request, QWidget *parent)
{
    auto *sheet = new MarketingComposerSheet(request, app.settings().defaults(),
                                             std::make_shared<MarketingShotPreviewRenderer>(), parent);
    MarketingComposerModel &composer = sheet->model();
    SettingsStore *settings = &app.settings();
    MarketingRunModel *run = &app.marketingRun();
    // Handed over as a function, so each call reads the settings and the on-device availability as
    // they are at that moment, not as they were when the sheet was made.
    composer.setTranslationSettings([settings, run] {
        return MarketingTranslationSettings{settings->translationUseAgent(), settings->translationAgent(),
                                            settings->translationLocalURL(), settings->translationLocalModel(),
                                            run->onDeviceTranslationAvailable()};
    });
    // Qt ends both connections when either model is destroyed.
    QObject::connect(&composer, &MarketingComposerModel::onRun, run, &MarketingRunModel::startRun);
    QObject::connect(&composer, &MarketingComposerModel::onRunPanorama, run, &MarketingRunModel::startPanorama);
    return sheet;
}

} // namespace tsn
