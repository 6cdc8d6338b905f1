#include "sales/contracts.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/recordid.h"
#include "common/rocdate.h"
#include "db/session.h"
#include "db/table.h"
#include "db/transaction.h"
#include "sales/quotations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace sales {

namespace {

const QString kContract = QStringLiteral("contract");
const QString kPay = QStringLiteral("contract_pay");
const QString kId = QStringLiteral("contractid");

base::Result<db::Table *> tableOf(db::DataSession &s, const QString &name)
{
    db::Table *t = s.table(name);
    if (!t)
        return base::fail(QStringLiteral("資料表未開啟: ") + name);
    return t;
}

// Record numbers of the visible rows of t for which keep is true, in record order.
template <class F>
QList<int> rowsOf(db::Table &t, F keep)
{
    db::RecordGuard guard(t);
    QList<int> rows;
    for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
        if (keep(t))
            rows.append(t.recno());
    return rows;
}

QList<int> rowsWithText(db::Table &t, const QString &field, const QString &value)
{
    return rowsOf(t, [&](const db::Table &row) { return cases::fieldText(row, field) == value; });
}

// The record of the contract, the table standing on it.
base::Result<int> contractRecno(db::Table &t, const QString &contractId)
{
    const int recno = contractId.isEmpty() ? 0 : cases::findStoredRecord(t, kId, db::Value(contractId));
    if (recno <= 0 || !t.goTo(recno))
        return base::fail(QStringLiteral("找不到此合約資料, 可能已被其他使用者刪除"));
    return recno;
}

} // namespace

ContractRow contractRowOf(const db::Table &t)
{
    ContractRow r;
    r.contractId = cases::fieldText(t, kId);
    r.custId = cases::fieldText(t, QStringLiteral("cust_id"));
    r.dateB = t.value(QStringLiteral("date_b")).toDate();
    r.dateE = t.value(QStringLiteral("date_e")).toDate();
    r.amount = cases::fieldInt(t, QStringLiteral("amount"));
    r.payType = int(cases::fieldInt(t, QStringLiteral("pay_type")));
    r.kind = int(cases::fieldInt(t, QStringLiteral("kind")));
    r.alarmDays = int(cases::fieldInt(t, QStringLiteral("alarm_days")));
    r.dateSend = t.value(QStringLiteral("date_send")).toDate();
    r.dateBack = t.value(QStringLiteral("date_back")).toDate();
    r.remark = t.value(QStringLiteral("remark")).toString();
    r.docs = t.value(QStringLiteral("docs")).toString();
    r.nextId = cases::fieldText(t, QStringLiteral("next_id"));
    return r;
}

namespace {

PayItem itemOf(const db::Table &t)
{
    return {cases::fieldText(t, QStringLiteral("id")), t.value(QStringLiteral("pay_date")).toDate(),
            cases::fieldInt(t, QStringLiteral("pay_amt")), cases::fieldText(t, QStringLiteral("inv_no"))};
}

int monthDiff(const QDate &start, const QDate &end)
{
    return (12 * end.year() + end.month()) - (12 * start.year() + start.month());
}

// The contract and billing tables of the session.
struct Tables
{
    db::Table *contract = nullptr;
    db::Table *pay = nullptr;
};
base::Result<Tables> bothTables(db::DataSession &s)
{
    const auto t = tableOf(s, kContract);
    if (!t.ok())
        return t.failure();
    const auto p = tableOf(s, kPay);
    if (!p.ok())
        return p.failure();
    return Tables{t.value(), p.value()};
}

base::Status writeFailure(const db::Table &t)
{
    return base::fail(QStringLiteral("無法寫入合約資料: ") + t.lastError());
}

} // namespace

base::Status openContractTables(db::DataSession &s, const QString &dataFolder)
{
    return openNamedTables(s, dataFolder,
                           {{"contract", true}, {"contract_pay", true}, {"customer", false}, {"system", false}},
                           QStringLiteral("無法開啟合約書所需的資料表"));
}

QDate termEnd(const QDate &start)
{
    return start.isValid() ? common::AddMonth(start, 12).addDays(-1) : QDate();
}

