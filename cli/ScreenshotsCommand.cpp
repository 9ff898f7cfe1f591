/*
 * Routes the "screenshots" subcommands and holds two naming rules that the other screenshot code
 * relies on. cliShotsSubfolder() decides which library folder a call means, and slotSuffix() turns
 * a display type into the ending used in file names and reports.
 */
#include "cli/ScreenshotsCommand.h"

#include "cli/CommandLine.h"
#include "cli/ScreenshotConfig.h"
#include "cli/ScreenshotRun.h"
#include "cli/ScreenshotValidation.h"
#include "core/ScreenshotLibrary.h"

#include <QDir>

namespace tsn::cli {

QString screenshotsHelp()
{
    return QStringLiteral(
        "tessarin screenshots — deterministische App-Store-Screenshot-Läufe, projektübergreifend gleich\n"
        "\n"
        "Befehle:\n"
        "  run       --project <pfad> [--config <pfad>] [--slots <asc,asc>] [--langs <de,en>] [--scenarios <a,b>]\n"
        "            Fährt den XCUITest-Lauf je Slot×Sprache, sortiert ein, prüft Größen, sichert den alten\n"
        "            Satz nach screenshots_legacy/ und registriert die Reihenfolge. Config-Default:\n"
        "            <fastlane>/tessarinstudio/tessarin-screenshots.json.\n"
        "  validate  --project <pfad> [--platform ios|macos]\n"
        "            Prüft die vorhandenen Screenshots gegen `tessarin specs` (Pixelmaße, Pflicht-Slots je\n"
        "            Sprache) und meldet Lücken. Kein Simulator nötig.\n"
        "\n"
        "Konvention: der TSN-Treiber (Vorlage im new-project-Scaffold) benennt Attachments\n"
        "\"<locale>__<view>__<slotAsc>\"; die App sät im Modus -screenshotMode idempotent (siehe Seed-Vorlage).");
}

// fail() does not return, which is why no return follows it. Help that was asked for is printed
// with status 0, whereas a call without a subcommand gets the same text as an error with status 2.
int runScreenshotsCommand(const QStringList &args)
{
    if (args.isEmpty())
        fail(screenshotsHelp(), 2);
    const QString &word = args.first();
    // The subcommand word is dropped, so the handlers see just their own options.
    const QStringList rest = args.mid(1);
    if (word == QLatin1String("run"))
        return screenshotsRun(rest);
    if (word == QLatin1String("validate"))
        return screenshotsValidate(rest);
    if (word == QLatin1String("help") || word == QLatin1String("-h") || word == QLatin1String("--help")) {
        printLine(screenshotsHelp());
        return 0;
    }
    fail(QLatin1String("Unbekannt: screenshots ") + word + QLatin1String(" (run | validate)."), 2);
}

// The first source that answers wins: the option, then the project's configuration, then what lies
// on disk.
QString cliShotsSubfolder(const QString &fastlaneDir, const QStringList &args)
{
    const QString ios = QStringLiteral("screenshots_ios");
    const QString plain = QStringLiteral("screenshots");
    // Any value other than exactly "ios" selects the plain folder, "macos" included.
    if (const auto platform = value(u"--platform", args))
        return *platform == QLatin1String("ios") ? ios : plain;
    if (const auto config = readScreenshotConfig(defaultScreenshotConfigPath(fastlaneDir)))
        return config->appPlatform() == AppPlatform::IOS ? ios : plain;
    // Without option or configuration the iOS folder wins as soon as it holds images, even if the
    // plain folder has some too.
    return ScreenshotLibrary::counts(fastlaneDir, ios).isEmpty() ? plain : ios;
}

// The result becomes part of the file names in the library. Changing a suffix would make the next
// run file its images beside the old ones instead of replacing them.
QString slotSuffix(const QString &ascType)
{
    static constexpr std::pair<const char *, const char *> fixed[] = {
        {"APP_IPHONE_67", "iphone67"},     {"APP_IPHONE_65", "iphone65"},
        {"APP_IPHONE_61", "iphone61"},     {"APP_IPHONE_55", "iphone55"},
        {"APP_IPAD_PRO_3GEN_129", "ipad13"}, {"APP_IPAD_PRO_3GEN_11", "ipad11"},
        {"APP_DESKTOP", "mac"},
    };
    for (const auto &[type, suffix] : fixed) {
        if (ascType == QLatin1String(type))
            return QLatin1String(suffix);
    }
    // Watch types of all sizes share one suffix.
    if (ascType.contains(QLatin1String("WATCH")))
        return QStringLiteral("watch");
    // Types outside the table still get a usable name: "APP_APPLE_TV" gives "apple_tv".
    // Lowercasing has to come first, as the prefix is removed in its lowercase form.
    return ascType.toLower().remove(QLatin1String("app_"));
}

} // namespace tsn::cli
