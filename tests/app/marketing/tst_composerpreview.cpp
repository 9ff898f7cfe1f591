// The composer's previews: the base image kept per key, the waits that collapse bursts,
// cancelled and failing renders, the panorama request and preview, and a panorama taken
// over for editing.
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/MarketingShotPreviewRenderer.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/support/ComposerEdits.h"
#include "tests/support/FakePreviewRenderer.h"
#include "tests/support/RenderRig.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;
using test::FakePreviewRenderer;
using test::mark;

namespace {

// Drives the composer model with a fake renderer and in-memory defaults, then checks which image
// is shown, how often something was drawn and which temporary files are left. Flat screenshots are
// written once for the whole run, while defaults, renderer and stored design start afresh for each
// test, so call counts begin at zero. Opening a composer sets its renderer and then loads its
// state, which leads to a first preview without further calls. The tests then edit the model, let
// the event loop run until the render ends, and compare the calls the fake recorded. The last test
// draws with the real renderer instead.
const QString phoneA = QStringLiteral("01_start_iphone.png"); // 6.9-inch iPhone
const QString phoneB = QStringLiteral("02_liste_iphone.png");
const QString phoneSmall = QStringLiteral("03_klein_iphone.png"); // 6.1-inch iPhone
const QString watch = QStringLiteral("watch.png");
const QString mac = QStringLiteral("mac.png");

} // namespace

// Qt Test finds the private slots by name: initTestCase runs once, init before each test and data
// row, and a slot ending in _data supplies the rows for the test it is named after. A renamed test
// needs its _data slot renamed with it.
class ComposerPreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void baseIsMadeOncePerKey();
    void burstOfEditsRendersOnce();
    void cancelledAfterDrawingKeepsTheShownImage();
    void failureShowsTheMessage();
    void previewFilesGoWithTheComposer();

    void panoramaSpec_data();
    void panoramaSpec();
    void panoramaPreview();
    void cancelledPanoramaKeepsThePreviousImage();
    void busyWhileEitherPreviewDraws_data();
    void busyWhileEitherPreviewDraws();
    void editedPanoramaIsTakenOver_data();
    void editedPanoramaIsTakenOver();

    void realRendererDrawsThePreview();

private:
    QString image(const QString &name) const { return m_fastlane + QStringLiteral("/screenshots/de-DE/") + name; }
    // Keeps the order of the names, which matters twice: the first preview is of phoneA because
    // m_names starts with it, and a panorama follows this order, not the order of marking.
    MarketingComposerInput input(const QStringList &names) const
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(image(name));
        return {m_fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots_ios"), paths, std::nullopt};
    }
    // The renderer goes in before the state is loaded, so the first preview already draws with the
    // fake and is counted as its first call.
    std::unique_ptr<MarketingComposerModel> open(MarketingComposerInput in)
    {
        auto model = std::make_unique<MarketingComposerModel>(std::move(in), *m_defaults);
        model->setPreviewRenderer(m_renderer);
        model->loadComposerState();
        return model;
    }
    std::unique_ptr<MarketingComposerModel> open() { return open(input(m_names)); }
    // The first preview of a freshly opened composer, done.
    std::unique_ptr<MarketingComposerModel> openShown()
    {
        auto model = open();
        // On failure QTRY_VERIFY leaves the function with a bare return, which a function
        // returning a pointer does not allow, hence the lambda. After a timeout the test is marked
        // as failed, but the model is still returned and the caller carries on with a null image.
        [&] { QTRY_VERIFY(!model->previewImage().isNull()); }();
        return model;
    }
    // Lists the files whose names start with the prefix. Without a preview folder the list is
    // empty too, so an isEmpty() check says something about deleted files only once a preview has
    // been drawn.
    static QStringList filesOf(const MarketingComposerModel &model, const QString &prefix)
    {
        if (!model.previewFolder())
            return {};
        return QDir(*model.previewFolder()).entryList({prefix + '*'}, QDir::Files);
    }
    // The fake writes the number of the draw into the red of the top left pixel: 1 after
    // openShown(), 2 after one more finished draw. Needs an image that is not null.
    static int shownDraw(const MarketingComposerModel &model) { return qRed(model.previewImage().pixel(0, 0)); }
    // The previewed screenshot's headline.
    static void setHeadline(MarketingComposerModel &model, const QString &text)
    {
        // Dereferences previewFile(), so a screenshot has to be selected for the preview when this
        // is called.
        test::setHeadline(model, *model.previewFile(), text);
    }

    QTemporaryDir m_root;
    QString m_fastlane;
    QStringList m_names;
    std::unique_ptr<UserDefaults> m_defaults;
    // Shared with the model because a draw may outlast it: one test destroys the composer mid-draw
    // and then still reads the calls from here.
    std::shared_ptr<FakePreviewRenderer> m_renderer;
};

