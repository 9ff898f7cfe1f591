// Compiled only by the symbol probes (tests/app/kit/CMakeLists.txt).
#include "app/kit/Symbols.h"

QIcon probeIcon() { return tsn::Symbols::icon(TSN_PROBE_SYMBOL, Qt::black, 16); }
