// tessarin: one command per process, dispatched from the first argument.
#include "cli/CommandLine.h"
#include "cli/LocaleVersionCommands.h"
#include "cli/MetadataCommands.h"
#include "cli/ScreenshotsCommand.h"
#include "cli/SelectionCommands.h"
#include "cli/SlotCommands.h"
#include "core/support/Text.h"

#include <cstdio>
#include <span>

using namespace tsn::cli;

namespace {

using Handler = int (*)(const QStringList &);

// A row of a dispatch table. The handler receives the arguments after its word, and its return
// value travels back through dispatch() to become the exit status of the process. A group's
// handler has the same signature, so groups and plain commands can share one table.
struct Command {
    const char *word;
    Handler handler;
};

// Kept by hand beside the tables below: a new command or sub-command is found without a line here,
// but the help shows it only once one is written.
const char usage[] =
    "tessarin — Screenshot-Auswahl eines Projekts headless setzen\n"
    "\n"
    "Befehle:\n"
    "  specs    [--json]\n"
    "           Zeigt die von App Store Connect akzeptierten Screenshot-Größen plus Ablage- und\n"
    "           Namensregeln. Das Nachschlagewerk für „wie lege ich Screenshots an, damit sie passen\".\n"
    "  check    --size <BxH>, z. B. --size 1320x2868\n"
    "           Sagt, in welchen ASC-Slot eine Pixelgröße fällt (oder in keinen).\n"
    "  screenshots run|validate --project <pfad> …\n"
    "           Deterministische Screenshot-Läufe (Sim→UDID, xcodebuild test, Einsortieren, Größen-Check,\n"
    "           legacy-Backup, Auswahl setzen) projektübergreifend gleich. `tessarin screenshots help`.\n"
    "  set      --project <pfad> --locale <code> --ordered <p1,p2,…>\n"
    "           Kopiert die Bilder in die Library und setzt die geordnete Auswahl des Locales.\n"
    "           Gerät wird aus dem Pixelmaß erkannt, max 10 pro Gerät.\n"
    "  clear    --project <pfad> --locale <code> [--delete-files]\n"
    "           Leert die Auswahl des Locales (nichts geht hoch). Mit --delete-files auch die Bilder.\n"
    "  status   --project <pfad> [--locale <code>]\n"
    "           Zeigt je Sprache, was ausgewählt ist, mit Gerät und Reihenfolge.\n"
    "  list     [--root <pfad>]\n"
    "           Listet Projekte unter <root> (Ordner mit fastlane/), Default ist das aktuelle Verzeichnis.\n"
    "  metadata set  --project <pfad> [--locale <code>] (--json '<json>' | --file <pfad>)\n"
    "           Setzt lokale Metadaten-Felder (fastlane/metadata). Mit --locale die lokalisierten Felder\n"
    "           (name, subtitle, description, keywords, release_notes, …), ohne --locale copyright und\n"
    "           die Review-Kontaktdaten. Nur übergebene Felder werden geschrieben, prüft Namen und Limits.\n"
    "  metadata show --project <pfad> [--locale <code>]\n"
    "           Zeigt die vorhandenen Metadaten. Hochgeladen wird weiter bewusst in der App.\n"
    "  locale add <code> --project <pfad> [--from <code>]\n"
    "           Legt eine neue App-Store-Sprache in allen vorhandenen Ablagen an (metadata[_ios]/<code>/\n"
    "           mit leeren oder aus --from kopierten Texten, screenshots[_ios]/<code>/ als Ordner), damit\n"
    "           Tessarin Studio sie sofort sieht. Prüft den Code gegen die ASC-Locales.\n"
    "  version set <version> --project <pfad> [--from <alt>]\n"
    "           Setzt die MARKETING_VERSION gezielt in der project.pbxproj (nur den literalen Wert, andere\n"
    "           Targets/Plattformen bleiben unberührt). Steht nur ein Wert in der pbxproj, wird er als --from\n"
    "           erkannt; bei mehreren (abweichende Plattformen) --from angeben. Kommt die Version aus einer\n"
    "           .xcconfig/Variable, wird nichts geschrieben. Projekte ohne App (nur Frameworks, Bibliotheken,\n"
    "           Tests) bleiben unberührt; liegen mehrere im Ordner, zählt das mit der App.\n"
    "\n"
    "Hinweis: Der Locale-Ordnername muss exakt dem App-Store-Connect-Code entsprechen (z. B. de-DE,\n"
    "en-US), sonst überspringt der spätere Upload die Sprache.\n";

// A command with sub-commands: the word after the command picks the handler.
struct Group {
    // The name is used only to build the failure text; matching the group's own word has already
    // happened in dispatch().
    const char *name;
    const char *missing;       // the failure without a sub-command
    const char *unknownSuffix; // after "Unbekannt: <name> <word>"
    // A view that owns nothing, so it must point at a table that outlives the call; the
    // namespace-scope arrays below do.
    std::span<const Command> subcommands;
};

// Runs the handler whose word equals the first argument and hands it the rest. For "metadata show
// --project p", `args` is {"show", "--project", "p"} and runMetadataShow gets {"--project", "p"}.
int runGroup(const Group &group, const QStringList &args)
{
    // fail() must not return: first() below needs a non-empty list, and the end of this function
    // has no value to return.
    if (args.isEmpty())
        fail(QString::fromUtf8(group.missing), 2);
    const QString &word = args.first();
    for (const Command &sub : group.subcommands) {
        // An exact, case-sensitive comparison, so "Set" is not "set".
        if (word == QLatin1String(sub.word))
            return sub.handler(args.mid(1));
    }
    // For the group "locale" and the word "remove" the text is "Unbekannt: locale remove (add).";
    // the suffix brings its own leading space. Status 2 is also what dispatch() returns for an
    // unknown command.
    fail(QLatin1String("Unbekannt: ") + QLatin1String(group.name) + QLatin1Char(' ') + word
             + QLatin1String(group.unknownSuffix),
         2);
}

// Adding a sub-command takes a row here and also a change to the texts in the group's run
// function, which name the choices literally.
constexpr Command metadataCommands[] = {{"set", runMetadataSet}, {"show", runMetadataShow}};
constexpr Command localeCommands[] = {{"add", runLocaleAdd}};
constexpr Command versionCommands[] = {{"set", runVersionSet}};

int runMetadata(const QStringList &args)
{
    return runGroup({"metadata", "metadata: set oder show?", " (set | show).", metadataCommands}, args);
}

int runLocale(const QStringList &args)
{
    return runGroup({"locale", "locale: add?", " (add).", localeCommands}, args);
}

int runVersion(const QStringList &args)
{
    return runGroup({"version", "version: set?", " (set).", versionCommands}, args);
}

// Stands after the group functions because it takes their addresses. The first matching row wins,
// so a word must not appear twice.
constexpr Command commands[] = {
    {"specs", runSpecs},
    {"check", runCheck},
    {"screenshots", runScreenshotsCommand},
    {"set", runSet},
    {"clear", runClear},
    {"status", runStatus},
    {"list", runList},
    {"metadata", runMetadata},
    {"locale", runLocale},
    {"version", runVersion},
};

int dispatch(const QString &word, const QStringList &rest)
{
    for (const Command &command : commands) {
        if (word == QLatin1String(command.word))
            return command.handler(rest);
    }
    // Tried after the table. Help that was asked for returns 0, while the same text after an
    // unknown word returns 2, so that a script can tell the two apart.
    if (word == QLatin1String("help") || word == QLatin1String("-h") || word == QLatin1String("--help")) {
        printRaw(usage);
        return 0;
    }
    // The word is raw user input, so it passes through escapedControlCharacters() before it is
    // written to standard error.
    const QByteArray message = "Unbekannter Befehl: " + tsn::escapedControlCharacters(word).toUtf8() + "\n\n";
    std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
    printRaw(usage);
    return 2;
}

} // namespace

