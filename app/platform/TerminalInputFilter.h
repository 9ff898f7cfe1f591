#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tsn {

// Stands between a program's output and libvterm, which takes any bytes a program writes
// but crashes, writes out of bounds or loops for ever on some of them (a UTF-8 character
// broken by a control, C1 characters, more than 16 parameters, a repetition before any
// character or of a wide one). Whatever comes in, only this reaches the sink:
// - whole, valid UTF-8 characters: each broken, overlong, surrogate or stray byte
//   sequence becomes U+FFFD; a character cut off at the end of a write waits for the rest;
// - the C0 controls a terminal acts on (BEL, BS, HT, LF, VT, FF, CR, SO, SI); C1 controls
//   written as UTF-8 count as their two-byte escape forms, and DEL and the other C0
//   controls are dropped;
// - the escape sequences of cursor saving, keypad modes, index, tab set, line sizes,
//   screen alignment and character sets; other escape sequences are dropped;
// - control sequences (CSI) with at most maxParameters parameters, each at most
//   maxParameterValue: SGR and mode settings with more are split, others are cut;
//   malformed ones are dropped;
// - status requests (DECRQSS) for the settings libvterm reports; the filter itself
//   answers one for another setting as invalid. Every other device control string (and a
//   request longer than maxRequestLength), operating-system command and SOS/PM/APC string
//   is dropped whole, however long.
// The filter repeats a character itself (REP: at most one row's worth) and hands a full
// reset (RIS) to the sink; libvterm sees neither. The work per input byte is bounded.
class TerminalInputFilter {
public:
    // Receives the filtered output in order.
    class Sink {
    public:
        virtual ~Sink() = default;
        // Output for libvterm; never ends inside a character or a sequence. A sequence
        // that may restore the cursor to a saved place ends a write, so that the sink can
        // see where the cursor went before anything is written there.
        virtual void write(const char *bytes, size_t length) = 0;
        // The program asked for a full reset (RIS).
        virtual void reset() = 0;
        // An answer for the program, in order with what libvterm answers to the output
        // written before it.
        virtual void answer(const char *bytes, size_t length) = 0;
    };

    // libvterm 0.1.4 writes past its argument array beyond 16 (sub-parameters count).
    static constexpr int maxParameters = 16;
    // Larger than any screen, mode number or colour; larger values count as this.
    static constexpr int maxParameterValue = 9999;
    // The longest status request passed on (the answer of a longer one would be nonsense).
    static constexpr int maxRequestLength = 32;

    // Filters `length` bytes of program output into `sink`. A repetition (REP) writes the
    // last character at most `columns` times.
    void write(const char *bytes, size_t length, int columns, Sink &sink);

private:
    enum class State {
        Ground,
        Escape,
        EscapeIntermediate,
        // The head of a control sequence or of a device control string (m_dcs).
        SequenceEntry,
        SequenceParameter,
        SequenceIntermediate,
        SequenceIgnore,
        DcsString,     // a status request
        IgnoredString, // OSC, SOS, PM, APC and unwanted DCS: everything up to the terminator
        StringEscape,  // an escape inside a string: a terminator when a backslash follows
    };

    // Parameters of the sequence being read. A separator before a parameter is ';' or,
    // for a sub-parameter, ':'; a value of -1 is a parameter left out.
    static constexpr int parameterCapacity = 64;
    struct Parameter {
        int value = -1;
        char separator = ';';
    };

    void decode(uint8_t byte);
    void character(char32_t code);
    void ground(char32_t code);
    void control(char32_t code);
    void escape(char32_t code);
    void sequence(char32_t code);
    void string(char32_t code);
    void stringEscape(char32_t code);
    void dispatchEscape(char final);
    void dispatchCsi(char final);
    void repeat(int count);
    void reset();
    void beginSequence(State state, bool dcs = false);
    void parameterByte(char byte);
    void collect(char byte);
    // Writes the control sequence with parameters [first, last) of m_parameters.
    void writeCsi(int first, int last, char final);
    // Writes the sequence with all its parameters, in as many sequences as it takes to
    // pass at most maxParameters in each, parted only where groupEnd(first parameter of a
    // group) says a group ends; a group longer than that is dropped.
    template <typename GroupEnd>
    void writeSplitCsi(char final, GroupEnd groupEnd);
    void flush();

    State m_state = State::Ground;
    // The UTF-8 decoder: the character so far, the bytes still needed and the range the
    // next byte must lie in.
    char32_t m_code = 0;
    int m_needed = 0;
    uint8_t m_lower = 0x80;
    uint8_t m_upper = 0xBF;
    // The sequence being read.
    std::array<Parameter, parameterCapacity> m_parameters;
    int m_parameterCount = 0;
    char m_leader = 0;           // '<', '=', '>' or '?' before the parameters
    char m_intermediates[2] = {};
    int m_intermediateCount = 0;
    bool m_malformed = false;    // dispatched as nothing
    bool m_dcs = false;          // the head read is a device control string's
    bool m_keepRequest = false;  // the string read is a status request to pass on
    bool m_bellEnds = false;     // the string read is an operating-system command
    std::string m_request;
    char32_t m_last = 0;         // the last character printed, for REP; 0: none yet

    std::string m_output;
    Sink *m_sink = nullptr;
    int m_columns = 1;
};

} // namespace tsn
