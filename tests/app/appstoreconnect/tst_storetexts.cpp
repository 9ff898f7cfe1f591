/*
 * Drives the text upload and download of the App Store Connect client against an in-memory fake
 * store and a temporary folder tree. Each test fills the store with versions, app infos and their
 * localizations, runs one transfer through upload() or download(), then checks the returned
 * counts, the progress lines and what the store or the files hold afterwards. The fixture m_fx is
 * shared by the tests, so init() resets it before a test or data row and cleanup() ends it.
 * Description-like texts belong to a version, while name and subtitle belong to an app info, which
 * is why most tests set up both sides.
 */
#include "app/appstoreconnect/ASCStoreTextOperations.h"
#include "core/MetadataStore.h"
#include "tests/app/appstoreconnect/TransferTestSupport.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

using namespace tsn;
using namespace tsn::test;

class StoreTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void uploadSendsAProjectsTexts();
    void uploadSendsOnlyWhatALocaleHas_data();
    void uploadSendsOnlyWhatALocaleHas();
    void uploadPicksTheAppInfo_data();
    void uploadPicksTheAppInfo();
    void uploadNeedsAnEditableVersion();
    void downloadMergesIntoTheTree_data();
    void downloadMergesIntoTheTree();
    void downloadPicksThePlatformFolder_data();
    void downloadPicksThePlatformFolder();

private:
    // Fixes the app and the platform (iOS), so that a test varies just the texts. The outer key of
    // the map is the locale, the inner one the name of the text as the metadata tree uses it, such
    // as "support_url".
    ASCClient::UploadResult upload(const ASCClient::LocaleTexts &locales)
    {
        return m_fx.client()->uploadVersionMetadata(
            FakeAscRig::bundleID, locales, m_fx.credentials(), AppPlatform::IOS, m_fx.progress());
    }
    // Returns the number of locales the client reports. Without a platform the client gets an
    // empty optional, a case of its own that downloadPicksThePlatformFolder() checks.
    int download(bool preferLive, std::optional<AppPlatform> platform = std::nullopt)
    {
        return m_fx.client()->downloadMetadata(FakeAscRig::bundleID, preferLive, m_fx.root,
                                               m_fx.credentials(), platform, m_fx.progress());
    }
    TransferFixture m_fx;
};

void StoreTextsTest::init()
{
    m_fx.reset();
    // The root lies one level below the temporary folder on purpose: a locale "../../etc" under
    // fastlane/metadata would end up as "etc" beside fastlane, still inside the folder that
    // downloadMergesIntoTheTree() searches.
    m_fx.root = m_fx.dir->filePath("fastlane");
}

