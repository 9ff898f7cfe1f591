// Upload: per locale, the sets of the display types the images fill are emptied and
// refilled through the service's asset upload (reservation, upload operations, commit
// with the file's MD5). Download: every screenshot of the chosen version becomes
// "<into>/<locale>/<display type>_<NN>.png".
#include "app/appstoreconnect/ASCScreenshotOperations.h"

#include "app/appstoreconnect/ASCLookup.h"
#include "app/appstoreconnect/JsonApiValues.h"
#include "core/AppleScreenshotSpec.h"
#include "core/ImageHeader.h"
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSets.h"
#include "core/support/FileBuffer.h"
#include "core/support/Files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtConcurrentRun>
#include <filesystem>

namespace tsn {

namespace {

// One image that passed its checks, read whole: the slices and the checksum are taken
// from these bytes, so the file is read once. They share the memory of a reused buffer.
struct UploadImage {
    QString fileName;
    QString displayType;
    QByteArray bytes;
};

struct Slice {
    QString url;
    qint64 offset = 0;
    qint64 length = 0;
    ASCTransport::HeaderPairs headers;
};

QJsonObject relationship(const QString &type, const QString &id)
{
    return {{QStringLiteral("data"),
             QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("id"), id}}}};
}

QJsonObject setCreationBody(const QString &displayType, const QString &localizationID)
{
    return {{QStringLiteral("data"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("appScreenshotSets")},
                         {QStringLiteral("attributes"),
                          QJsonObject{{QStringLiteral("screenshotDisplayType"), displayType}}},
                         {QStringLiteral("relationships"),
                          QJsonObject{{QStringLiteral("appStoreVersionLocalization"),
                                       relationship(QStringLiteral("appStoreVersionLocalizations"),
                                                    localizationID)}}}}}};
}

QJsonObject reservationBody(const QString &fileName, qint64 fileSize, const QString &setID)
{
    return {
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("appScreenshots")},
                     {QStringLiteral("attributes"),
                      QJsonObject{{QStringLiteral("fileSize"), fileSize},
                                  {QStringLiteral("fileName"), fileName}}},
                     {QStringLiteral("relationships"),
                      QJsonObject{{QStringLiteral("appScreenshotSet"),
                                   relationship(QStringLiteral("appScreenshotSets"), setID)}}}}}};
}

ASCTransport::HeaderPairs requestHeaders(const QJsonObject &operation)
{
    ASCTransport::HeaderPairs headers;
    for (const QJsonObject &header :
         JsonApiValues::objects(operation, QLatin1String("requestHeaders"))) {
        const std::optional<QString> name = JsonApiValues::text(header, QLatin1String("name"));
        const std::optional<QString> value = JsonApiValues::text(header, QLatin1String("value"));
        if (name && value)
            headers.append({name->toUtf8(), value->toUtf8()});
    }
    return headers;
}

// The images of one locale that can be uploaded, in list order, each with its display
// type, read into `buffers` (one per image, added as needed). Unreadable files, images
// without a pixel size and sizes of no uploadable slot are left out.
QList<UploadImage> uploadableImages(const QStringList &files, QList<QByteArray> &buffers)
{
    QList<UploadImage> images;
    for (const QString &file : files) {
        if (buffers.size() <= images.size())
            buffers.emplace_back();
        QByteArray &buffer = buffers[images.size()];
        if (!readFileInto(file, buffer, FileKind::Image))
            continue;
        const std::optional<QSize> size = ASCScreenshotOperations::imagePixelSize(buffer);
        if (!size)
            continue;
        const std::optional<AppleScreenshotSpec::Slot> slot =
            AppleScreenshotSpec::slot(size->width(), size->height());
        if (!slot || !slot->uploadable)
            continue;
        images.append({QFileInfo(file).fileName(), slot->ascType, buffer});
    }
    return images;
}

