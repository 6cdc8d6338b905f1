#include "sales/contractreports.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/cycles.h"
#include "common/lookups.h"
#include "common/rocdate.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "platform/xlswriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace sales {

namespace {

struct Customer
{
    QString custNo, customer, place, cAddress, uAddress, tel1, tel2, person2, idNo;
    int chkCycle = 0;
    bool cancelled = false;
};

base::Result<db::Table *> openRead(db::DataSession &s, const QString &folder, const QString &name)
{
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = cases::openDataTable(s, folder, name, QString(), ro, &err);
    if (!t)
        return base::fail(QStringLiteral("無法開啟資料表 ") + name + QStringLiteral(": ") + err);
    return t;
}

struct Known
{
    QHash<QString, Customer> customers;
    QSet<QString> salesCustomers;   // filled only for a sales choice
};

base::Result<Known> loadCustomers(db::DataSession &s, const QString &dataFolder, const QString &salesId)
{
    Known k;
    {
        const auto t = openRead(s, dataFolder, QStringLiteral("customer"));
        if (!t.ok())
            return t.failure();
        db::Table &c = *t.value();
        for (bool on = c.goTop(); on && !c.eof(); on = c.skip()) {
            auto text = [&](const char *f) { return cases::fieldText(c, QLatin1String(f)); };
            const QString id = text("cust_id");
            if (k.customers.contains(id))
                continue;
            k.customers.insert(id, {text("cust_no"), text("customer"), text("place"), text("c_address"), text("u_address"),
                                  text("tel_1"), text("tel_2"), text("person2"), text("id_no"),
                                  int(cases::fieldInt(c, QStringLiteral("chk_cycle"))),
                                  cases::fieldInt(c, QStringLiteral("cancel")) == 1});
        }
    }
    if (!salesId.isEmpty()) {
        const auto t = openRead(s, dataFolder, QStringLiteral("quo_emps"));
        if (!t.ok())
            return t.failure();
        db::Table &e = *t.value();
        for (bool on = e.goTop(); on && !e.eof(); on = e.skip())
            if (cases::fieldText(e, QStringLiteral("type")) == QLatin1String("C")
                && cases::fieldText(e, QStringLiteral("emp_id")) == salesId)
                k.salesCustomers.insert(cases::fieldText(e, QStringLiteral("quo_id")));
    }
    return k;
}

// The customer's fields into row.
void fillCustomer(ContractListRow &row, const Customer &cust)
{
    row.custNo = cust.custNo;
    row.customer = cust.customer;
    row.place = cust.place;
    row.cAddress = cust.cAddress;
    row.uAddress = cust.uAddress;
    row.tel1 = cust.tel1;
    row.tel2 = cust.tel2;
    row.person2 = cust.person2;
    row.idNo = cust.idNo;
    row.chkCycle = cust.chkCycle;
}

} // namespace

QString contractListName(ContractList list)
{
    switch (list) {
    case ContractList::Expiring: return QStringLiteral("合約到期統計表");
    case ContractList::InForce: return QStringLiteral("合約統計表");
    case ContractList::Cancelled: return QStringLiteral("解約統計表");
    case ContractList::Reminder: return QStringLiteral("合約提示表");
    }
    return QString();
}

QString kindDescription(int kind)
{
    return kind == 1 ? QStringLiteral("固定合約") : kind == 2 ? QStringLiteral("工程合約") : QString();
}

