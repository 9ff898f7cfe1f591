#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// The locale codes App Store Connect accepts for store texts and screenshots. Codes
// are compared exactly and case-sensitively; nothing is normalised ("de_DE" and
// "de-de" are other codes). Any thread.
namespace AppStoreLocales {

// The 39 codes, ascending in plain string order.
const QStringList &all();

bool isSupported(const QString &code);

// The accepted code to propose for one that is not accepted: its language part when
// that is accepted, else the first code of all() that
// begins with the language and "-". Nothing for an accepted code or no match.
std::optional<QString> suggestion(const QString &code);

} // namespace AppStoreLocales

// The language of a code: its first non-empty piece between hyphens, or the whole
// code when it has none ("de-DE" → "de", "--" → "--").
QString localeLanguagePart(const QString &code);

// Whether `code`, lowercased, is `language` (lower case) or begins with it and "-".
bool localeHasLanguage(const QString &code, const QString &language);

// The code to preselect from `codes`: the first (in plain string order) of the wanted
// language (`languageCode`, "en" when absent; compared lowercased), else the first
// English one, else the first. Nothing for an empty list.
std::optional<QString> preferredLocale(const QStringList &codes,
                                       const std::optional<QString> &languageCode);

} // namespace tsn
