/*
 * Builds the Swift source of a UI test from a screenshot plan, as plain text put together piece by
 * piece. inAppTestSource and snapshotTestSource share the frame: classStart opens the class and
 * its method, languageSelection and languageLoopStart open the loop, the shots fill it,
 * languageLoopEnd closes loop and method, and helpers() adds functions and closes the class. The
 * pieces must come in that order for the braces to match. Texts of the plan go through escapedText
 * or stringLiteral on their way into the source.
 */
#include "app/automation/ShotTestGenerator.h"

#include "app/automation/AutomationTemplates.h"
#include "core/support/NumberText.h"
#include "core/support/Text.h"

#include <algorithm>
#include <cmath>

namespace tsn::ShotTestGenerator {

namespace {

// Three levels of four spaces: class, method and language loop, where the lines of a shot stand.
const QString stepIndent = QStringLiteral("            ");

// A double as Swift source. Not finite has no literal; the named constants keep the
// generated source compiling.
QString numberLiteral(double value)
{
    if (std::isnan(value))
        return QStringLiteral("Double.nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Double.infinity") : QStringLiteral("Double.infinity");
    return swiftDoubleText(value);
}

QString listLiteral(const QStringList &texts)
{
    // An empty list gives [], which Swift accepts only where the type is known; the callers
    // therefore declare [String] on the left.
    QStringList literals;
    for (const QString &text : texts)
        literals.append(stringLiteral(text));
    return QLatin1Char('[') + literals.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString environmentLiteral(const QMap<QString, QString> &environment)
{
    // Swift reads [] as an array, so an empty dictionary needs its own literal.
    if (environment.isEmpty())
        return QStringLiteral("[:]");
    QStringList keys = environment.keys();
    // QMap hands out its keys in QString's own order, by UTF-16 units; this puts them in the order
    // of codePointLess. A fixed order keeps the source the same for the same plan.
    std::sort(keys.begin(), keys.end(), codePointLess);
    QStringList entries;
    for (const QString &key : keys)
        entries.append(stringLiteral(key) + QLatin1String(": ") + stringLiteral(environment.value(key)));
    return QLatin1Char('[') + entries.join(QLatin1String(", ")) + QLatin1Char(']');
}

// A line written to standard error; `swiftText` is the inside of a string literal.
QString standardErrorLine(const QString &swiftText)
{
    // The text is not escaped here, so that callers can pass Swift interpolation such as
    // \(language). The line break is written as an escape inside the Swift literal, not as a real
    // one.
    return QStringLiteral("FileHandle.standardError.write(\"") + swiftText
           + QStringLiteral("\\n\".data(using: .utf8)!)");
}

// On the main actor: fastlane's SnapshotHelper declares setupSnapshot and snapshot there,
// and the XCUIApplication of current SDKs lives there too; an older helper is called from
// it just as well. No override of setUp: whether XCTestCase's own is isolated differs
// between SDKs, and an override of the wrong isolation does not build.
QString classStart(const QString &className)
{
    return QStringLiteral("@MainActor\nfinal class ") + className
           + QStringLiteral(": XCTestCase {\n"
                            "    func testScreenshots() throws {\n"
                            "        continueAfterFailure = false\n");
}

// The languages of the run: "SCREENSHOT_LANGS" split at commas, trimmed, empty pieces
// dropped; the plan's own when that leaves none.
QString languageSelection(const ScreenshotPlan &plan)
{
    // The variable is read when the test runs, so one generated source serves different language
    // choices. "de-DE, ,en-US" gives de-DE and en-US, as the middle piece is empty once trimmed; "
    // , " leaves nothing and the planned list is used.
    return QStringLiteral("        let planned: [String] = ") + listLiteral(plan.languages)
           + QStringLiteral("\n"
                            "        let fromEnvironment = (ProcessInfo.processInfo.environment[\"SCREENSHOT_LANGS\"] ?? \"\")\n"
                            "            .split(separator: \",\", omittingEmptySubsequences: false)\n"
                            "            .map { $0.trimmingCharacters(in: CharacterSet(charactersIn: \" \\t\")) }\n"
                            "            .filter { !$0.isEmpty }\n"
                            "        let languages = fromEnvironment.isEmpty ? planned : fromEnvironment\n");
}

QString languageLoopStart()
{
    return QStringLiteral("        for language in languages {\n            ")
           + standardErrorLine(QStringLiteral("SHOT-START \\(language)")) + QLatin1Char('\n');
}

QString languageLoopEnd(const QString &beforeDone)
{
    // `beforeDone` must be empty or whole lines ending in a line break; it runs before the
    // SHOT-DONE line of the language. The two braces close the loop and the test method, and the
    // class stays open for helpers().
    return QLatin1Char('\n') + beforeDone + stepIndent + standardErrorLine(QStringLiteral("SHOT-DONE \\(language)"))
           + QStringLiteral("\n        }\n    }\n");
}

QString stepLines(const Shot &shot)
{
    QString lines;
    // Each step fits on one line, because line breaks inside its texts are escaped by
    // stringLiteral.
    for (const ShotStepItem &item : shot.steps)
        lines += stepIndent + stepCode(item.step) + QLatin1Char('\n');
    return lines;
}

QString shotComment(const Shot &shot)
{
    // The name is escaped although it stands in a comment: a real line break in it would end the
    // comment and leave the rest of the name as Swift code.
    return QLatin1Char('\n') + stepIndent + QStringLiteral("// Shot: ") + escapedText(shot.name) + QLatin1Char('\n');
}

QString helpers(bool withCapture)
{
    // The templates are placed inside the class body, whose closing brace comes last. Only
    // inAppTestSource asks for the capture template, and only it writes tsnCapture calls.
    QString text = QLatin1Char('\n') + QString::fromUtf8(automationTemplate(QStringLiteral("tests/TestHelpers.swift")));
    if (withCapture)
        text += QLatin1Char('\n') + QString::fromUtf8(automationTemplate(QStringLiteral("tests/CaptureHelper.swift")));
    return text + QStringLiteral("}\n");
}

// The location lines of each shot, in plan order: for the first shot with a location
// (its own, else the plan's) and then whenever that location changes. A shot without
// lines keeps whatever location the simulator has.
QStringList locationLines(const ScreenshotPlan &plan)
{
    QStringList lines;
    std::optional<PlanLocation> written;
    for (const Shot &shot : plan.shots) {
        // With plan location P and shots that have none, Q and none of their own, the effective
        // locations are P, Q, P, and all three shots get lines, since the last one has to go back
        // to P.
        const std::optional<PlanLocation> effective = shot.location ? shot.location : plan.location;
        const bool changed = effective
                             && (!written || effective->latitude != written->latitude
                                 || effective->longitude != written->longitude);
        if (!changed) {
            // An empty entry keeps the list as long as plan.shots, so that the caller can use one
            // index for both. `written` stays as it is: Q, no location, Q gives lines for the
            // first shot only.
            lines.append(QString());
            continue;
        }
        written = effective;
        // These lines only announce latitude and longitude on standard error and then wait two
        // seconds; they do not set the location themselves.
        lines.append(stepIndent
                     + standardErrorLine(QStringLiteral("TSN-SET-LOCATION ") + swiftDoubleText(effective->latitude)
                                         + QLatin1Char(',') + swiftDoubleText(effective->longitude))
                     + QLatin1Char('\n') + stepIndent + QStringLiteral("Thread.sleep(forTimeInterval: 2.0)\n"));
    }
    return lines;
}

} // namespace

QString escapedText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Escaping the backslash also stops interpolation: \(x) in a name becomes \\(x) and stays
        // text.
        if (u == u'\\')
            escaped += QLatin1String("\\\\");
        else if (u == u'"')
            escaped += QLatin1String("\\\"");
        else if (u == u'\n')
            escaped += QLatin1String("\\n");
        else if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            escaped += QLatin1String("\\u{") + QString::number(u, 16).toUpper() + QLatin1Char('}');
        else
            escaped += c;
    }
    return escaped;
}

