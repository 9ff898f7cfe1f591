#pragma once
#include "app/appstoreconnect/ASCCredentials.h"
#include "app/platform/SecretStore.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace tsn {

// The application's one set of App Store Connect credentials: key ID, issuer ID and the
// path of the ".p8" key file (the key itself never enters the secret store). Loaded
// from the secret store when created, saved on request, and handed to fastlane as a
// key file or as environment variables. GUI thread only.
class ASCCredentialsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString keyID READ keyID WRITE setKeyID NOTIFY keyIDChanged)
    Q_PROPERTY(QString issuerID READ issuerID WRITE setIssuerID NOTIFY issuerIDChanged)
    Q_PROPERTY(QString p8Path READ p8Path WRITE setP8Path NOTIFY p8PathChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY loaded)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    static inline const QString keyIDAccount = QStringLiteral("asc.keyID");
    static inline const QString issuerIDAccount = QStringLiteral("asc.issuerID");
    static inline const QString p8PathAccount = QStringLiteral("asc.p8Path");

    // "~/.appstoreconnect/private_keys" with "~" expanded: the path before one is saved.
    static QString defaultKeyFolder();

    // Starts reading the three accounts from `secrets`, which outlives the store. Until
    // loaded() the values are the defaults; a value assigned before then is kept.
    explicit ASCCredentialsStore(SecretStore &secrets, QObject *parent = nullptr);

    QString keyID() const { return m_values.keyID; }
    QString issuerID() const { return m_values.issuerID; }
    QString p8Path() const { return m_values.p8Path; }
    void setKeyID(const QString &value);
    void setIssuerID(const QString &value);
    void setP8Path(const QString &value);
    ASCCredentials credentials() const { return m_values; }

    bool isLoaded() const { return m_loaded; }
    // All three values non-empty (blanks count; the key file is not looked at).
    bool isConfigured() const;
    // Configured, and the values in memory are the ones the secret store holds (as read
    // at start, or as the last save wrote them): what the next start will find. False
    // for values typed and not saved, or whose save failed.
    bool isStored() const;

    // Saves key ID, issuer ID and path (with its "~"), in that order, each replacing its
    // account's value; the first failure ends the save, keeps the accounts written before
    // it and is the result (also in saveError()). Saves run one after the other.
    QFuture<std::optional<KeychainError>> save();
    // The message of the last save that failed; empty once a save succeeds.
    QString saveError() const { return m_saveError; }
    // Deletes the three saved accounts; the values in memory stay.
    void removeStored();

    // A new fastlane API-key file (FastlaneAPIKeyFile::write) that the caller owns and
    // removes; nothing when not configured or when it cannot be written.
    std::optional<QString> writeFastlaneAPIKeyFile() const;
    // The fastlane variables of the key (path with "~" expanded); empty when not configured.
    QMap<QString, QString> fastlaneEnvironment() const;

Q_SIGNALS:
    void keyIDChanged();
    void issuerIDChanged();
    void p8PathChanged();
    void loaded();
    void saveErrorChanged();
    // isStored() may have changed: a save or a removal reached the secret store.
    void storedChanged();

private:
    enum Field { KeyID, IssuerID, P8Path, FieldCount };

    void assign(Field field, const QString &value);
    QString &storedValue(Field field);
    void setStored(Field field, const QString &value);
    void finishLoading(const std::array<std::optional<QString>, FieldCount> &stored);
    void writeInOrder(QList<std::pair<QString, QString>> items,
                      std::shared_ptr<QPromise<std::optional<KeychainError>>> promise);

    SecretStore &m_secrets;
    ASCCredentials m_values;
    // What the secret store holds, as the values read back at the next start (the
    // default key folder for a path it lacks).
    ASCCredentials m_stored;
    std::array<bool, FieldCount> m_assignedBeforeLoad{};
    bool m_loaded = false;
    QString m_saveError;
    QFuture<std::optional<KeychainError>> m_lastSave;
};

} // namespace tsn
