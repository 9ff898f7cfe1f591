// Runs one marketing run whose plan translates two headlines into 20 languages with the
// local-model engine, with no images to render, so that the run ends after its merge into
// marketing.json. The fake model server lives on its own thread and holds every answer
// back for a fixed latency. Prints the number of requests, the wall-clock time of the run
// and the sum of the latencies (requests × latency); the last line is
// "ratio: <wall / sum>" (1 would mean the run adds nothing to the server's waiting).
//
// Options: --targets <n> (default 20), --latency <ms> (100).

#include "bench/common/BenchFigures.h"
#include "app/marketing/MarketingRunModel.h"
#include "tests/fakes/FakeModelServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <memory>

using namespace tsn;
using tsn::bench::intOption;

namespace {

// Runs `work` on the event loop of `anchor`'s thread and waits for it.
template <typename Work>
void onThread(QObject &anchor, Work work)
{
    QMetaObject::invokeMethod(&anchor, std::move(work), Qt::BlockingQueuedConnection);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream console(stdout);
    const QStringList args = app.arguments();
    const int targetCount = intOption(args, QStringLiteral("--targets"), 20);
    const int latency = intOption(args, QStringLiteral("--latency"), 100);

    // The server answers from its own thread, as a real one would from its own process.
    QThread serverThread;
    QObject anchor;
    anchor.moveToThread(&serverThread);
    serverThread.start();
    std::unique_ptr<test::FakeModelServer> server;
    QString baseUrl;
    onThread(anchor, [&] {
        server = std::make_unique<test::FakeModelServer>();
        server->setModels({QStringLiteral("bench")});
        server->setLatency(std::chrono::milliseconds(latency));
        baseUrl = server->baseUrl();
    });

    QTemporaryDir folder;
    if (!folder.isValid()) {
        console << "no temporary folder" << Qt::endl;
        return 1;
    }
    MarketingTranslationPlan plan;
    plan.sourceLocale = QStringLiteral("de-DE");
    for (int i = 0; i < targetCount; ++i)
        plan.targets.append(QStringLiteral("x%1-BENCH").arg(i, 2, 10, QLatin1Char('0')));
    plan.sources = {QStringLiteral("Plane deine Reise"), QStringLiteral("Teile Fotos mit Freunden")};
    plan.engine = MarketingTranslationEngine::local(baseUrl, QStringLiteral("bench"));
    // The folder has no headlines to keep: every target is translated in full.
    plan.overwriteExisting = true;

    MarketingRunModel model;
    QEventLoop idle;
    QObject::connect(&model, &MarketingRunModel::phaseChanged, &idle, [&] {
        if (model.phase() == MarketingRunModel::Phase::idle())
            idle.quit();
    });
    QElapsedTimer timer;
    timer.start();
    model.startRun({folder.path(), {}, plan, false});
    if (model.phase() != MarketingRunModel::Phase::idle())
        idle.exec();
    const double wall = timer.nsecsElapsed() / 1e9;

    qsizetype requests = 0;
    onThread(anchor, [&] {
        requests = server->requests().size();
        server.reset();
    });
    serverThread.quit();
    serverThread.wait();

    const double sum = requests * latency / 1000.0;
    console << "targets: " << targetCount << ", translated: " << model.results().size() << Qt::endl;
    console << "warnings: " << model.warnings().size() << Qt::endl;
    console << "requests: " << requests << Qt::endl;
    console << "wall: " << QString::number(wall, 'f', 3) << " s" << Qt::endl;
    console << "sum of latencies: " << QString::number(sum, 'f', 3) << " s" << Qt::endl;
    console << "ratio: " << QString::number(sum > 0 ? wall / sum : 0, 'f', 3) << Qt::endl;
    return model.results().size() == targetCount ? 0 : 1;
}
