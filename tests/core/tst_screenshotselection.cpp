/*
 * Checks how the chosen screenshots of each locale are kept in a JSON file below a fastlane
 * folder, and how that choice, or its absence, is turned into the images that count for an upload.
 * The file tests go through load, read, save and update and look at the bytes and folder entries
 * left behind. The image tests put files with set contents and dates into a screenshots folder and
 * ask for the effective names. The rest pass names, sets and groups straight to the functions and
 * touch no disk. Tests with files depend on init(), which gives each run its own empty tree.
 */
#include "core/ScreenshotSelectionStore.h"
#include "core/support/Files.h"
#include "tests/cli/ImageBytes.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tsn;

namespace {

// Fixed times keep the question of which image is newer apart from the clock and from how fast the
// files are written. The 60 seconds between them are also enough for file systems with coarse time
// stamps.
const QDateTime olderDate = QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
const QDateTime newerDate = olderDate.addSecs(60);

// Makes the missing folders, writes the content and then sets the date, in that order, since a
// later write would move the date to now. A failing QVERIFY in here marks the test as failed but
// leaves only this helper, so the calling test still runs on.
void putShot(const QString &path, const QByteArray &content, const QDateTime &modified = olderDate)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // QFile buffers what is written. Without the flush the bytes would reach the disk on closing,
    // after setFileTime(), and overwrite the chosen date.
    file.flush();
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data is no test of its own: it fills
// the table from which the slot of the same name runs once per row.
class ScreenshotSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void loadReadsOnlyWellFormedFiles_data();
    void loadReadsOnlyWellFormedFiles();
    void saveWritesSortedPrettyJson();
    void failedSaveIsReportedAndKeepsTheOldFile_data();
    void failedSaveIsReportedAndKeepsTheOldFile();
    void readTellsMissingFromUnreadable_data();
    void readTellsMissingFromUnreadable();
    void updateMovesAnUnreadableFileAside();
    void updateThatChangesNothingWritesNothing();
    void effectiveFilenames_data();
    void effectiveFilenames();
    void effectiveNamesDependOnTheSubfolder();
    void defaultSelectionTakesTenPerSet();
    void setsOverCapCountWhatIsAsked();
    void numberingGroupKeepsMisfitsApart();
    void localeOutsideTheSubfolderGivesNothing();
    void followingVariantsDropsUnavailableOnes();
    void deduplicatedSelection();
    void selectionNumbers();

private:
    // QTemporaryDir makes its folder in the constructor, so a new folder needs a new object.
    // Replacing the pointer destroys the old object, which removes its folder with all contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies inside m_dir and is set anew with it, so a path kept from an earlier test is no longer
    // valid.
    QString m_fastlane;
    // The folder in this path is not made by init(). Tests that write the file by hand must create
    // it first; save() and update() have to manage without it.
    QString selectionPath() const { return m_fastlane + QStringLiteral("/tessarinstudio/upload-selection.json"); }
};

// QtTest calls this before each test function and again before each data row, so files written for
// one row cannot be seen by the next.
void ScreenshotSelectionTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fastlane = m_dir->filePath(QStringLiteral("fastlane"));
    QVERIFY(QDir().mkpath(m_fastlane));
}

void ScreenshotSelectionTest::loadReadsOnlyWellFormedFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<ScreenshotSelection>("expected");
    QTest::newRow("no file") << QByteArray() << ScreenshotSelection{};
    // Loading judges only the shape of the JSON. The order of names is kept, an empty list stays
    // as an entry, and even "../a.png" comes through: such names are sorted out later, by
    // effectiveFilenames().
    QTest::newRow("well formed")
        << QByteArray("{\"de-DE\": [\"2.png\", \"1.png\"], \"en-US\": [], \"x\": [\"../a.png\"]}")
        << ScreenshotSelection{{"de-DE", {"2.png", "1.png"}}, {"en-US", {}}, {"x", {"../a.png"}}};
    QTest::newRow("array") << QByteArray("[\"1.png\"]") << ScreenshotSelection{};
    // One bad member voids the whole file: the sound de-DE list is not returned either, so a
    // reader never works with half a selection.
    QTest::newRow("one member a number")
        << QByteArray("{\"de-DE\": [\"1.png\"], \"en-US\": 3}") << ScreenshotSelection{};
    QTest::newRow("a name not a string")
        << QByteArray("{\"de-DE\": [\"1.png\", 2]}") << ScreenshotSelection{};
    QTest::newRow("malformed") << QByteArray("{\"de-DE\": [\"1.png\"") << ScreenshotSelection{};
}

