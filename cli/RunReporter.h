#pragma once
#include "core/RunStatusRecord.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace tsn::cli {

// Publishes the progress of one screenshot run as a run-status record in the runs folder,
// which the application mirrors as an external run. Output lines and fraction changes are
// written at most every 0.2 s; summaries and the end are written at once. Write failures
// are silent: the next write sends the whole record again. Single-threaded.
class RunReporter {
public:
    using Clock = std::function<QDateTime()>;

    // Creates the record (summary "startet…", fraction 0, running) and writes it at once.
    // `clock` defaults to the current UTC time.
    RunReporter(const QString &title, const std::optional<QString> &project, Clock clock = {});

    // The run may change the record (its fraction) directly and then call flush(false).
    RunStatusRecord &record() { return m_record; }
    const RunStatusRecord &record() const { return m_record; }

    // Replaces the summary and writes.
    void status(const QString &summary);
    // Keeps one output line, trimmed of spaces and tabs and cut to 2,000 characters (the
    // last one "…"), of the last 60; a blank line is dropped. Writes unless the last write
    // is less than 0.2 s old.
    void log(const QString &line);
    // Writes; without `force` only when the last write is at least 0.2 s old.
    void flush(bool force);
    // Marks the run as ended with `code` and writes.
    void finish(int code);

private:
    void write();

    Clock m_clock;
    RunStatusRecord m_record;
    QDateTime m_lastWrite;
};

} // namespace tsn::cli