QString stringLiteral(const QString &text) { return QLatin1Char('"') + escapedText(text) + QLatin1Char('"'); }

QString stepCode(const ShotStep &step)
{
    if (const auto *tap = std::get_if<TapStep>(&step)) {
        // A tap without a point still passes both numbers, each as -1.
        const double nx = tap->at ? tap->at->x : -1;
        const double ny = tap->at ? tap->at->y : -1;
        // The texts go to a single arg() call, which fills all places at once. Chained calls would
        // also replace a "%2" that happens to stand in a selector or label.
        return QStringLiteral("tsnTap(app, identifier: %1, label: %2, nx: %3, ny: %4)")
            .arg(stringLiteral(tap->selector), stringLiteral(tap->label), numberLiteral(nx), numberLiteral(ny));
    }
    if (const auto *type = std::get_if<TypeTextStep>(&step)) {
        return QStringLiteral("tsnType(app, identifier: %1, text: %2)")
            .arg(stringLiteral(type->selector), stringLiteral(type->text));
    }
    if (const auto *wait = std::get_if<WaitStep>(&step))
        return QStringLiteral("Thread.sleep(forTimeInterval: %1)").arg(numberLiteral(wait->seconds));
    // Everything but a swipe has returned by now. A new kind of step needs its own branch above,
    // or std::get throws std::bad_variant_access here.
    const auto &swipe = std::get<SwipeStep>(step);
    return QStringLiteral("tsnSwipe(app, identifier: %1, label: %2, direction: %3)")
        .arg(stringLiteral(swipe.selector), stringLiteral(swipe.label), stringLiteral(rawValue(swipe.direction)));
}

