#include "core/XcodeProjectScanner.h"

#include "core/AppTargets.h"
#include "core/FastfileLanes.h"
#include "core/PbxprojIndex.h"
#include "core/PbxprojText.h"
#include "core/ScreenshotLibrary.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QQueue>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace tsn {

namespace {

using PbxprojText::containsReference;
using PbxprojText::lineEnd;
using PbxprojText::toQString;
using PbxprojText::trimmedSpaces;

constexpr QDir::Filters allEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

// The folder that holds the package of a project file (<folder>/<x>.xcodeproj/project.pbxproj).
QString projectFolder(const QString &pbxproj)
{
    return parentPath(parentPath(pbxproj));
}

// "~" expanded, doubled and trailing separators removed, so that appended components
// give clean paths.
QString expandedRoot(const QString &root)
{
    QString path = root;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Case-sensitive order of Unicode scalar values after canonical composition.
bool plainLess(const QString &a, const QString &b)
{
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend());
}

void sortPlain(QStringList &list)
{
    std::sort(list.begin(), list.end(), plainLess);
}

// A line starts after a line feed that is no carriage return's (PbxprojText::lineEnd).
bool isLineStart(QByteArrayView text, qsizetype pos)
{
    return pos == 0 || (text[pos - 1] == '\n' && (pos < 2 || text[pos - 2] != '\r'));
}

// Calls `visit` with every line whose text, trimmed of spaces, begins with `key` (the
// trimmed line is passed), in file order; `visit` returns false to stop. Going from one
// occurrence of the key to the next instead of walking every line keeps this fast on
// large files.
template <typename Visit>
void forEachLineWithKey(const PbxprojIndex &index, QByteArrayView key, Visit visit)
{
    const QByteArrayView text = index.text();
    qsizetype pos = 0;
    while ((pos = index.find(key, pos)) >= 0) {
        qsizetype start = pos;
        while (const qsizetype n = PbxprojText::spaceBefore(text, start))
            start -= n;
        if (!isLineStart(text, start)) {
            ++pos;
            continue;
        }
        const qsizetype end = lineEnd(text, pos);
        if (!visit(trimmedSpaces(text.sliced(pos, end - pos))))
            return;
        pos = end;
    }
}

// The value after the first " = " of a setting line, or nothing without one.
std::optional<QByteArrayView> settingLineValue(QByteArrayView line)
{
    const qsizetype equals = line.indexOf(QByteArrayView(" = "));
    if (equals < 0)
        return std::nullopt;
    return PbxprojText::settingValue(line.sliced(equals + 3));
}

bool isLiteral(QByteArrayView value)
{
    return !value.isEmpty() && !containsReference(value);
}

// Calls `visit` with the text of every "buildSettings = {" block, up to its matching
// brace (or the end of the text when it never closes).
template <typename Visit>
void forEachBuildSettingsBlock(const PbxprojIndex &index, Visit visit)
{
    const QByteArrayView text = index.text();
    constexpr QByteArrayView opening("buildSettings = {");
    qsizetype pos = 0;
    while ((pos = index.find(opening, pos)) >= 0) {
        const qsizetype start = pos + opening.size();
        qsizetype end = start;
        for (int depth = 1; end < text.size(); ++end) {
            if (text[end] == '{')
                ++depth;
            else if (text[end] == '}' && --depth == 0)
                break;
        }
        visit(text.sliced(start, end - start));
        pos = end;
    }
}

// Calls `visit` with every non-empty line of `text`.
template <typename Visit>
void forEachLine(QByteArrayView text, Visit visit)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype end = lineEnd(text, pos);
        if (end > pos)
            visit(text.sliced(pos, end - pos));
        pos = end + 1;
    }
}

// Calls `visit(platform, target)` for every app of the file (AppTargets::apps) and each of
// its known platforms.
template <typename Visit>
void forEachAppTarget(const XcodeProjectInspector::TargetsAndSDKRoot &info, Visit visit)
{
    for (const XcodeProjectInspector::Target *target : AppTargets::apps(info)) {
        for (AppPlatform platform : AppTargets::platformsOf(*target, info))
            visit(platform, *target);
    }
}

enum class References { Dropped, Kept };

// "….tests", "….uitests", and Xcode's own default for a test target: the app's last
// component followed by "Tests" or "UITests" ("com.example.AppTests").
bool isTestBundleID(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return !parts.isEmpty() && parts.last().endsWith(QLatin1String("tests"), Qt::CaseInsensitive);
}

