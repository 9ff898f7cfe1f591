#include "app/platform/TerminalInputFilter.h"

#include <algorithm>

namespace tsn {

namespace {

// The settings whose status libvterm reports: graphic rendition, the scrolling margins,
// the cursor style and character protection.
bool isAnsweredByLibvterm(const std::string &request)
{
    return request == "m" || request == "r" || request == "s" || request == " q" || request == "\"q";
}

constexpr char32_t escapeCode = 0x1B;
constexpr char32_t replacement = 0xFFFD;
// Output is handed on in pieces of about this size, so that a repetition-heavy write
// does not pile up.
constexpr size_t flushSize = 64 * 1024;

bool isFinal(char32_t code) { return code >= 0x40 && code <= 0x7E; }

void appendNumber(std::string &out, int value)
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        out += digits[--count];
}

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// What a UTF-8 lead byte begins: the bytes still needed (0: no character begins so),
// the bits it carries and the range the next byte must lie in, which keeps out overlong
// forms, surrogates and values beyond U+10FFFF.
struct Lead {
    int needed = 0;
    char32_t value = 0;
    uint8_t lower = 0x80;
    uint8_t upper = 0xBF;
};

Lead leadOf(uint8_t byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {1, char32_t(byte & 0x1F)};
    if (byte >= 0xE0 && byte <= 0xEF)
        return {2, char32_t(byte & 0x0F), uint8_t(byte == 0xE0 ? 0xA0 : 0x80), uint8_t(byte == 0xED ? 0x9F : 0xBF)};
    if (byte >= 0xF0 && byte <= 0xF4)
        return {3, char32_t(byte & 0x07), uint8_t(byte == 0xF0 ? 0x90 : 0x80), uint8_t(byte == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

// The length of the whole, valid UTF-8 character at `at` that prints as it is (no C1
// control), with the character in `code`; else 0 (`code` as it was).
size_t printableCharacterLength(const uint8_t *at, const uint8_t *end, char32_t &code)
{
    Lead lead = leadOf(*at);
    const size_t length = size_t(lead.needed) + 1;
    if (lead.needed == 0 || size_t(end - at) < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if (at[i] < lead.lower || at[i] > lead.upper)
            return 0;
        lead.lower = 0x80;
        lead.upper = 0xBF;
        lead.value = (lead.value << 6) | (at[i] & 0x3F);
    }
    if (lead.value < 0xA0)
        return 0;
    code = lead.value;
    return length;
}

// The length of the control sequence at `at` when it may pass as it is: whole, well
// formed, with at most maxParameters parameters of at most four digits, and none that
// the filter treats itself (REP, modes, restoring the cursor); else 0.
size_t plainSequenceLength(const uint8_t *at, const uint8_t *end)
{
    if (end - at < 3 || at[1] != '[')
        return 0;
    const uint8_t *p = at + 2;
    if (*p >= '<' && *p <= '?')
        ++p;
    int parameters = 1;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= ';'; ++p) {
        if (*p <= '9' ? ++digits > 4 : (digits = 0, ++parameters > TerminalInputFilter::maxParameters))
            return 0;
    }
    int intermediates = 0;
    for (; p < end && *p >= 0x20 && *p <= 0x2F; ++p) {
        if (++intermediates > 2)
            return 0;
    }
    if (p == end || !isFinal(*p) || *p == 'b' || *p == 'h' || *p == 'l' || *p == 'u')
        return 0;
    return size_t(p + 1 - at);
}

} // namespace

void TerminalInputFilter::write(const char *bytes, size_t length, int columns, Sink &sink)
{
    m_sink = &sink;
    m_columns = std::max(columns, 1);
    const auto *at = reinterpret_cast<const uint8_t *>(bytes);
    const auto *end = at + length;
    // Text and the common control sequences take the short way: they pass as they are,
    // gathered into one span of the input.
    const uint8_t *span = at;
    while (at < end) {
        size_t plain = 0;
        if (m_state == State::Ground && m_needed == 0) {
            if (*at >= 0x20 && *at < 0x7F) {
                const auto *run = at;
                while (run < end && *run >= 0x20 && *run < 0x7F)
                    ++run;
                plain = size_t(run - at);
                m_last = run[-1];
            } else if (*at >= 0xC2) {
                plain = printableCharacterLength(at, end, m_last);
            } else if (*at == escapeCode) {
                plain = plainSequenceLength(at, end);
            }
        }
        if (plain > 0) {
            at += plain;
            continue;
        }
        m_output.append(reinterpret_cast<const char *>(span), size_t(at - span));
        decode(*at++);
        span = at;
        if (m_output.size() >= flushSize)
            flush();
    }
    if (m_output.empty()) {
        if (at > span)
            sink.write(reinterpret_cast<const char *>(span), size_t(at - span));
    } else {
        m_output.append(reinterpret_cast<const char *>(span), size_t(at - span));
        flush();
    }
    m_sink = nullptr;
}

void TerminalInputFilter::decode(uint8_t byte)
{
    if (m_needed > 0) {
        if (byte >= m_lower && byte <= m_upper) {
            m_code = (m_code << 6) | (byte & 0x3F);
            m_lower = 0x80;
            m_upper = 0xBF;
            if (--m_needed == 0)
                character(m_code);
            return;
        }
        // The character broke off: it becomes U+FFFD and the byte starts afresh.
        m_needed = 0;
        m_lower = 0x80;
        m_upper = 0xBF;
        character(replacement);
    }
    if (byte < 0x80) {
        character(byte);
        return;
    }
    const Lead lead = leadOf(byte);
    if (lead.needed == 0) {
        character(replacement); // a stray continuation byte, or a lead no character has
        return;
    }
    m_needed = lead.needed;
    m_code = lead.value;
    m_lower = lead.lower;
    m_upper = lead.upper;
}

void TerminalInputFilter::character(char32_t code)
{
    if (code >= 0x80 && code <= 0x9F) {
        // A C1 control is its escape form: ESC and the code less 0x40.
        character(escapeCode);
        character(code - 0x40);
        return;
    }
    if (code == escapeCode) {
        if (m_state == State::DcsString || m_state == State::IgnoredString)
            m_state = State::StringEscape; // a terminator when a backslash follows
        else
            beginSequence(State::Escape);
        return;
    }
    if (code == 0x18 || code == 0x1A) { // CAN and SUB cancel a sequence
        m_state = State::Ground;
        return;
    }
    switch (m_state) {
    case State::Ground: ground(code); break;
    case State::Escape:
    case State::EscapeIntermediate: escape(code); break;
    case State::SequenceEntry:
    case State::SequenceParameter:
    case State::SequenceIntermediate:
    case State::SequenceIgnore: sequence(code); break;
    case State::DcsString:
    case State::IgnoredString: string(code); break;
    case State::StringEscape: stringEscape(code); break;
    }
}

void TerminalInputFilter::ground(char32_t code)
{
    if (code < 0x20) {
        control(code);
    } else if (code != 0x7F) {
        appendUtf8(m_output, code);
        m_last = code;
    }
}

void TerminalInputFilter::control(char32_t code)
{
    // BEL, BS, HT, LF, VT, FF, CR, SO and SI; the other C0 controls do nothing on a screen.
    if (code >= 0x07 && code <= 0x0F)
        m_output += char(code);
}

void TerminalInputFilter::escape(char32_t code)
{
    if (code < 0x20) {
        control(code);
        return;
    }
    if (code <= 0x2F) {
        collect(char(code));
        m_state = State::EscapeIntermediate;
        return;
    }
    if (m_state == State::Escape) {
        if (code == '[') {
            beginSequence(State::SequenceEntry);
            return;
        }
        if (code == 'P') {
            beginSequence(State::SequenceEntry, true);
            return;
        }
        if (code == ']' || code == 'X' || code == '^' || code == '_') {
            // Operating-system commands (titles, colours, links, the clipboard) and SOS,
            // PM and APC strings: nothing the terminal shows.
            m_state = State::IgnoredString;
            m_keepRequest = false;
            m_bellEnds = code == ']';
            return;
        }
    }
    if (code <= 0x7E) {
        m_state = State::Ground;
        if (!m_malformed)
            dispatchEscape(char(code));
    } else if (code > 0x7F) {
        // An escape before a character means nothing; the character stands.
        m_state = State::Ground;
        ground(code);
    }
}

void TerminalInputFilter::sequence(char32_t code)
{
    if (code < 0x20) {
        control(code); // controls inside a sequence take effect at once
        return;
    }
    if (code == 0x7F)
        return;
    if (code > 0x7F) {
        m_state = State::SequenceIgnore;
        return;
    }
    const char byte = char(code);
    if (m_state == State::SequenceIgnore) {
        if (isFinal(code))
            m_state = m_dcs ? State::IgnoredString : State::Ground;
        return;
    }
    if (m_state == State::SequenceEntry && byte >= '<' && byte <= '?') {
        m_leader = byte;
        m_state = State::SequenceParameter;
    } else if (byte >= '0' && byte <= '?') {
        // Parameters after intermediates, or a leader after parameters: malformed.
        if (m_state == State::SequenceIntermediate || byte >= '<') {
            m_state = State::SequenceIgnore;
            return;
        }
        parameterByte(byte);
        m_state = State::SequenceParameter;
    } else if (byte <= '/') {
        collect(byte);
        m_state = State::SequenceIntermediate;
    } else if (m_dcs) {
        // Only a status request (DCS $ q … ST) is passed on.
        m_keepRequest = !m_malformed && !m_leader && m_parameterCount == 0 && m_intermediateCount == 1
            && m_intermediates[0] == '$' && byte == 'q';
        m_bellEnds = false;
        m_request.clear();
        m_state = m_keepRequest ? State::DcsString : State::IgnoredString;
    } else {
        m_state = State::Ground;
        if (!m_malformed)
            dispatchCsi(byte);
    }
}

void TerminalInputFilter::string(char32_t code)
{
    if (m_state == State::IgnoredString) {
        if (code == 0x07 && m_bellEnds)
            m_state = State::Ground;
        return;
    }
    if (code >= 0x20 && code <= 0x7E && m_request.size() < size_t(maxRequestLength)) {
        m_request += char(code);
    } else {
        m_state = State::IgnoredString;
        m_keepRequest = false;
    }
}

void TerminalInputFilter::stringEscape(char32_t code)
{
    if (code == '\\') {
        m_state = State::Ground;
        if (m_keepRequest && isAnsweredByLibvterm(m_request)) {
            m_output += "\x1bP$q";
            m_output += m_request;
            m_output += "\x1b\\";
        } else if (m_keepRequest) {
            // libvterm answers any other request through a broken format (it reads the
            // request's length as a string), so the filter gives the answer for a setting
            // it does not know, after whatever came before it.
            flush();
            static constexpr char invalid[] = "\x1bP0$r\x1b\\";
            m_sink->answer(invalid, sizeof invalid - 1);
        }
        m_keepRequest = false;
        return;
    }
    // Any other escape ends the string unfinished and starts a sequence of its own.
    m_keepRequest = false;
    beginSequence(State::Escape);
    escape(code);
}

void TerminalInputFilter::dispatchEscape(char final)
{
    if (m_intermediateCount == 0) {
        switch (final) {
        case '8': // restore the cursor
            m_output += "\x1b" "8";
            flush(); // the sink checks where it went
            break;
        case '7': // save the cursor
        case '=': // keypad modes
        case '>':
        case 'D': // index, next line, tab set, reverse index
        case 'E':
        case 'H':
        case 'M':
            m_output += '\x1b';
            m_output += final;
            break;
        case 'c':
            reset();
            break;
        default: break; // ST on its own, single shifts, 8-bit controls …
        }
        return;
    }
    const char intermediate = m_intermediates[0];
    const bool lineSize = intermediate == '#' && (final == '3' || final == '4' || final == '5' || final == '6'
                                                  || final == '8');
    const bool charset = (intermediate == '(' || intermediate == ')' || intermediate == '*' || intermediate == '+')
        && (final == '0' || final == 'A' || final == 'B');
    if (m_intermediateCount == 1 && (lineSize || charset)) {
        m_output += '\x1b';
        m_output += intermediate;
        m_output += final;
    }
}

void TerminalInputFilter::dispatchCsi(char final)
{
    const bool plain = m_intermediateCount == 0;
    if (plain && !m_leader && final == 'b') {
        const int count = m_parameterCount > 0 ? m_parameters[0].value : -1;
        repeat(count > 0 ? count : 1);
        return;
    }
    // A parameter with its sub-parameters is one group, never parted.
    const auto colonGroupEnd = [this](int at) {
        while (at < m_parameterCount && m_parameters[size_t(at)].separator == ':')
            ++at;
        return at;
    };
    if (plain && !m_leader && final == 'm') {
        // Colours as 38;5;n or 38;2;r;g;b (and 48, 58 alike) are groups too.
        writeSplitCsi(final, [&](int at) {
            const int value = m_parameters[size_t(at)].value;
            int end = at + 1;
            if ((value == 38 || value == 48 || value == 58) && end < m_parameterCount
                && m_parameters[size_t(end)].separator == ';') {
                const int kind = m_parameters[size_t(end)].value;
                end = std::min(m_parameterCount, at + (kind == 5 ? 3 : kind == 2 ? 5 : 2));
            }
            return colonGroupEnd(end);
        });
        return;
    }
    if (plain && (!m_leader || m_leader == '?') && (final == 'h' || final == 'l')) {
        writeSplitCsi(final, [&](int at) { return colonGroupEnd(at + 1); });
        // A mode may restore the cursor (1048, 1049): the sink checks where it went.
        if (m_leader)
            flush();
        return;
    }
    writeCsi(0, std::min(m_parameterCount, maxParameters), final);
    if (plain && !m_leader && final == 'u')
        flush(); // the cursor restored
}

template <typename GroupEnd>
void TerminalInputFilter::writeSplitCsi(char final, GroupEnd groupEnd)
{
    if (m_parameterCount <= maxParameters) {
        writeCsi(0, m_parameterCount, final);
        return;
    }
    int start = 0;
    int at = 0;
    while (at < m_parameterCount) {
        const int end = groupEnd(at);
        if (end - at > maxParameters) {
            if (at > start)
                writeCsi(start, at, final);
            start = at = end;
            continue;
        }
        if (end - start > maxParameters) {
            writeCsi(start, at, final);
            start = at;
        }
        at = end;
    }
    if (at > start)
        writeCsi(start, at, final);
}

void TerminalInputFilter::writeCsi(int first, int last, char final)
{
    m_output += "\x1b[";
    if (m_leader)
        m_output += m_leader;
    for (int i = first; i < last; ++i) {
        const Parameter &parameter = m_parameters[size_t(i)];
        if (i > first)
            m_output += parameter.separator;
        if (parameter.value >= 0)
            appendNumber(m_output, parameter.value);
    }
    m_output.append(m_intermediates, size_t(m_intermediateCount));
    m_output += final;
}

void TerminalInputFilter::repeat(int count)
{
    if (m_last == 0)
        return; // nothing printed yet: nothing to repeat
    std::string character;
    appendUtf8(character, m_last);
    for (int i = std::min(count, m_columns); i > 0; --i)
        m_output += character;
}

void TerminalInputFilter::reset()
{
    flush();
    m_sink->reset();
    m_last = 0;
}

void TerminalInputFilter::beginSequence(State state, bool dcs)
{
    m_state = state;
    m_dcs = dcs;
    m_parameterCount = 0;
    m_leader = 0;
    m_intermediateCount = 0;
    m_malformed = false;
}

void TerminalInputFilter::parameterByte(char byte)
{
    if (m_parameterCount == 0)
        m_parameters[0] = Parameter{};
    m_parameterCount = std::max(m_parameterCount, 1);
    if (byte == ';' || byte == ':') {
        if (m_parameterCount == parameterCapacity) {
            m_malformed = true; // more than any sequence needs
            return;
        }
        m_parameters[size_t(m_parameterCount++)] = Parameter{-1, byte};
        return;
    }
    Parameter &parameter = m_parameters[size_t(m_parameterCount - 1)];
    parameter.value = std::min(maxParameterValue, std::max(parameter.value, 0) * 10 + (byte - '0'));
}

void TerminalInputFilter::collect(char byte)
{
    if (m_intermediateCount < int(sizeof m_intermediates))
        m_intermediates[m_intermediateCount++] = byte;
    else
        m_malformed = true;
}

void TerminalInputFilter::flush()
{
    if (m_output.empty())
        return;
    m_sink->write(m_output.data(), m_output.size());
    m_output.clear();
}

} // namespace tsn
