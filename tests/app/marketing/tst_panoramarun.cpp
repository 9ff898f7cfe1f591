// Panoramas of the marketing run: the manifest operations, the slot layout of a wide
// image, panorama runs with a stand-in for the background work (refusal, cancel, ids,
// failures), and one rendered panorama and one import through ImageMagick.
#include "app/marketing/MarketingRunModel.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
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

// Lets layout_data() store an optional layout in a column and layout() fetch it back. The macro
// must stand at global scope, so it cannot move into the anonymous namespace below.
Q_DECLARE_METATYPE(std::optional<tsn::PanoramaLayout>)

namespace {

// Several tests and spec() spell the folder out as "screenshots_ios/de-DE" instead of joining
// these two constants, so a change here has to be made there as well.
const QString locale = QStringLiteral("de-DE");
const QString runFolder = QStringLiteral("screenshots_ios");

// Malformed JSON comes back as an empty object, not as an error. Comparing two results ignores key
// order and white space, so tests of the file's text have to read the bytes themselves.
QJsonObject object(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

// An entry as an import makes it: id, strips and wide image alone.
PanoramaItem minimal(const QString &id, const QStringList &slices, const QString &wide)
{
    // The optional fields stay unset, and such an entry is written with the three keys "id",
    // "slices" and "wide" alone.
    PanoramaItem item;
    item.id = id;
    item.slices = slices;
    item.wide = wide;
    return item;
}

// Stands in for the background work: records each job, fails when told, and, when
// blocking, waits for the test. Writes placeholder strips unless cancelled or failing.
struct FakeWork {
    // Guards the fields shared between the test and the thread that runs the job. The tests set
    // failure and blocking before they start a run.
    QMutex lock;
    QList<PanoramaJob> jobs;
    std::optional<QString> failure;
    bool blocking = false;
    bool sawCancel = false;
    // Handshake of a blocking job: entered is released after the job is recorded, so a test that
    // acquires it knows the work is under way. The job then sleeps until the test releases
    // proceed.
    QSemaphore entered;
    QSemaphore proceed;

    MarketingRunModel::PanoramaWorkFunction function()
    {
        // Captures this, so the FakeWork has to outlive every call that a model makes through the
        // returned function.
        return [this](const PanoramaJob &job, const CancelToken &cancel) -> std::optional<QString> {
            bool block = false;
            {
                // blocking is copied out so that the lock is gone before the wait below. Holding
                // it across proceed.acquire() would make recorded() hang in the test thread.
                QMutexLocker locker(&lock);
                jobs.append(job);
                block = blocking;
            }
            if (block) {
                entered.release();
                proceed.acquire();
            }
            QMutexLocker locker(&lock);
            // Read after the wait, so a cancel that arrives while the job is blocked is still
            // seen.
            sawCancel = cancel.isCancelled();
            if (failure || sawCancel)
                return failure;
            QDir().mkpath(job.stripFolder);
            for (const QString &path : job.stripPaths)
                writeFileAtomically(path, "strip");
            // No value means success. A cancelled job without a failure returns the same, so the
            // model has to consult its cancel state to tell the two apart.
            return std::nullopt;
        };
    }
    // Returns a copy made under the lock, which the test can examine while a job is still running.
    QList<PanoramaJob> recorded()
    {
        QMutexLocker locker(&lock);
        return jobs;
    }
};

} // namespace

// QTest calls init() before each test function and again before each data row, so no row sees
// files, warnings or jobs from another.
class PanoramaRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void manifest_data();
    void manifest();
    void undecodableManifestIsMovedAside_data();
    void undecodableManifestIsMovedAside();
    void writtenEntriesRoundTripWithSortedKeys();
    void layout_data();
    void layout();
    void oneScreenshotGivesOneWarning();
    void startDuringARunIsRefusedFirst();
    void panorama_data();
    void panorama();
    void cancelEndsIdleWithoutEntry();
    void failures_data();
    void failures();
    void importRefusedBeforeAnyCommand_data();
    void importRefusedBeforeAnyCommand();
    void realPanoramaAndImport();

private:
    QString fastlane() const { return m_dir->filePath(QStringLiteral("fastlane")); }
    QString manifestPath() const { return fastlane() + QStringLiteral("/tessarinstudio/panoramas.json"); }
    QJsonObject manifestObject() const
    {
        // A missing file and a file holding "{}" both give an empty object here. Tests that care
        // about the difference look at the folder or at QFileInfo as well.
        const std::optional<QByteArray> bytes = readFile(manifestPath());
        return bytes ? object(*bytes) : QJsonObject();
    }
    void writeManifest(const QByteArray &bytes) const
    {
        // A failing QVERIFY leaves this helper but not its caller: the test is marked as failed
        // and its next statement still runs.
        QVERIFY(QDir().mkpath(QFileInfo(manifestPath()).path()));
        QVERIFY(writeFileAtomically(manifestPath(), bytes));
    }
    // Builds a complete request for the given number of screenshots. The paths are names only and
    // no file is made; realPanoramaAndImport() writes the images itself. With spec(3) the names
    // are 01.png, 02.png and 03.png.
    MarketingPanoramaSpec spec(int screenshots, std::optional<QString> id = std::nullopt) const
    {
        MarketingPanoramaSpec spec;
        spec.fastlaneDirectory = fastlane();
        spec.locale = locale;
        for (int i = 1; i <= screenshots; ++i)
            spec.screenshots.append(fastlane() + QStringLiteral("/screenshots_ios/de-DE/0%1.png").arg(i));
        spec.ascType = QStringLiteral("APP_IPHONE_67");
        spec.slotWidth = 1320;
        spec.slotHeight = 2868;
        // The same two colours as bg below, here as QColor. The hex strings of bg are what
        // panorama() expects to find in the manifest entry.
        spec.gradient = {QColor(0x8f, 0xc7, 0xf2), QColor(0x2b, 0x70, 0xb0)};
        // The second claim is left empty on purpose: spec(3) gives "Claim 1", "", "Claim 3". The
        // entry must keep the gap, or later claims would move to the wrong screenshot.
        for (int i = 1; i <= screenshots; ++i)
            spec.claims.append(i == 2 ? QString() : QStringLiteral("Claim %1").arg(i));
        spec.replaceUploadSelection = true;
        spec.id = std::move(id);
        spec.bg = MktGradient{{"#8FC7F2", "#2B70B0"}};
        spec.text = MktTextStyle{"#0D3B66", "Fett", 0.072, true};
        spec.subfolder = runFolder;
        return spec;
    }