void ComposerPreviewTest::initTestCase()
{
    m_fastlane = m_root.filePath(QStringLiteral("app/fastlane"));
    // The pixel sizes decide what can form a panorama: the two 1320 x 2868 shots match, while 1206
    // x 2622 is an iPhone too but does not fit beside them.
    const QList<std::pair<QString, QSize>> shots{
        {phoneA, {1320, 2868}}, {phoneB, {1320, 2868}}, {phoneSmall, {1206, 2622}},
        {watch, {416, 496}},    {mac, {2880, 1800}},
    };
    for (const auto &[name, size] : shots) {
        test::writeFlatScreenshot(image(name), size);
        m_names.append(name);
    }
}

void ComposerPreviewTest::init()
{
    // Removes the stored design, so that marks and headlines saved by one test are not loaded by
    // the next. The screenshots lie in another folder and stay.
    QDir(m_fastlane + QStringLiteral("/tessarinstudio")).removeRecursively();
    m_defaults = UserDefaults::inMemory();
    m_renderer = std::make_shared<FakePreviewRenderer>();
}

void ComposerPreviewTest::baseIsMadeOncePerKey()
{
    const auto model = openShown();
    QCOMPARE(m_renderer->baseCalls().size(), 1);
    QCOMPARE(m_renderer->baseCalls().constFirst().screenshot, image(phoneA));
    // Taken before any edit, so the end of the test can ask whether this entry still points to the
    // same file.
    const QString firstKey = MarketingComposerModel::previewCacheKey(phoneA, model->currentConfig());
    const QString firstBase = model->baseCache().value(firstKey);
    QVERIFY(QFileInfo::exists(firstBase));
    QCOMPARE(QFileInfo(firstBase).path(), *model->previewFolder());
    QVERIFY(QFileInfo(*model->previewFolder()).fileName().startsWith("tsn-mkt-"));
    QVERIFY(QFileInfo(firstBase).fileName().contains(
        QRegularExpression("^tsn-mkt-base-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$")));
    QVERIFY(filesOf(*model, "tsn-mkt-final-").isEmpty()); // read and gone

    // Text only: the kept base gets the new headline.
    setHeadline(*model, QStringLiteral("Alles im Blick"));
    // True as soon as the setter returns, although the wait has not yet passed. Without that, the
    // QTRY_VERIFY below could succeed before the render had even begun.
    QVERIFY(model->rendering());
    QTRY_VERIFY(!model->rendering());
    QCOMPARE(m_renderer->baseCalls().size(), 1);
    QCOMPARE(m_renderer->headlineCalls().constLast().headline, QStringLiteral("Alles im Blick"));
    QCOMPARE(shownDraw(*model), 2);

    // Another gradient is another base, drawn only after the longer wait; back again
    // takes the first one.
    const QColor top = model->gradTop();
    model->setGradTop(QColor(0x33, 0x44, 0x55));
    // Half the wait is early enough that a second base drawn by now would mean the gradient change
    // had not been held back.
    QTest::qWait(MarketingComposerModel::newBaseWaitMs / 2);
    QCOMPARE(m_renderer->baseCalls().size(), 1);
    QTRY_VERIFY(!model->rendering());
    QCOMPARE(m_renderer->baseCalls().size(), 2);
    QCOMPARE(m_renderer->baseCalls().constLast().gradient.constFirst(), QColor(0x33, 0x44, 0x55));
    QCOMPARE(model->baseCache().size(), 2);
    // The old colour brings back the old key, so the base count stays at 2 while the headline is
    // drawn again.
    model->setGradTop(top);
    QTRY_VERIFY(!model->rendering());
    QCOMPARE(m_renderer->baseCalls().size(), 2);
    // The fake lets the base's colour show at pixel (1, 1), beside the draw number at (0, 0), so
    // this tells which base was used.
    QCOMPARE(qRed(model->previewImage().pixel(1, 1)), top.red()); // drawn on the first base
    QCOMPARE(model->baseCache().value(firstKey), firstBase);

    // The headline's side moves the device: a new base.
    model->setTextAbove(!model->textAbove());
    // The headline's side is part of the key, so neither of the two kept bases fits and a third is
    // drawn.
    QTRY_VERIFY(!model->rendering());
    QCOMPARE(m_renderer->baseCalls().size(), 3);
    QCOMPARE(m_renderer->baseCalls().constLast().textAbove, model->textAbove());
    QCOMPARE(model->previewError(), std::nullopt);
}

