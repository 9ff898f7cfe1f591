// The file actions of the media browser and the capture staging, on a copy of the demo
// workspace: importing a folder, deleting one or several images with their confirmations,
// the header's buttons per state, and adopting or discarding a staged capture. The header
// in selection mode and the staging sheet are photographed at 1280×800.
#include "app/kit/ClickNotice.h"
#include "app/kit/ElidedLabel.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/ScreenshotPreviewSheet.h"
#include "app/media/StagingPreviewSheet.h"
#include "app/media/ThumbnailCache.h"
#include "app/media/UnreadableImageMark.h"
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "app/platform/NotificationCenter.h"
#include "core/LocaleDisplayName.h"
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/UserDefaults.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/MarkupProbe.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace tsn;
using namespace tsn::test;

namespace {

// Gives the SHA-256 of a file's content, or an empty array if it cannot be opened. An existing
// file of zero bytes still has a digest, so the two cases stay apart.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// File name → digest of every file of a folder tree, paths relative to it.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Two snapshots are equal when the same relative paths hold the same bytes. Hidden files
    // count, but empty folders leave no trace, and a missing root gives an empty map.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), digest(path));
    }
    return files;
}

QStringList namesIn(const QString &folder)
{
    // Plain file names sorted by name, so expected lists must be sorted too. A missing folder
    // gives an empty list.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Runs the file actions of the media browser against real files and compares the folders before
// and after. Each test gets a new temporary project, settings and application model from init(),
// and cleanup() removes them. Some tests drive the browser model directly, others go through the
// buttons and questions of the view. Reading and transferring finish later, so the tests wait for
// the model to be idle before they look at counts, while deletions are checked on disk at once.
class FileActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void importFolder_data();
    void importFolder();
    void failedImportShowsAndChangesNothing();
    void importChooserImportsTheChosenFolder();

    void deleteOne_data();
    void deleteOne();
    void bulkDelete();
    void marksEndWithTheLanguage();
    void markedUpFileNameShowsAsText();

    void buttonsFollowTheState();
    void finderOpensTheLanguageFolder();

    void stagingAdoptAndDiscard();
    void stagingSheet();
    void stagingSheetFollowsTheDisk();

private:
    // Valid once init() has built the project; before that the optional is empty and must not be
    // dereferenced.
    QString fastlane() const { return *m_project.fastlaneDirectory; }
    QString library(const QString &locale) const { return fastlane() + "/screenshots/" + locale + "/"; }
    // Captures wait here, beside the library and not inside it, in one folder for each language.
    // Like library(), the path ends in a slash so that a file name can be appended.
    QString staging(const QString &locale) const { return fastlane() + "/tessarinstudio/screenshots/" + locale + "/"; }
    // A model without a view. It is built on the application model and settings of the test, so it
    // must be gone before cleanup(); as a local of the slot it is.
    std::unique_ptr<MediaBrowserModel> browserOf(const XcodeProject &project) const
    {
        return std::make_unique<MediaBrowserModel>(m_model->marketingRun(), m_model->notifications(), *m_defaults,
                                                   project, std::nullopt);
    }
    // Reads the library, shows `locale` and waits for every result.
    static void settle(MediaBrowserModel &browser, const QString &locale = QStringLiteral("de-DE"))
    {
        browser.reload();
        // Some counts must have arrived as well, so a library without images would run into the
        // time limit here. A failed wait leaves just this helper; the calling test goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy() && !browser.counts().isEmpty(), 20000);
        browser.setSelectedLocale(locale);
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    }
    // Waits until the transfer under way is done and its reload is back.
    static void awaitTransfer(MediaBrowserModel &browser, QSignalSpy &finished)
    {
        // Expects exactly one signal, so the spy must be created before the transfer starts and
        // cannot serve for a second one.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppModel> m_model;
    XcodeProject m_project;
};

// Qt Test calls this before every test and every data row, so no row sees files or settings left
// by another.
void FileActionsTest::init()
{
    // The expected texts and buttons are German.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_defaults = UserDefaults::inMemory();
    m_model = std::make_unique<AppModel>(*m_defaults, m_secrets);
    // The de-DE library now holds 01.png, 02.png and 03.png, each 1290x2796. Counts in the tests
    // below start from these three.
    m_project = demoProjectWith(m_dir->path(), numberedImages(3, iphone));
}

void FileActionsTest::cleanup()
{
    // The model goes first because it was built on the settings; the folder is deleted last, when
    // nothing works in it any more.
    m_model.reset();
    m_defaults.reset();
    m_dir.reset();
}

void FileActionsTest::importFolder_data()
{
    QTest::addColumn<bool>("emptyLibrary");
    QTest::addColumn<QStringList>("source");  // relative paths of the chosen folder's images
    QTest::addColumn<QStringList>("expected"); // relative paths below the screenshots folder
    QTest::addColumn<QString>("notice");

    // The empty library shows no language, and the chosen folder has language folders of its own.
    // The loose image is left out and named in the notice.
    QTest::newRow("loose images beside language folders are skipped")
        << true << QStringList{"lose.png", "de-DE/a.png"} << QStringList{"de-DE/a.png"}
        << "Importiert: 1 Bild (de-DE); übersprungen: „lose.png“ (liegt neben den Sprachordnern).";
    // Without any language folder in the source, the loose image goes to the language on show,
    // de-DE.
    QTest::newRow("loose images land in the shown language")
        << false << QStringList{"lose.png"} << QStringList{"de-DE/lose.png"} << "Importiert: 1 Bild (de-DE).";
    // The image goes to the language of its folder, not to de-DE, which is on show.
    QTest::newRow("a new language folder is made")
        << false << QStringList{"sv/neu.png"} << QStringList{"sv/neu.png"} << "Importiert: 1 Bild (sv).";
    // The hidden folder is passed over silently; the notice does not mention it, unlike the
    // skipped folder in the next row.
    QTest::newRow("hidden subfolders are no languages")
        << false << QStringList{".cache/x.png", "en-US/y.png"} << QStringList{"en-US/y.png"}
        << "Importiert: 1 Bild (en-US).";
    QTest::newRow("a folder that is no store language is skipped")
        << false << QStringList{"Marketing/m.png", "de-DE/b.png"} << QStringList{"de-DE/b.png"}
        << "Importiert: 1 Bild (de-DE); übersprungen: Ordner „Marketing“ (kein App-Store-Sprachcode).";
}

void FileActionsTest::importFolder()
{
    QFETCH(bool, emptyLibrary);
    QFETCH(QStringList, source);
    QFETCH(QStringList, expected);
    QFETCH(QString, notice);
    // A copy, because the rows with an empty library switch to another project folder.
    XcodeProject project = m_project;
    if (emptyLibrary) {
        project = projectIn(m_dir->filePath("leer"));
        // Just the fastlane folder exists; the import has to create the screenshots folder itself.
        QVERIFY(QDir().mkpath(*project.fastlaneDirectory));
    }
    const QString screenshots = *project.fastlaneDirectory + "/screenshots/";
    const QMap<QString, QByteArray> before = snapshot(screenshots);
    const QString chosen = m_dir->filePath("wahl");
    // These images are 416x496 and red, unlike the 1290x2796 ones in the German library, so the
    // size check further down tells an imported file from an older one.
    for (const QString &path : source)
        QVERIFY(writeImage(chosen + "/" + path, watch, Pixels::Opaque, Qt::red));

    auto browser = browserOf(project);
    browser->reload();
    // settle() cannot be used here, since it waits for counts and an empty library has none.
    QTRY_VERIFY_WITH_TIMEOUT(!browser->isBusy(), 20000);
    if (!emptyLibrary) {
        browser->setSelectedLocale("de-DE");
        QTRY_VERIFY_WITH_TIMEOUT(!browser->isBusy(), 20000);
    }
    // Created before the import starts, so that the signal cannot be missed.
    QSignalSpy finished(browser.get(), &MediaBrowserModel::transferFinished);
    browser->importScreenshotFolder(chosen);
    awaitTransfer(*browser, finished);
    QCOMPARE(browser->transferError(), QString());
    QCOMPARE(browser->importNotice(), notice);

    QMap<QString, QByteArray> after = snapshot(screenshots);
    for (const QString &path : expected) {
        QVERIFY2(after.contains(path), qPrintable(path));
        QCOMPARE(QImage(screenshots + path).size(), watch);
        // Each imported file is taken out of the second snapshot, and what remains must equal the
        // first. This works because no row imports a name that the library already has.
        after.remove(path);
    }
    QCOMPARE(after, before); // nothing else changed
    // The part before the first slash is the language: "de-DE/a.png" gives "de-DE".
    for (const QString &path : expected)
        QVERIFY(browser->counts().value(path.section('/', 0, 0)) > 0);
}

void FileActionsTest::failedImportShowsAndChangesNothing()
{
    // A plain file where the language folder must go: its copy cannot land.
    QVERIFY(writeText(fastlane() + "/screenshots/sv", "kein Ordner"));
    const QString chosen = m_dir->filePath("wahl");
    // This image could be imported by itself and would replace the German 01.png. It is here to
    // show that a failure in one language leaves the others unchanged too.
    QVERIFY(writeImage(chosen + "/de-DE/01.png", watch, Pixels::Opaque, Qt::red));
    QVERIFY(writeImage(chosen + "/sv/neu.png", watch, Pixels::Opaque, Qt::red));
    // Taken after the blocking file was written and over the whole fastlane folder, so half-copied
    // or temporary files left there would show as well.
    const QMap<QString, QByteArray> before = snapshot(fastlane());

    MediaBrowserView view(*m_model, nullptr, nullptr, m_project, std::nullopt);
    MediaBrowserModel &browser = view.browser();
    settle(browser);
    QSignalSpy finished(&browser, &MediaBrowserModel::transferFinished);
    browser.importScreenshotFolder(chosen);
    awaitTransfer(browser, finished);

    QVERIFY(!browser.transferError().isEmpty());
    auto *line = view.statusStrip()->findChild<QWidget *>("transferError");
    QVERIFY(line);
    // The view is not shown in this test, so isVisible() would be false for any part of it.
    // isHidden() tells whether the strip itself was hidden.
    QVERIFY(!view.statusStrip()->isHidden());
    QCOMPARE(snapshot(fastlane()), before);
}

void FileActionsTest::importChooserImportsTheChosenFolder()
{
    const QString chosen = m_dir->filePath("wahl");
    QVERIFY(writeImage(chosen + "/en-US/neu.png", watch));
    MediaBrowserView view(*m_model, nullptr, nullptr, m_project, std::nullopt);
    MediaBrowserModel &browser = view.browser();
    settle(browser);

    // A cancelled chooser changes nothing.
    view.button("import")->click();
    // The view hands out the chooser while it is open and null after it has closed, which the wait
    // below relies on.
    QFileDialog *dialog = view.importChooser();
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Importieren"));
    QVERIFY(dialog->windowTitle().startsWith("Ordner mit Screenshots wählen."));
    dialog->reject();
    QTRY_VERIFY(!view.importChooser());

    view.button("import")->click();
    // The spy starts with the second opening; the cancelled chooser before it had nothing to
    // transfer.
    QSignalSpy finished(&browser, &MediaBrowserModel::transferFinished);
    // The choice is made by sending the dialog's own signal, so the test does not depend on how
    // the dialog lists folders.
    Q_EMIT view.importChooser()->fileSelected(chosen);
    view.importChooser()->close();
    awaitTransfer(browser, finished);
    QVERIFY(QFile::exists(library("en-US") + "neu.png"));
    // What it did stays in the status strip until closed.
    auto *notice = view.statusStrip()->findChild<QWidget *>("importNotice");
    QVERIFY(notice);
    QVERIFY(!view.statusStrip()->isHidden());
    // The size is set before the picture and the layout check, so both see the strip at the
    // smallest supported area.
    view.resize(screenAreaAtLeast);
    shoot(&view, "media-browser-import-notice");
    TSN_VERIFY_LAYOUT(&view);
}

void FileActionsTest::deleteOne_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("a selected image leaves the list") << true;
    QTest::newRow("an unselected one leaves the file alone") << false;
}

