// The JSON form of the shot plan ("shots.json").
#include "app/automation/ShotPlan.h"

#include "core/support/Uuid.h"

#include <QJsonArray>
#include <cmath>

namespace tsn {

namespace {

// The position of a name is the kind number of a step: writing picks the name by the variant index
// of ShotStep, and stepFromJson switches on the same positions. The order must therefore follow
// the alternatives of ShotStep, and a new kind needs an entry here as well as a branch in both
// functions. The names themselves are keys in saved files, so renaming one makes older files
// unreadable.
const QString stepKindNames[] = {QStringLiteral("tap"), QStringLiteral("typeText"), QStringLiteral("wait"),
                                 QStringLiteral("swipe")};

// --- Writing ---

QJsonValue number(double value, const QString &where)
{
    // JSON has no form for NaN or infinity, and Qt would write them as null. The reader takes null
    // for a missing value, so such a file could be saved but not loaded again. Throwing here stops
    // the save instead.
    if (!std::isfinite(value))
        throw ShotPlanFormatError(QStringLiteral("„%1“ ist keine endliche Zahl und lässt sich nicht speichern.").arg(where));
    return value;
}

QJsonObject pointJson(const NormPoint &point)
{
    return {{QStringLiteral("x"), number(point.x, QStringLiteral("x"))},
            {QStringLiteral("y"), number(point.y, QStringLiteral("y"))}};
}

QJsonObject locationJson(const PlanLocation &location)
{
    return {{QStringLiteral("latitude"), number(location.latitude, QStringLiteral("latitude"))},
            {QStringLiteral("longitude"), number(location.longitude, QStringLiteral("longitude"))}};
}

QJsonObject targetJson(const QString &selector, const QString &label, const std::optional<NormPoint> &at)
{
    QJsonObject o{{QStringLiteral("selector"), selector}, {QStringLiteral("label"), label}};
    // Without a point the key is left out rather than written as null; optionalPoint turns its
    // absence back into an empty optional.
    if (at)
        o.insert(QStringLiteral("at"), pointJson(*at));
    return o;
}

QJsonObject stepJson(const ShotStep &step)
{
    QJsonObject fields;
    // Each branch fills only the members of its kind; the name of the kind is added once at the
    // end. A WaitStep of 1.5 seconds has variant index 2 and becomes {"wait": {"seconds": 1.5}}.
    if (const auto *tap = std::get_if<TapStep>(&step)) {
        fields = targetJson(tap->selector, tap->label, tap->at);
    } else if (const auto *type = std::get_if<TypeTextStep>(&step)) {
        fields = {{QStringLiteral("selector"), type->selector}, {QStringLiteral("text"), type->text}};
    } else if (const auto *wait = std::get_if<WaitStep>(&step)) {
        fields = {{QStringLiteral("seconds"), number(wait->seconds, QStringLiteral("seconds"))}};
    } else if (const auto *swipe = std::get_if<SwipeStep>(&step)) {
        fields = targetJson(swipe->selector, swipe->label, swipe->at);
        fields.insert(QStringLiteral("direction"), rawValue(swipe->direction));
    }
    return {{stepKindNames[step.index()], fields}};
}

QJsonObject shotJson(const Shot &shot)
{
    QJsonArray steps;
    // The id stands beside the step and not inside it, because the step object may hold just one
    // member that names a kind.
    for (const ShotStepItem &item : shot.steps)
        steps.append(QJsonObject{{QStringLiteral("id"), uuidText(item.id)}, {QStringLiteral("step"), stepJson(item.step)}});
    QJsonObject o{{QStringLiteral("id"), uuidText(shot.id)}, {QStringLiteral("name"), shot.name},
                  {QStringLiteral("steps"), steps}};
    if (shot.laneID)
        o.insert(QStringLiteral("laneID"), uuidText(*shot.laneID));
    if (shot.location)
        o.insert(QStringLiteral("location"), locationJson(*shot.location));
    return o;
}

// --- Reading ---

// Where in the file a value lies, for the message of a failed read.
QString member(const QString &where, const QString &name)
{
    // Paths grow from the outside in: "shots[2]" and "name" give "shots[2].name". An empty path
    // gives the bare name, without a leading dot.
    return where.isEmpty() ? name : where + QLatin1Char('.') + name;
}
QString element(const QString &where, qsizetype index) { return where + QStringLiteral("[%1]").arg(index); }

// Since this never returns, callers can use a value straight after their check, as requireUuid
// does when it dereferences its optional.
[[noreturn]] void fail(const QString &where, const QString &what)
{
    // Both texts go into one arg call, which fills the placeholders in a single pass. A path can
    // contain a flag key from the file, and with chained calls a "%2" in that key would be
    // replaced too.
    throw ShotPlanFormatError(QStringLiteral("„%1“: %2").arg(where, what));
}

// A key that is not there reads as undefined. An explicit null counts the same, so optional
// members may be written either way and required ones report "fehlt" in both cases.
bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

QJsonObject requireObject(const QJsonValue &value, const QString &where)
{
    if (!value.isObject())
        fail(where, isAbsent(value) ? QStringLiteral("fehlt") : QStringLiteral("ist kein Objekt"));
    return value.toObject();
}

QJsonArray requireArray(const QJsonValue &value, const QString &where)
{
    if (!value.isArray())
        fail(where, isAbsent(value) ? QStringLiteral("fehlt") : QStringLiteral("ist keine Liste"));
    return value.toArray();
}

QString requireString(const QJsonObject &o, const QString &name, const QString &where)
{
    const QJsonValue value = o.value(name);
    if (!value.isString())
        fail(member(where, name), isAbsent(value) ? QStringLiteral("fehlt") : QStringLiteral("ist kein Text"));
    return value.toString();
}

double requireNumber(const QJsonObject &o, const QString &name, const QString &where)
{
    const QJsonValue value = o.value(name);
    // A number too large for a double reads as infinity; it could never be saved again.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        fail(member(where, name), isAbsent(value) ? QStringLiteral("fehlt") : QStringLiteral("ist keine Zahl"));
    return value.toDouble();
}

QUuid requireUuid(const QJsonObject &o, const QString &name, const QString &where)
{
    // The text check comes first, so a missing id or a number is reported as such; the UUID
    // message is left for text that does not parse.
    const std::optional<QUuid> id = uuidFromText(requireString(o, name, where));
    if (!id)
        fail(member(where, name), QStringLiteral("ist keine UUID"));
    return *id;
}

QStringList stringList(const QJsonValue &value, const QString &where)
{
    QStringList texts;
    const QJsonArray array = requireArray(value, where);
    // One element of the wrong type fails the whole list instead of being skipped, and the message
    // names its index. An empty list is accepted and gives an empty result.
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array[i].isString())
            fail(element(where, i), QStringLiteral("ist kein Text"));
        texts.append(array[i].toString());
    }
    return texts;
}

