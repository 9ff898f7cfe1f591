/*
 * Turns the text of a project.pbxproj into targets, settings and regions by scanning for markers,
 * lines and braces. The marker index first locates the sections; each section is then cut into
 * braced objects, and these are read line by line. Objects refer to each other by identifier, so
 * the configuration settings and configuration lists are gathered into hashes first, and targets
 * are then resolved through them. Those hashes and the section slices are views into the caller's
 * text, which must outlive them, while the target records hold strings of their own. Application
 * targets get a second pass that works out which other targets they build into themselves.
 */
#include "core/XcodeProjectInspector.h"

#include "core/PbxprojIndex.h"
#include "core/PbxprojText.h"

#include <QSet>
#include <algorithm>
#include <array>

namespace tsn::XcodeProjectInspector {

namespace {

using namespace PbxprojText;

// Matched in two ways: as a prefix when looking for embedded targets, which also takes longer
// types such as "com.apple.product-type.application.watchapp2", and exactly in primaryApp, which
// leaves those out.
constexpr QByteArrayView applicationType("com.apple.product-type.application");

// The comment pair that encloses one section. Both are compared from their first character at
// positions the index reports, so they must be spelled exactly as in the file, spaces included.
struct SectionMarkers {
    QByteArrayView begin;
    QByteArrayView end;
};

constexpr SectionMarkers nativeTargetSection{"/* Begin PBXNativeTarget section */",
                                             "/* End PBXNativeTarget section */"};
constexpr SectionMarkers buildConfigurationSection{"/* Begin XCBuildConfiguration section */",
                                                   "/* End XCBuildConfiguration section */"};
constexpr SectionMarkers configurationListSection{"/* Begin XCConfigurationList section */",
                                                  "/* End XCConfigurationList section */"};
constexpr SectionMarkers projectSection{"/* Begin PBXProject section */",
                                        "/* End PBXProject section */"};
constexpr SectionMarkers targetDependencySection{"/* Begin PBXTargetDependency section */",
                                                 "/* End PBXTargetDependency section */"};
constexpr SectionMarkers copyFilesSection{"/* Begin PBXCopyFilesBuildPhase section */",
                                          "/* End PBXCopyFilesBuildPhase section */"};
constexpr SectionMarkers buildFileSection{"/* Begin PBXBuildFile section */", "/* End PBXBuildFile section */"};

// The text from the end of the Begin marker at `begin` to the first End marker after it.
std::optional<QByteArrayView> sectionAt(const PbxprojIndex &index, qsizetype begin, const SectionMarkers &markers)
{
    // A negative position means the Begin marker was not met. It must be caught here, since adding
    // the marker's length to it would give a plausible but wrong start.
    if (begin < 0)
        return std::nullopt;
    const qsizetype start = begin + markers.begin.size();
    // Through the index of "/* End " comments: a search of the text would cross the whole
    // section, and the build files' is the longest of most files.
    qsizetype end = index.find(PbxprojIndex::Needle::SectionEnd, start);
    // The index stops at the End comment of whichever section comes next, so those of other kinds
    // are stepped over until the full marker matches.
    while (end >= 0 && !index.text().sliced(end).startsWith(markers.end))
        end = index.find(PbxprojIndex::Needle::SectionEnd, end + 1);
    // A section that is opened but not closed counts as missing, rather than running on to the end
    // of the file.
    if (end < 0)
        return std::nullopt;
    return index.text().sliced(start, end - start);
}

// The slices of the file that the readers work on. An empty optional means that a section is
// absent or not closed, which is different from a present section without objects. The order of
// the fields matters: sections() fills them by position.
struct Sections {
    std::optional<QByteArrayView> nativeTargets;
    std::optional<QByteArrayView> project;
    std::optional<QByteArrayView> buildConfigurations;
    std::optional<QByteArrayView> configurationLists;
    std::optional<QByteArrayView> targetDependencies;
    std::optional<QByteArrayView> copyFilesPhases;
    std::optional<QByteArrayView> buildFiles;
};

// The sections, each from the first occurrence of its Begin marker.
Sections sections(const PbxprojIndex &index)
{
    // The index in this array ties together the marker, its entry in `begins` and the field of
    // Sections filled from it, so a new section has to be added at the same place in all of them.
    const std::array markers{&nativeTargetSection,      &projectSection,          &buildConfigurationSection,
                             &configurationListSection, &targetDependencySection, &copyFilesSection,
                             &buildFileSection};
    std::array<qsizetype, markers.size()> begins;
    begins.fill(-1);
    std::size_t missing = markers.size();
    using Needle = PbxprojIndex::Needle;
    const QByteArrayView text = index.text();
    // Stops as soon as each section has been met once. When one is absent, `missing` stays above
    // zero and the walk goes through all Begin comments of the file.
    for (qsizetype pos = index.find(Needle::SectionBegin); pos >= 0 && missing > 0;
         pos = index.find(Needle::SectionBegin, pos + 1)) {
        const QByteArrayView rest = text.sliced(pos);
        for (std::size_t i = 0; i < markers.size(); ++i) {
            // The test for a negative entry keeps the first occurrence: a repeated marker neither
            // moves the position nor lowers `missing` a second time.
            if (begins[i] < 0 && rest.startsWith(markers[i]->begin)) {
                begins[i] = pos;
                --missing;
            }
        }
    }
    const auto at = [&](std::size_t i) { return sectionAt(index, begins[i], *markers[i]); };
    // Positional initialisation: at(0) becomes nativeTargets, at(1) project, and so on in the
    // field order of Sections.
    return {at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
}

// Calls `visit` with every line of `text` (split at LF, a CR before it dropped),
// trimmed of spaces; empty lines are skipped. `visit` returns false to stop.
template <typename Visit>
void forEachTrimmedLine(QByteArrayView text, Visit visit)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        // The last line may lack a line feed. It then reaches to the end of the text, and `pos`
        // becomes size + 1, which ends the loop.
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        line = trimmedSpaces(line);
        if (!line.isEmpty() && !visit(line))
            return;
    }
}

// The value of `line` when it starts with `key` and holds " = ".
std::optional<QByteArrayView> valueOfLine(QByteArrayView line, QByteArrayView key)
{
    // A plain prefix test, so the key "name" would also accept a line such as "nameSuffix = x". A
    // caller that needs the exact name puts " = " at the end of its key.
    if (!line.startsWith(key))
        return std::nullopt;
    const qsizetype equals = line.indexOf(QByteArrayView(" = "));
    if (equals < 0)
        return std::nullopt;
    // Skips the three characters of " = ". For "MARKETING_VERSION = 1.2;" the separator is at 17,
    // so settingValue gets "1.2;" from position 20.
    return settingValue(line.sliced(equals + 3));
}

// Line values of several keys from one walk over the body: values[i] belongs to keys[i].
template <std::size_t N>
std::array<std::optional<QByteArrayView>, N> lineValues(QByteArrayView body,
                                                        const std::array<QByteArrayView, N> &keys)
{
    std::array<std::optional<QByteArrayView>, N> values;
    std::size_t missing = N;
    // Braces play no part in this walk, so lines inside a nested dictionary are seen too. That is
    // how one pass over a build configuration finds both its own "name" line and the lines within
    // its buildSettings.
    forEachTrimmedLine(body, [&](QByteArrayView line) {
        for (std::size_t i = 0; i < N; ++i) {
            // The first matching line wins; later lines for the same key are ignored.
            if (values[i])
                continue;
            if ((values[i] = valueOfLine(line, keys[i])))
                --missing;
        }
        // Ends the walk once each key has a value, which spares the rest of a long body.
        return missing > 0;
    });
    return values;
}

std::optional<QByteArrayView> lineValue(QByteArrayView body, QByteArrayView key)
{
    return lineValues(body, std::array{key})[0];
}

// One setting map per key from one walk over the XCBuildConfiguration section.
template <std::size_t N>
std::array<SettingMap, N> buildSettingMaps(std::optional<QByteArrayView> configurations,
                                           const std::array<QByteArrayView, N> &keys)
{
    // maps[i] belongs to keys[i]. A caller that unpacks the array must name its parts in the order
    // of the keys, as nothing else links the two.
    std::array<SettingMap, N> maps;
    if (!configurations)
        return maps;
    for (const ObjectBlock &block : objectBlocks(*configurations)) {
        const auto values = lineValues(block.body, keys);
        for (std::size_t i = 0; i < N; ++i) {
            // A configuration without a line for the key gets no entry. This lets firstValue pass
            // over it and go on to the next configuration, instead of stopping at an empty string.
            if (values[i])
                maps[i].insert(block.identifier, PbxprojText::toQString(*values[i]));
        }
    }
    return maps;
}

// The values of every listed configuration that the map holds, in list order, joined by a
// space; none when it holds none. For lists of names such as SUPPORTED_PLATFORMS, where a
// target builds for what any of its configurations names.
std::optional<QString> allValues(const SettingMap &map, const QList<QByteArrayView> &configurationIDs)
{
    // Repeats are kept: if Debug and Release both name "iphoneos", the result is "iphoneos
    // iphoneos".
    QStringList values;
    for (QByteArrayView id : configurationIDs) {
        const auto it = map.constFind(id);
        if (it != map.constEnd())
            values.append(*it);
    }
    return values.isEmpty() ? std::nullopt : std::optional(values.join(QLatin1Char(' ')));
}

// Maps each list object to the configurations it names. The order within a list is kept, and
// firstValue relies on it to decide which configuration takes precedence.
ConfigurationLists configurationListsIn(std::optional<QByteArrayView> listSection)
{
    ConfigurationLists lists;
    if (listSection) {
        for (const ObjectBlock &block : objectBlocks(*listSection))
            lists.insert(block.identifier, buildConfigurationIDs(block.body));
    }
    return lists;
}

// The first tokens of the comma-separated entries of the list "<key> = ( … )" in `body`,
// where the key begins a line; empty without one. Entries are identifiers, each
// followed by a comment.
QList<QByteArrayView> identifierList(QByteArrayView body, QByteArrayView key)
{
    const QByteArray opening = key.toByteArray() + " = (";
    qsizetype open = -1;
    for (qsizetype at = body.indexOf(opening); at >= 0; at = body.indexOf(opening, at + 1)) {
        // The key must stand at the start or after white space, so that "files" is not found
        // inside a longer word such as "profiles". A rejected match only moves the search on by
        // one character.
        if (at == 0 || body[at - 1] == '\t' || body[at - 1] == ' ' || body[at - 1] == '\n') {
            open = at;
            break;
        }
    }
    if (open < 0)
        return {};
    const qsizetype start = open + opening.size();
    const qsizetype close = body.indexOf(')', start);
    if (close < 0)
        return {};
    QList<QByteArrayView> ids;
    const QByteArrayView list = body.sliced(start, close - start);
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != ',')
            continue;
        if (const auto id = firstToken(list.sliced(pieceStart, i - pieceStart)))
            ids.append(*id);
        pieceStart = i + 1;
    }
    return ids;
}

