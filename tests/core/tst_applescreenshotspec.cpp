/*
 * Checks the table of App Store screenshot sizes and the two ways an image is matched to a device.
 * slot() and ascDisplayType() look up exact pixel sizes, whereas classifyScreenshotDevice() goes
 * by words in the file name and then by limits on size and ratio. The two can disagree about the
 * same image, so they have separate data tables.
 */
#include "core/AppleScreenshotSpec.h"
#include "core/ScreenshotDevice.h"
#include "tests/support/TestSupport.h"

using namespace tsn;

class AppleScreenshotSpecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table();
    void slotBySize_data();
    void slotBySize();
    void deviceClass_data();
    void deviceClass();
    void classify_data();
    void classify();
    void deviceRawValues();
};

void AppleScreenshotSpecTest::table()
{
    const QList<AppleScreenshotSpec::Slot> &slots = AppleScreenshotSpec::slots();
    QStringList types;
    QStringList primaries;
    int sizeCount = 0;
    for (const auto &slot : slots) {
        types.append(slot.ascType);
        if (slot.primary)
            primaries.append(slot.ascType);
        for (const QList<int> &size : slot.sizes) {
            QCOMPARE(size.size(), 2);
            // Sizes are stored with the short side first, whatever the device. The lookup accepts
            // both orientations, so a landscape entry in the table would break this rule.
            QVERIFY2(size[0] <= size[1], qPrintable(slot.ascType));
            ++sizeCount;
        }
    }
    // The order is part of the check, and the indexes used below depend on it: 2 is the 6.1-inch
    // iPhone, 4 and 5 are the Duo displays and 13 is the Mac.
    QCOMPARE(types, QStringList({"APP_IPHONE_67", "APP_IPHONE_65", "APP_IPHONE_61", "APP_IPHONE_55",
                                 "APP_IPHONE_DUO_OUTER", "APP_IPHONE_DUO_INNER",
                                 "APP_IPAD_PRO_3GEN_129", "APP_IPAD_PRO_3GEN_11",
                                 "APP_WATCH_SERIES_10", "APP_WATCH_ULTRA", "APP_WATCH_SERIES_7",
                                 "APP_WATCH_SERIES_4", "APP_WATCH_SERIES_3", "APP_DESKTOP"}));
    QCOMPARE(primaries, QStringList({"APP_IPHONE_61", "APP_IPAD_PRO_3GEN_129", "APP_WATCH_SERIES_10"}));
    QCOMPARE(sizeCount, 25);

    const AppleScreenshotSpec::Slot medium{
        QStringLiteral("APP_IPHONE_61"),
        QString::fromUtf8("iPhone, mittleres Display (6,1\"/6,3\")"),
        {{1206, 2622}, {1179, 2556}, {1170, 2532}},
        true};
    QCOMPARE(slots[2], medium); // uploadable defaults to true
    // Equal slots must have equal hashes, or they could not serve as keys in a QHash or QSet.
    QCOMPARE(qHash(slots[2]), qHash(medium));
    QCOMPARE(slots[0].label, QString::fromUtf8("iPhone, großes Display (6,9\")"));
    QCOMPARE(slots[4].label, QString::fromUtf8("iPhone Duo (Außendisplay)"));
    QVERIFY(!slots[4].uploadable && !slots[5].uploadable);
    QCOMPARE(slots[13].sizes, QList<QList<int>>({{1800, 2880}, {1600, 2560}, {900, 1440}, {800, 1280}}));
}

