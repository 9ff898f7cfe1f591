#include "core/support/Text.h"

#include <QCollator>
#include <QLocale>

#include <unicode/ubrk.h>

#include <algorithm>
#include <memory>

namespace tsn {

QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

namespace {

bool isControlOrLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

} // namespace

bool isCleanName(const QString &name)
{
    if (!isSafeFileName(name) || name.front().isSpace() || name.back().isSpace())
        return false;
    return std::none_of(name.cbegin(), name.cend(), isControlOrLineBreak);
}

QString escapedControlCharacters(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isControlOrLineBreak))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!isControlOrLineBreak(c)) {
            escaped.append(c);
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            escaped.append(QLatin1String("\\n"));
            break;
        case u'\r':
            escaped.append(QLatin1String("\\r"));
            break;
        case u'\t':
            escaped.append(QLatin1String("\\t"));
            break;
        default: {
            const bool small = c.unicode() < 0x100;
            escaped.append(small ? QLatin1String("\\x") : QLatin1String("\\u"));
            escaped.append(QString::number(c.unicode(), 16).toUpper().rightJustified(small ? 2 : 4, QLatin1Char('0')));
        }
        }
    }
    return escaped;
}

QString cutText(QStringView text, qsizetype maxCharacters)
{
    if (text.size() <= maxCharacters)
        return text.toString();
    qsizetype keep = std::max<qsizetype>(maxCharacters - 1, 0);
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep).trimmed().toString() + QChar(0x2026);
}

QString oneLineExcerpt(QStringView text, qsizetype maxCharacters)
{
    // Dropped characters and collapsed blanks can shrink the text, so read a little more
    // than is kept; a body of megabytes is never walked whole.
    const qsizetype scanned = std::min(text.size(), maxCharacters * 4 + 1);
    QString excerpt;
    excerpt.reserve(std::min(scanned, maxCharacters + 1));
    bool blank = false;
    for (qsizetype i = 0; i < scanned && excerpt.size() <= maxCharacters; ++i) {
        const QChar c = text[i];
        if (c.isSpace()) { // line breaks and tabs too
            blank = !excerpt.isEmpty();
            continue;
        }
        // Terminal controls, direction overrides and the like would act on what shows it.
        if (isControlOrLineBreak(c) || c.category() == QChar::Other_Format)
            continue;
        if (blank) {
            excerpt.append(QLatin1Char(' '));
            blank = false;
        }
        excerpt.append(c);
    }
    if (scanned < text.size() && excerpt.size() <= maxCharacters)
        excerpt.append(QChar(0x2026)); // more followed that was not read
    return cutText(excerpt, maxCharacters);
}

QString trimmedSpacesAndTabs(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

int naturalCompare(const QString &a, const QString &b)
{
    thread_local QCollator collator = [] {
        // The C locale collates by code point and ignores numeric mode; a user
        // without a locale still gets the file browser's order.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int result = collator.compare(a, b);
    if (result != 0)
        return result;
    // Names the collator treats as equal (case only) still get a stable order.
    return QString::compare(a, b, Qt::CaseSensitive);
}

QString trimmedSpaceSeparatorsAndTabs(const QString &text)
{
    // Every space separator lies in the Basic Multilingual Plane: one QChar each.
    const auto blank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    const auto begin = std::find_if_not(text.cbegin(), text.cend(), blank);
    const auto end = std::find_if_not(text.crbegin(), QString::const_reverse_iterator(begin), blank).base();
    return QString(begin, end - begin);
}

namespace {

// Calls `visit` with the end (a UTF-16 index) of each user-perceived character of `text`,
// in order, until it returns false.
template <typename Visit>
void forEachCharacterEnd(const QString &text, Visit visit)
{
    if (text.isEmpty())
        return;
    // One iterator per thread, built once: editors count at every keystroke. The root
    // locale's rules, since grapheme clusters do not depend on the language.
    thread_local const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks = [] {
        UErrorCode opened = U_ZERO_ERROR;
        UBreakIterator *iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &opened);
        return std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>(U_SUCCESS(opened) ? iterator : nullptr,
                                                                      &ubrk_close);
    }();
    UErrorCode status = U_ZERO_ERROR;
    if (breaks)
        ubrk_setText(breaks.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (!breaks || U_FAILURE(status)) {
        // ICU without its data: code points are the nearest count.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            if (pair)
                ++i;
            if (!visit(i + 1))
                return;
        }
        return;
    }
    for (int32_t end = ubrk_following(breaks.get(), 0); end != UBRK_DONE; end = ubrk_next(breaks.get())) {
        if (!visit(qsizetype(end)))
            return;
    }
}

} // namespace

int userPerceivedLength(const QString &text)
{
    int characters = 0;
    forEachCharacterEnd(text, [&characters](qsizetype) {
        ++characters;
        return true;
    });
    return characters;
}

std::optional<qsizetype> userPerceivedCut(const QString &text, int count)
{
    int seen = 0;
    qsizetype cut = 0;
    bool more = false;
    forEachCharacterEnd(text, [&](qsizetype end) {
        if (seen >= count) {
            more = true;
            return false;
        }
        ++seen;
        cut = end;
        return true;
    });
    return more ? std::optional<qsizetype>(cut) : std::nullopt;
}

bool codePointLess(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const QChar x = a[i];
        const QChar y = b[i];
        if (x == y)
            continue;
        // A surrogate starts a code point above U+FFFF, greater than any single unit.
        if (x.isSurrogate() != y.isSurrogate())
            return !x.isSurrogate();
        return x.unicode() < y.unicode();
    }
    return a.size() < b.size();
}

QString lastPathComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString durationText(std::chrono::milliseconds duration)
{
    const qint64 ms = duration.count();
    if (ms >= 60'000 && ms % 60'000 == 0)
        return QStringLiteral("%1 min").arg(ms / 60'000);
    if (ms >= 1000 && ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

} // namespace tsn