int renewalMonths(const QDate &start, const QDate &end)
{
    return monthDiff(start, end) + (end.day() > start.day() ? 1 : 0);
}

int billingMonths(const QDate &start, const QDate &end)
{
    return monthDiff(start, end) + (end.day() < start.day() ? 0 : 1);
}

base::Result<RenewalTerm> renewalTerm(const QDate &start, const QDate &end)
{
    if (!start.isValid() || !end.isValid())
        return base::fail(QStringLiteral("合約起始或終止日期空白, 無法續約."));
    RenewalTerm t;
    t.months = renewalMonths(start, end);
    t.start = end.addDays(1);
    t.end = common::AddMonth(t.start, t.months).addDays(-1);
    return t;
}

const QStringList &payTypeTexts()
{
    static const QStringList texts = {
        QStringLiteral("1 個月一次"), QStringLiteral("2 個月一次"), QStringLiteral("3 個月一次"),
        QStringLiteral("4 個月一次"), QStringLiteral("6 個月一次"), QStringLiteral("9 個月一次"),
        QStringLiteral("1 年一次  "),
    };
    return texts;
}

QString GetPayTypeDesc(int payType)
{
    return payType >= 1 && payType <= 7 ? payTypeTexts().at(payType - 1) : QString();
}

int payInterval(const QString &cadenceText)
{
    const QString t = cadenceText.trimmed();
    if (t == QStringLiteral("1 年一次"))
        return 12;
    int n = 0;
    for (const QChar c : t) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

qint64 roundedShare(qint64 amount, qint64 parts)
{
    const qint64 d = std::max<qint64>(1, parts);
    const qint64 q = amount / d;
    const qint64 r = amount % d;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice >= d)
        return amount < 0 ? q - 1 : q + 1;
    return q;
}

InstalmentProposal proposeInstalments(const QDate &start, const QDate &end, qint64 amount, int payType)
{
    const int k = payInterval(GetPayTypeDesc(payType >= 1 && payType <= 7 ? payType : 7));
    const int n = billingMonths(start, end);
    InstalmentProposal p;
    p.count = std::max(1, n > 0 ? (n + k - 1) / k : 0);
    p.each = roundedShare(amount, p.count);
    return p;
}

base::Status checkBillingTerm(const QDate &start, const QDate &end)
{
    const int ms = common::Mons(start);
    const int me = common::Mons(end);
    if (!start.isValid() || !end.isValid() || me < ms || me > ms + 120)
        return base::fail(QStringLiteral("合約期間超出範圍, 無法計算每期請款金額"));
    return base::ok();
}

QList<PayItem> scheduleItems(const QDate &first, int interval, int count, qint64 each, qint64 total)
{
    QList<PayItem> items;
    for (int i = 1; i <= count; ++i)
        items.append({QString(), common::AddMonth(first, (i - 1) * interval),
                      i == count ? total - qint64(count - 1) * each : each, QString()});
    return items;
}

base::Result<ContractRow> contractRow(db::DataSession &s, const QString &contractId)
{
    const auto t = tableOf(s, kContract);
    if (!t.ok())
        return t.failure();
    db::Table &c = *t.value();
    db::RecordGuard keep(c);
    const auto recno = contractRecno(c, contractId);
    if (!recno.ok())
        return recno.failure();
    return contractRowOf(c);
}

base::Result<QList<ContractRow>> listContracts(db::DataSession &s, const QString &custId, const QString &noPrefix,
                                               const QString &namePart)
{
    const auto t = tableOf(s, kContract);
    if (!t.ok())
        return t.failure();
    const auto customers = tableOf(s, QStringLiteral("customer"));
    if (!customers.ok())
        return customers.failure();
    QHash<QString, bool> matches;
    {
        db::Table &cu = *customers.value();
        db::RecordGuard keep(cu);
        for (bool on = cu.goTop(); on && !cu.eof(); on = cu.skip())
            matches.insert(cases::fieldText(cu, QStringLiteral("cust_id")),
                           cases::fieldText(cu, QStringLiteral("cust_no")).startsWith(noPrefix)
                               && cases::fieldText(cu, QStringLiteral("customer")).contains(namePart));
    }
    const bool open = noPrefix.isEmpty() && namePart.isEmpty();
    QList<ContractRow> rows;
    db::Table &c = *t.value();
    db::RecordGuard keep(c);
    for (bool on = c.goTop(); on && !c.eof(); on = c.skip()) {
        const QString owner = cases::fieldText(c, QStringLiteral("cust_id"));
        const bool take = !custId.isEmpty() ? owner == custId
                                            : (matches.contains(owner) ? matches.value(owner) : open);
        if (take)
            rows.append(contractRowOf(c));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ContractRow &a, const ContractRow &b) { return a.dateB > b.dateB; });
    return rows;
}

