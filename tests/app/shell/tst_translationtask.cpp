// The on-device translations of a marketing run: which lines go out in the batch, how the
// answers become translated texts, and when nothing is handed back.
#include "app/marketing/MarketingRunModel.h"
#include "app/platform/OnDeviceTranslation.h"
#include "app/shell/TranslationTask.h"

#include <QPromise>
#include <QTest>

using namespace tsn;
using Requests = QList<OnDeviceTranslationRequest>;
using Responses = QList<OnDeviceTranslationResponse>;
using Translations = QHash<QString, QString>;

namespace {

// A translation that keeps each batch open until the test answers it.
class HeldTranslation : public OnDeviceTranslation {
public:
    // One call to translate with its arguments. The promise sits behind a shared pointer because
    // QPromise can only be moved, while entries of a QList need to be copyable.
    struct Batch {
        QString source;
        QString target;
        Requests requests;
        std::shared_ptr<QPromise<OnDeviceTranslationOutcome>> promise;
    };

    // Records the call and returns a future that stays unfinished until answer is called on the
    // recorded batch. This lets a test look at the state between sending and receiving.
    QFuture<OnDeviceTranslationOutcome> translate(const QString &source, const QString &target,
                                                  const Requests &batch) override
    {
        auto promise = std::make_shared<QPromise<OnDeviceTranslationOutcome>>();
        promise->start();
        // The list keeps the promise alive after this call. Destroying an unfinished QPromise
        // cancels its future, so the task would otherwise see a cancelled batch.
        batches.append({source, target, batch, promise});
        return promise->future();
    }

    // Completes one held batch. The result has to be added before finish, because a finished
    // future takes no more results; for the same reason a batch can be answered only once.
    static void answer(Batch &batch, const OnDeviceTranslationOutcome &outcome)
    {
        batch.promise->addResult(outcome);
        batch.promise->finish();
    }

    // Answers every request of the batch with "EN(<line>)".
    static Responses echo(const Batch &batch)
    {
        // Each answer carries the identifier of its request, since that is what leads the text
        // back to its source and line. Blank lines had no request and so get no answer here.
        Responses responses;
        for (const OnDeviceTranslationRequest &request : batch.requests)
            responses.append({request.clientIdentifier, QStringLiteral("EN(") + request.sourceText + QLatin1Char(')')});
        return responses;
    }

    // Batches in call order, so tests can pick them by index. A further translate call may move
    // the elements, so a reference into the list must not be used after another start.
    QList<Batch> batches;
};

// The arguments of one onResult call, kept so that tests can check both how many calls came and
// what they held.
struct Result {
    QString target;
    Translations translations;
    bool failed = false;
};

} // namespace

class TranslationTaskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void requestsFor_data();
    void requestsFor();
    void translationsFor_data();
    void translationsFor();
    void translatesTheBoxInOneBatch();
    void handsBackNothingWithoutTargetOrSources();
    void allBlankSourcesNeedNoBatch();
    void failedBatchComesBackEmptyAndFailed();
    void overtakenOrCancelledActionsHandBackNothing();
    void systemTranslationFailsAtOnce();

private:
    void fill(const QString &target, const QStringList &sources);

    // The box and the coordinator outlive the task that each test creates on its stack and are
    // shared by all tests, which is why init resets them.
    TranslationBox m_box;
    TranslationCoordinator m_coordinator;
    QList<Result> m_results;
};

// Qt Test runs this before every test function and every data row, so no target, source or result
// leaks from one case into the next.
void TranslationTaskTest::init()
{
    m_results.clear();
    fill(QString(), {});
    m_coordinator.onResult = [this](const QString &target, const Translations &translations, bool failed) {
        m_results.append({target, translations, failed});
    };
}

void TranslationTaskTest::fill(const QString &target, const QStringList &sources)
{
    // Target and sources change under one lock, so a reader holding the same lock never sees a new
    // target with old sources. The lock is released on return, before the test calls start.
    QMutexLocker locker(&m_box.lock);
    m_box.target = target;
    m_box.sources = sources;
}

// Identifiers have the form source:line, both counted from zero. Skipped lines still count:
// "Eins\n\nDrei" gives 0:0 and 0:2, not 0:1.
void TranslationTaskTest::requestsFor_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("identifiers");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("one line") << QStringList{"Hallo"} << QStringList{"0:0"} << QStringList{"Hallo"};
    QTest::newRow("empty middle line gets no request")
        << QStringList{"Eins\n\nDrei"} << QStringList{"0:0", "0:2"} << QStringList{"Eins", "Drei"};
    QTest::newRow("lines are sent untrimmed")
        << QStringList{" \tHallo\t "} << QStringList{"0:0"} << QStringList{" \tHallo\t "};
    QTest::newRow("spaces and tabs only are blank") << QStringList{"  \t ", "Welt"} << QStringList{"1:0"}
                                                    << QStringList{"Welt"};
    // A no-break space is sent as text. A blank check built on QString::trimmed would strip it and
    // break this row.
    QTest::newRow("other white space is not blank")
        << QStringList{"\u00a0"} << QStringList{"0:0"} << QStringList{"\u00a0"};
    QTest::newRow("several sources") << QStringList{"A\nB", "C"} << QStringList{"0:0", "0:1", "1:0"}
                                     << QStringList{"A", "B", "C"};
}

