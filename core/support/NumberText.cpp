#include "core/support/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tsn {

QString swiftDoubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // The largest double takes 309 digits in fixed notation.
    char text[400];
    const double magnitude = std::fabs(value);
    const auto format = magnitude != 0 && magnitude < 1e-4 ? std::chars_format::scientific
                                                          : std::chars_format::fixed;
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, format);
    Q_ASSERT(error == std::errc());
    QString result = QString::fromLatin1(text, end - text);
    if (!result.contains(QLatin1Char('.')) && !result.contains(QLatin1Char('e')))
        result += QLatin1String(".0");
    return result;
}

QString wholeNumberText(double value)
{
    // printf, not QString::number or asprintf: those round halves away from zero.
    // "%.0f" writes no decimal point, so the C locale's setting does not matter.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value);
    return QString::fromLatin1(text);
}

} // namespace tsn
