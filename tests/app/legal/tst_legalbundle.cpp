// The legal pages' resource bundle: where it is found, which table a locale reads, what a
// missing table or key shows, and that the compiled-in tables hold every page text in
// German, English and the base table.
#include "app/legal/LegalBundle.h"
#include "app/legal/LegalStrings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

using namespace tsn;

namespace {

// Writes a table holding one key, "probe", whose text names where it lies.
void writeTable(const QString &folder, const QString &probe)
{
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but the
    // calling function carries on with its next line.
    QVERIFY(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("Localizable.json")));
    // Opening for writing creates the file or empties an existing one. It is closed when the
    // function returns, so the table is complete before a bundle reads it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("probe"), probe}}).toJson());
}

// Every key the legal and about pages and their blocks look up.
const QStringList pageKeys = {
    QStringLiteral("appinfo.build"),
    QStringLiteral("appinfo.madeBy %@"),
    QStringLiteral("appinfo.madeWithLove"),
    QStringLiteral("appinfo.released"),
    QStringLiteral("appinfo.section.version"),
    QStringLiteral("appinfo.title"),
    QStringLiteral("appinfo.version"),
    QStringLiteral("imprint.disclaimer.content.body"),
    QStringLiteral("imprint.disclaimer.content.title"),
    QStringLiteral("imprint.disclaimer.copyright.body"),
    QStringLiteral("imprint.disclaimer.copyright.title"),
    QStringLiteral("imprint.disclaimer.links.body"),
    QStringLiteral("imprint.disclaimer.links.title"),
    QStringLiteral("imprint.header.tagline"),
    QStringLiteral("imprint.responsible.note"),
    QStringLiteral("imprint.section.disclaimer"),
    QStringLiteral("imprint.section.provider"),
    QStringLiteral("imprint.section.responsible"),
    QStringLiteral("imprint.section.vat"),
    QStringLiteral("imprint.title"),
    QStringLiteral("imprint.vat.label"),
    QStringLiteral("legal.contact.email"),
    QStringLiteral("legal.contact.website"),
    QStringLiteral("legal.country.germany"),
    QStringLiteral("legal.lastUpdated"),
    QStringLiteral("legal.section.contact"),
    QStringLiteral("privacy.contact.intro"),
    QStringLiteral("privacy.header.tagline"),
    QStringLiteral("privacy.title"),
};

} // namespace

// Each test builds its own folder tree under a temporary folder and lets LegalBundle find it
// there. The last tests turn to the compiled-in bundle instead, which needs no files on disk.
class LegalBundleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void locatorTakesTheFirstCandidateThatOpens();
    void locatorFindsNothing();
    void languageCode_data();
    void languageCode();
    void localeReadsItsLanguageFolder_data();
    void localeReadsItsLanguageFolder();
    void unfoundBundleShowsKeys();
    void brokenTableShowsKeys();
    void patternTakesItsArgument_data();
    void patternTakesItsArgument();
    void processBundleIsTheCompiledInCopy();
    void compiledInTablesHoldEveryPageText_data();
    void compiledInTablesHoldEveryPageText();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only puts the path together and creates nothing, so a test can also name a folder that does
    // not exist.
    QString folder(const QString &name) const { return m_dir->filePath(name); }
};

