// The translation prompt (its exact text, language names, the input array) and the reply:
// cut out of what a model wrote around it, checked and paired with the sources.
#include "app/marketing/TranslationPrompt.h"
#include "tests/support/MetaTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tsn;
using namespace Qt::StringLiterals;

// Checks both ends of a translation request made to a language model. The first slots compare the
// prompt built from the source texts, including its language names and the JSON array at its end.
// The later ones feed replies of different shapes to the parser, which either returns the full
// list of texts or refuses the reply as a whole, and then join sources and translations by
// position. No model is asked; the replies are literals.
class TranslationPromptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void promptText();
    void languageNames_data();
    void languageNames();
    void inputArrayRoundTrips();
    void reply_data();
    void reply();
    void pairing();
};

void TranslationPromptTest::promptText()
{
    // The whole prompt is compared, so any change of its wording has to be repeated here. The
    // count of 2 follows from the two sources, and the array at the end is compact JSON without
    // blanks after the comma.
    const QString expected = u"You are a professional App Store localizer. Translate each short marketing headline "
                             u"from English (United States) to German (Germany). Keep each one punchy, natural and "
                             u"concise for an App Store screenshot, favour meaning over literal wording, no "
                             u"surrounding quotes, no numbering, no notes.\n"
                             u"Return ONLY a JSON array of strings with exactly 2 items, in the same order as the "
                             u"input.\n"
                             u"Input (JSON array):\n"
                             u"[\"Plan trips\",\"Share photos\"]"_s;
    QCOMPARE(buildTranslationPrompt({u"Plan trips"_s, u"Share photos"_s}, u"en-US"_s, u"de-DE"_s), expected);
}

void TranslationPromptTest::languageNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("language and region") << u"pt-BR"_s << u"Portuguese (Brazil)"_s;
    QTest::newRow("language only") << u"fr"_s << u"French"_s;
    // A code without a known language must appear as given, so the prompt still names something.
    QTest::newRow("unknown code named by itself") << u"xx-YY"_s << u"xx-YY"_s;
}

void TranslationPromptTest::languageNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    // The names are English whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The tested code is the source language; the target stays "ja", so the sentence has to end in
    // "to Japanese".
    const QString prompt = buildTranslationPrompt({u"x"_s}, code, u"ja"_s);
    // The default locale belongs to the whole process. It is set to C before the check, because a
    // failing QVERIFY2 returns at once and later slots would otherwise run in German.
    QLocale::setDefault(QLocale::c());
    QVERIFY2(prompt.contains(u" headline from "_s + name + u" to Japanese. Keep"_s), qPrintable(prompt));
}

void TranslationPromptTest::inputArrayRoundTrips()
{
    // Quotes, backslashes, line breaks and other scripts reach the model as the same texts.
    const QStringList sources{u"Sag \"Hallo\""_s, u"C:\\Pfad"_s, u"Zwei\nZeilen"_s, u"Fotos für dich 📷"_s, u"a/b"_s};
    const QString prompt = buildTranslationPrompt(sources, u"de-DE"_s, u"en-US"_s);
    QVERIFY(prompt.contains(u"exactly 5 items"_s));
    const QString marker = u"Input (JSON array):\n"_s;
    // The array is the last part of the prompt, so all text behind the marker must parse as JSON.
    const QString input = prompt.mid(prompt.indexOf(marker) + marker.size());
    // One source contains a line break. It has to arrive escaped, so no raw line break may stand
    // in the array.
    QVERIFY(!input.contains(u'\n'));
    // If the text did not parse, the document would be null and its array empty, which differs
    // from the five sources.
    QCOMPARE(QJsonDocument::fromJson(input.toUtf8()).array().toVariantList(), QVariant(sources).toList());

    // An empty list still gives a complete prompt, with the count 0 and "[]".
    QVERIFY(buildTranslationPrompt({}, u"de-DE"_s, u"en-US"_s).endsWith(u"exactly 0 items, in the same order as the input.\nInput (JSON array):\n[]"_s));
}

