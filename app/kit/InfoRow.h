#pragma once
#include "app/kit/Symbol.h"

#include <QWidget>

class QLabel;

namespace tsn {
struct SettingsTheme;
class SymbolView;

// A short note with an icon before it, in the footnote font: the icon in the accent in a
// column 16 points wide, the text (verbatim, wrapping) in the default text colour; both
// the column and the gap of 8 points grow with the theme's metric scale. No padding.
// GUI thread only.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(Symbol icon, const QString &text, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLabel *textLabel() const { return m_text; }
    QWidget *iconColumn() const { return m_column; }
    SymbolView *icon() const { return m_icon; }

private:
    void applyTheme(const SettingsTheme &theme);

    QWidget *m_column;
    SymbolView *m_icon;
    QLabel *m_text;
};

} // namespace tsn