void StoreTextsTest::cleanup()
{
    // Qt Test calls cleanup() after each test function and each data row, so a problem the fixture
    // noticed is reported against the row that caused it, even if the row's own checks passed.
    const QStringList problems = m_fx.finish();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void StoreTextsTest::uploadSendsAProjectsTexts()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    // The texts as the application reads them from a project's tree.
    const MetadataStore tree(sharedFixtures() + "/metadata/kraftstoff", "metadata");
    // Takes over every locale of the tree, with the locale as key, so the check further down can
    // look up the expected text by the same key.
    ASCClient::LocaleTexts locales;
    for (const QString &locale : tree.locales())
        locales.insert(locale, tree.load(locale));

    FakeAscStore &store = *m_fx.rig->store;
    // The live version and its German text are a decoy: the upload has to pass them over and write
    // to v-next, the version in preparation.
    store.addVersion("v-live", "READY_FOR_SALE");
    const QString live = store.addLocalization("v-live", "de-DE", {{"description", "live"}});
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    QMap<QString, QString> versionLocalizations;
    for (const QString locale : {"de-DE", "en-US", "fr-FR"})
        versionLocalizations.insert(locale, store.addLocalization("v-next", locale));
    // Italian exists in the store with a text of its own, which has to survive an upload that
    // brings nothing for it.
    const QString italian = store.addLocalization("v-next", "it", {{"description", "resta"}});
    // The older app info comes first in the store, so an upload that simply took the first one
    // would overwrite the name "alt".
    const QString oldInfo = store.addAppInfo("READY_FOR_DISTRIBUTION");
    const QString oldGerman = store.addAppInfoLocalization(oldInfo, "de-DE", {{"name", "alt"}});
    const QString info = store.addAppInfo("PREPARE_FOR_SUBMISSION");
    QMap<QString, QString> infoLocalizations;
    for (const QString locale : {"de-DE", "fr-FR", "ja"})
        infoLocalizations.insert(locale, store.addAppInfoLocalization(info, locale));

    // The counts are version localizations written, app infos found and app info localizations
    // written: de-DE, en-US and fr-FR make 3, the old and the new app info make 2, and de-DE,
    // fr-FR and ja make 3.
    QCOMPARE(upload(locales), (ASCClient::UploadResult{3, 2, 3}));
    // The order is part of the check: version texts of all locales go first, then the app info
    // texts, each group sorted by locale.
    QCOMPARE(
        m_fx.lines,
        QStringList({"Lade de-DE hoch …", "Lade en-US hoch …", "Lade fr-FR hoch …",
                     "Lade de-DE (Name/Untertitel) hoch …", "Lade fr-FR (Name/Untertitel) hoch …",
                     "Lade ja (Name/Untertitel) hoch …"}));
    // Every text the tree has arrives under its attribute; an empty file is sent empty.
    const auto check = [&](const QMap<QString, QString> &ids,
                           const ASCStoreTextOperations::TextMapping &mapping) {
        for (auto id = ids.cbegin(); id != ids.cend(); ++id) {
            const QJsonObject attributes = store.localizationAttributes(id.value());
            for (const auto &[key, attribute] : mapping) {
                const QString text = locales.value(id.key()).value(key, "<none>");
                QCOMPARE(attributes.value(attribute).toString("<none>"), text);
            }
        }
    };
    check(versionLocalizations, ASCStoreTextOperations::versionTextMapping());
    check(infoLocalizations, ASCStoreTextOperations::appInfoTextMapping());
    // Spelled out beside the general check, so that the empty text is tested by value and does not
    // depend on what the loaded map contains.
    QCOMPARE(store.localizationAttributes(versionLocalizations["en-US"]).value("promotionalText"),
             QJsonValue(""));
    QCOMPARE(store.localizationAttributes(infoLocalizations["fr-FR"]).value("privacyPolicyUrl"),
             QJsonValue("https://ingmarstein.github.io/Kraftstoff/"));
    // Nothing else changed.
    QCOMPARE(store.localizationAttributes(live).value("description"), QJsonValue("live"));
    QCOMPARE(store.localizationAttributes(italian).value("description"), QJsonValue("resta"));
    QCOMPARE(store.localizationAttributes(oldGerman).value("name"), QJsonValue("alt"));
}

void StoreTextsTest::uploadSendsOnlyWhatALocaleHas_data()
{
    QTest::addColumn<QString>("idSuffix");
    QTest::newRow("plain identifiers") << QString();
    // Identifiers come from the server: each must stay one path segment of every request.
    QTest::newRow("identifiers to encode") << QStringLiteral("?x #1%");
}

void StoreTextsTest::uploadSendsOnlyWhatALocaleHas()
{
    QFETCH(QString, idSuffix);
    FakeAscStore &store = *m_fx.rig->store;
    // Has to come before the localizations and app infos are added, whose identifiers the store
    // hands out. The version's identifier is chosen by the test, so it gets the suffix by hand.
    store.setIDSuffix(idSuffix);
    // A version in review takes texts too: the upload below is expected to write to it.
    store.addVersion("v" + idSuffix, "IN_REVIEW");
    const QString german = store.addLocalization("v" + idSuffix, "de-DE");
    store.addLocalization("v" + idSuffix, "en-GB");
    const QString info = store.addAppInfo("PREPARE_FOR_SUBMISSION");
    store.addAppInfoLocalization(info, "de-DE");
    const QString english = store.addAppInfoLocalization(info, "en-GB");

    const ASCClient::UploadResult result = upload({
        {"de", {{"description", "nur de"}}}, // App Store Connect has de-DE only
        {"de-DE",
         {{"description", ""},
          {"keywords", "a,b"},
          {"support_url", " \n "},
          {"copyright", "2026"}}},
        {"en-GB", {{"name", "Frog"}, {"subtitle", "Weather"}}},
    });

    // One version localization (de-DE), one app info, one app info localization (en-GB).
    QCOMPARE(result, (ASCClient::UploadResult{1, 1, 1}));
    QCOMPARE(m_fx.lines, QStringList({"Lade de-DE hoch …", "Lade en-GB (Name/Untertitel) hoch …"}));
    QCOMPARE(store.localizationAttributes(german),
             QJsonObject({{"locale", "de-DE"}, {"description", ""}, {"keywords", "a,b"}}));
    QCOMPARE(store.localizationAttributes(english),
             QJsonObject({{"locale", "en-GB"}, {"name", "Frog"}, {"subtitle", "Weather"}}));
}