    // Members are destroyed in reverse order: first the model, then the work its function points
    // to, and last the folder both may use.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeWork> m_work;
    std::unique_ptr<MarketingRunModel> m_model;
};

void PanoramaRunTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Makes the fastlane folder but not "tessarinstudio" inside it, so the tests can see whether a
    // write creates that folder itself.
    QVERIFY(QDir().mkpath(fastlane()));
    // This replaces the previous FakeWork before the previous model goes, so a test must not end
    // while a job is still inside the work function.
    m_work = std::make_unique<FakeWork>();
    m_model = std::make_unique<MarketingRunModel>();
    // Keeps ImageMagick out of every test that does not install another work function.
    m_model->setPanoramaWorkFunction(m_work->function());
}

void PanoramaRunTest::manifest_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file (and no folder)
    QTest::addColumn<QString>("operation"); // "upsert <json item> <locale>" or "delete <id> <locale>"
    QTest::addColumn<QByteArray>("after");

    const QByteArray a = R"({"id":"aaaaaaaa","slices":["a1.png"],"wide":"a.png"})";
    const QByteArray a2 = R"({"id":"aaaaaaaa","slices":["a1.png","a2.png"],"wide":"a.png"})";
    const QByteArray b = R"({"id":"bbbbbbbb","slices":["b1.png"],"wide":"b.png"})";
    // Joins ready-made items into a manifest text. The size is above 1 once a language has been
    // added, which puts the comma before the second and later ones: de-DE with a and en-US with b
    // give {"de-DE":[a],"en-US":[b]}.
    const auto doc = [](const QList<std::pair<const char *, QList<QByteArray>>> &languages) -> QByteArray {
        QByteArray json = "{";
        for (const auto &[code, items] : languages)
            json += QByteArray(json.size() > 1 ? "," : "") + '"' + code + "\":[" + items.toList().join(',') + ']';
        return json + '}';
    };
    // manifest() splits this string at every space, so the item's JSON must not contain one. The
    // three words are then the operation, the item and the locale.
    const auto upsert = [](const QByteArray &item, const char *code) -> QString {
        return QStringLiteral("upsert ") + QString::fromUtf8(item) + u' ' + QLatin1String(code);
    };

    QTest::newRow("upsert makes the folder and the file") << QByteArray() << upsert(a, "de-DE")
                                                           << doc({{"de-DE", {a}}});
    QTest::newRow("upsert replaces in place") << doc({{"de-DE", {a, b}}}) << upsert(a2, "de-DE")
                                              << doc({{"de-DE", {a2, b}}});
    QTest::newRow("upsert appends a new id, other languages untouched")
        << doc({{"de-DE", {a}}, {"en-US", {b}}}) << upsert(b, "de-DE") << doc({{"de-DE", {a, b}}, {"en-US", {b}}});
    QTest::newRow("the same id in another language stays")
        << doc({{"de-DE", {a}}, {"en-US", {a}}}) << upsert(a2, "en-US") << doc({{"de-DE", {a}}, {"en-US", {a2}}});
    QTest::newRow("deleting the last entry removes the key")
        << doc({{"de-DE", {a}}, {"en-US", {b}}}) << "delete aaaaaaaa de-DE" << doc({{"en-US", {b}}});
    QTest::newRow("deleting one of two keeps the key") << doc({{"de-DE", {a, b}}}) << "delete aaaaaaaa de-DE"
                                                       << doc({{"de-DE", {b}}});
    QTest::newRow("deleting in one language keeps the id in another")
        << doc({{"de-DE", {a}}, {"en-US", {a}}}) << "delete aaaaaaaa en-US" << doc({{"de-DE", {a}}});
    // Deleting something that is not there counts as a successful write, because manifest()
    // requires save.written in every row.
    QTest::newRow("deleting an unknown id writes the same entries")
        << doc({{"de-DE", {a, b}}}) << "delete cccccccc de-DE" << doc({{"de-DE", {a, b}}});
    QTest::newRow("deleting without a manifest writes an empty object") << QByteArray() << "delete aaaaaaaa de-DE"
                                                                         << QByteArray("{}");
    // Covers two cases in one item: "extra" is a key the entry does not know, and a null "tilt"
    // reads as unset. After an unrelated upsert the item equals a, so neither key survives the
    // rewrite.
    QTest::newRow("unknown keys are not written back")
        << doc({{"de-DE", {R"({"id":"aaaaaaaa","slices":["a1.png"],"wide":"a.png","extra":1,"tilt":null})"}}})
        << upsert(b, "de-DE") << doc({{"de-DE", {a, b}}});
}

