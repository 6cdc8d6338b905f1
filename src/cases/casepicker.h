#pragma once

#include "base/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The rules of the case picker and of the customer choice of the case transfer, free of widgets
// and tables so that the screens and the tests share them.
namespace cases {

// The date range a picker opens with. An invalid date means no bound on that side.
struct PickerRange
{
    QDate from;
    QDate to;
};

// The range the picker opens with on day today: without an opener the six whole months before
// the current month; with an opener the current month.
PickerRange pickerDefaultRange(const QDate &today, bool withOpener);

// The clock the picker reads its defaults from. The default reads the system date; tests set
// their own. An empty function restores the system date.
void setPickerClock(std::function<QDate()> clock);
QDate pickerToday();

// True when d lies in range (each bound only when valid, both inclusive). An invalid d is
// outside every range that has a bound.
bool inPickerRange(const PickerRange &range, const QDate &d);

// The first ten customer conditions of the advanced customer filter as the picker applies them.
// Empty texts and "(全部)" for the lists mean no condition.
struct PickerConditions
{
    QString custNoFrom, custNoTo;
    QString zipFrom, zipTo;
    QString tNo;
    QString kind;
    QString salesEmp;
    QString tTm;
    QString unitTpc;
    QString unitMgr;
};

// The conditions of a conditions text of thirteen values joined by carriage returns; missing
// values are empty. Values 11 to 13 are not used by the picker.
PickerConditions pickerConditions(const QString &conditionsText);

// The cleared conditions text of thirteen values, with office and authority set to the given
// texts ("(全部)" where empty).
QString clearedConditionsText(const QString &unitTpc = {}, const QString &unitMgr = {});

// The customer fields the conditions test (trailing blanks already removed).
struct PickerCustomer
{
    QString custId;
    QString custNo;
    QString address;
    QString tNo;
    QString kind;
    QString tTm;
    QString unitTpc;
    QString unitMgr;
};

// True when customer meets every given condition. hasSalesLink answers whether the customer
// has a staff link of type "C" to an employee; it is asked only when that condition is given.
// The values are compared as data: no character in them has any other meaning. The bounds
// compare Big5 bytes, as the tables' orders do; an upper bound compares the field's first bytes
// up to the bound's length, so that "30012 新竹市" is not above "30012" and "A199X" is not
// above "A199".
bool matchesPickerConditions(const PickerConditions &c, const PickerCustomer &customer,
                             const std::function<bool(const QString &empId)> &hasSalesLink);

// One customer as the customer choice of the case transfer compares it. The texts are the
// fields as stored (padded to their width), so that two empty values count as the same.
struct TransferCustomer
{
    QString custId;
    QString name;
    QString address;
    QString tNo;
    QString pNo;
};

// What the case list of the picker shows.
struct PickerQuery
{
    PickerRange range;
    bool byTestDate = false;     // the range applies to b_date instead of fill_date
    QString conditionsText;      // thirteen values joined by carriage returns; empty: none
    QStringList letterKeys;      // f_id of the opener's letter rows; their cases are left out
};

// One case of the list: eight columns, the customer number first, dates as ROC date texts.
struct PickerCaseRow
{
    QString prjId;
    QString custId;
    QStringList columns; // cust_no, place, unit_tpc, unit_mgr, prj_no, t_item, fill_date, b_date
};

// The cases of dataFolder (customer, projects, and quo_emps or upfiles when needed, read
// shared and read-only in a session of its own; rows marked deleted left out) that meet query,
// in the stored order of projects. Fails when a table cannot be opened.
base::Result<QList<PickerCaseRow>> pickerCases(const QString &dataFolder, const PickerQuery &query);

// The case file a chosen row names: dataFolder + cust_id + prj_id + ".dbz".
QString pickerCaseFile(const QString &dataFolder, const PickerCaseRow &row);

// What the case picker needs of the screen that opens it to add cases to a submission letter.
// The letter screen implements it; the picker never owns it.
class PickerOpener
{
public:
    virtual ~PickerOpener() = default;
    // The display texts of the opener's power-company office and authority lists.
    virtual QString unitTpcText() const = 0;
    virtual QString unitMgrText() const = 0;
    // The keys of the rows of the opener's case list: the f_id of the letter's upfiles rows.
    virtual QStringList letterRowKeys() const = 0;
    // Adds the cases prjIds (ten characters each, joined without separator). Empty when every
    // case was handled, else the message to show; the picker then keeps the rows.
    virtual QString addsendprj(const QString &prjIds) = 0;
};

// The index in rows of the customer preselected for source: the last row of the first class
// met, in the order same id; same t_no or same p_no; same name and address; same name; same
// address. 0 when no row falls in any class and rows is not empty; -1 when rows is empty.
int preselectCustomer(const TransferCustomer &source, const QList<TransferCustomer> &rows);

} // namespace cases
