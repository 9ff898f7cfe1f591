#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace tsn {

// Splits a child's output into lines at line feeds. Only the line feed separates: a
// carriage return stays part of the line. Lines are decoded as UTF-8 once they are
// complete (so a character split across two reads arrives whole); invalid bytes become
// U+FFFD. A line that grows past maxLineBytes without a line feed is cut there, so a
// child cannot make the buffer grow without bound. Not thread-safe: one reader.
class LineBuffer {
public:
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    // The lines completed by `bytes`, in order; possibly none.
    QStringList append(QByteArrayView bytes);
    // The rest after the last line feed as one line, or nothing when it is empty.
    QStringList flush();

private:
    void cutOverlongLine(QStringList &lines);

    QByteArray m_partial;
};

} // namespace tsn
