// Choosing a simulator from the text listing of "simctl list devices available": the
// newest runtime of the platform, the highest model number of the family, "Pro Max"
// before "Pro" before others, the earlier line on a tie.
#include "app/automation/SimDevice.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

using namespace tsn;

namespace {

// A device line with the identifier made from `n` ("00000000-0000-4000-8000-00000000000n").
QString device(const QString &name, int n)
{
    // The number is padded with zeros to the 12 digits of the last group, so 2 ends in
    // 000000000002. The first arg() fills %1 and the second the remaining %2.
    return QStringLiteral("    %1 (00000000-0000-4000-8000-%2) (Shutdown)\n").arg(name).arg(n, 12, 10, QLatin1Char('0'));
}

// Has to build the identifier just as device() does, so that udid(n) names the line made by
// device(name, n).
QString udid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

} // namespace

// pick() is tested on small made-up listings, one rule to a row, and then on a whole listing from
// a fixture file.
class SimDeviceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pick_data();
    void pick();
    void picksFromTheListingFixture_data();
    void picksFromTheListingFixture();
    void modelNumber_data();
    void modelNumber();
};

void SimDeviceTest::pick_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<SimPlatform>("platform");
    QTest::addColumn<QString>("picked"); // empty: none

    const QString ios18 = QStringLiteral("-- iOS 18.2 --\n");
    const QString ios26 = QStringLiteral("-- iOS 26.0 --\n");
    // The older runtime holds the better phone, so this fails if the model is compared before the
    // runtime.
    QTest::newRow("the newest runtime's section")
        << ios18 + device("iPhone 16 Pro Max", 1) + ios26 + device("iPhone 15", 2) << SimPlatform::IOS << udid(2);
    QTest::newRow("a higher number beats Pro Max")
        << ios26 + device("iPhone 16 Pro", 1) + device("iPhone 16 Pro Max", 2) + device("iPhone 17", 3)
        << SimPlatform::IOS << udid(3);
    // The candidates stand in rising order, so keeping the first match would give the wrong one.
    QTest::newRow("Pro Max before Pro before plain")
        << ios26 + device("iPhone 16", 1) + device("iPhone 16 Pro", 2) + device("iPhone 16 Pro Max", 3)
        << SimPlatform::IOS << udid(3);
    QTest::newRow("Pro before plain") << ios26 + device("iPhone 16", 1) + device("iPhone 16 Pro", 2)
                                      << SimPlatform::IOS << udid(2);
    QTest::newRow("a full tie keeps the first")
        << ios26 + device("iPhone 16 Pro", 1) + device("iPhone 16 Pro", 2) << SimPlatform::IOS << udid(1);
    QTest::newRow("a name without digits has number 0")
        << ios26 + device("iPhone SE (3rd generation)", 1) + device("iPhone 8", 2) << SimPlatform::IOS << udid(2);
    // Number 0 only ranks a device last; it is still a candidate when there is no other.
    QTest::newRow("only a name without digits")
        << ios26 + device("iPhone SE (3rd generation)", 1) << SimPlatform::IOS << udid(1);
    // The iPad's 13 would beat the iPhone's 11, so the family has to be filtered before numbers
    // are compared.
    QTest::newRow("iPads are never chosen")
        << ios26 + device("iPad Pro 13-inch (M4)", 1) + device("iPhone 11", 2) << SimPlatform::IOS << udid(2);
    // The section is settled before its devices are looked at, so an empty result there does not
    // lead back to iOS 18.2.
    QTest::newRow("newest section without iPhones gives none, not an older one")
        << ios18 + device("iPhone 16", 1) + ios26 + device("iPad Air 11-inch (M3)", 2) << SimPlatform::IOS << "";
    // Z is no hex digit. With a proper identifier this 17 Pro Max would win over the iPhone 12.
    QTest::newRow("a malformed identifier is skipped")
        << ios26 + "    iPhone 17 Pro Max (00000000-0000-4000-8000-00000000000Z) (Shutdown)\n" + device("iPhone 12", 2)
        << SimPlatform::IOS << udid(2);
    QTest::newRow("a line without identifier is skipped")
        << ios26 + "    iPhone 17\n" + device("iPhone 12", 2) << SimPlatform::IOS << udid(2);
    // The 17 would win if the iOS section ran on past the next header.
    QTest::newRow("another runtime's header ends the section")
        << ios26 + device("iPhone 12", 1) + "-- watchOS 11.2 --\n" + device("iPhone 17 (paired)", 2)
        << SimPlatform::IOS << udid(1);
    QTest::newRow("lines before any section are ignored")
        << device("iPhone 17", 1) + ios26 + device("iPhone 12", 2) << SimPlatform::IOS << udid(2);
    QTest::newRow("the header needs the space after the runtime")
        << "-- iOSX 1.0 --\n" + device("iPhone 17", 1) << SimPlatform::IOS << "";
    // Series 10 beats Ultra 2 by 10 to 2. Series 99 has the highest number but stands in an iOS
    // section and does not count.
    QTest::newRow("watchOS: Apple Watch lines of watchOS sections only")
        << "-- watchOS 11.2 --\n" + device("Apple Watch Series 10 (46mm)", 1) + device("Apple Watch Ultra 2 (49mm)", 2)
               + ios26 + device("Apple Watch Series 99", 3)
        << SimPlatform::WatchOS << udid(1);
    // "4K" gives the number 4, against 0 for the plain Apple TV.
    QTest::newRow("tvOS") << "-- tvOS 18.2 --\n" + device("Apple TV", 1) + device("Apple TV 4K (3rd generation)", 2)
                          << SimPlatform::TvOS << udid(2);
    QTest::newRow("visionOS") << "-- visionOS 2.2 --\n" + device("Apple Vision Pro", 1) << SimPlatform::VisionOS
                              << udid(1);
    QTest::newRow("empty listing") << QString() << SimPlatform::IOS << "";
    QTest::newRow("unexpected text") << QStringLiteral("error: CoreSimulatorService connection became invalid\n")
                                     << SimPlatform::IOS << "";
}

