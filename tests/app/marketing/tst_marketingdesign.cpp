// The marketing design file: its records and their JSON, the colour texts, the weights,
// and the writer that never loses a file it could not read.
#include "app/marketing/MarketingDesign.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tsn;
using namespace tsn::test;

// Covers the path of a marketing design from JSON text to records and back to disk, along with the
// conversions for colours and weights that the records store as plain strings. The decode and save
// tests work on real files below a temporary fastlane folder, which init() renews before each test
// function and data row. Reading is all or nothing, so a damaged file gives an empty map; the save
// tests build on this and check that overwriting such a file first puts its bytes aside. One test
// runs partly in a child process, which enters the same test function again.
class MarketingDesignTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void decode_data();
    void decode();
    void recordsFromJson();
    void hexString_data();
    void hexString();
    void colorFromHex_data();
    void colorFromHex();
    void weights();
    void saveCreatesFolderAndSortsKeys();
    void saveOverBrokenFileKeepsItsBytesAside_data();
    void saveOverBrokenFileKeepsItsBytesAside();
    void saveThatCannotMoveTheBrokenFileWritesNothing();
    void saveFailureIsReported();

private:
    QString designPath() const { return m_fastlane + QStringLiteral("/tessarinstudio/marketing.json"); }
    // Lists what a save has put aside, by the fixed part of the name, so a test can count the
    // copies without knowing the digits at the end.
    QStringList asideFiles() const
    {
        return QDir(m_fastlane + QStringLiteral("/tessarinstudio"))
            .entryList({QStringLiteral("marketing.json.unreadable-*")}, QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fastlane;
};

void MarketingDesignTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fastlane = m_dir->filePath(QStringLiteral("fastlane"));
    QVERIFY(QDir().mkpath(m_fastlane));
}

// A file as the readers see it, shown as the writer writes it back (compact): what a key
// that is absent, null, unknown or of the wrong type does to the whole map.
void MarketingDesignTest::decode_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("readBack"); // "{}": the whole map counts as empty

    // The comparison is byte for byte, so inputs that should come back unchanged are written
    // without spaces and with their keys in sorted order, as the compact writer puts them out.
    const QByteArray plain = R"({"de-DE":{"a.png":{"headline":"Hallo","on":true}}})";
    QTest::newRow("only on and headline") << plain << plain;
    const QByteArray full = R"({"de-DE":{"a.png":{"ai":{"on":false,"text":"KI"},"bg":{"colors":["#8FC7F2","#2B70B0"]},)"
                            R"("headline":"Zwei\nZeilen","on":false,)"
                            R"("text":{"above":false,"size":0.08,"textColor":"#0D3B66","weight":"Fett"}}}})";
    QTest::newRow("full entry") << full << full;
    // An empty ai object is kept apart from a missing one: it must come back as {} and not vanish.
    QTest::newRow("ai with neither key stays an empty object")
        << QByteArray(R"({"de-DE":{"a.png":{"ai":{},"headline":"","on":true}}})")
        << QByteArray(R"({"de-DE":{"a.png":{"ai":{},"headline":"","on":true}}})");
    // A null bg or text disappears on writing back, while ai stays as {} because only its inner on
    // was null.
    QTest::newRow("null optionals are absent")
        << QByteArray(R"({"de-DE":{"a.png":{"ai":{"on":null},"bg":null,"headline":"","on":true,"text":null}}})")
        << QByteArray(R"({"de-DE":{"a.png":{"ai":{},"headline":"","on":true}}})");
    QTest::newRow("unknown keys ignored at every level")
        << QByteArray(R"({"de-DE":{"a.png":{"bg":{"angle":3,"colors":[]},"extra":1,"headline":"H","on":true}}})")
        << QByteArray(R"({"de-DE":{"a.png":{"bg":{"colors":[]},"headline":"H","on":true}}})");
    // Colour and weight are kept as plain strings when decoding. "blue" and "fett" pass through
    // unchanged and are turned down only by colorFromHex() and fromRawValue().
    const QByteArray loose = R"({"en-US":{"b.png":{"headline":"","on":true,)"
                             R"("text":{"above":true,"size":1,"textColor":"blue","weight":"fett"}}}})";
    QTest::newRow("unknown weight and bad colour text still decode") << loose << loose;
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("locale without entries") << QByteArray(R"({"de-DE":{}})") << QByteArray(R"({"de-DE":{}})");

    // For files that must not decode: whatever valid parts they have, the map reads back as empty.
    const auto empties = [](const char *name, const QByteArray &file) {
        QTest::newRow(name) << file << QByteArray("{}");
    };
    empties("text without size",
            R"({"de-DE":{"a.png":{"headline":"","on":true,"text":{"above":true,"textColor":"#000000","weight":"Fett"}}}})");
    empties("entry without on", R"({"de-DE":{"a.png":{"headline":"H"}}})");
    empties("entry without headline", R"({"de-DE":{"a.png":{"on":true}}})");
    empties("on as a number", R"({"de-DE":{"a.png":{"headline":"H","on":1}}})");
    empties("headline null", R"({"de-DE":{"a.png":{"headline":null,"on":true}}})");
    empties("gradient with a number", R"({"de-DE":{"a.png":{"bg":{"colors":["#000000",3]},"headline":"","on":true}}})");
    empties("gradient without colors", R"({"de-DE":{"a.png":{"bg":{},"headline":"","on":true}}})");
    empties("ai text not a string", R"({"de-DE":{"a.png":{"ai":{"text":5},"headline":"","on":true}}})");
    empties("entry not an object", R"({"de-DE":{"a.png":true}})");
    empties("locale not an object", R"({"de-DE":[]})");
    // The de-DE entry is complete, but the en-US entry lacks its headline, and that empties both
    // locales. A caller that merges into this result and saves would write neither of them back.
    empties("one bad entry in another locale",
            R"({"de-DE":{"a.png":{"headline":"H","on":true}},"en-US":{"a.png":{"on":true}}})");
    empties("top level array", "[]");
    empties("cut short", R"({"de-DE":{"a.png":{"headline":"H","on":tr)");
    empties("not JSON", "marketing");
    empties("no file", "<none>");
}

void MarketingDesignTest::decode()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, readBack);
    if (file != "<none>") {
        QVERIFY(QDir().mkpath(QFileInfo(designPath()).path()));
        QVERIFY(writeFileAtomically(designPath(), file));
    }
    const MarketingEntries entries = loadMarketingEntries(m_fastlane);
    // Writing the records back shows the decoded result as text, so one column can check nested
    // values, dropped keys and the empty map.
    QCOMPARE(jsonBytes(toJson(entries), JsonStyle::Compact), readBack);
    if (file != "<none>")
        QCOMPARE(*readFile(designPath()), file); // readers never touch the file
}

