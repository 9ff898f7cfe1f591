// Renders 10 generated 1320 x 2868 screenshots whole (framed base through ImageMagick,
// headline and AI label, PNG written) and a panorama of 5 strips of that slot size
// (wide image through ImageMagick, claims, strips and the seam-marked copy written) with
// synthetic device frames, recording every ImageMagick command. After each rendering a
// plain sh script runs its recorded commands one after another, the work folder made
// before and removed after them, as the renderer does. Prints seconds per image and per
// strip of both, wall-clock and CPU time (ours: this process and its children; the
// script: sh and its children); the last line is "ratio: <ours / script>" of the
// wall-clock times of images and panorama together (above 1: ours is slower).
//
// Each rendering and its script run on one processor at full speed (a probe decides, as
// bench/common/FullSpeed.h explains), the next pair on the next such processor; a pair
// is done again when the probe after it has slowed. ImageMagick then has one processor
// to itself, for our rendering and for the script alike. Without this, a rendering and
// its script could meet processors of different speed, and the ratio moved from 0.97
// to 1.12 between runs.
//
// The panorama is rendered three times a round, and the pair of the median ratio counts:
// one pair of it takes most of a minute, long enough for the processor to slow by a tenth
// in its middle, unseen by the probe at either end (the ratio once rose to 1.09 so).
//
// Options: --images <n> (default 10), --strips <n> (5), --panoramas <n> (3), --rounds <n> (1).

#include "bench/common/BenchFigures.h"
#include "bench/common/FullSpeed.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "app/runs/BlockingProcess.h"
#include "core/support/Files.h"
#include "core/support/Text.h"
#include "tests/support/RenderRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <algorithm>
#include <optional>
#include <utility>

#include <sys/resource.h>

using namespace tsn;
using tsn::bench::intOption;

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double wall = 0;
    double cpu = 0;
    double inCommands = 0; // wall-clock time inside the ImageMagick commands

    Timing &operator+=(const Timing &other)
    {
        wall += other.wall;
        cpu += other.cpu;
        inCommands += other.inCommands;
        return *this;
    }
};

// At most this many tries for each pair of a rendering and its script.
constexpr int maxTriesPerPair = 5;

MarketingConfig benchConfig(int i)
{
    MarketingConfig config;
    config.gradientColors = {QColor::fromHsv((i * 36) % 360, 90, 250), QColor::fromHsv((i * 36 + 200) % 360, 200, 120)};
    if (i % 2)
        config.gradientColors.insert(1, QColor::fromHsv((i * 36 + 100) % 360, 160, 200));
    config.textColor = Qt::white;
    config.fontWeightValue = 700;
    config.fontSizeRatio = 0.072;
    config.textAbove = i % 3 != 2;
    config.aiLabel = QStringLiteral("Bild mit KI erstellt");
    return config;
}

// Runs `work` with the recording rig and adds its times to `timing`. Returns the
// commands it gave.
template<typename Work>
QList<test::MagickCommand> timed(test::RenderRig &rig, Timing &timing, const Work &work)
{
    rig.recorder().clear();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    double inCommands = 0;
    rig.recorder().beforeEach = [&](const QStringList &) { inCommands -= clock.nsecsElapsed() / 1e9; };
    rig.recorder().afterEach = [&](const QStringList &) { inCommands += clock.nsecsElapsed() / 1e9; };
    work();
    timing.wall += clock.nsecsElapsed() / 1e9;
    timing.cpu += cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    timing.inCommands += inCommands;
    rig.recorder().beforeEach = nullptr;
    rig.recorder().afterEach = nullptr;
    return rig.recorder().commands();
}

// Renders one screenshot whole. Returns its commands.
QList<test::MagickCommand> renderOne(test::RenderRig &rig, const QString &screenshot, int i, const QString &out,
                                     Timing &timing)
{
    return timed(rig, timing, [&] {
        const MarketingConfig config = benchConfig(i);
        const QImage base = MarketingShotRenderer::renderBase(screenshot, config.gradientColors, config.textAbove,
                                                              rig.tools());
        const QImage image = MarketingShotRenderer::drawHeadline(
            base, QStringLiteral("Plane deine Reisen in Sekunden"), config);
        MarketingShotRenderer::writePNG(image, QDir(out).filePath(QStringLiteral("%1-store.png").arg(i)), out);
    });
}

