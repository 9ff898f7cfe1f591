#pragma once
#include "app/automation/ShotPlan.h"

// Plans shared by the automation tests. Ids are fixed, so that written files and
// generated sources compare byte for byte.
namespace tsn::test {

inline QUuid fixedId(int n)
{
    return QUuid::fromString(QStringLiteral("0000000a-00b0-4c00-8d00-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline ShotStepItem item(int n, ShotStep step) { return ShotStepItem{fixedId(100 + n), std::move(step)}; }

// Every step kind, with and without points; plan and shot locations; launch options with
// blanks; two lanes, a shot without a lane and a name with a slash.
inline ScreenshotPlan richPlan()
{
    ScreenshotPlan plan;
    plan.languages = {QStringLiteral("de-DE"), QStringLiteral("en-GB")};
    plan.lanes = {Lane{fixedId(1), QStringLiteral("Start")}, Lane{fixedId(2), QStringLiteral("Einstellungen")}};
    plan.launchVariables = {LaunchVariable{fixedId(3), QStringLiteral("PREMIUM"), QStringLiteral("1")},
                            LaunchVariable{fixedId(4), QStringLiteral(" DEMO\t"), QStringLiteral(" ja ")}};
    plan.launchArguments = {QStringLiteral("-isAdFreeActive true"), QString()};
    plan.flagSelections = {{QStringLiteral("-screenshotMode"), QStringLiteral("true")},
                           {QStringLiteral("-appState"), QStringLiteral(" voll ")}};
    plan.location = PlanLocation{52.52, 13.405};

    Shot start{fixedId(10), QStringLiteral("Start"), {}, fixedId(1), std::nullopt};
    start.steps = {item(1, TapStep{QStringLiteral("startButton"), QStringLiteral("Los"), NormPoint{0.5, 0.825}}),
                   item(2, TypeTextStep{QStringLiteral("searchField"), QStringLiteral("Café \"Zürich\"")}),
                   item(3, WaitStep{2}),
                   item(4, SwipeStep{QString(), QStringLiteral("Liste"), std::nullopt, SwipeDirection::Down}),
                   item(5, TapStep{QString(), QString(), std::nullopt}),
                   item(6, SwipeStep{QStringLiteral("karte"), QString(), NormPoint{0.25, 0.75}, SwipeDirection::Left})};
    Shot detail{fixedId(11), QStringLiteral("Home/Detail"), {item(7, WaitStep{0.5})}, std::nullopt,
                PlanLocation{48.137, 11.575}};
    Shot empty{fixedId(12), QStringLiteral("Leer"), {}, fixedId(2), std::nullopt};
    plan.shots = {start, detail, empty};
    return plan;
}

// The least a file can hold: languages, no shots, the one lane it is read with.
inline ScreenshotPlan minimalPlan()
{
    ScreenshotPlan plan;
    plan.lanes = {Lane{fixedId(1), QStringLiteral("Screenshots")}};
    return plan;
}

} // namespace tsn::test
