// The composer's start of production: the run request made from its state (render jobs,
// translation plan, job templates) on a fastlane tree of screenshot headers, and what the
// start button hands over before the composer closes.
#include "app/marketing/MarketingComposerModel.h"
#include "core/AILabelDefaults.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/cli/ImageBytes.h"
#include "tests/support/ComposerEdits.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;
using test::mark;
using test::setHeadline;

namespace {

using test::home69, test::home61, test::list69, test::more65;
const QString watchShot = QStringLiteral("04_watch.png");
const QString notesShot = QStringLiteral("05_notes.png"); // not an image

// The composer is opened on this language's folder, so jobs read from it and the other three
// languages can only be translation targets.
const QString master = QStringLiteral("de-DE");
const QString englishLocale = QStringLiteral("en-US");
const QString frenchLocale = QStringLiteral("fr-FR"); // holds only home69
const QString japanese = QStringLiteral("ja");  // holds none of the composer's screenshots

const QString iosFolder = QStringLiteral("screenshots_ios");

// Gives a text the type of a config's aiLabel, where an empty optional means that no label is
// drawn. With it both branches of the conditional in labelFollowsTargetLanguage() have one type.
std::optional<QString> label(const QString &text)
{
    return text;
}

} // namespace

// The screenshot tree is written once by initTestCase() and shared by the tests, while init()
// renews the composer's stored files and the user defaults before each test function and data row.
// A model is local to its test, so it is gone before init() replaces the defaults it was given.
class ComposerRunRequestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void runSpecOfMasterLanguage();
    void translationPlanOnlyWhenAllHold_data();
    void translationPlanOnlyWhenAllHold();
    void sourcesAreTrimmedAndDistinct_data();
    void sourcesAreTrimmedAndDistinct();
    void smallerIPhonesGetJobsButTemplatesOnlyWhenMarked_data();
    void smallerIPhonesGetJobsButTemplatesOnlyWhenMarked();
    void labelFollowsTargetLanguage_data();
    void labelFollowsTargetLanguage();
    void translationEngineComesFromSettings();
    void startProduction_data();
    void startProduction();

private:
    QString folder(const QString &locale) const { return m_fastlane + '/' + iosFolder + '/' + locale; }
    QString path(const QString &locale, const QString &name) const { return folder(locale) + '/' + name; }
    // The result lies beside its source, so the language folder keeps the two languages' output
    // apart: 04_watch.png of de-DE becomes de-DE/04_watch-store.png. Only the last suffix is cut
    // off, so a name with further dots keeps them.
    QString out(const QString &locale, const QString &name) const
    {
        return folder(locale) + '/' + QFileInfo(name).completeBaseName() + QStringLiteral("-store.png");
    }
    // Returns void because QVERIFY leaves the function it stands in with a plain return. The image
    // carries its size in its data, which is what tells the device sizes apart here.
    void writeShot(const QString &locale, const QString &name, int width, int height)
    {
        QVERIFY(QDir().mkpath(folder(locale)));
        QVERIFY(test::writeBytes(path(locale, name), test::pngBytesWithData(quint32(width), quint32(height))));
    }
    // A fresh composer on the master folder with nothing marked by the test yet. Edits follow only
    // after loadComposerState(), so they are made on top of the state that init() stored.
    std::unique_ptr<MarketingComposerModel> open()
    {
        QStringList images;
        // The order of this list is the order in which the tests expect jobs, translation sources
        // and panorama screenshots, whatever the order of marking. The file that is no image is
        // offered too, so that leaving it out is the model's work.
        for (const QString &name : {home69, home61, list69, more65, watchShot, notesShot})
            images.append(path(master, name));
        auto model = std::make_unique<MarketingComposerModel>(
            MarketingComposerInput{m_fastlane, master, iosFolder, images, std::nullopt}, *m_defaults);
        model->loadComposerState();
        return model;
    }
    // The composer with `marked` marked, home69 headed `headline` and the other languages on.
    std::unique_ptr<MarketingComposerModel> openTranslating(const QStringList &marked = {home69},
                                                            const QString &headline = QStringLiteral("Neu"))
    {
        auto model = open();
        mark(*model, marked);
        // The headline is set even if `marked` leaves home69 out, as in the row of
        // startProduction() without marks.
        setHeadline(*model, home69, headline);
        model->setAlsoOtherLanguages(true);
        return model;
    }
    // The names of the images of a list of jobs or templates.
    template <typename Job>
    static QStringList sources(const QList<Job> &jobs)
    {
        // Only the file name is kept, so one expected list serves for any language folder. Tests
        // that care about the folder compare the whole path separately.
        QStringList names;
        for (const Job &job : jobs)
            names.append(QFileInfo(job.src).fileName());
        return names;
    }

    // Removes the tree when the test object is destroyed. It has to live as long as the tests,
    // since m_fastlane is only a path into it.
    QTemporaryDir m_root;
    QString m_fastlane;
    std::unique_ptr<UserDefaults> m_defaults;
};

