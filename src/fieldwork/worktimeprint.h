#pragma once

#include "base/result.h"
#include "fieldwork/worktimestore.h"

#include <QDate>
#include <QString>

namespace db { class DataSession; }

// The print data of the daily work-hour reports of the entry screen.
namespace fieldwork {

enum class DailyReport {
    Employee,   // 工時日報表: the employee-day on show
    ByEmployee, // 工時日報統計表(員工): the date, every employee present
    ByCase,     // 工時日報統計表(案號)
};

// The layout name of a report (without extension).
QString dailyLayoutName(DailyReport report);

// The meal totals of the rows on show: how many rows carry each flag, and the extra amounts.
struct DailyMeals
{
    std::array<int, 4> flags{};
    int fee = 0;
};
DailyMeals dailyMeals(const QList<WorkRow> &rows);

// Builds the cursor PrintWork in s: every worktime field, hours_n and hours_o (hours with one
// decimal by the hour rules) and the report's looked-up columns (emp_no, emp_name, cust_no,
// customer, quo_no, quo_desc, c_kw, max_need, pf; blank when not found). Employee: the rows of
// empId on date in start order; the other two: the rows of date of employees present, ordered
// by employee number, start and case number, or by case number and employee number. Opens
// check read-only when it is not open. The number of rows.
[[nodiscard]] base::Result<int> buildDailyPrintWork(db::DataSession &s, const QString &dataFolder, DailyReport report,
                                                    const QString &empId, const QDate &date);

// layoutName + the date as seven ROC digits + "-" + the employee number (trimmed, made a valid
// file name; "Unknown" when blank) + ".PDF".
QString dailyPdfName(const QString &layoutName, const QDate &date, const QString &empNo);

} // namespace fieldwork
