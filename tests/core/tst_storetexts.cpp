/*
 * Checks how App Store texts are read from, written to and added to a folder tree with one small
 * text file per field. Most tests build a project in a temporary folder, load values through
 * MetadataStore, edit a copy and hand both the copy and the loaded original to a save, which takes
 * the difference between them as the user's edit. The expected results are mostly checked on raw
 * bytes, modification times and folder listings, so an unwanted rewrite or a stray folder shows up
 * even where the loaded values would look the same. LocaleScaffold is tested on top of this, with
 * attention to what stays on disk after a failure.
 */
#include "core/AppMetadata.h"
#include "core/LocaleScaffold.h"
#include "core/MetadataStore.h"
#include "core/support/Files.h"
#include "core/support/Text.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tsn;
using tsn::test::entriesBelow;
using tsn::test::filesBelow;

namespace {

// Holds the same keys in the same order as AppMetadata::localizedFields(). The scaffold tests
// compare returned file lists against this order, so a new field has to go into both places at the
// same position.
const QStringList localizedKeys{"name",        "subtitle",      "promotional_text",
                                "description", "keywords",      "release_notes",
                                "marketing_url", "support_url", "privacy_url"};

// Returns the folder that plays the part of the fastlane folder, not the tree itself. For
// "kraftstoff" this is <fixtures>/metadata/kraftstoff, and a store opened on it with "metadata"
// reads <fixtures>/metadata/kraftstoff/metadata.
QString metadataTree(const QString &name)
{
    return test::sharedFixtures() + QStringLiteral("/metadata/") + name;
}

// Replaces what is in the file, since opening with WriteOnly truncates. The file is closed when
// the function returns, so a store can read the bytes right after the call. A failing QVERIFY
// leaves just this helper: the failure is recorded, but the calling test runs on.
void writeTreeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives a marker text when the file can't be opened, so that a missing file and an empty one
// compare differently. A check against an empty QByteArray therefore also proves that the file
// exists.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Copies a shared fixture tree into `target`, every file dated in 2001 so that any
// rewrite shows in its modification time.
void copyTree(const QString &source, const QString &target)
{
    const QDateTime old(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);
    for (const QString &relative : filesBelow(source)) {
        const QString to = target + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(to).path());
        // QFile::copy does not overwrite, so the target must not hold a file of the same relative
        // path yet.
        QVERIFY(QFile::copy(source + QLatin1Char('/') + relative, to));
        QFile file(to);
        // ReadWrite opens without truncating, which keeps the copied content. setFileTime needs an
        // open file, hence the second opening after the copy.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
}

// Relative path → content and modification time of every file below `root`.
QMap<QString, std::pair<QByteArray, QDateTime>> snapshot(const QString &root)
{
    // A sorted map of plain values, so two snapshots can be compared with one QCOMPARE and single
    // paths can be taken out first. Folders are not recorded; tests that care about empty folders
    // list them separately.
    QMap<QString, std::pair<QByteArray, QDateTime>> files;
    for (const QString &relative : filesBelow(root)) {
        const QString path = root + QLatin1Char('/') + relative;
        files.insert(relative, {bytesOf(path), QFileInfo(path).lastModified()});
    }
    return files;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the rows
// for the slot of the same name. The tests that write use a temporary folder of their own, so none
// depends on what another left behind.
class StoreTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldTables();
    void userPerceivedLength_data();
    void userPerceivedLength();

    void localesAreTheLocaleFolders();
    void missingFolderLoadsEmptyAndSaveCreatesIt();
    void loadTrimsLineBreaksOnly_data();
    void loadTrimsLineBreaksOnly();
    void saveWritesOnlyChangedFields();
    void saveAppliesTheEditToTheFileAsItIsNow_data();
    void saveAppliesTheEditToTheFileAsItIsNow();
    void saveIntoAGoneProjectCreatesNothing();
    void demoPasswordIsWrittenOwnerOnly();
    void unsafeLocaleIsRefusedBeforeAnyFileIsTouched_data();
    void unsafeLocaleIsRefusedBeforeAnyFileIsTouched();
    void failedWritePassesTheFileSystemErrorOn();
    void writesStayInsideTheFastlaneFolder();
    void unreadableFieldIsMovedAsideBeforeItIsReplaced_data();
    void unreadableFieldIsMovedAsideBeforeItIsReplaced();
    void scaffoldFillsOnlyMissingFiles();

    void realTreesLoadEveryLocale();
    void realTreesSaveOnlyWhatChanged_data();
    void realTreesSaveOnlyWhatChanged();

    void addLocaleChoosesTheTrees_data();
    void addLocaleChoosesTheTrees();
    void addLocaleFromRealTree();
    void addLocaleFailurePassesTheErrorOn();
    void addLocaleFailureLeavesNothingHalfMade();
    void foldersThatAreNoLanguageAreNeverWritten();
};

void StoreTextsTest::fieldTables()
{
    // Packs key, limit and the multi-line flag of each field into one string, so a single
    // comparison pins all three and the order too. A multi-line field with the key description and
    // a limit of 4000 becomes "description:4000+".
    auto keys = [](const QList<MetadataField> &fields) {
        QStringList list;
        for (const MetadataField &f : fields)
            list.append(f.key + QLatin1Char(':') + QString::number(f.maxLength) + (f.multiline ? "+" : ""));
        return list.join(QLatin1Char(' '));
    };
    // The order is part of the contract: save writes the fields in this sequence and scaffold
    // reports its new files in it, and other tests here rely on both.
    QCOMPARE(keys(AppMetadata::localizedFields()),
             QStringLiteral("name:30 subtitle:30 promotional_text:170+ description:4000+ keywords:100 "
                            "release_notes:4000+ marketing_url:255 support_url:255 privacy_url:255"));
    QCOMPARE(keys(AppMetadata::appFields()), QStringLiteral("copyright:0"));
    QCOMPARE(keys(AppMetadata::reviewFields()),
             QStringLiteral("first_name:0 last_name:0 email_address:0 phone_number:0 demo_user:0 "
                            "demo_password:0 notes:4000+"));
    // Index 4 counts from zero and is the keywords field in the list above. Inserting a field
    // before it shifts this check.
    QCOMPARE(AppMetadata::localizedFields().at(4).label, QStringLiteral("Keywords (mit Komma getrennt)"));
    QCOMPARE(AppMetadata::reviewFields().last().label, QStringLiteral("Notizen für die Review"));
    QCOMPARE(AppMetadata::localizedFields().first().id(), QStringLiteral("name"));
}

// Lengths are counted in characters as a reader sees them, not in UTF-16 units. The limits in the
// field tables would otherwise hit texts with emoji or combining marks too early.
void StoreTextsTest::userPerceivedLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("Kraftstoff") << 10;
    QTest::newRow("composed umlaut") << QStringLiteral("Bäume") << 5;
    // The same word as in the row above with the umlaut as a letter plus a combining mark: six
    // code points, still five characters.
    QTest::newRow("decomposed umlaut") << QStringLiteral("Ba\u0308ume") << 5;
    // Three emoji of two UTF-16 units each and two zero-width joiners make eight units, which
    // count as one character.
    QTest::newRow("family emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << 1;
    // The two regional indicators form one flag; with the blank and the two letters that makes 4.
    QTest::newRow("flag and text") << QStringLiteral("\U0001F1E9\U0001F1EA DE") << 4;
    QTest::newRow("crlf is one") << QStringLiteral("a\r\nb") << 3;
    // The first emoji must not swallow the flag that follows it: one for the emoji and one for the
    // indicator pair.
    QTest::newRow("flag right after an emoji") << QStringLiteral("\U0001F466\U0001F1E9\U0001F1EA") << 2;
    // Four regional indicators in a row pair off from the left, so this is two flags, not one
    // cluster and not four.
    QTest::newRow("two flags in a row") << QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7") << 2;
    QTest::newRow("family of three") << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467") << 1;
    // The modifier belongs to the thumb before it: one character, then the blank, "o" and "k".
    QTest::newRow("skin-tone modifier") << QStringLiteral("\U0001F44D\U0001F3FD ok") << 4;
    QTest::newRow("combining accent") << QStringLiteral("Cafe\u0301") << 4;
    QTest::newRow("emoji presentation selector") << QStringLiteral("\u2764\uFE0F!") << 2;
}

void StoreTextsTest::userPerceivedLength()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    // The namespace is needed because the test slot has the same name as the function and hides it
    // inside the class.
    QCOMPARE(tsn::userPerceivedLength(text), length);
}

