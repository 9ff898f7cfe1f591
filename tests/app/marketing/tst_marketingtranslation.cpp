// The translation step of a marketing run: the on-device chain (with a stand-in for the
// shell's translation task that answers at once, fails or stays silent), the local-model
// and agent engines with their fall-back, the merge into marketing.json, the order of the
// warnings, and cancelling in the middle.
#include "app/marketing/MarketingDesign.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/marketing/MarketingTranslationEngines.h"
#include "app/platform/OnDeviceTranslation.h"
#include "core/LocaleDisplayName.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "tests/fakes/FakeModelServer.h"
#include "tests/support/AgentStubs.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tsn;
using Phase = MarketingRunModel::Phase;
using Translations = QHash<QString, QString>;
using Engine = MarketingTranslationEngine;

// Lets merge_data() and merge() pass these types through the columns of a test table.
Q_DECLARE_METATYPE(tsn::MktEntry)
Q_DECLARE_METATYPE(std::optional<tsn::MktEntry>)
Q_DECLARE_METATYPE(std::optional<tsn::MktGradient>)

namespace {

const QString source = QStringLiteral("de-DE");
const QString englishUS = QStringLiteral("en-US");
const QString frenchFR = QStringLiteral("fr-FR");
const QString italian = QStringLiteral("it-IT");

// What a translation of `text` into `target` reads like in these tests.
QString translated(const QString &target, const QString &text) { return target + QStringLiteral(": ") + text; }

// The source text is the key, so equal sources fall together: "Hallo" twice gives one entry, not
// two.
Translations translationsOf(const QString &target, const QStringList &sources)
{
    Translations translations;
    for (const QString &text : sources)
        translations.insert(text, translated(target, text));
    return translations;
}

// Engines that answer as told: available or not, per target a given answer (nothing for
// none), else every source translated. With `hold` the first translation waits for release().
class FakeEngines : public MarketingTranslationEngines {
public:
    // Always answers at once; the token is not looked at, since there is nothing to wait for.
    QFuture<bool> available(const MarketingTranslationEngine &, const CancelToken &) override
    {
        return QtFuture::makeReadyFuture(isAvailable);
    }
    QFuture<std::optional<Translations>> translate(const MarketingTranslationEngine &, const QStringList &sources,
                                                  const QString &, const QString &target,
                                                  const CancelToken &cancel) override
    {
        // Noted before the answer is chosen, so a target that gets nothing still counts as asked.
        asked.append(target);
        askedSources.append(sources);
        // contains() tells two cases apart: a stored empty answer means the engine gives nothing
        // for this target, while a target without an entry gets all its sources translated.
        const std::optional<Translations> answer =
            answers.contains(target) ? answers.value(target) : std::optional(translationsOf(target, sources));
        if (!hold)
            return QtFuture::makeReadyFuture(answer);
        // Holds back one call only. The next one, perhaps from a later run, is answered at once.
        hold = false;
        // Kept so that a test can see the cancel of the run arrive at the engine.
        heldToken = cancel;
        held = std::make_shared<QPromise<std::optional<Translations>>>();
        held->start();
        // The answer is settled now and only its delivery waits, so changing `answers` before
        // release() makes no difference.
        heldAnswer = answer;
        return held->future();
    }
    // Needs a held translation: `held` stays empty until translate() was called with `hold` set.
    void release()
    {
        held->addResult(heldAnswer);
        held->finish();
    }

    bool isAvailable = true;
    QHash<QString, std::optional<Translations>> answers;
    QStringList asked;
    QList<QStringList> askedSources;
    bool hold = false;
    std::shared_ptr<QPromise<std::optional<Translations>>> held;
    std::optional<Translations> heldAnswer;
    CancelToken heldToken;
};

// Stands in for the shell's on-device translation task: whenever the run asks for a pair,
// it reads the box and answers at once (translated, or failed for the targets in
// `failing`) unless it is silent. It notes how deeply its answers nest.
struct OnDeviceHost {
    // Silent only notes the request. The test then plays the task itself and calls onResult() when
    // it wants.
    enum class Mode { Answer, Silent };

    explicit OnDeviceHost(MarketingRunModel &model) : model(model)
    {
        // Model and host live on one thread, so follow() runs inside the emit, while the model is
        // still at the line that changed the request. This is the hardest case for the model: an
        // answer before it has returned.
        QObject::connect(&model, &MarketingRunModel::tConfigChanged, &model, [this] { follow(); });
    }

    void follow()
    {
        const std::optional<TranslationConfig> config = model.tConfig();
        // The signal also comes when the request is taken back, and then there is nothing to
        // translate.
        if (!config)
            return;
        QString target;
        // Copied out under the lock, which is released before onResult() is called: that call
        // leads back into the model, which must find its box unlocked.
        QStringList sources;
        {
            QMutexLocker locker(&model.tBox().lock);
            target = model.tBox().target;
            sources = model.tBox().sources;
        }
        configs.append(config->source + QLatin1Char('>') + config->target);
        askedSources.append(sources);
        // The box has to be filled before the signal, for the same target the request names;
        // otherwise the task would translate the texts of another language.
        QCOMPARE(target, config->target);
        if (mode == Mode::Silent)
            return;
        // If the model asked for the next pair inside onResult(), follow() would be entered again
        // before the line that counts down, and the depth would reach 2. It stays at 1 when each
        // request waits for the last answer to return.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // The last argument says whether the translation failed; a failure brings no texts with
        // it.
        if (failing.contains(target))
            model.tCoord().onResult(target, {}, true);
        else
            model.tCoord().onResult(target, translationsOf(target, sources), false);
        --depth;
    }

