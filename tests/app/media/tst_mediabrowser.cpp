// The media browser over a project in a temporary folder: which language it shows, how
// it reads and classifies the shown language, the upload selection following store
// variants, the marketing notices, the staging notification, overtaken scans, a failed
// selection save, and the tab itself, photographed at 1280×800.
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/model/AppModel.h"
#include "app/model/DemoEnvironment.h"
#include "app/platform/MemorySecretStore.h"
#include "app/platform/NotificationCenter.h"
#include "core/AppStoreLocales.h"
#include "core/LocaleDisplayName.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/UserDefaults.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/support/Gallery.h"
#include "tests/support/MarkupProbe.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace tsn;
using namespace tsn::test;

namespace {

// Drives MediaBrowserModel, and in other tests the whole MediaBrowserView, over a fastlane folder
// written for the test. A typical test writes its files, builds a model with browser(), lets
// settle() reload and wait, then compares the model's public state with the files on disk. Tests
// about late or stuck reads put in a classifier that blocks on a semaphore, so the test decides
// when a result arrives. Marketing notices come from the run object in AppModel, which model and
// view share. This helper cuts paths down to file names.
QStringList names(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result.append(QFileInfo(path).fileName());
    return result;
}

} // namespace

// QTest calls init() and cleanup() around each test, and around each row of a data-driven one, so
// nothing but the process-wide default locale carries over, and init() sets that again.
class MediaBrowserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void preferredLanguage_data();
    void preferredLanguage();
    void shownLanguageStaysOnlyWithImages();
    void storeVariantReplacesOriginalInSelection();
    void panoramaSlicesLeaveTheGroups();
    void notificationFiltering_data();
    void notificationFiltering();
    void bannerBelongsToItsFastlaneFolder();
    void marketingNoticesStandUnderTheirHeadings();
    void markedUpHeadlineShowsAsText();
    void noticesWrapAndGrow();
    void overtakenScanIsDropped();
    void stuckReadOfAnotherProjectHoldsNothing();
    void failedSaveShowsItsMessage();
    void fastlaneFoldersAreNoLanguages();
    void fifoNamedLikeAnImageHoldsNothing();

    void tabScreens();
    void headerWithoutLanguagesOrCredentials();
    void longLanguageCodeWrapsInThePlaceholder();
    void composerClosingClearsPanorama();
    void panoramaButtonImportsTheChosenImage();

private:
    QString fastlane() const { return m_dir->path() + QStringLiteral("/fastlane"); }
    // Ends in a slash, so callers append a file name directly. The same string is compared with
    // the model's urls, so its form matters.
    QString library(const QString &locale) const
    {
        return fastlane() + QStringLiteral("/screenshots/") + locale + QLatin1Char('/');
    }
    std::unique_ptr<MediaBrowserModel> browser(const XcodeProject &project);
    // Reloads and waits for every result.
    void settle(MediaBrowserModel &browser, bool reload = true);

    // The order of these members counts: AppModel is built on the defaults and the secrets, so it
    // stands last and is destroyed first.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppModel> m_model;
};

// The default locale is reset here because preferredLanguage() changes it for the whole process,
// and both the language choice and the expected German texts depend on it.
void MediaBrowserTest::init()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = UserDefaults::inMemory();
    m_model = std::make_unique<AppModel>(*m_defaults, m_secrets);
}

// Takes things down in reverse: AppModel before the defaults it was built on, and the folder last.
void MediaBrowserTest::cleanup()
{
    m_model.reset();
    m_defaults.reset();
    m_dir.reset();
}

// The model works on the run, the notifications and the defaults owned by the fixture. Tests
// therefore hold it in a local, which is gone before cleanup() destroys those.
std::unique_ptr<MediaBrowserModel> MediaBrowserTest::browser(const XcodeProject &project)
{
    return std::make_unique<MediaBrowserModel>(m_model->marketingRun(), m_model->notifications(), *m_defaults,
                                               project, std::nullopt);
}

// With reload false it waits just for work that a setter or scanSelectedLocale() has already
// started. The waiting macro keeps the event loop turning, without which results queued from other
// threads would not arrive.
void MediaBrowserTest::settle(MediaBrowserModel &browser, bool reload)
{
    if (reload)
        browser.reload();
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
}

// The rows spell out the order of preference: the system's language, then English, then the first
// code in sorted order. A German system with "ja" and "fr-FR" falls through the first two and
// takes fr-FR, although ja is listed first.
void MediaBrowserTest::preferredLanguage_data()
{
    QTest::addColumn<QStringList>("imageLocales");
    QTest::addColumn<QStringList>("textLocales");
    QTest::addColumn<QLocale>("system");
    QTest::addColumn<QString>("chosen");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    QTest::newRow("German system") << QStringList{"en-US", "de-DE"} << QStringList() << german << "de-DE";
    QTest::newRow("French system, English next") << QStringList{"de-DE", "en-US"} << QStringList() << french
                                                 << "en-US";
    QTest::newRow("neither, first sorted") << QStringList{"ja", "fr-FR"} << QStringList() << german << "fr-FR";
    QTest::newRow("store texts count as languages") << QStringList{"fr-FR"} << QStringList{"de-DE"} << german
                                                    << "de-DE";
    QTest::newRow("nothing at all") << QStringList() << QStringList() << german << "";
}

