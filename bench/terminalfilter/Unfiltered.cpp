// The terminal emulator as it would be without its input filter, for measuring what the
// filter costs: the emulator's own source, compiled into a namespace of its own with a
// filter that hands every byte straight to libvterm. Only benign output may reach it.
#include "bench/terminalfilter/Feed.h"

// What the emulator's sources include, ahead of the renamed namespace.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <vterm.h>

#define tsn tsnUnfiltered
#include "app/platform/TerminalEmulator.cpp"
#undef tsn

void tsnUnfiltered::TerminalInputFilter::write(const char *bytes, size_t length, int, Sink &sink)
{
    sink.write(bytes, length);
}

namespace tsn::bench {

double unfilteredWriteMilliseconds(const QByteArray &output, int rows, int columns, qsizetype chunk)
{
    return writeMilliseconds<tsnUnfiltered::TerminalEmulator>(output, rows, columns, chunk);
}

} // namespace tsn::bench
