// The marketing composer sheet offscreen: which content the preview pane shows in each
// state, the fading veil, the header's master-language picker, the AI-label editor, the
// panorama section's claims, the banner without frames, and the sheet photographed in
// single-image and panorama mode.
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/SurfaceWidget.h"
#include "app/marketing/ComposerAILabelEditor.h"
#include "app/marketing/ClaimRow.h"
#include "app/marketing/ComposerFooter.h"
#include "app/marketing/ComposerHeader.h"
#include "app/marketing/ComposerImageCard.h"
#include "app/marketing/ComposerImageList.h"
#include "app/marketing/ComposerNotices.h"
#include "app/marketing/ComposerStyleEditors.h"
#include "app/marketing/ComposerPanoramaSection.h"
#include "app/marketing/ComposerPreviewPane.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/MarketingComposerSheet.h"
#include "app/marketing/MarketingShotPreviewRenderer.h"
#include "app/platform/ToolLocator.h"
#include "app/runs/ActivitySpinner.h"
#include "core/LocaleDisplayName.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/support/FakePreviewRenderer.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MarkupProbe.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolButton>

using namespace tsn;
using namespace tsn::test;

namespace {
// The iPhone 6.9" portrait size, which has a device frame.
const QSize iphone(1290, 2796);
// An Apple Watch size, drawn without a frame.
const QSize watchSize(410, 502);

// The frames folder as the messages write it, with its word joiners.
QString framesFolder() { return QStringLiteral("~/\u2060.fastlane/\u2060frameit/\u2060latest"); }

// The lines a word-wrapped label breaks its text into at its width.
QStringList wrappedLines(const QLabel *label)
{
    // QLabel gives no access to its own line breaks, so the text is laid out a second time with
    // the label's font and contents width, and the breaks are read from that layout.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // createLine() returns an invalid line once the whole text has been placed, which ends the
    // loop; an empty width would not.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes. It has to be set before textLength() is
        // read and before the next createLine(), which starts where this line ended.
        line.setLineWidth(label->contentsRect().width());
        lines.append(label->text().mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}
} // namespace

// The slots ending in _data fill the table for the slot of the same name. Qt Test runs init() and
// cleanup() around every row of such a table, so rows share neither files nor stored settings.
// Most tests write screenshots with input(), build a model or a whole sheet from the result,
// change the model or click a widget, and then compare the two sides.
class ComposerSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void previewPaneContent_data();
    void previewPaneContent();
    void veilAndSpinnerFadeInPlace();
    void masterLanguagePicker_data();
    void masterLanguagePicker();
    void aiLabelScope_data();
    void aiLabelScope();
    void aiLabelCommonSwitchHidesTheText();
    void aiLabelOwnEntryKeepsAbsentFields();
    void aiLabelOwnEntrySeededFromCommon();
    void panoramaSection();
    void unmarkingRenumbersStripsAndKeepsClaims();
    void toolsMissing_data();
    void toolsMissing();
    void outsideTextShowsAsText();
    void workAreaWithFrames();
    void sheetScreens_data();
    void sheetScreens();

private:
    // Only a path: the folder appears on disk when input() creates a locale's folder below it.
    QString fastlane() const { return m_dir->filePath(QStringLiteral("fastlane")); }
    QString folder(const QString &locale) const
    {
        // The trailing slash lets callers append a file name directly.
        return fastlane() + QStringLiteral("/screenshots/") + locale + QLatin1Char('/');
    }
    // Writes the screenshots (file name → size) of `locale` and gives the input for them.
    MarketingComposerInput input(const QString &locale, const QList<std::pair<QString, QSize>> &images,
                                 const QStringList &otherLocales = {});
    // The model works on m_defaults, so init() must have run before this is called.
    std::unique_ptr<MarketingComposerModel> model(const MarketingComposerInput &input);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

void ComposerSheetTest::init()
{
    // Fixes the default locale, so that anything formatted through QLocale() does not vary with
    // the machine. The texts compared in this class are German.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = std::make_unique<QTemporaryDir>();
    // Settings kept in memory start empty for each test, so a master language stored by one row
    // cannot reach the next, and the user's real settings are not touched.
    m_defaults = UserDefaults::inMemory();
}

void ComposerSheetTest::cleanup()
{
    // The models and sheets are locals of the test functions and are already destroyed here, so
    // nothing built on the defaults outlives them.
    m_defaults.reset();
    m_dir.reset();
}

MarketingComposerInput ComposerSheetTest::input(const QString &locale,
                                                const QList<std::pair<QString, QSize>> &images,
                                                const QStringList &otherLocales)
{
    MarketingComposerInput result;
    result.fastlaneDirectory = fastlane();
    result.locale = locale;
    result.subfolder = QStringLiteral("screenshots");
    // Made even when there are no images: sheetScreens() passes an empty list and writes its own
    // files into this folder afterwards.
    QDir().mkpath(folder(locale));
    for (const auto &[name, size] : images) {
        writeFlatScreenshot(folder(locale) + name, size);
        // The input carries full paths in the order given, while the tests address images in the
        // model by bare file name, such as "01.png".
        result.images.append(folder(locale) + name);
    }
    // The other locales get an empty folder and no images; that alone is enough for them to be
    // offered as master language.
    for (const QString &other : otherLocales)
        QDir().mkpath(folder(other));
    return result;
}

std::unique_ptr<MarketingComposerModel> ComposerSheetTest::model(const MarketingComposerInput &input)
{
    return std::make_unique<MarketingComposerModel>(input, *m_defaults);
}

void ComposerSheetTest::previewPaneContent_data()
{
    QTest::addColumn<bool>("panorama");
    QTest::addColumn<bool>("panoramaImage");
    QTest::addColumn<QString>("panoramaError");
    QTest::addColumn<bool>("previewImage");
    QTest::addColumn<QString>("previewError");
    QTest::addColumn<bool>("previewFile");
    QTest::addColumn<bool>("marks"); // both screenshots marked: they make a panorama
    // The columns up to here are set on the model, the rest are expectations. This one names a
    // child by its key in the map of previewPaneContent(): hint, empty, image or error. The text
    // is compared only for hint and error, so the other rows leave it empty.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("badge");

    // The image list is on the right.
    const QString pick = QStringLiteral("Rechts ein Bild wählen, das gerahmt werden soll.");
    const QString mark = QStringLiteral("Markiere mindestens 2 Screenshots derselben Größe für das Panorama.");
    const QString failed = QStringLiteral("Rendern fehlgeschlagen: Basisbild fehlt");
    QTest::newRow("nothing chosen") << false << false << "" << false << "" << false << false << "hint" << pick
                                    << false;
    QTest::newRow("chosen, render pending") << false << false << "" << false << "" << true << false << "empty" << ""
                                            << true;
    QTest::newRow("image") << false << false << "" << true << "" << true << false << "image" << "" << true;
    QTest::newRow("error") << false << false << "" << false << failed << true << false << "error" << failed << true;
    // With both an image and an error set, the image wins and the message stays hidden.
    QTest::newRow("image over error") << false << false << "" << true << failed << true << false << "image" << ""
                                      << true;
    // A single-image preview is present and its file is chosen, yet panorama mode ignores both:
    // with nothing marked, the pane asks for two screenshots and drops the badge.
    QTest::newRow("panorama hint, no badge") << true << false << "" << true << "" << true << false << "hint" << mark
                                             << false;
    // Two marked screenshots make a panorama: its render is pending, not asked for.
    QTest::newRow("panorama pending, no hint") << true << false << "" << false << "" << true << true << "empty" << ""
                                               << false;
    QTest::newRow("panorama image") << true << true << "" << false << "" << true << true << "image" << "" << false;
    QTest::newRow("panorama error") << true << false << "Panorama kaputt" << false << "" << false << true << "error"
                                    << "Panorama kaputt" << false;
}

void ComposerSheetTest::previewPaneContent()
{
    QFETCH(bool, panorama);
    QFETCH(bool, panoramaImage);
    QFETCH(QString, panoramaError);
    QFETCH(bool, previewImage);
    QFETCH(QString, previewError);
    QFETCH(bool, previewFile);
    QFETCH(bool, marks);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    QFETCH(bool, badge);

    // Both screenshots have the same size because a panorama is made only from screenshots of one
    // size, as the marking hint says.
    auto composer = model(input("de-DE", {{"01.png", iphone}, {"02.png", iphone}}));
    ComposerPreviewPane pane(*composer);
    pane.resize(600, 700);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // The pane is built and shown before the model changes, so every row tests that it follows the
    // model's changes, not just that it reads the state it was created with.
    QCOMPARE(pane.content(), pane.hint());

    if (previewFile)
        composer->setPreviewFile(QStringLiteral("01.png"));
    if (marks)
        composer->setFrameOn({{"01.png", true}, {"02.png", true}});
    // The mode is set after the marks and before the results, so each image or error arrives in
    // the state it belongs to.
    composer->setPanoramaMode(panorama);
    // The pixels are left uninitialised; it only matters that the picture is not null and has a
    // size to lay out.
    const QImage picture(40, 80, QImage::Format_RGB32);
    if (panoramaImage)
        composer->setPanoramaPreview(picture);
    if (!panoramaError.isEmpty())
        composer->setPanoramaError(panoramaError);
    if (previewImage)
        composer->setPreviewImage(picture);
    if (!previewError.isEmpty())
        composer->setPreviewError(previewError);

    // Turns the row's key into the widget. A key that is not in the map gives a null pointer,
    // which cannot match a child that is shown, so a mistyped row fails.
    const QHash<QString, QWidget *> children{{"hint", pane.hint()},
                                             {"empty", pane.emptyContent()},
                                             {"image", pane.imageView()},
                                             {"error", pane.errorView()}};
    QCOMPARE(pane.content(), children.value(shown));
    QVERIFY(pane.content()->isVisible());
    if (shown == QLatin1String("hint"))
        QCOMPARE(pane.hint()->text(), text);
    if (shown == QLatin1String("error"))
        QCOMPARE(pane.errorMessage()->text(), text);
    QCOMPARE(pane.infoBadge()->isVisible(), badge);
    if (badge) {
        QCOMPARE(pane.infoFileName()->text(), QStringLiteral("01.png"));
        // Only the start is compared: the pixel size of 01.png, which comes from the file on disk,
        // and the separator. What follows is left open.
        QVERIFY2(pane.infoText()->text().startsWith(QStringLiteral("1290 × 2796 px · ")),
                 qPrintable(pane.infoText()->text()));
        // Over the bottom edge, inside the pane with its shadow.
        const QRect badgeArea = pane.infoBadge()->geometry();
        QVERIFY(pane.rect().contains(badgeArea));
        // QRect::bottom() is the last row inside the rectangle. In a pane 700 px high the last row
        // is 699, so the badge must end at row 687 or above, which leaves 12 px free; the next
        // check wants it to end below row 350.
        QVERIFY(badgeArea.bottom() <= pane.height() - 1 - 12);
        QVERIFY(badgeArea.bottom() > pane.height() / 2);
        TSN_VERIFY_LAYOUT(&pane);
        // Never over the image's foot, where the AI label is.
        if (shown == QLatin1String("image"))
            QVERIFY2(pane.imageRect().bottom() < badgeArea.top(),
                     qPrintable(QStringLiteral("%1 against %2").arg(pane.imageRect().bottom()).arg(badgeArea.top())));
    }
}

void ComposerSheetTest::veilAndSpinnerFadeInPlace()
{
    auto composer = model(input("de-DE", {{"01.png", iphone}}));
    // A chosen file without a preview image gives the empty content plus the badge, so the test
    // can check that both stay as they are during the fade.
    composer->setPreviewFile(QStringLiteral("01.png"));
    ComposerPreviewPane pane(*composer);
    pane.resize(600, 700);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QWidget *veil = pane.veil();
    ActivitySpinner *spinner = pane.spinner();
    // Taken before rendering starts, to show later that the fade does not move the badge.
    const QRect badgeArea = pane.infoBadge()->geometry();
    QCOMPARE(pane.busyLevel(), 0.0);
    // At level 0 both widgets already count as visible: busyLevel() carries the fade, not showing
    // and hiding.
    QVERIFY(veil->isVisible() && spinner->isVisible());

    composer->setRendering(true);
    // Fading, not switched.
    QCOMPARE(pane.busyLevel(), 0.0);
    // Needs a value strictly between 0 and 1 to be seen while the event loop runs; a jump straight
    // to 1 would time out here.
    QTRY_VERIFY(pane.busyLevel() > 0 && pane.busyLevel() < 1);
    QTRY_COMPARE(pane.busyLevel(), 1.0);
    // The same two objects as before: the fade neither replaces nor recreates them.
    QCOMPARE(pane.veil(), veil);
    QCOMPARE(pane.spinner(), spinner);
    QVERIFY(veil->isVisible() && spinner->isVisible());
    QCOMPARE(veil->geometry(), pane.rect());
    QCOMPARE(pane.content(), pane.emptyContent());
    QCOMPARE(pane.infoBadge()->geometry(), badgeArea);
    // grab() paints the pane together with its children, so the veil is part of the picture.
    const QImage dimmed = pane.grab().toImage();
    // The veil darkens the under-page background by 30 % black.
    const QColor corner = dimmed.pixelColor(2, 2);
    const QColor background = Colors::underPageBackground(&pane);
    // Leaving 70 % of a channel means, for example, that a red value of 236 becomes 165. The
    // tolerance of 2 absorbs rounding in the blending. Only red is compared, at a point near the
    // top left corner.
    QVERIFY2(qAbs(corner.red() - int(background.red() * 0.7)) <= 2,
             qPrintable(QStringLiteral("%1 against %2").arg(corner.name(), background.name())));

    composer->setRendering(false);
    // The fade back runs over time too, hence the waiting comparison; at the end the widgets are
    // still there at level 0.
    QTRY_COMPARE(pane.busyLevel(), 0.0);
    QVERIFY(veil->isVisible() && spinner->isVisible());
}

void ComposerSheetTest::masterLanguagePicker_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("own language sorted in") << "fr-FR" << QStringList{"en-US", "de-DE"}
                                            << QStringList{"de-DE", "en-US", "fr-FR"};
    // A folder whose name starts with a dot, such as a cache next to the locales, is no language.
    QTest::newRow("dot folders left out") << "en-US" << QStringList{".cache", "de-DE"}
                                          << QStringList{"de-DE", "en-US"};
    // No expected entries means that the whole block is hidden: with one language there is nothing
    // to choose.
    QTest::newRow("single language") << "de-DE" << QStringList() << QStringList();
}