QList<QByteArrayView> configurationIDsOf(const ConfigurationLists &lists, std::optional<QByteArrayView> listLine)
{
    // The line's value is the list's identifier followed by a comment, and only the first token is
    // the key of the hash. A missing line or an unknown list gives no configurations.
    const auto list = firstToken(listLine);
    return list ? lists.value(*list) : QList<QByteArrayView>();
}

// The identifier of the target a PBXTargetDependency object names, per dependency; a
// dependency on a target of another project names none.
QHash<QByteArrayView, QByteArrayView> dependencyTargets(std::optional<QByteArrayView> section)
{
    QHash<QByteArrayView, QByteArrayView> targets;
    if (!section)
        return targets;
    for (const ObjectBlock &block : objectBlocks(*section)) {
        // The key ends in " = " so that the "targetProxy" line of the same object is not taken for
        // the target.
        if (const auto target = firstToken(lineValue(block.body, "target = ")))
            targets.insert(block.identifier, *target);
    }
    return targets;
}

// The build files (by identifier) that refer to `product`: those in the build-file section
// whose "fileRef" line names it. Xcode writes a build file on one line, its identifier first.
QList<QByteArrayView> buildFilesOf(QByteArrayView section, QByteArrayView product)
{
    const QByteArray needle = "fileRef = " + product.toByteArray();
    QList<QByteArrayView> files;
    for (qsizetype at = PbxprojText::find(section, needle); at >= 0;
         at = PbxprojText::find(section, needle, at + needle.size())) {
        const qsizetype after = at + needle.size();
        // The match must end where the identifier ends: a search for "A1" also hits "fileRef =
        // A12", where the next character is "2", and that hit is dropped.
        if (after < section.size() && section[after] != ' ' && section[after] != ';')
            continue; // a longer identifier
        const qsizetype lineStart = section.lastIndexOf('\n', at) + 1;
        if (const auto file = firstToken(section.sliced(lineStart, at - lineStart)))
            files.append(*file);
    }
    return files;
}

