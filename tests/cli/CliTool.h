#pragma once
// Starts the built `tessarin` for its tests.
#include "tests/cli/ImageBytes.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace tsn::test {

struct CliResult {
    QByteArray out;
    QByteArray err;
    int code = -1;
};

inline QString tessarinPath()
{
    return buildDir() + QStringLiteral("/libexec/tessarin");
}

inline CliResult runTessarin(const QStringList &args, const QString &workingDirectory = {},
                             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(tessarinPath(), args);
    CliResult result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.code = process.exitCode();
    return result;
}

inline QByteArray fixtureText(const QString &name)
{
    QFile file(testFixtures() + QStringLiteral("/cli/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tsn::test
