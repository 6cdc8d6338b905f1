#include "cases/casecommands.h"

#include "cases/casefilestore.h"
#include "cases/casenumber.h"
#include "cases/datatable.h"
#include "cases/projectrecord.h"
#include "common/recordid.h"
#include "db/order.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <functional>

namespace cases {

namespace {

const QString kPrjId = QStringLiteral("prj_id");
const QString kCustId = QStringLiteral("cust_id");
const QString kPrjNo = QStringLiteral("prj_no");

// Keeps the record pointer (and order) of a table across a command.
class KeepPosition final
{
public:
    explicit KeepPosition(db::Table &t) : m_t(t), m_recno(t.eof() ? 0 : t.recno()), m_order(t.order()) {}
    ~KeepPosition()
    {
        (void)m_t.setOrder(m_order);  // the order it had: cannot fail
        if (m_recno > 0)
            m_t.goTo(m_recno);
        else
            m_t.goTo(0);
    }

private:
    db::Table &m_t;
    int m_recno;
    QString m_order;
};

QList<int> rowsOf(db::Table &t, const QString &field, const QString &value)
{
    QList<int> out;
    (void)t.setOrder(QString());  // record order: cannot fail
    for (bool ok = t.goTop(); ok && !t.eof(); ok = t.skip())
        if (fieldText(t, field) == value)
            out.append(t.recno());
    return out;
}

// Takes every row, or none: false when one is held elsewhere.
class RowLocks final
{
public:
    explicit RowLocks(db::Table &t) : m_t(t) {}
    ~RowLocks()
    {
        for (int r : m_rows)
            m_t.store().unlockRecord(r);
    }
    bool take(const QList<int> &rows)
    {
        for (int r : rows) {
            if (!m_t.store().lockRecord(r))
                return false;
            m_rows.append(r);
        }
        return true;
    }

private:
    db::Table &m_t;
    QList<int> m_rows;
};

QString heldText()
{
    return QStringLiteral("請先關閉已開啟其他的視窗.");
}

// Writes target as a copy of the case file source with these identity rows.
base::Status writeCaseCopy(CaseFileStore &store, const QString &source, const QString &target, const RowValues &customer,
                           const RowValues &project)
{
    QString why;
    if (!store.writeCopy(source, target, customer, project, &why))
        return base::fail(why);
    return base::ok();
}

// Appends row to projects in txn and commits txn; false with *err when either fails (txn is
// then undone, a case file it added removed). *recno gets the new row's record number.
bool appendAndCommit(db::Transaction &txn, db::Table &projects, const RowValues &row, int *recno, QString *err)
{
    const base::Result<int> added = txn.appendValues(projects, row);
    if (!added.ok()) {
        *err = txn.rollbackWith(added.failure()).error();
        return false;
    }
    if (const base::Result<QStringList> done = txn.commit(); !done.ok()) {
        *err = done.error();
        return false;
    }
    *recno = *added;
    return true;
}

// The number step of a new case: under the number lock only, the next number of today is taken
// and the row make gives for it appended and committed through txn. row and *recno get the row.
base::Result<QString> numberAndCommit(db::Transaction &txn, db::Table &projects, const QDate &today,
                                      const std::function<RowValues(const QString &prjNo)> &make, RowValues &row,
                                      int *recno)
{
    return takeCaseNumber(projects, today, [&](const QString &prjNo) -> base::Status {
        row = make(prjNo);
        QString err;
        if (!appendAndCommit(txn, projects, row, recno, &err))
            return base::fail(err);
        return base::ok();
    });
}

// A case file is written before the number lock is taken, with the number its case most
// likely gets; when another workstation took that number meanwhile, the file's identity
// members are renewed with the row as stored. The failure's text; empty when none.
QString renewIdentity(CaseFileStore &store, const QString &target, const RowValues &customer, const RowValues &row,
                      const QString &writtenWith, const QString &number)
{
    QString why;
    if (writtenWith != number && !store.refreshMembers(target, customer, row, &why))
        return QDir::toNativeSeparators(target) + QStringLiteral(": ") + why;
    return QString();
}

// Deletes these rows of projects through txn, each taken first: none when one is held.
base::Status deleteAll(db::Transaction &txn, db::Table &projects, const QList<int> &recnos)
{
    RowLocks locks(projects);
    if (!locks.take(recnos))
        return base::fail(heldText());
    for (int r : recnos)
        if (const base::Status deleted = txn.deleteRecord(projects, r); !deleted.ok())
            return deleted;
    return base::ok();
}

// The result of a command that took number for the new case prjId appended at recno.
void finishNewCase(NewCaseResult &result, db::Table &projects, const QString &number, const QString &prjId, int recno)
{
    if (number.isEmpty())
        return;
    result.prjId = prjId;
    result.prjNo = number;
    projects.goTo(recno);
}

} // namespace

CaseListRow caseListRow(const db::Table &projects)
{
    return CaseListRow{fieldText(projects, kPrjId), fieldText(projects, kPrjNo),
                       fieldText(projects, QStringLiteral("t_item")),
                       fieldInt(projects, QStringLiteral("approved")) == 1};
}

void sortCaseRows(QList<CaseListRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const CaseListRow &a, const CaseListRow &b) {
        if (a.text != b.text)
            return a.text < b.text;
        return a.key < b.key;
    });
}

