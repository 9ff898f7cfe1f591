/*
 * Turns simctl's device listing into the identifier of one device. pick() gets the runtime and
 * family words from names(), walks the listing line by line and holds one best candidate, ordered
 * by modelNumber() and then by rankOf(). A matching runtime header discards that candidate, so the
 * result comes from the last matching section alone. No state outlives a call except the compiled
 * pattern behind uuidPattern().
 */
#include "app/automation/SimDevice.h"

#include <QRegularExpression>
#include <QStringTokenizer>

namespace tsn::SimDevice {

namespace {

struct Candidate {
    qint64 number = 0;
    int rank = 0;
    QString identifier;
};

int rankOf(QStringView line)
{
    // Has to be tested before "Pro", which such a line contains as well.
    if (line.contains(u"Pro Max"))
        return 3;
    return line.contains(u"Pro") ? 2 : 1;
}

} // namespace

PlatformNames names(SimPlatform platform)
{
    switch (platform) {
    case SimPlatform::IOS:
        break;
    case SimPlatform::VisionOS:
        return {QStringLiteral("visionOS"), QStringLiteral("Apple Vision"), QStringLiteral("visionOS Simulator")};
    case SimPlatform::TvOS:
        return {QStringLiteral("tvOS"), QStringLiteral("Apple TV"), QStringLiteral("tvOS Simulator")};
    case SimPlatform::WatchOS:
        return {QStringLiteral("watchOS"), QStringLiteral("Apple Watch"), QStringLiteral("watchOS Simulator")};
    }
    return {QStringLiteral("iOS"), QStringLiteral("iPhone"), QStringLiteral("iOS Simulator")};
}

const QRegularExpression &uuidPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
    return pattern;
}

std::optional<QString> pick(QStringView listing, SimPlatform platform)
{
    const PlatformNames platformNames = names(platform);
    // The trailing space ends the runtime's name: "-- iOS 18.2 --" matches, a longer name that
    // begins alike does not.
    const QString header = QStringLiteral("-- ") + platformNames.runtime + u' ';
    bool inSection = false;
    std::optional<Candidate> best;
    for (QStringView line : QStringTokenizer(listing, u'\n')) {
        if (line.startsWith(header)) {
            // simctl lists runtimes from old to new: only the last section counts.
            inSection = true;
            best.reset();
            continue;
        }
        if (line.startsWith(u"-- ")) {
            inSection = false;
            continue;
        }
        if (!inSection || !line.contains(platformNames.family))
            continue;
        const QRegularExpressionMatch identifier = uuidPattern().match(line);
        if (!identifier.hasMatch())
            continue;
        const qsizetype parenthesis = line.indexOf(u'(');
        // The name is cut at the parenthesis so that a device without a model number, such as
        // "Apple Vision Pro", counts as 0 and does not take digits from its identifier.
        const Candidate candidate{modelNumber(parenthesis < 0 ? line : line.left(parenthesis)), rankOf(line),
                                  identifier.captured(0)};
        // Strict comparisons keep the earlier line on a full tie. "iPhone 16 Pro" (16, 2) gives
        // way to "iPhone 16 Pro Max" (16, 3), but not to "iPhone 16e" (16, 1).
        if (!best || candidate.number > best->number
            || (candidate.number == best->number && candidate.rank > best->rank))
            best = candidate;
    }
    if (!best)
        return std::nullopt;
    return best->identifier;
}

qint64 modelNumber(QStringView name)
{
    QString digits;
    for (const char32_t codePoint : name.toUcs4()) {
        if (QChar::isNumber(codePoint))
            digits += QString::fromUcs4(&codePoint, 1);
        else if (!digits.isEmpty())
            break;
    }
    // Only ASCII digits make a plain decimal integer; "٣" or "²" count as numbers above
    // but convert to nothing.
    for (const QChar character : std::as_const(digits)) {
        if (character < u'0' || character > u'9')
            return 0;
    }
    // An empty run, or one too long for 64 bits, fails here and gives 0.
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace tsn::SimDevice
