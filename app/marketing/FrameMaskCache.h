#pragma once
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace tsn {

class MagickRunner;
class MagickWorkFolder;

// The screen masks of the device frames: white exactly in a frame's transparent screen
// opening, black elsewhere. Each frame's mask is made once per cache object (the
// application keeps one for its whole run) and kept as a file in a private folder of
// the user's cache. Thread-safe: renderings of the run queue and of the composer's
// previews share one cache; two that need the same missing mask may both make it, and
// the later one wins.
class FrameMaskCache {
public:
    // Keeps the mask files in `folder`, created with mode 0700 when first needed.
    explicit FrameMaskCache(QString folder);

    // "tsn-mkt-masks" in the application's cache folder.
    static QString standardFolder();

    // The ImageMagick arguments that make the mask of `frame` at `output`.
    static QStringList maskArguments(const QString &frame, const QString &output);

    // The mask of the frame image at `framePath`, keyed by the frame's file name. A mask
    // made earlier is returned while its file exists; otherwise `magick` makes it in
    // `work` through `runner` and it is stored in the folder. When the folder cannot be
    // used the mask of `work` serves this rendering alone. Throws what the runner
    // throws; a failed command leaves the cache as it was.
    QString mask(const QString &framePath, const MagickWorkFolder &work, const QString &magick,
                 MagickRunner &runner);

    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
    QMutex m_lock;
    QHash<QString, QString> m_masks; // frame file name → mask file
};

} // namespace tsn
