// What the composer keeps per project in the user defaults, the project's other locales
// and the master language.
#include "app/marketing/ComposerSettings.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tsn;
using namespace tsn::ComposerSettings;

// The tests share no state: each makes its own in-memory defaults, or its own temporary folder for
// the locales, so they can run in any order.
class ComposerSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void loadStyleSettings_data();
    void loadStyleSettings();
    void projectsKeepTheirOwnSettings();
    void detectOtherLocales();
    void masterLanguage_data();
    void masterLanguage();
    void choosingTheMasterLanguageStoresIt();
};

namespace {

// The sheet's initial style, but with useMid on so that a stored false shows.
ComposerStyle initialStyle()
{
    return {QColor::fromRgbF(0.56f, 0.78f, 0.95f), QColor::fromRgbF(0.36f, 0.61f, 0.82f),
            QColor::fromRgbF(0.17f, 0.44f, 0.69f), true, QColor::fromRgbF(0.05f, 0.23f, 0.40f),
            MktWeight::Bold, 0.072, true};
}

// The settings tests use the path only as text in the keys; no such folder has to exist.
const QString project = QStringLiteral("/Users/dev/App/fastlane");

} // namespace

void ComposerSettingsTest::keys_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("fastlane");
    QTest::addColumn<QString>("key");
    // A prefix without a final dot gets one before the path, while one that already ends in a dot,
    // such as "composer.master.", is joined directly. Both forms end up with a single dot, and
    // stored settings are found again only as long as this spelling stays the same.
    QTest::newRow("style key") << "composer.gradTop" << project << "composer.gradTop./Users/dev/App/fastlane";
    QTest::newRow("switch key") << "composer.translateOverwrite" << project
                                << "composer.translateOverwrite./Users/dev/App/fastlane";
    QTest::newRow("smaller iPhones take the path directly")
        << "composer.smallerIPhones." << project << "composer.smallerIPhones./Users/dev/App/fastlane";
    QTest::newRow("master takes the path directly") << "composer.master." << project
                                                    << "composer.master./Users/dev/App/fastlane";
    QTest::newRow("a trailing slash is no other project") << "composer.size" << project + '/'
                                                          << "composer.size./Users/dev/App/fastlane";
    // The path is cleaned before use: my.app/.. drops out and leaves /Users/dev/x.y/fastlane. The
    // dot in x.y is no separator and stays.
    QTest::newRow("dots in the path kept") << "composer.above" << "/Users/dev/my.app/../x.y/fastlane"
                                           << "composer.above./Users/dev/x.y/fastlane";
    // Resolved against the working directory of the test process, so the expected key is put
    // together at run time.
    QTest::newRow("relative path made absolute")
        << "composer.weight" << "App/fastlane" << "composer.weight." + QDir::currentPath() + "/App/fastlane";
}

void ComposerSettingsTest::keys()
{
    QFETCH(QString, prefix);
    QFETCH(QString, fastlane);
    QFETCH(QString, key);
    // The fetched local `key` hides the function of that name, so the call has to be qualified.
    QCOMPARE(ComposerSettings::key(prefix, fastlane), key);
}

void ComposerSettingsTest::loadStyleSettings_data()
{
    QTest::addColumn<QJsonObject>("stored"); // prefix → value
    QTest::addColumn<ComposerStyle>("expected");

    QTest::newRow("nothing stored keeps the initial style") << QJsonObject() << initialStyle();

    ComposerStyle all{QColor(0x11, 0x22, 0x33), QColor(0x44, 0x55, 0x66), QColor(0x77, 0x88, 0x99), false,
                      QColor(0xAA, 0xBB, 0xCC), MktWeight::Semibold, 0.05, false};
    // Each stored value differs from the initial style, so a field that was not read would show. A
    // colour is accepted without the leading # and in small letters, and the weight is stored by
    // its German name: "Halbfett" gives Semibold.
    QTest::newRow("everything stored")
        << QJsonObject{{"composer.gradTop", "#112233"}, {"composer.gradMid", "445566"},
                       {"composer.gradBottom", "#778899"}, {"composer.useMid", false},
                       {"composer.textColor", "#aabbcc"}, {"composer.weight", "Halbfett"},
                       {"composer.size", 0.05}, {"composer.above", false}}
        << all;

    ComposerStyle onlyMiddle = initialStyle();
    onlyMiddle.gradMid = QColor(0, 0, 0);
    // Each value is judged by itself, so the one usable entry, #000000, is taken although its
    // neighbours are not. Types are not converted: the text "false", the number 0 for a switch and
    // the text "0.05" for a size leave their fields alone, as do a five-digit colour, a colour
    // name and the unknown weight "fett".
    QTest::newRow("unusable values keep the field")
        << QJsonObject{{"composer.gradTop", "#12345"}, {"composer.gradMid", "#000000"},
                       {"composer.gradBottom", 7}, {"composer.useMid", "false"},
                       {"composer.textColor", "black"}, {"composer.weight", "fett"},
                       {"composer.size", "0.05"}, {"composer.above", 0}}
        << onlyMiddle;

    ComposerStyle stillUseMid = initialStyle();
    stillUseMid.weight = MktWeight::Regular;
    // A single stored key changes a single field, and useMid stays on because nothing is stored
    // for it.
    QTest::newRow("weight alone") << QJsonObject{{"composer.weight", "Normal"}} << stillUseMid;
}

