/*
 * Checks how locale codes are matched against the App Store's fixed list and how they are turned
 * into readable names. The list comes sorted, and the suggestion tests lean on that, since the
 * expected code is the first entry with the right language. Picking a preferred locale works on a
 * list given by the caller, with English and then the first code as fallbacks. Functions ending in
 * _data fill the rows, and QtTest runs the test of the same name once per row. No state is kept
 * between tests.
 */
#include "core/AppStoreLocales.h"
#include "core/LocaleDisplayName.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

using namespace tsn;

class AppStoreLocalesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table();
    void suggestion_data();
    void suggestion();
    void preferredLocale_data();
    void preferredLocale();
    void displayName_data();
    void displayName();
    void everyStoreLocaleHasAGermanName();
};

void AppStoreLocalesTest::table()
{
    const QStringList &all = AppStoreLocales::all();
    // Size and both ends are pinned, so a code added to or dropped from the list fails here first.
    QCOMPARE(all.size(), 39);
    QCOMPARE(all.first(), QStringLiteral("ar-SA"));
    QCOMPARE(all.last(), QStringLiteral("zh-Hant"));
    // The order decides results further down: "en" suggests en-AU because that is the first
    // English entry.
    QVERIFY(std::is_sorted(all.cbegin(), all.cend()));
    // The list and the lookup must agree, so each entry goes through isSupported.
    for (const QString &code : all)
        QVERIFY(AppStoreLocales::isSupported(code));
    // Matching is exact: a bare language, another case or an underscore makes a known code
    // unsupported.
    for (const char *code : {"en", "de", "de-de", "DE-DE", "de_DE", "", "zh-hans", "nb"})
        QVERIFY2(!AppStoreLocales::isSupported(QString::fromLatin1(code)), code);
}

void AppStoreLocalesTest::suggestion_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<QString>>("expected");
    // No suggestion has two causes, a code that is accepted already and one whose language has no
    // entry; the result does not tell them apart.
    const std::optional<QString> none;
    QTest::newRow("accepted") << "de-DE" << none;
    QTest::newRow("accepted language only") << "no" << none;
    QTest::newRow("bare language") << "de" << std::optional<QString>("de-DE");
    // The region is dropped and the language looked up: de-AT becomes de, whose first entry is
    // de-DE.
    QTest::newRow("other region") << "de-AT" << std::optional<QString>("de-DE");
    QTest::newRow("first English") << "en" << std::optional<QString>("en-AU");
    QTest::newRow("first French") << "fr-BE" << std::optional<QString>("fr-CA");
    // Follows from the order as well: zh-Hans sorts before zh-Hant.
    QTest::newRow("Chinese region") << "zh-CN" << std::optional<QString>("zh-Hans");
    QTest::newRow("Portuguese") << "pt" << std::optional<QString>("pt-BR");
    QTest::newRow("language is accepted") << "it-IT" << std::optional<QString>("it");
    // Empty parts between hyphens are skipped, so the language here is ja; "--" below has no part
    // left.
    QTest::newRow("leading hyphen") << "-ja-JP" << std::optional<QString>("ja");
    QTest::newRow("Bokmal") << "nb-NO" << none;
    // An underscore does not separate, so the whole text counts as the language and matches
    // nothing.
    QTest::newRow("underscore") << "de_DE" << none;
    QTest::newRow("lower case language match fails") << "DE" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("only hyphens") << "--" << none;
}

void AppStoreLocalesTest::suggestion()
{
    QFETCH(QString, code);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(AppStoreLocales::suggestion(code), expected);
}

