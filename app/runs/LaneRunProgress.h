#pragma once
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// What a run has shown of itself so far: the languages of a screenshot run, build steps,
// a progress value and status text the program announced, the last output lines, and
// how the run ended. Plain value.
struct LaneRunProgress {
    // The most lines recentLines keeps.
    static constexpr qsizetype maxRecentLines = 400;

    QStringList doneLanguages;   // "SHOT-DONE", first-report order, no duplicates
    QStringList activeLanguages; // "SHOT-START" and not done yet, start order
    QStringList recentLines;     // oldest first
    int buildSteps = 0;
    std::optional<int> expectedBuildSteps; // of the last successful run of the title; >= 1
    std::optional<double> manualFraction;  // "TSN_PROGRESS" or an in-process operation
    std::optional<QString> manualSummary;  // "TSN_STATUS" or an in-process operation
    bool finished = false;
    std::optional<qint32> exitCode;

    // The one-line German status: the manual summary; else the languages ("3 fertig ·
    // gerade: de-DE, fr-FR"); else a fraction without build steps ("13 %"); else the
    // build steps ("37 / ~120 Schritte", "37 Schritte"); else nothing.
    std::optional<QString> summary() const;

    // Appends a log line, dropping the oldest beyond maxRecentLines.
    void appendLine(const QString &line);
    // The same for several lines at once, oldest first.
    void appendLines(const QStringList &lines);
    // The same for any list of recent lines (a run kept outside the run center).
    static void appendRecentLine(QStringList &lines, const QString &line);

    bool operator==(const LaneRunProgress &) const = default;
};

} // namespace tsn

Q_DECLARE_METATYPE(tsn::LaneRunProgress)