void PanoramaRunTest::manifest()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, operation);
    QFETCH(QByteArray, after);
    // With an empty "before" not even the folder exists, so the operation has to create the whole
    // path.
    if (!before.isEmpty())
        writeManifest(before);

    const QStringList words = operation.split(u' ');
    MarketingFileSave save;
    if (words.at(0) == QLatin1String("upsert")) {
        const std::optional<PanoramaItem> item = panoramaItemFromJson(object(words.at(1).toUtf8()));
        QVERIFY(item);
        save = MarketingRunModel::upsertPanorama(*item, words.at(2), fastlane());
    } else {
        save = MarketingRunModel::deletePanorama(words.at(1), words.at(2), fastlane());
    }
    QVERIFY2(save.written, qPrintable(save.error));
    QVERIFY(save.movedAside.isEmpty());
    QCOMPARE(manifestObject(), object(after));
    // Hidden files are listed too, so a temporary file left by the write, or a copy moved aside
    // without need, would fail the row.
    QCOMPARE(QDir(QFileInfo(manifestPath()).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"panoramas.json"});
}

void PanoramaRunTest::undecodableManifestIsMovedAside_data()
{
    QTest::addColumn<bool>("upsert");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("upsert") << true << QByteArray(R"({"de-DE":[{"id":"aaaaaaaa","slices":[],"wide":"a.png"}]})");
    // The id to delete does stand in the broken file, but that file reads as empty. The result is
    // therefore "{}", and the empty "en-US" list is gone as well.
    QTest::newRow("delete") << false << QByteArray("{}");
}

void PanoramaRunTest::undecodableManifestIsMovedAside()
{
    QFETCH(bool, upsert);
    QFETCH(QByteArray, after);
    // One entry with slices of the wrong type: the whole file reads as empty.
    const QByteArray broken = R"({"de-DE":[{"id":"bbbbbbbb","slices":"b1.png","wide":"b.png"}],"en-US":[]})";
    writeManifest(broken);
    // Reading reports an empty manifest and leaves the file where it is. It is the following write
    // that moves it aside, as save.movedAside shows.
    QCOMPARE(MarketingRunModel::readPanoramaManifest(fastlane()), PanoramaManifest());

    const MarketingFileSave save =
        upsert ? MarketingRunModel::upsertPanorama(minimal("aaaaaaaa", {}, "a.png"), locale, fastlane())
               : MarketingRunModel::deletePanorama(QStringLiteral("bbbbbbbb"), locale, fastlane());
    QVERIFY(save.written);
    QVERIFY(QFileInfo(save.movedAside).fileName().startsWith("panoramas.json.unreadable-"));
    // The old file must survive byte for byte, since its entries are not carried over into the new
    // manifest.
    QCOMPARE(*readFile(save.movedAside), broken);
    QCOMPARE(manifestObject(), object(after));
}

