#include "cli/LocaleVersionCommands.h"

#include "cli/CommandLine.h"
#include "core/AppStoreLocales.h"
#include "core/AppTargets.h"
#include "core/LocaleScaffold.h"
#include "core/MarketingVersionWriter.h"
#include "core/XcodeProjectInspector.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QFileInfo>

namespace tsn::cli {

namespace {

// The first word, unless the list is empty or begins with an option.
std::optional<QString> positional(const QStringList &args)
{
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return std::nullopt;
    return args.first();
}

// The version written into the project file's setting lines: anything but a plain token
// (";", quotes, braces, line breaks …) would break the file's syntax, and a version that
// does not begin with a digit ("-1") is none.
QString newVersion(const QString &text)
{
    const QString version = text.trimmed();
    if (!MarketingVersionWriter::isPlainVersion(version))
        fail(QStringLiteral("Zielversion '") + escapedControlCharacters(text)
                 + QStringLiteral("' ist keine gültige Version (beginnt mit einer Ziffer; nur Buchstaben, "
                                  "Ziffern, '.', '+' und '-')."),
             2);
    return version;
}

// The version to replace: only found, never written, so any token will do.
QString oldVersionOption(const QString &text)
{
    const QString version = text.trimmed();
    if (!MarketingVersionWriter::isVersionToken(version))
        fail(QStringLiteral("--from '") + escapedControlCharacters(text)
                 + QStringLiteral("' ist keine gültige Version (nur Buchstaben, Ziffern, '.', '+' und '-')."),
             2);
    return version;
}

struct AppProject {
    QString xcodeproj;
    QByteArray text; // of its project.pbxproj
    // AppTargets::marketingVersions(); none for a file in which no target is found.
    std::optional<QStringList> appVersions;
};

// The project whose versions are an app's: of the folder's .xcodeproj packages, the first
// that builds an app, else the first whose targets are not known. A project of frameworks,
// libraries or tests, beside the app's or named on its own, is never rewritten: its "1.0"
// is no app's version.
AppProject appProject(const QString &root)
{
    const QStringList packages = findXcodeprojs(root);
    if (packages.isEmpty())
        fail(QStringLiteral("Keine .xcodeproj in ") + root + QStringLiteral(" gefunden."), 2);
    std::optional<AppProject> unknown;
    std::optional<QString> firstUnreadable;
    for (const QString &package : packages) {
        const QString pbxproj = package + QStringLiteral("/project.pbxproj");
        QString reason = QStringLiteral("kein UTF-8-Text");
        const std::optional<QByteArray> text = readFile(pbxproj, FileKind::ProjectFile, &reason);
        // An unreadable file may be the app's: it is named rather than another project.
        if (!text || !text->isValidUtf8()) {
            if (!firstUnreadable)
                firstUnreadable = QStringLiteral("project.pbxproj nicht lesbar: ") + pbxproj + QStringLiteral(" (")
                                  + reason + QLatin1Char(')');
            continue;
        }
        const XcodeProjectInspector::TargetsAndSDKRoot targets = XcodeProjectInspector::targetsAndProjectSDKRoot(*text);
        if (AppTargets::buildsNoApp(targets))
            continue;
        AppProject project{package, *text, AppTargets::marketingVersions(targets)};
        if (project.appVersions)
            return project;
        if (!unknown)
            unknown = std::move(project);
    }
    if (unknown)
        return *std::move(unknown);
    if (firstUnreadable)
        fail(*firstUnreadable, 1);
    fail(escapedControlCharacters(QFileInfo(packages.first()).fileName())
             + QStringLiteral(" enthält kein App-Target — seine Versionen sind nicht die einer App. --project auf "
                              "den Ordner des App-Projekts setzen."),
         2);
}

} // namespace

int runLocaleAdd(const QStringList &args)
{
    const std::optional<QString> code = positional(args);
    if (!code)
        fail(QStringLiteral("Locale-Code fehlt (z. B. 'tessarin locale add en-US --project .')."), 2);
    const QString project = requiredProject(args);
    if (!AppStoreLocales::isSupported(*code)) {
        QString message = QStringLiteral("'") + *code + QStringLiteral("' ist kein App-Store-Connect-Locale-Code.");
        if (const std::optional<QString> suggestion = AppStoreLocales::suggestion(*code))
            message += QStringLiteral(" Meintest du '") + *suggestion + QStringLiteral("'?");
        fail(message, 2);
    }
    const std::optional<QString> from = value(u"--from", args);
    if (from && !AppStoreLocales::isSupported(*from))
        fail(QStringLiteral("--from '") + *from + QStringLiteral("' ist kein gültiger Locale-Code."), 2);
    const QString fastlane = fastlaneDir(project);
    if (!QFileInfo::exists(fastlane))
        fail(QStringLiteral("fastlane-Ordner nicht gefunden: ") + fastlane, 2);

    LocaleScaffold::Result result;
    try {
        result = LocaleScaffold::add(*code, from, fastlane);
    } catch (const Error &error) {
        fail(error.message(), 1);
    }
    QString heading = QStringLiteral("Locale ") + *code + QStringLiteral(" angelegt");
    if (from)
        heading += QStringLiteral(" (Texte aus ") + *from + QLatin1Char(')');
    printLine(heading + QLatin1Char(':'));
    for (const QString &folder : result.metadataDirs + result.screenshotDirs)
        printLine(QLatin1String("  ") + folder + QLatin1Char('/'));
    printLine(QStringLiteral(
        "Tessarin Studio sieht die Sprache jetzt. Texte und Screenshots dort füllen, dann in der App hochladen."));
    return 0;
}

int runVersionSet(const QStringList &args)
{
    const std::optional<QString> target = positional(args);
    if (!target)
        fail(QStringLiteral("Zielversion fehlt (z. B. 'tessarin version set 1.3.0 --project .')."), 2);
    const QString root = projectRoot(requiredProject(args));
    const QString version = newVersion(*target);
    const std::optional<QString> fromOption = value(u"--from", args);
    const std::optional<QString> from = fromOption ? std::optional(oldVersionOption(*fromOption)) : std::nullopt;

    const AppProject project = appProject(root);
    const QString pbxproj = project.xcodeproj + QStringLiteral("/project.pbxproj");
    const QByteArray &text = project.text;

    QString oldVersion;
    if (from) {
        oldVersion = *from;
    } else {
        // Only the apps' own values: a test bundle's or a framework's "1.0" is not the
        // app's version, and rewriting it would leave the app unchanged.
        QStringList current = MarketingVersionWriter::currentValues(text);
        if (project.appVersions)
            current.removeIf([&project](const QString &value) { return !project.appVersions->contains(value); });
        if (current.isEmpty())
            fail(QStringLiteral("Keine literale MARKETING_VERSION in der pbxproj — kommt vermutlich aus einer "
                                ".xcconfig/Variable. Dort setzen."),
                 1);
        if (current.size() > 1)
            fail(QStringLiteral("Mehrere MARKETING_VERSION-Werte (")
                     + escapedControlCharacters(current.join(QLatin1String(", ")))
                     + QStringLiteral(") — bitte --from <wert> angeben, welcher ersetzt wird."),
                 2);
        oldVersion = current.first();
    }
    if (version == oldVersion) {
        printLine(QStringLiteral("MARKETING_VERSION ist bereits ") + escapedControlCharacters(version)
                  + QStringLiteral(" — nichts zu tun."));
        return 0;
    }

    const auto plan = MarketingVersionWriter::plan(text, oldVersion, version);
    const auto changed = plan ? MarketingVersionWriter::apply(text, oldVersion, version) : std::nullopt;
    if (!changed)
        fail(QStringLiteral("MARKETING_VERSION ") + escapedControlCharacters(oldVersion)
                 + QStringLiteral(" steht nicht literal in der pbxproj — nichts geschrieben."),
             1);
    QString reason;
    if (!writeFileAtomically(pbxproj, *changed, &reason, WriteOptions::inside(root)))
        fail(QStringLiteral("Schreiben fehlgeschlagen: ") + pbxproj + QStringLiteral(" (") + reason + QLatin1Char(')'),
             1);

    const qint64 occurrences = plan->occurrences;
    printLine(QStringLiteral("MARKETING_VERSION ") + escapedControlCharacters(plan->oldValue) + QStringLiteral(" → ")
              + escapedControlCharacters(version)
              + QStringLiteral(" (") + QString::number(occurrences) + QStringLiteral(" Stelle")
              + (occurrences == 1 ? QString() : QStringLiteral("n")) + QStringLiteral(" in ")
              + escapedControlCharacters(QFileInfo(project.xcodeproj).fileName()) + QStringLiteral(")."));
    return 0;
}

} // namespace tsn::cli