// The store takes at most ScreenshotSets::maxPerSet images into a set and refuses the next
// one only after the set was emptied and refilled: a language with a set over the cap ends
// the upload before the first request, so the store keeps every set as it was.
void refuseOverfullSets(const QMap<QString, QStringList> &screenshots)
{
    const auto setOf = [](const QString &file) -> std::optional<QString> {
        const std::optional<QSize> size = pixelSize(file);
        return size ? AppleScreenshotSpec::ascDisplayType(size->width(), size->height()) : std::nullopt;
    };
    for (auto it = screenshots.cbegin(); it != screenshots.cend(); ++it) {
        const QMap<QString, int> overfull = ScreenshotSets::overfull(it.value(), setOf);
        if (overfull.isEmpty())
            continue;
        QStringList sets;
        for (auto set = overfull.cbegin(); set != overfull.cend(); ++set)
            sets.append(ScreenshotSets::overfullText(set.key(), set.value()));
        throw Error(QStringLiteral("Upload abgebrochen, in App Store Connect wurde nichts geändert. ") + it.key()
                    + QStringLiteral(": ") + sets.join(u' ') + QStringLiteral(" Wähle in der Library höchstens ")
                    + QString::number(ScreenshotSets::maxPerSet) + QStringLiteral(" Bilder je Set aus."));
    }
}

// The image address of a screenshot: its template with size and format filled in.
std::optional<QString> imageAddress(const QJsonObject &screenshot)
{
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
    QString address = *templateUrl;
    address.replace(QLatin1String("{w}"), QString::number(*width));
    address.replace(QLatin1String("{h}"), QString::number(*height));
    address.replace(QLatin1String("{f}"), QLatin1String("png"));
    return address;
}

// Whether `bytes` are a PNG or JPEG image that decodes whole: an error page or a JSON
// answer with status 200 must not take a screenshot's place.
bool isDecodableImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format != "png" && format != "jpeg")
        return false;
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    return !reader.read().isNull();
}

// Puts the downloaded files of `staging` in place in `folder`, each by one rename that
// replaces a same-named file, then removes the folder's other images. Files that are no
// images stay.
void replaceImages(const QString &folder, const QString &staging, const QStringList &names)
{
    for (const QString &name : names) {
        const QString target = QDir(folder).filePath(name);
        std::error_code error;
        std::filesystem::rename(QDir(staging).filePath(name).toStdString(), target.toStdString(),
                                error);
        if (error)
            throw Error(QStringLiteral("Datei konnte nicht ersetzt werden: ") + target
                        + QStringLiteral(" (") + QString::fromStdString(error.message()) + u')');
    }
    const QFileInfo locale(folder);
    const QFileInfo screenshots(locale.absolutePath());
    for (const QString &image : ScreenshotLibrary::imageURLs(
             screenshots.absolutePath(), locale.fileName(), screenshots.fileName())) {
        if (!names.contains(QFileInfo(image).fileName()))
            QFile::remove(image); // a file that stays is no reason to fail the download
    }
}

} // namespace

QString ASCScreenshotOperations::md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

std::optional<QSize> ASCScreenshotOperations::imagePixelSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (!size.isValid()) // formats that tell no size without decoding
        size = reader.read().size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

