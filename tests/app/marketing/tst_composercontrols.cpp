// The composer's controls on a real model over a temporary project: the image list with
// its headline fields, the style editors with copy and paste, the footer with its
// generate action and the output options.
#include "app/kit/ColorWell.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/marketing/ComposerFooter.h"
#include "app/marketing/ComposerImageCard.h"
#include "app/marketing/ComposerImageList.h"
#include "app/marketing/ComposerOutputOptions.h"
#include "app/marketing/ComposerSettings.h"
#include "app/marketing/ComposerStyleEditors.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/MarketingComposerSheet.h"
#include "app/marketing/ThumbImage.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/support/ComposerEdits.h"
#include "tests/support/FakePreviewRenderer.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace tsn;

namespace {

using test::home69, test::home61, test::list69, test::more65, test::land69;
using test::watchA, test::watchB, test::macA, test::macB;

// input() hands the images over in this order, so home69 comes first and is the preview when a
// model opens. home69 and list69 share a size and can form a panorama, land69 is that size turned
// on its side, and more65 has a size that cannot be framed.
const QList<std::pair<QString, QSize>> shots{
    {home69, {1320, 2868}}, {home61, {1206, 2622}}, {list69, {1320, 2868}}, {more65, {1284, 2778}},
    {land69, {2868, 1320}}, {watchA, {416, 496}},   {watchB, {416, 496}},   {macA, {2880, 1800}},
    {macB, {2880, 1800}},
};

QString buttonText(const QAbstractButton *button) { return button->text(); }

} // namespace

// The tests open a model on the temporary project, mostly put one control on it, then act on one
// side and read the other: a click has to change the model, and a change in the model has to show
// in the control. The screenshots are written once, while saved composer state and settings start
// afresh for every data row. Where saving matters, a test reads the JSON file or the settings
// directly, or opens a second model on them.
class ComposerControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void footer_data();
    void footer();
    void panoramaModeWithoutMarks();
    void editedPanoramaIsUpdated();
    void panoramaGenerateHandsOverItsSpec();
    void transferCopiesDesignBeforeRun_data();
    void transferCopiesDesignBeforeRun();
    void sourceWithoutHeadlineEmptiesTarget();

    void headlineLines_data();
    void headlineLines();
    void headlineFields();
    void focusFollowsFocusedField();

    void scopeSwitchOnAndOffLeavesNoEntry();
    void fontControlsWriteTheModel();
    void pasteCreatesOwnEntries();
    void copyAndPasteNeedASelectionAndNoFocus();

    void outputOptions_data();
    void outputOptions();
    void languageFlagsAreKeptPerProject();
    void otherLanguagesHelpNamesTheRealEngine_data();
    void otherLanguagesHelpNamesTheRealEngine();
    void masterChangeInTheSettingsIsSaid();

    void selectAllLeavesHiddenAndUnframeable();

    void gallery();

private:
    // Makes one empty folder per language, and these folders are what tells the composer which
    // languages a project has. Tests with their own set of languages pass a name of their own,
    // often the data row's tag, so the folders of one row do not count in another.
    QString project(const QString &name, const QStringList &locales) const
    {
        const QString fastlane = m_root.filePath(name + QStringLiteral("/fastlane"));
        for (const QString &locale : locales)
            QDir().mkpath(fastlane + QStringLiteral("/screenshots/") + locale);
        return fastlane;
    }
    QString image(const QString &name) const { return m_fastlane + QStringLiteral("/screenshots/de-DE/") + name; }
    // The image paths lead to the shared de-DE folder whatever project and language are asked for.
    // A test about languages can therefore use a project whose folders are empty.
    MarketingComposerInput input(const QString &fastlane, const QString &locale = QStringLiteral("de-DE")) const
    {
        QStringList paths;
        for (const auto &[name, size] : shots)
            paths.append(m_fastlane + QStringLiteral("/screenshots/de-DE/") + name);
        return {fastlane, locale, QStringLiteral("screenshots"), paths, std::nullopt};
    }
    // Saved state is read by the separate loadComposerState() call, not just by constructing the
    // model. Models opened within one test share m_defaults, so a second one sees the settings the
    // first one wrote.
    std::unique_ptr<MarketingComposerModel> open(MarketingComposerInput in)
    {
        auto model = std::make_unique<MarketingComposerModel>(std::move(in), *m_defaults);
        model->loadComposerState();
        return model;
    }
    std::unique_ptr<MarketingComposerModel> open() { return open(input(m_fastlane)); }
    // Reads what was saved, going from the language to the image's file name. A missing step gives
    // an empty object, so a test for an absent key also passes when the image has no entry at all.
    QJsonObject entry(const QString &name) const
    {
        return test::readJsonObject(m_fastlane + QStringLiteral("/tessarinstudio/marketing.json"))
            .value(QStringLiteral("de-DE"))
            .toObject()
            .value(name)
            .toObject();
    }

    QTemporaryDir m_root;
    QString m_fastlane;
    std::unique_ptr<UserDefaults> m_defaults;
};

void ComposerControlsTest::initTestCase()
{
    // en-US is there so that the option for other languages is offered in this project;
    // languageFlagsAreKeptPerProject() clicks it.
    m_fastlane = project(QStringLiteral("app"), {QStringLiteral("de-DE"), QStringLiteral("en-US")});
    for (const auto &[name, size] : shots)
        test::writeFlatScreenshot(image(name), size);
}

void ComposerControlsTest::init()
{
    // This folder holds marketing.json, the file entry() reads. Left in place, it would let
    // loadComposerState() bring one row's marks and headlines into the next.
    QDir(m_fastlane + QStringLiteral("/tessarinstudio")).removeRecursively();
    m_defaults = UserDefaults::inMemory();
}

// --- footer ---

