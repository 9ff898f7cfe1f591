// Uploads 10 locales x 10 screenshots of about 3 MB each to the fake App Store Connect
// (reservation, parts, commit with checksum, set replacement) and, in the same run, PUTs
// the same bytes in the same slices to the same server in a plain loop of
// QNetworkAccessManager requests; the server checks and reassembles the plain parts as it
// does the store's. One untimed round of each comes first; then rounds alternate. Prints
// bytes per second of both (medians); the last line is "ratio: <median over the rounds
// of ours / plain>" (above 1: ours is slower).
//
// Wall-clock time, unlike the benchmarks that compare work: what an upload costs the
// user is the wait, and ours does more work by design (the file's MD5 beside the parts,
// the calls around them, the fake checking each one) while the plain loop waits for its
// answers; in the same process, CPU time would count the fake's work as ours. On a busy
// machine the rounds' times swing with the load, so each round of ours is set against
// the plain round right after it, under about the same load, and the median of those
// ratios is taken.
//
// Options: --rounds <n> (default 7), --locales <n> (10), --images <n> (10),
//          --megabytes <n> (3), --part-kib <n> (1024).

#include "bench/common/BenchFigures.h"
#include "app/appstoreconnect/ASCClient.h"
#include "core/AppStoreLocales.h"
#include "core/support/Files.h"
#include "tests/fakes/FakeAscRig.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <mutex>

using namespace tsn;
using namespace tsn::test;

using tsn::bench::intOption;
using tsn::bench::median;

