// The tool's files under faults, run as a user or an attacker would meet them: a full disk,
// links to devices, FIFOs, links that lead out of the project, broken files, two writers
// at once, output that cannot be written and names with control characters.
#include "tests/cli/CliTool.h"
#include "tests/support/FileSystemFaults.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace tsn::test;

namespace {

// The tool with its memory capped, so that a file without end ends the process instead of
// the machine's memory.
CliResult runBounded(const QStringList &args, const QString &workingDirectory,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                     const QStringList &prefix = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's shadow memory alone exceeds any address-space limit; the checking
    // build caps the resident memory through the sanitizer instead.
    QProcessEnvironment bounded = environment;
    const QString options = bounded.value(QStringLiteral("ASAN_OPTIONS"));
    bounded.insert(QStringLiteral("ASAN_OPTIONS"), (options.isEmpty() ? QString() : options + QLatin1Char(':'))
                                                       + QStringLiteral("hard_rss_limit_mb=2048"));
    process.setProcessEnvironment(bounded);
#else
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] {
        const rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
    });
#endif
    QStringList command = prefix + QStringList{tessarinPath()} + args;
    process.start(command.takeFirst(), command);
    CliResult result;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        result.err = "<still running after 20 s>";
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool makeLink(const QString &target, const QString &link)
{
    return QDir().mkpath(QFileInfo(link).path()) && QFile::link(target, link);
}

bool makeFifo(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).path()) && ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

QJsonObject selectionAt(const QString &project)
{
    return QJsonDocument::fromJson(fileBytes(project + "/fastlane/tessarinstudio/upload-selection.json")).object();
}

// A project "App" in `root`: a German name, a selection of de-DE's one image, a project file.
void writeProject(const QString &root)
{
    const QString fastlane = root + "/App/fastlane";
    QVERIFY(writeFileIn(fastlane + "/metadata/de-DE/name.txt", "Alt\n"));
    QVERIFY(writeFileIn(fastlane + "/screenshots/de-DE/a.png", pngBytes(1206, 2622)));
    QVERIFY(writeFileIn(fastlane + "/tessarinstudio/upload-selection.json", "{\"de-DE\":[\"a.png\"]}"));
    QVERIFY(writeFileIn(root + "/App/App.xcodeproj/project.pbxproj", "\t\tMARKETING_VERSION = 1.0;\n"));
}

} // namespace

class FilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullDiskFailsAndKeepsEveryFile_data();
    void fullDiskFailsAndKeepsEveryFile();
    void specialFilesNeitherHangNorExhaustMemory_data();
    void specialFilesNeitherHangNorExhaustMemory();
    void linksLeadingOutAreNotWrittenThrough_data();
    void linksLeadingOutAreNotWrittenThrough();
    void brokenSelectionIsMovedAsideNotOverwritten();
    void twoWritersKeepBothLocales();
    void readOnlyFolderIsNoSuccess();
    void lostOutputIsNoSuccess();
    void controlCharactersInNames_data();
    void controlCharactersInNames();
    void listEscapesControlCharacters();
    void projectTextIsShownEscaped_data();
    void projectTextIsShownEscaped();
    void clearDeletesNamesThatAreNotUtf8();
};

