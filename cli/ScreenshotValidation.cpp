/*
 * Measures a project's screenshots against the App Store slot table and prints what does not fit.
 * A first pass over the languages gathers slots, misfits and overfull sets. The required slots can
 * be worked out only after that, because they depend on the device classes found in all languages
 * together. Two printing passes follow, first for language codes and then for images, and both add
 * to one problem count that decides the exit status.
 */
#include "cli/ScreenshotValidation.h"
#include "core/support/Text.h"

#include "cli/CommandLine.h"
#include "core/ImageHeader.h"
#include "cli/ScreenshotsCommand.h"
#include "core/AppStoreLocales.h"
#include "core/AppleScreenshotSpec.h"
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/ScreenshotSets.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace tsn::cli {

namespace {

// A QSet has no stable order; sorting keeps the report the same from run to run.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Reads the library and the selection but changes neither. Problems are printed and counted rather
// than thrown, so one run shows them all.
int screenshotsValidate(const QStringList &args)
{
    const QString fastlane = fastlaneDir(requiredProject(args));
    const QString subfolder = cliShotsSubfolder(fastlane, args);

    const QMap<QString, int> counts = ScreenshotLibrary::counts(fastlane, subfolder);
    // An empty library is no problem and returns 0, so the status alone does not prove that any
    // images were checked.
    if (counts.isEmpty()) {
        printLine(QLatin1String("Keine Screenshots unter ") + escapedControlCharacters(subfolder) + QLatin1String("/."));
        return 0;
    }

    // Read leniently: a damaged file gives the default selection, which `status` names.
    const ScreenshotSelection selection = ScreenshotSelectionStore::load(fastlane);
    QMap<QString, QSet<QString>> present;
    QMap<QString, QStringList> misfits;
    QMap<QString, QMap<QString, int>> overfull; // locale → display type → images asked for
    QMap<QString, int> screens; // locale → images that go to the store
    // Gathered over all languages, not per language: see `required` below.
    QSet<QString> presentClasses;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString &locale = it.key();
        const QStringList images = ScreenshotLibrary::imageURLs(fastlane, locale, subfolder);
        // A capture that a framed or store image stands for is never uploaded: it neither
        // fills a slot nor misfits one.
        const QSet<QString> superseded = ScreenshotLibrary::supersededOriginals(images);
        // A language with 10 images, 2 of them captures replaced by a framed version, is reported
        // with 8.
        screens.insert(locale, it.value() - int(superseded.size()));
        // File name to display type for this language. It must be complete before setsOverCap() is
        // called, which looks up the set of an image through it.
        QHash<QString, QString> setByName;
        for (const QString &image : images) {
            if (superseded.contains(lastPathComponent(image)))
                continue;
            const std::optional<QSize> size = pixelSize(image);
            if (!size)
                continue;
            // The slot follows from the pixel size alone; the file name and its suffix play no
            // part, so a wrongly named image still fills the slot its size fits.
            if (const auto slot = AppleScreenshotSpec::slot(size->width(), size->height())) {
                present[locale].insert(slot->ascType);
                presentClasses.insert(slot->deviceClass());
                setByName.insert(lastPathComponent(image), slot->ascType);
            } else {
                misfits[locale].append(lastPathComponent(image) + QLatin1String(" (") + QString::number(size->width())
                                       + QChar(0x00D7) + QString::number(size->height()) + QLatin1Char(')'));
            }
        }
        // The lookup answers nullopt for a name without a known slot, such as a misfit, so that it
        // is not assigned to a set.
        const QMap<QString, int> over = ScreenshotSelectionStore::setsOverCap(
            locale, selection, images, superseded,
            [&setByName](const QString &name) {
                const auto set = setByName.constFind(name);
                return set != setByName.cend() ? std::optional(*set) : std::nullopt;
            });
        if (!over.isEmpty())
            overfull.insert(locale, over);
    }

    // Only device classes that occur somewhere are demanded, but then of every language: if just
    // "de" has iPad images, "en" is reported as missing the primary iPad slot, while a project
    // without any iPad images is not asked for one.
    QSet<QString> required;
    for (const auto &slot : AppleScreenshotSpec::slots()) {
        if (slot.primary && presentClasses.contains(slot.deviceClass()))
            required.insert(slot.ascType);
    }

    int problems = 0;
    // QMap keys come in plain code-unit order, not a locale's.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString &locale = it.key();
        if (AppStoreLocales::isSupported(locale))
            continue;
        QString line = QStringLiteral("⚠️  ") + escapedControlCharacters(locale)
            + QStringLiteral(": kein gültiger App-Store-Connect-Locale-Code");
        // The suggestion is only printed; the folder is not renamed and still goes through the
        // image checks below.
        if (const auto suggestion = AppStoreLocales::suggestion(locale))
            line += QStringLiteral(" – meinst du ") + *suggestion + QLatin1Char('?');
        line += QStringLiteral(" (wird beim Upload übersprungen)");
        printLine(line);
        ++problems;
    }

    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString &locale = it.key();
        const QSet<QString> types = present.value(locale);
        // Set difference: with A and B required and B and C present, A is missing, and the
        // additional C is no problem.
        const QStringList missing = sorted(required - types);
        const QStringList localeMisfits = misfits.value(locale);
        const QMap<QString, int> localeOverfull = overfull.value(locale);
        // The language code is left out here because it was reported and counted above; a folder
        // with an unknown code can therefore still get a ✅ for its images.
        const bool fine = missing.isEmpty() && localeMisfits.isEmpty() && localeOverfull.isEmpty();
        QStringList suffixes;
        for (const QString &type : sorted(types))
            suffixes.append(slotSuffix(type));
        printLine((fine ? QStringLiteral("✅ ") : QStringLiteral("⚠️  ")) + escapedControlCharacters(locale)
                  + QLatin1String(": ")
                  + QString::number(screens.value(locale)) + QLatin1String(" Bilder, Slots ")
                  + suffixes.join(QLatin1String(", ")));
        for (const QString &type : missing) {
            printLine(QLatin1String("     fehlt Pflicht-Slot: ") + type);
            ++problems;
        }
        for (const QString &misfit : localeMisfits) {
            printLine(QLatin1String("     passt in keinen ASC-Slot: ") + escapedControlCharacters(misfit));
            ++problems;
        }
        // One problem per overfull set, however many images it is over the limit.
        for (auto set = localeOverfull.cbegin(); set != localeOverfull.cend(); ++set) {
            printLine(QStringLiteral("     Set über der Grenze: ") + ScreenshotSets::overfullText(set.key(), set.value()));
            ++problems;
        }
    }

    if (problems == 0) {
        printLine(QStringLiteral("\nAlles im Rahmen der ASC-Specs."));
        return 0;
    }
    // The number is that of the lines reported: one unknown language code and two missing slots
    // make 3. Any number above 0 gives status 1, which lets scripts tell findings from a wrong
    // call.
    printLine(QLatin1Char('\n') + QString::number(problems)
              + QStringLiteral(" Problem(e). `tessarin specs` zeigt die geforderten Maße."));
    return 1;
}

} // namespace tsn::cli
