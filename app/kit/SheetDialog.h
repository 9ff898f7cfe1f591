#pragma once
#include "app/kit/Symbol.h"

#include <QDialog>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tsn {
class SymbolView;

// A sheet: a window-modal dialog over its parent window, shown with open() (never
// exec()), closed with Escape. It starts with a header. The common sheet header holds the
// icon, the title in headline font over a caption line, a flexible space and a plain close
// button ("xmark.circle.fill", secondary colour); the plain header holds the title in
// headline font, a flexible space and the text button "Schließen". The sheet's own
// content goes into bodyLayout(), below the header. Closing by Escape or the button
// rejects the dialog. GUI thread only.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    // With the common sheet header.
    SheetDialog(Symbol icon, const QString &title, const QString &caption, QWidget *parent);
    // With the plain header.
    SheetDialog(const QString &title, QWidget *parent);

    // Icon and caption of the common header; the plain header has neither.
    void setIcon(Symbol icon);
    void setTitle(const QString &title);
    void setCaption(const QString &caption);

    QWidget *header() const { return m_header; }
    // The header's icon, null in the plain header; a sheet may put another view beside it
    // in the header's row.
    SymbolView *iconView() const { return m_icon; }
    QAbstractButton *closeButton() const { return m_closeButton; }
    QVBoxLayout *bodyLayout() const { return m_body; }

protected:
    bool event(QEvent *event) override;

private:
    void build(std::optional<Symbol> icon, const QString &title, std::optional<QString> caption);
    void applyStyle();

    QWidget *m_header;
    SymbolView *m_icon = nullptr;
    QLabel *m_title;
    QLabel *m_caption = nullptr;
    QAbstractButton *m_closeButton;
    QVBoxLayout *m_body;
};

} // namespace tsn
