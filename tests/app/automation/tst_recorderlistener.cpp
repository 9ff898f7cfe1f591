// The tap protocol and its listener: decoding and encoding one message, and the
// listener over real loopback connections (framing, bad lines, several connections,
// start and stop, ports, the line cap).
#include "app/automation/ListenerEngine.h"
#include "app/automation/RecorderListener.h"
#include "app/automation/RecorderTapEvent.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tsn;

namespace {

// Handed to the listener as its clock, so that receivedAt can be compared exactly. UTC keeps it
// independent of the machine's time zone.
const QDateTime stamp = QDateTime(QDate(2026, 12, 16), QTime(20, 30), Qt::UTC);

// The selector goes into the JSON as it is, so a caller has to escape quotes itself. There is no
// line feed at the end: a test adds it where the message is to be complete.
QByteArray tap(const QByteArray &selector, double x = 10)
{
    return "{\"kind\":\"tap\",\"selector\":\"" + selector + "\",\"identifier\":\"" + selector
        + "\",\"label\":\"Start\",\"type\":\"UIButton\",\"x\":" + QByteArray::number(x)
        + ",\"y\":20.5,\"nx\":0.25,\"ny\":0.5}";
}

// A client of the listener, as the recorder library in the app under test is one.
std::unique_ptr<QTcpSocket> connectTo(const RecorderListener &listener)
{
    auto socket = std::make_unique<QTcpSocket>();
    // Needs a bound port, so callers wait for one first; reading an empty optional here would be
    // undefined.
    socket->connectToHost(QHostAddress::LocalHost, *listener.boundPort());
    // Success means only that the system has completed the connection. The listener learns of it
    // once events run, which is why tests wait for isConnected() separately.
    if (!socket->waitForConnected(5000))
        qWarning("no connection to the listener");
    return socket;
}

void send(QTcpSocket &socket, const QByteArray &bytes)
{
    // write() only fills the socket's buffer. flush() passes the bytes on at once, so that
    // separate calls can arrive as separate pieces.
    socket.write(bytes);
    socket.flush();
}

} // namespace

class RecorderListenerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void encodesTheKeysInProtocolOrder();
    void acceptsLoopbackPeersOnly_data();
    void acceptsLoopbackPeersOnly();
    void framing();
    void badLinesAreDroppedAndTheConnectionStays();
    void unfinishedLineIsLostWhenTheConnectionCloses();
    void connectedUntilEveryConnectionHasClosed();
    void startStopAndStartAgain();
    void takenPortFails();
    void overlongLineDropsItsConnection();

private:
    // A listening listener on a port of its own, stamping events with `stamp`.
    std::unique_ptr<RecorderListener> listening();
};

std::unique_ptr<RecorderListener> RecorderListenerTest::listening()
{
    // Port 0 lets the system pick a free one, so tests do not collide with each other or with a
    // running application.
    auto listener = std::make_unique<RecorderListener>(0, [] { return stamp; });
    listener->start();
    // start() does not bind before it returns. qWaitFor runs the event loop until the port is
    // known, or gives up after five seconds with a warning.
    if (!QTest::qWaitFor([&] { return listener->boundPort().has_value(); }, 5000))
        qWarning("the listener did not bind");
    return listener;
}

void RecorderListenerTest::decode_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("a tap") << tap("start") << true;
    // The "kind" key that tap() sends is optional.
    QTest::newRow("without kind") << QByteArray(R"({"selector":"","identifier":"","label":"","type":"?","x":1,"y":2,"nx":0,"ny":0})")
                                  << true;
    // Fields are found by name: their order does not matter and unknown keys are skipped.
    QTest::newRow("extra keys, other order")
        << QByteArray(R"({"ny":0.5,"nx":0.25,"y":2,"x":1,"type":"?","label":"","identifier":"","selector":"","extra":[1]})")
        << true;
    // One missing coordinate rejects the whole message; no default of 0 is filled in.
    QTest::newRow("without nx") << QByteArray(R"({"selector":"","identifier":"","label":"","type":"?","x":1,"y":2,"ny":0})")
                                << false;
    // Types are strict as well: "1" is not converted to a number, and below, null is not taken as
    // an empty label.
    QTest::newRow("x as text") << QByteArray(R"({"selector":"","identifier":"","label":"","type":"?","x":"1","y":2,"nx":0,"ny":0})")
                               << false;
    QTest::newRow("label as null")
        << QByteArray(R"({"selector":"","identifier":"","label":null,"type":"?","x":1,"y":2,"nx":0,"ny":0})") << false;
    QTest::newRow("empty line") << QByteArray() << false;
    QTest::newRow("invalid JSON") << QByteArray("{\"selector\":") << false;
    // Valid JSON, but not an object.
    QTest::newRow("an array") << QByteArray("[1,2]") << false;
}