// Fills Target::embeddedTargets of the application targets of `targets`, whose blocks'
// bodies `bodies` holds in the same order.
void addEmbeddedTargets(QList<Target> &targets, const QList<QByteArrayView> &bodies, const Sections &found)
{
    const auto isApplication = [](const Target &target) {
        return target.productType.startsWith(QLatin1StringView(applicationType));
    };
    // Only an application that another one holds is of interest: with fewer than two there
    // is nothing to look for.
    if (std::count_if(targets.cbegin(), targets.cend(), isApplication) < 2)
        return;
    const QHash<QByteArrayView, QByteArrayView> dependencies = dependencyTargets(found.targetDependencies);
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (!isApplication(targets[i]))
            continue;
        // First source: target dependencies. Each entry is the identifier of a dependency object,
        // which has to be translated into the target it names; one that names no target in this
        // file is left out. The targets found here need not be applications.
        for (QByteArrayView dependency : identifierList(bodies[i], "dependencies")) {
            const auto it = dependencies.constFind(dependency);
            if (it != dependencies.constEnd())
                targets[i].embeddedTargets.append(PbxprojText::toQString(*it));
        }
    }

    // Copy-files phases that copy another application's product: which build file holds
    // which product is only known from the build files, the longest section of most files,
    // so it is searched only for the products of applications.
    if (!found.copyFilesPhases || !found.buildFiles)
        return;
    // Build file to the position in `targets` of the application whose product it refers to. One
    // product can have several build files, each with its own entry.
    QHash<QByteArrayView, qsizetype> applicationOfBuildFile;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (!isApplication(targets[i]))
            continue;
        if (const auto product = firstToken(lineValue(bodies[i], "productReference"))) {
            for (QByteArrayView file : buildFilesOf(*found.buildFiles, *product))
                applicationOfBuildFile.insert(file, i);
        }
    }
    // Without a build file for an application's product no phase can copy one, so the copy-files
    // section need not be read.
    if (applicationOfBuildFile.isEmpty())
        return;
    QHash<QByteArrayView, QList<QByteArrayView>> copiedFiles; // copy-files phase → its build files
    for (const ObjectBlock &block : objectBlocks(*found.copyFilesPhases))
        copiedFiles.insert(block.identifier, identifierList(block.body, "files"));
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (!isApplication(targets[i]))
            continue;
        for (QByteArrayView phase : identifierList(bodies[i], "buildPhases")) {
            // `buildPhases` lists phases of all kinds. Those that are not copy-files phases have
            // no entry in the hash and yield an empty list.
            for (QByteArrayView file : copiedFiles.value(phase)) {
                const auto copied = applicationOfBuildFile.constFind(file);
                // Skips files that are not an application's product, and the target's own product,
                // so that an application is not recorded as holding itself.
                if (copied == applicationOfBuildFile.constEnd() || *copied == i)
                    continue;
                const QString &identifier = targets[*copied].identifier;
                // An application that is both a dependency and copied was already added by the
                // first pass, and must not be added again.
                if (!targets[i].embeddedTargets.contains(identifier))
                    targets[i].embeddedTargets.append(identifier);
            }
        }
    }
}

} // namespace