void MediaBrowserTest::preferredLanguage()
{
    QFETCH(QStringList, imageLocales);
    QFETCH(QStringList, textLocales);
    QFETCH(QLocale, system);
    QFETCH(QString, chosen);
    // Set before the model exists, so its first reload already chooses by this language.
    QLocale::setDefault(system);
    for (const QString &locale : imageLocales)
        QVERIFY(writeImage(library(locale) + "01.png", watch));
    for (const QString &locale : textLocales)
        QVERIFY(writeText(fastlane() + "/metadata/" + locale + "/name.txt", "Glint"));
    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    QCOMPARE(model->selectedLocale(), chosen);
    // The sum holds because no row of the table names a language both for images and for texts.
    QCOMPARE(model->matrixRows().size(), imageLocales.size() + textLocales.size());
    // Languages with texts alone get a row but bring no device column.
    QCOMPARE(model->matrixDevices().isEmpty(), imageLocales.isEmpty());
}

void MediaBrowserTest::shownLanguageStaysOnlyWithImages()
{
    QVERIFY(writeImage(library("en-US") + "01.png", watch));
    QVERIFY(writeImage(library("fr-FR") + "01.png", watch));
    QVERIFY(writeText(fastlane() + "/metadata/ja/name.txt", "Glint"));
    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    QCOMPARE(model->selectedLocale(), QStringLiteral("en-US"));

    // A language chosen by hand has to survive the reload that follows, although en-US would be
    // the preferred one.
    model->setSelectedLocale(QStringLiteral("fr-FR"));
    settle(*model);
    QCOMPARE(model->selectedLocale(), QStringLiteral("fr-FR"));
    QCOMPARE(model->groups().value(0).urls, QStringList{library("fr-FR") + "01.png"});

    model->setSelectedLocale(QStringLiteral("ja")); // texts only
    // No reload here: it would move the selection off ja before the empty groups could be seen.
    settle(*model, false);
    QVERIFY(model->groups().isEmpty());
    // Now the reload finds no images for ja and chooses afresh. The system is German, there is no
    // de-DE, so English comes next.
    settle(*model);
    QCOMPARE(model->selectedLocale(), QStringLiteral("en-US"));
}

// shot.png has a newer store variant: hidden from the groups, still classified, and the
// upload selection names the variant in its place. Another language changed on disk
// while the tab is open is kept.
void MediaBrowserTest::storeVariantReplacesOriginalInSelection()
{
    const QString de = library("de-DE");
    QVERIFY(writeImage(de + "shot.png", iphone) && age(de + "shot.png", 60));
    QVERIFY(writeImage(de + "shot-store.png", iphone));
    QVERIFY(writeImage(de + "other.png", watch));
    // en-US has no folder on disk. Its entry is there to show that saving de-DE leaves other
    // languages alone.
    const ScreenshotSelection selection{{"de-DE", {"shot.png", "other.png"}}, {"en-US", {"x.png"}}};
    QVERIFY(ScreenshotSelectionStore::save(selection, fastlane()));

    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    QCOMPARE(model->hiddenOriginals(), QSet<QString>{"shot.png"});
    QVERIFY(model->hasHideableOriginals());
    QCOMPARE(model->groups().size(), 2);
    QCOMPARE(names(model->groups().at(0).urls), QStringList{"shot-store.png"});
    QCOMPARE(model->groups().at(1).device, ScreenshotDevice::Watch);
    QCOMPARE(model->deviceByFile().value("shot.png"), ScreenshotDevice::IPhone);
    QCOMPARE(model->formatByFile().value("shot.png").dimensions, QStringLiteral("1290 × 2796"));
    const QStringList following{"shot-store.png", "other.png"};
    // The scan itself rewrote the file. The variant takes the original's place in the list, so the
    // upload order stays as it was.
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value("de-DE"), following);
    QCOMPARE(model->selection().value("de-DE"), following);

    // Shown originals change nothing in the selection.
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"shot.png"}}, {"en-US", {"y.png"}}}, fastlane()));
    model->setShowOriginals(true);
    settle(*model);
    QVERIFY(model->hiddenOriginals().isEmpty());
    QCOMPARE(names(model->groups().at(0).urls), (QStringList{"shot-store.png", "shot.png"}));
    // With originals shown the name stays as the file has it, and is not moved on to the variant.
    QCOMPARE(model->selection().value("de-DE"), QStringList{"shot.png"});
    // The switch is written to the defaults at once, under the model's own key.
    QCOMPARE(m_defaults->boolean(MediaBrowserModel::showOriginalsKey), true);

    // Hidden again, after the tool changed en-US: the save starts from the file.
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"shot.png"}}, {"en-US", {"z.png"}}}, fastlane()));
    model->setShowOriginals(false);
    // No reload is asked for: changing the switch has to start the scan that moves the selection
    // to the variant.
    settle(*model, false);
    // The model last loaded the file before z.png was written. A save built from its memory would
    // bring the older en-US entry back.
    const ScreenshotSelection expected{{"de-DE", {"shot-store.png"}}, {"en-US", {"z.png"}}};
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()), expected);
    QCOMPARE(model->selection(), expected);
    QVERIFY(model->statusMessage().isEmpty());
}

