#pragma once
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThreadPool>
#include <atomic>
#include <list>
#include <memory>

namespace tsn {

// The decoded library images of the media screens (thumbnails, preview pages, staging and
// panorama cards), scaled down while decoding to the size they are shown at. Decoding runs
// on a low-priority pool of the cache's own; a result lands on the GUI thread and is
// announced by imageReady(), never before the request() that asked for it has returned.
// Entries are kept by their key, the file's identity (path,
// "#" and its modification time, so a rewritten file is read anew) and the size asked
// for, in least-recently-used order within a byte budget. A key is decoded once while it
// is wanted; a request its owner no longer wants is dropped before it is decoded; a file
// that does not decode is remembered as such until it changes; one that went away while
// it was decoded (its folder renamed or unmounted) counts as missing, and is decoded again
// when it is back. GUI thread only.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultBudget = qint64(64) * 1024 * 1024;

    explicit ThumbnailCache(qint64 budgetBytes = defaultBudget, QObject *parent = nullptr);
    // Waits for the decodes under way; their images are not kept.
    ~ThumbnailCache() override;

    // "<path>#<seconds since 1970 with fraction>", 0 when the file has no date.
    static QString identity(const QString &path);
    // The key of `path` shown at `pixels`.
    static QString key(const QString &path, QSize pixels);

    struct Lookup {
        QString key;
        QImage image;        // null until decoded, and for a file that does not decode
        bool failed = false; // the file does not decode
    };
    // The image of `path` fitted into `pixels` (aspect kept, never enlarged). While it is
    // not decoded a decode is queued for `owner`, unless one is queued already.
    Lookup request(const QString &path, QSize pixels, const void *owner = nullptr);
    // The image kept under `key`, or null; nothing is queued. A view shows it while a
    // file it showed before is decoded anew (rewritten) or cannot be read (its folder gone).
    QImage cached(const QString &key) const;
    // Drops the queued decodes of `owner` whose keys are not in `wanted`.
    void keepOnly(const void *owner, const QSet<QString> &wanted);

    qint64 budget() const { return m_budget; }
    qint64 cachedBytes() const { return m_bytes; }
    int cachedCount() const { return int(m_entries.size()); }
    // Decodes started so far (dropped ones not counted).
    int decodeCount() const { return m_decodes.load(); }
    bool isPending(const QString &key) const { return m_pending.contains(key); }
    // The file of `key` turned out not to decode.
    bool hasFailed(const QString &key) const { return m_failed.contains(key); }
    QThreadPool &pool() { return m_pool; }

Q_SIGNALS:
    // The image of `key` arrived, or the file turned out not to decode.
    void imageReady(const QString &key);

private:
    struct Entry {
        QImage image;
        std::list<QString>::iterator place;
    };
    struct Pending {
        const void *owner = nullptr;
        std::shared_ptr<std::atomic_bool> dropped;
    };
    void store(const QString &key, const QImage &image);

    qint64 m_budget;
    qint64 m_bytes = 0;
    std::list<QString> m_order; // most recently used first
    QHash<QString, Entry> m_entries;
    QSet<QString> m_failed;
    QHash<QString, Pending> m_pending;
    std::shared_ptr<std::atomic_int> m_decodeCounter = std::make_shared<std::atomic_int>(0);
    std::atomic_int &m_decodes = *m_decodeCounter;
    QThreadPool m_pool;
};

} // namespace tsn