void PanoramaRunTest::writtenEntriesRoundTripWithSortedKeys()
{
    // Sets every field, in declaration order. The tilt of 12.5 differs from the 12 that a panorama
    // run records, and the empty second claim checks that empty strings survive the round trip.
    const PanoramaItem full{"0badc0de",
                            {"panorama-0badc0de-1-store.png", "panorama-0badc0de-2-store.png"},
                            "panorama-0badc0de.png",
                            QStringList{"01.png", "02.png"},
                            QStringList{"Claim", ""},
                            QStringLiteral("APP_IPHONE_67"),
                            1320,
                            2868,
                            12.5,
                            MktGradient{{"#8FC7F2", "#2B70B0"}},
                            MktTextStyle{"#0D3B66", "Fett", 0.072, false}};
    const PanoramaItem imported = minimal("1234abcd", {"panorama-1234abcd-1-store.png"}, "panorama-1234abcd.png");
    // en-US is written first although de-DE has to come first in the file, so the order checked
    // below cannot come from the order of the calls.
    QVERIFY(MarketingRunModel::upsertPanorama(imported, QStringLiteral("en-US"), fastlane()).written);
    QVERIFY(MarketingRunModel::upsertPanorama(full, locale, fastlane()).written);

    const PanoramaManifest read = MarketingRunModel::readPanoramaManifest(fastlane());
    QCOMPARE(read, (PanoramaManifest{{locale, {full}}, {"en-US", {imported}}}));
    // Unset fields must be left out altogether, not written with an empty value.
    QCOMPARE(manifestObject().value("en-US").toArray().at(0).toObject().keys(),
             (QStringList{"id", "slices", "wide"}));
    const QByteArray text = *readFile(manifestPath());
    QVERIFY(!text.contains("null"));
    QVERIFY(text.contains("\n    ")); // pretty-printed
    QList<qsizetype> positions;
    // indexOf() gives the first hit, and the complete de-DE entry stands before the en-US one, so
    // the entry keys are found in the former. The list is the expected order: language, its keys
    // in alphabetical order, next language.
    for (const char *key : {"\"de-DE\"", "\"ascType\"", "\"bg\"", "\"claims\"", "\"id\"", "\"slices\"",
                            "\"slotHeight\"", "\"slotWidth\"", "\"sources\"", "\"text\"", "\"tilt\"", "\"wide\"",
                            "\"en-US\""})
        positions.append(text.indexOf(key));
    // One check covers order and presence. A missing key gives -1, which breaks the ascending
    // order anywhere but in first place, and the test of the first position covers that case.
    QVERIFY2(std::is_sorted(positions.begin(), positions.end()) && positions.first() >= 0, text.constData());
}

void PanoramaRunTest::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<std::optional<PanoramaLayout>>("layout");
    // 3960 / 3 = 1320, so the image divides exactly into three slots of 1320 × 2868.
    QTest::newRow("three 6.7-inch strips") << 3960 << 2868
                                           << std::optional(PanoramaLayout{"APP_IPHONE_67", 1320, 2868, 3});
    // 0.4597 against 0.4603 for the 6.7-inch slot: the nearest proportions win.
    QTest::newRow("one portrait screenshot still gives two strips")
        << 1320 << 2868 << std::optional(PanoramaLayout{"APP_IPHONE_61", 1206, 2622, 2});
    QTest::newRow("iPad 12.9-inch") << 2048 * 4 << 2732
                                    << std::optional(PanoramaLayout{"APP_IPAD_PRO_3GEN_129", 2048, 2732, 4});
    // A side of zero has no proportions to compare, so the answer is no layout at all.
    QTest::newRow("zero width") << 0 << 2868 << std::optional<PanoramaLayout>();
    QTest::newRow("zero height") << 3960 << 0 << std::optional<PanoramaLayout>();
}

void PanoramaRunTest::layout()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(std::optional<PanoramaLayout>, layout);
    QCOMPARE(panoramaLayout(width, height), layout);
}

void PanoramaRunTest::oneScreenshotGivesOneWarning()
{
    // An old warning and a set reminder show that a start clears both even when it is then
    // refused: the new warning must stand alone.
    m_model->setWarnings({QStringLiteral("vom letzten Lauf")});
    m_model->setTranslationReminder(true);
    QSignalSpy phases(m_model.get(), &MarketingRunModel::phaseChanged);
    m_model->startPanorama(spec(1));

    QCOMPARE(m_model->warnings(), QStringList{"Panorama braucht mindestens 2 markierte Screenshots."});
    QVERIFY(!m_model->translationReminder());
    QCOMPARE(phases.size(), 0);
    // The folder and the selection flag are taken over before the screenshots are counted. A start
    // during another run behaves differently, see startDuringARunIsRefusedFirst().
    QCOMPARE(m_model->fastlaneDirectory(), std::optional(fastlane()));
    QVERIFY(m_model->replaceUploadSelection());
    // Runs the event loop for a moment, so that a job or a finish that was queued by mistake would
    // show up in the checks below.
    QTest::qWait(20);
    QCOMPARE(m_model->finishedCount(), 0);
    QCOMPARE(m_work->recorded().size(), 0);
    QVERIFY(!QFileInfo::exists(manifestPath()));
}