// The members of every element of a list, read by `read`.
template <typename Read>
auto objectList(const QJsonValue &value, const QString &where, Read read)
{
    // The element type is whatever `read` returns, so shotFromJson yields a list of Shot. The call
    // inside decltype is never run.
    QList<decltype(read(QJsonObject(), QString()))> items;
    const QJsonArray array = requireArray(value, where);
    for (qsizetype i = 0; i < array.size(); ++i)
        items.append(read(requireObject(array[i], element(where, i)), element(where, i)));
    return items;
}

NormPoint pointFromJson(const QJsonObject &o, const QString &where)
{
    return {requireNumber(o, QStringLiteral("x"), where), requireNumber(o, QStringLiteral("y"), where)};
}

PlanLocation locationFromJson(const QJsonObject &o, const QString &where)
{
    return {requireNumber(o, QStringLiteral("latitude"), where), requireNumber(o, QStringLiteral("longitude"), where)};
}

std::optional<NormPoint> optionalPoint(const QJsonObject &o, const QString &where)
{
    // Only an absent or null point means "no point". Anything else must be an object with both
    // coordinates, so a half-written point fails the read.
    const QJsonValue at = o.value(QLatin1String("at"));
    if (isAbsent(at))
        return std::nullopt;
    return pointFromJson(requireObject(at, member(where, QStringLiteral("at"))), member(where, QStringLiteral("at")));
}