QStringList settingValuesIn(const PbxprojIndex &index, QByteArrayView key, References references = References::Dropped)
{
    QStringList values;
    QSet<QByteArrayView> seen;
    forEachLineWithKey(index, key, [&](QByteArrayView line) {
        const auto value = settingLineValue(line);
        const bool wanted = value && !value->isEmpty() && (references == References::Kept || isLiteral(*value));
        if (wanted && !seen.contains(*value)) {
            seen.insert(*value);
            values.append(toQString(*value));
        }
        return true;
    });
    return values;
}

std::optional<QString> firstMarketingVersionIn(const PbxprojIndex &index)
{
    std::optional<QString> version;
    forEachLineWithKey(index, "MARKETING_VERSION", [&version](QByteArrayView line) {
        const auto value = settingLineValue(line);
        if (value && isLiteral(*value))
            version = toQString(*value);
        return !version;
    });
    return version;
}

// Of several identifiers of one app (Debug "com.example.app.debug", Release
// "com.example.app"): the fewest components, then the shortest, then the smallest.
std::optional<QString> shortestIdentifier(const QStringList &values)
{
    if (values.isEmpty())
        return std::nullopt;
    const auto components = [](const QString &value) { return value.split(QLatin1Char('.'), Qt::SkipEmptyParts).size(); };
    QString best = values.first();
    for (qsizetype i = 1; i < values.size(); ++i) {
        const QString &candidate = values[i];
        const qsizetype count = components(candidate);
        const qsizetype bestCount = components(best);
        const bool better = count != bestCount               ? count < bestCount
                            : candidate.size() != best.size() ? candidate.size() < best.size()
                                                              : plainLess(candidate, best);
        if (better)
            best = candidate;
    }
    return best;
}

// The name that occurs most often; the first met of equal counts.
std::optional<QString> mostFrequent(const QStringList &names)
{
    QHash<QString, int> counts;
    for (const QString &name : names)
        ++counts[name];
    std::optional<QString> best;
    int bestCount = 0;
    for (const QString &name : names) {
        if (counts.value(name) > bestCount) {
            best = name;
            bestCount = counts.value(name);
        }
    }
    return best;
}

// The name a configuration gives its app: its display name, else its product name with
// Xcode's default "$(TARGET_NAME)" read as the target's name; platform suffixes removed.
std::optional<QString> configurationAppName(const XcodeProjectInspector::Target &app,
                                            const XcodeProjectInspector::Target::Configuration &configuration)
{
    using Settings = XcodeProjectInspector::Target::Settings;
    const std::optional<QString> displayName = configuration.value(&Settings::displayName);
    const std::optional<QString> productName = configuration.value(&Settings::productName);
    std::optional<QString> name;
    if (displayName && isLiteral(displayName->trimmed().toUtf8())) {
        name = displayName->trimmed();
    } else if (productName) {
        QString product = *productName;
        if (app.name != QLatin1String("?")) {
            product.replace(QLatin1String("$(TARGET_NAME)"), app.name);
            product.replace(QLatin1String("${TARGET_NAME}"), app.name);
        }
        product = product.trimmed();
        if (isLiteral(product.toUtf8()))
            name = product;
    }
    return name ? std::optional(XcodeProjectScanner::strippingPlatformSuffix(*name)) : std::nullopt;
}

// The app's name: of the configurations that build `bundleID` (all when none does), the
// name most of them give; on a tie the Release configuration's, the one the App Store
// gets. The names of project templates ("Runner", "App") say nothing about the app: none.
std::optional<QString> appName(const XcodeProjectInspector::Target &app, const std::optional<QString> &bundleID)
{
    QList<const XcodeProjectInspector::Target::Configuration *> configurations;
    for (const auto &configuration : app.configurations) {
        const auto identifier = configuration.value(&XcodeProjectInspector::Target::Settings::bundleIdentifier);
        if (bundleID && identifier && identifier->trimmed() == *bundleID)
            configurations.append(&configuration);
    }
    if (configurations.isEmpty()) {
        for (const auto &configuration : app.configurations)
            configurations.append(&configuration);
    }
    QStringList names;
    std::optional<QString> releaseName;
    for (const auto *configuration : std::as_const(configurations)) {
        if (const auto name = configurationAppName(app, *configuration)) {
            names.append(*name);
            if (configuration->name == QLatin1String("Release"))
                releaseName = name;
        }
    }
    std::optional<QString> name = mostFrequent(names);
    if (name && releaseName && names.count(*releaseName) == names.count(*name))
        name = releaseName;
    if (name == QLatin1String("Runner") || name == QLatin1String("App"))
        return std::nullopt;
    return name;
}