void ComposerSheetTest::masterLanguagePicker()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, others);
    QFETCH(QStringList, entries);

    // No renderer is passed, since only the header and the stored choice are tested.
    MarketingComposerSheet sheet(input(locale, {{"01.png", iphone}}, others), *m_defaults, nullptr);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    ComposerHeader *header = sheet.composerHeader();
    QCOMPARE(header->masterLanguageBlock()->isVisible(), !entries.isEmpty());
    // With the block hidden, there is no choice left to test.
    if (entries.isEmpty())
        return;
    QComboBox *picker = header->masterLanguagePicker();
    QStringList shown;
    for (int i = 0; i < picker->count(); ++i)
        shown.append(picker->itemText(i));
    // Compares the order as well as the names, so the sheet's own language must be sorted in, not
    // put first or last.
    QCOMPARE(shown, entries);
    // The setting's language (de-DE by default) is the master until one is chosen.
    QCOMPARE(picker->currentText(), QStringLiteral("de-DE"));
    // Showing the default must not store it. The key ends in the fastlane path, so each project
    // has its own choice.
    QVERIFY(!m_defaults->contains(QStringLiteral("composer.master.") + fastlane()));

    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user.
    // The signal is sent by hand so that the sheet takes this as a user's choice. In the first row
    // "fr-FR" is found at index 2.
    picker->setCurrentIndex(picker->findText(locale));
    Q_EMIT picker->activated(picker->currentIndex());
    QCOMPARE(sheet.model().masterLanguage(), locale);
    // The choice reaches both the model and the defaults, under the key that was absent above.
    QCOMPARE(m_defaults->string(QStringLiteral("composer.master.") + fastlane()), locale);
}

