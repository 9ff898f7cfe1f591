/*
 * Turns each failure of the App Store Connect client into an ASCError with a fixed kind, a German
 * message and a status. The constructor is private, so callers go through the factories. Those
 * that receive an answer body pass it to answerText, which asks storeErrors first and falls back
 * to the raw text.
 */
#include "app/appstoreconnect/ASCError.h"

#include "core/support/Json.h"
#include "core/support/Text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace tsn {

namespace {

// The titles and details of a JSON:API errors document, "title – detail" each (a detail
// that repeats its title once), joined by "; "; empty when the body is no such document.
QString storeErrors(const QByteArray &body)
{
    const std::optional<QJsonObject> document = jsonObject(body);
    // A body that is no JSON object ends here with an empty text, which makes answerText quote the
    // body itself.
    if (!document)
        return {};
    QStringList errors;
    // A missing "errors" or one that is no array converts to an empty array, so the result is
    // empty as well.
    for (const QJsonValue &value : document->value(QLatin1String("errors")).toArray()) {
        const QJsonObject error = value.toObject();
        const QString title = error.value(QLatin1String("title")).toString().trimmed();
        const QString detail = error.value(QLatin1String("detail")).toString().trimmed();
        QStringList parts;
        if (!title.isEmpty())
            parts.append(title);
        // Title "Not found" with detail "No such app" gives "Not found – No such app"; with detail
        // "Not found" it gives the title alone.
        if (!detail.isEmpty() && detail != title)
            parts.append(detail);
        if (!parts.isEmpty())
            errors.append(parts.join(QStringLiteral(" – ")));
    }
    return errors.join(QStringLiteral("; "));
}

// What an error answer says, on one line: the store's errors, else an excerpt of the
// body; empty when the body is no UTF-8 text.
QString answerText(const QByteArray &body)
{
    // Checked before decoding, because fromUtf8 would not fail on binary data but fill the text
    // with replacement characters.
    if (!body.isValidUtf8())
        return {};
    QString said = storeErrors(body);
    // Also reached by valid JSON without a usable title or detail. Only the first 4096 bytes are
    // decoded, however large the body is.
    if (said.isEmpty())
        said = QString::fromUtf8(body.left(4096));
    return oneLineExcerpt(said);
}

} // namespace

ASCError::ASCError(Kind kind, const QString &message, int status)
    : Error(message), m_kind(kind), m_status(status)
{
}

ASCError ASCError::missingKeyFile(const QString &path)
{
    return {Kind::MissingKeyFile, QStringLiteral("p8-Datei nicht gefunden: ") + path};
}

ASCError ASCError::http(int status)
{
    return {Kind::Http, QStringLiteral("App Store Connect antwortete mit HTTP %1").arg(status),
            status};
}

ASCError ASCError::httpBody(int status, const QByteArray &body)
{
    // The status is filled in before the body's text is appended, so a "%1" inside the answer
    // stays as it is.
    return {Kind::HttpBody,
            QStringLiteral("App Store Connect antwortete mit HTTP %1: ").arg(status) + answerText(body),
            status};
}

ASCError ASCError::keyRefused(const QByteArray &body)
{
    QString message = QStringLiteral(
        "App Store Connect hat den API-Key abgelehnt (HTTP 401). Prüfe Key-ID, Issuer-ID und die "
        ".p8-Datei (sie muss zu dieser Key-ID gehören) und ob der Key in App Store Connect noch "
        "aktiv ist und mit seiner Rolle auf die App zugreifen darf.");
    // Without a readable answer the message ends after the advice, with no empty label behind it.
    const QString said = answerText(body);
    if (!said.isEmpty())
        message += QStringLiteral(" Antwort von App Store Connect: ") + said;
    return {Kind::KeyRefused, message, 401};
}

ASCError ASCError::invalidKey()
{
    return {Kind::InvalidKey, QStringLiteral("p8-Key konnte nicht gelesen werden")};
}

ASCError ASCError::appNotFound()
{
    return {Kind::AppNotFound,
            QStringLiteral("App zu dieser Bundle-ID nicht in App Store Connect gefunden")};
}

ASCError ASCError::noEditableVersion()
{
    return {Kind::NoEditableVersion,
            QStringLiteral("Keine bearbeitbare Version in App Store Connect (nur eine "
                           "READY_FOR_SALE-Version?). Lege in ASC eine neue Version an.")};
}

} // namespace tsn
