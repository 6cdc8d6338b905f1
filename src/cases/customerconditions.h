#pragma once

#include "base/result.h"
#include "cases/casepicker.h"
#include "cases/customerlist.h"

#include <QList>
#include <QString>

// The advanced search of the customer list: the thirteen conditions of the advanced customer
// filter, applied together with the manager's state choice. Condition values are data compared
// with the fields; no character of them means more.
namespace cases {

// The conditions text of the advanced customer filter: thirteen values joined by CR, in the
// order cust_no_from, cust_no_to, zip_from, zip_to, t_no, kind, sales (an emp_id), t_tm,
// unit_tpc, unit_mgr, u_address, calc_type ("1"/"0"), check_event ("1"/"0");
// clearedConditionsText() (cases/casepicker.h) gives no condition.

// The conditions text split into its values; missing trailing values count as not given.
struct CustomerConditions
{
    QString custNoFrom, custNoTo;   // compared with cust_no as Big5 text
    QString zipFrom, zipTo;         // compared as numbers with the number starting u_address
    QString tNo;                    // t_no begins with it (trimmed)
    QString kind;                   // kind contains it (trimmed); "(全部)" for none
    QString salesId;                // a "C" staff link of the customer to this emp_id
    QString tTm, unitTpc, unitMgr;  // equal the field; "(全部)" for none
    QString address;                // u_address contains it (trimmed)
    bool capacity = false;          // calc_type is 1
    bool accident = false;          // the customer has an events row
    CustomerState state = CustomerState::All;
};

// Reads the thirteen values of a conditions text (values joined by CR).
CustomerConditions parseCustomerConditions(const QString &text, CustomerState state);

// The number at the start of an address (leading blanks skipped); 0 when it starts otherwise.
qint64 leadingNumber(const QString &address);

// The facts of one customer the conditions look at, besides its row.
struct CustomerLinks
{
    QStringList salesIds;   // emp_id of its "C" staff links
    bool hasEvents = false;
};

// True when the current row of a customer table, with its links, meets every condition given.
bool matchesCustomerConditions(const CustomerConditions &c, const db::Table &customer, const CustomerLinks &links);

// The customers of dataFolder meeting c, read shared and read-only, rows marked deleted left
// out, ordered by cust_no (Big5 bytes; stored order among equals), a repeated cust_id listed
// once. Fails when customer, or a table a given condition needs (quo_emps, events), cannot be read.
[[nodiscard]] base::Result<QList<CustomerListRow>> advancedSearchCustomers(const QString &dataFolder,
                                                                          const CustomerConditions &c);

} // namespace cases