void ComposerSheetTest::aiLabelScope_data()
{
    QTest::addColumn<QString>("preview");
    QTest::addColumn<bool>("ownEntry");
    // scopeSwitch expects the row that lets an image have its own label; where it is false, the
    // plain text for all images stands in its place. ownEditor expects the fields of the image's
    // own label instead of the common ones.
    QTest::addColumn<bool>("scopeSwitch");
    QTest::addColumn<bool>("ownEditor");
    QTest::newRow("no preview") << "" << false << false << false;
    QTest::newRow("frameable") << "01.png" << false << true << false;
    QTest::newRow("frameable with own label") << "01.png" << true << true << true;
    QTest::newRow("not frameable") << "icon.png" << false << false << false;
    // An own label that is already stored is still shown and can be edited, although the switch to
    // create one is not offered for this image.
    QTest::newRow("not frameable, stored own label") << "icon.png" << true << false << true;
}

void ComposerSheetTest::aiLabelScope()
{
    QFETCH(QString, preview);
    QFETCH(bool, ownEntry);
    QFETCH(bool, scopeSwitch);
    QFETCH(bool, ownEditor);

    // A square of 100 × 100 px matches no device size, which makes icon.png the image that cannot
    // be framed.
    auto composer = model(input("de-DE", {{"01.png", iphone}, {"icon.png", QSize(100, 100)}}));
    ComposerAILabelEditor editor(*composer);
    editor.show();
    if (!preview.isEmpty())
        composer->setPreviewFile(preview);
    // Overrides are kept by file name. Each holds an on state and a text, and either may be
    // absent.
    if (ownEntry)
        composer->setAiOverrides({{preview, MktAILabel{true, QStringLiteral("Eigenes")}}});

    QCOMPARE(editor.scopeSwitchRow()->isVisible(), scopeSwitch);
    QCOMPARE(editor.allImagesLabel()->isVisible(), !scopeSwitch);
    QCOMPARE(editor.allImagesLabel()->text(), QStringLiteral("für alle Bilder"));
    // The switch follows the stored entry even while its row is hidden, as in the last row of the
    // table.
    QCOMPARE(editor.scopeSwitch()->isChecked(), ownEntry);
    // One of the two editors is visible at any time, never both.
    QCOMPARE(editor.ownEditor()->isVisible(), ownEditor);
    QCOMPARE(editor.commonEditor()->isVisible(), !ownEditor);
    if (ownEditor) {
        QVERIFY(editor.ownOnBox()->isChecked());
        QCOMPARE(editor.ownTextField()->text(), QStringLiteral("Eigenes"));
    }
}

