// The marketing composer's state without widgets: loading a language's design, routing
// style edits, saving every change, selections and the preview tasks.
#include "app/marketing/ComposerSettings.h"
#include "app/marketing/MarketingComposerModel.h"
#include "core/AILabelDefaults.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "tests/support/ComposerEdits.h"
#include "tests/support/FakePreviewRenderer.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace tsn;
using test::FakePreviewRenderer;
using test::mark;
using test::setHeadline;

namespace {

using test::home69, test::home61, test::list69, test::more65, test::land69;
using test::watchA, test::watchB, test::macA, test::macB;
// The name ends in .png, but initTestCase() fills it with 1500 letters x, so no size can be read
// from it. It stands for a file the composer lists without being able to frame it.
const QString notesFile = QStringLiteral("notes.png"); // not an image

} // namespace

// Screenshots are made once and shared by the tests, while defaults, renderer and the composer's
// own JSON files start afresh before each test and each data row. A test may therefore write any
// composer file it likes, but must leave the screenshots in m_fastlane as they are, since later
// tests compare names, sizes and paths against them.
class ComposerModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void opensWithoutFiles();
    void editingOneLanguageKeepsTheOthers();
    void entryOfOneImage_data();
    void entryOfOneImage();
    void editLandsInOwnOrCommonStyle();
    void focusSwitchesPreviewAndStyle();
    void smallerIPhonesMovePreviewToSource();
    void projectsKeepSeparateFlagsAndStyles();
    void labelChangesAreSaved();
    void failedWritesAreToldOnceAndStateStays();
    void unreadableFileIsSetAsideAndTold_data();
    void unreadableFileIsSetAsideAndTold();

    void applyGradient_data();
    void applyGradient();
    void configOfImage_data();
    void configOfImage();
    void effectiveAILabel_data();
    void effectiveAILabel();
    void pasteStyleGivesOwnEntriesAndKeepsTheHeadline();
    void imageURL();
    void previewInfo_data();
    void previewInfo();
    void selection_data();
    void selection();
    void nothingFrameable();
    void panoramaCandidates_data();
    void panoramaCandidates();
    void translationEngine_data();
    void translationEngine();

    void noPreviewWithoutImageMagick();
    void framesCheckedPerDevice();

private:
    // Builds the path without making the folder. The default locale is the one input() opens, so a
    // test that needs another language has to name it.
    QString languageFolder(const QString &fastlane, const QString &locale = QStringLiteral("de-DE")) const
    {
        return fastlane + QStringLiteral("/screenshots/") + locale;
    }
    // Looks in m_fastlane alone. Tests that work in a second project join languageFolder() and the
    // name themselves.
    QString image(const QString &name) const { return languageFolder(m_fastlane) + '/' + name; }
    QString marketingPath(const QString &fastlane) const
    {
        return fastlane + QStringLiteral("/tessarinstudio/marketing.json");
    }
    QString labelPath(const QString &fastlane) const
    {
        return fastlane + QStringLiteral("/tessarinstudio/marketing-ailabel.json");
    }
    // The stored key is built from a prefix and the project's folder, so two projects can share
    // one UserDefaults without reading each other's values. Tests use it to seed a value before
    // opening and to read back what the model saved.
    QString key(QStringView prefix, const QString &fastlane) const { return ComposerSettings::key(prefix, fastlane); }
    // Keeps the order of the names, and the tests rely on it: the first frameable image becomes
    // the preview, and lists such as chosenNames() and the panorama images are expected in this
    // order. The files need not exist; applyGradient() passes no names at all.
    MarketingComposerInput input(const QString &fastlane, const QStringList &names) const
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(languageFolder(fastlane) + '/' + name);
        return {fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots"), paths, std::nullopt};
    }
    // Opens the composer in the order the tests depend on: construct, hand over the renderer, then
    // load the state. Whatever loading should find has to be in place before this call, that is
    // JSON files, stored defaults, missing frames or a renderer without ImageMagick. The model
    // works on the test's own m_defaults, so edits can be checked there afterwards.
    std::unique_ptr<MarketingComposerModel> open(const QString &fastlane, const QStringList &names)
    {
        auto model = std::make_unique<MarketingComposerModel>(input(fastlane, names), *m_defaults);
        model->setPreviewRenderer(m_renderer);
        model->loadComposerState();
        return model;
    }
    std::unique_ptr<MarketingComposerModel> open() { return open(m_fastlane, m_names); }
    // Puts a design on disk for the next open(); a model that is already open is not told of it.
    // The folder has to be made first because init() removes it. A failing QVERIFY returns from
    // this helper alone: the test counts as failed but runs on.
    void writeMarketing(const QByteArray &json)
    {
        QVERIFY(QDir().mkpath(QFileInfo(marketingPath(m_fastlane)).path()));
        QVERIFY(writeFileAtomically(marketingPath(m_fastlane), json));
    }
    // Also holds the extra projects some tests make, such as other/fastlane and blocked/fastlane.
    // init() does not clear those, so each such test uses a folder name of its own.
    QTemporaryDir m_root;
    QString m_fastlane;
    // The order of the screenshots in initTestCase(), with the unreadable file last. Expected
    // lists in the tests follow it.
    QStringList m_names;
    // Replaced in init(), so a model must not live longer than the test that opened it.
    std::unique_ptr<UserDefaults> m_defaults;
    // Shared with the model, so a test can change what the renderer reports while the composer is
    // open and read the calls it received.
    std::shared_ptr<FakePreviewRenderer> m_renderer;
};

