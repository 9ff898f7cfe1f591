/*
 * Checks three decisions made on data that App Store Connect sends: which version of an app to
 * work on, which locale codes and display types are usable as names, and which addresses the
 * transport accepts. Each is a table of rows with one slot that runs them. For the version table,
 * versions() turns short strings into JSON resources and outcome() turns the answer or the thrown
 * ASCError into text, so ids and errors fit in one column. No request is sent; the transport is
 * only asked for its verdict.
 */
#include "app/appstoreconnect/ASCLookup.h"
#include "app/appstoreconnect/ASCTransport.h"
#include "tests/support/TestSupport.h"

using namespace tsn;

namespace {

// "id:STATE" per version; "-" stands for a missing id or state.
QList<QJsonObject> versions(const QStringList &entries)
{
    QList<QJsonObject> result;
    for (const QString &entry : entries) {
        const QString id = entry.section(':', 0, 0);
        // Takes everything after the first colon, so "live:READY_FOR_SALE" gives the id "live" and
        // the state "READY_FOR_SALE".
        const QString state = entry.section(':', 1);
        QJsonObject version{{"type", "appStoreVersions"}};
        // A missing id leaves the key out altogether, which is not the same as an empty id.
        if (id != "-")
            version.insert("id", id);
        // Without a state the whole attributes object is missing, not just the field in it.
        if (state != "-")
            version.insert("attributes", QJsonObject{{"appStoreState", state}});
        result.append(version);
    }
    return result;
}

// The chosen id, or the kind of error as text.
QString outcome(const std::function<QString()> &choose)
{
    try {
        return choose();
    } catch (const ASCError &error) {
        // Any kind other than AppNotFound comes out as "noEditableVersion". Errors of other types
        // are not caught and fail the test.
        return error.kind() == ASCError::Kind::AppNotFound ? "appNotFound" : "noEditableVersion";
    }
}

} // namespace

class LookupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionChoice_data();
    void versionChoice();
    void usableNames_data();
    void usableNames();
    void allowedServerUrls_data();
    void allowedServerUrls();
};

void LookupTest::versionChoice_data()
{
    QTest::addColumn<QStringList>("versions");
    // The three result columns belong to the three calls in versionChoice(): the editable version,
    // then the preferred one with live first and with pending first.
    QTest::addColumn<QString>("editable");
    QTest::addColumn<QString>("preferLive");
    QTest::addColumn<QString>("preferPending");

    QTest::newRow("live, then in preparation")
        << QStringList{"live:READY_FOR_SALE", "next:PREPARE_FOR_SUBMISSION"} << "next"
        << "live"
        << "next";
    // The order of the list decides, not how far a version has come: "a" is in review but stands
    // first. With no live version, the live preference falls back to the pending one.
    QTest::newRow("first pending state wins")
        << QStringList{"a:IN_REVIEW", "b:PREPARE_FOR_SUBMISSION"} << "a"
        << "a"
        << "a";
    // The fallback works the other way round too, but a live version is never accepted as
    // editable.
    QTest::newRow("only live") << QStringList{"live:READY_FOR_SALE"} << "noEditableVersion"
                               << "live"
                               << "live";
    // Removed from sale is neither live nor pending, so no choice finds anything.
    QTest::newRow("only removed from sale")
        << QStringList{"old:REMOVED_FROM_SALE"} << "noEditableVersion"
        << "appNotFound"
        << "appNotFound";
    // The search stops at the first pending version even though it has no id. "b" would be usable
    // but is not taken instead, so all three calls fail.
    QTest::newRow("first pending without id")
        << QStringList{"-:PREPARE_FOR_SUBMISSION", "b:WAITING_FOR_REVIEW"} << "noEditableVersion"
        << "appNotFound"
        << "appNotFound";
    QTest::newRow("versions without state are passed over")
        << QStringList{"a:-", "b:PENDING_DEVELOPER_RELEASE"} << "b"
        << "b"
        << "b";
    QTest::newRow("no versions") << QStringList() << "noEditableVersion"
                                 << "appNotFound"
                                 << "appNotFound";
}