void ComposerSheetTest::aiLabelCommonSwitchHidesTheText()
{
    auto composer = model(input("de-DE", {{"01.png", iphone}}));
    // Set while the label is still off, so that the text found after switching it on must come
    // from the model.
    composer->setAiLabelText(QStringLiteral("Mit KI erstellt"));
    ComposerAILabelEditor editor(*composer);
    editor.show();
    QVERIFY(!editor.commonOnBox()->isChecked());
    QVERIFY(editor.commonOnBox()->isVisible());
    QVERIFY(!editor.commonTextField()->isVisible());
    QVERIFY(!editor.commonNote()->isVisible());

    editor.commonOnBox()->click();
    QVERIFY(composer->aiLabelOn());
    QVERIFY(editor.commonTextField()->isVisible());
    QCOMPARE(editor.commonTextField()->text(), QStringLiteral("Mit KI erstellt"));
    // The language's name is computed, not written out, so the check does not depend on how the
    // name is spelled.
    const QString language = localeDisplayName(QStringLiteral("de-DE"));
    QCOMPARE(editor.commonTextField()->placeholderText(), QStringLiteral("Hinweistext (") + language + u')');
    QVERIFY(editor.commonNote()->text().contains(QStringLiteral("hier für ") + language + QStringLiteral(" anpassbar")));
    editor.commonTextField()->clear();
    // Typed key by key, so this covers the way from the field to the model, not only the way back.
    QTest::keyClicks(editor.commonTextField(), QStringLiteral("KI"));
    QCOMPARE(composer->aiLabelText(), QStringLiteral("KI"));

    editor.commonOnBox()->click();
    QVERIFY(!composer->aiLabelOn());
    QVERIFY(!editor.commonTextField()->isVisible());
    // Switching off hides the field but keeps the text for the next time.
    QCOMPARE(composer->aiLabelText(), QStringLiteral("KI"));
}

