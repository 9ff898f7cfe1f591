// The settings page offscreen: every control writes its key at once and showing the page
// writes nothing, the stepper's range, usage statistics only on the switch, the
// onboarding shown again, the "Info" card, and the grid's columns and width.
#include "app/kit/SettingsCardHeader.h"
#include "app/kit/SettingsSectionCard.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/SettingsValueRow.h"
#include "app/kit/Switch.h"
#include "app/model/AppModel.h"
#include "app/model/TelemetryService.h"
#include "app/platform/MemorySecretStore.h"
#include "app/platform/OnDeviceTranslation.h"
#include "app/screens/CLIInstallView.h"
#include "app/screens/SettingsGridLayout.h"
#include "app/screens/SettingsStepper.h"
#include "app/screens/SettingsView.h"
#include "app/screens/TranslationSettingsView.h"
#include "core/UserDefaults.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace tsn;
using namespace tsn::test;

namespace {

// Runs the settings page against in-memory stores and a local fake tracker, so that nothing of the
// machine's own settings or network is involved. init() builds the stores, the model and the
// telemetry service anew for a test run, and open() puts a page on top of them and shows it. The
// tests then click the page's real child widgets and compare what arrives in m_defaults, or change
// the model and look at the widgets. Anything the page should find on opening has to be stored
// before open() is called. cleanup() takes the objects down from the page to the stores.
const SettingsView::ProgramInfo sampleInfo{QStringLiteral("Tessarin Studio"), QStringLiteral("0.2.0"),
                                           QStringLiteral("2"), QStringLiteral("de.tessarin.studio"),
                                           QStringLiteral("© 2026 Tessarin")};

// The keys the page edits; opening it must leave every one of them unwritten.
const QStringList pageKeys{SettingsStore::versionPreferenceKey, SettingsStore::confirmBeforeUploadKey,
                           SettingsStore::preloadStatusKey,     SettingsStore::parallelWorkersKey,
                           SettingsStore::telemetryOptOutKey,   SettingsStore::masterLanguageKey,
                           SettingsStore::useAgentKey,          SettingsStore::agentKey,
                           SettingsStore::localURLKey,          SettingsStore::localModelKey};

} // namespace

// One object serves all the test functions, so state that must not leak from one to the next is
// rebuilt in init() or cleared there. Only m_tempFolder and m_translation live for the whole run.
class SettingsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void showingThePageWritesNothing();
    void controlsWriteTheirKeys();
    void stepperStaysWithinOneToSix();
    void valueStoredOutsideTheRangeStaysUntilStepped();
    void onlyTheSwitchCallsTheTelemetryService();
    void onboardingShownAgain();
    void infoCard_data();
    void infoCard();
    void columns_data();
    void columns();
    void fitsTheWindow_data();
    void fitsTheWindow();
    void screenshots();
    void translationSwitchPromisesOnlyAFallBackThatExists();

private:
    // The page at `width` × `height`, on screen.
    SettingsView *open(int width = 1280, int height = 800, SettingsView::ProgramInfo info = sampleInfo);
    QStringList opened; // windows the page asked to open

    // TMPDIR as it was before the first test home; cleanup() puts it back after a test.
    QByteArray m_tempFolder;
    // The temporary home folder; resetting the pointer deletes the folder with its contents.
    std::unique_ptr<QTemporaryDir> m_home;
    // Handed to both the model and the telemetry service, so it is made before them and reset
    // after them. The tests also read it directly, to see what was really stored.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<AppModel> m_model;
    // Answers in place of the real tracker and keeps the requests, so a test can count them.
    std::unique_ptr<FakeHttpServer> m_tracker;
    std::unique_ptr<TelemetryService> m_telemetry;
    // This system's: none on Linux.
    std::unique_ptr<OnDeviceTranslation> m_translation = OnDeviceTranslation::system();
    // Owns the page that open() returns. It is declared after the objects the page points to, so
    // it would also be destroyed before them without cleanup().
    std::unique_ptr<SettingsView> m_view;
};

