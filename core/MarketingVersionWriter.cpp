/*
 * Finds and rewrites the literal marketing version lines in project text held in memory. plan()
 * and apply() both go through check(), which trims the two versions, refuses unusable ones and
 * counts the matches, so the two accept and refuse the same input. apply() then rebuilds the text
 * around those matches, while currentValues() scans on its own and skips values that are not plain
 * literals.
 */
#include "core/MarketingVersionWriter.h"

#include "core/PbxprojText.h"

#include <QSet>
#include <algorithm>

namespace tsn::MarketingVersionWriter {

namespace {

constexpr QByteArrayView prefix("MARKETING_VERSION = ");

// The closing semicolon belongs to the match: a search for "1.2" must not hit the start of
// "MARKETING_VERSION = 1.2.3;".
QByteArray needle(QByteArrayView value)
{
    return prefix.toByteArray() + value.toByteArray() + ';';
}

// Calls `visit(position)` for each non-overlapping occurrence of `what`, from the start.
template <typename Visit>
void forEachOccurrence(QByteArrayView text, QByteArrayView what, Visit visit)
{
    qsizetype pos = 0;
    while ((pos = PbxprojText::find(text, what, pos)) >= 0) {
        visit(pos);
        pos += what.size();
    }
}

struct Checked {
    QByteArray oldValue;
    QByteArray newValue;
    qint64 occurrences = 0;
};

// Writes to `reason` only on refusal; after a success it still holds whatever the caller put
// there.
std::optional<Checked> check(QByteArrayView text, const QString &oldVersion, const QString &newVersion,
                             NoPlanReason *reason)
{
    const auto refuse = [reason](NoPlanReason why) -> std::optional<Checked> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    const QByteArray oldUtf8 = oldVersion.toUtf8();
    const QByteArray newUtf8 = newVersion.toUtf8();
    Checked checked{PbxprojText::trimmedSpaces(oldUtf8).toByteArray(),
                    PbxprojText::trimmedSpaces(newUtf8).toByteArray()};
    if (checked.oldValue.isEmpty() || checked.newValue.isEmpty())
        return refuse(NoPlanReason::EmptyVersion);
    // Only the new version has to be plain. The old one just has to match, so a project holding
    // "beta" can still be moved to "1.0".
    if (!isPlainVersion(QString::fromUtf8(checked.newValue)))
        return refuse(NoPlanReason::InvalidNewVersion);
    forEachOccurrence(text, needle(checked.oldValue), [&checked](qsizetype) { ++checked.occurrences; });
    if (checked.occurrences == 0)
        return refuse(NoPlanReason::NotLiteral);
    return checked;
}

} // namespace

QStringList currentValues(QByteArrayView text)
{
    QStringList values;
    QSet<QString> seen;
    qsizetype pos = 0;
    while ((pos = PbxprojText::find(text, prefix, pos)) >= 0) {
        const qsizetype start = pos + prefix.size();
        // Without a semicolon up to the end of the text, no later setting can be complete either,
        // so the scan stops.
        const qsizetype end = text.indexOf(';', start);
        if (end < 0)
            break;
        // Moves on before the filters below, since their `continue` would otherwise find the same
        // line again without end.
        pos = end + 1;
        const QByteArrayView candidate = PbxprojText::trimmedSpaces(text.sliced(start, end - start));
        if (candidate.isEmpty() || candidate.contains('$') || candidate.contains('"'))
            continue;
        const QString value = PbxprojText::toQString(candidate);
        if (!seen.contains(value)) {
            seen.insert(value);
            values.append(value);
        }
    }
    return values;
}

bool isPlainVersion(const QString &version)
{
    // The token test comes first because front() needs a non-empty string.
    return isVersionToken(version) && version.front() >= QLatin1Char('0') && version.front() <= QLatin1Char('9');
}

bool isVersionToken(const QString &version)
{
    if (version.isEmpty())
        return false;
    // Plain ranges keep this to ASCII; QChar::isDigit() would let digits of other scripts through.
    return std::all_of(version.cbegin(), version.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '.'
               || u == '+' || u == '-';
    });
}

std::optional<Plan> plan(QByteArrayView text, const QString &oldVersion, const QString &newVersion,
                         NoPlanReason *reason)
{
    const auto checked = check(text, oldVersion, newVersion, reason);
    if (!checked)
        return std::nullopt;
    return Plan{QString::fromUtf8(checked->oldValue), QString::fromUtf8(checked->newValue),
                checked->occurrences};
}

std::optional<QByteArray> apply(QByteArrayView text, const QString &oldVersion, const QString &newVersion,
                                NoPlanReason *reason)
{
    const auto checked = check(text, oldVersion, newVersion, reason);
    if (!checked)
        return std::nullopt;
    const QByteArray from = needle(checked->oldValue);
    const QByteArray to = needle(checked->newValue);
    QByteArray result;
    // The final size exactly: from "1.9" to "1.10" with three matches, three bytes more than
    // `text`.
    result.reserve(text.size() + checked->occurrences * (to.size() - from.size()));
    qsizetype copied = 0;
    forEachOccurrence(text, from, [&](qsizetype pos) {
        result.append(text.sliced(copied, pos - copied));
        result.append(to);
        // `copied` is the first byte of `text` not yet taken over, here the one after the old
        // line's semicolon.
        copied = pos + from.size();
    });
    result.append(text.sliced(copied));
    return result;
}

} // namespace tsn::MarketingVersionWriter