void TranslationPromptTest::reply_data()
{
    QTest::addColumn<QString>("reply");
    // This is the number of texts asked for. An empty optional in the texts column means that the
    // reply is refused.
    QTest::addColumn<int>("expected");
    QTest::addColumn<std::optional<QStringList>>("texts");

    const QStringList both{u"Reisen planen"_s, u"Fotos teilen"_s};
    QTest::newRow("bare array") << u"[\"Reisen planen\",\"Fotos teilen\"]"_s << 2 << std::optional(both);
    QTest::newRow("code fence after a sentence")
        << u"Here are the translations:\n```json\n[\n  \"Reisen planen\",\n  \"Fotos teilen\"\n]\n```\n"_s << 2
        << std::optional(both);
    // The first entry has brackets of its own inside the string; they must not be taken for the
    // start or end of the array.
    QTest::newRow("bracketed word in the first entry")
        << u"[\"[Neu] Reisen planen\", \"Fotos teilen\"]"_s << 2
        << std::optional(QStringList{u"[Neu] Reisen planen"_s, u"Fotos teilen"_s});
    // The escapes are JSON escapes, so the entries really contain a line break and a tab, which
    // trimming removes along with the blanks.
    QTest::newRow("entries trimmed") << u"[\" Reisen planen\\n\", \"\\tFotos teilen \"]"_s << 2 << std::optional(both);
    // An empty list is a valid answer when 0 texts were asked for, and differs from a refusal.
    QTest::newRow("nothing asked, nothing given") << u"[]"_s << 0 << std::optional(QStringList());
    // Surplus entries are not cut off: with a wrong count it is unclear which text belongs to
    // which source.
    QTest::newRow("three where two were asked")
        << u"[\"Reisen planen\",\"Fotos teilen\",\"Mehr\"]"_s << 2 << std::optional<QStringList>();
    QTest::newRow("one fewer") << u"[\"Reisen planen\"]"_s << 2 << std::optional<QStringList>();
    QTest::newRow("blank entry") << u"[\"Reisen planen\",\"   \"]"_s << 2 << std::optional<QStringList>();
    // The last closing bracket belongs to the remark, not to the array, and the reply is refused.
    // The text after the fenced array above has no bracket and does no harm.
    QTest::newRow("bracket in a remark after the array")
        << u"[\"Reisen planen\",\"Fotos teilen\"]\n(Note: kept short [as asked])"_s << 2
        << std::optional<QStringList>();
    // The count is right, but the number is not turned into the text "2".
    QTest::newRow("entry not a text") << u"[\"Reisen planen\",2]"_s << 2 << std::optional<QStringList>();
    QTest::newRow("no array") << u"Reisen planen, Fotos teilen"_s << 2 << std::optional<QStringList>();
    // Both brackets exist, but in the wrong order they enclose nothing.
    QTest::newRow("closing before opening") << u"] Reisen planen [ "_s << 1 << std::optional<QStringList>();
    QTest::newRow("not JSON inside") << u"[Reisen planen, Fotos teilen]"_s << 2 << std::optional<QStringList>();
}

void TranslationPromptTest::reply()
{
    QFETCH(QString, reply);
    QFETCH(int, expected);
    QFETCH(std::optional<QStringList>, texts);
    // Comparing the optionals checks presence and content together, so a refusal cannot pass for
    // an empty list.
    QCOMPARE(parseJSONArrayReply(reply, expected), texts);
}

void TranslationPromptTest::pairing()
{
    // Two translations for three sources: pairing goes by position and "Stay in touch" gets no
    // entry.
    const QHash<QString, QString> pairs
        = pairTranslations({u"Plan trips"_s, u"Share photos"_s, u"Stay in touch"_s}, {u"Reisen planen"_s, u"Fotos teilen"_s});
    // The extra parentheses keep the commas of the initializer from being read as separate macro
    // arguments.
    QCOMPARE(pairs, (QHash<QString, QString>{{u"Plan trips"_s, u"Reisen planen"_s}, {u"Share photos"_s, u"Fotos teilen"_s}}));

    // Equal sources give fewer entries than texts; the later translation stays.
    QCOMPARE(pairTranslations({u"Go"_s, u"Go"_s}, {u"Los"_s, u"Geh"_s}), (QHash<QString, QString>{{u"Go"_s, u"Geh"_s}}));
}

QTEST_GUILESS_MAIN(TranslationPromptTest)
#include "tst_translationprompt.moc"
