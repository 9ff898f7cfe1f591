// The upload selection of the media browser on a copy of a demo project whose de-DE
// library holds images at App Store slot sizes: clicks, group buttons, the cap of 10 per
// slot, badge numbers, the default list, selection mode, and the completeness matrix
// that follows each change.
#include "app/kit/Colors.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/media/CompletenessMatrixCard.h"
#include "app/media/LibraryOverview.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/ThumbnailGrid.h"
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "core/AppleScreenshotSpec.h"
#include "core/LocaleDisplayName.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/UserDefaults.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>

using namespace tsn;
using namespace tsn::test;

namespace {

using Images = QList<std::pair<QString, QSize>>;

// Used both as the ascType that slotLabel() looks up and as the DeviceSizeGroup id that group(),
// grid() and groupButton() take, so the two spellings have to stay the same.
const QString uploadSlot = QStringLiteral("APP_IPHONE_67");
const QString ipadSlot = QStringLiteral("APP_IPAD_PRO_3GEN_129");
// The hint of a group button that had to leave images out. A single refused click shows a
// different text, built in eleventhImageIsRefused(). Both are compared word for word.
const QString groupCapHint = QStringLiteral(
    "Pro Apple-Slot können höchstens 10 Screenshots ausgewählt werden. Weitere Bilder wurden ausgelassen.");

// An unknown ascType yields an empty label, so a hint expected from it would begin with the colon
// and fail the comparison instead of stopping the run.
QString slotLabel(const QString &ascType)
{
    for (const AppleScreenshotSpec::Slot &slot : AppleScreenshotSpec::slots()) {
        if (slot.ascType == ascType)
            return slot.label;
    }
    return {};
}

// "name=number" for every numbered image, in name order.
QStringList badges(const QMap<QString, int> &numbers)
{
    QStringList result;
    // QMap iterates by ascending key, so the expected lists must be sorted by file name and not by
    // number: a selection of 04, 01, 02 reads "01.png=2", "02.png=3", "04.png=1".
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        result.append(it.key() + QLatin1Char('=') + QString::number(it.value()));
    return result;
}

// A click in the middle of an image's thumbnail.
void clickImage(LibraryOverview &library, const QString &groupKey, const QString &name)
{
    ThumbnailGrid *grid = library.grid(groupKey);
    // QVERIFY leaves the function with a plain return, which is why this helper has to be void.
    QVERIFY(grid);
    // The leading slash ties the match to the start of the file name: "01.png" must not find
    // ".../ipad-01.png". With no match value(0) is an empty string, indexOf() gives -1 and the
    // next check stops the click.
    const int row = int(grid->group().urls.indexOf(grid->group().urls.filter(QLatin1Char('/') + name).value(0)));
    QVERIFY(row >= 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->imageRect(row).center());
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so no selection
// carries over from row to row. The browsers are locals of the tests and are therefore gone before
// cleanup() destroys the AppModel whose marketingRun() and notifications() they were built with.
class UploadSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void clicks_data();
    void clicks();
    void eleventhImageIsRefused();
    void defaultSelectionTakesTenPerSlot();
    void framedImagesStandForTheirCaptures();
    void groupButtons_data();
    void groupButtons();
    void sizeGroupsOrder();
    void selectionModeWritesNothing();
    void withoutLanguageNothingHappens();
    void failedSaveReadsTheFileBack();

    void matrixFollowsClicks();

private:
    // The demo project with `images` in de-DE and `saved` as de-DE's saved entry (none:
    // no entry); the browser shows de-DE once everything is read.
    std::unique_ptr<MediaBrowserModel> browserWith(const Images &images, const std::optional<QStringList> &saved);
    // Valid only once the running test has set m_project through browserWith() or
    // demoProjectWith(). cleanup() does not reset the project, so an earlier call would name the
    // deleted folder of the previous test or dereference an empty optional.
    QString fastlane() const { return *m_project.fastlaneDirectory; }
    QString selectionFile() const { return fastlane() + QStringLiteral("/tessarinstudio/upload-selection.json"); }
    // The de-DE entry in the file; "<none>" when it has none.
    QStringList savedGerman() const
    {
        const ScreenshotSelection selection = ScreenshotSelectionStore::load(fastlane());
        return selection.contains("de-DE") ? selection.value("de-DE") : QStringList{"<none>"};
    }
    DeviceSizeGroup group(MediaBrowserModel &browser, const QString &key) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    MemorySecretStore m_secrets;
    // Declared after the defaults and the secret store it is constructed with, so it is also
    // destroyed before them if cleanup() never ran.
    std::unique_ptr<AppModel> m_model;
    XcodeProject m_project;
};

void UploadSelectionTest::init()
{
    // Without this the default locale would come from the machine the test runs on.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = UserDefaults::inMemory();
    m_model = std::make_unique<AppModel>(*m_defaults, m_secrets);
}

void UploadSelectionTest::cleanup()
{
    // Reverse order of creation: the model was given a reference to the defaults and must go
    // first, and the temporary folder goes last.
    m_model.reset();
    m_defaults.reset();
    m_dir.reset();
}

std::unique_ptr<MediaBrowserModel> UploadSelectionTest::browserWith(const Images &images,
                                                                    const std::optional<QStringList> &saved)
{
    m_project = demoProjectWith(m_dir->path(), images);
    ScreenshotSelection selection = ScreenshotSelectionStore::load(fastlane());
    // Only de-DE is replaced; entries of other languages in the demo project are saved back as
    // they were. Removing first makes std::nullopt mean "no entry", which is a different case from
    // an empty list.
    selection.remove("de-DE");
    if (saved)
        selection.insert("de-DE", *saved);
    // qFatal ends the whole run. QVERIFY cannot be used here because its plain return does not
    // compile in a function that returns a value.
    if (!ScreenshotSelectionStore::save(selection, fastlane()))
        qFatal("cannot save the selection");
    auto browser = std::make_unique<MediaBrowserModel>(m_model->marketingRun(), m_model->notifications(),
                                                       *m_defaults, m_project, std::nullopt);
    browser->reload();
    // Generous: the waits end as soon as the library is read, and a machine busy with
    // other builds can take many seconds to read even a few images.
    if (!QTest::qWaitFor([&] { return !browser->isBusy() && browser->deviceByFile().size() == images.size(); },
                         60000))
        qFatal("the library was not read");
    browser->setSelectedLocale("de-DE");
    // Switching the language may start another read, so the browser must be idle again before a
    // test looks at it. The locale is checked too, since a test that ran on another language would
    // compare the wrong entry.
    if (!QTest::qWaitFor([&] { return !browser->isBusy(); }, 60000) || browser->selectedLocale() != "de-DE")
        qFatal("de-DE is not shown");
    return browser;
}

// Searches the size groups of each device and returns a copy, which shows the state at the time of
// the call. A key that matches no group ends the run, so no return value is needed after the
// loops.
DeviceSizeGroup UploadSelectionTest::group(MediaBrowserModel &browser, const QString &key) const
{
    for (const DeviceGroup &device : browser.groups()) {
        for (const DeviceSizeGroup &sizeGroup : browser.sizeGroups(device)) {
            if (sizeGroup.id == key)
                return sizeGroup;
        }
    }
    qFatal("no size group %s", qPrintable(key));
}

void UploadSelectionTest::clicks_data()
{
    QTest::addColumn<Images>("images");
    QTest::addColumn<std::optional<QStringList>>("saved");
    QTest::addColumn<QStringList>("clicks");
    // Checked against both the file and the browser's current selection, so the order counts: it
    // is the order in which the images are numbered.
    QTest::addColumn<QStringList>("expected"); // the de-DE entry in the file afterwards
    QTest::addColumn<QStringList>("numbers");

    const Images five = numberedImages(5, iphone);
    QTest::newRow("removing number 2 moves the others up")
        << five << std::optional<QStringList>({"01.png", "02.png", "03.png", "04.png", "05.png"})
        << QStringList{"02.png"} << QStringList{"01.png", "03.png", "04.png", "05.png"}
        << QStringList{"01.png=1", "03.png=2", "04.png=3", "05.png=4"};
    QTest::newRow("a click adds at the end")
        << five << std::optional<QStringList>({"04.png", "01.png"}) << QStringList{"02.png"}
        << QStringList{"04.png", "01.png", "02.png"} << QStringList{"01.png=2", "02.png=3", "04.png=1"};
    // The default list holds all three images, so the click on Shot2.png takes it out instead of
    // adding it. The two that remain become the first saved entry.
    QTest::newRow("without an entry: every image in file-browser order, the first click writes it")
        << Images{{"shot10.png", iphone}, {"Shot2.png", iphone}, {"shot1.png", iphone}}
        << std::optional<QStringList>() << QStringList{"Shot2.png"} << QStringList{"shot1.png", "shot10.png"}
        << QStringList{"shot1.png=1", "shot10.png=2"};
    // weg.png is not in the library and uses up no number: 03.png is second in the list but gets
    // 1, and the clicked 01.png gets 2. Saving must not drop the missing name.
    QTest::newRow("missing names stay unnumbered and in the file")
        << five << std::optional<QStringList>({"weg.png", "03.png"}) << QStringList{"01.png"}
        << QStringList{"weg.png", "03.png", "01.png"} << QStringList{"01.png=2", "03.png=1"};
    // The list is one sequence over all slots, the numbers are counted per slot: ipad-02.png ends
    // up third in the list but is number 2 of the iPad slot, while 02.png and ipad-01.png are both
    // number 1.
    QTest::newRow("slots are numbered apart")
        << (five + numberedImages(2, ipad, "ipad-")) << std::optional<QStringList>({"ipad-01.png", "02.png"})
        << QStringList{"ipad-02.png"} << QStringList{"ipad-01.png", "02.png", "ipad-02.png"}
        << QStringList{"02.png=1", "ipad-01.png=1", "ipad-02.png=2"};
    // The ten numbered images already fill their slot. klein-1.png is the twelfth iPhone image in
    // the list but only the second of size 600 × 1300, so it is accepted and gets number 2 after
    // klein-2.png.
    QTest::newRow("images without a slot are numbered by device and size, never capped")
        << (numberedImages(10, iphone) + Images{{"klein-1.png", QSize(600, 1300)}, {"klein-2.png", QSize(600, 1300)}})
        << std::optional<QStringList>({"01.png", "02.png", "03.png", "04.png", "05.png", "06.png", "07.png",
                                       "08.png", "09.png", "10.png", "klein-2.png"})
        << QStringList{"klein-1.png"}
        << QStringList{"01.png", "02.png", "03.png", "04.png", "05.png", "06.png", "07.png", "08.png", "09.png",
                       "10.png", "klein-2.png", "klein-1.png"}
        << QStringList{"01.png=1", "02.png=2", "03.png=3", "04.png=4", "05.png=5", "06.png=6", "07.png=7",
                       "08.png=8", "09.png=9", "10.png=10", "klein-1.png=2", "klein-2.png=1"};
}

void UploadSelectionTest::clicks()
{
    QFETCH(Images, images);
    QFETCH(std::optional<QStringList>, saved);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, numbers);
    auto browser = browserWith(images, saved);
    // Created after browserWith(), so signals from loading and from the language switch are not
    // counted. Each click must then emit exactly one.
    QSignalSpy changed(browser.get(), &MediaBrowserModel::selectionChanged);
    for (const QString &name : clicks)
        browser->toggleSelection(name);
    QCOMPARE(savedGerman(), expected);
    QCOMPARE(browser->currentSelection(), expected);
    QCOMPARE(badges(browser->badgeNumbers()), numbers);
    QCOMPARE(changed.size(), clicks.size());
    QCOMPARE(browser->capHint(), std::nullopt);
    QVERIFY(browser->statusMessage().isEmpty());
}

