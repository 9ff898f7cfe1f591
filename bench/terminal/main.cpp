// 20 MB of what an agent prints (colours, cursor moves, redrawn status lines, context
// figures, UTF-8) through the terminal view, shown offscreen and repainting as it does on
// screen (about 60 times a second, with an event loop pass after every chunk), and in the
// same run through a bare loop of vterm_input_write on a screen of the same size. Both
// take the output in 64 KB chunks: a flood of output reaches the view in chunks of up to
// 256 KB, as many reads as arrive before the view reads again. Times are CPU times of the
// process, so that a busy machine distorts them less. Each run takes both on one
// processor at full speed (bench/common/FullSpeed.h): on a slowed one the view's repaints,
// timed by the clock, come more often for the same output, and the ratio rose from 1.41
// to 1.46. Prints the throughput of both (medians of the runs) and, last, "ratio: <median
// of the runs' view time / bare time>" (the target is at most 1.5).
//
// The filter that keeps hostile output from libvterm takes part of the view's time; it is
// also timed alone on the same output, as a share of the bare loop's time.
//
// Before that, the same output through an agent session's output path (the capped
// transcript, and the context figure read again for every chunk with a percent sign), in
// 64 KB chunks and in the 4 KB chunks of an agent writing at its own pace.
#include "app/agent/AgentTerminalSession.h"
#include "app/platform/TerminalInputFilter.h"
#include "app/platform/TerminalView.h"
#include "bench/common/AgentOutput.h"
#include "bench/common/BenchFigures.h"
#include "bench/common/FullSpeed.h"

#include <QApplication>
#include <QThread>
#include <QWindow>
#include <QTextStream>
#include <optional>

#include <vterm.h>

using namespace tsn;

namespace {

constexpr qsizetype totalBytes = 20 * 1000 * 1000;
constexpr qsizetype chunkBytes = 64 * 1024;
constexpr int runs = 9;
// At most this many tries for each run.
constexpr int maxTriesPerRun = 5;

// The view with its output hook open to the benchmark.
class FedTerminal : public TerminalView {
public:
    void feed(const QByteArray &bytes) { dataReceived(bytes); }
};

double bareMilliseconds(const QByteArray &output, int rows, int columns)
{
    VTerm *vterm = vterm_new(rows, columns);
    vterm_set_utf8(vterm, 1);
    VTermScreen *screen = vterm_obtain_screen(vterm);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    const double start = bench::cpuMilliseconds();
    for (qsizetype at = 0; at < output.size(); at += chunkBytes) {
        const qsizetype length = std::min(chunkBytes, output.size() - at);
        vterm_input_write(vterm, output.constData() + at, size_t(length));
    }
    const double elapsed = bench::cpuMilliseconds() - start;
    vterm_free(vterm);
    return elapsed;
}

double filterMilliseconds(const QByteArray &output, int columns)
{
    class Counter : public TerminalInputFilter::Sink {
    public:
        void write(const char *, size_t length) override { bytes += length; }
        void reset() override {}
        void answer(const char *, size_t) override {}
        size_t bytes = 0;
    } counter;
    TerminalInputFilter filter;
    const double start = bench::cpuMilliseconds();
    for (qsizetype at = 0; at < output.size(); at += chunkBytes)
        filter.write(output.constData() + at, size_t(std::min(chunkBytes, output.size() - at)), columns, counter);
    const double elapsed = bench::cpuMilliseconds() - start;
    return counter.bytes > 0 ? elapsed : -1;
}

double viewMilliseconds(const QByteArray &output, FedTerminal &view)
{
    const double start = bench::cpuMilliseconds();
    for (qsizetype at = 0; at < output.size(); at += chunkBytes) {
        view.feed(QByteArray::fromRawData(output.constData() + at, std::min(chunkBytes, output.size() - at)));
        // Whatever is due (the coalesced repaints) happens, as in the event loop.
        QCoreApplication::processEvents();
    }
    view.repaint(); // the last state
    return bench::cpuMilliseconds() - start;
}

double sessionMilliseconds(const QByteArray &output, qsizetype chunk)
{
    AgentTerminalSession session(1);
    const double start = bench::cpuMilliseconds();
    for (qsizetype at = 0; at < output.size(); at += chunk)
        session.handleOutput(QByteArray::fromRawData(output.constData() + at, std::min(chunk, output.size() - at)));
    return bench::cpuMilliseconds() - start;
}

QString megabytesPerSecond(double milliseconds)
{
    return QString::number(double(totalBytes) / 1e6 / (milliseconds / 1000), 'f', 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream console(stdout);

    const QByteArray output = bench::agentOutput(totalBytes);
    FedTerminal view;
    view.resize(1100, 700);
    view.show();
    for (int wait = 0; wait < 100 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++wait) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    if (!view.windowHandle() || !view.windowHandle()->isExposed()) {
        console << "the view was not shown" << Qt::endl;
        return 1;
    }

    for (const qsizetype chunk : {chunkBytes, qsizetype(4 * 1024)}) {
        QList<double> session;
        for (int run = 0; run < runs; ++run)
            session.append(sessionMilliseconds(output, chunk));
        const double median = bench::median(session);
        console << "agent session output path, " << chunk / 1024 << " KB chunks: " << megabytesPerSecond(median)
                << " MB/s (" << QString::number(median, 'f', 0) << " ms CPU)" << Qt::endl;
    }

    // Each run times the bare loop and the view one after the other on one processor at
    // full speed, so that both meet the same speed of the machine; the ratio is the median
    // of the runs' own ratios.
    const bench::SpeedProbe probe(bench::laneOutput(20000));
    bench::FullSpeedTurns turns(probe);
    struct Run {
        double bare;
        double filtered;
        double ours;
    };
    QList<double> bare;
    QList<double> filtered;
    QList<double> ours;
    QList<double> ratios;
    for (int run = 0; run < runs; ++run) {
        const std::optional<Run> taken = turns.take(
            [&]() -> std::optional<Run> {
                return Run{bareMilliseconds(output, view.rows(), view.columns()),
                           filterMilliseconds(output, view.columns()), viewMilliseconds(output, view)};
            },
            maxTriesPerRun);
        bare.append(taken->bare);
        filtered.append(taken->filtered);
        ours.append(taken->ours);
        ratios.append(taken->ours / taken->bare);
    }
    const double bareMedian = bench::median(bare);
    const double filterMedian = bench::median(filtered);
    const double oursMedian = bench::median(ours);
    console << "output: " << totalBytes / 1000000 << " MB of agent output in " << chunkBytes / 1024
            << " KB chunks, " << view.columns() << "x" << view.rows() << " cells, median of " << runs << " runs"
            << Qt::endl;
    console << "bare vterm_input_write: " << megabytesPerSecond(bareMedian) << " MB/s ("
            << QString::number(bareMedian, 'f', 0) << " ms CPU)" << Qt::endl;
    console << "input filter alone: " << megabytesPerSecond(filterMedian) << " MB/s ("
            << QString::number(filterMedian, 'f', 0) << " ms CPU, "
            << QString::number(100 * filterMedian / bareMedian, 'f', 0) << " % of the bare loop's time)" << Qt::endl;
    console << "terminal view: " << megabytesPerSecond(oursMedian) << " MB/s (" << QString::number(oursMedian, 'f', 0)
            << " ms CPU)" << Qt::endl;
    console << "runs taken in turn on " << turns.processorsUsed() << " processors at full speed, " << turns.setAside()
            << " set aside as the speed probe slowed" << Qt::endl;
    console << "ratio: " << QString::number(bench::median(ratios), 'f', 2) << Qt::endl;
    return 0;
}
