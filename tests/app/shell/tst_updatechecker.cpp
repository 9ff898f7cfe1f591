/*
 * Tests the update check from the inside out: static functions that compare versions, read an
 * answer and build the config address run over data tables, then whole checks run against a fake
 * HTTP server, and last a banner is clicked in a shown window. init() gives each test fresh
 * in-memory defaults and a reset recording desktop, and the checkers made within one test are
 * handed the same two. This is how a dismissal made through one checker reaches the next. A check
 * ends asynchronously, so tests go through runCheck() before they look at the result.
 */
#include "app/model/UpdateChecker.h"
#include "app/kit/ClickNotice.h"
#include "app/platform/Desktop.h"
#include "app/runs/PlainSymbolButton.h"
#include "app/shell/UpdateBanner.h"
#include "core/UserDefaults.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QSignalSpy>

using namespace tsn;
using namespace std::chrono_literals;
using test::FakeHttpResponse;
using test::FakeHttpServer;
using test::RecordingDesktop;

namespace {

// The address the offerFrom() rows pretend the answer came from. A download address is measured
// against its host, so a row that expects an offer needs a dmgUrl on crest.example.com.
const QUrl productConfig(QStringLiteral("https://crest.example.com/api/config"));

// Puts the members under "crest", where offerFrom() looks for them. The "no crest" row has its
// version at the top level instead and gets no offer.
QByteArray configBody(const QJsonObject &crest) { return QJsonDocument(QJsonObject{{"crest", crest}}).toJson(); }

// The smallest body that can lead to an offer: both members are required, as the "no download" row
// shows, while notes may be absent.
QByteArray offerBody(const QString &version, const QString &dmgUrl)
{
    return configBody({{"latestVersion", version}, {"dmgUrl", dmgUrl}});
}

} // namespace

// Lets addColumn() and QFETCH carry a FakeHttpResponse in a data table. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(tsn::test::FakeHttpResponse)

class UpdateCheckerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so
    // the two have to be renamed together.
    void isNewer_data();
    void isNewer();
    void offerFrom_data();
    void offerFrom();
    void configUrlFor_data();
    void configUrlFor();
    void checkAgainstTheEndpoint_data();
    void checkAgainstTheEndpoint();
    void unreachableOrOffEndsQuietly();
    void dismissIsRememberedForThatVersion();
    void openDownloadKeepsTheOffer();
    void bannerOffersAndHides();

private:
    // The default timeout leaves a local server ample time; the endpoint test passes 400ms so that
    // its silent server does not hold up the run.
    std::unique_ptr<UpdateChecker> checker(const QString &address, const QString &running,
                                           std::chrono::milliseconds timeout = 5s);
    // Runs a check to its end.
    static void runCheck(UpdateChecker &checker);

    // Outlives the checkers that are given it: they are locals of one test, and this is replaced
    // only in init().
    std::unique_ptr<UserDefaults> m_defaults;
    // `opened` collects the addresses asked for, and `opens` decides whether opening succeeds.
    RecordingDesktop m_desktop;
};

// Qt Test calls this before each test and each data row. The desktop lives as long as the test
// object, so without the reset openDownloadKeepsTheOffer() would leave its address and `opens ==
// false` behind, and the banner test would count too many addresses and see a notice on its first
// click.
void UpdateCheckerTest::init()
{
    m_defaults = UserDefaults::inMemory();
    m_desktop.opened.clear();
    m_desktop.opens = true;
}

std::unique_ptr<UpdateChecker> UpdateCheckerTest::checker(const QString &address, const QString &running,
                                                          std::chrono::milliseconds timeout)
{
    return std::make_unique<UpdateChecker>(UpdateChecker::Config{address, running, timeout}, *m_defaults, m_desktop);
}

void UpdateCheckerTest::runCheck(UpdateChecker &checker)
{
    // wait() returns true only for a signal that arrives while it waits. The helper therefore also
    // demands that checkFinished comes after check() has returned, even for a checker without an
    // address.
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    checker.check();
    // Longer than the 5s default timeout, so a stuck request is ended by the checker itself before
    // this gives up.
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 1);
}