void ScreenshotSelectionTest::loadReadsOnlyWellFormedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(ScreenshotSelection, expected);
    if (!content.isEmpty()) {
        // init() stops at the fastlane folder, so the one that holds the selection file is made
        // here, and only for rows that have a file.
        QDir().mkpath(QFileInfo(selectionPath()).path());
        QVERIFY(writeFileAtomically(selectionPath(), content));
    }
    QCOMPARE(ScreenshotSelectionStore::load(m_fastlane), expected);
}

void ScreenshotSelectionTest::saveWritesSortedPrettyJson()
{
    QString error;
    // Nothing has created the folder yet, so this call also shows that save() makes it. An empty
    // selection is a valid one and must not be reported as an error.
    QVERIFY(ScreenshotSelectionStore::save({}, m_fastlane, &error));
    QCOMPARE(QJsonDocument::fromJson(readFile(selectionPath()).value_or("")).object(), QJsonObject());

    // Both orders are put in backwards on purpose: the locales must come out sorted in the file,
    // while "b.png" before "a.png" is the user's upload order and must survive the round trip.
    const ScreenshotSelection selection{{"en-US", {"b.png", "a.png"}}, {"de-DE", {}}};
    QVERIFY(ScreenshotSelectionStore::save(selection, m_fastlane, &error));
    QCOMPARE(ScreenshotSelectionStore::load(m_fastlane), selection);
    const QByteArray bytes = readFile(selectionPath()).value_or("");
    QVERIFY(bytes.indexOf("\"de-DE\"") < bytes.indexOf("\"en-US\""));
    // Compact JSON would stand on a single line, so more than three line breaks show the indented
    // form.
    QVERIFY(bytes.count('\n') > 3);
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(QFileInfo(selectionPath()).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"upload-selection.json"});
}

// Both obstacles work through the kind of file in the way, not through permissions, so saving
// fails even for a user who may write everywhere, such as root in a container.
void ScreenshotSelectionTest::failedSaveIsReportedAndKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("file in place of the folder") << true;
    QTest::newRow("folder in place of the file") << false;
}

void ScreenshotSelectionTest::failedSaveIsReportedAndKeepsTheOldFile()
{
    QFETCH(bool, folderIsAFile);
    // With true the blocker is the path of the tessarinstudio folder, taken by a plain file. With
    // false it is the path of upload-selection.json, taken by a folder.
    const QString blocker = folderIsAFile ? QFileInfo(selectionPath()).path() : selectionPath();
    // Only the parent of the blocker is made, so that the blocker's own path is still free to
    // become a file or a folder.
    QDir().mkpath(QFileInfo(blocker).path());
    if (folderIsAFile)
        QVERIFY(writeFileAtomically(blocker, "not a folder"));
    else
        QVERIFY(QDir().mkpath(blocker));

    QString error;
    QString reason;
    QVERIFY(!ScreenshotSelectionStore::save({{"de-DE", {"1.png"}}}, m_fastlane, &error, &reason));
    QVERIFY2(error.startsWith(QStringLiteral("Upload-Auswahl konnte nicht gespeichert werden: ")),
             qPrintable(error));
    QVERIFY(error.contains(QLatin1String("upload-selection.json")));
    // The bare reason is the one the message gives, without the file.
    QVERIFY(!reason.isEmpty() && !reason.contains(QLatin1String("upload-selection.json")));
    // The message is built as prefix, file and then the reason in brackets. Callers that show the
    // file elsewhere can use the bare reason, so the two texts must stay in step.
    QVERIFY(error.endsWith(QStringLiteral(" (") + reason + QLatin1Char(')')));
    // What stood in the way must still be there: the file with its content, or the folder as a
    // folder.
    if (folderIsAFile)
        QCOMPARE(readFile(blocker).value_or(""), QByteArray("not a folder"));
    else
        QVERIFY(QFileInfo(blocker).isDir());
}

