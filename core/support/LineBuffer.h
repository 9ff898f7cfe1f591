#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace tsn {

// Splits a child's output into lines at line feeds: the one way of the application and
// the tool. Only the line feed separates: a carriage return stays part of the line.
// Lines are decoded as UTF-8 once they are complete (so a character split across two
// reads arrives whole). A line that grows past maxLineBytes without a line feed is cut
// there, so a child cannot make the buffer grow without bound. Not thread-safe: one
// reader.
class LineBuffer {
public:
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    // What becomes of a line that is not valid UTF-8.
    enum class Invalid {
        Replaced, // each invalid sequence becomes U+FFFD
        Empty,    // the whole line becomes the empty text
    };

    explicit LineBuffer(Invalid invalid = Invalid::Replaced) : m_invalid(invalid) {}

    // `bytes` as UTF-8 text, invalid ones treated as `invalid` says.
    static QString decode(QByteArrayView bytes, Invalid invalid);

    // The lines completed by `bytes`, in order; possibly none.
    QStringList append(QByteArrayView bytes);
    // The rest after the last line feed as one line, or nothing when it is empty.
    QStringList flush();

private:
    void cutOverlongLine(QStringList &lines);
    QString decode(QByteArrayView bytes) const { return decode(bytes, m_invalid); }

    Invalid m_invalid;
    QByteArray m_partial;
};

} // namespace tsn
