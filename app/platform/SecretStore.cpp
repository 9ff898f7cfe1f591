#include "app/platform/SecretStore.h"

namespace tsn {

KeychainError::KeychainError(int code)
    : Error(QStringLiteral("Speichern in der Keychain fehlgeschlagen (Fehler %1).").arg(code)),
      m_code(code)
{
}

} // namespace tsn
