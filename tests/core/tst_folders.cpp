/*
 * Checks the helpers that create folders, write files into them and turn UUIDs into text and back.
 * Failures are reported in two ways: createFolders returns a message, or nothing on success, while
 * writeFileCreatingFolder throws an Error. Files are read back after the writes to show what is
 * left on disk.
 */
#include "core/support/Error.h"
#include "core/support/Files.h"
#include "core/support/Folders.h"
#include "core/support/Uuid.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

using namespace tsn;

class FoldersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createsMissingParents();
    void plainFileInTheWay();
    void uuidForm();
};

void FoldersTest::createsMissingParents()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a/b/c"));
    QCOMPARE(createFolders(folder), std::nullopt);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(createFolders(folder), std::nullopt); // there already

    writeFileCreatingFolder(dir.filePath(QStringLiteral("x/y/z.txt")), "eins");
    // The folder and the file exist by now; the new bytes replace the old ones instead of being
    // added to them.
    writeFileCreatingFolder(dir.filePath(QStringLiteral("x/y/z.txt")), "zwei");
    QCOMPARE(readFile(dir.filePath(QStringLiteral("x/y/z.txt"))), std::optional(QByteArray("zwei")));
}

void FoldersTest::plainFileInTheWay()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("datei"));
    QVERIFY(writeFileAtomically(file, "x"));

    // The path exists, but as a plain file, which must not pass for a folder that is there
    // already.
    const std::optional<QString> onFile = createFolders(file);
    QVERIFY(onFile);
    // Only the fixed beginning with the path is compared; the reason after the colon is left open.
    QVERIFY2(onFile->startsWith(QStringLiteral("Der Ordner „") + file + QStringLiteral("“ konnte nicht angelegt werden: ")),
             qPrintable(*onFile));
    QVERIFY(createFolders(file + QStringLiteral("/unter")));

    QVERIFY_THROWS_EXCEPTION(Error, writeFileCreatingFolder(file + QStringLiteral("/unter/a.txt"), "y"));
    // A folder where the file should go: the write fails and says which file.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("ordner"))));
    try {
        writeFileCreatingFolder(dir.filePath(QStringLiteral("ordner")), "y");
        // Reached only if nothing was thrown.
        QFAIL("wrote over a folder");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("konnte nicht geschrieben werden")), qPrintable(error.message()));
    }
    // None of the failed attempts above may have touched the file that was in the way.
    QCOMPARE(readFile(file), std::optional(QByteArray("x")));
}

void FoldersTest::uuidForm()
{
    const QUuid id = QUuid::fromString(QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b"));
    QCOMPARE(uuidText(id), QStringLiteral("6F1C2A0E-4B7D-4E21-9A53-0C8D9E7F1A2B"));
    // Text is written in capitals but read in either case, even mixed.
    QCOMPARE(uuidFromText(QStringLiteral("6F1C2A0E-4B7D-4E21-9A53-0C8D9E7F1A2B")), std::optional(id));
    QCOMPARE(uuidFromText(QStringLiteral("6f1c2a0e-4B7D-4e21-9a53-0c8d9e7f1a2b")), std::optional(id));
    // The nil UUID is a value like others, so a failed parse shows in the empty optional and not
    // in a null QUuid.
    QCOMPARE(uuidFromText(QStringLiteral("00000000-0000-0000-0000-000000000000")), std::optional(QUuid()));
    // Stricter than QUuid::fromString, which takes braces: just the hyphenated form counts, with
    // nothing before or after it.
    for (const QString &bad : {QStringLiteral("{6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b}"),
                               QStringLiteral("6f1c2a0e4b7d4e219a530c8d9e7f1a2b"),
                               QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2g"),
                               QStringLiteral(" 6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b"),
                               QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b\n"), QString()}) {
        QCOMPARE(uuidFromText(bad), std::nullopt);
    }
}

QTEST_GUILESS_MAIN(FoldersTest)
#include "tst_folders.moc"
