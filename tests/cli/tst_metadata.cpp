// "metadata set" and "metadata show", run as a process on store-text trees built in a
// temporary folder.
#include "tests/cli/CliTool.h"

#include "core/support/Files.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tsn::test;

namespace {

// `count` user-perceived characters, each "a" with a combining diaeresis: two UTF-16 units.
QString combinedUmlauts(int count)
{
    // With 31 this gives 62 UTF-16 units, so a limit of 30 that reports "31" must have counted
    // characters as a reader sees them and not units.
    return QString("a\u0308").repeated(count);
}

// Four user-perceived characters: a flag right after an emoji, a family of three joined
// by zero-width joiners, a thumb with a skin tone.
QString sampleEmoji()
{
    // In UTF-16 units the four take 2 + 4 + 8 + 4 = 18. The boy directly before the flag checks
    // that the flag's two halves are paired with each other and not with what comes before.
    return QString("\U0001F466\U0001F1E9\U0001F1EA\U0001F469\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD");
}

} // namespace

// Each test starts the tool on its own temporary project and then compares the output, the exit
// code and, where something is written, the files. The slots share no state, and those ending in
// "_data" fill the table of the slot with the same name.
class MetadataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failures_data();
    void failures();
    void setLocalizedWritesOnlyChangedFields();
    void setAppAndReviewFromFile();
    void jsonWinsOverFile();
    void show_data();
    void show();
    void unreadableFieldIsSetAsideWithTheNotice_data();
    void unreadableFieldIsSetAsideWithTheNotice();
};

