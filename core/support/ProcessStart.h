#pragma once
#include <QString>
#include <optional>

// When a process of this machine started, as a text no other process of the machine
// has: so that a process id written down earlier can be told from the same id taken
// over by another process since. Reads only what the system keeps of the process.
namespace tsn::ProcessStart {

// The start of the living process `pid`. Linux: the boot's id and the start in clock
// ticks since boot ("<boot id>/<ticks>"); macOS: the start time to the microsecond
// ("<seconds>.<microseconds>"). Nothing when no such process lives (one that has ended
// but is not reaped yet counts as gone) or the system does not tell. Thread-safe.
std::optional<QString> of(qint64 pid);

} // namespace tsn::ProcessStart