void FilesTest::fullDiskFailsAndKeepsEveryFile_data()
{
    QTest::addColumn<FullDisk::Kind>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");

    const QList<std::pair<const char *, FullDisk::Kind>> kinds{{"tmpfs", FullDisk::Kind::Tmpfs},
                                                              {"preload", FullDisk::Kind::Preload}};
    for (const auto &[kindName, kind] : kinds) {
        const auto row = [&](const char *name, const QStringList &args, const QString &err) {
            QTest::addRow("%s: %s", kindName, name) << kind << args << err;
        };
        row("metadata set", {"metadata", "set", "--project", "App", "--locale", "de-DE", "--json", "{\"name\":\"Neu\"}"},
            "Fehler: Die Datei „@/App/fastlane/metadata/de-DE/name.txt“ konnte nicht gesichert werden: Kein "
            "Speicherplatz mehr frei\n");
        row("clear", {"clear", "--project", "App", "--locale", "de-DE"},
            "Fehler: Upload-Auswahl konnte nicht gespeichert werden: @/App/fastlane/tessarinstudio/"
            "upload-selection.json (Sperre „@/App/fastlane/tessarinstudio/upload-selection.lock“ ließ sich nicht "
            "setzen: Kein Speicherplatz mehr frei)\n");
        row("set", {"set", "--project", "App", "--locale", "de-DE", "--ordered", "../in/b.png"},
            "Fehler: Kopieren fehlgeschlagen für b.png: Kein Speicherplatz mehr frei\n");
        row("version set", {"version", "set", "2.0", "--project", "App"},
            "Fehler: Schreiben fehlgeschlagen: @/App/App.xcodeproj/project.pbxproj (Kein Speicherplatz mehr frei)\n");
        // The selection is saved before any image goes: here it cannot be, so all stay.
        row("clear --delete-files", {"clear", "--project", "App", "--locale", "de-DE", "--delete-files"},
            "Fehler: Upload-Auswahl konnte nicht gespeichert werden: @/App/fastlane/tessarinstudio/"
            "upload-selection.json (Sperre „@/App/fastlane/tessarinstudio/upload-selection.lock“ ließ sich nicht "
            "setzen: Kein Speicherplatz mehr frei)\n");
        // No half-made language folder stays behind for the application to list.
        row("locale add", {"locale", "add", "fr-FR", "--from", "de-DE", "--project", "App"},
            "Fehler: Die Datei „@/App/fastlane/metadata/fr-FR/name.txt“ konnte nicht gesichert werden: Kein "
            "Speicherplatz mehr frei\n");
    }
}

// On a full file system a command fails with the system's reason in German, claims no
// success, and leaves every file as it was: no 0-byte file, no temporary file.
void FilesTest::fullDiskFailsAndKeepsEveryFile()
{
    QFETCH(FullDisk::Kind, kind);
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(writeFileIn(dir.path() + "/in/b.png", pngBytes(1179, 2556)));
    const QString disk = dir.path() + "/disk";
    FullDisk full(kind, disk);
    writeProject(disk);
    QVERIFY(full.fill());
    const auto before = treeSnapshot(disk + "/App");

    const CliResult result = runBounded(args, disk, full.environment());
    QCOMPARE(QString::fromUtf8(result.err), err.replace('@', QFileInfo(disk).canonicalFilePath()));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.code, 1);
    QCOMPARE(treeSnapshot(disk + "/App"), before);
}

void FilesTest::specialFilesNeitherHangNorExhaustMemory_data()
{
    QTest::addColumn<QString>("special"); // path in the temporary folder
    QTest::addColumn<bool>("fifo");       // else a link to /dev/zero
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString pbxproj = "App/App.xcodeproj/project.pbxproj";
    const QString selection = "App/fastlane/tessarinstudio/upload-selection.json";
    const QString name = "App/fastlane/metadata/de-DE/name.txt";
    const QStringList versionSet{"version", "set", "2.0", "--project", "App"};
    const QStringList show{"metadata", "show", "--project", "App", "--locale", "de-DE"};
    const QStringList status{"status", "--project", "App", "--platform", "macos"};
    const QString versionErr = "Fehler: project.pbxproj nicht lesbar: @/" + pbxproj + " (keine normale Datei)\n";
    const QString shown = "Sprache de-DE:\n  subtitle: Untertitel\n";
    const QString statusErr = "Fehler: Upload-Auswahl nicht lesbar: @/" + selection
        + " (keine normale Datei). Der nächste set oder clear legt sie beiseite.\n";
    for (const bool fifo : {false, true}) {
        const char *kind = fifo ? "FIFO" : "link to /dev/zero";
        const auto row = [&](const char *what, const QString &special, const QStringList &args, int code,
                             const QString &out, const QString &err) {
            QTest::addRow("%s: %s", what, kind) << special << fifo << args << code << out << err;
        };
        row("version set, project file", pbxproj, versionSet, 1, "", versionErr);
        row("metadata show, store text", name, show, 0, shown, "");
        row("status, selection", selection, status, 1, "", statusErr);
        // Only regular files are images: a language whose one "image" is special has none.
        row("status, image", "App/fastlane/screenshots/en-US/b.png", status, 0,
            "de-DE: 1/1 ausgewählt\n  iPhone #1  a.png\n", "");
        row("screenshots validate, image", "App/fastlane/screenshots/de-DE/b.png",
            {"screenshots", "validate", "--project", "App", "--platform", "macos"}, 0,
            "✅ de-DE: 1 Bilder, Slots iphone61\n\nAlles im Rahmen der ASC-Specs.\n", "");
        row("set, image to copy", "in/c.png", {"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/c.png"},
            1, "", "Fehler: Keine normale Datei: in/c.png\n");
    }
    QTest::newRow("metadata set --file, link to /dev/zero")
        << "in/values.json" << false
        << QStringList{"metadata", "set", "--project", "App", "--locale", "de-DE", "--file", "in/values.json"} << 1
        << "" << "Fehler: Datei nicht lesbar: in/values.json (zu groß, mehr als 16 MiB)\n";
}

