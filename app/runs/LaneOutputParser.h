#pragma once
#include "app/runs/LaneRunProgress.h"
#include "core/support/LineBuffer.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace tsn {

// Folds a run's output lines into its progress. Marker lines: "TSN_PROGRESS <value>" and
// "TSN_STATUS <text>" (any lane or script) set the progress value and the status text and
// are not logged; "SHOT-START <lang>" and "SHOT-DONE <lang>" (the generated UI tests)
// track languages; xcodebuild's build-step lines are counted. Pure; any thread.
namespace LaneOutputParser {

// Updates `progress` from one line. True when the progress changed.
bool ingest(const QString &line, LaneRunProgress &progress);
// The same for a batch of lines in output order, with the same result as one ingest()
// per line of its text; only the lines the log keeps are added to it (and decoded).
bool ingest(const LineBatch &lines, LaneRunProgress &progress);

// A line that contains " Compiling " or begins with one of xcodebuild's step tools
// ("CompileC", "Ld", "CodeSign" …). The caller trims the line.
bool isBuildStep(QStringView line);

// The text after `marker` at the start of `line`, separated by spaces, tabs or colons
// and trimmed; empty when nothing follows; nothing when the line does not begin with the
// marker or a letter follows it directly.
std::optional<QString> markerPayload(QStringView marker, QStringView line);
// The first word after `marker` at the start of `line`; no separator needed.
std::optional<QString> markerWord(QStringView marker, QStringView line);

// "45%", "3/12", "0.8" or "80" as a value from 0 to 1. Nothing for text that is not
// entirely a number, for a zero denominator, and for values that are not finite ("nan",
// "inf").
std::optional<double> parseFraction(QStringView text);

// Spaces and tabs removed at both ends; a carriage return stays.
QStringView trimmed(QStringView text);

} // namespace LaneOutputParser

} // namespace tsn
