// Lists a generated transcript folder (300 conversations of about 2 MB each) and compares
// the time with a plain loop that reads the first 1,000,000 bytes of every transcript.
// HOME points at the generated folder and no agent is on the login shell's path, so the
// live query costs one shell start. Rounds alternate between the two; the medians are
// printed, with the folder scan alone for comparison. The last line is
// "ratio: <load/read>".
//
// Options: --rounds <n> (default 5), --files <n> (default 300).

#include "app/agent/AgentConversationListing.h"
#include "bench/common/BenchFigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

using namespace tsn;

using tsn::bench::intOption;
using tsn::bench::median;

namespace {

constexpr qint64 transcriptBytes = 2 * 1024 * 1024;

// About 2 MB of conversation lines with a summary near the top.
QByteArray transcript(int index)
{
    QByteArray bytes = "{\"type\":\"user\",\"message\":\"Hallo\"}\n{\"type\":\"summary\",\"summary\":\"Unterhaltung Nr. "
        + QByteArray::number(index) + "\"}\n";
    const QByteArray line = "{\"type\":\"assistant\",\"message\":{\"content\":\"" + QByteArray(900, 'x') + "\"}}\n";
    while (bytes.size() < transcriptBytes)
        bytes += line;
    return bytes;
}

qint64 readHeads(const QStringList &files)
{
    qint64 total = 0;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            total += file.read(1'000'000).size();
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = std::max(1, intOption(args, QStringLiteral("--rounds"), 5));
    const int count = std::max(1, intOption(args, QStringLiteral("--files"), 300));

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("ZDOTDIR", QFile::encodeName(home.path()));
    qputenv("PATH", QFile::encodeName(home.path()));
    const QString cwd = QStringLiteral("/Users/dev/Bench");
    const QString folder = AgentConversationListing::transcriptRoot() + QLatin1Char('/')
        + AgentConversationListing::projectFolderName(cwd);
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jsonl";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(transcript(i)) < transcriptBytes)
            return 1;
        files.append(path);
    }
    std::printf("%d transcripts of %lld bytes\n", count, transcriptBytes);

    QList<double> loads;
    QList<double> reads;
    QList<double> scans;
    qsizetype listed = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QFuture<AgentConversationListing> future = AgentConversationListing::load(cwd);
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        listed = future.result().conversations.size();
        loads.append(timer.nsecsElapsed() / 1e6);

        timer.restart();
        AgentConversationListing::scanTranscripts(AgentConversationListing::candidates(cwd),
                                                  AgentConversationListing::transcriptRoot());
        scans.append(timer.nsecsElapsed() / 1e6);

        timer.restart();
        const qint64 bytes = readHeads(files);
        reads.append(timer.nsecsElapsed() / 1e6);
        if (bytes <= 0)
            return 1;
    }
    if (listed != count)
        std::printf("listed %lld of %d\n", qlonglong(listed), count);
    const double load = median(loads);
    const double read = median(reads);
    std::printf("scan alone: %.1f ms (median of %d)\n", median(scans), rounds);
    std::printf("load: %.1f ms (median of %d)\nread: %.1f ms (median of %d)\n", load, rounds, read, rounds);
    std::printf("ratio: %.2f\n", read > 0 ? load / read : 0.0);
    return 0;
}