void FileActionsTest::deleteOne()
{
    QFETCH(bool, selected);
    const QString file = fastlane() + "/tessarinstudio/upload-selection.json";
    // The order is deliberately not alphabetical, to show that deleting keeps the order of the
    // rest. In the second case 02.png is missing from the list, and that is the image deleted.
    const QStringList german = selected ? QStringList{"03.png", "01.png", "02.png"} : QStringList{"03.png", "01.png"};
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", german}, {"en-US", {"01.png"}}}, fastlane()));
    // Digest of the selection file as saved, for the case in which it must not be rewritten.
    const QByteArray before = digest(file);

    MediaBrowserView view(*m_model, nullptr, nullptr, m_project, std::nullopt);
    MediaBrowserModel &browser = view.browser();
    settle(browser);
    const QString doomed = library("de-DE") + "01.png";
    const QString kept = selected ? doomed : library("de-DE") + "02.png";
    // Resolves to 01.png when the deleted image is to be a selected one, otherwise to 02.png.
    const QString target = selected ? doomed : kept;
    // Setting the pending delete is what opens the question; it is there at once, without waiting.
    browser.setPendingDelete(target);
    QVERIFY(view.confirmation());
    QCOMPARE(view.confirmation()->text(), QStringLiteral("Screenshot löschen?"));
    QCOMPARE(view.confirmation()->informativeText(),
             QFileInfo(target).fileName() + " wird aus der Library entfernt. In App Store Connect ändert sich nichts.");
    QVERIFY(press(view.confirmation(), "Löschen"));
    QVERIFY(!browser.pendingDelete());
    QVERIFY(!QFile::exists(target));
    // The file is already gone, but the count changes with the next reading: 3 images less 1
    // leaves 2.
    QTRY_COMPARE_WITH_TIMEOUT(browser.counts().value("de-DE"), 2, 20000);

    const ScreenshotSelection saved = ScreenshotSelectionStore::load(fastlane());
    if (selected) {
        // From 03, 01, 02 the middle entry is gone and the order of the others stands. The en-US
        // list keeps its own 01.png, since the deletion concerned the German file.
        QCOMPARE(saved.value("de-DE"), (QStringList{"03.png", "02.png"}));
        QCOMPARE(saved.value("en-US"), QStringList{"01.png"});
    } else {
        // Compares bytes, so even saving the same selection again in another form would fail.
        QCOMPARE(digest(file), before);
    }

    // "Abbrechen" keeps the file and ends the pending delete.
    browser.setPendingDelete(library("de-DE") + "03.png");
    // The question is a new one for 03.png; cancelling must clear the pending delete just as
    // confirming does.
    QVERIFY(press(view.confirmation(), "Abbrechen"));
    QVERIFY(!browser.pendingDelete());
    QVERIFY(QFile::exists(library("de-DE") + "03.png"));
}

