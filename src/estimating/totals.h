#pragma once

#include "estimating/decimal.h"
#include "estimating/estimate.h"

#include <QString>

namespace estimating {

// Totals of an estimate. Every operation works on the whole tree of the Estimate (filters of
// the cursor play no part), visits children in ascending sequence number and leaves the item
// cursor on the row it stood on. A write the fields cannot take stops the operation and is
// kept in Estimate::status().

// A folder quantity of 0 counts as 1.
Decimal folderQty(const Decimal &qty);
// Decimals for rounding a unit price derived from list price v: dec1 below 1 (negative values
// too), dec10 below 10, dec100 below 100, dec1000 below 1000, else decs.
int GetDec(const Estimate &e, const Decimal &v);

// The formula of row recno when its description holds one (empty otherwise).
QString rowFormula(const Estimate &e, int recno, bool *isFormulaRow);

// Value of a formula over the children of parent, rounded to a whole number; 0 when invalid.
Decimal FormulaAmt(const Estimate &e, const QString &parent, const QString &formula);
// Adds the coefficients of the formula to fac of the referenced children of parent.
void SetFac(Estimate &e, const QString &parent, const QString &formula, const Decimal &c);
// Adds c to fac of the children of parent whose sequence number is in the list ("1~3,5").
void FacIt(Estimate &e, const QString &parent, const QString &list, const Decimal &c);

// Recalculates the subtree below parent with the factor f handed down, writes parent (the
// header for the root) and returns the level sum.
Decimal SumAmount(Estimate &e, const QString &parent, const Decimal &f);
// Formulas and sums from parent upwards to the first locked level; the remaining difference.
Decimal SumUp(Estimate &e, const QString &parent);
// One level: formulas when recalc, then the sum written into parent.
void SumFm(Estimate &e, const QString &parent, bool recalc);
// Cost of the children of parent; writes cost of every folder below.
Decimal SumCost(Estimate &e, const QString &parent);
// Cost of the whole subtree; writes nothing.
Decimal SumCostAll(const Estimate &e, const QString &parent);

} // namespace estimating