void RecorderListenerTest::decode()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, decodes);
    const std::optional<RecorderTapEvent> event = RecorderTapEvent::decode(line, stamp);
    QCOMPARE(event.has_value(), decodes);
    if (event) {
        // The message carries no id, so the decoder has to make one.
        QVERIFY(!event->id.isNull());
        QCOMPARE(event->receivedAt, stamp);
    }
}

void RecorderListenerTest::encodesTheKeysInProtocolOrder()
{
    // In the raw string the backslashes stay, so the JSON holds escaped quotes and decodes to
    // start "A".
    const std::optional<RecorderTapEvent> event = RecorderTapEvent::decode(tap(R"(start \"A\")"), stamp);
    QVERIFY(event);
    QCOMPARE(event->x, 10.0); // a whole number reads as a double
    QCOMPARE(event->selector, QStringLiteral("start \"A\""));
    // The "kind" key of the input is not written back. 10.0 comes out as 10, and the quotes are
    // escaped again.
    QCOMPARE(event->encoded(), QByteArray(R"({"selector":"start \"A\"","identifier":"start \"A\"","label":"Start",)"
                                          R"("type":"UIButton","x":10,"y":20.5,"nx":0.25,"ny":0.5})"));
    // Each decoding is an event of its own.
    QVERIFY(RecorderTapEvent::decode(tap("start"), stamp)->id != RecorderTapEvent::decode(tap("start"), stamp)->id);
}

void RecorderListenerTest::acceptsLoopbackPeersOnly_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("IPv4 loopback") << "127.0.0.1" << true;
    QTest::newRow("elsewhere in 127/8") << "127.1.2.3" << true;
    QTest::newRow("IPv6 loopback") << "::1" << true;
    // A socket that serves both IP versions reports IPv4 peers in this form, so the check has to
    // look at the address inside it.
    QTest::newRow("IPv4 loopback in IPv6 form") << "::ffff:127.0.0.1" << true;
    QTest::newRow("the local network") << "192.168.1.20" << false;
    QTest::newRow("in IPv6 form") << "::ffff:192.168.1.20" << false;
    QTest::newRow("IPv6 elsewhere") << "fe80::1" << false;
}

void RecorderListenerTest::acceptsLoopbackPeersOnly()
{
    QFETCH(QString, peer);
    QFETCH(bool, accepted);
    // Asked directly, without a connection, since peers from other networks cannot be produced in
    // a test on one machine.
    QCOMPARE(ListenerEngine::acceptsPeer(QHostAddress(peer)), accepted);
}

void RecorderListenerTest::framing()
{
    const auto listener = listening();
    QCOMPARE(listener->status(), RecorderListener::Status::listening());
    const auto socket = connectTo(*listener);
    QTRY_VERIFY(listener->isConnected());

    // Two messages in one write, in order.
    send(*socket, tap("first", 1) + '\n' + tap("second", 2) + '\n');
    // QTRY_COMPARE runs the event loop while it repeats the check, which lets the listener's
    // events come in.
    QTRY_COMPARE(listener->events().size(), 2);
    QCOMPARE(listener->events().at(0).selector, QStringLiteral("first"));
    QCOMPARE(listener->events().at(1).selector, QStringLiteral("second"));
    QCOMPARE(listener->events().at(1).x, 2.0);
    QCOMPARE(listener->events().at(1).receivedAt, stamp);

    // One message over three writes: an event only once its line feed came.
    const QByteArray message = tap("split") + '\n';
    // The pieces are bytes 0 to 9, 10 to 39 and the rest with the line feed. The waits between
    // them let each arrive as a read of its own.
    send(*socket, message.left(10));
    QTest::qWait(100);
    send(*socket, message.mid(10, 30));
    QTest::qWait(100);
    QCOMPARE(listener->events().size(), 2);
    send(*socket, message.mid(40));
    QTRY_COMPARE(listener->events().size(), 3);
    QCOMPARE(listener->events().at(2).selector, QStringLiteral("split"));
}

void RecorderListenerTest::badLinesAreDroppedAndTheConnectionStays()
{
    const auto listener = listening();
    const auto socket = connectTo(*listener);
    // Four bad lines: an empty one, invalid JSON, an array, and an object without nx.
    send(*socket, "\n{not json\n[1]\n"
                  R"({"selector":"","identifier":"","label":"","type":"?","x":1,"y":2,"ny":0})"
                  "\n");
    send(*socket, tap("good") + '\n');
    // Lines of one connection are handled in order, so once "good" is here the four before it are
    // done. A count of 1 shows that none of them became an event.
    QTRY_COMPARE(listener->events().size(), 1);
    QCOMPARE(listener->events().first().selector, QStringLiteral("good"));
    QCOMPARE(listener->status(), RecorderListener::Status::listening());
    QVERIFY(listener->isConnected());
}