// Qt Test calls this once, ahead of the first init(), so the value kept here comes from before a
// test home was set up.
void SettingsViewTest::initTestCase()
{
    m_tempFolder = qgetenv("TMPDIR");
    // Language names in German, as the application shows them.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// Qt Test calls this before a test function, and again for each data row. If a check fails here,
// that test function is not run.
void SettingsViewTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QVERIFY(useFreshHome(m_home->path()));
    m_defaults = UserDefaults::inMemory();
    // Stored before the model is built, so that the model starts with the onboarding done.
    // onboardingShownAgain() needs showOnboarding() to be false at first.
    m_defaults->setBoolean(SettingsStore::onboardingCompletedKey, true);
    m_secrets = std::make_unique<MemorySecretStore>();
    m_model = std::make_unique<AppModel>(*m_defaults, *m_secrets, AppModel::Mode::Normal);
    // Any request gets status 204 with an empty body, so the service never sees an error from the
    // tracker.
    m_tracker = std::make_unique<FakeHttpServer>([](const FakeHttpRequest &) { return FakeHttpResponse{204, {}}; });
    // The address is known only once the tracker exists, so the service comes second.
    m_telemetry = std::make_unique<TelemetryService>(*m_defaults, m_tracker->baseUrl());
    opened.clear();
}

// The order is the reverse of init(). The page goes first because open() gave it plain pointers to
// the model and the service; the service goes before the tracker it talks to, and the two stores
// go after the objects built on them.
void SettingsViewTest::cleanup()
{
    m_view.reset();
    m_telemetry.reset();
    m_tracker.reset();
    m_model.reset();
    m_secrets.reset();
    m_defaults.reset();
    m_home.reset();
    // The next home folder goes where the first one went, not into the one just removed.
    qputenv("TMPDIR", m_tempFolder);
}

// Builds a page from the current members and shows it. The returned pointer belongs to m_view and
// is good until the next open() or cleanup(). A test that replaces m_model has to do so before
// this call, because the page gets the pointer as it is now.
SettingsView *SettingsViewTest::open(int width, int height, SettingsView::ProgramInfo info)
{
    AppContext context;
    context.model = m_model.get();
    context.telemetry = m_telemetry.get();
    context.translation = m_translation.get();
    // Requests for a window are only noted down by their id, so no second window opens during a
    // test.
    context.openWindow = [this](const QString &id) { opened.append(id); };
    SettingsView::Options options;
    options.info = std::move(info);
    // A path inside the temporary home that the test does not create, so the card's result does
    // not depend on what is installed on the machine.
    options.cliBundleCopy = m_home->filePath(QStringLiteral("no-bundle/tessarin"));
    m_view = std::make_unique<SettingsView>(context, std::move(options));
    m_view->resize(width, height);
    m_view->show();
    // QVERIFY leaves the function with a plain return, which does not fit one that returns a
    // pointer. A page that is not exposed therefore gives a warning and the test goes on.
    if (!QTest::qWaitForWindowExposed(m_view.get()))
        qWarning("the settings page was not exposed");
    return m_view.get();
}

// Reads the page with nothing but the onboarding key stored. What the controls show are therefore
// defaults, and these must not be written back merely because a control was filled with them.
void SettingsViewTest::showingThePageWritesNothing()
{
    SettingsView *view = open();
    QCOMPARE(view->cards().size(), 7);
    QStringList titles;
    for (const SettingsSectionCard *card : view->cards())
        titles.append(card->header()->titleLabel()->text());
    // Compared as a list, so the order of the cards counts as well as their titles. columns()
    // relies on that order when it picks cards by index.
    QCOMPARE(titles, (QStringList{QStringLiteral("Allgemein"), QStringLiteral("App Store Connect"),
                                  QStringLiteral("tessarin CLI"), QStringLiteral("Screenshots"),
                                  QStringLiteral("Marketing-Bilder"), QStringLiteral("Datenschutz"),
                                  QStringLiteral("Info")}));
    // The defaults as the controls show them.
    QCOMPARE(view->projectsRootRow()->value(), m_model->settings().projectsRoot());
    QCOMPARE(view->versionPicker()->currentText(), QStringLiteral("In Vorbereitung, sonst Live"));
    QVERIFY(view->confirmUploadRow()->isOn());
    QVERIFY(view->preloadRow()->isOn());
    QVERIFY(view->telemetryRow()->isOn());
    QCOMPARE(view->workersStepper()->valueLabel()->text(), QStringLiteral("3"));
    // Gives writes that were queued or put on a short timer the time to happen before the keys are
    // looked at.
    QTest::qWait(50);
    // contains() is asked rather than value(), since a default that had been written would read
    // the same as one that was not.
    for (const QString &key : pageKeys)
        QVERIFY2(!m_defaults->contains(key), qPrintable(key));
}

