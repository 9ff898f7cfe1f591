/*
 * Turns a named usage event into one JSON POST to the tracking address. track() stops at the
 * opt-out flag, splits the name and filters the properties; send() stops at an invalid address,
 * adds the visitor ID and system details, encodes everything into a query string and posts it. The
 * flag and the visitor ID live in the user defaults, so they outlast a run. setEnabled() depends
 * on the order of its steps, since its own events pass through the same flag.
 */
#include "app/model/TelemetryService.h"

#include "app/model/UpdateChecker.h"
#include "app/platform/BoundedReply.h"
#include "core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOperatingSystemVersion>
#include <QRandomGenerator>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>
#include <cmath>
#include <limits>

namespace tsn {

namespace {

const QString siteID = QStringLiteral("12");
// Serves twice in send(): as the longest silence on the connection and as the limit for the whole
// answer.
constexpr int requestTimeoutMs = 60'000;
constexpr int visitorIDLength = 16;

// Property keys that may carry who or what the user works on; a key that contains one of
// them (in any letter case) is never sent.
const QStringList &deniedWords()
{
    // Entries must be lower case, because isDenied() lowers the key before it searches. A short
    // word also covers longer ones: "name" stops "fileName", and "key" stops "keyCount".
    static const QStringList words{
        QStringLiteral("userid"),    QStringLiteral("user_id"),    QStringLiteral("email"),   QStringLiteral("e-mail"),
        QStringLiteral("name"),      QStringLiteral("displayname"), QStringLiteral("account"), QStringLiteral("host"),
        QStringLiteral("url"),       QStringLiteral("baseurl"),    QStringLiteral("subdomain"), QStringLiteral("token"),
        QStringLiteral("password"),  QStringLiteral("project"),    QStringLiteral("path"),    QStringLiteral("file"),
        QStringLiteral("bundle"),    QStringLiteral("appleid"),    QStringLiteral("teamid"),  QStringLiteral("issuer"),
        QStringLiteral("apikey"),    QStringLiteral("key"),        QStringLiteral("p8"),      QStringLiteral("secret"),
        QStringLiteral("screenshot"), QStringLiteral("headline"),
    };
    return words;
}

bool isDenied(const QString &key)
{
    const QString lower = key.toLower();
    for (const QString &word : deniedWords()) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

// The endpoint setting names its server as the update setting does (a host, https
// assumed, or a base address); the tracking API is always "/matomo.php" there.
QUrl trackingUrlFor(const QString &endpoint)
{
    QUrl url = UpdateChecker::configUrlFor(endpoint);
    if (url.isValid())
        url.setPath(QStringLiteral("/matomo.php"));
    return url;
}

// The shortest decimal text that reads back as `value`, whole numbers with ".0".
QString decimal(double value)
{
    // Infinity and NaN have no decimal form and must not get ".0" appended.
    if (!std::isfinite(value))
        return QString::number(value);
    const double magnitude = std::abs(value);
    // Very small and very large values take the exponent form, so 0.00005 becomes "5e-05" instead
    // of a long row of digits. Zero is excluded from the lower bound and comes out as "0.0".
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 0x1p53))
        return QString::number(value, 'e', QLocale::FloatingPointShortest);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString systemPart()
{
    const QString product = QSysInfo::productType();
    if (product == QLatin1String("macos") || product == QLatin1String("osx")) {
        // Qt reports an unknown part of the version as -1; it is written as 0, so 14.5 without a
        // third part reads "14.5.0".
        const QOperatingSystemVersion os = QOperatingSystemVersion::current();
        return QStringLiteral("Macintosh; macOS %1.%2.%3")
            .arg(std::max(os.majorVersion(), 0))
            .arg(std::max(os.minorVersion(), 0))
            .arg(std::max(os.microVersion(), 0));
    }
    // Elsewhere the kernel name leads with a capital, as in "Linux; ubuntu 24.04". The check for
    // empty keeps the index in range.
    QString kernel = QSysInfo::kernelType();
    if (!kernel.isEmpty())
        kernel[0] = kernel[0].toUpper();
    return kernel + QStringLiteral("; ") + product + QLatin1Char(' ') + QSysInfo::productVersion();
}

} // namespace

TelemetryService::TelemetryService(UserDefaults &defaults, const QString &endpoint, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_trackingUrl(trackingUrlFor(endpoint)),
      m_network(new QNetworkAccessManager(this))
{
}

// Takes effect with the next event; requests already posted keep their address.
void TelemetryService::setEndpoint(const QString &endpoint) { m_trackingUrl = trackingUrlFor(endpoint); }

QString TelemetryService::userAgent()
{
    return QStringLiteral("TessarinStudioCrest/") + UpdateChecker::buildVersion() + QStringLiteral(" (") + systemPart()
        + QStringLiteral("; ") + QSysInfo::currentCpuArchitecture() + QLatin1Char(')');
}

QString TelemetryService::percentEncoded(const QString &text)
{
    QString encoded;
    // Walks whole code points, since a character outside the basic plane is two QChars and half of
    // one has no valid UTF-8 form.
    for (const char32_t codePoint : text.toUcs4()) {
        const QChar::Category category = QChar::category(codePoint);
        const bool keep = QChar::isLetterOrNumber(codePoint) || category == QChar::Mark_NonSpacing
                       || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (keep) {
            encoded += character;
            continue;
        }
        // Each UTF-8 byte becomes "%" and two upper-case hex digits: a space gives "%20", an en
        // dash "%E2%80%93". Letters such as "ü" were already kept above.
        for (const char byte : character.toUtf8())
            encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return encoded;
}

void TelemetryService::track(const QString &name, const QMap<QString, QString> &properties, std::optional<double> value)
{
    if (m_defaults.boolean(optOutKey))
        return;
    // "Privacy.Analytics.OptedIn" gives the category "Privacy" and the action "Analytics.OptedIn".
    // A name without a dot serves as both.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString category = dot < 0 ? name : name.left(dot);
    const QString action = dot < 0 ? name : name.mid(dot + 1);
    QStringList kept;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) { // QMap: in key order
        if (!isDenied(it.key()))
            kept << it.key() + QLatin1Char('=') + it.value();
    }
    send(category, action, kept.isEmpty() ? std::nullopt : std::optional(kept.join(QStringLiteral(", "))), value);
}

void TelemetryService::setEnabled(bool enabled)
{
    if (enabled) {
        // The flag must be cleared first, or track() would drop the event. Removing the ID before
        // the event makes send() create a new one for it.
        m_defaults.setBoolean(optOutKey, false);
        m_defaults.remove(visitorIDKey);
        track(QStringLiteral("Privacy.Analytics.OptedIn"));
        return;
    }
    // Sent before the flag is set, for the same reason. The ID goes last, because sending may just
    // have stored one.
    track(QStringLiteral("Privacy.Analytics.OptedOut"));
    m_defaults.setBoolean(optOutKey, true);
    m_defaults.remove(visitorIDKey);
}

QString TelemetryService::visitorID()
{
    const QString stored = m_defaults.string(visitorIDKey);
    // A missing ID, or one of another length, is replaced.
    if (stored.size() == visitorIDLength)
        return stored;
    // The UUID's 16 bytes give 32 hex digits, of which the first half is kept.
    const QString fresh = QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex()).left(visitorIDLength);
    m_defaults.setString(visitorIDKey, fresh);
    return fresh;
}

void TelemetryService::send(const QString &category, const QString &action, const std::optional<QString> &eventName,
                            std::optional<double> value)
{
    // Tested before visitorID() is called, so no ID is created and stored while there is no server
    // to send to.
    if (!m_trackingUrl.isValid())
        return;
    // Built once, so that the "ua" parameter and the request header agree.
    const QString agent = userAgent();
    QList<std::pair<QString, QString>> parameters{
        {QStringLiteral("idsite"), siteID},
        {QStringLiteral("rec"), QStringLiteral("1")},
        {QStringLiteral("apiv"), QStringLiteral("1")},
        {QStringLiteral("_id"), visitorID()},
        {QStringLiteral("rand"),
         QString::number(QRandomGenerator::global()->bounded(quint64(std::numeric_limits<qint64>::max())))},
        {QStringLiteral("ua"), agent},
        {QStringLiteral("lang"), QLocale::system().uiLanguages().value(0, QStringLiteral("de"))},
        {QStringLiteral("e_c"), category},
        {QStringLiteral("e_a"), action},
    };
    if (eventName)
        parameters.append({QStringLiteral("e_n"), *eventName});
    if (value)
        parameters.append({QStringLiteral("e_v"), decimal(*value)});
    QStringList encoded;
    // Keys are encoded as well, so "e_c" goes out as "e%5Fc". An "=" or "&" inside a value cannot
    // split the query.
    for (const auto &[key, text] : parameters)
        encoded << percentEncoded(key) + QLatin1Char('=') + percentEncoded(text);
    const QString query = QLatin1Char('?') + encoded.join(QLatin1Char('&'));
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("requests"), QJsonArray{query}}}).toJson(QJsonDocument::Compact);

    QNetworkRequest request(m_trackingUrl);
    request.setTransferTimeout(requestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, agent);
    // A redirect would turn the event into a read elsewhere: it is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_network->post(request, body);
    // The answer is of no interest, whatever it is; it is read only so far that an
    // endless one cannot fill the memory, and not longer than a minute.
    BoundedReply::watch(reply, {64 * 1024, std::chrono::milliseconds(requestTimeoutMs)});
    // The reply is its own context, so it is released after success and failure alike.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace tsn