std::optional<QString> productNameIn(const PbxprojIndex &index, const std::optional<QString> &preferredBundleID)
{
    constexpr QByteArrayView bundleKey("PRODUCT_BUNDLE_IDENTIFIER = ");
    constexpr QByteArrayView displayKey("INFOPLIST_KEY_CFBundleDisplayName = ");
    constexpr QByteArrayView productKey("PRODUCT_NAME = ");
    const auto value = [](QByteArrayView afterKey) -> std::optional<QByteArrayView> {
        const QByteArrayView text = trimmedSpaces(PbxprojText::settingValue(afterKey));
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    const auto nameValue = [](QByteArrayView afterKey) -> std::optional<QByteArrayView> {
        const QByteArrayView text = trimmedSpaces(PbxprojText::settingValue(afterKey));
        return isLiteral(text) ? std::optional(text) : std::nullopt;
    };

    struct Pair {
        std::optional<QString> bundleID; // as written, a reference too
        QString name;
    };
    QList<Pair> pairs;
    bool preferredSeen = false;
    forEachBuildSettingsBlock(index, [&](QByteArrayView block) {
        std::optional<QByteArrayView> bundle, display, product;
        forEachLine(block, [&](QByteArrayView line) {
            line = trimmedSpaces(line);
            if (line.startsWith(bundleKey))
                bundle = value(line.sliced(bundleKey.size()));
            else if (line.startsWith(displayKey))
                display = nameValue(line.sliced(displayKey.size()));
            else if (line.startsWith(productKey))
                product = nameValue(line.sliced(productKey.size()));
        });
        const std::optional<QString> bundleID = bundle ? std::optional(toQString(*bundle)) : std::nullopt;
        preferredSeen = preferredSeen || (preferredBundleID && bundleID == preferredBundleID);
        const auto name = display ? display : product;
        if (!name)
            return;
        pairs.append({bundleID, XcodeProjectScanner::strippingPlatformSuffix(toQString(*name))});
    });

    if (preferredBundleID) {
        for (const Pair &pair : std::as_const(pairs)) {
            if (pair.bundleID == preferredBundleID)
                return pair.name;
        }
        // The app's own settings name it only through a reference ("$(TARGET_NAME)"): the
        // names of its extensions and tests are not its name.
        if (preferredSeen)
            return std::nullopt;
    }
    QStringList names;
    for (const Pair &pair : std::as_const(pairs))
        names.append(pair.name);
    return mostFrequent(names);
}

// The MiB of project files that all threads may hold at once (a file takes its size,
// rounded up, at most the whole budget), so that the scan's peak memory stays bounded.
constexpr qint64 readBudgetMiB = 48;

QSemaphore &readBudget()
{
    static QSemaphore budget{int(readBudgetMiB)};
    return budget;
}

// "<dir>/fastlane/Fastfile", else fastlane's Swift form "<dir>/fastlane/Fastfile.swift", when
// one exists.
std::optional<QString> fastfileIn(const QString &dir)
{
    const QString fastlane = childPath(dir, QStringLiteral("fastlane"));
    for (const QString &name : {QStringLiteral("Fastfile"), QStringLiteral("Fastfile.swift")}) {
        const QString path = childPath(fastlane, name);
        if (QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

// The name of the app kept in `folder` when the folder names it. A platform folder ("ios",
// "macos") names no app: Flutter, React Native and multiplatform repositories keep one app's
// projects in several of them, so the folder above names it; a platform folder at the top is
// the only name there is.
QString folderAppName(const QString &folder, const QString &topLevelFolder)
{
    static const QStringList platformFolders{"ios", "macos", "android", "tvos", "watchos", "visionos"};
    const QString name = lastPathComponent(folder);
    if (folder == topLevelFolder || !platformFolders.contains(name, Qt::CaseInsensitive))
        return name;
    const QString parent = parentPath(folder);
    return parent == QLatin1String("/") ? name : lastPathComponent(parent);
}

// Two apps of one repository may end up with one name (a Flutter app's iOS and macOS
// runners, both named after the repository): each then carries its platforms, or where
// those do not differ, its folder, after the name.
void tellApartSharedNames(QList<XcodeProject> &projects)
{
    QHash<QString, int> counts;
    for (const XcodeProject &project : std::as_const(projects))
        ++counts[project.name];
    const auto platformsText = [](const XcodeProject &project) {
        QStringList names;
        for (AppPlatform platform : project.platforms)
            names.append(rawValue(platform));
        return names.join(QLatin1String(", "));
    };
    QList<QString> suffixes(projects.size());
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (counts.value(projects[i].name) < 2)
            continue;
        QString suffix = platformsText(projects[i]);
        for (qsizetype j = 0; j < projects.size() && !suffix.isEmpty(); ++j) {
            if (j != i && projects[j].name == projects[i].name && platformsText(projects[j]) == suffix)
                suffix.clear();
        }
        suffixes[i] = suffix.isEmpty() ? lastPathComponent(projects[i].id) : suffix;
    }
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (!suffixes[i].isEmpty())
            projects[i].name += QStringLiteral(" (") + suffixes[i] + QLatin1Char(')');
    }
}

// The projects of one top-level folder, or none when it is no folder or holds no package.
QList<XcodeProject> scanFolder(const QString &folder, const QString &name)
{
    QList<XcodeProject> projects;
    if (!QFileInfo(folder).isDir())
        return projects;
    const QStringList packages = XcodeProjectScanner::findProjectFiles(folder, 2);
    if (packages.isEmpty())
        return projects;
    for (const XcodeProjectScanner::ProjectGroup &group : XcodeProjectScanner::groupProjects(packages, name, folder))
        projects.append(XcodeProjectScanner::project(group, folder));
    tellApartSharedNames(projects);
    return projects;
}

} // namespace

QList<XcodeProject> XcodeProjectScanner::scan(const QString &root) const
{
    const QString base = expandedRoot(root);
    QStringList names = QDir(base).entryList(allEntries, QDir::NoSort);
    names.removeIf([](const QString &name) {
        return name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('_'));
    });
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : plainLess(a, b); // a fixed order for names that differ in case only
    });

    // Each folder's projects go into its own slot, so the order stays that of the names
    // whichever thread finishes first.
    // The slots are reached through one pointer taken before the threads start: no thread
    // calls a non-const member of the list.
    QList<QList<XcodeProject>> perFolder(names.size());
    {
        QList<XcodeProject> *const results = perFolder.data();
        QThreadPool pool;
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, maxThreads));
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            pool.start([results, &name, &base, i] { results[i] = scanFolder(childPath(base, name), name); });
        }
        pool.waitForDone();
    }
    QList<XcodeProject> projects;
    for (QList<XcodeProject> &folderProjects : perFolder) {
        for (XcodeProject &project : folderProjects)
            projects.append(std::move(project));
    }
    return projects;
}

