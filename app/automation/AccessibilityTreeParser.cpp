/*
 * Turns the printed element tree of a UI test into ScreenElement records by looking at one line at
 * a time. parse() takes a line's frame from a regular expression and its other parts from
 * elementType(), quotedValue() and depth(). interactiveElements() runs on top of parse() and drops
 * what cannot be tapped or was already seen. No state is kept between calls except the compiled
 * pattern.
 */
#include "app/automation/AccessibilityTreeParser.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringTokenizer>

namespace tsn::AccessibilityTreeParser {

namespace {

constexpr char16_t arrow = u'\u2192';

// A capture that is no valid decimal number ("12.5.1", "-") reads as 0.
double number(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// "{{x, y}, {width, height}}", compiled once per process.
const QRegularExpression &framePattern()
{
    // Unicode properties: \d takes every decimal digit, as the UI-testing framework's
    // own expressions do; digits other than ASCII then read as 0.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\{\{([-\d.]+), ([-\d.]+)\}, \{([-\d.]+), ([-\d.]+)\}\})"),
        QRegularExpression::UseUnicodePropertiesOption);
    Q_ASSERT(pattern.isValid());
    return pattern;
}

} // namespace

ScreenElements parse(QStringView text)
{
    ScreenElements elements;
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        const QRegularExpressionMatch frame = framePattern().match(line);
        // The frame is what marks an element line; headings and other output have none.
        if (!frame.hasMatch())
            continue;
        elements.append(ScreenElement{elementType(line), quotedValue(u"identifier:", line),
                                      quotedValue(u"label:", line), quotedValue(u"value:", line),
                                      number(frame.capturedView(1)), number(frame.capturedView(2)),
                                      number(frame.capturedView(3)), number(frame.capturedView(4)), depth(line)});
    }
    return elements;
}

ScreenElements interactiveElements(QStringView text)
{
    ScreenElements result;
    QSet<QString> keys;
    for (ScreenElement &element : parse(text)) {
        // A size that could not be read is 0 by now and so is dropped here too.
        if (!(hasText(element.identifier) || hasText(element.label)) || element.width <= 0 || element.height <= 0)
            continue;
        // A button with identifier "save" and label "Sichern" gets the key "save|Button"; without
        // the identifier it would be "Sichern|Button". A later element with an equal key is
        // dropped, even if its frame differs.
        const QString key = (hasText(element.identifier) ? *element.identifier : *element.label) + u'|' + element.type;
        if (keys.contains(key))
            continue;
        keys.insert(key);
        result.append(std::move(element));
    }
    return result;
}

QString elementType(QStringView line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t' || line[start] == arrow))
        ++start;
    QString type;
    // Goes by code points, not UTF-16 units, so a letter outside the basic plane is not split into
    // two surrogates. "  →Button, 0x1" gives "Button", as the comma ends the run.
    for (const char32_t codePoint : line.mid(start).toUcs4()) {
        if (!QChar::isLetter(codePoint))
            break;
        type += QString::fromUcs4(&codePoint, 1);
    }
    return type.isEmpty() ? QStringLiteral("?") : type;
}

std::optional<QString> quotedValue(QStringView key, QStringView line)
{
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype open = line.indexOf(u'\'', at + key.size());
    if (open < 0)
        return std::nullopt;
    const qsizetype close = line.indexOf(u'\'', open + 1);
    // Empty quotes count as absent, so '' never yields an empty string.
    if (close < 0 || close == open + 1)
        return std::nullopt;
    return line.mid(open + 1, close - open - 1).toString();
}

int depth(QStringView line)
{
    qsizetype spaces = 0;
    while (spaces < line.size() && line[spaces] == u' ')
        ++spaces;
    // An odd space is rounded away: 5 spaces give depth 2. Counting stops at a tab or an arrow.
    return int(spaces / 2);
}

} // namespace tsn::AccessibilityTreeParser