// Qt Test runs this once, before the first data function. That is why previewInfo_data() can
// already read file sizes from the disk.
void ComposerModelTest::initTestCase()
{
    // The expected texts contain numbers in German notation, such as 1,50 kB with a comma. Without
    // a fixed locale they would depend on the machine running the test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_fastlane = m_root.filePath(QStringLiteral("app/fastlane"));
    // The sizes are chosen in pairs. home69 and list69 match, so they can form a panorama, and
    // land69 has the same pixels turned round. home61 is the smaller iPhone that can be made from
    // home69, and more65 is a size without a frame. Watches and Macs also come as equal pairs, so
    // a refused panorama there is due to the device and not to differing sizes.
    const QList<std::pair<QString, QSize>> shots{
        {home69, {1320, 2868}}, {home61, {1206, 2622}}, {list69, {1320, 2868}}, {more65, {1284, 2778}},
        {land69, {2868, 1320}}, {watchA, {416, 496}},   {watchB, {416, 496}},   {macA, {2880, 1800}},
        {macB, {2880, 1800}},
    };
    for (const auto &[name, size] : shots) {
        test::writeFlatScreenshot(image(name), size);
        m_names.append(name);
    }
    QVERIFY(writeFileAtomically(image(notesFile), QByteArray(1500, 'x')));
    m_names.append(notesFile);
    // A second language folder gives otherLocales() something to find.
    QVERIFY(QDir().mkpath(languageFolder(m_fastlane, QStringLiteral("en-US"))));
    // A hidden folder next to the languages, which must not turn up as a language:
    // opensWithoutFiles() expects en-US alone.
    QVERIFY(QDir().mkpath(languageFolder(m_fastlane, QStringLiteral(".cache"))));
}

// Qt Test calls this before each test function and again before each data row, so no row sees the
// files or settings of the row before it.
void ComposerModelTest::init()
{
    // Takes away both JSON files, the ones set aside and the folder itself. The screenshots lie in
    // another folder and stay.
    QDir(m_fastlane + QStringLiteral("/tessarinstudio")).removeRecursively();
    m_defaults = UserDefaults::inMemory();
    m_renderer = std::make_shared<FakePreviewRenderer>();
}

void ComposerModelTest::opensWithoutFiles()
{
    // Stored before open(), as a previous session would have left them. The gradient's top colour
    // and the weight must come from here although there is no JSON file.
    m_defaults->setString(key(ComposerSettings::gradTopKey, m_fastlane), QStringLiteral("#112233"));
    m_defaults->setString(key(ComposerSettings::weightKey, m_fastlane), QStringLiteral("Schwer"));
    const auto model = open();

    QVERIFY(model->frameOn().isEmpty());
    QVERIFY(model->headlines().isEmpty());
    QCOMPARE(model->previewFile(), home69);
    QCOMPARE(model->gradTop(), QColor(0x11, 0x22, 0x33));
    QCOMPARE(model->weight(), MktWeight::Heavy);
    QCOMPARE(model->globalBg().colors.constFirst(), QStringLiteral("#112233"));
    QCOMPARE(model->otherLocales(), QStringList{"en-US"});
    QCOMPARE(model->masterLanguage(), QStringLiteral("de-DE"));

    // Neither file is made by opening; the label shows the language's default text.
    QVERIFY(!QFileInfo::exists(marketingPath(m_fastlane)));
    QVERIFY(!QFileInfo::exists(labelPath(m_fastlane)));
    QVERIFY(!model->aiLabelOn());
    QCOMPARE(model->aiLabelText(), AILabelDefaults::text("de-DE"));
    QVERIFY(!model->hasUnsavedEdits());

    QList<ScreenshotDevice> devices;
    for (const ComposerDeviceGroup &group : model->deviceGroups())
        devices.append(group.device);
    // The groups have an order of their own: the Macs come before the watches, although the names
    // were passed the other way round. The file that is no image ends up in the last group.
    QCOMPARE(devices, (QList<ScreenshotDevice>{ScreenshotDevice::IPhone, ScreenshotDevice::Mac,
                                               ScreenshotDevice::Watch, ScreenshotDevice::Other}));
    QCOMPARE(model->deviceGroups().constFirst().urls,
             (QStringList{image(home69), image(home61), image(list69), image(more65), image(land69)}));
    QCOMPARE(model->sizeTransferImages().size(), 8); // not the 6.5-inch one, nor the notes

    // One preview is asked for, of the first image in the common style.
    QTRY_VERIFY(!model->rendering());
    // One call each shows that opening asks for a single render, although loading sets several
    // values that could each have asked for one.
    QCOMPARE(m_renderer->headlineCalls().size(), 1);
    QCOMPARE(m_renderer->baseCalls().size(), 1);
    QCOMPARE(m_renderer->baseCalls().constFirst().screenshot, image(home69));
    QCOMPARE(m_renderer->baseCalls().constFirst().gradient.constFirst(), QColor(0x11, 0x22, 0x33));
    QVERIFY(!model->previewImage().isNull());

    // The first change of the label writes it with the default text shown.
    model->setAiLabelOn(true);
    const QJsonObject label = test::readJsonObject(labelPath(m_fastlane));
    // The language's default text goes into the file with the switch, although nobody typed it.
    // Changing the label must not create marketing.json, which is a separate file with its own
    // saving.
    QCOMPARE(label, (QJsonObject{{"on", true}, {"text", QJsonObject{{"de-DE", AILabelDefaults::text("de-DE")}}}}));
    QVERIFY(!QFileInfo::exists(marketingPath(m_fastlane)));
}

// Saving one language has to merge into the file instead of replacing it. The design on disk holds
// a second language and an entry for a screenshot that does not exist, and both must still be
// there after an edit.
void ComposerModelTest::editingOneLanguageKeepsTheOthers()
{
    const QJsonObject english{{list69, QJsonObject{{"on", true}, {"headline", "Lists"}, {"extra", 1}}}};
    const QJsonObject german{{home69, QJsonObject{{"on", true}, {"headline", "Start"}}},
                             {"gone.png", QJsonObject{{"on", true}, {"headline", "Weg"}}}};
    writeMarketing(QJsonDocument(QJsonObject{{"de-DE", german}, {"en-US", english}}).toJson());
    // The raw bytes are kept, not the parsed object, so that even a rewrite with the same content
    // but other formatting would be noticed.
    const QByteArray written = test::fileContents(marketingPath(m_fastlane));
    const auto model = open();
    QCOMPARE(model->headlines().value(home69), QStringLiteral("Start"));
    // Opening writes nothing; the entry of a screenshot not in the folder is not the
    // composer's to remove (an agent may have written it ahead of its screenshot).
    QCOMPARE(test::fileContents(marketingPath(m_fastlane)), written);

    setHeadline(*model, list69, QStringLiteral("Listen"));
    const QJsonObject file = test::readJsonObject(marketingPath(m_fastlane));
    // The new entry has "on" false: typing a headline does not mark the image for framing.
    QCOMPARE(file.value("de-DE").toObject(),
             (QJsonObject{{home69, QJsonObject{{"on", true}, {"headline", "Start"}}},
                          {"gone.png", QJsonObject{{"on", true}, {"headline", "Weg"}}},
                          {list69, QJsonObject{{"on", false}, {"headline", "Listen"}}}}));
    QCOMPARE(file.value("en-US").toObject().value(list69).toObject().value("headline"), QJsonValue("Lists"));
    QCOMPARE(file.keys(), (QStringList{"de-DE", "en-US"}));
}

