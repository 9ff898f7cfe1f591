#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace tsn {

class LineBatch;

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

    // The lines completed by `bytes`, in order and not decoded yet; possibly none. The
    // batch shares `bytes` rather than copying them.
    LineBatch split(const QByteArray &bytes);
    // The same, and then the rest after the last line feed as a last line when it is not
    // empty: the output has ended.
    LineBatch splitToEnd(const QByteArray &bytes);

    // The lines completed by `bytes`, in order; possibly none.
    QStringList append(QByteArrayView bytes);
    // The rest after the last line feed as one line, or nothing when it is empty.
    QStringList flush();

private:
    LineBatch take(const QByteArray &bytes, bool toEnd);

    Invalid m_invalid;
    QByteArray m_partial;
};

// The complete lines of one read as they arrived: byte ranges of the read (or of the
// line it completed), decoded only when asked. A fast child gives thousands of lines a
// read of which a reader looks at most only once; they cost it no text of their own.
// Cheap to copy: the bytes are shared.
class LineBatch {
public:
    LineBatch() = default;
    // Lines given as text (what the runner says itself).
    explicit LineBatch(const QStringList &texts);

    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // Line `i` as it arrived, without its line feed.
    QByteArrayView bytes(qsizetype i) const;
    // Line `i` as text.
    QString text(qsizetype i) const { return LineBuffer::decode(bytes(i), m_invalid); }
    QStringList texts() const;

private:
    friend class LineBuffer;
    // A line: a range of the read, or (when `owned` is not negative) a line of its own.
    struct Line {
        qsizetype offset;
        qsizetype length;
        qsizetype owned = -1;
    };
    void appendRange(qsizetype offset, qsizetype length) { m_lines.append({offset, length}); }
    void appendOwned(QByteArray line);

    QByteArray m_bytes; // the read
    QByteArrayList m_owned;
    QList<Line> m_lines;
    LineBuffer::Invalid m_invalid = LineBuffer::Invalid::Replaced;
};

} // namespace tsn