void ComposerSettingsTest::loadStyleSettings()
{
    QFETCH(QJsonObject, stored);
    QFETCH(ComposerStyle, expected);
    auto defaults = UserDefaults::inMemory();
    // The rows hold bare prefixes; the project's path is added here by the same key() that the
    // loading is expected to use.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        defaults->setValue(key(it.key(), project), it.value());
    // Keys without the project's path are another setting.
    defaults->setString(QStringLiteral("composer.weight"), QStringLiteral("Schwer"));

    // Loading changes the style passed in instead of returning a new one, so it has to be filled
    // with the initial values first.
    ComposerStyle style = initialStyle();
    ComposerSettings::loadStyleSettings(*defaults, project, style);
    QCOMPARE(style, expected);
}

void ComposerSettingsTest::projectsKeepTheirOwnSettings()
{
    auto defaults = UserDefaults::inMemory();
    const QString other = QStringLiteral("/Users/dev/Other/fastlane");
    defaults->setString(key(weightKey, project), QStringLiteral("Medium"));
    defaults->setReal(key(sizeKey, project), 0.09);
    defaults->setBoolean(key(smallerIPhonesKey, project), true);
    defaults->setBoolean(key(alsoOtherLanguagesKey, project), true);
    defaults->setString(key(masterKey, project), QStringLiteral("en-US"));
    // Stored for the other project only, so that a value leaking in either direction would show in
    // the comparisons below. It is a switch, so the style of that project stays the initial one.
    defaults->setBoolean(key(translateOverwriteKey, other), true);

    ComposerStyle first = initialStyle();
    ComposerSettings::loadStyleSettings(*defaults, project, first);
    QCOMPARE(first.weight, MktWeight::Medium);
    QCOMPARE(first.fontSizeRatio, 0.09);
    ComposerStyle second = initialStyle();
    ComposerSettings::loadStyleSettings(*defaults, other, second);
    QCOMPARE(second, initialStyle()); // never opened before

    // The third value is the one for overwriting translations, true only for the other project.
    // Switches that were never stored read as false, and a missing master as an empty optional.
    QCOMPARE(loadSwitches(*defaults, project), (ComposerSwitches{true, true, false, QStringLiteral("en-US")}));
    QCOMPARE(loadSwitches(*defaults, other), (ComposerSwitches{false, false, true, std::nullopt}));
}

void ComposerSettingsTest::detectOtherLocales()
{
    QTemporaryDir dir;
    const QString fastlane = dir.filePath(QStringLiteral("fastlane"));
    const QString shots = fastlane + QStringLiteral("/screenshots");
    // Made in no sorted order, so the result can't be right by chance. The names with a leading
    // dot must be left out although they are folders; the last two are single characters written
    // as UTF-8 bytes.
    for (const char *name : {"de-DE", "fr-FR", "en-US", ".git", ".hidden-DE", "ja", "zh-Hans", "\xef\xbd\x9a",
                             "\xf0\x9d\x92\x9c"})
        QVERIFY(QDir().mkpath(shots + '/' + QString::fromUtf8(name)));
    QVERIFY(writeFileAtomically(shots + QStringLiteral("/notes-DE"), "a plain file"));
    QVERIFY(writeFileAtomically(shots + QStringLiteral("/.DS_Store"), ""));
    // A link to a folder counts as a locale of its own, so ko is expected beside ja.
    QVERIFY(QFile::link(shots + QStringLiteral("/ja"), shots + QStringLiteral("/ko")));

    // U+FF5A before U+1D49C: code points, not UTF-16 units.
    QCOMPARE(ComposerSettings::detectOtherLocales(fastlane, QStringLiteral("screenshots"), QStringLiteral("de-DE")),
             (QStringList{"en-US", "fr-FR", "ja", "ko", "zh-Hans", QStringLiteral("\uFF5A"),
                          QString::fromUtf8("\xf0\x9d\x92\x9c")}));
    // The composer's own locale is the one left out, so with ja as the own locale de-DE is back
    // and leads the list.
    QCOMPARE(ComposerSettings::detectOtherLocales(fastlane, QStringLiteral("screenshots"), QStringLiteral("ja")).first(),
             QStringLiteral("de-DE"));
    QCOMPARE(ComposerSettings::detectOtherLocales(fastlane, QStringLiteral("missing"), QStringLiteral("de-DE")),
             QStringList());
}

