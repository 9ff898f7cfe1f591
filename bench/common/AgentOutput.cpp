/*
 * Builds a repeatable terminal stream by appending numbered turns until the wanted size is
 * reached, then cutting off the surplus. A turn's bytes depend on its number alone, so the same
 * size gives the same stream, and a shorter stream is a prefix of a longer one. The in-place
 * redraws rely on the exact line endings written before them.
 */
#include "bench/common/AgentOutput.h"

#include <QStringBuilder>

namespace tsn::bench {

namespace {

// One turn of an agent at work: tool calls with coloured markers, results, a diff with
// coloured backgrounds, German prose with umlauts, a spinner line redrawn in place and
// the input box redrawn with cursor moves.
QByteArray agentTurn(int turn)
{
    const QByteArray n = QByteArray::number(turn);
    QByteArray out;
    out += "\x1b[38;2;215;119;87m\xe2\x8f\xba\x1b[0m \x1b[1mRead\x1b[0m(app/platform/TerminalView" + n + ".cpp)\r\n";
    out += "  \xe2\x8e\xbf  Read \x1b[1m412\x1b[0m lines (ctrl+r to expand)\r\n\r\n";
    // The literals break off after some umlauts because a hex escape swallows the hex digits that
    // follow: unbroken, \xbc and the letters "fe" would be read as one number.
    out += "\x1b[38;5;246m\xe2\x8f\xba\x1b[0m Ich pr\xc3\xbc" "fe jetzt die Gr\xc3\xb6\xc3\x9f" "e der Fenster und "
           "\xc3\xa4ndere die Schrift f\xc3\xbcr Schritt " + n + ".\r\n";
    for (int i = 0; i < 6; ++i) {
        const QByteArray line = QByteArray::number(turn * 10 + i);
        out += "\x1b[38;5;242m" + line.rightJustified(5, ' ') + "\x1b[0m ";
        if (i % 3 == 0)
            out += "\x1b[48;2;2;40;0m\x1b[38;2;80;200;120m"
                   "+    const int width = metrics.horizontalAdvance(text);\x1b[0m\r\n";
        else if (i % 3 == 1)
            out += "\x1b[48;2;61;1;0m\x1b[38;2;220;90;90m-    int width = text.size() * cellWidth;\x1b[0m\r\n";
        else
            out += "     return QSize(width, height); // \xe2\x94\x82 unver\xc3\xa4ndert\r\n";
    }
    for (int s = 0; s < 8; ++s) {
        static const char *const spinner[] = {"\xc2\xb7", "\xe2\x9c\xa2", "\xe2\x9c\xb3", "\xe2\x9c\xb6",
                                              "\xe2\x9c\xbb", "\xe2\x9c\xbd", "\xe2\x9c\xbb", "\xe2\x9c\xb6"};
        out += "\r\x1b[2K\x1b[38;5;208m" + QByteArray(spinner[s])
            + "\x1b[0m \x1b[3m\xc3\x9c" "berlege\xe2\x80\xa6\x1b[0m (" + QByteArray::number(s) + "s \xc2\xb7 \xe2\x86\x91 " + n
            + " tokens \xc2\xb7 \x1b[1mesc\x1b[0m to interrupt)";
    }
    out += "\r\x1b[2K\r\n";
    // The input box, drawn and then redrawn in place three rows up.
    const QByteArray rule = "\xe2\x94\x80";
    QByteArray top = "\x1b[38;5;244m\xe2\x95\xad";
    QByteArray bottom = "\xe2\x95\xb0";
    for (int i = 0; i < 78; ++i) {
        top += rule;
        bottom += rule;
    }
    // The box is three rows, each ended by a line feed, so the second pass has to move up exactly
    // three rows to land on its top edge.
    for (int redraw = 0; redraw < 2; ++redraw) {
        if (redraw)
            out += "\x1b[3A\r";
        out += top + "\xe2\x95\xae\x1b[0m\r\n";
        out += "\x1b[38;5;244m\xe2\x94\x82\x1b[0m > \x1b[7m \x1b[0m\x1b[76C\x1b[38;5;244m\xe2\x94\x82\x1b[0m\r\n";
        out += "\x1b[38;5;244m" + bottom + "\xe2\x95\xaf\x1b[0m\r\n";
    }
    out += "  \x1b[38;5;246m? f\xc3\xbcr Tastenk\xc3\xbcrzel\x1b[0m\x1b[K\r\n";
    // Counts down from 99 at turn 0 to 0 at turn 99, then starts again at 99.
    out += "  \x1b[2m" + QByteArray::number(99 - turn % 100) + "% context left\x1b[0m\r\n";
    return out;
}

} // namespace

QByteArray agentOutput(qsizetype totalBytes)
{
    QByteArray out;
    out.reserve(totalBytes + 8192);
    for (int turn = 0; out.size() < totalBytes; ++turn)
        out += agentTurn(turn);
    // The cut falls at a byte count, so the stream may end inside an escape sequence or a
    // multi-byte character.
    out.truncate(totalBytes);
    return out;
}

} // namespace tsn::bench
