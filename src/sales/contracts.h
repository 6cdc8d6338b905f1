#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace db { class DataSession; class Table; }

// Service contracts (contract, one row per term, chained by next_id to the renewal) and their
// billing items (contract_pay). The functions work on the tables open in the session under
// their own names (openContractTables). No widgets.
namespace sales {

// Opens contract and contract_pay for writing, customer (cust_no order when tagged) and
// system read-only from the data folder.
[[nodiscard]] base::Status openContractTables(db::DataSession &s, const QString &dataFolder);

// The end of a term starting on start: start + 12 months less one day (empty for empty).
QDate termEnd(const QDate &start);

// Months of a term as a renewal counts them: the month difference plus 1 when the end's day
// of the month is greater than the start's.
int renewalMonths(const QDate &start, const QDate &end);
// Months of a term as the instalment proposal counts them: the month difference plus 1
// unless the end's day of the month is smaller than the start's.
int billingMonths(const QDate &start, const QDate &end);

// The term that follows a contract: its start, end and the months items are moved by.
struct RenewalTerm
{
    QDate start;
    QDate end;
    int months = 0;
};
// Fails with "合約起始或終止日期空白, 無法續約." when either date is empty.
[[nodiscard]] base::Result<RenewalTerm> renewalTerm(const QDate &start, const QDate &end);

// The seven cadence texts of pay_type 1 to 7.
const QStringList &payTypeTexts();
// "1 個月一次" … for 1 to 7; "" for any other value.
QString GetPayTypeDesc(int payType);
// Months between two instalments of a cadence text: 12 for "1 年一次", else its leading number
// (0 when it has none).
int payInterval(const QString &cadenceText);

// Division rounded to a whole number, halves away from zero; a divisor below 1 counts as 1.
qint64 roundedShare(qint64 amount, qint64 parts);

// The proposal of the schedule dialog for a term, cadence position (a position outside 1 to
// 7 counts as 7) and amount.
struct InstalmentProposal
{
    int count = 0;
    qint64 each = 0;
};
InstalmentProposal proposeInstalments(const QDate &start, const QDate &end, qint64 amount, int payType);

// Refuses a term whose end month is before the start month or more than 120 months after it
// with "合約期間超出範圍, 無法計算每期請款金額".
[[nodiscard]] base::Status checkBillingTerm(const QDate &start, const QDate &end);

// One billing item.
struct PayItem
{
    QString id;
    QDate date;
    qint64 amount = 0;
    QString invNo;    // trailing blanks removed; empty while not billed
};
// The items of a schedule: count items every interval months from first, each of amount
// except the last, which takes what the others leave of total. None for count below 1.
QList<PayItem> scheduleItems(const QDate &first, int interval, int count, qint64 each, qint64 total);

// One contract as the list and header show it.
struct ContractRow
{
    QString contractId;
    QString custId;
    QDate dateB;
    QDate dateE;
    qint64 amount = 0;
    int payType = 0;
    int kind = 0;
    int alarmDays = 0;
    QDate dateSend;
    QDate dateBack;
    QString remark;
    QString docs;
    QString nextId;
};

// The contract the table stands on.
ContractRow contractRowOf(const db::Table &t);
// The stored contract; fails with "找不到此合約資料, 可能已被其他使用者刪除" when gone.
[[nodiscard]] base::Result<ContractRow> contractRow(db::DataSession &s, const QString &contractId);
// Every contract of the customer, or of every customer whose number begins with noPrefix and
// whose name contains namePart when custId is empty (a contract without its customer is kept
// only while both texts are empty); latest start first.
[[nodiscard]] base::Result<QList<ContractRow>> listContracts(db::DataSession &s, const QString &custId,
                                                             const QString &noPrefix, const QString &namePart);

// Writes fields of a contract row at once.
[[nodiscard]] base::Status setContractValue(db::DataSession &s, const QString &contractId, const QString &field,
                                            const db::Value &value);
// Stores a new start date and the end that follows from it; the new end.
[[nodiscard]] base::Result<QDate> setContractStart(db::DataSession &s, const QString &contractId, const QDate &start);

// A new contract of the customer from today for one year, yearly billing, kind fixed; its id.
[[nodiscard]] base::Result<QString> newContract(db::DataSession &s, const QString &custId, const QDate &today);

// Deletes the contract and its billing items, and gives its predecessors its next_id; one
// transaction. The document folder stays.
[[nodiscard]] base::Status deleteContract(db::DataSession &s, const QString &contractId);

// Renews the contract: the new row, its items moved by the term's months and the old row's
// next_id in one transaction; then, when contractsFolder is not empty, copies the files of
// contractsFolder/<old id>/ into contractsFolder/<new id>/ under temporary names first. The
// new id; a copy that failed after the rows were written is returned in copyFailure.
struct Renewal
{
    QString contractId;
    QString copyFailure;
};
[[nodiscard]] base::Result<Renewal> renewContract(db::DataSession &s, const QString &contractId,
                                                  const QString &contractsFolder);

// The billing items of a contract in stored order.
[[nodiscard]] base::Result<QList<PayItem>> payItems(db::DataSession &s, const QString &contractId);
// True when an item of the contract carries an invoice number.
[[nodiscard]] base::Result<bool> hasBilledItems(db::DataSession &s, const QString &contractId);
// Replaces every item of the contract by the schedule, in one transaction; the new items.
[[nodiscard]] base::Result<QList<PayItem>> replaceSchedule(db::DataSession &s, const QString &contractId,
                                                           const QList<PayItem> &items);
// Adds one item; its id.
[[nodiscard]] base::Result<QString> addPayItem(db::DataSession &s, const QString &contractId, const QDate &date,
                                               qint64 amount, const QString &invNo);
[[nodiscard]] base::Status setPayItem(db::DataSession &s, const QString &id, const QDate &date, qint64 amount,
                                      const QString &invNo);
[[nodiscard]] base::Status deletePayItem(db::DataSession &s, const QString &id);

} // namespace sales