void MetadataTest::failures_data()
{
    // These names and types are looked up by QFETCH in failures(), so both places must change
    // together.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");

    // Puts "metadata set" before the arguments. In these rows code 2 stands for a faulty command
    // line, such as a missing option or a bad --locale, and 1 for values or files that cannot be
    // used.
    auto set = [](const char *name, QStringList args, int code, const QString &err) {
        QTest::newRow(name) << (QStringList{"metadata", "set"} + args) << code << err;
    };
    const QStringList project{"--project", "@"};
    // Rows built on this address the fields of one language. Those built on `project` alone
    // address the app's and the review's fields unless they add a --locale, and a field from the
    // other group is refused.
    const QStringList german = project + QStringList{"--locale", "de-DE"};
    set("no project", {"--json", "{\"name\":\"x\"}"}, 2, "Fehler: --project fehlt\n");
    set("no values", project, 2, "Fehler: --json oder --file fehlt\n");
    set("--json last", project + QStringList{"--json"}, 2, "Fehler: --json oder --file fehlt\n");
    set("unreadable file", project + QStringList{"--file", "missing.json"}, 1,
        "Fehler: Datei nicht lesbar: missing.json (Datei oder Ordner nicht gefunden)\n");
    set("unreadable file with tilde", project + QStringList{"--file", "~/tsn-missing.json"}, 1,
        "Fehler: Datei nicht lesbar: ~/tsn-missing.json (Datei oder Ordner nicht gefunden)\n");
    // Valid JSON of the wrong kind and JSON that breaks off share this message. An object whose
    // value is not a string gets a message naming the field instead.
    const QString notAnObject =
        "Fehler: JSON nicht lesbar, erwartet ein Objekt wie {\"name\":\"…\",\"subtitle\":\"…\"}.\n";
    set("array", german + QStringList{"--json", "[{\"name\":\"x\"}]"}, 1, notAnObject);
    set("bare string", german + QStringList{"--json", "\"x\""}, 1, notAnObject);
    set("broken JSON", german + QStringList{"--json", "{\"name\":"}, 1, notAnObject);
    set("number value", german + QStringList{"--json", "{\"name\":5}"}, 1,
        "Fehler: Feld name: Wert muss ein String sein.\n");
    set("null value", project + QStringList{"--json", "{\"copyright\":null}"}, 1,
        "Fehler: Feld copyright: Wert muss ein String sein.\n");
    set("empty object", german + QStringList{"--json", " {} "}, 1, "Fehler: Keine Felder übergeben.\n");
    set("app field for a language", german + QStringList{"--json", "{\"copyright\":\"2025\"}"}, 1,
        "Fehler: Unbekanntes Feld copyright für Sprache de-DE. Erlaubt: name, subtitle, promotional_text, "
        "description, keywords, release_notes, marketing_url, support_url, privacy_url.\n");
    set("name of 31 characters", german + QStringList{"--json", "{\"name\":\"" + combinedUmlauts(31) + "\"}"}, 1,
        "Fehler: Feld name: 31 Zeichen, App Store Connect erlaubt höchstens 30.\n");
    set("name of 31 characters ending in a flag",
        german + QStringList{"--json", "{\"name\":\"" + QString(29, 'N') + "\U0001F466\U0001F1E9\U0001F1EA\"}"}, 1,
        "Fehler: Feld name: 31 Zeichen, App Store Connect erlaubt höchstens 30.\n");
    set("keywords of 101 characters",
        german + QStringList{"--json", "{\"keywords\":\"" + QString(101, 'k') + "\",\"name\":\"ok\"}"}, 1,
        "Fehler: Feld keywords: 101 Zeichen, App Store Connect erlaubt höchstens 100.\n");
    set("language fields without --locale",
        project + QStringList{"--json", "{\"name\":\"x\",\"description\":\"y\",\"copyright\":\"c\"}"}, 1,
        "Fehler: Ohne --locale nicht setzbar: description, name. Erlaubt sind copyright, first_name, last_name, "
        "email_address, phone_number, demo_user, demo_password, notes; lokalisierte Felder brauchen --locale.\n");
    set("review notes over the limit",
        project + QStringList{"--json", "{\"notes\":\"" + QString(4001, 'n') + "\"}"}, 1,
        "Fehler: Feld notes: 4001 Zeichen, App Store Connect erlaubt höchstens 4000.\n");
    set("locale that climbs out", project + QStringList{"--locale", "../x", "--json", "{\"name\":\"x\"}"}, 2,
        "Fehler: --locale '../x' ist kein einzelner Ordnername (z. B. de-DE).\n");
    set("empty locale", project + QStringList{"--locale", "", "--json", "{\"name\":\"x\"}"}, 2,
        "Fehler: --locale '' ist kein einzelner Ordnername (z. B. de-DE).\n");
    set("fastlane's default texts", project + QStringList{"--locale", "default", "--json", "{\"name\":\"x\"}"}, 2,
        "Fehler: --locale 'default' ist keine Sprache: fastlane hält in diesem Ordner eigene Daten.\n");
    set("Play-store texts", project + QStringList{"--locale", "android", "--json", "{\"name\":\"x\"}"}, 2,
        "Fehler: --locale 'android' ist keine Sprache: fastlane hält in diesem Ordner eigene Daten.\n");
    // A project folder that was renamed, deleted or is not mounted gets no new tree.
    const QString gone = "Fehler: Der Projektordner ist nicht mehr da (umbenannt, gelöscht oder nicht eingehängt): "
                         "„@/Umbenannt“ fehlt. Es wurde nichts angelegt.\n";
    // failures() does not create "Umbenannt", so the path leads nowhere. Creating missing folders
    // on the way would hide the mistake and leave the texts in a new, unrelated tree.
    QTest::newRow("project folder gone") << QStringList{"metadata", "set", "--project", "@/Umbenannt", "--locale",
                                                        "de-DE", "--json", "{\"name\":\"x\"}"}
                                         << 1 << gone;
    // The fields without a language are stored by the same command, so they need the same check of
    // the project folder.
    QTest::newRow("project folder gone, review field")
        << QStringList{"metadata", "set", "--project", "@/Umbenannt", "--json", "{\"notes\":\"x\"}"} << 1 << gone;
    // "show" applies the rule for --locale that "set" has, although it just reads: a slash would
    // lead to a folder that is not a language.
    QTest::newRow("show: locale with a slash")
        << QStringList{"metadata", "show", "--project", "@", "--locale", "de-DE/x"} << 2
        << "Fehler: --locale 'de-DE/x' ist kein einzelner Ordnername (z. B. de-DE).\n";
    QTest::newRow("show: no project") << QStringList{"metadata", "show", "--locale", "de-DE"} << 2
                                      << "Fehler: --project fehlt\n";
}

