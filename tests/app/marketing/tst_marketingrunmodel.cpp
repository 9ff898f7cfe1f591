// The marketing run: its start and cancel, the render queue with a stand-in for the
// renderer (failures, cancels, the order of its warnings), the long-headline check, the
// upload selection it replaces, and one run through the real renderer.
#include "app/marketing/MarketingRunModel.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tsn;
using Phase = MarketingRunModel::Phase;

Q_DECLARE_METATYPE(tsn::MarketingRunModel::Phase)

namespace {

// Three lines is one more than the "Zwei\nZeilen" case that passes without a warning, so this
// headline warns by its line count alone, whatever font size it gets.
const QString tallHeadline = QStringLiteral("Eins\nZwei\nDrei");

// Stands in for the renderer: writes a few bytes to each job's output, fails the job
// whose base is `failOn`, and, when blocking, waits for the test before it returns.
struct FakeRenderer {
    // Guards `rendered` and `blocking`: a job runs off the test thread, while the test reads the
    // list through renderedBases().
    QMutex lock;
    QStringList rendered; // bases, in the order they were rendered
    QString failOn;
    // Set before startRun(); each job copies it under the lock as it begins.
    bool blocking = false;
    // Gets one permit from each blocked job, so a test that acquires one knows a job is really
    // inside the renderer.
    QSemaphore entered;
    // One permit lets one blocked job return. The tests release as many as the run has jobs, so a
    // job that should not have started shows up in `rendered` and does not hang.
    QSemaphore proceed;

    // The returned function captures `this`, so it may be called only while this object lives. It
    // follows the renderer's contract: nothing means the image was written, a text is the reason
    // it was not, which the model puts behind "Render-Fehler: ".
    MarketingRunModel::RenderJobFunction function()
    {
        return [this](const MarketingRenderJob &job, const QString &) -> std::optional<QString> {
            bool block = false;
            {
                // The lock ends with this block, before the job waits below. Held any longer, it
                // would make renderedBases() hang for as long as a blocked job waits.
                QMutexLocker locker(&lock);
                rendered.append(job.base);
                block = blocking;
            }
            if (block) {
                entered.release();
                proceed.acquire();
            }
            // Comes after the note in `rendered` and before the write, so a failed job counts as
            // tried but leaves no output file.
            if (job.base == failOn)
                return QStringLiteral("Rendern fehlgeschlagen: kaputt");
            // The folder may not exist yet, since many tests name jobs without writing a
            // screenshot. The three bytes are no image; the tests that use this renderer ask only
            // whether the file is there.
            if (!QDir().mkpath(QFileInfo(job.out).path()) || !writeFileAtomically(job.out, "png"))
                return QStringLiteral("nicht geschrieben");
            return std::nullopt;
        };
    }
    QStringList renderedBases()
    {
        QMutexLocker locker(&lock);
        return rendered;
    }
};

// One spy per signal of the model, to see that nothing at all changed.
struct AllSignals {
    explicit AllSignals(MarketingRunModel &model)
    {
        const QMetaObject *meta = model.metaObject();
        // Starting at methodOffset() leaves out the signals inherited from QObject and takes in
        // those the model declares itself, so a new signal is watched without a change here.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(&model, meta->method(i)));
        }
    }
    // Gives the signatures, such as "phaseChanged()", of the signals emitted since this object was
    // built; what came before is not seen.
    QStringList fired() const
    {
        QStringList names;
        for (const auto &spy : spies) {
            if (!spy->isEmpty())
                names.append(QString::fromLatin1(spy->signal()));
        }
        return names;
    }
    // Held by pointer because a QSignalSpy can be neither copied nor moved, which a vector of the
    // spies themselves would need.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

} // namespace

class MarketingRunModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void failureStopsTheQueueAndLeadsTheWarnings();
    void cancelWaitsForTheJobInProgress();
    void startWhileRenderingChangesNothing();
    void specWithoutJobsStaysIdle();
    void planWithoutTargetsRendersTheSourceAlone();
    void nextRunStartsWithFreshNotices();
    void uploadSelection_data();
    void uploadSelection();
    void selectionNotAskedForIsNeitherReadNorWritten();
    void headlineBand_data();
    void headlineBand();
    void longHeadlineWarning_data();
    void longHeadlineWarning();
    void renderJobReportsWhatStoppedIt();
    void realRendererWritesOpaqueImages();
    void storeImageOnAFullDiskIsNotCountedAsWritten();

private:
    QString fastlane() const { return m_dir->filePath(QStringLiteral("fastlane")); }
    QString selectionPath() const { return fastlane() + QStringLiteral("/tessarinstudio/upload-selection.json"); }
    QString shot(const QString &locale, const QString &base) const
    {
        return fastlane() + QStringLiteral("/screenshots/") + locale + QLatin1Char('/') + base + QStringLiteral(".png");
    }
    // Builds the job without touching the disk. The output stands beside the source: base "one" in
    // de-DE reads screenshots/de-DE/one.png and writes screenshots/de-DE/one-store.png, and that
    // last name is what the upload selection lists.
    MarketingRenderJob job(const QString &locale, const QString &base, const QString &headline = {}) const
    {
        const QString src = shot(locale, base);
        return {src, QFileInfo(src).path() + QLatin1Char('/') + base + QStringLiteral("-store.png"), headline,
                MarketingConfig{}, locale, base};
    }
    // A run without translation, as the empty third field says. It replaces the upload selection
    // unless the caller turns that off.
    MarketingRunSpec spec(QList<MarketingRenderJob> jobs, bool replaceSelection = true) const
    {
        return {fastlane(), std::move(jobs), std::nullopt, replaceSelection};
    }
    // A screenshot of `size` for the long-headline check to measure.
    void writeShot(const QString &locale, const QString &base, QSize size = QSize(1290, 2796)) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(shot(locale, base)).path()));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QVERIFY(image.save(shot(locale, base)));
    }
    void writeSelection(const QByteArray &bytes) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(selectionPath()).path()));
        QVERIFY(writeFileAtomically(selectionPath(), bytes));
    }

    // Members are destroyed in reverse order: first the model, whose render function points into
    // the renderer, then the renderer, then the folder both work in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeRenderer> m_renderer;
    std::unique_ptr<MarketingRunModel> m_model;
};

// The expected warnings contain names such as "Deutsch (Deutschland)". Without this default they
// would depend on the language of the machine that runs the tests.
void MarketingRunModelTest::initTestCase()
{
    // Language names as a German user reads them.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// Runs before every test function and every data row, so each begins with an empty project folder,
// a model whose finishedCount() is 0 and a renderer that neither fails nor blocks.
void MarketingRunModelTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(fastlane()));
    m_renderer = std::make_unique<FakeRenderer>();
    m_model = std::make_unique<MarketingRunModel>();
    // From here on no test needs ImageMagick unless it sets the real renderer itself.
    m_model->setRenderJobFunction(m_renderer->function());
}