base::Result<QList<ContractListRow>> contractListRows(const QString &dataFolder, const ContractListChoice &choice)
{
    db::DataSession s;
    s.settings().deletedHidden = true;
    auto loaded = loadCustomers(s, dataFolder, choice.salesId);
    if (!loaded.ok())
        return loaded.failure();
    const QHash<QString, Customer> &customers = loaded->customers;
    const QSet<QString> &salesCustomers = loaded->salesCustomers;
    const auto t = openRead(s, dataFolder, QStringLiteral("contract"));
    if (!t.ok())
        return t.failure();
    QList<ContractListRow> rows;
    db::Table &k = *t.value();
    for (bool on = k.goTop(); on && !k.eof(); on = k.skip()) {
        if (!cases::fieldText(k, QStringLiteral("next_id")).isEmpty())
            continue;
        ContractListRow row;
        row.contract = contractRowOf(k);
        const auto cust = customers.constFind(row.contract.custId);
        if (cust == customers.constEnd())
            continue;
        if (!choice.salesId.isEmpty() && !salesCustomers.contains(row.contract.custId))
            continue;
        const ContractRow &c = row.contract;
        bool keep = false;
        switch (choice.list) {
        case ContractList::Expiring:
            keep = !cust->cancelled && c.dateE.isValid() && c.dateE >= choice.from && c.dateE <= choice.to;
            break;
        case ContractList::InForce: keep = !cust->cancelled && c.dateE.isValid() && c.dateE >= choice.today; break;
        case ContractList::Cancelled: keep = cust->cancelled; break;
        case ContractList::Reminder:
            keep = !cust->cancelled
                && common::isContractReminded(c.kind, c.alarmDays, c.dateE, c.dateSend, c.dateBack, choice.today);
            break;
        }
        if (keep && choice.list != ContractList::Reminder && choice.kind != 0)
            keep = (choice.kind == 2) == (c.kind == 2);
        if (!keep)
            continue;
        fillCustomer(row, *cust);
        if (choice.list == ContractList::Reminder)
            row.alarm = c.dateSend.isValid() ? QStringLiteral("合約已送達未收回") : QStringLiteral("未製作合約書    ");
        rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ContractListRow &a, const ContractListRow &b) {
        const bool aSent = a.contract.dateSend.isValid(), bSent = b.contract.dateSend.isValid();
        if (!a.alarm.isEmpty() && aSent != bSent)
            return !aSent;
        if (a.contract.dateE != b.contract.dateE)
            return a.contract.dateE < b.contract.dateE;
        return db::toBig5(a.custNo) < db::toBig5(b.custNo);
    });
    return rows;
}

base::Result<QList<BillingRow>> billingRows(const QString &dataFolder, const BillingChoice &choice)
{
    db::DataSession s;
    s.settings().deletedHidden = true;
    const auto loaded = loadCustomers(s, dataFolder, choice.salesId);
    if (!loaded.ok())
        return loaded.failure();
    QHash<QString, ContractListRow> owners;
    {
        const auto t = openRead(s, dataFolder, QStringLiteral("contract"));
        if (!t.ok())
            return t.failure();
        db::Table &k = *t.value();
        for (bool on = k.goTop(); on && !k.eof(); on = k.skip()) {
            ContractListRow row;
            row.contract = contractRowOf(k);
            const auto cust = loaded->customers.constFind(row.contract.custId);
            if (cust == loaded->customers.constEnd() || owners.contains(row.contract.contractId))
                continue;
            if (!choice.salesId.isEmpty() && !loaded->salesCustomers.contains(row.contract.custId))
                continue;
            if (choice.kind != 0 && (choice.kind == 2) != (row.contract.kind == 2))
                continue;
            fillCustomer(row, *cust);
            owners.insert(row.contract.contractId, row);
        }
    }
    const auto t = openRead(s, dataFolder, QStringLiteral("contract_pay"));
    if (!t.ok())
        return t.failure();
    QList<BillingRow> rows;
    db::Table &p = *t.value();
    for (bool on = p.goTop(); on && !p.eof(); on = p.skip()) {
        const auto owner = owners.constFind(cases::fieldText(p, QStringLiteral("contractid")));
        if (owner == owners.constEnd())
            continue;
        const PayItem item{cases::fieldText(p, QStringLiteral("id")), p.value(QStringLiteral("pay_date")).toDate(),
                           cases::fieldInt(p, QStringLiteral("pay_amt")), cases::fieldText(p, QStringLiteral("inv_no"))};
        if (!item.date.isValid() || item.date.year() != choice.year
            || (choice.month != 0 && item.date.month() != choice.month))
            continue;
        if ((choice.billed == 1 && item.invNo.isEmpty()) || (choice.billed == 2 && !item.invNo.isEmpty()))
            continue;
        rows.append({item, *owner});
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const BillingRow &a, const BillingRow &b) {
        const QByteArray ka = db::toBig5(choice.byInvoice ? a.item.invNo : a.owner.custNo);
        const QByteArray kb = db::toBig5(choice.byInvoice ? b.item.invNo : b.owner.custNo);
        if (ka != kb)
            return ka < kb;
        return a.item.date < b.item.date;
    });
    return rows;
}