void ComposerPreviewTest::burstOfEditsRendersOnce()
{
    const auto model = openShown();
    // Counted before the burst. The seven edits that follow may add just one draw, with the last
    // value of each setting.
    const int draws = int(m_renderer->headlineCalls().size());
    for (const char *text : {"S", "Sc", "Sch", "Schn", "Schnell"})
        setHeadline(*model, QString::fromUtf8(text));
    model->setGradBottom(QColor(0x01, 0x02, 0x03));
    model->setFontSizeRatio(0.08);
    QTRY_VERIFY(!model->rendering());
    // Waits longer than a new base does, so a timer left over from one of the earlier edits would
    // have fired and shown up in the counts.
    QTest::qWait(MarketingComposerModel::newBaseWaitMs + 100); // nothing late follows
    QCOMPARE(m_renderer->headlineCalls().size(), draws + 1);
    // One base from opening and one for the new gradient; the steps in between left none behind.
    QCOMPARE(m_renderer->baseCalls().size(), 2);
    QCOMPARE(m_renderer->headlineCalls().constLast().headline, QStringLiteral("Schnell"));
    QCOMPARE(m_renderer->headlineCalls().constLast().config.fontSizeRatio, 0.08);
    QCOMPARE(model->previewTask(), std::nullopt);
    QVERIFY(filesOf(*model, "tsn-mkt-final-").isEmpty());
}

void ComposerPreviewTest::cancelledAfterDrawingKeepsTheShownImage()
{
    const auto model = openShown();
    // Makes one headline draw stop inside the renderer until release(). Only one is held, so the
    // draw for the next headline passes it.
    m_renderer->holdHeadlines = 1;
    setHeadline(*model, QStringLiteral("alt"));
    QTRY_VERIFY(m_renderer->held.available() > 0); // the first draw has begun
    setHeadline(*model, QStringLiteral("neu"));     // cancels it
    QTRY_VERIFY(!model->rendering());
    // The held draw is recorded only once it is let go. Until then the list has the opening draw
    // and "neu", which is therefore number 2; "alt" becomes number 3 although it began earlier.
    QCOMPARE(shownDraw(*model), 2);
    QCOMPARE(m_renderer->headlineCalls().constLast().headline, QStringLiteral("neu"));

    // Attached after "neu" is shown, so the spy can count only what the late, cancelled draw
    // causes.
    QSignalSpy changes(model.get(), &MarketingComposerModel::previewImageChanged);
    m_renderer->release();
    QTRY_COMPARE(m_renderer->headlineCalls().size(), 3);
    // The late file is deleted; writing a full-size PNG takes a while in a slow build.
    QTRY_VERIFY_WITH_TIMEOUT(filesOf(*model, "tsn-mkt-final-").isEmpty(), 30000);
    // Gives queued events time to arrive, so a late result would be noticed by the checks below.
    QTest::qWait(100);
    QVERIFY(filesOf(*model, "tsn-mkt-final-").isEmpty());
    QCOMPARE(changes.size(), 0);
    QCOMPARE(shownDraw(*model), 2);
    QVERIFY(!model->rendering());
}

