// Screenshot upload: per locale, the sets of the display types the images fill are
// emptied and refilled through the service's asset upload (reservation, upload
// operations, commit with the file's MD5).
#include "app/appstoreconnect/ASCClient.h"

#include "app/appstoreconnect/JsonApiValues.h"
#include "core/AppleScreenshotSpec.h"
#include "core/support/Files.h"

#include <QFileInfo>

namespace tsn {

namespace {

// One image that passed its checks, read whole: the slices and the checksum are taken
// from these bytes, so the file is read once.
struct UploadImage {
    QString fileName;
    QString displayType;
    QByteArray bytes;
};

struct Slice {
    QString url;
    qint64 offset = 0;
    qint64 length = 0;
    ASCClient::HeaderPairs headers;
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

ASCClient::HeaderPairs requestHeaders(const QJsonObject &operation)
{
    ASCClient::HeaderPairs headers;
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
// type. Unreadable files, images without a pixel size and sizes of no uploadable slot
// are left out.
QList<UploadImage> uploadableImages(const QStringList &files)
{
    QList<UploadImage> images;
    for (const QString &file : files) {
        std::optional<QByteArray> bytes = readFile(file);
        if (!bytes)
            continue;
        const std::optional<QSize> size = ASCClient::imagePixelSize(*bytes);
        if (!size)
            continue;
        const std::optional<AppleScreenshotSpec::Slot> slot =
            AppleScreenshotSpec::slot(size->width(), size->height());
        if (!slot || !slot->uploadable)
            continue;
        images.append({QFileInfo(file).fileName(), slot->ascType, std::move(*bytes)});
    }
    return images;
}

} // namespace

ASCClient::ScreenshotUploadResult
ASCClient::uploadScreenshots(const QString &bundleID, const QMap<QString, QStringList> &screenshots,
                             const Credentials &credentials, std::optional<AppPlatform> platform,
                             const ProgressCallback &onProgress, const FractionCallback &onFraction)
{
    const QString token = makeToken(credentials, QDateTime::currentDateTimeUtc());
    qsizetype total = 0;
    for (const QStringList &files : screenshots)
        total += files.size();

    const AppLookup app = lookUpApp(bundleID, platform, token);
    const QString versionID = editableVersionID(app.versions);
    // locale → localization id; a locale listed twice keeps the later one
    const QHash<QString, QString> localizationIDs = JsonApiValues::idsByAttribute(
        versionLocalizations(versionID, token), QLatin1String("locale"));

    ScreenshotUploadResult result;
    for (auto it = screenshots.cbegin(); it != screenshots.cend(); ++it) {
        const auto localizationID = localizationIDs.constFind(it.key());
        if (localizationID == localizationIDs.cend()) {
            result.skippedLocales.append(it.key());
            notify(onProgress,
                   QStringLiteral("⚠️ ") + it.key()
                       + QStringLiteral(": keine passende Sprache in App Store "
                                        "Connect, übersprungen"));
            continue;
        }
        result.uploaded = uploadLocaleScreenshots(it.key(), *localizationID, it.value(), total,
                                                  result.uploaded, token, onProgress, onFraction);
    }
    return result;
}

int ASCClient::uploadLocaleScreenshots(const QString &locale, const QString &localizationID,
                                       const QStringList &files, qsizetype total, int count,
                                       const QString &token, const ProgressCallback &onProgress,
                                       const FractionCallback &onFraction)
{
    // display type → set id; a type listed twice keeps the later set
    QHash<QString, QString> sets = JsonApiValues::idsByAttribute(
        getDataList(QStringLiteral("/v1/appStoreVersionLocalizations/") + localizationID
                        + QStringLiteral("/appScreenshotSets"),
                    QStringLiteral("50"), token),
        QLatin1String("screenshotDisplayType"));

    // Every image is read and checked before the first set is emptied, so no set is
    // cleared for an image that cannot be sent.
    const QList<UploadImage> images = uploadableImages(files);
    QSet<QString> cleared;
    for (const UploadImage &image : images) {
        auto set = sets.constFind(image.displayType);
        if (set == sets.cend()) {
            const QJsonObject created =
                postJSON(QStringLiteral("/v1/appScreenshotSets"),
                         setCreationBody(image.displayType, localizationID), token);
            const std::optional<QString> id = JsonApiValues::text(
                created.value(QLatin1String("data")).toObject(), QLatin1String("id"));
            if (!id)
                continue; // the next image of this type asks for the set again
            set = sets.insert(image.displayType, *id);
        }
        const QString setID = *set;
        if (!cleared.contains(setID)) {
            deleteScreenshots(setID, token);
            cleared.insert(setID);
        }
        if (!uploadImage(image.fileName, image.bytes, locale, setID, token, onProgress))
            continue;
        ++count;
        if (total > 0 && onFraction)
            onFraction(double(count) / double(total));
    }
    return count;
}

bool ASCClient::uploadImage(const QString &fileName, const QByteArray &bytes, const QString &locale,
                            const QString &setID, const QString &token,
                            const ProgressCallback &onProgress)
{
    notify(onProgress,
           QStringLiteral("Lade ") + locale + QStringLiteral(" · ") + fileName
               + QStringLiteral(" …"));
    const QJsonObject answer = postJSON(QStringLiteral("/v1/appScreenshots"),
                                        reservationBody(fileName, bytes.size(), setID), token);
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
            || *length > size - *offset || !isAllowedServerUrl(QUrl(*url, QUrl::StrictMode))) {
            notify(onProgress,
                   QStringLiteral("⚠️ ") + locale + QStringLiteral(" · ") + fileName
                       + QStringLiteral(": unbrauchbarer Upload-Auftrag von App "
                                        "Store Connect, nicht hochgeladen"));
            return false;
        }
        slices.append({*url, *offset, *length, requestHeaders(operation)});
    }
    for (const Slice &slice : slices) {
        // A view into the bytes, not a copy; they outlive the blocking request.
        putUploadSlice(
            slice.url, slice.headers,
            QByteArray::fromRawData(bytes.constData() + slice.offset, qsizetype(slice.length)));
    }
    patch(
        QStringLiteral("/v1/appScreenshots/") + *screenshotID, QStringLiteral("appScreenshots"),
        *screenshotID,
        {{QStringLiteral("uploaded"), true}, {QStringLiteral("sourceFileChecksum"), md5Hex(bytes)}},
        token);
    return true;
}

void ASCClient::deleteScreenshots(const QString &setID, const QString &token)
{
    const QList<QJsonObject> screenshots = getDataList(
        QStringLiteral("/v1/appScreenshotSets/") + setID + QStringLiteral("/appScreenshots"),
        QStringLiteral("50"), token);
    for (const QJsonObject &screenshot : screenshots) {
        if (const std::optional<QString> id = JsonApiValues::text(screenshot, QLatin1String("id")))
            deleteResource(QStringLiteral("/v1/appScreenshots/") + *id, token);
    }
}

} // namespace tsn