void ScreenshotSelectionTest::readTellsMissingFromUnreadable_data()
{
    using State = ScreenshotSelectionStore::SelectionFile::State;
    QTest::addColumn<QByteArray>("content"); // "<none>": no file, "<fifo>": a FIFO
    // The state travels as an int, which QtTest can store and print without the enum being
    // declared as a meta type.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file") << QByteArray("<none>") << int(State::Missing) << "";
    QTest::newRow("well formed") << QByteArray("{\"de-DE\": []}") << int(State::Read) << "";
    QTest::newRow("cut short") << QByteArray("{\"de-DE\": [\"1.p") << int(State::Unreadable)
                               << "kein JSON-Objekt aus Listen von Dateinamen";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // reader that opened the path without looking at its kind first would hang this test instead
    // of failing it.
    QTest::newRow("a FIFO") << QByteArray("<fifo>") << int(State::Unreadable) << "keine normale Datei";
}

// Readers may take a broken file as empty; writers must know it is there.
void ScreenshotSelectionTest::readTellsMissingFromUnreadable()
{
    QFETCH(QByteArray, content);
    QFETCH(int, state);
    QFETCH(QString, reason);
    QDir().mkpath(QFileInfo(selectionPath()).path());
    if (content == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(selectionPath()).constData(), 0600), 0);
    else if (content != "<none>")
        QVERIFY(writeFileAtomically(selectionPath(), content));
    const ScreenshotSelectionStore::SelectionFile file = ScreenshotSelectionStore::read(m_fastlane);
    QCOMPARE(int(file.state), state);
    // The path is filled in for every state, also when there is no file, so a caller can name the
    // place it looked at.
    QCOMPARE(file.path, selectionPath());
    // An empty reason in the table stands for no error at all. Otherwise the full sentence is
    // expected, with the path first and the reason in brackets.
    QCOMPARE(file.error, reason.isEmpty() ? QString()
                                          : QStringLiteral("Upload-Auswahl nicht lesbar: %1 (%2)").arg(selectionPath(), reason));
}

// A change starts from the file as it is; a broken file is kept aside, never overwritten.
void ScreenshotSelectionTest::updateMovesAnUnreadableFileAside()
{
    // update() hands the current selection to this function, which changes it in place. It adds
    // one locale and touches no other, so whatever else is in the result came from the file.
    const auto addFrench = [](ScreenshotSelection &selection) { selection.insert("fr-FR", {"1.png"}); };
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"a.png"}}}, m_fastlane));
    QString error, notice;
    QVERIFY(ScreenshotSelectionStore::update(m_fastlane, addFrench, &error, &notice));
    QVERIFY(notice.isEmpty());
    QCOMPARE(ScreenshotSelectionStore::load(m_fastlane),
             ScreenshotSelection({{"de-DE", {"a.png"}}, {"fr-FR", {"1.png"}}}));

    // Cut off in the middle of a name, the file can no longer be parsed, though a person could
    // still rescue "a.p" and the locale from it.
    QVERIFY(writeFileAtomically(selectionPath(), "{\"de-DE\": [\"a.p"));
    // The damage does not make the update fail. It starts from an empty selection, so afterwards
    // only fr-FR is there and the de-DE entry lives on in the file set aside.
    QVERIFY(ScreenshotSelectionStore::update(m_fastlane, addFrench, &error, &notice));
    QCOMPARE(ScreenshotSelectionStore::load(m_fastlane), ScreenshotSelection({{"fr-FR", {"1.png"}}}));
    const QStringList entries = QDir(QFileInfo(selectionPath()).path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(entries.size(), 2); // the new file and the broken one; the lock is gone again
    // Either order of the two entries is accepted, as the rest of the name behind "unreadable-" is
    // not fixed.
    const QString aside = entries.at(0) == "upload-selection.json" ? entries.at(1) : entries.at(0);
    QVERIFY2(aside.startsWith("upload-selection.json.unreadable-"), qPrintable(aside));
    // The broken file has to be kept byte for byte, since it is the only copy of the earlier
    // choice.
    QCOMPARE(*readFile(QFileInfo(selectionPath()).path() + '/' + aside), QByteArray("{\"de-DE\": [\"a.p"));
    // The two-argument arg() fills both places in one pass, so a percent sign in the temporary
    // path cannot be taken for a place marker.
    QCOMPARE(notice, QStringLiteral("Upload-Auswahl nicht lesbar: %1 (kein JSON-Objekt aus Listen von Dateinamen). "
                                    "Sie liegt jetzt als %2 daneben; die neue Auswahl beginnt leer.")
                         .arg(selectionPath(), aside));
}

