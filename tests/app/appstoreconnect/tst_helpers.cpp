/*
 * Checks the small building blocks of the App Store Connect code one at a time: the app query, the
 * set of pending states, checksums and pixel sizes of images, the conversion of texts into request
 * attributes, writing texts into language folders, and reading a version's state. Most checks are
 * a pair: a _data slot fills a table, and QtTest runs the slot of the same name once per row. The
 * functions are called directly without a server, and the two writeTexts tests each work inside a
 * temporary folder of their own.
 */
#include "app/appstoreconnect/ASCLookup.h"
#include "app/appstoreconnect/ASCScreenshotOperations.h"
#include "app/appstoreconnect/ASCStoreTextOperations.h"
#include "app/appstoreconnect/ASCTransport.h"
#include "core/support/Files.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

using namespace tsn;

using Mapping = QList<std::pair<QString, QString>>;
using Texts = QMap<QString, QString>;

namespace {

// Lets Qt encode a plain red image into memory, so the size tests read real file headers and not
// hand-written bytes. The format is the name of a Qt image writer; the JPEG row therefore needs
// Qt's JPEG plugin at run time.
QByteArray encodedImage(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class HelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appsQuery_data();
    void appsQuery();
    void pendingVersionStates();
    void md5Hex();
    void imagePixelSize_data();
    void imagePixelSize();
    void attributes_data();
    void attributes();
    void writeTextsReplacesOnlyNonEmptyTexts();
    void writeTextsRefusesUnsafeFolders();
    void state_data();
    void state();
};

void HelpersTest::appsQuery_data()
{
    QTest::addColumn<std::optional<AppPlatform>>("platform");
    QTest::addColumn<QString>("filter"); // empty: no platform filter
    QTest::newRow("all platforms") << std::optional<AppPlatform>() << QString();
    QTest::newRow("iOS") << std::optional<AppPlatform>(AppPlatform::IOS) << "IOS";
    QTest::newRow("macOS") << std::optional<AppPlatform>(AppPlatform::MacOS) << "MAC_OS";
}

void HelpersTest::appsQuery()
{
    QFETCH(std::optional<AppPlatform>, platform);
    QFETCH(QString, filter);
    // The items are compared as a list, so their order counts: the platform filter has to come
    // after the three fixed items.
    ASCTransport::QueryItems expected{{"filter[bundleId]", "com.example.app"},
                                   {"include", "appStoreVersions"},
                                   {"limit[appStoreVersions]", "20"}};
    if (!filter.isEmpty())
        expected.append({"filter[appStoreVersions.platform]", filter});
    QCOMPARE(ASCLookup::appsQuery("com.example.app", platform), expected);
}

void HelpersTest::pendingVersionStates()
{
    const QSet<QString> &states = ASCLookup::pendingVersionStates();
    // The count and the ten names below pin the set exactly: a state that is added fails the
    // count, one that is swapped for another fails its contains check.
    QCOMPARE(states.size(), 10);
    for (const char *state : {"PREPARE_FOR_SUBMISSION", "DEVELOPER_REJECTED", "REJECTED",
                              "METADATA_REJECTED", "INVALID_BINARY", "WAITING_FOR_REVIEW",
                              "IN_REVIEW", "PENDING_DEVELOPER_RELEASE", "PENDING_APPLE_RELEASE",
                              "PROCESSING_FOR_APP_STORE"})
        QVERIFY2(states.contains(QLatin1String(state)), state);
    QVERIFY(!states.contains("READY_FOR_SALE"));
}

void HelpersTest::md5Hex()
{
    // The well-known digests of empty input and of "abc", in lower-case hex. Empty input is hashed
    // like any other and is no error.
    QCOMPARE(ASCScreenshotOperations::md5Hex({}), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(ASCScreenshotOperations::md5Hex("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

void HelpersTest::imagePixelSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QSize>>("size");
    QTest::newRow("PNG") << encodedImage(1290, 2796, "PNG") << std::optional(QSize(1290, 2796));
    QTest::newRow("JPEG") << encodedImage(64, 48, "JPEG") << std::optional(QSize(64, 48));
    QTest::newRow("empty") << QByteArray() << std::optional<QSize>();
    QTest::newRow("not an image") << QByteArray("hello, world") << std::optional<QSize>();
    // Six bytes are fewer than the eight of a PNG signature, so the format cannot be recognised.
    // The answer is then no size, the same as for empty or foreign bytes.
    QTest::newRow("cut off PNG signature") << encodedImage(8, 8, "PNG").left(6)
                                           << std::optional<QSize>();
}

void HelpersTest::imagePixelSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QSize>, size);
    QCOMPARE(ASCScreenshotOperations::imagePixelSize(bytes), size);
}

void HelpersTest::attributes_data()
{
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QJsonObject>("expected");
    // An empty description must stay in the object as an empty string, and the blanks and line
    // break around the keywords must survive.
    QTest::newRow("text kept as is, empty included")
        << Texts{{"description", ""}, {"keywords", " a, b \n"}}
        << QJsonObject{{"description", ""}, {"keywords", " a, b \n"}};
    QTest::newRow("url trimmed") << Texts{{"support_url", "  https://example.com/help\n"}}
                                 << QJsonObject{{"supportUrl", "https://example.com/help"}};
    // Unlike an empty description, a blank address gives no key at all, so the expected object is
    // empty. "  \n\t" counts as blank because it is trimmed first.
    QTest::newRow("blank url left out") << Texts{{"support_url", "  \n\t"}, {"marketing_url", ""}}
                                        << QJsonObject{};
    QTest::newRow("keys outside the mapping ignored") << Texts{{"name", "App"}} << QJsonObject{};
}

void HelpersTest::attributes()
{
    QFETCH(Texts, texts);
    QFETCH(QJsonObject, expected);
    // Pairs of text key and attribute name. Nothing in them marks the address fields, so
    // attributes() itself has to tell which values to trim or leave out.
    const Mapping mapping{{"description", "description"},
                          {"keywords", "keywords"},
                          {"support_url", "supportUrl"},
                          {"marketing_url", "marketingUrl"}};
    QCOMPARE(ASCStoreTextOperations::attributes(texts, mapping), expected);
}

void HelpersTest::writeTextsReplacesOnlyNonEmptyTexts()
{
    QTemporaryDir dir;
    // With nothing but an empty text the language folder is still made, yet no file appears in it.
    ASCStoreTextOperations::writeTexts({{"keywords", ""}}, "de-DE", dir.path(), dir.path());
    QVERIFY(QFileInfo(dir.filePath("de-DE")).isDir());
    QVERIFY(QDir(dir.filePath("de-DE")).isEmpty());

    QVERIFY(writeFileAtomically(dir.filePath("de-DE/keywords.txt"), "alt\n"));
    ASCStoreTextOperations::writeTexts({{"description", "Zeile 1\nZeile 2 – äöü"}, {"keywords", ""}}, "de-DE",
                          dir.path(), dir.path());
    // The file gets a closing line break that the text did not have, and is encoded as UTF-8.
    QCOMPARE(readFile(dir.filePath("de-DE/description.txt")),
             std::optional(QStringLiteral("Zeile 1\nZeile 2 – äöü\n").toUtf8()));
    // An empty text neither writes nor removes its file.
    QCOMPARE(readFile(dir.filePath("de-DE/keywords.txt")), std::optional(QByteArray("alt\n")));
}

void HelpersTest::writeTextsRefusesUnsafeFolders()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("metadata"));
    // The target lies one level below the temporary folder so that an escape would still land
    // where the last two checks look: ".." would put name.txt into dir, "../escaped" would create
    // dir/escaped. For the empty folder name only the exception is checked.
    const QString into = dir.filePath("metadata");
    for (const QString &folder : {QStringLiteral(".."), QStringLiteral("../escaped"), QString()}) {
        QVERIFY_THROWS_EXCEPTION(Error, ASCStoreTextOperations::writeTexts({{"name", "x"}}, folder, into, into));
    }
    QVERIFY(!QFileInfo::exists(dir.filePath("escaped")));
    QVERIFY(!QFileInfo::exists(dir.filePath("name.txt")));
}

