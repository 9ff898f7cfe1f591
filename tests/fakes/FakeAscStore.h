#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tsn::test {

class FakeAscServer;

// The App Store Connect data of one app, served by a FakeAscServer: versions with their
// localizations, screenshot sets and screenshots, and app infos with their
// localizations. It answers what the screenshot and store-text operations ask, changes
// its data as the service would, and speaks the service's asset upload:
// - a reservation (POST /v1/appScreenshots) answers with upload operations, one per part
//   of partSize() bytes, each a PUT to the fake's own "/upload/<screenshot>/<part>" with
//   the header "Content-Type: image/png";
// - every part must arrive in order, with exactly the announced number of bytes and the
//   announced header, before the commit;
// - the commit (PATCH) must say "uploaded" and carry the MD5 of the whole file.
// Only a committed screenshot has an image: its imageAsset's template address leads to
// the fake's "/images/<screenshot>/{w}x{h}bb.{f}", which serves the committed bytes.
// What breaks the protocol is answered with an error status and recorded in problems().
// Routes are added to the server at construction; a test may add its own afterwards
// (newer routes win). Thread-safe.
class FakeAscStore {
public:
    struct Screenshot {
        QString id;
        QString fileName;
        qint64 fileSize = 0;
        QByteArray bytes; // the committed file (empty when images are not kept)
        QString checksum; // the MD5 the commit carried
        int width = 0; // pixel size read from a PNG header; 0 for other files
        int height = 0;
        bool committed = false;
    };

    FakeAscStore(FakeAscServer &server, QString bundleID,
                 QString appID = QStringLiteral("6450012345"));
    ~FakeAscStore();
    FakeAscStore(const FakeAscStore &) = delete;
    FakeAscStore &operator=(const FakeAscStore &) = delete;

    QString appID() const;

    // Setting up. Versions and app infos are listed in the order added.
    void addVersion(const QString &id, const QString &state,
                    const QString &platform = QStringLiteral("IOS"));
    // Returns the new localization's id. `attributes` are its texts (API names).
    QString addLocalization(const QString &versionID, const QString &locale,
                            const QJsonObject &attributes = {});
    // An empty display type gives a set without "screenshotDisplayType".
    QString addScreenshotSet(const QString &localizationID, const QString &displayType);
    // A committed screenshot with `bytes` as its image.
    QString addScreenshot(const QString &setID, const QByteArray &bytes,
                          const QString &fileName = QStringLiteral("shot.png"));
    QString addAppInfo(const QString &state);
    QString addAppInfoLocalization(const QString &appInfoID, const QString &locale,
                                   const QJsonObject &attributes = {});

    // Identifiers the store makes from now on end in `suffix`: characters that a path
    // must carry percent-encoded ("?", "#", " ") show whether every request does.
    void setIDSuffix(const QString &suffix);
    // Bytes per upload operation (default 64 KiB).
    void setPartSize(qint64 bytes);
    // Whether committed images keep their bytes (default true); the checksum is
    // checked either way.
    void setKeepImages(bool keep);
    // Changes each reservation answer's "data" before it is sent. Runs under the
    // store's lock: it must not call the store.
    void setReservationEdit(std::function<void(QJsonObject &data)> edit);
    // The `number`-th upload part received from now on (counted from 1) is answered
    // with 500 and "storage down".
    void failUploadPart(int number);
    // The `number`-th screenshot deletion received from now on (counted from 1) is
    // answered with 500, and the screenshot stays.
    void failDeletion(int number);
    // The screenshot stays listed, but its image answers 404.
    void dropImage(const QString &screenshotID);

    // Inspection.
    std::optional<QString> setID(const QString &localizationID, const QString &displayType) const;
    // The screenshots of a set, in set order.
    QList<Screenshot> screenshots(const QString &setID) const;
    // The attributes of a version or app-info localization.
    QJsonObject localizationAttributes(const QString &localizationID) const;
    // Protocol faults seen so far, one line each.
    QStringList problems() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tsn::test