void ComposerPreviewTest::failureShowsTheMessage()
{
    const auto model = openShown();
    m_renderer->failWith(QStringLiteral("magick: no decode delegate"));
    // A new gradient needs a new base, so the failure strikes while nothing fits in the cache.
    // Unlike a cancelled render, a failed one clears the shown image.
    model->setGradTop(QColor(0x10, 0x20, 0x30));
    QTRY_VERIFY(!model->rendering());
    QCOMPARE(model->previewError(), QStringLiteral("Rendern fehlgeschlagen: magick: no decode delegate"));
    QVERIFY(model->previewImage().isNull());

    // A new refresh clears the message; a kept base that is gone fails on its own.
    m_renderer->failWith(std::nullopt);
    // Has to be read before the gradient changes again: it is the key of the failed render, looked
    // up at the end to show that no entry was made for it.
    const QString key = MarketingComposerModel::previewCacheKey(phoneA, model->currentConfig());
    model->setGradTop(MktDefaults::gradientTop());
    QTRY_VERIFY(!model->previewImage().isNull());
    QCOMPARE(model->previewError(), std::nullopt);
    const QString base = model->baseCache().value(
        MarketingComposerModel::previewCacheKey(phoneA, model->currentConfig()));
    // Removes the file behind the model's back. A new headline leaves the key as it is, so the
    // render goes for the kept path instead of making the base again.
    QVERIFY(QFile::remove(base));
    setHeadline(*model, QStringLiteral("ohne Basis"));
    QTRY_VERIFY(!model->rendering());
    QCOMPARE(model->previewError(), QStringLiteral("Rendern fehlgeschlagen: Basisbild fehlt"));
    QVERIFY(model->previewImage().isNull());
    QCOMPARE(model->baseCache().value(MarketingComposerModel::previewCacheKey(phoneA, model->currentConfig())),
             base); // the entry stays
    QVERIFY(!model->baseCache().contains(key)); // the failed render kept nothing
}

void ComposerPreviewTest::previewFilesGoWithTheComposer()
{
    auto model = openShown();
    // Copied, because the path can no longer be asked for once the model is gone.
    const QString folder = *model->previewFolder();
    model.reset();
    QTRY_VERIFY(!QFileInfo::exists(folder));

    // A draw still under way keeps the folder until it ends; nothing is left after it.
    m_renderer->baseDelayMs = 300;
    model = open();
    QTRY_VERIFY(model->previewFolder().has_value());
    const QString busy = *model->previewFolder();
    model.reset();
    // One call from the first composer and one from the second, whose draw reaches the renderer
    // although nobody is left to show it.
    QTRY_COMPARE(m_renderer->baseCalls().size(), 2);
    QTRY_VERIFY(!QFileInfo::exists(busy));
}

void ComposerPreviewTest::panoramaSpec_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<bool>("made");

    // Marked as B, A on purpose: the spec must still list A first, as the composer does.
    QTest::newRow("two iPhones of one size") << QStringList{phoneB, phoneA} << true;
    QTest::newRow("a third of another size") << QStringList{phoneA, phoneB, phoneSmall} << false;
    QTest::newRow("one alone") << QStringList{phoneA} << false;
    // Two matching iPhones are not enough when a Watch, or a Mac in the next row, is marked as
    // well.
    QTest::newRow("a Watch first") << QStringList{watch, phoneA, phoneB} << false;
    QTest::newRow("a Mac first") << QStringList{mac, phoneA, phoneB} << false;
}