void ComposerSheetTest::aiLabelOwnEntryKeepsAbsentFields()
{
    auto composer = model(input("de-DE", {{"01.png", iphone}}));
    composer->setAiLabelOn(true);
    composer->setAiLabelText(QStringLiteral("Gemeinsam"));
    composer->setPreviewFile(QStringLiteral("01.png"));
    // An entry with a text but no on state of its own, given while the common label is on.
    composer->setAiOverrides({{"01.png", MktAILabel{std::nullopt, QStringLiteral("Nur Text")}}});
    ComposerAILabelEditor editor(*composer);
    editor.show();
    QVERIFY(editor.ownEditor()->isVisible());
    // Without its own switch the image follows the common one.
    QVERIFY(editor.ownOnBox()->isChecked());
    // The field's cursor is at the end, so the key is added to "Nur Text". The entry must gain the
    // new text while its on state stays absent; storing the shown value instead would cut the
    // image off from the common switch.
    QTest::keyClicks(editor.ownTextField(), QStringLiteral("!"));
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(composer->aiOverrides().value("01.png"), (MktAILabel{std::nullopt, QStringLiteral("Nur Text!")}));

    // The reverse case: an on state of its own but no text, so the field shows the common text.
    composer->setAiOverrides({{"01.png", MktAILabel{false, std::nullopt}}});
    QVERIFY(!editor.ownOnBox()->isChecked());
    QCOMPARE(editor.ownTextField()->text(), QStringLiteral("Gemeinsam"));
    // The click writes only the on state. The text stays absent, so the image goes on using the
    // common one.
    editor.ownOnBox()->click();
    QCOMPARE(composer->aiOverrides().value("01.png"), (MktAILabel{true, std::nullopt}));
    // The common values stay.
    QVERIFY(composer->aiLabelOn());
    QCOMPARE(composer->aiLabelText(), QStringLiteral("Gemeinsam"));
}

void ComposerSheetTest::aiLabelOwnEntrySeededFromCommon()
{
    auto composer = model(input("de-DE", {{"01.png", iphone}}));
    // The common label stays off while it has a text, so both seeded values can be told from
    // missing ones.
    composer->setAiLabelText(QStringLiteral("Gemeinsam"));
    composer->setPreviewFile(QStringLiteral("01.png"));
    ComposerAILabelEditor editor(*composer);
    editor.show();
    editor.scopeSwitch()->click();
    // Turning the switch on copies both common values as they stand, including the off state,
    // where the previous test keeps absent fields absent.
    QCOMPARE(composer->aiOverrides().value("01.png"), (MktAILabel{false, QStringLiteral("Gemeinsam")}));
    QVERIFY(editor.ownEditor()->isVisible());
    QVERIFY(!editor.ownOnBox()->isChecked());

    // Off discards the own text; on again starts from the common values.
    editor.ownTextField()->clear();
    QTest::keyClicks(editor.ownTextField(), QStringLiteral("Eigen"));
    editor.scopeSwitch()->click();
    QVERIFY(composer->aiOverrides().isEmpty());
    QVERIFY(editor.commonEditor()->isVisible());
    editor.scopeSwitch()->click();
    // "Eigen" here would mean that the discarded text had come back.
    QCOMPARE(composer->aiOverrides().value("01.png").text, QStringLiteral("Gemeinsam"));
}

void ComposerSheetTest::panoramaSection()
{
    auto composer = model(input("de-DE", {{"01.png", iphone}, {"02.png", iphone}}));
    ComposerPanoramaSection section(*composer);
    section.show();
    QCOMPARE(section.title()->text(), QStringLiteral("Panorama"));
    QVERIFY(!section.pencil()->isVisible());
    // Nothing is marked yet, so there are no strips to write claims for.
    QVERIFY(section.claimRows().isEmpty());
    QCOMPARE(section.tiltValue()->text(), QStringLiteral("12°"));
    QCOMPARE(section.tiltSlider()->minimum(), 0);
    // QSlider holds whole numbers only, so the range of 0 to 20 degrees is multiplied by tiltSteps
    // for a finer setting. The slider's maximum must come out as exactly 20.0 in the model.
    QCOMPARE(section.tiltSlider()->maximum(), 20 * ComposerPanoramaSection::tiltSteps);

    section.tiltSlider()->setValue(section.tiltSlider()->maximum());
    QCOMPARE(composer->panoramaTilt(), 20.0);
    QCOMPARE(section.tiltValue()->text(), QStringLiteral("20°"));
    section.tiltSlider()->setValue(0);
    QCOMPARE(section.tiltValue()->text(), QStringLiteral("0°"));
    // Set from the model's side this time. The label shows whole degrees, so 7.4 reads as 7°.
    composer->setPanoramaTilt(7.4);
    QCOMPARE(section.tiltValue()->text(), QStringLiteral("7°"));

    // An ID here means that a stored panorama is being edited, which changes the title and shows
    // the pencil.
    composer->setEditingPanoramaID(QStringLiteral("ab12cd34"));
    QCOMPARE(section.title()->text(), QStringLiteral("Panorama bearbeiten"));
    QVERIFY(section.pencil()->isVisible());
}

