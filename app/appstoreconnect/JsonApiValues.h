#pragma once
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace tsn {

// Reading members of App Store Connect's JSON:API answers, where a member that is
// missing or of another JSON type than expected counts as absent. Any thread.
namespace JsonApiValues {

// The member's text; nothing when it is missing or not a string.
std::optional<QString> text(const QJsonObject &object, QLatin1String key);
// The member as a whole number; nothing when it is missing, not a number, has a
// fraction or lies outside 64 bits.
std::optional<qint64> integer(const QJsonObject &object, QLatin1String key);
// The member's object; nothing when it is missing or not an object.
std::optional<QJsonObject> object(const QJsonObject &object, QLatin1String key);
// The objects of an array member, in order; other elements are passed over, and a
// missing member or one of another type gives none.
QList<QJsonObject> objects(const QJsonObject &object, QLatin1String key);
// A text of the member "attributes": ("attributes", key).
std::optional<QString> attribute(const QJsonObject &resource, QLatin1String key);
// The "id" of each resource by the text of its attribute `key` ("locale" → id), for
// resources that have both; where two share the text, the later one counts.
QHash<QString, QString> idsByAttribute(const QList<QJsonObject> &resources, QLatin1String key);

} // namespace JsonApiValues

} // namespace tsn
