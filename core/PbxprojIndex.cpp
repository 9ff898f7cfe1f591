#include "core/PbxprojIndex.h"

#include "core/PbxprojText.h"

#include <algorithm>
#include <cstring>

namespace tsn {

namespace {

// 16 bytes compared at once (SSE2 or NEON), as in PbxprojText::find.
using Bytes = char __attribute__((vector_size(16)));
constexpr qsizetype chunk = 16;

Bytes load(const char *at)
{
    Bytes bytes;
    std::memcpy(&bytes, at, chunk);
    return bytes;
}

Bytes splat(char c)
{
    return c - Bytes{};
}

// The two halves of a compare result, each lane 0x00 or 0xFF.
std::array<quint64, 2> halves(Bytes bytes)
{
    std::array<quint64, 2> result;
    std::memcpy(result.data(), &bytes, chunk);
    return result;
}

constexpr quint64 highBits = 0x8080808080808080ULL;

bool isContinuation(char c)
{
    return (uchar(c) & 0xC0) == 0x80;
}

// Candidates are positions whose first byte and one later byte match a needle's; these
// are the later bytes' offsets. PRODUCT_BUNDLE_IDENTIFIER ends in 'R' (24), the version key
// in 'N' and the build settings in '{' (16); the section comments differ at 3 ('B', 'E').
constexpr qsizetype lastOffset = 24;
static_assert(PbxprojIndex::needles[0].size() == 25 && PbxprojIndex::needles[0][24] == 'R');
static_assert(PbxprojIndex::needles[1].size() == 17 && PbxprojIndex::needles[1][16] == 'N');
static_assert(PbxprojIndex::needles[2].size() == 17 && PbxprojIndex::needles[2][16] == '{');
static_assert(PbxprojIndex::needles[3][3] == 'B' && PbxprojIndex::needles[4][3] == 'E');

} // namespace

PbxprojIndex::PbxprojIndex(QByteArrayView text) : m_text(text)
{
    const char *const data = text.data();
    const qsizetype size = text.size();

    // No needle begins another, so at most one begins at `pos`.
    const auto note = [&](qsizetype pos) {
        for (std::size_t i = 0; i < needleCount; ++i) {
            const QByteArrayView needle = needles[i];
            if (size - pos >= needle.size() && std::memcmp(data + pos, needle.data(), size_t(needle.size())) == 0) {
                m_positions[i].append(pos);
                return;
            }
        }
    };
    // UTF-8 is checked piece by piece where bytes above 0x7F occur. A piece starts where
    // the last one ended (or later, after plain ASCII) and runs on over the continuation
    // bytes of its last character, so that the pieces together are checked as the whole.
    // Once a fault is found nothing more is checked.
    qsizetype checkedUpTo = 0;
    const auto checkUtf8 = [&](qsizetype from, qsizetype to) {
        const qsizetype start = std::max(from, checkedUpTo);
        if (start >= to)
            return;
        qsizetype end = to;
        for (int i = 0; i < 3 && end < size && isContinuation(data[end]); ++i)
            ++end;
        checkedUpTo = end;
        if (!QByteArrayView(data + start, end - start).isValidUtf8()) {
            m_validUtf8 = false;
            checkedUpTo = size;
        }
    };

    const Bytes P = splat('P'), R = splat('R'), M = splat('M'), N = splat('N'), b = splat('b'),
                brace = splat('{'), slash = splat('/'), B = splat('B'), E = splat('E');
    qsizetype pos = 0;
    for (; pos + lastOffset + chunk <= size; pos += chunk) {
        const Bytes first = load(data + pos);
        const auto [low, high] = halves(first);
        if ((low | high) & highBits)
            checkUtf8(pos, pos + chunk);
        const Bytes at3 = load(data + pos + 3);
        const Bytes at16 = load(data + pos + 16);
        const Bytes at24 = load(data + pos + lastOffset);
        const Bytes hits = ((first == P) & (at24 == R)) | ((first == M) & (at16 == N))
                           | ((first == b) & (at16 == brace)) | ((first == slash) & ((at3 == B) | (at3 == E)));
        const std::array<quint64, 2> lanes = halves(hits);
        for (std::size_t half = 0; half < 2; ++half) {
            for (quint64 bits = lanes[half]; bits != 0;) {
                const int lane = __builtin_ctzll(bits) / 8;
                note(pos + qsizetype(half) * 8 + lane);
                bits &= ~(0xFFULL << (lane * 8));
            }
        }
    }
    checkUtf8(pos, size);
    for (; pos < size; ++pos)
        note(pos);
}

qsizetype PbxprojIndex::find(Needle needle, qsizetype from) const
{
    if (from < 0 || from > m_text.size())
        return -1;
    const QList<qsizetype> &positions = m_positions[std::size_t(needle)];
    const auto it = std::lower_bound(positions.cbegin(), positions.cend(), from);
    return it == positions.cend() ? -1 : *it;
}

qsizetype PbxprojIndex::find(QByteArrayView needle, qsizetype from) const
{
    for (std::size_t i = 0; i < needleCount; ++i) {
        if (needle == needles[i])
            return find(Needle(i), from);
    }
    return PbxprojText::find(m_text, needle, from);
}

} // namespace tsn