    MarketingRunModel &model;
    Mode mode = Mode::Answer;
    QStringList failing;
    // Includes requests that were met with silence or failure, so the list shows what the run
    // asked for, not what it got.
    QStringList configs; // "<source>><target>" of every pair asked for
    QList<QStringList> askedSources;
    int depth = 0;
    int maxDepth = 0;
};

// A job's locale, base and headline, as the stand-in renderer saw it.
struct Rendered {
    QString locale;
    QString base;
    QString headline;
    bool operator==(const Rendered &) const = default;
};

// Lets QCOMPARE print a list of rendered jobs.
char *toString(const Rendered &rendered)
{
    // Gives for example "de-DE/one=Hallo". QCOMPARE takes over the returned text and frees it, so
    // it must come from QTest::toString() and not point into a local string.
    return QTest::toString(rendered.locale + QLatin1Char('/') + rendered.base + QLatin1Char('=') + rendered.headline);
}

} // namespace

class MarketingTranslationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void onDeviceChainTranslatesEveryTarget();
    void merge_data();
    void merge();
    void engineHandsOverToOnDevice_data();
    void engineHandsOverToOnDevice();
    void localModelServer_data();
    void localModelServer();
    void warningsStandInOrder();
    void writtenHeadlinesAreNotTranslatedWithoutOverwrite_data();
    void writtenHeadlinesAreNotTranslatedWithoutOverwrite();
    void cancelDuringSecondOnDeviceTargetKeepsTheFirst();
    void engineAnswerAfterCancelIsDropped();
    void unreadableMarketingJsonIsMovedAside();
    void failedMarketingJsonWriteIsReported();
    void agentToolTranslates();

private:
    QString fastlane() const { return m_dir->filePath(QStringLiteral("fastlane")); }
    QString marketingPath() const { return fastlane() + QStringLiteral("/tessarinstudio/marketing.json"); }
    QString shot(const QString &locale, const QString &base) const
    {
        return fastlane() + QStringLiteral("/screenshots/") + locale + QLatin1Char('/') + base + QStringLiteral(".png");
    }
    QString out(const QString &locale, const QString &base) const
    {
        return fastlane() + QStringLiteral("/screenshots/") + locale + QLatin1Char('/') + base
            + QStringLiteral("-store.png");
    }
    MarketingRenderJob job(const QString &locale, const QString &base, const QString &headline) const
    {
        return {shot(locale, base), out(locale, base), headline, MarketingConfig{}, locale, base};
    }
    // The fields after the source headline stay empty, so the template brings no style of its own;
    // merge() sets `bg` where a row needs one.
    MarketingJobTemplate jobTemplate(const QString &locale, const QString &base, const QString &sourceHeadline) const
    {
        return {shot(locale, base), out(locale, base), MarketingConfig{}, locale, base, sourceHeadline, {}, {}};
    }
    // Source images "one" ("Hallo") and "two" ("Welt"), and the same two per target.
    MarketingRunSpec spec(const Engine &engine, const QStringList &targets,
                          const QStringList &sources = {QStringLiteral("Hallo"), QStringLiteral("Welt")}) const
    {
        // The plan has overwrite off, so headlines already written are kept; a test that needs it
        // on builds its own plan.
        MarketingTranslationPlan plan{source, targets, sources, {}, false, engine};
        // Two images per target. With the two of the source language a run over three targets
        // renders 2 + 3 * 2 = 8 images, the number several tests expect.
        for (const QString &target : targets)
            plan.templatesByLocale.insert(target, {jobTemplate(target, QStringLiteral("one"), sources.value(0)),
                                                   jobTemplate(target, QStringLiteral("two"), sources.value(1))});
        return {fastlane(),
                {job(source, QStringLiteral("one"), sources.value(0)), job(source, QStringLiteral("two"), sources.value(1))},
                plan,
                false};
    }
    // Replaces the engines the model would use itself. Call it before startRun(); a test that
    // leaves it out reaches the real engine code.
    void useEngines(std::unique_ptr<MarketingTranslationEngines> engines)
    {
        m_model->setTranslationEngines(std::move(engines));
    }
    // A missing file and one that cannot be read as entries both give an empty map, so tests that
    // care about the difference look at the file itself.
    MarketingEntries savedEntries() const
    {
        const std::optional<QByteArray> bytes = readFile(marketingPath());
        if (!bytes)
            return {};
        return fromJson<MarketingEntries>(QJsonDocument::fromJson(*bytes).object()).value_or(MarketingEntries{});
    }
    void writeMarketing(const MarketingEntries &entries) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(marketingPath()).path()));
        QVERIFY(writeJson(marketingPath(), toJson(entries), JsonStyle::Pretty));
    }
    // Returns a copy taken under the lock, because render jobs add to the list outside the test's
    // control.
    QList<Rendered> rendered() const
    {
        QMutexLocker locker(&m_renderLock);
        return m_rendered;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MarketingRunModel> m_model;
    std::unique_ptr<OnDeviceHost> m_host;
    // Mutable so that the const rendered() can take it. It guards m_rendered, which the render
    // function fills.
    mutable QMutex m_renderLock;
    QList<Rendered> m_rendered;
    QString m_failRender; // base whose rendering fails
    QList<Phase> m_phases;
};

void MarketingTranslationTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void MarketingTranslationTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(fastlane()));
    // One test object serves all functions and rows, so what the last one left in these members
    // has to be cleared by hand.
    m_rendered.clear();
    m_failRender.clear();
    m_phases.clear();
    m_model = std::make_unique<MarketingRunModel>();
    // Writes no file; it only notes what it was asked to render. The note comes before the
    // failure, so a failed job is in the list as well.
    m_model->setRenderJobFunction([this](const MarketingRenderJob &job, const QString &) -> std::optional<QString> {
        QMutexLocker locker(&m_renderLock);
        m_rendered.append({job.localeCode, job.base, job.headline});
        if (job.base == m_failRender)
            return QStringLiteral("kaputt");
        return std::nullopt;
    });
    connect(m_model.get(), &MarketingRunModel::phaseChanged, this, [this] { m_phases.append(m_model->phase()); });
    // Belongs to the new model and hooks itself to its request signal, so it has to be made anew
    // with each model.
    m_host = std::make_unique<OnDeviceHost>(*m_model);
}

// Three targets one after the other, the last of which fails. The failure must not stop the chain
// or the rendering, and only the failed language is left without a translation.
void MarketingTranslationTest::onDeviceChainTranslatesEveryTarget()
{
    m_host->failing = {italian};
    m_model->startRun(spec(Engine::apple(), {englishUS, frenchFR, italian}));
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    QCOMPARE(m_host->configs, (QStringList{"de-DE>en-US", "de-DE>fr-FR", "de-DE>it-IT"}));
    // Answers that come at once never nest the next request inside the last one.
    QCOMPARE(m_host->maxDepth, 1);
    // Only the first four phases matter here; the other rendering phases follow. The total of 8
    // includes the two images of the language that failed.
    QCOMPARE(m_phases.mid(0, 4),
             (QList<Phase>{Phase::translating(localeDisplayNameOnly(englishUS)),
                           Phase::translating(localeDisplayNameOnly(frenchFR)),
                           Phase::translating(localeDisplayNameOnly(italian)), Phase::rendering(0, 8)}));
    QVERIFY(!m_model->tConfig());
    QCOMPARE(m_model->failedLocales(), QStringList{italian});
    // The failed language has no entry at all, not an empty one, and stands in failedLocales()
    // instead.
    QCOMPARE(m_model->results().keys(), (QStringList{englishUS, frenchFR}));

    // Source images first, then the targets in the order of the plan. The Italian images are
    // rendered without a headline, because there was neither a translation nor a text of the
    // user's.
    const QList<Rendered> expected{
        {source, "one", "Hallo"},
        {source, "two", "Welt"},
        {englishUS, "one", translated(englishUS, "Hallo")},
        {englishUS, "two", translated(englishUS, "Welt")},
        {frenchFR, "one", translated(frenchFR, "Hallo")},
        {frenchFR, "two", translated(frenchFR, "Welt")},
        {italian, "one", ""},
        {italian, "two", ""},
    };
    QCOMPARE(rendered(), expected);
    const MarketingEntries entries = savedEntries();
    QCOMPARE(entries.value(frenchFR).value("two.png"), (MktEntry{true, translated(frenchFR, "Welt"), {}, {}, {}}));
    // The failed language gets an entry too, turned on and with an empty headline, which is what
    // the user then fills in by hand.
    QCOMPARE(entries.value(italian).value("one.png"), (MktEntry{true, QString(), {}, {}, {}}));
    // The run writes entries for the targets only; the source language is read from the spec and
    // never stored here.
    QVERIFY(!entries.contains(source));
    QCOMPARE(m_model->warnings(),
             QStringList{localeDisplayNameOnly(italian)
                         + ": nicht übersetzt (Sprachpaket fehlt oder Paar nicht unterstützt), mit vorhandenem "
                           "Text gerendert, Headline bitte manuell nachtragen."});
    // The reminder asks to check new translations, and two languages have some; the failure of the
    // third does not matter for it.
    QVERIFY(m_model->translationReminder());
    QCOMPARE(m_model->finishedCount(), 1);
}

