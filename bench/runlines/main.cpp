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
// sample to sample. On one processor each sample's two figures are also taken under the
// very same load.
//
// Which processor matters as well: on a virtual machine some of them run our kind of
// work far slower than cat's for a while (bench/common/FullSpeed.h). Each sample runs
// on the next processor, in turn, where the speed probe runs at full speed, and counts
// only when the probe after it still does; else it is set aside and another is taken.
// Taking the samples in turn also evens out what the processors at full speed still
// differ by, a few per cent. The ratio is the median of the samples' own ratios.
//
// What the processors at full speed give still drifts over minutes to hours (the
// machine's other work on the same cores): our figure follows it, cat's much less. A run
// of 121 samples took 5 s and caught one moment of that drift, so two `make bench` runs
// in a row differed by up to 12 %. 601 samples spread over 25 s: six runs in a row gave
// 2.32 to 2.37, and two `make bench` runs in a row 2.37 and 2.55. One sample that starts
// the sheet and its fonts comes first and is left out.
//
// More lines do not steady the ratio towards the same figure: cat's start weighs less
// and less, and the ratio grows towards what one line costs us against what it costs
// cat (--lines shows it).
//
// Options: --samples <n> (default 601), --lines <n> (default 200000).
#include "bench/common/BenchFigures.h"
#include "bench/common/FullSpeed.h"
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

#include <sys/resource.h>

using namespace tsn;
using namespace tsn::bench;

namespace {

// At most this many samples are tried for each one that is to count.
constexpr int maxAttemptsPerSample = 10;

double cpuMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream console(stdout);
    const int samples = std::max(1, intOption(app.arguments(), QStringLiteral("--samples"), 601));
    const int lineCount = std::max(10, intOption(app.arguments(), QStringLiteral("--lines"), 200000));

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

    struct Sample {
        double ours;
        double cat;
        double probe; // the speed probe before and after the sample, the slower of the two
    };
    QList<Sample> taken;
    const SpeedProbe probe(laneOutput(20000));
    Processors processors;
    double fastestProbe = processors.moveToFastest(probe);
    const auto atFullSpeed = [&](const Sample &s) { return s.probe <= fastestProbe * fullSpeedTolerance; };
    qint64 buildSteps = 0;
    for (int attempt = -1; attempt < samples * maxAttemptsPerSample; ++attempt) { // -1 warms up
        const double probeBefore = processors.moveToNext(probe, fastestProbe * fullSpeedTolerance);
        fastestProbe = std::min(fastestProbe, probeBefore);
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
        const double probeAfter = probe.milliseconds();
        const LaneRunProgress &progress = run->progress();
        if (progress.exitCode != 0 || progress.recentLines.value(progress.recentLines.size() - 1)
                                         != QStringLiteral("SHOT-DONE de-DE")) {
            console << "unexpected end: exit " << progress.exitCode.value_or(-1) << Qt::endl;
            return 1;
        }
        buildSteps = progress.buildSteps;
        delete sheet;
        if (attempt < 0)
            continue;
        taken.append({ours, cat, std::max(probeBefore, probeAfter)});
        if (std::count_if(taken.begin(), taken.end(), atFullSpeed) >= samples)
            break;
    }

    QList<double> oursTimes, catTimes, ratios, probeTimes;
    for (const Sample &s : std::as_const(taken)) {
        probeTimes.append(s.probe);
        if (!atFullSpeed(s))
            continue;
        oursTimes.append(s.ours);
        catTimes.append(s.cat);
        ratios.append(s.cat > 0 ? s.ours / s.cat : 0);
    }
    const auto figures = [](QList<double> values, int decimals) -> QString {
        std::sort(values.begin(), values.end());
        return QString::number(values.first(), 'f', decimals) + u'/'
            + QString::number(median(values), 'f', decimals) + u'/'
            + QString::number(values.last(), 'f', decimals);
    };
    console << "lines: " << lineCount << " per sample (" << buildSteps << " build steps), "
            << ratios.size() << " samples after one to warm up, min/median/max:" << Qt::endl;
    console << "speed probe: " << figures(probeTimes, 2) << " ms; " << taken.size() - ratios.size() << " of "
            << taken.size() << " samples set aside, taken while it ran over "
            << qRound(fullSpeedTolerance * 100) << " % of its best; taken in turn on "
            << processors.used() << " processors" << Qt::endl;
    console << "runner + parser + model + log sheet CPU: " << figures(oursTimes, 1) << " ms" << Qt::endl;
    console << "cat CPU: " << figures(catTimes, 1) << " ms" << Qt::endl;
    console << "ratios of the samples: " << figures(ratios, 2) << ", of the medians: "
            << QString::number(median(oursTimes) / median(catTimes), 'f', 2) << Qt::endl;
    console << "ratio: " << QString::number(median(ratios), 'f', 2) << Qt::endl;
    return 0;
}