void PanoramaRunTest::startDuringARunIsRefusedFirst()
{
    QSemaphore entered;
    QSemaphore proceed;
    // Holds an ordinary render run open until proceed is released. The semaphores are locals
    // captured by reference, so the run has to be idle again before this function returns.
    m_model->setRenderJobFunction([&](const MarketingRenderJob &, const QString &) -> std::optional<QString> {
        entered.release();
        proceed.acquire();
        return std::nullopt;
    });
    const QString shot = fastlane() + QStringLiteral("/screenshots/de-DE/01.png");
    m_model->startRun({fastlane(), {{shot, shot + "-store.png", {}, {}, locale, "01"}}, std::nullopt, false});
    QVERIFY(entered.tryAcquire(1, 10000));
    // Set while the run is going, to show that the refusal puts its message in front and keeps the
    // warnings of that run.
    m_model->setWarnings({QStringLiteral("vom Lauf")});

    // An ignored message is also an expected one: QTest fails the test if it does not arrive.
    QTest::ignoreMessage(QtCriticalMsg, "startPanorama: BLOCKIERT, es läuft bereits ein Vorgang (phase != idle)");
    MarketingPanoramaSpec other = spec(2);
    // The refused request names another folder and asks for the selection to be replaced. If the
    // model took over any of it before refusing, the running job's folder or flag would change
    // below.
    other.fastlaneDirectory = m_dir->filePath(QStringLiteral("other"));
    m_model->startPanorama(other);
    QCOMPARE(m_model->warnings(),
             (QStringList{"Panorama konnte nicht starten: es läuft noch ein anderer Vorgang. Bitte warten oder "
                          "abbrechen.",
                          "vom Lauf"}));
    QCOMPARE(m_model->phase(), Phase::rendering(0, 1));
    QCOMPARE(m_model->fastlaneDirectory(), std::optional(fastlane()));
    QVERIFY(!m_model->replaceUploadSelection());

    proceed.release();
    QTRY_COMPARE(m_model->phase(), Phase::idle());
    QCOMPARE(m_work->recorded().size(), 0);
}

void PanoramaRunTest::panorama_data()
{
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<bool>("reused");
    QTest::addColumn<bool>("replace");
    QTest::newRow("new panorama") << std::optional<QString>() << false << true;
    QTest::newRow("given id: same names, entry replaced in place")
        << std::optional<QString>("0badc0de") << true << true;
    // The id becomes part of file names, where "../x" would lead out of the folder. The model
    // drops it and makes a new id instead of refusing the run.
    QTest::newRow("id that would leave the folder gets a fresh one")
        << std::optional<QString>("../x") << false << true;
    QTest::newRow("upper-case id is no id") << std::optional<QString>("0BADC0DE") << false << true;
    QTest::newRow("selection left alone") << std::optional<QString>() << false << false;
}