void StoreTextsTest::localesAreTheLocaleFolders()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("fastlane/metadata");
    // fastlane's own folders beside the languages are none, whatever their letter case;
    // codes outside the App Store's list are languages.
    for (const char *folder : {"en-US", "de-DE", "de", "review_information", "trade_representative_contact_information",
                               "default", "android", "iOS", "macOS", ".git"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
    writeTreeFile(root + "/.DS_Store", "x");
    writeTreeFile(root + "/copyright.txt", "2024 Me\n");
    // Of the ten folders made above three remain, in sorted order. The two plain files beside them
    // do not count, as a locale has to be a folder.
    QCOMPARE(MetadataStore(dir.filePath("fastlane"), "metadata").locales(), (QStringList{"de", "de-DE", "en-US"}));
}

void StoreTextsTest::missingFolderLoadsEmptyAndSaveCreatesIt()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("fastlane"))); // the anchor of the writes
    // The second argument names the tree inside the fastlane folder. An iOS-specific tree differs
    // from the usual one in this name alone.
    const MetadataStore store(dir.filePath("fastlane"), "metadata_ios");
    QCOMPARE(store.metadataDirectory(), dir.filePath("fastlane/metadata_ios"));
    QVERIFY(store.locales().isEmpty());
    // Reading a locale or tree that is not there is no error; it gives no values at all.
    QVERIFY(store.load("de-DE").isEmpty());
    QVERIFY(store.loadApp().isEmpty());
    QVERIFY(store.loadReview().isEmpty());

    // Nothing changed: nothing appears, not even an empty language folder that would
    // count as a language.
    store.save("de-DE", {}, {});
    // With values and original both empty there is no difference to write. The listing below
    // includes folders, so it would also show a review or language folder made too early.
    store.saveReview({}, {});
    QCOMPARE(entriesBelow(dir.path()), QStringList{"fastlane/"});
    // The original is empty, so the name counts as a change. This first real write creates both
    // the missing tree and the locale folder, after which the locale is listed.
    store.save("de-DE", {{"name", "Tessarin"}}, {});
    QCOMPARE(filesBelow(dir.path()), QStringList{"fastlane/metadata_ios/de-DE/name.txt"});
    QCOMPARE(store.locales(), QStringList{"de-DE"});
}

// An empty optional means that the field must be absent from the loaded values, while an optional
// holding "" means that it is present with an empty text. The two are different results.
void StoreTextsTest::loadTrimsLineBreaksOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QString>>("value");
    QTest::newRow("two line feeds") << QByteArray("Name\n\n") << std::optional<QString>("Name");
    QTest::newRow("spaces survive") << QByteArray("  Name \t\n") << std::optional<QString>("  Name \t");
    // Line breaks go at both ends, but the one between A and B stays as CRLF and is not turned
    // into a plain line feed.
    QTest::newRow("crlf both ends") << QByteArray("\r\nA\r\nB\r\n") << std::optional<QString>("A\r\nB");
    // These are the UTF-8 bytes of U+2028 and U+2029, which are trimmed like line breaks. The
    // literal is split before the A because A is a hex digit and would otherwise be taken into the
    // escape.
    QTest::newRow("unicode separators") << QByteArray("\xe2\x80\xa8" "A\xe2\x80\xa9") << std::optional<QString>("A");
    QTest::newRow("empty file") << QByteArray() << std::optional<QString>("");
    QTest::newRow("lone line feed") << QByteArray("\n") << std::optional<QString>("");
    QTest::newRow("umlauts") << QByteArray("Grüße\n") << std::optional<QString>("Grüße");
    // The bytes are Latin-1 and no valid UTF-8, so the field is left out instead of being loaded
    // with replacement characters. The split before the "e" again keeps it out of the hex escape.
    QTest::newRow("not utf-8") << QByteArray("Gr\xfc\xdf" "e\n") << std::optional<QString>();
}