QStringList XcodeProjectScanner::findProjectFiles(const QString &folder, int maxDepth)
{
    QStringList found;
    QQueue<std::pair<QString, int>> queue;
    queue.enqueue({folder, 0});
    while (!queue.isEmpty()) {
        const auto [dir, depth] = queue.dequeue();
        QDirIterator it(dir, allEntries);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (name.startsWith(QLatin1Char('.')))
                continue;
            const QString path = childPath(dir, name);
            if (name.endsWith(QLatin1String(".xcodeproj"))) {
                found.append(path);
                continue;
            }
            if (depth < maxDepth && !name.endsWith(QLatin1String(".xcworkspace"))
                && name != QLatin1String("build") && name != QLatin1String("DerivedData")
                && it.fileInfo().isDir())
                queue.enqueue({path, depth + 1});
        }
    }
    sortPlain(found);
    return found;
}

QList<XcodeProjectScanner::ProjectGroup> XcodeProjectScanner::groupProjects(const QStringList &packages,
                                                                            const QString &folderName,
                                                                            const QString &topLevelFolder)
{
    QList<Item> items;
    for (const QString &package : packages) {
        const QString pbxproj = childPath(package, QStringLiteral("project.pbxproj"));
        if (std::optional<FileFacts> facts = readFacts(pbxproj))
            items.append({pbxproj, std::move(*facts)});
    }
    // A framework's or library's project beside the app's (a workspace of several projects)
    // is none of the apps: whatever its path, depth or fastlane folder, the app's project
    // speaks for the folder.
    const auto isLibrary = [](const Item &item) { return item.facts.isLibrary; };
    if (!std::all_of(items.cbegin(), items.cend(), isLibrary))
        items.removeIf(isLibrary);
    if (items.isEmpty())
        return {};
    QSet<QString> bundleIDs;
    for (const Item &item : std::as_const(items)) {
        if (item.facts.bundleID)
            bundleIDs.insert(*item.facts.bundleID);
    }

    const auto groupOf = [](Item chosen, const QString &baseDir, const QString &name) {
        return ProjectGroup{baseDir, name, chosen.pbxproj, std::move(chosen.facts)};
    };
    QHash<QString, QList<Item>> buckets;
    for (const Item &item : std::as_const(items))
        buckets[projectFolder(item.pbxproj)].append(item);
    QStringList folders = buckets.keys();
    sortPlain(folders);
    const auto groupsOf = [&](const QStringList &chosenFolders) {
        QList<ProjectGroup> groups;
        for (const QString &folder : chosenFolders)
            groups.append(groupOf(preferredItem(buckets.value(folder)), folder, folderAppName(folder, topLevelFolder)));
        return groups;
    };
    if (bundleIDs.size() >= 2)
        return groupsOf(folders);

    // One app built by runner projects of their own, one per platform, each with its own
    // fastlane folder (a Flutter app's ios/ and macos/): each runner is released on its own
    // and keeps its platform and lanes. Copies of one project (a mutation-test copy beside
    // the original) build for the same platforms and stay one app.
    QStringList runners;
    QList<QList<AppPlatform>> runnerPlatforms;
    for (const QString &folder : std::as_const(folders)) {
        if (!fastfileIn(folder))
            continue;
        const QList<AppPlatform> platforms = preferredItem(buckets.value(folder)).facts.platforms;
        if (platforms.isEmpty() || runnerPlatforms.contains(platforms)) {
            runners.clear();
            break;
        }
        runnerPlatforms.append(platforms);
        runners.append(folder);
    }
    if (runners.size() >= 2)
        return groupsOf(runners);

    Item chosen = preferredItem(items);
    const QString baseDir = projectFolder(chosen.pbxproj);
    return {groupOf(std::move(chosen), baseDir, folderName)};
}