void ComposerRunRequestTest::initTestCase()
{
    m_fastlane = m_root.filePath(QStringLiteral("app/fastlane"));
    // Name, width and height in pixels. home69 and list69 share one size, which the panorama rows
    // rely on, while home61, more65 and the watch each differ from it.
    const QList<std::tuple<QString, int, int>> shots{
        {home69, 1320, 2868}, {home61, 1206, 2622}, {list69, 1320, 2868}, {more65, 1284, 2778}, {watchShot, 416, 496},
    };
    // English gets the same five images as the master, so a missing English template in a test can
    // never be due to a missing file.
    for (const QString &locale : {master, englishLocale}) {
        for (const auto &[name, width, height] : shots)
            writeShot(locale, name, width, height);
    }
    // Plain text under a .png name, and in the master folder only: it can be marked, but there is
    // no picture to render.
    QVERIFY(writeFileAtomically(path(master, notesShot), QByteArray("keine Bilddaten")));
    // A marked list69 or watch therefore has no French counterpart, and the French templates stop
    // at home69.
    writeShot(frenchLocale, home69, 1320, 2868);
    // The folder must exist for Japanese to be found as a language, yet its only file matches no
    // name of the composer. That gives a target with an empty list of templates.
    writeShot(japanese, QStringLiteral("99_other_iphone_69.png"), 1320, 2868);
}

void ComposerRunRequestTest::init()
{
    // Removed and made again, so that nothing a model saved in an earlier row is loaded in the
    // next one.
    QDir(m_fastlane + QStringLiteral("/tessarinstudio")).removeRecursively();
    QVERIFY(QDir().mkpath(m_fastlane + QStringLiteral("/tessarinstudio")));
    // The English text has blanks around it to show that labels are trimmed: " AI image " is
    // expected as "AI image". French and Japanese have no entry, so French has to fall back to the
    // built-in text.
    QVERIFY(writeFileAtomically(m_fastlane + QStringLiteral("/tessarinstudio/marketing-ailabel.json"),
                                R"({"on": true, "text": {"de-DE": "KI-Bild", "en-US": " AI image "}})"));
    m_defaults = UserDefaults::inMemory();
}