void RecorderListenerTest::unfinishedLineIsLostWhenTheConnectionCloses()
{
    const auto listener = listening();
    const auto socket = connectTo(*listener);
    QTRY_VERIFY(listener->isConnected());
    send(*socket, tap("unfinished"));
    // Gives the bytes time to reach the listener, so that the close meets a half-read line and not
    // an empty buffer.
    QTest::qWait(100);
    socket->disconnectFromHost();
    QTRY_VERIFY(!listener->isConnected());
    QTest::qWait(100);
    QVERIFY(listener->events().isEmpty());
}

void RecorderListenerTest::connectedUntilEveryConnectionHasClosed()
{
    const auto listener = listening();
    // Set up before the first connection, or the change to connected would be missed in the count.
    QSignalSpy connected(listener.get(), &RecorderListener::isConnectedChanged);
    const auto first = connectTo(*listener);
    const auto second = connectTo(*listener);
    QTRY_VERIFY(listener->isConnected());
    send(*second, tap("from the second") + '\n');
    // isConnected() is already true with one connection. The message proves that the second has
    // been taken too, before the first one closes.
    QTRY_COMPARE(listener->events().size(), 1);
    first->disconnectFromHost();
    // Nothing is expected to change here, so there is no condition to wait for, only a fixed time
    // in which a wrong change could show.
    QTest::qWait(200);
    QVERIFY(listener->isConnected());
    second->disconnectFromHost();
    QTRY_VERIFY(!listener->isConnected());
    QCOMPARE(connected.count(), 2); // on once, off once
}

void RecorderListenerTest::startStopAndStartAgain()
{
    const auto listener = listening();
    QVERIFY(listener->hasEngine());
    // Copied now, because stop() clears the bound port.
    const quint16 port = *listener->boundPort();
    const auto socket = connectTo(*listener);
    send(*socket, tap("kept") + '\n');
    QTRY_COMPARE(listener->events().size(), 1);

    QSignalSpy bound(listener.get(), &RecorderListener::boundPortChanged);
    listener->start(); // one engine: nothing happens
    QTest::qWait(100);
    QCOMPARE(bound.count(), 0);
    QCOMPARE(listener->boundPort(), std::optional<quint16>(port));

    listener->stop();
    // Checked without waiting: status, connection flag, port and engine are all reset by the time
    // stop() returns. The events stay.
    QCOMPARE(listener->status(), RecorderListener::Status::idle());
    QVERIFY(!listener->isConnected());
    QCOMPARE(listener->boundPort(), std::nullopt);
    QVERIFY(!listener->hasEngine());
    QCOMPARE(listener->events().size(), 1);
    // The stop closed the connection too.
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);

    listener->start();
    // The requested port is still 0, so the new one may differ from the first. connectTo() reads
    // it afresh, hence the wait.
    QTRY_VERIFY(listener->boundPort().has_value());
    QCOMPARE(listener->status(), RecorderListener::Status::listening());
    const auto again = connectTo(*listener);
    send(*again, tap("again") + '\n');
    // The event kept from before the stop plus the new one.
    QTRY_COMPARE(listener->events().size(), 2);
}

void RecorderListenerTest::takenPortFails()
{
    QTcpServer taken;
    // Without a port given, the server takes a free one and holds it until the test ends.
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    // Built directly, as listening() would wait for a bound port that never comes.
    RecorderListener listener(taken.serverPort());
    QCOMPARE(listener.requestedPort(), taken.serverPort());
    listener.start();
    QTRY_COMPARE(listener.status().kind, RecorderListener::Status::Kind::Failed);
    QVERIFY(!listener.status().message.isEmpty());
    QCOMPARE(listener.boundPort(), std::nullopt);
    QVERIFY(listener.hasEngine()); // kept, so a second start does nothing until a stop
}

void RecorderListenerTest::overlongLineDropsItsConnection()
{
    const auto listener = listening();
    const auto socket = connectTo(*listener);
    const auto other = connectTo(*listener);
    // The opening is 13 bytes, so the line reaches the maximum plus 23 without a line feed. The
    // listener has to act on the unfinished line, since waiting for its end would let the buffer
    // grow without limit.
    send(*socket, "{\"selector\":\"" + QByteArray(ListenerEngine::maximumLineLength + 10, 'a'));
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    // The other connection is untouched.
    send(*other, tap("still here") + '\n');
    // One event in total: the overlong line left none behind.
    QTRY_COMPARE(listener->events().size(), 1);
    QVERIFY(listener->isConnected());
}

QTEST_GUILESS_MAIN(RecorderListenerTest)
#include "tst_recorderlistener.moc"
