// The onboarding wizard in a sheet like the root view's, over a model with settings and
// credentials in memory: the steps and their buttons, Return on every page, the fields
// that write at once, both choosers driven by their signals, the Keychain button with a
// failing store, the summary, skipping, and each page in the gallery at 760 × 600.
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/kit/GlassCard.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "app/screens/CLIInstallView.h"
#include "app/screens/OnboardingView.h"
#include "app/screens/StepIndicator.h"
#include "app/screens/SummaryRow.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tsn;
using namespace tsn::test;
using namespace Qt::StringLiterals;
using Step = OnboardingView::Step;

// Makes the step enum known to Qt's meta-type system, so that test data columns can hold it and
// QFETCH can read it back. The macro specialises a Qt template and therefore has to stand at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(tsn::OnboardingView::Step)

namespace {

// The same ID as in the AuthKey_ABC123.p8 file names used below, where it is expected to come out
// of the name.
const QString onboardingKeyID = u"ABC123"_s;
const QString onboardingIssuerID = u"69a6de70-03db-47e3-e053-5b8c7c11a4d1"_s;

// Names a step for test rows and gallery pictures, so Step::Cli gives "cli" and the picture
// "onboarding-cli".
QString stepName(Step step)
{
    // Indexed by the raw value of the step, so the order must follow the enum from 0 to 4. A new
    // step needs its name here at the same position, or the lookup reads the wrong entry or past
    // the end.
    static const char *const names[] = {"welcome", "projects", "appstoreconnect", "cli", "done"};
    return QString::fromLatin1(names[int(step)]);
}

} // namespace

// Each test function, and each data row of one, runs between its own init and cleanup and so
// starts on the welcome page of a first run. The tests act on the view's widgets, then look at the
// result in three places: the widgets, the model, and the in-memory stores beneath it.
class OnboardingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void stepsFromRawValues_data();
    void stepsFromRawValues();
    void walkingForwardAndBack();
    void returnTriggersTheDefaultButtonOnEveryPage();
    void movingClearsTheFocus();
    void skipCompletesFromEveryStep_data();
    void skipCompletesFromEveryStep();
    void projectsFolderIsWrittenAtOnce();
    void folderChooser_data();
    void folderChooser();
    void keyFileChooser_data();
    void keyFileChooser();
    void keyFieldsEditTheCredentialsInMemory();
    void saveNeedsBothIDs_data();
    void saveNeedsBothIDs();
    void saveWritesTheKeychain();
    void failedSaveShowsItsMessageAndNoMark();
    void keysLinkOpensTheKeysPage();
    void preloadSwitchIsWrittenAtOnce();
    void cliPageChecksItsOwnInstaller();
    void summaryRows_data();
    void summaryRows();
    void galleryPages();

private:
    // The file dialog open over the view, or null.
    QFileDialog *openChooser(QPushButton *button);
    // Walks by calling the view's move directly, for tests that only need a certain page.
    void goTo(Step step);
    void pressReturn();

    // Serves as HOME during a test. It stays until the next init replaces it, which deletes the
    // folder with all its content.
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    QString m_bundleCopy;
    std::unique_ptr<UserDefaults> m_defaults;
    // Logs its calls as text such as "write asc.keyID", so filtering the log for "write" shows
    // whether anything was saved. Single accounts can be told to refuse writes.
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<AppModel> m_model;
    // The view gets this in place of the real desktop, so a clicked link ends up in a list and
    // opens no browser.
    RecordingDesktop m_desktop;
    std::unique_ptr<QDialog> m_sheet;
    // Owned by the sheet as its child, so it must not be deleted here. The pointer is stale
    // between cleanup and the next init.
    OnboardingView *m_view = nullptr;
};

