#pragma once

#include "base/result.h"
#include "db/fielddef.h"
#include "tariff/bill.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class DataSession;
class Table;
}

namespace tariff {

// The cursors of a capacity search, made in the caller's session and emptied by every
// search: the candidate copies and the comparison table shown in the grid.
inline constexpr char kWorkBest[] = "work_best";
inline constexpr char kWorkAll[] = "work_all";
inline constexpr char kWork2[] = "work2";

// Sums of one capacity's rows.
struct CapacitySums
{
    Decimal base;   // base_price
    Decimal over;   // over_price
    Decimal total;  // tol_price
    Decimal energy; // ch_price
    Decimal addTol; // add_tol
    Decimal pf;     // pf_amt
    Decimal addPf;  // add_pf
};

// First and last candidate of a search: the lowest demand rounded up and the highest
// rounded down to a multiple of step (method 4: components 1 and 2 above 0; otherwise the
// component-1 rows, 0 included). The first is at least one step; the last never below it.
struct CandidateRange
{
    Decimal low;
    Decimal high;
};
[[nodiscard]] base::Result<CandidateRange> candidateRange(db::Table &list, int method, int step);

// What a search prices and compares with.
struct SearchRequest
{
    const Bill *bill = nullptr;    // the bill screen's tariff, class, method and tick
    db::Table *list = nullptr;     // the month rows, ordered by year, month and component
    int step = 0;                  // kW between candidates, above 0
    Decimal presentKw;             // the contract capacity
    Totals present;                // the bill screen's column totals at the contract capacity
    Decimal presentAddTol;         // the sum of add_tol at the contract capacity
    QString custId;
    // Told each priced month of the candidate copy, then an empty text; may be empty.
    std::function<void(const QString &)> status;
};

struct SearchResult
{
    CandidateRange range;
    Decimal best;      // the cheapest candidate (lowest capacity of equal totals)
    Decimal saving;    // the present bills minus the best candidate's; negative when dearer
    CapacitySums bestSums;
    QList<Decimal> compared; // the ten comparison capacities, ascending
};

// The status text of one priced month: year right-aligned in 4, "/", month, the capacity
// right-aligned in 10 and "KW".
QString searchStatus(int year, int month, const Decimal &capacity);

// Runs the search: empties (or makes) work_best, work_all and work2 in session, copies and
// prices every candidate, then the comparison capacities, and fills work2 (present row
// ticked, best row, comparison rows ascending). Refuses a step of 0 or below with
// "請先輸入計算區間" before touching anything.
[[nodiscard]] base::Result<SearchResult> searchBest(db::DataSession &session, const SearchRequest &request);

// A column of a cursor the printouts and the search make (name in any case).
db::FieldDef fieldDef(const char *name, char type, int width, int decimals = 0);

// The work2 cursor's structure (cust_id, y_printer, y_type, y_c_kw and the amounts).
[[nodiscard]] base::Result<db::Table *> createComparisonTable(db::DataSession &session);

// The sums of each capacity of a priced copy, by capacity.
[[nodiscard]] base::Result<QList<std::pair<Decimal, CapacitySums>>> sumsByCapacity(db::Table &copy);

// The line subsidy per kW of a class letter ("T", "H", "D", "L") from the tariff row: T takes
// t_l_up when the present capacity figure is 69 or more, else t_l_down; 0 for another letter.
[[nodiscard]] base::Result<Decimal> lineSubsidy(const Bill &bill, const QString &classLetter, const Decimal &presentKw);

// The recommendation for present capacity p and recommended capacity b with subsidy rate r,
// cut into three lines of at most 90 bytes (what does not fit is dropped).
QStringList recommendation(const Decimal &p, const Decimal &b, const Decimal &r);

} // namespace tariff