CaseListRead readCaseList(db::Table &projects, const QString &custId)
{
    CaseListRead out;
    KeepPosition keep(projects);
    QSet<QString> seen;
    for (int r : rowsOf(projects, kCustId, custId)) {
        projects.goTo(r);
        CaseListRow row = caseListRow(projects);
        if (seen.contains(row.key)) {
            out.duplicates.append(r);
            continue;
        }
        seen.insert(row.key);
        out.rows.append(std::move(row));
    }
    sortCaseRows(out.rows);
    return out;
}

bool positionCase(db::Table &projects, const QString &custId, const QString &prjId)
{
    if (!prjId.isEmpty()) {
        if (!projects.setOrder(QStringLiteral("prj_id")))
            return false;
        const QByteArray key = db::keys::textBytes(prjId);
        for (bool ok = projects.seek(key); ok && !projects.eof() && fieldText(projects, kPrjId) == prjId;
             ok = projects.skip())
            if (fieldText(projects, kCustId) == custId)
                return true;
    }
    projects.goTo(0);
    return false;
}

base::Status deleteRows(db::DataSession &session, db::Table &projects, const QList<int> &recnos,
                        const db::StepGate &gate)
{
    db::Transaction txn(session);
    txn.setStepGate(gate);
    if (const base::Status deleted = deleteAll(txn, projects, recnos); !deleted.ok())
        return txn.rollbackWith(deleted);
    if (const base::Result<QStringList> done = txn.commit(); !done.ok())
        return done.failure();
    return base::ok();
}

bool setApproved(db::Table &projects, const QString &prjId, bool approved, QString *err)
{
    KeepPosition keep(projects);
    for (int r : rowsOf(projects, kPrjId, prjId)) {
        if (!projects.goTo(r) || !projects.setValue(QStringLiteral("approved"), db::Value(approved ? 1 : 0))) {
            if (err)
                *err = projects.lastError();
            return false;
        }
    }
    return true;
}

QString caseDataCopiedText()
{
    return QStringLiteral("檢測資料 轉入完成.");
}

QString caseDataFailedText()
{
    return QStringLiteral("檢測資料 無法轉入.");
}