void TranslationTaskTest::requestsFor()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, identifiers);
    QFETCH(QStringList, texts);
    QStringList gotIdentifiers;
    QStringList gotTexts;
    for (const OnDeviceTranslationRequest &request : TranslationTask::requestsFor(sources)) {
        gotIdentifiers.append(request.clientIdentifier);
        gotTexts.append(request.sourceText);
    }
    QCOMPARE(gotIdentifiers, identifiers);
    QCOMPARE(gotTexts, texts);
}

void TranslationTaskTest::translationsFor_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<Responses>("responses");
    QTest::addColumn<Translations>("expected");

    QTest::newRow("three lines, the empty one kept")
        << QStringList{"Eins\n\nDrei"} << Responses{{"0:0", "One"}, {"0:2", "Three"}}
        << Translations{{"Eins\n\nDrei", "One\n\nThree"}};
    QTest::newRow("a blank source maps to itself")
        << QStringList{"   ", "Welt"} << Responses{{"1:0", "World"}} << Translations{{"   ", "   "}, {"Welt", "World"}};
    QTest::newRow("a missing response keeps the source line")
        << QStringList{"A\nB"} << Responses{{"0:1", "b"}} << Translations{{"A\nB", "A\nb"}};
    // In turn: no second source, no second line, too few numbers, too many numbers, no numbers at
    // all, and a negative source. The line keeps its source text "A" each time.
    QTest::newRow("identifiers naming no line are ignored")
        << QStringList{"A"}
        << Responses{{"1:0", "x"}, {"0:1", "x"}, {"0", "x"}, {"0:0:0", "x"}, {"a:b", "x"}, {"-1:0", "x"}}
        << Translations{{"A", "A"}};
    QTest::newRow("empty and non-numeric pieces are dropped")
        << QStringList{"A"} << Responses{{":0::x:0:", "a"}} << Translations{{"A", "a"}};
    // The result is keyed by source text, so two equal sources share one entry and "first" is
    // overwritten.
    QTest::newRow("equal sources give one entry, the later wins")
        << QStringList{"Hi", "Hi"} << Responses{{"0:0", "first"}, {"1:0", "second"}}
        << Translations{{"Hi", "second"}};
}

void TranslationTaskTest::translationsFor()
{
    QFETCH(QStringList, sources);
    QFETCH(Responses, responses);
    QFETCH(Translations, expected);
    QCOMPARE(TranslationTask::translationsFor(sources, responses), expected);
}

// The three sources hold five lines, of which the empty one and the one with two spaces are
// skipped, leaving three requests. The batch gets the language passed to start, "en", while the
// result carries the target from the box, "en-US".
void TranslationTaskTest::translatesTheBoxInOneBatch()
{
    HeldTranslation translation;
    TranslationTask task(m_box, m_coordinator, translation);
    fill(QStringLiteral("en-US"), {QStringLiteral("Schnell\n\nbunt"), QStringLiteral("  "), QStringLiteral("Level")});
    task.start({QStringLiteral("de"), QStringLiteral("en")});

    QCOMPARE(translation.batches.size(), 1);
    HeldTranslation::Batch &batch = translation.batches.first();
    QCOMPARE(batch.source, QStringLiteral("de"));
    QCOMPARE(batch.target, QStringLiteral("en"));
    QCOMPARE(batch.requests.size(), 3);
    QVERIFY(task.isWaiting());
    QVERIFY(m_results.isEmpty());

    // The box may change while the batch runs: the answer belongs to what was sent.
    fill(QStringLiteral("fr-FR"), {QStringLiteral("anders")});
    HeldTranslation::answer(batch, {HeldTranslation::echo(batch), std::nullopt});
    // Runs the event loop until the result is there or the time limit passes, so the test does not
    // depend on the answer arriving within the answer call.
    QTRY_COMPARE(m_results.size(), 1);
    QCOMPARE(m_results.first().target, QStringLiteral("en-US"));
    QVERIFY(!m_results.first().failed);
    QCOMPARE(m_results.first().translations,
             (Translations{{"Schnell\n\nbunt", "EN(Schnell)\n\nEN(bunt)"}, {"  ", "  "}, {"Level", "EN(Level)"}}));
    QVERIFY(!task.isWaiting());
}

