#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tsn {

// The state of one long run of the command-line tool, as the tool publishes it in the
// runs folder and the application mirrors it as an external run. Plain value; safe to
// copy between threads.
struct RunStatusRecord {
    QUuid id;                        // identity of the run; also names its file
    QString title;                   // what runs ("Screenshots")
    std::optional<QString> project;  // the project the run belongs to
    QString summary;                 // one-line state; may be empty
    std::optional<double> fraction;  // progress, 0 to 1
    bool running = false;
    std::optional<qint32> exitCode;  // once the run has ended
    qint32 pid = 0;                  // the writing process
    // When the writing process started (ProcessStart::of), so that a reader tells it from
    // a later process with the same id; nothing in records of older tools.
    std::optional<QString> processStart;
    QDateTime startedAt;             // whole seconds in the file
    QDateTime updatedAt;             // whole seconds in the file
    QStringList recentLines;         // newest last

    bool operator==(const RunStatusRecord &) const = default;
};

// The JSON object of a record: the field names as keys, absent optionals left out, the
// id in upper case, dates as UTC to whole seconds ("2025-03-01T09:30:00Z").
// Nothing when the record cannot be encoded (a fraction that is not a finite number).
std::optional<QJsonObject> toJson(const RunStatusRecord &record);

// Nothing when a required key is missing or has the wrong type, a number is out of its
// range, or a date carries fractional seconds. A null optional counts as absent;
// unknown keys are ignored.
std::optional<RunStatusRecord> runStatusRecordFromJson(const QJsonObject &object);

// The id as it is written: hexadecimal groups 8-4-4-4-12, upper case.
QString runStatusIdString(const QUuid &id);

} // namespace tsn
