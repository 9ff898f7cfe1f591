/*
 * Drives AppModel's store-text and version operations against a fake App Store Connect:
 * downloading and uploading metadata, creating a version, and rewriting the local version in an
 * Xcode project file. A typical test fills the fake store or a project folder, launches the model,
 * runs an operation until its future finishes, and then compares files, requests and user
 * messages. The fixture offers two views of the messages: message() gives the current text of a
 * field, while shown holds the texts it went through, in order. Settings, secrets and cached
 * projects are put in place before the model is created, so that it starts with them.
 */
#include "core/LocaleDisplayName.h"
#include "core/MetadataStore.h"
#include "core/XcodeProjectScanner.h"
#include "tests/fakes/AscAppsPerBundle.h"
#include "tests/fakes/AscStatusScenarios.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/StoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QJsonDocument>

using namespace tsn;
using namespace tsn::test;

namespace {

using Field = StoreMessages::Field;

const QString noneText = QStringLiteral("<none>");

QString nothingUploadedFor(int appInfos)
{
    return QStringLiteral("Nichts hochgeladen. Texte: 0, App-Infos gefunden: %1, Name/Untertitel: "
                          "0. Stimmen die Sprach-Codes mit ASC überein?")
        .arg(appInfos);
}

} // namespace

// Qt Test runs the slots in declaration order, takes a test's rows from the slot of the same name
// ending in _data, and puts init() and cleanup() around each row. The one fixture serves them all.
class StoreTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void withoutCredentialsOrBundleNothingHappens_data();
    void withoutCredentialsOrBundleNothingHappens();
    void downloadTakesThePreferredVersion_data();
    void downloadTakesThePreferredVersion();
    void downloadErrors_data();
    void downloadErrors();
    void uploadSendsSavedTexts_data();
    void uploadSendsSavedTexts();
    void uploadWithNothingSavedAsksNothing_data();
    void uploadWithNothingSavedAsksNothing();
    void createdVersionShowsAtOnce();
    void createVersionFailures_data();
    void createVersionFailures();
    void setLocalVersionRewritesEveryLiteral_data();
    void setLocalVersionRewritesEveryLiteral();
    void setLocalVersionRefuses_data();
    void setLocalVersionRefuses();

private:
    StoreModelFixture m_fx;
};

void StoreTextsTest::init()
{
    m_fx.reset();
}

