/*
 * Converts panorama entries to and from JSON and is strict when reading. Text is parsed to an
 * object, each language's array is walked, and panoramaItemFromJson() decodes each entry; one bad
 * entry makes the whole manifest nothing, so a caller never gets part of it. The toJson()
 * overloads mirror this, from manifest to item. Decoding checks types only: withSafeFileNames() is
 * a separate step that the decoders do not call, so code that opens files must apply it to the
 * items itself.
 */
#include "app/marketing/PanoramaItem.h"

#include "core/support/Json.h"
#include "core/support/Text.h"

#include <QJsonArray>
#include <cmath>

namespace tsn {

namespace {

std::optional<QStringList> stringList(const QJsonValue &value) { return jsonStringList(value); }

// An optional key: absent (or null) is fine, present with the wrong type is not.
template <typename T, typename Read>
bool readOptional(const QJsonObject &object, const char *key, std::optional<T> &field, Read read)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // The result is stored before it is checked, so a failed read leaves the field empty and
    // returns false. T comes from the field, which means `read` must return something assignable
    // to that optional.
    field = read(value);
    return field.has_value();
}

std::optional<int> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON has one number type, so 1242.0 passes as 1242 and 1242.5 is refused. The limit of 1e9
    // lies within a 32-bit int (at most 2147483647); converting a double beyond the int range
    // would be undefined behaviour. Zero and negative whole numbers pass.
    if (number != std::trunc(number) || std::abs(number) > 1e9)
        return std::nullopt;
    return int(number);
}

} // namespace

PanoramaItem withSafeFileNames(PanoramaItem item)
{
    // The remaining strips keep their order but move up: "a.png", "../x.png", "b.png" becomes
    // "a.png", "b.png". `sources` and `claims` are left as they are, so their positions need not
    // match the strips afterwards.
    item.slices.removeIf([](const QString &name) { return !isSafeFileName(name); });
    if (!isSafeFileName(item.wide))
        item.wide.clear();
    return item;
}

std::optional<PanoramaItem> panoramaItemFromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue wide = object.value(QLatin1String("wide"));
    const std::optional<QStringList> slices = stringList(object.value(QLatin1String("slices")));
    // Only presence and type count here; an empty string for `id` or `wide` is accepted.
    if (!id.isString() || !wide.isString() || !slices)
        return std::nullopt;
    PanoramaItem item;
    item.id = id.toString();
    item.wide = wide.toString();
    item.slices = *slices;
    const auto string = [](const QJsonValue &v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; };
    const auto number = [](const QJsonValue &v) { return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt; };
    // Stops at the first key of the wrong type. The half-filled item is local and is thrown away,
    // so callers see a complete item or nothing.
    const bool ok = readOptional(object, "sources", item.sources, stringList)
        && readOptional(object, "claims", item.claims, stringList)
        && readOptional(object, "ascType", item.ascType, string)
        && readOptional(object, "slotWidth", item.slotWidth, integer)
        && readOptional(object, "slotHeight", item.slotHeight, integer)
        && readOptional(object, "tilt", item.tilt, number)
        && readOptional(object, "bg", item.bg, fromJson<MktGradient>)
        && readOptional(object, "text", item.text, fromJson<MktTextStyle>);
    if (!ok)
        return std::nullopt;
    return item;
}

QJsonObject toJson(const PanoramaItem &item)
{
    // These three keys are written even when empty, since the reader refuses an entry that lacks
    // one of them.
    QJsonObject object{{QStringLiteral("id"), item.id},
                       {QStringLiteral("slices"), QJsonArray::fromStringList(item.slices)},
                       {QStringLiteral("wide"), item.wide}};
    // Tests whether the field is set, not whether it has content: a set but empty list is written
    // as [], which keeps it distinct from a missing one.
    if (item.sources)
        object.insert(QStringLiteral("sources"), QJsonArray::fromStringList(*item.sources));
    if (item.claims)
        object.insert(QStringLiteral("claims"), QJsonArray::fromStringList(*item.claims));
    if (item.ascType)
        object.insert(QStringLiteral("ascType"), *item.ascType);
    if (item.slotWidth)
        object.insert(QStringLiteral("slotWidth"), *item.slotWidth);
    if (item.slotHeight)
        object.insert(QStringLiteral("slotHeight"), *item.slotHeight);
    if (item.tilt)
        object.insert(QStringLiteral("tilt"), *item.tilt);
    if (item.bg)
        object.insert(QStringLiteral("bg"), toJson(*item.bg));
    if (item.text)
        object.insert(QStringLiteral("text"), toJson(*item.text));
    return object;
}

QJsonObject toJson(const PanoramaManifest &manifest)
{
    QJsonObject root;
    // A language with no panoramas is written with an empty array and comes back as a key with an
    // empty list.
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it) {
        QJsonArray items;
        for (const PanoramaItem &item : it.value())
            items.append(toJson(item));
        root.insert(it.key(), items);
    }
    return root;
}

std::optional<PanoramaManifest> panoramaManifestFromJson(const QByteArray &bytes)
{
    const std::optional<QJsonObject> root = jsonObject(bytes);
    // `*root` is a QJsonObject, so this calls the other overload and does not recurse.
    return root ? panoramaManifestFromJson(*root) : std::nullopt;
}

std::optional<PanoramaManifest> panoramaManifestFromJson(const QJsonObject &root)
{
    PanoramaManifest manifest;
    for (auto it = root.begin(); it != root.end(); ++it) {
        // Null is no array either: unlike an optional key of an item, a language set to null makes
        // the whole manifest nothing.
        if (!it.value().isArray())
            return std::nullopt;
        QList<PanoramaItem> items;
        for (const QJsonValue &entry : it.value().toArray()) {
            const std::optional<PanoramaItem> item = entry.isObject() ? panoramaItemFromJson(entry.toObject())
                                                                       : std::nullopt;
            if (!item)
                return std::nullopt;
            items.append(*item);
        }
        // The key is taken over as it stands; nothing here checks that it is a language code.
        manifest.insert(it.key(), items);
    }
    return manifest;
}

} // namespace tsn
