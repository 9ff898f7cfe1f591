/*
 * Both functions return a changed copy; pass a text through just once, as a second pass would
 * escape it again.
 */
#include "app/kit/PlainText.h"

#include <QTextDocument>

namespace tsn::PlainText {

QString toolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString actionText(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace tsn::PlainText
