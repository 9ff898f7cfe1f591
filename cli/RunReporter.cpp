/*
 * Holds one run's status record in memory and sends it whole to the status channel. Summaries and
 * the end go out directly, while log lines pass through a throttle measured from the last write of
 * either kind. A run constructs the reporter, updates it as it goes and calls finish() last, since
 * nothing else marks the record as ended.
 */
#include "cli/RunReporter.h"

#include "core/RunStatusChannel.h"
#include "core/support/ProcessStart.h"
#include "core/support/Text.h"

#include <QUuid>

#include <unistd.h>

namespace tsn::cli {

namespace {

constexpr qint64 throttleMs = 200;
// A record holds at most maxLines lines; cut this short, even lines of escaped control
// characters keep it far below the size the application reads.
constexpr qsizetype maxLineLength = 2000;

QString cappedLine(const QString &line)
{
    if (line.size() <= maxLineLength)
        return line;
    // Leaves room for the ellipsis: 2,001 units are cut to 1,999 plus "…". If the last unit kept
    // would be the first half of a surrogate pair, 1,998 remain.
    qsizetype cut = maxLineLength - 1;
    if (line.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return line.left(cut) + QChar(0x2026);
}

} // namespace

RunReporter::RunReporter(const QString &title, const std::optional<QString> &project, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    const QDateTime now = m_clock();
    m_record.id = QUuid::createUuid();
    m_record.title = title;
    m_record.project = project;
    m_record.summary = QStringLiteral("startet…");
    m_record.fraction = 0.0;
    m_record.running = true;
    m_record.exitCode = std::nullopt;
    m_record.pid = qint32(::getpid());
    m_record.processStart = ProcessStart::of(::getpid());
    m_record.startedAt = now;
    m_record.updatedAt = now;
    write();
}

void RunReporter::status(const QString &summary)
{
    m_record.summary = summary;
    write();
}

void RunReporter::log(const QString &line)
{
    const QString trimmed = trimmedSpacesAndTabs(line);
    if (trimmed.isEmpty())
        return;
    m_record.recentLines.append(cappedLine(trimmed));
    const qsizetype excess = m_record.recentLines.size() - RunStatusChannel::maxLines;
    if (excess > 0)
        m_record.recentLines.remove(0, excess);
    flush(false);
}

void RunReporter::flush(bool force)
{
    // A held-back change is not scheduled for later. It stays in the record and goes out with the
    // next write, at the latest with finish().
    if (!force && m_lastWrite.isValid() && m_lastWrite.msecsTo(m_clock()) < throttleMs)
        return;
    write();
}

void RunReporter::finish(int code)
{
    m_record.running = false;
    m_record.exitCode = code;
    write();
}

void RunReporter::write()
{
    const QDateTime now = m_clock();
    m_lastWrite = now;
    m_record.updatedAt = now;
    RunStatusChannel::write(m_record);
}

} // namespace tsn::cli
