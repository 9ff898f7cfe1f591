/*
 * Builds each rendering failure through a named function that ties a kind to its German message,
 * since the constructor is private, and of these failed() alone fills in a detail.
 */
#include "app/marketing/MarketingRenderError.h"
#include "app/platform/ToolLocator.h"

namespace tsn {

MarketingRenderError::MarketingRenderError(Kind kind, QString detail, const QString &message)
    : Error(message), m_kind(kind), m_detail(std::move(detail))
{
}

MarketingRenderError MarketingRenderError::failed(const QString &detail)
{
    // For the detail "Screenshot nicht lesbar" the user reads "Rendern fehlgeschlagen: Screenshot
    // nicht lesbar", while detail() keeps the bare text without the prefix.
    return {Kind::Failed, detail, QStringLiteral("Rendern fehlgeschlagen: ") + detail};
}

MarketingRenderError MarketingRenderError::toolMissing()
{
    return {Kind::ToolMissing, {},
            QStringLiteral("ImageMagick (magick) nicht gefunden. Einmal `") + ToolLocator::imageMagickInstallCommand
                + QStringLiteral("`.")};
}

MarketingRenderError MarketingRenderError::framesMissing()
{
    return {Kind::FramesMissing, {},
            QStringLiteral("Geräterahmen fehlen. Einmal `fastlane frameit` laufen lassen, das lädt sie nach "
                           "~/.fastlane/frameit.")};
}

MarketingRenderError MarketingRenderError::unsupportedSize()
{
    return {Kind::UnsupportedSize, {},
            QStringLiteral("Diese Bildgröße passt in keinen unterstützten iPhone-, iPad- oder Mac-Slot.")};
}

} // namespace tsn
