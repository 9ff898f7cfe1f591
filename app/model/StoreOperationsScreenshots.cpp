// The screenshot transfers of StoreOperations: the upload selection to App Store
// Connect, and the store's screenshots into the library.
#include "app/model/StoreOperations.h"

#include "app/model/SettingsStore.h"
#include "core/AppStoreLocales.h"
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/support/Text.h"

#include <QFileInfo>

namespace tsn {

namespace {

using Field = StoreMessages::Field;

const QString tapToSelectText =
    QStringLiteral("Tippe in der Library die Bilder an, die hochgeladen werden sollen.");

QString screenshotsSubfolder(const QString &fastlaneDirectory, std::optional<AppPlatform> platform)
{
    return PlatformDirs::subfolder(QStringLiteral("screenshots"), platform, fastlaneDirectory);
}

// Language → the image files to upload, in upload order: the selection of every language
// folder that holds images (only `locale` when given). Languages with nothing to send are
// left out. Names in the selection that are not plain file names are never taken.
QMap<QString, QStringList> selectedImages(const QString &fastlaneDirectory,
                                          const QString &subfolder,
                                          const std::optional<QString> &locale)
{
    const ScreenshotSelection selection = ScreenshotSelectionStore::load(fastlaneDirectory);
    QMap<QString, QStringList> images;
    const QMap<QString, int> counts = ScreenshotLibrary::counts(fastlaneDirectory, subfolder);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (locale && it.key() != *locale)
            continue;
        const QStringList files = ScreenshotSelectionStore::effectiveURLs(
            it.key(), selection, fastlaneDirectory, subfolder);
        if (!files.isEmpty())
            images.insert(it.key(), files);
    }
    return images;
}

// "3 Screenshots", "1 Screenshot".
QString screenshotCount(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" Screenshot")
                                                : QStringLiteral(" Screenshots"));
}

// The note on languages App Store Connect has no localization for, with the code to use
// where the locale table suggests one; empty when none was skipped.
QString skippedNote(QStringList skipped)
{
    if (skipped.isEmpty())
        return {};
    skipped.sort();
    QStringList named;
    for (const QString &code : std::as_const(skipped)) {
        const std::optional<QString> suggestion = AppStoreLocales::suggestion(code);
        if (suggestion)
            named.append(code + QStringLiteral(" (meinst du ") + *suggestion + QStringLiteral("?)"));
        else
            named.append(code);
    }
    return QStringLiteral(" Übersprungen, weil es dafür in ASC keine Sprache gibt: ")
        + named.join(QStringLiteral(", ")) + u'.';
}

// Makes every image now in the folder of each downloaded language that language's upload
// selection; a language whose folder holds no image keeps its entry. False when the
// selection could not be saved.
bool selectDownloaded(const QString &fastlaneDirectory, const QString &subfolder,
                      const QStringList &locales)
{
    // Under the selection lock, so that a tool run at the same time loses nothing.
    return ScreenshotSelectionStore::update(fastlaneDirectory, [&](ScreenshotSelection &selection) {
        for (const QString &locale : locales) {
            if (!isSafeFileName(locale))
                continue; // the service's word does not become a path
            QStringList names;
            for (const QString &image : ScreenshotLibrary::imageURLs(fastlaneDirectory, locale, subfolder))
                names.append(QFileInfo(image).fileName());
            if (!names.isEmpty())
                selection.insert(locale, names);
        }
    });
}

struct Downloaded {
    int total = 0;
    bool selectionSaved = true;
};

} // namespace