// Builds the whole setup anew: home folder, stores, model, then the sheet with the view. The order
// matters, since each part is constructed from the ones before it.
void OnboardingTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    // Has to happen before the model is built, because the tests expect defaults such as
    // <home>/workspace to lie in the temporary folder.
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // Passed to the view as the command its CLI page installs. A tiny script is enough, as the
    // tests look only at the installer's state and at whether the installed file is executable.
    m_bundleCopy = m_home->path() + u"/app/libexec/tessarin"_s;
    QVERIFY(QDir().mkpath(QFileInfo(m_bundleCopy).path()));
    QVERIFY(writeFileAtomically(m_bundleCopy, "#!/bin/sh\necho tessarin\n"));

    // A first run: nothing stored, no credentials.
    m_defaults = UserDefaults::inMemory();
    m_secrets = std::make_unique<MemorySecretStore>();
    m_model = std::make_unique<AppModel>(*m_defaults, *m_secrets, AppModel::Mode::Normal);
    // Polls with the event loop running until the credentials are loaded, so that no test sets an
    // ID while loading is still under way.
    QTRY_VERIFY(m_model->asc().isLoaded());
    QVERIFY(m_model->showOnboarding());
    // The desktop is a plain member and outlives the single test, so links opened by an earlier
    // one would still be listed.
    m_desktop.opened.clear();

    // As the root view presents it.
    m_sheet = std::make_unique<QDialog>();
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->setFixedSize(OnboardingView::sheetSize);
    auto *layout = new QVBoxLayout(m_sheet.get());
    // Without margins the view fills the sheet exactly, which lets the gallery test measure page
    // positions against the full width of 760.
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new OnboardingView(*m_model, m_desktop, m_bundleCopy, m_sheet.get());
    layout->addWidget(m_view);
    m_sheet->show();
    // A widget counts as visible only while all its ancestors are shown, so every isVisible check
    // below depends on the sheet being on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_sheet.get()));
}

// Takes things down in reverse order: the sheet first, since its view works on the model, then the
// model, since it was built over the two stores that the next init replaces. HOME is put back
// last.
void OnboardingTest::cleanup()
{
    m_sheet.reset();
    m_model.reset();
    qputenv("HOME", m_oldHome);
}

// Clicks the button and waits for a visible file dialog among the view's children. It takes
// whichever file dialog it finds, so a previous one has to be gone before the next call.
QFileDialog *OnboardingTest::openChooser(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QFileDialog *dialog = nullptr;
    // On failure the QTRY macro leaves with a bare return, which does not compile in a function
    // returning a pointer. The void lambda gives it something to return from.
    [&] { QTRY_VERIFY((dialog = m_view->findChild<QFileDialog *>()) && dialog->isVisible()); }();
    return dialog;
}

// Moves one step at a time in whichever direction is needed and does nothing if the view is
// already there. Every page in between is shown briefly, so going from the welcome page to the
// last one also brings the CLI page into view.
void OnboardingTest::goTo(Step step)
{
    while (m_view->step() < step)
        m_view->move(+1);
    while (m_view->step() > step)
        m_view->move(-1);
}

// Relies on the sheet being a QDialog: a Return that no child consumes reaches it and clicks its
// default button. The walking test checks that the next button is that default on every page.
void OnboardingTest::pressReturn()
{
    // Where the user's key goes: the focused widget, else the sheet itself.
    QWidget *target = m_sheet->focusWidget() ? m_sheet->focusWidget() : m_sheet.get();
    QTest::keyClick(target, Qt::Key_Return);
}

void OnboardingTest::stepsFromRawValues_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<std::optional<Step>>("step");
    // The rows -1 and 5 lie just outside the valid range of 0 to 4 and must give an empty optional
    // instead of a step.
    QTest::newRow("-1") << -1 << std::optional<Step>();
    QTest::newRow("0") << 0 << std::optional(Step::Welcome);
    QTest::newRow("1") << 1 << std::optional(Step::Projects);
    QTest::newRow("2") << 2 << std::optional(Step::AppStoreConnect);
    QTest::newRow("3") << 3 << std::optional(Step::Cli);
    QTest::newRow("4") << 4 << std::optional(Step::Done);
    QTest::newRow("5") << 5 << std::optional<Step>();
}

void OnboardingTest::stepsFromRawValues()
{
    QFETCH(int, raw);
    QFETCH(std::optional<Step>, step);
    QCOMPARE(OnboardingView::stepFromRawValue(raw), step);
}