// A link to /dev/zero or a FIFO in a cloned project (or handed to the tool) neither makes a
// command grow until it runs out of memory nor wait for ever: it is skipped or reported.
void FilesTest::specialFilesNeitherHangNorExhaustMemory()
{
    QFETCH(QString, special);
    QFETCH(bool, fifo);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    writeProject(dir.path());
    QVERIFY(writeFileIn(dir.path() + "/App/fastlane/metadata/de-DE/subtitle.txt", "Untertitel\n"));
    const QString path = dir.path() + '/' + special;
    QFile::remove(path);
    QVERIFY(fifo ? makeFifo(path) : makeLink("/dev/zero", path));

    const CliResult result = runBounded(args, dir.path());
    QCOMPARE(QString::fromUtf8(result.err), err.replace('@', dir.path()));
    QCOMPARE(QString::fromUtf8(result.out), out);
    QCOMPARE(result.code, code);
}

void FilesTest::linksLeadingOutAreNotWrittenThrough_data()
{
    QTest::addColumn<QString>("link");   // in the project, to the same path below "outside"
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");

    const QString leaves = "führt über eine Verknüpfung aus „@/App/fastlane“ hinaus";
    QTest::newRow("set, linked screenshot")
        << "fastlane/screenshots/de-DE/a.png"
        << QStringList{"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/a.png"} << 1
        << "Fehler: Kopieren fehlgeschlagen für a.png: " + leaves + "\n";
    QTest::newRow("metadata set, linked store text")
        << "fastlane/metadata/de-DE/name.txt"
        << QStringList{"metadata", "set", "--project", "App", "--locale", "de-DE", "--json", "{\"name\":\"Neu\"}"} << 1
        << "Fehler: Die Datei „@/App/fastlane/metadata/de-DE/name.txt“ konnte nicht gesichert werden: " + leaves
            + "\n";
    QTest::newRow("clear --delete-files, linked locale folder")
        << "fastlane/screenshots/de-DE"
        << QStringList{"clear", "--project", "App", "--locale", "de-DE", "--delete-files"} << 1
        << "Fehler: Nichts gelöscht: @/App/fastlane/screenshots/de-DE/a.png " + leaves + ".\n";
    QTest::newRow("set, linked selection folder")
        << "fastlane/tessarinstudio"
        << QStringList{"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/b.png"} << 1
        << "Fehler: Upload-Auswahl konnte nicht gespeichert werden: @/App/fastlane/tessarinstudio/"
           "upload-selection.json (Sperre „@/App/fastlane/tessarinstudio/upload-selection.lock“ ließ sich nicht "
           "setzen: " + leaves + ")\n";
    QTest::newRow("version set, linked project package")
        << "App.xcodeproj" << QStringList{"version", "set", "2.0", "--project", "App"} << 1
        << "Fehler: Schreiben fehlgeschlagen: @/App/App.xcodeproj/project.pbxproj (führt über eine Verknüpfung aus "
           "„@/App“ hinaus)\n";
    QTest::newRow("metadata show reads through a link")
        << "fastlane/metadata/de-DE/name.txt"
        << QStringList{"metadata", "show", "--project", "App", "--locale", "de-DE"} << 0 << "";
}

