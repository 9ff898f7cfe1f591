#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// Adds a store language to a project's fastlane folder: its store-text files in every
// metadata tree and its folder in every screenshot tree.
namespace LocaleScaffold {

struct Result {
    // Prepared locale folders relative to the fastlane folder, such as "metadata/de-DE".
    QStringList metadataDirs;
    // Created screenshot locale folders, such as "screenshots/de-DE".
    QStringList screenshotDirs;

    bool operator==(const Result &) const = default;
};

// Trees are "metadata" and "metadata_ios" (then "screenshots" and "screenshots_ios"),
// those that exist as folders, or the first of each pair when neither does. In each
// metadata tree the locale folder gets the localized field files it lacks, empty or
// with the texts of `from`; in each screenshot tree the locale folder is created.
// Accepts any code that names one folder (the caller checks it against the App
// Store's list); an unsafe `locale` or `from` is refused before anything is touched.
// Throws StoreTextError at the first failure, after removing what this call created (the
// field files and folders that were not there before), so that no half-made language
// stays; what was there before stays as it was.
Result add(const QString &locale, const std::optional<QString> &from,
           const QString &fastlaneDirectory);

} // namespace LocaleScaffold

} // namespace tsn