// Others follow the file (the application watches it): a change that changes nothing must
// neither rewrite it nor create it.
void ScreenshotSelectionTest::updateThatChangesNothingWritesNothing()
{
    // This one does write to the selection, but puts back the value already there. Whether
    // something changed must therefore be judged by comparing contents, not by whether the
    // function touched them.
    const auto keep = [](ScreenshotSelection &selection) { selection.insert("de-DE", selection.value("de-DE")); };
    using State = ScreenshotSelectionStore::SelectionFile::State;
    // Starts with a value that none of the calls below should give, so the first comparison shows
    // that update() really set it.
    State state = State::Unreadable;
    QVERIFY(ScreenshotSelectionStore::update(m_fastlane, [](ScreenshotSelection &) {}, nullptr, nullptr, &state));
    // The state tells how the file was found before the change, and success is reported even
    // though there was nothing to write.
    QCOMPARE(state, State::Missing);
    QVERIFY(!QFileInfo::exists(selectionPath()));

    QDir().mkpath(QFileInfo(selectionPath()).path());
    // Written without the spaces and line breaks save() would use. A needless rewrite of the same
    // selection would change the bytes and be caught by the comparison below.
    QVERIFY(writeFileAtomically(selectionPath(), "{\"de-DE\":[\"a.png\"]}"));
    QVERIFY(ScreenshotSelectionStore::update(m_fastlane, keep, nullptr, nullptr, &state));
    QCOMPARE(state, State::Read);
    QCOMPARE(*readFile(selectionPath()), QByteArray("{\"de-DE\":[\"a.png\"]}"));

    // The counter-check: a real change does get written, and it builds on the "a.png" already in
    // the file.
    QVERIFY(ScreenshotSelectionStore::update(
        m_fastlane, [](ScreenshotSelection &selection) { selection["de-DE"].append("b.png"); }, nullptr, nullptr,
        &state));
    QCOMPARE(state, State::Read);
    QCOMPARE(ScreenshotSelectionStore::load(m_fastlane), ScreenshotSelection({{"de-DE", {"a.png", "b.png"}}}));
}