void UploadSelectionTest::eleventhImageIsRefused()
{
    const QStringList ten{"01.png", "02.png", "03.png", "04.png", "05.png",
                          "06.png", "07.png", "08.png", "09.png", "10.png"};
    auto browser = browserWith(numberedImages(11, iphone), ten);
    QFile file(selectionFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are kept so that the comparison after the refused click also catches a rewrite
    // that changes only the formatting.
    const QByteArray stored = file.readAll();
    file.close();

    browser->toggleSelection("11.png");
    QCOMPARE(browser->capHint(),
             std::optional<QString>(slotLabel(uploadSlot)
                                    + ": App Store Connect nimmt höchstens 10 Screenshots pro Screenshot-Set "
                                      "(Display-Typ). Nimm erst einen raus."));
    QCOMPARE(browser->currentSelection(), ten);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
    file.close();

    browser->toggleSelection("04.png"); // one out: the hint goes
    QCOMPARE(browser->capHint(), std::nullopt);
    browser->toggleSelection("11.png");
    // Taking out 04.png left nine, and 11.png is appended behind them: it gets number 10, not the
    // freed 4.
    QCOMPARE(browser->badgeNumbers().value("11.png"), 10);
    // The count belongs to the slot of the named file. A name that is not in the library has no
    // slot and gives 0.
    QCOMPARE(browser->selectedCount("11.png"), 10);
    QCOMPARE(browser->selectedCount("weg.png"), 0);

    // A new language keeps the hint of a refused click.
    browser->toggleSelection("04.png");
    // The slot is full again with 11.png in it, so now 04.png is the one refused.
    QVERIFY(browser->capHint());
    browser->setSelectedLocale("en-US");
    QVERIFY(browser->capHint());
}

// Nobody chose the eleventh image of a slot: without a saved entry the first ten of each
// slot are selected and numbered, as the upload and the tool take them.
void UploadSelectionTest::defaultSelectionTakesTenPerSlot()
{
    auto browser = browserWith(numberedImages(11, iphone) + numberedImages(2, ipad, "ipad-"), std::nullopt);
    const QStringList expected{"01.png", "02.png", "03.png", "04.png", "05.png", "06.png",
                               "07.png", "08.png", "09.png", "10.png", "ipad-01.png", "ipad-02.png"};
    QCOMPARE(browser->currentSelection(), expected);
    QCOMPARE(browser->badgeNumbers().value("10.png"), 10);
    QVERIFY(!browser->badgeNumbers().contains("11.png"));
    QCOMPARE(browser->badgeNumbers().value("ipad-02.png"), 2);
    // 11.png itself is not selected; the 10 is the count of its slot.
    QCOMPARE(browser->selectedCount("11.png"), 10);
    // Working out the default list must not save it. Only a change by the user writes an entry.
    QCOMPARE(savedGerman(), QStringList{"<none>"});
}

// frameit writes "<name>_framed.png" beside each capture: the framed image goes in place of
// its capture, never both; an iPad capture without a framed twin goes itself.
void UploadSelectionTest::framedImagesStandForTheirCaptures()
{
    Images images;
    QStringList framed;
    for (int i = 1; i <= 4; ++i) {
        // Two iPhone sizes, so that the pairs fall into two slots: shot1 and shot2 at the
        // fixture's size, shot3 and shot4 in APP_IPHONE_61.
        const QSize size = i <= 2 ? iphone : QSize(1206, 2622);
        images.append({QString("shot%1.png").arg(i), size});
        images.append({QString("shot%1_framed.png").arg(i), size}); // written after its capture
        framed.append(images.last().first);
    }
    images.append({"ipad.png", ipad});
    auto browser = browserWith(images, std::nullopt);
    QCOMPARE(browser->currentSelection(), QStringList{"ipad.png"} + framed);
    QCOMPARE(browser->hiddenOriginals(), (QSet<QString>{"shot1.png", "shot2.png", "shot3.png", "shot4.png"}));
    // Nine files are in the library, but only five may show: two framed images in each iPhone slot
    // and the iPad capture.
    QStringList shown;
    for (const DeviceGroup &device : browser->groups()) {
        for (const DeviceSizeGroup &sizeGroup : browser->sizeGroups(device))
            shown.append(sizeGroup.id + QLatin1Char(':') + QString::number(sizeGroup.urls.size()));
    }
    QCOMPARE(shown, (QStringList{uploadSlot + ":2", "APP_IPHONE_61:2", ipadSlot + ":1"}));
    // The rows may arrive later than the library, so the test waits for them before it searches
    // for de-DE.
    QTRY_VERIFY(!browser->matrixRows().isEmpty());
    const LocaleDeviceRow row = *std::find_if(browser->matrixRows().cbegin(), browser->matrixRows().cend(),
                                              [](const LocaleDeviceRow &r) { return r.locale == "de-DE"; });
    // A capture and its framed image count once: four iPhone images, not eight. With the default
    // list all of them are selected, so both maps are equal.
    QCOMPARE(row.counts, (QMap<ScreenshotDevice, int>{{ScreenshotDevice::IPhone, 4}, {ScreenshotDevice::IPad, 1}}));
    QCOMPARE(row.selected, row.counts);

    // A saved list that names a capture uploads its framed image in its place.
    browser->toggleSelection("ipad.png");
    QCOMPARE(savedGerman(), framed);
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"shot2.png", "ipad.png"}}}, fastlane()));
    // The replacement keeps the position in the list: shot2.png becomes shot2_framed.png in first
    // place, and ipad.png, which has no framed twin, stays as it is.
    QCOMPARE(ScreenshotSelectionStore::effectiveFilenames("de-DE", ScreenshotSelectionStore::load(fastlane()),
                                                          fastlane(), "screenshots"),
             (QStringList{"shot2_framed.png", "ipad.png"}));
}