// Every check runs before anything is written.
void MetadataTest::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    QTemporaryDir dir;
    // A language text and an app text exist beforehand, so a refused command that wrote anyway
    // would have something to damage in either group.
    QVERIFY(writeFileIn(dir.path() + "/fastlane/metadata/de-DE/name.txt", "Alt\n"));
    QVERIFY(writeFileIn(dir.path() + "/fastlane/metadata/copyright.txt", "2024\n"));
    checkRefusal(dir.path(), args, code, err, dir.path());
}

void MetadataTest::setLocalizedWritesOnlyChangedFields()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/fastlane/metadata/de-DE/";
    QVERIFY(writeFileIn(folder + "name.txt", "Alt\n"));
    // The text is the same as the value passed below and differs just in its line ends. Rewriting
    // it would change the file without changing the text.
    QVERIFY(writeFileIn(folder + "subtitle.txt", "Gleich\r\n\n"));
    QVERIFY(writeFileIn(folder + "promotional_text.txt", "Aktion\n"));
    QVERIFY(writeFileIn(folder + "description.txt", "Bleibt\n"));
    // 30 user-perceived characters in 35 units: a combining umlaut and a flag after an emoji.
    const QString name = QString(27, 'T') + "a\u0308\U0001F466\U0001F1E9\U0001F1EA";

    // The doubled backslash leaves \n in the JSON text, where it is an escape; a raw line break
    // inside a JSON string would not be valid.
    const QString json = "{\"name\":\"" + name + "\",\"subtitle\":\"Gleich\",\"promotional_text\":\"\","
                         "\"keywords\":\"\",\"release_notes\":\"Zeile 1\\nZeile 2\"}";
    const CliResult result =
        runTessarin({"metadata", "set", "--json", json, "--locale", "de-DE", "--project", dir.path()});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    // The line names each field that was passed, in alphabetical order, including the subtitle
    // that was not rewritten and the keywords that got no file.
    QCOMPARE(QString::fromUtf8(result.out),
             "Gesetzt: de-DE → keywords, name, promotional_text, release_notes, subtitle\n");
    QCOMPARE(result.code, 0);

    // The stored text gets one line feed at its end, which the passed value does not have.
    QCOMPARE(QString::fromUtf8(fileBytes(folder + "name.txt")), name + "\n");
    QCOMPARE(fileBytes(folder + "subtitle.txt"), QByteArray("Gleich\r\n\n")); // same text: not rewritten
    QCOMPARE(fileBytes(folder + "promotional_text.txt"), QByteArray("\n"));   // emptied
    // An emptied field keeps its file with just a line feed, but a field that is empty and had no
    // file gets none.
    QVERIFY(!QFileInfo::exists(folder + "keywords.txt"));                      // empty and new: no file
    QCOMPARE(fileBytes(folder + "release_notes.txt"), QByteArray("Zeile 1\nZeile 2\n"));
    // A field that the JSON does not mention is left alone; clearing it takes an explicit empty
    // string.
    QCOMPARE(fileBytes(folder + "description.txt"), QByteArray("Bleibt\n"));

    // A code outside the App Store's list is a folder like any other.
    const CliResult other =
        runTessarin({"metadata", "set", "--project", dir.path(), "--locale", "de-AT", "--json", "{\"name\":\"X\"}"});
    QCOMPARE(other.code, 0);
    // The language had no folder before, so "set" creates it inside a project that exists.
    QCOMPARE(fileBytes(dir.path() + "/fastlane/metadata/de-AT/name.txt"), QByteArray("X\n"));
}

