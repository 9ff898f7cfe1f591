// What the input filter costs on the terminal's write path: bytes per second through
// TerminalEmulator::write as built, and through the same emulator with a filter that
// passes every byte straight on (Unfiltered.cpp), on a 132 × 40 screen with the damage
// taken after every chunk. Two streams of 20 MB each: an agent at work (colours, cursor
// moves, redrawn lines, UTF-8) and plain ASCII lines, the filter's least favourable case
// (libvterm's cheapest input, every byte still read by the filter). Both in 64 KB chunks
// and the agent's also in 4 KB chunks. Times are CPU times of the process, medians of
// five runs. Prints "ratio: <filtered time / unfiltered time>" for the agent's output in
// 64 KB chunks last.
#include "app/platform/TerminalEmulator.h"
#include "bench/common/AgentOutput.h"
#include "bench/terminalfilter/Feed.h"

#include <QCoreApplication>
#include <QTextStream>

namespace tsn::bench {
double unfilteredWriteMilliseconds(const QByteArray &output, int rows, int columns, qsizetype chunk);
}

using namespace tsn;

namespace {

constexpr qsizetype totalBytes = 20 * 1000 * 1000;
constexpr int rows = 40;
constexpr int columns = 132;
constexpr int runs = 5;

QByteArray plainText()
{
    QByteArray line = "  ";
    for (int word = 0; line.size() < 100; ++word)
        line += "lorem" + QByteArray::number(word) + " ";
    line += "\r\n";
    QByteArray out;
    out.reserve(totalBytes + line.size());
    while (out.size() < totalBytes)
        out += line;
    out.truncate(totalBytes);
    return out;
}

QString megabytesPerSecond(double milliseconds)
{
    return QString::number(double(totalBytes) / 1e6 / (milliseconds / 1000), 'f', 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream console(stdout);
    struct Case {
        const char *name;
        QByteArray output;
        qsizetype chunk;
    };
    const QByteArray agent = bench::agentOutput(totalBytes);
    const Case cases[] = {{"agent output, 4 KB chunks", agent, 4 * 1024},
                          {"plain ASCII lines, 64 KB chunks", plainText(), 64 * 1024},
                          {"agent output, 64 KB chunks", agent, 64 * 1024}};
    double ratio = 0;
    console << "TerminalEmulator::write, " << totalBytes / 1000000 << " MB per stream, " << columns << "x" << rows
            << " cells, median of " << runs << " runs" << Qt::endl;
    for (const Case &c : cases) {
        QList<double> with;
        QList<double> without;
        for (int run = 0; run < runs; ++run) {
            with.append(bench::writeMilliseconds<TerminalEmulator>(c.output, rows, columns, c.chunk));
            without.append(bench::unfilteredWriteMilliseconds(c.output, rows, columns, c.chunk));
        }
        const double withMedian = bench::median(with);
        const double withoutMedian = bench::median(without);
        ratio = withMedian / withoutMedian;
        console << c.name << ": with the filter " << megabytesPerSecond(withMedian) << " MB/s ("
                << QString::number(withMedian, 'f', 0) << " ms CPU), without " << megabytesPerSecond(withoutMedian)
                << " MB/s (" << QString::number(withoutMedian, 'f', 0) << " ms CPU), filtered / unfiltered "
                << QString::number(ratio, 'f', 2) << Qt::endl;
    }
    console << "ratio: " << QString::number(ratio, 'f', 2) << Qt::endl;
    return 0;
}
