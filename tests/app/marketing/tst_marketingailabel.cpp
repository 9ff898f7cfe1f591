// The AI label file: which text a locale's images carry, and saving one locale's text.
#include "app/marketing/MarketingAILabel.h"
#include "core/AILabelDefaults.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tsn;

// Runs the AI label functions against real files in a temporary fastlane folder. Qt Test calls
// init() before each test function and each data row, so a row starts without a label file unless
// it writes one through writeLabelFile(). The labelText rows pass the on/off switch as an
// argument, while the readDoc rows look at the switch stored in the file. The two save tests go
// through a save and a read, then compare the bytes left on disk.
class MarketingAILabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void labelText_data();
    void labelText();
    void readDoc_data();
    void readDoc();
    void savingOneLocaleKeepsTheOthers();
    void saveOverBrokenFileKeepsItsBytesAside();

private:
    QString labelPath() const { return m_fastlane + QStringLiteral("/tessarinstudio/marketing-ailabel.json"); }
    // The folder is made first because init() leaves the fastlane folder empty and the label file
    // sits one level below it.
    void writeLabelFile(const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(labelPath()).path()));
        QVERIFY(writeFileAtomically(labelPath(), bytes));
    }

    // Owns the folder on disk: when init() assigns a new one, the previous folder is deleted with
    // its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fastlane;
};

void MarketingAILabelTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fastlane = m_dir->filePath(QStringLiteral("fastlane"));
    QVERIFY(QDir().mkpath(m_fastlane));
}

void MarketingAILabelTest::labelText_data()
{
    QTest::addColumn<QByteArray>("file"); // "<none>": no file
    QTest::addColumn<bool>("labelOn");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected"); // null: no label

    // One file serves several rows: de-DE has white space around its text, en-US holds nothing but
    // white space, fr-FR is empty, and the locale of a later row is not stored at all.
    const QByteArray stored = R"({"on":true,"text":{"de-DE":"  Mit KI gemacht\n","en-US":" \t\n","fr-FR":""}})";
    QTest::newRow("switched off, whatever the file says") << stored << false << "de-DE" << QString();
    QTest::newRow("switched off, no file") << QByteArray("<none>") << false << "de-DE" << QString();
    QTest::newRow("no file: built-in default") << QByteArray("<none>") << true << "fr-FR"
                                               << AILabelDefaults::text(QStringLiteral("fr-FR"));
    QTest::newRow("no file, unknown locale: English default") << QByteArray("<none>") << true << "xx-YY"
                                                              << AILabelDefaults::text(QStringLiteral("en-US"));
    QTest::newRow("stored text trimmed") << stored << true << "de-DE" << "Mit KI gemacht";
    QTest::newRow("stored blank gives nothing, not the default") << stored << true << "en-US" << QString();
    QTest::newRow("stored empty gives nothing") << stored << true << "fr-FR" << QString();
    QTest::newRow("locale not stored: default") << stored << true << "it" << AILabelDefaults::text(QStringLiteral("it"));
    // The stored switch is false and the text still comes back, because the labelOn argument
    // decides here and not the file's own switch.
    QTest::newRow("file switched off is not consulted")
        << QByteArray(R"({"on":false,"text":{"de-DE":"Eigener Text"}})") << true << "de-DE" << "Eigener Text";
    QTest::newRow("no texts: default") << QByteArray(R"({"on":true,"text":{}})") << true << "de-DE"
                                       << AILabelDefaults::text(QStringLiteral("de-DE"));
    QTest::newRow("on without text counts as missing")
        << QByteArray(R"({"on":true})") << true << "ja" << AILabelDefaults::text(QStringLiteral("ja"));
    // The number under ja costs de-DE its valid text too: the file counts as a whole or not at
    // all, so the default steps in.
    QTest::newRow("a text that is no string spoils the file")
        << QByteArray(R"({"on":true,"text":{"de-DE":"Eigener Text","ja":1}})") << true << "de-DE"
        << AILabelDefaults::text(QStringLiteral("de-DE"));
    QTest::newRow("not JSON") << QByteArray("{\"on\":") << true << "de-DE" << AILabelDefaults::text(QStringLiteral("de-DE"));
}