// Qt Test calls this before every test function and every data row. Replacing the pointer deletes
// the previous folder with its content, so no table from one row can be found by the next.
void LegalBundleTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void LegalBundleTest::locatorTakesTheFirstCandidateThatOpens()
{
    const QString bundle = QString(LegalBundle::folderName);
    // Each table's text names its own folder, so reading "probe" tells which copy was opened,
    // beyond what the path says.
    writeTable(folder(QStringLiteral("resources/") + bundle), QStringLiteral("resources"));
    writeTable(folder(QStringLiteral("code/") + bundle), QStringLiteral("code"));
    writeTable(folder(QStringLiteral("program/") + bundle), QStringLiteral("program"));
    // A file of the bundle's name is no bundle.
    QVERIFY(QDir().mkpath(folder(QStringLiteral("plainfile"))));
    QFile plain(folder(QStringLiteral("plainfile/") + bundle));
    // Opening for writing is enough to create the file. It stays empty, as only its name matters.
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    const QString resources = folder(QStringLiteral("resources"));
    const QString code = folder(QStringLiteral("code"));
    const QString program = folder(QStringLiteral("program"));
    const QString empty = folder(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));

    // The copy in the resources folder wins over the one beside the code.
    QCOMPARE(LegalBundle::locate({resources, code, program}).path(), QDir(resources).filePath(bundle));
    // An absent resources folder (empty candidate) or one without the bundle is skipped.
    QCOMPARE(LegalBundle::locate({QString(), code, program}).path(), QDir(code).filePath(bundle));
    // This folder exists but holds no bundle, so finding the candidate is not enough: the bundle
    // inside it has to open too.
    QCOMPARE(LegalBundle::locate({empty, code, program}).path(), QDir(code).filePath(bundle));
    // Two unusable candidates of different kinds in a row, a file in place of the bundle and an
    // empty path, must both be passed over to reach the third.
    QCOMPARE(LegalBundle::locate({folder(QStringLiteral("plainfile")), QString(), program}).path(),
             QDir(program).filePath(bundle));
    // Reads through the bundle that was found. The C locale asks for the "en" folder, which is
    // absent here, so the text comes from the table at the bundle's root.
    QCOMPARE(LegalBundle::locate({resources, code}).strings(QLocale::c()).text(QStringLiteral("probe")),
             QStringLiteral("resources"));
}

void LegalBundleTest::locatorFindsNothing()
{
    // Three ways to miss: an empty path, a folder that was never created, and an existing folder
    // without a bundle in it.
    const LegalBundle bundle = LegalBundle::locate({QString(), folder(QStringLiteral("nowhere")), m_dir->path()});
    QVERIFY(!bundle.isFound());
    QCOMPARE(bundle.path(), QString());
    // The search reports failure through isFound and empty paths, so callers can go on asking an
    // unfound bundle without a check of their own.
    QCOMPARE(bundle.localizationFolder(QLocale(QStringLiteral("de_DE"))), QString());
}

void LegalBundleTest::languageCode_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("code");
    QTest::newRow("German in Germany") << QLocale(QStringLiteral("de_DE")) << QStringLiteral("de");
    QTest::newRow("German in Austria") << QLocale(QStringLiteral("de_AT")) << QStringLiteral("de");
    QTest::newRow("British English") << QLocale(QStringLiteral("en_GB")) << QStringLiteral("en");
    QTest::newRow("Brazilian Portuguese") << QLocale(QStringLiteral("pt_BR")) << QStringLiteral("pt");
    // Script and region are both dropped, so traditional and simplified Chinese would read the
    // same table.
    QTest::newRow("Chinese with script") << QLocale(QStringLiteral("zh_Hant_TW")) << QStringLiteral("zh");
    // The C locale names no language, and English stands in for it. Without that there would be no
    // folder name to build.
    QTest::newRow("no language") << QLocale::c() << QStringLiteral("en");
}

void LegalBundleTest::languageCode()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, code);
    QCOMPARE(LegalBundle::languageCode(locale), code);
}

void LegalBundleTest::localeReadsItsLanguageFolder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("German in Austria") << QLocale(QStringLiteral("de_AT")) << QStringLiteral("de");
    QTest::newRow("British English") << QLocale(QStringLiteral("en_GB")) << QStringLiteral("en");
    // Never the folder named with the region.
    QTest::newRow("Brazilian Portuguese") << QLocale(QStringLiteral("pt_BR")) << QStringLiteral("pt");
    QTest::newRow("no language") << QLocale::c() << QStringLiteral("en");
    QTest::newRow("French without a folder") << QLocale(QStringLiteral("fr_FR")) << QStringLiteral("base");
    // A folder that is no folder does not open: the base table serves.
    QTest::newRow("Italian with a file for a folder") << QLocale(QStringLiteral("it_IT")) << QStringLiteral("base");
}

