#pragma once
#include <QByteArray>

namespace tsn::bench {

// `totalBytes` of what an agent prints at work, turn after turn: tool calls with coloured
// markers, results, a diff with coloured backgrounds, German prose with umlauts, a
// spinner line redrawn in place and the input box redrawn with cursor moves.
QByteArray agentOutput(qsizetype totalBytes);

} // namespace tsn::bench