void StoreTextsTest::cleanup()
{
    // Any entry fails the row that has just run, even if its own checks passed.
    const QStringList problems = m_fx.finish();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void StoreTextsTest::withoutCredentialsOrBundleNothingHappens_data()
{
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<std::optional<QString>>("bundleID");
    QTest::newRow("no credentials") << false << std::optional<QString>(FakeAscRig::bundleID);
    QTest::newRow("no bundle identifier") << true << std::optional<QString>();
    QTest::newRow("empty bundle identifier") << true << std::optional(QString());
}

void StoreTextsTest::withoutCredentialsOrBundleNothingHappens()
{
    QFETCH(bool, credentials);
    QFETCH(std::optional<QString>, bundleID);
    // Blanking the key ID alone is enough to count as having no credentials. It happens before the
    // model is created, so the model never sees the old value.
    if (!credentials)
        m_fx.secrets->setRawValue(ASCCredentialsStore::keyIDAccount, QByteArray());
    m_fx.model = std::make_unique<AppModel>(*m_fx.defaults, *m_fx.secrets);
    // Waiting for the load rules out that the operations return early merely because the
    // credentials have not been read yet.
    QTRY_VERIFY(m_fx.model->asc().isLoaded());
    XcodeProject project = m_fx.project();
    project.bundleIdentifier = bundleID;
    QSignalSpy messages(&m_fx.model->messages(), &StoreMessages::changed);

    const QList<QFuture<void>> operations{
        m_fx.model->downloadMetadata(project, std::nullopt),
        m_fx.model->uploadMetadata(project, std::nullopt, std::nullopt),
        m_fx.model->createVersion(project, QStringLiteral("2.0"), std::nullopt),
        m_fx.model->uploadScreenshots(project, std::nullopt, std::nullopt),
        m_fx.model->downloadScreenshots(project, std::nullopt),
    };
    // The futures must be finished on return, before the event loop runs again: the operations
    // give up at once instead of starting work that ends later.
    for (const QFuture<void> &operation : operations)
        QVERIFY(operation.isFinished());
    // Gives a wrongly started operation time to show a message or reach the server; without the
    // wait both zero counts could pass too early.
    QTest::qWait(100);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(m_fx.requestCount(), 0);
}

void StoreTextsTest::downloadTakesThePreferredVersion_data()
{
    QTest::addColumn<QString>("preference");
    QTest::addColumn<bool>("iosFolder");
    QTest::addColumn<QString>("description");
    QTest::newRow("live") << "live" << false << "Live-Text";
    QTest::newRow("editable") << "editableThenLive" << false << "Neuer Text";
    QTest::newRow("iOS store-text folder") << "live" << true << "Live-Text";
}

void StoreTextsTest::downloadTakesThePreferredVersion()
{
    QFETCH(QString, preference);
    QFETCH(bool, iosFolder);
    QFETCH(QString, description);
    // The two versions carry different German texts, so the downloaded file tells which one was
    // taken. English exists only in v-next: under "live" no en-US file may appear, under
    // "editableThenLive" one must.
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-live", "READY_FOR_SALE");
    store.addLocalization("v-live", "de-DE", {{"description", "Live-Text"}});
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    store.addLocalization("v-next", "de-DE", {{"description", "Neuer Text"}});
    store.addLocalization("v-next", "en-US", {{"description", "New text"}});
    store.addAppInfoLocalization(store.addAppInfo("READY_FOR_DISTRIBUTION"), "de-DE",
                                 {{"name", "Wetterfrosch"}});
    // Only the row's folder exists beforehand. With no platform given, the model has to find
    // metadata_ios by itself when that is the folder present.
    const QString folder = m_fx.fastlane() + (iosFolder ? "/metadata_ios" : "/metadata");
    QVERIFY(QDir().mkpath(folder));
    m_fx.defaults->setString(SettingsStore::versionPreferenceKey, preference);
    QVERIFY(m_fx.launch());

    QVERIFY(finishes(m_fx.model->downloadMetadata(m_fx.project(), std::nullopt)));
    QCOMPARE(fileContents(folder + "/de-DE/description.txt"), description.toUtf8() + '\n');
    QCOMPARE(fileContents(folder + "/de-DE/name.txt"), QByteArray("Wetterfrosch\n"));
    QCOMPARE(QFileInfo::exists(folder + "/en-US/description.txt"), preference != "live");
    QCOMPARE(m_fx.message(Field::MetadataDownloadError), noneText);
    const QStringList progress = m_fx.shown.value(Field::MetadataDownload);
    // Two entries would be only the opening line and the final clearing; a third proves that
    // progress from in between got through.
    QVERIFY2(progress.size() > 2, qPrintable(progress.join(" | "))); // the client's lines too
    QCOMPARE(progress.first(), "Starte …");
    QCOMPARE(progress.last(), noneText);
}

void StoreTextsTest::downloadErrors_data()
{
    QTest::addColumn<bool>("hasVersion");
    QTest::addColumn<QString>("error");
    // A version without localizations leaves nothing to download. A store without any version
    // yields a different error, that the app is not found for the bundle ID.
    QTest::newRow("no texts in the version")
        << true << "Keine Metadaten in App Store Connect gefunden.";
    QTest::newRow("no version") << false
                                << "App zu dieser Bundle-ID nicht in App Store Connect gefunden";
}

void StoreTextsTest::downloadErrors()
{
    QFETCH(bool, hasVersion);
    QFETCH(QString, error);
    if (hasVersion)
        m_fx.rig->store->addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    QVERIFY(m_fx.launch());
    // The planted old error makes clearing visible: the field must go from "alt" to none, and only
    // then to the new error.
    m_fx.model->messages().set(Field::MetadataDownloadError, "alt");

    QVERIFY(finishes(m_fx.model->downloadMetadata(m_fx.project(), std::nullopt)));
    QCOMPARE(m_fx.shown.value(Field::MetadataDownloadError), QStringList({"alt", noneText, error}));
    QCOMPARE(m_fx.message(Field::MetadataDownload), noneText);
}

void StoreTextsTest::uploadSendsSavedTexts_data()
{
    QTest::addColumn<bool>("emptyTree");
    QTest::addColumn<std::optional<QString>>("locale");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("success");
    const auto all = std::optional<QString>();
    // The fake version has de-DE and en-US, the app info only de-DE, hence two texts but one name.
    // Limited to en-US, the next row drops to one text and no name.
    QTest::newRow("every language")
        << false << all << true << QString()
        << "Hochgeladen — Texte: 2 Sprache(n), Name/Untertitel: 1 (1 App-Info).";
    QTest::newRow("one language")
        << false << std::optional<QString>("en-US") << true << QString()
        << "Hochgeladen — Texte: 1 Sprache(n), Name/Untertitel: 0 (1 App-Info).";
    // This error differs from that of a language with no saved folder, which
    // uploadWithNothingSavedAsksNothing() covers: here the server is asked and has no matching
    // localization.
    QTest::newRow("language App Store Connect lacks")
        << false << std::optional<QString>("ja") << true << nothingUploadedFor(1) << QString();
    QTest::newRow("language folder without texts")
        << true << all << true << nothingUploadedFor(1) << QString();
    QTest::newRow("no editable version")
        << false << all << false
        << "Keine bearbeitbare Version in App Store Connect (nur eine READY_FOR_SALE-Version?). "
           "Lege in ASC eine neue Version an."
        << QString();
}

void StoreTextsTest::uploadSendsSavedTexts()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(bool, emptyTree);
    QFETCH(std::optional<QString>, locale);
    QFETCH(bool, editable);
    QFETCH(QString, error);
    QFETCH(QString, success);
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-live", "READY_FOR_SALE");
    if (editable)
        store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    // Without an editable version the languages go to v-live, so the upload is stopped by the
    // version's state and not by missing languages. The German entry starts without attributes: a
    // description found there later must come from the upload.
    const QString german = store.addLocalization(editable ? "v-next" : "v-live", "de-DE");
    store.addLocalization(editable ? "v-next" : "v-live", "en-US");
    store.addAppInfoLocalization(store.addAppInfo("PREPARE_FOR_SUBMISSION"), "de-DE");
    XcodeProject project = m_fx.project();
    if (emptyTree)
        QVERIFY(QDir().mkpath(m_fx.fastlane() + "/metadata/de-DE"));
    else // a real tree, read in place
        project.fastlaneDirectory = sharedFixtures() + "/metadata/kraftstoff";
    QVERIFY(m_fx.launch());

    QVERIFY(finishes(m_fx.model->uploadMetadata(project, std::nullopt, locale)));
    QCOMPARE(m_fx.message(Field::MetadataUploadError), error.isEmpty() ? noneText : error);
    QCOMPARE(m_fx.message(Field::MetadataUploadSuccess), success.isEmpty() ? noneText : success);
    // Progress opens in the failing rows too and is cleared whatever the outcome, so no stale line
    // stays on screen.
    QCOMPARE(m_fx.shown.value(Field::MetadataUpload).first(), "Starte …");
    QCOMPARE(m_fx.message(Field::MetadataUpload), noneText);
    // Only the row for every language sends German. The expected text is read through
    // MetadataStore, so the comparison is with the loaded text and not with the raw bytes of the
    // file.
    if (!success.isEmpty() && !locale) {
        const MetadataStore tree(*project.fastlaneDirectory, "metadata");
        QCOMPARE(store.localizationAttributes(german).value("description").toString(),
                 tree.load("de-DE").value("description"));
    }
}

