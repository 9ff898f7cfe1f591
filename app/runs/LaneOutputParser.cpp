#include "app/runs/LaneOutputParser.h"

#include <algorithm>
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

namespace {

// markerPayload() and markerWord() as parts of the line: a run's markers change the
// progress far more often than they bring a text it keeps.
std::optional<QStringView> payloadOf(QStringView marker, QStringView line)
{
    if (!beginsWith(line, marker))
        return std::nullopt;
    QStringView rest = line.sliced(marker.size());
    if (rest.isEmpty())
        return QStringView();
    auto isSeparator = [](QChar c) { return c == u' ' || c == u'\t' || c == u':'; };
    if (!isSeparator(rest.front()))
        return std::nullopt;
    while (!rest.isEmpty() && isSeparator(rest.front()))
        rest = rest.sliced(1);
    return trimmed(rest);
}

std::optional<QStringView> wordOf(QStringView marker, QStringView line)
{
    if (!beginsWith(line, marker))
        return std::nullopt;
    const QStringView rest = trimmed(line.sliced(marker.size()));
    qsizetype end = 0;
    while (end < rest.size() && !rest.at(end).isSpace())
        ++end;
    if (end == 0)
        return std::nullopt;
    return rest.first(end);
}

std::optional<QString> toText(std::optional<QStringView> view)
{
    return view ? std::optional<QString>(view->toString()) : std::nullopt;
}

} // namespace

std::optional<QString> markerPayload(QStringView marker, QStringView line) { return toText(payloadOf(marker, line)); }

std::optional<QString> markerWord(QStringView marker, QStringView line) { return toText(wordOf(marker, line)); }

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

// Whether " Compiling " occurs in the line, its text or its bytes (the word is ASCII, so
// it matches byte for byte). Every line of a run passes here, and most hold no capital C
// at all: the single-character search skips them far faster than a search for the whole
// word.
bool startsWithCompiling(QStringView text) { return text.startsWith(u"Compiling "); }
bool startsWithCompiling(QByteArrayView bytes) { return bytes.startsWith("Compiling "); }

template <typename View>
bool containsCompiling(View line)
{
    for (qsizetype at = line.indexOf('C', 1); at > 0; at = line.indexOf('C', at + 1)) {
        if (line.at(at - 1) == ' ' && startsWithCompiling(line.sliced(at)))
            return true;
    }
    return false;
}

// Whether `word` is the first word of one of xcodebuild's step lines.
template <typename Word>
bool isStepTool(Word word)
{
    return std::any_of(buildStepTools.begin(), buildStepTools.end(), [word](std::u16string_view tool) {
        return QStringView(tool.data(), qsizetype(tool.size())) == word;
    });
}

} // namespace

bool isBuildStep(QStringView line)
{
    if (containsCompiling(line))
        return true;
    qsizetype end = 0;
    while (end < line.size() && !line.at(end).isSpace())
        ++end;
    return isStepTool(line.first(end));
}

namespace {

enum class LineEffect {
    None,    // a marker that changed nothing
    Changed, // a marker that changed the progress; not logged
    Logged,  // any other line: it belongs in the log
};

// Everything a line does to `progress` but adding it to the log.
LineEffect apply(QStringView line, LaneRunProgress &progress)
{
    const QStringView t = trimmed(line);
    if (const auto payload = payloadOf(u"TSN_PROGRESS", t)) {
        const auto fraction = parseFraction(*payload);
        if (!fraction || progress.manualFraction == fraction)
            return LineEffect::None;
        progress.manualFraction = fraction;
        return LineEffect::Changed;
    }
    if (const auto payload = payloadOf(u"TSN_STATUS", t)) {
        const bool same = payload->isEmpty() ? !progress.manualSummary
                                             : progress.manualSummary && *progress.manualSummary == *payload;
        if (same)
            return LineEffect::None;
        progress.manualSummary = payload->isEmpty() ? std::nullopt : std::optional<QString>(payload->toString());
        return LineEffect::Changed;
    }
    if (const auto language = wordOf(u"SHOT-START", t)) {
        if (!progress.activeLanguages.contains(*language))
            progress.activeLanguages.append(language->toString());
    } else if (const auto language = wordOf(u"SHOT-DONE", t)) {
        if (!progress.doneLanguages.contains(*language))
            progress.doneLanguages.append(language->toString());
        progress.activeLanguages.removeIf([&](const QString &active) { return active == *language; });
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

namespace {

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A marker line in ASCII, widened on the stack: the text's own rules without a text of
// its own. Nothing for a longer or non-ASCII line.
std::optional<LineEffect> applyAsciiMarker(QByteArrayView line, LaneRunProgress &progress)
{
    constexpr qsizetype longest = 256;
    if (line.size() > longest)
        return std::nullopt;
    char16_t wide[longest];
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto c = quint8(line.at(i));
        if (c > 0x7F)
            return std::nullopt;
        wide[i] = c;
    }
    return apply(QStringView(wide, line.size()), progress);
}

// The effect of a line read from its bytes alone, without decoding it: what almost every
// line of a run gets. Nothing when only its text can tell: a marker (rare), or non-ASCII
// bytes where a Unicode space would change the trimming or the first word.
std::optional<LineEffect> applyPlain(QByteArrayView line, LaneRunProgress &progress)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && (line.at(begin) == ' ' || line.at(begin) == '\t'))
        ++begin;
    while (end > begin && (line.at(end - 1) == ' ' || line.at(end - 1) == '\t'))
        --end;
    const QByteArrayView t = line.sliced(begin, end - begin);
    if (t.isEmpty())
        return LineEffect::Logged;
    if (quint8(t.front()) > 0x7F || quint8(t.back()) > 0x7F)
        return std::nullopt;
    if ((t.front() == 'T' && (t.startsWith("TSN_PROGRESS") || t.startsWith("TSN_STATUS")))
        || (t.front() == 'S' && (t.startsWith("SHOT-START") || t.startsWith("SHOT-DONE"))))
        return applyAsciiMarker(t, progress);

    // isBuildStep() on bytes: the words are ASCII, so they match byte for byte.
    bool buildStep = containsCompiling(t);
    if (!buildStep) {
        qsizetype wordEnd = 0;
        while (wordEnd < t.size() && !isAsciiSpace(t.at(wordEnd)) && quint8(t.at(wordEnd)) <= 0x7F)
            ++wordEnd;
        buildStep = isStepTool(QLatin1StringView(t.first(wordEnd)));
        // A non-ASCII character right after the word is part of it unless it is a space.
        if (buildStep && wordEnd < t.size() && quint8(t.at(wordEnd)) > 0x7F)
            return std::nullopt;
    }
    if (buildStep)
        ++progress.buildSteps;
    return LineEffect::Logged;
}

} // namespace

bool ingest(const LineBatch &lines, LaneRunProgress &progress)
{
    bool changed = false;
    QList<qsizetype> logged;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        std::optional<LineEffect> effect = applyPlain(lines.bytes(i), progress);
        if (!effect)
            effect = apply(lines.text(i), progress);
        changed = changed || *effect != LineEffect::None;
        if (*effect == LineEffect::Logged)
            logged.append(i);
    }
    // A fast child delivers thousands of lines at once; the log would drop all but its
    // last ones again at once.
    QStringList kept;
    const qsizetype first = std::max<qsizetype>(0, logged.size() - LaneRunProgress::maxRecentLines);
    kept.reserve(logged.size() - first);
    for (qsizetype k = first; k < logged.size(); ++k)
        kept.append(lines.text(logged.at(k)));
    progress.appendLines(kept);
    return changed;
}

} // namespace tsn::LaneOutputParser