void ComposerPreviewTest::panoramaSpec()
{
    QFETCH(QStringList, marked);
    QFETCH(bool, made);
    // The Watch and the Mac come first in this composer's order.
    auto model = open(input({watch, mac, phoneA, phoneB, phoneSmall}));
    mark(*model, marked);
    // One claim is for a marked shot and one for the unmarked Watch. The spec's claims run
    // parallel to its screenshots, so A gets an empty string, B gets "Zweitens" and "Uhr" is left
    // out.
    model->setPanoramaClaims({{phoneB, QStringLiteral("Zweitens")}, {watch, QStringLiteral("Uhr")}});
    model->setPanoramaTilt(7.5);
    model->setReplaceUploadSelection(true);
    // Adds the middle colour, which is why the spec's gradient has three entries.
    model->setUseMid(true);

    const std::optional<MarketingPanoramaSpec> spec = model->makePanoramaSpec();
    QCOMPARE(spec.has_value(), made);
    if (!spec)
        return;
    QCOMPARE(spec->screenshots, (QStringList{image(phoneA), image(phoneB)}));
    QCOMPARE(spec->claims, (QStringList{QString(), QStringLiteral("Zweitens")}));
    QCOMPARE(spec->ascType, QStringLiteral("APP_IPHONE_67"));
    QCOMPARE(QSize(spec->slotWidth, spec->slotHeight), QSize(1320, 2868));
    QCOMPARE(spec->fastlaneDirectory, m_fastlane);
    QCOMPARE(spec->locale, QStringLiteral("de-DE"));
    QCOMPARE(spec->subfolder, QStringLiteral("screenshots_ios"));
    QCOMPARE(spec->gradient, model->gradientColors());
    QCOMPARE(spec->gradient.size(), 3);
    QCOMPARE(spec->bg.colors, model->gradientHex());
    QCOMPARE(spec->text, model->currentTextStyle());
    QCOMPARE(spec->config, model->currentConfig());
    QCOMPARE(spec->tilt, 7.5);
    QVERIFY(spec->replaceUploadSelection);
    // Nothing stored is being edited here, so there is no id to carry over; with an edited
    // panorama the spec has its id.
    QCOMPARE(spec->id, std::nullopt);
}

void ComposerPreviewTest::panoramaPreview()
{
    const auto model = openShown();
    mark(*model, {phoneA, phoneB});
    model->setPanoramaMode(true);
    model->setPanoramaClaims({{phoneA, QStringLiteral("Eins")}});
    model->refreshPanoramaPreview();
    model->setPanoramaTilt(4); // within the wait: one render
    QVERIFY(model->rendering());
    QTRY_VERIFY(!model->panoramaPreview().isNull());
    QVERIFY(!model->rendering());
    QCOMPARE(m_renderer->panoramaCalls().size(), 1);
    const FakePreviewRenderer::PanoramaCall call = m_renderer->panoramaCalls().constFirst();
    QCOMPARE(call.screenshots, (QStringList{image(phoneA), image(phoneB)}));
    QCOMPARE(call.claims, (QStringList{QStringLiteral("Eins"), QString()}));
    QCOMPARE(call.stripCount, 2);
    QCOMPARE(call.slotWidth, 1320);
    QCOMPARE(call.tilt, 4.0);
    QCOMPARE(m_renderer->seamCalls(), 1);
    QCOMPARE(model->panoramaPreview().size(), QSize(20, 20));
    QVERIFY(filesOf(*model, "tsn-pano-preview-").isEmpty());

    // A failure shows its message and clears the image; the next success clears the message.
    m_renderer->failWith(QStringLiteral("Panorama-Basis nicht lesbar"));
    model->refreshPanoramaPreview();
    QTRY_VERIFY(model->panoramaPreview().isNull());
    QCOMPARE(model->panoramaError(), QStringLiteral("Rendern fehlgeschlagen: Panorama-Basis nicht lesbar"));
    m_renderer->failWith(std::nullopt);
    model->refreshPanoramaPreview();
    // Compared without waiting: the message is gone as soon as the refresh returns, before the new
    // image is there.
    QCOMPARE(model->panoramaError(), std::nullopt);
    QTRY_VERIFY(!model->panoramaPreview().isNull());

    // Marks that make no panorama clear the preview.
    mark(*model, {phoneA});
    // With a single mark there is nothing to draw, so the image is cleared within the call and no
    // render is left pending.
    model->refreshPanoramaPreview();
    QVERIFY(model->panoramaPreview().isNull());
    QVERIFY(!model->rendering());
}

