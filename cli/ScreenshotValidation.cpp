#include "cli/ScreenshotValidation.h"
#include "core/support/Text.h"

#include "cli/CommandLine.h"
#include "core/ImageHeader.h"
#include "cli/ScreenshotsCommand.h"
#include "core/AppStoreLocales.h"
#include "core/AppleScreenshotSpec.h"
#include "core/ScreenshotLibrary.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace tsn::cli {

namespace {

QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

int screenshotsValidate(const QStringList &args)
{
    const QString fastlane = fastlaneDir(requiredProject(args));
    const QString subfolder = cliShotsSubfolder(fastlane, args);

    const QMap<QString, int> counts = ScreenshotLibrary::counts(fastlane, subfolder);
    if (counts.isEmpty()) {
        printLine(QLatin1String("Keine Screenshots unter ") + escapedControlCharacters(subfolder) + QLatin1String("/."));
        return 0;
    }

    QMap<QString, QSet<QString>> present;
    QMap<QString, QStringList> misfits;
    QSet<QString> presentClasses;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString &locale = it.key();
        for (const QString &image : ScreenshotLibrary::imageURLs(fastlane, locale, subfolder)) {
            const std::optional<QSize> size = pixelSize(image);
            if (!size)
                continue;
            if (const auto slot = AppleScreenshotSpec::slot(size->width(), size->height())) {
                present[locale].insert(slot->ascType);
                presentClasses.insert(slot->deviceClass());
            } else {
                misfits[locale].append(lastPathComponent(image) + QLatin1String(" (") + QString::number(size->width())
                                       + QChar(0x00D7) + QString::number(size->height()) + QLatin1Char(')'));
            }
        }
    }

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
        if (const auto suggestion = AppStoreLocales::suggestion(locale))
            line += QStringLiteral(" – meinst du ") + *suggestion + QLatin1Char('?');
        line += QStringLiteral(" (wird beim Upload übersprungen)");
        printLine(line);
        ++problems;
    }

    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString &locale = it.key();
        const QSet<QString> types = present.value(locale);
        const QStringList missing = sorted(required - types);
        const QStringList localeMisfits = misfits.value(locale);
        const bool fine = missing.isEmpty() && localeMisfits.isEmpty();
        QStringList suffixes;
        for (const QString &type : sorted(types))
            suffixes.append(slotSuffix(type));
        printLine((fine ? QStringLiteral("✅ ") : QStringLiteral("⚠️  ")) + escapedControlCharacters(locale)
                  + QLatin1String(": ")
                  + QString::number(it.value()) + QLatin1String(" Bilder, Slots ")
                  + suffixes.join(QLatin1String(", ")));
        for (const QString &type : missing) {
            printLine(QLatin1String("     fehlt Pflicht-Slot: ") + type);
            ++problems;
        }
        for (const QString &misfit : localeMisfits) {
            printLine(QLatin1String("     passt in keinen ASC-Slot: ") + escapedControlCharacters(misfit));
            ++problems;
        }
    }

    if (problems == 0) {
        printLine(QStringLiteral("\nAlles im Rahmen der ASC-Specs."));
        return 0;
    }
    printLine(QLatin1Char('\n') + QString::number(problems)
              + QStringLiteral(" Problem(e). `tessarin specs` zeigt die geforderten Maße."));
    return 1;
}

} // namespace tsn::cli