void MediaBrowserTest::panoramaSlicesLeaveTheGroups()
{
    const QString de = library("de-DE");
    // All three have the same size and so the same device; nothing but the manifest can tell the
    // slices from the ordinary shot.
    for (const char *name : {"01.png", "panorama-ab12cd34-1-store.png", "panorama-ab12cd34-2-store.png"})
        QVERIFY(writeImage(de + name, iphone.transposed()));
    PanoramaItem item{"ab12cd34", {"panorama-ab12cd34-1-store.png", "panorama-ab12cd34-2-store.png"},
                      "panorama-ab12cd34.png", std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, std::nullopt, MktGradient{{"#112233", "#445566"}}, std::nullopt};
    // The manifest maps a language to an array of items. Writing it with toJson() makes the
    // comparison below a round trip through the stored form.
    const QByteArray manifest = QJsonDocument(QJsonObject{{"de-DE", QJsonArray{toJson(item)}}}).toJson();
    QVERIFY(writeText(fastlane() + "/tessarinstudio/panoramas.json", manifest));

    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    QCOMPARE(model->panoramas(), QList<PanoramaItem>{item});
    QCOMPARE(model->groups().size(), 1);
    QCOMPARE(names(model->groups().at(0).urls), QStringList{"01.png"});
    // Slices leave the groups but stay classified, so all three files are still in the maps by
    // file name.
    QCOMPARE(model->deviceByFile().size(), 3);
    QVERIFY(model->formatByFile().value("panorama-ab12cd34-2-store.png").slot);
    // The whole language is in the matrix, slices included.
    QCOMPARE(model->matrixRows().value(0).counts.value(ScreenshotDevice::IPhone), 3);

    // A manifest that does not decode as a whole means no panoramas.
    QVERIFY(writeText(fastlane() + "/tessarinstudio/panoramas.json", R"({"de-DE": [{"id": "x"}]})"));
    // Scanning the shown language is enough to read the manifest again. The item now has an id and
    // nothing else, so no panorama is left and the slices return to the groups: three images
    // instead of one.
    model->scanSelectedLocale();
    settle(*model, false);
    QVERIFY(model->panoramas().isEmpty());
    QCOMPARE(model->groups().value(0).urls.size(), 3);
}

void MediaBrowserTest::notificationFiltering_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<bool>("recounts");
    const QString updated = screenshotsUpdatedNotification;
    QTest::newRow("this project") << updated << QVariantMap{{"projectID", "/work/Glint"}} << true;
    QTest::newRow("another project") << updated << QVariantMap{{"projectID", "/work/Other"}} << false;
    QTest::newRow("no user info") << updated << QVariantMap() << false;
    // QVariant::toString() turns a list of one string into that string, so this row would pass for
    // the project unless the type of the id is checked as well.
    QTest::newRow("id not a text") << updated << QVariantMap{{"projectID", QStringList{"/work/Glint"}}} << false;
    QTest::newRow("another notification") << "tessarinOther" << QVariantMap{{"projectID", "/work/Glint"}} << false;
}

void MediaBrowserTest::notificationFiltering()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, userInfo);
    QFETCH(bool, recounts);
    // The id differs from the folder on purpose: the notification is matched by id, not by path.
    auto model = browser(projectIn(m_dir->path(), "/work/Glint"));
    QSignalSpy recount(model.get(), &MediaBrowserModel::stagingRefreshRequested);
    QSignalSpy reads(model.get(), &MediaBrowserModel::busyChanged);
    m_model->notifications().post(name, userInfo);
    // Compared right after post(), with no turn of the event loop between, so the delivery has to
    // be direct.
    QCOMPARE(recount.size(), recounts ? 1 : 0);
    QCOMPARE(reads.size(), 0); // the library is not read again
}

void MediaBrowserTest::bannerBelongsToItsFastlaneFolder()
{
    auto model = browser(projectIn(m_dir->path()));
    MarketingRunModel &run = m_model->marketingRun();
    QSignalSpy changed(model.get(), &MediaBrowserModel::marketingHintChanged);
    // Warnings alone show nothing. The banner also needs the run's owner path to be this project's
    // fastlane folder, which the next lines set wrong first and then right.
    run.setWarnings({"Headline „Alles im Blick“ ist lang"});
    run.setWarningsOwnerPath(QStringLiteral("/elsewhere/fastlane"));
    QVERIFY(!model->isMarketingHintShown());
    run.setWarningsOwnerPath(fastlane());
    QVERIFY(model->isMarketingHintShown());
    run.setWarnings({});
    QVERIFY(!model->isMarketingHintShown());
    // The reminder is enough for the banner, even with no warning left.
    run.setTranslationReminder(true);
    QVERIFY(model->isMarketingHintShown());
    run.setWarnings({"lang"});
    // Dismissing empties the shared run itself and does not merely hide the banner in this model.
    model->dismissMarketingHints();
    QVERIFY(run.warnings().isEmpty());
    QVERIFY(!run.translationReminder());
    QVERIFY(!model->isMarketingHintShown());
    // Six setter calls on the run come before the dismissal. The lower bound leaves open how often
    // the dismissal signals.
    QVERIFY(changed.size() >= 6);
}