void MarketingTranslationTest::merge_data()
{
    QTest::addColumn<std::optional<MktEntry>>("existing");
    QTest::addColumn<QString>("sourceHeadline");
    QTest::addColumn<std::optional<MktGradient>>("templateBackground");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<MktEntry>("expected");
    QTest::addColumn<bool>("reminder");

    // Each value differs from the template's, so an expected entry shows which side its
    // background, text style and label came from.
    const MktGradient ownBackground{{"#111111", "#222222"}};
    const MktTextStyle ownStyle{"#FFFFFF", "Fett", 0.08, true};
    const MktAILabel ownLabel{false, std::nullopt};
    const MktGradient templateBackground{{"#AAAAAA", "#BBBBBB", "#CCCCCC"}};
    const QString hallo = QStringLiteral("Hallo");
    const QString translation = translated(englishUS, hallo);
    const std::optional<MktEntry> none;
    const std::optional<MktGradient> noBackground;

    // Here and in all rows below the entry ends turned on, also where it was off before.
    QTest::newRow("no entry gets the translation")
        << none << hallo << noBackground << false << false << MktEntry{true, translation, {}, {}, {}} << true;
    // Spaces, line breaks and tabs alone count as no headline, so there is nothing to protect.
    QTest::newRow("blank headline gets the translation, overwrite off")
        << std::optional(MktEntry{false, " \n\t", {}, {}, {}}) << hallo << noBackground << false << false
        << MktEntry{true, translation, {}, {}, {}} << true;
    // The text of the user stays, and with no translation put in there is nothing to remind of.
    QTest::newRow("own headline stays, overwrite off")
        << std::optional(MktEntry{false, "Eigener Text", {}, {}, {}}) << hallo << noBackground << false << false
        << MktEntry{true, "Eigener Text", {}, {}, {}} << false;
    QTest::newRow("own headline replaced, overwrite on")
        << std::optional(MktEntry{true, "Eigener Text", {}, {}, {}}) << hallo << noBackground << true << false
        << MktEntry{true, translation, {}, {}, {}} << true;
    QTest::newRow("failed target without entry: empty headline, on")
        << none << hallo << noBackground << true << true << MktEntry{true, QString(), {}, {}, {}} << false;
    // Overwrite allows replacing a text by a translation, not by nothing: without an answer the
    // old headline stays.
    QTest::newRow("failed target keeps its headline even with overwrite")
        << std::optional(MktEntry{false, "Eigener Text", {}, {}, {}}) << hallo << noBackground << true << true
        << MktEntry{true, "Eigener Text", {}, {}, {}} << false;
    // "Nicht im Plan" was not among the texts sent for translation, so no answer has it as its
    // key. The source text itself goes into the entry, and the reminder asks for a look at it.
    QTest::newRow("headline without translation is taken as it is")
        << none << QStringLiteral("Nicht im Plan") << noBackground << false << false
        << MktEntry{true, "Nicht im Plan", {}, {}, {}} << true;
    QTest::newRow("template without own styles keeps the entry's")
        << std::optional(MktEntry{false, "", ownBackground, ownStyle, ownLabel}) << hallo << noBackground << false
        << false << MktEntry{true, translation, ownBackground, ownStyle, ownLabel} << true;
    // Only the background is given by the template, so only that changes; text style and label are
    // still the entry's.
    QTest::newRow("template's own background replaces the entry's; label stays")
        << std::optional(MktEntry{false, "", ownBackground, ownStyle, ownLabel}) << hallo
        << std::optional(templateBackground) << false << false
        << MktEntry{true, translation, templateBackground, ownStyle, ownLabel} << true;
}

void MarketingTranslationTest::merge()
{
    QFETCH(std::optional<MktEntry>, existing);
    QFETCH(QString, sourceHeadline);
    QFETCH(std::optional<MktGradient>, templateBackground);
    QFETCH(bool, overwrite);
    QFETCH(bool, failed);
    QFETCH(MktEntry, expected);
    QFETCH(bool, reminder);

    // Other languages and other images of the target stay as they are.
    MarketingEntries before;
    // Entries the run has no business with: the source language, a language outside the plan, and
    // another image of the target itself.
    before[source]["one.png"] = MktEntry{true, "Hallo", {}, {}, {}};
    before[QStringLiteral("ja")]["x.png"] = MktEntry{false, "こんにちは", {}, {}, MktAILabel{true, "KI"}};
    before[englishUS]["other.png"] = MktEntry{false, "Anderes", {}, {}, {}};
    if (existing)
        before[englishUS]["one.png"] = *existing;
    writeMarketing(before);
    if (failed)
        m_host->failing = {englishUS};

    MarketingRunSpec run{fastlane(), {job(source, "one", "Hallo")},
                         MarketingTranslationPlan{source, {englishUS}, {"Hallo"}, {}, overwrite, Engine::apple()}, false};
    MarketingJobTemplate target = jobTemplate(englishUS, "one", sourceHeadline);
    // Set here because jobTemplate() leaves it empty; without a value the entry keeps the
    // background it had.
    target.bg = templateBackground;
    run.translation->templatesByLocale.insert(englishUS, {target});
    m_model->startRun(run);
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    // The whole file is compared, with exactly one entry exchanged, so any change to a bystander
    // is found as well.
    MarketingEntries after = before;
    after[englishUS]["one.png"] = expected;
    QCOMPARE(savedEntries(), after);
    QCOMPARE(m_model->translationReminder(), reminder);
    // The image is rendered with the merged headline, not with the bare translation: a kept
    // "Eigener Text" is what appears on it.
    QCOMPARE(rendered(), (QList<Rendered>{{source, "one", "Hallo"}, {englishUS, "one", expected.headline}}));
}

