#include "app/kit/Labels.h"

#include <QLabel>

namespace tsn {

QLabel *Labels::plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void Labels::setColour(QLabel *label, const QColor &colour)
{
    if (!colour.isValid())
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void Labels::setStyle(QLabel *label, const QFont &font, const QColor &colour)
{
    label->setFont(font);
    setColour(label, colour);
}

void Labels::useWindowRoles(QWidget *plainButton)
{
    plainButton->setBackgroundRole(QPalette::Window);
    plainButton->setForegroundRole(QPalette::WindowText);
}

} // namespace tsn
