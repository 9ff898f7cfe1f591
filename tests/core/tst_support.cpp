#include "core/support/Files.h"
#include "core/support/Json.h"
#include "core/support/Text.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <QJsonDocument>

using namespace tsn;

class SupportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void atomicWriteReplacesWholeFile();
    void atomicWriteFailureKeepsOldFile();
    void atomicWriteWithOwnerOnlyPermissions();
    void jsonSortedCompactAndPretty();
    void shellQuote_data();
    void shellQuote();
    void shellQuoteSurvivesTheShell();
    void safeFileName_data();
    void safeFileName();
    void trimmedSpacesAndTabs_data();
    void trimmedSpacesAndTabs();
    void naturalOrder();
};

void SupportTest::atomicWriteReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFileAtomically(path, "first version, longer"));
    QVERIFY(writeFileAtomically(path, "second"));
    QCOMPARE(*readFile(path), QByteArray("second"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

void SupportTest::atomicWriteFailureKeepsOldFile()
{
    if (geteuid() == 0)
        QSKIP("root ignores folder permissions");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFileAtomically(path, "old"));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    QVERIFY(!writeFileAtomically(path, "new", &error));
    QVERIFY(!error.isEmpty());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(*readFile(path), QByteArray("old"));
}

void SupportTest::atomicWriteWithOwnerOnlyPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFileAtomically(path, "pw", nullptr, ownerOnlyFilePermissions));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
    QVERIFY(!(QFile::permissions(path) & others));
    QVERIFY(!readFile(dir.filePath(QStringLiteral("missing"))));
}

void SupportTest::jsonSortedCompactAndPretty()
{
    QJsonObject o{{"b", 1}, {"a", QJsonObject{{"z", true}, {"y", "x/y"}}}};
    QCOMPARE(jsonBytes(o, JsonStyle::Compact), QByteArray("{\"a\":{\"y\":\"x/y\",\"z\":true},\"b\":1}"));
    const QByteArray pretty = jsonBytes(o, JsonStyle::Pretty);
    QVERIFY(pretty.contains('\n'));
    QCOMPARE(QJsonDocument::fromJson(pretty).object(), o);
    QCOMPARE(jsonBytes(QJsonValue(QStringLiteral("a\"b")), JsonStyle::Compact), QByteArray("\"a\\\"b\""));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.json"));
    QVERIFY(writeJson(path, QJsonArray{1, 2}, JsonStyle::Compact));
    QCOMPARE(*readFile(path), QByteArray("[1,2]"));
}

void SupportTest::shellQuote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "abc" << "'abc'";
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("single quote") << "it's" << "'it'\\''s'";
    QTest::newRow("dollar and space") << "$HOME x" << "'$HOME x'";
}

void SupportTest::shellQuote()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(tsn::shellQuote(text), quoted);
}

void SupportTest::shellQuoteSurvivesTheShell()
{
    const QString nasty = QStringLiteral("a'b\"c $(touch /tmp/x) `id` \\ ; | & \n end");
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + tsn::shellQuote(nasty)});
    QVERIFY(sh.waitForFinished());
    QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), nasty);
}

void SupportTest::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "de-DE" << true;
    QTest::newRow("dots inside") << "a..b.png" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent path") << "../x" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
}

void SupportTest::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeFileName(name), safe);
}

void SupportTest::trimmedSpacesAndTabs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("both ends") << " \t1.5\t " << "1.5";
    QTest::newRow("inner blanks stay") << "\t1 .5 " << "1 .5";
    QTest::newRow("line breaks stay") << " 1.5\n" << "1.5\n";
    QTest::newRow("only blanks") << " \t " << "";
}

void SupportTest::trimmedSpacesAndTabs()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(tsn::trimmedSpacesAndTabs(text), trimmed);
}

void SupportTest::naturalOrder()
{
    QStringList names{"10.png", "b.png", "2.png", "A.png", "1.png", "shot 11.png", "Shot 9.png"};
    std::sort(names.begin(), names.end(), naturalLess);
    QCOMPARE(names, (QStringList{"1.png", "2.png", "10.png", "A.png", "b.png", "Shot 9.png", "shot 11.png"}));
}

QTEST_GUILESS_MAIN(SupportTest)
#include "tst_support.moc"
