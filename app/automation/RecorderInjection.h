#pragma once
#include <QString>
#include <QtGlobal>

namespace tsn {

// Asks the simulator launch script for a launch with the tap recorder library inserted:
// where its sources and object file lie, the library to build and insert, the port of
// the application's listener that the library reports to, and the compiler target.
struct RecorderInjection {
    QString sourceDirectory;
    QString libraryPath;
    quint16 port = 0;
    QString target;

    bool operator==(const RecorderInjection &) const = default;
};

} // namespace tsn