// Goes through all five pages with the mouse, forward and then back, and checks the complete state
// of the wizard at each stop.
void OnboardingTest::walkingForwardAndBack()
{
    QCOMPARE(m_view->step(), Step::Welcome);
    QCOMPARE(m_sheet->size(), QSize(760, 600));
    QCOMPARE(m_view->stepIndicator()->stepCount(), 5);
    QCOMPARE(m_view->skipButton()->text(), u"Überspringen"_s);
    QCOMPARE(m_view->backButton()->text(), u"Zurück"_s);
    // A failing QCOMPARE in here returns from the lambda only. The test is marked as failed, but
    // the walk continues and can report further mismatches.
    const auto check = [&](Step step) {
        const int index = int(step);
        QCOMPARE(m_view->step(), step);
        // The current step counts as filled: Projects has the raw value 1, so two of the five
        // marks are filled there.
        QCOMPARE(m_view->stepIndicator()->filledCount(), index + 1);
        QCOMPARE(m_view->backButton()->isVisible(), step != Step::Welcome);
        QCOMPARE(m_view->nextButton()->text(), step == Step::Done ? u"Fertig"_s : u"Weiter"_s);
        QVERIFY(m_view->nextButton()->isDefault());
        QVERIFY(m_view->skipButton()->isVisible());
        // Looks at all pages and not just the current one, so a page left visible after a move is
        // noticed.
        for (const Step other : OnboardingView::steps)
            QCOMPARE(m_view->page(other)->isVisible(), other == step);
    };
    check(Step::Welcome);
    // Nothing is validated: the empty fields do not hold anyone back.
    for (const Step step : {Step::Projects, Step::AppStoreConnect, Step::Cli, Step::Done}) {
        QTest::mouseClick(m_view->nextButton(), Qt::LeftButton);
        check(step);
    }
    m_view->move(+1); // beyond the end: nothing
    check(Step::Done);
    for (const Step step : {Step::Cli, Step::AppStoreConnect, Step::Projects, Step::Welcome}) {
        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        check(step);
    }
    // The lower end behaves like the upper one: a move below the first step is ignored.
    m_view->move(-1);
    check(Step::Welcome);
    // Reaching the last page and walking back does not complete the onboarding. That takes the
    // final button or the skip button.
    QVERIFY(m_model->showOnboarding());
}

void OnboardingTest::returnTriggersTheDefaultButtonOnEveryPage()
{
    // Counting the signals catches a Return that is handled twice, for instance by a button and by
    // the dialog. Four presses from the welcome page must give exactly four changes.
    QSignalSpy moves(m_view, &OnboardingView::stepChanged);
    for (const Step step : {Step::Projects, Step::AppStoreConnect, Step::Cli, Step::Done}) {
        pressReturn();
        QCOMPARE(m_view->step(), step);
    }
    QCOMPARE(moves.size(), 4);

    // Also while a field is being edited, or after another button took the focus.
    m_view->move(-3);
    QCOMPARE(m_view->step(), Step::Projects);
    QTest::keyClick(m_view->projectsRootField(), Qt::Key_Return);
    QCOMPARE(m_view->step(), Step::AppStoreConnect);
    QTest::keyClick(m_view->keyIDField(), Qt::Key_Return);
    QCOMPARE(m_view->step(), Step::Cli);
    // Return on the card's own button must still reach the default button. If the card's button
    // took it as a click, the step would stay at Cli.
    QTest::keyClick(m_view->cliCard()->actionButton(), Qt::Key_Return);
    QCOMPARE(m_view->step(), Step::Done);
    QVERIFY(m_model->showOnboarding());

    // On the last page Return is "Fertig".
    pressReturn();
    QVERIFY(!m_model->showOnboarding());
    QVERIFY(m_model->settings().onboardingCompleted());
}

void OnboardingTest::movingClearsTheFocus()
{
    // A widget can have the keyboard focus only in an active window, so the activation is awaited
    // before the field is asked for it.
    m_sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
    goTo(Step::AppStoreConnect);
    m_view->issuerIDField()->setFocus();
    QTRY_VERIFY(m_view->issuerIDField()->hasFocus());
    QTest::keyClicks(m_view->issuerIDField(), onboardingIssuerID);
    m_view->move(+1);
    QVERIFY(!m_view->issuerIDField()->hasFocus());
    // With no focus widget left in the sheet, the next Return goes to the sheet itself and so to
    // the default button.
    QCOMPARE(m_sheet->focusWidget(), nullptr);
    QCOMPARE(m_model->asc().issuerID(), onboardingIssuerID); // what was typed stays, in memory
}

void OnboardingTest::skipCompletesFromEveryStep_data()
{
    QTest::addColumn<Step>("step");
    // One row per step, taken from the view's own list, so a new step is covered as soon as it has
    // a name in stepName.
    for (const Step step : OnboardingView::steps)
        QTest::newRow(qPrintable(stepName(step))) << step;
}