void LookupTest::versionChoice()
{
    QFETCH(QStringList, versions);
    QFETCH(QString, editable);
    QFETCH(QString, preferLive);
    QFETCH(QString, preferPending);
    // The leading :: is needed because the fetched variable of the same name hides the function.
    const QList<QJsonObject> list = ::versions(versions);
    QCOMPARE(outcome([&] { return ASCLookup::editableVersionID(list); }), editable);
    QCOMPARE(outcome([&] { return ASCLookup::preferredVersionID(list, true); }), preferLive);
    QCOMPARE(outcome([&] { return ASCLookup::preferredVersionID(list, false); }), preferPending);
}

void LookupTest::usableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("locale");
    QTest::addColumn<bool>("displayType");
    QTest::newRow("de-DE") << "de-DE" << true << false;
    QTest::newRow("zh-Hans") << "zh-Hans" << true << false;
    QTest::newRow("ja") << "ja" << true << false;
    QTest::newRow("es-419") << "es-419" << true << false;
    // No row is usable as both: locale codes here have hyphens and lower-case letters, display
    // types upper-case letters and underscores.
    QTest::newRow("APP_IPHONE_67") << "APP_IPHONE_67" << false << true;
    QTest::newRow("SCREEN") << "SCREEN" << false << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("dot dot") << ".." << false << false;
    QTest::newRow("parent path") << "../de-DE" << false << false;
    QTest::newRow("slash") << "de/DE" << false << false;
    QTest::newRow("underscore locale") << "de_DE" << false << false;
    // The whole string must match. A regular expression ending in $ would also accept a line break
    // at the very end and let this one through.
    QTest::newRow("line break") << "de-DE\n" << false << false;
    // The NUL is appended as a QChar because a string literal converted to QString would end at
    // it.
    QTest::newRow("NUL") << QString("APP") + QChar(0) << false << false;
    QTest::newRow("lower-case type") << "app_iphone_67" << false << false;
    QTest::newRow("blank") << "APP IPHONE" << false << false;
}

void LookupTest::usableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, locale);
    QFETCH(bool, displayType);
    QCOMPARE(ASCLookup::isUsableLocaleCode(name), locale);
    QCOMPARE(ASCLookup::isUsableDisplayType(name), displayType);
}

void LookupTest::allowedServerUrls_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    // The base decides how strict the check is: beside an https base only https passes, beside the
    // loopback fake plain http passes as well.
    const QString api = "https://api.appstoreconnect.apple.com";
    const QString fake = "http://127.0.0.1:8123";
    QTest::newRow("https") << api << "https://upload.example.com/a?b=c" << true;
    QTest::newRow("https, upper case") << api << "HTTPS://Upload.Example.com/a" << true;
    QTest::newRow("http beside https") << api << "http://upload.example.com/a" << false;
    QTest::newRow("http to loopback beside https") << api << "http://127.0.0.1/a" << false;
    // The port may differ from that of the base, here 9 against 8123.
    QTest::newRow("http beside a loopback fake") << fake << "http://127.0.0.1:9/a" << true;
    QTest::newRow("https beside a loopback fake") << fake << "https://cdn.example.com/a" << true;
    // This and the next three rows use the fake base, the more lenient one, and are still refused
    // because of their scheme.
    QTest::newRow("file") << fake << "file:///etc/passwd" << false;
    QTest::newRow("data") << fake << "data:image/png;base64,AAAA" << false;
    QTest::newRow("qrc") << fake << "qrc:/images/a.png" << false;
    QTest::newRow("ftp") << fake << "ftp://127.0.0.1/a" << false;
    QTest::newRow("no host") << api << "https:///a" << false;
    QTest::newRow("not an address") << api << "https://[broken" << false;
}

void LookupTest::allowedServerUrls()
{
    QFETCH(QString, base);
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    const ASCTransport transport({QUrl(base)}, ASCTokenSource({}));
    // Strict parsing keeps QUrl from repairing a malformed address before the transport sees it.
    QCOMPARE(transport.isAllowedServerUrl(QUrl(url, QUrl::StrictMode)), allowed);
}

QTEST_GUILESS_MAIN(LookupTest)
#include "tst_lookup.moc"
