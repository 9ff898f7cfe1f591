#pragma once
#include "app/kit/SettingsLine.h"
#include "app/kit/Symbol.h"

#include <QColor>
#include <functional>

namespace tsn {

// A row with a status after its title ("Verbunden", "Nicht installiert"), in the
// status's own colour. With an action the whole row is a plain button that runs it (and
// emits clicked()); without one it is not clickable. GUI thread only.
class SettingsStatusRow : public SettingsLine {
    Q_OBJECT
public:
    SettingsStatusRow(const QString &title, Symbol icon, const QString &status, const QColor &statusColor,
                      std::function<void()> action, QWidget *parent = nullptr);

    QString status() const;
    QColor statusColor() const { return m_statusColor; }
    void setStatus(const QString &status, const QColor &statusColor);
    QLabel *statusLabel() const { return m_status; }

protected:
    void applyTheme(const SettingsTheme &theme) override;

private:
    QColor m_statusColor;
    std::function<void()> m_action;
    SymbolView *m_icon;
    QLabel *m_status;
};

} // namespace tsn
