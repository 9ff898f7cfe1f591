#pragma once
#include "app/kit/Symbol.h"

#include <QAbstractButton>
#include <QUrl>

class QLabel;

namespace tsn {
class Desktop;
class SymbolView;

// A contact row: the symbol in the accent in a column 24 points wide, the caption over the
// value (verbatim), and in the link look an arrow at the trailing edge; 12 points in from
// every edge, on a rounded rectangle tinted with the accent. In the link look the whole row
// opens `destination` through `desktop` (a "mailto:" address opens the mail program) and
// shows its value in the accent; where the environment asks for display-only contact rows
// (legalContactDisplayOnly) it takes no clicks and no focus, shows no arrow, and shows its
// value in the primary text colour on a fainter tint. `desktop` must outlive the row.
// GUI thread only.
class LegalLinkRow : public QAbstractButton {
    Q_OBJECT
public:
    LegalLinkRow(Symbol icon, const QString &label, const QString &value, QUrl destination, Desktop &desktop,
                 QWidget *parent = nullptr);

    // A new caption, for a page that changes its language.
    void setLabel(const QString &label);

    QUrl destination() const { return m_destination; }
    bool isDisplayOnly() const { return m_displayOnly; }

    SymbolView *iconView() const { return m_icon; }
    QLabel *captionLabel() const { return m_caption; }
    QLabel *valueLabel() const { return m_value; }
    SymbolView *arrowView() const { return m_arrow; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void applyEnvironment();

    QUrl m_destination;
    Desktop &m_desktop;
    bool m_displayOnly = false;
    SymbolView *m_icon;
    QLabel *m_caption;
    QLabel *m_value;
    SymbolView *m_arrow;
};

} // namespace tsn