void UploadSelectionTest::groupButtons_data()
{
    QTest::addColumn<Images>("images");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("hint");

    const Images fourteen = numberedImages(14, iphone);
    // Three of the slot's images are already selected and keep their places at the front, which
    // leaves room for seven: 02, 03, 04, 06, 07, 08 and 09. Images 10, 11, 13 and 14 are left out,
    // hence the hint.
    QTest::newRow("select all fills the slot up to 10")
        << fourteen << QStringList{"12.png", "01.png", "05.png"} << uploadSlot << true
        << QStringList{"12.png", "01.png", "05.png", "02.png", "03.png", "04.png", "06.png", "07.png", "08.png",
                       "09.png"}
        << groupCapHint;
    // All three are selected already, in an order of the user's own. The button must neither sort
    // the list nor show a hint.
    QTest::newRow("select all on a full group appends nothing")
        << numberedImages(3, iphone) << QStringList{"03.png", "01.png", "02.png"} << uploadSlot << true
        << QStringList{"03.png", "01.png", "02.png"} << QString();
    // ipad-02.png is in the saved list twice, and both occurrences must go. The iPhone images stay
    // in their saved order, 03 before 01.
    QTest::newRow("deselect all keeps the others in their order")
        << (numberedImages(3, iphone) + numberedImages(2, ipad, "ipad-"))
        << QStringList{"ipad-02.png", "03.png", "ipad-01.png", "01.png", "ipad-02.png"} << ipadSlot << false
        << QStringList{"03.png", "01.png"} << QString();
}