QString billingCaption(int rocYear, int month)
{
    return QStringLiteral("(") + QString::number(rocYear)
        + (month != 0 ? QStringLiteral(")年 (") + QString::number(month) + QStringLiteral(")月 請款統計表")
                      : QStringLiteral(")年 請款統計表"));
}

QString expiryWorkbookName(const QDate &from, const QDate &to)
{
    return contractListName(ContractList::Expiring) + QLatin1Char('(') + common::cdate(from) + QLatin1Char('-')
        + common::cdate(to) + QStringLiteral(").XLS");
}

base::Status writeExpiryWorkbook(const QString &dataFolder, const QList<ContractListRow> &rows, const QString &path)
{
    db::DataSession s;
    if (const auto e = openRead(s, dataFolder, QStringLiteral("quo_emps")); !e.ok())
        return e.failure();
    if (const auto e = openRead(s, dataFolder, QStringLiteral("employee")); !e.ok())
        return e.failure();
    platform::XlsWriter book;
    const int sheet = book.addSheet(contractListName(ContractList::Expiring));
    const QStringList heads = {
        QStringLiteral("客戶編號"), QStringLiteral("合約分類"), QStringLiteral("客戶名稱"), QStringLiteral("用電場所"),
        QStringLiteral("用電地址"), QStringLiteral("通訊地址"), QStringLiteral("收款方式"), QStringLiteral("巡檢週期"),
        QStringLiteral("電話"), QStringLiteral("統一編號"), QStringLiteral("承辦人"), QStringLiteral("業務"),
        QStringLiteral("合約起始日期"), QStringLiteral("合約終止日期"), QStringLiteral("合約金額"),
    };
    bool ok = true;
    for (int c = 0; c < heads.size(); ++c)
        ok = book.setText(sheet, 0, c, heads.at(c), platform::XlsWriter::Style::Bold) && ok;
    int r = 1;
    for (const ContractListRow &row : rows) {
        QByteArray tel = db::toBig5(row.tel1 + QStringLiteral("  ") + row.tel2);
        tel = tel.leftJustified(40, ' ', true);
        const QStringList texts = {
            row.custNo, row.contract.kind == 2 ? QStringLiteral("工程合約") : QStringLiteral("固定合約"), row.customer,
            row.place, row.uAddress, row.cAddress, GetPayTypeDesc(row.contract.payType),
            common::GetChkCycleName(row.chkCycle), db::fromBig5(tel), row.idNo, row.person2,
            common::GetStaffNames(s, row.contract.custId, QStringLiteral("C")),
        };
        for (int c = 0; c < texts.size(); ++c)
            ok = book.setText(sheet, r, c, texts.at(c)) && ok;
        ok = book.setDate(sheet, r, 12, row.contract.dateB) && book.setDate(sheet, r, 13, row.contract.dateE)
            && book.setNumber(sheet, r, 14, double(row.contract.amount)) && ok;
        ++r;
    }
    if (!ok)
        return base::fail(QStringLiteral("無法寫入工作表: 資料超出範圍"));
    const QString temp = path + QStringLiteral(".tmp");
    QFile::remove(temp);
    QString err;
    if (!book.save(temp, &err))
        return base::fail(QStringLiteral("無法寫入檔案: ") + err);
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(temp);
        return base::fail(QStringLiteral("無法覆蓋原有檔案."));
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        return base::fail(QStringLiteral("無法覆蓋原有檔案."));
    }
    return base::ok();
}

} // namespace sales