void StoreTextsTest::uploadWithNothingSavedAsksNothing_data()
{
    QTest::addColumn<std::optional<QString>>("locale");
    QTest::addColumn<QString>("error");
    QTest::newRow("language without folder")
        << std::optional<QString>("pt-BR")
        << QString("Für " + localeDisplayName("pt-BR") + " sind keine Metadaten gespeichert.");
    QTest::newRow("code without a name")
        << std::optional<QString>("xx-YY") << "Für xx-YY sind keine Metadaten gespeichert.";
    QTest::newRow("no language at all")
        << std::optional<QString>()
        << "Keine Metadaten gefunden (erst Felder ausfüllen und speichern).";
}

void StoreTextsTest::uploadWithNothingSavedAsksNothing()
{
    QFETCH(std::optional<QString>, locale);
    QFETCH(QString, error);
    // German is present on purpose: asking for pt-BR must fail for pt-BR alone, not because the
    // tree is empty.
    QVERIFY(QDir().mkpath(m_fx.fastlane() + "/metadata/de-DE"));
    QVERIFY(m_fx.launch());
    // An earlier upload of the same project succeeded.
    m_fx.model->messages().claim({Field::MetadataUploadSuccess}, m_fx.project().id);
    m_fx.model->messages().set(Field::MetadataUploadSuccess, "vorher");
    XcodeProject project = m_fx.project();
    // Without a locale any language folder would do, so the project is pointed at a folder that
    // this test never creates.
    if (!locale)
        project.fastlaneDirectory = m_fx.dir->filePath("leer");

    QVERIFY(finishes(m_fx.model->uploadMetadata(project, std::nullopt, locale)));
    QCOMPARE(m_fx.message(Field::MetadataUploadError), error);
    // The refusal comes before the upload starts: the earlier success stays, the progress field is
    // not touched, not even cleared, and the server sees no request.
    QCOMPARE(m_fx.message(Field::MetadataUploadSuccess), "vorher");
    QVERIFY(!m_fx.shown.contains(Field::MetadataUpload));
    QCOMPARE(m_fx.requestCount(), 0);
}