void UpdateCheckerTest::isNewer_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("newer");
    // The pieces between the dots compare as numbers: 10 is greater than 4, although "1.10" sorts
    // before "1.4.2" as text.
    QTest::newRow("numbers, not text") << "1.10" << "1.4.2" << true;
    QTest::newRow("older") << "1.4.2" << "1.10" << false;
    // A missing piece counts as 0, so 2 and 2.0 are equal, and equal is not newer in either
    // direction.
    QTest::newRow("2 against 2.0") << "2" << "2.0" << false;
    QTest::newRow("2.0 against 2") << "2.0" << "2" << false;
    QTest::newRow("trailing zero piece") << "1.2.0" << "1.2" << false;
    // A piece that is no whole number counts as 0. "0-rc1" becomes 0, which makes this 1.3.0
    // against 1.3.0.
    QTest::newRow("rc piece reads 0") << "1.3.0-rc1" << "1.3.0" << false;
    QTest::newRow("rc against an older") << "1.3.0-rc1" << "1.2.9" << true;
    // "2beta" becomes 0 rather than 2, so 1.0 stands against 1.0.
    QTest::newRow("1.2beta reads 1.0") << "1.2beta" << "1.0" << false;
    // Leaves 1.2 against 1.1. Were the empty piece kept as 0, it would be 1.0.2 and the result
    // false.
    QTest::newRow("empty pieces dropped") << "1..2" << "1.1" << true;
    QTest::newRow("leading and trailing dots") << ".1.2." << "1.1" << true;
    QTest::newRow("signs") << "+2" << "1" << true;
    QTest::newRow("negative") << "-1" << "0" << false;
    // Twenty nines do not fit into 64 bits; the failed conversion gives 0, which is below 1.
    QTest::newRow("too large reads 0") << "99999999999999999999" << "1" << false;
    QTest::newRow("empty") << "" << "0" << false;
    QTest::newRow("longer wins") << "1.2.0.1" << "1.2" << true;
}

void UpdateCheckerTest::isNewer()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, newer);
    QCOMPARE(UpdateChecker::isNewer(a, b), newer);
}