// Tells when an image has an entry in the file at all. A mark, a headline of any length above zero
// or an own label is enough, and once none of them is left the entry goes away instead of staying
// behind with empty values.
void ComposerModelTest::entryOfOneImage_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QJsonObject>("entry"); // empty: no entry

    QTest::newRow("nothing set: no entry") << "none" << QJsonObject();
    QTest::newRow("marked with an empty headline")
        << "mark" << QJsonObject{{"on", true}, {"headline", ""}};
    QTest::newRow("a headline of blanks is text") << "blank" << QJsonObject{{"on", false}, {"headline", "  "}};
    QTest::newRow("an own label alone, a copy of the common one")
        << "label"
        << QJsonObject{{"on", false},
                       {"headline", ""},
                       {"ai", QJsonObject{{"on", false}, {"text", AILabelDefaults::text("de-DE")}}}};
    QTest::newRow("an own label switched off again") << "label off" << QJsonObject();
}

void ComposerModelTest::entryOfOneImage()
{
    QFETCH(QString, change);
    QFETCH(QJsonObject, entry);
    const auto model = open();
    setHeadline(*model, home69, QStringLiteral("Anker")); // makes the file in every row
    if (change == "mark")
        mark(*model, {list69});
    else if (change == "blank")
        setHeadline(*model, list69, QStringLiteral("  "));
    else if (change.startsWith("label"))
        model->setOwnAILabel(true, list69);
    // "label off" also starts with "label", so the own label was switched on just above and is
    // taken away again here. The row thus checks that removing works, not merely that nothing was
    // ever set.
    if (change == "label off")
        model->setOwnAILabel(false, list69);
    const QJsonObject language = test::readJsonObject(marketingPath(m_fastlane)).value("de-DE").toObject();
    QCOMPARE(language.value(list69).toObject(), entry);
    // Needed besides the comparison above: a missing key and an entry written as {} both read as
    // an empty object, and only contains() tells them apart.
    QCOMPARE(language.contains(list69), !entry.isEmpty());
}

// The same setter writes to two places. If the previewed image has its own background, the edit
// goes to its entry in marketing.json; if not, it changes the common background and the stored
// default. Each half of the test also checks that the other place was left alone.
void ComposerModelTest::editLandsInOwnOrCommonStyle()
{
    const QJsonObject ownBackground{{"on", true}, {"headline", "Start"},
                                    {"bg", QJsonObject{{"colors", QJsonArray{"#102030", "#405060"}}}}};
    writeMarketing(QJsonDocument(QJsonObject{{"de-DE", QJsonObject{{home69, ownBackground}}}}).toJson());
    const auto model = open();
    QCOMPARE(model->previewFile(), home69);
    QCOMPARE(model->gradTop(), QColor(0x10, 0x20, 0x30));
    const QString gradTopKey = key(ComposerSettings::gradTopKey, m_fastlane);
    // Taken before the edit, to prove afterwards that changing an own background leaves the
    // project's stored colour untouched.
    const QJsonValue storedTop = m_defaults->value(gradTopKey);
    const MktGradient common = model->globalBg();

    model->setGradTop(QColor(0xff, 0, 0));
    // Only the top colour is replaced. #405060 stays at the bottom, and as the image's gradient
    // has two colours no middle one is added.
    QCOMPARE(test::readJsonObject(marketingPath(m_fastlane)).value("de-DE").toObject().value(home69).toObject().value("bg"),
             QJsonValue(QJsonObject{{"colors", QJsonArray{"#FF0000", "#405060"}}}));
    QCOMPARE(m_defaults->value(gradTopKey), storedTop);
    QCOMPARE(model->globalBg(), common);

    // An image without its own background shows the common one, and an edit changes that.
    model->setFocusedField(list69);
    QCOMPARE(model->gradientHex(), common.colors);
    model->setGradTop(QColor(0, 0xff, 0));
    QCOMPARE(model->globalBg().colors.constFirst(), QStringLiteral("#00FF00"));
    QCOMPARE(m_defaults->string(gradTopKey), QStringLiteral("#00FF00"));
    // The first image keeps its red top although the common one has just turned green, and the
    // second has not been given an own background by the edit.
    QCOMPARE(model->bgOverrides().value(home69).colors, (QStringList{"#FF0000", "#405060"}));
    QVERIFY(!model->bgOverrides().contains(list69));
}

// Focusing a headline field loads that image's style into the controls. Filling the controls goes
// through the same values a user edits, so the test also makes sure that this is not mistaken for
// an edit and saved.
void ComposerModelTest::focusSwitchesPreviewAndStyle()
{
    const QJsonObject ownStyle{
        {"on", false},
        {"headline", ""},
        {"text", QJsonObject{{"textColor", "#AA0000"}, {"weight", "Schwer"}, {"size", 0.05}, {"above", false}}}};
    writeMarketing(QJsonDocument(QJsonObject{{"de-DE", QJsonObject{{list69, ownStyle}}}}).toJson());
    const auto model = open();
    QCOMPARE(hexString(model->textColor()), hexString(MktDefaults::textColor()));

    model->setFocusedField(list69);
    QCOMPARE(model->previewFile(), list69);
    QCOMPARE(model->textColor(), QColor(0xAA, 0, 0));
    QCOMPARE(model->weight(), MktWeight::Heavy);
    QCOMPARE(model->fontSizeRatio(), 0.05);
    QVERIFY(!model->textAbove());

    // Losing the focus leaves the preview on the last image, so it does not jump away when the
    // user leaves the text field.
    model->setFocusedField(std::nullopt);
    QCOMPARE(model->previewFile(), list69);
    model->setFocusedField(home69);
    QCOMPARE(hexString(model->textColor()), hexString(MktDefaults::textColor()));
    QVERIFY(model->textAbove());
    // Switching back and forth wrote nothing over the own style.
    QCOMPARE(model->textOverrides().value(list69).textColor, QStringLiteral("#AA0000"));
}