void MarketingTranslationTest::engineHandsOverToOnDevice_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QStringList>("unanswered"); // targets the engine answers with nothing
    QTest::addColumn<QStringList>("shortOne");   // targets it answers one translation short
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("onDevice");   // targets handed on
    QTest::addColumn<QStringList>("engines");    // named in the reminder: who translated

    // Nothing is contacted at this address, since the test puts FakeEngines in place. The engine
    // here only decides which name the messages use.
    const Engine local = Engine::local("http://127.0.0.1:1/v1", "m");
    QTest::newRow("all answered") << local << true << QStringList() << QStringList() << QStringList()
                                  << QStringList() << QStringList{"Lokales Modell"};
    QTest::newRow("unavailable: every target on-device")
        << local << false << QStringList() << QStringList()
        << QStringList{"Lokales Modell nicht verfügbar, Apple übersetzt."} << QStringList{englishUS, frenchFR, italian}
        << QStringList{"on-device"};
    QTest::newRow("agent unavailable") << Engine::agentTool(MarketingAgentKind::Codex) << false << QStringList()
                                       << QStringList() << QStringList{"Codex nicht verfügbar, Apple übersetzt."}
                                       << QStringList{englishUS, frenchFR, italian} << QStringList{"on-device"};
    // English comes back with one of two texts, Italian with none, so the warning counts 2
    // languages and both go on-device in the order of the plan. French was complete and stays with
    // Claude Code, which is why the reminder names two translators.
    QTest::newRow("one short and one unanswered, in target order")
        << Engine::agentTool(MarketingAgentKind::Claude) << true << QStringList{italian} << QStringList{englishUS}
        << QStringList{"2 Sprache(n): Claude Code unvollständig, Apple springt ein."} << QStringList{englishUS, italian}
        << QStringList{"on-device", "Claude Code"};
}

void MarketingTranslationTest::engineHandsOverToOnDevice()
{
    QFETCH(Engine, engine);
    QFETCH(bool, available);
    QFETCH(QStringList, unanswered);
    QFETCH(QStringList, shortOne);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, onDevice);
    QFETCH(QStringList, engines);

    auto fakes = std::make_unique<FakeEngines>();
    FakeEngines &fake = *fakes;
    fake.isAvailable = available;
    for (const QString &target : unanswered)
        fake.answers.insert(target, std::nullopt);
    // One answer for two sources. The run must treat the whole target as incomplete and hand on
    // both texts, not only the missing one.
    for (const QString &target : shortOne)
        fake.answers.insert(target, Translations{{"Hallo", translated(target, "Hallo")}});
    useEngines(std::move(fakes));

    m_model->startRun(spec(engine, {englishUS, frenchFR, italian}));
    QTRY_COMPARE(m_model->phase(), Phase::idle());
    // The first target is shown as being translated even if the engine then turns out to be
    // unavailable.
    QCOMPARE(m_phases.constFirst(), Phase::translating(localeDisplayNameOnly(englishUS)));

    // An unavailable engine is not asked for a single translation.
    QCOMPARE(fake.asked, available ? (QStringList{englishUS, frenchFR, italian}) : QStringList());
    QCOMPARE(m_model->warnings(), warnings);
    QStringList configs;
    for (const QString &target : onDevice)
        configs.append(source + QLatin1Char('>') + target);
    QCOMPARE(m_host->configs, configs);
    // Whoever translated, every target ends with both translations.
    for (const QString &target : {englishUS, frenchFR, italian})
        QCOMPARE(m_model->results().value(target), translationsOf(target, {"Hallo", "Welt"}));
    QCOMPARE(savedEntries().value(frenchFR).value("one.png").headline, translated(frenchFR, "Hallo"));
    QCOMPARE(rendered().size(), 8);
    // The task must be let go when it is done, otherwise the model would look as if it were still
    // translating.
    QVERIFY(!m_model->translationTask());
    QVERIFY(m_model->translationReminder());
    QCOMPARE(m_model->reminderEngines(), engines);
}

void MarketingTranslationTest::localModelServer_data()
{
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("asked"); // the model named in the chats; empty: no chat

    // A name of blanks counts as no name, so the run takes the first model the server lists.
    QTest::newRow("blank model name: the first listed")
        << QStringList{"erstes", "zweites"} << " \n" << QStringList{"Hallo", "Welt"} << QStringList() << "erstes";
    // The blanks around the name are removed before it is sent.
    QTest::newRow("named model") << QStringList{"erstes", "zweites"} << " zweites " << QStringList{"Hallo", "Welt"}
                                 << QStringList() << "zweites";
    // A server that answers but offers no model is as good as absent: no chat is sent, and both
    // languages go on-device.
    QTest::newRow("server lists none") << QStringList() << "" << QStringList{"Hallo", "Welt"}
                                       << QStringList{"Lokales Modell nicht verfügbar, Apple übersetzt."} << "";
    // Translations are kept by source text, so two equal sources leave one pair where two are
    // expected. The chats were sent, but both languages count as incomplete and are handed on.
    QTest::newRow("equal sources pair short")
        << QStringList{"erstes"} << "" << QStringList{"Hallo", "Hallo"}
        << QStringList{"2 Sprache(n): Lokales Modell unvollständig, Apple springt ein."} << "erstes";
}