// Each row is one answer together with the running and the dismissed version. A null string in the
// last three columns means absent, which offerFrom() turns into an empty optional or into "no
// offer expected".
void UpdateCheckerTest::offerFrom_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("dismissed"); // null: none
    QTest::addColumn<QString>("version");   // null: no offer
    QTest::addColumn<QString>("notes");     // null: none

    const QString dmg = QStringLiteral("https://crest.example.com/downloads/Crest-1.10.dmg");
    const QByteArray newer = offerBody(QStringLiteral("1.10"), dmg);
    // Default-constructed and so null. An empty literal in its place would be a string that is
    // present but empty, and isNull() would be false for it.
    const QString none;
    QTest::newRow("newer") << 200 << newer << "1.4.2" << none << "1.10" << none;
    QTest::newRow("equal") << 200 << offerBody("2", dmg) << "2.0" << none << none << none;
    QTest::newRow("older") << 200 << newer << "1.11" << none << none << none;
    // Reads as 1.3.0 and is thus equal to the running version, so a release candidate is not
    // offered to someone on that release.
    QTest::newRow("rc against the same") << 200 << offerBody("1.3.0-rc1", dmg) << "1.3.0" << none << none << none;
    // The numbers only decide whether there is an offer; the version handed out keeps its text,
    // "-rc1" included.
    QTest::newRow("rc against an older") << 200 << offerBody("1.3.0-rc1", dmg) << "1.2.9" << none << "1.3.0-rc1"
                                         << none;
    QTest::newRow("dismissed") << 200 << newer << "1.4.2" << "1.10" << none << none;
    // A dismissal holds for the version it names: 1.9 was dismissed, 1.10 is still offered.
    QTest::newRow("another version dismissed") << 200 << newer << "1.4.2" << "1.9" << "1.10" << none;
    QTest::newRow("notes") << 200
                           << configBody({{"latestVersion", "1.10"}, {"dmgUrl", dmg}, {"notes", "Schnellerer Import"}})
                           << "1.4.2" << none << "1.10" << "Schnellerer Import";
    // Notes that are empty or, as in the next row, not a string are dropped, but the offer stands
    // without them.
    QTest::newRow("empty notes") << 200 << configBody({{"latestVersion", "1.10"}, {"dmgUrl", dmg}, {"notes", ""}})
                                 << "1.4.2" << none << "1.10" << none;
    QTest::newRow("notes not text") << 200 << configBody({{"latestVersion", "1.10"}, {"dmgUrl", dmg}, {"notes", 3}})
                                    << "1.4.2" << none << "1.10" << none;
    QTest::newRow("other members ignored")
        << 200 << configBody({{"latestVersion", "1.10"}, {"dmgUrl", dmg}, {"minimumVersion", "1.0"}}) << "1.4.2"
        << none << "1.10" << none;

    QTest::newRow("http download") << 200 << offerBody("1.10", "http://crest.example.com/Crest.dmg") << "1.4.2"
                                   << none << none << none;
    // QUrl lower-cases the scheme while parsing, so a rule on the parsed scheme alone would let
    // this address through. The row expects it to be turned down.
    QTest::newRow("HTTPS in capitals") << 200 << offerBody("1.10", "HTTPS://crest.example.com/Crest.dmg") << "1.4.2"
                                       << none << none << none;
    QTest::newRow("other host") << 200 << offerBody("1.10", "https://downloads.example.org/Crest.dmg") << "1.4.2"
                                << none << none << none;
    // The text starts with the right host, yet what precedes "@" is user info and the host is
    // evil.example. Comparing the start of the string would not tell them apart.
    QTest::newRow("host behind user info") << 200 << offerBody("1.10", "https://crest.example.com@evil.example/x.dmg")
                                           << "1.4.2" << none << none << none;
    // In its tolerant mode QUrl would encode the space as %20 and take the address; the row
    // expects no such repair.
    QTest::newRow("no valid address") << 200 << offerBody("1.10", "https://crest.example.com/a b.dmg") << "1.4.2"
                                      << none << none << none;
    QTest::newRow("no host") << 200 << offerBody("1.10", "https:///Crest.dmg") << "1.4.2" << none << none << none;

    // These three rows carry the body that is offered under status 200, so the status alone
    // decides here.
    QTest::newRow("status 304") << 304 << newer << "1.4.2" << none << none << none;
    QTest::newRow("status 204") << 204 << newer << "1.4.2" << none << none << none;
    QTest::newRow("status 500") << 500 << newer << "1.4.2" << none << none << none;
    QTest::newRow("garbage") << 200 << QByteArray("<html>Wartung</html>") << "1.4.2" << none << none << none;
    QTest::newRow("top level array") << 200 << QJsonDocument(QJsonArray{1}).toJson() << "1.4.2" << none << none
                                     << none;
    QTest::newRow("no crest") << 200 << QJsonDocument(QJsonObject{{"latestVersion", "9"}}).toJson() << "1.4.2" << none
                              << none << none;
    QTest::newRow("crest not an object") << 200 << QJsonDocument(QJsonObject{{"crest", "9"}}).toJson() << "1.4.2"
                                         << none << none << none;
    // A JSON number is not converted to text, although 2 would be newer than 1.4.2.
    QTest::newRow("version a number") << 200 << configBody({{"latestVersion", 2}, {"dmgUrl", dmg}}) << "1.4.2" << none
                                      << none << none;
    QTest::newRow("no download") << 200 << configBody({{"latestVersion", "2"}}) << "1.4.2" << none << none << none;
}

void UpdateCheckerTest::offerFrom()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, running);
    QFETCH(QString, dismissed);
    QFETCH(QString, version);
    QFETCH(QString, notes);
    const std::optional<UpdateChecker::Available> offer = UpdateChecker::offerFrom(
        status, body, productConfig, running, dismissed.isNull() ? std::nullopt : std::optional(dismissed));
    QCOMPARE(offer.has_value(), !version.isNull());
    // Past this point `offer` is dereferenced, which is not allowed for an empty optional.
    if (!offer)
        return;
    QCOMPARE(offer->version, version);
    // Fixed rather than a column, so a row that expects an offer has to use `dmg` as its download
    // address.
    QCOMPARE(offer->dmgUrl, QUrl(QStringLiteral("https://crest.example.com/downloads/Crest-1.10.dmg")));
    QCOMPARE(offer->notes, notes.isNull() ? std::nullopt : std::optional(notes));
}

void UpdateCheckerTest::configUrlFor_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url"); // empty: no check
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << "  " << "";
    // A bare host gets https, while the next row shows that a given scheme and port are kept.
    QTest::newRow("host") << "crest.example.com" << "https://crest.example.com/api/config";
    QTest::newRow("base address") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/api/config";
    // Only scheme, host and port survive; both path and query give way to /api/config.
    QTest::newRow("path replaced") << "https://crest.example.com/other?x=1" << "https://crest.example.com/api/config";
    QTest::newRow("no host") << "https://" << "";
}

