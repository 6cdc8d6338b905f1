#pragma once

#include "base/result.h"
#include "sales/contracts.h"

#include <QDate>
#include <QList>
#include <QString>

// The rows of the contract lists over every customer's contracts: the expiry list, the list
// in force, the list of cancelled customers and the reminder list, and the expiry list's
// workbook. No widgets.
namespace sales {

enum class ContractList { Expiring = 1, InForce = 2, Cancelled = 3, Reminder = 6 };

// What a list is run with.
struct ContractListChoice
{
    ContractList list = ContractList::Reminder;
    int kind = 0;        // 0 every kind, 1 fixed (kind not 2), 2 engineering; the reminder ignores it
    QString salesId;     // an employee linked to the customer as sales staff ("C"); empty: anyone
    QDate from, to;      // the end-date range of the expiry list
    QDate today;
};

// One row: the contract and its customer's fields.
struct ContractListRow
{
    ContractRow contract;
    QString custNo, customer, place, cAddress, uAddress, tel1, tel2, person2, idNo;
    int chkCycle = 0;
    QString alarm;       // the reminder list's 16-byte column; empty elsewhere
};

// "合約到期統計表" … for the list.
QString contractListName(ContractList list);
// "" for every kind, "固定合約", "工程合約".
QString kindDescription(int kind);

// The rows of the list from the tables of the data folder (opened read-only in a session of
// their own): current contracts (blank next_id) only; the expiry list those ending within
// [from, to], the list in force those ending today or later, both of customers not cancelled,
// the cancelled list those of cancelled customers; the reminder list by the start-up
// reminder's rule. Ordered by end date then customer number; the reminder list first those
// not delivered.
[[nodiscard]] base::Result<QList<ContractListRow>> contractListRows(const QString &dataFolder,
                                                                    const ContractListChoice &choice);

// What the billing statistics are run with.
struct BillingChoice
{
    int year = 0;        // western year
    int month = 0;       // 1 to 12; 0 the whole year
    int billed = 0;      // 0 every item, 1 those with an invoice number, 2 those without
    int kind = 0;        // as ContractListChoice
    QString salesId;
    bool byInvoice = false; // order by invoice number instead of customer number
};
// One billing item with its contract and customer.
struct BillingRow
{
    PayItem item;
    ContractListRow owner;
};
// The billing items of the period, each with its contract (renewed ones included) and its
// customer (cancelled ones included); items of contracts or customers that no longer exist are
// left out. Ordered by customer number (or invoice number), then billing date.
[[nodiscard]] base::Result<QList<BillingRow>> billingRows(const QString &dataFolder, const BillingChoice &choice);
// "(113)年 (5)月 請款統計表" for a month, "(113)年 請款統計表" for a whole year; rocYear as typed.
QString billingCaption(int rocYear, int month);

// "合約到期統計表(113年5月1日-113年5月31日).XLS".
QString expiryWorkbookName(const QDate &from, const QDate &to);
// Writes the rows as one sheet under a temporary name renamed over path: a heading row of the
// fifteen column names, then a row each. Fails with "無法覆蓋原有檔案." when an existing file
// cannot be replaced; the old file then stays.
[[nodiscard]] base::Status writeExpiryWorkbook(const QString &dataFolder, const QList<ContractListRow> &rows,
                                               const QString &path);

} // namespace sales