void TranslationTaskTest::handsBackNothingWithoutTargetOrSources()
{
    HeldTranslation translation;
    TranslationTask task(m_box, m_coordinator, translation);
    fill(QString(), {QStringLiteral("Hallo")});
    task.start({QStringLiteral("de"), QStringLiteral("en")});
    fill(QStringLiteral("en-US"), {});
    task.start({QStringLiteral("de"), QStringLiteral("en")});
    // Gives a queued result the chance to arrive, so that the empty lists below mean something.
    QCoreApplication::processEvents();
    QVERIFY(translation.batches.isEmpty());
    QVERIFY(m_results.isEmpty());
}

// "\t\n" splits into a tab line and an empty line, both blank. The result is there as soon as
// start returns, without the event loop, and its map is empty although translationsFor would map
// blank sources to themselves.
void TranslationTaskTest::allBlankSourcesNeedNoBatch()
{
    HeldTranslation translation;
    TranslationTask task(m_box, m_coordinator, translation);
    fill(QStringLiteral("ja"), {QStringLiteral(" "), QStringLiteral("\t\n")});
    task.start({QStringLiteral("de"), QStringLiteral("ja")});
    QVERIFY(translation.batches.isEmpty());
    QCOMPARE(m_results.size(), 1);
    QCOMPARE(m_results.first().target, QStringLiteral("ja"));
    QVERIFY(m_results.first().translations.isEmpty());
    QVERIFY(!m_results.first().failed);
}

// The empty map alone would look like the all-blank case; the failed flag tells them apart, and
// the target still names the run concerned.
void TranslationTaskTest::failedBatchComesBackEmptyAndFailed()
{
    HeldTranslation translation;
    TranslationTask task(m_box, m_coordinator, translation);
    fill(QStringLiteral("ko"), {QStringLiteral("Hallo")});
    task.start({QStringLiteral("de"), QStringLiteral("ko")});
    HeldTranslation::answer(translation.batches.first(), OnDeviceTranslationOutcome::failure(QStringLiteral("kaputt")));
    QTRY_COMPARE(m_results.size(), 1);
    QCOMPARE(m_results.first().target, QStringLiteral("ko"));
    QVERIFY(m_results.first().translations.isEmpty());
    QVERIFY(m_results.first().failed);
}

void TranslationTaskTest::overtakenOrCancelledActionsHandBackNothing()
{
    HeldTranslation translation;
    TranslationTask task(m_box, m_coordinator, translation);
    fill(QStringLiteral("it"), {QStringLiteral("Hallo")});
    task.start({QStringLiteral("de"), QStringLiteral("it")});
    fill(QStringLiteral("nl-NL"), {QStringLiteral("Hallo")});
    task.start({QStringLiteral("de"), QStringLiteral("nl")});
    QCOMPARE(translation.batches.size(), 2);

    // The overtaken batch is answered first. If its result were let through, it would be the first
    // entry and the target check below would see "it".
    HeldTranslation::answer(translation.batches[0], {HeldTranslation::echo(translation.batches[0]), std::nullopt});
    HeldTranslation::answer(translation.batches[1], {HeldTranslation::echo(translation.batches[1]), std::nullopt});
    QTRY_COMPARE(m_results.size(), 1);
    QCOMPARE(m_results.first().target, QStringLiteral("nl-NL"));

    // Cancelled: neither an answer nor a failure comes back.
    task.start({QStringLiteral("de"), QStringLiteral("es")});
    task.cancel();
    QVERIFY(!task.isWaiting());
    HeldTranslation::answer(translation.batches[2], OnDeviceTranslationOutcome::failure(QStringLiteral("zu spät")));
    // A missing result cannot be waited for, so the event loop runs for a short fixed time before
    // the count is checked. The one entry is still that of the second start.
    QTest::qWait(20);
    QCOMPARE(m_results.size(), 1);
}

// Checks the system translation first directly and then through a task, where its error has to
// arrive as a failed result.
void TranslationTaskTest::systemTranslationFailsAtOnce()
{
    const std::unique_ptr<OnDeviceTranslation> system = OnDeviceTranslation::system();
    const QFuture<OnDeviceTranslationOutcome> future =
        system->translate(QStringLiteral("de"), QStringLiteral("en"), {{QStringLiteral("Hallo"), QStringLiteral("0:0")}});
    // Checked before result is called, because result would block on an unfinished future.
    QVERIFY(future.isFinished());
    QCOMPARE(future.result().error, std::optional(OnDeviceTranslation::unavailableMessage()));

    // The task works on the object owned by the unique pointer. As the pointer is declared
    // earlier, it is destroyed after the task.
    TranslationTask task(m_box, m_coordinator, *system);
    fill(QStringLiteral("en-US"), {QStringLiteral("Hallo")});
    task.start({QStringLiteral("de"), QStringLiteral("en")});
    QTRY_COMPARE(m_results.size(), 1);
    QVERIFY(m_results.first().failed);
}

// Creates a QCoreApplication, which supplies the event loop for the waiting checks without needing
// a display.
QTEST_GUILESS_MAIN(TranslationTaskTest)
#include "tst_translationtask.moc"