ASCScreenshotOperations::UploadResult
ASCScreenshotOperations::upload(const QString &bundleID, const QMap<QString, QStringList> &screenshots,
                                std::optional<AppPlatform> platform,
                                const ASCTransport::ProgressCallback &onProgress,
                                const ASCTransport::FractionCallback &onFraction)
{
    refuseOverfullSets(screenshots);
    qsizetype total = 0;
    for (const QStringList &files : screenshots)
        total += files.size();

    const ASCLookup::App app = ASCLookup::app(m_transport, bundleID, platform);
    const QString versionID = ASCLookup::editableVersionID(app.versions);
    // locale → localization id; a locale listed twice keeps the later one
    const QHash<QString, QString> localizationIDs = JsonApiValues::idsByAttribute(
        ASCLookup::versionLocalizations(m_transport, versionID), QLatin1String("locale"));

    UploadResult result;
    for (auto it = screenshots.cbegin(); it != screenshots.cend(); ++it) {
        const auto localizationID = localizationIDs.constFind(it.key());
        if (localizationID == localizationIDs.cend()) {
            result.skippedLocales.append(it.key());
            ASCLookup::notify(onProgress,
                              QStringLiteral("⚠️ ") + it.key()
                                  + QStringLiteral(": keine passende Sprache in App Store "
                                                   "Connect, übersprungen"));
            continue;
        }
        result.uploaded = uploadLocale(it.key(), *localizationID, it.value(), total, result.uploaded,
                                       onProgress, onFraction);
    }
    return result;
}

int ASCScreenshotOperations::uploadLocale(const QString &locale, const QString &localizationID,
                                          const QStringList &files, qsizetype total, int count,
                                          const ASCTransport::ProgressCallback &onProgress,
                                          const ASCTransport::FractionCallback &onFraction)
{
    // display type → set id; a type listed twice keeps the later set
    QHash<QString, QString> sets = JsonApiValues::idsByAttribute(
        ASCLookup::dataList(m_transport,
                            QStringLiteral("/v1/appStoreVersionLocalizations/")
                                + ASCTransport::segment(localizationID)
                                + QStringLiteral("/appScreenshotSets"),
                            QStringLiteral("50")),
        QLatin1String("screenshotDisplayType"));

    // Every image is read and checked before the first set is emptied, so no set is
    // cleared for an image that cannot be sent.
    const QList<UploadImage> images = uploadableImages(files, m_imageBuffers);
    QSet<QString> cleared;
    for (const UploadImage &image : images) {
        auto set = sets.constFind(image.displayType);
        if (set == sets.cend()) {
            const QJsonObject created =
                m_transport.postJSON(QStringLiteral("/v1/appScreenshotSets"),
                                     setCreationBody(image.displayType, localizationID));
            const std::optional<QString> id = JsonApiValues::text(
                created.value(QLatin1String("data")).toObject(), QLatin1String("id"));
            if (!id)
                continue; // the next image of this type asks for the set again
            set = sets.insert(image.displayType, *id);
        }
        const QString setID = *set;
        if (!cleared.contains(setID)) {
            deleteScreenshots(setID);
            cleared.insert(setID);
        }
        if (!uploadImage(image.fileName, image.bytes, locale, setID, onProgress))
            continue;
        ++count;
        if (total > 0 && onFraction)
            onFraction(double(count) / double(total));
    }
    return count;
}