void ComposerSheetTest::unmarkingRenumbersStripsAndKeepsClaims()
{
    auto composer = model(input("de-DE", {{"01.png", iphone}, {"02.png", iphone}, {"03.png", iphone}}));
    composer->setPanoramaMode(true);
    composer->setFrameOn({{"01.png", true}, {"02.png", true}, {"03.png", true}});
    ComposerPanoramaSection section(*composer);
    section.show();
    QCOMPARE(section.claimRows().size(), 3);
    // Rows are addressed by strip, but the claim is stored under the file name: the text typed in
    // the second row lands at "02.png".
    QTest::keyClicks(section.claimRows().at(1)->field(), QStringLiteral("Zweiter"));
    QTest::keyClicks(section.claimRows().at(2)->field(), QStringLiteral("Dritter"));
    QCOMPARE(composer->panoramaClaims().value("02.png"), QStringLiteral("Zweiter"));

    // The first image drops out, so 02.png moves from strip 2 to strip 1 and 03.png from strip 3
    // to strip 2. Claims kept by position would now sit over the wrong images.
    composer->setFrameOn({{"01.png", false}, {"02.png", true}, {"03.png", true}});
    // Asked for again after the change; row pointers from before may no longer be valid.
    const QList<ClaimRow *> rows = section.claimRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->number()->text(), QStringLiteral("1"));
    QCOMPARE(rows.at(0)->field()->text(), QStringLiteral("Zweiter"));
    QCOMPARE(rows.at(0)->field()->placeholderText(), QStringLiteral("Claim über Streifen 1"));
    QCOMPARE(rows.at(1)->number()->text(), QStringLiteral("2"));
    QCOMPARE(rows.at(1)->field()->text(), QStringLiteral("Dritter"));

    // A single strip is no panorama: no rows, and the claims stay for later.
    composer->setFrameOn({{"02.png", true}});
    // The new map replaces the old one as a whole, so 03.png counts as unmarked simply by being
    // left out.
    QVERIFY(section.claimRows().isEmpty());
    QCOMPARE(composer->panoramaClaims().value("03.png"), QStringLiteral("Dritter"));
}

void ComposerSheetTest::toolsMissing_data()
{
    QTest::addColumn<bool>("magick");
    QTest::addColumn<bool>("frames");
    // The fourth combination, with both present, is covered by workAreaWithFrames().
    QTest::newRow("neither") << false << false;
    QTest::newRow("no ImageMagick") << false << true;
    QTest::newRow("no frames") << true << false;
}

// It said "Marketing-Rendering nicht verfügbar" and named ImageMagick whatever was
// missing, and without the frames of one iPhone nothing was made, watches neither. Now
// it says which is missing, and without frames the images that need none are made.
void ComposerSheetTest::toolsMissing()
{
    QFETCH(bool, magick);
    QFETCH(bool, frames);
    // /usr/bin/true can be started and succeeds without doing anything, so it passes for an
    // installed ImageMagick without rendering. An empty optional means that the tool is not found.
    RenderRig rig(RenderRig::Commands::RecordOnly,
                  magick ? std::optional(QStringLiteral("/usr/bin/true")) : std::optional<QString>());
    if (!frames)
        QVERIFY(QDir(rig.framesDirectory()).removeRecursively());
    // One screenshot that needs a device frame and one that does not, to show that missing frames
    // stop only the first.
    MarketingComposerSheet sheet(input("de-DE", {{"01.png", iphone}, {"02_watch.png", watchSize}}, {"en-US"}), *m_defaults,
                                 std::make_shared<MarketingShotPreviewRenderer>(rig.tools()));
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(sheet.composerHeader()->isVisible());
    QVERIFY(sheet.composerFooter()->isVisible());
    QVERIFY(!sheet.header()->isVisible()); // the common sheet header
    const QString framesNote = ComposerNotices::framesMissingMessage({QStringLiteral("iPhone 16 Pro Max")});
    // ImageMagick alone decides between the two panes. Missing frames leave the work area in use.
    QCOMPARE(sheet.toolMissingPane()->isVisible(), !magick);
    QCOMPARE(sheet.workArea()->isVisible(), magick);
    if (!magick) {
        const QString text = sheet.toolMissingText()->text();
        QVERIFY2(text.startsWith(QStringLiteral("ImageMagick fehlt: einmal `") + ToolLocator::imageMagickInstallCommand
                                 + u'`'),
                 qPrintable(text));
        // The note about frames is added exactly when they are missing too.
        QCOMPARE(text.contains(framesNote), !frames);
        // When the frames are present, the text must not mention them at all; when they are
        // missing, this check passes by itself.
        QVERIFY(!text.contains(QStringLiteral("Geräterahmen")) || !frames);
        if (!frames) {
            // The folder's path is never broken across two lines.
            const QStringList lines = wrappedLines(sheet.toolMissingText());
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                                 [](const QString &line) { return line.contains(framesFolder()); }),
                     qPrintable(lines.join(u'|')));
        }
        // No preview is drawn.
        QTest::qWait(400);
        // The wait before this gives a delayed render time to start, so its absence means
        // something.
        QVERIFY(!sheet.model().rendering());
        QVERIFY(sheet.model().previewImage().isNull());
        TSN_VERIFY_LAYOUT(&sheet);
        shoot(&sheet, frames ? "composer-sheet-no-imagemagick" : "composer-sheet-tools-missing");
        return;
    }
    // The watch screenshot needs no frame: it is made. The iPhone's is named as missing.
    QCOMPARE(sheet.notices()->lines(), QStringList{framesNote});
    QVERIFY(sheet.notices()->isVisible());
    // The notice cannot be dismissed as long as the frames are missing.
    QVERIFY(!sheet.notices()->closeButton()->isVisible());
    ComposerImageCard *phone = sheet.imageList()->card(QStringLiteral("01.png"));
    // A card that cannot be marked has no mark button, so the pointer is null, and a label gives
    // the reason in its place.
    QVERIFY(!phone->markButton());
    QCOMPARE(phone->unframeableLabel()->text(), QStringLiteral("Geräterahmen fehlt (iPhone 16 Pro Max)"));
    QVERIFY(sheet.imageList()->card(QStringLiteral("02_watch.png"))->markButton());
    // The first image is passed over because it cannot be framed, and the preview goes to the next
    // one that can be made.
    QCOMPARE(sheet.model().previewFile(), std::optional<QString>(QStringLiteral("02_watch.png")));
    TSN_VERIFY_LAYOUT(&sheet);
    shoot(&sheet, "composer-sheet-frames-missing");

    // Frames copied in while the sheet is open are found when it is active again.
    test::writeSyntheticFrames(rig.framesDirectory());
    QEvent activate(QEvent::WindowActivate);
    // Sent directly, because an offscreen test has no user switching windows. sendEvent() returns
    // after the event is handled, so the result can be checked at once.
    QApplication::sendEvent(&sheet, &activate);
    QVERIFY(!sheet.notices()->isVisible());
    // The card is looked up again, since the pointer taken before the frames appeared may be out
    // of date.
    QVERIFY(sheet.imageList()->card(QStringLiteral("01.png"))->markButton());
}