void PanoramaRunTest::panorama()
{
    QFETCH(std::optional<QString>, id);
    QFETCH(bool, reused);
    QFETCH(bool, replace);
    const PanoramaItem earlier = minimal("0badc0de", {"panorama-0badc0de-1-store.png"}, "panorama-0badc0de.png");
    const PanoramaItem other = minimal("12345678", {"panorama-12345678-1-store.png"}, "panorama-12345678.png");
    // The entry that may be replaced stands first, followed by another. Replacing in place and
    // removing then appending would therefore give different orders.
    QVERIFY(MarketingRunModel::writePanoramaManifest({{locale, {earlier, other}}}, fastlane()).written);
    // en-US is there to show that a run changes the selection of its own language and no other.
    const ScreenshotSelection selection{{locale, {"01.png"}}, {"en-US", {"x.png"}}};
    QVERIFY(ScreenshotSelectionStore::save(selection, fastlane()));
    QList<Phase> phases;
    // Notes the phase at each signal, so the comparison below also catches a repeated or an extra
    // change.
    connect(m_model.get(), &MarketingRunModel::phaseChanged, this, [&] { phases.append(m_model->phase()); });

    MarketingPanoramaSpec request = spec(3, id);
    request.replaceUploadSelection = replace;
    m_model->startPanorama(request);
    // The phase changes before startPanorama() returns. The finish needs the event loop, which
    // QTRY_COMPARE runs.
    QCOMPARE(m_model->phase(), Phase::rendering(0, 1));
    QVERIFY(m_model->renderTask());
    QTRY_COMPARE(m_model->phase(), Phase::idle());

    QCOMPARE(phases, (QList<Phase>{Phase::rendering(0, 1), Phase::idle()}));
    QVERIFY(!m_model->renderTask());
    QCOMPARE(m_model->warnings(), QStringList());
    QCOMPARE(m_model->finishedCount(), 1);
    const QList<PanoramaJob> jobs = m_work->recorded();
    QCOMPARE(jobs.size(), 1);
    const PanoramaJob &job = jobs.first();
    QCOMPARE(job.spec, std::optional(request));
    // A fresh id is not known in advance, so it is taken from the file name:
    // "panorama-0badc0de.png" loses its extension and then its prefix and leaves "0badc0de". The
    // expected names below are built from it.
    const QString name = QFileInfo(job.widePath).completeBaseName().mid(QStringLiteral("panorama-").size());
    QVERIFY2(MarketingRunModel::isPanoramaID(name), qPrintable(name));
    QCOMPARE(name == "0badc0de", reused);
    const QString folder = fastlane() + "/screenshots_ios/de-DE";
    QCOMPARE(job.stripFolder, folder);
    QCOMPARE(job.stripPaths, (QStringList{folder + "/panorama-" + name + "-1-store.png",
                                          folder + "/panorama-" + name + "-2-store.png",
                                          folder + "/panorama-" + name + "-3-store.png"}));
    QCOMPARE(job.widePath, fastlane() + "/tessarinstudio/panoramas/panorama-" + name + ".png");

    const QStringList strips{"panorama-" + name + "-1-store.png", "panorama-" + name + "-2-store.png",
                             "panorama-" + name + "-3-store.png"};
    // The sources are bare file names although the request holds full paths. The tilt of 12 is not
    // set by spec().
    const PanoramaItem entry{name,           strips,       "panorama-" + name + ".png",
                             QStringList{"01.png", "02.png", "03.png"},
                             request.claims, request.ascType, 1320, 2868, 12.0, request.bg, request.text};
    // A reused id keeps its place and its old content is replaced as a whole; a fresh id goes to
    // the end.
    const QList<PanoramaItem> expected = reused ? QList<PanoramaItem>{entry, other}
                                                : QList<PanoramaItem>{earlier, other, entry};
    QCOMPARE(MarketingRunModel::readPanoramaManifest(fastlane()), (PanoramaManifest{{locale, expected}}));
    // With replacement, the strips take the place of the language's whole list, so "01.png" is
    // gone from it afterwards.
    ScreenshotSelection after = selection;
    if (replace)
        after[locale] = strips;
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()), after);
}

void PanoramaRunTest::cancelEndsIdleWithoutEntry()
{
    m_work->blocking = true;
    m_model->startPanorama(spec(2));
    QVERIFY(m_work->entered.tryAcquire(1, 10000));

    m_model->cancelRun();
    // Cancelling is a request: the model stays busy until the work function has returned, which
    // happens after the release below.
    QCOMPARE(m_model->phase(), Phase::rendering(0, 1));
    m_work->proceed.release();
    QTRY_COMPARE(m_model->phase(), Phase::idle());
    QVERIFY(m_work->sawCancel);
    QVERIFY(!m_model->renderTask());
    // A cancel is neither a failure nor a finish, so there is no warning and the counter stays at
    // 0. A failed render does count as finished, see failures_data().
    QCOMPARE(m_model->warnings(), QStringList());
    QCOMPARE(m_model->finishedCount(), 0);
    QVERIFY(!QFileInfo::exists(manifestPath()));
    QVERIFY(!QFileInfo::exists(fastlane() + "/tessarinstudio/upload-selection.json"));
}

void PanoramaRunTest::failures_data()
{
    QTest::addColumn<std::optional<QString>>("failure"); // of the background work
    QTest::addColumn<bool>("blockManifest");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("warning"); // the first warning, or its beginning with "…"
    QTest::addColumn<int>("finished");

    QTest::newRow("render error") << std::optional<QString>("Rendern fehlgeschlagen: Streifen 2 fehlgeschlagen")
                                  << false << locale
                                  << "Panorama-Fehler: Rendern fehlgeschlagen: Streifen 2 fehlgeschlagen" << 1;
    // The rest of this message depends on the error of the write, so the row gives the beginning
    // alone and ends it with "…".
    QTest::newRow("manifest not writable") << std::optional<QString>() << true << locale
                                           << "Panorama-Fehler: panoramas.json nicht gespeichert: …" << 1;
    // Refused before any work starts, hence a finished count of 0: a locale serves as a folder
    // name and must not point elsewhere.
    QTest::newRow("locale that is no folder name")
        << std::optional<QString>() << false << "../de-DE" << "Panorama-Fehler: „../de-DE“ ist kein gültiger Ordnername."
        << 0;
}