void StoreTextsTest::loadTrimsLineBreaksOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QString>, value);
    QTemporaryDir dir;
    writeTreeFile(dir.filePath("metadata/de-DE/subtitle.txt"), bytes);
    // A text file whose name is no known field key. The size check at the end fails if it gets
    // into the loaded values.
    writeTreeFile(dir.filePath("metadata/de-DE/ignored.txt"), "x");
    const MetadataValues loaded = MetadataStore(dir.path(), "metadata").load("de-DE");
    QCOMPARE(loaded.contains("subtitle"), value.has_value());
    if (value)
        QCOMPARE(loaded.value("subtitle"), *value);
    QCOMPARE(loaded.size(), value ? 1 : 0); // no other field has a file
}

// Passes one save a mix of new, emptied, unchanged and foreign entries and then checks the raw
// bytes of each file, so that a write without need can be told from no write.
void StoreTextsTest::saveWritesOnlyChangedFields()
{
    QTemporaryDir dir;
    const MetadataStore store(dir.path(), "metadata");
    const QString folder = dir.filePath("metadata/en-US/");
    writeTreeFile(folder + "subtitle.txt", "Old subtitle\n\n");
    writeTreeFile(folder + "keywords.txt", "a,b\n");
    // Has no final line feed on purpose. A save adds one, so these exact bytes afterwards prove
    // that the file was not rewritten.
    writeTreeFile(folder + "promotional_text.txt", "unrelated to the edit");
    const MetadataValues original = store.load("en-US");

    MetadataValues values = original;
    values.insert("name", "Tessarin");                 // new file
    // A key that is in the original but missing from the values counts as cleared. The file is
    // kept and holds a lone line feed afterwards; it is not deleted.
    values.remove("keywords");                         // emptied
    values.insert("description", QString());           // empty and had no file: not written
    values.insert("copyright", "2024 Nobody");         // not a localized field
    values.insert("subtitle", QString(40, QChar('x'))); // over the limit: written as is
    values.insert("promotional_text", original.value("promotional_text"));
    store.save("en-US", values, original);

    QCOMPARE(bytesOf(folder + "name.txt"), QByteArray("Tessarin\n"));
    QCOMPARE(bytesOf(folder + "keywords.txt"), QByteArray("\n"));
    // The old file ended in two line feeds, the new one ends in one: a save writes the text plus a
    // single line feed whatever stood there before.
    QCOMPARE(bytesOf(folder + "subtitle.txt"), QByteArray(40, 'x') + '\n');
    QCOMPARE(bytesOf(folder + "promotional_text.txt"), QByteArray("unrelated to the edit"));
    QCOMPARE(filesBelow(dir.path()),
             (QStringList{"metadata/en-US/keywords.txt", "metadata/en-US/name.txt",
                          "metadata/en-US/promotional_text.txt", "metadata/en-US/subtitle.txt"}));

    // The app-wide and review saves use their own folders.
    store.saveApp({{"copyright", "2024 Tessarin"}}, {});
    store.saveReview({{"notes", "Line 1\nLine 2"}}, {});
    QCOMPARE(bytesOf(dir.filePath("metadata/copyright.txt")), QByteArray("2024 Tessarin\n"));
    QCOMPARE(bytesOf(dir.filePath("metadata/review_information/notes.txt")), QByteArray("Line 1\nLine 2\n"));
    // The final line feed added by the save is trimmed again on loading and the inner one stays,
    // so a text comes back as it was given.
    QCOMPARE(store.loadReview(), (MetadataValues{{"notes", "Line 1\nLine 2"}}));
}

void StoreTextsTest::saveAppliesTheEditToTheFileAsItIsNow_data()
{
    // The file when the caller read it ("<none>": no file), the caller's text, the file when
    // the save comes (the tool or an editor may have changed it; written as it stands),
    // whether the user chose their text there, and the file afterwards.
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("conflict");
    QTest::newRow("edit, file unchanged") << "Alt" << "Meins" << "Alt" << false << QByteArray("Meins\n") << false;
    QTest::newRow("edit, file changed outside") << "Alt" << "Meins" << "Außen" << false
                                                << QByteArray("Außen") << true;
    // The conflict column stays true although the user's text is written: it holds what
    // conflicts() reports, and that call knows nothing of the user's choice.
    QTest::newRow("edit, file changed outside, mine chosen") << "Alt" << "Meins" << "Außen" << true
                                                             << QByteArray("Meins\n") << true;
    // Both sides arrived at the same text, so this is no conflict. The missing line feed in the
    // expected bytes shows that the file was not written again.
    QTest::newRow("edit, the same text written outside") << "Alt" << "Meins" << "Meins" << false
                                                         << QByteArray("Meins") << false;
    QTest::newRow("no edit, file changed outside") << "Alt" << "Alt" << "Außen" << false << QByteArray("Außen")
                                                   << false;
    // A deletion counts as an outside change like any other. Without the user's choice the file is
    // not brought back.
    QTest::newRow("edit, file deleted outside") << "Alt" << "Meins" << "<none>" << false
                                                << QByteArray("<missing>") << true;
    QTest::newRow("edit, file made outside") << "<none>" << "Meins" << "Außen" << false << QByteArray("Außen")
                                             << true;
    QTest::newRow("cleared, file unchanged") << "Alt" << "" << "Alt" << false << QByteArray("\n") << false;
    // The comparison uses the loaded texts, from which line breaks at the ends are trimmed.
    // "Alt\n\n" is therefore still "Alt" and does not block the edit.
    QTest::newRow("edit, file only gained a line break") << "Alt" << "Meins" << "Alt\n\n" << false
                                                         << QByteArray("Meins\n") << false;
}