// Names from the disk and a program's error output show as they are, never as markup: a
// screenshot's file name, the project's folder in a notice, ImageMagick's message.
void ComposerSheetTest::outsideTextShowsAsText()
{
    const QString project = m_dir->filePath(QStringLiteral("<b>App"));
    const QString name = QStringLiteral("<i>Start.png");
    // Built by hand, because input() uses a fixed project folder and this test needs markup in the
    // folder's name as well.
    MarketingComposerInput in;
    in.fastlaneDirectory = project + QStringLiteral("/fastlane");
    in.locale = QStringLiteral("de-DE");
    in.subfolder = QStringLiteral("screenshots");
    in.images = {in.fastlaneDirectory + QStringLiteral("/screenshots/de-DE/") + name};
    writeFlatScreenshot(in.images.first(), iphone);
    QVERIFY(QDir().mkpath(in.fastlaneDirectory + QStringLiteral("/tessarinstudio")));
    // Invalid JSON in the settings file makes the sheet show a notice that names the project's
    // path.
    QVERIFY(writeFileAtomically(in.fastlaneDirectory + QStringLiteral("/tessarinstudio/marketing.json"), "{kaputt"));
    auto renderer = std::make_shared<FakePreviewRenderer>();
    const QString failure = QStringLiteral("<b>convert:</b> <img src=\"x.png\"> kaputt");
    // Has to be set before the sheet is shown, because showing it starts the first preview.
    renderer->failWith(failure);
    MarketingComposerSheet sheet(in, *m_defaults, renderer);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // The failure arrives through the event loop, so the error view can be checked only after it
    // is there.
    QTRY_VERIFY(sheet.model().previewError().has_value());

    // Checking the text alone would not do: with Qt's default automatic format, a label holds the
    // same string but draws it as markup if it looks like it. The format must therefore be plain
    // text.
    const auto shownPlain = [](const QLabel *label, const QString &text) {
        return label->isVisible() && label->textFormat() == Qt::PlainText && label->text().contains(text);
    };
    QVERIFY(shownPlain(sheet.imageList()->card(name)->nameLabel(), name));
    QVERIFY(shownPlain(sheet.previewPane()->infoFileName(), name));
    QVERIFY(shownPlain(sheet.previewPane()->errorMessage(), failure));
    // Searches all labels of the notices, as the one with the path is not known in advance.
    const QList<QLabel *> notices = sheet.notices()->findChildren<QLabel *>();
    QVERIFY(std::any_of(notices.cbegin(), notices.cend(),
                        [&](const QLabel *label) { return shownPlain(label, project + QStringLiteral("/fastlane")); }));
    // Nowhere else either: no label or tooltip of the sheet renders any of them.
    for (const QString &text : {QStringLiteral("<b>App"), QStringLiteral("<i>Start"), QStringLiteral("<b>convert:")})
        QCOMPARE(test::markupShownAsRichText(&sheet, text), QStringList());
}

void ComposerSheetTest::workAreaWithFrames()
{
    // Frames and an apparent ImageMagick are both present, so the sheet has nothing to report as
    // missing.
    RenderRig rig(RenderRig::Commands::RecordOnly, QStringLiteral("/usr/bin/true"));
    MarketingComposerSheet sheet(input("de-DE", {{"01.png", iphone}}), *m_defaults,
                                 std::make_shared<MarketingShotPreviewRenderer>(rig.tools()));
    QCOMPARE(sheet.minimumSize(), QSize(1040, 720));
    // Widths are checked at the smallest allowed size, where space is tightest.
    sheet.resize(sheet.minimumSize());
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(sheet.workArea()->isVisible());
    QVERIFY(!sheet.toolMissingPane()->isVisible());
    // Loaded when shown: the first frameable image is previewed.
    QCOMPARE(sheet.model().previewFile(), std::optional<QString>(QStringLiteral("01.png")));
    QCOMPARE(sheet.settingsColumn()->width(), 360);
    QVERIFY(sheet.previewPane()->width() >= 300);
    // Only the image list scrolls.
    QVERIFY(sheet.imageListScroll()->isAncestorOf(sheet.imageListScroll()->widget()));
    QCOMPARE(sheet.imageListScroll()->widget(), sheet.imageList());
    // Scrolling through many images must leave these editors in place, so they may not lie inside
    // the scroll area.
    QVERIFY(!sheet.imageListScroll()->isAncestorOf(sheet.aiLabelEditor()));
    QVERIFY(!sheet.imageListScroll()->isAncestorOf(sheet.fontEditor()));
    // The sections follow panorama mode.
    QVERIFY(!sheet.panoramaSection()->isVisible());
    sheet.model().setPanoramaMode(true);
    QVERIFY(sheet.panoramaSection()->isVisible());
    // y() counts from the parent widget, so these comparisons of the order from top to bottom rely
    // on the sections sharing one.
    QVERIFY(sheet.panoramaSection()->y() < sheet.backgroundEditor()->y());
    QVERIFY(sheet.backgroundEditor()->y() < sheet.fontEditor()->y());
    QVERIFY(sheet.fontEditor()->y() < sheet.aiLabelEditor()->y());
    // Escape closes the sheet.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QVERIFY(!sheet.isVisible());
}

