/*
 * Converts a folder of old case tables into customer rows, project rows and case archives of the
 * data folder. append3 asks for the folder and reports; importLegacyFolder does the work without
 * asking for one. It copies the old customer, project and event rows into cursors, commits the
 * customers first, then handles each project in a transaction that joins its archive with its row.
 * AppendDataFromQx3 builds one archive by writing its tables into a staging folder and packing
 * that. An error before the project loop ends the import, while a project that fails is noted and
 * the loop goes on.
 */
#include "cases/legacyimport.h"

#include "cases/casefilestore.h"
#include "cases/datatable.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "common/recordid.h"
#include "common/statusline.h"
#include "common/tablehelpers.h"
#include "db/copy.h"
#include "db/memorystore.h"
#include "db/order.h"
#include "db/table.h"
#include "frame/environment.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

namespace cases {

namespace {

const QString kCustomer = QStringLiteral("CUSTOMER");
const QString kProjects = QStringLiteral("PROJECTS");
const QString kItems = QStringLiteral("T_MAIN");
const QString kTree = QStringLiteral("ONELINE");
const QString kEvents = QStringLiteral("EVENTS");
const QString kCustId = QStringLiteral("cust_id");
const QString kPrjId = QStringLiteral("prj_id");
const QString kEqId = QStringLiteral("eq_id");

QStringList legacyTableNames()
{
    return QStringList{kCustomer, kProjects, kItems, kTree, kEvents} + detailCursorNames();
}

// A fresh staging folder for the length of one case file, removed with its files when left.
class Staging
{
public:
    Staging(QString folder, QString root) : m_folder(std::move(folder)), m_root(std::move(root))
    {
        // A folder left from an earlier run is removed first, so that its files cannot mix with
        // the members of this case.
        m_ok = (!QFileInfo::exists(m_folder) || common::RemoveFiles(m_folder, m_root)) && QDir().mkpath(m_folder);
    }
    ~Staging()
    {
        // Runs on every way out of AppendDataFromQx3, early failures included. A destructor cannot
        // return a status, so a folder that cannot be removed is recorded and the result of the
        // conversion stands.
        if (QFileInfo::exists(m_folder) && !common::RemoveFiles(m_folder, m_root))
            frame::recordFailure(QStringLiteral("無法刪除暫存資料夾 ") + QDir::toNativeSeparators(m_folder));
    }
    // A copy would remove the folder in its own destructor while the first object still uses it.
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;
    bool ok() const { return m_ok; }
    QString member(const QString &name) const { return QDir(m_folder).filePath(name.toUpper() + QStringLiteral(".DBF")); }
    const QString &path() const { return m_folder; }

private:
    QString m_folder;
    QString m_root;
    bool m_ok = false;
};

base::Status writeMember(db::Table &t, const Staging &staging, const QString &name)
{
    // writeTo belongs to the in-memory store, so a table backed by another kind of store is
    // refused here.
    auto *store = dynamic_cast<db::MemoryStore *>(&t.store());
    QString err;
    if (!store)
        return base::fail(QStringLiteral("%1 不是工作資料表").arg(name));
    if (!store->writeTo(staging.member(name), true, true, &err))
        return base::fail(QStringLiteral("無法寫入 %1: %2").arg(name, err));
    return base::ok();
}

// The rows of src carried by field name into t (the table engine's conversions); pred narrows them.
base::Status carry(db::Table &t, db::Table *src, const QString &name, const db::RowPredicate &pred = {})
{
    // A table the old folder lacks counts as one without rows: t stays empty and the caller still
    // writes it as a member.
    if (!src)
        return base::ok();
    QString err;
    if (db::appendFrom(t, *src, &err, pred) < 0)
        return base::fail(QStringLiteral("無法轉入 %1: %2").arg(name, err));
    return base::ok();
}

// The id of a row to add: kept unless it is not of the record-id form or already taken.
QString keptOrNewId(const QString &id, db::Table &table, const QString &field, QSet<QString> &taken)
{
    QString out = id.trimmed();
    // taken holds the ids given out during this import, findStoredRecord looks at those already in
    // the table. When two old rows carry the same free id, the first keeps it and the second gets
    // a new one.
    if (!common::isRecordId(out) || taken.contains(out) || findStoredRecord(table, field, db::Value(out)) > 0)
        out = common::newId();
    taken.insert(out);
    return out;
}

QString caseLabel(const RowValues &project)
{
    const QString no = valueOf(project, QStringLiteral("prj_no")).toString().trimmed();
    // A project without a number is named by its id, so that a failure message can still be
    // matched to a case.
    return no.isEmpty() ? valueOf(project, kPrjId).toString().trimmed() : no;
}

} // namespace

QString legacyFolderPrompt() { return QStringLiteral("請選擇存放 QX3 專案的目錄"); }
QString notLegacyFolderText() { return QStringLiteral("此目錄不是存放  QX3 專案的目錄!"); }

QString legacyDoneText(int converted, int found)
{
    return QStringLiteral("轉入完成. ( %1/%2)").arg(converted).arg(found);
}

bool isLegacyFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // These three tables must exist; ONELINE, EVENTS and the detail tables may be missing and are
    // then treated as empty.
    for (const QString &name : {kItems, kCustomer, kProjects})
        if (dataTablePath(folder, name).isEmpty())
            return false;
    return true;
}

