#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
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

// Whether a folder beside the language folders of a metadata or screenshots tree can be a
// language at all. fastlane keeps folders of its own there: "review_information",
// "trade_representative_contact_information", "default" (texts for every language), and
// the platform folders a fastlane shared between stores or platforms keeps its texts in
// ("android", "ios", "macos", "mac", "tvos", "appletv", "watchos", "visionos", "imessage";
// any letter case). Those are never listed, counted or written into as languages; every other
// name is, App Store code or not. Any thread.
bool isLanguageFolder(QStringView name);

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
