#include "app/platform/SecretStore.h"

namespace tsn {

namespace {

// QtKeychain's error codes in words.
QString reason(int code)
{
    switch (code) {
    case KeychainError::timedOutCode: return QStringLiteral("Die Keychain hat nicht rechtzeitig geantwortet");
    case 1: return QStringLiteral("Eintrag nicht gefunden");
    case 2: return QStringLiteral("Der alte Eintrag ließ sich nicht löschen");
    case 3: return QStringLiteral("Zugriff abgelehnt, die Keychain wurde nicht entsperrt");
    case 4: return QStringLiteral("Zugriff verweigert, ist die Keychain gesperrt?");
    case 5:
        return QStringLiteral("Kein Keychain-Dienst erreichbar (unter Linux: ein Secret Service wie gnome-keyring "
                              "oder KWallet)");
    case 6: return QStringLiteral("Auf diesem System nicht unterstützt");
    case 7: return QStringLiteral("Die Keychain meldet einen Fehler");
    default: return QStringLiteral("Unbekannter Fehler");
    }
}

QString messageFor(int code, const QString &detail)
{
    QString text = detail.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Only a code without a meaning of its own needs the store's text, which may be English.
    const bool explained = code != 7 || text.isEmpty();
    return QStringLiteral("Speichern in der Keychain fehlgeschlagen: ") + reason(code) + QStringLiteral(" (Fehler ")
        + QString::number(code) + (explained ? QString() : QStringLiteral(": ") + text) + QStringLiteral(").");
}

} // namespace

KeychainError::KeychainError(int code, const QString &detail) : Error(messageFor(code, detail)), m_code(code) {}

} // namespace tsn