// Every warning of a run stood under the long-headline heading, a render error too. Each
// now stands under its own heading, and program output shows as plain text.
void MediaBrowserTest::marketingNoticesStandUnderTheirHeadings()
{
    QVERIFY(writeImage(library("de-DE") + "one.png", QSize(1290, 2796)));
    MarketingRunModel &run = m_model->marketingRun();
    const QString failure = QStringLiteral("<b>convert:</b> kaputt");
    // Stands in for the renderer and fails with text that looks like markup. It captures the
    // message by reference, so the run has to end inside this test, which the wait for idle below
    // sees to.
    run.setRenderJobFunction([&failure](const MarketingRenderJob &, const QString &) { return std::optional(failure); });
    // Eight times 55 characters give a headline of 440, so the single job yields two warnings: the
    // failed render and the long headline.
    const QString wall = QStringLiteral("Plane Reisen mit Freunden und teile jedes Foto sofort. ").repeated(8);
    run.startRun({fastlane(),
                  {{library("de-DE") + "one.png", library("de-DE") + "one-store.png", wall, MarketingConfig{},
                    QStringLiteral("de-DE"), QStringLiteral("one")}},
                  std::nullopt,
                  false});
    QTRY_COMPARE(run.phase(), MarketingRunModel::Phase::idle());
    QCOMPARE(run.warnings().size(), 2);

    // Built after the run has ended: the banner must come from the state the run already holds,
    // not from a change signal.
    MediaBrowserView view(*m_model, nullptr, nullptr, projectIn(m_dir->path()), std::nullopt);
    view.resize(1280, 800);
    view.show();
    QTRY_VERIFY(!view.browser().isBusy());
    auto *banner = view.findChild<QWidget *>(QStringLiteral("marketingHints"));
    QVERIFY(banner);
    QList<QLabel *> labels = banner->findChildren<QLabel *>();
    // Hidden and empty labels are dropped, so that the list compared below is what a user would
    // read.
    labels.removeIf([](const QLabel *label) { return !label->isVisible() || label->text().isEmpty(); });
    // findChildren() follows the object tree, not the screen. Sorting by height in the banner
    // gives the reading order, which ties each notice to the heading above it.
    std::sort(labels.begin(), labels.end(), [banner](const QLabel *a, const QLabel *b) {
        return a->mapTo(banner, QPoint()).y() < b->mapTo(banner, QPoint()).y();
    });
    QStringList texts;
    for (const QLabel *label : std::as_const(labels)) {
        texts.append(label->text());
        // Under Qt's automatic format the "<b>" in the failure could be taken as rich text and
        // vanish from the message.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(texts, (QStringList{"Hinweise zum letzten Lauf:", "• Render-Fehler: " + failure,
                                 "Diese Headlines sind lang (Schrift wird spürbar klein skaliert), evtl. kürzen:",
                                 "• " + run.warnings().at(1)}));
    QVERIFY(run.warnings().at(1).endsWith(QStringLiteral("Zeilen, Schrift wird klein")));
}

void MediaBrowserTest::markedUpHeadlineShowsAsText()
{
    // The headlines of a marketing run come from the project's marketing file.
    MediaBrowserView view(*m_model, nullptr, nullptr, projectIn(m_dir->path()), std::nullopt);
    MarketingRunModel &run = m_model->marketingRun();
    run.setWarningsOwnerPath(fastlane());
    run.setWarnings({QStringLiteral("Headline „") + markedUpName + QStringLiteral("“ ist lang")});
    QVERIFY(view.browser().isMarketingHintShown());
    const QList<QLabel *> labels = view.findChildren<QLabel *>();
    // First makes sure that some label carries the name at all; otherwise the empty list expected
    // next would prove nothing.
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                        [](const QLabel *label) { return label->text().contains(markedUpName); }));
    QCOMPARE(markupShownAsRichText(&view, markedUpName), QStringList());
}

// Regression: the notice after a translated run stood on one line in a box with two scroll
// bars. Every notice of the tab wraps, and its box grows with it.
void MediaBrowserTest::noticesWrapAndGrow()
{
    QVERIFY(writeImage(library("de-DE") + "one.png", iphone));
    MarketingRunModel &run = m_model->marketingRun();
    run.setWarningsOwnerPath(fastlane());
    QStringList warnings;
    // As a translated run words it for the languages whose headlines it kept.
    for (const char *languages : {"Französisch, Italienisch, Spanisch", "Niederländisch, Portugiesisch (Brasilien)",
                                  "Japanisch, Koreanisch, Schwedisch, Dänisch, Finnisch"})
        warnings.append(QString::fromUtf8(languages)
                        + QStringLiteral(": vorhandene Headlines behalten, nicht neu übersetzt („Vorhandene Headlines "
                                         "dabei überschreiben“ ist aus). Wurde die Master-Headline geändert, dort "
                                         "bitte prüfen."));
    warnings.append("Headline „Alle Tankstellen auf einen Blick, jederzeit und überall im Land“ (de-DE) ist lang");
    run.setWarnings(warnings);
    run.setTranslationReminder(true);

    MediaBrowserView view(*m_model, nullptr, nullptr, projectIn(m_dir->path()), std::nullopt);
    view.resize(screenAreaAtOpening);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isBusy() && !view.browser().groups().isEmpty(), 20000);
    QWidget *banner = view.findChild<QWidget *>(QStringLiteral("marketingHints"));
    QVERIFY(banner);
    // The box has to grow with its text, so it must hold no scroll area, where overflow could hide
    // again.
    QVERIFY(banner->findChildren<QAbstractScrollArea *>().isEmpty());
    int notices = 0;
    for (QLabel *label : banner->findChildren<QLabel *>()) {
        // The bullet tells the notices from the headings and the reminder.
        if (label->text().startsWith(QStringLiteral("• "))) {
            ++notices;
            QVERIFY2(label->wordWrap(), qPrintable(label->text()));
        }
    }
    // Four are expected: three about kept headlines and one about a long headline. The count also
    // catches a loop that met no notice and so checked nothing.
    QCOMPARE(notices, warnings.size());
    const QStringList problems = layoutProblemsInWindowAreas(&view, "media-browser-long-notices");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // At the least size the first notice takes more than one line, and all of it shows.
    QLabel *first = nullptr;
    for (QLabel *label : banner->findChildren<QLabel *>()) {
        if (label->text() == "• " + warnings.first())
            first = label;
    }
    QVERIFY(first);
    // Two font heights show that the text really wrapped; heightForWidth() shows that at this
    // width no line is cut off.
    QVERIFY(first->height() >= 2 * first->fontMetrics().height());
    QVERIFY(first->height() >= first->heightForWidth(first->width()));
}