QFuture<void> StoreOperations::uploadScreenshots(const XcodeProject &project,
                                                 std::optional<AppPlatform> platform,
                                                 const std::optional<QString> &locale,
                                                 TextCallback onProgress,
                                                 FractionCallback onFraction)
{
    const std::optional<Target> to = target(project, platform);
    if (!to)
        return QtFuture::makeReadyFuture();
    const QString subfolder = screenshotsSubfolder(to->fastlaneDirectory, to->platform);
    m_messages.claim({Field::ScreenshotUpload, Field::ScreenshotUploadError, Field::ScreenshotUploadSuccess},
                     project.id);
    auto done = newOperation();
    QtConcurrent::run(&m_workers,
                      [fastlane = to->fastlaneDirectory, subfolder, locale] {
                          return selectedImages(fastlane, subfolder, locale);
                      })
        .then(this, [this, to = *to, locale, onProgress, onFraction,
                     done](const QMap<QString, QStringList> &images) {
            if (images.isEmpty()) {
                const QString nothing = locale
                    ? QString(QStringLiteral("Für ") + *locale + QStringLiteral(" ist nichts ausgewählt. "))
                    : QStringLiteral("Keine Screenshots ausgewählt. ");
                show(Field::ScreenshotUploadError, nothing + tapToSelectText);
                done->finish();
                return;
            }
            show(Field::ScreenshotUpload, startText);
            show(Field::ScreenshotUploadError, std::nullopt);
            show(Field::ScreenshotUploadSuccess, std::nullopt);
            onWorker<ASCClient::ScreenshotUploadResult>(
                [to, images, progress = progressInto(Field::ScreenshotUpload, onProgress),
                 fraction = fractionsTo(onFraction)] {
                    ASCClient client(to.client);
                    return client.uploadScreenshots(to.bundleID, images, to.credentials,
                                                    to.platform, progress, fraction);
                })
                .then(this, [this, done](const Outcome<ASCClient::ScreenshotUploadResult> &outcome) {
                    if (!outcome.value) {
                        show(Field::ScreenshotUploadError, outcome.error);
                    } else {
                        const int uploaded = outcome.value->uploaded;
                        const QString note = skippedNote(outcome.value->skippedLocales);
                        if (uploaded == 0)
                            show(Field::ScreenshotUploadError,
                                 QStringLiteral("Nichts hochgeladen. Passen die Bild-Dimensionen "
                                                "zu einem ASC-Display-Typ, und gibt es passende "
                                                "Sprachen in ASC?")
                                     + note);
                        else if (!note.isEmpty())
                            // Not everything went up: the run waiting for it fails.
                            show(Field::ScreenshotUploadError,
                                 screenshotCount(uploaded) + QStringLiteral(" hochgeladen.") + note);
                        else
                            show(Field::ScreenshotUploadSuccess,
                                 screenshotCount(uploaded)
                                     + QStringLiteral(" nach App Store Connect hochgeladen."));
                    }
                    show(Field::ScreenshotUpload, std::nullopt);
                    done->finish();
                });
        });
    return done->future();
}

QFuture<void> StoreOperations::downloadScreenshots(const XcodeProject &project,
                                                   std::optional<AppPlatform> platform,
                                                   TextCallback onProgress)
{
    const std::optional<Target> to = target(project, platform);
    if (!to)
        return QtFuture::makeReadyFuture();
    const QString subfolder = screenshotsSubfolder(to->fastlaneDirectory, to->platform);
    const bool preferLive = m_settings.ascVersionPreference() == VersionSource::Live;
    m_messages.claim({Field::ScreenshotDownload, Field::ScreenshotDownloadError}, project.id);
    show(Field::ScreenshotDownload, startText);
    show(Field::ScreenshotDownloadError, std::nullopt);
    return onWorker<Downloaded>([to = *to, subfolder, preferLive,
                                 progress = progressInto(Field::ScreenshotDownload, onProgress)] {
               ASCClient client(to.client);
               const ASCClient::ScreenshotDownloadResult result = client.downloadScreenshots(
                   to.bundleID, preferLive, to.fastlaneDirectory + u'/' + subfolder,
                   to.credentials, to.platform, progress);
               Downloaded downloaded{result.total};
               if (result.total > 0)
                   downloaded.selectionSaved =
                       selectDownloaded(to.fastlaneDirectory, subfolder, result.locales);
               return downloaded;
           })
        .then(this, [this](const Outcome<Downloaded> &outcome) {
            if (!outcome.value)
                show(Field::ScreenshotDownloadError, outcome.error);
            else if (outcome.value->total == 0)
                show(Field::ScreenshotDownloadError,
                     QStringLiteral("Keine Screenshots in dieser Version gefunden."));
            else if (!outcome.value->selectionSaved)
                // The images are in place, but the old selection still decides what goes up.
                show(Field::ScreenshotDownloadError,
                     QStringLiteral("Die Auswahl konnte nicht gespeichert werden."));
            show(Field::ScreenshotDownload, std::nullopt);
        });
}

} // namespace tsn