// Five jobs, the third of which fails. The run must stop there, leave the upload selection alone,
// and still report the long headlines of all jobs, including one it never reached.
void MarketingRunModelTest::failureStopsTheQueueAndLeadsTheWarnings()
{
    writeShot(QStringLiteral("de-DE"), QStringLiteral("one"));
    writeShot(QStringLiteral("de-DE"), QStringLiteral("four"));
    const QByteArray selection = R"({"de-DE":["old.png"]})";
    writeSelection(selection);
    m_renderer->failOn = QStringLiteral("three");
    QList<Phase> phases;
    // The signal carries no value, so the phase is read at the moment it is announced. That keeps
    // the short phases between two jobs, which polling could miss.
    connect(m_model.get(), &MarketingRunModel::phaseChanged, this, [&] { phases.append(m_model->phase()); });

    m_model->startRun(spec({job("de-DE", "one", tallHeadline), job("de-DE", "two", "Kurz"), job("de-DE", "three"),
                            job("de-DE", "four", tallHeadline), job("de-DE", "five")}));
    // The first phase is set before startRun() returns; the rest follows through the event loop.
    QCOMPARE(m_model->phase(), Phase::rendering(0, 5));
    QVERIFY(m_model->renderTask());
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    // The number is the index of the job being rendered, counted from 0. After the failure at
    // index 2 the run goes straight to idle, with no rendering(3, 5) between.
    QCOMPARE(phases, (QList<Phase>{Phase::rendering(0, 5), Phase::rendering(1, 5), Phase::rendering(2, 5),
                                   Phase::idle()}));
    QCOMPARE(m_renderer->renderedBases(), (QStringList{"one", "two", "three"}));
    QVERIFY(QFileInfo::exists(job("de-DE", "one").out));
    QVERIFY(QFileInfo::exists(job("de-DE", "two").out));
    QVERIFY(!QFileInfo::exists(job("de-DE", "three").out));
    QVERIFY(!QFileInfo::exists(job("de-DE", "four").out));
    // The render error comes first although the headline check does not depend on it, and the
    // headline warnings follow in job order. "four" is named too, because the check looks at the
    // jobs of the spec and not at what was rendered.
    QCOMPARE(m_model->warnings(),
             (QStringList{"Render-Fehler: Rendern fehlgeschlagen: kaputt",
                          "Deutsch (Deutschland) · one: 3 Zeilen, Schrift wird klein",
                          "Deutsch (Deutschland) · four: 3 Zeilen, Schrift wird klein"}));
    // Compared byte for byte: a run that failed must not even rewrite the file with the same
    // content.
    QCOMPARE(*readFile(selectionPath()), selection);
    // A failed run counts as finished, a cancelled one does not; see
    // cancelWaitsForTheJobInProgress().
    QCOMPARE(m_model->finishedCount(), 1);
    QVERIFY(!m_model->renderTask());
    QCOMPARE(m_model->warningsOwnerPath(), std::optional(fastlane()));
}

// Cancelling while rendering is only a request. The job in progress is left to end, and the model
// reports idle after that, so nobody sees an idle model while a file is still being written.
void MarketingRunModelTest::cancelWaitsForTheJobInProgress()
{
    m_renderer->blocking = true;
    m_model->startRun(spec({job("de-DE", "one"), job("de-DE", "two"), job("de-DE", "three")}));
    // Blocks the test thread for up to ten seconds without running its event loop, which works
    // because the job is on another thread. Past this line job "one" is certainly in progress.
    QVERIFY(m_renderer->entered.tryAcquire(1, 10000));

    m_model->cancelRun();
    QCOMPARE(m_model->phase(), Phase::rendering(0, 3));
    QVERIFY(m_model->renderTask() && m_model->renderTask()->isCancelled());
    // Lets the event loop run while the job is still held, so a phase that changed too early would
    // show in the next line.
    QTest::qWait(50);
    QCOMPARE(m_model->phase(), Phase::rendering(0, 3));

    // One permit per job, although one should be enough: a job wrongly started after the cancel
    // would pass and be found in the list below.
    m_renderer->proceed.release(3);
    QTRY_COMPARE(m_model->phase(), Phase::idle());
    // The job in progress was written; none after it started; nothing was counted.
    QCOMPARE(m_renderer->renderedBases(), QStringList{"one"});
    QVERIFY(QFileInfo::exists(job("de-DE", "one").out));
    QVERIFY(!QFileInfo::exists(selectionPath()));
    QCOMPARE(m_model->finishedCount(), 0);
    QVERIFY(m_model->warnings().isEmpty());
    QVERIFY(!m_model->renderTask());
}