void MarketingTranslationTest::localModelServer()
{
    QFETCH(QStringList, models);
    QFETCH(QString, model);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, warnings);
    QFETCH(QString, asked);

    // No FakeEngines in this test: the model's own engine talks to this server on the local
    // machine, from listing the models to reading the answers.
    test::FakeModelServer server;
    server.setModels(models);
    m_model->startRun(spec(Engine::local(server.baseUrl(), model), {englishUS, frenchFR}, sources));
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    QCOMPARE(m_model->warnings(), warnings);
    const QList<QJsonObject> chats = server.chatBodies();
    // One chat for each of the two targets, with all texts of the target in it, not one per text.
    QCOMPARE(chats.size(), asked.isEmpty() ? 0 : 2);
    for (const QJsonObject &chat : chats)
        QCOMPARE(chat.value("model").toString(), asked);
    if (warnings.isEmpty()) {
        // The server echoes its input: each text comes back as its own translation.
        QCOMPARE(m_model->results().value(frenchFR), (Translations{{"Hallo", "Hallo"}, {"Welt", "Welt"}}));
        QCOMPARE(m_host->configs, QStringList());
    } else {
        // Whether the server had no model or its answers were short, every target ends up with the
        // on-device task.
        QCOMPARE(m_host->configs, (QStringList{"de-DE>en-US", "de-DE>fr-FR"}));
    }
}

void MarketingTranslationTest::writtenHeadlinesAreNotTranslatedWithoutOverwrite_data()
{
    QTest::addColumn<bool>("onDevice");
    QTest::newRow("on-device") << true;
    QTest::newRow("local model") << false;
}

void MarketingTranslationTest::writtenHeadlinesAreNotTranslatedWithoutOverwrite()
{
    // The same rule has to hold on both paths, so each row also checks that the other path was not
    // asked.
    QFETCH(bool, onDevice);
    // English has both headlines written (a changed master headline included), French
    // one of them, Italian none.
    MarketingEntries before;
    before[englishUS]["one.png"] = MktEntry{true, "Hello", {}, {}, {}};
    before[englishUS]["two.png"] = MktEntry{true, "World", {}, {}, {}};
    before[frenchFR]["one.png"] = MktEntry{true, "Bonjour", {}, {}, {}};
    writeMarketing(before);
    auto fakes = std::make_unique<FakeEngines>();
    FakeEngines &fake = *fakes;
    useEngines(std::move(fakes));

    const Engine engine = onDevice ? Engine::apple() : Engine::local("http://127.0.0.1:1/v1", "m");
    m_model->startRun(spec(engine, {englishUS, frenchFR, italian}));
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    // Only what fills an empty headline is asked for; English not at all.
    const QList<QStringList> sources{{"Welt"}, {"Hallo", "Welt"}};
    // French already has "one", so only "Welt" is sent; Italian has nothing and gets both. English
    // is complete and is missing from the list, where an empty request would otherwise show.
    if (onDevice) {
        QCOMPARE(m_host->configs, (QStringList{source + '>' + frenchFR, source + '>' + italian}));
        QCOMPARE(m_host->askedSources, sources);
        QVERIFY(fake.asked.isEmpty());
    } else {
        QCOMPARE(fake.asked, (QStringList{frenchFR, italian}));
        QCOMPARE(fake.askedSources, sources);
        QVERIFY(m_host->configs.isEmpty());
    }
    const MarketingEntries after = savedEntries();
    // The written texts survive and the gaps are filled, also within one language: French keeps
    // "Bonjour" and gets a translation for the second image.
    QCOMPARE(after.value(englishUS).value("two.png").headline, QStringLiteral("World"));
    QCOMPARE(after.value(frenchFR).value("one.png").headline, QStringLiteral("Bonjour"));
    QCOMPARE(after.value(frenchFR).value("two.png").headline, translated(frenchFR, "Welt"));
    QCOMPARE(after.value(italian).value("one.png").headline, translated(italian, "Hallo"));
    // The languages that kept written text are named.
    QCOMPARE(m_model->warnings(),
             QStringList{localeDisplayNameOnly(englishUS) + ", " + localeDisplayNameOnly(frenchFR)
                         + ": vorhandene Headlines behalten, nicht neu übersetzt („Vorhandene Headlines dabei "
                           "überschreiben“ ist aus). Wurde die Master-Headline geändert, dort bitte prüfen."});
    // Some headlines are new translations, so the reminder is shown beside the warning about the
    // kept ones.
    QVERIFY(m_model->translationReminder());

    // Every headline written: nothing is asked for, and the run still renders.
    m_host->configs.clear();
    fake.asked.clear();
    before[frenchFR]["two.png"] = MktEntry{true, "Monde", {}, {}, {}};
    before[italian]["one.png"] = MktEntry{true, "Ciao", {}, {}, {}};
    before[italian]["two.png"] = MktEntry{true, "Mondo", {}, {}, {}};
    writeMarketing(before);
    m_rendered.clear();
    // The same model is used again, so this also shows that nothing of the first run's
    // translations comes back.
    m_model->startRun(spec(engine, {englishUS, frenchFR, italian}));
    QTRY_COMPARE(m_model->phase(), Phase::idle());
    QVERIFY(m_host->configs.isEmpty());
    QVERIFY(fake.asked.isEmpty());
    QCOMPARE(rendered().size(), 8);
    // The entries are the ones written above, although the run had three languages in its plan.
    QCOMPARE(savedEntries(), before);
    QVERIFY(!m_model->translationReminder());
}