// The fields of the records as decoded, where the JSON text above does not show them.
void MarketingDesignTest::recordsFromJson()
{
    const auto entries = fromJson<MarketingEntries>(*jsonObject(
        R"({"de-DE":{"a.png":{"ai":{},"headline":"H","on":true,)"
        R"("text":{"above":true,"size":1,"textColor":"#0D3B66","weight":"Schwer"}}}})"));
    QVERIFY(entries);
    const MktEntry entry = entries->value(QStringLiteral("de-DE")).value(QStringLiteral("a.png"));
    // The optional holds a label with neither field set, which is not the same as nullopt.
    QCOMPARE(entry.ai, std::optional(MktAILabel{}));
    QVERIFY(!entry.bg);
    // The JSON number 1 arrives as the double 1.0, and the weight is still its stored text; the
    // next check turns it into the enum value.
    QCOMPARE(entry.text, std::optional(MktTextStyle{QStringLiteral("#0D3B66"), QStringLiteral("Schwer"), 1.0, true}));
    QCOMPARE(fromRawValue<MktWeight>(entry.text->weight), std::optional(MktWeight::Heavy));

    // An entry written without its optional parts has exactly the two required keys.
    QCOMPARE(toJson(MktEntry{true, QStringLiteral("H"), {}, {}, {}}).keys(),
             (QStringList{QStringLiteral("headline"), QStringLiteral("on")}));
    QCOMPARE(toJson(MktAILabel{}), QJsonObject());
    // Having no keys is fine for this record, but a value that is not an object is refused, as the
    // following line shows.
    QCOMPARE(fromJson<MktAILabel>(QJsonObject()), std::optional(MktAILabel{}));
    QCOMPARE(fromJson<MktAILabel>(QJsonValue(QStringLiteral("x"))), std::nullopt);
}

void MarketingDesignTest::hexString_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("hex");
    // Each channel is scaled to 255 and rounded: 0.56 gives 142.8, so 143 or 8F; 0.78 gives 198.9,
    // so 199 or C7; 0.95 gives 242.25, so 242 or F2.
    QTest::newRow("gradient top") << QColor::fromRgbF(0.56f, 0.78f, 0.95f) << "#8FC7F2";
    QTest::newRow("gradient middle") << QColor::fromRgbF(0.36f, 0.61f, 0.82f) << "#5C9CD1";
    QTest::newRow("gradient bottom") << QColor::fromRgbF(0.17f, 0.44f, 0.69f) << "#2B70B0";
    QTest::newRow("headline") << QColor::fromRgbF(0.05f, 0.23f, 0.40f) << "#0D3B66";
    QTest::newRow("upper case") << QColor(0xab, 0xcd, 0xef) << "#ABCDEF";
    // 0.5 times 255 is 127.5, which must become 128 or 80. Cutting off the fraction would give 7F.
    QTest::newRow("a middle grey rounds up") << QColor::fromRgbF(0.5f, 0.5f, 0.5f) << "#808080";
    // 0.499 times 255 is about 127.2, so 127 or 7F, and 0.001 falls to 00. Together with the grey
    // above, this pins the rounding point from both sides.
    QTest::newRow("below half rounds down") << QColor::fromRgbF(0.499f, 0.001f, 1.0f) << "#7F00FF";
    QTest::newRow("other colour models in sRGB") << QColor::fromHsv(0, 255, 255) << "#FF0000";
    QTest::newRow("alpha ignored") << QColor(0x12, 0x34, 0x56, 0x10) << "#123456";
    // Channels outside 0 to 1 are held at the nearest end: 1.25 becomes FF and -0.2 becomes 00, so
    // the text keeps six digits.
    QTest::newRow("wide gamut clamped") << QColor::fromRgbF(1.25f, -0.2f, 0.5f) << "#FF0080";
    QTest::newRow("no colour is black") << QColor() << "#000000";
}

void MarketingDesignTest::hexString()
{
    QFETCH(QColor, color);
    QFETCH(QString, hex);
    QCOMPARE(tsn::hexString(color), hex);
}

void MarketingDesignTest::colorFromHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // hexString() of the colour; empty: no colour
    QTest::newRow("upper case") << "#0D3B66" << "#0D3B66";
    QTest::newRow("lower case") << "#0d3b66" << "#0D3B66";
    QTest::newRow("without #") << "0D3B66" << "#0D3B66";
    QTest::newRow("black and white") << "#000000" << "#000000";
    QTest::newRow("white") << "ffffff" << "#FFFFFF";
    QTest::newRow("five digits") << "#0D3B6" << "";
    QTest::newRow("seven digits") << "#0D3B667" << "";
    // There is no form with alpha: eight digits are refused and not shortened to six.
    QTest::newRow("eight digits") << "#0D3B66FF" << "";
    QTest::newRow("not hexadecimal") << "#0D3B6G" << "";
    QTest::newRow("two #") << "##0D3B66" << "";
    // This text and the next two are six characters long, so a length check alone lets them
    // through. A lenient number parser may accept a prefix, a sign or a leading blank, so each
    // character has to be checked as a hex digit.
    QTest::newRow("0x prefix") << "0x0D3B" << "";
    QTest::newRow("sign") << "+0D3B6" << "";
    QTest::newRow("blank inside") << " 0D3B6" << "";
    QTest::newRow("# alone") << "#" << "";
    QTest::newRow("empty") << "" << "";
    // The first digit is a full-width zero. It counts as a digit in Unicode, but only the ASCII
    // digits and letters are accepted.
    QTest::newRow("full-width digits") << QStringLiteral("#０D3B66") << "";
}

