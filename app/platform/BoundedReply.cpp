#include "app/platform/BoundedReply.h"
#include "core/support/Text.h"

#include <QLocale>
#include <QNetworkReply>
#include <QTimer>

namespace tsn {

BoundedReply *BoundedReply::watch(QNetworkReply *reply, Limits limits)
{
    return new BoundedReply(reply, limits);
}

BoundedReply::BoundedReply(QNetworkReply *reply, Limits limits)
    : QObject(reply), m_reply(reply), m_limits(limits)
{
    // Without a buffer limit Qt's network thread reads on as fast as the socket gives,
    // queueing the bytes for this thread: an endless answer on loopback fills hundreds
    // of megabytes before the first readyRead is seen here. With it, the network thread
    // waits until read() has taken the bytes.
    constexpr qint64 readBuffer = 256 * 1024;
    reply->setReadBufferSize(readBuffer);
    // An error answer's beginning is read up to the cap (read() cuts it there): it says
    // what went wrong.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > m_limits.maxBytes && !isErrorStatus())
            stop(Overrun::TooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::read);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > m_limits.maxBytes && !isErrorStatus())
            stop(Overrun::TooLarge);
    });
    auto *deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] { stop(Overrun::TooLong); });
    connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    if (!reply->isFinished())
        deadline->start(m_limits.deadline);
}

bool BoundedReply::isErrorStatus() const
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 400;
}

void BoundedReply::read()
{
    if (m_overrun != Overrun::None || m_isCut)
        return;
    // Never more than one byte past the cap is taken in, whatever arrived meanwhile.
    m_body += m_reply->read(m_limits.maxBytes - m_body.size() + 1);
    if (m_body.size() <= m_limits.maxBytes)
        return;
    if (!isErrorStatus()) {
        stop(Overrun::TooLarge);
        return;
    }
    m_body.truncate(m_limits.maxBytes);
    m_isCut = true;
    m_reply->abort();
}

void BoundedReply::stop(Overrun overrun)
{
    if (m_overrun != Overrun::None || m_reply->isFinished())
        return;
    m_overrun = overrun;
    m_body.clear();
    m_body.squeeze();
    m_reply->abort();
}

QByteArray BoundedReply::takeBody()
{
    read();
    return std::exchange(m_body, QByteArray());
}

QString BoundedReply::overrunMessage() const
{
    switch (m_overrun) {
    case Overrun::TooLarge:
        return tooLargeMessage(m_limits.maxBytes);
    case Overrun::TooLong:
        return tooLongMessage(m_limits.deadline);
    case Overrun::None:
        break;
    }
    return {};
}

QString BoundedReply::tooLargeMessage(qint64 maxBytes)
{
    return QStringLiteral("Die Antwort ist größer als %1 und wurde abgebrochen.")
        .arg(QLocale(QLocale::German).formattedDataSize(maxBytes, 0, QLocale::DataSizeTraditionalFormat));
}

QString BoundedReply::tooLongMessage(std::chrono::milliseconds deadline)
{
    return QStringLiteral("Keine vollständige Antwort nach %1: die Anfrage wurde abgebrochen.")
        .arg(durationText(deadline));
}

bool BoundedReply::isWriteRedirectAllowed(int status, const QUrl &from, const QUrl &to)
{
    if (status != 307 && status != 308)
        return false;
    return to.isValid() && to.scheme().compare(from.scheme(), Qt::CaseInsensitive) == 0
        && to.host().compare(from.host(), Qt::CaseInsensitive) == 0 && to.port(-1) == from.port(-1)
        && to.userInfo().isEmpty();
}

QString BoundedReply::refusedWriteRedirectMessage(int status, const QUrl &to)
{
    return QStringLiteral("Umleitung einer Schreibanfrage abgelehnt (HTTP %1 nach %2).")
        .arg(status)
        .arg(to.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment));
}

} // namespace tsn
