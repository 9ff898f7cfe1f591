#include "app/kit/Labels.h"

#include "core/support/Text.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace tsn {

QLabel *Labels::plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString Labels::plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString Labels::boundedMessage(const QString &text)
{
    return cutText(text, maxMessageCharacters);
}

QString Labels::plainActionText(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void Labels::setPlainTexts(QMessageBox &box, const QString &text, const QString &informative)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informative);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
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
