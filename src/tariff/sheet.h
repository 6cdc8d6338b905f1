#pragma once

#include "base/result.h"
#include "tariff/bill.h"

namespace db {
class Table;
}

namespace tariff {

// What the bill grid shows for a method and the power-factor tick.
struct ShownColumns
{
    bool powerFactor = false;  // "功率"
    bool band = false;         // the energy band
    bool energy = false;       // "流動度數"
    bool energyPrice = false;  // "流動電費"
    bool pfAmount = false;     // "功率附加費"
    bool monthTotal = false;   // "每月合計"
    bool totalEnergy = false;  // "流動電費小計"
    bool totalPf = false;      // "功率附加費 小計"
    bool totalWithPf = false;  // the total with the power factor
    bool operator==(const ShownColumns &) const = default;
};
ShownColumns shownColumns(int method, bool powerFactorTick);

// The editable cells of the bill grid and where Enter or Tab goes from one.
enum class Cell { Demand, PowerFactor, Energy };
struct Route
{
    int rowStep = 0; // 0 the same row, 1 the row below
    Cell cell = Cell::Demand;
    bool operator==(const Route &) const = default;
};
// From cell of a row of this component under method, the power-factor column shown or not.
Route nextCell(int method, int component, Cell from, bool powerFactorShown);

// Entries of the grid on the list row recno, each followed by the pricing of its month:
// a demand prices the excess, the charges and the month sums; an energy value the charges
// and the sums; a power factor (component-1 rows only, refused elsewhere) the sums.
[[nodiscard]] base::Status enterDemand(db::Table &list, const Bill &bill, int recno, const Decimal &amt);
[[nodiscard]] base::Status enterEnergy(db::Table &list, const Bill &bill, int recno, const Decimal &chAmt);
[[nodiscard]] base::Status enterPowerFactor(db::Table &list, const Bill &bill, int recno, const Decimal &pf);

} // namespace tariff