void MetadataTest::setAppAndReviewFromFile()
{
    QTemporaryDir dir;
    QVERIFY(writeFileIn(dir.path() + "/work/texts.json",
                        "{\"copyright\":\"2025 Jana Beispiel\",\"first_name\":\"Jana\",\"demo_password\":\"geheim\"}"));
    // This field is not in the JSON, so it must survive while its neighbours in the same folder
    // are written.
    QVERIFY(writeFileIn(dir.path() + "/App/fastlane/metadata/review_information/last_name.txt", "Beispiel\n"));

    // Both paths are relative and fit just from the "work" folder: texts.json lies in it, and the
    // project is one level up. They must be resolved against the folder the tool is started in.
    const CliResult result = runTessarin({"metadata", "set", "--project", "../App/fastlane", "--file", "texts.json"},
                                         dir.path() + "/work");
    QCOMPARE(QString::fromUtf8(result.err), QString());
    // Without a language there is no arrow, and the names of app and review fields appear in one
    // sorted list.
    QCOMPARE(QString::fromUtf8(result.out), "Gesetzt: copyright, demo_password, first_name\n");
    QCOMPARE(result.code, 0);
    const QString metadata = dir.path() + "/App/fastlane/metadata/";
    QCOMPARE(fileBytes(metadata + "copyright.txt"), QByteArray("2025 Jana Beispiel\n"));
    QCOMPARE(fileBytes(metadata + "review_information/first_name.txt"), QByteArray("Jana\n"));
    QCOMPARE(fileBytes(metadata + "review_information/last_name.txt"), QByteArray("Beispiel\n"));
    QCOMPARE(fileBytes(metadata + "review_information/demo_password.txt"), QByteArray("geheim\n"));
    // The password must not be readable for group or others. The mask keeps just those two bits,
    // so the result has to be empty whatever the owner may do.
    QCOMPARE(QFileInfo(metadata + "review_information/demo_password.txt").permissions()
                 & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
}

void MetadataTest::jsonWinsOverFile()
{
    QTemporaryDir dir;
    // The named file does not exist, which alone would end with exit code 1. Success shows that
    // --file is not even read when --json is given. The project folder is empty, so the whole tree
    // below it is created.
    const CliResult result = runTessarin({"metadata", "set", "--project", dir.path(), "--locale", "en-US", "--file",
                                          dir.path() + "/missing.json", "--json", "{\"subtitle\":\"Fuel log\"}"});
    QCOMPARE(QString::fromUtf8(result.out), "Gesetzt: en-US → subtitle\n");
    QCOMPARE(result.code, 0);
    QCOMPARE(fileBytes(dir.path() + "/fastlane/metadata/en-US/subtitle.txt"), QByteArray("Fuel log\n"));
}

void MetadataTest::show_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("withTexts");
    QTest::addColumn<QString>("out");

    // A project without texts is not an error: each part is still named, and the exit code is 0.
    QTest::newRow("no metadata folder") << QStringList{} << false
                                        << "Keine Sprachen in metadata/.\nApp:\n  (leer)\nReview:\n  (leer)\n";
    // Long values are cut after 80 characters. "Zeile eins", the sign for the line break and
    // "Zeile zwei " make 22, so 58 of the 280 x follow before the ellipsis.
    const QString shown = QString("Zeile eins⏎Zeile zwei ") + QString(58, 'x') + "…";
    const QString emoji = sampleEmoji();
    // The Japanese name is cut by visible characters too: 2 + 4 from the emoji + 74 umlauts = 80,
    // although the file holds 80 umlauts. An empty file is listed with an empty value, whereas a
    // folder without files shows "(leer)".
    QTest::newRow("every language, then app and review")
        << QStringList{} << true
        << "Sprache de-DE:\n"
           "  description: " + shown + "\n"
           "  keywords: \n"
           "  name: Tankbuch\n"
           "Sprache en-US:\n"
           "  (leer)\n"
           "Sprache ja:\n"
           "  name: 燃費" + emoji + combinedUmlauts(74) + "…\n"
           "App:\n"
           "  copyright: 2025 Jana\n"
           "Review:\n"
           "  first_name: Jana\n";
    // Naming a language leaves out the app and review parts as well as the other languages.
    QTest::newRow("one language") << QStringList{"--locale", "de-DE"} << true
                                  << "Sprache de-DE:\n  description: " + shown
                                         + "\n  keywords: \n  name: Tankbuch\n";
    QTest::newRow("a language without a folder")
        << QStringList{"--locale", "fr-FR"} << true << "Sprache fr-FR:\n  (leer)\n";
}