void ComposerPreviewTest::cancelledPanoramaKeepsThePreviousImage()
{
    const auto model = openShown();
    mark(*model, {phoneA, phoneB});
    model->setPanoramaMode(true);
    model->refreshPanoramaPreview();
    QTRY_VERIFY(!model->panoramaPreview().isNull());

    m_renderer->holdPanoramas = 1;
    // In panorama mode a change of tilt is enough to start a new render; no explicit refresh is
    // needed.
    model->setPanoramaTilt(20);
    QTRY_VERIFY(m_renderer->held.available() > 0); // drawing
    model->setPanoramaTilt(25);                     // cancels it
    QTRY_COMPARE(m_renderer->panoramaCalls().size(), 2);
    QTRY_VERIFY(!model->rendering());
    const QImage shown = model->panoramaPreview();
    // Numbered like the single previews: the opening panorama is 1, tilt 25 is 2, and the held
    // tilt 20 becomes 3 once released.
    QCOMPARE(qRed(shown.pixel(0, 0)), 2);

    QSignalSpy changes(model.get(), &MarketingComposerModel::panoramaPreviewChanged);
    m_renderer->release();
    // The cancelled draw still runs through its seam step, the third after the two finished ones,
    // so waiting for it shows that the late result existed and was dropped.
    QTRY_COMPARE(m_renderer->seamCalls(), 3);
    QTest::qWait(100);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(model->panoramaPreview(), shown);
    QCOMPARE(m_renderer->panoramaCalls().constLast().tilt, 20.0);
    QVERIFY(filesOf(*model, "tsn-pano-preview-").isEmpty());
    QVERIFY(!model->rendering());
}

void ComposerPreviewTest::busyWhileEitherPreviewDraws_data()
{
    QTest::addColumn<bool>("panoramaLast"); // else the single preview ends last
    QTest::newRow("the panorama outlasts the single preview") << true;
    QTest::newRow("the single preview outlasts the panorama") << false;
}

// The two previews shared one flag, so the first to end cleared it: the pane showed no
// spinner while the panorama still drew. Busy while either draws, whichever ends first.
void ComposerPreviewTest::busyWhileEitherPreviewDraws()
{
    QFETCH(bool, panoramaLast);
    const auto model = openShown();
    mark(*model, {phoneA, phoneB});
    model->setPanoramaMode(true);
    model->refreshPanoramaPreview();
    QTRY_VERIFY(!model->panoramaPreview().isNull());

    (panoramaLast ? m_renderer->holdPanoramas : m_renderer->holdHeadlines) = 1;
    if (panoramaLast)
        model->refreshPanoramaPreview();
    else
        model->refreshPreview();
    QTRY_VERIFY(m_renderer->held.available() > 0);
    m_renderer->held.acquire();
    // The other one starts and ends meanwhile.
    if (panoramaLast)
        model->refreshPreview();
    else
        model->refreshPanoramaPreview();
    // A task is empty once its preview has ended. Here the short one is done while the held one
    // still draws, which is the moment the busy flag has to survive.
    QTRY_VERIFY(!(panoramaLast ? model->previewTask() : model->panoramaTask()));
    QVERIFY(model->rendering());
    m_renderer->release();
    QTRY_VERIFY(!(panoramaLast ? model->panoramaTask() : model->previewTask()));
    QVERIFY(!model->rendering());
}

void ComposerPreviewTest::editedPanoramaIsTakenOver_data()
{
    QTest::addColumn<std::optional<double>>("tilt");
    QTest::addColumn<double>("expectedTilt");
    // Without a stored tilt the model is expected to use 12.
    QTest::newRow("stored without a tilt") << std::optional<double>() << 12.0;
    QTest::newRow("with its tilt") << std::optional<double>(5.0) << 5.0;
}