void AppleScreenshotSpecTest::slotBySize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("slot");        // empty: none
    QTest::addColumn<QString>("displayType"); // empty: none
    QTest::newRow("6.1 portrait") << 1206 << 2622 << "APP_IPHONE_61" << "APP_IPHONE_61";
    QTest::newRow("6.1 landscape") << 2622 << 1206 << "APP_IPHONE_61" << "APP_IPHONE_61";
    QTest::newRow("6.9 landscape") << 2868 << 1320 << "APP_IPHONE_67" << "APP_IPHONE_67";
    QTest::newRow("5.5") << 1242 << 2208 << "APP_IPHONE_55" << "APP_IPHONE_55";
    QTest::newRow("6.5") << 1242 << 2688 << "APP_IPHONE_65" << "APP_IPHONE_65";
    // The Duo slots are found by size but are not uploadable, so they have no display type.
    QTest::newRow("duo outer") << 1398 << 2034 << "APP_IPHONE_DUO_OUTER" << "";
    QTest::newRow("duo inner landscape") << 2853 << 2007 << "APP_IPHONE_DUO_INNER" << "";
    QTest::newRow("ipad 11 second size") << 1668 << 2388 << "APP_IPAD_PRO_3GEN_11"
                                         << "APP_IPAD_PRO_3GEN_11";
    QTest::newRow("watch ultra second size") << 422 << 514 << "APP_WATCH_ULTRA" << "APP_WATCH_ULTRA";
    QTest::newRow("mac smallest") << 800 << 1280 << "APP_DESKTOP" << "APP_DESKTOP";
    QTest::newRow("mac landscape") << 1280 << 800 << "APP_DESKTOP" << "APP_DESKTOP";
    QTest::newRow("square") << 1000 << 1000 << "" << "";
    QTest::newRow("zero") << 0 << 0 << "" << "";
}

void AppleScreenshotSpecTest::slotBySize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, slot);
    QFETCH(QString, displayType);
    // A missing slot becomes an empty string, which is how the data rows write "none".
    const auto found = AppleScreenshotSpec::slot(width, height);
    QCOMPARE(found ? found->ascType : QString(), slot);
    QCOMPARE(AppleScreenshotSpec::ascDisplayType(width, height).value_or(QString()), displayType);
}

void AppleScreenshotSpecTest::deviceClass_data()
{
    QTest::addColumn<QString>("ascType");
    QTest::addColumn<QString>("deviceClass");
    QTest::newRow("duo") << "APP_IPHONE_DUO_INNER" << "iPhone";
    QTest::newRow("ipad") << "APP_IPAD_PRO_3GEN_11" << "iPad";
    QTest::newRow("mac") << "APP_DESKTOP" << "Mac";
    QTest::newRow("watch") << "APP_WATCH_ULTRA" << "Apple Watch";
    QTest::newRow("tv") << "APP_APPLE_TV" << "Apple TV";
    // A type that matches no known device comes back unchanged, and so does a known one in the
    // wrong case, as the next row shows.
    QTest::newRow("unknown") << "APP_VISION_PRO" << "APP_VISION_PRO";
    QTest::newRow("case-sensitive") << "app_iphone_61" << "app_iphone_61";
}

void AppleScreenshotSpecTest::deviceClass()
{
    QFETCH(QString, ascType);
    QFETCH(QString, deviceClass);
    // Only ascType is set and the other members keep their defaults, so the result has to come
    // from the type string alone.
    AppleScreenshotSpec::Slot slot;
    slot.ascType = ascType;
    QCOMPARE(slot.deviceClass(), deviceClass);
}