// Lets as many things go wrong in one run as it can report: the render, the engine, the on-device
// layer, both languages and a long headline. The order of the texts is what counts.
void MarketingTranslationTest::warningsStandInOrder()
{
    // A screenshot the long-headline check can measure, with a headline of three lines.
    const QString tall = QStringLiteral("Eins\nZwei\nDrei");
    QVERIFY(QDir().mkpath(QFileInfo(shot(source, "one")).path()));
    QImage image(1290, 2796, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QVERIFY(image.save(shot(source, "one")));
    // The second source image fails. The queue stops there, so no image of a target language is
    // rendered, and the texts about them have to say so.
    m_failRender = QStringLiteral("two");
    m_host->failing = {englishUS, frenchFR};
    // Without this the unavailable engine would hand its targets on, and its message would end
    // with "Apple übersetzt.".
    m_model->setOnDeviceTranslationAvailable(false);
    auto engines = std::make_unique<FakeEngines>();
    engines->isAvailable = false;
    useEngines(std::move(engines));

    m_model->startRun(spec(Engine::local("http://127.0.0.1:1/v1", ""), {englishUS, frenchFR}, {tall, "Welt"}));
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    // Without an on-device layer nobody takes over; and the render stopped before the
    // untranslated languages, so they are not said to be rendered.
    const QString untranslated = QStringLiteral(": nicht übersetzt (keine Übersetzung auf dem Gerät verfügbar), "
                                                "nichts gerendert, Headline bitte manuell nachtragen.");
    // From the most serious to the least: the failed render, then what kept the translation from
    // working, then the languages it left out in the order of the plan, and the headline hint
    // last.
    QCOMPARE(m_model->warnings(),
             (QStringList{"Render-Fehler: kaputt", "Lokales Modell nicht verfügbar.",
                          OnDeviceTranslation::unavailableMessage(), localeDisplayNameOnly(englishUS) + untranslated,
                          localeDisplayNameOnly(frenchFR) + untranslated,
                          localeDisplayNameOnly(source) + " · one: 3 Zeilen, Schrift wird klein"}));
    // The headline warnings can also be read on their own, with the same text as in the full list.
    QCOMPARE(m_model->longHeadlineWarnings(), QStringList{m_model->warnings().constLast()});
}

// Cancelling while translating takes effect at once, unlike cancelling while rendering, which
// waits for the job in progress.
void MarketingTranslationTest::cancelDuringSecondOnDeviceTargetKeepsTheFirst()
{
    m_host->mode = OnDeviceHost::Mode::Silent;
    m_model->startRun(spec(Engine::apple(), {englishUS, frenchFR, italian}));
    // The first request is there as soon as startRun() returns, which is why no wait is needed.
    QCOMPARE(m_model->tConfig()->target, englishUS);
    m_model->tCoord().onResult(englishUS, translationsOf(englishUS, {"Hallo", "Welt"}), false);
    // Needs a wait, because the next request is made from the event loop and not inside
    // onResult().
    QTRY_COMPARE(m_model->phase(), Phase::translating(localeDisplayNameOnly(frenchFR)));
    // Holds the targets that have not been asked for yet; French is already being translated and
    // is no longer in it.
    QCOMPARE(m_model->queue(), QStringList{italian});

    m_model->cancelRun();
    QCOMPARE(m_model->phase(), Phase::idle());
    QVERIFY(!m_model->tConfig());
    QCOMPARE(m_model->queue(), QStringList());
    // A late answer changes nothing.
    m_model->tCoord().onResult(frenchFR, translationsOf(frenchFR, {"Hallo", "Welt"}), false);
    // Gives anything the late answer might have set off the time to run before the checks.
    QTest::qWait(50);
    QCOMPARE(m_model->results().keys(), QStringList{englishUS});
    QCOMPARE(m_model->phase(), Phase::idle());
    // marketing.json is written after the last language, so a cancel before that leaves no file,
    // although the English result is kept in the model.
    QVERIFY(!QFileInfo::exists(marketingPath()));
    QCOMPARE(rendered(), QList<Rendered>());
    QCOMPARE(m_model->finishedCount(), 0);
}

// The engine may ignore a cancel and answer later. That answer belongs to a run that is over and
// must be dropped.
void MarketingTranslationTest::engineAnswerAfterCancelIsDropped()
{
    auto engines = std::make_unique<FakeEngines>();
    FakeEngines &fake = *engines;
    fake.hold = true;
    useEngines(std::move(engines));
    m_model->startRun(spec(Engine::local("http://127.0.0.1:1/v1", "m"), {englishUS, frenchFR}));
    // The run asks for availability first, so the translation may begin only after startRun() has
    // returned.
    QTRY_VERIFY(fake.held);

    m_model->cancelRun();
    QCOMPARE(m_model->phase(), Phase::idle());
    QVERIFY(!m_model->translationTask());
    // The token given to the engine must be cancelled too, so that a real one can stop its work.
    QVERIFY(fake.heldToken.isCancelled());
    // The answer arrives now, with the run cancelled. Were it accepted, French would be asked
    // next, which the list of targets below would show.
    fake.release();
    QTest::qWait(50);
    QCOMPARE(fake.asked, QStringList{englishUS});
    QVERIFY(m_model->results().isEmpty());
    QVERIFY(!QFileInfo::exists(marketingPath()));
    QCOMPARE(m_phases.constLast(), Phase::idle());

    // The next run is not disturbed by the old one.
    m_model->startRun(spec(Engine::local("http://127.0.0.1:1/v1", "m"), {frenchFR}));
    QTRY_COMPARE(m_model->finishedCount(), 1);
    QCOMPARE(m_model->results().keys(), QStringList{frenchFR});
}

void MarketingTranslationTest::unreadableMarketingJsonIsMovedAside()
{
    // Valid JSON, but `on` holds a text where true or false belongs, so the file cannot be read as
    // entries.
    const QByteArray broken = R"({"en-US":{"one.png":{"on":"ja","headline":"Hallo"}}})";
    QVERIFY(QDir().mkpath(QFileInfo(marketingPath()).path()));
    QVERIFY(writeFileAtomically(marketingPath(), broken));

    m_model->startRun(spec(Engine::apple(), {englishUS}));
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    // The end of the name differs from run to run, hence the pattern; the folder must hold exactly
    // one such file.
    const QStringList aside = QDir(QFileInfo(marketingPath()).path())
                                  .entryList({QStringLiteral("marketing.json.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The copy has the old bytes unchanged, so the user can still get at what was in it.
    QCOMPARE(*readFile(QFileInfo(marketingPath()).path() + QLatin1Char('/') + aside.first()), broken);
    // The one wording of every file set aside, with the reason.
    QCOMPARE(m_model->warnings(),
             QStringList{setAsideNotice(marketingPath(), QStringLiteral("Einträge haben nicht den erwarteten Aufbau"),
                                        aside.first())});
    // A new marketing.json is written in the old one's place with the translations of this run,
    // and the run goes on: 2 source and 2 English images.
    QCOMPARE(savedEntries().value(englishUS).value("one.png").headline, translated(englishUS, "Hallo"));
    QCOMPARE(rendered().size(), 4);
}

void MarketingTranslationTest::failedMarketingJsonWriteIsReported()
{
    // A file where the folder should be: nothing can be written below it.
    QVERIFY(writeFileAtomically(fastlane() + QStringLiteral("/tessarinstudio"), "kein Ordner"));

    m_model->startRun(spec(Engine::apple(), {englishUS}));
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    QCOMPARE(m_model->warnings().size(), 1);
    QVERIFY2(m_model->warnings().first().startsWith("marketing.json nicht gespeichert: "),
             qPrintable(m_model->warnings().first()));
    // There must be a reason behind the prefix; the words come from the system, so only their
    // presence is checked.
    QVERIFY(m_model->warnings().first().size() > QStringLiteral("marketing.json nicht gespeichert: ").size());
    // Rendering goes on with the translations.
    QCOMPARE(rendered().size(), 4);
    // Index 2 is the first image after the two of the source language. Its headline comes from
    // memory, since the file could not be written.
    QCOMPARE(rendered().at(2), (Rendered{englishUS, "one", translated(englishUS, "Hallo")}));
    QCOMPARE(m_model->finishedCount(), 1);
}

void MarketingTranslationTest::agentToolTranslates()
{
    test::AgentStubs stubs;
    QVERIFY(stubs.isValid());
    // Removes what an earlier test may have left, and is called again after the run, because the
    // environment belongs to the whole process and not to this test.
    test::AgentStubs::clearOptions();
    // The list stands behind other words, as in a chatty reply, and has to be found there. Its
    // items are paired by position: "Hello" with "Hallo", "World" with "Welt".
    qputenv("TSN_STUB_AGENT_REPLY", R"(Hier: ["Hello","World"])");
    m_model->startRun(spec(Engine::agentTool(MarketingAgentKind::Claude), {englishUS}));
    // Allows a minute, since this goes through the real agent engine and a stub program, not
    // through FakeEngines.
    QTRY_COMPARE_WITH_TIMEOUT(m_model->phase(), Phase::idle(), 60000);
    test::AgentStubs::clearOptions();

    QCOMPARE(m_model->warnings(), QStringList());
    QCOMPARE(m_model->results().value(englishUS), (Translations{{"Hallo", "Hello"}, {"Welt", "World"}}));
    QCOMPARE(savedEntries().value(englishUS).value("two.png").headline, QStringLiteral("World"));
}

QTEST_MAIN(MarketingTranslationTest)
#include "tst_marketingtranslation.moc"