// Compares in lower case and by prefix, so a name with a version, such as "appletvos17.0", is
// recognised too. Everything that matches none of the prefixes, including "auto" and a missing
// value, falls through to iOS.
SimPlatform simPlatformOf(const std::optional<QString> &sdkRoot)
{
    const QString sdk = sdkRoot.value_or(QString()).toLower();
    const auto startsWithAny = [&sdk](std::initializer_list<const char *> prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&sdk](const char *prefix) { return sdk.startsWith(QLatin1String(prefix)); });
    };
    if (startsWithAny({"xros", "xrsimulator"}))
        return SimPlatform::VisionOS;
    if (startsWithAny({"appletvos", "appletvsimulator"}))
        return SimPlatform::TvOS;
    if (startsWithAny({"watchos", "watchsimulator"}))
        return SimPlatform::WatchOS;
    return SimPlatform::IOS;
}

QList<ObjectBlock> objectBlocks(QByteArrayView section)
{
    QList<ObjectBlock> blocks;
    int depth = 0;
    qsizetype headerStart = 0;
    QByteArrayView pending; // identifier of the open object; empty when none
    qsizetype bodyStart = -1;
    const char *data = section.data();
    for (qsizetype i = 0, n = section.size(); i < n; ++i) {
        switch (data[i]) {
        case '{':
            if (depth == 0) {
                // Without a token before the brace the identifier is empty, and the block is then
                // dropped at its closing brace.
                pending = firstToken(section.sliced(headerStart, i - headerStart)).value_or(QByteArrayView());
                bodyStart = i + 1;
            }
            ++depth;
            break;
        case '}':
            // Also takes a closing brace at depth 0. Nothing is pending then, so no block is
            // added, and setting the depth to 0 instead of lowering it keeps the count from going
            // negative.
            if (depth <= 1) {
                if (!pending.isEmpty() && bodyStart >= 0)
                    blocks.append({pending, section.sliced(bodyStart, i - bodyStart)});
                pending = {};
                bodyStart = -1;
                depth = 0;
            } else {
                --depth;
            }
            break;
        case ';':
            // The header of the next object starts after the semicolon that ends the previous one.
            // Semicolons inside a body end settings and must not move it.
            if (depth == 0)
                headerStart = i + 1;
            break;
        default:
            break;
        }
    }
    return blocks;
}

