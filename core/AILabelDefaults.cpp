/*
 * Finds the default label text for a locale code in a fixed table by ever looser matches: the
 * exact code, then the language, then US English. The order of the rows is part of the behaviour,
 * since the language match takes the first row that fits.
 */
#include "core/AILabelDefaults.h"

#include "core/AppStoreLocales.h"

namespace tsn::AILabelDefaults {

QString fallback()
{
    return QStringLiteral("Mithilfe von KI erstellt.");
}

const QList<Entry> &table()
{
    // Built on the first call and then shared, so the returned reference stays valid. "zh-Hans"
    // stands before "zh-Hant", so a bare "zh" gets the former's text.
    static const QList<Entry> entries{
        {QStringLiteral("de-DE"), QStringLiteral("Mithilfe von KI erstellt.")},
        {QStringLiteral("en-US"), QStringLiteral("Created with the help of AI.")},
        {QStringLiteral("en-GB"), QStringLiteral("Created with the help of AI.")},
        {QStringLiteral("en-AU"), QStringLiteral("Created with the help of AI.")},
        {QStringLiteral("en-CA"), QStringLiteral("Created with the help of AI.")},
        {QStringLiteral("fr-FR"), QStringLiteral("Créé à l’aide de l’IA.")},
        {QStringLiteral("fr-CA"), QStringLiteral("Créé à l’aide de l’IA.")},
        {QStringLiteral("es-ES"), QStringLiteral("Creado con ayuda de IA.")},
        {QStringLiteral("es-MX"), QStringLiteral("Creado con ayuda de IA.")},
        {QStringLiteral("it"), QStringLiteral("Creato con l’aiuto dell’IA.")},
        {QStringLiteral("pt-BR"), QStringLiteral("Criado com a ajuda de IA.")},
        {QStringLiteral("pt-PT"), QStringLiteral("Criado com a ajuda de IA.")},
        {QStringLiteral("nl-NL"), QStringLiteral("Gemaakt met behulp van AI.")},
        {QStringLiteral("sv"), QStringLiteral("Skapad med hjälp av AI.")},
        {QStringLiteral("da"), QStringLiteral("Skabt ved hjælp af AI.")},
        {QStringLiteral("no"), QStringLiteral("Laget ved hjelp av AI.")},
        {QStringLiteral("fi"), QStringLiteral("Luotu tekoälyn avulla.")},
        {QStringLiteral("pl"), QStringLiteral("Utworzono przy pomocy AI.")},
        {QStringLiteral("tr"), QStringLiteral("Yapay zekâ yardımıyla oluşturuldu.")},
        {QStringLiteral("ru"), QStringLiteral("Создано с помощью ИИ.")},
        {QStringLiteral("ja"), QStringLiteral("AIを使用して作成。")},
        {QStringLiteral("ko"), QStringLiteral("AI의 도움으로 제작됨.")},
        {QStringLiteral("zh-Hans"), QStringLiteral("借助 AI 创作。")},
        {QStringLiteral("zh-Hant"), QStringLiteral("借助 AI 創作。")},
        {QStringLiteral("ar-SA"), QStringLiteral("أُنشئ بمساعدة الذكاء الاصطناعي.")},
    };
    return entries;
}

QString text(const QString &code)
{
    // A full pass for the exact code comes first; otherwise "zh-Hant" would stop at the "zh-Hans"
    // row, which has the same language.
    for (const Entry &entry : table()) {
        if (entry.code == code)
            return entry.text;
    }
    // localeHasLanguage() lowercases only the code, so the language must arrive in lower case.
    // "de-AT" gives "de" and finds the "de-DE" row.
    const QString language = localeLanguagePart(code).toLower();
    for (const Entry &entry : table()) {
        if (localeHasLanguage(entry.code, language))
            return entry.text;
    }
    // Reached by languages without a row, such as "hu", and by an empty code. The row is looked up
    // by its code, so it may move within the table.
    for (const Entry &entry : table()) {
        if (entry.code == QLatin1String("en-US"))
            return entry.text;
    }
    // Reached only if the table had no "en-US" row.
    return fallback();
}

} // namespace tsn::AILabelDefaults