void OnboardingTest::skipCompletesFromEveryStep()
{
    QFETCH(Step, step);
    goTo(step);
    QVERIFY(!m_model->settings().onboardingCompleted());
    // Set up before the click, so that a scan which starts and ends within the click still leaves
    // its signals here.
    QSignalSpy scanning(m_model.get(), &AppModel::isScanningChanged);
    QTest::mouseClick(m_view->skipButton(), Qt::LeftButton);
    QVERIFY(!m_model->showOnboarding());
    // Read from the store by its key, which shows that the flag was written and not just held by
    // the model.
    QCOMPARE(m_defaults->value(SettingsStore::onboardingCompletedKey), QJsonValue(true));
    // The first scan has started (it may be over already: the folder is empty), over the
    // default projects folder.
    QVERIFY(m_model->isScanning() || !scanning.isEmpty());
    QCOMPARE(m_model->settings().projectsRoot(), m_home->path() + u"/workspace"_s);
    // Skipping saves no key.
    QVERIFY(m_secrets->calls().filter(u"write"_s).isEmpty());
}

void OnboardingTest::projectsFolderIsWrittenAtOnce()
{
    goTo(Step::Projects);
    QLineEdit *field = m_view->projectsRootField();
    QCOMPARE(field->placeholderText(), u"~/workspace"_s);
    QCOMPARE(field->text(), m_home->path() + u"/workspace"_s);
    // The field starts with the default folder, so it is selected for the typed text to replace
    // it.
    field->selectAll();
    QTest::keyClicks(field, u"~/Co"_s);
    // Half a path is stored as soon as it is typed, and the tilde stays as entered: first "~/Co",
    // two keys later "~/Code".
    QCOMPARE(m_defaults->value(SettingsStore::projectsRootKey), QJsonValue(u"~/Co"_s));
    QTest::keyClicks(field, u"de"_s);
    QCOMPARE(m_defaults->value(SettingsStore::projectsRootKey), QJsonValue(u"~/Code"_s));
    // Clearing from code does not count as an edit by the user and sends no textEdited. The typed
    // letter and the Backspace make a real edit that ends empty, and the empty string is what must
    // be stored.
    field->clear();
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(m_defaults->value(SettingsStore::projectsRootKey), QJsonValue(QString()));
    // Others' changes show in the field.
    m_model->settings().setProjectsRoot(u"/srv/apps"_s);
    QCOMPARE(field->text(), u"/srv/apps"_s);
}

void OnboardingTest::folderChooser_data()
{
    // Qt Test calls the data function before init, when the temporary home of the row does not
    // exist yet. The rows therefore carry a marker that the test replaces.
    QTest::addColumn<QString>("root"); // "<home>" for the home folder
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("start");
    QTest::newRow("existing folder") << u"<home>/Code"_s << true << u"<home>/Code"_s;
    QTest::newRow("tilde expanded") << u"~/Code"_s << true << u"<home>/Code"_s;
    // Without an existing folder to start in, be it missing or not set at all, the chooser opens
    // in the home folder.
    QTest::newRow("missing folder") << u"<home>/gone"_s << false << u"<home>"_s;
    QTest::newRow("empty") << QString() << false << u"<home>"_s;
}

void OnboardingTest::folderChooser()
{
    QFETCH(QString, root);
    QFETCH(bool, create);
    QFETCH(QString, start);
    const QString home = m_home->path();
    if (create)
        QVERIFY(QDir().mkpath(home + u"/Code"_s));
    m_model->settings().setProjectsRoot(QString(root).replace(u"<home>"_s, home));
    goTo(Step::Projects);

    // Becomes null by itself once the dialog is deleted, which is how the test sees that a closed
    // chooser does not linger.
    QPointer<QFileDialog> dialog = openChooser(m_view->chooseFolderButton());
    QCOMPARE(dialog->windowTitle(), u"Projekte-Ordner wählen"_s);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QString(start).replace(u"<home>"_s, home));
    // The name of the input line inside Qt's own, non-native file dialog. It must be empty, so
    // that the start folder is only opened and not already entered as the choice.
    const auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(name);
    QCOMPARE(name->text(), QString());

    // Cancelling changes nothing.
    dialog->reject();
    // The deletion may come only with the event loop, hence the wait. It also keeps openChooser
    // from finding the old dialog when the button is clicked again.
    QTRY_VERIFY(!dialog);
    QCOMPARE(m_model->settings().projectsRoot(), QString(root).replace(u"<home>"_s, home));

    QVERIFY(QDir().mkpath(home + u"/Projekte"_s));
    dialog = openChooser(m_view->chooseFolderButton());
    // Sends the signal a choice would send, without operating the dialog. This exercises the
    // view's reaction alone and leaves the dialog open, so it is rejected at the end.
    Q_EMIT dialog->fileSelected(home + u"/Projekte"_s);
    QCOMPARE(m_model->settings().projectsRoot(), home + u"/Projekte"_s);
    QCOMPARE(m_defaults->value(SettingsStore::projectsRootKey), QJsonValue(home + u"/Projekte"_s));
    QCOMPARE(m_view->projectsRootField()->text(), home + u"/Projekte"_s);
    dialog->reject();
}