void FileActionsTest::bulkDelete()
{
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"03.png", "01.png", "02.png"}}}, fastlane()));
    RecordingDesktop desktop;
    MediaBrowserView view(*m_model, nullptr, &desktop, m_project, std::nullopt);
    MediaBrowserModel &browser = view.browser();
    settle(browser);
    QAbstractButton *bulk = view.button("bulkDelete");
    // Outside the selection mode the button is not offered at all.
    QVERIFY(bulk->isHidden());

    view.button("selection")->click();
    QVERIFY(browser.selectionMode());
    QCOMPARE(view.button("selection")->text(), QStringLiteral("Fertig"));
    QVERIFY(!bulk->isHidden());
    // In the mode but without marks the button is visible and disabled, with the count 0 in its
    // text.
    QVERIFY(!bulk->isEnabled());
    QCOMPARE(bulk->text(), QStringLiteral("Löschen (0)"));

    browser.toggleMark("01.png");
    QCOMPARE(bulk->text(), QStringLiteral("Löschen (1)"));
    QVERIFY(bulk->isEnabled());
    // The title has a singular and a plural form, so one mark and two marks are both checked.
    QCOMPARE(view.bulkDeleteTitle(), QStringLiteral("1 Bild löschen?"));
    browser.toggleMark("03.png");
    QCOMPARE(view.bulkDeleteTitle(), QStringLiteral("2 Bilder löschen?"));

    // "Abbrechen" keeps mode and marks.
    bulk->click();
    // The number in the question is the number of marks at the moment of the click.
    QCOMPARE(view.confirmation()->text(), QStringLiteral("2 Bilder löschen?"));
    QVERIFY(press(view.confirmation(), "Abbrechen"));
    QVERIFY(browser.selectionMode());
    QCOMPARE(browser.markedForDelete().size(), 2);

    // The header as it looks while two images are marked, in the narrowest window.
    view.resize(screenAreaAtLeast);
    // The view has not been shown up to here; a picture of the header needs a window that is
    // really on screen.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    shoot(view.headerBar(), "media-header-selection-mode");
    TSN_VERIFY_LAYOUT(view.headerBar());

    // Mode and marks survived the cancelled question, so a second click asks about the same two
    // images.
    bulk->click();
    QVERIFY(press(view.confirmation(), "Löschen"));
    QVERIFY(!browser.selectionMode());
    QVERIFY(browser.markedForDelete().isEmpty());
    QVERIFY(bulk->isHidden());
    // 01.png and 03.png were marked, so 02.png is left, on disk and in the saved selection. Both
    // are checked without waiting; the count below comes with the reload.
    QCOMPARE(namesIn(library("de-DE")), QStringList{"02.png"});
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value("de-DE"), QStringList{"02.png"});
    QTRY_COMPARE_WITH_TIMEOUT(browser.counts().value("de-DE"), 1, 20000);
}