NewCaseResult newCase(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                      const RowValues &customer, bool fromCurrent, const QDate &today, CaseFileStore &store,
                      const db::StepGate &gate)
{
    NewCaseResult result;
    const QString custId = valueOf(customer, kCustId).toString().trimmed();
    const bool hasSource = fromCurrent && !projects.eof() && projects.recno() > 0;
    const RowValues source = hasSource ? rowValues(projects) : RowValues();
    const QString sourceFile = hasSource ? caseFilePath(dataFolder, fieldText(projects, kCustId),
                                                        fieldText(projects, kPrjId))
                                         : QString();
    const QString prjId = common::newId();
    const QString target = caseFilePath(dataFolder, custId, prjId);
    int appended = 0;
    const auto make = [&](const QString &prjNo) {
        return newCaseValues(hasSource ? &source : nullptr, custId, prjId, prjNo, today);
    };
    const QString likely = nextCaseNumber(projects, today);
    RowValues row = make(likely);
    db::Transaction txn(session);
    txn.setStepGate(gate);
    if (hasSource) {
        // A case file that cannot be written leaves the new case without one.
        result.fileTried = true;
        const base::Status file =
            txn.addFile(target, [&] { return writeCaseCopy(store, sourceFile, target, customer, row); });
        result.fileWritten = file.ok();
        if (!file.ok())
            result.error = file.error();
    }
    const base::Result<QString> number = numberAndCommit(txn, projects, today, make, row, &appended);
    if (!number.ok()) {
        result.fileWritten = false;
        result.error = number.error();
        return result;
    }
    if (result.fileWritten)
        if (const QString why = renewIdentity(store, target, customer, row, likely, *number); !why.isEmpty())
            result.error = why;
    finishNewCase(result, projects, *number, prjId, appended);
    return result;
}

NewCaseResult pasteCase(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                        const QString &fromCustId, const QString &fromPrjId, const RowValues &customer,
                        const QDate &today, CaseFileStore &store, const db::StepGate &gate)
{
    NewCaseResult result;
    if (!positionCase(projects, fromCustId, fromPrjId))
        return result;
    const RowValues source = rowValues(projects);
    const QString custId = valueOf(customer, kCustId).toString().trimmed();
    const QString prjId = common::newId();
    const QString target = caseFilePath(dataFolder, custId, prjId);
    result.fileTried = true;
    int appended = 0;
    const auto make = [&](const QString &prjNo) { return renewedCaseValues(source, custId, prjId, prjNo); };
    const QString likely = nextCaseNumber(projects, today);
    RowValues row = make(likely);
    db::Transaction txn(session);
    txn.setStepGate(gate);
    const base::Status file = txn.addFile(target, [&] {
        return writeCaseCopy(store, caseFilePath(dataFolder, fromCustId, fromPrjId), target, customer, row);
    });
    if (!file.ok()) {
        result.error = QDir::toNativeSeparators(target) + QStringLiteral(": ") + file.error();
        return result;
    }
    const base::Result<QString> number = numberAndCommit(txn, projects, today, make, row, &appended);
    if (!number.ok()) {
        result.error = number.error();
        return result;
    }
    result.fileWritten = true;
    result.error = renewIdentity(store, target, customer, row, likely, *number);
    finishNewCase(result, projects, *number, prjId, appended);
    return result;
}

CaseDeleteResult deleteCase(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                            const QString &custId, const QString &prjId, const db::StepGate &gate)
{
    CaseDeleteResult result;
    const QList<int> rows = rowsOf(projects, kPrjId, prjId);
    const QString file = caseFilePath(dataFolder, custId, prjId);
    const bool hadFile = QFileInfo::exists(file);
    {
        db::Transaction txn(session);
        txn.setStepGate(gate);
        if (const base::Status deleted = deleteAll(txn, projects, rows); !deleted.ok()) {
            result.error = txn.rollbackWith(deleted).error();
        } else {
            if (hadFile)
                txn.removeFileOnCommit(file);
            if (const base::Result<QStringList> done = txn.commit(); !done.ok())
                result.error = done.error();
            else
                result.rows = int(rows.size());
        }
    }
    if (result.rows > 0 && hadFile) {
        result.fileRemoved = !QFileInfo::exists(file);
        if (!result.fileRemoved)
            result.error = QStringLiteral("無法刪除 %1").arg(QDir::toNativeSeparators(file));
    }
    projects.goTo(0);
    return result;
}

