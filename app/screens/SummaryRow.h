#pragma once
#include <QWidget>

class QLabel;

namespace tsn {
class SymbolView;

// One line of a summary: a check ("checkmark.circle.fill" in the accent) when its flag is
// set, else "circle.dashed" in the secondary colour; the title in medium body text; and
// the value at the trailing edge in the secondary colour, selectable and wrapping onto
// as many lines as it needs. GUI thread only.
class SummaryRow : public QWidget {
    Q_OBJECT
public:
    explicit SummaryRow(const QString &title, QWidget *parent = nullptr);

    void setEntry(bool flag, const QString &value);

    bool flag() const { return m_flag; }
    SymbolView *icon() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *valueLabel() const { return m_value; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    bool m_flag = false;
    SymbolView *m_icon;
    QLabel *m_title;
    QLabel *m_value;
};

} // namespace tsn
