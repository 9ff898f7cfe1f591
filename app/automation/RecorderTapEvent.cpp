/*
 * Converts taps between a protocol line and a value. decode() accepts a line completely or not at
 * all and adds what the line does not carry, an id and the time; encoded() writes the eight
 * message keys back without those two.
 */
#include "app/automation/RecorderTapEvent.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tsn {

namespace {

// A JSON value as text: the document writer's escaping and number form, without the
// array around it.
QByteArray jsonText(const QJsonValue &value)
{
    // The writer takes only arrays and objects at the top, so the value goes into an array of one
    // and the brackets are cut off: ["OK"] has 6 bytes, mid(1, 4) leaves "OK" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

std::optional<RecorderTapEvent> RecorderTapEvent::decode(const QByteArray &line, const QDateTime &receivedAt)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    RecorderTapEvent event;
    for (const auto &[key, field] : {std::pair{"selector", &RecorderTapEvent::selector},
                                     std::pair{"identifier", &RecorderTapEvent::identifier},
                                     std::pair{"label", &RecorderTapEvent::label},
                                     std::pair{"type", &RecorderTapEvent::type}}) {
        // A missing key gives an undefined value, which is no string either, so one test covers
        // both cases.
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            return std::nullopt;
        event.*field = value.toString();
    }
    for (const auto &[key, field] : {std::pair{"x", &RecorderTapEvent::x}, std::pair{"y", &RecorderTapEvent::y},
                                     std::pair{"nx", &RecorderTapEvent::nx}, std::pair{"ny", &RecorderTapEvent::ny}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isDouble())
            return std::nullopt;
        event.*field = value.toDouble();
    }
    // Decoding the same line twice gives two unequal events, because the id takes part in the
    // comparison.
    event.id = QUuid::createUuid();
    event.receivedAt = receivedAt;
    return event;
}

QByteArray RecorderTapEvent::encoded() const
{
    // Written by hand: a JSON object of Qt's would sort the keys.
    QByteArray json = "{";
    const auto add = [&json](const char *key, const QJsonValue &value) {
        if (json.size() > 1)
            json += ',';
        json += '"';
        json += key;
        json += "\":";
        json += jsonText(value);
    };
    add("selector", selector);
    add("identifier", identifier);
    add("label", label);
    add("type", type);
    add("x", x);
    add("y", y);
    add("nx", nx);
    add("ny", ny);
    json += '}';
    return json;
}

size_t qHash(const RecorderTapEvent &event, size_t seed) noexcept
{
    // Takes in the same ten fields as operator==, so equal events hash alike.
    return qHashMulti(seed, event.id, event.receivedAt, event.selector, event.identifier, event.label, event.type,
                      event.x, event.y, event.nx, event.ny);
}

} // namespace tsn