void ComposerPreviewTest::editedPanoramaIsTakenOver()
{
    QFETCH(std::optional<double>, tilt);
    QFETCH(double, expectedTilt);
    PanoramaItem panorama;
    panorama.id = QStringLiteral("8F0C2B1E");
    panorama.sources = QStringList{phoneB, phoneA};
    // Claims belong to sources by position, and B is listed first, so "Erst" is B's. A has none
    // and keeps the claim it already had in the model.
    panorama.claims = QStringList{QStringLiteral("Erst")}; // none for the second source
    panorama.tilt = tilt;
    panorama.bg = MktGradient{{"#101010", "#202020", "#303030"}};
    panorama.text = MktTextStyle{"#FAFAFA", "Normal", 0.05, false};
    MarketingComposerInput in = input(m_names);
    in.editPanorama = panorama;

    MarketingComposerModel model(in, *m_defaults);
    model.setPreviewRenderer(m_renderer);
    const QString design = m_fastlane + QStringLiteral("/tessarinstudio/marketing.json");
    QVERIFY(QDir().mkpath(QFileInfo(design).path()));
    // Written after the model is constructed but before its state is loaded, so the load finds it.
    // It marks the Watch and the small iPhone, neither of which is in the panorama.
    QVERIFY(writeFileAtomically(design, QByteArray(R"({"de-DE": {"watch.png": {"on": true, "headline": "Uhr"},
                                                      "03_klein_iphone.png": {"on": true, "headline": ""}}})")));
    model.setPanoramaClaims({{phoneA, QStringLiteral("bleibt")}});
    model.loadComposerState();

    QVERIFY(model.panoramaMode());
    QCOMPARE(model.headlines().value(watch), QStringLiteral("Uhr"));
    QCOMPARE(model.editingPanoramaID(), QStringLiteral("8F0C2B1E"));
    QCOMPARE(model.panoramaTilt(), expectedTilt);
    // The panorama's sources replace the marks from the design file, while that file's headline
    // for the Watch is still taken over.
    for (const QString &name : m_names)
        QCOMPARE(model.frameOn().value(name), name == phoneA || name == phoneB);
    QCOMPARE(model.panoramaClaims(),
             (MarketingComposerModel::Texts{{phoneA, QStringLiteral("bleibt")}, {phoneB, QStringLiteral("Erst")}}));
    QCOMPARE(model.gradientHex(), (QStringList{"#101010", "#202020", "#303030"}));
    QCOMPARE(model.textColor(), QColor(0xfa, 0xfa, 0xfa));
    QVERIFY(!model.textAbove());
    QCOMPARE(model.makePanoramaSpec()->id, QStringLiteral("8F0C2B1E"));
    QTRY_VERIFY(!model.panoramaPreview().isNull());
    // Taking over marks, tilt, claims and colours leads to a single draw, already with the final
    // tilt.
    QCOMPARE(m_renderer->panoramaCalls().size(), 1);
    QCOMPARE(m_renderer->panoramaCalls().constFirst().tilt, expectedTilt);
}

void ComposerPreviewTest::realRendererDrawsThePreview()
{
    test::RenderRig rig;
    if (!rig.tools().magickPath)
        QSKIP("ImageMagick is not installed");
    auto model = std::make_unique<MarketingComposerModel>(input({phoneSmall}), *m_defaults);
    model->setPreviewRenderer(std::make_shared<MarketingShotPreviewRenderer>(rig.tools()));
    model->loadComposerState();
    // Set right after loading, without waiting for a first image, so the wait below ends with the
    // preview that has this headline.
    setHeadline(*model, QStringLiteral("Alles auf einen Blick"));
    // Two minutes instead of the default few seconds, since ImageMagick draws at full size here.
    // The result must match the screenshot's 1206 x 2622 pixels and be opaque.
    QTRY_VERIFY_WITH_TIMEOUT(!model->rendering(), 120000);
    QCOMPARE(model->previewError(), std::nullopt);
    QCOMPARE(model->previewImage().size(), QSize(1206, 2622));
    QCOMPARE(model->previewImage().hasAlphaChannel(), false);
}

// Supplies main() with the application object whose event loop the waits rely on. The class with
// Q_OBJECT is defined in a .cpp, so its moc output has to be included below for the program to
// link.
QTEST_MAIN(ComposerPreviewTest)
#include "tst_composerpreview.moc"