void UpdateCheckerTest::configUrlFor()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    // An invalid QUrl turns into an empty string, so "" in a row stands for an address that yields
    // no check.
    QCOMPARE(UpdateChecker::configUrlFor(address).toString(), url);
}

void UpdateCheckerTest::checkAgainstTheEndpoint_data()
{
    QTest::addColumn<FakeHttpResponse>("response");
    QTest::addColumn<bool>("offered");
    // The download has to be on the host the config came from, here 127.0.0.1. Nothing fetches it,
    // as the test counts a single request.
    QTest::newRow("newer version") << FakeHttpResponse{200, offerBody("2.0", "https://127.0.0.1/Crest-2.0.dmg")} << true;
    QTest::newRow("garbage") << FakeHttpResponse{200, "{\"crest\": {\"latestVersion\": "} << false;
    // The body would be offered under 200, so this shows that a whole check respects the status
    // too.
    QTest::newRow("not found") << FakeHttpResponse{404, offerBody("2.0", "https://127.0.0.1/Crest-2.0.dmg")} << false;
    QTest::newRow("not modified") << FakeHttpResponse{304, {}} << false;
    // Ended by the 400ms timeout, and still reported as a finished check.
    QTest::newRow("no answer in time") << FakeHttpResponse::silence() << false;
    // An answer without end is cut at its cap, not gathered until the memory runs out.
    QTest::newRow("endless answer") << FakeHttpResponse::endless(QByteArray(64 * 1024, ' ')) << false;
}

void UpdateCheckerTest::checkAgainstTheEndpoint()
{
    QFETCH(FakeHttpResponse, response);
    QFETCH(bool, offered);
    // Declared before the checker, so it is destroyed after it and outlives its request.
    FakeHttpServer server([response](const test::FakeHttpRequest &) { return response; });
    auto updates = checker(server.baseUrl(), QStringLiteral("1.0"), 400ms);
    QSignalSpy changed(updates.get(), &UpdateChecker::availableChanged);
    runCheck(*updates);

    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, QByteArray("GET"));
    QCOMPARE(server.requests().first().target, QByteArray("/api/config"));
    QCOMPARE(updates->available().has_value(), offered);
    // The signal stands for a change, not for the end of a check: without an offer it stays
    // silent.
    QCOMPARE(changed.count(), offered ? 1 : 0);
    if (offered) {
        QCOMPARE(updates->available()->version, QStringLiteral("2.0"));
        QCOMPARE(updates->available()->dmgUrl, QUrl(QStringLiteral("https://127.0.0.1/Crest-2.0.dmg")));
    }
}

void UpdateCheckerTest::unreachableOrOffEndsQuietly()
{
    // A port where nobody listens.
    QTcpServer probe;
    // Port 0 lets the system pick a free one. It is read before close(), since a closed server
    // reports port 0.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    auto unreachable = checker(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("1.0"));
    runCheck(*unreachable);
    QVERIFY(!unreachable->available());

    // Without an address there is no request, and the check still ends.
    auto off = checker(QString(), QStringLiteral("1.0"));
    QVERIFY(!off->configUrl().isValid());
    runCheck(*off);
    QVERIFY(!off->available());
}

void UpdateCheckerTest::dismissIsRememberedForThatVersion()
{
    // The server's handler captures this by reference, so assigning to it later changes the next
    // answer.
    QString offered = QStringLiteral("2.0");
    FakeHttpServer server([&offered](const test::FakeHttpRequest &) {
        return FakeHttpResponse{200, offerBody(offered, "https://127.0.0.1/Crest.dmg")};
    });

    // Nothing offered: nothing remembered.
    auto first = checker(server.baseUrl(), QStringLiteral("1.0"));
    first->dismiss();
    QVERIFY(!m_defaults->contains(QString::fromLatin1(UpdateChecker::dismissedKey)));

    runCheck(*first);
    QVERIFY(first->available());
    // Created after the check, so that it counts only the change made by dismiss() and not the
    // arrival of the offer.
    QSignalSpy changed(first.get(), &UpdateChecker::availableChanged);
    first->dismiss();
    QVERIFY(!first->available());
    QCOMPARE(changed.count(), 1);
    // The key is spelled out instead of taken from dismissedKey. Changing the constant would lose
    // dismissals users have already stored, and this line would then fail.
    QCOMPARE(m_defaults->string(QStringLiteral("update.dismissedVersion")), QStringLiteral("2.0"));

    // The next launch does not offer it again; a higher version is offered.
    auto second = checker(server.baseUrl(), QStringLiteral("1.0"));
    runCheck(*second);
    QVERIFY(!second->available());
    offered = QStringLiteral("2.1");
    auto third = checker(server.baseUrl(), QStringLiteral("1.0"));
    runCheck(*third);
    QVERIFY(third->available());
    QCOMPARE(third->available()->version, QStringLiteral("2.1"));
}