// Comparing with a QJsonValue checks the type too: the key must hold a boolean false, not 0 or a
// text.
void SettingsViewTest::controlsWriteTheirKeys()
{
    SettingsView *view = open();
    QTest::mouseClick(view->confirmUploadRow()->toggle(), Qt::LeftButton);
    QCOMPARE(m_defaults->value(SettingsStore::confirmBeforeUploadKey), QJsonValue(false));
    QTest::mouseClick(view->preloadRow()->toggle(), Qt::LeftButton);
    QCOMPARE(m_defaults->value(SettingsStore::preloadStatusKey), QJsonValue(false));
    QTest::mouseClick(view->telemetryRow()->toggle(), Qt::LeftButton);
    // The key holds the opt-out while the row shows the opt-in, so switching the row off stores
    // true.
    QCOMPARE(m_defaults->value(SettingsStore::telemetryOptOutKey), QJsonValue(true));

    QComboBox *version = view->versionPicker();
    version->setCurrentIndex(1);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the test sends it itself.
    Q_EMIT version->activated(1);
    QCOMPARE(m_defaults->value(SettingsStore::versionPreferenceKey), QJsonValue(QStringLiteral("live")));
    // The stored text has to read back as the matching enum value, so both directions of the
    // conversion are covered.
    QCOMPARE(m_model->settings().ascVersionPreference(), VersionSource::Live);

    // A change from elsewhere shows at once.
    m_model->settings().setConfirmBeforeUpload(true);
    // Checked without waiting: the row must follow the model's change within the same call.
    QVERIFY(view->confirmUploadRow()->isOn());
    m_model->settings().setAscVersionPreference(VersionSource::EditableThenLive);
    QCOMPARE(version->currentIndex(), 0);
    m_model->settings().setProjectsRoot(QStringLiteral("/tmp/anderswo"));
    QCOMPARE(view->projectsRootRow()->value(), QStringLiteral("/tmp/anderswo"));
}

// Starts at the default of 3, so three clicks up reach the top: 4, 5, 6. Five clicks down from
// there reach the bottom: 5, 4, 3, 2, 1.
void SettingsViewTest::stepperStaysWithinOneToSix()
{
    SettingsStepper *stepper = open()->workersStepper();
    QToolButton *up = stepper->incrementButton();
    QToolButton *down = stepper->decrementButton();
    for (int expected : {4, 5, 6}) {
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(m_defaults->value(SettingsStore::parallelWorkersKey).toInt(), expected);
        QCOMPARE(stepper->valueLabel()->text(), QString::number(expected));
    }
    QVERIFY(!up->isEnabled());
    // A click on the disabled button must not get through, so the stored value is still 6 and not
    // 7.
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(m_defaults->value(SettingsStore::parallelWorkersKey).toInt(), 6);
    for (int expected : {5, 4, 3, 2, 1}) {
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(m_defaults->value(SettingsStore::parallelWorkersKey).toInt(), expected);
    }
    QVERIFY(!down->isEnabled());
    // Leaving the top end has to enable the other button again.
    QVERIFY(up->isEnabled());
}

// An old or hand-edited value is shown as it is and corrected only when the user steps it.
void SettingsViewTest::valueStoredOutsideTheRangeStaysUntilStepped()
{
    m_defaults->setInteger(SettingsStore::parallelWorkersKey, 9);
    // The model from init() was built before the 9 was stored, so a new one is made that finds the
    // value from the start. No page is open yet that could still point to the old model.
    m_model = std::make_unique<AppModel>(*m_defaults, *m_secrets, AppModel::Mode::Normal);
    SettingsStepper *stepper = open()->workersStepper();
    QCOMPARE(stepper->valueLabel()->text(), QStringLiteral("9"));
    QCOMPARE(m_defaults->value(SettingsStore::parallelWorkersKey).toInt(), 9);
    QVERIFY(!stepper->incrementButton()->isEnabled());
    QTest::mouseClick(stepper->decrementButton(), Qt::LeftButton);
    // 9 less one is 8, which is still above the range, so the step lands on the upper end, 6.
    QCOMPARE(m_defaults->value(SettingsStore::parallelWorkersKey).toInt(), 6);
}