QString inAppTestSource(const ScreenshotPlan &plan, const QString &className)
{
    // The app under test is named by SR_BUNDLE_ID when the test runs, not when the source is
    // generated. stdout is flushed after the TSN-DOCS line because print output may be buffered
    // and would otherwise show up late.
    QString source = QStringLiteral("import XCTest\n"
                                    "import Foundation\n"
                                    "\n"
                                    "// Generiert von Tessarin Studio fuer den In-App-Lauf. Nicht von Hand aendern.\n"
                                    "\n")
                     + classStart(className)
                     + QStringLiteral("        let bundleID = ProcessInfo.processInfo.environment[\"SR_BUNDLE_ID\"] ?? \"\"\n"
                                      "        let tsnEnv: [String: String] = ")
                     + environmentLiteral(plan.launchEnvironment())
                     + QStringLiteral("\n        let tsnArgs: [String] = ") + listLiteral(plan.launchArgumentList())
                     + QLatin1Char('\n') + languageSelection(plan)
                     + QStringLiteral("        let documents = FileManager.default.urls(for: .documentDirectory, in: .userDomainMask)[0]\n"
                                      "        print(\"TSN-DOCS \" + documents.path)\n"
                                      "        fflush(stdout)\n"
                                      "\n")
                     + languageLoopStart()
                     + QStringLiteral("            let app = XCUIApplication(bundleIdentifier: bundleID)\n"
                                      "            app.launchEnvironment = tsnEnv\n"
                                      "            let langArgs = [\"-AppleLanguages\", \"(\\(language))\", \"-AppleLocale\", language]\n");
    const QStringList locations = locationLines(plan);
    for (qsizetype i = 0; i < plan.shots.size(); ++i) {
        const Shot &shot = plan.shots[i];
        // The location lines come first, so their pause is over before the app starts. Arguments
        // are set before launch(), as XCUIApplication hands them over at launch, and each shot
        // begins with a fresh start of the app.
        source += shotComment(shot) + locations[i]
                  + QStringLiteral("            app.launchArguments = langArgs + tsnArgs\n"
                                   "            app.terminate()\n"
                                   "            app.launch()\n")
                  + stepLines(shot) + stepIndent + QStringLiteral("tsnCapture(app, language: language, shot: ")
                  + stringLiteral(shot.name) + QStringLiteral(")\n");
    }
    // The app is ended before SHOT-DONE is written, so no instance from one language is left
    // running when that line appears.
    return source + languageLoopEnd(stepIndent + QStringLiteral("app.terminate()\n")) + helpers(true);
}

QString snapshotTestSource(const ScreenshotPlan &plan, const QString &className)
{
    // Only the languages and the shots' names and steps are taken from the plan here. One `app`
    // object is made before the loop and used for all languages, with its language arguments
    // replaced at the start of each round.
    QString source = QStringLiteral("import XCTest\n"
                                    "\n"
                                    "// Generiert von TessarinStudio. Nicht von Hand ändern, wird bei Bedarf neu erzeugt.\n"
                                    "\n")
                     + classStart(className)
                     + QStringLiteral("        let app = XCUIApplication()\n"
                                      "        setupSnapshot(app)\n")
                     + languageSelection(plan) + QLatin1Char('\n') + languageLoopStart()
                     + QStringLiteral("            app.launchArguments = [\"-AppleLanguages\", \"(\\(language))\", \"-AppleLocale\", language]\n");
    for (const Shot &shot : plan.shots) {
        // launch() ends an instance that is still running, so each shot starts afresh without a
        // terminate() line.
        source += shotComment(shot) + stepIndent + QStringLiteral("app.launch()\n") + stepLines(shot) + stepIndent
                  + QStringLiteral("snapshot(") + stringLiteral(shot.name) + QStringLiteral(")\n");
    }
    return source + languageLoopEnd(QString()) + helpers(false);
}

} // namespace tsn::ShotTestGenerator