void MarketingDesignTest::colorFromHex()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const std::optional<QColor> color = tsn::colorFromHex(text);
    // An empty written column means the text must be refused; otherwise the colour is compared
    // through hexString(), which also evens out lower case and a missing #.
    QCOMPARE(color.has_value(), !written.isEmpty());
    if (color) {
        QCOMPARE(tsn::hexString(*color), written);
        // hexString() ignores alpha, so a transparent result would pass the line above unnoticed.
        QCOMPARE(color->alpha(), 255);
    }
}

void MarketingDesignTest::weights()
{
    // The order is part of the contract, from the lightest weight to the heaviest, and code that
    // lists the cases relies on it staying so.
    QCOMPARE(allCases<MktWeight>(), (std::array{MktWeight::Regular, MktWeight::Medium, MktWeight::Semibold,
                                                MktWeight::Bold, MktWeight::Heavy}));
    QStringList raw;
    for (MktWeight weight : allCases<MktWeight>())
        raw.append(rawValue(weight));
    // These strings are what design files store in "weight". Changing one would leave existing
    // files with a weight that no longer maps to a case.
    QCOMPARE(raw, (QStringList{"Normal", "Medium", "Halbfett", "Fett", "Schwer"}));
    QCOMPARE(fromRawValue<MktWeight>(u"Halbfett"), std::optional(MktWeight::Semibold));
    // The lookup is exact: a different case, a trailing blank or the C++ name "Bold" finds
    // nothing.
    QCOMPARE(fromRawValue<MktWeight>(u"fett"), std::nullopt);
    QCOMPARE(fromRawValue<MktWeight>(u"Fett "), std::nullopt);
    QCOMPARE(fromRawValue<MktWeight>(u"Bold"), std::nullopt);
}