void ComposerSettingsTest::masterLanguage_data()
{
    QTest::addColumn<QString>("setting"); // null: nothing stored
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("override"); // null: none
    QTest::addColumn<QString>("master");

    // Deliberately unsorted: the candidates are these and the sheet's locale, taken in sorted
    // order. In the row "same language, other region" en-US is listed first, yet en-GB is chosen.
    const QStringList others{"fr-FR", "en-US", "de-AT", "de-CH"};
    QTest::newRow("setting is a candidate") << "fr-FR" << "en-GB" << others << QString() << "fr-FR";
    QTest::newRow("no setting: de-DE") << QString() << "de-DE" << QStringList{"en-US"} << QString() << "de-DE";
    QTest::newRow("no setting, no de-DE: first German in order") << QString() << "en-US" << others << QString()
                                                                 << "de-AT";
    QTest::newRow("no setting, no German: first candidate") << QString() << "fr-FR" << QStringList{"en-US", "ja"}
                                                            << QString() << "en-US";
    QTest::newRow("same language, other region") << "en-AU" << "fr-FR" << QStringList{"en-US", "en-GB"} << QString()
                                                 << "en-GB";
    QTest::newRow("language without region") << "it" << "fr-FR" << QStringList{"it-IT"} << QString() << "it-IT";
    // The part before the hyphen is compared as a whole and without regard to case: "en" fits
    // EN-GB but not eng.
    QTest::newRow("language part matches exactly") << "en-US" << "fr-FR" << QStringList{"eng", "EN-GB"} << QString()
                                                   << "EN-GB";
    QTest::newRow("language matches no candidate") << "ja" << "fr-FR" << QStringList{"en-US"} << QString() << "en-US";
    QTest::newRow("override wins") << "fr-FR" << "en-GB" << others << "de-CH" << "de-CH";
    QTest::newRow("override that is the sheet's locale") << "fr-FR" << "en-GB" << others << "en-GB" << "en-GB";
    // An override counts only if it is among the candidates. it-IT is not, so the choice falls
    // back to the setting fr-FR.
    QTest::newRow("override without folder is ignored") << "fr-FR" << "en-GB" << others << "it-IT" << "fr-FR";
    QTest::newRow("only the sheet's locale") << "de-DE" << "ja" << QStringList{} << QString() << "ja";
}

void ComposerSettingsTest::masterLanguage()
{
    QFETCH(QString, setting);
    QFETCH(QString, locale);
    QFETCH(QStringList, others);
    QFETCH(QString, override);
    QFETCH(QString, master);
    auto defaults = UserDefaults::inMemory();
    // A null string stands for a missing setting, so nothing is written for it, not even an empty
    // text.
    if (!setting.isNull())
        defaults->setString(QStringLiteral("translation.masterLanguage"), setting);
    const std::optional<QString> masterOverride = override.isNull() ? std::nullopt : std::optional(override);
    QCOMPARE(ComposerSettings::masterLanguage(*defaults, locale, others, masterOverride), master);
}

void ComposerSettingsTest::choosingTheMasterLanguageStoresIt()
{
    auto defaults = UserDefaults::inMemory();
    const QStringList others{"en-US"};
    std::optional<QString> masterOverride;
    QCOMPARE(ComposerSettings::masterLanguage(*defaults, QStringLiteral("de-DE"), others, masterOverride),
             QStringLiteral("de-DE"));
    // Stored also when it is what the rule gives anyway, so that a later setting does not move it.
    chooseMasterLanguage(*defaults, project, QStringLiteral("de-DE"), masterOverride);
    QCOMPARE(masterOverride, std::optional(QStringLiteral("de-DE")));
    QCOMPARE(defaults->string(QStringLiteral("composer.master./Users/dev/App/fastlane")), QStringLiteral("de-DE"));
    defaults->setString(QStringLiteral("translation.masterLanguage"), QStringLiteral("en-US"));
    // en-US is a candidate and would win as the setting, but the override read back from the
    // defaults comes first and keeps de-DE. Reading it through loadSwitches() stands for opening
    // the project again.
    QCOMPARE(ComposerSettings::masterLanguage(*defaults, QStringLiteral("de-DE"), others,
                                              loadSwitches(*defaults, project).masterOverride),
             QStringLiteral("de-DE"));
    // The choices include the sheet's own locale, sorted in with the others instead of put first.
    QCOMPARE(languageChoices(QStringLiteral("fr-FR"), {"en-US", "de-DE"}), (QStringList{"de-DE", "en-US", "fr-FR"}));
}

QTEST_GUILESS_MAIN(ComposerSettingsTest)
#include "tst_composersettings.moc"