void FileActionsTest::marksEndWithTheLanguage()
{
    const QStringList english = namesIn(library("en-US"));
    // The list must not be empty, since its first name is marked further down.
    QVERIFY(!english.isEmpty());
    auto browser = browserOf(m_project);
    settle(*browser);
    browser->setSelectionMode(true);
    browser->toggleMark("01.png");
    // A mark is a bare file name without its language. If it outlived the switch, "01.png" could
    // hit a file of that name in the other language.
    browser->setSelectedLocale("en-US");
    QVERIFY(!browser->selectionMode());
    QVERIFY(browser->markedForDelete().isEmpty());
    // Nothing left to delete in the other language.
    browser->deleteMarkedImages();
    QCOMPARE(namesIn(library("en-US")), english);
    QCOMPARE(namesIn(library("de-DE")).size(), 3);

    // Leaving the mode clears the marks, another platform does too.
    browser->setSelectionMode(true);
    browser->toggleMark(english.first());
    // Leaving and entering the mode again must not bring old marks back.
    browser->setSelectionMode(false);
    QVERIFY(browser->markedForDelete().isEmpty());
    browser->setSelectionMode(true);
    browser->toggleMark(english.first());
    browser->setPlatform(AppPlatform::MacOS);
    QVERIFY(!browser->selectionMode());
    QVERIFY(browser->markedForDelete().isEmpty());
}