base::Status setContractValue(db::DataSession &s, const QString &contractId, const QString &field,
                              const db::Value &value)
{
    const auto t = tableOf(s, kContract);
    if (!t.ok())
        return t.failure();
    db::Table &c = *t.value();
    db::RecordGuard keep(c);
    const auto recno = contractRecno(c, contractId);
    if (!recno.ok())
        return recno.failure();
    if (!c.setValue(field, value))
        return writeFailure(c);
    return base::ok();
}

base::Result<QDate> setContractStart(db::DataSession &s, const QString &contractId, const QDate &start)
{
    const auto t = tableOf(s, kContract);
    if (!t.ok())
        return t.failure();
    db::Table &c = *t.value();
    db::RecordGuard keep(c);
    const auto recno = contractRecno(c, contractId);
    if (!recno.ok())
        return recno.failure();
    const QDate end = termEnd(start);
    if (!c.setValues({{QStringLiteral("date_b"), db::Value(start)}, {QStringLiteral("date_e"), db::Value(end)}}))
        return writeFailure(c).failure();
    return end;
}

base::Result<QString> newContract(db::DataSession &s, const QString &custId, const QDate &today)
{
    const auto t = tableOf(s, kContract);
    if (!t.ok())
        return t.failure();
    const QString id = common::newId();
    db::Table &c = *t.value();
    if (!c.appendValues({{kId, db::Value(id)},
                         {QStringLiteral("cust_id"), db::Value(custId)},
                         {QStringLiteral("date_b"), db::Value(today)},
                         {QStringLiteral("date_e"), db::Value(termEnd(today))},
                         {QStringLiteral("chk_type"), db::Value(2)},
                         {QStringLiteral("pay_type"), db::Value(7)},
                         {QStringLiteral("kind"), db::Value(1)}}))
        return base::fail(QStringLiteral("無法新增合約資料: ") + c.lastError());
    return id;
}

base::Status deleteContract(db::DataSession &s, const QString &contractId)
{
    const auto both = bothTables(s);
    if (!both.ok())
        return both.failure();
    db::Table &c = *both->contract;
    db::Table &pay = *both->pay;
    db::RecordGuard keepC(c);
    db::RecordGuard keepP(pay);
    const auto recno = contractRecno(c, contractId);
    if (!recno.ok())
        return recno.failure();
    const QString next = cases::fieldText(c, QStringLiteral("next_id"));
    const QList<int> before = rowsWithText(c, QStringLiteral("next_id"), contractId);
    const QList<int> items = rowsWithText(pay, kId, contractId);

    db::Transaction txn(s);
    for (int r : items)
        if (const base::Status d = txn.deleteRecord(pay, r); !d.ok())
            return txn.rollbackWith(d);
    for (int r : before)
        if (const base::Status w = txn.setValues(c, r, {{QStringLiteral("next_id"), db::Value(next)}}); !w.ok())
            return txn.rollbackWith(w);
    if (const base::Status d = txn.deleteRecord(c, recno.value()); !d.ok())
        return txn.rollbackWith(d);
    const base::Result<QStringList> done = txn.commit();
    if (!done.ok())
        return done.failure();
    return base::ok();
}