void UploadSelectionTest::groupButtons()
{
    QFETCH(Images, images);
    QFETCH(QStringList, saved);
    QFETCH(QString, group);
    QFETCH(bool, select);
    QFETCH(QStringList, expected);
    QFETCH(QString, hint);
    auto browser = browserWith(images, saved);
    // Stored compact: a rewrite would store it pretty-printed.
    const QByteArray compact = QJsonDocument(QJsonObject{{"de-DE", QJsonArray::fromStringList(saved)}})
                                   .toJson(QJsonDocument::Compact);
    // Written after browserWith(), so the browser already holds this selection and only the
    // formatting of the file differs.
    QVERIFY(writeText(selectionFile(), compact));

    browser->setGroupSelection(this->group(*browser, group), select);
    QCOMPARE(savedGerman(), expected);
    QCOMPARE(browser->currentSelection(), expected);
    QCOMPARE(browser->capHint().value_or(QString()), hint);
    // A press that changes nothing writes nothing.
    QFile file(selectionFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Both sides are booleans: the file must be byte for byte the same exactly when the row
    // expects no change. Of the three rows that is only "select all on a full group"; the other
    // two must have rewritten it.
    QCOMPARE(file.readAll() == compact, expected == saved);
}

void UploadSelectionTest::sizeGroupsOrder()
{
    // The names are given out of order on purpose of the check: b.png comes before c.png, yet its
    // 600 × 1300 group must come after 500 × 1100. e.png is the landscape version of a.png's size.
    auto browser = browserWith({{"b.png", QSize(600, 1300)},
                                {"a.png", iphone},
                                {"c.png", QSize(500, 1100)},
                                {"d.png", QSize(1320, 2868)},
                                {"e.png", iphone.transposed()}},
                               std::nullopt);
    QCOMPARE(browser->groups().size(), 1);
    QStringList order;
    for (const DeviceSizeGroup &sizeGroup : browser->sizeGroups(browser->groups().first())) {
        QStringList names;
        for (const QString &url : sizeGroup.urls)
            names.append(QFileInfo(url).fileName());
        order.append(sizeGroup.id + QLatin1Char(':') + names.join(u','));
    }
    // One slot group in both orientations and sizes; then the sizes that fit no slot, by
    // their text.
    QCOMPARE(order, (QStringList{"APP_IPHONE_67:a.png,d.png,e.png", "iPhone#500 × 1100:c.png",
                                 "iPhone#600 × 1300:b.png"}));
}

void UploadSelectionTest::selectionModeWritesNothing()
{
    auto browser = browserWith(numberedImages(4, iphone), QStringList{"02.png"});
    // With the file gone, any save during selection mode would create it again, which the check at
    // the end would notice.
    QVERIFY(QFile::remove(selectionFile()));
    browser->setSelectionMode(true);
    browser->toggleMark("01.png");
    browser->setGroupSelection(group(*browser, uploadSlot), true);
    // 01.png was marked by hand before and is not counted twice or switched off by the group
    // button. The next toggle takes out 03.png, and deselecting the group then clears the other
    // three.
    QCOMPARE(browser->markedForDelete().size(), 4);
    browser->toggleMark("03.png");
    browser->setGroupSelection(group(*browser, uploadSlot), false);
    QVERIFY(browser->markedForDelete().isEmpty());
    QVERIFY(!QFile::exists(selectionFile()));
    // The marks for deletion are kept apart from the upload selection, which still holds its one
    // image.
    QCOMPARE(browser->currentSelection(), QStringList{"02.png"});
}

void UploadSelectionTest::withoutLanguageNothingHappens()
{
    XcodeProject empty;
    empty.id = empty.url = m_dir->path();
    empty.name = QStringLiteral("Leer");
    auto browser = std::make_unique<MediaBrowserModel>(m_model->marketingRun(), m_model->notifications(),
                                                       *m_defaults, empty, std::nullopt);
    browser->reload();
    QTRY_VERIFY(!browser->isBusy());
    QCOMPARE(browser->selectedLocale(), QString());
    browser->toggleSelection("01.png");
    // Built by hand because this project has no library from which group() could take one.
    browser->setGroupSelection(DeviceSizeGroup{uploadSlot, std::nullopt, {}, {m_dir->path() + "/01.png"}}, true);
    QVERIFY(browser->selection().isEmpty());
    QVERIFY(!QFile::exists(m_dir->path() + "/fastlane/tessarinstudio/upload-selection.json"));
    QVERIFY(!browser->capHint());
}

// "tessarinstudio" is a plain file, so the selection cannot be written (read-only modes
// do not stop root): the reason shows and the browser holds what the file system has.
void UploadSelectionTest::failedSaveReadsTheFileBack()
{
    auto browser = browserWith(numberedImages(3, iphone), QStringList{"02.png"});
    const QString folder = fastlane() + "/tessarinstudio";
    // Done only after the browser has read the library and the saved entry, so the click below is
    // the first access that fails.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeText(folder, "kein Ordner"));
    browser->toggleSelection("01.png");
    QVERIFY(!browser->statusMessage().isEmpty());
    // The browser held 02.png, and the click would have made it 02.png, 01.png. After the failed
    // save neither list may remain: nothing can be read back, so the selection is empty and the
    // default list of all three images applies.
    QVERIFY(browser->selection().isEmpty());
    QCOMPARE(browser->currentSelection(), (QStringList{"01.png", "02.png", "03.png"}));
}

// In the tab: each cell reads as the user meets it (no image of the device: a red dash;
// none selected: "0/n" dimmed; some or all selected: "k/n" in the accent), a click on a
// thumbnail's badge changes the shown language's cell at once, a language name shows that
// language.
void UploadSelectionTest::matrixFollowsClicks()
{
    m_project = demoProjectWith(m_dir->path(), numberedImages(5, iphone) + numberedImages(1, ipad, "ipad-"));
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"01.png", "02.png"}}}, fastlane()));
    // The view creates its own browser, so browserWith() is not used and the selection has to be
    // saved before this line.
    MediaBrowserView view(*m_model, nullptr, nullptr, m_project, std::nullopt);
    view.resize(1280, 800);
    view.show();
    MediaBrowserModel &browser = view.browser();
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy() && browser.deviceByFile().size() == 6, 20000);
    QCOMPARE(browser.selectedLocale(), QStringLiteral("de-DE"));
    CompletenessMatrixCard *card = view.matrixCard();
    QVERIFY(card->isVisible());
    // This order gives the column numbers used below: 0 is iPhone, 1 is iPad. The row numbers come
    // from the position in allLocales().
    QCOMPARE(browser.matrixDevices(), (QList<ScreenshotDevice>{ScreenshotDevice::IPhone, ScreenshotDevice::IPad}));
    const int german = int(browser.allLocales().indexOf("de-DE"));
    const int english = int(browser.allLocales().indexOf("en-US"));
    QCOMPARE(card->cell(german, 0)->text(), "2/5");
    QCOMPARE(card->cell(german, 1)->text(), "0/1");
    QCOMPARE(card->cell(german, 1)->palette().color(QPalette::WindowText), Colors::secondaryLabel(card));
    QCOMPARE(card->cell(english, 1)->text(), QString(u'\u2014'));
    QCOMPARE(card->cell(english, 1)->palette().color(QPalette::WindowText), Colors::red());
    QVERIFY(card->languageButton(german)->font().bold());

    auto *library = qobject_cast<LibraryOverview *>(view.libraryContent());
    QVERIFY(library);
    QCOMPARE(library->groupCountText(uploadSlot), "2/5 ausgewählt");
    clickImage(*library, ipadSlot, "ipad-01.png");
    // Compared without waiting, so the cell has to be updated within the click itself. QCOMPARE
    // would fail here if the matrix were only refreshed by a later event.
    QCOMPARE(card->cell(german, 1)->text(), "1/1");
    QCOMPARE(card->cell(german, 1)->palette().color(QPalette::WindowText), Colors::accent(card));
    QCOMPARE(library->grid(ipadSlot)->number(0), 1);
    clickImage(*library, uploadSlot, "03.png");
    QCOMPARE(card->cell(german, 0)->text(), "3/5");
    QCOMPARE(card->cell(german, 0)->palette().color(QPalette::WindowText), Colors::accent(card));
    QCOMPARE(library->groupCountText(uploadSlot), "3/5 ausgewählt");
    // The button for deselecting; the iPad selection made above belongs to another group.
    library->groupButton(uploadSlot, false)->click();
    QCOMPARE(card->cell(german, 0)->text(), "0/5");
    QCOMPARE(card->cell(german, 0)->palette().color(QPalette::WindowText), Colors::secondaryLabel(card));

    QCOMPARE(card->languageButton(english)->text(), localeDisplayName("en-US"));
    card->languageButton(english)->click();
    QCOMPARE(browser.selectedLocale(), QStringLiteral("en-US"));
    // The button is looked up again on each try and checked for null, so the test does not depend
    // on the card keeping the same button objects when the language changes.
    QTRY_VERIFY(card->languageButton(english) && card->languageButton(english)->font().bold());
    QVERIFY(!card->languageButton(german)->font().bold());
}

// QTEST_MAIN sets up the QApplication that the widgets need. The moc file is included because the
// Q_OBJECT class is defined in this .cpp, and it must come after the class.
QTEST_MAIN(UploadSelectionTest)
#include "tst_uploadselection.moc"
