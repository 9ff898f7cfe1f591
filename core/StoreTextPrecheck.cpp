/*
 * Checks one store text field and returns the findings to show to the user. precheck is the entry:
 * it trims the value, picks the checks by the field's key and joins their results, while each
 * check can also be called alone. The wording checks share firstContainedWord and three fixed
 * lists. Nothing is kept between calls except constant tables and compiled patterns.
 */
#include "core/StoreTextPrecheck.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace tsn {

QString PrecheckFinding::id() const
{
    return rawValue(severity) + QChar(0x0001) + message;
}

size_t qHash(const PrecheckFinding &finding, size_t seed)
{
    // Hashes the same two fields that equality compares, so equal findings land in the same
    // bucket. The leading :: is needed because this function's own name hides Qt's overloads
    // inside tsn.
    seed = ::qHash(int(finding.severity), seed);
    return ::qHash(finding.message, seed);
}

const QSet<QString> &precheckTextFieldKeys()
{
    // Built once on first use, which C++ makes thread-safe, and never changed afterwards, so
    // callers may keep the reference.
    static const QSet<QString> keys{
        QStringLiteral("name"),     QStringLiteral("subtitle"),      QStringLiteral("promotional_text"),
        QStringLiteral("description"), QStringLiteral("keywords"),   QStringLiteral("release_notes"),
        QStringLiteral("notes"),
    };
    return keys;
}

const QStringList &precheckPlatformWords()
{
    static const QStringList words{
        QStringLiteral("android"),       QStringLiteral("google play"), QStringLiteral("play store"),
        QStringLiteral("samsung"),       QStringLiteral("galaxy store"), QStringLiteral("huawei"),
        QStringLiteral("windows phone"), QStringLiteral("blackberry"),  QStringLiteral("amazon appstore"),
    };
    return words;
}

const QStringList &precheckAnnouncementPhrases()
{
    static const QStringList words{
        QStringLiteral("coming soon"),        QStringLiteral("comming soon"),
        QStringLiteral("coming soon!"),       QStringLiteral("bald verfügbar"),
        QStringLiteral("demnächst"),          QStringLiteral("in a future update"),
        QStringLiteral("will be added"),      QStringLiteral("zukünftig verfügbar"),
        QStringLiteral("in kürze"),
    };
    return words;
}

const QStringList &precheckPlaceholderWords()
{
    static const QStringList words{
        QStringLiteral("lorem ipsum"),   QStringLiteral("todo"),          QStringLiteral("tbd"),
        QStringLiteral("xxx"),           QStringLiteral("insert "),       QStringLiteral("your app name"),
        QStringLiteral("app name here"), QStringLiteral("placeholder"),
    };
    return words;
}

std::optional<QString> firstContainedWord(const QString &text, const QStringList &words)
{
    for (const QString &word : words) {
        // A plain, case-sensitive substring search, so the caller lowers the text first and list
        // entries must be lower case. List order decides, not position in the text: "samsung and
        // android" reports "android", which stands earlier in the list.
        if (text.contains(word))
            return word;
    }
    return std::nullopt;
}

QList<PrecheckFinding> precheckURL(const QString &text)
{
    QList<PrecheckFinding> findings;
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        findings.append({PrecheckSeverity::Error, QStringLiteral("URL muss mit http:// oder https:// beginnen.")});
    if (text.contains(QLatin1Char(' ')))
        findings.append({PrecheckSeverity::Error, QStringLiteral("URL enthält ein Leerzeichen.")});
    return findings;
}

QList<PrecheckFinding> precheckCopyrightYear(const QString &text)
{
    return precheckCopyrightYear(text, QDate::currentDate().year());
}

QList<PrecheckFinding> precheckCopyrightYear(const QString &text, int currentYear)
{
    // Word boundaries by Unicode letters, so a year glued to "ä" is no year either.
    static const QRegularExpression yearPattern(QStringLiteral("\\b(19|20)\\d{2}\\b"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    // Only the first match counts. "© 2023 Example" gives 2023, while "12023" gives nothing
    // because no word boundary precedes the 2.
    const QRegularExpressionMatch match = yearPattern.match(text);
    if (!match.hasMatch())
        return {};
    bool isNumber = false;
    const int year = match.captured(0).toInt(&isNumber, 10);
    // With Unicode properties on, \d also matches digits of other scripts; a match that toInt
    // cannot read gives no finding instead of a comparison with 0.
    if (!isNumber || year == currentYear)
        return {};
    return {{PrecheckSeverity::Warning, QStringLiteral("Copyright-Jahr ist %1, aktuell ist %2.")
                                            .arg(QString::number(year), QString::number(currentYear))}};
}

QList<PrecheckFinding> precheckText(const QString &text)
{
    QList<PrecheckFinding> findings;
    // Lowered once for the three list searches; the bracket check further down works on the
    // original text.
    const QString lower = text.toLower();
    // Each list contributes at most one finding, its first hit, so a text naming several platforms
    // gets a single platform error. The lists do not exclude one another.
    if (const auto word = firstContainedWord(lower, precheckPlatformWords())) {
        findings.append({PrecheckSeverity::Error,
                         QStringLiteral("Erwähnt eine andere Plattform (%1). Apple lehnt das meist ab.").arg(*word)});
    }
    if (const auto phrase = firstContainedWord(lower, precheckAnnouncementPhrases())) {
        findings.append({PrecheckSeverity::Error,
                         QStringLiteral("Klingt nach angekündigter Funktion (%1). \"Coming soon\" wird abgelehnt.")
                             .arg(*phrase)});
    }
    if (const auto word = firstContainedWord(lower, precheckPlaceholderWords())) {
        // Trimmed for display, since the entry "insert " ends in a space that belongs to the
        // search but not to the message.
        findings.append({PrecheckSeverity::Warning,
                         QStringLiteral("Sieht nach Platzhalter aus (%1).").arg(word->trimmed())});
    }
    // Needs at least one character between the brackets: "[Name]" matches, "[]" does not.
    static const QRegularExpression brackets(QStringLiteral("\\[[^\\]]+\\]"));
    if (brackets.match(text).hasMatch())
        findings.append({PrecheckSeverity::Warning, QStringLiteral("Enthält eckige Klammern, oft ein Platzhalter.")});
    return findings;
}

QList<PrecheckFinding> precheck(const QString &key, const QString &value)
{
    // Trimming comes before every check, so that a space around a pasted URL is not reported as a
    // space inside it.
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {};
    QList<PrecheckFinding> findings;
    // The conditions are tested one after another rather than as alternatives, and a key that
    // meets none of them yields an empty list.
    if (key.endsWith(QLatin1String("_url")))
        findings += precheckURL(text);
    if (key == QLatin1String("copyright"))
        findings += precheckCopyrightYear(text);
    if (precheckTextFieldKeys().contains(key))
        findings += precheckText(text);
    return findings;
}

} // namespace tsn