// The user's edit goes to the file as it is now: a field changed outside since it was read
// keeps the outside text unless the user chose theirs, and what the user did not touch is
// never written.
void StoreTextsTest::saveAppliesTheEditToTheFileAsItIsNow()
{
    QFETCH(QString, read);
    QFETCH(QString, mine);
    QFETCH(QString, now);
    QFETCH(bool, overwrite);
    QFETCH(QByteArray, after);
    QFETCH(bool, conflict);
    QTemporaryDir dir;
    const MetadataStore store(dir.path(), "metadata");
    const QString subtitle = dir.filePath("metadata/de-DE/subtitle.txt");
    const QString keywords = dir.filePath("metadata/de-DE/keywords.txt");
    const QString copyright = dir.filePath("metadata/copyright.txt");
    const auto put = [](const QString &path, const QString &text) {
        if (text == "<none>")
            QFile::remove(path);
        else
            writeTreeFile(path, text.toUtf8());
    };
    put(subtitle, read);
    put(copyright, read);
    writeTreeFile(keywords, "a,b\n");
    // Both originals have to be loaded before the files change below. They are the common base
    // against which the user's edit and the outside change are told apart.
    const MetadataValues original = store.load("de-DE");
    const MetadataValues appOriginal = store.loadApp();
    MetadataValues values = original;
    values.insert("subtitle", mine);
    MetadataValues appValues = appOriginal;
    appValues.insert("copyright", mine);

    put(subtitle, now);
    put(copyright, now);
    writeTreeFile(keywords, "x,y\n"); // an outside change where the user changed nothing
    // Compares against a fresh load, not the earlier one. Keywords changed outside as well but
    // must not be listed, since the user's value still equals the original.
    QCOMPARE(MetadataStore::conflicts(AppMetadata::localizedFields(), values, original, store.load("de-DE")),
             conflict ? QStringList{"subtitle"} : QStringList());

    QStringList kept;
    const QSet<QString> chosen = overwrite ? QSet<QString>{"subtitle", "copyright"} : QSet<QString>();
    store.save("de-DE", values, original, chosen, &kept);
    store.saveApp(appValues, appOriginal, chosen, &kept);
    QCOMPARE(bytesOf(subtitle), after);
    QCOMPARE(bytesOf(copyright), after);
    QCOMPARE(bytesOf(keywords), QByteArray("x,y\n"));
    QCOMPARE(kept, conflict && !overwrite ? QStringList({"subtitle", "copyright"}) : QStringList());
}

// A project folder renamed or unmounted after its texts were read: the save names it and
// makes no new tree under the old name.
void StoreTextsTest::saveIntoAGoneProjectCreatesNothing()
{
    QTemporaryDir dir;
    const QString fastlane = dir.filePath("App/fastlane");
    writeTreeFile(fastlane + "/metadata/de-DE/name.txt", "Alt\n");
    const MetadataStore store(fastlane, "metadata");
    const MetadataValues original = store.load("de-DE");
    // The store still holds the old path, as it would when the user renames the project in the
    // file manager while the texts are open.
    QVERIFY(QDir().rename(dir.filePath("App"), dir.filePath("App umbenannt")));
    try {
        store.save("de-DE", {{"name", "Neu"}, {"subtitle", "Neu"}}, original);
        QFAIL("save should have thrown");
    } catch (const StoreTextError &error) {
        // The expected message is built with the path the store was opened on, so the user sees
        // which folder is missing. The start of the wording is pinned separately.
        QCOMPARE(error.message(), MetadataStore::anchorGoneMessage(fastlane));
        QVERIFY(error.message().startsWith("Der Projektordner ist nicht mehr da (umbenannt, gelöscht oder nicht "
                                           "eingehängt)"));
    }
    QVERIFY_THROWS_EXCEPTION(StoreTextError, store.saveReview({{"notes", "x"}}, {}));
    QVERIFY_THROWS_EXCEPTION(StoreTextError, store.scaffold("fr-FR", std::nullopt));
    // Lists the parent folder itself: if any of the three refused calls had created its path
    // first, a new "App" would stand beside the renamed folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"App umbenannt"});

    // A project that never had a fastlane folder gets one, anchored at the project folder.
    QVERIFY(QDir().mkpath(dir.filePath("Neu")));
    const QString fresh = dir.filePath("Neu/fastlane");
    // The anchor is the folder that has to exist before anything is created. Here the fastlane
    // folder doesn't exist yet, so the anchor is passed explicitly, and the save may create
    // fastlane, the tree and the locale folder below it.
    MetadataStore(fresh, "metadata", fastlaneWriteAnchor(fresh)).save("de-DE", {{"name", "Neu"}}, {});
    QCOMPARE(bytesOf(fresh + "/metadata/de-DE/name.txt"), QByteArray("Neu\n"));
}

void StoreTextsTest::demoPasswordIsWrittenOwnerOnly()
{
    QTemporaryDir dir;
    const MetadataStore store(dir.path(), "metadata");
    const QString path = dir.filePath("metadata/review_information/demo_password.txt");
    writeTreeFile(path, "old\n");
    // The file exists before the save and is readable by group and others. This checks that
    // replacing it tightens the permissions, not just that a new file starts out strict.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    // The original has to match the text now in the password file. Otherwise the save would see an
    // outside change, keep the old text and the test would fail for the wrong reason.
    store.saveReview({{"demo_user", "review@example.com"}, {"demo_password", "s3cret"}},
                     {{"demo_password", "old"}});
    QCOMPARE(bytesOf(path), QByteArray("s3cret\n"));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther;
    // The mask joins the read and write bits of group and others, and the result must be zero. A
    // single bit left over fails the check.
    QVERIFY(!(QFile::permissions(path) & others));
    QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
    // Other review fields keep the usual permissions.
    QVERIFY(QFile::permissions(dir.filePath("metadata/review_information/demo_user.txt")) & QFileDevice::ReadOther);
}

void StoreTextsTest::unsafeLocaleIsRefusedBeforeAnyFileIsTouched_data()
{
    QTest::addColumn<QString>("locale");
    // Seen from the metadata folder, "../x" leads to fastlane/x, where the test puts a name.txt. A
    // save that followed it would overwrite that file.
    QTest::newRow("parent") << "../x";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("nested") << "a/b";
    QTest::newRow("dot") << ".";
    QTest::newRow("empty") << "";
    QTest::newRow("absolute") << "/tmp/x";
    QTest::newRow("trailing blank") << "de-DE ";
    QTest::newRow("line feed") << "de-DE\nx";
    QTest::newRow("control character") << "de\x01";
}

