/*
 * Cuts a stream of reads into lines at line feeds. The splitting entry points end in one routine,
 * which leaves finished lines as ranges of the read where it can and carries the unfinished rest
 * over to the next call, so reads must be passed in their order. Decoding waits until a batch is
 * asked for text.
 */
#include "core/support/LineBuffer.h"

#include <QStringDecoder>

#include <utility>

namespace tsn {

namespace {

// Where to cut a line longer than maxLineBytes: at the limit, or before the character
// that straddles it.
qsizetype cutPosition(QByteArrayView line)
{
    // `line` must be longer than the limit, since the byte at the limit is looked at. A four-byte
    // character starting at 1048574 has continuation bytes at 1048575 and 1048576, so the cut
    // moves back to 1048574. It moves back three bytes at most, so invalid input cannot stall the
    // callers' loops.
    qsizetype cut = LineBuffer::maxLineBytes;
    while (cut > LineBuffer::maxLineBytes - 3 && (quint8(line.at(cut)) & 0xC0) == 0x80)
        --cut;
    return cut;
}

} // namespace

QString LineBuffer::decode(QByteArrayView bytes, Invalid invalid)
{
    if (invalid == Invalid::Replaced)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString; hasError() tells something only after
    // that.
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

LineBatch LineBuffer::split(const QByteArray &bytes) { return take(bytes, false); }

LineBatch LineBuffer::splitToEnd(const QByteArray &bytes) { return take(bytes, true); }

QStringList LineBuffer::append(QByteArrayView bytes) { return take(bytes.toByteArray(), false).texts(); }

QStringList LineBuffer::flush() { return take({}, true).texts(); }

// With `ab` left from before, the read `c\nd\ne` gives `abc` as an owned line and `d` as offset 2,
// length 1; `e` stays in m_partial.
LineBatch LineBuffer::take(const QByteArray &bytes, bool toEnd)
{
    LineBatch batch;
    batch.m_invalid = m_invalid;
    batch.m_bytes = bytes;
    const QByteArrayView data(batch.m_bytes);
    qsizetype start = 0;
    qsizetype end = data.indexOf('\n');
    if (!m_partial.isEmpty() && end >= 0) {
        // The line begun by an earlier read ends here.
        m_partial.append(data.first(end));
        batch.appendOwned(std::exchange(m_partial, {}));
        start = end + 1;
        end = data.indexOf('\n', start);
    }
    if (m_partial.isEmpty()) {
        for (; end >= 0; end = data.indexOf('\n', start)) {
            batch.appendRange(start, end - start);
            start = end + 1;
        }
        while (data.size() - start > maxLineBytes) {
            const qsizetype cut = cutPosition(data.sliced(start));
            batch.appendRange(start, cut);
            start += cut;
        }
        m_partial = data.sliced(start).toByteArray();
    } else {
        // Still no line feed: the line goes on.
        m_partial.append(data);
        while (m_partial.size() > maxLineBytes) {
            const qsizetype cut = cutPosition(m_partial);
            batch.appendOwned(m_partial.first(cut));
            m_partial.remove(0, cut);
        }
    }
    if (toEnd && !m_partial.isEmpty())
        batch.appendOwned(std::exchange(m_partial, {}));
    return batch;
}

LineBatch::LineBatch(const QStringList &texts)
{
    for (const QString &text : texts)
        appendOwned(text.toUtf8());
}

// The view points into the batch's storage and must not outlive it.
QByteArrayView LineBatch::bytes(qsizetype i) const
{
    const Line &line = m_lines.at(i);
    if (line.owned >= 0)
        return m_owned.at(line.owned);
    return QByteArrayView(m_bytes).sliced(line.offset, line.length);
}

QStringList LineBatch::texts() const
{
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append(text(i));
    return lines;
}

void LineBatch::appendOwned(QByteArray line)
{
    // The list's size before the append is the index the line is about to get, so this order must
    // stay.
    m_lines.append({0, line.size(), m_owned.size()});
    m_owned.append(std::move(line));
}

} // namespace tsn
