#pragma once

#include "estimating/decimal.h"
#include "estimating/estimate.h"

#include <QString>

namespace estimating {

// Spreading of locked amounts over the unlocked content by changing unit prices. Modes:
// 1 in proportion to amount × fac, 2 equal shares per available row; other modes spread
// nothing (the residue steps still run).

// Whether row id can take a share: an item that is no formula row, not locked, with
// qty × list price above 0; a folder that is no formula row, not locked, with an available
// child.
bool DisAvalibleItem(const Estimate &e, const QString &id);

void DisAmount(Estimate &e, const QString &level, bool locked, int mode, const Decimal &r);
void DisAmount1(Estimate &e, const QString &level, const Decimal &r);
void DisAmount2(Estimate &e, const QString &level, const Decimal &r);
Decimal DisAmount0X(Estimate &e, const QString &level, const Decimal &r);
Decimal DisAmount0Y(Estimate &e, const QString &level, const Decimal &r);
// The mode on the folder (or the header for the root) and every unlocked folder below it,
// not entering locked folders.
void SetDisType(Estimate &e, const QString &id, int mode);
// The mode over the whole subtree; a locked folder hands its own mode down.
void SetDisTypeAll(Estimate &e, const QString &id, int mode);

// Passes of the whole-estimate recalculation from the settings' sum_type and sum_count:
// 1 → 99, 2 → 1, otherwise sum_count (at least 1).
int passBudget(int sumType, int sumCount);

struct RecalcResult
{
    int passes = 0;       // passes run
    Decimal remaining;    // header amount - computed sum after the last pass
};
// The whole-estimate recalculation over the tree as e took it: folder costs, modes handed
// down, then passes of SumAmount and DisAmount of the root while the difference shrinks and
// the budget lasts.
// The item cursor stays on its row. Fails (with the first refused write) when a value does
// not fit its field; the cursors may then hold a part of the pass.
[[nodiscard]] base::Result<RecalcResult> recalculate(Estimate &e, int budget);

} // namespace estimating