// Builds the whole expected request by hand and compares it with makeRunSpec(). The inputs are
// picked so that jobs, sources and templates each leave out something different: a job needs a
// drawable image, a source a headline that is not blank, a template a file of the same name in the
// target folder.
void ComposerRunRequestTest::runSpecOfMasterLanguage()
{
    auto model = open();
    QCOMPARE(model->masterLanguage(), master);
    QCOMPARE(model->otherLocales(), (QStringList{englishLocale, frenchLocale, japanese}));
    mark(*model, {home69, list69, more65, watchShot, notesShot});
    // After trimming this is the same text as the headline of list69, so the two images share one
    // source to translate, while each job keeps its headline as typed.
    setHeadline(*model, home69, QStringLiteral("  Alles im Blick\n"));
    setHeadline(*model, list69, QStringLiteral("Alles im Blick"));
    setHeadline(*model, watchShot, QStringLiteral("   "));
    const MktGradient ownBg{{QStringLiteral("#112233"), QStringLiteral("#445566")}};
    // The overrides lie on different images, list69 and the watch, so that a mix-up between the
    // images or between background and text would show.
    model->setBgOverrides({{list69, ownBg}});
    const MktTextStyle ownText{QStringLiteral("#FFFFFF"), QStringLiteral("Schwer"), 0.05, false};
    model->setTextOverrides({{watchShot, ownText}});
    model->setAlsoOtherLanguages(true);
    model->setOverwriteTranslations(true);
    model->setReplaceUploadSelection(true);

    // The config is asked from the model itself, so this comparison shows that a job carries the
    // image's config, not that the config is right. The checks at the end of the test compare
    // single values with literals for that reason. The lambdas are to be called after the
    // overrides are set, as they read the model when called.
    const auto job = [&](const QString &name, const QString &headline) {
        return MarketingRenderJob{path(master, name), out(master, name), headline, model->config(name), master,
                                  QFileInfo(name).completeBaseName()};
    };
    const auto templ = [&](const QString &locale, const QString &name, const QString &source,
                           std::optional<QString> aiLabel, std::optional<MktGradient> bg,
                           std::optional<MktTextStyle> text) {
        // A template starts from the design of the master's image of the same name and changes
        // only the label. The own background and text style are handed over again beside the
        // config, and are empty where the image has none.
        MarketingConfig config = model->config(name);
        config.aiLabel = aiLabel;
        return MarketingJobTemplate{path(locale, name), out(locale, name), config, locale,
                                    QFileInfo(name).completeBaseName(), source, bg, text};
    };
    // The stored label file has no French text, so the expectation is taken from the same table of
    // built-in texts instead of being spelled out here.
    const QString frenchLabel = AILabelDefaults::text(frenchLocale).trimmed();
    MarketingRunSpec expected;
    expected.fastlaneDirectory = m_fastlane;
    // No job for the 6.5-inch iPhone (no frame) nor for the file that is no image; the
    // watch is drawn without a frame. Headlines as typed.
    expected.sourceJobs = {job(home69, QStringLiteral("  Alles im Blick\n")), job(list69, QStringLiteral("Alles im Blick")),
                           job(watchShot, QStringLiteral("   "))};
    expected.replaceUploadSelection = true;
    MarketingTranslationPlan plan;
    plan.sourceLocale = master;
    plan.targets = {englishLocale, frenchLocale, japanese};
    // Three headlines go in and one source comes out: two are equal once trimmed and the watch's
    // is blank.
    plan.sources = {QStringLiteral("Alles im Blick")};
    // Japanese is present with an empty list instead of being left out, in step with the targets.
    // The watch keeps its English template although its headline is blank; its source is then the
    // empty string.
    plan.templatesByLocale = {
        {englishLocale,
         {templ(englishLocale, home69, QStringLiteral("Alles im Blick"), label("AI image"), std::nullopt, std::nullopt),
          templ(englishLocale, list69, QStringLiteral("Alles im Blick"), label("AI image"), ownBg, std::nullopt),
          templ(englishLocale, watchShot, QString(), label("AI image"), std::nullopt, ownText)}},
        {frenchLocale, {templ(frenchLocale, home69, QStringLiteral("Alles im Blick"), frenchLabel, std::nullopt, std::nullopt)}},
        {japanese, {}},
    };
    plan.overwriteExisting = true;
    plan.engine = MarketingTranslationEngine::apple();
    expected.translation = plan;

    const MarketingRunSpec spec = model->makeRunSpec();
    // Parts are compared before the whole, so that a failure points to the part that differs. The
    // check for a plan has to stand before the first access through the optional.
    QCOMPARE(spec.sourceJobs, expected.sourceJobs);
    QVERIFY(spec.translation);
    QCOMPARE(spec.translation->templatesByLocale, plan.templatesByLocale);
    QCOMPARE(spec, expected);
    // The jobs keep their own designs: the label of the composer's language, the own background.
    QCOMPARE(spec.sourceJobs.at(1).config.aiLabel, label("KI-Bild"));
    // Index 1 is list69 and index 2 the watch, since the two images without a job leave no gap in
    // the list. The stored hex texts have become colours: #112233 is 0x11, 0x22, 0x33.
    QCOMPARE(spec.sourceJobs.at(1).config.gradientColors, (QList<QColor>{QColor(0x11, 0x22, 0x33), QColor(0x44, 0x55, 0x66)}));
    QCOMPARE(spec.sourceJobs.at(2).config.textColor, QColor(Qt::white));
}