void ComposerControlsTest::footer_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<bool>("panorama");
    QTest::addColumn<QString>("generate");

    QTest::newRow("one mark") << QStringList{home69} << false << "Erzeugen (1)";
    // Both are 1320 x 2868, so this is the one row that allows a panorama.
    QTest::newRow("two of one size") << QStringList{home69, list69} << true << "Erzeugen (2)";
    QTest::newRow("different sizes") << QStringList{home69, home61} << false << "Erzeugen (2)";
    // 1320 x 2868 against 2868 x 1320: the same sides turned round do not count as one size.
    QTest::newRow("landscape and portrait") << QStringList{home69, land69} << false << "Erzeugen (2)";
    // Two Mac images of 2880 x 1800 match in size and still make no panorama, and the same holds
    // for the two watch images. An equal size is needed but does not suffice.
    QTest::newRow("mac") << QStringList{macA, macB} << false << "Erzeugen (2)";
    QTest::newRow("watch") << QStringList{watchA, watchB} << false << "Erzeugen (2)";
    QTest::newRow("nothing marked") << QStringList{} << false << "Erzeugen (0)";
}

void ComposerControlsTest::footer()
{
    QFETCH(QStringList, marked);
    QFETCH(bool, panorama);
    QFETCH(QString, generate);
    const auto model = open();
    ComposerFooter footer(*model);
    // The marks are set after the footer was built, so its texts and enabled states have to follow
    // the model.
    test::mark(*model, marked);

    QCOMPARE(footer.modeButton()->text(), QStringLiteral("Panorama-Vorschau"));
    QCOMPARE(footer.modeButton()->isEnabled(), panorama);
    // The condition is in the tool tip in every row, whether or not the button can be clicked.
    QVERIFY(footer.modeButton()->toolTip().contains(QStringLiteral("mindestens 2, gleiche Größe")));
    QCOMPARE(footer.generateButton()->text(), generate);
    QCOMPARE(footer.generateButton()->isEnabled(), !marked.isEmpty());
    // Regression: "Panorama-Vorschau" ran into its button's border.
    footer.show();
    for (QPushButton *button : {footer.modeButton(), footer.closeButton(), footer.generateButton()}) {
        // What is left of the button's width beside its text. At least 24 pixels must remain for
        // border and padding on both sides together.
        const int spare = button->width() - button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(spare >= 24, qPrintable(button->text() + QStringLiteral(": %1").arg(spare)));
    }
    // Return in a headline field must never reach these buttons.
    QVERIFY(!footer.generateButton()->autoDefault());
    QVERIFY(!footer.closeButton()->autoDefault());
}

void ComposerControlsTest::panoramaModeWithoutMarks()
{
    const auto model = open();
    ComposerFooter footer(*model);
    test::mark(*model, {home69, list69});
    // The click only works because two images of one size are marked; with fewer the button is
    // disabled.
    footer.modeButton()->click();
    QVERIFY(model->panoramaMode());
    QCOMPARE(footer.modeButton()->text(), QStringLiteral("Einzelbild"));
    QCOMPARE(footer.generateButton()->text(), QStringLiteral("Panorama erzeugen (2)"));
    QVERIFY(footer.generateButton()->isEnabled());

    // Takes away every mark while panorama mode stays on. In single-image mode the mode button
    // would now be disabled; here it must stay usable, or there would be no way out of the mode.
    model->setFrameOn({});
    QCOMPARE(footer.generateButton()->text(), QStringLiteral("Panorama erzeugen (0)"));
    QVERIFY(!footer.generateButton()->isEnabled());
    // The way back stays open.
    QCOMPARE(footer.modeButton()->text(), QStringLiteral("Einzelbild"));
    QVERIFY(footer.modeButton()->isEnabled());
    QCOMPARE(footer.modeButton()->toolTip(), QStringLiteral("Zurück zum Einzelbild-Modus"));
    footer.modeButton()->click();
    QVERIFY(!model->panoramaMode());
    QCOMPARE(footer.generateButton()->text(), QStringLiteral("Erzeugen (0)"));
}

void ComposerControlsTest::editedPanoramaIsUpdated()
{
    MarketingComposerInput in = input(m_fastlane);
    // Opening with an existing panorama starts in panorama mode with its sources marked. No mark()
    // call is needed, and the 2 on the button comes from the item's two sources.
    PanoramaItem item;
    item.id = QStringLiteral("p1");
    item.sources = QStringList{home69, list69};
    in.editPanorama = item;
    const auto model = open(in);
    ComposerFooter footer(*model);
    QVERIFY(model->panoramaMode());
    QCOMPARE(footer.generateButton()->text(), QStringLiteral("Panorama aktualisieren (2)"));
}

void ComposerControlsTest::panoramaGenerateHandsOverItsSpec()
{
    const auto model = open();
    ComposerFooter footer(*model);
    QList<MarketingPanoramaSpec> panoramas;
    int runs = 0;
    // Despite their names, onRunPanorama and onRun are signals. One click on the generate button
    // must emit the first and leave the second silent while panorama mode is on.
    connect(model.get(), &MarketingComposerModel::onRunPanorama, this,
            [&](const MarketingPanoramaSpec &spec) { panoramas.append(spec); });
    connect(model.get(), &MarketingComposerModel::onRun, this, [&] { ++runs; });
    test::mark(*model, {home69, list69});
    footer.modeButton()->click();
    footer.generateButton()->click();
    QCOMPARE(runs, 0);
    QCOMPARE(panoramas.size(), 1);
    // The spec carries full paths in the order of the images, although the marks are kept by file
    // name.
    QCOMPARE(panoramas.constFirst().screenshots, (QStringList{image(home69), image(list69)}));
}

void ComposerControlsTest::transferCopiesDesignBeforeRun_data()
{
    // The source's design is found in two places: in the editor values while it is previewed,
    // otherwise in its stored entry. Both must give the same copy.
    QTest::addColumn<bool>("sourcePreviewed");
    QTest::newRow("source in the preview") << true;
    QTest::newRow("source not in the preview") << false;
}

