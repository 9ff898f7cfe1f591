/*
 * Fetches a small JSON configuration and turns it into at most one update offer. check() starts
 * the request, finish() receives the bounded body, and offerFrom() decides from its arguments
 * alone whether it holds a newer, not hidden version. setAvailable() is where the offer changes
 * and is announced; dismiss() writes the hidden version to the user defaults, where the next check
 * reads it. configUrlFor() and buildVersion() also serve the telemetry service, so a change to
 * them alters its address and user agent.
 */
#include "app/model/UpdateChecker.h"

#include "app/kit/AppVersion.h"
#include "app/platform/BoundedReply.h"
#include "app/platform/Desktop.h"
#include "core/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tsn {

namespace {

const QString configPath = QStringLiteral("/api/config");

// A piece of a version text as a whole number: an optional sign and decimal digits;
// anything else, or a number too large, reads as 0.
qint64 versionNumber(QStringView piece)
{
    // The digits are checked by hand because Qt's conversion also accepts blanks around a number.
    // The sign stays in `piece` for the conversion below.
    const QStringView digits = piece.startsWith(u'+') || piece.startsWith(u'-') ? piece.mid(1) : piece;
    if (digits.isEmpty())
        return 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QList<qint64> versionNumbers(const QString &version)
{
    QList<qint64> numbers;
    // Empty pieces vanish instead of counting as 0, so "1..2" reads as 1, 2.
    for (QStringView piece : QStringView(version).split(u'.', Qt::SkipEmptyParts))
        numbers.append(versionNumber(piece));
    return numbers;
}

} // namespace

UpdateChecker::UpdateChecker(Config config, UserDefaults &defaults, Desktop &desktop, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_configUrl(configUrlFor(m_config.address)), m_defaults(defaults),
      m_desktop(desktop)
{
}

UpdateChecker::~UpdateChecker() = default;

QUrl UpdateChecker::configUrlFor(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    // The scheme is added before parsing, because QUrl would take "localhost" in "localhost:8080"
    // for a scheme.
    QUrl url(text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    url.setPath(configPath);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString UpdateChecker::buildVersion()
{
    const QVariant version = AppVersion::infoDictionary().value(QStringLiteral("CFBundleShortVersionString"));
    // Against "0" any version with a piece above zero counts as newer.
    return version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("0");
}

void UpdateChecker::check()
{
    // Nothing is signalled for the second call; the running check's checkFinished() serves both
    // callers.
    if (m_reply)
        return;
    if (!m_configUrl.isValid()) {
        // Off: it still ends like any other check, after the caller has returned.
        QMetaObject::invokeMethod(this, &UpdateChecker::checkFinished, Qt::QueuedConnection);
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_configUrl);
    // Limits the silence on the connection, while the bound below limits the whole answer in size
    // and time.
    request.setTransferTimeout(int(m_config.timeout.count()));
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    // The configuration is a few hundred bytes: an answer far larger, or one that drips
    // for minutes, is no configuration and ends the check.
    BoundedReply *bounded = BoundedReply::watch(reply, {256 * 1024, std::chrono::seconds(60)});
    connect(reply, &QNetworkReply::finished, this, [this, reply, bounded] { finish(reply, bounded->takeBody()); });
}

void UpdateChecker::finish(QNetworkReply *reply, const QByteArray &body)
{
    reply->deleteLater();
    // Cleared before any signal goes out, so a slot may start the next check right away.
    m_reply = nullptr;
    // A transport error, a time-out or a body cut short ends the check here.
    if (reply->error() == QNetworkReply::NoError) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QString running = m_config.runningVersion.value_or(buildVersion());
        // Hosts are compared with the address that was asked for, not the one that answered, so a
        // redirect cannot change which downloads are accepted. A missing status is passed as 0 and
        // gives no offer.
        std::optional<Available> offer = offerFrom(status.isValid() ? status.toInt() : 0, body,
                                                   m_configUrl, running,
                                                   m_defaults.optionalString(QString::fromLatin1(dismissedKey)));
        // An answer without an offer does not clear an earlier one.
        if (offer)
            setAvailable(std::move(offer));
    }
    // Reached on every path, and after availableChanged(), so listeners find the final offer.
    Q_EMIT checkFinished();
}

std::optional<UpdateChecker::Available> UpdateChecker::offerFrom(int httpStatus, const QByteArray &body,
                                                                 const QUrl &configUrl, const QString &runningVersion,
                                                                 const std::optional<QString> &dismissed)
{
    if (httpStatus != 200)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue crest = document.object().value(QStringLiteral("crest"));
    if (!crest.isObject())
        return std::nullopt;
    const QJsonObject members = crest.toObject();
    const QJsonValue latest = members.value(QStringLiteral("latestVersion"));
    const QJsonValue dmg = members.value(QStringLiteral("dmgUrl"));
    if (!latest.isString() || !dmg.isString())
        return std::nullopt;

    // Only an https address on the configuration's own host may be opened: the scheme is
    // taken from the text itself, since QUrl writes every scheme in lower case.
    const QString dmgText = dmg.toString();
    // With the configuration on crest.example.com, a file on cdn.crest.example.com is refused, as
    // is one whose text starts with "HTTPS:".
    const QUrl dmgUrl(dmgText, QUrl::StrictMode);
    if (!dmgUrl.isValid() || dmgText.section(QLatin1Char(':'), 0, 0) != QLatin1String("https")
        || dmgUrl.host().isEmpty() || dmgUrl.host() != configUrl.host())
        return std::nullopt;

    const QString version = latest.toString();
    if (!isNewer(version, runningVersion))
        return std::nullopt;
    // An exact text match: hiding "1.4" does not hide a later "1.4.1".
    if (dismissed && *dismissed == version)
        return std::nullopt;

    // Notes are optional, so a wrong type only leaves them out and the offer stands.
    const QJsonValue notes = members.value(QStringLiteral("notes"));
    std::optional<QString> notesText;
    if (notes.isString() && !notes.toString().isEmpty())
        notesText = notes.toString();
    return Available{version, dmgUrl, notesText};
}

bool UpdateChecker::isNewer(const QString &a, const QString &b)
{
    const QList<qint64> left = versionNumbers(a);
    const QList<qint64> right = versionNumbers(b);
    // Runs to the end of the longer list with 0 for missing pieces: "1.10" is newer than "1.9"
    // because 10 > 9, while "1.2" and "1.2.0" are equal and give false.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = left.value(i, 0);
        const qint64 y = right.value(i, 0);
        if (x != y)
            return x > y;
    }
    return false;
}

void UpdateChecker::dismiss()
{
    // Stored before the offer is cleared, since the version is read from it.
    if (m_available)
        m_defaults.setString(QString::fromLatin1(dismissedKey), m_available->version);
    setAvailable(std::nullopt);
}

std::optional<QString> UpdateChecker::openDownload()
{
    // No offer and a successful opening both return nothing; only a failed opening yields a text.
    if (!m_available || m_desktop.openUrl(m_available->dmgUrl))
        return std::nullopt;
    return Desktop::cannotOpenMessage(m_available->dmgUrl);
}

void UpdateChecker::setAvailable(std::optional<Available> available)
{
    // An offer equal in version, address and notes is no change, so repeated checks do not signal
    // again.
    if (m_available == available)
        return;
    m_available = std::move(available);
    Q_EMIT availableChanged();
}

} // namespace tsn