base::Result<std::unique_ptr<LegacyFolder>> LegacyFolder::open(const QString &folder)
{
    if (!isLegacyFolder(folder))
        return base::fail(notLegacyFolderText());
    std::unique_ptr<LegacyFolder> f(new LegacyFolder);
    f->m_path = folder;
    // Set before the tables are opened and read, so that rows marked deleted in the old folder are
    // not carried over.
    f->m_session.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    for (const QString &name : legacyTableNames()) {
        const QString path = dataTablePath(folder, name);
        // The table stays unopened; table() then yields null for it, which carry accepts as no
        // rows.
        if (path.isEmpty())
            continue;
        QString err;
        if (!f->m_session.open(path, name, &err, ro))
            return base::fail(QStringLiteral("無法讀取舊版資料表 %1: %2").arg(QDir::toNativeSeparators(path), err));
    }
    return f;
}

db::Table *LegacyFolder::table(const QString &name) const
{
    return m_session.table(name);
}

// Tells whether a detail row belongs to the case being built, by looking for its eq_id among the
// items in T_MAIN of session. The answer is right only once T_MAIN holds the items of that one
// case and no others, so the items have to be carried before the details.
bool isThisPrj(db::DataSession &session, const QString &eqId)
{
    db::Table *items = session.table(kItems);
    const QString key = eqId.trimmed();
    const int field = items ? items->fieldIndex(kEqId) : -1;
    // A blank eq_id belongs to no item, and without the tag there is nothing to seek in; both
    // answer false, which leaves the detail row out.
    if (field < 0 || key.isEmpty() || !items->hasTag(kEqId))
        return false;
    // The seek needs the eq_id order. The order found on entry is kept and set again afterwards,
    // and both switches are skipped when it is eq_id already.
    const QString before = items->order();
    if (before.compare(kEqId, Qt::CaseInsensitive) != 0 && !items->setOrder(kEqId))
        return false;
    const bool found = items->seek(db::keys::textBytes(key, items->structure().field(field).width), false);
    // A failed return to the former order does not alter the answer, so it is recorded and not
    // reported to the caller.
    if (before.compare(kEqId, Qt::CaseInsensitive) != 0 && !items->setOrder(before))
        frame::recordFailure(QStringLiteral("T_MAIN: ") + items->lastError());
    return found;
}