// Renders the panorama of `screenshots` and writes its strips and marked copy. Returns
// its commands.
QList<test::MagickCommand> renderPanorama(test::RenderRig &rig, const QStringList &screenshots, const QString &out,
                                          Timing &timing)
{
    return timed(rig, timing, [&] {
        const MarketingConfig config = benchConfig(0);
        const int strips = int(screenshots.size());
        QStringList claims;
        QStringList stripPaths;
        for (int n = 1; n <= strips; ++n) {
            claims << QStringLiteral("Claim Nummer %1 über zwei Zeilen").arg(n);
            stripPaths << QDir(out).filePath(QStringLiteral("panorama-bench-%1-store.png").arg(n));
        }
        const QImage wide = MarketingShotRenderer::renderPanorama(screenshots, QStringLiteral("APP_IPHONE_67"), 1320,
                                                                  2868, strips, 12, config.gradientColors, claims,
                                                                  config, rig.tools());
        MarketingShotRenderer::writePanoramaFiles(wide, 1320, 2868, stripPaths,
                                                  QDir(out).filePath(QStringLiteral("panorama-bench.png")), out, {},
                                                  rig.tools());
    });
}

// The same commands as a plain script: the work folder made with mode 0700, the
// commands, the folder removed.
QByteArray scriptOf(const QList<test::MagickCommand> &commands)
{
    const QString folder = QFileInfo(commands.first().arguments.last()).path();
    QByteArray script = "set -e\nmkdir -m 700 " + shellQuote(folder).toUtf8() + '\n';
    for (const test::MagickCommand &command : commands) {
        QString line = shellQuote(command.program);
        for (const QString &argument : command.arguments)
            line += u' ' + shellQuote(argument);
        script += line.toUtf8() + " >/dev/null\n";
    }
    return script + "rm -rf " + shellQuote(folder).toUtf8() + '\n';
}