void StoreTextsTest::unsafeLocaleIsRefusedBeforeAnyFileIsTouched()
{
    QFETCH(QString, locale);
    QTemporaryDir dir;
    const QString fastlane = dir.filePath("fastlane");
    writeTreeFile(dir.filePath("fastlane/x/name.txt"), "outside the tree\n");
    writeTreeFile(dir.filePath("fastlane/metadata/de-DE/name.txt"), "Name\n");
    const auto before = snapshot(dir.path());
    const MetadataStore store(fastlane, "metadata");

    // Loading with such a code gives no values and does not throw, while the calls below that
    // would write throw.
    QVERIFY(store.load(locale).isEmpty());
    QVERIFY_THROWS_EXCEPTION(StoreTextError, store.save(locale, {{"name", "x"}}, {}));
    QVERIFY_THROWS_EXCEPTION(StoreTextError, store.scaffold(locale, std::nullopt));
    // The source locale is checked like the target. "it" is a valid target, but it must not be
    // created before the source has been refused.
    QVERIFY_THROWS_EXCEPTION(StoreTextError, store.scaffold("it", locale));
    QVERIFY_THROWS_EXCEPTION(StoreTextError, LocaleScaffold::add(locale, std::nullopt, fastlane));
    QVERIFY_THROWS_EXCEPTION(StoreTextError, LocaleScaffold::add("it", locale, fastlane));
    QCOMPARE(snapshot(dir.path()), before);
    // The snapshot covers files only, so these two listings are needed to notice an empty folder
    // left by a refused call.
    QCOMPARE(QDir(fastlane).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"metadata", "x"}));
    QCOMPARE(QDir(fastlane + "/metadata").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"de-DE"});
    try {
        store.save(locale, {}, {});
    } catch (const StoreTextError &error) {
        QVERIFY(error.message().startsWith(QStringLiteral("Ungültiger Sprachcode „") + locale + "“"));
    }
}

void StoreTextsTest::failedWritePassesTheFileSystemErrorOn()
{
    QTemporaryDir dir;
    const MetadataStore store(dir.path(), "metadata");
    // A folder where the subtitle's file belongs makes its write fail.
    QDir().mkpath(dir.filePath("metadata/de-DE/subtitle.txt"));
    // The map sorts its keys and would give description first, but the save follows the field
    // table: name, subtitle, description. The checks below depend on this, with the name written
    // before the failure and the description never reached.
    const MetadataValues values{{"name", "N"}, {"subtitle", "S"}, {"description", "D"}};
    try {
        store.save("de-DE", values, {});
        QFAIL("save should have thrown");
    } catch (const StoreTextError &error) {
        QVERIFY2(error.message().contains(dir.filePath("metadata/de-DE/subtitle.txt")), qPrintable(error.message()));
    }
    QCOMPARE(bytesOf(dir.filePath("metadata/de-DE/name.txt")), QByteArray("N\n")); // written before
    QVERIFY(!QFileInfo::exists(dir.filePath("metadata/de-DE/description.txt")));  // after: not tried

    // A file where the metadata folder belongs makes the folder creation fail.
    writeTreeFile(dir.filePath("blocked/metadata"), "a file");
    // The fastlane folder exists here, so the anchor is fine; what fails is the tree folder, whose
    // place is taken by a file. The message then speaks of the folder and not of a field file.
    const MetadataStore blocked(dir.filePath("blocked"), "metadata");
    try {
        blocked.saveApp({{"copyright", "2024"}}, {});
        QFAIL("saveApp should have thrown");
    } catch (const StoreTextError &error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("Der Ordner „") + dir.filePath("blocked/metadata")),
                 qPrintable(error.message()));
    }
    QVERIFY_THROWS_EXCEPTION(StoreTextError, blocked.scaffold("it", std::nullopt));
    QCOMPARE(bytesOf(dir.filePath("blocked/metadata")), QByteArray("a file"));
}

// A field file or locale folder linked from outside the fastlane folder is read, never
// written through.
void StoreTextsTest::writesStayInsideTheFastlaneFolder()
{
    QTemporaryDir dir;
    const QString fastlane = dir.filePath("fastlane");
    writeTreeFile(dir.filePath("outside/name.txt"), "Fremd\n");
    QVERIFY(QDir().mkpath(fastlane + "/metadata/de-DE"));
    // Two kinds of link are set up: one field file in a real locale folder, and below it a whole
    // locale folder that lies elsewhere.
    QVERIFY(QFile::link(dir.filePath("outside/name.txt"), fastlane + "/metadata/de-DE/name.txt"));
    QVERIFY(QFile::link(dir.filePath("outside"), fastlane + "/metadata/fr-FR"));
    const MetadataStore store(fastlane, "metadata");
    QCOMPARE(store.load("de-DE").value("name"), QStringLiteral("Fremd"));
    try {
        // The original is loaded through the link, so this is a plain edit without a conflict. It
        // is the link that stops the save, not an outside change.
        store.save("de-DE", {{"name", "Neu"}}, store.load("de-DE"));
        QFAIL("save should have thrown");
    } catch (const StoreTextError &error) {
        // A single arg() replaces both places of %1 in the text, so the fastlane path appears as
        // part of the file path and as the border that must not be crossed.
        QCOMPARE(error.message(), QStringLiteral("Die Datei „%1/metadata/de-DE/name.txt“ konnte nicht gesichert "
                                                 "werden: führt über eine Verknüpfung aus „%1“ hinaus")
                                      .arg(fastlane));
    }
    // The linked folder has no subtitle.txt, so writing through the link would add a file there.
    // The listing below would show it, as it would the eight files a scaffold would add beside
    // name.txt.
    QVERIFY_THROWS_EXCEPTION(StoreTextError, store.save("fr-FR", {{"subtitle", "Neu"}}, {}));
    QVERIFY_THROWS_EXCEPTION(StoreTextError, store.scaffold("fr-FR", std::nullopt));
    QCOMPARE(QDir(dir.filePath("outside")).entryList(QDir::Files), QStringList{"name.txt"});
    QCOMPARE(bytesOf(dir.filePath("outside/name.txt")), QByteArray("Fremd\n"));
}

// The kind selects how the test prepares the file, and the reason is the exact text the load must
// give for it.
void StoreTextsTest::unreadableFieldIsMovedAsideBeforeItIsReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not UTF-8") << "latin1" << "kein UTF-8-Text";
    QTest::newRow("over the read cap") << "large" << "zu groß, mehr als 1 MiB";
    // Opening a FIFO for reading blocks until there is a writer, so the kind of file has to be
    // checked before any attempt to read it.
    QTest::newRow("FIFO") << "fifo" << "keine normale Datei";
    // The device gives bytes without end. It has to be recognised through the link, as a read up
    // to the end of the file would not finish.
    QTest::newRow("link to /dev/zero") << "zero" << "keine normale Datei";
}