// Builds the archive dbz of one case in a fixed order: customer and project, tree, events, items,
// then details, each written to the staging folder as soon as it is filled. Any failure returns at
// once, before the archive is written.
base::Status AppendDataFromQx3(const LegacyFolder &folder, const LegacyCase &legacyCase, db::Table &events,
                               const db::Table &customerLayout, const db::Table &projectLayout,
                               const QString &dbz, const CaseFileFolders &folders, const CursorWidths &widths)
{
    db::DataSession work;
    QString err;
    if (!newcursor(work, widths, &err))
        return base::fail(err);
    const QString root = folders.tempDir.isEmpty() ? QDir::tempPath() : folders.tempDir;
    const Staging staging(caseStagingFolder(folders.tempDir, dbz), root);
    if (!staging.ok())
        return base::fail(QStringLiteral("無法建立資料夾 %1").arg(QDir::toNativeSeparators(staging.path())));

    // These two members come from the rows prepared by the caller, which carry the ids given in
    // this import, and not from the old tables, whose ids may have been replaced.
    const std::pair<QString, std::pair<const db::Table *, const RowValues *>> identity[] = {
        {kCustomer, {&customerLayout, &legacyCase.customer}},
        {kProjects, {&projectLayout, &legacyCase.project}},
    };
    for (const auto &[name, source] : identity) {
        db::Table *t = work.createCursorLike(name, *source.first, false, &err);
        if (!t || !t->appendValues(*source.second))
            return base::fail(QStringLiteral("無法建立 %1: %2").arg(name, t ? t->lastError() : err));
        if (const base::Status w = writeMember(*t, staging, name); !w.ok())
            return w;
    }

    db::Table *tree = work.table(kTree);
    // Carried without a predicate: every case gets the whole tree table of the old folder.
    if (const base::Status s = carry(*tree, folder.table(kTree), kTree); !s.ok())
        return s;
    if (const base::Status w = writeMember(*tree, staging, kTree); !w.ok())
        return w;

    // The caller filled this cursor once, and the same rows go into the archive of each case.
    if (const base::Status w = writeMember(events, staging, kEvents); !w.ok())
        return w;

    db::Table *items = work.table(kItems);
    const QString oldId = legacyCase.oldPrjId.trimmed();
    const db::Value prjId = valueOf(legacyCase.project, kPrjId);
    // The old rows still carry the old case id, so they are picked by it, compared without
    // surrounding blanks; the loop below then gives them the new one.
    if (const base::Status s = carry(*items, folder.table(kItems), kItems,
                                     [&](const db::Table &src) { return src.value(kPrjId).toString().trimmed() == oldId; });
        !s.ok())
        return s;
    for (bool more = items->goTop(); more && !items->eof(); more = items->skip())
        if (!items->setValue(kPrjId, prjId))
            return base::fail(QStringLiteral("無法寫入 T_MAIN: %1").arg(items->lastError()));
    if (const base::Status w = writeMember(*items, staging, kItems); !w.ok())
        return w;

    // Has to follow the filling of T_MAIN, since isThisPrj looks there. Detail rows are tied to a
    // case through eq_id, so the changed prj_id does not affect the match.
    for (const QString &name : detailCursorNames()) {
        db::Table *t = work.table(name);
        if (!t)
            return base::fail(QStringLiteral("%1 未開啟").arg(name));
        if (const base::Status s = carry(*t, folder.table(name), name,
                                         [&](const db::Table &src) { return isThisPrj(work, src.value(kEqId).toString()); });
            !s.ok())
            return s;
        if (const base::Status w = writeMember(*t, staging, name); !w.ok())
            return w;
        // Closed as soon as it is written, so the rows of all detail tables need not be held at
        // the same time.
        work.close(name);
    }
    closecursors(work);
    // The archive is written before staging goes out of scope, as the return value is computed
    // first and the folder removed after it.
    return writeCaseArchive(staging.path(), dbz, true);
}