// The first row meets the conditions for a plan, and the others take away one of them, or two in
// the row with another master and the switch off.
void ComposerRunRequestTest::translationPlanOnlyWhenAllHold_data()
{
    QTest::addColumn<QString>("masterOverride");
    QTest::addColumn<bool>("otherLanguages");
    QTest::addColumn<bool>("withLocales");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<bool>("planned");

    QTest::newRow("master language") << master << true << true << "Neu" << true;
    QTest::newRow("another master, switch on") << englishLocale << true << true << "Neu" << false;
    QTest::newRow("another master, switch off") << englishLocale << false << true << "Neu" << false;
    QTest::newRow("switch off") << master << false << true << "Neu" << false;
    QTest::newRow("no other languages") << master << true << false << "Neu" << false;
    QTest::newRow("only blank headlines") << master << true << true << " \t\n" << false;
}

void ComposerRunRequestTest::translationPlanOnlyWhenAllHold()
{
    QFETCH(QString, masterOverride);
    QFETCH(bool, otherLanguages);
    QFETCH(bool, withLocales);
    QFETCH(QString, headline);
    QFETCH(bool, planned);

    // The helper turns the other languages on, so the row's own value has to be set after it.
    auto model = openTranslating({home69}, headline);
    model->setAlsoOtherLanguages(otherLanguages);
    model->chooseMasterLanguage(masterOverride);
    QCOMPARE(model->masterLanguage(), masterOverride);
    if (!withLocales)
        model->setOtherLocales({});

    const MarketingRunSpec spec = model->makeRunSpec();
    QCOMPARE(spec.translation.has_value(), planned);
    // The composer's own language is made either way.
    QCOMPARE(sources(spec.sourceJobs), QStringList{home69});
    // The headline is compared untrimmed: the row with " \t\n" loses its plan, but its job still
    // carries exactly that text.
    QCOMPARE(spec.sourceJobs.constFirst().headline, headline);
}

void ComposerRunRequestTest::sourcesAreTrimmedAndDistinct_data()
{
    QTest::addColumn<QStringList>("headlines"); // of home69, list69, watch
    QTest::addColumn<QStringList>("expected");

    // The three texts trim to "Los", which is kept once. In the row "image order" the second B
    // adds nothing and B stays before A, so the list goes by first occurrence and is not sorted.
    QTest::newRow("same after trimming") << QStringList{" Los ", "Los", "Los\n"} << QStringList{"Los"};
    QTest::newRow("blank left out") << QStringList{"  ", "Zwei", ""} << QStringList{"Zwei"};
    QTest::newRow("image order") << QStringList{"B", "A", "B"} << QStringList{"B", "A"};
    QTest::newRow("case counts") << QStringList{"los", "Los", ""} << QStringList{"los", "Los"};
}

void ComposerRunRequestTest::sourcesAreTrimmedAndDistinct()
{
    QFETCH(QStringList, headlines);
    QFETCH(QStringList, expected);

    auto model = open();
    mark(*model, {home69, list69, watchShot});
    const QStringList names{home69, list69, watchShot};
    // Headlines and images are paired by position; the names stand in the order of the composer's
    // images, which the row "image order" depends on.
    for (int i = 0; i < names.size(); ++i)
        setHeadline(*model, names.at(i), headlines.at(i));
    model->setAlsoOtherLanguages(true);

    QCOMPARE(model->translationSources(), expected);
    const MarketingRunSpec spec = model->makeRunSpec();
    QCOMPARE(spec.translation.has_value(), !expected.isEmpty());
    if (spec.translation)
        QCOMPARE(spec.translation->sources, expected);
}

