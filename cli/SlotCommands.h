#pragma once
#include <QStringList>

// The read-only commands over the slot table: "specs" and "check".
namespace tsn::cli {

// Prints the accepted screenshot sizes with the storage rules; "--json" prints them as a
// JSON document. Always status 0.
int runSpecs(const QStringList &args);

// Names the slot a "--size <BxH>" falls in: status 0 with a slot, 1 (line on standard
// output) without one; a missing or malformed size fails with status 2.
int runCheck(const QStringList &args);

} // namespace tsn::cli
