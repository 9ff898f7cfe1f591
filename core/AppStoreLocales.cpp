/*
 * Answers questions about locale codes: which are accepted, which to propose instead, which folder
 * names can be languages and which code to preselect. The language helpers do the splitting and
 * prefix matching; the list in all() feeds both the acceptance check and the proposals, where its
 * order decides.
 */
#include "core/AppStoreLocales.h"

#include <QSet>
#include <algorithm>

namespace tsn {

QString localeLanguagePart(const QString &code)
{
    // Empty pieces are skipped, so "-de" gives "de"; a code of hyphens alone leaves no piece and
    // comes back whole.
    const QStringList pieces = code.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? code : pieces.first();
}

bool localeHasLanguage(const QString &code, const QString &language)
{
    const QString lower = code.toLower();
    // The hyphen keeps a longer language apart: "fil" does not have the language "fi".
    return lower == language || lower.startsWith(language + QLatin1Char('-'));
}

bool isLanguageFolder(QStringView name)
{
    static constexpr QStringView notLanguages[] = {
        u"review_information", u"trade_representative_contact_information", u"default",
        u"android", u"ios", u"macos", u"mac", u"tvos", u"appletv", u"watchos", u"visionos", u"imessage",
    };
    return std::none_of(std::cbegin(notLanguages), std::cend(notLanguages), [name](QStringView folder) {
        return name.compare(folder, Qt::CaseInsensitive) == 0;
    });
}

namespace AppStoreLocales {

const QStringList &all()
{
    static const QStringList codes{
        QStringLiteral("ar-SA"), QStringLiteral("ca"),      QStringLiteral("cs"),
        QStringLiteral("da"),    QStringLiteral("de-DE"),   QStringLiteral("el"),
        QStringLiteral("en-AU"), QStringLiteral("en-CA"),   QStringLiteral("en-GB"),
        QStringLiteral("en-US"), QStringLiteral("es-ES"),   QStringLiteral("es-MX"),
        QStringLiteral("fi"),    QStringLiteral("fr-CA"),   QStringLiteral("fr-FR"),
        QStringLiteral("he"),    QStringLiteral("hi"),      QStringLiteral("hr"),
        QStringLiteral("hu"),    QStringLiteral("id"),      QStringLiteral("it"),
        QStringLiteral("ja"),    QStringLiteral("ko"),      QStringLiteral("ms"),
        QStringLiteral("nl-NL"), QStringLiteral("no"),      QStringLiteral("pl"),
        QStringLiteral("pt-BR"), QStringLiteral("pt-PT"),   QStringLiteral("ro"),
        QStringLiteral("ru"),    QStringLiteral("sk"),      QStringLiteral("sv"),
        QStringLiteral("th"),    QStringLiteral("tr"),      QStringLiteral("uk"),
        QStringLiteral("vi"),    QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
    };
    return codes;
}

bool isSupported(const QString &code)
{
    // A set made once from all(), so the two cannot differ.
    static const QSet<QString> supported(all().cbegin(), all().cend());
    return supported.contains(code);
}

std::optional<QString> suggestion(const QString &code)
{
    if (isSupported(code))
        return std::nullopt;
    const QString language = localeLanguagePart(code);
    // The bare language goes first: "it-IT" gives "it". "de-AT" fails here, since "de" alone is
    // not accepted, and finds "de-DE" in the loop below.
    if (isSupported(language))
        return language;
    const QString prefix = language + QLatin1Char('-');
    // List order decides: "en-NZ" gives "en-AU", the first English code.
    for (const QString &candidate : all()) {
        if (candidate.startsWith(prefix))
            return candidate;
    }
    return std::nullopt;
}

} // namespace AppStoreLocales

std::optional<QString> preferredLocale(const QStringList &codes,
                                       const std::optional<QString> &languageCode)
{
    if (codes.isEmpty())
        return std::nullopt;
    // Sorts a copy, so the result does not depend on the caller's order.
    QStringList sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    // Expects a bare language; "de-DE" would match only that code or one that extends it.
    const QString wanted = languageCode ? languageCode->toLower() : QStringLiteral("en");
    // With "fr" wanted, {"en-US", "de-DE"} gives "en-US" in the second pass, while {"ja", "de-DE"}
    // matches in neither and ends at "de-DE" below.
    for (const QString &language : {wanted, QStringLiteral("en")}) {
        for (const QString &code : sorted) {
            if (localeHasLanguage(code, language))
                return code;
        }
    }
    return sorted.first();
}

} // namespace tsn