void FileActionsTest::buttonsFollowTheState()
{
    // One language without images (a store text only) and none at all.
    QVERIFY(writeText(fastlane() + "/metadata/sv/name.txt", "Glint"));
    RecordingDesktop desktop;
    MediaBrowserView view(*m_model, nullptr, &desktop, m_project, std::nullopt);
    MediaBrowserModel &browser = view.browser();
    settle(browser);
    const auto enabled = [&view](const char *name) { return view.button(name)->isEnabled(); };
    for (const char *name : {"import", "reload", "finder", "selection", "marketing", "panorama"})
        QVERIFY2(enabled(name), name);

    // "Marketing" opens the sheet its factory makes, on the shown language.
    std::optional<ComposerSheetRequest> composer;
    // Replaces the real composer by an empty dialog and keeps a copy of the request, so the test
    // can read what the view asked for.
    view.setComposerSheetFactory([&composer](const ComposerSheetRequest &request, QWidget *parent) {
        composer = request;
        return new QDialog(parent);
    });
    view.button("marketing")->click();
    QTRY_VERIFY(view.composerSheet());
    QVERIFY(composer);
    QCOMPARE(composer->locale, QStringLiteral("de-DE"));
    QCOMPARE(composer->images.size(), 3);
    // Closing the dialog has to reset the model's flag too.
    view.composerSheet()->reject();
    QTRY_VERIFY(!browser.showComposer());

    browser.setSelectedLocale("sv");
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    // Selecting and marketing need images, which sv lacks. Opening the folder and the panorama
    // need just a language.
    QVERIFY(!enabled("selection"));
    QVERIFY(!enabled("marketing"));
    QVERIFY(enabled("finder"));
    QVERIFY(enabled("panorama"));

    // An empty locale stands for no language shown. Importing and reloading do not depend on one
    // and stay enabled.
    browser.setSelectedLocale(QString());
    QVERIFY(!enabled("finder"));
    QVERIFY(!enabled("panorama"));
    QVERIFY(enabled("import"));
    QVERIFY(enabled("reload"));

    // The originals button shows only while a store variant hides an original; toggling it
    // changes no file.
    browser.setSelectedLocale("de-DE");
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    QVERIFY(view.button("originals")->isHidden());
    // 01-store.png counts as the store variant of 01.png and hides it, so the button now has
    // something to reveal.
    QVERIFY(writeImage(library("de-DE") + "01-store.png", iphone));
    settle(browser);
    QVERIFY(!view.button("originals")->isHidden());
    const QMap<QString, QByteArray> before = snapshot(fastlane());
    // Read first, so that the test does not depend on which state is the default.
    const bool showing = browser.showOriginals();
    view.button("originals")->click();
    QCOMPARE(browser.showOriginals(), !showing);
    // The old state is passed as the fallback: if the click had stored nothing, the old value
    // would come back and the check would fail.
    QCOMPARE(m_defaults->boolean(MediaBrowserModel::showOriginalsKey, showing), !showing);
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    QCOMPARE(snapshot(fastlane()), before);
}