ShotStep stepFromJson(const QJsonObject &o, const QString &where)
{
    // The one member named after a kind says what the step is; members beside it that
    // name no kind are ignored.
    QList<int> kinds;
    // Presence of the key is what counts, not its value: {"tap": null} is taken for a tap and then
    // fails as a missing object, and a second kind set to null still makes two kinds.
    for (int k = 0; k < int(std::size(stepKindNames)); ++k) {
        if (o.contains(stepKindNames[k]))
            kinds.append(k);
    }
    if (kinds.size() != 1)
        throw ShotPlanFormatError(QStringLiteral("Invalid number of keys found, expected one."));
    const int kind = kinds.first();

    const QString at = member(where, stepKindNames[kind]);
    const QJsonObject fields = requireObject(o.value(stepKindNames[kind]), at);
    // These are read only when a case calls them, because not every kind has both members:
    // typeText has no label, and wait has neither. Reading them up front would reject valid steps.
    const auto selector = [&] { return requireString(fields, QStringLiteral("selector"), at); };
    const auto label = [&] { return requireString(fields, QStringLiteral("label"), at); };
    switch (kind) {
    // The case numbers are positions in stepKindNames. The last kind is handled by the default
    // branch, so every path returns or throws.
    case 0:
        return TapStep{selector(), label(), optionalPoint(fields, at)};
    case 1:
        return TypeTextStep{selector(), requireString(fields, QStringLiteral("text"), at)};
    case 2:
        return WaitStep{requireNumber(fields, QStringLiteral("seconds"), at)};
    default: {
        SwipeStep swipe{selector(), label(), optionalPoint(fields, at)};
        const QString direction = requireString(fields, QStringLiteral("direction"), at);
        const std::optional<SwipeDirection> parsed = fromRawValue<SwipeDirection>(direction);
        if (!parsed)
            fail(member(at, QStringLiteral("direction")), QStringLiteral("ist keine Richtung"));
        swipe.direction = *parsed;
        return swipe;
    }
    }
}

Shot shotFromJson(const QJsonObject &o, const QString &where)
{
    Shot shot;
    shot.id = requireUuid(o, QStringLiteral("id"), where);
    shot.name = requireString(o, QStringLiteral("name"), where);
    // The path is handed down through each level, so an error deep in a step still says where it
    // lies, for example "shots[0].steps[1].step.tap.selector".
    shot.steps = objectList(o.value(QLatin1String("steps")), member(where, QStringLiteral("steps")),
                            [](const QJsonObject &item, const QString &at) {
                                const QString stepAt = member(at, QStringLiteral("step"));
                                return ShotStepItem{requireUuid(item, QStringLiteral("id"), at),
                                                    stepFromJson(requireObject(item.value(QLatin1String("step")), stepAt),
                                                                 stepAt)};
                            });
    if (!isAbsent(o.value(QLatin1String("laneID"))))
        shot.laneID = requireUuid(o, QStringLiteral("laneID"), where);
    const QJsonValue location = o.value(QLatin1String("location"));
    if (!isAbsent(location)) {
        const QString at = member(where, QStringLiteral("location"));
        shot.location = locationFromJson(requireObject(location, at), at);
    }
    return shot;
}

} // namespace

