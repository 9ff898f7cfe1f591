#include "app/platform/SecretStore.h"

namespace tsn {

namespace {

// QtKeychain's codes for "no backend available" and "other error".
constexpr int noBackendCode = 5;
constexpr int otherErrorCode = 7;

// QtKeychain's error codes in words.
QString reason(int code)
{
    switch (code) {
    case KeychainError::timedOutCode: return QStringLiteral("Die Keychain hat nicht rechtzeitig geantwortet");
    case 1: return QStringLiteral("Eintrag nicht gefunden");
    case 2: return QStringLiteral("Der alte Eintrag ließ sich nicht löschen");
    case 3: return QStringLiteral("Zugriff abgelehnt, die Keychain wurde nicht entsperrt");
    case 4: return QStringLiteral("Zugriff verweigert, ist die Keychain gesperrt?");
    case noBackendCode:
        return QStringLiteral("Kein Keychain-Dienst erreichbar (unter Linux: ein Secret Service wie gnome-keyring "
                              "oder KWallet)");
    case 6: return QStringLiteral("Auf diesem System nicht unterstützt");
    case otherErrorCode: return QStringLiteral("Die Keychain meldet einen Fehler");
    default: return QStringLiteral("Unbekannter Fehler");
    }
}

// A message bus without a Secret Service answers with a D-Bus error that QtKeychain passes
// on as an unspecified failure: it means no store can be reached, as a missing bus does.
bool meansNoService(const QString &detail)
{
    static const QLatin1String markers[] = {
        QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"),
        QLatin1String("org.freedesktop.DBus.Error.NoSuchObject"),
        QLatin1String("org.freedesktop.DBus.Error.UnknownObject"),
        QLatin1String("was not provided by any .service files"),
        QLatin1String("No such object"),
        QLatin1String("ServiceUnknown"),
        QLatin1String("NoSuchObject"),
        QLatin1String("autolaunch"),
    };
    for (const QLatin1String &marker : markers) {
        if (detail.contains(marker, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

int meaningOf(int code, const QString &detail)
{
    return code == otherErrorCode && meansNoService(detail) ? noBackendCode : code;
}

QString messageFor(int code, const QString &detail)
{
    QString text = detail.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Only a code without a meaning of its own needs the store's text, which may be English:
    // it stays in the parentheses, after the German sentence.
    const bool explained = code != otherErrorCode || text.isEmpty();
    return QStringLiteral("Speichern in der Keychain fehlgeschlagen: ") + reason(code) + QStringLiteral(" (Fehler ")
        + QString::number(code) + (explained ? QString() : QStringLiteral(": ") + text) + QStringLiteral(").");
}

} // namespace

KeychainError::KeychainError(int code, const QString &detail)
    : Error(messageFor(meaningOf(code, detail), detail)), m_code(meaningOf(code, detail))
{
}

} // namespace tsn
