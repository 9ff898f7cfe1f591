#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The text protocol between a marketing run and a language model (a local server or an
// agent tool): one prompt per target language carries every headline as a JSON array,
// and the reply is a JSON array of as many translations in the same order. Plain
// functions without state; any thread.
namespace tsn {

// The prompt that asks for the translation of `sources` from the language of
// `sourceLocale` into that of `targetLocale` (locale codes such as "en-US"). The
// languages are named in English; a code without a name is named by itself.
QString buildTranslationPrompt(const QStringList &sources, const QString &sourceLocale, const QString &targetLocale);

// The translations in a model's reply: the text from its first "[" to its last "]",
// read as a JSON array of strings, each trimmed. Nothing when that text is no such
// array, when it holds other than `expectedCount` entries, or when one is blank.
std::optional<QStringList> parseJSONArrayReply(const QString &reply, qsizetype expectedCount);

// Source text i mapped to translation i, for as many as both lists have; of two equal
// source texts the later one's translation stays.
QHash<QString, QString> pairTranslations(const QStringList &sources, const QStringList &translations);

} // namespace tsn
