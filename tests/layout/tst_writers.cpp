// Every file the programs write in a project or for the user goes through the one atomic,
// inside-the-folder helper (core/support/Files.h), and every folder they make through its
// createFolder, which never makes the folder a write is anchored at: a project folder that
// was renamed, deleted or is not mounted must not come back as a new tree. This test reads
// the sources of core/, app/ and cli/ and names every place that opens or creates a file for
// writing on its own (QSaveFile, QFile with a write mode, streams, fopen, open with a write
// flag, copies, image writers) or makes a folder on its own (mkpath, mkdir,
// create_directories), unless it is on the short list below, where each entry says why it may.
#include "tests/support/TestSupport.h"

#include <QRegularExpression>

using namespace tsn;

namespace {

// A place that may write on its own: the file, a piece of its line (none: any line of the
// file), and why.
struct Allowed {
    const char *file;
    const char *line;
    const char *why;
};

const Allowed allowed[] = {
    {"core/support/Files.cpp", nullptr, "the helper itself"},
    {"core/support/PrivateFolder.cpp", "::mkdir(", "a folder of the system's own, made private (0700) or refused"},
    {"core/RunStatusChannel.cpp", "root.mkdir(",
     "the runs folder under the home folder, made private; no project folder"},
    {"app/model/DemoEnvironment.cpp", "buffer.open(QIODevice::WriteOnly)",
     "a QBuffer: the demo screenshots are encoded into memory, then written atomically"},
    {"app/model/DemoEnvironment.cpp", "QDir().mkpath(",
     "the demo workspace in the application's own support folder, made anew when its marker is missing"},
    {"app/model/CLIInstaller.cpp", "fs::copy_file(",
     "the installer copies the tool to its \".tessarin.tmp-\" name in ~/.local/bin (made executable, "
     "then renamed into place), the documented way to install it"},
    {"app/model/CLIInstaller.cpp", "fs::create_directories(", "~/.local/bin, where the tool is installed"},
    {"app/marketing/MagickFiles.cpp", "::mkdir(",
     "ImageMagick's private temporary work folder, made fresh (a planted one is refused)"},
    {"app/marketing/FrameMaskCache.cpp", "QDir().mkpath(", "the parents of the frame-mask cache in the cache folder"},
    {"cli/ScreenshotRun.cpp", "QDir().mkpath(m_path)", "the run's scratch folder in the temporary folder"},
    {"cli/ScreenshotRunHelpers.cpp", "QDir(parent).mkdir(name)",
     "reserves the backup's stamp folder inside the folder createFolder just made under the fastlane anchor"},
    {"app/automation/SimDriverSession.cpp", "m_log.open(",
     "the driver's log, appended while it runs, in the application's own support folder"},
    {"app/marketing/MagickFiles.cpp", "QFile::link(",
     "a link in ImageMagick's private temporary work folder, for an input path ImageMagick cannot take"},
    {"cli/ScreenshotRunHelpers.cpp", "std::filesystem::copy(",
     "the backup of an old screenshot library into a folder the run has just created for it"},
};

// What opens or creates a file for writing, as written in our sources.
const QRegularExpression &writerPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(\bQSaveFile\b|\bQTemporaryFile\b|\bQImageWriter\b|\b(?:QIODevice|QFile|QFileDevice)::(?:WriteOnly|ReadWrite|Append|Truncate)\b)"
        R"(|\b(?:std::)?o?fstream\b|\bfopen\s*\([^;]*"[^"]*[wa+][^"]*")"
        R"(|\bO_(?:WRONLY|RDWR|CREAT)\b|\bcreat\s*\()"
        R"(|\b(?:std::filesystem|fs)::(?:copy|copy_file|create_symlink|create_hard_link)\s*\(|\bQFile::(?:copy|link)\s*\()"
        R"(|\bmkpath\s*\(|\bmkdir\s*\(|\bcreate_directories?\s*\()"));
    return pattern;
}

// The line without its comment, so that a comment about writers is none.
QString code(const QString &line)
{
    const qsizetype comment = line.indexOf(QLatin1String("//"));
    return comment < 0 ? line : line.left(comment);
}

const Allowed *allowance(const QString &file, const QString &line)
{
    for (const Allowed &entry : allowed) {
        if (file == QLatin1String(entry.file) && (!entry.line || line.contains(QLatin1String(entry.line))))
            return &entry;
    }
    return nullptr;
}

} // namespace

class WritersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void patternFindsWriters_data();
    void patternFindsWriters();
    void onlyListedPlacesWriteOnTheirOwn();
};

void WritersTest::patternFindsWriters_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("writer");
    QTest::newRow("QSaveFile") << "    QSaveFile file(path);" << true;
    QTest::newRow("QFile write mode") << "if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))" << true;
    QTest::newRow("QFile append") << "log.open(QFile::Append)" << true;
    QTest::newRow("QFile read mode") << "if (!file.open(QIODevice::ReadOnly))" << false;
    QTest::newRow("ofstream") << "std::ofstream out(name);" << true;
    QTest::newRow("fopen for writing") << "FILE *f = fopen(name, \"wb\");" << true;
    QTest::newRow("fopen for reading") << "FILE *f = fopen(name, \"rb\");" << false;
    QTest::newRow("open with O_CREAT") << "fd = ::open(path, O_WRONLY | O_CREAT, 0600);" << true;
    QTest::newRow("filesystem copy") << "std::filesystem::copy_file(a, b, error);" << true;
    QTest::newRow("QFile::copy") << "QFile::copy(source, target);" << true;
    QTest::newRow("atomic helper") << "writeFileAtomically(path, bytes, &reason, WriteOptions::inside(dir));"
                                   << false;
    QTest::newRow("QDir::mkpath") << "if (!QDir().mkpath(folder))" << true;
    QTest::newRow("QDir::mkdir") << "QDir(parent).mkdir(name);" << true;
    QTest::newRow("mkdir(2)") << "::mkdir(path, 0700);" << true;
    QTest::newRow("create_directories") << "fs::create_directories(folder, error);" << true;
    QTest::newRow("folder helper") << "createFolder(folder, &reason, anchor)" << false;
    QTest::newRow("comment") << "x = 1; // never QSaveFile" << false;
}

void WritersTest::patternFindsWriters()
{
    QFETCH(QString, line);
    QFETCH(bool, writer);
    QCOMPARE(writerPattern().match(code(line)).hasMatch(), writer);
}

void WritersTest::onlyListedPlacesWriteOnTheirOwn()
{
    QStringList unlisted;
    const int files = test::forEachSourceLine(
        {QStringLiteral("core"), QStringLiteral("app"), QStringLiteral("cli")},
        [&](const QString &file, int number, const QString &text) {
            const QString line = code(text);
            if (line.trimmed().startsWith(QLatin1String("#include")) || !writerPattern().match(line).hasMatch())
                return;
            if (!allowance(file, line))
                unlisted.append(QStringLiteral("%1:%2: %3").arg(file).arg(number).arg(line.trimmed()));
        });
    QVERIFY2(files > 100, "the sources were not found");
    QVERIFY2(unlisted.isEmpty(),
             qPrintable(QStringLiteral("\nwrites on its own instead of through writeFileAtomically or createFolder:\n")
                        + unlisted.join(u'\n')));
}

QTEST_GUILESS_MAIN(WritersTest)
#include "tst_writers.moc"
