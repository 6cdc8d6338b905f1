#pragma once

#include "base/result.h"
#include "report/datasource.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace db { class DataSession; class Table; }

// The seven list reports over customers and cases: their layouts and PDF names, and the print
// cursor PrintWork each one prints, built afresh from the tables for every print. Texts are
// compared as their Big5 bytes, as the engine's orders compare them; choice values are data.
namespace cases {

// The kinds, numbered as the print dialog's choice.
enum class CustomerReport {
    CustomerList = 1,   // custlist
    SiteSheet = 2,      // customer
    CaseList = 3,       // projects
    CaseStatistics = 4, // prj_sum
    Submissions = 5,    // prj_approv
    ServiceSheet = 6,   // cust_svc
    Reminders = 7,      // 報表提示表
};
inline constexpr int kCustomerReportCount = 7;

struct CustomerReportForm
{
    QString caption;    // the choice's caption
    QString layout;     // the layout's name in the reports folder
    QString pdfName;    // the PDF file in the PDF folder
};
// The form of a kind; an empty form for a number outside 1 to 7.
CustomerReportForm customerReportForm(CustomerReport kind);

enum class CustomerChoice { Selected = 1, Shown = 2, All = 3 };
enum class CaseRange { ByNumber = 1, ByDate = 2 };
enum class SubmissionState { Sent = 1, NotSent = 2 };
enum class ReminderState { NotMade = 1, NotBack = 2 };

// What the print dialog's controls chose; each kind reads only its own part.
struct CustomerReportChoice
{
    CustomerReport kind = CustomerReport::CustomerList;
    // kinds 1, 2
    CustomerChoice customers = CustomerChoice::Selected;
    QStringList selectedIds;    // cust_id of the customers selected in the manager's list
    QStringList shownIds;       // cust_id of every customer the list shows
    // kinds 3, 4: a bound that is empty (text) or the empty date is open
    CaseRange range = CaseRange::ByNumber;
    QString caseFrom, caseTo;
    QDate dateFrom, dateTo;
    // kind 5
    SubmissionState submission = SubmissionState::Sent;
    int rocYear = 0, month = 0;
    QString unitTpc, unitMgr;   // "" or "(全部)": every value
    // kind 6
    QString custId;             // the customer selected in the manager
    QDate periodFrom, periodTo; // both days included; the empty date leaves that end open
    // kind 7
    ReminderState reminder = ReminderState::NotMade;
    QDate today;
};

// The names of the tables a print of kind opens beside customer, quo_emps and employee
// (projects, contract, check, events, e_price_list, quotation as the kind needs them).
QStringList customerReportTables(CustomerReport kind);

// PrintWork of the choice, read from the tables of session open under their names (customer
// and those of customerReportTables), rows marked deleted left out, in the kind's order. The
// tables' record pointers and orders are left as they were. Fails naming a table that is
// not open.
[[nodiscard]] base::Result<std::unique_ptr<report::MemoryDataSource>>
customerReportCursor(db::DataSession &session, const CustomerReportChoice &choice);

// The case numbers of cases whose customer exists, distinct, ascending.
QStringList caseNumberChoices(db::DataSession &session);
// The distinct values of a customer field (blank included once when present), ascending.
QStringList customerFieldChoices(db::DataSession &session, const QString &field);

// The line under the period of kind 6: "合約日期 自 " + begin + " 至 " + end (dtoc9, empty
// for an empty date).
QString contractLine(const QDate &begin, const QDate &end);
// fld3 of a price row: "114 年  1 月 ～ 114 年 12 月" (years in three places, months in two).
QString pricePeriodText(int y1, int m1, int y2, int m2);
// A whole amount with thousands separators ("-1,234,567"); "" for 0.
QString amountText(double v);

} // namespace cases
