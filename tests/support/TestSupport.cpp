#include "tests/support/TestSupport.h"

#include <QDir>

namespace tsn::test {

QString sharedDir() { return QDir::cleanPath(QStringLiteral(TSN_SHARED_DIR)); }
QString sharedFixtures() { return sharedDir() + QStringLiteral("/fixtures"); }
QString testFixtures() { return QStringLiteral(TSN_SOURCE_DIR "/tests/fixtures"); }
QString stubsDir() { return QStringLiteral(TSN_SOURCE_DIR "/tests/stubs"); }
QString buildDir() { return QStringLiteral(TSN_BINARY_DIR); }
QString enospcShim() { return buildDir() + QStringLiteral("/tests/support/libtsn-enospc.so"); }

void prependToPath(const QString &dir)
{
    const QByteArray old = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir) + (old.isEmpty() ? QByteArray() : ":" + old));
}

} // namespace tsn::test