void ScreenshotSelectionTest::effectiveFilenames_data()
{
    QTest::addColumn<QStringList>("files"); // in screenshots/de-DE; "name@newer" is written later
    QTest::addColumn<bool>("hasEntry");
    QTest::addColumn<QStringList>("entry");
    QTest::addColumn<QStringList>("expected");
    // The numbers are chosen so that plain text order would put "10.png" before "2.png". The text
    // file must never appear, as it is no image.
    const QStringList numbered{"1.png", "2.png", "10.png", "notes.txt"};
    QTest::newRow("no entry: upload order") << numbered << false << QStringList{}
                                            << QStringList{"1.png", "2.png", "10.png"};
    QTest::newRow("entry order holds") << numbered << true << QStringList{"10.png", "1.png"}
                                       << QStringList{"10.png", "1.png"};
    // An entry with no names means that nothing is to be uploaded. It must not be mixed up with a
    // missing entry, which means the default choice.
    QTest::newRow("empty entry: nothing") << numbered << true << QStringList{} << QStringList{};
    // "gone.png" is not in the folder, and "notes.txt" is there but is no image, so naming either
    // in the entry does not help it.
    QTest::newRow("gone file dropped") << numbered << true << QStringList{"gone.png", "2.png", "notes.txt"}
                                       << QStringList{"2.png"};
    // The first mention decides the place: 2, 1, 2 becomes 2, 1.
    QTest::newRow("repeated name once") << numbered << true << QStringList{"2.png", "1.png", "2.png"}
                                        << QStringList{"2.png", "1.png"};
    // The entry comes from a file anyone may edit, so a name with a path in it is dropped, even
    // where its last part, as in "de-DE/2.png", matches an existing image.
    QTest::newRow("names that are no plain file names")
        << numbered << true
        << QStringList{"../en-US/1.png", "/etc/passwd", "de-DE/2.png", "..", "", "10.png"}
        << QStringList{"10.png"};

    // The store variant is newer than "shot.png" and so takes its place. "a.png" and "z.png" have
    // no variant and show that their neighbours are left alone.
    const QStringList variantNewer{"a.png", "shot.png", "shot-store.png@newer", "z.png"};
    QTest::newRow("variant newer, no entry") << variantNewer << false << QStringList{}
                                             << QStringList{"a.png", "shot-store.png", "z.png"};
    QTest::newRow("variant newer, original chosen") << variantNewer << true << QStringList{"shot.png"}
                                                    << QStringList{"shot-store.png"};
    // "shot.png" turns into "shot-store.png" at the first place; the variant named again at the
    // third is then a repeat and falls away, which leaves two names.
    QTest::newRow("variant newer, both chosen")
        << variantNewer << true << QStringList{"shot.png", "z.png", "shot-store.png"}
        << QStringList{"shot-store.png", "z.png"};
    // Here the variant is out of date, so it replaces nothing: both images count by default, and a
    // chosen original stays itself.
    const QStringList originalNewer{"shot.png@newer", "shot-store.png"};
    QTest::newRow("original newer, no entry") << originalNewer << false << QStringList{}
                                              << QStringList{"shot-store.png", "shot.png"};
    QTest::newRow("original newer, original chosen") << originalNewer << true << QStringList{"shot.png"}
                                                     << QStringList{"shot.png"};

    // frameit's "_framed.png" stands for its capture as a store variant does, when its size
    // is a store size ("!": it is not).
    const QStringList framed{"a.png", "shot.png", "shot_framed.png@newer", "z.png"};
    QTest::newRow("framed, no entry") << framed << false << QStringList{}
                                      << QStringList{"a.png", "shot_framed.png", "z.png"};
    QTest::newRow("framed, capture chosen") << framed << true << QStringList{"z.png", "shot.png"}
                                            << QStringList{"z.png", "shot_framed.png"};
    // The framed image is newer, but its size is 1450 × 2940, which is no store size. It therefore
    // does not stand for the capture, and both files count as separate images.
    QTest::newRow("framed without a store size, no entry")
        << QStringList{"shot.png", "shot_framed.png@newer!"} << false << QStringList{}
        << QStringList{"shot_framed.png", "shot.png"}; // the file browser's order
    // Both chosen names lead to the newer framed image, which is then listed once.
    QTest::newRow("store variant and framed image, capture chosen")
        << QStringList{"shot.png", "shot-store.png", "shot_framed.png@newer"} << true
        << QStringList{"shot-store.png", "shot.png"} << QStringList{"shot_framed.png"};
}