void FileActionsTest::finderOpensTheLanguageFolder()
{
    // Takes the place of the system's file opener: it records what would be opened and can be told
    // to fail.
    RecordingDesktop desktop;
    MediaBrowserView view(*m_model, nullptr, &desktop, m_project, std::nullopt);
    settle(view.browser());
    view.button("finder")->click();
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(fastlane() + "/screenshots/de-DE")});
    QCOMPARE(view.button("finder")->text(), QStringLiteral("Im Finder"));
    QVERIFY(!view.findChild<ClickNotice *>());

    // No program to open the folder with: said at the button, not only on stderr.
    desktop.opens = false;
    view.button("finder")->click();
    const ClickNotice *notice = view.findChild<ClickNotice *>();
    QVERIFY(notice);
    QCOMPARE(notice->text(), QStringLiteral("Kein Programm gefunden, das „de-DE“ öffnen kann."));
    // The notice must hang on the button that was clicked, where the user is looking.
    QCOMPARE(notice->anchor(), view.button("finder"));
}

void FileActionsTest::markedUpFileNameShowsAsText()
{
    const QString name = markedUpName + QStringLiteral(".png");
    // The file name itself contains markup, so a label that guesses its text format could render
    // it as rich text.
    QVERIFY(writeImage(library("de-DE") + name, iphone));
    MediaBrowserView view(*m_model, nullptr, nullptr, m_project, std::nullopt);
    MediaBrowserModel &browser = view.browser();
    settle(browser);
    // The probe lists the places that show the name as rich text; an empty list is the wanted
    // result. It is repeated for the question and the preview, which show the name in widgets of
    // their own.
    QCOMPARE(markupShownAsRichText(&view, markedUpName), QStringList());

    browser.setPendingDelete(library("de-DE") + name);
    QVERIFY(view.confirmation());
    QVERIFY2(view.confirmation()->informativeText().startsWith(name), qPrintable(view.confirmation()->informativeText()));
    QCOMPARE(markupShownAsRichText(view.confirmation(), markedUpName), QStringList());
    QVERIFY(press(view.confirmation(), "Abbrechen"));

    // A preview of one image: an identifier, the list of paths and the index 0 of the one on show.
    browser.setPreview(ImagePreview{QUuid::createUuid(), {library("de-DE") + name}, 0});
    QTRY_VERIFY(view.previewSheet());
    QCOMPARE(view.previewSheet()->nameLabel()->fullText(), name);
    QCOMPARE(markupShownAsRichText(view.previewSheet(), markedUpName), QStringList());
}

void FileActionsTest::stagingAdoptAndDiscard()
{
    // de-DE and en-US staged over a library of de-DE, en-US and fr-FR.
    QVERIFY(writeImage(staging("de-DE") + "01.png", iphone, Pixels::Opaque, Qt::darkGreen));
    // 01.png also exists in the library and 07.png does not, so replacing and adding are both
    // covered.
    QVERIFY(writeImage(staging("de-DE") + "07.png", iphone, Pixels::Opaque, Qt::darkGreen));
    QVERIFY(writeImage(staging("en-US") + "01.png", iphone, Pixels::Opaque, Qt::darkGreen));
    QVERIFY(QDir().mkpath(staging("it"))); // no images: no staging language
    // French has no staged capture, so its files must be the same after adopting.
    const QMap<QString, QByteArray> french = snapshot(library("fr-FR"));
    QVERIFY(!french.isEmpty());

    auto browser = browserOf(m_project);
    settle(*browser);
    // Two German images and one English image.
    QTRY_COMPARE_WITH_TIMEOUT(browser->stagingCount(), 3, 20000);
    QCOMPARE(MediaBrowserModel::stagingLocales(fastlane()), (QStringList{"de-DE", "en-US"}));

    // A capture of another project changes nothing.
    QVERIFY(writeImage(staging("en-US") + "02.png", iphone));
    m_model->notifications().post(screenshotsUpdatedNotification, {{"projectID", "/elsewhere"}});
    // That nothing happens cannot be waited for, so the test allows a fixed time before it looks.
    QTest::qWait(200);
    QCOMPARE(browser->stagingCount(), 3);
    m_model->notifications().post(screenshotsUpdatedNotification, {{"projectID", m_project.id}});
    QTRY_COMPARE_WITH_TIMEOUT(browser->stagingCount(), 4, 20000);

    QSignalSpy finished(browser.get(), &MediaBrowserModel::transferFinished);
    browser->adoptStaging();
    awaitTransfer(*browser, finished);
    QCOMPARE(browser->transferError(), QString());
    // The library had 01, 02 and 03, the staging 01 and 07. 02 and 03 are gone, so adopting
    // replaces the whole language and does not merge.
    QCOMPARE(namesIn(library("de-DE")), (QStringList{"01.png", "07.png"}));
    QCOMPARE(namesIn(library("en-US")), (QStringList{"01.png", "02.png"}));
    QCOMPARE(snapshot(library("fr-FR")), french);
    QCOMPARE(namesIn(library("it")).size(), 5); // an empty staging folder adopts nothing
    QCOMPARE(browser->stagingCount(), 4); // the staging stays until discarded

    const QMap<QString, QByteArray> adopted = snapshot(fastlane() + "/screenshots");
    browser->discardStaging();
    // The folder is gone as soon as the call returns; the count follows later.
    QVERIFY(!QDir(fastlane() + "/tessarinstudio/screenshots").exists());
    QTRY_COMPARE_WITH_TIMEOUT(browser->stagingCount(), 0, 20000);
    // Discarding the staging must not take back what was adopted from it.
    QCOMPARE(snapshot(fastlane() + "/screenshots"), adopted);
}

