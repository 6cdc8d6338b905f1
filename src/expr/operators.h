#pragma once

#include "db/value.h"

#include <QString>

namespace expr {

enum class BinOp { Add, Sub, Mul, Div, Mod, Pow, Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains, And, Or };

// The longest text an operator or function builds.
constexpr qsizetype MaxTextLength = 16 * 1024 * 1024;

// a op b for the arithmetic, text and comparison operators (not And/Or). .NULL. on either side
// gives .NULL.; on a type mismatch, a zero divisor or an overflow, *message says why and the
// result is Null.
db::Value applyBinary(BinOp op, const db::Value &a, const db::Value &b, QString *message);

// Orders a and b for the comparison operators: texts as Big5 bytes, compared up to the
// length of b unless exact; numbers with a relative tolerance of 1e-12; empty dates first;
// .F. before .T. Returns false when the two cannot be compared (null or mismatched types).
bool compareValues(const db::Value &a, const db::Value &b, bool exact, int *order);

} // namespace expr