void MetadataTest::show()
{
    QFETCH(QStringList, options);
    QFETCH(bool, withTexts);
    QFETCH(QString, out);
    QTemporaryDir dir;
    const QString metadata = dir.path() + "/fastlane/metadata/";
    if (withTexts) {
        QVERIFY(writeFileIn(metadata + "de-DE/name.txt", "Tankbuch\n"));
        // An empty file and a missing one are told apart: this one gets its line in the output,
        // while the other absent fields get none.
        QVERIFY(writeFileIn(metadata + "de-DE/keywords.txt", ""));
        QVERIFY(writeFileIn(metadata + "de-DE/description.txt",
                            "Zeile eins\nZeile zwei " + QByteArray(280, 'x') + "\n"));
        // "notes" is a field of the review and not of a language, so a file of that name in a
        // language folder is passed over.
        QVERIFY(writeFileIn(metadata + "de-DE/notes.txt", "no field of the table\n"));
        QVERIFY(writeFileIn(metadata + "ja/name.txt", ("燃費" + sampleEmoji() + combinedUmlauts(80)).toUtf8()));
        QVERIFY(QDir().mkpath(metadata + "en-US"));
        // A hidden folder must not be listed as a language; the same goes for review_information,
        // created below.
        QVERIFY(QDir().mkpath(metadata + ".git"));
        QVERIFY(writeFileIn(metadata + "copyright.txt", "2025 Jana\n"));
        QVERIFY(writeFileIn(metadata + "review_information/first_name.txt", "Jana\n"));
    }
    const CliResult result = runTessarin(QStringList{"metadata", "show", "--project", dir.path()} + options);
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), out);
    QCOMPARE(result.code, 0);
}

// The macro needs just the class declaration above it, so the two slots defined after it still
// belong to the run.
QTEST_GUILESS_MAIN(MetadataTest)
void MetadataTest::unreadableFieldIsSetAsideWithTheNotice_data()
{
    QTest::addColumn<bool>("fifo"); // else 2 MiB of text, over the read cap
    QTest::addColumn<QString>("reason");
    // Twice the limit named in the reason, so the size alone makes the field unreadable; its
    // content is plain text.
    QTest::newRow("2 MiB of text") << false << "zu groß, mehr als 1 MiB";
    // An ordinary open for reading on a FIFO waits until someone writes to it, so a tool that
    // simply opened the file would hang here.
    QTest::newRow("FIFO") << true << "keine normale Datei";
}

// A field file that could not be read is not taken for an absent one and replaced: "set"
// moves it aside first and prints the one notice for a file set aside; the others stay.
void MetadataTest::unreadableFieldIsSetAsideWithTheNotice()
{
    QFETCH(bool, fifo);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/fastlane/metadata/de-DE/";
    // A readable neighbour in the same folder, which must be neither moved nor rewritten when the
    // description is set aside.
    QVERIFY(writeFileIn(folder + "subtitle.txt", "Bleibt\n"));
    const QByteArray big(2 * 1024 * 1024, 'x');
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "description.txt").constData(), 0644), 0);
    else
        QVERIFY(writeFileIn(folder + "description.txt", big));

    const CliResult result = runTessarin({"metadata", "set", "--project", dir.path(), "--locale", "de-DE", "--json",
                                          "{\"description\":\"Neu\",\"name\":\"App\"}"});
    // The end of the new name varies, hence the pattern. QDir::System is needed because a FIFO is
    // not a regular file and QDir::Files alone would not list it.
    const QStringList aside = QDir(folder).entryList({"description.txt.unreadable-*"}, QDir::Files | QDir::System);
    // Has to come before the calls to first() below: a failed comparison leaves the test, so they
    // do not run on an empty list.
    QCOMPARE(aside.size(), 1);
    // The expected text comes from the same function in the core library, so a change of wording
    // there needs no change here. What is checked is the right path, reason and new name.
    QCOMPARE(QString::fromUtf8(result.err),
             "⚠️  " + tsn::setAsideNotice(folder + "description.txt", reason, folder + aside.first()) + "\n");
    QCOMPARE(QString::fromUtf8(result.out), QString("Gesetzt: de-DE → description, name\n"));
    // Setting a file aside is a notice on the error stream and not a failure, so the fields are
    // still written and the exit code is 0.
    QCOMPARE(result.code, 0);
    QCOMPARE(fileBytes(folder + "description.txt"), QByteArray("Neu\n"));
    QCOMPARE(fileBytes(folder + "subtitle.txt"), QByteArray("Bleibt\n"));
    // The old content must survive in full under the new name. A FIFO has no content to compare,
    // and reading it could block.
    if (!fifo)
        QCOMPARE(fileBytes(folder + aside.first()), big);
}

#include "tst_metadata.moc"
