/*
 * Builds HTML from left to right in one pass, escaping each piece once as it is appended.
 */
#include "app/kit/RichText.h"

namespace tsn {

QString RichText::fromInlineMarkdown(const QString &text)
{
    QString html;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('`'), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('`'), open + 1);
        if (close < 0) {
            html += escaped(text.mid(from));
            break;
        }
        // For "run `ls` now", open is 4 and close is 7: "run " is escaped, "ls" becomes code, and
        // the scan goes on at 8.
        html += escaped(text.mid(from, open - from)) + code(text.mid(open + 1, close - open - 1));
        from = close + 1;
    }
    return html;
}

QString RichText::code(const QString &text) { return QStringLiteral("<code>") + escaped(text) + QStringLiteral("</code>"); }

QString RichText::escaped(const QString &text) { return text.toHtmlEscaped(); }

} // namespace tsn