// With the transfer on, the 6.1-inch image is made from the 6.9-inch one and has no design of its
// own to show. A preview standing on it has to move to its source.
void ComposerModelTest::smallerIPhonesMovePreviewToSource()
{
    const auto model = open();
    model->setFocusedField(home61);
    QCOMPARE(model->previewFile(), home61);

    model->setAlsoSmallerIPhones(true);
    QCOMPARE(model->previewFile(), home69);
    // The focus is dropped together with the preview, otherwise the focused field and the
    // previewed image would be two different ones.
    QCOMPARE(model->focusedField(), std::nullopt);
    QVERIFY(m_defaults->boolean(key(ComposerSettings::smallerIPhonesKey, m_fastlane)));

    // In panorama mode the transfer is off, so the smaller image can be previewed again.
    model->setPanoramaMode(true);
    model->setFocusedField(home61);
    QCOMPARE(model->previewFile(), home61);
    // Leaving panorama mode brings the transfer back into force, as its switch was on the whole
    // time, so the preview moves to the source once more.
    model->setPanoramaMode(false);
    QCOMPARE(model->previewFile(), home69);
}

// Three models are opened one after the other on the same defaults. The blocks destroy each before
// the next is opened, so what the last one shows can only have come from storage.
void ComposerModelTest::projectsKeepSeparateFlagsAndStyles()
{
    const QString other = m_root.filePath(QStringLiteral("other/fastlane"));
    test::writeFlatScreenshot(languageFolder(other) + '/' + home69, {1320, 2868});
    {
        const auto model = open();
        model->setAlsoSmallerIPhones(true);
        model->setAlsoOtherLanguages(true);
        model->setOverwriteTranslations(true);
        model->setTextColor(QColor(0x12, 0x34, 0x56));
        model->chooseMasterLanguage(QStringLiteral("en-US"));
    }
    {
        // Same file name and same defaults, but another project folder. The values must be the
        // initial ones, as the folder is part of each key.
        const auto model = open(other, {home69});
        QVERIFY(!model->alsoSmallerIPhones());
        QVERIFY(!model->alsoOtherLanguages());
        QVERIFY(!model->overwriteTranslations());
        QCOMPARE(hexString(model->textColor()), hexString(MktDefaults::textColor()));
        QCOMPARE(model->masterOverride(), std::nullopt);
    }
    const auto model = open();
    QVERIFY(model->alsoSmallerIPhones());
    QVERIFY(model->alsoOtherLanguages());
    QVERIFY(model->overwriteTranslations());
    QCOMPARE(model->textColor(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(model->masterLanguage(), QStringLiteral("en-US"));
}

void ComposerModelTest::labelChangesAreSaved()
{
    QVERIFY(QDir().mkpath(QFileInfo(labelPath(m_fastlane)).path()));
    // The file knows a text for English alone. Setting the German one has to add a key beside it,
    // not replace the whole object.
    QVERIFY(writeFileAtomically(labelPath(m_fastlane), R"({"on":false,"text":{"en-US":"Made with AI"}})"));
    const auto model = open();
    model->setAiLabelOn(true);
    model->setAiLabelText(QStringLiteral(" Mit KI "));
    const QJsonObject label = test::readJsonObject(labelPath(m_fastlane));
    const QJsonObject texts{{"de-DE", " Mit KI "}, {"en-US", "Made with AI"}};
    QCOMPARE(label, (QJsonObject{{"on", true}, {"text", texts}}));
    // The blanks around the text are kept in the file, so typing is not disturbed, and are cut off
    // only in the configuration used for rendering.
    QCOMPARE(model->currentConfig().aiLabel, QStringLiteral("Mit KI"));
    QCOMPARE(model->loadAILabelDoc(QStringLiteral("en-US")), QStringLiteral("Made with AI"));
}

// An edit must survive in the model when saving fails. Two rounds over both files make four failed
// writes: each is logged, but the user is told once per file.
void ComposerModelTest::failedWritesAreToldOnceAndStateStays()
{
    // A file where the folder of the composer's files belongs: nothing can be written.
    const QString blocked = m_root.filePath(QStringLiteral("blocked/fastlane"));
    test::writeFlatScreenshot(languageFolder(blocked) + '/' + home69, {1320, 2868});
    QVERIFY(writeFileAtomically(blocked + QStringLiteral("/tessarinstudio"), "kein Ordner"));
    const auto model = open(blocked, {home69});
    for (const QString &text : {QStringLiteral("Bleibt"), QStringLiteral("Bleibt so")}) {
        // Qt Test expects the message from here on and fails the test if it does not come, so each
        // pattern is set right before the call that logs it. This proves that the second failure
        // is logged too, although it adds no notice.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^marketing.json nicht gespeichert: .+"));
        setHeadline(*model, home69, text);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^marketing-ailabel.json nicht gespeichert: .+"));
        model->setAiLabelText(text);
    }
    QCOMPARE(model->headlines().value(home69), QStringLiteral("Bleibt so"));
    QCOMPARE(model->aiLabelText(), QStringLiteral("Bleibt so"));
    // The obstacle is still a plain file: the composer did not remove it to make room for its
    // folder.
    QVERIFY(QFileInfo(blocked + QStringLiteral("/tessarinstudio")).isFile());
    // Told in the composer, each file once however often it is saved.
    QCOMPARE(model->notices().size(), 2);
    QVERIFY2(model->notices().at(0).startsWith(QStringLiteral("marketing.json nicht gespeichert: ")),
             qPrintable(model->notices().at(0)));
    QVERIFY2(model->notices().at(1).startsWith(QStringLiteral("marketing-ailabel.json nicht gespeichert: ")),
             qPrintable(model->notices().at(1)));
}

void ComposerModelTest::unreadableFileIsSetAsideAndTold_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // empty: the JSON decoder's own words

    QTest::newRow("marketing.json cut off") << "marketing.json" << QByteArray(R"({"de-DE": {"a.png": )") << "";
    // Valid JSON whose "on" is a text instead of a boolean. The bad entry belongs to English while
    // German is open, so the whole file is checked, not just the language being edited.
    QTest::newRow("marketing.json with a wrong type")
        << "marketing.json" << QByteArray(R"({"en-US": {"a.png": {"on": "ja", "headline": "Hallo"}}})")
        << "Einträge haben nicht den erwarteten Aufbau";
    QTest::newRow("marketing-ailabel.json no object") << "marketing-ailabel.json" << QByteArray("[true]") << "";
}

// An undecodable file read as empty, and the first change wrote this language alone over
// it without a word. Opening leaves it as it is (an editor may be half way through it) and
// says so; the first change sets it aside and says where it went.
void ComposerModelTest::unreadableFileIsSetAsideAndTold()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // These rows leave the reason to the decoder, whose wording is not fixed here. Decoding the
    // same bytes fetches it, and also proves that they really cannot be decoded.
    if (reason.isEmpty())
        QVERIFY(!jsonObject(bytes, &reason));
    const QString folder = m_fastlane + QStringLiteral("/tessarinstudio");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFileAtomically(folder + u'/' + file, bytes));

    const auto model = open();
    // Reads the folder anew at each call, as the file appears only after the first change. The end
    // of its name varies, hence the pattern.
    const auto asideFiles = [&] { return QDir(folder).entryList({file + QStringLiteral(".unreadable-*")}, QDir::Files); };
    QVERIFY(asideFiles().isEmpty());
    QCOMPARE(test::fileContents(folder + u'/' + file), bytes);
    QCOMPARE(model->notices(), QStringList{ComposerFiles::unreadableNotice(folder + u'/' + file, reason)});

    // The first change writes a new file; the old one goes aside, told in place of the first notice.
    const bool design = file == QLatin1String("marketing.json");
    if (design)
        mark(*model, {home69});
    else
        model->setAiLabelOn(true);
    const QStringList aside = asideFiles();
    QCOMPARE(aside.size(), 1);
    // The old content is moved aside byte for byte, so whatever could still be rescued from it is
    // not lost.
    QCOMPARE(test::fileContents(folder + u'/' + aside.first()), bytes);
    QVERIFY(test::readJsonObject(folder + u'/' + file).contains(design ? "de-DE" : "on"));
    QCOMPARE(model->notices(), QStringList{setAsideNotice(folder + u'/' + file, reason, folder + u'/' + aside.first())});
    // Now both files are saved once more. The one set aside has been replaced by a readable file,
    // so nothing further is moved and no second notice appears.
    model->setAiLabelText(QStringLiteral("noch einmal"));
    mark(*model, {list69});
    QCOMPARE(model->notices().size(), 1);
    model->dismissNotices();
    QVERIFY(model->notices().isEmpty());
}

