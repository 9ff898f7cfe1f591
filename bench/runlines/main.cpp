// 200,000 lines of lane output through what a run in the application pays for them: the
// child-process runner, the output parser, the run model's change signal and the log
// sheet appending the new lines. The child is cat(1) writing a prepared file into the
// runner's pipe (started as the run's "fastlane", a link to cat found first on PATH), so
// the same run gives both figures: our CPU time (reading, splitting, decoding, parsing,
// showing) and cat's (starting, reading the file, writing the pipe). The last line is
// "ratio: <median of ours / cat over the samples>".
//
// CPU time, not wall-clock time: on a machine busy with other work the run waits for a
// core but does no more work. Both processes run on one processor. Left to the
// scheduler, the two sometimes share one and sometimes run side by side, and the bytes
// then cross between the processors' caches: that changed our figure by a third from
// sample to sample and moved the median from run to run. On one processor each sample's
// two figures are also taken under the very same load. The median of the samples' ratios
// over 61 samples then moves by a few per cent between runs. One sample that starts the
// sheet and its fonts comes first and is left out. More lines do not steady the ratio
// towards the same figure: cat's start weighs less and less, and the ratio grows
// towards what one line costs us against what it costs cat (--lines shows it).
//
// Options: --samples <n> (default 61), --lines <n> (default 200000).
#include "bench/common/BenchFigures.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunLogView.h"
#include "core/UserDefaults.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

#ifdef __linux__
#include <sched.h>
#endif
#include <sys/resource.h>

using namespace tsn;

namespace {

double cpuMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Keeps the calling thread, and the children it starts, to the processor it runs on now:
// one the scheduler found free.
void stayOnThisProcessor()
{
#ifdef __linux__
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(cpu, &only);
    sched_setaffinity(0, sizeof only, &only);
#endif
}

// What a long lane prints: fastlane's own lines, xcodebuild steps, markers, test output.
QByteArray laneOutput(int lineCount)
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream console(stdout);
    const int samples = std::max(1, bench::intOption(app.arguments(), QStringLiteral("--samples"), 61));
    const int lineCount = std::max(10, bench::intOption(app.arguments(), QStringLiteral("--lines"), 200000));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lane-output.txt"));
    {
        QFile output(file);
        if (!output.open(QIODevice::WriteOnly) || output.write(laneOutput(lineCount)) < 0) {
            console << "cannot write " << file << Qt::endl;
            return 1;
        }
    }
    if (!QFile::link(QStringLiteral("/bin/cat"), dir.filePath(QStringLiteral("fastlane")))) {
        console << "cannot link cat into " << dir.path() << Qt::endl;
        return 1;
    }
    const QMap<QString, QString> environment{
        {QStringLiteral("PATH"), dir.path() + QStringLiteral(":/usr/bin:/bin")}};

    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    RunCenter center(*defaults);
    QMainWindow window;
    window.resize(900, 600);
    window.show();

    stayOnThisProcessor();
    QList<double> oursTimes, catTimes, ratios;
    qint64 buildSteps = 0;
    for (int sample = -1; sample < samples; ++sample) { // sample -1 warms up
        const std::unique_ptr<LaneRunModel> run =
            LaneRunModel::fastlane(QStringLiteral("Benchmark"), {file}, dir.path(), environment);
        auto *sheet = new RunLogView(center, *run, &window);
        sheet->open();
        QEventLoop loop;
        QObject::connect(run.get(), &LaneRunModel::runningChanged, &loop, [&] {
            if (!run->isRunning())
                loop.quit();
        });
        const double selfBefore = cpuMilliseconds(RUSAGE_SELF);
        const double childrenBefore = cpuMilliseconds(RUSAGE_CHILDREN);
        run->start();
        loop.exec();
        app.processEvents(); // the sheet's last repaint
        const double ours = cpuMilliseconds(RUSAGE_SELF) - selfBefore;
        const double cat = cpuMilliseconds(RUSAGE_CHILDREN) - childrenBefore;
        const LaneRunProgress &progress = run->progress();
        if (progress.exitCode != 0 || progress.recentLines.value(progress.recentLines.size() - 1)
                                         != QStringLiteral("SHOT-DONE de-DE")) {
            console << "unexpected end: exit " << progress.exitCode.value_or(-1) << Qt::endl;
            return 1;
        }
        buildSteps = progress.buildSteps;
        delete sheet;
        if (sample < 0)
            continue;
        oursTimes.append(ours);
        catTimes.append(cat);
        ratios.append(cat > 0 ? ours / cat : 0);
    }

    const auto figures = [](QList<double> values, int decimals) -> QString {
        std::sort(values.begin(), values.end());
        return QString::number(values.first(), 'f', decimals) + u'/'
            + QString::number(bench::median(values), 'f', decimals) + u'/'
            + QString::number(values.last(), 'f', decimals);
    };
    console << "lines: " << lineCount << " per sample (" << buildSteps << " build steps), "
            << samples << " samples after one to warm up, min/median/max:" << Qt::endl;
    console << "runner + parser + model + log sheet CPU: " << figures(oursTimes, 1) << " ms" << Qt::endl;
    console << "cat CPU: " << figures(catTimes, 1) << " ms" << Qt::endl;
    console << "ratios of the samples: " << figures(ratios, 2) << ", of the medians: "
            << QString::number(bench::median(oursTimes) / bench::median(catTimes), 'f', 2) << Qt::endl;
    console << "ratio: " << QString::number(bench::median(ratios), 'f', 2) << Qt::endl;
    return 0;
}