void ComposerControlsTest::transferCopiesDesignBeforeRun()
{
    QFETCH(bool, sourcePreviewed);
    // With this setting the marked home69 also passes its design to home61, the same screen in the
    // smaller iPhone size.
    m_defaults->setBoolean(ComposerSettings::key(ComposerSettings::smallerIPhonesKey, m_fastlane), true);
    const auto model = open();
    ComposerFooter footer(*model);
    // The small image had a design of its own and an own AI label, which stays.
    model->setHeadlines({{home61, QStringLiteral("alt")}, {home69, QStringLiteral("Alles im Blick")}});
    model->setAiOverrides({{home61, MktAILabel{true, QStringLiteral("KI")}}});
    // home69 is the preview here, so the top colour goes into its own background. It has no text
    // style of its own, so the text colour changes the common one and still has to arrive in
    // home61's entry.
    model->setOwnBackground(true, home69);
    model->setGradTop(QColor(0x11, 0x22, 0x33));
    model->setTextColor(QColor(0x44, 0x55, 0x66));
    test::mark(*model, {home69});
    // Moves the editors on to list69. From here gradientHex() no longer describes home69, so the
    // expected colours come from the stored override.
    if (!sourcePreviewed)
        model->choosePreview(list69, true);
    const QJsonArray expectedColors = sourcePreviewed
                                          ? QJsonArray::fromStringList(model->gradientHex())
                                          : QJsonArray::fromStringList(model->bgOverrides().value(home69).colors);
    // Makes sure the expected value is the colour set above; otherwise two equal defaults could
    // pass for a successful copy.
    QCOMPARE(expectedColors.first().toString(), QStringLiteral("#112233"));
    // One image is marked, and the transfer adds home61 as the second.
    QCOMPARE(footer.generateButton()->text(), QStringLiteral("Erzeugen (2)"));

    QJsonObject atRun;
    QList<MarketingRunSpec> runs;
    connect(model.get(), &MarketingComposerModel::onRun, this, [&](const MarketingRunSpec &spec) {
        // The file is read inside the signal handler. That proves home61's entry was saved before
        // the run was announced; reading it after the click would also accept a later save.
        atRun = entry(home61);
        runs.append(spec);
    });
    footer.generateButton()->click();

    QCOMPARE(runs.size(), 1);
    QCOMPARE(atRun.value("on"), QJsonValue(true));
    QCOMPARE(atRun.value("headline").toString(), QStringLiteral("Alles im Blick"));
    QCOMPARE(atRun.value("bg").toObject().value("colors").toArray(), expectedColors);
    QCOMPARE(atRun.value("text").toObject().value("textColor").toString(), QStringLiteral("#445566"));
    QCOMPARE(atRun.value("ai").toObject().value("text").toString(), QStringLiteral("KI"));
    QCOMPARE(model->aiOverrides().value(home61), (MktAILabel{true, QStringLiteral("KI")}));
    QStringList sources;
    // The source comes first and then the target, though only home69 was marked by hand.
    for (const MarketingRenderJob &job : runs.constFirst().sourceJobs)
        sources.append(QFileInfo(job.src).fileName());
    QCOMPARE(sources, (QStringList{home69, home61}));
}

void ComposerControlsTest::sourceWithoutHeadlineEmptiesTarget()
{
    m_defaults->setBoolean(ComposerSettings::key(ComposerSettings::smallerIPhonesKey, m_fastlane), true);
    const auto model = open();
    model->setHeadlines({{home61, QStringLiteral("alt")}});
    test::mark(*model, {home69});
    QVERIFY(model->transferToSmallerIPhones());
    // value() gives an empty string for a missing key too, so this check is needed to tell an
    // emptied headline from a removed one.
    QVERIFY(model->headlines().contains(home61));
    QCOMPARE(model->headlines().value(home61), QString());
    // Without the transfer there is nothing to copy.
    model->setAlsoSmallerIPhones(false);
    QVERIFY(!model->transferToSmallerIPhones());
}

// --- headlines ---

void ComposerControlsTest::headlineLines_data()
{
    QTest::addColumn<QString>("before");
    // The index counts from 0, so 1 is the second line, the last one a headline can have.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");

    // The null string stands for an image without a headline entry; the test then sets none
    // beforehand.
    QTest::newRow("first line of none") << QString() << 0 << "Neu" << "Neu";
    // The first line stays as an empty one in front of the break. Without it "zwei" would move up
    // and become the first line.
    QTest::newRow("second line of none") << QString() << 1 << "zwei" << "\nzwei";
    QTest::newRow("second line of one") << "eins" << 1 << "zwei" << "eins\nzwei";
    QTest::newRow("first line keeps the second") << "eins\nzwei" << 0 << "1" << "1\nzwei";
    QTest::newRow("line feed becomes a space") << "eins" << 0 << "a\nb" << "a b";
    // The carriage return and line feed count as one break and become one space, not two.
    QTest::newRow("pasted break becomes a space") << "eins" << 1 << "a\r\nb" << "eins\na b";
    QTest::newRow("third line is dropped") << "a\nb\nc" << 1 << "B" << "a\nB";
    QTest::newRow("third line dropped from the first") << "a\nb\nc" << 0 << "A" << "A\nb";
}

void ComposerControlsTest::headlineLines()
{
    QFETCH(QString, before);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, after);
    const auto model = open();
    if (!before.isNull())
        model->setHeadlines({{home69, before}});
    model->setHeadlineLine(home69, index, text);
    QCOMPARE(model->headlines().value(home69), after);
    // With two lines at most there is a single break, so an empty line in between must never
    // arise.
    QVERIFY(!model->headlines().value(home69).contains(QStringLiteral("\n\n")));
}

