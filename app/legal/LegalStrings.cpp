/*
 * Loads string tables from JSON, looks texts up in them and keeps views in step with the locale.
 * Views get their table from the shared bundle by locale, and a lookup that fails yields the key,
 * which then serves as the pattern too.
 */
#include "app/legal/LegalStrings.h"

#include "app/kit/LocaleEnv.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace tsn {

LegalStrings LegalStrings::read(const QString &file)
{
    LegalStrings strings;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return strings;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
    // A broken file gives a null document, whose object is empty, so the loop adds nothing.
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            strings.m_texts.insert(it.key(), it.value().toString());
    }
    return strings;
}

LegalStrings LegalStrings::of(const QWidget *widget)
{
    return LegalBundle::shared().strings(Env<QLocale>::of(widget));
}

QString LegalStrings::text(const QString &key) const
{
    return m_texts.value(key, key);
}

QString LegalStrings::text(const QString &key, const QString &argument) const
{
    const QString pattern = text(key);
    QString result;
    result.reserve(pattern.size() + argument.size());
    // A single pass in which the inserted argument is not scanned again, so a "%@" inside it stays
    // as it is.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A "%" at the very end is copied, and testing for it first keeps the reads at i + 1 in
        // range.
        if (c != QLatin1Char('%') || i + 1 == pattern.size()) {
            result += c;
        } else if (pattern.at(i + 1) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
        } else if (pattern.at(i + 1) == QLatin1Char('@')) {
            result += argument;
            ++i;
        } else if (QStringView(pattern).mid(i + 1, 3) == QLatin1String("1$@")) {
            result += argument;
            // "%1$@" has four characters: three are skipped here and one by the loop. Other
            // sequences such as "%d" keep their "%" and continue as ordinary text.
            i += 3;
        } else {
            result += c;
        }
    }
    return result;
}

void followLegalStrings(QWidget *widget, std::function<void(const LegalStrings &, const QLocale &)> apply)
{
    followEnvironment(widget, [widget, apply = std::move(apply), applied = std::optional<QLocale>()]() mutable {
        const QLocale locale = Env<QLocale>::of(widget);
        // The environment can change in more than its locale, and such runs stop here. The first
        // one always applies, as an empty optional equals no locale.
        if (applied == locale)
            return;
        applied = locale;
        apply(LegalBundle::shared().strings(locale), locale);
    });
}

} // namespace tsn