void ScreenshotSelectionTest::effectiveFilenames()
{
    QFETCH(QStringList, files);
    QFETCH(bool, hasEntry);
    QFETCH(QStringList, entry);
    QFETCH(QStringList, expected);
    for (const QString &file : files) {
        // Takes the part before the "@", or the whole text if there is none:
        // "shot_framed.png@newer!" gives "shot_framed.png".
        const QString name = file.section(QLatin1Char('@'), 0, 0);
        // A framed image is read for its size; the others only for their names and dates.
        const bool framed = name.contains(QLatin1String("_framed"));
        putShot(m_fastlane + QStringLiteral("/screenshots/de-DE/") + name,
                !framed                 ? name.toUtf8()
                    : file.endsWith('!') ? test::pngBytes(1450, 2940)
                                         : test::pngBytes(1290, 2796),
                file.contains(QLatin1String("@newer")) ? newerDate : olderDate);
    }
    // The selection always holds another locale. Rows without an entry thus show that the default
    // applies per locale and not only when the whole selection is empty.
    ScreenshotSelection selection{{"en-US", {"1.png"}}};
    // An empty list in the table can mean an empty entry or none; hasEntry tells the two apart.
    if (hasEntry)
        selection.insert(QStringLiteral("de-DE"), entry);

    const QString locale = QStringLiteral("de-DE");
    const QString subfolder = QStringLiteral("screenshots");
    QCOMPARE(ScreenshotSelectionStore::effectiveFilenames(locale, selection, m_fastlane, subfolder),
             expected);
    QStringList expectedPaths;
    for (const QString &name : expected)
        expectedPaths.append(m_fastlane + QStringLiteral("/screenshots/de-DE/") + name);
    // The paths must match the names one for one and in the same order, as the order is the upload
    // order.
    QCOMPARE(ScreenshotSelectionStore::effectiveURLs(locale, selection, m_fastlane, subfolder),
             expectedPaths);
}

void ScreenshotSelectionTest::effectiveNamesDependOnTheSubfolder()
{
    putShot(m_fastlane + QStringLiteral("/screenshots/de-DE/a.png"), "a");
    putShot(m_fastlane + QStringLiteral("/screenshots_ios/de-DE/b.png"), "b");
    // One entry serves both subfolders, but its names are looked up in the one asked for. In
    // screenshots_ios there is no "a.png", so nothing is left, and "b.png" does not step in for
    // it.
    const ScreenshotSelection selection{{"de-DE", {"a.png"}}};
    QCOMPARE(ScreenshotSelectionStore::effectiveFilenames(QStringLiteral("de-DE"), selection,
                                                          m_fastlane, QStringLiteral("screenshots")),
             QStringList{"a.png"});
    QCOMPARE(ScreenshotSelectionStore::effectiveFilenames(QStringLiteral("de-DE"), selection,
                                                          m_fastlane, QStringLiteral("screenshots_ios")),
             QStringList{});
}

// The store takes ten images into a set. Nobody chose the eleventh: without an entry the
// first ten of each set go, images of other sets and of no set all stay; an entry is taken
// as the user made it.
void ScreenshotSelectionTest::defaultSelectionTakesTenPerSet()
{
    QStringList large;
    // large1 to large11 share one size and so one set. By number large11 is the last and is the
    // one left out; plain text order would have put it third.
    for (int i = 1; i <= 11; ++i) {
        large.append(QStringLiteral("large%1.png").arg(i));
        putShot(m_fastlane + QStringLiteral("/screenshots/de-DE/") + large.last(), test::pngBytes(1290, 2796));
    }
    // Another size, hence another set with a count of its own. The square image and the text file
    // after it belong to no set, so no cap applies to them.
    putShot(m_fastlane + QStringLiteral("/screenshots/de-DE/middle.png"), test::pngBytes(1206, 2622));
    putShot(m_fastlane + QStringLiteral("/screenshots/de-DE/odd.png"), test::pngBytes(1000, 1000));
    putShot(m_fastlane + QStringLiteral("/screenshots/de-DE/text.png"), "no image");

    QStringList expected = large.mid(0, 10);
    expected += {QStringLiteral("middle.png"), QStringLiteral("odd.png"), QStringLiteral("text.png")};
    const QString locale = QStringLiteral("de-DE");
    const QString subfolder = QStringLiteral("screenshots");
    QCOMPARE(ScreenshotSelectionStore::effectiveFilenames(locale, {}, m_fastlane, subfolder), expected);
    // The same eleven names as an entry all come back: the cap trims only the default, never a
    // choice the user made.
    const ScreenshotSelection chosen{{locale, large}};
    QCOMPARE(ScreenshotSelectionStore::effectiveFilenames(locale, chosen, m_fastlane, subfolder), large);
}