void ComposerControlsTest::headlineFields()
{
    const auto model = open();
    ComposerImageList list(*model);
    ComposerImageCard *card = list.card(list69);
    QVERIFY(card);
    // The list is not shown in this test, so isVisible() would be false for everything.
    // isVisibleTo() asks whether the widget would appear if the card did; the other tests use it
    // for the same reason.
    QVERIFY(card->addLineButton()->isVisibleTo(card));
    QVERIFY(!card->secondLine()->isVisibleTo(card));

    // The keys are sent straight to the field, so this works without focus or an active window.
    QTest::keyClicks(card->firstLine(), QStringLiteral("Neu"));
    QCOMPARE(model->headlines().value(list69), QStringLiteral("Neu"));
    // The break has to become a space in the model and in the field alike, or the two would drift
    // apart with the next key.
    QGuiApplication::clipboard()->setText(QStringLiteral(" heute\nschon"));
    card->firstLine()->paste();
    QCOMPARE(model->headlines().value(list69), QStringLiteral("Neu heute schon"));
    QCOMPARE(card->firstLine()->text(), QStringLiteral("Neu heute schon"));

    card->addLineButton()->click();
    // An empty second line is stored as a break at the end. That is what keeps the second field
    // open before anything is typed into it.
    QCOMPARE(model->headlines().value(list69), QStringLiteral("Neu heute schon\n"));
    QCOMPARE(model->previewFile(), list69);
    QVERIFY(card->secondLine()->isVisibleTo(card));
    QVERIFY(!card->addLineButton()->isVisibleTo(card));
    QTest::keyClicks(card->secondLine(), QStringLiteral("zwei"));
    QCOMPARE(model->headlines().value(list69), QStringLiteral("Neu heute schon\nzwei"));

    // Removes the break together with the text behind it, so the headline is one line again and
    // the add button returns.
    card->removeLineButton()->click();
    QCOMPARE(model->headlines().value(list69), QStringLiteral("Neu heute schon"));
    QVERIFY(card->addLineButton()->isVisibleTo(card));

    // What the file holds shows in the fields, a third line is never shown or kept.
    model->setHeadlines({{list69, QStringLiteral("a\nb\nc")}});
    QCOMPARE(card->firstLine()->text(), QStringLiteral("a"));
    QCOMPARE(card->secondLine()->text(), QStringLiteral("b"));
    // The third line goes with the first edit: the fields hold "a" and "b", and typing "!" after
    // "b" writes back just those two.
    QTest::keyClicks(card->secondLine(), QStringLiteral("!"));
    QCOMPARE(model->headlines().value(list69), QStringLiteral("a\nb!"));

    // A screenshot that cannot be framed has no fields.
    ComposerImageCard *unframeable = list.card(more65);
    // The controls do not exist on such a card, rather than being hidden, so code that walks the
    // cards has to test these pointers.
    QVERIFY(!unframeable->firstLine());
    QVERIFY(!unframeable->markButton());
    QCOMPARE(unframeable->unframeableLabel()->text(), QStringLiteral("kein rahmbares Format"));
}

void ComposerControlsTest::focusFollowsFocusedField()
{
    const auto model = open();
    ComposerImageList list(*model);
    list.show();
    list.activateWindow();
    // Keyboard focus needs a shown and active window, unlike the key events sent directly in
    // headlineFields().
    QVERIFY(QTest::qWaitForWindowActive(&list));
    ComposerImageCard *card = list.card(list69);

    // Clicking into a field previews its screenshot.
    QTest::mouseClick(card->firstLine(), Qt::LeftButton);
    // Focus may arrive only with the event loop, hence the waiting check here; the model is read
    // once the focus is there.
    QTRY_VERIFY(card->firstLine()->hasFocus());
    QCOMPARE(model->focusedField(), list69);
    QCOMPARE(model->previewFile(), list69);

    // The model moves the focus.
    model->setFocusedField(home69);
    // Focus set through the model has to reach the real field, and the preview moves along with it
    // from list69 to home69.
    QTRY_VERIFY(list.card(home69)->firstLine()->hasFocus());
    QCOMPARE(model->previewFile(), home69);

    // A release whose press went elsewhere (the press closed a drop-down list) is no click.
    model->setFocusedField(home69);
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 3));
    QCOMPARE(model->previewFile(), home69);

    // A click on a card previews it and leaves no field with the focus.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 3));
    QCOMPARE(model->previewFile(), list69);
    QCOMPARE(model->focusedField(), std::nullopt);
    QVERIFY(!list.card(home69)->firstLine()->hasFocus());

    // A screenshot that cannot be framed is not previewed by a click.
    ComposerImageCard *unframeable = list.card(more65);
    // list69 is still the preview from the click before and has to stay so.
    QTest::mouseClick(unframeable, Qt::LeftButton, {}, QPoint(unframeable->width() / 2, 10));
    QCOMPARE(model->previewFile(), list69);

    // Marking previews, unmarking keeps the preview.
    list.card(home69)->markButton()->click();
    QCOMPARE(model->frameOn().value(home69), true);
    QCOMPARE(model->previewFile(), home69);
    // The first click marks list69 and moves the preview to it. The second takes the mark away,
    // and the preview stays instead of going back to home69.
    list.card(list69)->markButton()->click();
    list.card(list69)->markButton()->click();
    QCOMPARE(model->frameOn().value(list69), false);
    QCOMPARE(model->previewFile(), list69);
}

// --- style editors ---