// A second start during a run must be ignored as a whole: no signal, no new value, no job added.
void MarketingRunModelTest::startWhileRenderingChangesNothing()
{
    m_renderer->blocking = true;
    m_model->startRun(spec({job("de-DE", "one"), job("de-DE", "two")}));
    QVERIFY(m_renderer->entered.tryAcquire(1, 10000));
    // Set before the spies exist, so its own signal is not counted. A start that is accepted
    // clears the warnings, so this text would be gone if the second one were.
    m_model->setWarnings({QStringLiteral("vom Browser")});

    AllSignals spies(*m_model);
    const QString other = m_dir->filePath(QStringLiteral("other"));
    // Differs from the running spec in every field: folder, jobs, plan and upload selection.
    // Whichever one the model took over, a comparison below would fail.
    m_model->startRun({other, {job("en-US", "x", tallHeadline)},
                       MarketingTranslationPlan{"de-DE", {"en-US"}, {"Hallo"}, {}, true, {}}, false});
    QCOMPARE(spies.fired(), QStringList());
    QCOMPARE(m_model->phase(), Phase::rendering(0, 2));
    QCOMPARE(m_model->warnings(), QStringList{"vom Browser"});
    QCOMPARE(m_model->fastlaneDirectory(), std::optional(fastlane()));
    QVERIFY(!m_model->plan());
    QVERIFY(m_model->replaceUploadSelection());

    // One permit for each of the two jobs of the first run. Both must still be rendered, and "x"
    // must not.
    m_renderer->proceed.release(2);
    QTRY_COMPARE(m_model->phase(), Phase::idle());
    QCOMPARE(m_renderer->renderedBases(), (QStringList{"one", "two"}));
}

