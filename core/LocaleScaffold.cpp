#include "core/LocaleScaffold.h"

#include "core/MetadataStore.h"

#include <QFileInfo>

namespace tsn::LocaleScaffold {

namespace {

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
    const QStringList metadataTrees =
        trees(fastlaneDirectory, {QStringLiteral("metadata"), QStringLiteral("metadata_ios")});
    for (const QString &tree : metadataTrees) {
        MetadataStore(fastlaneDirectory, tree).scaffold(locale, from);
        result.metadataDirs.append(tree + QLatin1Char('/') + locale);
    }
    const QStringList screenshotTrees =
        trees(fastlaneDirectory, {QStringLiteral("screenshots"), QStringLiteral("screenshots_ios")});
    for (const QString &tree : screenshotTrees) {
        MetadataStore::createFolder(fastlaneDirectory + QLatin1Char('/') + tree + QLatin1Char('/') + locale,
                                    fastlaneDirectory);
        result.screenshotDirs.append(tree + QLatin1Char('/') + locale);
    }
    return result;
}

} // namespace tsn::LocaleScaffold