void ComposerControlsTest::scopeSwitchOnAndOffLeavesNoEntry()
{
    const auto model = open();
    ComposerStyleEditors editors(*model);
    ComposerBackgroundEditor *background = editors.backgroundEditor();
    ComposerFontEditor *font = editors.fontEditor();
    QCOMPARE(model->previewFile(), home69);
    // A card is selected, so the switch is offered. The label for all images takes its place when
    // nothing can be selected, as copyAndPasteNeedASelectionAndNoFocus() checks.
    QVERIFY(background->scopeSwitch()->isVisibleTo(&editors));
    QVERIFY(!background->allImagesLabel()->isVisibleTo(&editors));
    QVERIFY(!background->ownLabel()->isVisibleTo(&editors));
    // Kept for comparison: edits to the own background must leave the common one as it is.
    const MktGradient common = model->globalBg();

    background->scopeSwitch()->click();
    QVERIFY(model->bgOverrides().contains(home69));
    QVERIFY(background->ownLabel()->isVisibleTo(&editors));
    // An edit goes to the own background only.
    Q_EMIT background->topWell()->colorPicked(QColor(0xAA, 0x00, 0x00));
    QCOMPARE(model->bgOverrides().value(home69).colors.constFirst(), QStringLiteral("#AA0000"));
    QCOMPARE(model->globalBg(), common);
    background->scopeSwitch()->click();
    // Switching off drops the override with its edit. The model and the colour well go back to the
    // common gradient, and the saved entry loses its "bg" key, so nothing of the #AA0000 comes
    // back later.
    QVERIFY(!model->bgOverrides().contains(home69));
    QCOMPARE(model->gradientHex(), common.colors);
    QCOMPARE(background->topWell()->color(), model->gradTop());
    QVERIFY(!entry(home69).contains(QStringLiteral("bg")));

    font->scopeSwitch()->click();
    QVERIFY(model->hasOwnTextStyle(home69));
    QVERIFY(font->ownLabel()->isVisibleTo(&editors));
    // The slider's highest step stands for a ratio of 0.1, and it lands in home69's own style.
    font->sizeSlider()->setValue(ComposerFontEditor::sizeSteps);
    QCOMPARE(model->textOverrides().value(home69).size, 0.1);
    font->scopeSwitch()->click();
    QVERIFY(!model->hasOwnTextStyle(home69));
    QCOMPARE(model->fontSizeRatio(), model->globalText().size);
    // The common size was not touched by the edit above, so the default 0.072 shows again.
    QCOMPARE(font->sizeValue()->text(), QStringLiteral("0.072"));

    // With two colours the middle one is hidden and the gradient has two.
    QVERIFY(!background->middleWell()->isVisibleTo(&editors));
    // No own background exists any more at this point, so the third colour goes into the common
    // gradient.
    background->middleToggle()->click();
    QVERIFY(background->middleWell()->isVisibleTo(&editors));
    QCOMPARE(model->globalBg().colors.size(), 3);
}

