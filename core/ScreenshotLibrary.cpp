#include "core/ScreenshotLibrary.h"

#include "core/AppStoreLocales.h"
#include "core/AppleScreenshotSpec.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <tuple>
#include <sys/stat.h>

namespace tsn::ScreenshotLibrary {

namespace {

const QString storeSuffix = QStringLiteral("-store.png");
const QString framedSuffix = QStringLiteral("_framed.png");
const QString pngSuffix = QStringLiteral(".png");

// png, jpg or jpeg in any letter case after the last dot. A leading dot starts a hidden
// name, not an extension: ".png" has none. The extensions are ASCII, so the bytes of a
// name tell it: counting needs no decoding of the names it reads from the folder.
bool isImageName(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return false;
    const QByteArrayView extension = name.sliced(dot + 1);
    for (QByteArrayView candidate : {QByteArrayView("png"), QByteArrayView("jpg"), QByteArrayView("jpeg")}) {
        if (extension.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isImageName(const QString &name)
{
    return isImageName(QByteArrayView(name.toUtf8()));
}

QString childPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// Every entry of a folder, hidden ones included, in name order; empty when the folder
// cannot be listed.
QStringList entryNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Whether an entry of the folder open as `folderHandle` is a regular file, a link to one
// included. A FIFO, device or socket with an image name is no image: opening it could wait
// for ever or never end.
bool isRegularEntry(int folderHandle, const char *name, unsigned char type)
{
    if (type == DT_REG)
        return true;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    struct stat info;
    return ::fstatat(folderHandle, name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

bool isRegularFile(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// The images directly in a folder, in listing order.
QStringList imagesIn(const QString &folder)
{
    QStringList images;
    for (const QString &name : entryNames(folder)) {
        if (isImageName(name) && isRegularFile(childPath(folder, name)))
            images.append(childPath(folder, name));
    }
    return images;
}

// Calls `visit(entry, folderHandle)` for every entry of a folder but "." and "..", in the
// file system's order. Counting runs over every locale folder of every project on each
// scan, so it reads the folder directly: no sorting, no decoding, and a stat only for links.
template <typename Visit>
void forEachEntry(const QByteArray &folder, Visit visit)
{
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return;
    const int handle = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        visit(*entry, handle);
    }
    closedir(dir);
}

// Whether a name is made from another image: a store variant or a framed image.
bool isDerivedName(const QString &name)
{
    return (name.endsWith(storeSuffix) && name.size() > storeSuffix.size())
        || (name.endsWith(framedSuffix) && name.size() > framedSuffix.size());
}

// The image a derived one was made from: "x.png" for "x-store.png" and "x_framed.png".
QString sourceName(const QString &derived)
{
    const QString &suffix = derived.endsWith(storeSuffix) ? storeSuffix : framedSuffix;
    return derived.chopped(suffix.size()) + pngSuffix;
}

// The capture an image shows in the end: its name without the steps it was made in.
QString captureName(QString name, int *steps = nullptr)
{
    int count = 0;
    for (; isDerivedName(name); ++count)
        name = sourceName(name);
    if (steps)
        *steps = count;
    return name;
}

// The images among `names` that another image of the same capture stands for. Per capture
// one image at most goes to the store: of the images made from it (a store variant, a
// framed image, either made from the other), the newest that is not older than the image
// it was made from and, when framed, has a store size; at equal dates the one made in
// more steps, then the store variant. That one supersedes every other image of the
// capture; a capture without such an image keeps them all. `modified(name)` is a file's
// date in milliseconds; `hasStoreSize(name)` is asked of framed images only.
template <typename Modified, typename HasStoreSize>
QSet<QString> supersededAmong(const QSet<QString> &names, Modified modified, HasStoreSize hasStoreSize)
{
    QHash<QString, QStringList> byCapture;
    for (const QString &name : names) {
        if (isDerivedName(name))
            byCapture[captureName(name)].append(name);
    }
    QSet<QString> result;
    for (auto it = byCapture.cbegin(); it != byCapture.cend(); ++it) {
        QStringList members = it.value();
        if (names.contains(it.key()))
            members.append(it.key());
        if (members.size() < 2)
            continue;
        std::optional<QString> standIn;
        std::tuple<qint64, int, bool> best;
        for (const QString &name : it.value()) {
            const QString source = sourceName(name);
            const qint64 date = modified(name);
            if (names.contains(source) && date < modified(source))
                continue; // the image it was made from changed since
            if (name.endsWith(framedSuffix) && !hasStoreSize(name))
                continue;
            int steps = 0;
            captureName(name, &steps);
            const auto rank = std::tuple(date, steps, name.endsWith(storeSuffix));
            if (!standIn || rank > best || (rank == best && name < *standIn)) {
                standIn = name;
                best = rank;
            }
        }
        if (!standIn)
            continue;
        for (const QString &name : std::as_const(members)) {
            if (name != *standIn)
                result.insert(name);
        }
    }
    return result;
}

bool isStoreSize(const std::optional<QSize> &size)
{
    return size && AppleScreenshotSpec::slot(size->width(), size->height()).has_value();
}

// A missing date counts as the most distant past, so two undated files are equally old.
constexpr qint64 undated = std::numeric_limits<qint64>::min();

// Whether an entry is a folder, a link to one included.
bool isFolder(const QByteArray &folder, const dirent &entry)
{
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat info;
    const QByteArray path = folder + '/' + entry.d_name;
    return stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Both paths name one existing file or folder once links are resolved.
bool isSamePlace(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Copies images into locale folders of one destination root so that the destination
// never loses an image: every image is first copied under a hidden temporary name without
// an image extension (never listed), and only when all copies succeeded are they renamed
// over their targets. A failed copy removes every temporary file and every folder the
// transfer created.
// Nothing is written outside the fastlane folder, also not through a linked locale folder.
class Transfer {
public:
    Transfer(QString fastlaneDirectory, QString destinationRoot)
        : m_fastlane(std::move(fastlaneDirectory)), m_root(std::move(destinationRoot)),
          m_anchor(fastlaneWriteAnchor(m_fastlane))
    {
    }

    // False (and error() set) when the image could not be copied.
    bool stage(const QString &source, const QString &locale)
    {
        const QString folder = childPath(m_root, locale);
        if (!isInsideFolder(folder, m_fastlane))
            return fail(QStringLiteral("Ordner %1 %2. Es wurde nichts geändert.")
                            .arg(folder, outsideFolderReason(m_fastlane)));
        if (!ensureFolder(folder))
            return fail(QStringLiteral("Ordner konnte nicht angelegt werden: %1").arg(folder));
        const QString name = lastPathComponent(source);
        const QString target = childPath(folder, name);
        if (isSamePlace(source, target)) {
            m_inPlace[locale].insert(name);
            return true;
        }
        const bool replacing = QFileInfo::exists(target);
        QString reason;
        const std::optional<QString> temporary = copyToTemporary(source, folder, &reason);
        if (!temporary)
            return fail(QStringLiteral("Screenshot konnte nicht kopiert werden: %1 (%2). "
                                       "Es wurde nichts geändert.")
                            .arg(source, reason));
        m_staged.append({*temporary, target, locale, name, replacing});
        return true;
    }

    // Removes what stage() left behind; the destination is as it was before.
    void rollBack()
    {
        for (const Staged &staged : std::as_const(m_staged))
            QFile::remove(staged.temporary);
        m_staged.clear();
        m_inPlace.clear();
        m_replaced.clear();
        for (auto it = m_createdFolders.crbegin(); it != m_createdFolders.crend(); ++it)
            QDir().rmdir(*it);
        m_createdFolders.clear();
    }

    // Puts every staged copy in place. A rename that fails leaves its target as it was and
    // is reported; the others still go in place.
    void commit()
    {
        for (const Staged &staged : std::as_const(m_staged)) {
            if (std::rename(QFile::encodeName(staged.temporary).constData(),
                            QFile::encodeName(staged.target).constData())
                == 0) {
                m_inPlace[staged.locale].insert(staged.name);
                if (staged.replacing)
                    m_replaced.append(staged.locale + QLatin1Char('/') + staged.name);
                continue;
            }
            const QString reason = systemErrorText(errno);
            QFile::remove(staged.temporary);
            m_failedLocales.insert(staged.locale);
            if (m_error.isEmpty())
                m_error = QStringLiteral("Screenshot konnte nicht abgelegt werden: %1 (%2)")
                              .arg(staged.target, reason);
        }
        QSet<QString> folders;
        for (const Staged &staged : std::as_const(m_staged))
            folders.insert(QFileInfo(staged.target).path());
        for (const QString &folder : std::as_const(folders))
            syncFolder(folder);
        m_staged.clear();
    }

    const QString &error() const { return m_error; }
    bool hasFailed(const QString &locale) const { return m_failedLocales.contains(locale); }
    QSet<QString> namesInPlace(const QString &locale) const { return m_inPlace.value(locale); }

    TransferResult result() const
    {
        TransferResult result;
        result.error = m_error;
        for (auto it = m_inPlace.cbegin(); it != m_inPlace.cend(); ++it) {
            if (it->isEmpty())
                continue;
            result.locales.append(it.key()); // QMap: keys ascending
            result.count += int(it->size());
        }
        result.replaced = m_replaced;
        return result;
    }

private:
    struct Staged {
        QString temporary;
        QString target;
        QString locale;
        QString name;
        bool replacing = false; // a same-named image lay at the target
    };

    bool fail(const QString &message)
    {
        m_error = message;
        rollBack();
        return false;
    }

    bool ensureFolder(const QString &folder)
    {
        QStringList missing;
        for (QString path = QDir::cleanPath(folder); !QFileInfo::exists(path);) {
            missing.prepend(path);
            const QString parent = QFileInfo(path).path();
            if (parent == path)
                break;
            path = parent;
        }
        // A project without a fastlane folder gets one; a project folder that is gone, none.
        if (!createFolder(folder, nullptr, m_anchor))
            return false;
        m_createdFolders.append(missing);
        return true;
    }

    // A full copy of `source` (contents, permissions, modification date) under a temporary
    // name in `folder`. The date matters: whether a store variant supersedes its original
    // is decided by the two files' dates.
    static std::optional<QString> copyToTemporary(const QString &source, const QString &folder,
                                                  QString *reason)
    {
        const QFileInfo info(source);
        const std::optional<QByteArray> bytes = readFile(source, FileKind::Image, reason);
        if (!bytes)
            return std::nullopt;
        std::optional<QString> temporary =
            writeTemporaryFile(childPath(folder, lastPathComponent(source)), *bytes, reason, info.permissions());
        if (temporary)
            setModificationTime(*temporary, info.lastModified());
        return temporary;
    }

    QString m_fastlane;
    QString m_root;
    QString m_anchor;
    QList<Staged> m_staged;
    QStringList m_replaced; // "<locale>/<name>", in the order they went in place
    QStringList m_createdFolders; // parents before children
    QMap<QString, QSet<QString>> m_inPlace; // locale → names of images now in place
    QSet<QString> m_failedLocales;
    QString m_error;
};

} // namespace

QStringList imageURLs(const QString &fastlaneDirectory, const QString &locale,
                      const QString &subfolder)
{
    QStringList images = imagesIn(childPath(childPath(fastlaneDirectory, subfolder), locale));
    sortInUploadOrder(images);
    return images;
}

QList<ScannedImage> scanImages(const QString &fastlaneDirectory, const QString &locale,
                               const QString &subfolder, QSet<QString> *superseded, Headers headers)
{
    QSet<QString> hidden;
    const auto finish = [&](QList<ScannedImage> images) {
        if (superseded)
            *superseded = std::move(hidden);
        return images;
    };
    const QByteArray folder = QFile::encodeName(childPath(childPath(fastlaneDirectory, subfolder), locale));
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return finish({});
    const int handle = dirfd(dir);
    // The names as listed, one after another with their terminating zero, so that each
    // header is read by the bytes the folder gave without encoding the name again.
    QByteArray listedNames;
    QList<qsizetype> nameStarts;
    QList<bool> listedAsFile;
    QList<ScannedImage> images;
    bool hasVariant = false;
    while (const dirent *entry = readdir(dir)) {
        if (!isImageName(QByteArrayView(entry->d_name)) || !isRegularEntry(handle, entry->d_name, entry->d_type))
            continue; // "." and ".." included: no extension
        nameStarts.append(listedNames.size());
        listedNames.append(entry->d_name, qsizetype(std::strlen(entry->d_name)) + 1);
        listedAsFile.append(entry->d_type == DT_REG);
        images.append(ScannedImage{QFile::decodeName(entry->d_name), std::nullopt});
        hasVariant = hasVariant || isDerivedName(images.last().name);
    }
    if (hasVariant && (superseded || headers == Headers::ExceptSuperseded)) {
        QSet<QString> names;
        names.reserve(images.size());
        for (const ScannedImage &image : std::as_const(images))
            names.insert(image.name);
        hidden = supersededAmong(
            names,
            [handle](const QString &name) {
                struct stat info;
                if (::fstatat(handle, QFile::encodeName(name).constData(), &info, 0) != 0)
                    return undated;
                return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
            },
            [handle](const QString &name) {
                const std::optional<ImageHeader> header =
                    readImageHeaderAt(handle, QFile::encodeName(name).constData(), false, HeaderDepth::Size);
                return isStoreSize(header ? std::optional(header->size) : std::nullopt);
            });
    }
    for (qsizetype i = 0; i < images.size(); ++i) {
        if (headers == Headers::ExceptSuperseded && hidden.contains(images[i].name))
            continue;
        images[i].header = readImageHeaderAt(handle, listedNames.constData() + nameStarts[i], listedAsFile[i],
                                             HeaderDepth::Size);
    }
    closedir(dir);
    return finish(std::move(images));
}

QMap<QString, int> counts(const QString &fastlaneDirectory, const QString &subfolder)
{
    const QByteArray root = QFile::encodeName(childPath(fastlaneDirectory, subfolder));
    QMap<QString, int> result;
    forEachEntry(root, [&](const dirent &locale, int) {
        if (locale.d_name[0] == '.' || !isFolder(root, locale))
            return;
        const QString name = QFile::decodeName(locale.d_name);
        if (!isLanguageFolder(name))
            return;
        int count = 0;
        forEachEntry(root + '/' + locale.d_name, [&count](const dirent &image, int handle) {
            if (isImageName(QByteArrayView(image.d_name)) && isRegularEntry(handle, image.d_name, image.d_type))
                ++count;
        });
        if (count > 0)
            result.insert(name, count);
    });
    return result;
}

QStringList removeImages(const QString &fastlaneDirectory, const QString &locale, const QString &subfolder)
{
    const QString folder = childPath(childPath(fastlaneDirectory, subfolder), locale);
    if (!isInsideFolder(folder, fastlaneDirectory))
        return {folder + QStringLiteral(" (") + outsideFolderReason(fastlaneDirectory) + QLatin1Char(')')};
    const QByteArray native = QFile::encodeName(folder);
    const auto listImages = [&native] {
        QList<QByteArray> names;
        forEachEntry(native, [&names](const dirent &entry, int handle) {
            if (isImageName(QByteArrayView(entry.d_name)) && isRegularEntry(handle, entry.d_name, entry.d_type))
                names.append(QByteArray(entry.d_name));
        });
        return names;
    };

    QMap<QByteArray, QString> failures;
    const QList<QByteArray> listed = listImages();
    if (!listed.isEmpty()) {
        DIR *dir = opendir(native.constData());
        const int openError = errno;
        for (const QByteArray &name : listed) {
            // The listed name itself, not a decoded and encoded again copy of it: a name that
            // is not valid UTF-8 would come back as another one, and "no such file" would
            // pass for done while the image stays.
            if (!dir)
                failures.insert(name, systemErrorText(openError));
            else if (::unlinkat(dirfd(dir), name.constData(), 0) != 0)
                failures.insert(name, systemErrorText(errno));
        }
        if (dir)
            closedir(dir);
    }
    // Whatever happened on the way, an image that is still listed is not removed.
    QStringList remaining;
    for (const QByteArray &name : listImages()) {
        if (!listed.contains(name))
            continue; // put there since: not ours
        const QString reason = failures.value(name, QStringLiteral("noch vorhanden"));
        remaining.append(QFile::decodeName(name) + QStringLiteral(" (") + reason + QLatin1Char(')'));
    }
    return remaining;
}

void sortInUploadOrder(QStringList &paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return naturalLess(lastPathComponent(a), lastPathComponent(b));
    });
}

QString captureOf(const QString &name)
{
    return captureName(name);
}

QString storeVariantName(const QString &originalName)
{
    if (!originalName.endsWith(pngSuffix))
        return {};
    return originalName.chopped(pngSuffix.size()) + storeSuffix;
}

QSet<QString> supersededOriginals(const QStringList &images)
{
    QHash<QString, QString> pathByName;
    for (auto it = images.crbegin(); it != images.crend(); ++it)
        pathByName.insert(lastPathComponent(*it), *it); // walked backwards: the first path wins

    return supersededAmong(
        QSet<QString>(pathByName.keyBegin(), pathByName.keyEnd()),
        [&](const QString &name) {
            const QDateTime date = QFileInfo(pathByName.value(name)).lastModified();
            return date.isValid() ? date.toMSecsSinceEpoch() : undated;
        },
        [&](const QString &name) { return isStoreSize(pixelSize(pathByName.value(name))); });
}

bool fileImage(const QByteArray &bytes, const QString &fastlaneDirectory, const QString &subfolder,
               const QString &locale, const QString &name, QString *error)
{
    if (!isSafeFileName(locale) || !isSafeFileName(name)) {
        if (error)
            *error = QStringLiteral("kein einfacher Dateiname");
        return false;
    }
    if (!isLanguageFolder(locale)) {
        if (error)
            *error = QStringLiteral("„%1“ ist keine Sprache").arg(locale);
        return false;
    }
    const QString folder = childPath(childPath(fastlaneDirectory, subfolder), locale);
    return createFolder(folder, error, fastlaneDirectory)
        && writeFileAtomically(childPath(folder, name), bytes, error, WriteOptions::inside(fastlaneDirectory));
}

TransferResult importImages(const QString &fastlaneDirectory, const QString &from,
                            const QString &fallbackLocale, const QString &destSubfolder)
{
    Transfer transfer(fastlaneDirectory, childPath(fastlaneDirectory, destSubfolder));
    QStringList skipped;
    const auto stageAll = [&](const QStringList &images, const QString &locale) {
        for (const QString &image : images) {
            if (!transfer.stage(image, locale))
                return false;
        }
        return true;
    };
    // Only the store's own codes become languages: any other folder would be a language
    // the upload passes over.
    QStringList languages;
    for (const QString &name : entryNames(from)) {
        if (name.startsWith(QLatin1Char('.')) || !QFileInfo(childPath(from, name)).isDir())
            continue;
        if (AppStoreLocales::all().contains(name))
            languages.append(name);
        else
            skipped.append(QStringLiteral("Ordner „%1“ (kein App-Store-Sprachcode)").arg(name));
    }
    // Loose images go into the fallback language only when the folder is a plain folder of
    // images; beside language folders no language of theirs is known.
    const QStringList loose = imagesIn(from);
    const QString looseReason = !languages.isEmpty() ? QStringLiteral("liegt neben den Sprachordnern")
                                : fallbackLocale.isEmpty() ? QStringLiteral("keine Sprache gewählt")
                                                           : QString();
    if (!looseReason.isEmpty()) {
        for (const QString &image : loose)
            skipped.append(QStringLiteral("„%1“ (%2)").arg(lastPathComponent(image), looseReason));
    } else if (!stageAll(loose, fallbackLocale)) {
        return transfer.result();
    }
    for (const QString &name : std::as_const(languages)) {
        if (!stageAll(imagesIn(childPath(from, name)), name))
            return transfer.result();
    }
    transfer.commit();
    TransferResult result = transfer.result();
    result.skipped = skipped;
    return result;
}

QString importNotice(const TransferResult &result)
{
    QStringList parts;
    parts.append(QStringLiteral("Importiert: %1 ").arg(result.count)
                 + (result.count == 1 ? QStringLiteral("Bild") : QStringLiteral("Bilder")));
    if (!result.locales.isEmpty())
        parts.last() += QStringLiteral(" (") + result.locales.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!result.replaced.isEmpty())
        parts.append(QStringLiteral("ersetzt: ") + result.replaced.join(QStringLiteral(", ")));
    if (!result.skipped.isEmpty())
        parts.append(QStringLiteral("übersprungen: ") + result.skipped.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

TransferResult replaceImages(const QString &fastlaneDirectory, const QString &from,
                             const QString &to)
{
    const QString sourceRoot = childPath(fastlaneDirectory, from);
    const QString destinationRoot = childPath(fastlaneDirectory, to);
    if (isSamePlace(sourceRoot, destinationRoot)) {
        TransferResult refused;
        refused.error = QStringLiteral("Quelle und Ziel sind derselbe Ordner: %1. "
                                       "Es wurde nichts übernommen.")
                            .arg(destinationRoot);
        return refused;
    }

    Transfer transfer(fastlaneDirectory, destinationRoot);
    QMap<QString, QStringList> previousImages; // locale → destination images before
    for (const QString &locale : entryNames(sourceRoot)) {
        if (locale.startsWith(QLatin1Char('.')) || !isLanguageFolder(locale))
            continue;
        const QStringList images = imageURLs(fastlaneDirectory, locale, from);
        if (images.isEmpty())
            continue;
        previousImages.insert(locale, imageURLs(fastlaneDirectory, locale, to));
        for (const QString &image : images) {
            if (!transfer.stage(image, locale))
                return transfer.result();
        }
    }
    transfer.commit();

    // Only now that the new images are in place do the ones they replace go.
    for (auto it = previousImages.cbegin(); it != previousImages.cend(); ++it) {
        if (transfer.hasFailed(it.key()))
            continue;
        const QSet<QString> kept = transfer.namesInPlace(it.key());
        for (const QString &old : it.value()) {
            if (!kept.contains(lastPathComponent(old)))
                removeFile(old, fastlaneDirectory); // an image that stays is no loss
        }
    }
    return transfer.result();
}

} // namespace tsn::ScreenshotLibrary