// The controls have a top, a middle and a bottom colour, with the middle one switchable. These
// rows show how a list of any length is mapped onto them, and that the hidden middle colour keeps
// its value when switched off.
void ComposerModelTest::applyGradient_data()
{
    QTest::addColumn<QStringList>("colors");
    QTest::addColumn<QStringList>("expected"); // the controls' gradient afterwards
    QTest::addColumn<QString>("mid");          // gradMid afterwards

    // The controls start as #ABCDEF, #123456 in the middle, #654321.
    QTest::newRow("two colours switch the middle off, keeping it")
        << QStringList{"#111111", "#222222"} << QStringList{"#111111", "#222222"} << "#123456";
    QTest::newRow("three colours") << QStringList{"#111111", "#222222", "#333333"}
                                   << QStringList{"#111111", "#222222", "#333333"} << "#222222";
    QTest::newRow("four: first, second and last")
        << QStringList{"#111111", "#222222", "#333333", "#444444"} << QStringList{"#111111", "#222222", "#444444"}
        << "#222222";
    QTest::newRow("one colour is top and bottom") << QStringList{"#111111"} << QStringList{"#111111", "#111111"}
                                                  << "#123456";
    // Skipping comes before counting. Of these four entries #11111 and blau do not parse, so two
    // are left and the row ends like one with two colours: #222222 on top, #333333 at the bottom,
    // middle off.
    QTest::newRow("unparsable ones are skipped") << QStringList{"#11111", "#222222", "blau", "#333333"}
                                                 << QStringList{"#222222", "#333333"} << "#123456";
    QTest::newRow("none parsable: controls unchanged")
        << QStringList{"#GGGGGG"} << QStringList{"#ABCDEF", "#123456", "#654321"} << "#123456";
    QTest::newRow("no colours: controls unchanged") << QStringList()
                                                    << QStringList{"#ABCDEF", "#123456", "#654321"} << "#123456";
}

void ComposerModelTest::applyGradient()
{
    QFETCH(QStringList, colors);
    QFETCH(QStringList, expected);
    QFETCH(QString, mid);
    // Built directly, without a renderer and without loading, as applying a gradient needs neither
    // files nor a previewed image.
    MarketingComposerModel model(input(m_fastlane, {}), *m_defaults);
    // A known start with three colours. Without it the rows could not tell a middle colour that
    // was kept from one that was never set.
    model.applyGradient(MktGradient{{"#ABCDEF", "#123456", "#654321"}});
    model.applyGradient(MktGradient{colors});
    QCOMPARE(model.gradientHex(), expected);
    // Read separately, because gradientHex() leaves the middle colour out while it is switched
    // off.
    QCOMPARE(hexString(model.gradMid()), mid);
}

// Covers what a hand-written or agent-written entry may contain. Values that cannot be used fall
// back one by one and do not make the entry fail.
void ComposerModelTest::configOfImage_data()
{
    QTest::addColumn<QJsonObject>("entry"); // the entry of list69
    QTest::addColumn<QStringList>("gradient");
    QTest::addColumn<QString>("textColor");
    QTest::addColumn<int>("weight");

    const QStringList controls{"#8FC7F2", "#2B70B0"};
    QTest::newRow("common background and style") << QJsonObject{{"on", true}, {"headline", ""}} << controls
                                                 << "#0D3B66" << 700;
    QTest::newRow("own background of two colours")
        << QJsonObject{{"on", true},
                       {"headline", ""},
                       {"bg", QJsonObject{{"colors", QJsonArray{"#010203", "#040506"}}}}}
        << QStringList{"#010203", "#040506"} << "#0D3B66" << 700;
    // A gradient needs two usable colours. Here x does not parse, which leaves one, so the own
    // background is ignored as a whole and not filled up with a common colour.
    QTest::newRow("own background with one valid colour renders the controls'")
        << QJsonObject{{"on", true}, {"headline", ""}, {"bg", QJsonObject{{"colors", QJsonArray{"#010203", "x"}}}}}
        << controls << "#0D3B66" << 700;
    QTest::newRow("unparsable colour is black, unknown weight bold")
        << QJsonObject{{"on", true},
                       {"headline", ""},
                       {"text",
                        QJsonObject{{"textColor", "rot"}, {"weight", "fett"}, {"size", 0.08}, {"above", false}}}}
        << controls << "#000000" << 700;
    QTest::newRow("own style")
        << QJsonObject{{"on", true},
                       {"headline", ""},
                       {"text",
                        QJsonObject{{"textColor", "#00AA00"}, {"weight", "Normal"}, {"size", 0.08}, {"above", false}}}}
        << controls << "#00AA00" << 400;
}

