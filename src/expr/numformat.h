#pragma once

#include <QString>

namespace expr {

// Number texts of the expression functions. Rounding is half away from zero on the
// value's decimal form (15 significant digits), so 2.675 at 2 decimals gives "2.68".

// v with exactly decimals (0–18) digits after the point, "-" for a negative result, no blanks.
QString fixedText(double v, int decimals);
// v rounded to decimals places (negative: to tens, hundreds, …).
double roundHalfAway(double v, int decimals);
// STR(): right-aligned in width; fewer decimals when they do not fit, width asterisks when
// the integer part does not fit; "" for width < 1.
QString strText(double v, int width = 10, int decimals = 0);
// The plain decimal form without trailing zeros ("1.5", "-3", "0.3").
QString plainNumber(double v);

} // namespace expr
