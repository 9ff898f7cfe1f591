/*
 * Reads JSON:API members by checking the JSON type before converting, since Qt's own conversions
 * would turn a wrong type into an empty or zero value. The single-value readers return nothing for
 * a mismatch, and the attribute and id lookups build on the text reader.
 */
#include "app/appstoreconnect/JsonApiValues.h"

#include <QJsonArray>
#include <cmath>

namespace tsn::JsonApiValues {

std::optional<QString> text(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integer(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // Whole numbers beyond 2^53 arrive as integers already; others go through double.
    const double number = value.toDouble();
    // 3.0 passes and 3.5 does not. The bound comes before the cast below, because converting a
    // double of 2^63 to qint64 is undefined.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) >= 0x1p63)
        return std::nullopt;
    // Reads the stored integer itself: 9007199254740993 would come out of the double as
    // 9007199254740992.
    return value.toInteger(qint64(number));
}

std::optional<QJsonObject> object(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

QList<QJsonObject> objects(const QJsonObject &object, QLatin1String key)
{
    QList<QJsonObject> result;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (element.isObject())
            result.append(element.toObject());
    }
    return result;
}

std::optional<QString> attribute(const QJsonObject &resource, QLatin1String key)
{
    // A missing "attributes" becomes an empty object, so the result is nothing.
    return text(resource.value(QLatin1String("attributes")).toObject(), key);
}

QHash<QString, QString> idsByAttribute(const QList<QJsonObject> &resources, QLatin1String key)
{
    QHash<QString, QString> ids;
    for (const QJsonObject &resource : resources) {
        const std::optional<QString> id = text(resource, QLatin1String("id"));
        const std::optional<QString> value = attribute(resource, key);
        if (id && value)
            ids.insert(*value, *id);
    }
    return ids;
}

} // namespace tsn::JsonApiValues