// A scan of de-DE held back until en-US was scanned and shown: its result must not
// replace en-US's.
void MediaBrowserTest::overtakenScanIsDropped()
{
    // Both images have the watch size. The device is expected to follow the file name instead, so
    // iphone.png counts as an iPhone below and the two languages can be told apart.
    QVERIFY(writeImage(library("de-DE") + "iphone.png", watch));
    QVERIFY(writeImage(library("en-US") + "watch.png", watch));
    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    QCOMPARE(model->selectedLocale(), QStringLiteral("de-DE"));

    // Shared with the classifier by value, so a read that outlasts the test still has a valid
    // semaphore to wait on.
    auto gate = std::make_shared<QSemaphore>();
    model->setClassifier([gate](const QString &path) {
        // Blocks de-DE alone, so en-US can finish while the older scan is still held.
        if (path.contains(QLatin1String("/de-DE/")))
            gate->acquire();
        return LibraryScan::classifyImage(path);
    });
    model->scanSelectedLocale(); // held
    model->setSelectedLocale(QStringLiteral("en-US"));
    // Once this holds, en-US is shown while the first de-DE read is still waiting: the overtaking
    // has happened.
    QTRY_COMPARE(model->deviceByFile().keys(), QStringList{"watch.png"});
    model->setSelectedLocale(QStringLiteral("de-DE")); // a newer de-DE scan, held too
    model->reload();                                   // and a reload on top
    // Three permits for three de-DE scans of one image each: the first, the one from choosing the
    // language again, and the one from the reload.
    gate->release(3);
    settle(*model, false);
    QCOMPARE(model->selectedLocale(), QStringLiteral("de-DE"));
    QCOMPARE(model->deviceByFile().keys(), QStringList{"iphone.png"});
    QCOMPARE(model->groups().value(0).device, ScreenshotDevice::IPhone);

    // Results of the old project do not land in the new one.
    model->setClassifier([gate](const QString &path) {
        gate->acquire();
        return LibraryScan::classifyImage(path);
    });
    model->scanSelectedLocale();
    QTemporaryDir other;
    model->setProject(projectIn(other.path()));
    // More permits than reads. A surplus does no harm, while one too few would leave a read
    // hanging.
    gate->release(10);
    settle(*model, false);
    QVERIFY(model->groups().isEmpty());
    QVERIFY(model->counts().isEmpty());
    // The new folder is empty, so no language can be chosen; a late result would show up as a
    // group or a count.
    QCOMPARE(model->selectedLocale(), QString());
}

// fastlane's own folders beside the languages are in no list of languages: not in the
// picker, not in the matrix, not in the counts.
void MediaBrowserTest::fastlaneFoldersAreNoLanguages()
{
    QVERIFY(writeImage(library("de-DE") + "01.png", watch));
    QVERIFY(writeImage(library("default") + "01.png", watch));
    QVERIFY(writeImage(library("android") + "01.png", watch));
    for (const char *folder : {"en-US", "default", "android", "review_information",
                               "trade_representative_contact_information"})
        QVERIFY(writeText(fastlane() + "/metadata/" + folder + "/name.txt", "Glint"));
    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    // The list joins both sources: de-DE comes from the screenshots, en-US from the store texts.
    QCOMPARE(model->allLocales(), (QStringList{"de-DE", "en-US"}));
    // Counts come from images alone, so en-US, which has just texts, is missing here but has its
    // row in the matrix.
    QCOMPARE(model->counts().keys(), QStringList{"de-DE"});
    QCOMPARE(model->matrixRows().size(), 2);
}

// A FIFO named like an image is no image: the reading ends, and the model goes at once
// even while a read of its own still runs.
void MediaBrowserTest::fifoNamedLikeAnImageHoldsNothing()
{
    QVERIFY(writeImage(library("de-DE") + "01.png", watch));
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, which here
    // never happens. A reader that opened it like a file would hang its thread.
    QCOMPARE(::mkfifo(QFile::encodeName(library("de-DE") + "03.png").constData(), 0644), 0);
    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    QCOMPARE(model->counts(), (QMap<QString, int>{{"de-DE", 1}}));
    QCOMPARE(model->deviceByFile().keys(), QStringList{"01.png"});
    // The check lies in the opening itself: the answer is null at once instead of a wait.
    QCOMPARE(LibraryScan::openImageFile(library("de-DE") + "03.png"), nullptr);

    // A read that does not end (a hung disk) does not hold the window when the tab goes.
    auto gate = std::make_shared<QSemaphore>();
    // This read cannot end until the test releases it, which stands for the hung disk.
    model->setClassifier([gate](const QString &path) {
        gate->acquire();
        return LibraryScan::classifyImage(path);
    });
    model->scanSelectedLocale();
    // Should the destructor wait, the watchdog ends the read after a while and says so.
    std::atomic_bool destroyed = false;
    std::atomic_bool releasedByWatchdog = false;
    // Waits up to 200 × 100 ms, 20 seconds. Without it a destructor that waits for the read would
    // hang the whole test program rather than fail this one test.
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !destroyed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!destroyed) {
            releasedByWatchdog = true;
            gate->release(10);
        }
    });
    model.reset();
    destroyed = true;
    // Lets the held read finish now that the model is gone; the classifier keeps its own share of
    // the semaphore.
    gate->release(10);
    // The thread refers to locals of this function, and destroying a std::thread that was not
    // joined ends the program.
    watchdog.join();
    QVERIFY2(!releasedByWatchdog, "destroying the model waited for a read that could not end");
}

