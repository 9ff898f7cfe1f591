#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>

class QNetworkReply;

namespace tsn {

// Bounds on one answer of an outside server: its body is read as it arrives, and the
// reply is aborted as soon as the body, or the length its head announces, passes
// `maxBytes` (an error answer is cut there instead), or once `deadline` has passed since
// watching began. So an endless answer
// cannot fill the memory, and one that drips a byte within every inactivity time-out
// cannot keep a request alive for ever. Lives on the reply's thread, as its child.
class BoundedReply : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 0;
        std::chrono::milliseconds deadline{0};
    };
    enum class Overrun { None, TooLarge, TooLong };

    // Watches `reply`, which must not be read by anyone else; the watcher goes with it.
    static BoundedReply *watch(QNetworkReply *reply, Limits limits);

    // The body read so far; all of it once the reply has finished without an overrun,
    // or its first `maxBytes` when it was cut.
    QByteArray takeBody();
    Overrun overrun() const { return m_overrun; }
    // Whether the body of an error answer (status 400 and up) was cut at the cap and the
    // reply aborted there. That is no overrun: the status and the beginning of the body
    // say what went wrong.
    bool isCut() const { return m_isCut; }
    // The German message of the overrun; empty when there was none.
    QString overrunMessage() const;

    // "Die Antwort ist größer als 8 MB und wurde abgebrochen."
    static QString tooLargeMessage(qint64 maxBytes);
    // "Keine vollständige Antwort nach 2 min: die Anfrage wurde abgebrochen."
    static QString tooLongMessage(std::chrono::milliseconds deadline);

    // Whether a write (POST, PUT, PATCH, DELETE) may follow the redirect `status` from
    // `from` to `to`: only 307 and 308, which keep method and body, and only to the same
    // scheme, host and port. Any other redirect would turn the write into a read or carry
    // it elsewhere.
    static bool isWriteRedirectAllowed(int status, const QUrl &from, const QUrl &to);
    // "Umleitung einer Schreibanfrage abgelehnt (HTTP 302 nach <address>)."
    static QString refusedWriteRedirectMessage(int status, const QUrl &to);

private:
    BoundedReply(QNetworkReply *reply, Limits limits);
    bool isErrorStatus() const;
    void read();
    void stop(Overrun overrun);

    QNetworkReply *m_reply;
    Limits m_limits;
    QByteArray m_body;
    Overrun m_overrun = Overrun::None;
    bool m_isCut = false;
};

} // namespace tsn