// Throws ShotPlanFormatError when a coordinate or a wait time is not finite, so no partial object
// reaches the caller.
QJsonObject toJson(const ScreenshotPlan &plan)
{
    QJsonArray shots;
    for (const Shot &shot : plan.shots)
        shots.append(shotJson(shot));
    QJsonArray lanes;
    for (const Lane &lane : plan.lanes)
        lanes.append(QJsonObject{{QStringLiteral("id"), uuidText(lane.id)}, {QStringLiteral("name"), lane.name}});
    QJsonArray variables;
    for (const LaunchVariable &variable : plan.launchVariables) {
        variables.append(QJsonObject{{QStringLiteral("id"), uuidText(variable.id)},
                                     {QStringLiteral("key"), variable.key},
                                     {QStringLiteral("value"), variable.value}});
    }
    QJsonObject flags;
    for (auto it = plan.flagSelections.cbegin(); it != plan.flagSelections.cend(); ++it)
        flags.insert(it.key(), it.value());

    // Lists are written even when empty. The reader insists on "languages" and "shots", so leaving
    // out an empty one would make the plan unreadable. Only the location is optional here.
    QJsonObject o{{QStringLiteral("languages"), QJsonArray::fromStringList(plan.languages)},
                  {QStringLiteral("shots"), shots},
                  {QStringLiteral("lanes"), lanes},
                  {QStringLiteral("launchVariables"), variables},
                  {QStringLiteral("launchArguments"), QJsonArray::fromStringList(plan.launchArguments)},
                  {QStringLiteral("flagSelections"), flags}};
    if (plan.location)
        o.insert(QStringLiteral("location"), locationJson(*plan.location));
    return o;
}

// Throws ShotPlanFormatError at the first value that does not fit; the plan is built locally, so
// the caller gets a complete plan or none. Languages and shots are required, while the other
// members may be missing and then keep what a new ScreenshotPlan holds, apart from the lanes.
ScreenshotPlan screenshotPlanFromJson(const QJsonValue &value)
{
    // The file name stands only for the root value in messages; paths below it start at the
    // member, as in "languages[0]".
    const QJsonObject o = requireObject(value, QStringLiteral("shots.json"));
    ScreenshotPlan plan;
    plan.languages = stringList(o.value(QLatin1String("languages")), QStringLiteral("languages"));
    plan.shots = objectList(o.value(QLatin1String("shots")), QStringLiteral("shots"), shotFromJson);

    const QJsonValue lanes = o.value(QLatin1String("lanes"));
    if (!isAbsent(lanes)) {
        plan.lanes = objectList(lanes, QStringLiteral("lanes"), [](const QJsonObject &lane, const QString &at) {
            return Lane{requireUuid(lane, QStringLiteral("id"), at), requireString(lane, QStringLiteral("name"), at)};
        });
    }
    // Covers both a file without lanes and one with an empty list, so a plan that was read has at
    // least one lane.
    if (plan.lanes.isEmpty())
        plan.lanes.append(Lane::makeDefault());

    const QJsonValue variables = o.value(QLatin1String("launchVariables"));
    if (!isAbsent(variables)) {
        plan.launchVariables = objectList(variables, QStringLiteral("launchVariables"),
                                          [](const QJsonObject &variable, const QString &at) {
                                              return LaunchVariable{requireUuid(variable, QStringLiteral("id"), at),
                                                                    requireString(variable, QStringLiteral("key"), at),
                                                                    requireString(variable, QStringLiteral("value"), at)};
                                          });
    }
    const QJsonValue arguments = o.value(QLatin1String("launchArguments"));
    if (!isAbsent(arguments))
        plan.launchArguments = stringList(arguments, QStringLiteral("launchArguments"));
    const QJsonValue flags = o.value(QLatin1String("flagSelections"));
    if (!isAbsent(flags)) {
        const QJsonObject selections = requireObject(flags, QStringLiteral("flagSelections"));
        // Selections are text only: a value such as true or 1 fails the read, and the message
        // names the flag's key.
        for (auto it = selections.constBegin(); it != selections.constEnd(); ++it) {
            if (!it.value().isString())
                fail(member(QStringLiteral("flagSelections"), it.key()), QStringLiteral("ist kein Text"));
            plan.flagSelections.insert(it.key(), it.value().toString());
        }
    }
    const QJsonValue location = o.value(QLatin1String("location"));
    if (!isAbsent(location))
        plan.location = locationFromJson(requireObject(location, QStringLiteral("location")), QStringLiteral("location"));
    return plan;
}

} // namespace tsn