// What the selection asks for is counted: the entry, or, without one, every image but the
// superseded originals (of which only the first ten of a set are then taken).
void ScreenshotSelectionTest::setsOverCapCountWhatIsAsked()
{
    // Indexes 0 to 10 are a1 to a11, 11 is "b1.png" and 12 is "w.png". The mid() calls below rely
    // on these positions.
    QStringList names;
    for (int i = 1; i <= 11; ++i)
        names.append(QStringLiteral("a%1.png").arg(i));
    names += {QStringLiteral("b1.png"), QStringLiteral("w.png")};
    // Stands in for reading image sizes: the first letter decides the set, and "w.png" belongs to
    // none.
    const ScreenshotSets::SetOf setOf = [](const QString &name) -> std::optional<QString> {
        if (name.startsWith(u'a'))
            return QStringLiteral("APP_IPHONE_67");
        if (name.startsWith(u'b'))
            return QStringLiteral("APP_IPHONE_61");
        return std::nullopt;
    };
    const QString locale = QStringLiteral("de-DE");
    const QMap<QString, int> eleven{{QStringLiteral("APP_IPHONE_67"), 11}};
    const QMap<QString, int> none;
    // The value is the full number asked for, 11, not the one image too many. Sets within the cap,
    // like that of "b1.png", are not listed.
    QCOMPARE(ScreenshotSelectionStore::setsOverCap(locale, {}, names, {}, setOf), eleven);
    // Index 10, "a11.png", is missing from the expected list, while the images behind it stay.
    QCOMPARE(ScreenshotSelectionStore::effectiveFilenames(locale, {}, names, {}, setOf),
             names.mid(0, 10) + names.mid(11));
    // With a3 superseded, ten images remain in the set. Ten is allowed, so nothing is reported.
    const QSet<QString> superseded{QStringLiteral("a3.png")};
    QCOMPARE(ScreenshotSelectionStore::setsOverCap(locale, {}, names, superseded, setOf), none);
    const ScreenshotSelection all{{locale, names}};
    QCOMPARE(ScreenshotSelectionStore::setsOverCap(locale, all, names, {}, setOf), eleven);
    // Leaves out a1, so the entry asks for exactly ten of the set, although the folder still holds
    // eleven.
    const ScreenshotSelection ten{{locale, names.mid(1)}};
    QCOMPARE(ScreenshotSelectionStore::setsOverCap(locale, ten, names, {}, setOf), none);
}

// An image that fits no slot is numbered with the images of its own device and size, never
// within a set: the media browser and the tool number alike.
void ScreenshotSelectionTest::numberingGroupKeepsMisfitsApart()
{
    // Derives the group from the pixel size alone, with no file name to help the device
    // classification. A size with a slot gives the name of its set; any other gives device and
    // size, joined by "#".
    const auto group = [](int width, int height) {
        const ScreenshotDevice device = classifyScreenshotDevice(QString(), width, height);
        return ScreenshotSets::numberingGroup(AppleScreenshotSpec::slot(width, height), device,
                                              ScreenshotSets::sizeText(QSize(width, height)));
    };
    const QMap<QString, QString> groups{{QStringLiteral("a"), group(1206, 2622)},
                                        {QStringLiteral("odd"), group(1000, 1000)},
                                        {QStringLiteral("b"), group(1206, 2622)},
                                        {QStringLiteral("large"), group(1290, 2796)},
                                        {QStringLiteral("odd2"), group(1000, 1000)},
                                        {QStringLiteral("wide"), group(800, 1200)}};
    QCOMPARE(groups.value(QStringLiteral("a")), QStringLiteral("APP_IPHONE_61"));
    QCOMPARE(groups.value(QStringLiteral("odd")), QStringLiteral("iPhone#1000 × 1000"));
    // Counting runs separately per group: "b" is the second of its set after "a", "odd2" the
    // second of 1000 × 1000. "wide" is a misfit of another size and starts at 1; if all misfits
    // shared a group it would get 3.
    const QMap<QString, int> expected{{QStringLiteral("a"), 1},     {QStringLiteral("odd"), 1},
                                      {QStringLiteral("b"), 2},     {QStringLiteral("large"), 1},
                                      {QStringLiteral("odd2"), 2},  {QStringLiteral("wide"), 1}};
    // The tsn:: is needed: inside this class the plain name would find the test function
    // selectionNumbers() and hide the free one.
    QCOMPARE(tsn::selectionNumbers({QStringLiteral("a"), QStringLiteral("odd"), QStringLiteral("b"), QStringLiteral("large"),
                               QStringLiteral("odd2"), QStringLiteral("wide")},
                              groups),
             expected);
}