void SimDeviceTest::pick()
{
    QFETCH(QString, listing);
    QFETCH(SimPlatform, platform);
    QFETCH(QString, picked);
    const std::optional<QString> result = SimDevice::pick(listing, platform);
    // No choice becomes a null QString, which compares equal to the "" of the rows.
    QCOMPARE(result.value_or(QString()), picked);
}

void SimDeviceTest::picksFromTheListingFixture_data()
{
    QTest::addColumn<SimPlatform>("platform");
    QTest::addColumn<QString>("picked");
    QTest::newRow("iOS: iPhone 16 Pro Max of iOS 26.0") << SimPlatform::IOS
                                                         << "A7B8C9D0-E1F2-4A3B-8C4D-5E6F7A8B9C0D";
    QTest::newRow("watchOS: Series 10 above Ultra 2") << SimPlatform::WatchOS << "2A3B4C5D-6E7F-4081-9223-A4B5C6D7E8F9";
    QTest::newRow("tvOS: the 4K") << SimPlatform::TvOS << "D4C3B2A1-0F9E-4D8C-B7A6-958473625140";
    QTest::newRow("visionOS") << SimPlatform::VisionOS << "C0FFEE00-1234-4567-89AB-CDEF01234567";
}

void SimDeviceTest::picksFromTheListingFixture()
{
    QFETCH(SimPlatform, platform);
    QFETCH(QString, picked);
    const std::optional<QByteArray> listing =
        readFile(test::testFixtures() + QStringLiteral("/automation/simulator/simctl-list.txt"));
    // Ends the test before the empty optional would be dereferenced below, if the fixture cannot
    // be read.
    QVERIFY(listing);
    QCOMPARE(SimDevice::pick(QString::fromUtf8(*listing), platform), std::optional<QString>(picked));
}

void SimDeviceTest::modelNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("number");
    QTest::newRow("plain") << "iPhone 16 Pro" << qint64(16);
    // The digits of the size are not joined on: the result is 10, neither 46 nor 1046.
    QTest::newRow("first run only") << "Apple Watch Series 10 46mm" << qint64(10);
    QTest::newRow("digits at the start") << "15 Pro" << qint64(15);
    QTest::newRow("no digits") << "iPhone SE " << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("leading zeros") << "iPhone 007" << qint64(7);
    // QChar::isNumber() accepts the superscript two while isDigit() does not, so the choice
    // between them matters here.
    QTest::newRow("a number character that is no decimal digit") << "iPhone ²" << qint64(0);
    // isDigit() does accept these digits, but QString's conversion to an integer does not read
    // them, which must end in 0.
    QTest::newRow("Arabic-Indic digits are no plain integer") << "iPhone ١٦" << qint64(0);
    // Twenty nines exceed the largest qint64, which has 19 digits. The result is 0, not a clamped
    // or wrapped number, so such a name ranks last.
    QTest::newRow("too long for an integer") << "iPhone 99999999999999999999" << qint64(0);
}

void SimDeviceTest::modelNumber()
{
    QFETCH(QString, name);
    QFETCH(qint64, number);
    QCOMPARE(SimDevice::modelNumber(name), number);
}

QTEST_GUILESS_MAIN(SimDeviceTest)
#include "tst_simdevice.moc"