void OnboardingTest::keyFileChooser_data()
{
    QTest::addColumn<bool>("keyFolderExists");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("keyIDBefore");
    QTest::addColumn<QString>("keyIDAfter");
    // The key ID is what remains between "AuthKey_" and ".p8", here ABC123. It is filled in only
    // while the key ID is empty, as the next row shows.
    QTest::newRow("key ID from the name") << true << u"AuthKey_ABC123.p8"_s << QString() << u"ABC123"_s;
    QTest::newRow("entered key ID stays") << true << u"AuthKey_ABC123.p8"_s << u"MANUAL"_s << u"MANUAL"_s;
    QTest::newRow("other names set only the path") << false << u"team-key.p8"_s << QString() << QString();
    // Prefix and suffix match but nothing is left between them, so the key ID stays empty.
    QTest::newRow("prefix alone") << false << u"AuthKey_.p8"_s << QString() << QString();
}

void OnboardingTest::keyFileChooser()
{
    QFETCH(bool, keyFolderExists);
    QFETCH(QString, fileName);
    QFETCH(QString, keyIDBefore);
    QFETCH(QString, keyIDAfter);
    const QString keys = m_home->path() + u"/.appstoreconnect/private_keys"_s;
    if (keyFolderExists)
        QVERIFY(QDir().mkpath(keys));
    // The chooser starts in the key folder if there is one, otherwise in the home folder. The
    // chosen file itself is never created, since only its path is used.
    const QString folder = keyFolderExists ? keys : m_home->path();
    // Set before the file is chosen, because the choice decides at that moment whether an ID was
    // already entered.
    m_model->asc().setKeyID(keyIDBefore);
    goTo(Step::AppStoreConnect);
    QCOMPARE(m_view->chooseKeyButton()->text(), u"Wählen…"_s);

    QPointer<QFileDialog> dialog = openChooser(m_view->chooseKeyButton());
    QCOMPARE(dialog->windowTitle(), u"App-Store-Connect-API-Key wählen"_s);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QVERIFY(dialog->nameFilters().join(u' ').contains(u"*.p8"_s));
    QCOMPARE(QDir(dialog->directory()).absolutePath(), folder);
    QCOMPARE(dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), QString());

    Q_EMIT dialog->fileSelected(folder + u'/' + fileName);
    QCOMPARE(m_model->asc().p8Path(), folder + u'/' + fileName);
    QCOMPARE(m_model->asc().keyID(), keyIDAfter);
    QCOMPARE(m_view->p8PathField()->text(), folder + u'/' + fileName);
    QCOMPARE(m_view->keyIDField()->text(), keyIDAfter);
    // Chosen, not saved.
    QVERIFY(m_secrets->calls().filter(u"write"_s).isEmpty());
    dialog->reject();
    QTRY_VERIFY(!dialog);
}

void OnboardingTest::keyFieldsEditTheCredentialsInMemory()
{
    goTo(Step::AppStoreConnect);
    QCOMPARE(m_view->keyCard()->titleLabel()->text(), u"API-Key (.p8) hinterlegen"_s);
    QCOMPARE(m_view->keyCard()->titleLabel()->symbol(), Symbol("key.fill"));
    QCOMPARE(m_view->p8PathField()->placeholderText(), u"AuthKey_XXXX.p8"_s);
    QCOMPARE(m_view->keyIDField()->placeholderText(), u"z. B. ABCDE12345"_s);
    QCOMPARE(m_view->issuerIDField()->placeholderText(), u"xxxxxxxx-xxxx-…"_s);
    // The path starts as the store's default: the key folder.
    QCOMPARE(m_view->p8PathField()->text(), ASCCredentialsStore::defaultKeyFolder());

    // Only the two IDs need typing: the path already holds its default, so these make the
    // credentials complete.
    QTest::keyClicks(m_view->keyIDField(), onboardingKeyID);
    QTest::keyClicks(m_view->issuerIDField(), onboardingIssuerID);
    QCOMPARE(m_model->asc().keyID(), onboardingKeyID);
    QCOMPARE(m_model->asc().issuerID(), onboardingIssuerID);
    // All three filled, nothing saved: they work at once, but nothing claims that the
    // next start finds them.
    QVERIFY(m_model->asc().isConfigured());
    QVERIFY(!m_view->configuredMark()->isVisible());
    QVERIFY(m_secrets->calls().filter(u"write"_s).isEmpty());

    // Moving on and finishing does not save them either.
    goTo(Step::Done);
    QTest::mouseClick(m_view->nextButton(), Qt::LeftButton);
    QVERIFY(!m_model->showOnboarding());
    QVERIFY(m_secrets->calls().filter(u"write"_s).isEmpty());
}