namespace {

// Copies every file of from into to (made when missing) under temporary names, then renames
// them into place; on a failure the files written are removed again.
base::Status copyFolderFiles(const QString &from, const QString &to)
{
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Hidden);
    if (files.isEmpty())
        return base::ok();
    if (!QDir().mkpath(to))
        return base::fail(QStringLiteral("無法建立合約文件目錄: ") + QDir::toNativeSeparators(to));
    QStringList temps;
    auto undo = [&](const QString &why) {
        for (const QString &f : std::as_const(temps))
            QFile::remove(f);
        return base::fail(why);
    };
    for (const QFileInfo &f : files) {
        const QString temp = to + QLatin1Char('/') + f.fileName() + QStringLiteral(".part");
        QFile::remove(temp);
        if (!QFile::copy(f.filePath(), temp))
            return undo(QStringLiteral("無法複製合約文件: ") + QDir::toNativeSeparators(f.filePath()));
        temps << temp;
    }
    QStringList placed;
    for (int i = 0; i < files.size(); ++i) {
        const QString final = to + QLatin1Char('/') + files.at(i).fileName();
        if (QFileInfo::exists(final) || !QFile::rename(temps.at(i), final)) {
            for (const QString &f : std::as_const(placed))
                QFile::remove(f);
            return undo(QStringLiteral("無法複製合約文件: ") + QDir::toNativeSeparators(final));
        }
        placed << final;
    }
    return base::ok();
}

} // namespace

base::Result<Renewal> renewContract(db::DataSession &s, const QString &contractId, const QString &contractsFolder)
{
    const auto both = bothTables(s);
    if (!both.ok())
        return both.failure();
    db::Table &c = *both->contract;
    db::Table &pay = *both->pay;
    db::RecordGuard keepC(c);
    db::RecordGuard keepP(pay);
    const auto recno = contractRecno(c, contractId);
    if (!recno.ok())
        return recno.failure();
    const ContractRow old = contractRowOf(c);
    const auto term = renewalTerm(old.dateB, old.dateE);
    if (!term.ok())
        return term.failure();
    QList<PayItem> items;
    for (int r : rowsWithText(pay, kId, contractId))
        if (pay.goTo(r))
            items.append(itemOf(pay));

    Renewal done;
    done.contractId = common::newId();
    db::Transaction txn(s);
    const base::Result<int> added = txn.appendValues(
        c, {{kId, db::Value(done.contractId)},
            {QStringLiteral("cust_id"), db::Value(old.custId)},
            {QStringLiteral("date_b"), db::Value(term->start)},
            {QStringLiteral("date_e"), db::Value(term->end)},
            {QStringLiteral("amount"), db::Value(old.amount)},
            {QStringLiteral("pay_type"), db::Value(old.payType)},
            {QStringLiteral("kind"), db::Value(1)},
            {QStringLiteral("alarm_days"), db::Value(old.alarmDays)},
            {QStringLiteral("docs"), db::Value(old.docs)}});
    if (!added.ok())
        return txn.rollbackWith(added.failure()).failure();
    for (const PayItem &item : std::as_const(items)) {
        const base::Result<int> a = txn.appendValues(pay, {{QStringLiteral("id"), db::Value(common::newId())},
                                                           {kId, db::Value(done.contractId)},
                                                           {QStringLiteral("pay_date"),
                                                            db::Value(common::AddMonth(item.date, term->months))},
                                                           {QStringLiteral("pay_amt"), db::Value(item.amount)}});
        if (!a.ok())
            return txn.rollbackWith(a.failure()).failure();
    }
    if (const base::Status w = txn.setValues(c, recno.value(), {{QStringLiteral("next_id"), db::Value(done.contractId)}});
        !w.ok())
        return txn.rollbackWith(w).failure();
    const base::Result<QStringList> committed = txn.commit();
    if (!committed.ok())
        return committed.failure();
    if (!contractsFolder.isEmpty()) {
        const base::Status copied =
            copyFolderFiles(contractsFolder + QLatin1Char('/') + contractId, contractsFolder + QLatin1Char('/') + done.contractId);
        if (!copied.ok())
            done.copyFailure = copied.error();
    }
    return done;
}

base::Result<QList<PayItem>> payItems(db::DataSession &s, const QString &contractId)
{
    const auto p = tableOf(s, kPay);
    if (!p.ok())
        return p.failure();
    db::Table &pay = *p.value();
    db::RecordGuard keep(pay);
    QList<PayItem> items;
    for (bool on = pay.goTop(); on && !pay.eof(); on = pay.skip())
        if (cases::fieldText(pay, kId) == contractId)
            items.append(itemOf(pay));
    return items;
}