QString exportTarget(const QString &folder, const QString &custId, const QString &prjId)
{
    return caseFilePath(folder, custId, prjId);
}

bool exportCase(db::Table &projects, const QString &dataFolder, const RowValues &customer, const QString &target,
                CaseFileStore &store, QString *err)
{
    if (projects.eof() || projects.recno() < 1) {
        if (err)
            *err = QStringLiteral("請先選取要匯出的專案!");
        return false;
    }
    const QString custId = fieldText(projects, kCustId);
    const QString file = caseFilePath(dataFolder, custId, fieldText(projects, kPrjId));
    if (!store.refreshMembers(file, customer, rowValues(projects), err))
        return false;
    if (!QFile::copy(file, target)) {
        if (err)
            *err = QStringLiteral("無法寫入 %1").arg(QDir::toNativeSeparators(target));
        return false;
    }
    return true;
}

QString importDoneText(int count)
{
    return QString::number(count) + QStringLiteral(" 個檔案抄回完成!");
}

ImportResult importCaseFiles(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                             const QStringList &files, const QDate &today, CaseFileStore &store,
                             const db::StepGate &gate)
{
    ImportResult result;
    QString err;
    const QString alias = session.freeAlias(QStringLiteral("_CUST"));
    db::Table *customers = openDataTable(session, dataFolder, QStringLiteral("customer"), alias, {}, &err);
    const auto closeCustomers = qScopeGuard([&] {
        if (customers && !session.close(alias))
            result.failures << QStringLiteral("無法關閉 %1").arg(alias);
    });
    auto fail = [&](const QString &file, const QString &why) {
        result.failures << QDir::toNativeSeparators(file) + QStringLiteral(": ") + why;
    };
    for (const QString &file : files) {
        if (!customers) {
            fail(file, err);
            continue;
        }
        CaseIdentity id;
        QString why;
        if (!store.readIdentity(file, id, &why)) {
            fail(file, why);
            continue;
        }
        const QString custId =
            id.customers.isEmpty() ? QString() : valueOf(id.customers.first(), kCustId).toString().trimmed();
        if (custId.isEmpty()) {
            fail(file, QStringLiteral("檔案中沒有客戶資料"));
            continue;
        }
        const bool known = !rowsOf(*customers, kCustId, custId).isEmpty();
        const QString prjId = common::newId();
        const QString target = caseFilePath(dataFolder, custId, prjId);
        int appended = 0;
        const auto make = [&](const QString &prjNo) {
            if (!id.projects.isEmpty())
                return renewedCaseValues(id.projects.first(), custId, prjId, prjNo);
            RowValues fresh;
            setValueOf(fresh, kCustId, db::Value(custId));
            setValueOf(fresh, kPrjId, db::Value(prjId));
            setValueOf(fresh, kPrjNo, db::Value(prjNo));
            return fresh;
        };
        const QString likely = nextCaseNumber(projects, today);
        RowValues row = make(likely);
        db::Transaction txn(session);
        txn.setStepGate(gate);
        const base::Status written =
            txn.addFile(target, [&] { return writeCaseCopy(store, file, target, id.customers.first(), row); });
        if (!written.ok()) {
            fail(file, written.error());
            continue;
        }
        if (!known)
            if (const base::Result<int> added = txn.appendValues(*customers, id.customers.first()); !added.ok()) {
                fail(file, txn.rollbackWith(added.failure()).error());
                continue;
            }
        const base::Result<QString> number = numberAndCommit(txn, projects, today, make, row, &appended);
        if (!number.ok()) {
            fail(file, number.error());
            continue;
        }
        if (const QString renewed = renewIdentity(store, target, id.customers.first(), row, likely, *number);
            !renewed.isEmpty())
            fail(file, renewed);
        ++result.count;
        result.customers << custId;
        if (!known)
            result.addedCustomers << custId;
    }
    return result;
}

} // namespace cases
