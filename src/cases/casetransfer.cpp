#include "cases/casetransfer.h"

#include "cases/casefilestore.h"
#include "cases/datatable.h"
#include "common/recordid.h"
#include "db/session.h"
#include "frame/environment.h"
#include "db/table.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace cases {

namespace {

const QString kCustId = QStringLiteral("cust_id");
const QString kPrjId = QStringLiteral("prj_id");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The first row (not marked deleted) of member table of folder; empty when the member is
// missing or has no row.
base::Result<RowValues> firstMemberRow(const QString &folder, const QString &table)
{
    if (dataTablePath(folder, table).isEmpty())
        return RowValues();
    db::DataSession s;
    s.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = openDataTable(s, folder, table, QString(), ro, &err);
    if (!t)
        return base::fail(err);
    if (!t->goTop() || t->eof())
        return RowValues();
    return rowValues(*t);
}

// The values of row that t has a field for.
RowValues knownFields(const db::Table &t, const RowValues &row)
{
    RowValues out;
    for (const auto &v : row)
        if (t.fieldIndex(v.first) >= 0)
            out.append(v);
    return out;
}

// The first row of t not marked deleted whose field (trailing blanks removed) is value; 0 when
// none.
int findRow(db::Table &t, const QString &field, const QString &value)
{
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
        if (!t.isDeleted() && fieldText(t, field) == value)
            return t.recno();
    return 0;
}

} // namespace

base::Result<TransferSource> openTransferSource(const QString &caseFile, const QString &tempDir)
{
    TransferSource source;
    source.caseFile = caseFile;
    const QString root = tempDir.isEmpty() ? QDir::tempPath() : tempDir;
    source.folder = QDir(root).filePath(common::newId()) + QLatin1Char('/');
    if (!QDir().mkpath(source.folder))
        return base::fail(QStringLiteral("無法建立資料夾 %1").arg(native(source.folder)));
    if (const base::Status unpacked = platform::ZipArchive::extract(caseFile, source.folder); !unpacked.ok())
        return base::fail(QStringLiteral("案件檔無法讀取: %1 (%2)").arg(native(caseFile), unpacked.error()));
    base::Result<RowValues> customer = firstMemberRow(source.folder, QStringLiteral("customer"));
    if (!customer.ok())
        return base::fail(QStringLiteral("案件檔無法讀取: %1 (%2)").arg(native(caseFile), customer.error()));
    base::Result<RowValues> project = firstMemberRow(source.folder, QStringLiteral("projects"));
    if (!project.ok())
        return base::fail(QStringLiteral("案件檔無法讀取: %1 (%2)").arg(native(caseFile), project.error()));
    source.customer = *customer;
    source.project = *project;
    const auto stored = [&](const char *field) {
        return valueOf(source.customer, QLatin1String(field)).toString();
    };
    source.chooser = {stored("cust_id").trimmed(), stored("customer"), stored("address"), stored("t_no"),
                      stored("p_no")};
    source.custNo = stored("cust_no").trimmed();
    return source;
}

base::Result<TransferResult> transferCase(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                                          const TransferSource &source, const QString &custId, CaseFileStore &store,
                                          const db::StepGate &gate)
{
    const QString target = custId.trimmed();
    if (target.isEmpty())
        return base::fail(QStringLiteral("未指定客戶"));
    QString err;
    const QString alias = session.freeAlias(QStringLiteral("_CUST"));
    db::Table *customers = openDataTable(session, dataFolder, QStringLiteral("customer"), alias, {}, &err);
    if (!customers)
        return base::fail(err);
    const auto closeCustomers = qScopeGuard([&] {
        if (!session.close(alias))
            frame::recordFailure(QStringLiteral("無法關閉 %1").arg(alias));
    });

    TransferResult result;
    result.custId = target;
    result.prjId = common::newId();
    result.caseFile = caseFilePath(dataFolder, target, result.prjId);

    RowValues customerRow;
    if (findRow(*customers, kCustId, target) > 0) {
        customerRow = rowValues(*customers);
    } else {
        result.newCustomer = true;
        customerRow = knownFields(*customers, source.customer);
        setValueOf(customerRow, kCustId, db::Value(target));
    }

    RowValues projectRow = knownFields(projects, source.project);
    setValueOf(projectRow, kCustId, db::Value(target));
    setValueOf(projectRow, kPrjId, db::Value(result.prjId));
    setValueOf(projectRow, QStringLiteral("temp_old"),
               db::Value(valueOf(projectRow, QStringLiteral("temp")).toDouble() - 1));
    result.prjNo = valueOf(projectRow, QStringLiteral("prj_no")).toString().trimmed();

    db::Transaction txn(session);
    txn.setStepGate(gate);
    const base::Status written = txn.addFile(result.caseFile, [&]() -> base::Status {
        QString why;
        if (!store.writeCopy(source.caseFile, result.caseFile, customerRow, projectRow, &why))
            return base::fail(why);
        return base::ok();
    });
    if (!written.ok())
        return base::fail(native(result.caseFile) + QStringLiteral(": ") + written.error());
    // The writer grades the case: its row takes the grade the file holds.
    CaseIdentity filed;
    QString why;
    if (!store.readIdentity(result.caseFile, filed, &why))
        return txn.rollbackWith(base::fail(native(result.caseFile) + QStringLiteral(": ") + why)).failure();
    if (!filed.projects.isEmpty())
        for (const QString &field : {QStringLiteral("result"), QStringLiteral("b_date2")})
            if (projects.fieldIndex(field) >= 0)
                setValueOf(projectRow, field, valueOf(filed.projects.first(), field));
    if (result.newCustomer)
        if (const base::Result<int> added = txn.appendValues(*customers, customerRow); !added.ok())
            return txn.rollbackWith(added.failure()).failure();
    const base::Result<int> added = txn.appendValues(projects, projectRow);
    if (!added.ok())
        return txn.rollbackWith(added.failure()).failure();
    if (const base::Result<QStringList> done = txn.commit(); !done.ok())
        return done.failure();
    projects.goTo(*added);
    return result;
}

} // namespace cases