bool ASCScreenshotOperations::uploadImage(const QString &fileName, const QByteArray &bytes,
                                          const QString &locale, const QString &setID,
                                          const ASCTransport::ProgressCallback &onProgress)
{
    ASCLookup::notify(onProgress, QStringLiteral("Lade ") + locale + QStringLiteral(" · ") + fileName
                                      + QStringLiteral(" …"));
    const QJsonObject answer = m_transport.postJSON(QStringLiteral("/v1/appScreenshots"),
                                                    reservationBody(fileName, bytes.size(), setID));
    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    const std::optional<QString> screenshotID = JsonApiValues::text(data, QLatin1String("id"));
    const std::optional<QJsonObject> attributes =
        JsonApiValues::object(data, QLatin1String("attributes"));
    if (!screenshotID || !attributes
        || !attributes->value(QLatin1String("uploadOperations")).isArray())
        return false; // the reservation stays as the service holds it

    // Every operation is checked before the first byte goes out: a commit after a part
    // that was never sent would report a broken image as uploaded.
    QList<Slice> slices;
    const qint64 size = bytes.size();
    for (const QJsonObject &operation :
         JsonApiValues::objects(*attributes, QLatin1String("uploadOperations"))) {
        const std::optional<QString> url = JsonApiValues::text(operation, QLatin1String("url"));
        const std::optional<qint64> offset =
            JsonApiValues::integer(operation, QLatin1String("offset"));
        const std::optional<qint64> length =
            JsonApiValues::integer(operation, QLatin1String("length"));
        if (!url || !offset || !length || *offset < 0 || *length < 0 || *offset > size
            || *length > size - *offset
            || !m_transport.isAllowedServerUrl(QUrl(*url, QUrl::StrictMode))) {
            ASCLookup::notify(onProgress,
                              QStringLiteral("⚠️ ") + locale + QStringLiteral(" · ") + fileName
                                  + QStringLiteral(": unbrauchbarer Upload-Auftrag von App "
                                                   "Store Connect, nicht hochgeladen"));
            return false;
        }
        slices.append({*url, *offset, *length, requestHeaders(operation)});
    }
    // The checksum is computed on a worker while the parts go up. The task holds its own
    // reference to the bytes, so it stays sound when a failed part ends the upload early.
    QFuture<QString> checksum = QtConcurrent::run([bytes] { return md5Hex(bytes); });
    for (const Slice &slice : slices) {
        // A view into the bytes, not a copy; they outlive the blocking request.
        m_transport.putUploadSlice(
            slice.url, slice.headers,
            QByteArray::fromRawData(bytes.constData() + slice.offset, qsizetype(slice.length)));
    }
    m_transport.patch(
        QStringLiteral("/v1/appScreenshots/") + ASCTransport::segment(*screenshotID),
        QStringLiteral("appScreenshots"), *screenshotID,
        {{QStringLiteral("uploaded"), true}, {QStringLiteral("sourceFileChecksum"), checksum.result()}});
    return true;
}

void ASCScreenshotOperations::deleteScreenshots(const QString &setID)
{
    const QList<QJsonObject> screenshots = ASCLookup::dataList(
        m_transport,
        QStringLiteral("/v1/appScreenshotSets/") + ASCTransport::segment(setID)
            + QStringLiteral("/appScreenshots"),
        QStringLiteral("50"));
    for (const QJsonObject &screenshot : screenshots) {
        if (const std::optional<QString> id = JsonApiValues::text(screenshot, QLatin1String("id")))
            m_transport.deleteResource(QStringLiteral("/v1/appScreenshots/") + ASCTransport::segment(*id));
    }
}

ASCScreenshotOperations::DownloadResult
ASCScreenshotOperations::download(const QString &bundleID, bool preferLive, const QString &into,
                                  std::optional<AppPlatform> platform,
                                  const ASCTransport::ProgressCallback &onProgress)
{
    // `into` is a screenshots folder of the fastlane folder. Taken before the first request:
    // a project folder that goes away while the images are on their way gets no new tree.
    const QString anchor = fastlaneWriteAnchor(QFileInfo(into).path());
    const ASCLookup::App app = ASCLookup::app(m_transport, bundleID, platform);
    const QString versionID = ASCLookup::preferredVersionID(app.versions, preferLive);

    DownloadResult result;
    for (const QJsonObject &localization : ASCLookup::versionLocalizations(m_transport, versionID)) {
        const std::optional<QString> id = JsonApiValues::text(localization, QLatin1String("id"));
        const std::optional<QString> locale =
            JsonApiValues::attribute(localization, QLatin1String("locale"));
        if (!id || !locale || !ASCLookup::acceptsLocaleFolder(*locale, onProgress))
            continue;
        ASCLookup::notify(onProgress, QStringLiteral("Lade ") + *locale + QStringLiteral(" …"));
        const int written = downloadLocale(*id, *locale, into, anchor, onProgress);
        if (written > 0) {
            result.total += written;
            result.locales.append(*locale);
        }
    }
    return result;
}