// A spec without jobs is accepted but has nothing to do, so it must neither show a rendering phase
// nor count as a finished run.
void MarketingRunModelTest::specWithoutJobsStaysIdle()
{
    AllSignals spies(*m_model);
    m_model->startRun(spec({}));
    QCOMPARE(m_model->phase(), Phase::idle());
    // Other signals are allowed, since the model may take over the values of the spec.
    QVERIFY(!spies.fired().contains(QStringLiteral("phaseChanged()")));
    QVERIFY(!m_model->renderTask());
    QTest::qWait(20);
    QCOMPARE(m_model->finishedCount(), 0);
    // The upload selection was asked for, yet not even its folder may appear. Hidden entries are
    // listed too, so a temporary file would be found.
    QCOMPARE(QDir(fastlane()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // Cancelling when nothing runs leaves the model idle.
    m_model->cancelRun();
    QCOMPARE(m_model->phase(), Phase::idle());
}

// A plan that names no target language is dropped: plan() stays empty, no translation starts, and
// the source images are rendered as in a run without a plan.
void MarketingRunModelTest::planWithoutTargetsRendersTheSourceAlone()
{
    QSignalSpy plans(m_model.get(), &MarketingRunModel::planChanged);
    QSignalSpy jobs(m_model.get(), &MarketingRunModel::sourceJobsChanged);
    MarketingRunSpec withPlan = spec({job("de-DE", "one")});
    withPlan.translation = MarketingTranslationPlan{"de-DE", {}, {"Hallo"}, {}, false, {}};
    m_model->startRun(withPlan);
    QVERIFY(!m_model->plan());
    QCOMPARE(m_model->sourceJobs(), withPlan.sourceJobs);
    QTRY_COMPARE(m_model->finishedCount(), 1);
    QCOMPARE(m_renderer->renderedBases(), QStringList{"one"});

    // The plan and the jobs notify on every run, the same again too.
    m_model->startRun(withPlan);
    // Checked before the second run has ended: both signals are sent inside startRun(), once per
    // start, even when the values are equal.
    QCOMPARE(plans.size(), 2);
    QCOMPARE(jobs.size(), 2);
    QTRY_COMPARE(m_model->finishedCount(), 2);
}

// Warnings and the translation reminder belong to one run. The next start must clear them at once,
// not when it ends.
void MarketingRunModelTest::nextRunStartsWithFreshNotices()
{
    m_renderer->failOn = QStringLiteral("one");
    m_model->startRun(spec({job("de-DE", "one")}));
    QTRY_COMPARE(m_model->finishedCount(), 1);
    QCOMPARE(m_model->warnings().size(), 1);
    m_model->setTranslationReminder(true);

    // The first run has finished, so no job is reading this value now.
    m_renderer->failOn.clear();
    m_model->startRun(spec({job("de-DE", "one")}));
    // Looked at directly after the start, before the event loop has run, and again at the end,
    // when the run without a failure must have added nothing.
    QVERIFY(m_model->warnings().isEmpty());
    QVERIFY(!m_model->translationReminder());
    QTRY_COMPARE(m_model->finishedCount(), 2);
    QVERIFY(m_model->warnings().isEmpty());
}

void MarketingRunModelTest::uploadSelection_data()
{
    QTest::addColumn<QByteArray>("before"); // "<none>": no file; "<link>": a link out of the folder
    QTest::addColumn<QByteArray>("after");  // compact; empty: the file is as it was
    QTest::addColumn<QString>("warning");

    // Traced from the jobs b, c, a, b of the test: de-DE has b, a, b, which becomes a-store.png,
    // b-store.png, sorted and without the double; en-US has c alone.
    QTest::newRow("no file yet")
        << QByteArray("<none>")
        << QByteArray(R"({"de-DE":["a-store.png","b-store.png"],"en-US":["c-store.png"]})") << QString();
    // The list of a language in the run is replaced, not extended, so old.png goes. fr-FR is not
    // in the run and keeps even its unsorted order, z before y.
    QTest::newRow("other locales stay")
        << QByteArray(R"({"de-DE":["old.png"],"fr-FR":["z.png","y.png"]})")
        << QByteArray(R"({"de-DE":["a-store.png","b-store.png"],"en-US":["c-store.png"],"fr-FR":["z.png","y.png"]})")
        << QString();
    // Valid JSON, but with a text where a list belongs. Writing would lose what the user had
    // there, so the file is kept and a warning given.
    QTest::newRow("unreadable file stays as it is")
        << QByteArray(R"({"de-DE":"old.png"})") << QByteArray()
        << QStringLiteral("Upload-Auswahl nicht geändert: upload-selection.json ist nicht lesbar.");
    // The warning here is only the beginning of the text; the reason the save failed follows it.
    QTest::newRow("failed save is reported")
        << QByteArray("<link>") << QByteArray()
        << QStringLiteral("Upload-Auswahl nicht gespeichert: ");
}

void MarketingRunModelTest::uploadSelection()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, warning);
    const QString outside = m_dir->filePath(QStringLiteral("elsewhere.json"));
    if (before == "<link>") {
        // Readable through the link, but never written through it: it leads out of the project.
        QVERIFY(writeFileAtomically(outside, R"({"de-DE":["old.png"]})"));
        QVERIFY(QDir().mkpath(QFileInfo(selectionPath()).path()));
        // The first name is what the link points to, the second the link itself.
        QVERIFY(QFile::link(outside, selectionPath()));
    } else if (before != "<none>") {
        writeSelection(before);
    }

    // Two languages; one output name twice, in no particular order.
    m_model->startRun(spec({job("de-DE", "b"), job("en-US", "c"), job("de-DE", "a"), job("de-DE", "b")}));
    QTRY_COMPARE(m_model->phase(), Phase::idle());
    // A selection that could not be saved or read does not undo the run: the images are written
    // and it counts as finished.
    QCOMPARE(m_model->finishedCount(), 1);
    if (warning.isEmpty()) {
        QCOMPARE(m_model->warnings(), QStringList());
        // Parsed and printed again in compact form, so the layout of the saved file plays no part.
        QCOMPARE(jsonBytes(*jsonObject(*readFile(selectionPath())), JsonStyle::Compact), after);
        return;
    }
    QCOMPARE(m_model->warnings().size(), 1);
    const QString given = m_model->warnings().constFirst();
    if (before == "<link>") {
        QVERIFY2(given.startsWith(warning) && given.size() > warning.size(), qPrintable(given)); // with its reason
        // The file behind the link must be as it was, which shows that the save did not follow the
        // link.
        QCOMPARE(*readFile(outside), QByteArray(R"({"de-DE":["old.png"]})"));
    } else {
        QCOMPARE(given, warning);
        QCOMPARE(*readFile(selectionPath()), before);
    }
}

