#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QPointer>

class QColorDialog;

namespace tsn {

// A colour picker's well: a rounded swatch of the colour that opens the colour dialog
// (without an opacity control) when clicked. The dialog is window-modal and its choice
// arrives as colorPicked(); setColor() only shows a colour. The accessible name titles
// the dialog. GUI thread only.
class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // The dialog while it is open, else null.
    QColorDialog *dialog() const;
    void openDialog();

    QSize sizeHint() const override { return QSize(44, 22); }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void colorPicked(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
    QPointer<QColorDialog> m_dialog;
};

} // namespace tsn
