// The application's own folder: "TessarinStudio" in the user's data folder, or in the
// temporary folder when the data folder cannot be had.
#include "app/platform/ApplicationSupport.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;

class ApplicationSupportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void inTheDataFolder();
    void temporaryFolderWhenTheDataFolderCannotBeMade();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_saved;
};

void ApplicationSupportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_saved = qgetenv("XDG_DATA_HOME");
}

void ApplicationSupportTest::cleanup()
{
    qputenv("XDG_DATA_HOME", m_saved);
}

void ApplicationSupportTest::inTheDataFolder()
{
    const QString data = m_dir->filePath(QStringLiteral("new/data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QCOMPARE(ApplicationSupport::folder(), data + QStringLiteral("/TessarinStudio"));
    QVERIFY(QFileInfo(data).isDir()); // the data folder is made
    QVERIFY(!QFileInfo::exists(ApplicationSupport::folder())); // its own folder is not
    QCOMPARE(ApplicationSupport::subfolder(QStringLiteral("SimDriver")),
             data + QStringLiteral("/TessarinStudio/SimDriver"));
}

void ApplicationSupportTest::temporaryFolderWhenTheDataFolderCannotBeMade()
{
    // Below a plain file no folder can be made, not even by root.
    QVERIFY(writeFileAtomically(m_dir->filePath(QStringLiteral("file")), "x"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("file/data"))));
    QCOMPARE(ApplicationSupport::folder(), QDir::tempPath() + QStringLiteral("/TessarinStudio"));
    QCOMPARE(ApplicationSupport::subfolder(QStringLiteral("RecorderDylib")),
             QDir::tempPath() + QStringLiteral("/TessarinStudio/RecorderDylib"));
}

QTEST_GUILESS_MAIN(ApplicationSupportTest)
#include "tst_applicationsupport.moc"
