/*
 * Calculates the amounts, ratios and costs of an estimate tree and writes them back through the
 * Estimate. SumAmount works downwards, weighting each level by its formulas before it enters the
 * folders; SumUp works upwards from one level, and SumFm handles a single level. A lock keeps a
 * typed amount: the calculated sum then goes to price, where it can be compared. Formulas read the
 * amounts stored at that moment, so the order in which rows are written affects the result. After
 * a failed write e.ok() turns false and the loops stop early, so a returned sum only counts while
 * the status is good.
 */
#include "estimating/totals.h"

#include "estimating/formula.h"
#include "frame/globals.h"

namespace estimating {

// Besides keeping a folder from multiplying its content to 0, this keeps the divisor of the unit
// price from being 0.
Decimal folderQty(const Decimal &qty)
{
    return qty.isZero() ? Decimal(1) : qty;
}

// The limits are tested in ascending order and each excludes its upper bound, so 9.99 reads Dec10
// and 10 reads Dec100. Decs stays for values from 1000 up.
int GetDec(const Estimate &e, const Decimal &v)
{
    BaseNum f = BaseNum::Decs;
    if (v < Decimal(1))
        f = BaseNum::Dec1;
    else if (v < Decimal(10))
        f = BaseNum::Dec10;
    else if (v < Decimal(100))
        f = BaseNum::Dec100;
    else if (v < Decimal(1000))
        f = BaseNum::Dec1000;
    // The header value is cut to a whole number, not rounded; one that does not fit an int gives 0
    // decimals.
    return int(e.head(f).truncated().toInt().value_or(0));
}

// The flag is written in every case, so the pointer must not be null. Callers need it because an
// empty string alone does not tell an ordinary row from a formula row with nothing in it.
QString rowFormula(const Estimate &e, int recno, bool *isFormulaRow)
{
    *isFormulaRow = e.isFormulaRow(recno);
    return *isFormulaRow ? e.formula(recno) : QString();
}

namespace {

Decimal rangeSum(const Estimate &e, const QList<int> &kids, int from, int to)
{
    Decimal s;
    for (int r : kids) {
        const int no = e.itemno(r);
        // Both ends are included, so a reversed range matches no row and sums to 0. Remarks hold a
        // sequence number but their amount never counts.
        if (no < from || no > to || e.type(r) == Remark)
            continue;
        s += e.num(r, BomNum::Amount);
    }
    return s;
}

Decimal levelSum(const Estimate &e, const QList<int> &kids)
{
    Decimal s;
    for (int r : kids)
        if (e.type(r) != Remark)
            s += e.num(r, BomNum::Amount);
    return s;
}

bool isRoot(const Estimate &e, const QString &id)
{
    // Only the given id is trimmed, since ids read from a row may carry padding; rootId() is
    // compared as it stands.
    return id.trimmed() == e.rootId();
}

// Recalculates the formula rows among the children of parent.
void recalcFormulas(Estimate &e, const QString &parent, const QList<int> &kids)
{
    // Rows are taken in list order, so a formula can build on the new result of a formula row
    // above it.
    for (int r : kids) {
        if (!e.ok())
            return;
        bool fm = false;
        const QString formula = rowFormula(e, r, &fm);
        if (fm)
            e.set(r, BomNum::Amount, FormulaAmt(e, parent, formula));
    }
}

// Calls add(row, c) for each row of kids whose sequence number the list ("1~3,5") names.
void addToListed(const Estimate &e, const QList<int> &kids, const QString &list, const Decimal &c,
                 const std::function<void(int, const Decimal &)> &add)
{
    // Works through the list from the front. With "1~3,5" the first pass takes 1, sees the tilde,
    // takes 3 and then drops the comma; the second pass takes 5 as both ends. A row named twice
    // gets c twice, and remarks are not left out here, unlike in the sums.
    QString rest = list;
    int guard = 0;
    while (!rest.isEmpty() && guard++ < 10000) {
        const Decimal from = GetNX(rest);
        Decimal to = from;
        if (rest.startsWith(QLatin1Char('~'))) {
            rest.remove(0, 1);
            to = GetNX(rest);
        }
        for (int r : kids) {
            const Decimal no(e.itemno(r));
            if (no >= from && no <= to)
                add(r, c);
        }
        // Dropping one character removes the separator and also guarantees progress when the list
        // holds something that is not a number.
        if (!rest.isEmpty())
            rest.remove(0, 1);
    }
}

} // namespace

// The evaluator asks for ranges through the callback, which sums the amounts stored now. With 600
// in rows 1 to 3, [1~3]*0.1 gives 60. A formula without a value counts as 0.
Decimal FormulaAmt(const Estimate &e, const QString &parent, const QString &formula)
{
    const QList<int> &kids = e.children(parent);
    const std::optional<Decimal> v =
        evaluateFormula(formula, [&](int from, int to) { return rangeSum(e, kids, from, to); });
    return v ? v->rounded(0) : Decimal();
}

// Adds to the ratio already stored and does not start from 1, so calling it twice for the same
// list counts c twice.
void FacIt(Estimate &e, const QString &parent, const QString &list, const Decimal &c)
{
    FlushGuard flushAtEnd(e);
    addToListed(e, e.children(parent), list, c,
                [&](int r, const Decimal &k) { e.set(r, BomNum::Fac, e.num(r, BomNum::Fac) + k); });
}

// The formula is split into reference lists with a weight for each, and each list goes to FacIt.
// It writes on top of the stored ratios, whereas SumAmount gathers the same weights in memory
// first.
void SetFac(Estimate &e, const QString &parent, const QString &formula, const Decimal &c)
{
    FlushGuard flushAtEnd(e);
    formulaCoefficients(formula, c, [&](const QString &list, const Decimal &k) { FacIt(e, parent, list, k); });
}

// Runs in three passes: collect the ratios of the whole level, write them, then calculate the
// amounts. The order matters because a folder hands its ratio down to its children, and a formula
// further down the list can still change that ratio.
Decimal SumAmount(Estimate &e, const QString &parent, const Decimal &f)
{
    FlushGuard flushAtEnd(e);
    const QList<int> kids = e.children(parent);
    // The ratios: 1 plus the coefficients of the sibling formulas, times f; written once.
    std::vector<Decimal> fac(std::size_t(kids.size()), Decimal(1));
    // The lists yield record numbers, while the ratios are held by position in kids; this maps one
    // to the other.
    QHash<int, int> position;
    for (int i = 0; i < kids.size(); ++i)
        position.insert(kids.at(i), i);
    for (int r : kids) {
        bool fm = false;
        const QString formula = rowFormula(e, r, &fm);
        if (fm && IsAvailableFm(formula)) {
            formulaCoefficients(formula, Decimal(1), [&](const QString &list, const Decimal &k) {
                addToListed(e, kids, list, k, [&](int row, const Decimal &c) {
                    Decimal &slot = fac[std::size_t(position.value(row))];
                    slot = slot + c;
                });
            });
            // The constant part of the formula is kept in price: for [1~2]+500 that is 500, while
            // amount takes the whole result.
            e.set(r, BomNum::Price, FormulaStaticAmt(formula));
        }
    }
    // The factor from above enters here once. A row weighted by 0.1 inside a folder with ratio 1.1
    // gets (1 + 0.1) * 1.1 = 1.21.
    for (int i = 0; i < kids.size(); ++i)
        e.set(kids.at(i), BomNum::Fac, fac[std::size_t(i)] * f);
    for (int r : kids) {
        // The 0 returned here is not a sum; the caller has to look at e.ok().
        if (!e.ok())
            return Decimal();
        bool fm = false;
        const QString formula = rowFormula(e, r, &fm);
        const int t = e.type(r);
        if (fm) {
            // Formula rows are handled before the type and the lock are looked at, so a lock does
            // not keep their amount, and an invalid formula replaces it with 0.
            e.set(r, BomNum::Amount, IsAvailableFm(formula) ? FormulaAmt(e, parent, formula) : Decimal());
        } else if (t == Item) {
            const Decimal oprice = e.num(r, BomNum::Oprice);
            // An item quantity of 0 gives an amount of 0 here; only folders treat 0 as 1.
            if (!IsLockAmount(e.lock(r)))
                e.set(r, BomNum::Amount, (e.num(r, BomNum::Qty) * oprice).rounded(0));
            e.setQuotient(r, BomNum::Discount, oprice, e.num(r, BomNum::Price));
        } else if (t == Folder) {
            const QString id = e.id(r);
            const Decimal qty = folderQty(e.num(r, BomNum::Qty));
            if (IsLockAmount(e.lock(r))) {
                // Under a locked folder the ratios start again from 1, because its fixed amount
                // does not follow the weights from above. The nested call ends by writing the same
                // fields of this row, so the rules here and at the end of the function must stay
                // the same.
                const Decimal s = SumAmount(e, id, Decimal(1));
                e.set(r, BomNum::Price, s);
                e.setQuotient(r, BomNum::Oprice, e.num(r, BomNum::Amount), qty);
            } else {
                const Decimal s = SumAmount(e, id, e.num(r, BomNum::Fac));
                e.set(r, BomNum::Price, s);
                e.set(r, BomNum::Oprice, s);
                e.set(r, BomNum::Amount, s * qty);
            }
        }
    }
    const Decimal s = levelSum(e, kids);
    if (isRoot(e, parent)) {
        e.setHead(BaseNum::Price, s);
        // Price takes the sum in either case; with a locked header the typed amount stays beside
        // it, so the two can differ.
        if (!IsLockAmount(e.headLock()))
            e.setHead(BaseNum::Amount, s);
    } else if (const int p = e.recnoOf(parent); p != 0) {
        const Decimal qty = folderQty(e.num(p, BomNum::Qty));
        e.set(p, BomNum::Price, s);
        if (IsLockAmount(e.lock(p))) {
            e.setQuotient(p, BomNum::Oprice, e.num(p, BomNum::Amount), qty);
        } else {
            e.set(p, BomNum::Oprice, s);
            e.set(p, BomNum::Amount, s * qty);
        }
    }
    return s;
}

// Without recalc the formula amounts are summed as they stand. An unlocked parent gets the sum as
// its amount and 0 as its price; a locked one keeps its amount and gets the sum as its price. The
// quantity of the folder plays no part here, and levels further up are not touched.
void SumFm(Estimate &e, const QString &parent, bool recalc)
{
    FlushGuard flushAtEnd(e);
    const QList<int> &kids = e.children(parent);
    if (recalc)
        recalcFormulas(e, parent, kids);
    const Decimal s = levelSum(e, kids);
    if (isRoot(e, parent)) {
        if (IsLockAmount(e.headLock())) {
            e.setHead(BaseNum::Price, s);
        } else {
            e.setHead(BaseNum::Amount, s);
            e.setHead(BaseNum::Price, Decimal());
        }
    } else if (const int p = e.recnoOf(parent); p != 0) {
        if (IsLockAmount(e.lock(p))) {
            e.set(p, BomNum::Price, s);
        } else {
            e.set(p, BomNum::Amount, s);
            e.set(p, BomNum::Price, Decimal());
        }
    }
}

Decimal SumUp(Estimate &e, const QString &parent)
{
    FlushGuard flushAtEnd(e);
    QString level = parent.trimmed();
    // The bound ends the climb even if parent ids form a ring.
    for (int guard = 0; guard < 10000 && e.ok(); ++guard) {
        const QList<int> &kids = e.children(level);
        recalcFormulas(e, level, kids);
        const Decimal s = levelSum(e, kids);
        if (isRoot(e, level)) {
            if (IsLockAmount(e.headLock())) {
                e.setHead(BaseNum::Price, s);
                // What is left of the locked amount after the calculated sum; it is negative when
                // the rows come to more than was fixed.
                return e.head(BaseNum::Amount) - e.head(BaseNum::Price);
            }
            e.setHead(BaseNum::Amount, s);
            e.setHead(BaseNum::Price, Decimal());
            return Decimal();
        }
        const int p = e.recnoOf(level);
        // An id without a row ends the climb with a difference of 0, just as an unlocked header
        // does.
        if (p == 0)
            return Decimal();
        if (IsLockAmount(e.lock(p))) {
            e.set(p, BomNum::Price, s);
            return e.num(p, BomNum::Amount) - e.num(p, BomNum::Price);
        }
        // Must be stored before moving up, since the sum and the formulas of the next level read
        // this amount.
        e.set(p, BomNum::Amount, s);
        e.set(p, BomNum::Price, Decimal());
        level = e.parentId(p);
    }
    return Decimal();
}

namespace {

// What a row adds to a cost total: quantity × cost, else the cost, else the amount
// (an item without a cost counts with its price).
Decimal costOf(const Estimate &e, int r)
{
    // With quantity 2 and cost 300 the row counts 600; with quantity 0 it counts 300. A cost of 0
    // or below leads to the amount, which is taken as it is because the quantity is already in it.
    const Decimal cost = e.num(r, BomNum::Cost);
    const Decimal qc = e.num(r, BomNum::Qty) * cost;
    if (qc > Decimal())
        return qc;
    if (cost > Decimal())
        return cost;
    return e.num(r, BomNum::Amount);
}

} // namespace

Decimal SumCost(Estimate &e, const QString &parent)
{
    FlushGuard flushAtEnd(e);
    Decimal total;
    const QList<int> kids = e.children(parent);
    for (int r : kids) {
        // After a failed write the total covers only the rows before it.
        if (!e.ok())
            break;
        if (e.type(r) == Remark)
            continue;
        // The cost of the folder has to be written first, because costOf reads it back and
        // multiplies it by the quantity. A folder whose content costs 0 counts with its amount.
        if (e.type(r) == Folder)
            e.set(r, BomNum::Cost, SumCost(e, e.id(r)));
        total += costOf(e, r);
    }
    return total;
}

Decimal SumCostAll(const Estimate &e, const QString &parent)
{
    Decimal total;
    for (int r : e.children(parent)) {
        if (e.type(r) == Remark)
            continue;
        if (e.type(r) == Folder) {
            // Only the rows inside count; the quantity, cost and amount of the folder itself stay
            // out, so the total can differ from SumCost.
            total += SumCostAll(e, e.id(r));
            continue;
        }
        total += costOf(e, r);
    }
    return total;
}

} // namespace estimating
