#include "core/support/LineBuffer.h"

#include <QStringDecoder>

namespace tsn {

QString LineBuffer::decode(QByteArrayView bytes, Invalid invalid)
{
    if (invalid == Invalid::Replaced)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

QStringList LineBuffer::append(QByteArrayView bytes)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', start)) {
        const QByteArrayView piece = bytes.sliced(start, end - start);
        if (m_partial.isEmpty()) {
            lines.append(decode(piece));
        } else {
            m_partial.append(piece);
            lines.append(decode(m_partial));
            m_partial.clear();
        }
        start = end + 1;
    }
    m_partial.append(bytes.sliced(start));
    cutOverlongLine(lines);
    return lines;
}

QStringList LineBuffer::flush()
{
    if (m_partial.isEmpty())
        return {};
    const QString rest = decode(m_partial);
    m_partial.clear();
    return {rest};
}

void LineBuffer::cutOverlongLine(QStringList &lines)
{
    while (m_partial.size() > maxLineBytes) {
        // Never cut inside a character: step back to the start of the one at the cut.
        qsizetype cut = maxLineBytes;
        while (cut > maxLineBytes - 3 && (quint8(m_partial.at(cut)) & 0xC0) == 0x80)
            --cut;
        lines.append(decode(QByteArrayView(m_partial).first(cut)));
        m_partial.remove(0, cut);
    }
}

} // namespace tsn
