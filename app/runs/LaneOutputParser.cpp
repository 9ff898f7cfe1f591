#include "app/runs/LaneOutputParser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tsn::LaneOutputParser {

namespace {

using namespace std::string_view_literals;

// The first words of xcodebuild's lines that mark one build step.
constexpr std::array buildStepTools{u"CompileC"sv, u"Ld"sv, u"CodeSign"sv, u"ProcessXCFramework"sv,
                                    u"PhaseScriptExecution"sv, u"CompileAssetCatalog"sv,
                                    u"GenerateDSYMFile"sv};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || (c.unicode() > 0x7F && c.category() == QChar::Separator_Space);
}

// A whole text in the C locale's number syntax: sign, digits, decimal point, exponent.
std::optional<double> parseNumber(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.sliced(1);
    if (text.isEmpty() || text.size() > 64 || text.startsWith(u'+'))
        return std::nullopt;
    char bytes[64];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0x7F)
            return std::nullopt;
        bytes[i] = char(c);
    }
    double value = 0;
    const char *end = bytes + text.size();
    const auto [stop, error] = std::from_chars(bytes, end, value, std::chars_format::general);
    // "nan" and "inf" are numbers to the C library, but no progress.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double limited(double value) { return std::clamp(value, 0.0, 1.0); }

// line.startsWith(marker). Every line of a run is asked about every marker, and its
// first character already tells almost all of them apart.
bool beginsWith(QStringView line, QStringView marker)
{
    if (marker.isEmpty())
        return true;
    return !line.isEmpty() && line.front() == marker.front() && line.startsWith(marker);
}

} // namespace

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<QString> markerPayload(QStringView marker, QStringView line)
{
    if (!beginsWith(line, marker))
        return std::nullopt;
    QStringView rest = line.sliced(marker.size());
    if (rest.isEmpty())
        return QString();
    auto isSeparator = [](QChar c) { return c == u' ' || c == u'\t' || c == u':'; };
    if (!isSeparator(rest.front()))
        return std::nullopt;
    while (!rest.isEmpty() && isSeparator(rest.front()))
        rest = rest.sliced(1);
    return trimmed(rest).toString();
}

std::optional<QString> markerWord(QStringView marker, QStringView line)
{
    if (!beginsWith(line, marker))
        return std::nullopt;
    const QStringView rest = trimmed(line.sliced(marker.size()));
    qsizetype end = 0;
    while (end < rest.size() && !rest.at(end).isSpace())
        ++end;
    if (end == 0)
        return std::nullopt;
    return rest.first(end).toString();
}

std::optional<double> parseFraction(QStringView text)
{
    const QStringView t = trimmed(text);
    if (t.endsWith(u'%')) {
        if (const auto value = parseNumber(trimmed(t.chopped(1))))
            return limited(*value / 100.0);
    }
    if (const qsizetype slash = t.indexOf(u'/'); slash >= 0) {
        const auto a = parseNumber(trimmed(t.first(slash)));
        const auto b = parseNumber(trimmed(t.sliced(slash + 1)));
        if (a && b && *b > 0)
            return limited(*a / *b);
        return std::nullopt;
    }
    auto value = parseNumber(t);
    if (!value)
        return std::nullopt;
    if (*value > 1)
        *value /= 100.0;
    return limited(*value);
}

namespace {

// Whether " Compiling " occurs in the line. Every line of a run passes here, and most
// hold no capital C at all: the single-character search skips them far faster than a
// search for the whole word.
bool containsCompiling(QStringView line)
{
    constexpr QStringView word = u"Compiling ";
    for (qsizetype at = line.indexOf(u'C', 1); at > 0; at = line.indexOf(u'C', at + 1)) {
        if (line.at(at - 1) == u' ' && line.sliced(at).startsWith(word))
            return true;
    }
    return false;
}

} // namespace

bool isBuildStep(QStringView line)
{
    if (containsCompiling(line))
        return true;
    qsizetype end = 0;
    while (end < line.size() && !line.at(end).isSpace())
        ++end;
    const QStringView word = line.first(end);
    for (std::u16string_view tool : buildStepTools) {
        if (word == QStringView(tool.data(), qsizetype(tool.size())))
            return true;
    }
    return false;
}

namespace {

enum class LineEffect {
    None,    // a marker that changed nothing
    Changed, // a marker that changed the progress; not logged
    Logged,  // any other line: it belongs in the log
};

// Everything a line does to `progress` but adding it to the log.
LineEffect apply(const QString &line, LaneRunProgress &progress)
{
    const QStringView t = trimmed(line);
    if (const auto payload = markerPayload(u"TSN_PROGRESS", t)) {
        const auto fraction = parseFraction(*payload);
        if (!fraction || progress.manualFraction == fraction)
            return LineEffect::None;
        progress.manualFraction = fraction;
        return LineEffect::Changed;
    }
    if (const auto payload = markerPayload(u"TSN_STATUS", t)) {
        const std::optional<QString> summary = payload->isEmpty() ? std::nullopt : payload;
        if (progress.manualSummary == summary)
            return LineEffect::None;
        progress.manualSummary = summary;
        return LineEffect::Changed;
    }
    if (const auto language = markerWord(u"SHOT-START", t)) {
        if (!progress.activeLanguages.contains(*language))
            progress.activeLanguages.append(*language);
    } else if (const auto language = markerWord(u"SHOT-DONE", t)) {
        if (!progress.doneLanguages.contains(*language))
            progress.doneLanguages.append(*language);
        progress.activeLanguages.removeAll(*language);
    } else if (isBuildStep(t)) {
        ++progress.buildSteps;
    }
    return LineEffect::Logged;
}

} // namespace

bool ingest(const QString &line, LaneRunProgress &progress)
{
    const LineEffect effect = apply(line, progress);
    if (effect == LineEffect::Logged)
        progress.appendLine(line);
    return effect != LineEffect::None;
}

bool ingest(const QStringList &lines, LaneRunProgress &progress)
{
    bool changed = false;
    QList<qsizetype> logged;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineEffect effect = apply(lines.at(i), progress);
        changed = changed || effect != LineEffect::None;
        if (effect == LineEffect::Logged)
            logged.append(i);
    }
    // A fast child delivers thousands of lines at once; the log would drop all but its
    // last ones again at once.
    for (qsizetype k = std::max<qsizetype>(0, logged.size() - LaneRunProgress::maxRecentLines); k < logged.size(); ++k)
        progress.appendLine(lines.at(logged.at(k)));
    return changed;
}

} // namespace tsn::LaneOutputParser