base::Result<LegacyImportResult> importLegacyFolder(db::DataSession &session, db::Table &projects,
                                                    const QString &dataFolder, const QString &folder,
                                                    const CaseFileFolders &folders, const db::StepGate &gate)
{
    base::Result<std::unique_ptr<LegacyFolder>> opened = LegacyFolder::open(folder);
    if (!opened.ok())
        return opened.failure();
    const LegacyFolder &legacy = **opened;
    const CursorWidths widths = readCursorWidths(dataFolder);

    QString err;
    // A free alias avoids a clash with a customer table the caller may have open in this session.
    // The table is opened here and not in a private session because the transaction below is made
    // on session.
    const QString alias = session.freeAlias(QStringLiteral("_CUST"));
    db::Table *customers = openDataTable(session, dataFolder, QStringLiteral("customer"), alias, {}, &err);
    if (!customers)
        return base::fail(err);
    const auto closeCustomers = qScopeGuard([&] { session.close(alias); });

    // The folder's rows in the data folder's layouts, by field name.
    db::DataSession own;
    // The cursors in own take the layouts of the data folder, so the rows read back from them can
    // be appended to its tables.
    own.settings().deletedHidden = true;
    db::Table *customerRows = own.createCursorLike(QStringLiteral("customer_in"), *customers, false, &err);
    db::Table *projectRows = customerRows ? own.createCursorLike(QStringLiteral("projects_in"), projects, false, &err) : nullptr;
    if (!projectRows)
        return base::fail(err);
    // The layout for the events is chosen in three steps: the table of the data folder when it
    // opens, else the one of the old folder, else a cursor without fields. A data folder table
    // that fails to open is no error and falls back to the next step.
    db::Table *eventLayout = legacy.table(kEvents);
    db::DataSession layouts;
    db::OpenOptions ro;
    ro.readOnly = true;
    if (const QString path = dataTablePath(dataFolder, QStringLiteral("events")); !path.isEmpty())
        if (db::Table *present = layouts.open(path, QStringLiteral("events"), &err, ro))
            eventLayout = present;
    db::Table *events = eventLayout ? own.createCursorLike(QStringLiteral("events"), *eventLayout, false, &err)
                                    : own.createCursor(QStringLiteral("events"), db::Structure(QList<db::FieldDef>{}), {}, &err);
    if (!events)
        return base::fail(err);
    for (const auto &[t, name] : {std::pair{customerRows, kCustomer}, std::pair{projectRows, kProjects},
                                  std::pair{events, kEvents}})
        if (const base::Status s = carry(*t, legacy.table(name), name); !s.ok())
            return s.failure();

    LegacyImportResult result;
    RowValues customer;
    {
        // All customer rows share one transaction: if one cannot be added, none is. The block ends
        // it before the first project opens its own.
        db::Transaction txn(session);
        txn.setStepGate(gate);
        QSet<QString> taken;
        for (bool more = customerRows->goTop(); more && !customerRows->eof(); more = customerRows->skip()) {
            RowValues row = rowValues(*customerRows);
            setValueOf(row, kCustId, keptOrNewId(valueOf(row, kCustId).toString(), *customers, kCustId, taken));
            if (const base::Result<int> added = txn.appendValues(*customers, row); !added.ok())
                return txn.rollbackWith(added.failure()).failure();
            // Overwritten on each pass, so after the loop it is the last customer row. With two
            // customers both are added, and all projects go to the second.
            customer = row;
        }
        // Without a customer row there is nothing to attach projects to; the result goes back with
        // zero counts, which append3 shows as "( 0/0)".
        if (customer.isEmpty())
            return result;
        if (const base::Result<QStringList> done = txn.commit(); !done.ok())
            return done.failure();
    }
    result.custId = valueOf(customer, kCustId).toString();

    // A new set: project ids are checked against other project ids, not against those of the
    // customers.
    QSet<QString> taken;
    for (bool more = projectRows->goTop(); more && !projectRows->eof(); more = projectRows->skip()) {
        ++result.found;
        RowValues row = rowValues(*projectRows);
        // Kept before prj_id is replaced, because the items in the old T_MAIN can be found only by
        // this id.
        const QString oldId = valueOf(row, kPrjId).toString().trimmed();
        setValueOf(row, kCustId, db::Value(result.custId));
        setValueOf(row, kPrjId, db::Value(keptOrNewId(oldId, projects, kPrjId, taken)));
        // The file name is made of both ids, so it can be built only after they have their final
        // values.
        const QString dbz = caseFilePath(dataFolder, result.custId, valueOf(row, kPrjId).toString());
        const LegacyCase legacyCase{oldId, customer, row};
        // One transaction per project, so a failure undoes this case and leaves those committed
        // before it in place.
        db::Transaction txn(session);
        txn.setStepGate(gate);
        // The archive comes first; the row is appended only when the file succeeded, and the
        // commit is reached only when both did.
        base::Status done = txn.addFile(dbz, [&] {
            return AppendDataFromQx3(legacy, legacyCase, *events, *customerRows, *projectRows, dbz, folders, widths);
        });
        if (done.ok())
            if (const base::Result<int> added = txn.appendValues(projects, row); !added.ok())
                done = txn.rollbackWith(added.failure());
        if (done.ok())
            if (const base::Result<QStringList> committed = txn.commit(); !committed.ok())
                done = committed.failure();
        // found was raised at the top of the loop and converted is raised only after a commit, so
        // five projects with one failure end as 4 of 5.
        if (!done.ok()) {
            result.failures << QStringLiteral("案件 %1: %2").arg(caseLabel(row), done.error());
            continue;
        }
        ++result.converted;
    }
    return result;
}

void append3(db::DataSession &session, db::Table &projects, const QString &dataFolder, const CaseFileFolders &folders,
             const std::function<void(const QString &custId)> &showCustomer)
{
    const QString folder = common::chooseFolder(legacyFolderPrompt(), QString());
    // An empty path means no folder was chosen, which ends the import without a message.
    if (folder.isEmpty())
        return;
    if (!isLegacyFolder(folder)) {
        common::Alert(notLegacyFolderText());
        return;
    }
    common::showStatus(QStringLiteral("轉檔中...!"));
    // Clears the status text on every return below, the failing one included; it stays visible
    // while the alerts are open.
    const auto clearStatus = qScopeGuard([] { common::showStatus(QString()); });
    const base::Result<LegacyImportResult> result =
        importLegacyFolder(session, projects, dataFolder, folder, folders);
    if (!result.ok()) {
        common::Alert(result.error());
        return;
    }
    // custId is set once the customers are committed, so the customer is shown even when all
    // projects failed. The callback is tested because calling an empty std::function throws.
    if (!result->custId.isEmpty() && showCustomer)
        showCustomer(result->custId);
    // Failed cases are listed first; the closing count is shown in either case.
    if (!result->failures.isEmpty())
        common::Alert(QStringLiteral("下列案件無法轉入:\n") + result->failures.join(QLatin1Char('\n')));
    common::Alert(legacyDoneText(result->converted, result->found));
}

} // namespace cases