void StoreTextsTest::createdVersionShowsAtOnce()
{
    AscAppsPerBundle apps(*m_fx.rig->server);
    AscStatusScenarios::versionCreated(*m_fx.rig->server);
    const XcodeProject project = m_fx.project();
    // Statuses are kept per project and platform. Creating the version without a platform is
    // expected to land under the iOS key.
    const QString key = project.id + "#iOS";
    apps.setLiveVersion(*project.bundleIdentifier, "1.4");
    ProjectCache(*m_fx.defaults).saveProjects({project});
    QVERIFY(m_fx.launch());
    m_fx.model->loadStatuses();
    QTRY_VERIFY(m_fx.model->statuses().contains(key));
    QTRY_VERIFY(m_fx.model->loadingStatus().isEmpty());

    // A full load is still waiting when the version is created.
    apps.holdAnswers(true);
    m_fx.model->loadStatuses();
    // From here on waiting() is used as a list of held requests: index 0 is this older load, which
    // stays held until the end of the test.
    QTRY_COMPARE(apps.waiting().size(), 1);
    // Blanks and tabs around the typed number are removed, and the progress text is there as soon
    // as the call returns, before any answer.
    const QFuture<void> created = m_fx.model->createVersion(project, " 1.5\t", std::nullopt);
    QCOMPARE(m_fx.message(Field::VersionCreate), "Lege Version 1.5 an …");
    // Index 1 belongs to the creation. Releasing it alone lets the creation proceed while the
    // older load still hangs.
    QTRY_COMPARE(apps.waiting().size(), 2);
    apps.release(1);

    // Shown before App Store Connect lists it: no build yet, the live version kept.
    QTRY_COMPARE(m_fx.model->statuses().value(key).latestVersion.value_or(noneText), "1.5");
    // The status as first shown. Later answers are compared with it, and the cache must already
    // hold the same value.
    const ASCAppStatus shown = m_fx.model->statuses().value(key);
    QCOMPARE(shown.latestState.value_or(noneText), "PREPARE_FOR_SUBMISSION");
    QVERIFY(!shown.latestBuild);
    QCOMPARE(shown.liveVersion.value_or(noneText), "1.4");
    QCOMPARE(ProjectCache(*m_fx.defaults).loadStatuses().value(key), shown);
    QCOMPARE(m_fx.message(Field::VersionCreateSuccess), "Version 1.5 in App Store Connect angelegt.");
    // The progress stays while the status is loaded again.
    QTRY_COMPARE(apps.waiting().size(), 2);
    // The reload now waits at index 1. The future covers it too, so the creation counts as
    // running, with its progress shown, until that answer arrives.
    QVERIFY(!created.isFinished());
    QCOMPARE(m_fx.message(Field::VersionCreate), "Lege Version 1.5 an …");
    apps.release(1);
    QVERIFY(finishes(created));
    QCOMPARE(m_fx.message(Field::VersionCreate), noneText);
    QCOMPARE(m_fx.model->statuses().value(key), shown); // App Store Connect still says 1.4

    // The older load's answer is dropped.
    apps.release(0);
    // That load began before the version existed, and its result would put 1.4 back as the latest.
    // It has to end without writing what it found.
    QTRY_VERIFY(m_fx.model->loadingStatus().isEmpty());
    QCOMPARE(m_fx.model->statuses().value(key), shown);
    QCOMPARE(m_fx.message(Field::VersionCreateError), noneText);

    const QList<FakeAscRequest> requests = m_fx.rig->server->requests();
    const auto post = std::find_if(requests.cbegin(), requests.cend(),
                                   [](const FakeAscRequest &r) { return r.method == "POST"; });
    QVERIFY(post != requests.cend());
    QCOMPARE(QJsonDocument::fromJson(post->body)["data"]["attributes"]["versionString"].toString(),
             "1.5");
}