// The first project's library hangs (a slow network folder) in more reads than the pool
// has threads: the next project reads its own library at once and is not busy, and the
// late results of the first never reach it.
void MediaBrowserTest::stuckReadOfAnotherProjectHoldsNothing()
{
    // By default a pool has as many threads as idealThreadCount(), so this is twice as many reads
    // as threads: 16 on a machine with 8, and at least 4.
    const int stuck = std::max(4, QThread::idealThreadCount() * 2);
    for (int i = 0; i < stuck; ++i)
        QVERIFY(writeImage(library("de-DE") + QStringLiteral("%1.png").arg(i), watch));
    QTemporaryDir second;
    QVERIFY(writeImage(second.path() + "/fastlane/screenshots/en-US/iphone.png", iphone));

    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    auto gate = std::make_shared<QSemaphore>();
    // Counted on the pool's threads and read on the test's, hence atomic.
    auto waiting = std::make_shared<std::atomic_int>(0);
    const QString first = m_dir->path();
    model->setClassifier([gate, waiting, first](const QString &path) {
        if (path.startsWith(first)) {
            // Counted before the wait, so the number tells how many threads are stuck and not how
            // many got through.
            ++*waiting;
            gate->acquire();
        }
        return LibraryScan::classifyImage(path);
    });
    model->scanSelectedLocale();
    QVERIFY(model->isBusy());
    // Every thread of the pool hangs in the first project's library.
    QTRY_COMPARE(*waiting, std::min(stuck, model->pool().maxThreadCount()));

    // The second project has to read and finish while the first one's reads hold their threads. If
    // it needed one of those, the wait below would time out.
    model->setProject(projectIn(second.path()));
    QTRY_VERIFY_WITH_TIMEOUT(!model->isBusy(), 20000);
    QCOMPARE(model->selectedLocale(), QStringLiteral("en-US"));
    QCOMPARE(model->deviceByFile().keys(), QStringList{"iphone.png"});

    // Attached after the second project has settled, so any signal counted here comes from late
    // results of the first.
    QSignalSpy library(model.get(), &MediaBrowserModel::libraryChanged);
    QSignalSpy busy(model.get(), &MediaBrowserModel::busyChanged);
    // One permit for each read, the queued ones included, so none stays blocked when the model is
    // destroyed.
    gate->release(stuck);
    // That nothing arrives cannot be awaited as a condition, so the event loop runs for a fixed
    // time in which late results could be delivered.
    QTest::qWait(300);
    QCOMPARE(library.count(), 0);
    QCOMPARE(busy.count(), 0);
    QVERIFY(!model->isBusy());
    QCOMPARE(model->deviceByFile().keys(), QStringList{"iphone.png"});
}

// "tessarinstudio" is a plain file, so the selection cannot be written (read-only modes
// do not stop root): the message shows and the selection is what the file system holds.
void MediaBrowserTest::failedSaveShowsItsMessage()
{
    const QString de = library("de-DE");
    QVERIFY(writeImage(de + "shot.png", watch) && age(de + "shot.png", 60));
    // Saved while the folder can still be written, so the model starts with a selection it could
    // wrongly hold on to later.
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"shot.png"}}}, fastlane()));
    auto model = browser(projectIn(m_dir->path()));
    settle(*model);
    QCOMPARE(model->selection().value("de-DE"), QStringList{"shot.png"});

    QVERIFY(QDir(fastlane() + "/tessarinstudio").removeRecursively());
    QVERIFY(writeText(fastlane() + "/tessarinstudio", "not a folder"));
    // The new variant hides shot.png, which changes the selection and so brings about the save
    // that has to fail.
    QVERIFY(writeImage(de + "shot-store.png", watch));
    model->scanSelectedLocale();
    settle(*model, false);
    QVERIFY2(!model->statusMessage().isEmpty(), "a failed save is shown");
    // With the folder gone the file system holds no selection. The earlier shot.png must not live
    // on in the model, nor may the unsaved shot-store.png appear as if stored.
    QVERIFY(model->selection().isEmpty());
    // The failed save does not stop the scan: the groups already show the variant.
    QCOMPARE(model->groups().value(0).urls, QStringList{de + "shot-store.png"});
}