void PanoramaRunTest::failures()
{
    QFETCH(std::optional<QString>, failure);
    QFETCH(bool, blockManifest);
    QFETCH(QString, language);
    QFETCH(QString, warning);
    QFETCH(int, finished);
    m_work->failure = failure;
    // A plain file under the folder's name keeps the folder from being created, so the manifest
    // cannot be written.
    if (blockManifest)
        QVERIFY(writeFileAtomically(fastlane() + "/tessarinstudio", "kein Ordner"));
    if (failure)
        QTest::ignoreMessage(QtCriticalMsg, qPrintable("startPanorama: Render-Fehler: " + *failure));

    MarketingPanoramaSpec request = spec(2);
    request.locale = language;
    // The selection file lies in the same folder that one row blocks. Leaving the selection alone
    // keeps that row to the single warning checked below.
    request.replaceUploadSelection = false;
    m_model->startPanorama(request);
    QTRY_COMPARE(m_model->phase(), Phase::idle());
    QTRY_COMPARE(m_model->finishedCount(), finished);

    QVERIFY(!m_model->warnings().isEmpty());
    // chopped(1) removes the "…" before the beginning is compared. The size check then makes sure
    // that some detail follows it.
    if (warning.endsWith(u'…')) {
        QVERIFY2(m_model->warnings().first().startsWith(warning.chopped(1)), qPrintable(m_model->warnings().first()));
        QVERIFY(m_model->warnings().first().size() > warning.size());
    } else {
        QCOMPARE(m_model->warnings().first(), warning);
    }
    QCOMPARE(m_model->warnings().size(), 1);
    QVERIFY(!QFileInfo(manifestPath()).isFile());
}

void PanoramaRunTest::importRefusedBeforeAnyCommand_data()
{
    QTest::addColumn<QSize>("size"); // empty: a file that is no image
    QTest::addColumn<QString>("warning"); // empty: taken
    QTest::newRow("no image") << QSize() << "Panorama-Bild nicht lesbar.";
    // Such proportions would give thousands of strips and ImageMagick's English error.
    QTest::newRow("20000 × 2") << QSize(20000, 2)
                               << "Panorama-Import-Fehler: 20000 × 2 Pixel ergäben 13340 Streifen, ein "
                                  "Screenshot-Satz fasst höchstens 10.";
    QTest::newRow("eleven 6.7-inch strips") << QSize(11 * 1320, 2868)
                                            << "Panorama-Import-Fehler: 14520 × 2868 Pixel ergäben 11 Streifen, ein "
                                               "Screenshot-Satz fasst höchstens 10.";
    // The limit is inclusive: ten strips of 1320 pixels pass, and the row above with eleven does
    // not.
    QTest::newRow("ten strips are taken") << QSize(10 * 1320, 2868) << "";
}

void PanoramaRunTest::importRefusedBeforeAnyCommand()
{
    QFETCH(QSize, size);
    QFETCH(QString, warning);
    const QString image = m_dir->filePath(QStringLiteral("wide.png"));
    // A default QSize is -1 × -1 and counts as empty, which selects the file that holds text
    // instead of an image.
    if (size.isEmpty()) {
        QVERIFY(writeFileAtomically(image, "kein Bild"));
    } else {
        // One bit a pixel: only the header's size counts here.
        QImage wide(size, QImage::Format_Mono);
        wide.fill(0);
        QVERIFY(wide.save(image));
    }
    m_model->setWarnings({QStringLiteral("alt")});
    m_model->importPanorama(image, fastlane(), locale, runFolder);
    if (warning.isEmpty()) {
        QTRY_COMPARE(m_model->finishedCount(), 1);
        QCOMPARE(m_work->recorded().size(), 1);
        QCOMPARE(m_work->recorded().first().stripPaths.size(), 10);
        return;
    }
    // The refusal comes within the call itself, so these checks need no event loop. The old
    // warning is replaced, not added to.
    QCOMPARE(m_model->warnings(), QStringList{warning});
    QCOMPARE(m_model->phase(), Phase::idle());
    QVERIFY(!m_model->replaceUploadSelection());
    QTest::qWait(20);
    QCOMPARE(m_work->recorded().size(), 0);
    QCOMPARE(m_model->finishedCount(), 0);
}