void StoreTextsTest::createVersionFailures_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("progress");
    // Blanks and a tab trim to nothing, so this row ends before any progress or request. The
    // refused version gets as far as the server and leaves a start and a clearing.
    QTest::newRow("blank") << " \t " << "Keine Versionsnummer angegeben." << QStringList();
    QTest::newRow("refused")
        << "1.3" << "App Store Connect antwortete mit HTTP 409: "
        << QStringList{"Lege Version 1.3 an …", noneText};
}

void StoreTextsTest::createVersionFailures()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QStringList, progress);
    AscStatusScenarios::versionConflict(*m_fx.rig->server);
    QVERIFY(m_fx.launch());

    QVERIFY(finishes(m_fx.model->createVersion(m_fx.project(), typed, std::nullopt)));
    const QString shown = m_fx.message(Field::VersionCreateError);
    QVERIFY2(shown.startsWith(error), qPrintable(shown));
    QCOMPARE(m_fx.shown.value(Field::VersionCreate), progress);
    QCOMPARE(m_fx.message(Field::VersionCreateSuccess), noneText);
    // A refused creation must not leave a status behind as a successful one does.
    QVERIFY(m_fx.model->statuses().isEmpty());
    QCOMPARE(m_fx.requestCount() > 0, !progress.isEmpty());
}

void StoreTextsTest::setLocalVersionRewritesEveryLiteral_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<std::optional<AppPlatform>>("platform");
    QTest::addColumn<QString>("oldVersion");
    QTest::addColumn<int>("occurrences");
    QTest::newRow("every configuration") << "icecubesapp.pbxproj" << std::optional<AppPlatform>()
                                         << "2.1.4" << 10;
    QTest::newRow("the platform's version")
        << "rectangle.pbxproj" << std::optional(AppPlatform::MacOS) << "0.99" << 2;
}

void StoreTextsTest::setLocalVersionRewritesEveryLiteral()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QString, fixture);
    QFETCH(std::optional<AppPlatform>, platform);
    QFETCH(QString, oldVersion);
    QFETCH(int, occurrences);
    const QString root = m_fx.dir->filePath("projekte");
    const QString path = writeProject(root, "App", fixture);
    const QByteArray before = fileContents(path);
    m_fx.defaults->setString(SettingsStore::projectsRootKey, root);
    QVERIFY(m_fx.launch());
    QVERIFY(finishes(m_fx.model->refresh()));
    QCOMPARE(m_fx.model->projects().size(), 1);
    const XcodeProject project = m_fx.model->projects().first();
    // Makes sure the scan read the very version whose literals are replaced below, since
    // setLocalVersion() works from the project passed in.
    QCOMPARE(project.marketingVersionFor(platform).value_or(noneText), oldVersion);

    QVERIFY(finishes(m_fx.model->setLocalVersion(project, platform, " 7.0.1\t")));
    QCOMPARE(m_fx.message(Field::VersionSetSuccess), "Lokale Version auf 7.0.1 gesetzt.");
    QCOMPARE(m_fx.message(Field::VersionSetError), noneText);
    // The whole file is compared byte for byte, so a changed line ending or another version
    // touched by accident would show. Only literals with the old version are swapped.
    QByteArray expected = before;
    expected.replace(QByteArray("MARKETING_VERSION = " + oldVersion.toUtf8() + ';'),
                     QByteArray("MARKETING_VERSION = 7.0.1;"));
    QCOMPARE(fileContents(path), expected);
    // Keeps the comparison above from passing on an unchanged file: replace() does nothing when
    // the old literal is absent.
    QCOMPARE(expected.count("MARKETING_VERSION = 7.0.1;"), occurrences);
    // The projects were scanned again.
    QCOMPARE(m_fx.model->projects().first().marketingVersionFor(platform).value_or(noneText), "7.0.1");
}