void LegalBundleTest::localeReadsItsLanguageFolder()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    const QString root = folder(QStringLiteral("app/") + QString(LegalBundle::folderName));
    writeTable(root, QStringLiteral("base"));
    // Both pt and pt_BR get a table, so the Portuguese row would read "pt_BR" if the region ever
    // took part in the folder's name.
    for (const char *language : {"de", "en", "pt", "pt_BR"})
        writeTable(root + QLatin1Char('/') + QLatin1String(language) + QStringLiteral(".lproj"), QLatin1String(language));
    QFile notAFolder(root + QStringLiteral("/it.lproj"));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();

    const LegalBundle bundle = LegalBundle::locate({folder(QStringLiteral("app"))});
    // Shows the order of the lookup: the folder of the language if it opens, otherwise the table
    // at the root. fr_FR finds no fr.lproj and reads "base".
    QCOMPARE(bundle.strings(locale).text(QStringLiteral("probe")), text);
    // A key the table lacks shows itself; the base table is not asked.
    QCOMPARE(bundle.strings(locale).text(QStringLiteral("legal.title")), QStringLiteral("legal.title"));
}

void LegalBundleTest::unfoundBundleShowsKeys()
{
    // An empty list of candidates is the shortest way to a bundle that was not found.
    const LegalBundle bundle = LegalBundle::locate({});
    QCOMPARE(bundle.strings(QLocale(QStringLiteral("de_DE"))).text(QStringLiteral("imprint.title")),
             QStringLiteral("imprint.title"));
    // Strings made without any table use the key as the pattern, and the argument is still filled
    // in. That is why this key carries the placeholder in its own name.
    QCOMPARE(LegalStrings().text(QStringLiteral("appinfo.madeBy %@"), QStringLiteral("Firma")),
             QStringLiteral("appinfo.madeBy Firma"));
}

void LegalBundleTest::brokenTableShowsKeys()
{
    const QString root = folder(QStringLiteral("app/") + QString(LegalBundle::folderName));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/de.lproj")));
    QFile broken(root + QStringLiteral("/de.lproj/Localizable.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The object is never closed, so parsing fails for the table as a whole, and even the entry
    // that was written correctly is not used.
    broken.write("{\"probe\": \"de\", ");
    broken.close();
    writeTable(root + QStringLiteral("/en.lproj"), QStringLiteral("en"));
    // The helper is used here only to create the folder. Its table is removed so that one with a
    // value that is not text can take its place.
    QFile(root + QStringLiteral("/en.lproj/Localizable.json")).remove();
    QFile numbers(root + QStringLiteral("/en.lproj/Localizable.json"));
    QVERIFY(numbers.open(QIODevice::WriteOnly));
    numbers.write("{\"probe\": 7, \"other\": \"text\"}");
    numbers.close();

    const LegalBundle bundle = LegalBundle::locate({folder(QStringLiteral("app"))});
    // A folder whose table cannot be read gives the key itself. There is no move to the English
    // folder, which exists beside it.
    QCOMPARE(bundle.strings(QLocale(QStringLiteral("de_DE"))).text(QStringLiteral("probe")), QStringLiteral("probe"));
    const LegalStrings english = bundle.strings(QLocale(QStringLiteral("en_US")));
    // The number 7 counts as missing and is not turned into the text "7". Only this entry is
    // affected: "other" in the same table is still read.
    QCOMPARE(english.text(QStringLiteral("probe")), QStringLiteral("probe"));
    QCOMPARE(english.text(QStringLiteral("other")), QStringLiteral("text"));
}

void LegalBundleTest::patternTakesItsArgument_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Entwickelt von %@") << QStringLiteral("Entwickelt von A & B");
    // A translation may number its placeholder, which lets it stand anywhere in the sentence. It
    // takes the same single argument as the plain form.
    QTest::newRow("positional") << QStringLiteral("%1$@ hat sie gemacht") << QStringLiteral("A & B hat sie gemacht");
    QTest::newRow("percent sign") << QStringLiteral("100 %% von %@") << QStringLiteral("100 % von A & B");
    // A translation may leave the name out altogether. The argument is then dropped and not
    // appended.
    QTest::newRow("no placeholder") << QStringLiteral("Von uns") << QStringLiteral("Von uns");
    // A percent sign with nothing after it is kept as it is, without reading past the end of the
    // pattern.
    QTest::newRow("trailing percent") << QStringLiteral("%@ %") << QStringLiteral("A & B %");
}

void LegalBundleTest::patternTakesItsArgument()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    const QString root = folder(QStringLiteral("app/") + QString(LegalBundle::folderName));
    QVERIFY(QDir().mkpath(root));
    QFile file(root + QStringLiteral("/Localizable.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The pattern is stored under the key in the root table. No language folder exists here, so
    // the C locale ends up reading this one.
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("appinfo.madeBy %@"), pattern}}).toJson());
    file.close();
    // The argument is taken verbatim, even where it looks like a placeholder.
    const LegalStrings strings = LegalBundle::locate({folder(QStringLiteral("app"))}).strings(QLocale::c());
    QCOMPARE(strings.text(QStringLiteral("appinfo.madeBy %@"), QStringLiteral("A & B")), text);
    // With "%@" as the argument, the result must hold it once for each placeholder, which shows
    // that inserted text is not filled in again. The "@" signs are counted because "%1$@" holds no
    // "%@": that pattern gives 1, and "Von uns" gives 0.
    QCOMPARE(strings.text(QStringLiteral("appinfo.madeBy %@"), QStringLiteral("%@")).count(QStringLiteral("%@")),
             pattern.count(QStringLiteral("@")));
}