void OnboardingTest::saveNeedsBothIDs_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<bool>("marked"); // once saved
    QTest::newRow("nothing") << QString() << QString() << QString() << false << false;
    QTest::newRow("path only") << QString() << QString() << u"/k/AuthKey_A.p8"_s << false << false;
    QTest::newRow("key ID and path") << onboardingKeyID << QString() << u"/k/AuthKey_A.p8"_s << false << false;
    QTest::newRow("issuer ID and path") << QString() << onboardingIssuerID << u"/k/AuthKey_A.p8"_s << false << false;
    // The path makes the difference between the two conditions. Both IDs are enough to save, but
    // the mark also needs a path, so this row saves and stays unmarked.
    QTest::newRow("both IDs, no path") << onboardingKeyID << onboardingIssuerID << QString() << true << false;
    QTest::newRow("all three") << onboardingKeyID << onboardingIssuerID << u"/k/AuthKey_A.p8"_s << true << true;
}

void OnboardingTest::saveNeedsBothIDs()
{
    QFETCH(QString, key);
    QFETCH(QString, issuer);
    QFETCH(QString, path);
    QFETCH(bool, canSave);
    QFETCH(bool, marked);
    goTo(Step::AppStoreConnect);
    // Set through the model, so the button has to follow changes that were not typed. The path is
    // set in every row, even to nothing, because its default would otherwise fill it.
    m_model->asc().setKeyID(key);
    m_model->asc().setIssuerID(issuer);
    m_model->asc().setP8Path(path);
    QCOMPARE(m_view->saveButton()->isEnabled(), canSave);
    QVERIFY(!m_view->configuredMark()->isVisible());
    // isHidden asks for the label's own state, while isVisible would also be false whenever its
    // page is out of view.
    QVERIFY(m_view->saveErrorLabel()->isHidden());
    if (!canSave)
        return;
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    // One write per account, also for the row whose path is empty.
    QTRY_COMPARE(m_secrets->calls().filter(u"write"_s).size(), 3);
    QTRY_COMPARE(m_view->configuredMark()->isVisible(), marked);
}

void OnboardingTest::saveWritesTheKeychain()
{
    goTo(Step::AppStoreConnect);
    QTest::keyClicks(m_view->keyIDField(), onboardingKeyID);
    QTest::keyClicks(m_view->issuerIDField(), onboardingIssuerID);
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    // The path is written last, so once it has arrived the two IDs must be there too and can be
    // compared without waiting.
    QTRY_COMPARE(m_secrets->rawValue(ASCCredentialsStore::p8PathAccount),
                 std::optional(ASCCredentialsStore::defaultKeyFolder().toUtf8()));
    QCOMPARE(m_secrets->rawValue(ASCCredentialsStore::keyIDAccount), std::optional(onboardingKeyID.toUtf8()));
    QCOMPARE(m_secrets->rawValue(ASCCredentialsStore::issuerIDAccount), std::optional(onboardingIssuerID.toUtf8()));
    QCOMPARE(m_secrets->calls().filter(u"write"_s),
             (QStringList{u"write asc.keyID"_s, u"write asc.issuerID"_s, u"write asc.p8Path"_s}));
    QVERIFY(m_view->configuredMark()->isVisible());
    QVERIFY(m_view->saveErrorLabel()->isHidden());
}

