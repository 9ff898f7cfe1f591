/*
 * Drives the conversation picker sheet as a user would and checks the German texts, layout, clicks
 * and closing. Several tests go through PickerRig, which opens the sheet over a window with a
 * loader that hands out a pending future, so a test can look at the loading state first and then
 * deliver a listing with finish(). Two tests pass no loader and let the sheet load for itself from
 * transcript files and a stub agent, both prepared by storeConversations(). The relative time test
 * needs no window and checks wording against a given current time.
 */
#include "app/agent/AgentConversationPickerSheet.h"
#include "app/kit/ElidedLabel.h"
#include "tests/support/AgentStubs.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using namespace tsn;

namespace {

// The ids double as transcript file names and live session ids, so a stored conversation and a
// live session match up through them.
const QString pickerIdA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString pickerIdB = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString pickerIdC = QStringLiteral("33333333-3333-4333-8333-333333333333");

// The time is counted back from the moment of the call, so a test that checks a row's relative
// time must leave room for its own running time. std::nullopt means no status at all, while
// QString() passes a status without text.
AgentConversation conversation(const QString &id, const QString &title, qint64 secondsAgo, bool live,
                               std::optional<QString> status = std::nullopt)
{
    return {id, title, QDateTime::currentDateTimeUtc().addSecs(-secondsAgo), live, status};
}

// A sheet whose load the test finishes when it likes.
struct PickerRig {
    // Declared first and so destroyed last. A test that never finishes its load has the promise
    // cancelled by QPromise's destructor while the window still exists.
    QWidget window;
    QPromise<AgentConversationListing> promise;
    // Each call of the pick callback appends here, so a conversation picked twice shows as a size
    // of 2.
    QList<AgentConversation> picked;
    // Turns null by itself once the sheet is deleted, which is how the tests see that closing is
    // complete. It must not be followed after that.
    QPointer<AgentConversationPickerSheet> sheet;

