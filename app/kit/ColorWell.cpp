/*
 * Shows a colour as a framed swatch and lets the user change it through a colour dialog. A click
 * runs openDialog(), and an accepted choice passes through setColor() before colorPicked() goes
 * out.
 */
#include "app/kit/ColorWell.h"

#include "app/kit/Colors.h"
#include "app/kit/FocusRing.h"

#include <QColorDialog>
#include <QPainter>

namespace tsn {

ColorWell::ColorWell(QWidget *parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor &color)
{
    // An unchanged colour causes no repaint. No signal goes out from here, so a caller can set a
    // colour without hearing it back as a user's pick.
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QColorDialog *ColorWell::dialog() const { return m_dialog.data(); }

void ColorWell::openDialog()
{
    // The pointer clears itself when the closed dialog is deleted, so a second click raises the
    // open dialog and a later one makes a new one.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    // Opaque colours only: the dialog's opacity control stays off.
    auto *dialog = new QColorDialog(m_color, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(accessibleName());
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &color) {
        if (!color.isValid())
            return;
        // Set before the signal, so color() already returns the new choice in the connected slots.
        setColor(color);
        Q_EMIT colorPicked(color);
    });
    m_dialog = dialog;
    dialog->open();
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The half-pixel inset centres the one-pixel rim on whole pixels, which keeps it sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor rim = Colors::label(this);
    rim.setAlphaF(isDown() ? 0.35f : 0.2f);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(frame.adjusted(3, 3, -3, -3), 3, 3);
    paintFocusRing(painter, this, rect());
}

} // namespace tsn