void AppStoreLocalesTest::preferredLocale_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<std::optional<QString>>("language");
    QTest::addColumn<std::optional<QString>>("expected");
    // German stands in the middle and English last, so neither can be the answer just for coming
    // first.
    const QStringList three{"fr-FR", "de-DE", "en-US"};
    QTest::newRow("wanted language") << three << std::optional<QString>("de") << std::optional<QString>("de-DE");
    QTest::newRow("wanted in capitals") << three << std::optional<QString>("DE") << std::optional<QString>("de-DE");
    // Without a Japanese entry the choice falls back to English, and in the next row, without
    // English too, to the first code.
    QTest::newRow("English next") << three << std::optional<QString>("ja") << std::optional<QString>("en-US");
    QTest::newRow("first after sorting") << QStringList{"fr-FR", "it"} << std::optional<QString>("ja")
                                         << std::optional<QString>("fr-FR");
    // Case is ignored for the comparison only; the code comes back spelled as in the list.
    QTest::newRow("lowercased comparison") << QStringList{"DE-de"} << std::optional<QString>("de")
                                           << std::optional<QString>("DE-de");
    QTest::newRow("no language wants English") << three << std::optional<QString>() << std::optional<QString>("en-US");
    QTest::newRow("store list in German") << AppStoreLocales::all() << std::optional<QString>("de")
                                          << std::optional<QString>("de-DE");
    QTest::newRow("store list in English") << AppStoreLocales::all() << std::optional<QString>("en")
                                           << std::optional<QString>("en-AU");
    QTest::newRow("prefix is not a language") << QStringList{"nl-NL", "no"} << std::optional<QString>("n")
                                              << std::optional<QString>("nl-NL");
    // Only an empty list leaves nothing to fall back to.
    QTest::newRow("empty") << QStringList{} << std::optional<QString>("de") << std::optional<QString>();
}

void AppStoreLocalesTest::preferredLocale()
{
    QFETCH(QStringList, codes);
    QFETCH(std::optional<QString>, language);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(tsn::preferredLocale(codes, language), expected);
}

void AppStoreLocalesTest::displayName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QLocale>("in");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("nameOnly");
    // A fixed locale keeps the expected names independent of the system's language.
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("de-DE in German") << "de-DE" << german << QStringLiteral("Deutsch (Deutschland) (de-DE)")
                                     << QStringLiteral("Deutsch (Deutschland)");
    QTest::newRow("fr-CA in German") << "fr-CA" << german << QStringLiteral("Französisch (Kanada) (fr-CA)")
                                     << QStringLiteral("Französisch (Kanada)");
    // The part after the hyphen may be a script instead of a region, and is then named as one.
    QTest::newRow("script in German") << "zh-Hant" << german << QStringLiteral("Chinesisch (Traditionell) (zh-Hant)")
                                      << QStringLiteral("Chinesisch (Traditionell)");
    QTest::newRow("language only") << "no" << german << QStringLiteral("Norwegisch (no)")
                                   << QStringLiteral("Norwegisch");
    QTest::newRow("de-DE in English") << "de-DE" << QLocale(QLocale::English, QLocale::UnitedStates)
                                      << QStringLiteral("German (Germany) (de-DE)") << QStringLiteral("German (Germany)");
    QTest::newRow("C locale reads English") << "ja" << QLocale::c() << QStringLiteral("Japanese (ja)")
                                            << QStringLiteral("Japanese");
    // Without a name the code stands alone instead of being repeated in parentheses.
    QTest::newRow("unknown language is bare") << "xx" << german << QStringLiteral("xx") << QStringLiteral("xx");
    QTest::newRow("unknown with region is bare") << "xx-YY" << german << QStringLiteral("xx-YY")
                                                 << QStringLiteral("xx-YY");
    // A null QString equals an empty one in the comparison, so either result passes.
    QTest::newRow("empty stays empty") << "" << german << QString() << QString();
    QTest::newRow("not ascii") << "dé" << german << QStringLiteral("dé") << QStringLiteral("dé");
}

void AppStoreLocalesTest::displayName()
{
    QFETCH(QString, code);
    QFETCH(QLocale, in);
    QFETCH(QString, expected);
    QFETCH(QString, nameOnly);
    QCOMPARE(localeDisplayName(code, in), expected);
    QCOMPARE(localeDisplayNameOnly(code, in), nameOnly);
}

void AppStoreLocalesTest::everyStoreLocaleHasAGermanName()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const QString &code : AppStoreLocales::all()) {
        const QString name = localeDisplayName(code, german);
        // A code without a name comes back bare, as "xx" does above, and fails here for want of
        // the parentheses. The next check catches a name made of the code itself, such as "de-DE
        // (de-DE)".
        QVERIFY2(name.endsWith(QStringLiteral(" (") + code + QLatin1Char(')')), qPrintable(name));
        QVERIFY2(!name.startsWith(code), qPrintable(name)); // a real name, not the code again
    }
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(AppStoreLocalesTest)
#include "tst_appstorelocales.moc"