void AppleScreenshotSpecTest::classify_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<int>("width"); // -1: no size
    QTest::addColumn<int>("height");
    QTest::addColumn<ScreenshotDevice>("device");
    // Words in the name win over the size, in a fixed order.
    QTest::newRow("watch before ipad") << "Watch_iPad.PNG" << 2064 << 2752 << ScreenshotDevice::Watch;
    // "iphone" comes first in the name, yet iPad wins: the order of the checks decides, not the
    // position of the word.
    QTest::newRow("ipad before iphone") << "iphone-ipad.png" << -1 << -1 << ScreenshotDevice::IPad;
    QTest::newRow("imessage") << "iMessage_sticker.png" << -1 << -1 << ScreenshotDevice::IMessage;
    QTest::newRow("duo by name") << "Duo_01.png" << 1206 << 2622 << ScreenshotDevice::Duo;
    QTest::newRow("imac") << "imac_01.png" << 1206 << 2622 << ScreenshotDevice::Mac;
    // Words match as parts of longer ones: "machine" contains "mac".
    QTest::newRow("machine") << "machine.png" << -1 << -1 << ScreenshotDevice::Mac;
    QTest::newRow("tvos") << "tvOS-home.png" << 1920 << 1080 << ScreenshotDevice::AppleTV;
    QTest::newRow("apple_tv") << "apple_tv.png" << -1 << -1 << ScreenshotDevice::AppleTV;
    QTest::newRow("desktop") << "Desktop.jpg" << 1206 << 2622 << ScreenshotDevice::Mac;
    // By size.
    QTest::newRow("no size") << "01.png" << -1 << -1 << ScreenshotDevice::Other;
    QTest::newRow("no height") << "01.png" << 1206 << -1 << ScreenshotDevice::Other;
    QTest::newRow("zero side") << "01.png" << 0 << 100 << ScreenshotDevice::Other;
    // An image whose long side is at most 700 is a watch. One pixel more, in the next row, makes
    // it an iPhone.
    QTest::newRow("long side 700") << "01.png" << 600 << 700 << ScreenshotDevice::Watch;
    QTest::newRow("long side 701") << "01.png" << 600 << 701 << ScreenshotDevice::IPhone;
    // 2853 / 2007 is about 1.42, which lies in the landscape range of the Mac. The Duo sizes
    // therefore have to be tested before the ratio.
    QTest::newRow("duo inner landscape") << "01.png" << 2853 << 2007 << ScreenshotDevice::Duo;
    QTest::newRow("duo outer") << "01.png" << 1398 << 2034 << ScreenshotDevice::Duo;
    QTest::newRow("mac landscape") << "01.png" << 2880 << 1800 << ScreenshotDevice::Mac;
    // The Mac range applies to landscape images only. In portrait the same size is an iPad,
    // because its short side of 1800 is above 1400.
    QTest::newRow("mac ratio portrait") << "01.png" << 1800 << 2880 << ScreenshotDevice::IPad;
    QTest::newRow("1400 square") << "01.png" << 1400 << 1400 << ScreenshotDevice::IPhone;
    QTest::newRow("1401 square") << "01.png" << 1401 << 1401 << ScreenshotDevice::IPad;
    // 2752 / 2064 is about 1.33, below the Mac range, so the short side of 2064 decides for iPad.
    QTest::newRow("ipad landscape 1.33") << "01.png" << 2752 << 2064 << ScreenshotDevice::IPad;
    QTest::newRow("iphone landscape 2.17") << "01.png" << 2868 << 1320 << ScreenshotDevice::IPhone;
    // 2208 / 1242 is about 1.78 and falls in the Mac range, although slot() assigns this size to
    // the 5.5-inch iPhone.
    QTest::newRow("5.5 landscape") << "01.png" << 2208 << 1242 << ScreenshotDevice::Mac;
    // Both ends of the Mac range, 1.4 and 1.9, belong to it. At 1.901 the short side decides
    // again, and 1000 gives an iPhone.
    QTest::newRow("ratio exactly 1.4") << "01.png" << 1400 << 1000 << ScreenshotDevice::Mac;
    QTest::newRow("ratio exactly 1.9") << "01.png" << 1900 << 1000 << ScreenshotDevice::Mac;
    QTest::newRow("ratio above 1.9") << "01.png" << 1901 << 1000 << ScreenshotDevice::IPhone;
    QTest::newRow("16:9") << "01.png" << 1920 << 1080 << ScreenshotDevice::Mac;
}

void AppleScreenshotSpecTest::classify()
{
    QFETCH(QString, filename);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(ScreenshotDevice, device);
    // Turns the -1 of the data rows into "no size". Zero is passed on as a real value, so the
    // "zero side" row tests the classifier's own handling of it.
    const auto optionalSide = [](int side) { return side < 0 ? std::nullopt : std::optional(side); };
    QCOMPARE(rawValue(classifyScreenshotDevice(filename, optionalSide(width), optionalSide(height))),
             rawValue(device));
}

void AppleScreenshotSpecTest::deviceRawValues()
{
    QStringList raw;
    for (ScreenshotDevice device : allCases<ScreenshotDevice>())
        raw.append(rawValue(device));
    // Fixes both the spelling of the raw values and the order in which allCases() returns the
    // devices.
    QCOMPARE(raw, QStringList({"iPhone", "iPad", "iPhone Duo", "Mac", "Apple TV", "Apple Watch",
                               "iMessage", "Sonstige"}));
    QCOMPARE(fromRawValue<ScreenshotDevice>(u"Sonstige"), std::optional(ScreenshotDevice::Other));
    // The lookup is case-sensitive: "iPhone" is a raw value, "iphone" is not.
    QVERIFY(!fromRawValue<ScreenshotDevice>(u"iphone"));
}

QTEST_GUILESS_MAIN(AppleScreenshotSpecTest)
#include "tst_applescreenshotspec.moc"