// A field file that is there but could not be read is never read as an empty field and
// overwritten: the load names it with the reason, a save that leaves it alone leaves it, and
// a save of a new text moves it aside first and says so in the one wording.
void StoreTextsTest::unreadableFieldIsMovedAsideBeforeItIsReplaced()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("metadata/de-DE/name.txt");
    QVERIFY(QDir().mkpath(dir.filePath("metadata/de-DE")));
    // One byte over the cap, 1048577 bytes, so the limit is tested right at its edge.
    const QByteArray large = QByteArray(1024 * 1024 + 1, 'x');
    if (kind == "latin1")
        writeTreeFile(path, "Caf\xe9\n");
    else if (kind == "large")
        writeTreeFile(path, large);
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else
        QVERIFY(QFile::link("/dev/zero", path));
    const MetadataStore store(dir.path(), "metadata");
    UnreadableFields unreadable;
    // The field is left out of the values and named in the second list instead. A caller can so
    // tell an unreadable file from a missing one, which would be in neither.
    QVERIFY(!store.load("de-DE", &unreadable).contains("name"));
    QCOMPARE(unreadable, (UnreadableFields{{"name", reason}}));

    // The returned list holds a notice for what was moved aside. It is empty here although
    // name.txt is unreadable, because this save has no text for it.
    QVERIFY(store.save("de-DE", {{"subtitle", "S"}}, {}).isEmpty()); // the others are left alone
    const QStringList notes = store.save("de-DE", {{"name", "Café"}}, {});
    // The System filter is needed to see a FIFO or a link to a device; Files alone covers regular
    // files. The suffix after the hyphen is not fixed, hence the wildcard.
    const QStringList aside = QDir(dir.filePath("metadata/de-DE")).entryList({"name.txt.unreadable-*"}, QDir::System | QDir::Files | QDir::Hidden);
    // Must hold before first() is used on the list below. It also shows that the two saves
    // together moved the file once.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(notes, QStringList{setAsideNotice(path, reason, dir.filePath("metadata/de-DE/" + aside.first()))});
    QVERIFY(notes.first().contains(aside.first()) && notes.first().contains(reason));
    QCOMPARE(bytesOf(path), QByteArray("Café\n"));
    const QString moved = dir.filePath("metadata/de-DE/" + aside.first());
    if (kind == "latin1")
        QCOMPARE(bytesOf(moved), QByteArray("Caf\xe9\n"));
    else if (kind == "large")
        QCOMPARE(bytesOf(moved), large);
    else if (kind == "zero")
        QCOMPARE(QFileInfo(moved).symLinkTarget(), QStringLiteral("/dev/zero"));
    else
        QVERIFY(!QFileInfo(moved).isFile() && QFileInfo::exists(moved));
}

void StoreTextsTest::scaffoldFillsOnlyMissingFiles()
{
    QTemporaryDir dir;
    const MetadataStore store(dir.path(), "metadata");
    writeTreeFile(dir.filePath("metadata/en-US/name.txt"), "English name\n");
    // Has line breaks at both ends to show that the scaffold copies the loaded text and not the
    // file: the copy is trimmed and, unlike a save, gets no line feed at its end.
    writeTreeFile(dir.filePath("metadata/en-US/description.txt"), "\nLine 1\nLine 2\n\n");
    writeTreeFile(dir.filePath("metadata/it/name.txt"), "Nome\n");

    const QStringList created = store.scaffold("it", QStringLiteral("en-US"));
    // Nine fields less the name.txt that was there before. The result names just the files this
    // call made, and the first is therefore the subtitle.
    QCOMPARE(created.size(), 8);
    QCOMPARE(created.first(), QStringLiteral("subtitle.txt"));
    QVERIFY(!created.contains("name.txt"));
    QCOMPARE(bytesOf(dir.filePath("metadata/it/name.txt")), QByteArray("Nome\n"));
    QCOMPARE(bytesOf(dir.filePath("metadata/it/description.txt")), QByteArray("Line 1\nLine 2"));
    // The source has no subtitle, so the file is created empty. With a missing file bytesOf would
    // return its marker and the comparison would fail.
    QCOMPARE(bytesOf(dir.filePath("metadata/it/subtitle.txt")), QByteArray());

    // Without a source: nine empty files, no line feed. A missing source is no error.
    QStringList all;
    for (const QString &key : localizedKeys)
        all.append(key + ".txt");
    QCOMPARE(store.scaffold("ja", std::nullopt), all);
    QCOMPARE(store.scaffold("ko", QStringLiteral("fr-FR")), all);
    for (const QString &file : all)
        QCOMPARE(QFileInfo(dir.filePath("metadata/ja/" + file)).size(), 0);
    // A second run finds nothing to do. Empty files count as present, so they are not reported as
    // created again.
    QCOMPARE(store.scaffold("ja", std::nullopt), QStringList());
}