// Nothing outside the project's folder (its fastlane folder for screenshots, texts and the
// selection) is written or deleted through a link; reading through one stays allowed.
void FilesTest::linksLeadingOutAreNotWrittenThrough()
{
    QFETCH(QString, link);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    writeProject(root);
    QVERIFY(writeFileIn(root + "/in/a.png", pngBytes(1206, 2622)));
    QVERIFY(writeFileIn(root + "/in/b.png", pngBytes(1206, 2622)));
    // The same tree once more outside the project, and the link in the project leading there.
    QVERIFY(copyTree(root + "/App", root + "/outside"));
    const QString inside = root + "/App/" + link;
    QVERIFY(QFileInfo(inside).isDir() ? QDir(inside).removeRecursively() : QFile::remove(inside));
    QVERIFY(makeLink(root + "/outside/" + link, inside));
    const auto outside = treeSnapshot(root + "/outside");

    const CliResult result = runBounded(args, root);
    QCOMPARE(QString::fromUtf8(result.err), err.replace('@', root));
    QCOMPARE(result.code, code);
    QCOMPARE(treeSnapshot(root + "/outside"), outside);
    if (code == 0)
        QCOMPARE(QString::fromUtf8(result.out), QString("Sprache de-DE:\n  name: Alt\n"));
}

// A selection that exists but does not decode is never read as empty and overwritten:
// status says it is unreadable, set moves it aside, says so, and starts a new one.
void FilesTest::brokenSelectionIsMovedAsideNotOverwritten()
{
    QTemporaryDir dir;
    writeProject(dir.path());
    QVERIFY(writeFileIn(dir.path() + "/in/b.png", pngBytes(1206, 2622)));
    const QString folder = dir.path() + "/App/fastlane/tessarinstudio";
    const QByteArray broken = "{\"de-DE\":[\"a.png\"],\"en-US\":[\"b.p"; // cut short
    QVERIFY(writeFileIn(folder + "/upload-selection.json", broken));

    const CliResult status = runBounded({"status", "--project", "App"}, dir.path());
    QCOMPARE(QString::fromUtf8(status.err),
             "Fehler: Upload-Auswahl nicht lesbar: " + folder
                 + "/upload-selection.json (kein JSON-Objekt aus Listen von Dateinamen). Der nächste set oder clear "
                   "legt sie beiseite.\n");
    QCOMPARE(status.out, QByteArray());
    QCOMPARE(status.code, 1);

    const CliResult set =
        runBounded({"set", "--project", "App", "--locale", "fr-FR", "--ordered", "in/b.png"}, dir.path());
    QCOMPARE(set.code, 0);
    const QStringList aside = QDir(folder).entryList({"upload-selection.json.unreadable-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY2(QRegularExpression("^upload-selection\\.json\\.unreadable-\\d{8}-\\d{6}$").match(aside.first()).hasMatch(),
             qPrintable(aside.first()));
    QCOMPARE(fileBytes(folder + '/' + aside.first()), broken);
    QCOMPARE(QString::fromUtf8(set.err),
             "⚠️  Upload-Auswahl nicht lesbar: " + folder
                 + "/upload-selection.json (kein JSON-Objekt aus Listen von Dateinamen). Sie liegt jetzt als "
                 + aside.first() + " daneben; die neue Auswahl beginnt leer.\n");
    QCOMPARE(selectionAt(dir.path() + "/App"), QJsonDocument::fromJson("{\"fr-FR\":[\"b.png\"]}").object());
}

// Two runs for different languages of one project at the same moment both keep their
// language: the load, change and save of the selection holds the lock.
void FilesTest::twoWritersKeepBothLocales()
{
    QTemporaryDir dir;
    QVERIFY(writeFileIn(dir.path() + "/in/a.png", pngBytes(1206, 2622)));
    QVERIFY(QDir().mkpath(dir.path() + "/App/fastlane"));
    const QStringList locales{"de-DE", "en-US", "fr-FR"};
    for (int round = 0; round < 12; ++round) {
        QFile::remove(dir.path() + "/App/fastlane/tessarinstudio/upload-selection.json");
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const QString &locale : locales) {
            auto &process = runs.emplace_back(std::make_unique<QProcess>());
            process->setWorkingDirectory(dir.path());
            process->start(tessarinPath(), {"set", "--project", "App", "--locale", locale, "--ordered", "in/a.png"});
        }
        for (const auto &process : runs) {
            QVERIFY(process->waitForFinished(30000));
            QCOMPARE(process->exitCode(), 0);
        }
        QCOMPARE(selectionAt(dir.path() + "/App").keys(), locales);
    }
}

