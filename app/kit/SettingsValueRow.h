#pragma once
#include "app/kit/SettingsLine.h"
#include "app/kit/Symbol.h"

#include <optional>

namespace tsn {
class ElidedLabel;

// A row that shows a value after its title, in the secondary text colour at medium
// weight; monospaced for paths and versions. A value too long for the row is elided in
// the middle, with the whole value as its tooltip. Without an icon the title starts at
// the leading edge. Not clickable. GUI thread only.
class SettingsValueRow : public SettingsLine {
    Q_OBJECT
public:
    SettingsValueRow(const QString &title, const QString &value, std::optional<Symbol> icon, bool monospaced,
                     QWidget *parent = nullptr);

    QString value() const;
    void setValue(const QString &value);
    ElidedLabel *valueLabel() const { return m_value; }

protected:
    void applyTheme(const SettingsTheme &theme) override;

private:
    bool m_monospaced;
    SymbolView *m_icon = nullptr;
    ElidedLabel *m_value;
};

} // namespace tsn
