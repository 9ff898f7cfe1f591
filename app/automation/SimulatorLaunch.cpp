/*
 * Composes a shell script that builds an app with xcodebuild, installs it in a simulator and
 * launches it, and wraps such a script in a run. projectScript() derives scheme and platform from
 * the project through launchTarget() and passes them to script(), which joins the lines in the
 * order they must run: recorder library, scheme, device, build, install, location, launch. Later
 * lines use the shell variables that earlier ones set, such as SCHEME, DEV and PRODDIR. Paths,
 * names and launch values enter the commands through shellQuote(), and values shown in progress
 * lines through spliced(). Nothing is executed here.
 */
#include "app/automation/SimulatorLaunch.h"

#include "app/automation/RecorderDylib.h"
#include "app/automation/SimDevice.h"
#include "app/platform/ToolLocator.h"
#include "app/runs/LaneRunModel.h"
#include "core/AppTargets.h"
#include "core/XcodeProject.h"
#include "core/support/Files.h"
#include "core/support/NumberText.h"
#include "core/support/Text.h"

#include <QDir>
#include <algorithm>

namespace tsn::SimulatorLaunch {

namespace {

// A progress line that shows values. printf, not echo: some shells' echo turns a
// backslash in a path or a bundle identifier into an escape.
QString printLine(const QString &doubleQuotedText)
{
    // The text sits between double quotes, so the shell still expands variables such as $SCHEME in
    // it. A value from outside has to pass through spliced() first.
    return QStringLiteral("printf '%s\\n' \"") + doubleQuotedText + u'"';
}

// A progress line of fixed text.
QString echoLine(const QString &text)
{
    return QStringLiteral("echo \"") + text + u'"';
}

// `value` as a single-quoted word inside a double-quoted progress text: the double
// quotes close around it, so the shell prints it as it is.
QString spliced(const QString &value)
{
    // For the value a.b, a text such as "Starte %1 ==" becomes "Starte "'a.b'" ==". The shell
    // joins the three adjoining parts into one argument, and a $ or backtick in the value stays
    // plain text.
    return u'"' + shellQuote(value) + u'"';
}

// Prints the identifier of the device to use from "simctl list devices available": in
// each section of the runtime the best device of the family (highest model number, then
// "Pro Max" before "Pro" before others, the earlier line on a tie); the last section
// wins, even when it has none. The identifier is the first run of 36 hexadecimal digits
// and hyphens; the class is spelt out because mawk knows no interval expressions.
QString devicePicker(const SimDevice::PlatformNames &names)
{
    // 36 is the length of an identifier: 8 + 4 + 4 + 4 + 12 digits and 4 hyphens.
    const QString identifier = QStringLiteral("[0-9A-Fa-f-]").repeated(36);
    // "iPhone 16 Pro (…)" is cut at the parenthesis and gives number 16 and r 2. The "+ 0" turns
    // the digits into a number; compared as text, 9 would beat 16. A matching header sets best to
    // -1, so even a device without a number, which counts as 0, can be picked. The program stands
    // in single quotes for the shell and so must not contain one.
    return QStringLiteral("awk '\n"
                          "/^-- / {\n"
                          "  matching = (index($0, \"-- %1 \") == 1)\n"
                          "  if (matching) { best = -1; rank = -1; pick = \"\" }\n"
                          "  next\n"
                          "}\n"
                          "matching && index($0, \"%2\") {\n"
                          "  name = $0\n"
                          "  cut = index(name, \"(\")\n"
                          "  if (cut) name = substr(name, 1, cut - 1)\n"
                          "  number = 0\n"
                          "  if (match(name, /[0-9]+/)) number = substr(name, RSTART, RLENGTH) + 0\n"
                          "  r = 1\n"
                          "  if (index($0, \"Pro Max\")) r = 3\n"
                          "  else if (index($0, \"Pro\")) r = 2\n"
                          "  if (number > best || (number == best && r > rank)) { best = number; rank = r; pick = $0 }\n"
                          "}\n"
                          "END { if (match(pick, /%3/)) print substr(pick, RSTART, RLENGTH) }'")
        .arg(names.runtime, names.family, identifier);
}

} // namespace

LaunchTarget launchTarget(const XcodeProject &project)
{
    if (project.xcodeprojPath) {
        // An unreadable project file counts as empty text and is no error here; when no app is
        // found, the last line of this function supplies the record's own name and iOS.
        const QByteArray text =
            readFile(QDir(*project.xcodeprojPath).filePath(QStringLiteral("project.pbxproj")), FileKind::ProjectFile)
                .value_or(QByteArray());
        // The app the record stands for, so that the scheme builds the identifier it launches.
        QString projectName = lastPathComponent(*project.xcodeprojPath);
        // primaryApp() gets the bare name: "Demo.xcodeproj" becomes "Demo".
        if (projectName.endsWith(QLatin1String(".xcodeproj")))
            projectName.chop(qsizetype(qstrlen(".xcodeproj")));
        if (const std::optional<XcodeProjectInspector::PrimaryApp> app = AppTargets::primaryApp(text, projectName))
            return {app->name, app->platform};
    }
    return {project.name, SimPlatform::IOS};
}

std::optional<QString> projectScript(const XcodeProject &project, BuildConfiguration configuration)
{
    // Without a project path there is nothing to build, and without a bundle identifier nothing to
    // launch, so there is no script.
    if (!project.xcodeprojPath || !project.bundleIdentifier)
        return std::nullopt;
    const LaunchTarget target = launchTarget(project);
    return script(*project.xcodeprojPath, target.scheme, *project.bundleIdentifier, target.platform, configuration);
}

std::optional<QString> missingToolMessage()
{
    const ToolLocator locator;
    // The first tool not found decides the message; nothing means that both were found.
    for (const QString &tool : {QStringLiteral("xcrun"), QStringLiteral("xcodebuild")}) {
        if (!locator.findXcodeTool(tool))
            return ToolLocator::missingXcodeToolMessage(tool);
    }
    return std::nullopt;
}

std::unique_ptr<LaneRunModel> launchRun(const QString &title, const QString &script, const QString &folder)
{
    std::unique_ptr<LaneRunModel> run = LaneRunModel::shell(title, script, folder);
    // The function itself is handed over, not its result, so the search for the tools is left to
    // the run. The caller owns the run that is returned.
    run->setStartCheck(missingToolMessage);
    return run;
}

QString script(const QString &projectPath, const QString &scheme, const QString &bundleID, SimPlatform platform,
               BuildConfiguration configuration, const QMap<QString, QString> &launchEnvironment,
               const QStringList &launchArguments, const std::optional<PlanLocation> &location,
               const std::optional<RecorderInjection> &recorder)
{
    const SimDevice::PlatformNames names = SimDevice::names(platform);
    const QString project = shellQuote(projectPath);
    const QString bundle = shellQuote(bundleID);
    const QString config = configurationName(configuration);
    // $DEV is left for the shell to expand. This text and buildTarget, which also holds $SCHEME,
    // may therefore stand only in lines after the ones that set these variables.
    const QString destination = QStringLiteral("\"platform=%1,id=$DEV\"").arg(names.destination);
    const QString buildTarget =
        QStringLiteral("-project %1 -scheme \"$SCHEME\" -configuration %2 -destination %3").arg(project, config, destination);

    const QStringList assignments = launchAssignments(launchEnvironment);
    // Assignments in front of a command apply to that command alone. simctl passes variables that
    // begin with SIMCTL_CHILD_ to the launched app without the prefix.
    const QString environmentPrefix = assignments.isEmpty() ? QString() : assignments.join(u' ') + u' ';
    QString argumentSuffix;
    for (const QString &argument : launchArguments)
        argumentSuffix += u' ' + shellQuote(argument);
    // Both display texts serve the progress line only. The arguments are joined without quotes, so
    // "a b" and "c" are shown as a b c, while argumentSuffix keeps them apart for the launch.
    const QString environmentDisplay = assignments.isEmpty() ? QStringLiteral("-") : assignments.join(u' ');
    const QString argumentsDisplay = launchArguments.isEmpty() ? QStringLiteral("-") : launchArguments.join(u' ');

    // With "set -e" a failing command ends the script, so nothing is installed after a failed
    // build. Steps that may fail without harm carry "|| true".
    QStringList lines{QStringLiteral("set -e")};
    // Stands first, so that a recorder that does not compile ends the script before the longer
    // build of the app.
    if (recorder)
        lines << recorderBuildBlock(*recorder);
    // The first awk prints before it sets its flag, which leaves out the "Schemes:" line itself.
    // If the wanted scheme is not listed, the first one that does not look like a watch app,
    // extension or test is used. The build settings go into a variable before awk reads them: in a
    // pipe only awk's status would count, and "set -e" would miss a failing xcodebuild. From "
    // BUILT_PRODUCTS_DIR = /x" awk takes what follows " = ", and it stops at the first such line,
    // so PRODDIR holds one folder.
    lines << echoLine(QStringLiteral("== Start: ermittle Scheme (xcodebuild -list, kann bei Systemlast kurz dauern)… =="))
          // Only standard output is parsed; the errors of both questions to xcodebuild (a
          // wrong scheme, a project that builds only through its workspace) stay in the log.
          << QStringLiteral("SCHEMES=\"$(xcodebuild -project %1 -list"
                            " | awk 'found && NF { sub(/^[ \\t]+/, \"\"); print } /Schemes:/ { found = 1 }')\"")
                 .arg(project)
          // A fixed string: a scheme name is no pattern, and one beginning with "-" is no option.
          << QStringLiteral("SCHEME=\"$(printf '%s\\n' \"$SCHEMES\" | grep -Fx -- %1 | head -n 1)\"").arg(shellQuote(scheme))
          << QStringLiteral("if [ -z \"$SCHEME\" ]; then")
          << QStringLiteral("  SCHEME=\"$(printf '%s\\n' \"$SCHEMES\""
                            " | grep -Eiv -- 'Watch|Widget|Complication|Extension|Clip|Tests?$' | head -n 1)\"")
          << QStringLiteral("fi")
          << printLine(QStringLiteral("== Scheme: $SCHEME =="))
          << echoLine(QStringLiteral("== Wähle neuestes %1-Device (neuestes Runtime, höchstes Modell, bevorzugt Pro Max)… ==")
                          .arg(names.family))
          << QStringLiteral("DEV=\"$(xcrun simctl list devices available | %1)\"").arg(devicePicker(names))
          << QStringLiteral("if [ -z \"$DEV\" ]; then")
          << QStringLiteral("  ") + echoLine(QStringLiteral("Kein passendes %1-Device gefunden").arg(names.family))
          << QStringLiteral("  exit 1")
          << QStringLiteral("fi")
          << QStringLiteral("if ! xcrun simctl list devices booted | grep -Fq -- \"$DEV\"; then")
          << QStringLiteral("  ") + echoLine(QStringLiteral("== Boote $DEV =="))
          << QStringLiteral("  xcrun simctl boot \"$DEV\"")
          << QStringLiteral("  xcrun simctl bootstatus \"$DEV\" -b || true")
          << QStringLiteral("fi")
          << echoLine(QStringLiteral("== Device: $DEV (%1) ==").arg(names.destination))
          << echoLine(QStringLiteral("== Ermittle Ausgabeort in Xcodes DerivedData… =="))
          << QStringLiteral("SETTINGS=\"$(xcodebuild %1 -showBuildSettings)\"").arg(buildTarget)
          << QStringLiteral("PRODDIR=\"$(printf '%s\\n' \"$SETTINGS\""
                            " | awk 'index($0, \" BUILT_PRODUCTS_DIR = \") { print substr($0, index($0, \" = \") + 3); exit }')\"")
          << printLine(QStringLiteral("== Produkte: $PRODDIR =="))
          << printLine(QStringLiteral("== Baue $SCHEME (%1, Xcodes gemeinsame DerivedData, daher inkrementell) ==").arg(config))
          << QStringLiteral("xcodebuild %1 ONLY_ACTIVE_ARCH=YES build").arg(buildTarget)
          << QStringLiteral("APP=\"$(/usr/bin/find \"$PRODDIR\" -maxdepth 1 -name '*.app' -type d | head -n 1)\"")
          << printLine(QStringLiteral("== App gebaut: $APP =="))
          << QStringLiteral("open -b com.apple.dt.Devices 2>/dev/null || open -a Simulator 2>/dev/null || true")
          << echoLine(QStringLiteral("== Installiere =="))
          << QStringLiteral("xcrun simctl install \"$DEV\" \"$APP\"");
    // Placed after the boot, as simctl sets the location of a booted device, and before the
    // launch, so that the app finds the location from its start.
    if (location) {
        const QString coordinates = coordinatesText(*location);
        lines << echoLine(QStringLiteral("== Standort setzen: %1 ==").arg(coordinates))
              << QStringLiteral("xcrun simctl location \"$DEV\" set %1").arg(coordinates);
    }
    // Both values go in through one call of arg(). With two calls in a row, a "%2" inside the
    // environment text would be replaced by the arguments.
    const QString optionsLine = printLine(QStringLiteral("== Start-Optionen -> Env: %1 | Args: %2 ==")
                                              .arg(spliced(environmentDisplay), spliced(argumentsDisplay)));
    // The two ways differ in how the app starts. dyld reads DYLD_INSERT_LIBRARIES only when a
    // process begins, so the recorder needs a new process, and a running app is ended first. That
    // terminate may fail because the app is not running, hence its "|| true".
    if (!recorder) {
        lines << printLine(QStringLiteral("== Starte %1 ==").arg(spliced(bundleID))) << optionsLine
              << environmentPrefix + QStringLiteral("xcrun simctl launch \"$DEV\" ") + bundle + argumentSuffix
              << echoLine(QStringLiteral("== Fertig, navigiere jetzt im Simulator zur gewünschten Ansicht =="));
    } else {
        // The recorder's own variables come last, so a plan variable of the same name
        // cannot take their place.
        lines << printLine(QStringLiteral("== Starte %1 mit Recorder-Injektion (Port %2) ==")
                               .arg(spliced(bundleID), QString::number(recorder->port)))
              << optionsLine
              << QStringLiteral("xcrun simctl terminate \"$DEV\" %1 2>/dev/null || true").arg(bundle)
              << environmentPrefix
                     + QStringLiteral("SIMCTL_CHILD_DYLD_INSERT_LIBRARIES=%1 SIMCTL_CHILD_TSR_PORT=%2 "
                                      "xcrun simctl launch --terminate-running-process \"$DEV\" ")
                           .arg(shellQuote(recorder->libraryPath), QString::number(recorder->port))
                     + bundle + argumentSuffix
              << echoLine(
                     QStringLiteral("== Aufnahme läuft: navigiere per Hand im Simulator, die Taps erscheinen in Tessarin Studio =="));
    }
    // The last line gets a line end too, so the script ends with a complete command.
    return lines.join(u'\n') + u'\n';
}

QString recorderBuildBlock(const RecorderInjection &injection)
{
    const QDir sources(injection.sourceDirectory);
    const QString swift = shellQuote(sources.filePath(RecorderDylib::swiftSourceName));
    const QString starter = shellQuote(sources.filePath(RecorderDylib::starterSourceName));
    const QString object = shellQuote(sources.filePath(RecorderDylib::starterObjectName));
    const QString library = shellQuote(injection.libraryPath);
    const QString target = shellQuote(injection.target);
    // Builds the library only when it does not exist or one of the two sources is newer than it
    // ("-nt"). clang has to run first, because swiftc links the object file it writes. The block
    // ends without a line feed, since script() adds one when it joins its lines.
    return QStringList{
        echoLine(QStringLiteral("== Recorder-dylib vorbereiten… ==")),
        QStringLiteral("if [ ! -e %1 ] || [ %2 -nt %1 ] || [ %3 -nt %1 ]; then").arg(library, swift, starter),
        QStringLiteral("  ") + echoLine(QStringLiteral("== Baue Recorder-dylib (Template neu/geändert) ==")),
        QStringLiteral("  xcrun -sdk iphonesimulator clang -c %1 -target %2 -o %3").arg(starter, target, object),
        QStringLiteral("  xcrun -sdk iphonesimulator swiftc -emit-library -target %1 %2 %3 -o %4")
            .arg(target, swift, object, library),
        QStringLiteral("fi"),
    }
        .join(u'\n');
}

QStringList launchAssignments(const QMap<QString, QString> &launchEnvironment)
{
    QStringList keys;
    for (auto entry = launchEnvironment.cbegin(); entry != launchEnvironment.cend(); ++entry) {
        // A name the shell does not accept is left out. With "MY-KEY" the shell would take the
        // whole word for a command to run and not for an assignment. Such a name is then missing
        // from the progress line too, which is made from the same list.
        if (isShellVariableName(entry.key()))
            keys.append(entry.key());
    }
    std::sort(keys.begin(), keys.end(), codePointLess);
    QStringList assignments;
    // The name needs no quotes after the check above; the value can be any text and gets them.
    for (const QString &key : std::as_const(keys))
        assignments.append(QStringLiteral("SIMCTL_CHILD_") + key + u'=' + shellQuote(launchEnvironment.value(key)));
    return assignments;
}

bool isShellVariableName(const QString &key)
{
    if (key.isEmpty())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        // A digit is allowed from the second place on: "A1" and "_x" pass, "1A" fails. Letters
        // outside ASCII fail as well, since the ranges are compared by code unit and not by
        // QChar's Unicode classes.
        if (!letter && (i == 0 || c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

QString coordinatesText(const PlanLocation &location)
{
    // Latitude first and no space after the comma, the form "simctl location set" takes as one
    // argument.
    return swiftDoubleText(location.latitude) + u',' + swiftDoubleText(location.longitude);
}

QString configurationName(BuildConfiguration configuration)
{
    // These names go to xcodebuild as they are and must match the project's configurations; a
    // value other than Debug gives Release.
    return configuration == BuildConfiguration::Debug ? QStringLiteral("Debug") : QStringLiteral("Release");
}

} // namespace tsn::SimulatorLaunch
