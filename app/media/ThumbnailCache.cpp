#include "app/media/ThumbnailCache.h"

#include "app/kit/ImageDecoding.h"
#include "app/media/LibraryScan.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace tsn {

namespace {

// The image fitted into `pixels`; null when it does not decode.
QImage decodeScaled(const QString &path, QSize pixels)
{
    const std::unique_ptr<QFile> file = LibraryScan::openImageFile(path);
    if (!file)
        return {};
    QImageReader reader(file.get());
    return ImageDecoding::fitted(reader, pixels);
}

} // namespace

ThumbnailCache::ThumbnailCache(qint64 budgetBytes, QObject *parent) : QObject(parent), m_budget(budgetBytes)
{
    // Decoding must never take the processor from the window.
    m_pool.setThreadPriority(QThread::LowPriority);
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
}

ThumbnailCache::~ThumbnailCache()
{
    for (const Pending &pending : std::as_const(m_pending))
        *pending.dropped = true;
    m_pool.waitForDone();
}

QString ThumbnailCache::identity(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    const double seconds = modified.isValid() ? double(modified.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    return path + QLatin1Char('#') + QString::number(seconds, 'f', 3);
}

QString ThumbnailCache::key(const QString &path, QSize pixels)
{
    return identity(path) + QLatin1Char('@') + QString::number(pixels.width()) + QLatin1Char('x')
        + QString::number(pixels.height());
}

ThumbnailCache::Lookup ThumbnailCache::request(const QString &path, QSize pixels, const void *owner)
{
    Lookup lookup;
    lookup.key = key(path, pixels);
    const auto found = m_entries.find(lookup.key);
    if (found != m_entries.end()) {
        m_order.splice(m_order.begin(), m_order, found->place);
        lookup.image = found->image;
        return lookup;
    }
    if (m_failed.contains(lookup.key)) {
        lookup.failed = true;
        return lookup;
    }
    const auto pending = m_pending.find(lookup.key);
    if (pending != m_pending.end()) {
        pending->owner = owner;
        return lookup;
    }
    auto dropped = std::make_shared<std::atomic_bool>(false);
    m_pending.insert(lookup.key, Pending{owner, dropped});
    struct Decoded {
        QImage image;
        QString failedKey; // the file's key when it did not decode
    };
    QtConcurrent::run(&m_pool, [path, pixels, dropped, counter = m_decodeCounter]() -> std::optional<Decoded> {
        if (*dropped)
            return std::nullopt;
        ++*counter;
        Decoded decoded{decodeScaled(path, pixels), {}};
        // Told by the file as it is after the failure: one that went away meanwhile (its
        // project folder renamed, unmounted) fails as a missing file, not as the version
        // that was asked for, which is decoded again when it is back.
        if (decoded.image.isNull())
            decoded.failedKey = key(path, pixels);
        return decoded;
    }).then(this, [this, key = lookup.key, dropped](const std::optional<Decoded> &decoded) {
        const auto still = m_pending.constFind(key);
        if (still == m_pending.constEnd() || still->dropped != dropped)
            return; // dropped, or asked for anew since
        m_pending.erase(still);
        if (!decoded)
            return;
        if (decoded->image.isNull())
            m_failed.insert(decoded->failedKey);
        else
            store(key, decoded->image);
        // A decode that ends before its continuation is attached (an empty file) lands here
        // still inside request(): the asker has not yet taken the key as the one it waits
        // for, and would wait for good. The news comes on the next turn of the event loop.
        QMetaObject::invokeMethod(this, [this, key] { Q_EMIT imageReady(key); }, Qt::QueuedConnection);
    });
    return lookup;
}

QImage ThumbnailCache::cached(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    return found != m_entries.constEnd() ? found->image : QImage();
}

void ThumbnailCache::keepOnly(const void *owner, const QSet<QString> &wanted)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->owner == owner && !wanted.contains(it.key())) {
            *it->dropped = true;
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
}

void ThumbnailCache::store(const QString &key, const QImage &image)
{
    m_order.push_front(key);
    m_entries.insert(key, Entry{image, m_order.begin()});
    m_bytes += image.sizeInBytes();
    // The newest entry stays even when it alone is over the budget.
    while (m_bytes > m_budget && m_order.size() > 1) {
        const QString oldest = m_order.back();
        m_order.pop_back();
        m_bytes -= m_entries.take(oldest).image.sizeInBytes();
    }
}

} // namespace tsn
