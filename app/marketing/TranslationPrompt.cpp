/*
 * Builds the translation request for a language model and reads its answer back. The prompt asks
 * for a JSON array with as many strings as there are sources; parseJSONArrayReply() enforces that
 * shape and pairTranslations() relies on it, matching texts by position alone. A change to the
 * requested format therefore has to be made in the parser as well.
 */
#include "app/marketing/TranslationPrompt.h"
#include "core/LocaleDisplayName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace tsn {

namespace {

QString englishName(const QString &code)
{
    // The locale is fixed because the names go into an English prompt, whatever language the
    // system uses.
    return localeDisplayNameOnly(code, QLocale(QStringLiteral("en_US")));
}

} // namespace

QString buildTranslationPrompt(const QStringList &sources, const QString &sourceLocale, const QString &targetLocale)
{
    // JSON escapes quotes and line breaks, so a headline that contains them still reads as one
    // item.
    const QByteArray input = QJsonDocument(QJsonArray::fromStringList(sources)).toJson(QJsonDocument::Compact);
    return QStringLiteral("You are a professional App Store localizer. Translate each short marketing headline from ")
        + englishName(sourceLocale) + QStringLiteral(" to ") + englishName(targetLocale)
        + QStringLiteral(". Keep each one punchy, natural and concise for an App Store screenshot, favour meaning "
                         "over literal wording, no surrounding quotes, no numbering, no notes.\n"
                         "Return ONLY a JSON array of strings with exactly ")
        + QString::number(sources.size())
        + QStringLiteral(" items, in the same order as the input.\nInput (JSON array):\n")
        + QString::fromUtf8(input);
}

std::optional<QStringList> parseJSONArrayReply(const QString &reply, qsizetype expectedCount)
{
    // Models wrap the array in explanations and code fences; whatever lies outside the
    // outermost brackets is dropped.
    const qsizetype open = reply.indexOf(QLatin1Char('['));
    // From 'Sure: ["Hallo"] Done' this keeps '["Hallo"]'. Brackets in the surrounding prose widen
    // the cut: '[Note] ["Hallo"]' is taken whole, fails to parse and gives nothing.
    const qsizetype close = reply.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close < 0 || close < open)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.mid(open, close - open + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() != expectedCount)
        return std::nullopt;
    QStringList texts;
    texts.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return std::nullopt;
        const QString text = value.toString().trimmed();
        // One blank or non-string item rejects the whole reply; skipping it would shift the later
        // texts to the wrong sources.
        if (text.isEmpty())
            return std::nullopt;
        texts.append(text);
    }
    return texts;
}

QHash<QString, QString> pairTranslations(const QStringList &sources, const QStringList &translations)
{
    QHash<QString, QString> pairs;
    // Lists of unequal length are paired up to the shorter one. A source text that occurs twice
    // has one entry, holding the later translation.
    const qsizetype count = std::min(sources.size(), translations.size());
    for (qsizetype i = 0; i < count; ++i)
        pairs.insert(sources.at(i), translations.at(i));
    return pairs;
}

} // namespace tsn
