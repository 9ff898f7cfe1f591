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
// Which processor matters as well. A virtual machine's processors are threads of its
// host, and at any moment some of them share a physical core with the host's other
// work. There, work like ours (scanning and comparing bytes in user space) takes up to
// 1.8 times as long, while cat's (the kernel copying pages) takes 1.3 times as long:
// the ratio itself rises by a fifth, for seconds or minutes, whatever the number of
// samples. So a speed probe (a piece of our own parsing, in memory) is timed on the
// processors the benchmark may use. Each sample runs on the next processor, in turn,
// where the probe runs within a quarter of its best of the whole run, and the probe
// runs again after the sample; a sample counts only when both probes stayed within
// that quarter, else it is set aside and another is taken. Taking the samples in turn
// also evens out what the processors at full speed still differ by, a few per cent.
// Whether a sample counts depends on the probe alone, against its own best in this
// run, never on the sample's figures: slower code of ours cannot set itself aside.
// The ratio is the median of the samples' own ratios; over 121 samples it moved by
// 2 % (one standard deviation) from run to run, and at most 9 % in 34 runs in a row.
// One sample that starts the sheet and its fonts comes first and is left out.
//
// More lines do not steady the ratio towards the same figure: cat's start weighs less
// and less, and the ratio grows towards what one line costs us against what it costs
// cat (--lines shows it).
//
// Options: --samples <n> (default 121), --lines <n> (default 200000).
#include "bench/common/BenchFigures.h"
#include "app/runs/LaneOutputParser.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunLogView.h"
#include "core/UserDefaults.h"
#include "core/support/LineBuffer.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <limits>

#ifdef __linux__
#include <sched.h>
#endif
#include <sys/resource.h>

using namespace tsn;

namespace {

// A sample counts when the speed probe before and after it ran within this factor of its
// best in the run; the others are set aside, and more are taken, up to this many per
// sample counted.
constexpr double fullSpeedTolerance = 1.25;
constexpr int maxAttemptsPerSample = 10;

double cpuMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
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

// The part of our work that runs in user space alone, without the pipe, the window or
// cat: lines parsed into a fresh progress. Its CPU time tells how fast the core runs
// such work at the moment (see the top of this file).
class SpeedProbe {
public:
    explicit SpeedProbe(const QByteArray &bytes) : m_lines(LineBuffer().split(bytes)) {}

    double milliseconds() const
    {
        timespec before{}, after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        for (int round = 0; round < 3; ++round) {
            LaneRunProgress progress;
            LaneOutputParser::ingest(m_lines, progress);
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        return double(after.tv_sec - before.tv_sec) * 1000.0 + double(after.tv_nsec - before.tv_nsec) / 1e6;
    }

private:
    LineBatch m_lines;
};

// The processors the benchmark may run on, and moving the calling thread (and so the
// children it starts from then on) to one of them.
class Processors {
public:
    Processors()
    {
#ifdef __linux__
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (CPU_ISSET(cpu, &allowed))
                    m_allowed.append(cpu);
            }
        }
#endif
    }

    // Moves to the processor where `probe` runs fastest now; the probe's best time there.
    // Where processors cannot be chosen, the probe's time where the thread is.
    double moveToFastest(const SpeedProbe &probe)
    {
        double fastest = std::numeric_limits<double>::max();
        qsizetype chosen = -1;
        for (qsizetype at = 0; at < m_allowed.size(); ++at) {
            if (!keepTo(m_allowed.at(at)))
                continue;
            const double time = std::min(probe.milliseconds(), probe.milliseconds());
            if (time < fastest) {
                fastest = time;
                chosen = at;
            }
        }
        if (chosen < 0 || !keepTo(m_allowed.at(chosen)))
            return std::min(probe.milliseconds(), probe.milliseconds());
        m_current = chosen;
        m_used.insert(m_allowed.at(chosen));
        return fastest;
    }

    // Moves on to the next processor, in turn, where `probe` runs within `limit`
    // milliseconds now; the probe's time there. When none does, to the fastest.
    double moveToNext(const SpeedProbe &probe, double limit)
    {
        for (qsizetype step = 1; step <= m_allowed.size(); ++step) {
            const qsizetype at = (m_current + step) % m_allowed.size();
            if (!keepTo(m_allowed.at(at)))
                continue;
            const double time = probe.milliseconds();
            if (time <= limit) {
                m_current = at;
                m_used.insert(m_allowed.at(at));
                return time;
            }
        }
        return moveToFastest(probe);
    }

    qsizetype used() const { return m_used.size(); }

private:
    static bool keepTo(int cpu)
    {
#ifdef __linux__
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(cpu, &only);
        return sched_setaffinity(0, sizeof only, &only) == 0;
#else
        Q_UNUSED(cpu);
        return false;
#endif
    }

    QList<int> m_allowed;
    qsizetype m_current = 0; // in m_allowed
    QSet<int> m_used;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream console(stdout);
    const int samples = std::max(1, bench::intOption(app.arguments(), QStringLiteral("--samples"), 121));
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
        fastestProbe = std::min(fastestProbe, taken.last().probe);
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
            + QString::number(bench::median(values), 'f', decimals) + u'/'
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
            << QString::number(bench::median(oursTimes) / bench::median(catTimes), 'f', 2) << Qt::endl;
    console << "ratio: " << QString::number(bench::median(ratios), 'f', 2) << Qt::endl;
    return 0;
}