void MediaBrowserTest::tabScreens()
{
    // The demo's first app, with store-size shots beside its own and the store texts of a
    // real project.
    const DemoEnvironment::Spec &spec = DemoEnvironment::specs().first();
    DemoEnvironment::writeWorkspace(spec, m_dir->path());
    const QString folder = m_dir->path() + QLatin1Char('/') + spec.name;
    XcodeProject project = projectIn(folder);
    project.name = spec.name;
    const QString screenshots = folder + "/fastlane/screenshots/";
    QVERIFY(writeImage(screenshots + "de-DE/iphone-04.png", iphone, Pixels::TransparentBlock, QColor(220, 90, 60)));
    QVERIFY(writeImage(screenshots + "de-DE/ipad-01.png", ipad, Pixels::Opaque, QColor(60, 160, 120)));
    QVERIFY(writeImage(screenshots + "de-DE/watch-01.png", watch));
    // A broken file among the images has to be listed with unknown dimensions and must not disturb
    // the rest.
    QVERIFY(writeText(screenshots + "de-DE/defekt.png", "kein Bild"));
    TSN_REQUIRE_SHARED_FIXTURES();
    QVERIFY(copyTree(sharedFixtures() + "/metadata/home-assistant-ios/metadata", folder + "/fastlane/metadata"));

    m_model->marketingRun().setWarnings({"Headline „Alle Tankstellen auf einen Blick, jederzeit“ (de-DE) ist lang",
                                         "Headline „Verbrauch im Griff“ (en-US) ist lang"});
    m_model->marketingRun().setTranslationReminder(true);
    // The notices belong to this project's folder; without the owner path the banner would stay
    // away.
    m_model->marketingRun().setWarningsOwnerPath(folder + "/fastlane");

    MediaBrowserView view(*m_model, nullptr, nullptr, project, std::nullopt);
    view.resize(1280, 800);
    view.show();
    MediaBrowserModel &model = view.browser();
    // Waiting for idle alone could succeed before any image is shown, so the groups have to be
    // filled too.
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy() && !model.groups().isEmpty(), 20000);
    QCOMPARE(model.selectedLocale(), QStringLiteral("de-DE"));
    QVERIFY(view.marketingHintBanner());
    QCOMPARE(view.languagePicker()->currentData().toString(), QStringLiteral("de-DE"));
    QCOMPARE(model.formatByFile().value("defekt.png").dimensions, QStringLiteral("unbekannt"));
    QVERIFY(model.formatByFile().value("iphone-04.png").hasAlpha);
    // The library is laid out in full before the picture.
    QTRY_VERIFY(view.libraryContent()->height() >= view.libraryContent()->minimumSizeHint().height());
    shoot(&view, "media-browser-library");
    TSN_VERIFY_LAYOUT(&view);
    const QStringList inWindow = layoutProblemsInWindowAreas(&view, "media-browser-library");
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));

    model.dismissMarketingHints();
    QVERIFY(!view.marketingHintBanner());
    QString textsOnly; // a store language with store texts and no screenshots
    for (const QString &locale : model.metadataLocaleList()) {
        // Both conditions are needed: the copied store texts may hold folders that are no store
        // language, and a language with images would not bring up the placeholder.
        if (!model.counts().contains(locale) && AppStoreLocales::all().contains(locale))
            textsOnly = locale;
    }
    QVERIFY(!textsOnly.isEmpty());
    model.setSelectedLocale(textsOnly);
    QTRY_VERIFY(!model.isBusy());
    // The content is asked for again after the change, since a language without images shows a
    // PlaceholderPane in place of the library.
    auto *placeholder = qobject_cast<PlaceholderPane *>(view.libraryContent());
    QVERIFY(placeholder);
    QCOMPARE(placeholder->titleLabel()->text(), QStringLiteral("Keine Bilder für ") + localeDisplayName(textsOnly));
    shoot(&view, "media-browser-no-images");
    TSN_VERIFY_LAYOUT(&view);
    const QStringList placeholderInWindow = layoutProblemsInWindowAreas(&view, "media-browser-no-images");
    QVERIFY2(placeholderInWindow.isEmpty(), qPrintable(placeholderInWindow.join(u'\n')));

    // Regression: a marketing run's notices showed on the tab of every other project.
    m_model->marketingRun().setWarnings({"Headline „Verbrauch im Griff“ (en-US) ist lang"});
    QVERIFY(view.marketingHintBanner());
    // The run still holds its warnings. The banner goes because the owner path does not match the
    // new folder, and returns with the first project without being set again.
    view.setProject(projectIn(m_dir->filePath("andere")));
    QVERIFY(!view.marketingHintBanner());
    view.setProject(project);
    QVERIFY(view.marketingHintBanner());
}

void MediaBrowserTest::headerWithoutLanguagesOrCredentials()
{
    MediaBrowserView view(*m_model, nullptr, nullptr, projectIn(m_dir->path()), std::nullopt);
    view.resize(1280, 800);
    view.show();
    QTRY_VERIFY(!view.browser().isBusy());
    // A precondition of the checks below: the fixture's secret store starts empty, so no
    // credentials are there.
    QVERIFY(!m_model->asc().isConfigured());
    // isHidden() asks for the widget's own state, so the answer does not hinge on whether its
    // parents are visible.
    QVERIFY(view.languagePicker()->isHidden());
    QVERIFY(view.button("download")->isHidden());
    QVERIFY(view.button("upload")->isHidden());
    QVERIFY(view.button("staging")->isHidden());
    QVERIFY(view.button("originals")->isHidden());
    // These two are checked for being disabled, not hidden as the ones above.
    QVERIFY(!view.button("finder")->isEnabled());
    QVERIFY(!view.button("marketing")->isEnabled());
    auto *placeholder = qobject_cast<PlaceholderPane *>(view.libraryContent());
    QVERIFY(placeholder);
    QCOMPARE(placeholder->titleLabel()->text(), QStringLiteral("Media-Library"));
    // Regression: it named a button "Importieren" that is called "Aus Ordner".
    QCOMPARE(view.button("import")->text(), QStringLiteral("Aus Ordner"));
    // The hint names the button by its label, so a new label has to be changed in both places.
    QVERIFY(placeholder->lineLabels().last()->text().contains(QStringLiteral("\"Aus Ordner\"")));
    shoot(&view, "media-browser-empty");
    TSN_VERIFY_LAYOUT(&view);
    const QStringList inWindow = layoutProblemsInWindowAreas(&view, "media-browser-empty");
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));
}