// Separates three ways the setting can change: the switch turned off, a change through the model,
// and the switch turned on. Only the last may produce a request.
void SettingsViewTest::onlyTheSwitchCallsTheTelemetryService()
{
    SettingsView *view = open();
    // That no request comes cannot be waited for as an event, so the test allows a fixed time in
    // which a wrong one would arrive.
    QTest::qWait(300);
    QVERIFY(m_tracker->requests().isEmpty());

    // Off: the opt-out is stored before the service is asked, so nothing goes out.
    m_defaults->setString(TelemetryService::visitorIDKey, QStringLiteral("abc"));
    QTest::mouseClick(view->telemetryRow()->toggle(), Qt::LeftButton);
    QCOMPARE(m_defaults->value(SettingsStore::telemetryOptOutKey), QJsonValue(true));
    // The visitor ID was stored just before the click, so its absence shows that switching off
    // also clears it.
    QVERIFY(!m_defaults->contains(TelemetryService::visitorIDKey));
    QTest::qWait(300);
    QVERIFY(m_tracker->requests().isEmpty());

    // A change made elsewhere moves the switch but asks the service nothing.
    m_model->settings().setTelemetryEnabled(true);
    QVERIFY(view->telemetryRow()->isOn());
    // Leaves the setting off, so that the next click on the switch is an opt-in.
    m_model->settings().setTelemetryEnabled(false);
    QTest::qWait(300);
    QVERIFY(m_tracker->requests().isEmpty());

    // On: the opt-in is the one event.
    QTest::mouseClick(view->telemetryRow()->toggle(), Qt::LeftButton);
    // Opting in stores an explicit false; the key is not removed.
    QCOMPARE(m_defaults->value(SettingsStore::telemetryOptOutKey), QJsonValue(false));
    // The request travels through the event loop, so the count is polled instead of being read
    // once.
    QTRY_COMPARE(m_tracker->requests().size(), 1);
    const FakeHttpRequest &request = m_tracker->requests().first();
    // The event name may stand in the body or in the request's target; either is accepted, and the
    // body is printed if it is in neither.
    QVERIFY2(request.body.contains("OptedIn") || request.target.contains("OptedIn"), request.body.constData());
}

void SettingsViewTest::onboardingShownAgain()
{
    SettingsView *view = open();
    QVERIFY(!m_model->showOnboarding());
    // Set up after the first check and before the click, so that it counts only changes caused by
    // the button.
    QSignalSpy shown(m_model.get(), &AppModel::showOnboardingChanged);
    QCOMPARE(view->onboardingButton()->text(), QStringLiteral("Onboarding erneut zeigen"));
    QTest::mouseClick(view->onboardingButton(), Qt::LeftButton);
    QVERIFY(m_model->showOnboarding());
    // While it is set already, the button changes nothing.
    QTest::mouseClick(view->onboardingButton(), Qt::LeftButton);
    QCOMPARE(shown.size(), 1);
}

void SettingsViewTest::infoCard_data()
{
    QTest::addColumn<QString>("bundleIdentifier");
    QTest::addColumn<QString>("shown");
    QTest::newRow("identifier") << QStringLiteral("de.tessarin.studio") << QStringLiteral("de.tessarin.studio");
    QTest::newRow("none: an em dash") << QString() << QStringLiteral("—");
}