// With the selection turned off the run must not look at the file at all, so damage in it is no
// concern of this run.
void MarketingRunModelTest::selectionNotAskedForIsNeitherReadNorWritten()
{
    // An unreadable file would give a warning if it were read.
    const QByteArray broken = "kaputt";
    writeSelection(broken);
    m_model->startRun(spec({job("de-DE", "a")}, false));
    QTRY_COMPARE(m_model->finishedCount(), 1);
    QCOMPARE(m_model->warnings(), QStringList());
    QCOMPARE(*readFile(selectionPath()), broken);
    // Nothing may lie beside the file either, neither a temporary file nor a copy set aside.
    QCOMPARE(QDir(QFileInfo(selectionPath()).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"upload-selection.json"});
}

// The band is the share of the image height the headline may fill. Proportion alone does not
// decide it: 1000 x 1100 is closer to square than the iPad's 2048 x 2732, yet gets the narrow band
// because it is small.
void MarketingRunModelTest::headlineBand_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("above");
    QTest::addColumn<double>("band");
    QTest::newRow("iPhone portrait") << QSize(1290, 2796) << true << 0.135;
    QTest::newRow("iPad portrait") << QSize(2048, 2732) << true << 0.19;
    QTest::newRow("iPad, text below") << QSize(2048, 2732) << false << 0.19;
    QTest::newRow("nearly square but small") << QSize(1000, 1100) << true << 0.135;
    QTest::newRow("Mac landscape") << QSize(2880, 1800) << true << 0.19;
}

void MarketingRunModelTest::headlineBand()
{
    QFETCH(QSize, size);
    QFETCH(bool, above);
    QFETCH(double, band);
    MarketingConfig config;
    config.textAbove = above;
    const MarketingRunModel::HeadlineFit fit = MarketingRunModel::fitHeadline(QStringLiteral("Kurz"), config, size);
    // For example 2796 * 0.135 = 377.46 pixels on the iPhone and 2732 * 0.19 = 519.08 on the iPad,
    // with the text above or below.
    QCOMPARE(fit.maxHeight, size.height() * band);
    QVERIFY(fit.fits);
    QCOMPARE(fit.lines, 1);
    // Fitting starts from this size and only ever reduces it. At the default ratio of 0.072 a
    // width of 1290 gives 92.88 pixels.
    QCOMPARE(fit.fontSize, size.width() * config.fontSizeRatio); // no reduction needed
}

void MarketingRunModelTest::longHeadlineWarning_data()
{
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QSize>("size"); // invalid: no screenshot file
    QTest::addColumn<QString>("warning"); // a pattern; empty: no warning

    // A sentence of 55 characters, 30 times: 1650 characters without a line break, so every line
    // comes from wrapping.
    const QString wall = QStringLiteral("Plane Reisen mit Freunden und teile jedes Foto sofort. ").repeated(30);
    QTest::newRow("two lines fit") << QStringLiteral("Zwei\nZeilen") << QSize(1290, 2796) << QString();
    QTest::newRow("three lines warn though they fit")
        << tallHeadline << QSize(1290, 2796) << QStringLiteral("^Deutsch \\(Deutschland\\) · shot: 3 Zeilen, Schrift wird klein$");
    // Counted raw, this headline has five lines; without the blank ones around it two are left,
    // and two do not warn.
    QTest::newRow("blank lines around are trimmed") << QStringLiteral("\n  Zwei\nZeilen \n\n") << QSize(1290, 2796)
                                                    << QString();
    // The number of lines is left open because it depends on the font that measures the text.
    QTest::newRow("shrinks and still does not fit")
        << wall << QSize(1290, 2796) << QStringLiteral("^Deutsch \\(Deutschland\\) · shot: \\d+ Zeilen, Schrift wird klein$");
    QTest::newRow("blank headline") << QStringLiteral(" \n\t ") << QSize(1290, 2796) << QString();
    QTest::newRow("unreadable screenshot") << wall << QSize() << QString();
}