void UpdateCheckerTest::openDownloadKeepsTheOffer()
{
    FakeHttpServer server([](const test::FakeHttpRequest &) {
        return FakeHttpResponse{200, offerBody("3.1", "https://127.0.0.1/dl/Crest-3.1.dmg")};
    });
    auto updates = checker(server.baseUrl(), QStringLiteral("3.0.9"));
    // Without an offer nothing is opened, and the result is the same nullopt as after a success.
    // Only the recorded addresses tell the two apart.
    QCOMPARE(updates->openDownload(), std::nullopt);
    QVERIFY(m_desktop.opened.isEmpty());

    runCheck(*updates);
    const QUrl download(QStringLiteral("https://127.0.0.1/dl/Crest-3.1.dmg"));
    QCOMPARE(updates->openDownload(), std::nullopt);
    QCOMPARE(m_desktop.opened, QList<QUrl>{download});
    QVERIFY(updates->available());

    // No program for the address: the notice to show, and the offer still stands.
    m_desktop.opens = false;
    QCOMPARE(updates->openDownload(), std::optional(Desktop::cannotOpenMessage(download)));
    QVERIFY(updates->available());
}

void UpdateCheckerTest::bannerOffersAndHides()
{
    FakeHttpServer server([](const test::FakeHttpRequest &) {
        return FakeHttpResponse{200, offerBody("1.10", "https://127.0.0.1/Crest-1.10.dmg")};
    });
    // Declared before the window, so the window and the banner it owns, which refers to the
    // checker, are destroyed first.
    auto updates = checker(server.baseUrl(), QStringLiteral("1.4.2"));
    test::Backdrop window(false);
    window.column()->setContentsMargins(0, 0, 0, 0);
    auto *banner = new UpdateBanner(*updates, &window);
    window.column()->addWidget(banner);
    window.column()->addStretch(1);
    window.resize(760, 200);
    window.show();
    // A child is visible only when its window is. Without waiting here, the next line would hold
    // for a banner that wrongly shows itself.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!banner->isVisible());

    runCheck(*updates);
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->messageLabel()->text(), QStringLiteral("Tessarin Studio Crest 1.10 ist verfügbar."));
    QCOMPARE(banner->downloadButton()->text(), QStringLiteral("Laden"));
    QCOMPARE(banner->dismissButton()->toolTip(), QStringLiteral("Hinweis ausblenden"));
    test::shoot(&window, QStringLiteral("shell-update-banner"));
    TSN_VERIFY_LAYOUT(&window);

    // The first click succeeds: the address is recorded, the banner stays and no notice appears.
    // The second one, with `opens` off, has to bring up a single notice anchored to the button.
    QTest::mouseClick(banner->downloadButton(), Qt::LeftButton);
    QCOMPARE(m_desktop.opened.size(), 1);
    QVERIFY(banner->isVisible());
    QVERIFY(window.findChildren<ClickNotice *>().isEmpty());
    m_desktop.opens = false;
    QTest::mouseClick(banner->downloadButton(), Qt::LeftButton);
    const QList<ClickNotice *> notices = window.findChildren<ClickNotice *>();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first()->text(),
             Desktop::cannotOpenMessage(QUrl(QStringLiteral("https://127.0.0.1/Crest-1.10.dmg"))));
    QCOMPARE(notices.first()->anchor(), banner->downloadButton());

    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    QVERIFY(!banner->isVisible());
    QCOMPARE(m_defaults->string(QStringLiteral("update.dismissedVersion")), QStringLiteral("1.10"));
}

// Creates the application object that widgets need. The .moc include after it is required because
// the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(UpdateCheckerTest)
#include "tst_updatechecker.moc"