void PanoramaRunTest::realPanoramaAndImport()
{
    test::RenderRig rig;
    // Fails instead of skipping, so a machine without ImageMagick cannot pass by leaving the
    // rendering untested.
    if (!rig.tools().magickPath)
        QFAIL("ImageMagick is missing; scripts/install-deps.sh installs it");
    // rig is a local captured by reference, so both runs below have to be over before this
    // function returns.
    m_model->setPanoramaWorkFunction([&rig](const PanoramaJob &job, const CancelToken &cancel) {
        return MarketingRunModel::runPanoramaJob(job, cancel, rig.tools());
    });
    // The panorama uses the 1206 × 2622 slot and the import below the 1320 × 2868 one, so the
    // strips of the two can be told apart by size.
    const QSize slot(1206, 2622);
    MarketingPanoramaSpec request = spec(2);
    request.ascType = QStringLiteral("APP_IPHONE_61");
    request.slotWidth = slot.width();
    request.slotHeight = slot.height();
    // The real job reads its screenshots, so unlike in the other tests they have to exist.
    for (const QString &screenshot : std::as_const(request.screenshots))
        test::writeFlatScreenshot(screenshot, slot);
    // Holds the two screenshots; the count at the end builds on it.
    const QStringList before = QDir(fastlane() + "/screenshots_ios/de-DE").entryList(QDir::Files);

    m_model->startPanorama(request);
    // Allows five minutes, since ImageMagick does real work here and the default wait is far
    // shorter.
    QTRY_COMPARE_WITH_TIMEOUT(m_model->phase(), Phase::idle(), 300000);
    QCOMPARE(m_model->warnings(), QStringList());
    const QList<PanoramaItem> rendered = MarketingRunModel::readPanoramaManifest(fastlane()).value(locale);
    QCOMPARE(rendered.size(), 1);
    const PanoramaItem &entry = rendered.first();
    QCOMPARE(entry.sources, (QStringList{"01.png", "02.png"}));
    QCOMPARE(entry.ascType, std::optional<QString>("APP_IPHONE_61"));
    for (const QString &strip : entry.slices)
        QCOMPARE(QImage(fastlane() + "/screenshots_ios/de-DE/" + strip).size(), slot);
    QCOMPARE(QImage(fastlane() + "/tessarinstudio/panoramas/" + entry.wide).size(), QSize(2 * 1206, 2622));
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value(locale), entry.slices);

    // A finished wide image in 6.7-inch proportions: three strips, an entry of its own.
    const QString wide = m_dir->filePath(QStringLiteral("breit.png"));
    // 3960 × 2868 is the three-strip case of layout_data().
    QImage image(3960, 2868, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x70, 0xb0));
    QVERIFY(image.save(wide));
    m_model->importPanorama(wide, fastlane(), locale, runFolder);
    QCOMPARE(m_model->phase(), Phase::rendering(0, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_model->phase(), Phase::idle(), 300000);
    QCOMPARE(m_model->warnings(), QStringList());
    // The counter adds up over the life of the model: one for the panorama and one for the import.
    QCOMPARE(m_model->finishedCount(), 2);
    const QList<PanoramaItem> both = MarketingRunModel::readPanoramaManifest(fastlane()).value(locale);
    QCOMPARE(both.size(), 2);
    // The import is appended, and the entry of the panorama must come through the rewrite
    // unchanged.
    QCOMPARE(both.first(), entry);
    const PanoramaItem &imported = both.last();
    QCOMPARE(imported.slices.size(), 3);
    // An import starts from a finished picture, so the entry has no screenshots, claims, type or
    // background to record.
    QVERIFY(!imported.sources && !imported.claims && !imported.ascType && !imported.bg);
    for (const QString &strip : imported.slices)
        QCOMPARE(QImage(fastlane() + "/screenshots_ios/de-DE/" + strip).size(), QSize(1320, 2868));
    QVERIFY(QFileInfo::exists(fastlane() + "/tessarinstudio/panoramas/" + imported.wide));
    // The import leaves the selection as the panorama made it.
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value(locale), entry.slices);
    // Two strips from the panorama and three from the import make five, so the folder goes from 2
    // files to 7. Any stray file would break the sum.
    QCOMPARE(QDir(fastlane() + "/screenshots_ios/de-DE").entryList(QDir::Files).size(), before.size() + 5);
    QCOMPARE(rig.leftovers(), QStringList());
}

// The test class is defined in this source file, so the moc output has to be included at its end;
// without it the meta-object that lists the test slots would be missing.
QTEST_MAIN(PanoramaRunTest)
#include "tst_panoramarun.moc"