base::Result<bool> hasBilledItems(db::DataSession &s, const QString &contractId)
{
    const auto items = payItems(s, contractId);
    if (!items.ok())
        return items.failure();
    return std::any_of(items->begin(), items->end(), [](const PayItem &i) { return !i.invNo.isEmpty(); });
}

base::Result<QList<PayItem>> replaceSchedule(db::DataSession &s, const QString &contractId, const QList<PayItem> &items)
{
    const auto p = tableOf(s, kPay);
    if (!p.ok())
        return p.failure();
    db::Table &pay = *p.value();
    db::RecordGuard keep(pay);
    const QList<int> old = rowsWithText(pay, kId, contractId);
    db::Transaction txn(s);
    for (int r : old)
        if (const base::Status d = txn.deleteRecord(pay, r); !d.ok())
            return txn.rollbackWith(d).failure();
    QList<PayItem> made;
    for (PayItem item : items) {
        item.id = common::newId();
        const base::Result<int> a = txn.appendValues(pay, {{QStringLiteral("id"), db::Value(item.id)},
                                                           {kId, db::Value(contractId)},
                                                           {QStringLiteral("pay_date"), db::Value(item.date)},
                                                           {QStringLiteral("pay_amt"), db::Value(item.amount)},
                                                           {QStringLiteral("inv_no"), db::Value(item.invNo)}});
        if (!a.ok())
            return txn.rollbackWith(a.failure()).failure();
        made.append(item);
    }
    const base::Result<QStringList> committed = txn.commit();
    if (!committed.ok())
        return committed.failure();
    return made;
}

base::Result<QString> addPayItem(db::DataSession &s, const QString &contractId, const QDate &date, qint64 amount,
                                 const QString &invNo)
{
    const auto p = tableOf(s, kPay);
    if (!p.ok())
        return p.failure();
    db::Table &pay = *p.value();
    const QString id = common::newId();
    if (!pay.appendValues({{QStringLiteral("id"), db::Value(id)},
                           {kId, db::Value(contractId)},
                           {QStringLiteral("pay_date"), db::Value(date)},
                           {QStringLiteral("pay_amt"), db::Value(amount)},
                           {QStringLiteral("inv_no"), db::Value(invNo)}}))
        return base::fail(QStringLiteral("無法新增請款項目: ") + pay.lastError());
    return id;
}

namespace {

base::Result<int> payRecno(db::Table &pay, const QString &id)
{
    const int recno = id.isEmpty() ? 0 : cases::findStoredRecord(pay, QStringLiteral("id"), db::Value(id));
    if (recno <= 0 || !pay.goTo(recno))
        return base::fail(QStringLiteral("找不到此請款項目, 可能已被其他使用者刪除"));
    return recno;
}

} // namespace

base::Status setPayItem(db::DataSession &s, const QString &id, const QDate &date, qint64 amount, const QString &invNo)
{
    const auto p = tableOf(s, kPay);
    if (!p.ok())
        return p.failure();
    db::Table &pay = *p.value();
    db::RecordGuard keep(pay);
    const auto recno = payRecno(pay, id);
    if (!recno.ok())
        return recno.failure();
    if (!pay.setValues({{QStringLiteral("pay_date"), db::Value(date)},
                        {QStringLiteral("pay_amt"), db::Value(amount)},
                        {QStringLiteral("inv_no"), db::Value(invNo)}}))
        return base::fail(QStringLiteral("無法寫入請款項目: ") + pay.lastError());
    return base::ok();
}

base::Status deletePayItem(db::DataSession &s, const QString &id)
{
    const auto p = tableOf(s, kPay);
    if (!p.ok())
        return p.failure();
    db::Table &pay = *p.value();
    db::RecordGuard keep(pay);
    const auto recno = payRecno(pay, id);
    if (!recno.ok())
        return recno.failure();
    if (!pay.deleteRecord())
        return base::fail(QStringLiteral("無法刪除請款項目: ") + pay.lastError());
    return base::ok();
}

} // namespace sales