bool runScript(const QString &path, Timing &timing)
{
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    BlockingProcess::Spec spec;
    spec.program = QStringLiteral("/bin/sh");
    spec.arguments = {path};
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    timing.wall += clock.nsecsElapsed() / 1e9;
    timing.cpu += cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    if (!result.succeeded())
        QTextStream(stderr) << "script failed: " << result.standardError << Qt::endl;
    return result.succeeded();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream console(stdout);
    const QStringList args = app.arguments();
    const int images = std::max(1, intOption(args, QStringLiteral("--images"), 10));
    const int strips = std::max(1, intOption(args, QStringLiteral("--strips"), 5));
    const int rounds = std::max(1, intOption(args, QStringLiteral("--rounds"), 1));
    const int panoramas = std::max(1, intOption(args, QStringLiteral("--panoramas"), 3));

    test::RenderRig rig;
    if (!rig.tools().magickPath) {
        console << "ImageMagick not found" << Qt::endl;
        return 1;
    }
    QStringList screenshots;
    for (int i = 0; i < std::max(images, strips); ++i) {
        screenshots << rig.file(QStringLiteral("shot-%1.png").arg(i));
        test::writeFlatScreenshot(screenshots.last(), {1320, 2868}, QColor::fromHsv((i * 47) % 360, 180, 210));
    }
    const QString out = rig.file(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString scriptPath = rig.file(QStringLiteral("commands.sh"));

    Timing ours;
    Timing script;
    Timing oursPanorama;
    Timing scriptPanorama;
    const bench::SpeedProbe probe(bench::laneOutput(20000));
    bench::FullSpeedTurns turns(probe);
    // `render` adds its times to the Timing it is given and returns its commands.
    const auto pair = [&](const auto &render, Timing &oursTotal, Timing &scriptTotal) {
        const std::optional<std::pair<Timing, Timing>> taken = turns.take(
            [&]() -> std::optional<std::pair<Timing, Timing>> {
                Timing oursNow;
                Timing scriptNow;
                const QList<test::MagickCommand> commands = render(oursNow);
                if (!writeFileAtomically(scriptPath, scriptOf(commands)) || !runScript(scriptPath, scriptNow))
                    return std::nullopt;
                return std::pair{oursNow, scriptNow};
            },
            maxTriesPerPair);
        if (!taken)
            return false;
        oursTotal += taken->first;
        scriptTotal += taken->second;
        return true;
    };
    try {
        // Each rendering is followed at once by its script, so that both meet the same
        // load of the machine. The mask is made in the first rendering and kept; its
        // command is in the first script too.
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < images; ++i) {
                const auto render = [&](Timing &timing) { return renderOne(rig, screenshots[i], i, out, timing); };
                if (!pair(render, ours, script))
                    return 1;
            }
            const auto render = [&](Timing &timing) {
                return renderPanorama(rig, screenshots.mid(0, strips), out, timing);
            };
            QList<std::pair<Timing, Timing>> taken;
            for (int panorama = 0; panorama < panoramas; ++panorama) {
                Timing oursNow;
                Timing scriptNow;
                if (!pair(render, oursNow, scriptNow))
                    return 1;
                taken.append({oursNow, scriptNow});
            }
            // The pair of the median ratio counts for the round.
            std::sort(taken.begin(), taken.end(), [](const auto &a, const auto &b) {
                return a.first.wall / a.second.wall < b.first.wall / b.second.wall;
            });
            oursPanorama += taken.at(taken.size() / 2).first;
            scriptPanorama += taken.at(taken.size() / 2).second;
        }
    } catch (const Error &error) {
        console << "rendering failed: " << error.message() << Qt::endl;
        return 1;
    }

    const double count = double(images) * rounds;
    console << "images: " << images << " x " << rounds << " rounds, 1320x2868, ImageMagick "
            << *rig.tools().magickPath << Qt::endl;
    console << "pairs taken in turn on " << turns.processorsUsed() << " processors at full speed, " << turns.setAside()
            << " set aside as the speed probe slowed" << Qt::endl;
    console << "ours:   " << QString::number(ours.wall / count, 'f', 3) << " s per image, CPU "
            << QString::number(ours.cpu / count, 'f', 3) << " s" << Qt::endl;
    console << "  of which outside the ImageMagick commands: "
            << QString::number((ours.wall - ours.inCommands) / count, 'f', 3) << " s per image" << Qt::endl;
    console << "script: " << QString::number(script.wall / count, 'f', 3) << " s per image, CPU "
            << QString::number(script.cpu / count, 'f', 3) << " s" << Qt::endl;
    const double stripCount = double(strips) * rounds;
    console << "panorama: " << strips << " strips x " << rounds << " rounds, 1320x2868 each, the median of "
            << panoramas << " renderings a round" << Qt::endl;
    console << "ours:   " << QString::number(oursPanorama.wall / stripCount, 'f', 3) << " s per strip, CPU "
            << QString::number(oursPanorama.cpu / stripCount, 'f', 3) << " s" << Qt::endl;
    console << "  of which outside the ImageMagick commands: "
            << QString::number((oursPanorama.wall - oursPanorama.inCommands) / stripCount, 'f', 3) << " s per strip"
            << Qt::endl;
    console << "script: " << QString::number(scriptPanorama.wall / stripCount, 'f', 3) << " s per strip, CPU "
            << QString::number(scriptPanorama.cpu / stripCount, 'f', 3) << " s" << Qt::endl;
    console << "CPU ratio: "
            << QString::number((ours.cpu + oursPanorama.cpu) / (script.cpu + scriptPanorama.cpu), 'f', 3) << Qt::endl;
    console << "ratio: " << QString::number((ours.wall + oursPanorama.wall) / (script.wall + scriptPanorama.wall), 'f', 3)
            << Qt::endl;
    return 0;
}
