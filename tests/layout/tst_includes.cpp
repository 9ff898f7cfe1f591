// The areas of the tree depend one way: core ← cli; core ← kit, platform ← feature areas
// ← model ← screens ← shell. This test reads every #include line of core/, cli/ and app/
// and names each one that goes against the direction, so the rules hold as screens arrive.
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <optional>

using namespace tsn;

namespace {

// "core", "cli", "app/<area>" or, for a file directly in app/ (the program's entry), "app".
QString areaOf(const QString &path)
{
    // "app/kit/Colors.h" has three parts and gives "app/kit", "app/main.cpp" has two and gives
    // "app", and "core/support/Files.h" gives "core" however deep the file lies.
    const QStringList parts = path.split(u'/');
    if (parts.value(0) == QLatin1String("app") && parts.size() > 2)
        return parts[0] + u'/' + parts[1];
    return parts.value(0);
}

// Why `file` may not include `include`; nothing when it may. Both are paths from the top
// of the checkout.
std::optional<QString> brokenRule(const QString &file, const QString &include)
{
    const QString from = areaOf(file);
    const QString to = areaOf(include);
    // A bare name such as "Symbols.moc" comes out of areaOf() as its own area and passes here.
    // Past this point `to` is one of the program's areas or "tests".
    if (to != QLatin1String("core") && to != QLatin1String("cli") && !to.startsWith(QLatin1String("app"))
        && to != QLatin1String("tests"))
        return std::nullopt; // Qt, generated files
    // Has to come before the rules below: the one on app/shell, for example, would otherwise
    // refuse the shell its own headers.
    if (from == to)
        return std::nullopt;
    if (to == QLatin1String("tests"))
        return QStringLiteral("the program includes no test code");
    // The prefix takes in both "app" and every "app/<area>". Includes from cli to core match no
    // rule and reach the end.
    if ((from == QLatin1String("core") || from == QLatin1String("cli")) && to.startsWith(QLatin1String("app")))
        return QStringLiteral("core and cli include nothing of app/");
    if (from == QLatin1String("core") && to == QLatin1String("cli"))
        return QStringLiteral("core includes nothing of cli/");
    // Kit and platform may not include each other either: from app/kit, app/platform is neither
    // the same area nor core, so it is refused.
    if ((from == QLatin1String("app/kit") || from == QLatin1String("app/platform")) && to != QLatin1String("core"))
        return from + QStringLiteral(" includes no other area of app/ and nothing of cli/");
    if (from.startsWith(QLatin1String("app/")) && to == QLatin1String("cli"))
        return QStringLiteral("app/ includes nothing of cli/");
    if (from == QLatin1String("app/model") && to == QLatin1String("app/screens"))
        return QStringLiteral("the model includes no screen");
    // The program's entry (app/main.cpp) starts the shell; nothing else reaches into it.
    if (to == QLatin1String("app/shell") && from != QLatin1String("app"))
        return QStringLiteral("nothing outside app/shell includes it");
    // What no rule names is allowed, such as cli on core, screens on the model or the shell on
    // screens. A new area under app/ therefore starts with just the general rules.
    return std::nullopt;
}

} // namespace

// Q_OBJECT in a .cpp file needs the generated tst_includes.moc included after the class, at the
// end of the file.
class IncludesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs the two by name: rules_data() fills the table and rules() runs once for each
    // row.
    void rules_data();
    void rules();
    void treeFollowsTheRules();
};

// The paths are examples and need not exist, since brokenRule() looks only at the text. A new rule
// needs a row it refuses and, next to it, one it still allows.
void IncludesTest::rules_data()
{
    // The values of each row follow the order of these columns, and rules() fetches them by the
    // same names and types.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("include");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("core within core") << "core/MetadataStore.cpp" << "core/support/Files.h" << true;
    QTest::newRow("cli on core") << "cli/main.cpp" << "core/MetadataStore.h" << true;
    QTest::newRow("core on app") << "core/MetadataStore.cpp" << "app/kit/Colors.h" << false;
    QTest::newRow("cli on app") << "cli/main.cpp" << "app/model/AppModel.h" << false;
    QTest::newRow("core on cli") << "core/MetadataStore.cpp" << "cli/XcodeTools.h" << false;
    QTest::newRow("kit on core") << "app/kit/Surface.cpp" << "core/support/Files.h" << true;
    QTest::newRow("kit on automation") << "app/kit/StepTargetBadges.h" << "app/automation/ShotPlan.h" << false;
    QTest::newRow("kit on platform") << "app/kit/Symbols.cpp" << "app/platform/Desktop.h" << false;
    QTest::newRow("platform on kit") << "app/platform/Desktop.cpp" << "app/kit/Colors.h" << false;
    QTest::newRow("feature area on kit") << "app/runs/RunStatusBar.cpp" << "app/kit/Colors.h" << true;
    QTest::newRow("model on feature area") << "app/model/AppModel.cpp" << "app/marketing/MarketingRunModel.h" << true;
    QTest::newRow("model on screen") << "app/model/AppModel.cpp" << "app/screens/AutomationPane.h" << false;
    QTest::newRow("model on shell") << "app/model/AppModel.cpp" << "app/shell/RootView.h" << false;
    QTest::newRow("screen on model") << "app/screens/AutomationPane.cpp" << "app/model/AppModel.h" << true;
    QTest::newRow("feature view on shell") << "app/runs/AutomationPane.cpp" << "app/shell/AppModel.h" << false;
    QTest::newRow("shell on screen") << "app/shell/RootScreens.cpp" << "app/screens/AutomationPane.h" << true;
    QTest::newRow("entry on shell") << "app/main.cpp" << "app/shell/TessarinStudioApp.h" << true;
    QTest::newRow("program on tests") << "app/model/AppModel.cpp" << "tests/support/TestSupport.h" << false;
    QTest::newRow("generated file") << "app/kit/Symbols.cpp" << "Symbols.moc" << true;
}

void IncludesTest::rules()
{
    QFETCH(QString, file);
    QFETCH(QString, include);
    QFETCH(bool, allowed);
    // brokenRule() returns a reason when the include is refused, so no value means allowed. The
    // wording of the reason is not compared.
    QCOMPARE(!brokenRule(file, include).has_value(), allowed);
}

void IncludesTest::treeFollowsTheRules()
{
    // Matches quoted includes only, so headers in angle brackets are not judged. The anchor at the
    // start of the line leaves out an include that is commented out with two slashes.
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    // Offending lines are collected instead of failing at the first, so one run shows them all.
    QStringList broken;
    const int files = test::forEachSourceLine(
        {QStringLiteral("core"), QStringLiteral("cli"), QStringLiteral("app")},
        [&](const QString &file, int number, const QString &line) {
            const QRegularExpressionMatch match = includeLine.match(line);
            if (!match.hasMatch())
                return;
            // The include and the reason go into one arg() call, which fills both places in a
            // single pass: a "%4" inside the include path would not be taken for a placeholder.
            if (const std::optional<QString> rule = brokenRule(file, match.captured(1)))
                broken.append(QStringLiteral("%1:%2 includes %3: %4").arg(file).arg(number).arg(match.captured(1), *rule));
        });
    // With no sources read, `broken` would be empty and the test would pass without having checked
    // anything. The 100 is a floor, not the expected number of files.
    QVERIFY2(files > 100, "the sources were not found");
    QVERIFY2(broken.isEmpty(), qPrintable(u'\n' + broken.join(u'\n')));
}

// The test only reads text, so it runs without a GUI application or a display.
QTEST_GUILESS_MAIN(IncludesTest)
#include "tst_includes.moc"