// Images that could not be deleted are no "Geleert": root ignores the folder's
// permissions, so the tool runs without root's privileges there.
void FilesTest::readOnlyFolderIsNoSuccess()
{
    QTemporaryDir dir;
    writeProject(dir.path());
    const QString fastlane = dir.path() + "/App/fastlane";
    QVERIFY(QFile::setPermissions(fastlane + "/screenshots/de-DE", QFileDevice::Permissions(0x5555)));

    const CliResult result = runBounded({"clear", "--project", "App", "--locale", "de-DE", "--delete-files"},
                                        dir.path(), QProcessEnvironment::systemEnvironment(), unprivileged({}));
    QCOMPARE(QString::fromUtf8(result.err),
             QString("Fehler: Auswahl von de-DE geleert, aber nicht gelöscht: a.png (Keine Berechtigung).\n"));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.code, 1);
    QVERIFY(QFileInfo::exists(fastlane + "/screenshots/de-DE/a.png"));
    QCOMPARE(selectionAt(dir.path() + "/App"), QJsonDocument::fromJson("{\"de-DE\":[]}").object());
    QVERIFY(QFile::setPermissions(fastlane + "/screenshots/de-DE", QFileDevice::Permissions(0x7755)));
}

// Output that could not be written is no success either.
void FilesTest::lostOutputIsNoSuccess()
{
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    process.start(tessarinPath(), {"specs", "--json"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QString("Fehler: Ausgabe konnte nicht geschrieben werden: Kein Speicherplatz mehr frei\n"));
    QCOMPARE(process.exitCode(), 1);
}

void FilesTest::controlCharactersInNames_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("trailing blank") << "de-DE " << "de-DE ";
    QTest::newRow("leading blank") << " de-DE" << " de-DE";
    QTest::newRow("line feed") << "de-DE\nfr-FR" << "de-DE\\nfr-FR";
    QTest::newRow("escape") << "de\x1b[2J" << "de\\x1B[2J";
    QTest::newRow("delete") << "de\x7f" << "de\\x7F";
}

// A locale code becomes a folder: "de-DE " would be a second German beside "de-DE".
void FilesTest::controlCharactersInNames()
{
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    writeProject(dir.path());
    QVERIFY(writeFileIn(dir.path() + "/in/b.png", pngBytes(1206, 2622)));
    const QString err = "Fehler: --locale '" + shown + "' ist kein einzelner Ordnername (z. B. de-DE).\n";
    checkRefusal(dir.path(), {"set", "--project", "@/App", "--locale", locale, "--ordered", "@/in/b.png"}, 2, err);
    checkRefusal(dir.path(), {"clear", "--project", "@/App", "--locale", locale}, 2, err);
    checkRefusal(dir.path(),
                 {"metadata", "set", "--project", "@/App", "--locale", locale, "--json", "{\"name\":\"X\"}"}, 2, err);
}

// A folder name cannot forge lines or columns of the list.
void FilesTest::listEscapesControlCharacters()
{
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(root + "/Evil\nFake\t/fastlane"));
    QVERIFY(QDir().mkpath(root + "/Good/fastlane"));
    const CliResult result = runBounded({"list", "--root", root}, root);
    QCOMPARE(QString::fromUtf8(result.out), "Evil\\nFake\\t\t" + root + "/Evil\\nFake\\t\nGood\t" + root + "/Good\n");
    QCOMPARE(result.code, 0);
}

// Sequences a cloned project could carry: the terminal title (OSC 0), the clipboard
// (OSC 52), a cleared screen and a colour.
const QByteArray title = "\x1b]0;pwned\x07";
const QByteArray clipboard = "\x1b]52;c;cm0gLXJmIH4=\x07";
const QByteArray clearScreen = "\x1b[2J";
const QByteArray red = "\x1b[31m";

