// The pure helpers of ASCClient that the operations share.
#include "app/appstoreconnect/ASCClient.h"

#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QImageReader>

namespace tsn {

// The query brings the app and its versions in one answer: "include" puts the version resources
// into the "included" array that lookUpApp() reads. The platform filter is added only when a
// platform is given.
ASCClient::QueryItems ASCClient::appsQuery(const QString &bundleID,
                                           std::optional<AppPlatform> platform)
{
    QueryItems query{{QStringLiteral("filter[bundleId]"), bundleID},
                     {QStringLiteral("include"), QStringLiteral("appStoreVersions")},
                     {QStringLiteral("limit[appStoreVersions]"), QStringLiteral("20")}};
    if (platform)
        query.append({QStringLiteral("filter[appStoreVersions.platform]"), platformValue(*platform)});
    return query;
}

// The states are compared exactly and in upper case. READY_FOR_SALE is not among them, so no
// version counts as both live and pending. The set is built on the first call and lives until the
// program ends, so the reference stays valid.
const QSet<QString> &ASCClient::pendingVersionStates()
{
    static const QSet<QString> states{
        QStringLiteral("PREPARE_FOR_SUBMISSION"),  QStringLiteral("DEVELOPER_REJECTED"),
        QStringLiteral("REJECTED"),                QStringLiteral("METADATA_REJECTED"),
        QStringLiteral("INVALID_BINARY"),          QStringLiteral("WAITING_FOR_REVIEW"),
        QStringLiteral("IN_REVIEW"),               QStringLiteral("PENDING_DEVELOPER_RELEASE"),
        QStringLiteral("PENDING_APPLE_RELEASE"),   QStringLiteral("PROCESSING_FOR_APP_STORE"),
    };
    return states;
}

QString ASCClient::md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The format is found from the bytes, not from a file name. The size is first asked of the reader,
// which for many formats needs only the header; the whole image is decoded only if that fails.
std::optional<QSize> ASCClient::imagePixelSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (!size.isValid()) // formats that tell no size without decoding
        size = reader.read().size();
    // A failed decode gives a null image of size 0x0, which QSize counts as valid, so isEmpty()
    // has to be asked too.
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

// The mapping decides what is sent: a text whose key is not in it is ignored, and a mapped key
// without a text leaves its attribute out. With "marketing_url" as two spaces and "description" as
// an empty text, both mapped, the result holds only the description, as an empty string.
QJsonObject ASCClient::attributes(const QMap<QString, QString> &texts,
                                  const QList<std::pair<QString, QString>> &mapping)
{
    QJsonObject result;
    for (const auto &[key, attribute] : mapping) {
        const auto text = texts.constFind(key);
        if (text == texts.cend())
            continue;
        if (key.endsWith(QLatin1String("_url"))) {
            const QString trimmed = text->trimmed();
            if (!trimmed.isEmpty())
                result.insert(attribute, trimmed);
        } else {
            result.insert(attribute, *text);
        }
    }
    return result;
}

void ASCClient::writeTexts(const QMap<QString, QString> &texts, const QString &folder,
                           const QString &into)
{
    // `folder` is a locale named by the server: it must not lead out of `into`.
    if (!isSafeFileName(folder))
        throw Error(QStringLiteral("Ungültiger Ordnername von App Store Connect: ") + folder);
    const QString directory = QDir(into).filePath(folder);
    if (!QDir().mkpath(directory))
        throw Error(QStringLiteral("Ordner konnte nicht angelegt werden: ") + directory);
    // Files are written one by one in key order, so an error leaves the earlier ones in place.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // An empty text writes no file and also deletes none: one left by an earlier download
        // stays.
        if (it.value().isEmpty())
            continue;
        if (!isSafeFileName(it.key()))
            throw Error(QStringLiteral("Ungültiger Dateiname: ") + it.key());
        const QString path = QDir(directory).filePath(it.key() + QLatin1String(".txt"));
        QString error;
        if (!writeFileAtomically(path, (it.value() + u'\n').toUtf8(), &error))
            throw Error(QStringLiteral("Datei konnte nicht geschrieben werden: ") + path
                        + QLatin1String(" (") + error + u')');
    }
}

std::optional<QString> ASCClient::state(const QJsonObject &resource)
{
    const QJsonObject attributes = resource.value(QLatin1String("attributes")).toObject();
    // "appStoreState" wins over "state" when both are strings. A null or a value of another type
    // is passed over, and the next key is tried.
    for (const QLatin1String key : {QLatin1String("appStoreState"), QLatin1String("state")}) {
        const QJsonValue value = attributes.value(key);
        if (value.isString())
            return value.toString();
    }
    return std::nullopt;
}

} // namespace tsn