void StoreTextsTest::setLocalVersionRefuses_data()
{
    QTest::addColumn<QString>("fixture"); // empty: no project file
    QTest::addColumn<bool>("hasXcodeproj");
    QTest::addColumn<std::optional<QString>>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("success");
    // Gives each row the exact column type; Qt Test does not convert a literal into an optional.
    const auto version = [](const char *v) { return std::optional<QString>(v); };
    QTest::newRow("blank") << "icecubesapp.pbxproj" << true << version("2.1.4") << "  "
                           << "Keine Versionsnummer angegeben." << QString();
    // Written as typed, this would end the setting at the semicolon and add a second one to the
    // project file.
    QTest::newRow("not a version") << "icecubesapp.pbxproj" << true << version("2.1.4")
                                   << "2.2; SWIFT_VERSION = 1" << "Ungültige Versionsnummer."
                                   << QString();
    // Surrounding blanks and tabs are forgiven, as " 7.0.1\t" shows, but a line break is refused
    // even at the end.
    QTest::newRow("line break") << "icecubesapp.pbxproj" << true << version("2.1.4") << "2.2\n"
                                << "Ungültige Versionsnummer." << QString();
    QTest::newRow("no xcodeproj") << "icecubesapp.pbxproj" << false << version("2.1.4") << "2.2"
                                  << "Keine .xcodeproj gefunden." << QString();
    QTest::newRow("current version unknown")
        << "icecubesapp.pbxproj" << true << std::optional<QString>() << "2.2"
        << "Aktuelle lokale Version unbekannt — bitte in Xcode setzen." << QString();
    // Both sides are trimmed before they are compared, " 2.1.4" against "2.1.4 ", and an equal
    // version counts as success without writing.
    QTest::newRow("already set") << "icecubesapp.pbxproj" << true << version(" 2.1.4") << "2.1.4 "
                                 << QString() << "Lokale Version ist bereits 2.1.4.";
    // The project reports 6.1.9, but the file has no such literal to replace, so the message
    // points to where the value may come from.
    QTest::newRow("version from a build-settings file")
        << "netnewswire.pbxproj" << true << version("6.1.9") << "6.2"
        << "MARKETING_VERSION 6.1.9 steht nicht direkt in der project.pbxproj — kommt vermutlich "
           "aus einer .xcconfig oder Variable. Bitte dort setzen."
        << QString();
    QTest::newRow("no project file") << QString() << true << version("2.1.4") << "2.2"
                                     << "Konnte die project.pbxproj nicht schreiben: " << QString();
}

void StoreTextsTest::setLocalVersionRefuses()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QString, fixture);
    QFETCH(bool, hasXcodeproj);
    QFETCH(std::optional<QString>, current);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, success);
    const QString root = m_fx.dir->filePath("projekte");
    QString path = root + "/App/App.xcodeproj/project.pbxproj";
    if (fixture.isEmpty())
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    else
        path = writeProject(root, "App", fixture);
    const QByteArray before = fileContents(path);
    // Built by hand rather than scanned, so that the current version can be missing or padded
    // whatever the file says.
    XcodeProject project;
    project.id = root + "/App";
    project.name = "App";
    project.url = project.id;
    project.marketingVersion = current;
    if (hasXcodeproj)
        project.xcodeprojPath = QFileInfo(path).path();
    m_fx.defaults->setString(SettingsStore::projectsRootKey, root);
    QVERIFY(m_fx.launch());
    // The planted text has to disappear even when the request is refused, or an old success would
    // stand beside the new error.
    m_fx.model->messages().set(Field::VersionSetSuccess, "vorher");

    QVERIFY(finishes(m_fx.model->setLocalVersion(project, std::nullopt, typed)));
    const QString shownError = m_fx.message(Field::VersionSetError);
    QVERIFY2(shownError.startsWith(error.isEmpty() ? noneText : error), qPrintable(shownError));
    QCOMPARE(m_fx.message(Field::VersionSetSuccess), success.isEmpty() ? noneText : success);
    QCOMPARE(fileContents(path), before);
    QVERIFY(m_fx.model->projects().isEmpty()); // no rescan
}

QTEST_MAIN(StoreTextsTest)
#include "tst_storetexts.moc"
