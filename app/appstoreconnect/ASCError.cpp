#include "app/appstoreconnect/ASCError.h"

namespace tsn {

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

ASCError ASCError::httpBody(int status, const QString &responseText)
{
    return {Kind::HttpBody,
            QStringLiteral("App Store Connect antwortete mit HTTP %1: ").arg(status) + responseText,
            status};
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
