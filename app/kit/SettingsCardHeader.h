#pragma once
#include "app/kit/Symbol.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace tsn {
struct SettingsTheme;
class SymbolView;

// The header strip of the settings cards: the icon (in the accent, centred in a column
// 24 × scale wide), the title (verbatim) and, for accordions, a chevron at the trailing
// edge that points up while expanded and down while collapsed. Spacings, paddings and
// fonts grow with the theme's metric scale. GUI thread only.
class SettingsCardHeader : public QWidget {
    Q_OBJECT
public:
    SettingsCardHeader(const QString &title, std::optional<Symbol> icon, bool chevron, QWidget *parent = nullptr);

    // The chevron's turn in radians: 0 points up, π down.
    void setChevronAngle(qreal radians);
    qreal chevronAngle() const;

    QLabel *titleLabel() const { return m_title; }
    // Null without an icon.
    QWidget *iconFrame() const { return m_iconFrame; }
    SymbolView *icon() const { return m_icon; }
    // Null without a chevron.
    QWidget *chevron() const;

private:
    void applyTheme(const SettingsTheme &theme);

    QWidget *m_iconFrame = nullptr;
    SymbolView *m_icon = nullptr;
    QLabel *m_title;
    class SettingsCardChevron *m_chevron = nullptr;
};

} // namespace tsn