void MarketingRunModelTest::longHeadlineWarning()
{
    QFETCH(QString, headline);
    QFETCH(QSize, size);
    QFETCH(QString, warning);
    // A default QSize is invalid and writes nothing. Each row has a fresh folder, so no screenshot
    // of an earlier row can stand in for the missing one.
    if (size.isValid())
        writeShot(QStringLiteral("de-DE"), QStringLiteral("shot"), size);
    const std::optional<QString> given = MarketingRunModel::longHeadlineWarning(job("de-DE", "shot", headline));
    QCOMPARE(given.has_value(), !warning.isEmpty());
    if (given)
        QVERIFY2(QRegularExpression(warning).match(*given).hasMatch(), qPrintable(*given));
}

void MarketingRunModelTest::renderJobReportsWhatStoppedIt()
{
    // The size gives out after 14 reductions, or at once below 8 pixels.
    const QString wall = QStringLiteral("Plane Reisen mit Freunden und teile jedes Foto sofort. ").repeated(30);
    MarketingConfig config;
    const MarketingRunModel::HeadlineFit shrunk = MarketingRunModel::fitHeadline(wall, config, QSize(1290, 2796));
    QVERIFY(!shrunk.fits);
    // Each reduction takes 7 percent: 92.88 * 0.93^14 is about 33.6 pixels. That is far above 8,
    // so it is the number of reductions that ends the search here.
    QCOMPARE(shrunk.fontSize, 1290 * 0.072 * std::pow(0.93, 14));
    const MarketingRunModel::HeadlineFit tiny = MarketingRunModel::fitHeadline(wall, config, QSize(100, 200));
    QVERIFY(!tiny.fits);
    // 100 * 0.072 is 7.2, already below 8 pixels, so the size is not reduced even once.
    QCOMPARE(tiny.fontSize, 100 * 0.072);

    // A folder that cannot be made, and a screenshot the renderer refuses.
    test::RenderRig rig;
    // A plain file where a folder is needed makes creating the folder fail on any system and for
    // any user, without changing permissions.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(writeFileAtomically(blocker, "a file"));
    MarketingRenderJob blocked = job("de-DE", "one");
    blocked.out = blocker + QStringLiteral("/one-store.png");
    const std::optional<QString> folderFailure = MarketingRunModel::renderJob(blocked, m_dir->path(), rig.tools());
    QVERIFY(folderFailure);
    QVERIFY2(folderFailure->startsWith(QStringLiteral("Ordner konnte nicht angelegt werden: ") + blocker),
             qPrintable(*folderFailure));

    writeShot(QStringLiteral("de-DE"), QStringLiteral("odd"), QSize(1000, 1000));
    const std::optional<QString> refused = MarketingRunModel::renderJob(job("de-DE", "odd"), m_dir->path(), rig.tools());
    // The renderer's message is passed on unchanged; the "Render-Fehler: " in front is added by
    // the run, not by renderJob().
    QCOMPARE(refused, std::optional(MarketingRenderError::unsupportedSize().message()));
    QVERIFY(!QFileInfo::exists(job("de-DE", "odd").out));
}