void ScreenshotSelectionTest::localeOutsideTheSubfolderGivesNothing()
{
    // A locale key from the file must not make another folder's images count.
    putShot(m_fastlane + QStringLiteral("/private/secret.png"), "secret");
    // The subfolder must exist, or "screenshots/../private" could fail to resolve and the test
    // would pass without any check of the locale.
    QVERIFY(QDir().mkpath(m_fastlane + QStringLiteral("/screenshots")));
    const ScreenshotSelection selection{{"../private", {"secret.png"}}};
    for (const QString &locale : {QStringLiteral("../private"), QStringLiteral("..")}) {
        // The image exists and the selection names it under "../private", so only the locale
        // itself can be the reason for an empty result.
        QVERIFY(ScreenshotSelectionStore::effectiveFilenames(locale, selection, m_fastlane,
                                                             QStringLiteral("screenshots"))
                    .isEmpty());
        // Without an entry the default choice would list the folder, which is a second way for
        // outside images to get in.
        QVERIFY(ScreenshotSelectionStore::effectiveFilenames(locale, {}, m_fastlane,
                                                             QStringLiteral("screenshots"))
                    .isEmpty());
    }
}

void ScreenshotSelectionTest::followingVariantsDropsUnavailableOnes()
{
    // Superseded names are swapped for their variant if that is available. "a.png" has none and is
    // dropped, "b.png" becomes "b-store.png", and "c.jpg" stays as it is itself available. "d.png"
    // is not superseded, so it needs no place in the available set. Repeats in the result count
    // once.
    const QSet<QString> hidden{"a.png", "b.png", "c.jpg"};
    const QSet<QString> available{"b-store.png", "c.jpg"};
    QCOMPARE(ScreenshotSelectionStore::followingSupersededStoreVariants(
                 {"a.png", "b.png", "c.jpg", "d.png", "b-store.png", "d.png"}, hidden, available),
             QStringList({"b-store.png", "c.jpg", "d.png"}));
}

void ScreenshotSelectionTest::deduplicatedSelection()
{
    // The update replaces whole locales: de-DE loses "a.png" and "b.png", en-US is not mentioned
    // and stays, and fr-FR is added even though it is empty. The new names lose their repeat and
    // are sorted by number, so shot2 comes before shot10.
    const ScreenshotSelection start{{"de-DE", {"a.png", "b.png"}}, {"en-US", {"c.png"}}};
    const ScreenshotSelection update{{"de-DE", {"shot10.png", "shot2.png", "shot10.png"}},
                                     {"fr-FR", {}}};
    const ScreenshotSelection expected{
        {"de-DE", {"shot2.png", "shot10.png"}}, {"en-US", {"c.png"}}, {"fr-FR", {}}};
    QCOMPARE(tsn::deduplicatedSelection(start, update), expected);
}

void ScreenshotSelectionTest::selectionNumbers()
{
    // "a" and "c" are the first and second iPhone image, and "b" starts the iPad count. The second
    // "a" neither changes its number nor uses one up, and "d" has no group and so gets no number.
    const QMap<QString, QString> groups{{"a", "iPhone"}, {"b", "iPad"}, {"c", "iPhone"}};
    const QMap<QString, int> expected{{"a", 1}, {"b", 1}, {"c", 2}};
    QCOMPARE(tsn::selectionNumbers({"a", "b", "c", "a", "d"}, groups), expected);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ScreenshotSelectionTest)
#include "tst_screenshotselection.moc"
