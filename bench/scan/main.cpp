// Scans a generated projects folder (300 projects made from the real project files, some
// padded to about 20 MB, each with 39 locales of screenshots) and compares the time with
// only reading every chosen project file into memory. The first scan of the process is
// timed on its own (it pays for the cold start); then warm rounds alternate. It also
// prints the peak memory of the scans. The last line is "ratio: <scan/read>".
//
// Options: --rounds <n> (default 7), --padded-every <n> (default 10; 0: no padding).

#include "bench/common/BenchFigures.h"
#include "bench/common/WorkspaceGenerator.h"
#include "core/ScreenshotLibrary.h"
#include "core/XcodeProjectScanner.h"
#include "core/support/Files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace tsn;

using tsn::bench::intOption;
using tsn::bench::median;
using tsn::bench::peakMemory;
using tsn::bench::resetPeakMemory;

namespace {

qint64 readAll(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += readFile(file).value_or(QByteArray()).size();
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int rounds = std::max(1, intOption(args, QStringLiteral("--rounds"), 7));
    bench::WorkspaceOptions options;
    options.paddedEvery = intOption(args, QStringLiteral("--padded-every"), options.paddedEvery);

    QTemporaryDir dir; // removed with everything in it when the program ends
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    QString error;
    const auto workspace = bench::generateWorkspace(dir.path(), QStringLiteral(TSN_SHARED_DIR "/fixtures"), options, &error);
    if (!workspace) {
        std::fprintf(stderr, "cannot generate the workspace: %s\n", qPrintable(error));
        return 1;
    }
    out << "workspace: " << workspace->projectFiles.size() << " projects, "
        << workspace->projectBytes / 1'000'000 << " MB of project files ("
        << (options.paddedEvery > 0 ? options.projects / options.paddedEvery : 0) << " padded to about "
        << options.paddedSize / 1'000'000 << " MB), " << options.locales << " locales x "
        << options.screenshotsPerLocale << " screenshots each" << Qt::endl;

    const bool peakReset = resetPeakMemory();
    const qint64 baseMemory = peakMemory();
    const XcodeProjectScanner scanner;
    QElapsedTimer firstTimer;
    firstTimer.start();
    const QList<XcodeProject> projects = scanner.scan(dir.path());
    const double firstScan = firstTimer.nsecsElapsed() / 1e6;
    if (projects.size() != workspace->projectFiles.size()
        || readAll(workspace->projectFiles) != workspace->projectBytes) {
        std::fprintf(stderr, "the scan found %lld projects\n", static_cast<long long>(projects.size()));
        return 1;
    }
    const auto countAll = [&projects] {
        for (const XcodeProject &p : projects)
            ScreenshotLibrary::counts(p.fastlaneDirectory.value_or(QString()), QStringLiteral("screenshots"));
    };

    QList<double> scanTimes, readTimes, countTimes;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        const qsizetype scanned = scanner.scan(dir.path()).size();
        scanTimes.append(timer.nsecsElapsed() / 1e6);
        timer.start();
        const qint64 read = readAll(workspace->projectFiles);
        readTimes.append(timer.nsecsElapsed() / 1e6);
        timer.start();
        countAll();
        countTimes.append(timer.nsecsElapsed() / 1e6);
        Q_UNUSED(scanned);
        Q_UNUSED(read);
    }
    const qint64 peak = peakMemory();
    const double scan = median(scanTimes);
    out << "first scan: " << QString::number(firstScan, 'f', 1) << " ms" << Qt::endl;
    const double read = median(readTimes);
    out << "scan: median " << QString::number(scan, 'f', 1) << " ms over " << rounds << " rounds" << Qt::endl;
    out << "read: median " << QString::number(read, 'f', 1) << " ms over " << rounds << " rounds" << Qt::endl;
    out << "counts: median " << QString::number(median(countTimes), 'f', 1)
        << " ms of the scan go to counting screenshots" << Qt::endl;
    out << "peak memory: " << QString::number(double(peak) / 1e6, 'f', 1) << " MB";
    if (peakReset)
        out << " (" << QString::number(double(peak - baseMemory) / 1e6, 'f', 1)
            << " MB above the generated workspace's)";
    else
        out << " (the whole process: the kernel allows no reset)";
    out << Qt::endl;
    out << "ratio: " << QString::number(scan / read, 'f', 2) << Qt::endl;
    return 0;
}
