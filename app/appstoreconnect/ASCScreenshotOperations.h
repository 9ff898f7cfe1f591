#pragma once
#include "app/appstoreconnect/ASCTransport.h"
#include "core/AppPlatform.h"

#include <QByteArray>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// The screenshot transfers of the App Store Connect client over one transport: a
// project's upload selection goes to the editable version, the screenshots of a version
// come down into the library folders. A failure ends the operation at once; what was
// sent or written before it stays.
class ASCScreenshotOperations {
public:
    struct UploadResult {
        int uploaded = 0;           // screenshots committed in this call
        QStringList skippedLocales; // locales the version has no localization for
        bool operator==(const UploadResult &) const = default;
    };
    struct DownloadResult {
        int total = 0;       // image files written
        QStringList locales; // locales that received files, in the service's order
        bool operator==(const DownloadResult &) const = default;
    };

    explicit ASCScreenshotOperations(ASCTransport &transport) : m_transport(transport) {}

    // Replaces, per locale of `screenshots` (locale → image files in upload order), the
    // screenshot sets of exactly the display types its images fill, in the app's
    // editable version. Images of a size that fits no uploadable slot are left out; an
    // image whose upload instructions are unusable is not committed (one progress line)
    // and its reservation removed. Throws ASCError::appNotFound and
    // ASCError::noEditableVersion; tsn::Error before the first request when a locale
    // holds more images of one display type than a set takes (ScreenshotSets::maxPerSet),
    // and before the first change when a file of a locale that goes up is no readable
    // PNG or JPEG image. A failure once the store has changed removes the reservation
    // that did not complete and throws tsn::Error naming the sets that are now empty or
    // partly filled, with the failure's message after it.
    UploadResult upload(const QString &bundleID, const QMap<QString, QStringList> &screenshots,
                        std::optional<AppPlatform> platform,
                        const ASCTransport::ProgressCallback &onProgress,
                        const ASCTransport::FractionCallback &onFraction);
    // Writes the screenshots of the live or the editable version as
    // "<into>/<locale>/<display type>_<NN>.png". A locale's old images are replaced
    // only once all of its new ones are on disk, and only when every screenshot of its
    // sets came as a PNG or JPEG image that decodes; otherwise that locale keeps its
    // files byte for byte and the download ends with a tsn::Error naming the locale, the
    // image and why ("HTTP 503", "kein Bild"). Throws ASCError::appNotFound when there is
    // no app or no such version, and tsn::Error when a file cannot be written.
    DownloadResult download(const QString &bundleID, bool preferLive, const QString &into,
                            std::optional<AppPlatform> platform,
                            const ASCTransport::ProgressCallback &onProgress);

    // The MD5 digest of `bytes` in lowercase hexadecimal (32 characters).
    static QString md5Hex(const QByteArray &bytes);
    // Pixel width and height of the image in `bytes`; nothing when it is no image.
    static std::optional<QSize> imagePixelSize(const QByteArray &bytes);

private:
    struct Upload;

    void uploadLocale(Upload &upload, const QString &locale, const QString &localizationID);
    // Reserves, sends and commits one image; false when the service's answer leaves it
    // uncommitted (its reservation removed where it has an id).
    bool uploadImage(Upload &upload, const QString &fileName, const QByteArray &bytes, const QString &locale,
                     const QString &setID, qsizetype change);
    // Deletes the pending reservation of `upload`.
    void removeReservation(Upload &upload);
    // Empties one screenshot set, one DELETE per screenshot, counting into the set's
    // entry `change` of `upload`.
    void deleteScreenshots(Upload &upload, qsizetype change, const QString &setID);
    // Into the folder of `locale` in `into`, all of it inside `anchor` (nothing is made when
    // that is gone).
    int downloadLocale(const QString &localizationID, const QString &locale, const QString &into,
                       const QString &anchor, const ASCTransport::ProgressCallback &onProgress);

    ASCTransport &m_transport;
    // Each image is read into this, kept from image to image: a fresh buffer of a few MB
    // would be mapped and faulted in anew for every image.
    QByteArray m_imageBuffer;
};

} // namespace tsn
