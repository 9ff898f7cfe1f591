/*
 * Maps a translation engine's kind to a name; agents are named by displayName, unlisted values by
 * "Apple".
 */
#include "app/marketing/MarketingRunSpec.h"

namespace tsn {

QString MarketingTranslationEngine::label() const
{
    switch (kind) {
    case Kind::Agent:
        return displayName(agent);
    case Kind::Local:
        return QStringLiteral("Lokales Modell");
    case Kind::Apple:
        break;
    }
    return QStringLiteral("Apple");
}

} // namespace tsn
