#include "cases/customercommands.h"

#include "cases/casefilestore.h"
#include "cases/datatable.h"
#include "cases/records.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <functional>

namespace cases {

namespace {

const QString kCustId = QStringLiteral("cust_id");

// The record numbers of the visible rows of t that pred accepts, in record order.
QList<int> rowsWhere(db::Table &t, const std::function<bool(const db::Table &)> &pred)
{
    QList<int> out;
    (void)t.setOrder(QString());  // record order: cannot fail
    for (bool ok = t.goTop(); ok && !t.eof(); ok = t.skip())
        if (pred(t))
            out.append(t.recno());
    return out;
}

std::function<bool(const db::Table &)> fieldIs(const QString &field, const QString &value)
{
    return [field, value](const db::Table &t) { return fieldText(t, field) == value; };
}

std::function<bool(const db::Table &)> fieldIn(const QString &field, const QSet<QString> &values)
{
    return [field, values](const db::Table &t) { return values.contains(fieldText(t, field)); };
}

QSet<QString> textsOf(db::Table &t, const QList<int> &recnos, const QString &field)
{
    QSet<QString> out;
    for (int r : recnos)
        if (t.goTo(r))
            out.insert(fieldText(t, field));
    return out;
}

// The record locks taken for one command, released when it ends.
class HeldRows final
{
public:
    ~HeldRows()
    {
        for (const auto &[t, r] : m_rows)
            t->store().unlockRecord(r);
    }
    bool take(db::Table *t, int recno)
    {
        if (!t->store().lockRecord(recno))
            return false;
        m_rows.append({t, recno});
        return true;
    }

private:
    QList<std::pair<db::Table *, int>> m_rows;
};

// Opens a dependant table of the data folder; a table the folder lacks has no rows to delete
// (null, no error); one that exists but cannot be opened sets *failed.
db::Table *openDependant(db::DataSession &s, const QString &folder, const QString &name, QString *failed)
{
    if (dataTablePath(folder, name).isEmpty())
        return nullptr;
    QString err;
    db::Table *t = openDataTable(s, folder, name, QString(), {}, &err);
    if (!t && failed->isEmpty())
        *failed = err;
    return t;
}

bool hasRowOf(const QString &folder, const QString &table, const QString &custId, QString *err)
{
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    if (dataTablePath(folder, table).isEmpty())
        return false;
    db::Table *t = openDataTable(s, folder, table, QString(), ro, err);
    if (!t)
        return false;
    return !rowsWhere(*t, fieldIs(kCustId, custId)).isEmpty();
}

} // namespace

QString customerDeleteRefusal(const QString &dataFolder, const QString &custId, QString *err)
{
    QString why;
    if (hasRowOf(dataFolder, QStringLiteral("projects"), custId, &why))
        return QStringLiteral("此客戶已有檢測案件，請先刪所有檢測案件後，才能刪除此客戶資料。");
    if (why.isEmpty() && hasRowOf(dataFolder, QStringLiteral("quotation"), custId, &why))
        return QStringLiteral("此客戶已有報價資料，請先刪所有報價資料後，才能刪除此客戶資料。");
    if (!why.isEmpty()) {
        if (err)
            *err = why;
        return why;
    }
    return QString();
}

CustomerDeleteResult deleteCustomer(const QString &dataFolder, const QString &custId, const db::StepGate &gate)
{
    CustomerDeleteResult result;
    db::DataSession s;
    s.settings().deletedHidden = true;
    db::Table *customer = openDataTable(s, dataFolder, QStringLiteral("customer"), QString(), {}, &result.error);
    if (!customer)
        return result;
    const QList<int> own = rowsWhere(*customer, fieldIs(kCustId, custId));
    if (own.isEmpty()) {
        result.outcome = DeleteOutcome::NotFound;
        return result;
    }

    // The rows to delete, table by table, in deletion order.
    QList<std::pair<db::Table *, QList<int>>> plan;
    QStringList prjIds;
    QString failed;
    auto open = [&](const char *name) { return openDependant(s, dataFolder, QLatin1String(name), &failed); };
    if (db::Table *t = open("projects")) {
        const QList<int> rows = rowsWhere(*t, fieldIs(kCustId, custId));
        for (int r : rows)
            if (t->goTo(r))
                prjIds << fieldText(*t, QStringLiteral("prj_id"));
        plan.append({t, rows});
    }
    if (db::Table *t = open("quo_emps"))
        plan.append({t, rowsWhere(*t, [&](const db::Table &row) {
                         return fieldText(row, QStringLiteral("quo_id")) == custId
                             && fieldText(row, QStringLiteral("type")) == QLatin1String("C");
                     })});
    for (const char *name : {"quotation", "events", "check"})
        if (db::Table *t = open(name))
            plan.append({t, rowsWhere(*t, fieldIs(kCustId, custId))});
    // Price records with their monthly rows, contracts with their billing rows: children first.
    const std::pair<const char *, const char *> parents[] = {{"e_price_list", "price"}, {"contract", "contract_pay"}};
    const std::pair<const char *, const char *> links[] = {{"id", "list_id"}, {"contractid", "contractid"}};
    for (int i = 0; i < 2; ++i) {
        db::Table *parent = open(parents[i].first);
        db::Table *child = open(parents[i].second);
        if (!parent)
            continue;
        const QList<int> parentRows = rowsWhere(*parent, fieldIs(kCustId, custId));
        if (child) {
            const QSet<QString> keys = textsOf(*parent, parentRows, QLatin1String(links[i].first));
            plan.append({child, rowsWhere(*child, fieldIn(QLatin1String(links[i].second), keys))});
        }
        plan.append({parent, parentRows});
    }
    plan.append({customer, own});
    if (!failed.isEmpty()) {
        result.error = failed;
        return result;
    }

    HeldRows held;
    for (const auto &[t, rows] : plan) {
        for (int r : rows) {
            if (!held.take(t, r)) {
                result.outcome = DeleteOutcome::Held;
                result.error = QStringLiteral("請先關閉已開啟其他的視窗.");
                return result;
            }
        }
    }

    db::Transaction txn(s);
    txn.setStepGate(gate);
    for (const auto &[t, rows] : plan) {
        for (int r : rows) {
            if (const base::Status deleted = txn.deleteRecord(*t, r); !deleted.ok()) {
                result.error = txn.rollbackWith(deleted).error();
                return result;
            }
        }
    }
    QStringList files;
    for (const QString &prjId : prjIds) {
        const QString file = caseFilePath(dataFolder, custId, prjId);
        if (QFileInfo::exists(file)) {
            files << file;
            txn.removeFileOnCommit(file);
        }
    }
    const base::Result<QStringList> done = txn.commit();
    if (!done.ok()) {
        result.error = done.error();
        return result;
    }
    result.outcome = DeleteOutcome::Deleted;
    if (!done->isEmpty())
        for (const QString &file : std::as_const(files))
            if (QFileInfo::exists(file))
                result.filesLeft << file;
    return result;
}

CustomerCopyResult copyCustomer(const QString &dataFolder, const QString &custId, const db::StepGate &gate)
{
    CustomerCopyResult result;
    db::DataSession s;
    db::Table *customer = openDataTable(s, dataFolder, QStringLiteral("customer"), QString(), {}, &result.error);
    db::Table *projects = customer ? openDataTable(s, dataFolder, QStringLiteral("projects"), QString(), {}, &result.error)
                                   : nullptr;
    if (!projects)
        return result;
    const QList<int> own = rowsWhere(*customer, fieldIs(kCustId, custId));
    if (own.isEmpty() || !customer->goTo(own.first())) {
        result.error = QStringLiteral("無法複製客戶資料.");
        return result;
    }
    const QString newCust = common::newId();
    RowValues row = rowValues(*customer);
    setValueOf(row, kCustId, db::Value(newCust));
    QList<RowValues> caseRows;
    for (int r : rowsWhere(*projects, fieldIs(kCustId, custId)))
        if (projects->goTo(r))
            caseRows << rowValues(*projects);

    db::Transaction txn(s);
    txn.setStepGate(gate);
    auto giveUp = [&](const base::Status &why) {
        result.error = txn.rollbackWith(why).error();
        return result;
    };
    if (const base::Result<int> added = txn.appendValues(*customer, row); !added.ok())
        return giveUp(added.failure());
    int cases = 0;
    int caseFiles = 0;
    for (RowValues &c : caseRows) {
        const QString oldPrj = valueOf(c, QStringLiteral("prj_id")).toString().trimmed();
        const QString newPrj = common::newId();
        setValueOf(c, QStringLiteral("prj_id"), db::Value(newPrj));
        setValueOf(c, kCustId, db::Value(newCust));
        const QString from = caseFilePath(dataFolder, custId, oldPrj);
        const QString to = caseFilePath(dataFolder, newCust, newPrj);
        if (QFileInfo::exists(from)) {
            const base::Status copied = txn.addFile(to, [&]() -> base::Status {
                if (!QFile::copy(from, to))
                    return base::fail(QStringLiteral("無法複製 %1").arg(QDir::toNativeSeparators(from)));
                return base::ok();
            });
            if (!copied.ok())
                return giveUp(copied);
            ++caseFiles;
        }
        if (const base::Result<int> added = txn.appendValues(*projects, c); !added.ok())
            return giveUp(added.failure());
        ++cases;
    }
    if (const base::Result<QStringList> done = txn.commit(); !done.ok()) {
        result.error = done.error();
        return result;
    }
    result.custId = newCust;
    result.cases = cases;
    result.caseFiles = caseFiles;
    return result;
}

} // namespace cases