void ComposerRunRequestTest::smallerIPhonesGetJobsButTemplatesOnlyWhenMarked_data()
{
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QStringList>("jobs");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("englishTemplates");

    QTest::newRow("off") << false << QStringList{home69} << QStringList{home69} << QStringList{"Groß"}
                         << QStringList{home69};
    // The mark on home69 also yields a job for the unmarked home61, with home61's own headline
    // "Klein", which then counts as a source. English gets no template for home61, because
    // templates follow the marks.
    QTest::newRow("on, made from the larger size")
        << true << QStringList{home69} << QStringList{home69, home61} << QStringList{"Groß", "Klein"}
        << QStringList{home69};
    QTest::newRow("on, marked itself too")
        << true << QStringList{home69, home61} << QStringList{home69, home61} << QStringList{"Groß", "Klein"}
        << QStringList{home69, home61};
}

void ComposerRunRequestTest::smallerIPhonesGetJobsButTemplatesOnlyWhenMarked()
{
    QFETCH(bool, smaller);
    QFETCH(QStringList, marked);
    QFETCH(QStringList, jobs);
    // This local name hides the class's helper sources(), hence the calls through `this` below.
    QFETCH(QStringList, sources);
    QFETCH(QStringList, englishTemplates);

    auto model = openTranslating(marked, QStringLiteral("Groß"));
    // Set in each row, marked or not. With the switch off home61 gets no job, and "Klein" must
    // then be absent from the sources.
    setHeadline(*model, home61, QStringLiteral("Klein"));
    model->setAlsoSmallerIPhones(smaller);

    const MarketingRunSpec spec = model->makeRunSpec();
    QCOMPARE(this->sources(spec.sourceJobs), jobs);
    for (const MarketingRenderJob &job : spec.sourceJobs)
        QCOMPARE(job.out, out(master, QFileInfo(job.src).fileName()));
    QVERIFY(spec.translation);
    QCOMPARE(spec.translation->sources, sources);
    QCOMPARE(this->sources(spec.translation->templatesByLocale.value(englishLocale)), englishTemplates);
    for (const MarketingJobTemplate &job : spec.translation->templatesByLocale.value(englishLocale)) {
        // The name lists above would also match paths into the master folder, so source and output
        // are checked here to lie in the English one.
        QCOMPARE(job.src, path(englishLocale, QFileInfo(job.src).fileName()));
        QCOMPARE(job.out, out(englishLocale, QFileInfo(job.src).fileName()));
    }
    // The French folder holds the large size only.
    QCOMPARE(model->targetImages(frenchLocale), QStringList{path(frenchLocale, home69)});
}

void ComposerRunRequestTest::labelFollowsTargetLanguage_data()
{
    QTest::addColumn<bool>("labelOn");
    // An empty value means that the image follows the common switch, which differs from an
    // explicit false: the row "own off under common on" draws no label.
    QTest::addColumn<std::optional<bool>>("ownOn"); // the image's own switch
    QTest::addColumn<bool>("drawn");

    QTest::newRow("on") << true << std::optional<bool>() << true;
    QTest::newRow("off") << false << std::optional<bool>() << false;
    QTest::newRow("own off under common on") << true << std::optional<bool>(false) << false;
    QTest::newRow("own on under common off") << false << std::optional<bool>(true) << true;
}

void ComposerRunRequestTest::labelFollowsTargetLanguage()
{
    QFETCH(bool, labelOn);
    QFETCH(std::optional<bool>, ownOn);
    QFETCH(bool, drawn);

    auto model = openTranslating();
    QVERIFY(model->aiLabelOn());
    model->setAiLabelOn(labelOn);
    if (ownOn)
        model->setAiOverrides({{home69, MktAILabel{ownOn, std::nullopt}}});

    const MarketingRunSpec spec = model->makeRunSpec();
    // A label that is off is expected as an empty optional, not as an empty text.
    const auto expected = [&](const QString &text) { return drawn ? label(text) : std::nullopt; };
    QCOMPARE(spec.sourceJobs.constFirst().config.aiLabel, expected(QStringLiteral("KI-Bild")));
    // In the target's own language: stored, else the built-in text.
    QCOMPARE(spec.translation->templatesByLocale.value(englishLocale).constFirst().config.aiLabel,
             expected(QStringLiteral("AI image")));
    QCOMPARE(spec.translation->templatesByLocale.value(frenchLocale).constFirst().config.aiLabel,
             expected(AILabelDefaults::text(frenchLocale).trimmed()));
}

