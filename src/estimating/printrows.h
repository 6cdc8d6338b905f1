#pragma once

#include "base/result.h"
#include "estimating/decimal.h"

#include <QString>

namespace db {
class DataSession;
class Table;
}

namespace estimating {

class Estimate;

// Line types of the print-row cursor WorkPrint.
enum PrintLineType { PrintFolder = 0, PrintItem = 1, PrintRemark = 2, PrintFiller = 3, PrintHeading = 4, PrintTotal = 5 };

// Where a total goes (頁尾, 緊跟, 不印; any other value prints none) and what follows it
// (沒間隔, 空一行, 空二行, 換頁).
enum TotalPlacement { AtPageFoot = 1, RightAfter = 2, NotPrinted = 3 };
enum TotalSpacing { NoSpacing = 1, OneBlank = 2, TwoBlanks = 3, NewPage = 4 };

// The points where the print dialog's builder and the quotations' report object differ. The
// two named policies are the only ones used.
struct PrintPolicy
{
    bool remarkQtyZeroCountsOne = true;   // a remark row with quantity 0 counts 1 (folders always do)
    bool folderPriceFromOprice = false;   // a folder's unit price is its oprice when set
    bool costFallsBackToPrice = true;     // a row's cost 0 prints its unit price
    bool headingFolderAlwaysBlank = false; // without summary levels a folder heading always has qty 0
    bool headingEntriesWithValues = true; // heading entries of quantity > 1 carry 式, price, amount
    bool detailBlocksPerRow = false;      // with summary levels: one detail block per row at depth k-1
    bool rootCostQtyTimesCost = false;    // the root's cost: Σ qty (1 when 0) × cost
    bool levelZeroKeepsFolders = false;   // p_level 0: folder lines kept, grand total by p_sum_loc2

    static PrintPolicy dialog() { return {}; }
    static PrintPolicy reportObject();
};

// The settings a build takes from the estimate header (and the measuring run).
struct PrintSettings
{
    int level = 1;       // p_level: k >= 2 gives summary pages for the levels 1 .. k-1
    int sumLoc = RightAfter;
    int noSpRow = NoSpacing;
    int sumLoc2 = RightAfter;
    int noSpRow2 = NoSpacing;
    bool addTax = false;
    int rows = 25;       // lines per page, at least 1
};

// The widest text column the table engine holds.
inline constexpr int kMaxTextWidth = 254;

// Makes the empty cursor WorkPrint in session: itemno C 8, desc, unit C 5, qty, price, amount,
// amount_sum, remark, showprice N 1, mat_no C 16, reserve1, cost, type N 1, the numbers with
// the widths and decimals of bom's qty, price and amount (cost as price, amount_sum as
// amount), reserve1 as bom's. Widths are held between 1 and kMaxTextWidth. An existing
// WorkPrint is replaced.
[[nodiscard]] base::Result<db::Table *> createWorkPrint(db::DataSession &session, const db::Table &bom,
                                                        int descWidth, int remarkWidth,
                                                        const QString &alias = QStringLiteral("WorkPrint"));

// Fills workPrint (made by createWorkPrint, emptied first) with the print lines of the estimate:
// the summary pages of the levels 1 .. k-1, the detail part, and filler lines up to a whole
// number of pages. Returns the page count (0 for an estimate without rows). A value too wide
// for its column fails naming the line; the cursor then holds the lines written before.
[[nodiscard]] base::Result<int> buildPrintRows(const Estimate &estimate, db::Table &workPrint,
                                               const PrintSettings &settings, const PrintPolicy &policy);

// The cost of the rows directly under the root as the policy counts it.
Decimal rootCost(const Estimate &estimate, const PrintPolicy &policy);

// Rows with rows under them among the row itself and the folders reached from it through
// folders only (0 for a row without rows under it).
int folderCount(const Estimate &estimate, int recno);

// A display mask: the integer part len - dec - 1 nines when dec > 0, else len nines, grouped in
// threes with "," when grouping; then "." and dec nines when dec > 0.
QString getformatstring(int width, int decimals, bool grouping);

// The mobile number of the maker: the first row of the data folder's employee table whose
// emp_name equals maker (padded or cut to the field's width), trimmed; "" when there is none or
// the table is missing. A table that cannot be read fails.
[[nodiscard]] base::Result<QString> get_maker_mobile(const QString &tablesDir, const QString &maker);

// The contact, telephone, fax and address of a customer, trimmed; empty texts when no row of
// the data folder's customer table has that cust_id (or the table is missing).
struct CustomerContact
{
    QString attn, tel, fax, address;
};
[[nodiscard]] base::Result<CustomerContact> customerContact(const QString &tablesDir, const QString &custId);

} // namespace estimating
