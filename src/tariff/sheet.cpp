/*
 * Turns an edit in the bill grid into a stored field and a repriced month, and decides which
 * columns show and where the cursor goes next. The enter functions share one path: go to the row,
 * write the field, read year and month from that row, then run the pricing steps the value
 * affects, from excess to charges to month sums. The first failing step ends the entry and its
 * status is returned.
 */
#include "tariff/sheet.h"

#include "db/table.h"
#include "tariff/period.h"

namespace tariff {

namespace {

// Leaves the list on recno, which monthOfRow relies on afterwards. The number is formatted to the
// field's own width and decimals, and a value that fieldText refuses comes back as a failure
// before anything is written.
base::Status setNumber(db::Table &list, int recno, const char *field, const Decimal &v)
{
    if (!list.goTo(recno))
        return base::fail(QStringLiteral("%1 沒有第 %2 筆").arg(list.alias()).arg(recno));
    const int i = list.fieldIndex(QLatin1String(field));
    if (i < 0)
        return base::fail(QStringLiteral("%1 缺少欄位 %2").arg(list.alias(), QLatin1String(field)));
    const db::FieldDef &f = list.structure().field(i);
    base::Result<QByteArray> text = v.fieldText(f.width, f.decimals);
    if (!text.ok())
        return text.failure();
    if (!list.setRawField(i, text.value()))
        return base::fail(list.lastError());
    return base::ok();
}

YearMonth monthOfRow(const db::Table &list)
{
    return {int(list.value(QStringLiteral("year")).toDouble()), int(list.value(QStringLiteral("mon")).toDouble())};
}

} // namespace

ShownColumns shownColumns(int method, bool powerFactorTick)
{
    ShownColumns c;
    // Any method but 3 and 4 hides all of these columns, even with the tick on.
    if (method != 3 && method != 4)
        return c;
    c.band = c.energy = c.energyPrice = c.totalEnergy = true;
    c.powerFactor = c.pfAmount = c.monthTotal = c.totalPf = c.totalWithPf = powerFactorTick;
    return c;
}

// With component 1 and the power factor shown, entry runs Demand, PowerFactor, Energy, then Demand
// one row down. Component 3 goes from Energy straight to Energy in the row below, passing over
// that row's demand.
Route nextCell(int method, int component, Cell from, bool powerFactorShown)
{
    const bool energy = method == 3 || method == 4;
    switch (from) {
    case Cell::Demand:
        if (!energy)
            return {1, Cell::Demand};
        if (component == 1 && powerFactorShown)
            return {0, Cell::PowerFactor};
        return {0, Cell::Energy};
    case Cell::PowerFactor:
        return {0, Cell::Energy};
    case Cell::Energy:
        if (component == 3)
            return {1, Cell::Energy};
        if (component == 4)
            return {1, powerFactorShown ? Cell::PowerFactor : Cell::Demand};
        return {1, Cell::Demand};
    }
    return {1, Cell::Demand};
}

namespace {

// Sets field of row recno and prices its month again: the excess too when withExcess.
base::Status enterAndPrice(db::Table &list, const Bill &bill, int recno, const char *field, const Decimal &v,
                           bool withExcess)
{
    db::RecordGuard guard(list);
    if (base::Status s = setNumber(list, recno, field, v); !s.ok())
        return s;
    // Read before pricing starts, while the list still stands on the edited row.
    const YearMonth ym = monthOfRow(list);
    if (withExcess)
        if (base::Status s = calcOverAmt(list, bill, ym.year, ym.month); !s.ok())
            return s;
    if (base::Status s = calcP(list, bill, ym.year, ym.month); !s.ok())
        return s;
    return calcPfAmt(list, bill, ym.year, ym.month, getPf(list, ym.year, ym.month));
}

} // namespace

base::Status enterDemand(db::Table &list, const Bill &bill, int recno, const Decimal &amt)
{
    return enterAndPrice(list, bill, recno, "amt", amt, true);
}

base::Status enterEnergy(db::Table &list, const Bill &bill, int recno, const Decimal &chAmt)
{
    // The excess depends on demand, so an energy value leaves it as it stands.
    return enterAndPrice(list, bill, recno, "ch_amt", chAmt, false);
}

base::Status enterPowerFactor(db::Table &list, const Bill &bill, int recno, const Decimal &pf)
{
    db::RecordGuard guard(list);
    if (!list.goTo(recno))
        return base::fail(QStringLiteral("%1 沒有第 %2 筆").arg(list.alias()).arg(recno));
    // Checked before the write, so a refused entry leaves the row unchanged.
    if (int(list.value(QStringLiteral("j_type_no")).toDouble()) != 1)
        return base::fail(QStringLiteral("功率只能在經常列輸入"));
    if (base::Status s = setNumber(list, recno, "pf", pf); !s.ok())
        return s;
    const YearMonth ym = monthOfRow(list);
    return calcPfAmt(list, bill, ym.year, ym.month, pf);
}

} // namespace tariff
