/*
 * Spreads the difference between an estimate's set amount and its calculated price over the rows
 * below it by changing unit prices, working on one shared Estimate. recalculate runs passes: each
 * one sums the tree, then DisAmount splits a locked level's difference by its mode, offers what is
 * left to single items and descends into the folders. Shares are rounded on the way, so a pass can
 * leave a remainder, and the passes repeat until it is zero, stops changing or the budget runs
 * out. The loops check e.ok() and stop early once the estimate has failed.
 */
#include "estimating/apportion.h"

#include "db/table.h"
#include "estimating/totals.h"

namespace estimating {

namespace {

// Only the flag set by rowFormula matters here; the formula result itself is dropped.
bool isFormulaRow(const Estimate &e, int recno)
{
    bool fm = false;
    (void)rowFormula(e, recno, &fm);
    return fm;
}

// Tells whether a row may take part of a difference. Formula rows and rows with a locked amount
// may not, and a folder may only if something below it can. The depth limit ends the recursion
// even if folders contain each other.
bool availableRow(const Estimate &e, int recno, int depth)
{
    if (depth > 1000 || isFormulaRow(e, recno) || IsLockAmount(e.lock(recno)))
        return false;
    const int t = e.type(recno);
    // The product must be above zero, so neither quantity nor list price is zero when the callers
    // later divide by them.
    if (t == Item)
        return e.num(recno, BomNum::Qty) * e.num(recno, BomNum::Price) > Decimal();
    if (t == Folder) {
        for (int c : e.children(e.id(recno)))
            if (availableRow(e, c, depth + 1))
                return true;
    }
    return false;
}

QList<int> availableChildren(const Estimate &e, const QString &level)
{
    QList<int> out;
    for (int r : e.children(level))
        if (availableRow(e, r, 0))
            out.append(r);
    return out;
}

// Remaining difference of a level: header amount - price, or per unit of a folder.
Decimal levelDifference(const Estimate &e, const QString &level)
{
    if (level.trimmed() == e.rootId())
        return e.head(BaseNum::Amount) - e.head(BaseNum::Price);
    const int p = e.recnoOf(level);
    // A level that is not found gives no difference, so the remainder steps change nothing.
    if (p == 0)
        return Decimal();
    return e.num(p, BomNum::Amount) / folderQty(e.num(p, BomNum::Qty)) - e.num(p, BomNum::Price);
}

// An item takes share: the unit price that gives it, rounded by its list price's class.
void takeShare(Estimate &e, int r, const Decimal &share)
{
    const Decimal fac = e.num(r, BomNum::Fac);
    const Decimal qty = e.num(r, BomNum::Qty);
    const Decimal price = e.num(r, BomNum::Price);
    // The share is divided by the factor because the row's amount counts multiplied by it. With
    // amount 1000, share 50, factor 2 and quantity 10, the price is 1025 / 10 = 102.5 before
    // rounding.
    const Decimal u = ((e.num(r, BomNum::Amount) + share / fac) / qty).rounded(GetDec(e, price));
    // The amount follows the rounded price, so it can miss the share: quantity 3, amount 100 and
    // share 1 at factor 1 give 33.67, and with no decimals 34, thus 102 instead of 101.
    e.set(r, BomNum::Amount, (qty * u).rounded(0));
    e.set(r, BomNum::Oprice, u);
    e.setQuotient(r, BomNum::Discount, u, price);
}

} // namespace

bool DisAvalibleItem(const Estimate &e, const QString &id)
{
    const int r = e.recnoOf(id);
    return r != 0 && availableRow(e, r, 0);
}

// Splits r over the available children in proportion to amount times factor, going down into
// folders with the share per unit of the folder.
void DisAmount1(Estimate &e, const QString &level, const Decimal &r)
{
    FlushGuard flushAtEnd(e);
    if (r.isZero())
        return;
    const QList<int> avail = availableChildren(e, level);
    Decimal total;
    for (int c : avail)
        total += e.num(c, BomNum::Amount) * e.num(c, BomNum::Fac);
    // A zero total gives no proportions and would be the divisor below.
    if (avail.isEmpty() || total.isZero())
        return;
    for (int c : avail) {
        if (!e.ok())
            return;
        // Each share is rounded on its own, so the sum may differ from r: 100 over three equal
        // rows gives 33 each and leaves 1 for the remainder steps.
        const Decimal share = (r * (e.num(c, BomNum::Amount) * e.num(c, BomNum::Fac)) / total).rounded(0);
        if (e.type(c) == Item)
            takeShare(e, c, share);
        else
            DisAmount1(e, e.id(c), share / folderQty(e.num(c, BomNum::Qty)));
    }
    SumFm(e, level, true);
}

// Splits r evenly, whatever the size of the rows.
void DisAmount2(Estimate &e, const QString &level, const Decimal &r)
{
    FlushGuard flushAtEnd(e);
    if (r.isZero())
        return;
    const QList<int> avail = availableChildren(e, level);
    if (avail.isEmpty())
        return;
    Decimal rest = r;
    int n = int(avail.size());
    for (int c : avail) {
        if (!e.ok())
            return;
        // Dividing what is left by the rows still to come carries the rounding forward: of 100
        // over three rows the first takes 33, and the other two share 67.
        const Decimal share = (rest / Decimal(n)).rounded(0);
        rest -= share;
        --n;
        if (e.type(c) == Item)
            takeShare(e, c, share);
        else
            DisAmount2(e, e.id(c), share / folderQty(e.num(c, BomNum::Qty)));
    }
    SumFm(e, level, true);
}

// Puts a remainder on items with factor 1, in order, and returns what could not be placed.
Decimal DisAmount0X(Estimate &e, const QString &level, const Decimal &r0)
{
    FlushGuard flushAtEnd(e);
    Decimal r = r0;
    if (r.isZero())
        return r;
    const QList<int> avail = availableChildren(e, level);
    if (avail.isEmpty())
        return r;
    for (int c : avail) {
        if (r.isZero() || !e.ok())
            break;
        if (e.type(c) == Item) {
            if (e.num(c, BomNum::Fac) != Decimal(1))
                continue;
            const Decimal amount = e.num(c, BomNum::Amount);
            const Decimal qty = e.num(c, BomNum::Qty);
            const Decimal u = (amount + r) / qty;
            const Decimal newAmount = (qty * u).rounded(0);
            // The change is kept only if it brings the remainder nearer to zero. With amount 100,
            // a remainder of 1 gives 101 and leaves 0, while 0.3 rounds back to 100 and the item
            // stays untouched.
            if ((r - (newAmount - amount)).abs() < r.abs()) {
                r -= newAmount - amount;
                e.set(c, BomNum::Amount, newAmount);
                // The unit price as the field keeps it (its own decimals, no class rounding).
                e.set(c, BomNum::Oprice, u);
                e.setQuotient(c, BomNum::Discount, u, e.num(c, BomNum::Price));
            }
        } else {
            r = DisAmount0X(e, e.id(c), r / folderQty(e.num(c, BomNum::Qty)));
        }
    }
    SumFm(e, level, false);
    return r;
}

// Handles the items DisAmount0X passes over, those with a factor other than 1. Their effect is not
// worked out in place: each new price is written, the level summed again by SumUp, and the price
// taken back unless the remainder shrank.
Decimal DisAmount0Y(Estimate &e, const QString &level, const Decimal &r0)
{
    FlushGuard flushAtEnd(e);
    Decimal r = r0;
    const QList<int> avail = availableChildren(e, level);
    for (int c : avail) {
        if (r.isZero() || !e.ok())
            break;
        if (e.type(c) == Item) {
            const Decimal fac = e.num(c, BomNum::Fac);
            if (fac == Decimal(1))
                continue;
            const Decimal qty = e.num(c, BomNum::Qty);
            const Decimal price = e.num(c, BomNum::Price);
            const Decimal oldPrice = e.num(c, BomNum::Oprice);
            const Decimal oldDiscount = e.num(c, BomNum::Discount);
            const Decimal u = ((e.num(c, BomNum::Amount) + r / fac) / qty).rounded(GetDec(e, price));
            if (u == oldPrice)
                continue;
            e.set(c, BomNum::Amount, (qty * u).rounded(0));
            e.set(c, BomNum::Oprice, u);
            e.setQuotient(c, BomNum::Discount, u, price);
            const Decimal r2 = SumUp(e, level);
            if (r2.abs() < r.abs()) {
                r = r2;
            } else {
                e.set(c, BomNum::Amount, (qty * oldPrice).rounded(0));
                e.set(c, BomNum::Oprice, oldPrice);
                e.set(c, BomNum::Discount, oldDiscount);
                // Summing again after the old price is back keeps the totals and r in line with
                // the rows.
                r = SumUp(e, level);
            }
        } else {
            r = DisAmount0Y(e, e.id(c), r / folderQty(e.num(c, BomNum::Qty)));
        }
    }
    return r;
}

// Only a locked level has its difference spread; a mode other than 1 or 2 goes straight to the
// remainder steps. Folders below are visited either way, each with its own lock and mode.
void DisAmount(Estimate &e, const QString &level, bool locked, int mode, const Decimal &r)
{
    FlushGuard flushAtEnd(e);
    if (locked) {
        // The order matters: the split comes first, and each remainder step reads the difference
        // anew because the step before it changed the prices.
        if (mode == 1)
            DisAmount1(e, level, r);
        else if (mode == 2)
            DisAmount2(e, level, r);
        (void)DisAmount0X(e, level, levelDifference(e, level));
        (void)DisAmount0Y(e, level, levelDifference(e, level));
    }
    for (int c : e.children(level)) {
        if (!e.ok())
            return;
        if (e.type(c) != Folder || isFormulaRow(e, c))
            continue;
        // The difference is per unit of the folder: amount 1000, quantity 4 and price 240 give 250
        // - 240 = 10.
        const Decimal diff = e.num(c, BomNum::Amount) / folderQty(e.num(c, BomNum::Qty)) - e.num(c, BomNum::Price);
        DisAmount(e, e.id(c), IsLockAmount(e.lock(c)),
                  int(e.num(c, BomNum::DisType).truncated().toInt().value_or(0)), diff);
    }
}

// Sets the mode on the level and the unlocked folders below it; a locked folder and its whole
// subtree keep theirs.
void SetDisType(Estimate &e, const QString &id, int mode)
{
    FlushGuard flushAtEnd(e);
    for (int c : e.children(id))
        if (e.type(c) == Folder && !IsLockAmount(e.lock(c)))
            SetDisType(e, e.id(c), mode);
    if (id.trimmed() == e.rootId())
        e.setHead(BaseNum::DisType, Decimal(mode));
    else if (const int r = e.recnoOf(id); r != 0)
        e.set(r, BomNum::DisType, Decimal(mode));
}

// Unlike SetDisType, this also enters locked folders, but there the folder's own mode replaces the
// given one and is handed down to its subtree.
void SetDisTypeAll(Estimate &e, const QString &id, int mode)
{
    FlushGuard flushAtEnd(e);
    for (int c : e.children(id)) {
        if (e.type(c) != Folder)
            continue;
        if (IsLockAmount(e.lock(c)))
            SetDisTypeAll(e, e.id(c), int(e.num(c, BomNum::DisType).truncated().toInt().value_or(0)));
        else
            SetDisTypeAll(e, e.id(c), mode);
    }
    if (id.trimmed() == e.rootId())
        e.setHead(BaseNum::DisType, Decimal(mode));
    else if (const int r = e.recnoOf(id); r != 0)
        e.set(r, BomNum::DisType, Decimal(mode));
}

// Gives the number of passes for recalculate; a count below 1 still yields one pass.
int passBudget(int sumType, int sumCount)
{
    if (sumType == 1)
        return 99;
    if (sumType == 2)
        return 1;
    return std::max(sumCount, 1);
}

base::Result<RecalcResult> recalculate(Estimate &e, int budget)
{
    FlushGuard flushAtEnd(e);
    db::RecordGuard keep(e.bom());
    const QString root = e.rootId();
    (void)SumCost(e, root);
    // Modes are handed down before the first pass, since DisAmount reads them from each folder.
    SetDisTypeAll(e, root, int(e.head(BaseNum::DisType).truncated().toInt().value_or(0)));
    RecalcResult result;
    budget = std::max(budget, 1);
    while (budget > 0 && e.ok()) {
        ++result.passes;
        (void)SumAmount(e, root, Decimal(1));
        const Decimal r = e.head(BaseNum::Amount) - e.head(BaseNum::Price);
        DisAmount(e, root, IsLockAmount(e.headLock()),
                  int(e.head(BaseNum::DisType).truncated().toInt().value_or(0)), r);
        const Decimal after = e.head(BaseNum::Amount) - e.head(BaseNum::Price);
        result.remaining = after;
        // Ends when there was nothing to spread or the pass left the difference as it was, as
        // another would start from the same difference.
        if (r.isZero() || after == r)
            break;
        --budget;
    }
    // Flushing before the status check lets a failure in the flush count in the result.
    e.flush();
    if (!e.ok())
        return e.status().failure();
    return result;
}

} // namespace estimating
