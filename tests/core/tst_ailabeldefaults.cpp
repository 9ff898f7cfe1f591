/*
 * Checks the table of default AI notices and the lookup that picks one by language code. table()
 * tests the entries themselves, while text_data() feeds codes and expected texts to text(). The
 * rows cover exact codes, other regions, bare languages and codes without an entry.
 */
#include "core/AILabelDefaults.h"
#include "core/AppStoreLocales.h"
#include "tests/support/TestSupport.h"

using namespace tsn;

class AILabelDefaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table();
    void text_data();
    void text();
};

void AILabelDefaultsTest::table()
{
    QCOMPARE(AILabelDefaults::table().size(), 25);
    QCOMPARE(AILabelDefaults::fallback(), QStringLiteral("Mithilfe von KI erstellt."));
    // A set drops duplicates, so reaching 25 again at the end proves that no code occurs twice.
    QSet<QString> codes;
    for (const AILabelDefaults::Entry &entry : AILabelDefaults::table()) {
        QVERIFY2(AppStoreLocales::isSupported(entry.code), qPrintable(entry.code));
        // Composed form (NFC) is required because QString compares code units: "é" and "e" plus an
        // accent would differ.
        QCOMPARE(entry.text, entry.text.normalized(QString::NormalizationForm_C));
        codes.insert(entry.code);
    }
    QCOMPARE(codes.size(), 25);
}

void AILabelDefaultsTest::text_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    const QString german = QStringLiteral("Mithilfe von KI erstellt.");
    const QString english = QStringLiteral("Created with the help of AI.");
    QTest::newRow("exact") << "de-DE" << german;
    QTest::newRow("other region") << "de-AT" << german;
    QTest::newRow("language") << "de" << german;
    QTest::newRow("capitals") << "DE-CH" << german;
    QTest::newRow("lower-case code misses exact") << "en-us" << english;
    QTest::newRow("English India") << "en-IN" << english;
    QTest::newRow("English") << "en" << english;
    QTest::newRow("Italian from bare key") << "it-IT" << QStringLiteral("Creato con l\u2019aiuto dell\u2019IA.");
    QTest::newRow("Swedish") << "sv-SE" << QStringLiteral("Skapad med hjälp av AI.");
    QTest::newRow("Bokmal is not Norwegian") << "nb" << english;
    QTest::newRow("Hebrew has none") << "he" << english;
    QTest::newRow("Portuguese") << "pt" << QStringLiteral("Criado com a ajuda de IA.");
    QTest::newRow("French Belgium") << "fr-BE" << QStringLiteral("Créé à l\u2019aide de l\u2019IA.");
    QTest::newRow("Arabic") << "ar" << QStringLiteral("أُنشئ بمساعدة الذكاء الاصطناعي.");
    // Codes without a match give the English text, not the German one that fallback() returns.
    QTest::newRow("empty") << "" << english;
    QTest::newRow("only hyphens") << "--" << english;
    QTest::newRow("Simplified") << "zh-Hans" << QStringLiteral("借助 AI 创作\u3002");
    QTest::newRow("Traditional") << "zh-Hant" << QStringLiteral("借助 AI 創作\u3002");
    // zh-HK has no entry of its own and gets the simplified text, the same as zh-Hans.
    QTest::newRow("Chinese region takes the first") << "zh-HK" << QStringLiteral("借助 AI 创作\u3002");
}

void AILabelDefaultsTest::text()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(AILabelDefaults::text(code), expected);
}

QTEST_GUILESS_MAIN(AILabelDefaultsTest)
#include "tst_ailabeldefaults.moc"
