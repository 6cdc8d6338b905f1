#pragma once

#include "base/result.h"
#include "fieldwork/worktimerules.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace db { class DataSession; }

// The work-hour rows of employee-days in the data folder's worktime table and what the entry
// screen does with them: the employees of a date, the case choices, loading, saving by id,
// deleting, approving, the unapproved days and the rows on show. The functions work on the
// tables open in the session under their own names (openWorktimeTables).
namespace fieldwork {

// Opens worktime and system (shared, writable; time_set writes the settings) and customer,
// quotation, employee and, when there, user (read-only).
[[nodiscard]] base::Status openWorktimeTables(db::DataSession &s, const QString &dataFolder);

// One work-hour row as the screen holds it; quoNo and custNo are shown only.
struct WorkRow
{
    QString id;
    QString bTime, eTime, afTime, lfTime;
    QString kind;
    QString quoId, custId;
    QString contents;
    std::array<int, 4> dl{};
    int dlFee = 0;
    QString uId;
    QString coId;
    int approved = 0;
    QString quoNo, custNo;

    // Made by the collector import: cannot be deleted on the screen.
    bool imported() const { return !coId.trimmed().isEmpty(); }
};

// The lunch break and the end of the normal working day of the settings (blanks when unread).
struct HourSettings
{
    LunchBreak lunch;
    QString normalEnd;
};
HourSettings hourSettings(db::DataSession &s);

// Sums of the rows on show, in tenths of an hour.
struct DayTotals
{
    int normalTenths = 0;
    int overtimeTenths = 0;
};
// Minutes summed per side over the rows, then turned into tenths.
DayTotals dayTotals(const QList<WorkRow> &rows, const LunchBreak &lunch);

// One entry of the employee list.
struct EmployeeEntry
{
    QString empId, empNo, name;
    bool approved = false; // sum of approved over the employee-day above 0
};
// The employees working on date (leave date empty or after it, arrival date empty or before
// it), in employee-number order, each marked by its employee-day's approval.
[[nodiscard]] base::Result<QList<EmployeeEntry>> employeesOnDate(db::DataSession &s, const QDate &date);

// The case numbers rows may name, ascending and distinct: dispatched and invoiced below 100 %,
// or completed on or after today moved back a month, or named by any worktime row. With
// blankFirst a choice of 12 blanks stands first.
[[nodiscard]] base::Result<QStringList> caseChoices(db::DataSession &s, const QDate &today, bool blankFirst);

// The employee-day's stored rows in start-time order, with the case and customer numbers
// (blank when not found).
[[nodiscard]] base::Result<QList<WorkRow>> loadEmployeeDay(db::DataSession &s, const QString &empId, const QDate &date);

// Writes each row to the stored row of its id, appending it (with the employee and date,
// approved 0) when missing; approved is never written and no row is deleted, so rows added
// meanwhile by others stay. One transaction: all rows are written or none.
[[nodiscard]] base::Status saveEmployeeDay(db::DataSession &s, const QString &empId, const QDate &date,
                                           const QList<WorkRow> &rows);

// Deletes the stored row id at once; a missing row is no failure.
[[nodiscard]] base::Status deleteWorkRow(db::DataSession &s, const QString &id);

// Sets approved on every stored row of the employee-day, in one transaction.
[[nodiscard]] base::Status setApproved(db::DataSession &s, const QString &empId, const QDate &date, bool approved);

// The refusal of a delete, checked in this order; "" when it may go ahead.
struct DeleteState
{
    bool signer = false;      // the signer's right held and enforced
    bool hasEmployee = false;
    bool approved = false;
    bool imported = false;    // the current row
};
QString deleteRefusal(const DeleteState &state);

// An employee-day with at least one row not approved.
struct UnapprovedDay
{
    QDate date;
    QString empId, empNo, name;
};
// Those of the month of date, of employees present, in date then employee-number order.
[[nodiscard]] base::Result<QList<UnapprovedDay>> unapprovedDays(db::DataSession &s, const QDate &month);

// --- the rows on show -------------------------------------------------------------------------

// A new row: a new id, "正常", started at the latest end time on show (blank when none), entered
// by loginId. Appended; its index.
int addWorkRow(QList<WorkRow> &rows, const QString &loginId);
// Ticks meal flag n (0 breakfast … 3 late night) on row and clears it on every other row; an
// untick clears it on row only.
void setMealFlag(QList<WorkRow> &rows, int row, int n, bool on);
// Appends copies of clipboard with new ids; the index of the first one (-1 when none).
int pasteRows(QList<WorkRow> &rows, const QList<WorkRow> &clipboard);

// The result of a typed case number: the fields the row takes, or a refusal.
struct CaseChoice
{
    QString refusal;          // "" when accepted
    QString quoId, custId, quoNo, custNo;
};
// Empty text: refused under mustName, else clears the case. Otherwise looked up by quo_no and
// checked against choices.
CaseChoice chooseCaseNumber(db::DataSession &s, const QString &text, const QStringList &choices, bool mustName);
// The case quoId as a row takes it (blank fields when not found).
CaseChoice caseById(db::DataSession &s, const QString &quoId);

// A typed customer number: the customer found, or a refusal (blank text: no customer).
struct CustomerChoice
{
    QString refusal;
    QString custId;
    QString name;
};
CustomerChoice chooseCustomerNumber(db::DataSession &s, const QString &text);

// customer of the customer id; quotation desc of the case id ("" when not found).
QString customerName(db::DataSession &s, const QString &custId);
QString caseDescription(db::DataSession &s, const QString &quoId);
// The applicant of a row: login name, a blank and user name of the account uId ("" when none).
QString show_emp(db::DataSession &s, const QString &uId);

// A case of the picker.
struct PickerCase
{
    QString quoId, custNo, customer, quoNo, desc;
};
// The cases with a customer among the case choices, ordered by customer and case number; only
// onlyQuoId when given, else those whose customer number begins with custNo and whose name or
// short name contains name (both trimmed, plain text, blank: any).
[[nodiscard]] base::Result<QList<PickerCase>> pickerCases(db::DataSession &s, const QDate &today, const QString &onlyQuoId,
                                                          const QString &custNo, const QString &name);

} // namespace fieldwork