// Turns the arguments into one dispatch() call and its outcome into the exit status: the handler's
// own value, or one taken from a caught failure. The output check comes last, so it also covers
// what was printed while a failure was handled.
int main(int argc, char **argv)
{
    QStringList rest;
    // argv[0] is the program and argv[1] the command word, so the handler's arguments start at 2;
    // with fewer the loop does not run and `rest` stays empty.
    for (int i = 2; i < argc; ++i)
        rest.append(QString::fromLocal8Bit(argv[i]));
    // Stays 2 when no command was given: the usage is printed, but the call counts as wrong usage.
    int code = 2;
    try {
        if (argc < 2)
            printRaw(usage);
        else
            code = dispatch(QString::fromLocal8Bit(argv[1]), rest);
    } catch (const tsn::Error &failure) {
        printFailure(failure.message());
        // The pointer form of the cast yields null for other errors instead of throwing. A
        // CliFailure brings its own status; any other tsn::Error ends with 1.
        const auto *cliFailure = dynamic_cast<const CliFailure *>(&failure);
        code = cliFailure ? cliFailure->code() : 1;
    }
    // Output that never arrived (a full disk, a closed pipe) is no success.
    if (const std::optional<QString> error = outputError()) {
        printFailure(QStringLiteral("Ausgabe konnte nicht geschrieben werden: ") + *error);
        // Only a success is turned into 1; a status such as 2 from a wrong call is kept.
        if (code == 0)
            code = 1;
    }
    return code;
}
