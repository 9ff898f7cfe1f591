/*
 * Drives a screenshot run from the configuration to the registered selection. Options and
 * configuration are checked first; only then is the run's record created, and later failures have
 * to end that record too. The old set is backed up, then each slot in turn gets its simulator
 * prepared, its UI tests run and its images exported and filed into the library. A failed test run
 * or unfiled images are collected and reported at the end, while a missing simulator or a failed
 * export stops the run. Signals are looked at between steps, and a scratch folder holds the
 * intermediate results.
 */
#include "cli/ScreenshotRun.h"

#include "cli/CommandLine.h"
#include "cli/Interruption.h"
#include "cli/RunReporter.h"
#include "cli/ScreenshotConfig.h"
#include "cli/ScreenshotRunHelpers.h"
#include "cli/ScreenshotsCommand.h"
#include "cli/XcodeTools.h"
#include "core/support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace tsn::cli {

namespace {

using Slot = ScreenshotConfig::Slot;

// Progress lines go out at once: the user and the application follow the run live. They
// quote the configuration and the test run's output, so control characters are written
// visibly.
void printNow(const QString &line)
{
    printLine(escapedControlCharacters(line));
    flushOutput();
}

// The record's project, as the run bar names it: the project folder's own name. "." and
// ".." and trailing slashes are resolved, and links to the folder they point to, so that
// "--project ." (as agents call it) names the project; a fastlane folder given in its
// place names the project folder above it. Folder names tell apart the projects of one
// projects folder, where app names may repeat.
QString projectName(const QString &project)
{
    const QString root = projectRoot(project);
    // Empty when the path does not exist; the unresolved root then supplies the name.
    const QString resolved = QFileInfo(root).canonicalFilePath();
    const QString folder = resolved.isEmpty() ? root : resolved;
    // The part after the last slash of "/" would be empty, so the root folder keeps its slash as
    // its name.
    return folder == QLatin1String("/") ? folder : folder.section(QLatin1Char('/'), -1);
}

// Slots come back in the configuration's order, not the option's: "B, A" against a configuration
// of A, B gives A, B. Names without a match are dropped silently, so the caller must handle an
// empty result.
QList<Slot> selectSlots(const ScreenshotConfig &config, const std::optional<QString> &option)
{
    if (!option)
        return config.slots;
    QStringList wanted;
    for (const QString &part : option->split(QLatin1Char(','), Qt::SkipEmptyParts))
        wanted.append(trimmedSpacesAndTabs(part));
    QList<Slot> selected;
    for (const Slot &slot : config.slots) {
        if (wanted.contains(slot.ascType))
            selected.append(slot);
    }
    return selected;
}

// The suffix of a slot names its result bundle, its export folder and the library files;
// it must be one plain name, and two slots sharing one would overwrite each other's images.
void checkSlotSuffixes(const QList<Slot> &slots)
{
    // Looks only at the selected slots, so a clash in the configuration can be avoided with
    // "--slots". Two slots of the same type clash as well, even on different simulators.
    QHash<QString, QString> typeBySuffix;
    for (const Slot &slot : slots) {
        const QString suffix = slotSuffix(slot.ascType);
        if (!isSafeFileName(suffix))
            fail(QStringLiteral("Slot-Typ ") + quoted(slot.ascType)
                     + QStringLiteral(" taugt nicht als Teil eines Dateinamens (prüfe Config)."),
                 1);
        if (const auto other = typeBySuffix.constFind(suffix); other != typeBySuffix.cend())
            fail(QStringLiteral("Die Slots ") + quoted(*other) + QStringLiteral(" und ") + quoted(slot.ascType)
                     + QStringLiteral(" ergeben beide Dateien „…_") + suffix
                     + QStringLiteral(".png“ und würden sich überschreiben (prüfe Config bzw. --slots)."),
                 1);
        typeBySuffix.insert(suffix, slot.ascType);
    }
}

// Ends an interrupted run: the record says "abgebrochen" and is finished with the status
// a shell gives a process ended by that signal (130 for Ctrl-C, 143 for SIGTERM). The
// scratch folder goes as the failure unwinds.
void stopIfInterrupted(RunReporter &reporter)
{
    const int signal = InterruptGuard::received();
    if (signal == 0)
        return;
    const int code = 128 + signal;
    // Set directly instead of through status(), so that the summary and the end reach the
    // application in one write.
    reporter.record().summary = QStringLiteral("abgebrochen");
    reporter.finish(code);
    fail(QStringLiteral("Screenshot-Lauf abgebrochen (") + (signal == SIGINT ? QStringLiteral("Strg-C")
                                                                             : QStringLiteral("SIGTERM"))
             + QStringLiteral(")."),
         code);
}

// Ends a run whose record exists: the record says why and is finished with 1. A step that
// failed because the run was interrupted ends as interrupted.
[[noreturn]] void abortRun(RunReporter &reporter, const QString &message)
{
    // Does not return if a signal came in. It must run before the record is finished with 1, or an
    // interruption would be reported as an ordinary error.
    stopIfInterrupted(reporter);
    reporter.record().summary = message;
    reporter.finish(1);
    fail(message, 1);
}

// The run's scratch folder for result bundles and exports; gone however the run ends.
class ScratchFolder {
public:
    ScratchFolder()
        : m_path(QDir::tempPath() + QLatin1String("/tsn-shots-")
                 + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
    {
        QDir().mkpath(m_path); // a folder that is missing shows in the test and export steps
    }
    ~ScratchFolder() { QDir(m_path).removeRecursively(); }
    // A copy would delete the folder in its destructor while the original still uses it.
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    QString path(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

QProcessEnvironment testEnvironment(const QString &languages, const QString &ascType,
                                    const std::optional<QString> &scenarios)
{
    // Builds on the inherited environment, so xcodebuild keeps the variables it needs, such as
    // PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test runner hands "TEST_RUNNER_" variables to the UI tests without the prefix.
    const auto setTwice = [&environment](const QString &name, const QString &value) {
        environment.insert(name, value);
        environment.insert(QLatin1String("TEST_RUNNER_") + name, value);
    };
    setTwice(QStringLiteral("TSN_SCREENSHOT_LANGS"), languages);
    setTwice(QStringLiteral("TSN_SCREENSHOT_SLOT"), ascType);
    // Without the option nothing is set or removed, so a value inherited from the calling shell
    // stays in effect.
    if (scenarios)
        setTwice(QStringLiteral("TSN_SCREENSHOT_SCENARIOS"), *scenarios);
    return environment;
}

bool isRelevantTestLine(const QString &line)
{
    // "SHOT-" also matches the "SHOT-DONE" lines, which are therefore both counted and shown. "**
    // TEST" matches xcodebuild's closing verdict, such as "** TEST FAILED **".
    return line.contains(QLatin1String("SHOT-")) || line.contains(QLatin1String("error:"))
        || line.contains(QLatin1String("** TEST"));
}

} // namespace

int screenshotsRun(const QStringList &args)
{
    const std::optional<QString> project = value(u"--project", args);
    if (!project)
        fail(QStringLiteral("--project fehlt"), 2);
    const QString fastlane = fastlaneDir(*project);
    const QString configPath = absolutePath(value(u"--config", args).value_or(defaultScreenshotConfigPath(fastlane)));
    std::optional<QString> unsafeFolder;
    const std::optional<ScreenshotConfig> config = readScreenshotConfig(configPath, &unsafeFolder);
    // Must come before the general check below: a refused folder leaves the configuration empty as
    // well, and the user would only read that no readable one was found.
    if (unsafeFolder)
        fail(QStringLiteral("Config unter ") + configPath + QStringLiteral(" abgelehnt: Sprachordner „")
                 + escapedControlCharacters(*unsafeFolder)
                 + QStringLiteral("“ ist kein einzelner Ordnername (kein „/“, kein „..“, keine Steuerzeichen, "
                                  "keine Leerzeichen am Rand)."),
             1);
    if (!config)
        fail(QStringLiteral("Keine lesbare Config unter ") + configPath
                 + QStringLiteral(". Leg eine tessarin-screenshots.json an (siehe `tessarin screenshots help`)."),
             1);
    const QList<Slot> slots = selectSlots(*config, value(u"--slots", args));
    // Happens for a configuration without slots as well as for a "--slots" value that matches none
    // of them.
    if (slots.isEmpty())
        fail(QStringLiteral("Keine Slots zu fahren (prüfe Config bzw. --slots)."), 1);
    checkSlotSuffixes(slots);

    QStringList codes;
    QStringList folders;
    // Both lists cover all configured languages. "--langs" replaces the codes for the tests but
    // does not narrow the folders that are selected at the end.
    for (const ScreenshotConfig::Locale &locale : config->locales) {
        codes.append(locale.code);
        folders.append(locale.folder);
    }
    const QString languages = value(u"--langs", args).value_or(codes.join(QLatin1Char(',')));
    const std::optional<QString> scenarios = value(u"--scenarios", args);
    // At least 1, because the progress calculation divides by it. "de,en" gives 2; a value of just
    // "," gives 0 and is raised to 1.
    const int languageCount = std::max<int>(1, languages.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    const int slotCount = int(slots.size());
    // An undetermined platform compares unequal to iOS and so uses the same folder as macOS.
    const QString subfolder = config->appPlatform() == AppPlatform::IOS ? QStringLiteral("screenshots_ios")
                                                                         : QStringLiteral("screenshots");

    // The record is visible as running from here on. An exit by a bare fail() would leave it so;
    // errors below must go through abortRun() or stopIfInterrupted().
    RunReporter reporter(QStringLiteral("Screenshots"), projectName(*project));
    const InterruptGuard interrupts;
    if (!XcodeTools::isAvailable())
        abortRun(reporter, QStringLiteral("xcrun nicht gefunden. Screenshot-Läufe brauchen Xcodes "
                                          "Kommandozeilenwerkzeuge (simctl, xcodebuild, xcresulttool) "
                                          "und laufen nur auf einem Mac mit Xcode."));

    reporter.status(QStringLiteral("Alten Satz sichern…"));
    // Has to precede the filing of new images, or the backup would mix them with the old set.
    // Outcomes other than failed and backed up go on without a message.
    const BackupResult backup = backupLegacy(fastlane, subfolder, QDateTime::currentDateTimeUtc());
    if (backup.outcome == BackupResult::Outcome::Failed)
        abortRun(reporter, backup.error);
    if (backup.outcome == BackupResult::Outcome::BackedUp)
        printNow(QStringLiteral("💾 Alter Satz gesichert → ") + backup.folder + QLatin1Char('/'));
    stopIfInterrupted(reporter);

    const ScratchFolder scratch;
    QStringList failedSlots;
    // Refers into the reporter's record: assigning to it publishes nothing until the next write.
    auto &fraction = reporter.record().fraction;
    for (int i = 0; i < slotCount; ++i) {
        const Slot &slot = slots.at(i);
        const QString suffix = slotSuffix(slot.ascType);
        const QString position = QStringLiteral("Slot ") + QString::number(i + 1) + QLatin1Char('/')
            + QString::number(slotCount) + QLatin1String(": ") + suffix + QStringLiteral(" – ");

        printNow(QStringLiteral("📱 ") + slot.ascType + QStringLiteral(" → Simulator \"") + slot.device
                 + QStringLiteral("\" …"));
        fraction = double(i) / slotCount;
        reporter.flush(false);
        reporter.status(position + QStringLiteral("Simulator startet…"));

        const std::optional<QString> udid = resolveUDID(slot.device, config->runtimeHint);
        // Ends the whole run, not just this slot. Images of earlier slots stay filed, but the
        // selection is not registered.
        if (!udid)
            abortRun(reporter, QStringLiteral("Simulator \"") + slot.device + QStringLiteral("\" nicht gefunden")
                                   + (config->runtimeHint ? QStringLiteral(" (Runtime ") + *config->runtimeHint
                                                                + QLatin1Char(')')
                                                          : QString())
                                   + QStringLiteral(". Lege ihn als dediziertes Gerät an."));
        XcodeTools::boot(*udid); // an already booted simulator is fine
        // Uninstalling also removes the app's data, so the tests start without leftovers of
        // earlier runs. Without a bundle ID the step is skipped.
        if (config->bundleID)
            XcodeTools::uninstall(*udid, *config->bundleID);
        // Has to follow the boot, as simctl overrides the status bar only on a booted simulator.
        applyStatusBar(*udid, config->statusBar);
        stopIfInterrupted(reporter);

        const QString resultBundle = scratch.path(suffix + QLatin1String(".xcresult"));
        std::error_code ignored;
        // xcodebuild refuses a result bundle path that already exists. The error code is ignored
        // because normally there is nothing to remove.
        std::filesystem::remove_all(QFile::encodeName(resultBundle).toStdString(), ignored);

        printNow(QStringLiteral("   xcodebuild test (") + languages + QStringLiteral(") … das dauert."));
        reporter.status(position + QStringLiteral("xcodebuild test (") + languages + QStringLiteral(")…"));
        int done = 0;
        const std::optional<int> testStatus = XcodeTools::test(
            config->scheme, *udid, config->testTarget, resultBundle,
            testEnvironment(languages, slot.ascType, scenarios), [&](const QString &line) {
                if (line.contains(QLatin1String("SHOT-DONE"))) {
                    ++done;
                    // Finished slots plus the finished share of this one. In the second of two
                    // slots, with one of four languages done, this is (1 + 0.25) / 2 = 0.625.
                    fraction = (i + double(done) / languageCount) / slotCount;
                    reporter.flush(false);
                    reporter.status(position + QString::number(done) + QLatin1Char('/')
                                    + QString::number(languageCount) + QStringLiteral(" Sprachen"));
                }
                if (isRelevantTestLine(line)) {
                    reporter.log(line);
                    printNow(QStringLiteral("   ") + trimmedSpacesAndTabs(line));
                }
            });
        // Checked before the status is judged, so that a test run cut short by a signal is not
        // counted as a failed slot.
        stopIfInterrupted(reporter);
        QStringList problems;
        // The status is optional, and an empty one also compares unequal to 0, so a test run
        // without an exit status counts as failed.
        if (testStatus != 0) {
            printWarning(QStringLiteral("⚠️  Testlauf meldete Fehler für ") + slot.ascType
                 + QStringLiteral(" — Attachments werden trotzdem versucht."));
            problems.append(QStringLiteral("Testlauf fehlgeschlagen"));
        }

        const QString exportFolder = scratch.path(QLatin1String("raw-") + suffix);
        // Unlike failed tests, a failed export stops the run: without the exported folder there is
        // nothing to file.
        if (!XcodeTools::exportAttachments(resultBundle, exportFolder))
            abortRun(reporter, QStringLiteral("xcresult-Export fehlgeschlagen für ") + slot.ascType + QLatin1Char('.'));
        const FilingResult filed = sortAttachments(exportFolder, fastlane, subfolder, *config);
        for (const QString &warning : filed.warnings)
            printWarning(warning);
        // Problems add up per slot, giving an entry such as "TYPE (Testlauf fehlgeschlagen, 2
        // nicht abgelegt)", and the loop goes on to the next slot.
        if (!filed.manifestRead)
            problems.append(QStringLiteral("kein Manifest"));
        if (filed.failed > 0)
            problems.append(QString::number(filed.failed) + QStringLiteral(" nicht abgelegt"));
        if (!problems.isEmpty())
            failedSlots.append(slot.ascType + QStringLiteral(" (") + problems.join(QStringLiteral(", ")) + QLatin1Char(')'));
        printNow(QStringLiteral("   ") + QString::number(filed.count) + QStringLiteral(" Screenshots einsortiert."));

        // Brings the progress to the slot's end even if fewer "SHOT-DONE" lines arrived than
        // languages were expected.
        fraction = double(i + 1) / slotCount;
        reporter.flush(false);
        reporter.status(position + QString::number(filed.count) + QStringLiteral(" Screenshots einsortiert"));
    }

    stopIfInterrupted(reporter);
    QString selectionError;
    QString selectionNotice;
    // Runs once after all slots and even when some had problems, which is why the closing error
    // can say that the selection is set.
    const bool registered = registerSelection(fastlane, subfolder, folders, &selectionError, &selectionNotice);
    // Printed before the result is judged, so the notice is not lost when registering fails.
    if (!selectionNotice.isEmpty())
        printWarning(QStringLiteral("⚠️  ") + selectionNotice);
    if (!registered)
        abortRun(reporter, QStringLiteral("Auswahl nicht gesetzt: ") + selectionError);

    fraction = 1.0;
    reporter.flush(false);
    // Images of the slots that went through stay filed and selected either way.
    if (!failedSlots.isEmpty())
        abortRun(reporter, QStringLiteral("Fertig mit Fehlern in ") + failedSlots.join(QStringLiteral(", "))
                               + QStringLiteral(" — übrige Screenshots einsortiert, Auswahl gesetzt."));
    printNow(QStringLiteral("✅ Fertig. ") + subfolder
             + QStringLiteral("/<locale>/<view>_<slot>.png + Auswahl gesetzt. Upload bleibt in der App."));
    // finish() leaves the summary alone, so the final text has to be set before it.
    reporter.status(QStringLiteral("Fertig — Auswahl gesetzt. Upload bleibt in der App."));
    reporter.finish(0);
    return 0;
}

} // namespace tsn::cli
