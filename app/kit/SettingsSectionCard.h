#pragma once
#include "app/kit/SettingsCardStyle.h"
#include "app/kit/Symbol.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace tsn {
struct SettingsTheme;
class SettingsCardHeader;
class SurfaceWidget;

// A titled card of settings: a header strip with the optional icon and the title, and
// below it the body, which holds the caller's rows (bodyLayout(), 20 × scale apart).
// Header and body lie on glass (a capsule and a rounded rectangle of radius 26, clear
// glass tinted with the theme's glassTint) or on the legacy surfaces (radius 50 and 10).
// GUI thread only.
class SettingsSectionCard : public QWidget {
    Q_OBJECT
public:
    SettingsSectionCard(const QString &title, std::optional<Symbol> icon, SettingsCardStyle style,
                        QWidget *parent = nullptr);

    // Where the rows go; each takes the full width.
    QVBoxLayout *bodyLayout() const { return m_content; }
    bool usesGlass() const { return m_glass; }

    SettingsCardHeader *header() const { return m_header; }
    SurfaceWidget *headerSurface() const { return m_headerSurface; }
    SurfaceWidget *bodySurface() const { return m_bodySurface; }

private:
    void applyTheme(const SettingsTheme &theme);

    bool m_glass;
    SettingsCardHeader *m_header;
    SurfaceWidget *m_headerSurface;
    SurfaceWidget *m_bodySurface;
    QVBoxLayout *m_content;
};

} // namespace tsn
