#pragma once
#include "core/support/Error.h"

namespace tsn {

// The failure of any marketing rendering; message() is the German text the user reads.
class MarketingRenderError : public Error {
public:
    enum class Kind { Failed, ToolMissing, FramesMissing, UnsupportedSize };

    // "Rendern fehlgeschlagen: " and `detail` (a program's own error output, or one of
    // the renderer's short texts such as "Screenshot nicht lesbar").
    static MarketingRenderError failed(const QString &detail);
    // No ImageMagick: names the command that installs it on this platform.
    static MarketingRenderError toolMissing();
    static MarketingRenderError framesMissing();
    static MarketingRenderError unsupportedSize();

    Kind kind() const { return m_kind; }
    // The text given to failed(); empty for the other kinds.
    const QString &detail() const { return m_detail; }

private:
    MarketingRenderError(Kind kind, QString detail, const QString &message);

    Kind m_kind;
    QString m_detail;
};

} // namespace tsn