void ComposerControlsTest::fontControlsWriteTheModel()
{
    const auto model = open();
    ComposerFontEditor font(*model);
    QCOMPARE(font.sizeValue()->text(), QStringLiteral("0.072"));
    QCOMPARE(font.weightBox()->currentText(), QStringLiteral("Fett"));
    QCOMPARE(font.colorHex()->text(), QStringLiteral("#0D3B66"));
    QVERIFY(font.colorHex()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(font.aboveButton()->isChecked());

    font.sizeSlider()->setValue(0);
    // The slider counts whole steps: 0 is a ratio of 0.05 and sizeSteps is 0.1. The label has
    // three decimals, so 0.05 reads "0.050".
    QCOMPARE(model->fontSizeRatio(), 0.05);
    QCOMPARE(font.sizeValue()->text(), QStringLiteral("0.050"));
    font.sizeSlider()->setValue(ComposerFontEditor::sizeSteps);
    QCOMPARE(font.sizeValue()->text(), QStringLiteral("0.100"));

    QStringList weights;
    for (int i = 0; i < font.weightBox()->count(); ++i)
        weights.append(font.weightBox()->itemText(i));
    // The order matters as well as the names, since the choice is made by index: 4 is "Schwer",
    // which the model knows as Heavy.
    QCOMPARE(weights, (QStringList{"Normal", "Medium", "Halbfett", "Fett", "Schwer"}));
    font.weightBox()->setCurrentIndex(4);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it itself.
    Q_EMIT font.weightBox()->activated(4);
    QCOMPARE(model->weight(), MktWeight::Heavy);

    font.belowButton()->click();
    QVERIFY(!model->textAbove());
    // The two position buttons exclude each other: choosing one has to release the other.
    QVERIFY(!font.aboveButton()->isChecked());
    font.aboveButton()->click();
    QVERIFY(model->textAbove());

    // The colour comes from the dialog, opaque.
    font.colorWell()->click();
    // click() returns while the dialog is open, so the test can get hold of it, set a colour and
    // accept it.
    QColorDialog *dialog = font.colorWell()->dialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->testOption(QColorDialog::ShowAlphaChannel));
    dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
    dialog->accept();
    QCOMPARE(model->textColor(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(font.colorHex()->text(), QStringLiteral("#123456"));
}

void ComposerControlsTest::pasteCreatesOwnEntries()
{
    const auto model = open();
    ComposerFontEditor font(*model);
    model->setHeadlines({{home69, QStringLiteral("Alles im Blick")}, {list69, QStringLiteral("Deine Listen")}});
    QVERIFY(!font.copiedLabel()->isVisibleTo(&font));
    QVERIFY(!font.pasteButton()->isEnabled());
    // home69 has no style of its own, so what is copied is the common style as it applies to that
    // card.
    font.copyButton()->click();
    QVERIFY(font.copiedLabel()->isVisibleTo(&font));

    model->choosePreview(list69, true);
    QVERIFY(font.pasteButton()->isEnabled());
    font.pasteButton()->click();
    QCOMPARE(model->headlines().value(list69), QStringLiteral("Deine Listen")); // the style only
    // Pasting writes entries of list69's own even though the values equal the common ones. The
    // checks on the saved file show that they are stored at once and count as own.
    QCOMPARE(model->bgOverrides().value(list69), model->globalBg());
    QCOMPARE(model->textOverrides().value(list69), model->globalText());
    const QJsonObject saved = entry(list69);
    QVERIFY(saved.contains(QStringLiteral("bg")));
    QVERIFY(saved.contains(QStringLiteral("text")));
    QVERIFY(font.ownLabel()->isVisibleTo(&font));
}

void ComposerControlsTest::copyAndPasteNeedASelectionAndNoFocus()
{
    {
        const auto model = open();
        ComposerFontEditor font(*model);
        QCOMPARE(font.copyButton()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
        QCOMPARE(font.pasteButton()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
        // The help names the keys as this platform does, not a Mac's "Cmd".
        QCOMPARE(font.copyButton()->toolTip(),
                 QStringLiteral("Hintergrund und Schrift der gewählten Karte kopieren (Ctrl+C) und auf eine andere "
                                "übertragen (Ctrl+V)."));
        // Copying first makes paste available. Without it the paste button would be disabled
        // anyway, and the focus check below would prove nothing.
        font.copyButton()->click();
        QVERIFY(font.pasteButton()->isEnabled());
        // A headline field with the focus takes the keys itself.
        model->setFocusedField(list69);
        // The shortcuts belong to the buttons, and a disabled button does not react to its
        // shortcut. That leaves Ctrl+C and Ctrl+V to the text field.
        QVERIFY(!font.copyButton()->isEnabled());
        QVERIFY(!font.pasteButton()->isEnabled());
        model->setFocusedField(std::nullopt);
        QVERIFY(font.copyButton()->isEnabled());
    }
    {
        // No screenshot can be framed, so none is selected.
        MarketingComposerInput in = input(m_fastlane);
        // Only an image without a usable format remains, so the model opens with no preview, which
        // the controls have to cope with.
        in.images = {image(more65)};
        const auto model = open(in);
        QCOMPARE(model->previewFile(), std::nullopt);
        ComposerStyleEditors editors(*model);
        ComposerFontEditor *font = editors.fontEditor();
        QVERIFY(!font->copyButton()->isEnabled());
        QVERIFY(!font->pasteButton()->isEnabled());
        QVERIFY(!font->scopeSwitch()->isVisibleTo(&editors));
        QVERIFY(!editors.backgroundEditor()->scopeSwitch()->isVisibleTo(&editors));
        QVERIFY(editors.backgroundEditor()->allImagesLabel()->isVisibleTo(&editors));
        // Every edit is the common style's.
        Q_EMIT editors.backgroundEditor()->bottomWell()->colorPicked(QColor(0x00, 0x00, 0x80));
        QCOMPARE(model->globalBg().colors.constLast(), QStringLiteral("#000080"));
    }
}

// --- output options ---

void ComposerControlsTest::outputOptions_data()
{
    QTest::addColumn<QStringList>("locales"); // folders; the first is the composer's
    QTest::addColumn<bool>("panorama");
    QTest::addColumn<QString>("languageLabel"); // empty: no checkbox
    QTest::addColumn<QString>("note");          // empty: no target-language note

    QTest::newRow("one language") << QStringList{"de-DE"} << false << QString() << QString();
    // One other language takes the singular; the row after it has two and takes the plural.
    QTest::newRow("one other") << QStringList{"de-DE", "en-US"} << false
                               << "Auch für 1 andere Sprache anlegen (übersetzt)" << QString();
    QTest::newRow("two others") << QStringList{"de-DE", "en-US", "fr-FR"} << false
                                << "Auch für 2 andere Sprachen anlegen (übersetzt)" << QString();
    // The composer is opened in en-US while de-DE is the master language. A target gets a note
    // instead of the checkbox, because translating starts from the master.
    QTest::newRow("target language") << QStringList{"en-US", "de-DE"} << false << QString()
                                     << "Zielsprache, Text wird aus de-DE übersetzt. Zum Übersetzen in die "
                                        "Mastersprache wechseln.";
    // The same folders as in the row "one other", but panorama mode hides the language option.
    QTest::newRow("panorama") << QStringList{"de-DE", "en-US"} << true << QString() << QString();
}

void ComposerControlsTest::outputOptions()
{
    QFETCH(QStringList, locales);
    QFETCH(bool, panorama);
    QFETCH(QString, languageLabel);
    QFETCH(QString, note);
    const QString fastlane = project(QTest::currentDataTag(), locales);
    const auto model = open(input(fastlane, locales.constFirst()));
    ComposerOutputOptions options(*model);
    test::mark(*model, {home69, list69});
    // Set after marking, so the note about the strips has two marked screenshots to count.
    model->setPanoramaMode(panorama);

    QCOMPARE(options.panoramaNote()->isVisibleTo(&options), panorama);
    if (panorama)
        QCOMPARE(options.panoramaNote()->text(), QStringLiteral("Ein breites Panorama aus 2 Screenshots, wird in 2 "
                                                                "aufeinanderfolgende Streifen geschnitten."));
    // The language's iPhone images pair up, so the transfer is offered outside panoramas.
    QCOMPARE(options.smallerIPhones()->isVisibleTo(&options), !panorama);
    QCOMPARE(options.otherLanguages()->isVisibleTo(&options), !languageLabel.isEmpty());
    if (!languageLabel.isEmpty())
        QCOMPARE(options.otherLanguages()->text(), languageLabel);
    QCOMPARE(options.targetLanguageNote()->isVisibleTo(&options), !note.isEmpty());
    if (!note.isEmpty())
        QCOMPARE(options.targetLanguageNote()->text(), note);
    // Overwriting is a detail of the option for other languages, which is off in a fresh project.
    // languageFlagsAreKeptPerProject() shows it appear.
    QVERIFY(!options.overwriteTranslations()->isVisibleTo(&options));
    QVERIFY(options.replaceUploadSelection()->isVisibleTo(&options));
    QVERIFY(!options.replaceUploadSelection()->isChecked());
}

void ComposerControlsTest::masterChangeInTheSettingsIsSaid()
{
    const QStringList locales{QStringLiteral("de-DE"), QStringLiteral("en-US")};
    // A project of its own, because the master language is remembered per project and another
    // test's opening would count as the first.
    const QString fastlane = project(QStringLiteral("master"), locales);
    {
        // The first opening notes German as the language the headlines come from.
        const auto model = open(input(fastlane, QStringLiteral("de-DE")));
        ComposerOutputOptions options(*model);
        QVERIFY(!options.masterChangeNoteLabel()->isVisibleTo(&options));
    }
    // The settings make English the master: German, written by hand, is a target now.
    m_defaults->setString(QStringLiteral("translation.masterLanguage"), QStringLiteral("en-US"));
    // The note has to appear in both languages: in en-US, the new source, and in de-DE, whose
    // headlines have become a target.
    for (const QString &locale : locales) {
        const auto model = open(input(fastlane, locale));
        ComposerOutputOptions options(*model);
        options.resize(420, options.sizeHint().height());
        QCOMPARE(model->masterLanguage(), QStringLiteral("en-US"));
        QVERIFY(options.masterChangeNoteLabel()->isVisibleTo(&options));
        QCOMPARE(options.masterChangeNoteLabel()->text(),
                 QStringLiteral("Die Mastersprache aus den Einstellungen ist jetzt en-US statt de-DE: die Headlines "
                                "in de-DE sind damit Übersetzungsziel und werden beim Übersetzen gefüllt, mit "
                                "„Vorhandene Headlines dabei überschreiben“ auch ersetzt. Soll de-DE die Quelle "
                                "bleiben, oben als Mastersprache wählen."));
        if (locale == QStringLiteral("en-US"))
            test::shoot(&options, QStringLiteral("composer-master-change-note"));
    }
    // Choosing the master for the project settles it, either way.
    const auto model = open(input(fastlane, QStringLiteral("en-US")));
    ComposerOutputOptions options(*model);
    // Confirming the new master counts as a choice, even though it equals the setting, and the
    // note goes at once.
    model->chooseMasterLanguage(QStringLiteral("en-US"));
    QVERIFY(!options.masterChangeNoteLabel()->isVisibleTo(&options));
    // The setting changes again, back to de-DE. The choice made for the project outranks it, so a
    // new opening reports no change of master.
    m_defaults->setString(QStringLiteral("translation.masterLanguage"), QStringLiteral("de-DE"));
    QVERIFY(!open(input(fastlane, QStringLiteral("en-US")))->masterChangedFrom());
}

void ComposerControlsTest::languageFlagsAreKeptPerProject()
{
    // This project is never opened. It supplies a second settings key that must stay unset while
    // the first project's flag changes.
    const QString other = project(QStringLiteral("other"), {QStringLiteral("de-DE"), QStringLiteral("en-US")});
    const auto model = open();
    ComposerOutputOptions options(*model);
    // The key is made from the option and the project folder, so equal options of two projects do
    // not share a value.
    const QString flag = ComposerSettings::key(ComposerSettings::alsoOtherLanguagesKey, m_fastlane);
    const QString overwrite = ComposerSettings::key(ComposerSettings::translateOverwriteKey, m_fastlane);

    options.otherLanguages()->click();
    QVERIFY(model->alsoOtherLanguages());
    QCOMPARE(m_defaults->value(flag), QJsonValue(true));
    QVERIFY(options.overwriteTranslations()->isVisibleTo(&options));
    options.overwriteTranslations()->click();
    QCOMPARE(m_defaults->value(overwrite), QJsonValue(true));

    // Turning the languages off hides the overwrite option and keeps its value.
    options.otherLanguages()->click();
    // Switching off stores false rather than removing the key.
    QCOMPARE(m_defaults->value(flag), QJsonValue(false));
    QVERIFY(!options.overwriteTranslations()->isVisibleTo(&options));
    QVERIFY(model->overwriteTranslations());
    QCOMPARE(m_defaults->value(overwrite), QJsonValue(true));
    QVERIFY(!m_defaults->contains(ComposerSettings::key(ComposerSettings::alsoOtherLanguagesKey, other)));

    // The upload selection is not remembered.
    options.replaceUploadSelection()->click();
    QVERIFY(model->replaceUploadSelection());
    // A second model on the same settings shows what outlives the first: the overwrite option
    // does, the choice about the upload selection does not.
    const auto reopened = open();
    QVERIFY(!reopened->replaceUploadSelection());
    QVERIFY(reopened->overwriteTranslations());
}

void ComposerControlsTest::otherLanguagesHelpNamesTheRealEngine_data()
{
    QTest::addColumn<bool>("onDevice");
    QTest::addColumn<bool>("useAgent");
    QTest::addColumn<QString>("agent");
    // Only the beginning differs between the rows; the test checks the shared ending itself.
    QTest::addColumn<QString>("start"); // how the help begins
    const QString fills = QStringLiteral("Füllt fehlende Headlines der anderen Projekt-Sprachen ");
    QTest::newRow("on-device there") << true << false << QString() << fills + "on-device mit der Übersetzung";
    // The one row in which nothing can translate, so the help promises the pictures and says that
    // missing headlines stay empty.
    QTest::newRow("none, no model chosen")
        << false << false << QString()
        << "Erzeugt dieselben Bilder in den anderen Projekt-Sprachen. Eine Übersetzung auf dem Gerät gibt es auf "
           "diesem System nicht: fehlende Headlines bleiben leer, solange in den Einstellungen kein anderes "
           "Übersetzungsmodell gewählt ist.";
    // The settings hold a short code, and the help shows a readable name for it: "local" becomes
    // "Lokales Modell".
    QTest::newRow("none, local model") << false << true << "local"
                                       << fills + "mit der Übersetzung aus der Mastersprache (Lokales Modell)";
    QTest::newRow("none, Codex") << false << true << "codex"
                                 << fills + "mit der Übersetzung aus der Mastersprache (Codex)";
}

void ComposerControlsTest::otherLanguagesHelpNamesTheRealEngine()
{
    QFETCH(bool, onDevice);
    QFETCH(bool, useAgent);
    QFETCH(QString, agent);
    QFETCH(QString, start);
    const QStringList locales{QStringLiteral("de-DE"), QStringLiteral("en-US")};
    const auto model = open(input(project(QTest::currentDataTag(), locales), locales.constFirst()));
    MarketingTranslationSettings settings;
    ComposerOutputOptions options(*model);
    // The settings may change while the sheet is open: the help follows them.
    model->setTranslationSettings([&settings] { return settings; });
    settings.onDeviceAvailable = onDevice;
    settings.useAgent = useAgent;
    settings.agent = agent;

    QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), QPoint(4, 4));
    // sendEvent() delivers the hover at once, so the tool tip can be read on the next line. The
    // event is what brings the text up to date with the settings.
    QCoreApplication::sendEvent(options.otherLanguages(), &hover);
    const QString help = options.otherLanguages()->toolTip();
    QVERIFY2(help.startsWith(start), qPrintable(help));
    QVERIFY(help.endsWith(QStringLiteral("Was du dort schon getextet hast, bleibt. Der Lauf läuft im Hauptfenster "
                                         "weiter, auch wenn du hier schließt.")));
    // The words may appear just where the device can translate; a help that names them otherwise
    // would promise the wrong engine.
    QCOMPARE(help.contains(QStringLiteral("on-device")), onDevice);
    QCOMPARE(help, ComposerOutputOptions::otherLanguagesHelp(settings));
    // Closes the tip the hover may have opened, so it does not linger into the next row.
    QToolTip::hideText();
}

// --- select all ---

void ComposerControlsTest::selectAllLeavesHiddenAndUnframeable()
{
    m_defaults->setBoolean(ComposerSettings::key(ComposerSettings::smallerIPhonesKey, m_fastlane), true);
    const auto model = open();
    ComposerImageList list(*model);
    // A mark on an image that cannot be framed, set to see that neither selecting nor clearing all
    // touches it.
    model->setFrameOn({{more65, true}});
    // While the transfer is on, home61 takes its design from home69 and has no card in the list.
    QVERIFY(!list.card(home61)->isVisibleTo(&list));
    QVERIFY(list.card(home69)->isVisibleTo(&list));
    QCOMPARE(buttonText(list.selectAllButton()), QStringLiteral("Alle auswählen"));

    list.selectAllButton()->click();
    QCOMPARE(buttonText(list.selectAllButton()), QStringLiteral("Alle abwählen"));
    // True although home61 has no mark: a hidden image does not count. Otherwise the button could
    // never switch to "Alle abwählen".
    QVERIFY(model->allFrameableOn());
    // Looks for the key and not its value, as select all must not even store a false for a hidden
    // image.
    QVERIFY(!model->frameOn().contains(home61));
    for (const QString &name : {home69, list69, land69, watchA, macA})
        QVERIFY2(model->frameOn().value(name), qPrintable(name));

    list.selectAllButton()->click();
    QCOMPARE(buttonText(list.selectAllButton()), QStringLiteral("Alle auswählen"));
    QCOMPARE(model->frameOn().value(home69), false);
    QVERIFY(!model->frameOn().contains(home61));
    // Clearing leaves the mark from the start in place, so it was neither set nor removed by the
    // button.
    QCOMPARE(model->frameOn().value(more65), true);

    // Without the transfer the small size is listed and marked like the others.
    model->setAlsoSmallerIPhones(false);
    QVERIFY(list.card(home61)->isVisibleTo(&list));
    // The button selects again, as the click before had cleared the marks, and this time home61 is
    // included.
    list.selectAllButton()->click();
    QCOMPARE(model->frameOn().value(home61), true);

    QStringList titles;
    for (const QLabel *title : list.sectionTitles())
        titles.append(title->text());
    // The sections have an order of their own: the input lists the watch images before the Mac
    // ones, yet Mac comes first here.
    QCOMPARE(titles, (QStringList{"iPhone", "Mac", "Apple Watch"}));
}

// --- pictures ---

// The settings column and the footer as the sheet shows them at its opening size, with
// the busy parts open: own background, a copied style, a second headline line, the AI
// label, the other languages, then panorama mode.
void ComposerControlsTest::gallery()
{
    m_defaults->setBoolean(ComposerSettings::key(ComposerSettings::smallerIPhonesKey, m_fastlane), true);
    // The sheet makes its own model, so the test works on sheet.model(). The fake renderer stands
    // in for the real previews.
    MarketingComposerSheet sheet(input(m_fastlane), *m_defaults, std::make_shared<test::FakePreviewRenderer>());
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    MarketingComposerModel &model = sheet.model();
    test::mark(model, {home69, list69, watchA});
    model.setHeadlines({{home69, QStringLiteral("Alles im Blick\nauch unterwegs")},
                        {list69, QStringLiteral("Listen, die mitdenken")}});
    model.setOwnBackground(true, list69);
    // Copies from the previewed card, so it comes before the preview changes, and it puts the
    // footer of the font editor into its "copied" state.
    model.copyStyle();
    model.choosePreview(home69, true);
    model.setAiLabelOn(true);
    model.setAlsoOtherLanguages(true);
    // Thumbnails arrive some time after the sheet is shown, so the test waits for three of them
    // before it checks the layout and takes pictures.
    for (const QString &name : {home69, list69, land69})
        QTRY_VERIFY(!sheet.imageList()->card(name)->thumbnail()->image().isNull());
    TSN_VERIFY_LAYOUT(sheet.settingsColumn());
    TSN_VERIFY_LAYOUT(sheet.composerFooter());
    test::shoot(sheet.settingsColumn(), QStringLiteral("composer-settings-column"));
    test::shoot(sheet.composerFooter(), QStringLiteral("composer-footer"));

    // Leaves the watch image out, since a panorama needs marks of one size.
    test::mark(model, {home69, list69});
    model.setPanoramaMode(true);
    model.setPanoramaClaims({{home69, QStringLiteral("Alles im Blick, auch unterwegs")}});
    TSN_VERIFY_LAYOUT(sheet.settingsColumn());
    TSN_VERIFY_LAYOUT(sheet.composerFooter());
    test::shoot(sheet.settingsColumn(), QStringLiteral("composer-settings-column-panorama"));
    test::shoot(sheet.composerFooter(), QStringLiteral("composer-footer-panorama"));
}

TSN_TEST_MAIN_ON_LARGE_SCREEN(ComposerControlsTest)
#include "tst_composercontrols.moc"
