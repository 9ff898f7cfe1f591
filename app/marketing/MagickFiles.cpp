/*
 * Gives one rendering a directory of its own and turns file names into arguments that ImageMagick
 * takes literally. The constructor makes the directory and the destructor deletes it, so a path
 * handed out from it is good only while the object lives. Outputs go through file(), which checks
 * the name and the directory's path; inputs go through input(), which asks file() for a link name
 * when the original path is not plain.
 */
#include "app/marketing/MagickFiles.h"
#include "app/marketing/MarketingRenderError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

namespace tsn {

namespace {

bool isWorkName(QLatin1StringView name)
{
    // The size test rejects a bare ".png"; for "bg-1.png" the loop sees "bg-1".
    if (!name.endsWith(QLatin1StringView(".png")) || name.size() <= 4)
        return false;
    for (const char c : name.chopped(4)) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

// No character that ImageMagick reads as a pattern, a selection or an escape in a file
// name, and no control character.
bool isPlainPath(const QString &path)
{
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || QStringView(u"[]*?{}%\\").contains(c))
            return false;
    }
    return true;
}

MarketingRenderError unsuitablePath(const QString &path)
{
    return MarketingRenderError::failed(QStringLiteral("Ungeeigneter Pfad für ImageMagick: ") + path);
}

} // namespace

MagickWorkFolder::MagickWorkFolder(const QString &parent, const QString &prefix)
{
    const QString path = QDir(QFileInfo(parent).absoluteFilePath())
                             .filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // mkdir(2) fails on anything already there, a planted link included.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throw MarketingRenderError::failed(QStringLiteral("Arbeitsordner nicht anlegbar: ") + path);
    // Set only once mkdir has succeeded: a constructor that throws runs no destructor, so a folder
    // that was already there is not deleted.
    m_path = path;
}

MagickWorkFolder::~MagickWorkFolder()
{
    QDir(m_path).removeRecursively();
}

QString MagickWorkFolder::file(QLatin1StringView name) const
{
    const QString path = m_path + u'/' + name;
    if (!isWorkName(name) || !isPlainPath(m_path))
        throw unsuitablePath(path);
    return path;
}

QString MagickWorkFolder::input(const QString &path, QLatin1StringView linkName) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (isPlainPath(absolute))
        return absolute;
    const QString link = file(linkName);
    // A link from an earlier call for the same file is reused. QFile::link does not overwrite, so
    // a name already taken by something else ends in the throw.
    if (QFileInfo(link).symLinkTarget() == absolute || QFile::link(absolute, link))
        return link;
    throw unsuitablePath(absolute);
}

} // namespace tsn