XcodeProjectScanner::Item XcodeProjectScanner::preferredItem(const QList<Item> &items)
{
    Q_ASSERT(!items.isEmpty());
    struct Rank {
        bool mutated;
        bool hasFastlane;
        qsizetype components;
    };
    const auto rankOf = [](const Item &item) {
        const QString lower = item.pbxproj.toLower();
        return Rank{lower.contains(QLatin1String("mutated")) || lower.contains(QLatin1String("mutant")),
                    QFileInfo::exists(childPath(projectFolder(item.pbxproj), QStringLiteral("fastlane"))),
                    item.pbxproj.split(QLatin1Char('/'), Qt::SkipEmptyParts).size()};
    };
    qsizetype chosen = 0;
    Rank best = rankOf(items.first());
    for (qsizetype i = 1; i < items.size(); ++i) {
        const Rank rank = rankOf(items[i]);
        bool better;
        if (rank.mutated != best.mutated)
            better = !rank.mutated;
        else if (rank.hasFastlane != best.hasFastlane)
            better = rank.hasFastlane;
        else if (rank.components != best.components)
            better = rank.components < best.components;
        else
            better = plainLess(items[i].pbxproj, items[chosen].pbxproj);
        if (better) {
            chosen = i;
            best = rank;
        }
    }
    return items[chosen];
}

XcodeProject XcodeProjectScanner::project(const ProjectGroup &group, const QString &topLevelFolder)
{
    XcodeProject p;
    p.id = group.baseDir;
    p.url = group.baseDir;
    p.bundleIdentifier = group.facts.bundleID;
    p.marketingVersion = group.facts.marketingVersion;
    p.name = group.facts.productName.value_or(group.name);
    p.platforms = group.facts.platforms;
    p.marketingVersionByPlatform = group.facts.marketingVersionByPlatform;
    p.xcodeprojPath = parentPath(group.pbxproj);
    if (const auto fastfile = findFastfile(group.baseDir, topLevelFolder)) {
        p.hasFastlane = true;
        // Imports resolve inside the repository the project was found in.
        p.lanes = lanes(*fastfile, topLevelFolder.isEmpty() ? group.baseDir : topLevelFolder);
        p.fastlaneDirectory = parentPath(*fastfile);
    }
    // Without a Fastfile the tabs still keep images in the folder "fastlane" of the project
    // ("Aus Ordner"): the record counts what they show.
    p.screenshotCounts = ScreenshotLibrary::counts(p.fastlaneFolder(), QStringLiteral("screenshots"));
    return p;
}