// Regression: "Keine Bilder für …" with a language code of fifty letters without a hyphen
// or space ran out over both sides of the card.
void MediaBrowserTest::longLanguageCodeWrapsInThePlaceholder()
{
    const QString code = QStringLiteral("zzlangersprachcodeohnebindestrichundohneleerzeichen");
    QCOMPARE(code.size(), 51);
    QVERIFY(writeText(fastlane() + "/metadata/" + code + "/name.txt", "Glint"));
    MediaBrowserView view(*m_model, nullptr, nullptr, projectIn(m_dir->path()), std::nullopt);
    view.resize(screenAreaAtOpening);
    view.show();
    QTRY_VERIFY(!view.browser().isBusy());
    // The sole language of the project is chosen even though it is neither the system's nor
    // English.
    QCOMPARE(view.browser().selectedLocale(), code);
    auto *placeholder = qobject_cast<PlaceholderPane *>(view.libraryContent());
    QVERIFY(placeholder);
    QLabel *title = placeholder->titleLabel();
    const QString expected = QStringLiteral("Keine Bilder für ") + localeDisplayName(code);
    // The accessible name stays free of break marks, so a screen reader gets the plain words.
    QCOMPARE(title->accessibleName(), expected);
    // The visible text may hold zero-width spaces (U+200B) as places to break. Without them the
    // text must be the same; text() returns a copy, so removing them leaves the label as it is.
    QCOMPARE(title->text().remove(QChar(0x200B)), expected);
    const QStringList inWindow = layoutProblemsInWindowAreas(&view, "media-browser-long-language-code");
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));
    // Checked at both sizes, since a title that fits the larger window can still run over the card
    // in the smallest.
    for (const QSize area : {screenAreaAtOpening, screenAreaAtLeast}) {
        view.resize(area);
        // The new size reaches the title through the layouts, so they have to finish before
        // positions are compared.
        settleLayouts();
        // Every line of the title inside the card, the code broken between its letters.
        QVERIFY(placeholder->card()->rect().contains(QRect(title->mapTo(placeholder->card(), QPoint()), title->size())));
        QVERIFY(title->height() >= 2 * title->fontMetrics().height());
    }
}

void MediaBrowserTest::composerClosingClearsPanorama()
{
    QVERIFY(writeImage(library("de-DE") + "01.png", watch));
    QVERIFY(writeImage(library("de-DE") + "01-store.png", watch));
    MediaBrowserView view(*m_model, nullptr, nullptr, projectIn(m_dir->path()), std::nullopt);
    ComposerSheetRequest seen;
    // Notes the request and then builds the real sheet, so both the data handed over and the
    // dialog itself can be checked.
    view.setComposerSheetFactory([this, &seen](const ComposerSheetRequest &request, QWidget *parent) {
        seen = request;
        return marketingComposerSheet(*m_model, request, parent);
    });
    view.resize(1280, 800);
    view.show();
    QTRY_VERIFY(!view.browser().isBusy() && view.button("marketing")->isEnabled());
    PanoramaItem panorama;
    panorama.id = QStringLiteral("ab12cd34");
    view.browser().openComposer(panorama);
    QTRY_VERIFY(view.composerSheet() && view.composerSheet()->isVisible());
    // The composer gets the original alone. Its store variant 01-store.png, which lies beside it,
    // is not offered as a source.
    QCOMPARE(names(seen.images), QStringList{"01.png"});
    QCOMPARE(seen.editPanorama->id, QStringLiteral("ab12cd34"));
    shoot(view.composerSheet(), "media-browser-composer");
    // Closing has to clear both the open flag and the panorama; one left behind would turn up
    // again the next time the composer opens.
    view.composerSheet()->reject();
    QVERIFY(!view.browser().showComposer());
    QVERIFY(!view.browser().panoramaToEdit());
}

void MediaBrowserTest::panoramaButtonImportsTheChosenImage()
{
    QVERIFY(writeImage(library("de-DE") + "01.png", watch));
    const QString wide = m_dir->filePath("breit.png");
    // 3960 is three times 1320, which fits the three slices expected at the end.
    QVERIFY(writeImage(wide, QSize(3960, 2868)));
    MediaBrowserView view(*m_model, nullptr, nullptr, projectIn(m_dir->path()), std::nullopt);
    view.resize(1280, 800);
    view.show();
    QTRY_VERIFY(!view.browser().isBusy() && view.button("panorama")->isEnabled());

    view.button("panorama")->click();
    auto *chooser = qobject_cast<QFileDialog *>(view.panoramaChooser());
    QVERIFY(chooser && chooser->isVisible());
    QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFile);
    // Stands for the user's choice: the signal is sent by hand, and rejecting then closes the
    // dialog without choosing anything itself.
    Q_EMIT chooser->fileSelected(wide);
    chooser->reject();

    MarketingRunModel &run = m_model->marketingRun();
    QTRY_COMPARE_WITH_TIMEOUT(run.finishedCount(), 1, 120000);
    QCOMPARE(run.warnings(), QStringList());
    // Read back from the manifest on disk, so the test sees what was stored and not just what the
    // run reports.
    const QList<PanoramaItem> panoramas = MarketingRunModel::readPanoramaManifest(fastlane()).value("de-DE");
    QCOMPARE(panoramas.size(), 1);
    QCOMPARE(panoramas.first().slices.size(), 3);
    // Each slice named in the manifest has to exist as a file in the language's own folder.
    for (const QString &strip : panoramas.first().slices)
        QVERIFY(QFileInfo::exists(library("de-DE") + strip));
}

QTEST_MAIN(MediaBrowserTest)
#include "tst_mediabrowser.moc"
