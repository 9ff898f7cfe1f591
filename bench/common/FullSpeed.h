#pragma once
// Benchmarks on a virtual machine: finding a processor that runs at full speed.
//
// A virtual machine's processors are threads of its host, and at any moment some of
// them share a physical core with the host's other work. There, work like ours
// (scanning and comparing bytes in user space) takes up to 1.8 times as long, while the
// kernel's copying of pages takes 1.3 times as long and waiting on memory hardly longer:
// a ratio of two different kinds of work moves by a fifth, for seconds or minutes,
// whatever the number of samples. A benchmark that sets such work side by side times a
// speed probe (a piece of our own output parsing, in memory) on the processors it may
// use, runs each sample on one where the probe runs within a quarter of its best of the
// whole run, and sets a sample aside when the probe, timed again after it, has slowed.
// Whether a sample counts depends on the probe alone, against its own best in the same
// run, never on the sample's figures: slower code of ours cannot set itself aside.
// Children started after a move stay on the processor the thread moved to.
#include "app/runs/LaneOutputParser.h"
#include "app/runs/LaneRunProgress.h"
#include "core/support/LineBuffer.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <algorithm>
#include <ctime>
#include <limits>

#ifdef __linux__
#include <sched.h>
#endif

namespace tsn::bench {

// How much slower than its best in the run the probe may run for a sample to count.
constexpr double fullSpeedTolerance = 1.25;

// What a long lane prints: fastlane's own lines, xcodebuild steps, markers, test output.
inline QByteArray laneOutput(int lineCount)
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
// such work at the moment.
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

// Pieces of work taken in turn on the processors at full speed: each on the next one
// where the probe runs within the tolerance of its best, and taken again (on the next)
// when the probe has slowed by its end.
class FullSpeedTurns {
public:
    explicit FullSpeedTurns(const SpeedProbe &probe) : m_probe(probe), m_fastest(m_processors.moveToFastest(probe))
    {
    }

    // `work()` returns its figures, or nothing when it failed (then so does `take`). The
    // figures of the last of `maxTries` tries count whatever the probe says.
    template <typename Work>
    auto take(Work &&work, int maxTries) -> decltype(work())
    {
        for (int attempt = 1;; ++attempt) {
            const double before = m_processors.moveToNext(m_probe, m_fastest * fullSpeedTolerance);
            auto figures = work();
            if (!figures)
                return figures;
            const double after = m_probe.milliseconds();
            m_fastest = std::min({m_fastest, before, after});
            if (std::max(before, after) <= m_fastest * fullSpeedTolerance || attempt >= maxTries)
                return figures;
            ++m_setAside;
        }
    }

    int setAside() const { return m_setAside; }
    qsizetype processorsUsed() const { return m_processors.used(); }

private:
    const SpeedProbe &m_probe;
    Processors m_processors;
    double m_fastest;
    int m_setAside = 0;
};

} // namespace tsn::bench