    // Both lambdas hold this rig's address, so the rig has to stay in place for as long as the
    // sheet may call them.
    PickerRig()
    {
        window.resize(700, 600);
        window.show();
        sheet = new AgentConversationPickerSheet(
            QStringLiteral("/Users/dev/Demo"), [this](const AgentConversation &c) { picked.append(c); }, &window,
            [this](const QString &) {
                // The future belongs to a started load without a result, so the sheet has nothing
                // to list until the test delivers it. The one promise serves one load, hence one
                // rig per load.
                promise.start();
                return promise.future();
            });
        sheet->open();
    }
    // Delivers the load's single result, then runs the event loop until the sheet has taken it
    // over. Call it at most once per rig and only while the sheet exists. A wait that times out is
    // recorded as a failure but returns from this helper only, not from the calling test.
    void finish(const AgentConversationListing &listing)
    {
        promise.addResult(listing);
        promise.finish();
        QTRY_VERIFY(sheet->listing().has_value());
    }
    // Direct children only, so a button nested inside a row would not count as a row. Before a
    // "rows" widget exists the list is empty.
    QList<QPushButton *> rows() const
    {
        QWidget *content = sheet->findChild<QWidget *>(QStringLiteral("rows"));
        return content ? content->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly) : QList<QPushButton *>{};
    }
    // A missing label and a label without text both give an empty string, so a check for an empty
    // badge accepts either.
    QString text(QWidget *row, const QString &name) const
    {
        auto *label = row->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
};

// secondsAgo becomes the file's modification time; nothing inside the transcript carries a time.
struct StoredTranscript {
    QString id;
    QString summary;
    qint64 secondsAgo;
};

// Transcripts of `cwd` where the agent keeps them, and the stub agent's answer about its
// live sessions.
bool storeConversations(const test::AgentStubs &stubs, const QString &cwd, const QList<StoredTranscript> &transcripts,
                        const QJsonArray &live)
{
    // Asking AgentConversationListing for the root and the folder name keeps this helper in step
    // with how it names project folders.
    const QString folder = AgentConversationListing::transcriptRoot() + "/"
        + AgentConversationListing::projectFolderName(cwd);
    QDir().mkpath(folder);
    // Taken once for all files, so the distances between their times are exactly the differences
    // of secondsAgo.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const StoredTranscript &transcript : transcripts) {
        QFile file(folder + "/" + transcript.id + ".jsonl");
        // Compact JSON has no line breaks of its own, so the object plus the line feed is exactly
        // one line of the .jsonl file.
        const QJsonObject line{{"type", "summary"}, {"summary", transcript.summary}};
        // The order matters: setFileTime() needs the open file, and the flush must come before it,
        // because buffered data written on closing would set the modification time back to now.
        if (!file.open(QIODevice::WriteOnly) || !file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n")
            || !file.flush() || !file.setFileTime(now.addSecs(-transcript.secondsAgo), QFileDevice::FileModificationTime))
            return false;
    }
    QFile answer(stubs.home() + "/live.json");
    if (!answer.open(QIODevice::WriteOnly) || !answer.write(QJsonDocument(live).toJson(QJsonDocument::Compact)))
        return false;
    // The variable carries the path of the answer file, not its content. It holds for the whole
    // process, so callers clear the stub's options before this helper, not between it and the
    // load.
    qputenv("TSN_STUB_AGENT_LIVE", QFile::encodeName(answer.fileName()));
    return true;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, with initTestCase() once
// before all others, so the German locale holds for each test.
class TestAgentConversationPicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows' times in the user's language, as on a German desktop.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }

    // Follows one sheet from loading to picked. The loading checks have to come before finish(),
    // which ends that state.
    void listShowsRowsAndPicksOnce()
    {
        PickerRig rig;
        // Sizes and visibility are only meaningful once the window system shows the sheet.
        QVERIFY(QTest::qWaitForWindowExposed(rig.sheet));
        QVERIFY(rig.sheet->width() >= 480 && rig.sheet->height() >= 440);
        auto *loading = rig.sheet->findChild<QLabel *>(QStringLiteral("loading"));
        QVERIFY(loading && loading->isVisible());
        QCOMPARE(loading->text(), QStringLiteral("Lade Unterhaltungen …"));
        test::shoot(rig.sheet, QStringLiteral("agent_conversation_picker_loading"));
        TSN_VERIFY_LAYOUT(rig.sheet);

        AgentConversationListing listing;
        // One row per badge case: live with a status, live with an empty status, and not live.
        listing.conversations = {
            conversation(pickerIdA, QStringLiteral("Onboarding-Texte für die Store-Seite überarbeiten"), 90, true,
                         QStringLiteral("working")),
            conversation(pickerIdB, QStringLiteral("Screenshots für alle Gerätegrößen neu erzeugen, danach die "
                                             "Marketing-Bilder zusammensetzen und hochladen"),
                         3 * 3600, true, QString()),
            conversation(pickerIdC, QStringLiteral("Unterhaltung"), 4 * 86400, false),
        };
        listing.resolvedDir = QStringLiteral("/home/dev/.claude/projects/-Users-dev-Demo");
        listing.triedDirs = {*listing.resolvedDir};
        rig.finish(listing);
        test::shoot(rig.sheet, QStringLiteral("agent_conversation_picker"));
        TSN_VERIFY_LAYOUT(rig.sheet);

        const QList<QPushButton *> rows = rig.rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rig.text(rows[0], "badge"), QStringLiteral("läuft · aktiv"));
        QCOMPARE(rig.text(rows[0], "action"), QStringLiteral("dranhängen"));
        QCOMPARE(rig.text(rows[1], "badge"), QStringLiteral("läuft"));
        QCOMPARE(rig.text(rows[2], "badge"), QString());
        QCOMPARE(rig.text(rows[2], "action"), QStringLiteral("fortsetzen"));
        // 90 seconds make one whole minute. The text stays the same up to 119 seconds, which
        // leaves the test about 30 seconds to get here.
        QCOMPARE(rig.text(rows[0], "time"), QStringLiteral("vor 1 Min."));
        auto *longTitle = rows[1]->findChild<ElidedLabel *>(QStringLiteral("title"));
        QVERIFY(longTitle && longTitle->isElided());
        // A title wrapped onto a second line would be at least two line heights tall, so this
        // shows that it is cut on a single line.
        QVERIFY(longTitle->height() < 2 * longTitle->fontMetrics().height());

        // A click beside the texts counts; a second one finds the sheet closing.
        QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(rows[1]->width() / 2, 3));
        // This reads rows[1] again, so the row has to outlive the first click; the sheet may be
        // deleted only later, from the event loop.
        QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(rows[1]->width() / 2, 3));
        QCOMPARE(rig.picked.size(), 1);
        QCOMPARE(rig.picked.first(), listing.conversations[1]);
        QTRY_VERIFY(rig.sheet.isNull());
    }

    // With no conversations and no resolved folder, the sheet has just the tried folders to show.
    void emptyStateShowsSearchedFolders()
    {
        PickerRig rig;
        AgentConversationListing listing;
        listing.triedDirs = {QStringLiteral("/home/dev/.claude/projects/-System-Volumes-Data-Users-dev-Demo"),
                             QStringLiteral("/home/dev/.claude/projects/-Users-dev-Demo")};
        rig.finish(listing);
        test::shoot(rig.sheet, QStringLiteral("agent_conversation_picker_empty"));
        TSN_VERIFY_LAYOUT(rig.sheet);

        QVERIFY(rig.rows().isEmpty());
        QStringList shown;
        for (QLabel *label : rig.sheet->findChildren<QLabel *>(QStringLiteral("folder"))) {
            QVERIFY(label->isVisible());
            // QFontInfo describes the font really in use, whereas the label's QFont only says what
            // was asked for.
            QVERIFY(QFontInfo(label->font()).fixedPitch());
            QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
            shown.append(label->text());
        }
        // Compares order as well as content: the folders appear in the order in which they were
        // tried.
        QCOMPARE(shown, listing.triedDirs);
        QVERIFY(!rig.sheet->findChildren<QLabel *>().isEmpty());
        bool heading = false;
        for (QLabel *label : rig.sheet->findChildren<QLabel *>())
            heading |= label->text() == QStringLiteral("Gesucht unter:") && label->isVisible();
        QVERIFY(heading);
    }

    // The header is the title, a flexible space and the text button "Schließen": no symbol,
    // no folder path.
    void headerIsTitleAndCloseButton()
    {
        PickerRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(rig.sheet));
        QWidget *header = rig.sheet->header();
        QStringList texts;
        for (QLabel *label : header->findChildren<QLabel *>())
            texts.append(label->text());
        QCOMPARE(texts, QStringList{QStringLiteral("Unterhaltung wählen")});
        auto *close = qobject_cast<QPushButton *>(rig.sheet->closeButton());
        QVERIFY(close && close->isVisible());
        QCOMPARE(close->text(), QStringLiteral("Schließen"));
        QVERIFY(close->icon().isNull());
        QVERIFY(!rig.sheet->iconView());
        // The search is recursive and counts widgets only. Title and button make two, a layout's
        // space adds none, and a symbol or a path label would be the third.
        QCOMPARE(header->findChildren<QWidget *>().size(), 2);
        // The title at the leading edge, the button at the trailing edge.
        const QLabel *title = header->findChild<QLabel *>();
        QVERIFY(title->geometry().right() < close->geometry().left());
        // Allows a margin: in a header 480 wide, the button's right edge must be at 460 or beyond.
        QVERIFY(header->width() - close->geometry().right() <= 20);
    }

    // Both ways of closing must end the same way, so they share one test body.
    void closingWhileLoading_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }
    void closingWhileLoading()
    {
        QFETCH(bool, escape);
        PickerRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(rig.sheet));
        if (escape)
            QTest::keyClick(rig.sheet, Qt::Key_Escape);
        else
            rig.sheet->closeButton()->click();
        QTRY_VERIFY(rig.sheet.isNull());
        // The load ends after the sheet is gone; its result goes nowhere.
        AgentConversationListing listing;
        // rig.finish() is no use here, since it asks the sheet for its listing and the sheet is
        // already deleted. The rig still owns the promise.
        listing.conversations = {conversation(pickerIdA, QStringLiteral("x"), 5, false)};
        rig.promise.addResult(listing);
        rig.promise.finish();
        // Gives anything still queued for the finished load a chance to run before the check that
        // nothing was picked.
        QCoreApplication::processEvents();
        QVERIFY(rig.picked.isEmpty());
    }

    // The sheet over a real load: stored transcripts and the stub agent's live sessions.
    void realLoad()
    {
        test::AgentStubs stubs;
        QVERIFY(stubs.isValid());
        // Comes before storeConversations(), which sets the stub's variable for this test.
        test::AgentStubs::clearOptions();
        const QString cwd = stubs.home() + QStringLiteral("/Demo");
        // The third conversation is both stored and live, under two different names, so the result
        // shows which name wins.
        QVERIFY(storeConversations(stubs, cwd,
                                   {{pickerIdA, QStringLiteral("Gespeichert 1"), 7200},
                                    {pickerIdB, QStringLiteral("Gespeichert 2"), 60},
                                    {pickerIdC, QStringLiteral("Gespeichert 3"), 86400 * 3}},
                                   QJsonArray{QJsonObject{{"sessionId", pickerIdC}, {"name", "Läuft noch"}, {"status", "idle"}}}));

        QWidget window;
        window.show();
        QList<AgentConversation> picked;
        // Without a loader argument the sheet uses its own load.
        QPointer sheet = new AgentConversationPickerSheet(
            cwd, [&picked](const AgentConversation &c) { picked.append(c); }, &window);
        sheet->open();
        // The longer timeout leaves room for a real load that asks the stub agent.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->listing().has_value(), 15000);
        test::AgentStubs::clearOptions();

        QStringList titles;
        QWidget *content = sheet->findChild<QWidget *>(QStringLiteral("rows"));
        QVERIFY(content);
        QStringList badges;
        for (QPushButton *row : content->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
            // fullText() gives the title before any cutting, so the comparison does not depend on
            // the sheet's width.
            titles.append(row->findChild<ElidedLabel *>(QStringLiteral("title"))->fullText());
            auto *badge = row->findChild<QLabel *>(QStringLiteral("badge"));
            badges.append(badge ? badge->text() : QString());
        }
        // Newest file first: 60 seconds, 7200 seconds, three days. Being live does not move a
        // conversation up, but its live name replaces "Gespeichert 3".
        QCOMPARE(titles, (QStringList{"Gespeichert 2", "Gespeichert 1", "Läuft noch"}));
        // The status "idle" gives the plain badge; the addition "aktiv" does not appear.
        QCOMPARE(badges, (QStringList{"", "", "läuft"}));
        sheet->close();
    }

    // Titles come from transcripts (their summary) and from the agent's live sessions
    // (their name); both show as plain text, without the controls that turn a title
    // around, in the label, its tooltip and the row's accessible name.
    void outsideTitlesShowAsPlainText()
    {
        test::AgentStubs stubs;
        QVERIFY(stubs.isValid());
        test::AgentStubs::clearOptions();
        const QString cwd = stubs.home() + QStringLiteral("/<b>Demo</b>");
        // U+202E turns the text after it around until U+202C, so "fdp.exe" would read as "exe.pdf"
        // on screen.
        const QString transcriptTitle = QStringLiteral("<img src=\"/etc/x.png\"><b>Rechnung</b> \u202Efdp.exe\u202C "
                                                       "und noch viel mehr Text, damit der Titel gekürzt wird");
        const QString liveTitle = QStringLiteral("<font color=red>Live</font> \u2067\u2066abc\u2069\u2069");
        // The second transcript has the same title as the first, but its live name takes over, so
        // two different titles remain for the map below.
        QVERIFY(storeConversations(stubs, cwd, {{pickerIdA, transcriptTitle, 60}, {pickerIdB, transcriptTitle, 120}},
                                   QJsonArray{QJsonObject{{"sessionId", pickerIdB}, {"name", liveTitle}, {"status", "idle"}}}));

        QWidget window;
        window.show();
        QPointer sheet = new AgentConversationPickerSheet(cwd, [](const AgentConversation &) {}, &window);
        sheet->open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->listing().has_value(), 15000);
        test::AgentStubs::clearOptions();

        const QString transcriptShown = QStringLiteral("<img src=\"/etc/x.png\"><b>Rechnung</b> fdp.exe und noch viel "
                                                       "mehr Text, damit der Titel gekürzt wird");
        const QString liveShown = QStringLiteral("<font color=red>Live</font> abc");
        // A QMap keeps its keys sorted, so the comparison below does not depend on row order: "<f"
        // comes before "<i".
        QMap<QString, ElidedLabel *> shown;
        for (QPushButton *row : sheet->findChild<QWidget *>(QStringLiteral("rows"))->findChildren<QPushButton *>(
                 Qt::FindDirectChildrenOnly)) {
            auto *title = row->findChild<ElidedLabel *>(QStringLiteral("title"));
            QCOMPARE(title->textFormat(), Qt::PlainText);
            QCOMPARE(row->accessibleName(), title->fullText());
            shown.insert(title->fullText(), title);
        }
        QCOMPARE(shown.keys(), (QStringList{liveShown, transcriptShown}));
        // The cut title's tooltip reads as the whole title, markup and all.
        ElidedLabel *cut = shown.value(transcriptShown);
        QVERIFY(cut->isElided());
        // The event is sent straight to the label, so no real pointer has to rest on it.
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), cut->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(cut, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QTextDocument rendered;
        // Reads the tooltip as HTML, as a rich text tooltip would be drawn. Tags that were not
        // escaped would vanish from the plain text and the comparison would fail.
        rendered.setHtml(QToolTip::text());
        QCOMPARE(rendered.toPlainText(), transcriptShown);
        // Otherwise the tooltip could stay on screen into the next test.
        QToolTip::hideText();
        sheet->close();
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        QTest::newRow("now") << qint64(0) << "jetzt" << "now";
        QTest::newRow("seconds") << qint64(42) << "vor 42 Sek." << "42 sec ago";
        // Parts of a unit are dropped, not rounded: 359 seconds are 5 minutes, not 6. In the same
        // way, 3 days and 7000 seconds below stay 3 days.
        QTest::newRow("minutes") << qint64(5 * 60 + 59) << "vor 5 Min." << "5 min ago";
        QTest::newRow("hours") << qint64(2 * 3600) << "vor 2 Std." << "2 hr ago";
        QTest::newRow("one day") << qint64(86400) << "vor 1 Tg." << "1 day ago";
        QTest::newRow("days") << qint64(3 * 86400 + 7000) << "vor 3 Tg." << "3 days ago";
        // 15 days hold two whole weeks; the day left over is dropped.
        QTest::newRow("weeks") << qint64(15 * 86400) << "vor 2 Wo." << "2 wk ago";
        QTest::newRow("months") << qint64(95 * 86400) << "vor 3 Mon." << "3 mo ago";
        // 2000 days are about 5.5 years and show as 5.
        QTest::newRow("years") << qint64(2000 * 86400) << "vor 5 J." << "5 yr ago";
        // A negative value puts the date after now, which changes the wording from "vor" to "in".
        QTest::newRow("future") << qint64(-120) << "in 2 Min." << "in 2 min";
    }
    void relativeTime()
    {
        QFETCH(qint64, secondsAgo);
        // The same now serves for building the date and for the call, so time passing during the
        // test cannot shift a result.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime date = now.addSecs(-secondsAgo);
        QTEST(AgentConversationPickerSheet::relativeTime(date, now, QLocale(QLocale::German)), "german");
        QTEST(AgentConversationPickerSheet::relativeTime(date, now, QLocale(QLocale::English)), "english");
    }
};

// Widgets need a QApplication, which this main creates. The class is declared in a .cpp file, so
// its moc output has to be included below it.
QTEST_MAIN(TestAgentConversationPicker)
#include "tst_agentconversationpicker.moc"
