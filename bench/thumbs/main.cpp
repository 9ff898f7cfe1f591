// Shows a language of 200 PNG screenshots at 1290 × 2796 (gradients with noise, so that
// they decode like real shots) in the media browser's library offscreen at 1280 × 800,
// then scrolls through it until every image has been shown. In the same run a baseline
// does it the plain way: each cell reads its whole file and decodes it at full size on the
// GUI thread when it first comes into view, and keeps the image. Both report the time until
// the first view is fully loaded, the time until all images were loaded while scrolling,
// the longest stall of the GUI thread (a 5 ms heartbeat) while showing the first view and
// while scrolling, and the growth of resident memory
// (ours also the cache's bytes). The last line is "ratio: <baseline memory / ours>".
//
// Options: --images <n> (default 200).

#include "app/media/LibraryOverview.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/ThumbnailCache.h"
#include "app/media/ThumbnailGrid.h"
#include "app/kit/ProjectScroll.h"
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "bench/common/BenchFigures.h"
#include "core/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <cstdio>
#include <unistd.h>

using namespace tsn;
using tsn::bench::intOption;

namespace {

const QSize shotSize(1290, 2796);
const QSize cellSize(180, 320);

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

QString mib(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

QString ms(qint64 value)
{
    return QString::number(value) + QStringLiteral(" ms");
}

// A screenshot-like PNG: a vertical gradient in the image's own colours, bands of UI-like
// blocks and noise everywhere.
bool writeShot(const QString &path, int seed)
{
    QImage image(shotSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, shotSize.height());
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 120, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 90) % 360, 160, 120));
    painter.fillRect(image.rect(), gradient);
    for (int band = 0; band < 12; ++band)
        painter.fillRect(QRect(80, 300 + band * 200, 1130, 140), QColor(255, 255, 255, 60 + band * 8));
    painter.end();
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + noise, 0, 255), std::clamp(qGreen(p) + noise, 0, 255),
                           std::clamp(qBlue(p) + noise, 0, 255));
        }
    }
    return image.save(path, "PNG", 80);
}

// The longest gap between ticks of a 5 ms timer on the GUI thread.
class Heartbeat : public QObject {
public:
    Heartbeat()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

struct Figures {
    qint64 firstShow = 0;
    qint64 allLoaded = 0;
    qint64 firstStall = 0; // until the first view is loaded, the window's first paint included
    qint64 stall = 0;      // while scrolling
    qint64 resident = 0;
    qint64 cache = -1;
};

void spin(int milliseconds = 1)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
}

// Scrolls `bar` by half a page whenever `settled` holds, until `done` holds.
void scrollThrough(QScrollBar *bar, int page, const std::function<bool()> &settled, const std::function<bool()> &done)
{
    while (!done()) {
        spin();
        if (!settled())
            continue;
        if (bar->value() >= bar->maximum())
            bar->setValue(0); // once more from the top for what was dropped on the way
        else
            bar->setValue(bar->value() + page / 2);
    }
}

Figures ours(const QString &projectFolder, int count)
{
    auto defaults = UserDefaults::inMemory();
    MemorySecretStore secrets;
    AppModel model(*defaults, secrets);
    XcodeProject project;
    project.id = project.url = projectFolder;
    project.name = QStringLiteral("Bench");
    project.fastlaneDirectory = projectFolder + QStringLiteral("/fastlane");

    Figures figures;
    const qint64 before = residentBytes();
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    MediaBrowserView view(model, nullptr, nullptr, project, std::nullopt);
    view.resize(1280, 800);
    view.show();
    heartbeat.start();
    const auto grids = [&view] {
        auto *library = qobject_cast<LibraryOverview *>(view.libraryContent());
        return library ? library->findChildren<ThumbnailGrid *>() : QList<ThumbnailGrid *>();
    };
    const auto settled = [&] {
        const QList<ThumbnailGrid *> all = grids();
        if (all.isEmpty() || view.browser().isBusy())
            return false;
        for (ThumbnailGrid *grid : all) {
            grid->refreshWanted();
            if (grid->isWaitingForImages())
                return false;
        }
        return true;
    };
    while (!settled())
        spin();
    figures.firstShow = clock.elapsed();
    figures.firstStall = heartbeat.stop();
    heartbeat.start();
    QScrollBar *bar = view.scroll()->verticalScrollBar();
    scrollThrough(bar, view.scroll()->viewport()->height(), settled,
                  [&] { return view.thumbnails().cachedCount() >= count; });
    figures.allLoaded = clock.elapsed();
    figures.stall = heartbeat.stop();
    figures.resident = residentBytes() - before;
    figures.cache = view.thumbnails().cachedBytes();
    return figures;
}