std::optional<XcodeProjectScanner::FileFacts> XcodeProjectScanner::readFacts(const QString &pbxproj)
{
    // Files read at the same time hold at most the budget together: a scan's threads
    // that meet several very large files at once take turns.
    const qint64 mebibytes = QFileInfo(pbxproj).size() / (1024 * 1024) + 1;
    const int share = int(std::min<qint64>(mebibytes, readBudgetMiB));
    QSemaphore &budget = readBudget();
    budget.acquire(share);
    const QSemaphoreReleaser releaser(budget, share);
    // Only a regular file of a sane size: a project is cloned content, and a link to a
    // device or a FIFO in it must not stall or crash the scan.
    const std::optional<QByteArray> text = readFile(pbxproj, FileKind::ProjectFile);
    if (!text)
        return std::nullopt;
    const PbxprojIndex index(*text);
    if (!index.isValidUtf8())
        return std::nullopt;
    QString projectName = lastPathComponent(parentPath(pbxproj));
    if (projectName.endsWith(QLatin1String(".xcodeproj")))
        projectName.chop(qsizetype(qstrlen(".xcodeproj")));
    return facts(index, projectName);
}

XcodeProjectScanner::FileFacts XcodeProjectScanner::facts(const PbxprojIndex &index, const QString &projectName)
{
    FileFacts facts;
    const auto targets = XcodeProjectInspector::targetsAndProjectSDKRoot(index);
    facts.platforms = platforms(targets);
    facts.marketingVersionByPlatform = marketingVersionByPlatform(targets);
    if (const XcodeProjectInspector::Target *app = AppTargets::recordApp(targets, projectName)) {
        // Identifier, name and version of the one app together: a value the app's own
        // settings do not write out is none, never an extension's, a test bundle's or
        // another app's. Its identifier may end in "Tests": it is no test bundle.
        using Settings = XcodeProjectInspector::Target::Settings;
        facts.bundleID = shortestIdentifier(AppTargets::literalValues(*app, &Settings::bundleIdentifier));
        facts.productName = appName(*app, facts.bundleID);
        const QStringList versions = AppTargets::literalValues(*app, &Settings::marketingVersion);
        if (!versions.isEmpty())
            facts.marketingVersion = versions.first();
        // The app's own platforms show its version; the other apps keep theirs.
        for (AppPlatform platform : AppTargets::platformsOf(*app, targets)) {
            if (facts.marketingVersion)
                facts.marketingVersionByPlatform.insert(rawValue(platform), *facts.marketingVersion);
            else
                facts.marketingVersionByPlatform.remove(rawValue(platform));
        }
        return facts;
    }

    // Frameworks, libraries, tests or tools only: nothing here is an app a developer ships,
    // so no identifier, name or version is taken from them.
    if (AppTargets::buildsNoApp(targets)) {
        facts.isLibrary = true;
        return facts;
    }

    // A file in which no target is found (written by hand, or in a layout the inspector
    // does not know): the values are chosen over all its settings.
    constexpr QByteArrayView bundleKey("PRODUCT_BUNDLE_IDENTIFIER");
    const QStringList literals = settingValuesIn(index, bundleKey);
    std::optional<QString> chosen = preferredBundleID(literals);
    // When only test bundles are written out and the main identifier is a reference
    // ("${PREFIX}.app", set by a configuration file), the file does not say it: no test
    // bundle stands in for it, and its name is looked for where that reference is.
    if (!literals.isEmpty() && std::all_of(literals.cbegin(), literals.cend(), isTestBundleID)) {
        QStringList referenced = settingValuesIn(index, bundleKey, References::Kept);
        referenced.removeIf([](const QString &value) { return isLiteral(value.toUtf8()) || isTestBundleID(value); });
        if (!referenced.isEmpty())
            chosen = preferredBundleID(referenced);
    }
    if (chosen && isLiteral(chosen->toUtf8()))
        facts.bundleID = chosen;
    facts.marketingVersion = firstMarketingVersionIn(index);
    facts.productName = productNameIn(index, chosen);
    return facts;
}

QStringList XcodeProjectScanner::settingValues(QByteArrayView key, QByteArrayView text)
{
    return settingValuesIn(PbxprojIndex(text), key);
}

