// Reads a generated screenshot library of 39 languages × 30 real images (RGB and RGBA
// PNGs, JPEGs, some "-store.png" pairs) as the media browser does: the per-language
// counts plus the completeness matrix over all languages, and the classification (with
// the alpha test) of one language. In the same run ImageMagick's identify reads the
// sizes of the same files in one call. Warm cache: one untimed round of each first.
// The last line is "ratio: <identify / (counts + matrix)>".
//
// Options: --rounds <n> (default 7), --per-locale <n> (default 30).

#include "app/media/LibraryScan.h"
#include "bench/common/BenchFigures.h"
#include "bench/common/LibraryGenerator.h"
#include "core/ScreenshotLibrary.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <cstdio>

using namespace tsn;
using tsn::bench::intOption;
using tsn::bench::median;

namespace {

// Fixed notation with one decimal, so 12.34 becomes "12.3 ms".
QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QGuiApplication, whose constructor picks the platform plugin. It replaces
    // a value from the environment, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // At least one round, so that the medians below have a value to work on.
    const int rounds = std::max(1, intOption(args, QStringLiteral("--rounds"), 7));
    const int perLocale = std::max(2, intOption(args, QStringLiteral("--per-locale"), 30));

    QTemporaryDir dir;
    bench::GeneratedLibrary library;
    QString error;
    if (!dir.isValid() || !bench::generateLibrary(dir.path(), perLocale, &library, &error)) {
        std::fprintf(stderr, "cannot generate the library: %s\n", qPrintable(error));
        return 1;
    }
    // Looked up once, before the timed part, so the search along PATH is in none of the figures.
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (identify.isEmpty()) {
        std::fprintf(stderr, "ImageMagick's identify is not installed\n");
        return 1;
    }
    out << "library: " << library.locales.size() << " languages, " << library.files.size() << " images" << Qt::endl;

    // Shared by the matrix and the classification. Without --threads it keeps Qt's default thread
    // count, which the output reports.
    QThreadPool pool;
    pool.setThreadPriority(QThread::LowPriority);
    if (args.contains(QStringLiteral("--threads")))
        pool.setMaxThreadCount(std::max(1, intOption(args, QStringLiteral("--threads"), 2)));
    const QString subfolder = QStringLiteral("screenshots");
    qsizetype counted = 0;
    // One timed unit: the languages found by the count are the ones the matrix is computed for, so
    // both steps read the same library.
    const auto countsAndMatrix = [&] {
        const QMap<QString, int> counts = ScreenshotLibrary::counts(library.fastlaneDirectory, subfolder);
        const LibraryScan::Matrix matrix =
            LibraryScan::computeMatrix(counts.keys(), library.fastlaneDirectory, subfolder, false, {}, &pool);
        // Starts again on each call, so the figure printed at the end is one round's total and not
        // the sum of all rounds.
        counted = 0;
        for (const LocaleDeviceRow &row : matrix.rows)
            for (int n : row.counts)
                counted += n;
    };
    // Listed once out here, so the classification time holds no folder listing.
    const QStringList firstLanguage =
        ScreenshotLibrary::imageURLs(library.fastlaneDirectory, library.locales.first(), subfolder);
    const auto classify = [&] { return LibraryScan::classifyImages(firstLanguage, &pool).size(); };
    QByteArray identified;
    // Takes all paths on one command line and prints one line per image. The time includes
    // starting the process.
    const auto runIdentify = [&] {
        QProcess process;
        process.start(identify, QStringList{QStringLiteral("-ping"), QStringLiteral("-format"), QStringLiteral("%w %h\n")}
                                    + library.files);
        // -1 waits without limit; the default would give up after 30 seconds.
        process.waitForFinished(-1);
        identified = process.readAllStandardOutput();
    };

    countsAndMatrix();
    classify();
    runIdentify();
    // Shows that identify read every file: with 1170 files, 1169 lines end the run. A process that
    // failed to start gives no lines and ends here too.
    if (identified.count('\n') != library.files.size()) {
        std::fprintf(stderr, "identify printed %lld sizes for %lld files\n",
                     static_cast<long long>(identified.count('\n')), static_cast<long long>(library.files.size()));
        return 1;
    }

    QList<double> matrixTimes, classifyTimes, identifyTimes;
    QElapsedTimer timer;
    // The three take turns within a round, so a change in the machine's load tends to touch them
    // all rather than just one.
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        countsAndMatrix();
        matrixTimes.append(timer.nsecsElapsed() / 1e6);
        timer.start();
        classify();
        classifyTimes.append(timer.nsecsElapsed() / 1e6);
        timer.start();
        runIdentify();
        identifyTimes.append(timer.nsecsElapsed() / 1e6);
    }
    const double matrix = median(matrixTimes);
    const double sizes = median(identifyTimes);
    out << "counts + matrix, all languages: median " << ms(matrix) << " over " << rounds << " rounds ("
        << counted << " images counted, superseded originals hidden)" << Qt::endl;
    out << "classifyImages, " << firstLanguage.size() << " images of " << library.locales.first() << ": median "
        << ms(median(classifyTimes)) << Qt::endl;
    out << "identify -ping, " << library.files.size() << " files in one call: median " << ms(sizes) << Qt::endl;
    out << "threads: " << pool.maxThreadCount() << Qt::endl;
    // Above 1, counts and matrix are faster: 500 ms against 50 ms gives 10.0. The classification
    // time is not part of it.
    out << "ratio: " << QString::number(sizes / matrix, 'f', 1) << Qt::endl;
    return 0;
}
