/*
 * Converts the label document to and from JSON, stores it through ComposerFiles and picks the text
 * to draw for a locale. Decoding is all or nothing, and readAILabelDoc() turns a failure into an
 * empty document. loadAILabelDoc() reads the file again on each call made with the switch on, so
 * no copy here can go stale.
 */
#include "app/marketing/MarketingAILabel.h"

#include "core/AILabelDefaults.h"

namespace tsn {

QJsonObject toJson(const MktAILabelStore::Doc &doc)
{
    QJsonObject texts;
    for (auto it = doc.text.cbegin(); it != doc.text.cend(); ++it)
        texts.insert(it.key(), it.value());
    return {{QStringLiteral("on"), doc.on}, {QStringLiteral("text"), texts}};
}

template <>
std::optional<MktAILabelStore::Doc> fromJson<MktAILabelStore::Doc>(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue on = object.value(QStringLiteral("on"));
    const QJsonValue texts = object.value(QStringLiteral("text"));
    // toObject() gives an empty object for any other kind of value, so the lookups above then find
    // nothing and the types are checked once here.
    if (!value.isObject() || !on.isBool() || !texts.isObject())
        return std::nullopt;
    MktAILabelStore::Doc doc{on.toBool(), {}};
    const QJsonObject map = texts.toObject();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // One wrong value rejects the whole document: {"on": true, "text": {"de": 5}} gives
        // nothing.
        if (!it->isString())
            return std::nullopt;
        doc.text.insert(it.key(), it->toString());
    }
    return doc;
}

MktAILabelStore::Doc readAILabelDoc(const QString &fastlaneDirectory)
{
    return ComposerFiles::read<MktAILabelStore::Doc>(fastlaneDirectory, aiLabelFileName.toString())
        .value_or(MktAILabelStore::Doc{});
}

// The given map replaces the stored one, so a caller changing one locale has to pass the other
// locales' texts along.
MarketingFileSave saveAILabelDoc(bool on, const QMap<QString, QString> &texts, const QString &fastlaneDirectory)
{
    return ComposerFiles::write(fastlaneDirectory, aiLabelFileName.toString(), MktAILabelStore::Doc{on, texts});
}

std::optional<QString> loadAILabelDoc(const QString &locale, bool labelOn, const QString &fastlaneDirectory)
{
    if (!labelOn)
        return std::nullopt;
    const MktAILabelStore::Doc doc = readAILabelDoc(fastlaneDirectory);
    const auto stored = doc.text.constFind(locale);
    // The key's presence decides, and trimming follows the choice: a stored " KI " is drawn as
    // "KI".
    const QString text = (stored != doc.text.cend() ? *stored : AILabelDefaults::text(locale)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace tsn