void ComposerRunRequestTest::translationEngineComesFromSettings()
{
    auto model = openTranslating();
    // On-device translation is requested even where there is none; the run reports it.
    QCOMPARE(model->makeRunSpec().translation->engine, MarketingTranslationEngine::apple());

    // The settings come as a function, set on a model that has already made one request. The next
    // request has the local engine, so the engine is not fixed by the first one.
    model->setTranslationSettings([] {
        return MarketingTranslationSettings{true, QStringLiteral("local"), QStringLiteral("http://127.0.0.1:1234/v1"),
                                            QStringLiteral("gemma")};
    });
    QCOMPARE(model->makeRunSpec().translation->engine,
             MarketingTranslationEngine::local(QStringLiteral("http://127.0.0.1:1234/v1"), QStringLiteral("gemma")));
}

void ComposerRunRequestTest::startProduction_data()
{
    QTest::addColumn<bool>("panorama");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("sent"); // "run", "panorama" or "" for nothing

    QTest::newRow("images") << false << QStringList{home69} << "run";
    // An empty selection still sends a run and closes the composer; only the panorama mode refuses
    // to start.
    QTest::newRow("images, none marked") << false << QStringList{} << "run";
    QTest::newRow("panorama") << true << QStringList{home69, list69} << "panorama";
    // The four rows from here send nothing: a panorama takes more than one screenshot, of one
    // size, and of a device with a frame.
    QTest::newRow("panorama of one screenshot") << true << QStringList{home69} << "";
    QTest::newRow("panorama of two sizes") << true << QStringList{home69, home61} << "";
    QTest::newRow("panorama with a watch") << true << QStringList{watchShot, list69} << "";
    QTest::newRow("panorama without frame") << true << QStringList{more65, home69} << "";
}

void ComposerRunRequestTest::startProduction()
{
    QFETCH(bool, panorama);
    QFETCH(QStringList, marked);
    QFETCH(QString, sent);

    auto model = openTranslating(marked);
    model->setPanoramaMode(panorama);

    // The three signals write into one list, so that their order can be checked as well as their
    // number. The connections are made before the start, as a signal sent earlier would be missed.
    QStringList order;
    QList<MarketingRunSpec> runs;
    QList<MarketingPanoramaSpec> panoramas;
    connect(model.get(), &MarketingComposerModel::onRun, this, [&](const MarketingRunSpec &spec) {
        order.append(QStringLiteral("run"));
        runs.append(spec);
    });
    connect(model.get(), &MarketingComposerModel::onRunPanorama, this, [&](const MarketingPanoramaSpec &spec) {
        order.append(QStringLiteral("panorama"));
        panoramas.append(spec);
    });
    connect(model.get(), &MarketingComposerModel::dismissRequested, this,
            [&] { order.append(QStringLiteral("dismiss")); });

    model->startProduction();

    if (sent.isEmpty()) {
        // Marks that form no panorama keep the composer open and start nothing.
        QVERIFY2(order.isEmpty(), qPrintable(order.join(',')));
        return;
    }
    // The request goes out before the composer asks to be closed, and each is sent exactly once.
    QCOMPARE(order, (QStringList{sent, QStringLiteral("dismiss")}));
    if (sent == QLatin1String("run")) {
        // The request is made anew after the start and compared with the one sent, so starting
        // must leave the composer's state as it was.
        QCOMPARE(runs.constFirst(), model->makeRunSpec());
    } else {
        QCOMPARE(panoramas.constFirst(), *model->makePanoramaSpec());
        QCOMPARE(panoramas.constFirst().screenshots, (QStringList{path(master, home69), path(master, list69)}));
    }
}

// A class with Q_OBJECT that is defined in a .cpp file needs its moc output included at the end of
// that file.
QTEST_GUILESS_MAIN(ComposerRunRequestTest)
#include "tst_composerrunrequest.moc"