void ComposerModelTest::configOfImage()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QStringList, gradient);
    QFETCH(QString, textColor);
    QFETCH(int, weight);
    writeMarketing(QJsonDocument(QJsonObject{{"de-DE", QJsonObject{{list69, entry}}}}).toJson());
    const auto model = open();
    // The preview stands on home69 at this point, so this configuration is put together from the
    // saved entry and the common values, not from the controls.
    const MarketingConfig config = model->config(list69);
    QStringList hex;
    for (const QColor &color : config.gradientColors)
        hex.append(hexString(color));
    QCOMPARE(hex, gradient);
    QCOMPARE(hexString(config.textColor), textColor);
    QCOMPARE(config.fontWeightValue, double(weight));
    // For the previewed image both ways must agree, or the finished picture would differ from what
    // the preview showed.
    QCOMPARE(model->config(home69), model->currentConfig());

    // The previewed image's configuration is the controls', edits not yet routed included.
    model->setFocusedField(list69);
    model->setGradBottom(QColor(0x99, 0, 0));
    QCOMPARE(model->config(list69), model->currentConfig());
    QCOMPARE(model->config(list69).gradientColors.constLast(), QColor(0x99, 0, 0));
}

// An own setting has two fields that fall back separately: without "on" the common switch counts,
// without "text" the common text. A text of blanks is present and does not fall back, and trimmed
// it is empty, so there is no label.
void ComposerModelTest::effectiveAILabel_data()
{
    QTest::addColumn<bool>("commonOn");
    QTest::addColumn<QString>("commonText");
    QTest::addColumn<QJsonObject>("own"); // empty: no own setting
    QTest::addColumn<QString>("expected"); // null: no label

    QTest::newRow("common label, trimmed") << true << "  KI-generiert \n" << QJsonObject() << "KI-generiert";
    QTest::newRow("common switch off") << false << "KI" << QJsonObject() << QString();
    QTest::newRow("own switch on takes the common text") << false << "KI" << QJsonObject{{"on", true}} << "KI";
    QTest::newRow("own switch off wins") << true << "KI" << QJsonObject{{"on", false}} << QString();
    QTest::newRow("own text of blanks gives none") << true << "KI" << QJsonObject{{"text", "   "}} << QString();
    QTest::newRow("own text with the common switch") << true << "KI" << QJsonObject{{"text", "Eigen"}} << "Eigen";
}

void ComposerModelTest::effectiveAILabel()
{
    QFETCH(bool, commonOn);
    QFETCH(QString, commonText);
    QFETCH(QJsonObject, own);
    QFETCH(QString, expected);
    QJsonObject entry{{"on", true}, {"headline", ""}};
    // Rows without an own setting must leave the key out. An empty "ai" object would be a
    // different case from having none.
    if (!own.isEmpty())
        entry.insert("ai", own);
    writeMarketing(QJsonDocument(QJsonObject{{"de-DE", QJsonObject{{list69, entry}}}}).toJson());
    const auto model = open();
    model->setAiLabelOn(commonOn);
    model->setAiLabelText(commonText);
    QCOMPARE(model->effectiveAILabel(list69).value_or(QString()), expected);
    // A null and an empty QString compare equal, so the line above cannot tell a missing label
    // from an empty one. This one can.
    QCOMPARE(model->effectiveAILabel(list69).has_value(), !expected.isNull());
    QCOMPARE(model->config(list69).aiLabel, model->effectiveAILabel(list69));
}

// A copied style is a snapshot. The common style is changed between copying and pasting, so the
// colours show whether the clip or the current style was used: #202020 is the copied top, #404040
// the later common one.
void ComposerModelTest::pasteStyleGivesOwnEntriesAndKeepsTheHeadline()
{
    const auto model = open();
    // Pasting with an empty clip has to do nothing, in particular not create own entries from the
    // controls.
    model->pasteStyle(); // nothing copied yet
    QVERIFY(model->bgOverrides().isEmpty());

    setHeadline(*model, list69, QStringLiteral("Deine Listen"));
    setHeadline(*model, home69, QStringLiteral("Alles im Blick"));
    model->setGradTop(QColor(0x20, 0x20, 0x20));
    model->copyStyle();
    model->setFocusedField(list69);
    model->setGradTop(QColor(0x40, 0x40, 0x40)); // the common style changes under the clip
    model->pasteStyle();

    // The style goes over; the target keeps its own headline, in the model and on disk.
    QCOMPARE(model->gradTop(), QColor(0x20, 0x20, 0x20));
    QCOMPARE(model->headlines().value(list69), QStringLiteral("Deine Listen"));
    QCOMPARE(model->headlines().value(home69), QStringLiteral("Alles im Blick"));
    const QJsonObject entry =
        test::readJsonObject(marketingPath(m_fastlane)).value("de-DE").toObject().value(list69).toObject();
    QCOMPARE(entry.value("headline"), QJsonValue("Deine Listen"));
    // Background and text style become the image's own entries although the copied image used the
    // common ones. From now on, changes of the common style no longer reach this image.
    QCOMPARE(entry.value("bg").toObject().value("colors").toArray().first(), QJsonValue("#202020"));
    QCOMPARE(entry.value("text").toObject().value("textColor"), QJsonValue(hexString(MktDefaults::textColor())));
    // The clip stays after pasting, so the same style can be given to several images in a row.
    QVERIFY(model->clip().has_value());
}

void ComposerModelTest::imageURL()
{
    MarketingComposerModel model(input(m_fastlane, {home69}), *m_defaults);
    QCOMPARE(model.imageURL(home69), image(home69));
    // A name that was not among the images passed in still gives a path in the language's folder,
    // without a check that the file exists.
    QCOMPARE(model.imageURL(QStringLiteral("andere.png")), languageFolder(m_fastlane) + QStringLiteral("/andere.png"));
}

