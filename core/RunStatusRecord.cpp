/*
 * Converts a run's status to and from the JSON object it is stored as. Reading checks the type of
 * each key it knows and gives up at the first mismatch, so a caller gets a complete record or
 * nothing, never a half-filled one. Writing and reading spell the same keys separately, so a
 * change to one side needs the same change on the other.
 */
#include "core/RunStatusRecord.h"

#include "core/support/Uuid.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tsn {

namespace {

// A time of 09:30:00.750 is written as 09:30:00, so a record with milliseconds no longer compares
// equal after a round trip.
QString dateString(const QDateTime &date)
{
    // Qt::ISODate leaves out the milliseconds; the file keeps whole seconds.
    return date.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> dateFromString(const QString &text)
{
    // The internet date-time form only: no fractional seconds, a zone designator.
    static const QRegularExpression form(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    // The pattern is needed because Qt::ISODate alone would also take fractions of a second, and
    // would read a text without a zone as local time.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // The pattern checks the shape only: "2025-13-01T00:00:00Z" matches it and is turned away
    // here, for its month.
    if (!date.isValid())
        return std::nullopt;
    // Offsets are folded into UTC: "2025-03-01T10:30:00+01:00" becomes 09:30:00 UTC.
    return date.toUTC();
}

// JSON has a single number type, so whole numbers are recognised by value: 7 and 7.0 pass, 7.5 and
// 2147483648 do not.
std::optional<qint32> int32FromJson(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range must be checked before the cast, since converting a double that does not fit into
    // an integer is undefined behaviour.
    if (!std::isfinite(number) || std::trunc(number) != number
        || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

// QJsonObject::value() gives Undefined for a missing key, so a missing key and an explicit null
// are treated alike.
bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

} // namespace

QString runStatusIdString(const QUuid &id) { return uuidText(id); }

std::optional<QJsonObject> toJson(const RunStatusRecord &r)
{
    // JSON has no NaN or infinity. Qt would write null instead, which the reader takes for an
    // absent fraction, so the loss would go unnoticed.
    if (r.fraction && !std::isfinite(*r.fraction))
        return std::nullopt;
    QJsonObject o;
    o.insert(QStringLiteral("id"), runStatusIdString(r.id));
    o.insert(QStringLiteral("title"), r.title);
    if (r.project)
        o.insert(QStringLiteral("project"), *r.project);
    o.insert(QStringLiteral("summary"), r.summary);
    if (r.fraction)
        o.insert(QStringLiteral("fraction"), *r.fraction);
    o.insert(QStringLiteral("running"), r.running);
    if (r.exitCode)
        o.insert(QStringLiteral("exitCode"), *r.exitCode);
    o.insert(QStringLiteral("pid"), r.pid);
    if (r.processStart)
        o.insert(QStringLiteral("processStart"), *r.processStart);
    o.insert(QStringLiteral("startedAt"), dateString(r.startedAt));
    o.insert(QStringLiteral("updatedAt"), dateString(r.updatedAt));
    o.insert(QStringLiteral("recentLines"), QJsonArray::fromStringList(r.recentLines));
    return o;
}

std::optional<RunStatusRecord> runStatusRecordFromJson(const QJsonObject &o)
{
    RunStatusRecord r;

    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString())
        return std::nullopt;
    const auto uuid = uuidFromText(id.toString());
    if (!uuid)
        return std::nullopt;
    r.id = *uuid;

    const QJsonValue title = o.value(QLatin1String("title"));
    const QJsonValue summary = o.value(QLatin1String("summary"));
    const QJsonValue running = o.value(QLatin1String("running"));
    // Empty strings pass; a missing key, a null or another type fails the whole record.
    if (!title.isString() || !summary.isString() || !running.isBool())
        return std::nullopt;
    r.title = title.toString();
    r.summary = summary.toString();
    r.running = running.toBool();

    const QJsonValue project = o.value(QLatin1String("project"));
    if (!isAbsent(project)) {
        if (!project.isString())
            return std::nullopt;
        r.project = project.toString();
    }

    const QJsonValue fraction = o.value(QLatin1String("fraction"));
    if (!isAbsent(fraction)) {
        if (!fraction.isDouble() || !std::isfinite(fraction.toDouble()))
            return std::nullopt;
        r.fraction = fraction.toDouble();
    }

    const QJsonValue exitCode = o.value(QLatin1String("exitCode"));
    if (!isAbsent(exitCode)) {
        r.exitCode = int32FromJson(exitCode);
        // Empty at this point means present but unusable, which must not pass for a run without an
        // exit code.
        if (!r.exitCode)
            return std::nullopt;
    }

    // A missing pid needs no test of its own: Undefined is not a number, so the helper rejects it.
    const auto pid = int32FromJson(o.value(QLatin1String("pid")));
    if (!pid)
        return std::nullopt;
    r.pid = *pid;

    const QJsonValue processStart = o.value(QLatin1String("processStart"));
    if (!isAbsent(processStart)) {
        if (!processStart.isString())
            return std::nullopt;
        r.processStart = processStart.toString();
    }

    const QJsonValue startedAt = o.value(QLatin1String("startedAt"));
    const QJsonValue updatedAt = o.value(QLatin1String("updatedAt"));
    if (!startedAt.isString() || !updatedAt.isString())
        return std::nullopt;
    const auto started = dateFromString(startedAt.toString());
    const auto updated = dateFromString(updatedAt.toString());
    if (!started || !updated)
        return std::nullopt;
    r.startedAt = *started;
    r.updatedAt = *updated;

    const QJsonValue lines = o.value(QLatin1String("recentLines"));
    if (!lines.isArray())
        return std::nullopt;
    const QJsonArray array = lines.toArray();
    r.recentLines.reserve(array.size());
    // An empty array is fine, but a single element that is not a string discards the whole record.
    for (const QJsonValue &line : array) {
        if (!line.isString())
            return std::nullopt;
        r.recentLines.append(line.toString());
    }
    return r;
}

} // namespace tsn
