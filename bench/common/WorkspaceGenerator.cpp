/*
 * Lays out a folder of numbered projects, each with an Xcode project file, a Fastfile and
 * screenshot folders, from fixture files read once into memory. Fixtures are dealt out in rotation
 * by project index, and chosen projects are enlarged with generated lines, so the same fixtures
 * and options give the same tree. A failure at any step returns nothing and leaves on disk what
 * was already written.
 */
#include "bench/common/WorkspaceGenerator.h"

#include "core/support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tsn::bench {

namespace {

// A smaller locale count takes codes from the front: 3 gives ar-SA, ca and cs.
const char *const localeCodes[] = {
    "ar-SA", "ca",    "cs",    "da",    "de-DE", "el",    "en-AU", "en-CA", "en-GB", "en-US",
    "es-ES", "es-MX", "fi",    "fr-CA", "fr-FR", "he",    "hi",    "hr",    "hu",    "id",
    "it",    "ja",    "ko",    "ms",    "nl-NL", "no",    "pl",    "pt-BR", "pt-PT", "ro",
    "ru",    "sk",    "sv",    "th",    "tr",    "uk",    "vi",    "zh-Hans", "zh-Hant"};

struct Source {
    QString name;
    QByteArray bytes;
};

// The files of one fixture folder, smallest first.
std::optional<QList<Source>> readFixtures(const QString &folder, const QString &suffix, QString *error)
{
    QList<Source> sources;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        auto bytes = readFile(folder + QLatin1Char('/') + name);
        if (!bytes) {
            if (error)
                *error = QStringLiteral("cannot read %1/%2").arg(folder, name);
            return std::nullopt;
        }
        sources.append({name, std::move(*bytes)});
    }
    // An empty list has to be an error here, because the generator picks a fixture by the
    // remainder of a division by the list's size.
    if (sources.isEmpty()) {
        if (error)
            *error = QStringLiteral("no *%1 files in %2").arg(suffix, folder);
        return std::nullopt;
    }
    // The names arrive sorted and the sort is stable, so fixtures of equal size stay in name order
    // and the rotation is the same on each run.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const Source &a, const Source &b) { return a.bytes.size() < b.bytes.size(); });
    return sources;
}

// File references of generated source files, as many as fill `size` bytes.
QByteArray fileReferences(qint64 size)
{
    QByteArray padding;
    padding.reserve(size + 256);
    for (quint64 n = 0; padding.size() < size; ++n) {
        // The counter makes the ids distinct. The sum has 16 hex digits and zeros fill it up to
        // 24, so n = 10 gives 00000000F00D00000000000A.
        const QByteArray id = QByteArray::number(0xF00D0000'00000000ULL + n, 16).toUpper().rightJustified(24, '0');
        const QByteArray file = "Generated" + QByteArray::number(n) + ".swift";
        padding += "\t\t" + id + " /* " + file + " */ = {isa = PBXFileReference; lastKnownFileType = "
                   "sourcecode.swift; path = " + file + "; sourceTree = \"<group>\"; };\n";
    }
    return padding;
}

QByteArray padded(const QByteArray &project, const QByteArray &padding, qint64 size)
{
    // The marker includes its line feed, so the insertion point after it is the start of the
    // section's first entry.
    constexpr QByteArrayView marker("/* Begin PBXFileReference section */\n");
    qsizetype at = project.indexOf(marker);
    at = at < 0 ? 0 : at + marker.size();
    const qsizetype missing = qMax<qint64>(0, size - project.size());
    // Whole lines only, so the file stays well-formed.
    qsizetype cut = padding.lastIndexOf('\n', qMin<qsizetype>(missing, padding.size()) - 1) + 1;
    // For a project below the target size, the cut is the last line end within the missing bytes:
    // with 100-byte lines and 250 bytes missing it is 200. The result then falls short of the
    // target by less than one line, and if not even one line fits, nothing is inserted.
    return project.left(at) + padding.left(cut) + project.mid(at);
}

// Plain writes: this is scratch data of a benchmark, written once.
bool writePlain(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

// An existing folder counts as success, and missing parents are created too, so the screenshots
// folder needs no call of its own.
bool makeFolder(const QString &path, QString *error)
{
    if (QDir().mkpath(path))
        return true;
    if (error)
        *error = QStringLiteral("cannot create %1").arg(path);
    return false;
}

} // namespace

std::optional<Workspace> generateWorkspace(const QString &root, const QString &fixturesDir,
                                           const WorkspaceOptions &options, QString *error)
{
    // Both folders are read before either result is checked, so when both fail the error tells of
    // the Fastfiles. Nothing has been written under the root by then.
    const auto projects = readFixtures(fixturesDir + QStringLiteral("/pbxproj"), QStringLiteral(".pbxproj"), error);
    const auto fastfiles = readFixtures(fixturesDir + QStringLiteral("/fastfile"), QStringLiteral(".Fastfile"), error);
    if (!projects || !fastfiles)
        return std::nullopt;
    // Built once and shared by the padded projects, which therefore carry the same generated ids.
    // A value of 0 for paddedEvery turns padding off.
    const QByteArray padding = options.paddedEvery > 0 ? fileReferences(options.paddedSize) : QByteArray();
    const int localeCount = std::min<int>(options.locales, int(std::size(localeCodes)));

    Workspace workspace;
    for (int i = 0; i < options.projects; ++i) {
        const QString name = QStringLiteral("Project%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const QString folder = root + QLatin1Char('/') + name;
        const QString package = folder + QLatin1Char('/') + name + QStringLiteral(".xcodeproj");
        const QString fastlane = folder + QStringLiteral("/fastlane");
        if (!makeFolder(package, error) || !makeFolder(fastlane, error))
            return std::nullopt;

        // With three fixtures, Project001 gets the smallest and Project004 gets it again.
        const QByteArray &source = (*projects)[i % projects->size()].bytes;
        // The test for a positive value comes first because it guards the division. With
        // paddedEvery at 5, Project005 and Project010 are padded.
        const bool pad = options.paddedEvery > 0 && (i + 1) % options.paddedEvery == 0;
        const QByteArray project = pad ? padded(source, padding, options.paddedSize) : source;
        const QString pbxproj = package + QStringLiteral("/project.pbxproj");
        if (!writePlain(pbxproj, project, error)
            || !writePlain(fastlane + QStringLiteral("/Fastfile"), (*fastfiles)[i % fastfiles->size()].bytes, error))
            return std::nullopt;
        workspace.projectFiles.append(pbxproj);
        // Counts project files only, at their size after padding; Fastfiles and images are left
        // out.
        workspace.projectBytes += project.size();

        for (int l = 0; l < localeCount; ++l) {
            const QString locale = fastlane + QStringLiteral("/screenshots/") + QLatin1String(localeCodes[l]);
            if (!makeFolder(locale, error))
                return std::nullopt;
            for (int s = 0; s < options.screenshotsPerLocale; ++s) {
                const QString image = locale + QStringLiteral("/%1_screen.png").arg(s + 1, 2, 10, QLatin1Char('0'));
                // Just the first four bytes of the PNG signature: the file can be found by name
                // but not decoded as an image.
                if (!writePlain(image, QByteArray("\x89PNG"), error))
                    return std::nullopt;
            }
        }
    }
    return workspace;
}

} // namespace tsn::bench
