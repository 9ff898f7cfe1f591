#pragma once
// Text from outside (a project's name, a file name, a server's error) that a screen
// would render as markup instead of showing it as it is.
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace tsn::test {

// A name as a hostile repository might give it: as rich text it is big and bold and
// loads a file of the machine into the window. Slash-free, so that it may name a file.
inline const QString markedUpName = QStringLiteral("<h1><b>Groß<img src=\"x.png\"> & Co");

// The labels (message boxes' included) and tooltips at or below `root` that hold `text`
// and would show it as markup: a label in rich text, or in automatic format on a text
// that looks like markup; a tooltip that holds it unescaped. One entry per widget, with
// its class and object name.
inline QStringList markupShownAsRichText(const QWidget *root, const QString &text)
{
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets.append(child);
    QStringList found;
    const auto note = [&found](const QWidget *widget, const char *what) {
        QString entry = QString::fromLatin1(widget->metaObject()->className());
        entry += u' ';
        entry += widget->objectName();
        entry += QLatin1String(what);
        found.append(entry);
    };
    for (const QWidget *widget : widgets) {
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && label->text().contains(text)) {
            const Qt::TextFormat format = label->textFormat();
            if (format == Qt::RichText || format == Qt::MarkdownText
                || (format == Qt::AutoText && Qt::mightBeRichText(label->text())))
                note(widget, " (label)");
        }
        if (widget->toolTip().contains(text) && Qt::mightBeRichText(widget->toolTip()))
            note(widget, " (tooltip)");
    }
    return found;
}

} // namespace tsn::test