// The plain way: a scrolling grid whose cells read and decode their whole file on the GUI
// thread when first painted, and keep the image.
class BaselineGrid : public QWidget {
public:
    explicit BaselineGrid(QStringList paths) : m_paths(std::move(paths)), m_images(m_paths.size())
    {
        setFixedSize(1260, rows() * (cellSize.height() + 60));
    }
    int loaded() const { return m_loaded; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < m_paths.size(); ++i) {
            const QRect cell = cellRect(i);
            if (!cell.intersects(event->rect()))
                continue;
            if (m_images[i].isNull()) {
                QFile file(m_paths[i]);
                if (file.open(QIODevice::ReadOnly))
                    m_images[i] = QImage::fromData(file.readAll());
                ++m_loaded;
            }
            const QSizeF shown = QSizeF(m_images[i].size()).scaled(QSizeF(cell.size()), Qt::KeepAspectRatio);
            QRectF target(QPointF(), shown);
            target.moveCenter(QRectF(cell).center());
            painter.drawImage(target, m_images[i]);
        }
    }

private:
    static constexpr int columns = 6;
    int rows() const { return int((m_paths.size() + columns - 1) / columns); }
    QRect cellRect(int i) const
    {
        return QRect(QPoint((i % columns) * (cellSize.width() + 16), (i / columns) * (cellSize.height() + 60)),
                     cellSize);
    }

    QStringList m_paths;
    QList<QImage> m_images;
    int m_loaded = 0;
};

Figures baseline(const QStringList &paths)
{
    Figures figures;
    const qint64 before = residentBytes();
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    QScrollArea area;
    auto *grid = new BaselineGrid(paths);
    area.setWidget(grid);
    area.resize(1280, 800);
    area.show();
    heartbeat.start();
    while (grid->loaded() == 0)
        spin();
    figures.firstShow = clock.elapsed();
    figures.firstStall = heartbeat.stop();
    heartbeat.start();
    QScrollBar *bar = area.verticalScrollBar();
    scrollThrough(bar, area.viewport()->height(), [] { return true; },
                  [&] { return grid->loaded() >= paths.size(); });
    figures.allLoaded = clock.elapsed();
    figures.stall = heartbeat.stop();
    figures.resident = residentBytes() - before;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = std::max(1, intOption(app.arguments(), QStringLiteral("--images"), 200));

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Bench");
    const QString german = folder + QStringLiteral("/fastlane/screenshots/de-DE");
    if (!dir.isValid() || !QDir().mkpath(german)) {
        std::fprintf(stderr, "cannot make the library folder\n");
        return 1;
    }
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(german + QStringLiteral("/shot-%1.png").arg(i, 3, 10, QLatin1Char('0')));
    QList<int> seeds;
    for (int i = 0; i < count; ++i)
        seeds.append(i);
    const QList<bool> written = QtConcurrent::blockingMapped<QList<bool>>(
        seeds, [&paths](int i) { return writeShot(paths.at(i), i + 1); });
    if (written.contains(false)) {
        std::fprintf(stderr, "cannot write the screenshots\n");
        return 1;
    }
    out << "library: " << count << " PNG screenshots at 1290 × 2796" << Qt::endl;

    const Figures cached = ours(folder, count);
    out << "ours:     first view " << ms(cached.firstShow) << ", all loaded " << ms(cached.allLoaded)
        << ", longest stall " << ms(cached.firstStall) << " showing, " << ms(cached.stall) << " scrolling, resident +" << mib(cached.resident) << ", cache "
        << mib(cached.cache) << Qt::endl;
    const Figures plain = baseline(paths);
    out << "baseline: first view " << ms(plain.firstShow) << ", all loaded " << ms(plain.allLoaded)
        << ", longest stall " << ms(plain.firstStall) << " showing, " << ms(plain.stall) << " scrolling, resident +" << mib(plain.resident) << Qt::endl;
    out << "ratio: " << QString::number(double(plain.resident) / double(std::max<qint64>(1, cached.resident)), 'f', 1)
        << Qt::endl;
    return 0;
}