std::optional<QString> XcodeProjectScanner::preferredBundleID(const QStringList &values)
{
    QStringList candidates;
    for (const QString &value : values) {
        if (!isTestBundleID(value))
            candidates.append(value);
    }
    return shortestIdentifier(candidates.isEmpty() ? values : candidates);
}

std::optional<QString> XcodeProjectScanner::firstMarketingVersion(QByteArrayView text)
{
    return firstMarketingVersionIn(PbxprojIndex(text));
}

std::optional<QString> XcodeProjectScanner::productName(QByteArrayView text,
                                                        const std::optional<QString> &preferredBundleID)
{
    return productNameIn(PbxprojIndex(text), preferredBundleID);
}

QString XcodeProjectScanner::strippingPlatformSuffix(const QString &name)
{
    static const char *const suffixes[] = {" iOS", " macOS", " iPadOS", " tvOS", " watchOS", " Mac"};
    for (const char *suffix : suffixes) {
        if (name.endsWith(QLatin1String(suffix))) {
            const QByteArray rest = name.chopped(qsizetype(qstrlen(suffix))).toUtf8();
            // "VLC for iOS" is the app's name, not a target of an app for several platforms.
            if (rest.endsWith(" for") || rest.endsWith(" For"))
                return name;
            return toQString(trimmedSpaces(rest));
        }
    }
    return name;
}

QList<AppPlatform> XcodeProjectScanner::platforms(QByteArrayView text)
{
    return platforms(XcodeProjectInspector::targetsAndProjectSDKRoot(text));
}

QList<AppPlatform> XcodeProjectScanner::platforms(const XcodeProjectInspector::TargetsAndSDKRoot &targets)
{
    QSet<AppPlatform> found;
    forEachAppTarget(targets, [&found](AppPlatform platform, const auto &) { found.insert(platform); });
    QList<AppPlatform> ordered;
    for (AppPlatform platform : allCases<AppPlatform>()) {
        if (found.contains(platform))
            ordered.append(platform);
    }
    return ordered;
}

QMap<QString, QString> XcodeProjectScanner::marketingVersionByPlatform(QByteArrayView text)
{
    return marketingVersionByPlatform(XcodeProjectInspector::targetsAndProjectSDKRoot(text));
}

QMap<QString, QString>
XcodeProjectScanner::marketingVersionByPlatform(const XcodeProjectInspector::TargetsAndSDKRoot &targets)
{
    QMap<QString, QString> versions;
    forEachAppTarget(targets, [&versions](AppPlatform platform, const XcodeProjectInspector::Target &target) {
        // A reference ("$(FLUTTER_BUILD_NAME)") is no version: the platform then falls back
        // to the project's literal one.
        const QStringList literal =
            AppTargets::literalValues(target, &XcodeProjectInspector::Target::Settings::marketingVersion);
        if (!literal.isEmpty())
            versions.insert(rawValue(platform), literal.first());
    });
    return versions;
}


std::optional<QString> XcodeProjectScanner::findFastfile(const QString &folder, const QString &topLevelFolder)
{
    if (const auto own = findFastfile(folder))
        return own;
    // React Native and Flutter apps keep their project in a subfolder ("ios") and one
    // fastlane folder for both stores at the top of the repository: the nearest one on the
    // way up to the top-level folder wins.
    if (topLevelFolder.isEmpty() || !folder.startsWith(topLevelFolder + QLatin1Char('/')))
        return std::nullopt;
    for (QString dir = parentPath(folder); dir.size() >= topLevelFolder.size(); dir = parentPath(dir)) {
        if (auto candidate = fastfileIn(dir))
            return candidate;
        if (dir == topLevelFolder)
            break;
    }
    return std::nullopt;
}

std::optional<QString> XcodeProjectScanner::findFastfile(const QString &folder)
{
    if (auto direct = fastfileIn(folder))
        return direct;
    // A sorted listing, so that the same folder always gives the same Fastfile.
    for (const QString &name : QDir(folder).entryList(allEntries, QDir::Name)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        if (auto candidate = fastfileIn(childPath(folder, name)))
            return candidate;
    }
    return std::nullopt;
}

QStringList XcodeProjectScanner::lanes(const QString &fastfile, const QString &projectFolder)
{
    return FastfileLanes::lanes(fastfile, projectFolder);
}

} // namespace tsn
