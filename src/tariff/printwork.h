#pragma once

#include "base/result.h"
#include "tariff/bill.h"

#include <QList>
#include <QString>

namespace db {
class DataSession;
class Table;
}

namespace tariff {

// The printouts of a calculation's print dialog, by their option value.
enum class Printout { Bills = 1, BillChart = 2, Summary = 3, Detail = 4, CapacityChart = 5, Cover = 6 };

// The option caption of a printout, its access digit first ("1 電費表" …).
QString printoutCaption(Printout p);
// The layout a printout prints for a method (price_no … price_cover).
QString printoutLayout(Printout p, int method);
// Month rows per year of the bill table and the detail: 12 per component of the method.
int rowsPerYear(int method);
// The method text of the printouts: "不考慮離峰", "考慮離峰", "二段式電價(考慮PF)" …
QString formType(int method, bool powerFactor);
// The PDF file name: the trimmed customer number made a usable file name, the method
// text, the caption without its digit and blank, ".PDF".
QString printoutPdfName(const QString &custNo, int method, bool powerFactor, Printout p);

// The print cursor `PrintWork` (made again in session) of the bill table: every month row in
// order, prt_line 1 up to the last row with demand, padded with blank rows (rep_no 0, month 0,
// the year after the last) to a multiple of rowsPerYear, avg_pf when the power factor counts.
[[nodiscard]] base::Result<db::Table *> buildBillsWork(db::DataSession &session, db::Table &list, int method,
                                                       bool powerFactor);

// The detail's PrintWork: block 1 the month rows at the present capacity ("原訂定"), block 2
// the best capacity's rows of work_best when its row of work2 is ticked, then one block per
// ticked comparison row from work_all; each padded to a multiple of rowsPerYear with rows of
// the block's last year and its month plus 1; demand cleared where block 1 has none; prt_line
// on months with demand; avg_pf per block when the power factor counts.
struct DetailSources
{
    db::Table *list = nullptr;
    db::Table *work2 = nullptr;
    db::Table *workBest = nullptr;
    db::Table *workAll = nullptr;
    Decimal presentKw;
};
[[nodiscard]] base::Result<db::Table *> buildDetailWork(db::DataSession &session, const DetailSources &from, int method,
                                                        bool powerFactor);

// The summary's PrintWork: the ticked rows of work2 in order, every row of the lowest total
// (y_tol for methods 1 and 2, y_addpf otherwise) labelled "最佳" and no other, padded with
// blank rows to a multiple of 12. The first row of the lowest total gives the best values.
struct SummaryBest
{
    Decimal kw;
    Decimal total;
    Decimal base;
    Decimal over;
};
[[nodiscard]] base::Result<SummaryBest> buildSummaryWork(db::DataSession &session, db::Table &work2, int method);

// The chart data of the monthly bills: a heading line, then one line per component-1 row.
[[nodiscard]] base::Result<QString> billChartText(db::Table &list, int method);
// The chart data of the totals by capacity: the ticked rows of work2 with a capacity above 0.
[[nodiscard]] base::Result<QString> capacityChartText(db::Table &work2);

// One point of chart data: the label, the value and, for capacities, the type text.
struct ChartPoint
{
    QString label;
    double value = 0;
    QString note;
};
// Reads chart data text back into its points (the heading line left out).
QList<ChartPoint> chartPoints(const QString &text);

// The records of tb_co (numbers) whose trimmed name equals the trimmed company name; an empty
// name gives the first row only.
QList<int> companyRows(db::Table &tbCo, const QString &companyName);

// The cursor of a chart printout under alias: the structure of the chart table (price_pic or
// kw_pic) with one row whose `msgraph` holds the chart data in Big5. The shared table is not
// written.
[[nodiscard]] base::Result<db::Table *> buildChartWork(db::DataSession &session, const QString &alias,
                                                       const QString &chartTable, const QString &text);

// The average power factor of rows: component-1 rows with pf above 0, rounded; 0 without any.
int averagePf(const QList<std::pair<int, Decimal>> &componentAndPf);

} // namespace tariff
