#pragma once

#include "estimating/decimal.h"

#include <QString>

#include <functional>
#include <optional>

namespace estimating {

// Formulas inside descriptions: the text between fm_left and the next fm_right. The
// language is small and closed: decimal numbers, references "[n,a~b,...]" to sibling
// sequence numbers, + - * / and parentheses, a sign before a number, a reference or "(".
// Any other text is invalid; nothing here reaches a general expression evaluator.

// The description holds fm_left.
bool HaveFm(const QString &desc);
// The text after the first fm_left up to the next fm_right, blanks removed; empty when
// fm_right is missing.
QString GetFormula(const QString &desc);
// The formula has well-formed references and is an expression of the language.
bool IsAvailableFm(const QString &formula);

// Sum of the amounts of the siblings with sequence number in [from, to] (not remark rows).
using RangeSum = std::function<Decimal(int from, int to)>;
// Value of the formula with every reference replaced by its sum rounded to a whole number;
// nullopt when the formula is invalid or divides by zero.
std::optional<Decimal> evaluateFormula(const QString &formula, const RangeSum &sum);
// Value with every reference taken as 0, not rounded; 0 when it cannot be evaluated.
Decimal FormulaStaticAmt(const QString &formula);

// Next top-level term of text up to the first separator at parenthesis depth 0; text keeps
// what follows the separator, *separator receives it (null character when none was found).
QString GetNI(QString &text, const QString &separators, QChar *separator = nullptr);
// Leading run of digits and "." as a number (0 when none); text keeps the rest.
Decimal GetNX(QString &text);
// The formula with every number outside references multiplied by n, written with 8 decimals.
QString FmX(const QString &formula, const Decimal &n);

// The references of a formula as the coefficient rule sees them: calls add(list, coefficient)
// for each reference list that a term weights, with the term's numeric factors (a division
// inside a term does not enter the coefficient).
void formulaCoefficients(const QString &formula, const Decimal &c,
                         const std::function<void(const QString &list, const Decimal &coefficient)> &add);

} // namespace estimating