QList<QByteArrayView> tokens(QByteArrayView text)
{
    QList<QByteArrayView> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The end of the text counts as a separator, so a last token without trailing space is
        // still added. Two spaces in a row enclose an empty piece, which the length test below
        // drops.
        const bool atSeparator = i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\n';
        if (!atSeparator)
            continue;
        if (i > start)
            result.append(text.sliced(start, i - start));
        start = i + 1;
    }
    return result;
}

// Takes an optional so that the result of a line lookup can be passed straight in, with a missing
// line giving a missing token. The result is a view into the same text.
std::optional<QByteArrayView> firstToken(std::optional<QByteArrayView> text)
{
    if (!text)
        return std::nullopt;
    const QByteArrayView trimmed = trimmedWhiteSpace(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype end = 0;
    while (end < trimmed.size() && trimmed[end] != ' ' && trimmed[end] != '\t' && trimmed[end] != '\n')
        ++end;
    return trimmed.first(end);
}

QList<QByteArrayView> buildConfigurationIDs(QByteArrayView body)
{
    return identifierList(body, "buildConfigurations");
}

// Indexes the whole text for this one answer, as buildSettingValues does too. The full target
// reader builds its index once and shares the sections instead.
ConfigurationLists configurationLists(QByteArrayView text)
{
    return configurationListsIn(sections(PbxprojIndex(text)).configurationLists);
}

SettingMap buildSettingValues(QByteArrayView key, QByteArrayView text)
{
    return buildSettingMaps(sections(PbxprojIndex(text)).buildConfigurations, std::array{key})[0];
}

// The order of the list decides, not that of the map. With configurations D and R and a map that
// holds only R, the value of R is returned.
std::optional<QString> firstValue(const SettingMap &map, const QList<QByteArrayView> &configurationIDs)
{
    for (QByteArrayView id : configurationIDs) {
        const auto it = map.constFind(id);
        if (it != map.constEnd())
            return *it;
    }
    return std::nullopt;
}

TargetsAndSDKRoot targetsAndProjectSDKRoot(QByteArrayView text)
{
    return targetsAndProjectSDKRoot(PbxprojIndex(text));
}

// Reads the project object before the targets, because each target configuration is paired with
// the project settings it builds on. The strings in the result are copies, so it may outlive the
// text and the index.
TargetsAndSDKRoot targetsAndProjectSDKRoot(const PbxprojIndex &index)
{
    TargetsAndSDKRoot result;
    const Sections found = sections(index);
    if (!found.nativeTargets && !found.project)
        return result;

    const ConfigurationLists lists = configurationListsIn(found.configurationLists);
    // The keys of the names end in " = ": PRODUCT_NAME must not take PRODUCT_NAME_SUFFIX.
    const auto [sdkRoots, marketingVersions, buildVersions, supportedPlatforms, bundleIdentifiers, displayNames,
                productNames, configurationNames] =
        buildSettingMaps(found.buildConfigurations,
                         std::array{QByteArrayView("SDKROOT"), QByteArrayView("MARKETING_VERSION"),
                                    QByteArrayView("CURRENT_PROJECT_VERSION"), QByteArrayView("SUPPORTED_PLATFORMS"),
                                    QByteArrayView("PRODUCT_BUNDLE_IDENTIFIER = "),
                                    QByteArrayView("INFOPLIST_KEY_CFBundleDisplayName = "),
                                    QByteArrayView("PRODUCT_NAME = "), QByteArrayView("name = ")});
    // Keeps "no line for this setting" apart from an empty value; QHash::value would return an
    // empty string for both.
    const auto valueIn = [](const SettingMap &map, QByteArrayView id) -> std::optional<QString> {
        const auto it = map.constFind(id);
        return it != map.constEnd() ? std::optional(*it) : std::nullopt;
    };
    const auto settingsOf = [&](QByteArrayView id) {
        return Target::Settings{valueIn(bundleIdentifiers, id), valueIn(displayNames, id), valueIn(productNames, id),
                                valueIn(marketingVersions, id), valueIn(sdkRoots, id), valueIn(supportedPlatforms, id)};
    };

    // Stays empty when no project object leads to a list with configurations; target
    // configurations then carry no project settings.
    QList<QByteArrayView> projectConfigurations; // of the first project object that lists any
    if (found.project) {
        bool sdkRootFound = false;
        for (const ObjectBlock &block : objectBlocks(*found.project)) {
            // Only objects that state this type are read; another object in the section is passed
            // over.
            if (!block.body.contains(QByteArrayView("isa = PBXProject")))
                continue;
            const auto ids = configurationIDsOf(lists, lineValue(block.body, "buildConfigurationList"));
            if (projectConfigurations.isEmpty())
                projectConfigurations = ids;
            if (!result.projectSupportedPlatforms)
                result.projectSupportedPlatforms = allValues(supportedPlatforms, ids);
            // Assigns and tests in one step. The flag keeps the first SDK root found, so a later
            // project object without one cannot reset it to none.
            if (!sdkRootFound && (result.projectSDKRoot = firstValue(sdkRoots, ids)))
                sdkRootFound = true;
        }
    }
    // Keyed by configuration name, because target and project configurations have different
    // identifiers and share only their names. With Debug A, Release B and a second Debug C, the
    // order of insertion is C, B, A, and Debug ends up as A.
    QHash<QString, Target::Settings> projectSettingsNamed;
    // Backwards, so that the first configuration of a name is the one kept.
    for (auto it = projectConfigurations.crbegin(); it != projectConfigurations.crend(); ++it)
        projectSettingsNamed.insert(configurationNames.value(*it), settingsOf(*it));
    // The fallback for a target configuration whose name the project does not have.
    const std::optional<Target::Settings> firstProjectSettings =
        projectConfigurations.isEmpty() ? std::nullopt : std::optional(settingsOf(projectConfigurations.first()));

    // Comes after the project part, so that a file without a native target section still reports
    // the project's SDK root and platforms.
    if (!found.nativeTargets)
        return result;
    QList<QByteArrayView> targetBodies;
    for (const ObjectBlock &block : objectBlocks(*found.nativeTargets)) {
        if (!block.body.contains(QByteArrayView("isa = PBXNativeTarget")))
            continue;
        const auto [productType, name, listLine] =
            lineValues(block.body, std::array{QByteArrayView("productType"), QByteArrayView("name"),
                                              QByteArrayView("buildConfigurationList")});
        // Leaves the target out of both `targets` and `targetBodies`. The two lists are matched by
        // index in addEmbeddedTargets and must grow together.
        if (!productType)
            continue;
        const QList<QByteArrayView> ids = configurationIDsOf(lists, listLine);
        QList<Target::Configuration> configurations;
        for (QByteArrayView id : ids) {
            const QString configurationName = configurationNames.value(id);
            const auto project = projectSettingsNamed.constFind(configurationName);
            configurations.append({configurationName, settingsOf(id),
                                   project != projectSettingsNamed.constEnd() ? std::optional(*project)
                                                                               : firstProjectSettings});
        }
        // Filled by position in the field order of Target: a field added or moved there must be
        // added or moved here too. The last one, embeddedTargets, starts empty and is filled once
        // all targets are known.
        result.targets.append({name ? PbxprojText::toQString(*name) : QStringLiteral("?"),
                               PbxprojText::toQString(*productType), firstValue(sdkRoots, ids),
                               firstValue(marketingVersions, ids), firstValue(buildVersions, ids),
                               allValues(supportedPlatforms, ids), std::move(configurations),
                               PbxprojText::toQString(block.identifier), {}});
        targetBodies.append(block.body);
    }
    // Has to wait until the loop is done, since an application may hold one that comes later in
    // the file.
    addEmbeddedTargets(result.targets, targetBodies, found);
    return result;
}

// Does the full reading and keeps one part of it, as projectSDKRoot does. A caller that needs both
// answers reads the file once through targetsAndProjectSDKRoot.
QList<Target> targets(QByteArrayView text)
{
    return targetsAndProjectSDKRoot(text).targets;
}

std::optional<QString> projectSDKRoot(QByteArrayView text)
{
    return targetsAndProjectSDKRoot(text).projectSDKRoot;
}

std::optional<PrimaryApp> primaryApp(QByteArrayView text)
{
    std::optional<PrimaryApp> best;
    for (const Target &target : targets(text)) {
        if (target.productType != QLatin1String(applicationType))
            continue;
        // Looks only at the target's own SDK root. A target that takes its SDK root from the
        // project has none here and is ranked as iOS.
        const SimPlatform platform = simPlatformOf(target.sdkRoot);
        // Strictly better only, so the earlier target wins among the same platform.
        if (!best || int(platform) < int(best->platform))
            best = PrimaryApp{target.name, platform};
    }
    return best;
}

QStringList knownRegions(QByteArrayView text)
{
    constexpr QByteArrayView opening("knownRegions = (");
    // Searches the whole text instead of one section, and takes the first list found.
    const qsizetype open = find(text, opening);
    if (open < 0)
        return {};
    const qsizetype start = open + opening.size();
    const qsizetype close = find(text, ");", start);
    if (close < 0)
        return {};
    const QByteArrayView list = text.sliced(start, close - start);
    const auto isTrimmed = [](char c) {
        // Quotes are trimmed along with white space, since Xcode quotes names that hold a hyphen:
        // "zh-Hans" in quotes and the bare word become the same region.
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == ',';
    };
    QStringList regions;
    QSet<QByteArrayView> seen;
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != ',')
            continue;
        QByteArrayView piece = list.sliced(pieceStart, i - pieceStart);
        pieceStart = i + 1;
        while (!piece.isEmpty() && isTrimmed(piece.front()))
            piece = piece.sliced(1);
        while (!piece.isEmpty() && isTrimmed(piece.back()))
            piece.chop(1);
        // For the entries en, Base, "zh-Hans", en and a trailing comma, the result is en and
        // zh-Hans: Base is excluded, the second en is already in `seen`, and the piece after the
        // last comma is empty.
        if (piece.isEmpty() || piece == QByteArrayView("Base") || seen.contains(piece))
            continue;
        seen.insert(piece);
        regions.append(PbxprojText::toQString(piece));
    }
    return regions;
}

} // namespace tsn::XcodeProjectInspector