void SettingsViewTest::infoCard()
{
    QFETCH(QString, bundleIdentifier);
    QFETCH(QString, shown);
    // A copy of the sample with one field replaced, so the other rows keep their expected texts in
    // both data rows.
    SettingsView::ProgramInfo info = sampleInfo;
    info.bundleIdentifier = bundleIdentifier;
    SettingsView *view = open(1280, 800, info);
    QCOMPARE(view->programRow()->value(), QStringLiteral("Tessarin Studio"));
    // The row joins version and build number: 0.2.0 and 2 become "0.2.0 (2)".
    QCOMPARE(view->versionRow()->value(), QStringLiteral("0.2.0 (2)"));
    QCOMPARE(view->bundleIDRow()->value(), shown);
    QCOMPARE(view->copyrightLabel()->text(), QStringLiteral("© 2026 Tessarin"));
    QCOMPARE(view->aboutButton()->text(), QStringLiteral("Über Tessarin Studio…"));
    QTest::mouseClick(view->aboutButton(), Qt::LeftButton);
    // One click leaves one id in the list, so a window asked for twice would fail too.
    QCOMPARE(opened, QStringList{QStringLiteral("about")});
}

// 735 and 736 lie on the two sides of the change to a second column. 1040 is the grid's full
// width, and 1600 shows that more room gives margins and not a third column.
void SettingsViewTest::columns_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("columns");
    QTest::newRow("735: one") << 735 << 1;
    QTest::newRow("736: two") << 736 << 2;
    QTest::newRow("1040: two") << 1040 << 2;
    QTest::newRow("1600: still two") << 1600 << 2;
}

void SettingsViewTest::columns()
{
    QFETCH(int, available);
    QFETCH(int, columns);
    SettingsView *view = open(available, 700);
    // The width the grid gets is the viewport's: take the scroll bar off.
    const int bar = view->scrollArea()->verticalScrollBar()->isVisible() ? view->scrollArea()->verticalScrollBar()->width() : 0;
    // With a scroll bar 14 wide, for example, a viewport of 736 needs a page of 750. Without the
    // correction the row for 736 would be measured below the limit.
    view->resize(available + bar, 700);
    QTRY_COMPARE(view->scrollArea()->viewport()->width(), available);
    QCOMPARE(view->columnCount(), columns);

    const QList<SettingsSectionCard *> &cards = view->cards();
    // Equal tops mean that the two cards share a row. Comparing this with the column count checks
    // both cases: side by side for two, and not so for one.
    QTRY_COMPARE(cards.at(1)->y() == cards.at(0)->y(), columns == 2);
    int left = INT_MAX;
    int right = 0;
    for (const SettingsSectionCard *card : cards) {
        left = std::min(left, card->geometry().left());
        // QRect::right() is left plus width minus one, so one is added to get the outer edge.
        right = std::max(right, card->geometry().right() + 1);
        QVERIFY(card->width() >= (columns == 2 ? SettingsGridLayout::minimumColumnWidth : 0));
    }
    // 20 points inside a grid of at most 1040, centred.
    const int grid = std::min(available, SettingsGridLayout::maximumWidth);
    QCOMPARE(right - left, grid - 2 * SettingsGridLayout::margin);
    // At 1600 the grid is 1040 wide, the cards span 1040 - 40 = 1000 and start at 280 + 20 = 300.
    // At 736 the grid fills the room, so they span 696 and start at 20.
    QCOMPARE(left, (available - grid) / 2 + SettingsGridLayout::margin);
    // Cards of one row start at one height; the next row starts 16 below the higher.
    if (columns == 2) {
        // The higher card decides where the next row begins; bottom() needs the same added one as
        // right().
        const int rowBottom = std::max(cards.at(0)->geometry().bottom(), cards.at(1)->geometry().bottom()) + 1;
        QCOMPARE(cards.at(2)->y(), rowBottom + SettingsGridLayout::rowSpacing);
        QCOMPARE(cards.at(3)->y(), cards.at(2)->y());
    } else {
        QCOMPARE(cards.at(1)->y(), cards.at(0)->geometry().bottom() + 1 + SettingsGridLayout::rowSpacing);
    }
}

// The two areas fall on different sides of the column limit, so the check for cut texts covers
// both layouts.
void SettingsViewTest::fitsTheWindow_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("columns");
    QTest::newRow("window as it opens") << screenAreaAtOpening << 2;
    QTest::newRow("window at its least size") << screenAreaAtLeast << 1;
}

