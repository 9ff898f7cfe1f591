#include "core/LocaleScaffold.h"

#include "core/AppMetadata.h"
#include "core/MetadataStore.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFileInfo>

namespace tsn::LocaleScaffold {

namespace {

// Takes back what an add() that failed half-way made, so that no half-made language stays
// behind for the application to list: the field files and folders that were not there
// before. Files and folders that were there stay as they are; a folder that holds
// something else by now is kept too.
class Undo {
public:
    explicit Undo(QString fastlaneDirectory) : m_fastlane(std::move(fastlaneDirectory)) {}

    // Remembers `folder` and, for a metadata locale folder, its field files as missing
    // ones, unless they exist now.
    void noteFolder(const QString &folder)
    {
        QStringList missing;
        for (QString path = QDir::cleanPath(folder); path.startsWith(m_fastlane + QLatin1Char('/'));
             path = QFileInfo(path).path()) {
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                break;
            missing.append(path);
        }
        m_folders = missing + m_folders; // deepest first
    }
    void noteFieldFiles(const QString &localeFolder)
    {
        for (const MetadataField &field : AppMetadata::localizedFields()) {
            const QString path = localeFolder + QLatin1Char('/') + field.key + QStringLiteral(".txt");
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                m_files.append(path);
        }
    }
    void run() const
    {
        for (const QString &file : m_files)
            removeFile(file, m_fastlane);
        for (const QString &folder : m_folders)
            QDir().rmdir(folder);
    }

private:
    QString m_fastlane;
    QStringList m_files;
    QStringList m_folders;
};

// The candidates that exist as folders in the fastlane folder, in order; the first
// candidate alone when none does.
QStringList trees(const QString &fastlaneDirectory, const QStringList &candidates)
{
    QStringList found;
    for (const QString &name : candidates) {
        if (QFileInfo(fastlaneDirectory + QLatin1Char('/') + name).isDir())
            found.append(name);
    }
    return found.isEmpty() ? QStringList{candidates.first()} : found;
}

} // namespace

Result add(const QString &locale, const std::optional<QString> &from,
           const QString &fastlaneDirectory)
{
    MetadataStore::requireLocaleFolderName(locale);
    if (from)
        MetadataStore::requireLocaleFolderName(*from);

    Result result;
    const QString fastlane = QDir::cleanPath(fastlaneDirectory);
    const QStringList metadataTrees = trees(fastlane, {QStringLiteral("metadata"), QStringLiteral("metadata_ios")});
    const QStringList screenshotTrees =
        trees(fastlane, {QStringLiteral("screenshots"), QStringLiteral("screenshots_ios")});
    Undo undo(fastlane);
    for (const QString &tree : metadataTrees) {
        const QString folder = fastlane + QLatin1Char('/') + tree + QLatin1Char('/') + locale;
        undo.noteFolder(folder);
        undo.noteFieldFiles(folder);
    }
    for (const QString &tree : screenshotTrees)
        undo.noteFolder(fastlane + QLatin1Char('/') + tree + QLatin1Char('/') + locale);
    try {
        for (const QString &tree : metadataTrees) {
            MetadataStore(fastlane, tree).scaffold(locale, from);
            result.metadataDirs.append(tree + QLatin1Char('/') + locale);
        }
        for (const QString &tree : screenshotTrees) {
            MetadataStore::createFolder(fastlane + QLatin1Char('/') + tree + QLatin1Char('/') + locale, fastlane);
            result.screenshotDirs.append(tree + QLatin1Char('/') + locale);
        }
    } catch (const StoreTextError &) {
        undo.run();
        throw;
    }
    return result;
}

} // namespace tsn::LocaleScaffold
