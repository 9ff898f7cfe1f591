#pragma once
#include "bench/common/BenchFigures.h"

#include <QByteArray>
#include <algorithm>

namespace tsn::bench {

// The CPU time `Emulator` (TerminalEmulator or its unfiltered twin) takes to write
// `output` in chunks of `chunk` bytes onto a fresh screen of `rows` × `columns`, with the
// damage taken after every chunk as the view does.
template <typename Emulator>
double writeMilliseconds(const QByteArray &output, int rows, int columns, qsizetype chunk)
{
    Emulator emulator(rows, columns);
    qsizetype damaged = 0;
    const double start = cpuMilliseconds();
    for (qsizetype at = 0; at < output.size(); at += chunk) {
        emulator.write(output.constData() + at, size_t(std::min(chunk, output.size() - at)));
        damaged += emulator.takeDamage().isEmpty() ? 0 : 1;
    }
    const double elapsed = cpuMilliseconds() - start;
    return damaged > 0 ? elapsed : -1;
}

} // namespace tsn::bench