void MarketingAILabelTest::labelText()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, labelOn);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    if (file != "<none>")
        writeLabelFile(file);
    const std::optional<QString> label = loadAILabelDoc(locale, labelOn, m_fastlane);
    // A null expected string stands for no label. A blank stored text must therefore give nullopt;
    // an optional holding an empty string would fail this comparison.
    QCOMPARE(label, expected.isNull() ? std::nullopt : std::optional(expected));
}

void MarketingAILabelTest::readDoc_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("locales");
    QTest::newRow("both keys") << QByteArray(R"({"on":true,"text":{"de-DE":"a","en-US":"b"},"extra":0})") << true
                               << QStringList{"de-DE", "en-US"};
    // Both keys are needed with the right types, and a missing one discards the other: on is true
    // in this file, yet it reads as off.
    QTest::newRow("on without text") << QByteArray(R"({"on":true})") << false << QStringList{};
    QTest::newRow("text without on") << QByteArray(R"({"text":{"de-DE":"a"}})") << false << QStringList{};
    QTest::newRow("on as a string") << QByteArray(R"({"on":"true","text":{}})") << false << QStringList{};
    QTest::newRow("text as a list") << QByteArray(R"({"on":true,"text":["a"]})") << false << QStringList{};
}

// What the composer opens with: the file's switch and texts, or off and none.
void MarketingAILabelTest::readDoc()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, on);
    QFETCH(QStringList, locales);
    writeLabelFile(file);
    const MktAILabelStore::Doc doc = readAILabelDoc(m_fastlane);
    QCOMPARE(doc.on, on);
    QCOMPARE(doc.text.keys(), locales);
}

// The composer's label saver: read, set the sheet's locale, save.
void MarketingAILabelTest::savingOneLocaleKeepsTheOthers()
{
    QVERIFY(!QFileInfo::exists(QFileInfo(labelPath()).path()));
    // Nothing has created the folder yet, so this save must do it. It stores the switch as off, so
    // the later save with true also shows that the switch is replaced.
    QVERIFY(saveAILabelDoc(false, {{QStringLiteral("en-US"), QStringLiteral("Made with AI")}}, m_fastlane).written);
    MktAILabelStore::Doc doc = readAILabelDoc(m_fastlane);
    doc.text.insert(QStringLiteral("de-DE"), QStringLiteral("Mit KI"));
    const MarketingFileSave save = saveAILabelDoc(true, doc.text, m_fastlane);
    QVERIFY2(save.written, qPrintable(save.error));
    QCOMPARE(readAILabelDoc(m_fastlane),
             (MktAILabelStore::Doc{true, {{QStringLiteral("de-DE"), QStringLiteral("Mit KI")},
                                          {QStringLiteral("en-US"), QStringLiteral("Made with AI")}}}));
    // The exact bytes fix the format: four spaces per level, de-DE ahead of en-US although it was
    // added later, and a newline at the end.
    QCOMPARE(*readFile(labelPath()), QByteArray("{\n    \"on\": true,\n    \"text\": {\n        \"de-DE\": \"Mit KI\",\n"
                                                "        \"en-US\": \"Made with AI\"\n    }\n}\n"));
}

void MarketingAILabelTest::saveOverBrokenFileKeepsItsBytesAside()
{
    // The null under ja makes the whole file unreadable, although it is valid JSON and de-DE has a
    // proper text.
    writeLabelFile(R"({"on":true,"text":{"de-DE":"Mit KI","ja":null}})");
    const MarketingFileSave save = saveAILabelDoc(true, {{QStringLiteral("fr-FR"), QStringLiteral("IA")}}, m_fastlane);
    QVERIFY2(save.written, qPrintable(save.error));
    QVERIFY2(QFileInfo(save.movedAside).fileName().startsWith(QStringLiteral("marketing-ailabel.json.unreadable-")),
             qPrintable(save.movedAside));
    QCOMPARE(*readFile(save.movedAside), QByteArray(R"({"on":true,"text":{"de-DE":"Mit KI","ja":null}})"));
    // The new file holds just what was passed in. The de-DE text is not carried over and survives
    // only in the file moved aside.
    QCOMPARE(readAILabelDoc(m_fastlane).text.keys(), QStringList{"fr-FR"});
}

QTEST_GUILESS_MAIN(MarketingAILabelTest)
#include "tst_marketingailabel.moc"