void MarketingDesignTest::saveCreatesFolderAndSortsKeys()
{
    // en-US is listed first and the label has a switch but no text, so the checks below can show
    // both the sorting and the left-out optional.
    const MarketingEntries entries{
        {QStringLiteral("en-US"), {{QStringLiteral("b.png"), MktEntry{false, QStringLiteral("B"), {}, {}, {}}}}},
        {QStringLiteral("de-DE"),
         {{QStringLiteral("a.png"),
           MktEntry{true, QStringLiteral("Ä/ö"), MktGradient{{QStringLiteral("#000000"), QStringLiteral("#FFFFFF")}},
                    MktTextStyle{QStringLiteral("#0D3B66"), QStringLiteral("Fett"), 0.072, true},
                    MktAILabel{true, {}}}}}},
    };
    QVERIFY(!QFileInfo::exists(m_fastlane + QStringLiteral("/tessarinstudio")));
    const MarketingFileSave save = saveMarketingEntries(entries, m_fastlane);
    QVERIFY2(save.written, qPrintable(save.error));
    QVERIFY(save.error.isEmpty() && save.movedAside.isEmpty());
    // Reading back gives equal records, including the non-ASCII headline, the slash and the size
    // 0.072.
    QCOMPARE(loadMarketingEntries(m_fastlane), entries);

    const QByteArray bytes = *readFile(designPath());
    QVERIFY(bytes.contains("\n    \"de-DE\": {")); // pretty-printed
    // The keys of each level in order; the indentation tells the levels apart.
    const auto inOrder = [&](int indent, const QStringList &keys) {
        // Starting at -1 makes a missing key fail as well: indexOf() then returns -1, which is
        // never greater than previous.
        qsizetype previous = -1;
        for (const QString &key : keys) {
            // The newline, the exact indentation and the opening quote tie the match to one level.
            // The "on" inside ai is indented by 16, so a search with 12 finds the entry's own
            // "on".
            const QByteArray line = '\n' + QByteArray(indent, ' ') + '"' + key.toUtf8() + '"';
            const qsizetype at = bytes.indexOf(line);
            if (at <= previous)
                return false;
            previous = at;
        }
        return true;
    };
    QVERIFY(inOrder(4, {"de-DE", "en-US"}));
    QVERIFY(inOrder(12, {"ai", "bg", "headline", "on", "text"}));
    QVERIFY(inOrder(16, {"above", "size", "textColor", "weight"}));
    // Optionals that are not set are left out and not written as null.
    QVERIFY(!bytes.contains("null"));
    // The design file is the only file left, so the save leaves no temporary or put-aside file
    // behind.
    QCOMPARE(filesBelow(m_fastlane), QStringList{"tessarinstudio/marketing.json"});
}

void MarketingDesignTest::saveOverBrokenFileKeepsItsBytesAside_data()
{
    QTest::addColumn<QByteArray>("broken");
    // This one is valid JSON and fails only as a record; the other two fail in the parser. They
    // must be put aside in the same way.
    QTest::newRow("one entry without on")
        << QByteArray(R"({"de-DE":{"a.png":{"headline":"A","on":true}},"en-US":{"a.png":{"headline":"B"}}})");
    QTest::newRow("cut short") << QByteArray(R"({"de-DE":{"a.png":{"headline":"A","on":tr)");
    QTest::newRow("not UTF-8 JSON") << QByteArray("\xff\xfe{}");
}

