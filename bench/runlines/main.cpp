// 200,000 lines of lane output through the child-process runner and the output parser.
// The child is cat(1) writing a prepared file into the runner's pipe, so the same run
// gives both figures: our CPU time (reading, splitting, decoding, parsing) and cat's
// (reading the file, writing the pipe).
#include "app/runs/ChildProcess.h"
#include "app/runs/LaneOutputParser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

using namespace tsn;

namespace {

constexpr int lineCount = 200000;

double cpuMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// What a long lane prints: fastlane's own lines, xcodebuild steps, markers, test output.
QByteArray laneOutput()
{
    QByteArray out;
    out.reserve(lineCount * 110);
    for (int i = 0; i < lineCount; ++i) {
        switch (i % 10) {
        case 0:
            out += "[14:02:12]: --- Step: build_app ---\n";
            break;
        case 1:
        case 2:
        case 3:
            out += "CompileC /Users/dev/Library/Developer/Xcode/DerivedData/Demo/Build/Intermediates.noindex/Demo.build/"
                   "Objects-normal/arm64/File" + QByteArray::number(i) + ".o /Users/dev/Demo/File.m normal arm64\n";
            break;
        case 4:
            out += "[14:02:15]: \xE2\x96\xB8 Compiling ContentView" + QByteArray::number(i) + ".swift\n";
            break;
        case 5:
            out += "TSN_PROGRESS " + QByteArray::number(i % 1000) + "/1000\n";
            break;
        case 6:
            out += "SHOT-START de-DE\n";
            break;
        case 7:
            out += "Test Case '-[DemoUITests.ScreenshotTests testShot" + QByteArray::number(i) + "]' passed (2.345 seconds).\n";
            break;
        case 8:
            out += "    export PATH=/Applications/Xcode.app/Contents/Developer/usr/bin:/usr/bin:/bin\r\n";
            break;
        default:
            out += "SHOT-DONE de-DE\n";
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream console(stdout);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lane-output.txt"));
    {
        QFile output(file);
        if (!output.open(QIODevice::WriteOnly) || output.write(laneOutput()) < 0) {
            console << "cannot write " << file << Qt::endl;
            return 1;
        }
    }

    LaneRunProgress progress;
    qint64 lines = 0;
    int exitCode = -1;
    const double selfBefore = cpuMilliseconds(RUSAGE_SELF);
    const double childrenBefore = cpuMilliseconds(RUSAGE_CHILDREN);

    ChildProcess child({QStringLiteral("/bin/cat"), {file}, dir.path(), {}, QStringLiteral("Konnte cat nicht starten")});
    QEventLoop loop;
    QObject::connect(&child, &ChildProcess::linesReceived, [&](const QStringList &batch) {
        lines += batch.size();
        for (const QString &line : batch)
            LaneOutputParser::ingest(line, progress);
    });
    QObject::connect(&child, &ChildProcess::finished, [&](int code) {
        exitCode = code;
        loop.quit();
    });
    child.start();
    loop.exec();

    const double ours = cpuMilliseconds(RUSAGE_SELF) - selfBefore;
    const double cat = cpuMilliseconds(RUSAGE_CHILDREN) - childrenBefore;
    if (exitCode != 0 || lines != lineCount) {
        console << "unexpected end: exit " << exitCode << ", " << lines << " lines" << Qt::endl;
        return 1;
    }
    console << "lines: " << lines << " (" << progress.buildSteps << " build steps)" << Qt::endl;
    console << "runner + parser CPU: " << QString::number(ours, 'f', 1) << " ms" << Qt::endl;
    console << "cat CPU: " << QString::number(cat, 'f', 1) << " ms" << Qt::endl;
    console << "ratio: " << QString::number(cat > 0 ? ours / cat : 0, 'f', 1) << Qt::endl;
    return 0;
}
