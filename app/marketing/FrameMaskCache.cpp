#include "app/marketing/FrameMaskCache.h"
#include "app/marketing/MagickFiles.h"
#include "app/marketing/MagickRunner.h"
#include "core/support/Files.h"
#include "core/support/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

namespace tsn {

namespace {

// The cache's folder, private to this user, made with its parents.
bool ensureCacheFolder(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ensurePrivateFolder(path);
}

} // namespace

FrameMaskCache::FrameMaskCache(QString folder) : m_folder(std::move(folder)) {}

QString FrameMaskCache::standardFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("tsn-mkt-masks"));
}

QStringList FrameMaskCache::maskArguments(const QString &frame, const QString &output)
{
    // The alpha channel as a grey image; a black border joins all of the transparent
    // outside, which the flood fill from the corner turns grey; without the border,
    // everything above 1 % turns white, and the negation leaves white only in the
    // transparent opening that no edge reaches.
    QStringList arguments{frame};
    for (const char *argument : {"-alpha", "extract", "-bordercolor", "black", "-border", "1", "-fill", "gray",
                                 "-floodfill", "+0+0", "black", "-shave", "1x1", "-threshold", "1%", "-negate"})
        arguments.append(QLatin1StringView(argument));
    arguments.append(output);
    return arguments;
}

QString FrameMaskCache::mask(const QString &framePath, const MagickWorkFolder &work, const QString &magick,
                             MagickRunner &runner)
{
    const QString key = QFileInfo(framePath).fileName();
    {
        const QMutexLocker locker(&m_lock);
        const auto found = m_masks.constFind(key);
        if (found != m_masks.cend() && QFileInfo::exists(*found))
            return *found;
    }

    const QString made = work.file(QLatin1StringView("mask.png"));
    runner.run(magick, maskArguments(work.input(framePath, QLatin1StringView("frame.png")), made));

    const QString kept = QDir(m_folder).filePath(QFileInfo(key).completeBaseName() + QStringLiteral("-mask.png"));
    const std::optional<QByteArray> bytes = readFile(made);
    if (!bytes || !ensureCacheFolder(m_folder) || !writeFileAtomically(kept, *bytes))
        return made;
    const QMutexLocker locker(&m_lock);
    m_masks.insert(key, kept);
    return kept;
}

} // namespace tsn