// Every card whole in the room the main window gives the page, the translation card with
// its local server block and status line open: no title or note cut, and the master
// language picker shows the whole label of the language.
void SettingsViewTest::fitsTheWindow()
{
    // The settings are made before the page opens, so the server block is there from the first
    // layout.
    QFETCH(QSize, area);
    QFETCH(int, columns);
    m_model->settings().setTranslationUseAgent(true);
    m_model->settings().setTranslationAgent(QStringLiteral("local"));
    m_model->settings().setTranslationLocalURL(QStringLiteral("http://127.0.0.1:9/v1"));
    SettingsView *view = open(area.width(), area.height());
    QCOMPARE(view->columnCount(), columns);
    // The result is empty until the check of the server has ended, so comparing with a filled
    // false waits for the answer and also demands that the server was not reached.
    QTRY_COMPARE(view->translation()->agentAvailable(), std::optional(false));
    // The text is the card's interim state; measuring before it is replaced would check the wrong
    // label.
    QTRY_VERIFY(view->cliCard()->stateLabel()->text() != QStringLiteral("Prüfe…"));
    QCOMPARE(view->translation()->masterLanguagePicker()->currentText(), QStringLiteral("Deutsch (Deutschland) (de-DE)"));
    TSN_VERIFY_LAYOUT(view);
    // The width in the name keeps the pictures of the two data rows apart.
    shoot(view, QStringLiteral("settings-page-%1").arg(area.width()));
}

// Takes one page through several sizes and a dark palette. The resizes happen on the live page, so
// the change of columns is tested as well as the first layout.
void SettingsViewTest::screenshots()
{
    m_model->settings().setTranslationUseAgent(true);
    m_model->settings().setTranslationAgent(QStringLiteral("local"));
    m_model->settings().setTranslationLocalURL(QStringLiteral("http://127.0.0.1:9/v1"));
    SettingsView *view = open(1280, 800);
    QCOMPARE(view->columnCount(), 2);
    QTRY_VERIFY(view->translation()->agentAvailable().has_value());
    // The command-line card has looked at ~/.local/bin and faded its state in.
    QTRY_VERIFY(view->cliCard()->stateLabel()->text() != QStringLiteral("Prüfe…"));
    QTest::qWait(400);
    shoot(view, QStringLiteral("settings-page-1280"));
    TSN_VERIFY_LAYOUT(view);
    // 720 is below the 736 needed for two columns.
    view->resize(720, 800);
    QTRY_COMPARE(view->columnCount(), 1);
    shoot(view, QStringLiteral("settings-page-720"));
    TSN_VERIFY_LAYOUT(view);
    // The whole page in one column, for a look at every card.
    view->resize(720, view->grid()->heightForWidth(720) + 2);
    // The page has been made as tall as the grid asks for at this width, so the bar must go; while
    // it shows, part of the page is still out of view.
    QTRY_VERIFY(!view->scrollArea()->verticalScrollBar()->isVisible());
    shoot(view, QStringLiteral("settings-page-720-full"));

    // On a dark window the cards take the white texts they were drawn for.
    view->setPalette(Backdrop::darkPalette());
    // The palette alone does not make a plain widget paint its background, so the fill is switched
    // on for the dark picture.
    view->setAutoFillBackground(true);
    QCOMPARE(Env<SettingsTheme>::of(view->cards().first()).textPrimary, QColor(Qt::white));
    shoot(view, QStringLiteral("settings-page-720-dark"));
}

void SettingsViewTest::translationSwitchPromisesOnlyAFallBackThatExists()
{
    // The first text expected below holds only where the system has no translation of its own, so
    // this is checked first.
    QVERIFY(!m_translation->isAvailable());
    const QLabel *subtitle = open()->translation()->useAgentRow()->subtitleLabel();
    QCOMPARE(subtitle->text(), QStringLiteral("Claude, Codex oder einen lokalen Modellserver verwenden. Eine "
                                              "Übersetzung auf dem Gerät gibt es auf diesem System nicht: ohne ein "
                                              "solches Modell werden Headlines nicht übersetzt."));
    // The text for a system that has translation comes from the static function, which takes the
    // answer as an argument and so can be tested anywhere.
    QCOMPARE(TranslationSettingsView::useAgentSubtitle(true),
             QStringLiteral("Claude, Codex oder einen lokalen Modellserver verwenden. Bei einem Fehler übernimmt "
                            "Apples Übersetzung."));
}

// Supplies main() with an application object and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