void StoreTextsTest::uploadPicksTheAppInfo_data()
{
    QTest::addColumn<QStringList>("states");
    // An index into states, which is also the order in which the app infos are added.
    QTest::addColumn<int>("chosen"); // -1: none
    QTest::newRow("one in preparation")
        << QStringList{"READY_FOR_DISTRIBUTION", "PREPARE_FOR_SUBMISSION"} << 1;
    // With no app info in preparation the upload falls back to the first one instead of leaving
    // the name out.
    QTest::newRow("none in preparation")
        << QStringList{"READY_FOR_DISTRIBUTION", "REPLACED_WITH_NEW_INFO"} << 0;
    QTest::newRow("no app info") << QStringList() << -1;
}

void StoreTextsTest::uploadPicksTheAppInfo()
{
    QFETCH(QStringList, states);
    QFETCH(int, chosen);
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v", "PREPARE_FOR_SUBMISSION");
    store.addLocalization("v", "de-DE");
    QStringList localizations;
    // Adds one app info per state with a German localization each, so localizations[i] belongs to
    // states[i].
    for (const QString &state : states)
        localizations.append(store.addAppInfoLocalization(store.addAppInfo(state), "de-DE"));

    const ASCClient::UploadResult result =
        upload({{"de-DE", {{"description", "Text"}, {"name", "Frosch"}}}});

    // Two states give {1, 2, 1}. Without an app info the result is {1, 0, 0}: the description
    // still goes to the version, and the missing app info is not an error.
    QCOMPARE(result, (ASCClient::UploadResult{1, int(states.size()), chosen >= 0 ? 1 : 0}));
    for (qsizetype i = 0; i < localizations.size(); ++i)
        QCOMPARE(store.localizationAttributes(localizations[i]).contains("name"), i == chosen);
}

void StoreTextsTest::uploadNeedsAnEditableVersion()
{
    m_fx.rig->store->addVersion("v-live", "READY_FOR_SALE");
    m_fx.rig->store->addLocalization("v-live", "de-DE");
    try {
        // The call has to throw. If it returns, QFAIL marks the test as failed and leaves the
        // function.
        upload({{"de-DE", {{"description", "Text"}}}});
        QFAIL("the live version was written to");
    } catch (const ASCError &error) {
        QCOMPARE(error.kind(), ASCError::Kind::NoEditableVersion);
    }
    // A single request means that the client gave up after looking up the versions and did not try
    // to write.
    QCOMPARE(m_fx.rig->server->requests().size(), 1);
}

void StoreTextsTest::downloadMergesIntoTheTree_data()
{
    QTest::addColumn<bool>("preferLive");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("locales");
    // The warning a locale code gets when it would lead out of the metadata folder. Such a locale
    // is skipped and the download goes on.
    const QString unsafe =
        "⚠️ Ungültiger Sprachcode von App Store Connect übersprungen: ../../etc";
    // The warning comes twice, once for the version's localizations and once for those of the app
    // info. The skipped code does not count, so de-DE and en-US make 2.
    QTest::newRow("live") << true << QByteArray("Live!\n")
                          << QStringList({unsafe, "Lade de-DE …", "Lade en-US …", unsafe}) << 2;
    // The pending version has no bad locale code, so the one warning comes from the app info,
    // after the German texts.
    QTest::newRow("pending") << false << QByteArray("Neu\n")
                             << QStringList({"Lade de-DE …", unsafe}) << 1;
}

