/*
 * Works on raw UTF-8 bytes through views, so nothing is copied and each trimming result still
 * points into the caller's text. The blank tests share two templates, one looking forward and one
 * back, each fed with a character set; the trimming functions step over the byte lengths these
 * return. Quotes and semicolons are plain byte tests, and a setting's value is the chain of
 * trimming, semicolon and quotes. Searching is separate and compares 16 bytes at a time. No state
 * is kept between calls.
 */
#include "core/PbxprojText.h"

#include <cstring>

namespace tsn::PbxprojText {

namespace {

using uchar = unsigned char;

uchar byteAt(QByteArrayView text, qsizetype pos)
{
    // Plain char may be signed, and then a byte such as 0xC2 would be negative and fail the range
    // tests on lead bytes.
    return uchar(text[pos]);
}

// Length of the multi-byte UTF-8 sequence at `pos` when it encodes one of
// `codePoints` (all above U+007F), else 0.
template <std::size_t N>
qsizetype multiByteAt(QByteArrayView text, qsizetype pos, const char32_t (&codePoints)[N])
{
    const qsizetype left = text.size() - pos;
    if (left < 2)
        return 0;
    const uchar b0 = byteAt(text, pos);
    char32_t cp = 0;
    qsizetype length = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        cp = char32_t(b0 & 0x1F) << 6 | (byteAt(text, pos + 1) & 0x3F);
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3) {
        // Worked example: E2 80 AF gives 0x2000, 0 and 0x2F, together U+202F. The test for three
        // remaining bytes keeps both reads inside the text.
        cp = char32_t(b0 & 0x0F) << 12 | char32_t(byteAt(text, pos + 1) & 0x3F) << 6
             | (byteAt(text, pos + 2) & 0x3F);
        length = 3;
    } else {
        return 0;
    }
    // The decoding above masks the top bits away, so they are checked here. Without this, C2
    // followed by a plain space (0x20) would also decode to U+00A0.
    for (qsizetype i = 1; i < length; ++i) {
        if ((byteAt(text, pos + i) & 0xC0) != 0x80)
            return 0;
    }
    for (char32_t candidate : codePoints) {
        if (cp == candidate)
            return length;
    }
    return 0;
}

// Looks back from `pos` for the start of a 2- or 3-byte sequence ending there.
template <std::size_t N>
qsizetype multiByteBefore(QByteArrayView text, qsizetype pos, const char32_t (&codePoints)[N])
{
    // The length found must equal the distance stepped back, so that the character ends exactly at
    // `pos`. With `pos` after the second byte of E2 80 AF, the step of 2 finds length 3 and is
    // refused.
    for (qsizetype length = 2; length <= 3; ++length) {
        if (pos - length >= 0 && multiByteAt(text, pos - length, codePoints) == length)
            return length;
    }
    return 0;
}

// Unicode space separators beyond U+0020 (all encode in two or three bytes).
constexpr char32_t wideSpaces[] = {0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                   0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x202F,
                                   0x205F, 0x3000};
// The same and the line breaks NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
constexpr char32_t wideWhiteSpace[] = {0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
                                       0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
                                       0x200A, 0x202F, 0x205F, 0x3000, 0x0085, 0x2028,
                                       0x2029};

// Character set for the two length templates: `isAscii` decides bytes below 0x80, `wide` lists the
// code points compared after decoding.
struct Spaces {
    static bool isAscii(uchar c) { return c == ' ' || c == '\t'; }
    static constexpr const auto &wide = wideSpaces;
};

struct WhiteSpace {
    // Tab to carriage return is the unbroken range 0x09 to 0x0D, which holds all ASCII line
    // breaks.
    static bool isAscii(uchar c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static constexpr const auto &wide = wideWhiteSpace;
};

template <typename Set>
qsizetype lengthAt(QByteArrayView text, qsizetype pos)
{
    if (pos < 0 || pos >= text.size())
        return 0;
    const uchar c = byteAt(text, pos);
    if (c < 0x80)
        return Set::isAscii(c) ? 1 : 0;
    return multiByteAt(text, pos, Set::wide);
}

template <typename Set>
qsizetype lengthBefore(QByteArrayView text, qsizetype pos)
{
    if (pos <= 0 || pos > text.size())
        return 0;
    const uchar c = byteAt(text, pos - 1);
    // A byte below 0x80 is never part of a multi-byte sequence, so it settles the answer without
    // looking further back.
    if (c < 0x80)
        return Set::isAscii(c) ? 1 : 0;
    return multiByteBefore(text, pos, Set::wide);
}

} // namespace

qsizetype find(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    // `from` may equal the text size: an empty needle is then found at the end, any other is not
    // found.
    if (from < 0 || from > text.size())
        return -1;
    const qsizetype n = needle.size();
    if (n == 0)
        return from;
    if (n > text.size() - from)
        return -1;
    const char *const data = text.data();
    const char first = needle[0];
    const char last = needle[n - 1];
    // Candidates are the positions whose first and last bytes match the needle's; 16 of
    // them are tested at once with vector compares (SSE2 or NEON), and only those few
    // are compared in full. Much faster than a skip search on project files, whose
    // comments and keys share many byte pairs with the keys searched for.
    using Bytes = char __attribute__((vector_size(16)));
    // Subtracting a zero vector from one char spreads that char over all 16 lanes.
    const Bytes firsts = first - Bytes{};
    const Bytes lasts = last - Bytes{};
    const qsizetype stop = text.size() - n + 1; // candidates start before this
    qsizetype pos = from;
    // The second load ends at `pos + n + 15`, which this condition keeps within the text. With 40
    // bytes and a needle of 9, `stop` is 32: the blocks at 0 and 16 run, and the last load reads
    // bytes 24 to 39.
    for (; pos + 16 <= stop; pos += 16) {
        Bytes a, b;
        std::memcpy(&a, data + pos, 16);
        std::memcpy(&b, data + pos + n - 1, 16);
        const Bytes hits = (a == firsts) & (b == lasts);
        quint64 halves[2];
        std::memcpy(halves, &hits, 16);
        if ((halves[0] | halves[1]) == 0)
            continue;
        // Lanes are tried in ascending order, so the hit returned is the first one. The first byte
        // is already known to match; for a needle of one byte the compare has length 0 and
        // succeeds.
        for (int lane = 0; lane < 16; ++lane) {
            if (hits[lane] && std::memcmp(data + pos + lane + 1, needle.data() + 1, size_t(n - 1)) == 0)
                return pos + lane;
        }
    }
    // Tests the fewer than 16 start positions that no longer fill a block, one by one.
    for (; pos < stop; ++pos) {
        if (data[pos] == first && data[pos + n - 1] == last
            && std::memcmp(data + pos + 1, needle.data() + 1, size_t(n - 1)) == 0)
            return pos;
    }
    return -1;
}

qsizetype spaceAt(QByteArrayView text, qsizetype pos)
{
    return lengthAt<Spaces>(text, pos);
}

qsizetype spaceBefore(QByteArrayView text, qsizetype pos)
{
    return lengthBefore<Spaces>(text, pos);
}

qsizetype whiteSpaceAt(QByteArrayView text, qsizetype pos)
{
    return lengthAt<WhiteSpace>(text, pos);
}

qsizetype whiteSpaceBefore(QByteArrayView text, qsizetype pos)
{
    return lengthBefore<WhiteSpace>(text, pos);
}

qsizetype lineEnd(QByteArrayView text, qsizetype pos)
{
    for (;;) {
        const qsizetype lf = text.indexOf('\n', pos);
        if (lf < 0)
            return text.size();
        // A line feed after a carriage return is passed over and the search goes on behind it. For
        // "a\r\nb\n" from 0, the line feed at 2 is skipped and 4 is returned.
        if (lf == 0 || text[lf - 1] != '\r')
            return lf;
        pos = lf + 1;
    }
}

namespace {

// `at` and `before` return the byte length of a blank at a position, or 0 to stop, so a wide space
// is removed whole. Text made only of blanks is used up by the first loop and gives an empty view.
template <typename At, typename Before>
QByteArrayView trimmedWith(QByteArrayView text, At at, Before before)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        const qsizetype n = at(text, start);
        if (n == 0)
            break;
        start += n;
    }
    while (end > start) {
        const qsizetype n = before(text, end);
        if (n == 0)
            break;
        end -= n;
    }
    return text.sliced(start, end - start);
}

} // namespace

QByteArrayView trimmedSpaces(QByteArrayView text)
{
    return trimmedWith(text, spaceAt, spaceBefore);
}

QByteArrayView trimmedWhiteSpace(QByteArrayView text)
{
    return trimmedWith(text, whiteSpaceAt, whiteSpaceBefore);
}

// Each end is stripped on its own, so quotes need not be paired, and quotes inside the text stay.
QByteArrayView withoutQuotes(QByteArrayView text)
{
    while (text.startsWith('"'))
        text = text.sliced(1);
    while (text.endsWith('"'))
        text.chop(1);
    return text;
}

QByteArrayView withoutSemicolon(QByteArrayView text)
{
    return text.endsWith(';') ? text.chopped(1) : text;
}

// The order matters: the semicolon stands outside the quotes and would hide the closing one. `
// "1.2";` becomes `"1.2";`, then `"1.2"`, then `1.2`. Blanks inside the quotes are kept.
QByteArrayView settingValue(QByteArrayView afterEquals)
{
    return withoutQuotes(withoutSemicolon(trimmedSpaces(afterEquals)));
}

} // namespace tsn::PbxprojText