// The merge reads a broken file as empty and writes back only its own locale; the other
// locales of the broken file must survive in the copy beside it.
void MarketingDesignTest::saveOverBrokenFileKeepsItsBytesAside()
{
    QFETCH(QByteArray, broken);
    QVERIFY(QDir().mkpath(QFileInfo(designPath()).path()));
    QVERIFY(writeFileAtomically(designPath(), broken));
    MarketingEntries merged = loadMarketingEntries(m_fastlane);
    // Without this the test would prove little: the en-US and de-DE parts must really be missing
    // from the map that is about to be saved.
    QVERIFY(merged.isEmpty());
    merged[QStringLiteral("fr-FR")][QStringLiteral("a.png")] = MktEntry{true, QStringLiteral("Bonjour"), {}, {}, {}};

    const MarketingFileSave save = saveMarketingEntries(merged, m_fastlane);
    QVERIFY2(save.written, qPrintable(save.error));
    const QStringList aside = asideFiles();
    QCOMPARE(aside.size(), 1);
    QCOMPARE(QFileInfo(save.movedAside).fileName(), aside.first());
    // After the fixed part come eight digits, a hyphen and six digits, with nothing before or
    // after.
    QVERIFY(QFileInfo(save.movedAside).fileName().contains(
        QRegularExpression(QStringLiteral("^marketing\\.json\\.unreadable-\\d{8}-\\d{6}$"))));
    // The bytes are compared with the original, so the copy may not be a repaired or newly encoded
    // version.
    QCOMPARE(*readFile(save.movedAside), broken);
    QCOMPARE(loadMarketingEntries(m_fastlane), merged);

    // The next save finds a good file and leaves it where it is.
    const MarketingFileSave again = saveMarketingEntries(merged, m_fastlane);
    QVERIFY(again.written && again.movedAside.isEmpty());
    QCOMPARE(asideFiles().size(), 1);
}

// When the broken file cannot be moved (a folder the writer may not change), nothing is
// written: the broken file stays as it was and the reason comes back. The save runs in a
// child without root's privileges, which ignore permissions.
void MarketingDesignTest::saveThatCannotMoveTheBrokenFileWritesNothing()
{
    // The function runs in two processes. The child takes this branch and must return at its end,
    // or it would go on to start a child of its own.
    if (isTestChild()) {
        // The folder comes from the environment because m_fastlane in the child belongs to the
        // child's own init() and names a different folder.
        const MarketingFileSave save = saveMarketingEntries({{QStringLiteral("de-DE"), {}}},
                                                            qEnvironmentVariable("TSN_FASTLANE"));
        QVERIFY(!save.written);
        QVERIFY(save.movedAside.isEmpty());
        QCOMPARE(save.error, QStringLiteral("die vorhandene Datei ist nicht lesbar und ließ sich nicht "
                                            "beiseitelegen (Keine Berechtigung)"));
        return;
    }
    const QString folder = QFileInfo(designPath()).path();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFileAtomically(designPath(), "{broken"));
    // 0x5555 grants reading and entering but no writing. The file can still be opened and found
    // broken, while renaming it or creating another beside it is refused.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TSN_FASTLANE"), m_fastlane);
    const int status = runTestChild(QStringLiteral("saveThatCannotMoveTheBrokenFileWritesNothing"), environment,
                                    unprivileged({}));
    // Write permission returns before the checks, because a failed QCOMPARE leaves the function at
    // once and the temporary folder could then not be removed.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    QCOMPARE(status, 0);
    QCOMPARE(*readFile(designPath()), QByteArray("{broken"));
    // The listing shows that the failed save left neither a copy nor a half-written file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"marketing.json"});
}

void MarketingDesignTest::saveFailureIsReported()
{
    // A plain file where the folder "tessarinstudio" belongs.
    QVERIFY(writeFileAtomically(m_fastlane + QStringLiteral("/tessarinstudio"), "x"));
    // Even an empty map has to report the failure, since the folder cannot be created while a file
    // has its name. That file keeps its content.
    const MarketingFileSave save = saveMarketingEntries({}, m_fastlane);
    QVERIFY(!save.written);
    QVERIFY(!save.error.isEmpty());
    QCOMPARE(*readFile(m_fastlane + QStringLiteral("/tessarinstudio")), QByteArray("x"));
}

// Runs the tests without a GUI application; QColor is a plain value type and works without one.
QTEST_GUILESS_MAIN(MarketingDesignTest)
#include "tst_marketingdesign.moc"