void FilesTest::projectTextIsShownEscaped_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("shown"); // on standard output or standard error
    // The MARKETING_VERSION values of the project file, "|" between them; a value ends at ";".
    QTest::addColumn<QByteArray>("versions");
    const QByteArray both = "1.0" + clearScreen + "|2.0";
    QTest::newRow("metadata show: store text")
        << QStringList{"metadata", "show", "--project", "App"} << "  name: A\\x1B]0;pwned\\x07B" << both;
    QTest::newRow("metadata show: language folder")
        << QStringList{"metadata", "show", "--project", "App"} << "Sprache fr\\x1B[2J:" << both;
    QTest::newRow("metadata show: review text")
        << QStringList{"metadata", "show", "--project", "App"} << "  notes: \\x1B]52;c;cm0gLXJmIH4=\\x07" << both;
    QTest::newRow("validate: folder and image")
        << QStringList{"screenshots", "validate", "--project", "App"}
        << "     passt in keinen ASC-Slot: x\\x1B[31m.png (1000×1000)" << both;
    QTest::newRow("validate: locale warning")
        << QStringList{"screenshots", "validate", "--project", "App"} << "⚠️  fr\\x1B[2J: kein gültiger" << both;
    QTest::newRow("status: image") << QStringList{"status", "--project", "App"} << "  x\\x1B[31m.png" << both;
    QTest::newRow("version set: several values")
        << QStringList{"version", "set", "3.0", "--project", "App"}
        << "Fehler: Mehrere MARKETING_VERSION-Werte (1.0\\x1B[2J, 2.0)" << both;
    QTest::newRow("version set: old value")
        << QStringList{"version", "set", "3.0", "--project", "App"}
        << "MARKETING_VERSION 1.0\\x1B[2J → 3.0" << QByteArray("1.0" + clearScreen);
}

// Whatever a project holds, the terminal gets no control sequence from it: the text is
// shown with its control characters written out.
void FilesTest::projectTextIsShownEscaped()
{
    QFETCH(QStringList, args);
    QFETCH(QString, shown);
    QFETCH(QByteArray, versions);
    QTemporaryDir dir;
    const QString fastlane = dir.path() + "/App/fastlane";
    QVERIFY(writeFileIn(fastlane + "/metadata/de-DE/name.txt", "A" + title + "B\n"));
    QVERIFY(writeFileIn(fastlane + "/metadata/fr" + QString::fromLatin1(clearScreen) + "/name.txt", "Nom\n"));
    QVERIFY(writeFileIn(fastlane + "/metadata/review_information/notes.txt", clipboard + "\n"));
    QVERIFY(writeFileIn(fastlane + "/screenshots/de-DE/x" + QString::fromLatin1(red) + ".png", pngBytes(1000, 1000)));
    QVERIFY(writeFileIn(fastlane + "/screenshots/fr" + QString::fromLatin1(clearScreen) + "/a.png", pngBytes(1206, 2622)));
    QByteArray pbxproj;
    for (const QByteArray &version : versions.split('|'))
        pbxproj += "\t\tMARKETING_VERSION = " + version + ";\n";
    QVERIFY(writeFileIn(dir.path() + "/App/App.xcodeproj/project.pbxproj", pbxproj));

    const CliResult result = runBounded(args, dir.path());
    const QString output = QString::fromUtf8(result.out + result.err);
    QVERIFY2(output.contains(shown), qPrintable(output));
    for (const QChar c : output)
        QVERIFY2(c == QLatin1Char('\n') || (c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F)),
                 qPrintable(output));
}

// A name that is not valid UTF-8 cannot be written as a path text: the image is removed by
// the name the folder gives, and status counted it as clear removes it.
void FilesTest::clearDeletesNamesThatAreNotUtf8()
{
    QTemporaryDir dir;
    writeProject(dir.path());
    const QByteArray folder = QFile::encodeName(dir.path() + "/App/fastlane/screenshots/de-DE");
    const QByteArray odd = folder + "/x\xFF.png";
    {
        QFile file(QFile::decodeName(folder) + "/placeholder");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(pngBytes(1206, 2622)) > 0);
    }
    QVERIFY(::rename(QByteArray(folder + "/placeholder").constData(), odd.constData()) == 0);

    QVERIFY(runBounded({"status", "--project", "App", "--locale", "de-DE"}, dir.path())
                .out.startsWith("de-DE: 1/2 ausgewählt\n"));
    const CliResult result = runBounded({"clear", "--project", "App", "--locale", "de-DE", "--delete-files"}, dir.path());
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), QString("Geleert: de-DE (inkl. Bilder).\n"));
    QCOMPARE(result.code, 0);
    struct stat info;
    QCOMPARE(::lstat(odd.constData(), &info), -1);
    QVERIFY(!QFileInfo::exists(QFile::decodeName(folder) + "/a.png"));
    QCOMPARE(runBounded({"status", "--project", "App", "--locale", "de-DE"}, dir.path()).out,
             QByteArray("de-DE: 0/0 ausgewählt\n"));
}

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