void FileActionsTest::stagingSheet()
{
    QVERIFY(writeImage(staging("de-DE") + "01.png", iphone, Pixels::Opaque, QColor(40, 140, 90)));
    QVERIFY(writeImage(staging("de-DE") + "02.png", iphone, Pixels::Opaque, QColor(200, 120, 40)));
    QVERIFY(writeImage(staging("en-US") + "01.png", iphone, Pixels::Opaque, QColor(90, 90, 200)));
    MediaBrowserView view(*m_model, nullptr, nullptr, m_project, std::nullopt);
    view.resize(1280, 800);
    view.show();
    MediaBrowserModel &browser = view.browser();
    settle(browser);
    QAbstractButton *button = view.button("staging");
    // The button appears once the staged images have been counted.
    QTRY_VERIFY_WITH_TIMEOUT(!button->isHidden(), 20000);
    QCOMPARE(button->text(), QStringLiteral("Aufnahme übernehmen (3)"));

    button->click();
    StagingPreviewSheet *sheet = view.stagingSheet();
    QVERIFY(sheet);
    QVERIFY(sheet->minimumWidth() >= 640 && sheet->minimumHeight() >= 560);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->locales(), (QStringList{"de-DE", "en-US"}), 20000);
    // A heading is the name of the language followed by the number of its staged images.
    QCOMPARE(sheet->headings().first(), localeDisplayName("de-DE") + " · 2");
    QVERIFY(sheet->adoptButton()->isEnabled() && sheet->discardButton()->isEnabled());

    // A new capture of this project shows in the open sheet; an image of it that does not
    // decode shows the mark the library gives it.
    QVERIFY(writeImage(staging("fr-FR") + "01.png", iphone, Pixels::Opaque, QColor(160, 60, 160)));
    // A file of zero bytes with an image's name cannot be decoded.
    QVERIFY(writeText(staging("fr-FR") + "02.png", QByteArray()));
    QSignalSpy refreshed(sheet, &StagingPreviewSheet::refreshed);
    m_model->notifications().post(screenshotsUpdatedNotification, {{"projectID", m_project.id}});
    QTRY_COMPARE_WITH_TIMEOUT(sheet->locales(), (QStringList{"de-DE", "en-US", "fr-FR"}), 20000);
    // The three earlier images and the two French ones. The unreadable file is counted as well.
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Aufnahme übernehmen (5)"), 20000);

    sheet->resize(1280, 800);
    // Counts the widgets described as unreadable. The search runs anew on each call, so it also
    // finds thumbnails created while the test waits.
    const auto unreadable = [sheet] {
        int marked = 0;
        for (QWidget *child : sheet->findChildren<QWidget *>())
            marked += child->accessibleDescription() == UnreadableImageMark::text;
        return marked;
    };
    QTRY_COMPARE_WITH_TIMEOUT(unreadable(), 1, 20000);
    QTest::qWait(300); // thumbnails decode
    shoot(sheet, "media-staging-sheet");
    TSN_VERIFY_LAYOUT(sheet);

    // Adopting closes the sheet and keeps the button.
    QSignalSpy finished(&browser, &MediaBrowserModel::transferFinished);
    sheet->adoptButton()->click();
    QTRY_VERIFY(!view.stagingSheet());
    awaitTransfer(browser, finished);
    // The third German image, 03.png, had no staged counterpart and is gone after adopting.
    QCOMPARE(namesIn(library("de-DE")), (QStringList{"01.png", "02.png"}));
    // Adopting copies the capture and leaves the staging in place, so it can be adopted again or
    // discarded.
    QVERIFY(!button->isHidden());

    // Discarding empties the staging; the button goes, the library stays.
    const QMap<QString, QByteArray> library = snapshot(fastlane() + "/screenshots");
    button->click();
    // The sheet reads the folder after it opens, so the test waits for its languages before
    // discarding.
    QTRY_VERIFY(view.stagingSheet() && !view.stagingSheet()->locales().isEmpty());
    view.stagingSheet()->discardButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(button->isHidden(), 20000);
    QCOMPARE(snapshot(fastlane() + "/screenshots"), library);

    // Without staging the sheet says so and offers only "Abbrechen".
    view.openStagingSheet();
    sheet = view.stagingSheet();
    QTRY_VERIFY(sheet->emptyLabel());
    QCOMPARE(sheet->emptyLabel()->text(), QStringLiteral("Kein Aufnahme-Staging vorhanden."));
    QVERIFY(!sheet->adoptButton()->isEnabled() && !sheet->discardButton()->isEnabled());
    QVERIFY(sheet->cancelButton()->isEnabled());
    sheet->cancelButton()->click();
    QTRY_VERIFY(!view.stagingSheet());
}