void StoreTextsTest::downloadMergesIntoTheTree()
{
    QFETCH(bool, preferLive);
    QFETCH(QByteArray, description);
    QFETCH(QStringList, lines);
    QFETCH(int, locales);
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-live", "READY_FOR_SALE");
    store.addLocalization("v-live", "../../etc", {{"description", "escape"}});
    store.addLocalization(
        "v-live", "de-DE",
        {{"description", "Live!"}, {"whatsNew", QJsonValue::Null}, {"keywords", "live"}});
    // Still counts as a locale and gets its folder, but no file, as the expected tree below shows
    // for the live row.
    store.addLocalization("v-live", "en-US"); // no texts at all
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    store.addLocalization("v-next", "de-DE", {{"description", "Neu"}});
    const QString info = store.addAppInfo("READY_FOR_DISTRIBUTION");
    store.addAppInfoLocalization(info, "de-DE", {{"name", "Frosch"}, {"subtitle", ""}});
    store.addAppInfoLocalization(info, "../../etc", {{"name", "escape"}});
    // Unlike the upload, the download reads the first app info even when a later one is in
    // preparation, so both rows expect the name "Frosch".
    store.addAppInfoLocalization(store.addAppInfo("PREPARE_FOR_SUBMISSION"), "de-DE",
                                 {{"name", "not the first app info"}});
    // These files exist beforehand to show that the download merges: it may add and replace files,
    // but must not remove or blank those it has no text for.
    QVERIFY(m_fx.write("metadata/de-DE/release_notes.txt", "Alt\n"));
    QVERIFY(m_fx.write("metadata/de-DE/subtitle.txt", "Alt\n"));
    QVERIFY(m_fx.write("metadata/copyright.txt", "2024\n"));

    QCOMPARE(download(preferLive), locales);
    QCOMPARE(m_fx.lines, lines);
    // The store holds the text without a line end; the file gets one, so "Neu" becomes "Neu\n".
    QCOMPARE(m_fx.contents("metadata/de-DE/description.txt"), description);
    QCOMPARE(m_fx.contents("metadata/de-DE/name.txt"), QByteArray("Frosch\n"));
    // Texts that are null or empty there leave the files here alone.
    QCOMPARE(m_fx.contents("metadata/de-DE/release_notes.txt"), QByteArray("Alt\n"));
    QCOMPARE(m_fx.contents("metadata/de-DE/subtitle.txt"), QByteArray("Alt\n"));
    QCOMPARE(m_fx.contents("metadata/copyright.txt"), QByteArray("2024\n"));
    QStringList expected{"metadata",
                         "metadata/copyright.txt",
                         "metadata/de-DE",
                         "metadata/de-DE/description.txt",
                         "metadata/de-DE/name.txt",
                         "metadata/de-DE/release_notes.txt",
                         "metadata/de-DE/subtitle.txt"};
    // Only the live version has keywords and an en-US localization.
    if (preferLive)
        expected += QStringList{"metadata/de-DE/keywords.txt", "metadata/en-US"};
    // The two entries added for the live row break the sorted order, and the lists are compared
    // element by element.
    expected.sort();
    QCOMPARE(folderTree(m_fx.root), expected);
    // Searches the folder above the root, where "../../etc" would have led.
    QCOMPARE(folderTree(m_fx.dir->path()).filter("etc"), QStringList());
}

void StoreTextsTest::downloadPicksThePlatformFolder_data()
{
    QTest::addColumn<std::optional<AppPlatform>>("platform");
    QTest::addColumn<QString>("folder");
    // An iOS download goes to metadata_ios if that folder is there; macOS and a download without a
    // platform use the plain folder.
    QTest::newRow("iOS") << std::optional<AppPlatform>(AppPlatform::IOS) << "metadata_ios";
    QTest::newRow("no platform") << std::optional<AppPlatform>() << "metadata";
    QTest::newRow("macOS") << std::optional<AppPlatform>(AppPlatform::MacOS) << "metadata";
}

void StoreTextsTest::downloadPicksThePlatformFolder()
{
    QFETCH(std::optional<AppPlatform>, platform);
    QFETCH(QString, folder);
    // An empty optional is not equal to MacOS, so the row without a platform gets an iOS version.
    const QString versionPlatform = platform == AppPlatform::MacOS ? "MAC_OS" : "IOS";
    m_fx.rig->store->addVersion("v", "PREPARE_FOR_SUBMISSION", versionPlatform);
    m_fx.rig->store->addLocalization("v", "de-DE", {{"keywords", "Wetter"}});
    // Created for every row, so that the two "metadata" rows show a choice by platform and not
    // merely a fallback for a missing folder.
    QVERIFY(QDir().mkpath(m_fx.root + "/metadata_ios"));

    QCOMPARE(download(false, platform), 1);
    QCOMPARE(m_fx.contents(folder + "/de-DE/keywords.txt"), QByteArray("Wetter\n"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(StoreTextsTest)
#include "tst_storetexts.moc"
