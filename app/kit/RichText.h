#pragma once
#include <QString>

namespace tsn {

// Rich text for labels whose texts set words as code (the inline Markdown of the
// screens' texts). Everything else in a text is escaped, so a path or a message shows
// exactly as it is. Set the result on a QLabel with Qt::RichText.
class RichText {
public:
    // `text` with every span between two backticks set as code; a lone backtick stays.
    static QString fromInlineMarkdown(const QString &text);
    // `text` set as code.
    static QString code(const QString &text);
    // `text` as plain words in rich text.
    static QString escaped(const QString &text);
};

} // namespace tsn