void OnboardingTest::failedSaveShowsItsMessageAndNoMark()
{
    goTo(Step::AppStoreConnect);
    // Refuses the second of the three writes. The key ID is therefore written, the issuer ID
    // fails, and the path after it is never tried.
    m_secrets->failWrites(ASCCredentialsStore::issuerIDAccount, 5);
    QTest::keyClicks(m_view->keyIDField(), onboardingKeyID);
    QTest::keyClicks(m_view->issuerIDField(), onboardingIssuerID);
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(m_view->saveErrorLabel()->isVisible());
    QCOMPARE(m_view->saveErrorLabel()->text(), m_model->asc().saveError());
    QCOMPARE(m_view->saveErrorLabel()->text(), KeychainError(5).message());
    // Beside the button, in the same row.
    const int buttonMiddle = m_view->saveButton()->mapTo(m_view, m_view->saveButton()->rect().center()).y();
    const QRect error(m_view->saveErrorLabel()->mapTo(m_view, QPoint(0, 0)), m_view->saveErrorLabel()->size());
    QVERIFY(error.top() <= buttonMiddle && error.bottom() >= buttonMiddle);
    QVERIFY(error.left() > m_view->saveButton()->mapTo(m_view, QPoint(m_view->saveButton()->width(), 0)).x());
    // The three fields are all set, but the Keychain has refused them.
    QVERIFY(m_model->asc().isConfigured());
    QVERIFY(!m_view->configuredMark()->isVisible());
    QCOMPARE(m_model->asc().issuerID(), onboardingIssuerID); // kept as typed
    // Nothing went anywhere else instead.
    QCOMPARE(m_secrets->rawValue(ASCCredentialsStore::issuerIDAccount), std::nullopt);
    QCOMPARE(m_secrets->rawValue(ASCCredentialsStore::p8PathAccount), std::nullopt);
    QVERIFY(filesBelow(m_home->path()).filter(u".appstoreconnect"_s).isEmpty());
    QTest::qWait(300); // the indicator's transition
    shoot(m_sheet.get(), u"onboarding-appstoreconnect-failed"_s);
    TSN_VERIFY_LAYOUT(m_sheet.get());
    // The summary follows the same rule: no tick for a key the next start will not find.
    goTo(Step::Done);
    QVERIFY(!m_view->connectionSummary()->flag());
    QCOMPARE(m_view->connectionSummary()->valueLabel()->text(), u"nicht in der Keychain gespeichert"_s);
    // The mark can only become visible while its page is shown, so the test returns before saving
    // again.
    goTo(Step::AppStoreConnect);

    // A save that works takes the message away and brings the mark back.
    m_secrets->failWrites(ASCCredentialsStore::issuerIDAccount, 0);
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(m_view->saveErrorLabel()->isHidden());
    QTRY_VERIFY(m_view->configuredMark()->isVisible());
    // The summary is already up to date although its page is not showing.
    QVERIFY(m_view->connectionSummary()->flag());
    QCOMPARE(m_view->connectionSummary()->valueLabel()->text(), u"API-Key hinterlegt"_s);
    // Changed after the save: no longer what the Keychain holds.
    QTest::keyClicks(m_view->keyIDField(), u"X"_s);
    QVERIFY(!m_view->configuredMark()->isVisible());
}

void OnboardingTest::keysLinkOpensTheKeysPage()
{
    goTo(Step::AppStoreConnect);
    QLabel *link = m_view->keysLink();
    QVERIFY(link);
    QVERIFY(link->text().contains(u"Wo finde ich das?"_s));
    // The label reacts only where the link's text is, so the click is aimed at its middle.
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl(u"https://appstoreconnect.apple.com/access/integrations/api"_s)});
}

void OnboardingTest::preloadSwitchIsWrittenAtOnce()
{
    goTo(Step::AppStoreConnect);
    Switch *toggle = m_view->preloadSwitch();
    QVERIFY(toggle->isChecked()); // default on
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!m_model->settings().preloadStatusOnLaunch());
    QCOMPARE(m_defaults->value(SettingsStore::preloadStatusKey), QJsonValue(false));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(m_defaults->value(SettingsStore::preloadStatusKey), QJsonValue(true));
    // The other direction: a change made in the settings must move the switch.
    m_model->settings().setPreloadStatusOnLaunch(false);
    QVERIFY(!toggle->isChecked());
}

void OnboardingTest::cliPageChecksItsOwnInstaller()
{
    CLIInstallView *card = m_view->cliCard();
    QVERIFY(card->isAncestorOf(card) || m_view->page(Step::Cli)->isAncestorOf(card));
    QCOMPARE(card->installer().state(), CLIInstaller::State::checking()); // not in view yet
    goTo(Step::Cli);
    QTRY_COMPARE(card->installer().state(), CLIInstaller::State::notInstalled());
    // Installs below the temporary HOME, so the real home folder is left alone.
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(card->installer().state(), CLIInstaller::State::installed(true));
    QVERIFY(QFileInfo(m_home->path() + u"/.local/bin/tessarin"_s).isExecutable());

    // Back and forth: it checks again when it comes into view.
    QVERIFY(QFile::remove(m_home->path() + u"/.local/bin/tessarin"_s));
    m_view->move(+1);
    m_view->move(-1);
    QTRY_COMPARE(card->installer().state(), CLIInstaller::State::notInstalled());
}

