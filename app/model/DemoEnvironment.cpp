/*
 * Generates a folder of made-up app projects from one fixed table and supplies the made-up store
 * states that go with them. prepareWorkspace() is the entry: it returns early when the marker file
 * exists, otherwise it clears a folder it recognises as its own, runs writeWorkspace() for each
 * row of specs(), and writes the marker last. demoStatuses() builds its keys from the same root
 * and names as writeWorkspace() builds the folders, so the two must change together. Failed writes
 * are passed over throughout, so the returned path does not prove that the files are there.
 */
#include "app/model/DemoEnvironment.h"

#include "app/platform/ApplicationSupport.h"
#include "core/XcodeProject.h"
#include "core/support/Files.h"

#include <QBuffer>
#include <QCollator>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <algorithm>

namespace tsn::DemoEnvironment {

namespace {

// Must stay equal to the name of the first row in specs(): demoOrder() finds the leading project
// by this text.
const QString glintDash = QStringLiteral("Glint Dash");
const QString workspaceFolderName = QStringLiteral("demo-workspace");

// Adds a slash only where one is missing, so "/" and "a" give "/a" and a root with or without a
// final slash gives the same keys and paths.
QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

// Creates missing parents too. The result is dropped: if the folder cannot be made, the writes
// into it fail in turn and are skipped as well.
void makeFolder(const QString &path)
{
    QDir().mkpath(path);
}

void writeText(const QString &path, const QString &text)
{
    writeFileAtomically(path, text.toUtf8());
}

// Sets four fields and leaves the others of ASCAppStatus at their defaults. An empty liveVersion
// stands for an app with no version on sale yet.
ASCAppStatus status(const char *appID, std::optional<QString> liveVersion, const char *latestVersion,
                    const char *latestState)
{
    ASCAppStatus s;
    s.appID = QString::fromLatin1(appID);
    s.liveVersion = std::move(liveVersion);
    s.latestVersion = QString::fromLatin1(latestVersion);
    s.latestState = QString::fromLatin1(latestState);
    return s;
}

// Gives every locale the same count: two locales and 4 become two pairs, each with 4.
QList<std::pair<QString, int>> shotsOf(const QStringList &locales, int count)
{
    QList<std::pair<QString, int>> shots;
    for (const QString &locale : locales)
        shots.append({locale, count});
    return shots;
}

// A minimal project with one build configuration. Version and bundle identifier go in without
// quotes or escaping, so a Spec may only hold characters that the project format allows bare, such
// as letters, digits and dots.
QString projectText(const Spec &spec)
{
    return QStringLiteral("// !$*UTF8*$!\n{\n\tobjectVersion = 56;\n\tobjects = {\n\t\t1A01 = {\n"
                          "\t\t\tisa = XCBuildConfiguration;\n\t\t\tbuildSettings = {\n"
                          "\t\t\t\tMARKETING_VERSION = ")
           + spec.version
           + QStringLiteral(";\n\t\t\t\tCURRENT_PROJECT_VERSION = 1;\n\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = ")
           + spec.bundle
           + QStringLiteral(";\n\t\t\t\tSWIFT_VERSION = 6.0;\n\t\t\t};\n\t\t\tname = Debug;\n\t\t};\n\t};\n}");
}

// The launch-flags manifest, one flag per line, as a person would write it by hand.
QString launchFlagsText()
{
    return QStringLiteral(
        "{ \"version\": 1, \"flags\": [\n"
        "  { \"arg\": \"-screenshotMode\", \"type\": \"bool\", \"label\": \"Screenshot-Modus\", "
        "\"help\": \"Blendet Debug-UI aus\" },\n"
        "  { \"arg\": \"-isPremiumActive\", \"type\": \"bool\", \"label\": \"Premium\" },\n"
        "  { \"arg\": \"-isAdFreeActive\", \"type\": \"bool\", \"label\": \"Werbefrei\" },\n"
        "  { \"arg\": \"-appState\", \"type\": \"enum\", \"label\": \"App-Zustand\", "
        "\"values\": [\"leer\", \"normal\", \"voll\"] }\n"
        "] }");
}

// The base colour moved towards white by `fraction`.
QColor blendedTowardsWhite(const RGB &base, double fraction)
{
    // Covers the given share of the way from c to 1: for c = 0.18 and fraction 0.3 it is 0.18 +
    // 0.82 * 0.3 = 0.426. The clamp keeps the result in the range that fromRgbF accepts, also for
    // a fraction above 1.
    const auto blend = [fraction](double c) { return std::clamp(c + (1.0 - c) * fraction, 0.0, 1.0); };
    return QColor::fromRgbF(float(blend(base.r)), float(blend(base.g)), float(blend(base.b)));
}

// The PNG of the k-th screenshot of an app; empty when it cannot be drawn or encoded.
QByteArray screenshotPng(const RGB &color, int k)
{
    QImage image(320, 690, QImage::Format_ARGB32);
    // An image is null when its memory could not be allocated; filling and saving it would yield
    // no picture.
    if (image.isNull())
        return {};
    // k counts from 1, so the first image is 6 % lighter than the base colour and the fifth 30 %,
    // which lets the shots of one app be told apart. From k = 17 on (1.02) the clamp makes them
    // plain white.
    image.fill(blendedTowardsWhite(color, 0.06 * k));
    QByteArray png;
    // The buffer writes straight into png and does not own it, so png has to be declared first and
    // outlive it.
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

// The k-th image looks the same in every locale, so each is encoded once per app.
void writeScreenshots(const QList<QByteArray> &pngs, const QString &folder, const QString &locale, int count)
{
    // k is the number in the file name and pngs counts from 0, hence k - 1. The second condition
    // keeps the index in range should fewer images than count be passed.
    for (int k = 1; k <= count && k <= pngs.size(); ++k) {
        // An empty entry is an image that could not be made. Its number is left out and the later
        // files keep theirs.
        if (pngs[k - 1].isEmpty())
            continue;
        // The number is padded to two digits so that the files sort by name in their order: k = 1
        // and "de-DE" give "01_iphone67_de-DE.png".
        writeFileAtomically(
            joined(folder, QStringLiteral("%1_iphone67_%2.png").arg(k, 2, 10, QLatin1Char('0')).arg(locale)),
            pngs[k - 1], nullptr, WriteOptions::inside(folder));
    }
}

// Takes no locale: every metadata folder of an app gets the same German texts, and only name and
// description differ between apps.
void writeStoreTexts(const Spec &spec, const QString &folder)
{
    writeText(joined(folder, QStringLiteral("name.txt")), spec.name);
    writeText(joined(folder, QStringLiteral("subtitle.txt")), QStringLiteral("Demo-Untertitel"));
    writeText(joined(folder, QStringLiteral("description.txt")),
              spec.descr + QStringLiteral("\n\nDemo-Eintrag für Screenshots, keine echten Daten."));
    writeText(joined(folder, QStringLiteral("keywords.txt")), QStringLiteral("demo,beispiel,test"));
    writeText(joined(folder, QStringLiteral("release_notes.txt")),
              QStringLiteral("Fehler behoben, Tempo verbessert."));
}

// Only the application's own workspace folder may be wiped; a path that merely contains
// its name (or a relative one, which depends on the working folder) may hold the user's
// files.
bool isOwnWorkspaceFolder(const QString &root)
{
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        return false;
    // The path is cleaned before it is split, so ".." cannot disguise the real end:
    // "/a/demo-workspace/../b" is judged as "/a/b".
    const QStringList components = QDir::cleanPath(root).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The size test comes first because the last two components are read by index;
    // "/demo-workspace" has only one and is refused.
    return components.size() >= 2 && components.at(components.size() - 1) == workspaceFolderName
           && components.at(components.size() - 2) == ApplicationSupport::folderName;
}

} // namespace

bool containsDemoArgument(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--demo"));
}

bool isActive()
{
    // A local static is initialised once, even when several threads make the first call together.
    static const bool active = containsDemoArgument(QCoreApplication::arguments());
    return active;
}

const QList<Spec> &specs()
{
    // Names become folder names, so they must be unique and valid as such. The rows differ on
    // purpose in what they exercise: "Aerowend" has lanes but no shots, so it gets a Fastfile
    // without screenshot or metadata folders, and "Pebble Focus" has neither lanes nor a status,
    // so it gets no fastlane folder and no entry in demoStatuses().
    static const QList<Spec> table{
        {QStringLiteral("Glint Dash"), QStringLiteral("de.demo.glintdash"), QStringLiteral("1.0.1"),
         {QStringLiteral("beta"), QStringLiteral("release"), QStringLiteral("metadata_only"),
          QStringLiteral("screenshots_only")},
         shotsOf({QStringLiteral("de-DE"), QStringLiteral("en-US"), QStringLiteral("fr-FR"),
                  QStringLiteral("es-ES"), QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("ko"),
                  QStringLiteral("pt-BR"), QStringLiteral("nl-NL"), QStringLiteral("zh-Hans")},
                 5),
         {0.18, 0.63, 0.38},
         QStringLiteral("Schneller Reaktions-Tapper mit bunten Leveln."),
         status("6741203958", QStringLiteral("1.0.1"), "1.1.0", "WAITING_FOR_REVIEW")},
        {QStringLiteral("Chirrupnest"), QStringLiteral("de.demo.chirrupnest"), QStringLiteral("1.3.0"),
         {QStringLiteral("beta"), QStringLiteral("upload_metadata"), QStringLiteral("upload_screenshots"),
          QStringLiteral("download_metadata")},
         shotsOf({QStringLiteral("de-DE")}, 5),
         {0.25, 0.47, 0.78},
         QStringLiteral("Verschlüsselter Gruppen-Chat für kleine Runden."),
         status("6738815402", QStringLiteral("1.3.0"), "1.3.0", "READY_FOR_SALE")},
        {QStringLiteral("Mistvale Journal"), QStringLiteral("de.demo.mistvalejournal"), QStringLiteral("2.0.1"),
         {QStringLiteral("beta"), QStringLiteral("screenshots"), QStringLiteral("release")},
         shotsOf({QStringLiteral("en-US"), QStringLiteral("de-DE")}, 4),
         {0.47, 0.35, 0.75},
         QStringLiteral("Ruhiges Tagebuch mit Stimmungs-Tracking."),
         status("6752097314", std::nullopt, "2.0.1", "PREPARE_FOR_SUBMISSION")},
        {QStringLiteral("Aerowend"), QStringLiteral("de.demo.aerowend"), QStringLiteral("1.2.0"),
         {QStringLiteral("beta"), QStringLiteral("upload_metadata"), QStringLiteral("download_metadata")},
         {},
         {0.82, 0.55, 0.24},
         QStringLiteral("Flugplaner mit Wetter und Checklisten."),
         status("6760481127", std::nullopt, "1.2.0", "IN_REVIEW")},
        {QStringLiteral("Pebble Focus"), QStringLiteral("de.demo.pebblefocus"), QStringLiteral("0.9.0"),
         {},
         {},
         {0.35, 0.59, 0.43},
         QStringLiteral("Minimalistischer Fokus-Timer."),
         std::nullopt},
    };
    return table;
}

QString workspaceURL()
{
    return ApplicationSupport::subfolder(workspaceFolderName);
}

QString prepareWorkspace()
{
    return prepareWorkspace(workspaceURL());
}

QString prepareWorkspace(const QString &root)
{
    if (root.isEmpty())
        return root; // no folder to write into
    // Only the marker is looked at, not the projects, so apps the user deleted from a finished
    // workspace do not come back. Changing markerName makes every existing workspace count as
    // unfinished.
    if (QFileInfo::exists(joined(root, markerName)))
        return root;
    // Clears what an interrupted generation or one with another marker left behind. In any other
    // folder the old files stay, and only those with the same paths as generated ones are written
    // over.
    if (isOwnWorkspaceFolder(root))
        QDir(root).removeRecursively();
    makeFolder(root);
    for (const Spec &spec : specs())
        writeWorkspace(spec, root);
    // Written even after failures above: an incomplete workspace is kept, not rebuilt on
    // every launch.
    writeFileAtomically(joined(root, markerName), QByteArrayLiteral("1"));
    return root;
}

// Lays out one project, for example "Glint Dash/Glint Dash.xcodeproj/project.pbxproj" below the
// root. The flags file lies beside the package, and the fastlane folder holds the Fastfile,
// "screenshots/<locale>" and "metadata/<locale>".
void writeWorkspace(const Spec &spec, const QString &root)
{
    const QString project = joined(root, spec.name);
    const QString package = joined(project, spec.name + QStringLiteral(".xcodeproj"));
    // The package lies inside the project folder, so this one call makes both.
    makeFolder(package);
    writeText(joined(package, QStringLiteral("project.pbxproj")), projectText(spec));
    writeText(joined(project, QStringLiteral("tessarin-flags.json")), launchFlagsText());
    // Shots are ignored as well when there are no lanes, since they would lie in the fastlane
    // folder.
    if (spec.lanes.isEmpty())
        return;

    const QString fastlane = joined(project, QStringLiteral("fastlane"));
    makeFolder(fastlane);
    writeText(joined(fastlane, QStringLiteral("Fastfile")), fastfileText(spec.lanes));
    QList<QByteArray> pngs;
    for (const auto &shot : spec.shots) {
        // Draws only the images that are still missing, up to the largest count of any locale. Ten
        // locales with 5 each draw five images in all; counts of 4 and then 6 would draw 1 to 4
        // and then 5 to 6. A failed image is appended empty, so that position k - 1 still belongs
        // to number k.
        for (int k = int(pngs.size()) + 1; k <= shot.second; ++k)
            pngs.append(screenshotPng(spec.color, k));
    }
    for (const auto &[locale, count] : spec.shots) {
        const QString screenshots = joined(joined(fastlane, QStringLiteral("screenshots")), locale);
        makeFolder(screenshots);
        writeScreenshots(pngs, screenshots, locale, count);
        const QString metadata = joined(joined(fastlane, QStringLiteral("metadata")), locale);
        makeFolder(metadata);
        writeStoreTexts(spec, metadata);
    }
}

QString fastfileText(const QStringList &lanes)
{
    // The empty string becomes the blank line after the platform line. Lane names are inserted as
    // they are and must be valid Ruby symbols; with no lanes an empty platform block remains.
    QStringList lines{QStringLiteral("default_platform(:ios)"), QString(), QStringLiteral("platform :ios do")};
    for (const QString &lane : lanes) {
        lines.append(QStringLiteral("  lane :") + lane + QStringLiteral(" do"));
        lines.append(QStringLiteral("    # demo lane: ") + lane);
        lines.append(QStringLiteral("  end"));
    }
    lines.append(QStringLiteral("end"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QMap<QString, ASCAppStatus> demoStatuses(const QString &root)
{
    QMap<QString, ASCAppStatus> statuses;
    // Apps without a status get no entry at all, so a lookup has to cope with a missing key. The
    // root must be spelled as it was for the scan, or the keys will not match the project ids.
    for (const Spec &spec : specs()) {
        if (spec.status)
            statuses.insert(joined(root, spec.name), *spec.status);
    }
    return statuses;
}

bool demoOrder(const XcodeProject &first, const XcodeProject &second)
{
    const bool firstIsGlint = first.name == glintDash;
    // Decides when exactly one of the two is "Glint Dash": (Glint Dash, Aerowend) gives true and
    // (Aerowend, Glint Dash) false. When both or neither are, the names are compared below, and
    // two equal names give false both ways, as a strict order needs.
    if (firstIsGlint != (second.name == glintDash))
        return firstIsGlint;
    // Case-insensitive only: names that differ in case alone are equal, so neither
    // comes first.
    thread_local QCollator collator = [] {
        // Built once per thread, because setting up a collator for every comparison of a sort is
        // costly and one object shared between threads would need a lock. A default locale changed
        // later is not picked up by a thread that has already sorted.
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(first.name, second.name) < 0;
}

} // namespace tsn::DemoEnvironment