namespace {

// A 1320 x 2868 PNG (an iPhone 6.9" screenshot) whose top rows are noise, so that it
// does not compress below about `bytes`.
QByteArray noisyScreenshot(qint64 bytes, quint32 seed)
{
    QImage image(1320, 2868, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QRandomGenerator random(seed);
    const int rows = std::min<int>(image.height(), int(bytes / (image.width() * 3)) + 1);
    for (int y = 0; y < rows; ++y)
        random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), image.width());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// What the fake store does with the parts of a screenshot (each part checked and put in
// place in a buffer of the file's size, the whole file hashed after its last part), done
// for the plain loop's parts, so that both sides pay the server's work on the bytes.
class Sink {
public:
    FakeAscResponse receive(const FakeAscRequest &request)
    {
        const QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
        const QString file = segments.value(1);
        const qint64 offset = segments.value(2).toLongLong();
        const qint64 size = segments.value(3).toLongLong();
        if (request.header("Content-Type") != "image/png" || request.hasHeader("Authorization")
            || offset < 0 || request.body.size() > size - offset)
            return {400, "bad part", "text/plain", {}};
        std::lock_guard lock(m_mutex);
        QByteArray &received = m_files[file];
        if (offset == 0)
            received = QByteArray(size, '\0');
        if (received.size() != size)
            return {400, "part of an unknown file", "text/plain", {}};
        received.replace(offset, request.body.size(), request.body);
        if (offset + request.body.size() == size) {
            m_checksums.insert(file, QCryptographicHash::hash(received, QCryptographicHash::Md5));
            m_files.remove(file);
        }
        return {200, {}, "text/plain", {}};
    }

private:
    std::mutex m_mutex;
    QHash<QString, QByteArray> m_files;
    QHash<QString, QByteArray> m_checksums;
};

// PUTs every file of `screenshots` in slices of `partSize` bytes to
// "<base>/sink/<file>/<offset>/<file size>", one request after the other, as a client with
// no protocol around the bytes would.
bool plainUpload(QNetworkAccessManager &network, const QString &base,
                 const QMap<QString, QStringList> &screenshots, qint64 partSize)
{
    int number = 0;
    for (const QStringList &files : screenshots) {
        for (const QString &file : files) {
            const QByteArray bytes = readFile(file).value_or(QByteArray());
            for (qint64 offset = 0; offset < bytes.size(); offset += partSize) {
                QNetworkRequest request(
                    QUrl(base + QStringLiteral("/sink/%1/%2/%3").arg(number).arg(offset).arg(bytes.size())));
                request.setRawHeader("Content-Type", "image/png");
                const qsizetype length = qsizetype(std::min(partSize, bytes.size() - offset));
                std::unique_ptr<QNetworkReply> reply(network.put(
                    request, QByteArray::fromRawData(bytes.constData() + offset, length)));
                QEventLoop loop;
                QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                    return false;
            }
            ++number;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int rounds = std::max(1, intOption(args, QStringLiteral("--rounds"), 7));
    const int localeCount = std::clamp(intOption(args, QStringLiteral("--locales"), 10), 1,
                                       int(AppStoreLocales::all().size()));
    const int imageCount = std::max(1, intOption(args, QStringLiteral("--images"), 10));
    const qint64 imageBytes =
        qint64(std::max(1, intOption(args, QStringLiteral("--megabytes"), 3))) * 1'000'000;
    const qint64 partSize =
        qint64(std::max(1, intOption(args, QStringLiteral("--part-kib"), 1024))) * 1024;

    FakeAscRig rig;
    if (!rig.dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    rig.server->setRecordBodies(false);
    rig.store->setKeepImages(false);
    rig.store->setPartSize(partSize);
    Sink sink;
    rig.server->on("PUT", QStringLiteral("/sink/{file}/{offset}/{size}"),
                   [&sink](const FakeAscRequest &request) { return sink.receive(request); });
    rig.store->addVersion(QStringLiteral("v-next"), QStringLiteral("PREPARE_FOR_SUBMISSION"));

    // The same image files serve every locale: the bytes still travel once per locale.
    QStringList files;
    qint64 fileBytes = 0;
    for (int i = 0; i < imageCount; ++i) {
        const QByteArray png = noisyScreenshot(imageBytes, quint32(i + 1));
        const QString path =
            rig.dir.filePath(QStringLiteral("%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
        if (!writeFileAtomically(path, png)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files.append(path);
        fileBytes += png.size();
    }
    QMap<QString, QStringList> screenshots;
    for (int i = 0; i < localeCount; ++i) {
        const QString locale = AppStoreLocales::all().at(i);
        rig.store->addLocalization(QStringLiteral("v-next"), locale);
        screenshots.insert(locale, files);
    }
    const qint64 roundBytes = fileBytes * localeCount;
    out << "upload: " << localeCount << " locales x " << imageCount << " images of "
        << QString::number(double(fileBytes) / imageCount / 1e6, 'f', 2) << " MB ("
        << QString::number(double(roundBytes) / 1e6, 'f', 1) << " MB per round), parts of "
        << partSize / 1024 << " KiB, " << rounds << " rounds" << Qt::endl;

    const ASCClient::Config config{QUrl(rig.server->baseUrl()), std::chrono::seconds(60)};
    const ASCCredentials credentials{QString::fromLatin1(FakeAscRig::keyID),
                                     QString::fromLatin1(FakeAscRig::issuerID), rig.keyPath};
    const auto ours = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        ASCClient client(config);
        const ASCClient::ScreenshotUploadResult result =
            client.uploadScreenshots(QString::fromLatin1(FakeAscRig::bundleID), screenshots,
                                     credentials, AppPlatform::IOS, {}, {});
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (result.uploaded != localeCount * imageCount)
            throw Error(QStringLiteral("only %1 screenshots were uploaded").arg(result.uploaded));
        return seconds;
    };
    QNetworkAccessManager network;
    const auto plain = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        if (!plainUpload(network, rig.server->baseUrl(), screenshots, partSize))
            throw Error(QStringLiteral("a plain PUT failed"));
        return double(timer.nsecsElapsed()) / 1e9;
    };

    QList<double> oursSeconds;
    QList<double> plainSeconds;
    QList<double> ratios; // ours / plain of each round
    try {
        ours(); // the first round creates the sets; later ones replace their screenshots
        plain();
        for (int round = 0; round < rounds; ++round) {
            oursSeconds.append(ours());
            plainSeconds.append(plain());
            ratios.append(oursSeconds.last() / plainSeconds.last());
        }
    } catch (const Error &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    const QStringList problems = rig.problems();
    if (!problems.isEmpty()) {
        std::fprintf(stderr, "the fake saw faults:\n%s\n", qPrintable(problems.join(u'\n')));
        return 1;
    }

    const double oursRate = double(roundBytes) / median(oursSeconds);
    const double plainRate = double(roundBytes) / median(plainSeconds);
    const auto line = [&](const char *name, double rate, double seconds) {
        out << name << QString::number(rate, 'f', 0) << " bytes/s ("
            << QString::number(rate / 1e6, 'f', 1) << " MB/s, " << QString::number(seconds, 'f', 3)
            << " s per round)" << Qt::endl;
    };
    line("ours:  ", oursRate, median(oursSeconds));
    line("plain: ", plainRate, median(plainSeconds));
    std::sort(ratios.begin(), ratios.end());
    out << "ratios of the rounds, min/median/max: " << QString::number(ratios.first(), 'f', 2) << '/'
        << QString::number(median(ratios), 'f', 2) << '/' << QString::number(ratios.last(), 'f', 2)
        << Qt::endl;
    out << "ratio: " << QString::number(median(ratios), 'f', 2) << Qt::endl;
    return 0;
}