void StoreTextsTest::realTreesLoadEveryLocale()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const MetadataStore assistant(metadataTree("home-assistant-ios"), "metadata");
    QCOMPARE(assistant.locales(),
             (QStringList{"de-DE", "en-US", "es-ES", "es-MX", "fi", "fr-FR", "it", "nl-NL", "no", "ru", "sv",
                          "zh-Hans", "zh-Hant"}));
    for (const QString &locale : assistant.locales()) {
        const MetadataValues values = assistant.load(locale);
        // Every locale has all nine files; apple_tv_privacy_policy.txt is no field of ours.
        QStringList sortedKeys = localizedKeys;
        sortedKeys.sort();
        // The values are a sorted map, so the key list is compared with a sorted copy.
        // localizedKeys itself keeps the order of the field table.
        QCOMPARE(values.keys(), sortedKeys);
        for (const QString &text : values) {
            QVERIFY(!text.endsWith('\n') && !text.startsWith('\n'));
        }
    }
    const MetadataValues german = assistant.load("de-DE");
    QCOMPARE(german.value("name"), QStringLiteral("Home Assistant Companion"));
    QCOMPARE(german.value("promotional_text"), QString()); // a lone line feed
    QVERIFY(german.value("release_notes").contains('\n'));
    QCOMPARE(assistant.load("zh-Hant").value("subtitle"), QStringLiteral("開源家庭自動化"));
    QCOMPARE(assistant.load("ru").value("name"), QStringLiteral("Компаньон Home Assistant"));
    QCOMPARE(assistant.loadApp(), (MetadataValues{{"copyright", "2016-2019 Robert Trencheny"}}));
    QVERIFY(assistant.loadReview().isEmpty());

    const MetadataStore kraftstoff(metadataTree("kraftstoff"), "metadata");
    // fastlane's "default" and trade representative folders are no languages.
    QCOMPARE(kraftstoff.locales(), (QStringList{"de-DE", "en-US", "fr-FR", "ja"}));
    // Loading goes by folder name and also works for a folder that locales() leaves out. Saving
    // into it is refused, as the last test checks.
    QCOMPARE(kraftstoff.load("default").keys(), (QStringList{"marketing_url", "privacy_url", "support_url"}));
    // Six of the nine fields have a file. The other three are absent from the map and not present
    // with empty texts, a difference that the next save depends on.
    QCOMPARE(kraftstoff.load("fr-FR").keys(),
             (QStringList{"description", "keywords", "name", "privacy_url", "release_notes", "subtitle"}));
    QCOMPARE(kraftstoff.load("de-DE").value("release_notes"),
             QStringLiteral("Problem bei der Validierung von In-App-Käufen behoben."));
    QCOMPARE(kraftstoff.load("ja").value("name"), QStringLiteral("Kraftstoff 2 (燃料)"));
    const MetadataValues review = kraftstoff.loadReview();
    QCOMPARE(review.size(), 7);
    // The size of 7 above shows that the password field is present. This empty text therefore
    // comes from a file and not from a missing key.
    QCOMPARE(review.value("demo_password"), QString());
    QCOMPARE(review.value("first_name"), QStringLiteral("Ingmar"));
    QVERIFY(review.value("notes").startsWith("To fill the app with some demonstration data"));
    QVERIFY(review.value("notes").endsWith("- hit the chart navigation bar button"));
}

void StoreTextsTest::realTreesSaveOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("tree");
    QTest::newRow("home-assistant-ios") << "home-assistant-ios";
    QTest::newRow("kraftstoff") << "kraftstoff";
}

void StoreTextsTest::realTreesSaveOnlyWhatChanged()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QString, tree);
    QTemporaryDir dir;
    copyTree(metadataTree(tree), dir.path());
    const MetadataStore store(dir.path(), "metadata");
    const auto before = snapshot(dir.path());
    // Guards the comparison below: with a missing or nearly empty copy, "nothing changed" would
    // hold without proving anything.
    QVERIFY(before.size() > 40);

    for (const QString &locale : store.locales()) {
        const MetadataValues loaded = store.load(locale);
        // The same values as edit and original make an empty edit. Files without a final line feed
        // or with several must come through untouched too.
        store.save(locale, loaded, loaded);
    }
    store.saveApp(store.loadApp(), store.loadApp());
    store.saveReview(store.loadReview(), store.loadReview());
    QCOMPARE(snapshot(dir.path()), before);

    MetadataValues original = store.load("en-US");
    MetadataValues edited = original;
    edited.insert("subtitle", QStringLiteral("Neu im Store ✓"));
    store.save("en-US", edited, original);
    auto after = snapshot(dir.path());
    const QString changed = QStringLiteral("metadata/en-US/subtitle.txt");
    QCOMPARE(after.value(changed).first, QStringLiteral("Neu im Store ✓\n").toUtf8());
    // The copied files are dated 2001, so a real write gives a clearly later time and the check
    // does not hang on the resolution of file times.
    QVERIFY(after.value(changed).second > before.value(changed).second);
    QVERIFY(before.contains(changed));
    // Takes the one edited path out of both maps. What is left must match in content and time, so
    // the edit touched no other file.
    after.remove(changed);
    auto unchanged = before;
    unchanged.remove(changed);
    QCOMPARE(after, unchanged);
}

// The first column lists the tree folders that exist before the call; the other two hold the
// locale folders expected from it, relative to the fastlane folder.
void StoreTextsTest::addLocaleChoosesTheTrees_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("metadataDirs");
    QTest::addColumn<QStringList>("screenshotDirs");
    QTest::newRow("ios trees only")
        << QStringList{"metadata_ios", "screenshots"} << QStringList{"metadata_ios/it"}
        << QStringList{"screenshots/it"};
    // With no tree at all the plain names are used, so a new project ends up with metadata and
    // screenshots.
    QTest::newRow("no trees") << QStringList{} << QStringList{"metadata/it"} << QStringList{"screenshots/it"};
    // The existing folders are listed with the iOS trees first, but the result has the plain tree
    // first. Its order is fixed and does not follow the disk.
    QTest::newRow("both trees")
        << QStringList{"metadata_ios", "metadata", "screenshots_ios", "screenshots"}
        << QStringList{"metadata/it", "metadata_ios/it"} << QStringList{"screenshots/it", "screenshots_ios/it"};
    QTest::newRow("mac trees are never targets")
        << QStringList{"metadata_mac", "screenshots_mac"} << QStringList{"metadata/it"}
        << QStringList{"screenshots/it"};
}

void StoreTextsTest::addLocaleChoosesTheTrees()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, metadataDirs);
    QFETCH(QStringList, screenshotDirs);
    QTemporaryDir dir;
    for (const QString &folder : existing)
        QDir(dir.path()).mkpath(folder);
    // Puts a plain file in the place of the iOS screenshots folder. Deciding by mere existence
    // would take it for a tree and then fail on creating a folder in it.
    if (!existing.contains("screenshots_ios"))
        writeTreeFile(dir.filePath("screenshots_ios"), "a file is no tree");

    const LocaleScaffold::Result result = LocaleScaffold::add("it", std::nullopt, dir.path());
    QCOMPARE(result.metadataDirs, metadataDirs);
    QCOMPARE(result.screenshotDirs, screenshotDirs);
    for (const QString &folder : metadataDirs)
        QCOMPARE(QDir(dir.filePath(folder)).entryList(QDir::Files).size(), localizedKeys.size());
    for (const QString &folder : screenshotDirs)
        QVERIFY(QFileInfo(dir.filePath(folder)).isDir());
    QVERIFY(!QFileInfo::exists(dir.filePath("metadata_mac/it")));
    QVERIFY(!QFileInfo::exists(dir.filePath("screenshots_mac/it")));
}

