/*
 * Gives the plan's value types hashes that agree with their equality, and derives from a plan what
 * other code shows or passes on: step texts, launch arguments, environment and lane membership.
 * Hashes build up from the parts, a shot's from its steps and a step's from its kind and fields.
 * The plan methods compute their results afresh from the current fields and keep nothing between
 * calls. Lane membership has a strict form and a wider one for display, which builds on the strict
 * one.
 */
#include "app/automation/ShotPlan.h"

#include "core/support/NumberText.h"
#include "core/support/Text.h"

#include <algorithm>

namespace tsn {

namespace {

// 0.0 and -0.0 are equal, so they must hash alike.
size_t hashNumber(double value, size_t seed) { return ::qHash(value == 0 ? 0.0 : value, seed); }

template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    // The unqualified call lets argument-dependent lookup find the overload for the held type, be
    // it a QUuid or a type of this namespace. A collision with the -1 of an empty optional is
    // harmless, since equality decides.
    return value ? qHash(*value, seed) : ::qHash(-1, seed);
}

} // namespace

size_t qHash(const NormPoint &point, size_t seed) noexcept
{
    return hashNumber(point.y, hashNumber(point.x, seed));
}

size_t qHash(const PlanLocation &location, size_t seed) noexcept
{
    return hashNumber(location.longitude, hashNumber(location.latitude, seed));
}

size_t qHash(SwipeDirection direction, size_t seed) noexcept { return ::qHash(int(direction), seed); }

size_t qHash(const ShotStep &step, size_t seed) noexcept
{
    // The kind goes in first, so that a tap and a swipe with the same target start from different
    // seeds.
    seed = ::qHash(int(step.index()), seed);
    return std::visit(
        [seed](const auto &kind) -> size_t {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, TapStep>)
                return qHashMulti(seed, kind.selector, kind.label, hashOptional(kind.at, 0));
            else if constexpr (std::is_same_v<Kind, TypeTextStep>)
                return qHashMulti(seed, kind.selector, kind.text);
            else if constexpr (std::is_same_v<Kind, WaitStep>)
                return hashNumber(kind.seconds, seed);
            else
                return qHashMulti(seed, kind.selector, kind.label, hashOptional(kind.at, 0), kind.direction);
        },
        static_cast<const ShotStep::variant &>(step));
}

size_t qHash(const ShotStepItem &item, size_t seed) noexcept { return qHashMulti(seed, item.id, item.step); }

size_t qHash(const Shot &shot, size_t seed) noexcept
{
    return qHashMulti(seed, shot.id, shot.name, qHashRange(shot.steps.cbegin(), shot.steps.cend()),
                      hashOptional(shot.laneID, 0), hashOptional(shot.location, 0));
}

size_t qHash(const Lane &lane, size_t seed) noexcept { return qHashMulti(seed, lane.id, lane.name); }

size_t qHash(const LaunchVariable &variable, size_t seed) noexcept
{
    return qHashMulti(seed, variable.id, variable.key, variable.value);
}

QString ShotStep::targetDescription() const
{
    const auto describe = [](const QString &selector, const QString &label, const std::optional<NormPoint> &at) {
        if (!selector.isEmpty())
            return selector;
        if (!label.isEmpty())
            return label;
        if (!at)
            return QStringLiteral("\u2014");
        // The two-argument arg() fills both markers in one pass; the percent sign after each
        // marker is literal text.
        return QStringLiteral("Position %1%, %2%").arg(wholeNumberText(at->x * 100), wholeNumberText(at->y * 100));
    };
    if (const auto *tap = std::get_if<TapStep>(this))
        return describe(tap->selector, tap->label, tap->at);
    if (const auto *swipe = std::get_if<SwipeStep>(this))
        return describe(swipe->selector, swipe->label, swipe->at);
    return {};
}

QString ShotStep::summaryText() const
{
    if (const auto *type = std::get_if<TypeTextStep>(this))
        return type->selector.isEmpty() ? QStringLiteral("Feld") : type->selector;
    if (const auto *wait = std::get_if<WaitStep>(this))
        return swiftDoubleText(wait->seconds) + QLatin1String(" s");
    return targetDescription();
}

// Each call makes a new id, so two default lanes are never equal, though their names are.
Lane Lane::makeDefault() { return Lane{QUuid::createUuid(), QStringLiteral("Screenshots")}; }

QStringList ScreenshotPlan::launchArgumentList() const
{
    QStringList arguments;
    for (const QString &entry : launchArguments) {
        qsizetype start = 0;
        // Runs one past the last character, so that the end closes a piece as white space does.
        // For "-a  b", i = 2 yields "-a", i = 3 finds an empty piece and i = 5 yields "b".
        for (qsizetype i = 0; i <= entry.size(); ++i) {
            if (i < entry.size() && !entry[i].isSpace())
                continue;
            if (i > start)
                arguments.append(entry.sliced(start, i - start));
            start = i + 1;
        }
    }
    return arguments + flagArgumentList();
}

QStringList ScreenshotPlan::flagArgumentList() const
{
    QStringList keys = flagSelections.keys();
    // QMap orders its keys by UTF-16 unit, which puts U+1F600 (first unit D83D) before U+FF01; by
    // code point it comes after.
    std::sort(keys.begin(), keys.end(), codePointLess);
    QStringList arguments;
    for (const QString &key : keys) {
        const QString value = trimmedSpaceSeparatorsAndTabs(flagSelections.value(key));
        if (!value.isEmpty())
            arguments << key << value;
    }
    return arguments;
}

QMap<QString, QString> ScreenshotPlan::launchEnvironment() const
{
    QMap<QString, QString> environment;
    for (const LaunchVariable &variable : launchVariables) {
        const QString key = trimmedSpaceSeparatorsAndTabs(variable.key);
        // Only the key decides: a variable with an empty value is still set.
        if (!key.isEmpty())
            environment.insert(key, variable.value);
    }
    return environment;
}

bool ScreenshotPlan::isShot(const Shot &shot, const QUuid &laneID) const
{
    // A shot's own lane is compared without looking it up in the plan, so a stale id never falls
    // back to the first lane here.
    if (shot.laneID)
        return *shot.laneID == laneID;
    return !lanes.isEmpty() && lanes.first().id == laneID;
}

bool ScreenshotPlan::showsShot(const Shot &shot, const QUuid &laneID) const
{
    if (isShot(shot, laneID))
        return true;
    // Only a lane id that no lane has counts; shots without an id were settled by isShot().
    const bool laneless = shot.laneID && std::none_of(lanes.cbegin(), lanes.cend(),
                                                      [&](const Lane &lane) { return lane.id == *shot.laneID; });
    return laneless && !lanes.isEmpty() && lanes.first().id == laneID;
}

} // namespace tsn
