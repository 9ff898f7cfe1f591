/*
 * Converts one agent session to a JSON object and back. Writing cannot fail; reading checks the
 * members' types and values first and fills a snapshot only when they pass, so a caller gets a
 * complete snapshot or nothing.
 */
#include "app/agent/AgentSessionSnapshot.h"

#include <cmath>

namespace tsn {

namespace {

// Whole numbers that a JSON double carries exactly.
constexpr double largestExactInteger = 9007199254740992.0; // 2^53

// JSON has one number type, so a whole number has to be recognised by its value: 3.0 gives 3,
// while 2.5 and a numeric string give nothing. Up to 2^53 in either direction the cast to qint64
// is exact.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > largestExactInteger)
        return std::nullopt;
    return qint64(number);
}

// A missing key yields an undefined QJsonValue, which is no string, so it ends as nothing just
// like a value of the wrong type.
template <typename E>
std::optional<E> rawValueMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? fromRawValue<E>(value.toString()) : std::nullopt;
}

} // namespace

QJsonObject toJson(const AgentSessionSnapshot &snapshot)
{
    QJsonObject object{
        {QStringLiteral("ordinal"), double(snapshot.ordinal)},
        {QStringLiteral("agent"), rawValue(snapshot.agent)},
        {QStringLiteral("workflow"), rawValue(snapshot.workflow)},
        {QStringLiteral("automaticApprovals"), snapshot.automaticApprovals},
    };
    if (snapshot.conversationID)
        object.insert(QStringLiteral("conversationID"), *snapshot.conversationID);
    return object;
}

std::optional<AgentSessionSnapshot> agentSessionSnapshotFromJson(const QJsonObject &object)
{
    const std::optional<qint64> ordinal = wholeNumber(object.value(QStringLiteral("ordinal")));
    const std::optional<ProjectAgent> agent = rawValueMember<ProjectAgent>(object, QStringLiteral("agent"));
    const std::optional<AgentWorkflow> workflow = rawValueMember<AgentWorkflow>(object, QStringLiteral("workflow"));
    const QJsonValue approvals = object.value(QStringLiteral("automaticApprovals"));
    const QJsonValue conversation = object.value(QStringLiteral("conversationID"));
    // Zero and negative ordinals pass; only the type and wholeness are checked.
    if (!ordinal || !agent || !workflow || !approvals.isBool())
        return std::nullopt;
    if (!conversation.isUndefined() && !conversation.isNull() && !conversation.isString())
        return std::nullopt;
    AgentSessionSnapshot snapshot;
    snapshot.ordinal = *ordinal;
    snapshot.agent = *agent;
    snapshot.workflow = *workflow;
    snapshot.automaticApprovals = approvals.toBool();
    // Null and missing both leave conversationID unset.
    if (conversation.isString())
        snapshot.conversationID = conversation.toString();
    return snapshot;
}

} // namespace tsn