void ComposerSheetTest::sheetScreens_data()
{
    QTest::addColumn<bool>("panorama");
    QTest::newRow("single image, own background, AI label") << false;
    QTest::newRow("panorama, AI label") << true;
}

// The sheet as a user first meets it, at the size it opens at, with the busy sections
// open and long texts: nothing cut, squeezed or overlapping, the image list still usable,
// the badge off the AI label. Previews drawn by the real renderer.
void ComposerSheetTest::sheetScreens()
{
    QFETCH(bool, panorama);
    // Looks on the machine itself, not in the rig: this test draws real previews and cannot run
    // without the program.
    if (!MarketingShotRenderer::findMagick(ToolLocator()))
        QSKIP("ImageMagick is not installed");
    RenderRig rig;
    // The two other languages make the header show its master-language block, so the sheet is
    // checked with its header full.
    MarketingComposerInput in = input("de-DE", {}, {"en-US", "fr-FR"});
    const QList<QColor> colours{QColor(0x2f, 0x6f, 0xd0), QColor(0xe0, 0x7a, 0x2f), QColor(0x3a, 0xa5, 0x6b)};
    for (int i = 0; i < colours.size(); ++i) {
        const QString path = folder("de-DE") + QStringLiteral("0%1_screen_mit_einem_langen_namen.png").arg(i + 1);
        // Each screenshot gets its own colour, so the pictures can be told apart in the
        // photographed sheet.
        writeFlatScreenshot(path, iphone, colours.at(i));
        in.images.append(path);
    }
    const QString first = QStringLiteral("01_screen_mit_einem_langen_namen.png");
    const QString second = QStringLiteral("02_screen_mit_einem_langen_namen.png");
    MarketingComposerSheet sheet(in, *m_defaults, std::make_shared<MarketingShotPreviewRenderer>(rig.tools()));
    // QDialog::open() shows the sheet window-modal and returns at once, so the test can go on
    // working with it.
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCOMPARE(sheet.size(), QSize(MarketingComposerSheet::minimumWidth, MarketingComposerSheet::minimumHeight));
    MarketingComposerModel &composer = sheet.model();
    composer.setHeadlines({{first, QStringLiteral("Plane deine Reise in Sekunden,\nteile sie mit allen Freunden")},
                           {second, QStringLiteral("Alles im Blick, auch unterwegs und ohne Netz")}});
    // Two of the three images are marked, the fewest that make a panorama.
    composer.setFrameOn({{first, true}, {second, true}});
    composer.setAiLabelOn(true);
    if (panorama) {
        composer.setPanoramaMode(true);
        composer.setPanoramaClaims({{first, QStringLiteral("Alles im Blick, auch unterwegs")},
                                    {second, QStringLiteral("Überall dabei, ohne Netz")}});
        // Both conditions are needed: each change above can start a new render, so an image alone
        // could be an earlier one. Real rendering is slow, hence the limit of 600000 ms, ten
        // minutes; the single image gets five.
        QTRY_VERIFY_WITH_TIMEOUT(!composer.panoramaPreview().isNull() && !composer.rendering(), 600000);
        QCOMPARE(composer.panoramaError(), std::nullopt);
        QVERIFY(!sheet.previewPane()->infoBadge()->isVisible());
    } else {
        composer.setOwnBackground(true, first);
        composer.setUseMid(true);
        QTRY_VERIFY_WITH_TIMEOUT(!composer.previewImage().isNull() && !composer.rendering(), 300000);
        QCOMPARE(composer.previewError(), std::nullopt);
        // The badge lies below the image, off the AI label at its foot.
        QVERIFY(sheet.previewPane()->infoBadge()->isVisible());
        QVERIFY(sheet.previewPane()->imageRect().bottom() < sheet.previewPane()->infoBadge()->geometry().top());
    }
    QTRY_COMPARE(sheet.previewPane()->busyLevel(), 0.0); // the veil has faded out
    TSN_VERIFY_LAYOUT(&sheet);
    // The image list keeps room for two cards at least.
    const ComposerImageCard *card = sheet.imageList()->card(first);
    // The viewport is the visible part of the list. With cards 60 px high, for instance, it must
    // be at least 120 px high.
    QVERIFY2(sheet.imageListScroll()->viewport()->height() >= 2 * card->height(),
             qPrintable(QStringLiteral("%1 for cards of %2").arg(sheet.imageListScroll()->viewport()->height())
                            .arg(card->height())));
    shoot(&sheet, panorama ? "composer-sheet-panorama" : "composer-sheet-single");
}

TSN_TEST_MAIN_ON_LARGE_SCREEN(ComposerSheetTest)
#include "tst_composersheet.moc"
