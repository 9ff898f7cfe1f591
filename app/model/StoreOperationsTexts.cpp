// The store-text operations of StoreOperations: download and upload of a project's
// store texts.
#include "app/model/StoreOperations.h"

#include "app/model/SettingsStore.h"
#include "core/LocaleDisplayName.h"
#include "core/MetadataStore.h"

namespace tsn {

namespace {

using Field = StoreMessages::Field;

// The saved texts of `locale` (exactly that folder), or of every language folder, of the
// platform's store-text tree. A folder without text files takes part with no texts.
ASCClient::LocaleTexts savedTexts(const QString &fastlaneDirectory,
                                  std::optional<AppPlatform> platform,
                                  const std::optional<QString> &locale)
{
    const MetadataStore store(fastlaneDirectory,
                              PlatformDirs::subfolder(QStringLiteral("metadata"), platform,
                                                      fastlaneDirectory));
    ASCClient::LocaleTexts texts;
    // A `locale` without a folder of its own matches nothing, so the result is empty and
    // uploadMetadata() reports that nothing is saved. A matching folder gets an entry even when it
    // holds no texts, which counts as something to upload.
    for (const QString &code : store.locales()) {
        if (!locale || code == *locale)
            texts.insert(code, store.load(code));
    }
    return texts;
}

QString nothingSavedText(const std::optional<QString> &locale)
{
    if (locale)
        return QStringLiteral("Für ") + localeDisplayName(*locale)
            + QStringLiteral(" sind keine Metadaten gespeichert.");
    return QStringLiteral("Keine Metadaten gefunden (erst Felder ausfüllen und speichern).");
}

} // namespace

// A single worker step is enough here, so the future of the last continuation is returned
// directly: it finishes after the messages are written, and no promise from newOperation() is
// needed.
QFuture<void> StoreOperations::downloadMetadata(const XcodeProject &project,
                                                std::optional<AppPlatform> platform)
{
    const std::optional<Target> to = target(project, platform);
    if (!to)
        return QtFuture::makeReadyFuture();
    // Claiming comes after the target check, so an operation that cannot run leaves the fields and
    // their owner untouched.
    m_messages.claim({Field::MetadataDownload, Field::MetadataDownloadError}, project.id);
    show(Field::MetadataDownload, startText);
    // claim() empties only what another project left, so an error from this project's previous
    // download has to be removed here.
    show(Field::MetadataDownloadError, std::nullopt);
    // The setting is read on the GUI thread and handed to the worker as a plain bool; changing it
    // during the download has no effect on this run.
    const bool preferLive = m_settings.ascVersionPreference() == VersionSource::Live;
    return onWorker<int>([to = *to, preferLive, progress = progressInto(Field::MetadataDownload)] {
               ASCClient client(to.client);
               return client.downloadMetadata(to.bundleID, preferLive, to.fastlaneDirectory,
                                              to.credentials, to.platform, progress);
           })
        .then(this, [this](const Outcome<int> &outcome) {
            // There is no success field for this operation: a result of 0 becomes an error text,
            // while 5, for example, shows nothing and merely lets the progress text disappear.
            if (!outcome.value)
                show(Field::MetadataDownloadError, outcome.error);
            else if (*outcome.value == 0)
                show(Field::MetadataDownloadError,
                     QStringLiteral("Keine Metadaten in App Store Connect gefunden."));
            show(Field::MetadataDownload, std::nullopt);
        });
}

QFuture<void> StoreOperations::uploadMetadata(const XcodeProject &project,
                                              std::optional<AppPlatform> platform,
                                              const std::optional<QString> &locale)
{
    const std::optional<Target> to = target(project, platform);
    if (!to)
        return QtFuture::makeReadyFuture();
    m_messages.claim({Field::MetadataUpload, Field::MetadataUploadError, Field::MetadataUploadSuccess}, project.id);
    // The upload takes two worker steps, first reading the files and then sending them. The caller
    // needs one future for both, so the continuations share this promise and finish it themselves.
    auto done = newOperation();
    QtConcurrent::run(&m_workers,
                      [to = *to, locale] {
                          return savedTexts(to.fastlaneDirectory, to.platform, locale);
                      })
        .then(this, [this, to = *to, locale, done](const ASCClient::LocaleTexts &texts) {
            // Nothing is sent in this case and the progress text never appears. The promise must
            // still be finished, or a caller waiting for the upload would not learn that it ended.
            if (texts.isEmpty()) {
                show(Field::MetadataUploadError, nothingSavedText(locale));
                done->finish();
                return;
            }
            // The start text waits until the files are read, because only then is it known that
            // there is something to send.
            show(Field::MetadataUpload, startText);
            show(Field::MetadataUploadError, std::nullopt);
            show(Field::MetadataUploadSuccess, std::nullopt);
            onWorker<ASCClient::UploadResult>(
                [to, texts, progress = progressInto(Field::MetadataUpload)] {
                    ASCClient client(to.client);
                    return client.uploadVersionMetadata(to.bundleID, texts, to.credentials,
                                                        to.platform, progress);
                })
                .then(this, [this, done](const Outcome<ASCClient::UploadResult> &outcome) {
                    if (!outcome.value) {
                        show(Field::MetadataUploadError, outcome.error);
                    } else {
                        const int texts = outcome.value->versionLocalizations;
                        const int infos = outcome.value->appInfos;
                        const int names = outcome.value->appInfoLocalizations;
                        // The number of app infos found does not count as uploaded. With texts 0,
                        // names 0 and infos 1 the error text appears and mentions the 1; with
                        // texts 2, names 0 and infos 1 it is a success. The success text takes
                        // names before infos, so the order of the arguments matters.
                        if (texts + names != 0)
                            show(Field::MetadataUploadSuccess,
                                 QStringLiteral("Hochgeladen — Texte: %1 Sprache(n), "
                                                "Name/Untertitel: %2 (%3 App-Info).")
                                     .arg(texts)
                                     .arg(names)
                                     .arg(infos));
                        else
                            show(Field::MetadataUploadError,
                                 QStringLiteral("Nichts hochgeladen. Texte: 0, App-Infos "
                                                "gefunden: %1, Name/Untertitel: 0. Stimmen "
                                                "die Sprach-Codes mit ASC überein?")
                                     .arg(infos));
                    }
                    // The progress text goes on success and failure alike, and before finish(), so
                    // that whoever waits on the future finds the outcome in place and no progress
                    // left from this step.
                    show(Field::MetadataUpload, std::nullopt);
                    done->finish();
                });
        });
    return done->future();
}

} // namespace tsn