void LegalBundleTest::processBundleIsTheCompiledInCopy()
{
    // The test program has no resources folder and no bundle beside it.
    const LegalBundle &bundle = LegalBundle::shared();
    // The leading ":/" is Qt's resource system, so this path lies inside the program and not on
    // disk.
    QCOMPARE(bundle.path(), QStringLiteral(":/KivKit_LegalPages.bundle"));
    // The same object comes back on each call, so the reference taken above stays good to use.
    QCOMPARE(&LegalBundle::shared(), &bundle);
    QCOMPARE(bundle.localizationFolder(QLocale(QStringLiteral("de_CH"))), QStringLiteral(":/KivKit_LegalPages.bundle/de.lproj"));
    // Without a French folder the bundle's root is returned, which is where the base table lies.
    QCOMPARE(bundle.localizationFolder(QLocale(QStringLiteral("fr_FR"))), QStringLiteral(":/KivKit_LegalPages.bundle"));
}

void LegalBundleTest::compiledInTablesHoldEveryPageText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("country");
    QTest::newRow("German") << QLocale(QStringLiteral("de_DE")) << QStringLiteral("Deutschland");
    QTest::newRow("English") << QLocale(QStringLiteral("en_GB")) << QStringLiteral("Germany");
    // French stands for any language without a folder of its own. The base table answers in
    // English here, hence "Germany".
    QTest::newRow("base (French)") << QLocale(QStringLiteral("fr_FR")) << QStringLiteral("Germany");
}

void LegalBundleTest::compiledInTablesHoldEveryPageText()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, country);
    const LegalStrings strings = LegalBundle::shared().strings(locale);
    QStringList keys = strings.keys();
    keys.sort();
    // Equal lists, not just contained ones: a key added to or dropped from any table fails here
    // until pageKeys follows. The table's keys are sorted first, so pageKeys itself has to stay in
    // sorted order.
    QCOMPARE(keys, pageKeys);
    for (const QString &key : pageKeys) {
        QVERIFY2(!strings.text(key).trimmed().isEmpty(), qPrintable(key));
        // A missing entry shows its own key, so a text equal to the key would look just like one
        // that was never translated.
        QVERIFY2(strings.text(key) != key, qPrintable(key));
    }
    QCOMPARE(strings.text(QStringLiteral("legal.country.germany")), country);
    // Asked for without an argument, the pattern comes back with its placeholder in place. Each
    // table must hold exactly one, so that the name appears once.
    QCOMPARE(strings.text(QStringLiteral("appinfo.madeBy %@")).count(QStringLiteral("%@")), 1);
}

// Only files, JSON and locales are used, so a core application without any display is enough.
QTEST_GUILESS_MAIN(LegalBundleTest)
#include "tst_legalbundle.moc"
