// Screenshot download: every screenshot of the chosen version becomes
// "<into>/<locale>/<display type>_<NN>.png".
#include "app/appstoreconnect/ASCClient.h"

#include "app/appstoreconnect/JsonApiValues.h"
#include "core/ScreenshotLibrary.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <filesystem>

namespace tsn {

namespace {

// The image address of a screenshot: its template with size and format filled in.
std::optional<QString> imageAddress(const QJsonObject &screenshot)
{
    // A missing level yields an empty object instead of an error, so a screenshot without an image
    // asset ends in the check below.
    const QJsonObject asset = screenshot.value(QLatin1String("attributes"))
                                  .toObject()
                                  .value(QLatin1String("imageAsset"))
                                  .toObject();
    const std::optional<QString> templateUrl =
        JsonApiValues::text(asset, QLatin1String("templateUrl"));
    const std::optional<qint64> width = JsonApiValues::integer(asset, QLatin1String("width"));
    const std::optional<qint64> height = JsonApiValues::integer(asset, QLatin1String("height"));
    if (!templateUrl || !width || !height)
        return std::nullopt;
    // The asset's own width and height are filled in, so the image is requested at the size the
    // service states. For 1290 by 2796, "{w}x{h}bb.{f}" becomes "1290x2796bb.png".
    QString address = *templateUrl;
    address.replace(QLatin1String("{w}"), QString::number(*width));
    address.replace(QLatin1String("{h}"), QString::number(*height));
    address.replace(QLatin1String("{f}"), QLatin1String("png"));
    return address;
}

// Puts the downloaded files of `staging` in place in `folder`, each by one rename that
// replaces a same-named file, then removes the folder's other images. Files that are no
// images stay.
void replaceImages(const QString &folder, const QString &staging, const QStringList &names)
{
    // All renames come before the first removal. If one fails, the images renamed so far are in
    // place and none of the folder's other images has been removed.
    for (const QString &name : names) {
        const QString target = QDir(folder).filePath(name);
        std::error_code error;
        // The staging folder lies beside the target folder, which normally keeps both on one file
        // system; a rename cannot cross file systems.
        std::filesystem::rename(QDir(staging).filePath(name).toStdString(), target.toStdString(),
                                error);
        if (error)
            throw Error(QStringLiteral("Datei konnte nicht ersetzt werden: ") + target
                        + QStringLiteral(" (") + QString::fromStdString(error.message()) + u')');
    }
    // The library wants the path in three parts, taken here from `folder`. For "/a/shots/de" they
    // are "/a", "de" and "shots".
    const QFileInfo locale(folder);
    const QFileInfo screenshots(locale.absolutePath());
    for (const QString &image : ScreenshotLibrary::imageURLs(
             screenshots.absolutePath(), locale.fileName(), screenshots.fileName())) {
        if (!names.contains(QFileInfo(image).fileName()))
            QFile::remove(image); // a file that stays is no reason to fail the download
    }
}

} // namespace

// The version is chosen once, then its localizations are loaded one after another. An error ends
// the whole download, but locales finished before it keep their new images.
ASCClient::ScreenshotDownloadResult
ASCClient::downloadScreenshots(const QString &bundleID, bool preferLive, const QString &into,
                               const Credentials &credentials, std::optional<AppPlatform> platform,
                               const ProgressCallback &onProgress)
{
    // One token serves all the API requests of this download, across every locale.
    const QString token = makeToken(credentials, QDateTime::currentDateTimeUtc());
    const AppLookup app = lookUpApp(bundleID, platform, token);
    const QString versionID = preferredVersionID(app.versions, preferLive);

    ScreenshotDownloadResult result;
    for (const QJsonObject &localization : versionLocalizations(versionID, token)) {
        const std::optional<QString> id = JsonApiValues::text(localization, QLatin1String("id"));
        const std::optional<QString> locale =
            JsonApiValues::attribute(localization, QLatin1String("locale"));
        // An unusable localization is skipped, so it does not cost the user the other languages.
        if (!id || !locale || !acceptsLocaleFolder(*locale, onProgress))
            continue;
        notify(onProgress, QStringLiteral("Lade ") + *locale + QStringLiteral(" …"));
        const int written = downloadLocaleScreenshots(*id, *locale, into, token, onProgress);
        // A locale that yielded no image is not listed in the result, although its folder has been
        // created by then.
        if (written > 0) {
            result.total += written;
            result.locales.append(*locale);
        }
    }
    return result;
}

// Works in two phases: the images of all sets are fetched into a staging folder, then
// replaceImages() moves them over together. An exception in the first phase leaves the locale's
// present images untouched. Returns the number of images written.
int ASCClient::downloadLocaleScreenshots(const QString &localizationID, const QString &locale,
                                         const QString &into, const QString &token,
                                         const ProgressCallback &onProgress)
{
    const QString folder = QDir(into).filePath(locale);
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Ordner konnte nicht angelegt werden: ") + folder);
    // The new images gather in a hidden sibling folder (removed with whatever is left in
    // it), so the locale keeps its old images until all new ones are on disk.
    QTemporaryDir staging(
        QDir(into).filePath(QStringLiteral(".tsn-asc-") + locale + QStringLiteral("-XXXXXX")));
    // The staging folder is created by the constructor, which reports failure only through
    // isValid().
    if (!staging.isValid())
        throw Error(QStringLiteral("Ordner konnte nicht angelegt werden: ") + staging.path()
                    + QStringLiteral(" (") + staging.errorString() + u')');

    int written = 0;
    QStringList names;
    for (const QJsonObject &set :
         getDataList(QStringLiteral("/v1/appStoreVersionLocalizations/") + localizationID
                         + QStringLiteral("/appScreenshotSets"),
                     QStringLiteral("50"), token)) {
        const std::optional<QString> setID = JsonApiValues::text(set, QLatin1String("id"));
        if (!setID)
            continue;
        // A set without a display type still gets a usable name: its files start with "screen_".
        const QString displayType =
            JsonApiValues::attribute(set, QLatin1String("screenshotDisplayType"))
                .value_or(QStringLiteral("SCREEN"));
        if (!isUsableDisplayType(displayType)) {
            notify(onProgress,
                   QStringLiteral("⚠️ ") + locale
                       + QStringLiteral(": ungültiger Bildschirmtyp von App Store "
                                        "Connect übersprungen: ")
                       + displayType);
            continue;
        }
        // Numbering starts anew for each set and follows the order in which the service lists the
        // screenshots.
        int picture = 0;
        for (const QJsonObject &screenshot :
             getDataList(QStringLiteral("/v1/appScreenshotSets/") + *setID
                             + QStringLiteral("/appScreenshots"),
                         QStringLiteral("50"), token)) {
            const std::optional<QString> address = imageAddress(screenshot);
            if (!address)
                continue;
            const QUrl url(*address, QUrl::StrictMode);
            if (!isAllowedServerUrl(url))
                continue;
            // The image server takes no token; a transport failure ends the download.
            const Reply image = send(QNetworkRequest(url), "GET");
            // A skipped image does not raise the counter, so the numbers have no gaps: if the
            // second of three fails, the third is stored as 02.
            if (image.status != 200)
                continue;
            // The first image of APP_IPHONE_67 becomes "app_iphone_67_01.png". The checked display
            // type holds no percent sign, so the second arg() can only fill the number. Two digits
            // are enough for the 50 screenshots requested per set.
            const QString name = QStringLiteral("%1_%2.png")
                                     .arg(displayType.toLower())
                                     .arg(picture + 1, 2, 10, QLatin1Char('0'));
            const QString path = QDir(staging.path()).filePath(name);
            QString error;
            if (!writeFileAtomically(path, image.body, &error))
                throw Error(QStringLiteral("Datei konnte nicht geschrieben werden: ")
                            + QDir(folder).filePath(name) + QStringLiteral(" (") + error + u')');
            // Two sets of the same display type produce the same names, and the later file
            // replaces the earlier one in staging. The name must be listed only once, because a
            // second rename would no longer find its source.
            if (!names.contains(name))
                names.append(name);
            ++picture;
            ++written;
        }
    }
    // Without this check an empty name list would make replaceImages() remove every image of the
    // locale, for example when no image could be fetched.
    if (written > 0)
        replaceImages(folder, staging.path(), names);
    return written;
}

} // namespace tsn