void HelpersTest::state_data()
{
    QTest::addColumn<QJsonObject>("resource");
    QTest::addColumn<std::optional<QString>>("state");
    auto withAttributes = [](QJsonObject attributes) {
        return QJsonObject{{"type", "appStoreVersions"}, {"id", "v"}, {"attributes", attributes}};
    };
    // When both fields hold text, appStoreState wins and "X" is ignored.
    QTest::newRow("appStoreState")
        << withAttributes({{"appStoreState", "IN_REVIEW"}, {"state", "X"}})
        << std::optional<QString>("IN_REVIEW");
    QTest::newRow("non-text appStoreState falls back to state")
        << withAttributes({{"appStoreState", 3}, {"state", "PREPARE_FOR_SUBMISSION"}})
        << std::optional<QString>("PREPARE_FOR_SUBMISSION");
    // A JSON null is not text, so it counts as a missing state and not as an empty one.
    QTest::newRow("neither") << withAttributes({{"state", QJsonValue::Null}})
                             << std::optional<QString>();
    QTest::newRow("no attributes") << QJsonObject{{"id", "v"}} << std::optional<QString>();
}

void HelpersTest::state()
{
    QFETCH(QJsonObject, resource);
    QFETCH(std::optional<QString>, state);
    QCOMPARE(ASCLookup::state(resource), state);
}

// QImage can encode and decode without a GUI application, so the core application is enough here.
QTEST_GUILESS_MAIN(HelpersTest)
#include "tst_helpers.moc"
