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
#include <algorithm>
#include <filesystem>

namespace tsn {

namespace {

const QString nothingChangedText =
    QStringLiteral("Upload abgebrochen, in App Store Connect wurde nichts geändert. ");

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
        throw Error(nothingChangedText + it.key()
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

// The working state of one upload, and what it did to the store's sets so far, so that
// a failure can say what they hold now.
struct ASCScreenshotOperations::Upload {
    // One image of an upload, checked before anything in the store changes: readable,
    // and of a size that has an uploadable display type.
    struct PlannedImage {
        QString path;
        QString fileName;
        QString displayType;
    };

    // What the upload did to one screenshot set of the store.
    struct SetChange {
        QString locale;
        QString displayType;
        int planned = 0;  // images of the upload for it
        int oldCount = 0; // screenshots it held when the upload found it
        int deleted = 0;
        int committed = 0;
        bool created = false;
        QString stranded = {}; // file whose unfinished reservation could not be removed

        bool isChanged() const { return created || deleted > 0 || committed > 0 || !stranded.isEmpty(); }
        bool isComplete() const { return deleted == oldCount && committed == planned && stranded.isEmpty(); }
        // "de-DE · iPhone, großes Display (6,9") (APP_IPHONE_67): 2 von 5 Bildern", or
        // "leer", or "noch 3 von 5 alten Bildern" when emptying it stopped half-way.
        QString stateText() const;
    };

    // The screenshot reserved and not committed yet, with the index of its set in `sets`.
    struct Reservation {
        QString id;
        QString fileName;
        qsizetype set = 0;
    };

    const ASCTransport::ProgressCallback &onProgress;
    const ASCTransport::FractionCallback &onFraction;
    qsizetype total = 0; // images given, the denominator of every fraction
    int count = 0;       // screenshots committed
    QHash<QString, QList<PlannedImage>> plans = {}; // locale → its images, for every locale that goes up
    QList<SetChange> sets = {}; // every set the upload touched, in that order
    std::optional<Reservation> pending = {};

    // The images of one locale that go up, in list order, each with its display type,
    // from the files' headers; sizes of no uploadable slot are left out. A file that
    // cannot be read or is no PNG or JPEG image adds "<locale> · <name> (<why>)" to
    // `unreadable`.
    static QList<PlannedImage> plannedImages(const QString &locale, const QStringList &files,
                                             QStringList &unreadable);
    // The message of an upload that failed with `cause` after it changed `sets`: which of
    // them are now empty or only partly filled, and that a new upload fills them again.
    QString failureText(const QString &cause) const;
};

QList<ASCScreenshotOperations::Upload::PlannedImage>
ASCScreenshotOperations::Upload::plannedImages(const QString &locale, const QStringList &files,
                                               QStringList &unreadable)
{
    QList<PlannedImage> images;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        const std::optional<ImageHeader> header = readImageHeader(file);
        if (!header) {
            QString why;
            if (ReadableFile::open(file, FileKind::Image, &why))
                why = QStringLiteral("kein PNG- oder JPEG-Bild");
            unreadable.append(locale + QStringLiteral(" · ") + name + QStringLiteral(" (") + why + u')');
            continue;
        }
        const std::optional<AppleScreenshotSpec::Slot> slot =
            AppleScreenshotSpec::slot(header->size.width(), header->size.height());
        if (slot && slot->uploadable)
            images.append({file, name, slot->ascType});
    }
    return images;
}

QString ASCScreenshotOperations::Upload::SetChange::stateText() const
{
    QString state;
    if (deleted < oldCount) {
        state = QStringLiteral("noch %1 von %2 alten Bildern").arg(oldCount - deleted).arg(oldCount);
    } else if (committed == 0) {
        state = stranded.isEmpty() ? QStringLiteral("leer")
                                   : QStringLiteral("nur ein unvollständiges Bild (") + stranded + u')';
    } else {
        state = QStringLiteral("%1 von %2 Bildern").arg(committed).arg(planned);
        if (!stranded.isEmpty())
            state += QStringLiteral(", dazu ein unvollständiges (") + stranded + u')';
    }
    return locale + QStringLiteral(" · ") + ScreenshotSets::slotLabel(displayType) + QStringLiteral(" (")
        + displayType + QStringLiteral("): ") + state;
}

QString ASCScreenshotOperations::Upload::failureText(const QString &cause) const
{
    QStringList incomplete;
    for (const SetChange &set : sets) {
        if (set.isChanged() && !set.isComplete())
            incomplete.append(set.stateText());
    }
    QString text = QStringLiteral("Upload abgebrochen. ");
    if (incomplete.isEmpty())
        text += QStringLiteral("Die schon erneuerten Screenshot-Sets in App Store Connect sind vollständig, alle "
                               "übrigen unverändert.");
    else if (incomplete.size() == 1)
        text += QStringLiteral("Dieses Screenshot-Set in App Store Connect ist jetzt unvollständig: ")
            + incomplete.first() + QStringLiteral(". Ein neuer Upload stellt es wieder her.");
    else
        text += QStringLiteral("Diese Screenshot-Sets in App Store Connect sind jetzt unvollständig: ")
            + incomplete.join(QStringLiteral("; ")) + QStringLiteral(". Ein neuer Upload stellt sie wieder her.");
    return text + QStringLiteral(" Ursache: ") + cause;
}

ASCScreenshotOperations::UploadResult
ASCScreenshotOperations::upload(const QString &bundleID, const QMap<QString, QStringList> &screenshots,
                                std::optional<AppPlatform> platform,
                                const ASCTransport::ProgressCallback &onProgress,
                                const ASCTransport::FractionCallback &onFraction)
{
    refuseOverfullSets(screenshots);
    Upload upload{onProgress, onFraction};
    for (const QStringList &files : screenshots)
        upload.total += files.size();

    const ASCLookup::App app = ASCLookup::app(m_transport, bundleID, platform);
    const QString versionID = ASCLookup::editableVersionID(app.versions);
    // locale → localization id; a locale listed twice keeps the later one
    const QHash<QString, QString> localizationIDs = JsonApiValues::idsByAttribute(
        ASCLookup::versionLocalizations(m_transport, versionID), QLatin1String("locale"));

    // Every image of every language that goes up is looked at before the first set is
    // emptied: a file that cannot be sent must not cost the store a set.
    QStringList unreadable;
    for (auto it = screenshots.cbegin(); it != screenshots.cend(); ++it) {
        if (localizationIDs.contains(it.key()))
            upload.plans.insert(it.key(), Upload::plannedImages(it.key(), it.value(), unreadable));
    }
    if (!unreadable.isEmpty())
        throw Error(nothingChangedText + QStringLiteral("Nicht lesbar: ") + unreadable.join(QStringLiteral("; "))
                    + QStringLiteral(". Ersetze diese Dateien oder nimm sie aus der Auswahl."));

    UploadResult result;
    try {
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
            uploadLocale(upload, it.key(), *localizationID);
        }
    } catch (const Error &error) {
        if (upload.pending) {
            try {
                removeReservation(upload);
            } catch (const Error &) {
                upload.sets[upload.pending->set].stranded = upload.pending->fileName;
            }
        }
        if (std::none_of(upload.sets.cbegin(), upload.sets.cend(),
                         [](const Upload::SetChange &set) { return set.isChanged(); }))
            throw;
        throw Error(upload.failureText(error.message()));
    }
    result.uploaded = upload.count;
    return result;
}

void ASCScreenshotOperations::uploadLocale(Upload &upload, const QString &locale, const QString &localizationID)
{
    const QList<Upload::PlannedImage> images = upload.plans.value(locale);
    // display type → set id; a type listed twice keeps the later set
    QHash<QString, QString> sets = JsonApiValues::idsByAttribute(
        ASCLookup::dataList(m_transport,
                            QStringLiteral("/v1/appStoreVersionLocalizations/")
                                + ASCTransport::segment(localizationID)
                                + QStringLiteral("/appScreenshotSets"),
                            QStringLiteral("50")),
        QLatin1String("screenshotDisplayType"));
    QHash<QString, int> planned; // display type → images for it
    for (const Upload::PlannedImage &image : images)
        ++planned[image.displayType];

    QHash<QString, qsizetype> changes; // set id → its entry in upload.sets, once emptied
    for (const Upload::PlannedImage &image : images) {
        // Read before its set is emptied; the file was looked at, but may have gone since.
        QString why;
        if (!readFileInto(image.path, m_imageBuffer, FileKind::Image, &why))
            throw Error(locale + QStringLiteral(" · ") + image.fileName
                        + QStringLiteral(" konnte nicht gelesen werden (") + why + u')');
        bool created = false;
        auto set = sets.constFind(image.displayType);
        if (set == sets.cend()) {
            const QJsonObject answer =
                m_transport.postJSON(QStringLiteral("/v1/appScreenshotSets"),
                                     setCreationBody(image.displayType, localizationID));
            const std::optional<QString> id = JsonApiValues::text(
                answer.value(QLatin1String("data")).toObject(), QLatin1String("id"));
            if (!id)
                continue; // the next image of this type asks for the set again
            set = sets.insert(image.displayType, *id);
            created = true;
        }
        const QString setID = *set;
        auto change = changes.constFind(setID);
        if (change == changes.cend()) {
            upload.sets.append({.locale = locale,
                                .displayType = image.displayType,
                                .planned = planned.value(image.displayType),
                                .created = created});
            change = changes.insert(setID, upload.sets.size() - 1);
            deleteScreenshots(upload, *change, setID);
        }
        if (!uploadImage(upload, image.fileName, m_imageBuffer, locale, setID, *change))
            continue;
        ++upload.sets[*change].committed;
        ++upload.count;
        if (upload.total > 0 && upload.onFraction)
            upload.onFraction(double(upload.count) / double(upload.total));
    }
}

bool ASCScreenshotOperations::uploadImage(Upload &upload, const QString &fileName, const QByteArray &bytes,
                                          const QString &locale, const QString &setID, qsizetype change)
{
    ASCLookup::notify(upload.onProgress, QStringLiteral("Lade ") + locale + QStringLiteral(" · ") + fileName
                                             + QStringLiteral(" …"));
    const QJsonObject answer = m_transport.postJSON(QStringLiteral("/v1/appScreenshots"),
                                                    reservationBody(fileName, bytes.size(), setID));
    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    const std::optional<QString> screenshotID = JsonApiValues::text(data, QLatin1String("id"));
    if (!screenshotID)
        return false; // nothing to remove
    upload.pending = Upload::Reservation{*screenshotID, fileName, change};
    const std::optional<QJsonObject> attributes =
        JsonApiValues::object(data, QLatin1String("attributes"));
    if (!attributes || !attributes->value(QLatin1String("uploadOperations")).isArray()) {
        removeReservation(upload);
        return false;
    }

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
            ASCLookup::notify(upload.onProgress,
                              QStringLiteral("⚠️ ") + locale + QStringLiteral(" · ") + fileName
                                  + QStringLiteral(": unbrauchbarer Upload-Auftrag von App "
                                                   "Store Connect, nicht hochgeladen"));
            removeReservation(upload);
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
    upload.pending.reset();
    return true;
}

void ASCScreenshotOperations::removeReservation(Upload &upload)
{
    m_transport.deleteResource(QStringLiteral("/v1/appScreenshots/") + ASCTransport::segment(upload.pending->id));
    upload.pending.reset();
}

void ASCScreenshotOperations::deleteScreenshots(Upload &upload, qsizetype change, const QString &setID)
{
    const QList<QJsonObject> screenshots = ASCLookup::dataList(
        m_transport,
        QStringLiteral("/v1/appScreenshotSets/") + ASCTransport::segment(setID)
            + QStringLiteral("/appScreenshots"),
        QStringLiteral("50"));
    QStringList ids;
    for (const QJsonObject &screenshot : screenshots) {
        if (const std::optional<QString> id = JsonApiValues::text(screenshot, QLatin1String("id")))
            ids.append(*id);
    }
    upload.sets[change].oldCount = int(ids.size());
    for (const QString &id : std::as_const(ids)) {
        m_transport.deleteResource(QStringLiteral("/v1/appScreenshots/") + ASCTransport::segment(id));
        ++upload.sets[change].deleted;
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