void ComposerModelTest::previewInfo_data()
{
    QTest::addColumn<QString>("name"); // empty: nothing previewed
    QTest::addColumn<QString>("info"); // null: none

    // Computed from the real file, as the size of the written PNG depends on the encoder. The SI
    // format counts in thousands: the 1500 bytes of the unreadable file become 1,50 kB, the one
    // size that is spelled out below.
    const auto fileSize = [this](const QString &name) {
        return QLocale().formattedDataSize(QFileInfo(image(name)).size(), 2, QLocale::DataSizeSIFormat);
    };
    QTest::newRow("readable screenshot")
        << home69 << QStringLiteral("1320 × 2868 px · iPhone, großes Display (6,9\") · PNG · ") + fileSize(home69);
    QTest::newRow("slot without a frame") << more65
                                          << QStringLiteral("1284 × 2778 px · iPhone 6,5\" · PNG · ") + fileSize(more65);
    QTest::newRow("unreadable file: extension and size") << notesFile << QStringLiteral("PNG · 1,50 kB");
    QTest::newRow("missing file: extension") << "fehlt.png" << QStringLiteral("PNG");
    // With neither a file nor an extension there is nothing to say, and the result is no text at
    // all, not an empty one.
    QTest::newRow("missing file without extension") << "fehlt" << QString();
    QTest::newRow("nothing previewed") << "" << QString();
}

void ComposerModelTest::previewInfo()
{
    QFETCH(QString, name);
    QFETCH(QString, info);
    MarketingComposerModel model(input(m_fastlane, m_names), *m_defaults);
    model.setPreviewFile(name.isEmpty() ? std::nullopt : std::optional(name));
    QCOMPARE(model.previewInfo().value_or(QString()), info);
    // Separates no information from an empty text, which the comparison above treats as equal.
    QCOMPARE(model.previewInfo().has_value(), !info.isNull());
}

// Three lists have to be kept apart: the marks the user set, the images that will be made (chosen)
// and those offered for marking (frameable). The transfer makes chosen larger and frameable
// smaller at the same time.
void ComposerModelTest::selection_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<bool>("panorama");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("frameable");
    QTest::addColumn<bool>("allOn");

    const QStringList all{home69, home61, list69, land69, watchA, watchB, macA, macB};
    const QStringList withoutSmall{home69, list69, land69, watchA, watchB, macA, macB};
    QTest::newRow("marks as they are") << QStringList{home69} << false << false << QStringList{home69} << all << false;
    // home69 is marked, so its smaller version home61 is made with it and needs no mark. As it
    // follows its source, it is no longer offered for marking.
    QTest::newRow("transfer adds the small size and hides it")
        << QStringList{home69} << true << false << QStringList{home69, home61} << withoutSmall << false;
    QTest::newRow("panorama mode turns the transfer off")
        << QStringList{home69} << true << true << QStringList{home69} << all << false;
    QTest::newRow("a marked small size alone is not made with the transfer")
        << QStringList{home61} << true << false << QStringList() << withoutSmall << false;
    QTest::newRow("unframeable marks are chosen but not listed")
        << QStringList{more65, notesFile} << false << false << QStringList{more65, notesFile} << all << false;
    QTest::newRow("all frameable marked") << all << false << false << all << all << true;
    // allOn looks at the images offered, so the missing mark on the hidden home61 does not count.
    // It is still among the chosen ones, since its source home69 is marked.
    QTest::newRow("all shown ones marked, hidden small one not")
        << withoutSmall << true << false << all << withoutSmall << true;
}

void ComposerModelTest::selection()
{
    QFETCH(QStringList, marked);
    QFETCH(bool, smaller);
    QFETCH(bool, panorama);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, frameable);
    QFETCH(bool, allOn);
    const auto model = open();
    mark(*model, marked);
    model->setAlsoSmallerIPhones(smaller);
    model->setPanoramaMode(panorama);
    QCOMPARE(model->chosenNames(), chosen);
    QCOMPARE(model->frameableNames(), frameable);
    QCOMPARE(model->allFrameableOn(), allOn);

    // Works on the offered images alone. Marks on others, such as an image without a frame or a
    // hidden small size, must be neither set nor cleared by it.
    model->setAllFrameable(true);
    QVERIFY(model->allFrameableOn());
    for (const QString &name : marked)
        QVERIFY(model->frameOn().value(name)); // marks outside the list stay
    model->setAllFrameable(false);
    // Only marks outside the offered list can be left now, which matters in the row with more65
    // and the unreadable file. In the row that marked home61 under the transfer nothing is chosen,
    // because its source is no longer marked.
    QCOMPARE(model->chosenNames(), QStringList(marked.contains(notesFile) ? QStringList{more65, notesFile} : QStringList()));
}

// A folder in which no image can be framed: there is nothing to preview, "all on" is false
// although no offered image lacks a mark, and switching everything on must not write a file.
void ComposerModelTest::nothingFrameable()
{
    const auto model = open(m_fastlane, {more65, notesFile});
    QCOMPARE(model->previewFile(), std::nullopt);
    QVERIFY(model->frameableNames().isEmpty());
    QVERIFY(!model->allFrameableOn());
    model->setAllFrameable(true);
    QVERIFY(model->frameOn().isEmpty());
    QVERIFY(!QFileInfo::exists(marketingPath(m_fastlane)));
    // A render starts only after a delay, so checking at once would prove nothing. Waiting a
    // little longer than the delay gives a wrongly scheduled one time to show up.
    QTest::qWait(MarketingComposerModel::newBaseWaitMs + 50);
    QCOMPARE(m_renderer->baseCalls().size(), 0);
}

void ComposerModelTest::panoramaCandidates_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("ascType"); // empty: no panorama
    QTest::addColumn<QStringList>("images");

    // Marked in reverse on purpose: the images come back in the composer's order, not in the order
    // of marking.
    QTest::newRow("two of one iPhone size") << QStringList{list69, home69} << "APP_IPHONE_67"
                                            << QStringList{home69, list69};
    QTest::newRow("a size without a frame is left out")
        << QStringList{home69, list69, more65} << "APP_IPHONE_67" << QStringList{home69, list69};
    // A marked image of another size that has a frame rules the panorama out altogether. This
    // differs from the row above, where a size without a frame is left out and the other two
    // remain.
    QTest::newRow("a third of another size") << QStringList{home69, list69, home61} << "" << QStringList();
    QTest::newRow("landscape against portrait") << QStringList{home69, land69} << "" << QStringList();
    QTest::newRow("one alone") << QStringList{home69} << "" << QStringList();
    QTest::newRow("watches never") << QStringList{watchA, watchB} << "" << QStringList();
    QTest::newRow("Macs never") << QStringList{macA, macB} << "" << QStringList();
}

