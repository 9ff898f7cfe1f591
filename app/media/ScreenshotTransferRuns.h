#pragma once
#include "core/AppPlatform.h"
#include "core/XcodeProject.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace tsn {

class AppModel;
class LaneRunModel;
class MediaBrowserModel;

// The runs that carry screenshots between a project's library and App Store Connect: "Aus
// ASC" and "Nach ASC", in-process operations of the run center that await the
// application model's screenshot download and upload and end with exit code 0, or 1 with
// the model's error as the last log line. The operations hold run and browser weakly: a
// browser that is gone is not reloaded, and a dismissed run is not written to. `model`
// must outlive the runs. GUI thread only.
namespace ScreenshotTransferRuns {

// "Aus ASC: <name>".
QString downloadTitle(const XcodeProject &project);
// "Nach ASC: <name>", then " (<language name>)" for one language.
QString uploadTitle(const XcodeProject &project, const std::optional<QString> &locale);

// The whole percent of an upload fraction, clamped to 0…1 first and rounded half away
// from zero; nothing for a fraction that is not a number.
std::optional<int> uploadPercent(double fraction);

// Downloads the store's screenshots into the library, then reloads `browser`, whatever
// the outcome.
std::unique_ptr<LaneRunModel> download(AppModel &model, QPointer<MediaBrowserModel> browser,
                                       const XcodeProject &project, std::optional<AppPlatform> platform);
// Uploads the selection of `locale`, or of every language; the library is not reloaded.
std::unique_ptr<LaneRunModel> upload(AppModel &model, const XcodeProject &project,
                                     std::optional<AppPlatform> platform, const std::optional<QString> &locale);

} // namespace ScreenshotTransferRuns
} // namespace tsn