int ASCScreenshotOperations::downloadLocale(const QString &localizationID, const QString &locale,
                                            const QString &into, const QString &anchor,
                                            const ASCTransport::ProgressCallback &onProgress)
{
    const QString folder = QDir(into).filePath(locale);
    QString reason;
    if (!createFolder(folder, &reason, anchor))
        throw Error(QStringLiteral("Ordner konnte nicht angelegt werden: ") + folder + QStringLiteral(" (") + reason
                    + u')');
    // The new images gather in a hidden sibling folder (removed with whatever is left in
    // it), so the locale keeps its old images until all new ones are on disk.
    QTemporaryDir staging(
        QDir(into).filePath(QStringLiteral(".tsn-asc-") + locale + QStringLiteral("-XXXXXX")));
    if (!staging.isValid())
        throw Error(QStringLiteral("Ordner konnte nicht angelegt werden: ") + staging.path()
                    + QStringLiteral(" (") + staging.errorString() + u')');

    int written = 0;
    QStringList names;
    for (const QJsonObject &set :
         ASCLookup::dataList(m_transport,
                             QStringLiteral("/v1/appStoreVersionLocalizations/")
                                 + ASCTransport::segment(localizationID)
                                 + QStringLiteral("/appScreenshotSets"),
                             QStringLiteral("50"))) {
        const std::optional<QString> setID = JsonApiValues::text(set, QLatin1String("id"));
        if (!setID)
            continue;
        const QString displayType =
            JsonApiValues::attribute(set, QLatin1String("screenshotDisplayType"))
                .value_or(QStringLiteral("SCREEN"));
        if (!ASCLookup::isUsableDisplayType(displayType)) {
            ASCLookup::notify(onProgress,
                              QStringLiteral("⚠️ ") + locale
                                  + QStringLiteral(": ungültiger Bildschirmtyp von App Store "
                                                   "Connect übersprungen: ")
                                  + displayType);
            continue;
        }
        int picture = 0;
        for (const QJsonObject &screenshot :
             ASCLookup::dataList(m_transport,
                                 QStringLiteral("/v1/appScreenshotSets/") + ASCTransport::segment(*setID)
                                     + QStringLiteral("/appScreenshots"),
                                 QStringLiteral("50"))) {
            const QString name = QStringLiteral("%1_%2.png")
                                     .arg(displayType.toLower())
                                     .arg(picture + 1, 2, 10, QLatin1Char('0'));
            // A locale is replaced only by its whole set: one image missing and the user's
            // images of that locale would be lost for a passing server fault.
            const auto missing = [&](const QString &reason) {
                return Error(QStringLiteral("Screenshots für ") + locale
                             + QStringLiteral(" nicht geladen: ") + name + QStringLiteral(" (")
                             + reason
                             + QStringLiteral("). Die Bilder dieser Sprache bleiben unverändert."));
            };
            const std::optional<QString> address = imageAddress(screenshot);
            const QUrl url(address.value_or(QString()), QUrl::StrictMode);
            if (!address || !m_transport.isAllowedServerUrl(url))
                throw missing(QStringLiteral("keine gültige Bildadresse"));
            // The image server takes no token; a transport failure ends the download.
            const ASCTransport::Fetched image = m_transport.fetch(url);
            if (image.status != 200)
                throw missing(QStringLiteral("HTTP %1").arg(image.status));
            if (!isDecodableImage(image.body))
                throw missing(QStringLiteral("kein Bild"));
            const QString path = QDir(staging.path()).filePath(name);
            QString error;
            if (!writeFileAtomically(path, image.body, &error))
                throw Error(QStringLiteral("Datei konnte nicht geschrieben werden: ")
                            + QDir(folder).filePath(name) + QStringLiteral(" (") + error + u')');
            if (!names.contains(name))
                names.append(name);
            ++picture;
            ++written;
        }
    }
    if (written > 0)
        replaceImages(folder, staging.path(), names);
    return written;
}

} // namespace tsn
