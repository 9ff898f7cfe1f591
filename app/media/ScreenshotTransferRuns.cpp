/*
 * Wraps the application model's screenshot download and upload as runs with a log, a progress
 * display and an exit code. Both refuse a project without a bundle identifier, set a first
 * progress text and start the model's transfer with its lines going to the log. When the
 * transfer's future is done, success or failure is read from the model's message field for that
 * direction, not from the future. An upload reports fractions on its way; a download runs without
 * one.
 */
#include "app/media/ScreenshotTransferRuns.h"

#include "app/media/MediaBrowserModel.h"
#include "app/model/AppModel.h"
#include "app/runs/LaneRunModel.h"
#include "core/LocaleDisplayName.h"

#include <QFuture>
#include <algorithm>
#include <cmath>

namespace tsn::ScreenshotTransferRuns {

namespace {

using Field = StoreMessages::Field;

const QString finishedText = QStringLiteral("Fertig");

// Why a transfer of the project cannot start; nothing when it can. A demo project goes
// through the model, which does nothing for it.
std::optional<QString> refusal(const AppModel &model, const XcodeProject &project)
{
    // A missing identifier and one made of blanks are treated alike.
    if (!model.isDemo() && project.bundleIdentifier.value_or(QString()).trimmed().isEmpty())
        return QStringLiteral("Kein Bundle-Identifier im Projekt: nichts übertragen.");
    return std::nullopt;
}

// Each line of the model's operation goes into the run's log while the run is there.
StoreOperations::TextCallback logInto(QPointer<LaneRunModel> run)
{
    return [run](const QString &line) {
        if (run)
            run->appendLogLine(line);
    };
}

// The end of an operation: 1 with the error as the last log line and as the summary (in
// place of the "Lade …" of the running transfer), else 0.
int finish(QPointer<LaneRunModel> run, const std::optional<QString> &error, std::optional<double> fraction,
           const QString &summary)
{
    // The exit code does not depend on the run still being there; only the display and the log do.
    if (error) {
        if (run) {
            run->setManualProgress(std::nullopt, *error);
            run->appendLogLine(*error);
        }
        return 1;
    }
    if (run)
        run->setManualProgress(fraction, summary);
    return 0;
}

} // namespace

QString downloadTitle(const XcodeProject &project)
{
    return QStringLiteral("Aus ASC: ") + project.name;
}

QString uploadTitle(const XcodeProject &project, const std::optional<QString> &locale)
{
    QString title = QStringLiteral("Nach ASC: ") + project.name;
    if (locale)
        title += QStringLiteral(" (") + localeDisplayName(*locale) + QLatin1Char(')');
    return title;
}

std::optional<int> uploadPercent(double fraction)
{
    // Must come first: clamping lets a NaN through, and converting it to int is undefined.
    if (std::isnan(fraction))
        return std::nullopt;
    // 0.125 gives 13, 1.7 gives 100 and -0.2 gives 0.
    return int(std::round(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

std::unique_ptr<LaneRunModel> download(AppModel &model, QPointer<MediaBrowserModel> browser,
                                       const XcodeProject &project, std::optional<AppPlatform> platform)
{
    return LaneRunModel::operation(
        downloadTitle(project), QStringLiteral("App Store Connect · Screenshots laden"),
        [&model, browser, project, platform](LaneRunModel &started) -> QFuture<int> {
            QPointer<LaneRunModel> run(&started);
            // A refusal ends the run at once with a finished future of code 1; neither the model's
            // transfer nor the browser's reload is reached.
            if (const std::optional<QString> refused = refusal(model, project))
                return QtFuture::makeReadyFuture(finish(run, refused, std::nullopt, QString()));
            run->setManualProgress(std::nullopt, QStringLiteral("Lade aus App Store Connect …"));
            // With the model as context, the continuation runs in the model's thread, where
            // reading its messages and reloading the browser belong.
            return model.downloadScreenshots(project, platform, logInto(run)).then(&model, [&model, run, browser] {
                // Files written before a failure show too.
                if (browser)
                    browser->reload();
                return finish(run, model.messages().value(Field::ScreenshotDownloadError), std::nullopt,
                              finishedText);
            });
        });
}

std::unique_ptr<LaneRunModel> upload(AppModel &model, const XcodeProject &project,
                                     std::optional<AppPlatform> platform, const std::optional<QString> &locale)
{
    return LaneRunModel::operation(
        uploadTitle(project, locale), QStringLiteral("App Store Connect · Screenshots hochladen"),
        [&model, project, platform, locale](LaneRunModel &started) -> QFuture<int> {
            QPointer<LaneRunModel> run(&started);
            if (const std::optional<QString> refused = refusal(model, project))
                return QtFuture::makeReadyFuture(finish(run, refused, std::nullopt, QString()));
            // Starts at 0, not without a fraction as the download does, because onFraction will
            // supply values.
            run->setManualProgress(0.0, QStringLiteral("Lade nach App Store Connect …"));
            const auto onFraction = [run](double fraction) {
                // A fraction that is not a number is skipped, and the progress shown last stays.
                const std::optional<int> percent = uploadPercent(fraction);
                if (!run || !percent)
                    return;
                // The bar gets the clamped fraction unrounded, the text the whole percent: 0.456
                // sets the bar to 0.456 and the text to 46 %.
                run->setManualProgress(std::clamp(fraction, 0.0, 1.0),
                                       QStringLiteral("Hochladen … ") + QString::number(*percent)
                                           + QStringLiteral(" %"));
            };
            return model.uploadScreenshots(project, platform, locale, logInto(run), onFraction)
                .then(&model, [&model, run] {
                    // The model's own success text is the summary if there is one, else the
                    // general one.
                    return finish(run, model.messages().value(Field::ScreenshotUploadError), 1.0,
                                  model.messages().value(Field::ScreenshotUploadSuccess).value_or(finishedText));
                });
        });
}

} // namespace tsn::ScreenshotTransferRuns