void OnboardingTest::summaryRows_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("connection");
    QTest::newRow("empty") << QString() << false << false << u"noch nicht eingerichtet"_s;
    QTest::newRow("filled") << u"/Users/dev/workspace"_s << true << true << u"API-Key hinterlegt"_s;
    // Differs from the row before only in the missing save, which is enough to lose the tick and
    // change the text.
    QTest::newRow("filled, not saved") << u"/Users/dev/workspace"_s << true << false
                                       << u"nicht in der Keychain gespeichert"_s;
    QTest::newRow("folder only") << u"/Users/dev/workspace"_s << false << false << u"noch nicht eingerichtet"_s;
}

void OnboardingTest::summaryRows()
{
    QFETCH(QString, root);
    QFETCH(bool, configured);
    QFETCH(bool, saved);
    QFETCH(QString, connection);
    // The last page is opened before anything is set, so the rows have to follow the changes while
    // they are on screen.
    goTo(Step::Done);
    m_model->settings().setProjectsRoot(root);
    if (configured) {
        m_model->asc().setKeyID(onboardingKeyID);
        m_model->asc().setIssuerID(onboardingIssuerID);
        m_model->asc().setP8Path(u"/keys/AuthKey_ABC123.p8"_s);
    }
    if (saved) {
        // Saving runs asynchronously, and the result is read only after the future has finished.
        const QFuture<std::optional<KeychainError>> done = m_model->asc().save();
        QTRY_VERIFY(done.isFinished());
    }
    const SummaryRow *folder = m_view->projectsSummary();
    QCOMPARE(folder->titleLabel()->text(), u"Projekte-Ordner"_s);
    QCOMPARE(folder->flag(), !root.isEmpty());
    QCOMPARE(folder->icon()->symbol(), root.isEmpty() ? Symbol("circle.dashed") : Symbol("checkmark.circle.fill"));
    QCOMPARE(folder->valueLabel()->text(), root);
    QVERIFY(folder->valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    const SummaryRow *row = m_view->connectionSummary();
    QCOMPARE(row->titleLabel()->text(), u"App Store Connect"_s);
    QCOMPARE(row->flag(), saved);
    QCOMPARE(row->icon()->symbol(), saved ? Symbol("checkmark.circle.fill") : Symbol("circle.dashed"));
    QCOMPARE(row->valueLabel()->text(), connection);
    QTest::qWait(300);
    // The row's name becomes part of the picture's name with hyphens for spaces: "filled, not
    // saved" gives "onboarding-done-filled,-not-saved".
    shoot(m_sheet.get(), u"onboarding-done-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    TSN_VERIFY_LAYOUT(m_sheet.get());
}

void OnboardingTest::galleryPages()
{
    // Filled in but not saved, so the pictures show the key page with values and the last page
    // without a tick for the connection.
    m_model->asc().setKeyID(onboardingKeyID);
    m_model->asc().setIssuerID(onboardingIssuerID);
    for (const Step step : OnboardingView::steps) {
        goTo(step);
        QTest::qWait(300); // the indicator's and the card's transitions
        const QImage image = shoot(m_sheet.get(), u"onboarding-"_s + stepName(step));
        TSN_VERIFY_LAYOUT(m_sheet.get());
        QCOMPARE(image.size(), QSize(760, 600));
        // The page is centred and at most 620 wide, 28 from the edges of the page area.
        const QWidget *page = m_view->page(step);
        QVERIFY(page->width() <= OnboardingView::maximumPageWidth);
        const int left = page->mapTo(m_view, QPoint(0, 0)).x();
        // In a view 760 wide the middle is at 380. A page of the full 620 should start at 70,
        // since 70 + 310 = 380, and up to 8 either way is accepted.
        QVERIFY2(std::abs(left + page->width() / 2 - m_view->width() / 2) <= 8, qPrintable(QString::number(left)));
        QVERIFY(left >= 28);
        // Every page fits the sheet without scrolling.
        QVERIFY2(!m_view->pageArea()->verticalScrollBar()->isVisible(), qPrintable(stepName(step)));
    }
}

// Creates the application object that widgets need and runs the private slots as tests. The moc
// include after it is required because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(OnboardingTest)
#include "tst_onboarding.moc"
