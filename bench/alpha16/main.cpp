// The alpha test of the media library on 16-bit RGBA PNG screenshots at 1290 × 2796 (a
// gradient with noise, so that they decode like real shots, and a transparent corner): each
// file read at 64 pixels as the library reads it (ImageDecoding::fitted through
// LibraryScan::hasTransparency), against Qt's reader asked for the same 64 pixels, which
// decodes a 16-bit PNG whole and scales it afterwards, and against a plain decode of the
// whole file; one file after another on one thread. Each reports the median time of a
// round over all files; the first two also how far a round raised the resident memory at
// its peak (a whole decode takes the 28 MB of one decoded image). The last line is
// "ratio: <peak growth of Qt's 64-pixel read / of the alpha test>".
//
// Options: --rounds <n> (default 5), --images <n> (default 6).

#include "app/media/LibraryScan.h"
#include "bench/common/BenchFigures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include <unistd.h>

using namespace tsn;
using tsn::bench::intOption;
using tsn::bench::median;

namespace {

const QSize shotSize(1290, 2796);

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// How far `work` raises the resident memory above what the process holds before it.
template <typename Work>
qint64 peakGrowth(const Work &work)
{
    if (!bench::resetPeakMemory())
        return -1;
    const qint64 before = residentBytes();
    work();
    return bench::peakMemory() - before;
}

QImage screenshot(quint32 seed)
{
    QImage image(shotSize, QImage::Format_RGBA64);
    QRandomGenerator random(seed);
    for (int y = 0; y < shotSize.height(); ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
        for (int x = 0; x < shotSize.width(); ++x) {
            const quint16 noise = quint16(random.bounded(4096));
            const bool corner = x < 40 && y < 40;
            line[x] = QRgba64::fromRgba64(quint16(x * 40 + noise), quint16(y * 20 + noise), quint16(30000 + noise),
                                          corner ? 0 : 0xffff);
        }
    }
    return image;
}

QString ms(double value) { return QString::number(value, 'f', 1) + QStringLiteral(" ms"); }

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int rounds = std::max(1, intOption(args, QStringLiteral("--rounds"), 5));
    const int images = std::max(1, intOption(args, QStringLiteral("--images"), 6));

    // The images are written by a child process of this program: the 28 MB of each picture
    // would otherwise stay in this process's heap and hide what a decode takes.
    const qsizetype writeAt = args.indexOf(QStringLiteral("--write-images"));
    if (writeAt >= 0 && writeAt + 1 < args.size()) {
        for (int i = 0; i < images; ++i) {
            if (!screenshot(quint32(i + 1)).save(QDir(args[writeAt + 1]).filePath(QStringLiteral("%1.png").arg(i + 1)), "PNG"))
                return 1;
        }
        return 0;
    }
    QTemporaryDir dir;
    if (!dir.isValid()
        || QProcess::execute(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--write-images"), dir.path(), QStringLiteral("--images"),
                              QString::number(images)})
            != 0) {
        std::fprintf(stderr, "cannot write the images\n");
        return 1;
    }
    QStringList files;
    for (int i = 0; i < images; ++i)
        files.append(dir.filePath(QStringLiteral("%1.png").arg(i + 1)));
    out << "images: " << images << " 16-bit RGBA PNGs at " << shotSize.width() << " x " << shotSize.height() << Qt::endl;

    int transparent = 0;
    const auto alphaTest = [&] {
        transparent = 0;
        for (const QString &path : std::as_const(files))
            transparent += LibraryScan::pixelSizeAndAlpha(path).value_or(LibraryScan::SizeAndAlpha{}).hasAlpha ? 1 : 0;
    };
    const auto decode = [&](std::optional<QSize> scaled) {
        for (const QString &path : std::as_const(files)) {
            QImageReader reader(path);
            if (scaled)
                reader.setScaledSize(*scaled);
            if (reader.read().isNull())
                std::fprintf(stderr, "cannot decode %s\n", qPrintable(path));
        }
    };
    const QSize small = shotSize.scaled(64, 64, Qt::KeepAspectRatio);
    const auto timed = [&](const auto &round) {
        QList<double> times;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer timer;
            timer.start();
            round();
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
        return median(times);
    };
    // Memory first, the alpha test before anything has been decoded whole in this process.
    const qint64 testGrowth = peakGrowth(alphaTest);
    const qint64 qtGrowth = peakGrowth([&] { decode(small); });
    const double test = timed(alphaTest);
    const double qtSmall = timed([&] { decode(small); });
    const double whole = timed([&] { decode(std::nullopt); });
    if (testGrowth < 0 || qtGrowth < 0) {
        std::fprintf(stderr, "cannot reset the peak memory (/proc/self/clear_refs)\n");
        return 1;
    }
    if (transparent != images) {
        std::fprintf(stderr, "the alpha test found %d of %d transparent\n", transparent, images);
        return 1;
    }
    const auto kib = [](qint64 bytes) -> QString { return QString::number(bytes / 1024) + QStringLiteral(" KiB"); };
    out << "alpha test: " << ms(test) << " per round, peak memory grew " << kib(testGrowth) << Qt::endl;
    out << "Qt's reader asked for 64 pixels: " << ms(qtSmall) << " per round, peak memory grew " << kib(qtGrowth)
        << Qt::endl;
    out << "whole decode: " << ms(whole) << " per round" << Qt::endl;
    out << "ratio: " << QString::number(double(qtGrowth) / double(std::max<qint64>(testGrowth, 4096)), 'f', 1)
        << Qt::endl;
    return 0;
}
