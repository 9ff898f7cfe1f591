#include "app/kit/AppVersion.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QTest>

using namespace tsn;
using namespace Qt::StringLiterals;

class AppVersionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionAndBuild_data();
    void versionAndBuild();
    void displayName_data();
    void displayName();
    void copyright_data();
    void copyright();
    void missingIdentifierIsEmpty();
    void buildValuesReachTheProgram();
};

void AppVersionTest::versionAndBuild_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("marketing");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("full");
    const QString shortKey = QStringLiteral("CFBundleShortVersionString");
    const QString buildKey = QStringLiteral("CFBundleVersion");
    QTest::newRow("both") << QVariantMap{{shortKey, u"2.3.1"_s}, {buildKey, u"57"_s}} << u"2.3.1"_s << u"57"_s
                          << u"2.3.1 (57)"_s;
    // A missing version is replaced by "1.0" and a missing build by "1", each independently of the
    // other.
    QTest::newRow("no version") << QVariantMap{{buildKey, u"9"_s}} << u"1.0"_s << u"9"_s << u"1.0 (9)"_s;
    QTest::newRow("no build") << QVariantMap{{shortKey, u"3.0"_s}} << u"3.0"_s << u"1"_s << u"3.0 (1)"_s;
    QTest::newRow("neither") << QVariantMap{} << u"1.0"_s << u"1"_s << u"1.0 (1)"_s;
    // The 42 is stored as a number, and only text counts, so the build falls back to "1" and not
    // to "42".
    QTest::newRow("numeric build counts as missing")
        << QVariantMap{{shortKey, u"1.2"_s}, {buildKey, 42}} << u"1.2"_s << u"1"_s << u"1.2 (1)"_s;
    // A null QString inside a QVariant is still text, so the key counts as present and "1.0" does
    // not step in. full() then consists of nothing, a blank and "(1)".
    QTest::newRow("empty text is kept") << QVariantMap{{shortKey, QString()}} << QString() << u"1"_s << u" (1)"_s;
}

void AppVersionTest::versionAndBuild()
{
    QFETCH(QVariantMap, info);
    QFETCH(QString, marketing);
    QFETCH(QString, build);
    QFETCH(QString, full);
    QCOMPARE(AppVersion::marketing(info), marketing);
    QCOMPARE(AppVersion::build(info), build);
    QCOMPARE(AppVersion::full(info), full);
}

void AppVersionTest::displayName_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("name");
    const QString display = QStringLiteral("CFBundleDisplayName");
    const QString bundle = QStringLiteral("CFBundleName");
    QTest::newRow("display name first") << QVariantMap{{display, u"Tessarin Studio"_s}, {bundle, u"TessarinStudio"_s}}
                                        << u"Tessarin Studio"_s;
    // A name of white space alone counts as absent and the next key is tried. The row after it
    // shows that this test for blanks does not trim a name that is used.
    QTest::newRow("blank display name passed over")
        << QVariantMap{{display, u" \n\t"_s}, {bundle, u"TessarinStudio"_s}} << u"TessarinStudio"_s;
    QTest::newRow("surrounding blanks kept") << QVariantMap{{display, u"  Studio "_s}} << u"  Studio "_s;
    QTest::newRow("non-text skipped") << QVariantMap{{display, 7}, {bundle, u"Named"_s}} << u"Named"_s;
}

void AppVersionTest::displayName()
{
    QFETCH(QVariantMap, info);
    QFETCH(QString, name);
    QCOMPARE(AppVersion::displayName(info), name);
}

void AppVersionTest::copyright_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<QString>>("copyright");
    // The blank in front and the line break at the end must survive; only a value that is blank as
    // a whole turns into no value.
    QTest::newRow("kept as stored") << QVariant(u" © 2026 Tessarin Studio\n"_s)
                                    << std::optional<QString>(u" © 2026 Tessarin Studio\n"_s);
    QTest::newRow("blanks and line breaks") << QVariant(u" \n \r\n"_s) << std::optional<QString>();
    QTest::newRow("missing") << QVariant() << std::optional<QString>();
    QTest::newRow("not text") << QVariant(2026) << std::optional<QString>();
}

void AppVersionTest::copyright()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<QString>, copyright);
    QVariantMap info;
    // An invalid QVariant in the table stands for an absent key, so nothing is inserted and the
    // "missing" row tests a map without the key.
    if (value.isValid())
        info.insert(QStringLiteral("NSHumanReadableCopyright"), value);
    QCOMPARE(AppVersion::copyright(info), copyright);
}

void AppVersionTest::missingIdentifierIsEmpty()
{
    QCOMPARE(AppVersion::bundleIdentifier(QVariantMap{}), QString());
    QCOMPARE(AppVersion::bundleIdentifier(QVariantMap{{u"CFBundleIdentifier"_s, u"de.example.studio"_s}}),
             u"de.example.studio"_s);
    // Without any name the program's file name stands in.
    QCOMPARE(AppVersion::displayName(QVariantMap{}), u"app_kit_appversion"_s);
}

void AppVersionTest::buildValuesReachTheProgram()
{
    // Without an argument the values come from the build. The macros are string literals, so the
    // preprocessor's neighbours join at compile time: "2.3.1" and "57" would give "2.3.1 (57)".
    QCOMPARE(AppVersion::marketing(), QStringLiteral(TSN_APP_VERSION));
    QCOMPARE(AppVersion::build(), QStringLiteral(TSN_BUILD_NUMBER));
    QCOMPARE(AppVersion::full(), QStringLiteral(TSN_APP_VERSION " (" TSN_BUILD_NUMBER ")"));
    QCOMPARE(AppVersion::copyright(), std::optional<QString>(QStringLiteral(TSN_COPYRIGHT)));
    // Both names are state of the whole process and stay set. Qt Test runs the slots in the order
    // of their declaration, so this one stands last, where no other test can see them.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessarin Studio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("de.tessarin.studio"));
    QCOMPARE(AppVersion::displayName(), QStringLiteral("Tessarin Studio"));
    QCOMPARE(AppVersion::bundleIdentifier(), QStringLiteral("de.tessarin.studio"));
}

QTEST_MAIN(AppVersionTest)
#include "tst_appversion.moc"
