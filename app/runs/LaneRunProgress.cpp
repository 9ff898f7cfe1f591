/*
 * Condenses a run's current fields into one status line, the first source with something to show
 * winning, and trims the log from the front as lines are appended.
 */
#include "app/runs/LaneRunProgress.h"

#include <cmath>

namespace tsn {

std::optional<QString> LaneRunProgress::summary() const
{
    if (manualSummary)
        return *manualSummary;
    if (!doneLanguages.isEmpty() || !activeLanguages.isEmpty()) {
        QString text = QString::number(doneLanguages.size()) + QStringLiteral(" fertig");
        if (!activeLanguages.isEmpty())
            text += QStringLiteral(" · gerade: ") + activeLanguages.join(QStringLiteral(", "));
        return text;
    }
    // The value must be finite because converting NaN to an integer is undefined. 0.126 gives 13
    // %, 1.7 is capped at 100 % and -0.2 gives 0 %.
    if (manualFraction && std::isfinite(*manualFraction) && buildSteps < 1) {
        const double percent = std::round(std::min(*manualFraction, 1.0) * 100.0);
        return QString::number(qint64(std::max(percent, 0.0))) + QStringLiteral(" %");
    }
    if (buildSteps >= 1) {
        if (expectedBuildSteps && *expectedBuildSteps >= 1)
            return QStringLiteral("%1 / ~%2 Schritte").arg(buildSteps).arg(*expectedBuildSteps);
        return QStringLiteral("%1 Schritte").arg(buildSteps);
    }
    return std::nullopt;
}

void LaneRunProgress::appendLine(const QString &line) { appendRecentLine(recentLines, line); }

void LaneRunProgress::appendLines(const QStringList &lines)
{
    if (lines.size() >= maxRecentLines) {
        recentLines = lines.sliced(lines.size() - maxRecentLines);
        return;
    }
    // With 390 lines held and 30 new ones, the oldest 20 go. The early return above keeps this
    // count below the number of lines held.
    if (const qsizetype overflow = recentLines.size() + lines.size() - maxRecentLines; overflow > 0)
        recentLines.remove(0, overflow);
    recentLines.append(lines);
}

void LaneRunProgress::appendRecentLine(QStringList &lines, const QString &line)
{
    lines.append(line);
    if (lines.size() > maxRecentLines)
        lines.remove(0, lines.size() - maxRecentLines);
}

} // namespace tsn