void MarketingRunModelTest::realRendererWritesOpaqueImages()
{
    test::RenderRig rig;
    // Fails and does not skip, so a machine without ImageMagick cannot pass for one where the
    // renderer was tested.
    if (!rig.tools().magickPath)
        QFAIL("ImageMagick is missing; scripts/install-deps.sh installs it");
    const QString locale = QStringLiteral("de-DE");
    for (const QString &base : {QStringLiteral("one"), QStringLiteral("two")})
        test::writeFlatScreenshot(shot(locale, base), QSize(1290, 2796));
    // `rig` is a local held by reference, so the run has to be over before this function returns;
    // the wait for idle below sees to that.
    m_model->setRenderJobFunction(
        [&rig](const MarketingRenderJob &job, const QString &project) {
            return MarketingRunModel::renderJob(job, project, rig.tools());
        });
    // The first image has a headline, its own gradient and an AI label, the second none of them,
    // so both the full and the plain path end in the same file format.
    MarketingRenderJob first = job(locale, "one", QStringLiteral("Plane Reisen"));
    first.config.gradientColors = {QColor(0x8f, 0xc7, 0xf2), QColor(0x2b, 0x70, 0xb0)};
    first.config.aiLabel = QStringLiteral("KI-generiert");
    m_model->startRun(spec({first, job(locale, "two")}));
    // Three minutes for two real images; the usual limit of QTRY_COMPARE is five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_model->phase(), Phase::idle(), 180000);

    QCOMPARE(m_model->warnings(), QStringList());
    for (const QString &base : {QStringLiteral("one"), QStringLiteral("two")}) {
        // What the store takes: 8-bit RGB, no alpha.
        const std::optional<test::PngHeader> header = test::pngHeader(job(locale, base).out);
        QVERIFY(header);
        QCOMPARE(header->size, QSize(1290, 2796));
        QCOMPARE(header->bitDepth, 8);
        // In a PNG header 2 means true colour without an alpha channel; with one it would be 6.
        QCOMPARE(header->colourType, 2);
    }
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()),
             (ScreenshotSelection{{locale, {"one-store.png", "two-store.png"}}}));
    // The renderer's temporary files must be gone once the run is over.
    QCOMPARE(rig.leftovers(), QStringList());
}

// On a full disk the image is not there: the run must say so, not count it as made nor
// put it into the upload selection. The run goes on in a child that sees the disk full.
void MarketingRunModelTest::storeImageOnAFullDiskIsNotCountedAsWritten()
{
    const QString full = QStringLiteral("Rendern fehlgeschlagen: PNG-Export (Kein Speicherplatz mehr frei)");
    // This function runs twice: the parent skips this branch and starts a child process, and the
    // child comes here. The branch ends with a return, otherwise the child would start a child of
    // its own.
    if (test::isTestChild()) {
        test::RenderRig rig;
        const QString project = qEnvironmentVariable("TSN_FASTLANE");
        MarketingRenderJob watch = job("de-DE", "watch");
        // The child's init() made a temporary folder of its own. Both paths are moved into the
        // parent's folder, the one that holds the screenshot.
        watch.src.replace(fastlane(), project);
        watch.out.replace(fastlane(), project);
        // Once directly, for the bare message, and below through the model, which adds its prefix.
        QCOMPARE(MarketingRunModel::renderJob(watch, project, rig.tools()), std::optional(full));
        m_model->setRenderJobFunction([&rig](const MarketingRenderJob &job, const QString &folder) {
            return MarketingRunModel::renderJob(job, folder, rig.tools());
        });
        m_model->startRun({project, {watch}, std::nullopt, true});
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phase(), Phase::idle(), 120000);
        QCOMPARE(m_model->warnings(), QStringList{QStringLiteral("Render-Fehler: ") + full});
        return;
    }
    if (!MarketingShotRenderer::findMagick(ToolLocator()))
        QFAIL("ImageMagick is missing; scripts/install-deps.sh installs it");
    test::writeFlatScreenshot(shot("de-DE", "watch"), QSize(410, 502)); // no frame needed
    writeSelection(R"({"de-DE":["old.png"]})");
    const test::FullDisk disk(test::FullDisk::Kind::Preload, fastlane());
    QProcessEnvironment environment = disk.environment();
    environment.insert(QStringLiteral("TSN_FASTLANE"), fastlane());
    // The function is named by its text, so a renamed test must be renamed here as well. Exit code
    // 0 means that every check in the child passed.
    QCOMPARE(test::runTestChild(QStringLiteral("storeImageOnAFullDiskIsNotCountedAsWritten"), environment), 0);
    // The parent looks at the real folder after the child has ended: no image, and the selection
    // still lists the old file.
    QVERIFY(!QFileInfo::exists(job("de-DE", "watch").out));
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()), (ScreenshotSelection{{"de-DE", {"old.png"}}}));
}

QTEST_MAIN(MarketingRunModelTest)
#include "tst_marketingrunmodel.moc"