void ComposerModelTest::panoramaCandidates()
{
    QFETCH(QStringList, marked);
    QFETCH(QString, ascType);
    QFETCH(QStringList, images);
    const auto model = open();
    mark(*model, marked);
    const std::optional<ComposerPanoramaCandidates> candidates = model->panoramaCandidates();
    QCOMPARE(candidates.has_value(), !ascType.isEmpty());
    // Rows without a panorama end here; below, the optional is read without a further check.
    if (!candidates)
        return;
    QCOMPARE(candidates->ascType, ascType);
    QStringList paths;
    for (const QString &name : images)
        paths.append(image(name));
    QCOMPARE(candidates->images, paths);
    QCOMPARE(QSize(candidates->width, candidates->height), QSize(1320, 2868));
}

void ComposerModelTest::translationEngine_data()
{
    QTest::addColumn<bool>("useAgent");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<MarketingTranslationEngine>("engine");

    const QString url = QStringLiteral("http://127.0.0.1:8080/v1");
    // The agent's name is filled in but must have no effect while agents are switched off.
    QTest::newRow("no agent: on device") << false << "codex" << MarketingTranslationEngine::apple();
    QTest::newRow("codex") << true << "codex" << MarketingTranslationEngine::agentTool(MarketingAgentKind::Codex);
    QTest::newRow("local server") << true << "local" << MarketingTranslationEngine::local(url, QStringLiteral("m"));
    QTest::newRow("anything else: claude")
        << true << "gemini" << MarketingTranslationEngine::agentTool(MarketingAgentKind::Claude);
}

void ComposerModelTest::translationEngine()
{
    QFETCH(bool, useAgent);
    QFETCH(QString, agent);
    QFETCH(MarketingTranslationEngine, engine);
    MarketingComposerModel model(input(m_fastlane, {}), *m_defaults);
    // Before any settings are supplied, the on-device engine is the default.
    QCOMPARE(model.translationEngine(), MarketingTranslationEngine::apple());
    // The settings are passed as a function. It captures by value, so it holds its own copies of
    // the row's data.
    model.setTranslationSettings([=] {
        return MarketingTranslationSettings{useAgent, agent, QStringLiteral("http://127.0.0.1:8080/v1"),
                                            QStringLiteral("m")};
    });
    QCOMPARE(model.translationEngine(), engine);
}

void ComposerModelTest::noPreviewWithoutImageMagick()
{
    // Set before open(), so that loading already finds ImageMagick missing and schedules no
    // render.
    m_renderer->magick = false;
    const auto model = open();
    // An old picture is put in by hand. Without it previewImage() would be null anyway, and the
    // test could not show that refreshing clears it.
    model->setPreviewImage(QImage(3, 3, QImage::Format_RGB32));
    model->refreshPreview();
    QVERIFY(model->previewImage().isNull());
    QVERIFY(!model->rendering());
    QTest::qWait(MarketingComposerModel::newBaseWaitMs + 50);
    QCOMPARE(m_renderer->baseCalls().size(), 0);
}

// Only the 6.1-inch iPhone's frame was looked at, and every image was blocked without it,
// watches too. Now each image is made when its own frame is there or it needs none.
void ComposerModelTest::framesCheckedPerDevice()
{
    m_renderer->setMissingFrames({{QStringLiteral("APP_IPHONE_67"), QStringLiteral("iPhone 16 Pro Max")}});
    writeMarketing(QJsonDocument(QJsonObject{{"de-DE", QJsonObject{{home69, QJsonObject{{"on", true},
                                                                                      {"headline", "Start"}}}}}})
                       .toJson());
    const auto model = open();
    QVERIFY(!model->isFrameable(image(home69)));
    QCOMPARE(model->missingFrame(image(home69)), QStringLiteral("iPhone 16 Pro Max"));
    QVERIFY(model->isFrameable(image(home61)));
    QVERIFY(model->isFrameable(image(watchA)));
    QCOMPARE(model->missingFrame(image(watchA)), std::nullopt);
    QCOMPARE(model->missingFrame(image(more65)), std::nullopt); // no frame at all: not framed anyway
    QCOMPARE(model->missingFrames(), QStringList{"iPhone 16 Pro Max"});
    // home69 comes first but lacks its frame, so the preview goes to the next image that can be
    // framed.
    QCOMPARE(model->previewFile(), home61);
    QVERIFY(!model->frameableNames().contains(home69));

    // Its design stays, but it is not made while its frame is missing.
    mark(*model, {home69, home61, watchA});
    QCOMPARE(test::readJsonObject(marketingPath(m_fastlane)).value("de-DE").toObject().value(home69)
                 .toObject().value("headline"),
             QJsonValue("Start"));
    QStringList made;
    // home69 is marked like the other two, yet gets no job. The mark itself is kept, so the image
    // can join in once its frame is there.
    for (const MarketingRenderJob &job : model->makeRunSpec().sourceJobs)
        made.append(QFileInfo(job.src).fileName());
    QCOMPARE(made, (QStringList{home61, watchA}));

    // The user copies the frames in: looked for again, the image can be made.
    QSignalSpy changed(model.get(), &MarketingComposerModel::framesChanged);
    model->recheckFrames();
    // Looking again with the same result sends no signal, so views are not rebuilt for nothing.
    QCOMPARE(changed.size(), 0);
    // The renderer's change alone does not reach the model: its view of the frames is updated by
    // recheckFrames(), which then reports the difference once.
    m_renderer->setMissingFrames({});
    model->recheckFrames();
    QCOMPARE(changed.size(), 1);
    QVERIFY(model->isFrameable(image(home69)));
    QVERIFY(model->missingFrames().isEmpty());
}

// Runs on a QCoreApplication: the event loop that the timers and QTRY_VERIFY need is there, but no
// display is required. A test that creates a widget would not work in this program.
QTEST_GUILESS_MAIN(ComposerModelTest)
#include "tst_composermodel.moc"
