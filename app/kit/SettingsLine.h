#pragma once
#include "app/kit/Symbol.h"

#include <QAbstractButton>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tsn {
struct SettingsTheme;
class SymbolView;

// The common line of the settings rows: an optional leading column 24 points wide (an
// icon, or a short text such as a flag), the title (with room for a subtitle below it),
// a flexible space and an optional trailing element, 4 points above and below. An
// interactive line is a plain button over its whole rectangle, the empty middle
// included: clicked() fires wherever the user clicks it. A line that is not interactive
// lets clicks through to what lies beneath. The title is shown verbatim in the theme's
// body font and primary text colour. GUI thread only.
class SettingsLine : public QAbstractButton {
    Q_OBJECT
public:
    QString title() const;
    void setTitle(const QString &title);
    bool isInteractive() const { return m_interactive; }

    QLabel *titleLabel() const { return m_title; }
    // The 24-point column before the title; null when the row has none.
    QWidget *leadingColumn() const { return m_leading; }
    QWidget *trailing() const { return m_trailing; }

    // The width of the leading column and the height of the padding above and below.
    static constexpr int leadingWidth = 24;
    static constexpr int verticalPadding = 4;
    // The gap between the columns of the navigation, value and status rows.
    static constexpr int defaultSpacing = 8;

    // For rows built on other frames: a symbol sized for body text, and a column of the
    // leading width with `content` centred in it.
    static SymbolView *makeIcon(Symbol symbol);
    static QWidget *makeLeadingColumn(QWidget *content, QWidget *parent);

protected:
    SettingsLine(const QString &title, int spacing, QWidget *parent);

    // Places `content` centred in the leading column.
    void setLeading(QWidget *content);
    void setTrailing(QWidget *trailing);
    // Adds a line under the title.
    void addUnderTitle(QWidget *widget);
    void setInteractive(bool interactive);
    QHBoxLayout *lineLayout() const { return m_line; }
    QVBoxLayout *textColumn() const { return m_text; }

    // Sets the fonts and colours from the theme; rows extend it for their own parts and
    // call followTheme() at the end of their constructors.
    virtual void applyTheme(const SettingsTheme &theme);
    void followTheme();

    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_line;
    QVBoxLayout *m_text;
    QLabel *m_title;
    QWidget *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
    bool m_interactive = false;
};

} // namespace tsn
