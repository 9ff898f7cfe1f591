#pragma once
#include "app/kit/Symbol.h"

#include <QDialog>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tsn {
class SymbolView;

// A sheet: a window-modal dialog over its parent window, shown with open() (never
// exec()), closed with Escape. It starts with the common sheet header: the icon, the
// title in headline font over a caption line, a flexible space and a plain close button
// ("xmark.circle.fill", secondary colour) bound to Escape. The sheet's own content goes
// into bodyLayout(), below the header. Closing by Escape or the button rejects the
// dialog. GUI thread only.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    SheetDialog(Symbol icon, const QString &title, const QString &caption, QWidget *parent);

    void setIcon(Symbol icon);
    void setTitle(const QString &title);
    void setCaption(const QString &caption);

    QWidget *header() const { return m_header; }
    // The header's icon; a sheet may put another view beside it in the header's row.
    SymbolView *iconView() const { return m_icon; }
    QAbstractButton *closeButton() const { return m_closeButton; }
    QVBoxLayout *bodyLayout() const { return m_body; }

protected:
    bool event(QEvent *event) override;

private:
    void applyStyle();

    QWidget *m_header;
    SymbolView *m_icon;
    QLabel *m_title;
    QLabel *m_caption;
    QAbstractButton *m_closeButton;
    QVBoxLayout *m_body;
};

} // namespace tsn