// The open sheet follows the staging folder by itself: an image removed outside leaves it;
// with the project folder gone it keeps what it shows, says so and offers only
// "Abbrechen", until the folder is back.
void FileActionsTest::stagingSheetFollowsTheDisk()
{
    QVERIFY(writeImage(staging("de-DE") + "01.png", iphone, Pixels::Opaque, QColor(40, 140, 90)));
    QVERIFY(writeImage(staging("de-DE") + "02.png", iphone, Pixels::Opaque, QColor(200, 120, 40)));
    // Declared before the sheet that uses it, so it is destroyed after it.
    ThumbnailCache cache;
    // The sheet stands alone here, without browser or notices, so it has to notice changes in the
    // folder by itself.
    StagingPreviewSheet sheet(fastlane(), {}, {}, cache);
    sheet.show();
    QTRY_COMPARE_WITH_TIMEOUT(sheet.headings(), QStringList{localeDisplayName("de-DE") + " · 2"}, 20000);

    QVERIFY(QFile::remove(staging("de-DE") + "02.png"));
    // The heading drops from 2 to 1 although nobody told the sheet about the removal.
    QTRY_COMPARE_WITH_TIMEOUT(sheet.headings(), QStringList{localeDisplayName("de-DE") + " · 1"}, 20000);

    QTRY_VERIFY_WITH_TIMEOUT(cache.cachedCount() >= 1, 20000); // the picture is on show
    // The new place is still inside the temporary folder, so cleanup() removes it if the move back
    // fails.
    const QString away = m_project.url + " (weg)";
    QVERIFY(QDir().rename(m_project.url, away));
    // A failing check returns at once; the guard then moves the project back. After the regular
    // move further down the folder exists and the guard does nothing.
    auto putBack = qScopeGuard([&] {
        if (!QFileInfo::exists(m_project.url))
            QDir().rename(away, m_project.url);
    });
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isFolderGone(), 20000);
    // A vanished folder is not the same as an empty one: the last known content stays on show.
    QCOMPARE(sheet.headings(), QStringList{localeDisplayName("de-DE") + " · 1"});
    QVERIFY(!sheet.adoptButton()->isEnabled() && !sheet.discardButton()->isEnabled());
    QVERIFY(sheet.cancelButton()->isEnabled());
    QVERIFY(sheet.findChild<QLabel *>("stagingFolderGone")->isVisible());
    shoot(&sheet, "media-staging-sheet-folder-gone");
    TSN_VERIFY_LAYOUT(&sheet);

    // The same folder under its old name must be recognised again, with no need to reopen the
    // sheet.
    QVERIFY(QDir().rename(away, m_project.url));
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.isFolderGone(), 20000);
    QVERIFY(sheet.adoptButton()->isEnabled() && sheet.discardButton()->isEnabled());
}

// The tests show windows, dialogs and pictures of them, so a full QApplication is needed.
QTEST_MAIN(FileActionsTest)
#include "tst_fileactions.moc"
