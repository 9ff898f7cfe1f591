#pragma once
#include <QString>

namespace tsn {

// A double as the Swift language writes it in its default description: the shortest
// digits that read back as the same number, in fixed notation ("0.5", "52.52",
// "-0.1278", "10000000000000000.0"), in exponent form only for magnitudes below 1e-4
// ("1e-05"), and with ".0" added when the text has neither "." nor "e" ("1.0", "-0.0").
// Not finite: "inf", "-inf", "nan". Independent of the locale; any thread.
QString swiftDoubleText(double value);

// The value rounded to a whole number as printf's "%.0f" writes it: a tie goes to the
// even neighbour (82.5 → "82", 83.5 → "84"), a small negative value keeps its sign
// ("-0"). Any thread.
QString wholeNumberText(double value);

} // namespace tsn