void StoreTextsTest::addLocaleFromRealTree()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QTemporaryDir dir;
    copyTree(metadataTree("kraftstoff"), dir.path());
    const auto before = snapshot(dir.path());

    const LocaleScaffold::Result result = LocaleScaffold::add("it", QStringLiteral("de-DE"), dir.path());
    QCOMPARE(result, (LocaleScaffold::Result{{"metadata/it"}, {"screenshots/it"}}));
    const MetadataStore store(dir.path(), "metadata");
    const MetadataValues german = store.load("de-DE");
    const MetadataValues italian = store.load("it");
    QCOMPARE(italian.size(), 9);
    for (const QString &key : localizedKeys) {
        QCOMPARE(italian.value(key), german.value(key)); // missing in de-DE: empty
        // The copied file holds exactly the loaded text, with no line feed added, as the scaffold
        // writes it.
        QCOMPARE(bytesOf(dir.filePath("metadata/it/" + key + ".txt")), german.value(key).toUtf8());
    }
    QCOMPARE(italian.value("name"), QStringLiteral("Kraftstoff 2"));
    QVERIFY(QFileInfo(dir.filePath("screenshots/it")).isDir());

    // Nothing else changed; adding again keeps what the user wrote since.
    auto after = snapshot(dir.path());
    for (const QString &key : localizedKeys)
        after.remove("metadata/it/" + key + ".txt");
    // After the nine text files are taken out, the snapshots are equal. The new screenshots folder
    // doesn't show up, because it holds no file; it was checked on its own above.
    QCOMPARE(after, before);
    writeTreeFile(dir.filePath("metadata/it/name.txt"), "Carburante\n");
    // Adding again with another source gives the same result, since it names the folders of the
    // locale and not the files made by this call.
    QCOMPARE(LocaleScaffold::add("it", QStringLiteral("en-US"), dir.path()), result);
    QCOMPARE(store.load("it").value("name"), QStringLiteral("Carburante"));
    // The first add left subtitle.txt empty, and an empty file still counts as present. The second
    // add therefore does not fill it from en-US.
    QCOMPARE(store.load("it").value("subtitle"), QString());
}

void StoreTextsTest::addLocaleFailurePassesTheErrorOn()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("metadata");
    // Writing this file also creates metadata_ios, so there are two trees to serve. The plain one
    // is done first and succeeds, which gives the add something to take back when the second
    // fails.
    writeTreeFile(dir.filePath("metadata_ios/it"), "a file where the locale folder belongs");
    try {
        LocaleScaffold::add("it", std::nullopt, dir.path());
        QFAIL("add should have thrown");
    } catch (const StoreTextError &error) {
        QVERIFY2(error.message().contains(dir.filePath("metadata_ios/it")), qPrintable(error.message()));
    }
    // Nothing half made stays for a language list to show: the first tree's folder goes
    // again, what was there before stays, and no screenshot folder was tried.
    QVERIFY(!QFileInfo::exists(dir.filePath("metadata/it")));
    QVERIFY(QFileInfo(dir.filePath("metadata")).isDir());
    QVERIFY(QFileInfo(dir.filePath("metadata_ios/it")).isFile());
    QVERIFY(!QFileInfo::exists(dir.filePath("screenshots")));
}

// A failure after the texts were written (here the screenshots folder is a file) takes back
// the files and folders this add made, and only those.
void StoreTextsTest::addLocaleFailureLeavesNothingHalfMade()
{
    QTemporaryDir dir;
    // This file was there before the add, so both it and its folder must survive the undo. The
    // other eight files are made by the add and have to go again.
    writeTreeFile(dir.filePath("metadata/it/name.txt"), "Nome\n");
    writeTreeFile(dir.filePath("metadata/en-US/subtitle.txt"), "Sub\n");
    writeTreeFile(dir.filePath("screenshots"), "a file where the screenshots folder belongs");
    QVERIFY_THROWS_EXCEPTION(StoreTextError, LocaleScaffold::add("it", QStringLiteral("en-US"), dir.path()));
    QCOMPARE(filesBelow(dir.filePath("metadata")), (QStringList{"en-US/subtitle.txt", "it/name.txt"}));
    QCOMPARE(bytesOf(dir.filePath("metadata/it/name.txt")), QByteArray("Nome\n"));
    // The same failure for a locale that did not exist before: here the folder itself was made by
    // the add and has to go along with its files.
    QVERIFY_THROWS_EXCEPTION(StoreTextError, LocaleScaffold::add("fr-FR", std::nullopt, dir.path()));
    QCOMPARE(filesBelow(dir.filePath("metadata")), (QStringList{"en-US/subtitle.txt", "it/name.txt"}));
    QVERIFY(!QFileInfo::exists(dir.filePath("metadata/fr-FR")));
}

// fastlane's own folders are never written into as a language.
void StoreTextsTest::foldersThatAreNoLanguageAreNeverWritten()
{
    QTemporaryDir dir;
    const MetadataStore store(dir.path(), "metadata");
    // The last name has capital letters to show that the check ignores letter case, as the folder
    // listing does for locales().
    for (const char *folder : {"default", "android", "review_information", "Trade_Representative_Contact_Information"}) {
        QVERIFY_THROWS_EXCEPTION(StoreTextError, store.save(folder, {{"name", "X"}}, {}));
        QVERIFY_THROWS_EXCEPTION(StoreTextError, store.scaffold(folder, std::nullopt));
        QVERIFY_THROWS_EXCEPTION(StoreTextError, LocaleScaffold::add(folder, std::nullopt, dir.path()));
    }
    QCOMPARE(filesBelow(dir.path()), QStringList());
    // The file listing above says nothing about folders. This shows that the refused calls did not
    // even create the metadata folder.
    QVERIFY(QDir(dir.path()).isEmpty());
}

// Builds main() with a QCoreApplication, so the tests run without a display. The moc file has to
// be included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(StoreTextsTest)
#include "tst_storetexts.moc"
