/*
 * Opens one case into the session's tables and cursors, carries changed temperatures and dates
 * into its items, and writes the case back. The order in open() matters: ids come from the file
 * name, then tables, case row, lock, customer and images, loading, changes, relations and
 * recomputation, each step using the rows the earlier ones left. applyCaseChanges() and save()
 * read the projects row that open() stood on, so that cursor has to stay there. save() settles
 * this row first and puts it back when numbering or writing fails.
 */
#include "editor/casedocument.h"

#include "cases/casecursors.h"
#include "cases/datatable.h"
#include "common/images.h"
#include "common/lookups.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/onelinerules.h"
#include "editor/repage.h"

#include <QDir>
#include <QFileInfo>

namespace editor {

namespace {

QString trimmed(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

// The number is read as a double and cut toward zero, so 25.8 gives 25.
int integer(const db::Table &t, const char *field)
{
    return int(t.value(QLatin1String(field)).toDouble());
}

// Stands t on the first row whose field holds value (trimmed); false when none.
bool locate(db::Table &t, const char *field, const QString &value)
{
    for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
        if (trimmed(t, field) == value)
            return true;
    // A miss does not bring the cursor back to where it stood before the search.
    return false;
}

// Turns the outcome of a write on t into a Status. When the table has no error text, the message
// names its alias, so a failure is never blank.
base::Status written(db::Table &t, bool ok)
{
    if (ok)
        return base::ok();
    return base::fail(t.lastError().isEmpty() ? QStringLiteral("資料無法寫入: ") + t.alias() : t.lastError());
}

} // namespace

// The numbers are not one range: 12 to 14 and 17 to 20 are left out, and the breaker, type 1, has
// its own branch in recomputeAll().
bool usesTransformerRules(int tType)
{
    switch (tType) {
    case 7: case 8: case 9: case 10: case 11: case 15: case 16: case 21: return true;
    default: return false;
    }
}

QString heldElsewhereText()
{
    return QStringLiteral("此案件正在其他工作站編輯中, 本次以唯讀開啟, 所做的變更無法存檔.");
}

QString readOnlySaveText()
{
    return QStringLiteral("此案件正在其他工作站編輯中, 無法存檔.");
}

// The session is held by reference, so it must outlive the document.
CaseDocument::CaseDocument(db::DataSession &session, cases::CaseFileFolders folders)
    : m_session(session), m_folders(std::move(folders))
{
}

CaseDocument::~CaseDocument()
{
    closeCase();
}

// Only the last path component changes: "data/ab1.dbz" becomes "data/AB1.DBZ", with the folder's
// spelling kept.
QString CaseDocument::upperFileName(const QString &path)
{
    const QFileInfo fi(path);
    const QString folder = path.left(path.size() - fi.fileName().size());
    return folder + fi.fileName().toUpper();
}

base::Status CaseDocument::openTables()
{
    struct Wanted { const char *name; bool readOnly; };
    const Wanted wanted[] = {{"system", false}, {"tb_co", true}, {"tb_dic", false}, {"projects", false}, {"customer", false}};
    for (const Wanted &w : wanted) {
        db::OpenOptions options;
        options.readOnly = w.readOnly;
        QString err;
        if (!cases::openDataTable(m_session, m_folders.tablesDir, QLatin1String(w.name), QString(), options, &err))
            return base::fail(err);
    }
    // The relations are set once the case is loaded: filling related cursors row by row
    // would move every detail cursor at each row.
    QString err;
    if (!cases::newcursor(m_session, m_folders.tablesDir, &err))
        return base::fail(err);
    return base::ok();
}

base::Result<OpenedCase> CaseDocument::open(const QString &path)
{
    OpenedCase out;
    dbz = upperFileName(path);
    // Only the last suffix is cut, so a dot inside the name stays in the stem from which both ids
    // are sliced.
    const QString stem = QFileInfo(dbz).completeBaseName();
    cust_id = stem.left(10);
    prj_id = stem.mid(10, 10);

    // Nothing is written before the case file is known to be readable.
    const QString existing = cases::existingCaseFile(dbz);
    // A case file that does not exist yet is no failure here; only one that is there and cannot be
    // read stops the opening.
    if (!existing.isEmpty())
        if (const base::Status readable = cases::isReadableCaseFile(existing); !readable.ok())
            return readable.failure();
    if (const base::Status opened = openTables(); !opened.ok())
        return opened.failure();

    db::Table *projects = m_session.table(QStringLiteral("projects"));
    db::Table *customer = m_session.table(QStringLiteral("customer"));
    // Besides checking that the case exists, this puts projects on its row, which the reads below
    // and applyCaseChanges() depend on.
    if (!locate(*projects, "prj_id", prj_id))
        return base::fail(QStringLiteral("找不到案件資料: ") + prj_id);
    prj_no = trimmed(*projects, "prj_no");
    // Whole numbers are compared: 25.2 against 25.8 is no change, 25 against 26 is one.
    tempChanged = integer(*projects, "temp_old") != integer(*projects, "temp");

    const base::Result<bool> lock = m_lock.take(dbz);
    // Only a lock that was tried and refused makes the case read-only; a failure to create the
    // lock file does not.
    readOnly = lock.ok() && !*lock;
    if (readOnly)
        out.messages << heldElsewhereText();

    QString pno2;
    if (locate(*customer, "cust_id", cust_id)) {
        pno2 = trimmed(*customer, "p_no2");
        const int flags = integer(*customer, "prt_flag0");
        // Bit 0 decides, but bits 0 and 1 are both set: 4 becomes 7, and the next opening writes
        // nothing. A failed write is only a message, and opening goes on.
        if (!(flags & 1)) {
            if (const base::Status w = written(*customer, customer->setValue(QStringLiteral("prt_flag0"), flags | 3)); !w.ok())
                out.messages << w.error();
            else
                out.changed = true;
        }
    }
    common::SetCo(m_session, pno2);
    common::set_pub_logo_imgs(m_session, common::GetCoNameByPno2(m_session, pno2).toString());
    // Lets closeCase() release the images once, and only if they were set.
    m_logos = true;
    m_session.select(projects);

    if (const base::Status loaded = cases::appenddbz(m_session, dbz, false, m_folders); !loaded.ok())
        return loaded.failure();
    // This writes to the T_MAIN rows just loaded, and runs before the relations are set so that
    // its walks do not move the detail cursors.
    const base::Result<bool> applied = applyCaseChanges();
    if (!applied.ok())
        return applied.failure();
    out.changed = out.changed || *applied;

    const base::Result<Reattached> hung = reattach(m_session, m_folders.baseId);
    if (!hung.ok())
        return hung.failure();
    if (const QString said = reattachedText(*hung); !said.isEmpty()) {
        out.messages << said;
        out.changed = true;
    }
    QString err;
    if (!cases::relateDetails(m_session, &err))
        return base::fail(err);
    // The value rules work on the current item and its detail rows, so recomputation has to wait
    // until the relations are in place.
    if (tempChanged)
        if (const base::Status recomputed = recomputeAll(); !recomputed.ok())
            return recomputed.failure();
    // save() refuses a read-only case, so it is not reported as changed, whatever the steps above
    // did.
    if (readOnly)
        out.changed = false;
    out.readOnly = readOnly;
    m_session.select(projects);
    return out;
}

// The result tells whether a change was due, not whether a row was written: with T_MAIN empty it
// can still be true.
base::Result<bool> CaseDocument::applyCaseChanges()
{
    db::Table *projects = m_session.table(QStringLiteral("projects"));
    db::Table *main = m_session.table(QStringLiteral("T_MAIN"));
    bool changed = false;
    if (tempChanged) {
        const QList<std::pair<QString, db::Value>> values{
            {QStringLiteral("prj_id"), prj_id},
            {QStringLiteral("tester"), projects->value(QStringLiteral("tester"))},
            {QStringLiteral("weather"), projects->value(QStringLiteral("weather"))},
            {QStringLiteral("temp"), projects->value(QStringLiteral("temp"))},
            {QStringLiteral("wet"), projects->value(QStringLiteral("wet"))}};
        for (bool on = main->goTop(); on && !main->eof(); on = main->skip())
            if (const base::Status w = written(*main, main->setValues(values)); !w.ok())
                return w.failure();
        changed = true;
    }
    // Either of the two low bits is enough: a flag of 5 gives 1 here and the date is copied, while
    // 4 gives 0 and the items keep their dates.
    if (integer(*projects, "flag") & 3) {
        const db::Value date = projects->value(QStringLiteral("b_date"));
        for (bool on = main->goTop(); on && !main->eof(); on = main->skip())
            if (const base::Status w = written(*main, main->setValue(QStringLiteral("t_date"), date)); !w.ok())
                return w.failure();
        changed = true;
    }
    main->goTop();
    return changed;
}

base::Status CaseDocument::recomputeAll()
{
    db::Table *main = m_session.table(QStringLiteral("T_MAIN"));
    if (!main)
        return base::ok();
    db::SelectGuard keepSelected(m_session);
    db::RecordGuard keep(*main);
    for (bool on = main->goTop(); on && !main->eof(); on = main->skip()) {
        const int type = integer(*main, "t_type");
        // The three rules of an item all run before their results are checked. The first failure
        // in that order ends the walk, and items already recomputed keep their new values.
        QList<base::Status> steps;
        if (type == 1)
            steps << calc_bk_temp_adj() << calc_bk_n(QStringLiteral("rstuvwabc")) << calc_bk_pf(QStringLiteral("rstuvw123"));
        else if (usesTransformerRules(type))
            steps << calc_tr_temp_adj() << calc_tr_n(QStringLiteral("rst")) << calc_pf_n(QStringLiteral("1234"));
        for (const base::Status &s : steps)
            if (!s.ok())
                return s;
    }
    return base::ok();
}

base::Status CaseDocument::save()
{
    if (readOnly)
        return base::fail(readOnlySaveText());
    db::Table *projects = m_session.table(QStringLiteral("projects"));
    if (!projects || projects->eof())
        return base::fail(QStringLiteral("找不到案件資料: ") + prj_id);
    (void)projects->refresh();   // the values another screen wrote meanwhile
    db::SelectGuard keepSelected(m_session);
    db::Table *current = m_session.current();
    db::RecordGuard keepRecord(current);

    // Both old values are taken before the row is changed, because either failure below needs them
    // to undo the settling.
    const db::Value oldTemp = projects->value(QStringLiteral("temp_old"));
    const int oldFlag = integer(*projects, "flag");
    // Equal temperatures and cleared low bits stop the next opening from applying the same changes
    // again; a flag of 7 becomes 4, its higher bit kept.
    if (const base::Status w = written(*projects, projects->setValues({{QStringLiteral("temp_old"), projects->value(QStringLiteral("temp"))},
                                                                      {QStringLiteral("flag"), oldFlag & ~3}}));
        !w.ok())
        return w;
    if (const base::Status numbered = repage(); !numbered.ok()) {
        (void)projects->setValues({{QStringLiteral("temp_old"), oldTemp}, {QStringLiteral("flag"), oldFlag}});
        return numbered;
    }
    const base::Status saved = cases::savetodbz(m_session, dbz, m_folders);
    // With the old values back, a later opening still sees the pending temperature and date
    // changes. Page numbers already given are not undone here.
    if (!saved.ok()) {
        (void)projects->setValues({{QStringLiteral("temp_old"), oldTemp}, {QStringLiteral("flag"), oldFlag}});
        return saved;
    }
    tempChanged = false;
    return base::ok();
}

base::Status CaseDocument::repage()
{
    return repageCase(m_session, m_folders.baseId);
}

// May be called more than once, as the destructor calls it again: the lock and image steps then
// find nothing to do, and the folder is removed only if it exists.
void CaseDocument::closeCase()
{
    m_lock.release();
    // Before open() has set dbz there is no case whose unpacking folder could be named.
    if (!dbz.isEmpty() && !m_folders.tempDir.isEmpty()) {
        QDir staging(cases::caseStagingFolder(m_folders.tempDir, dbz));
        if (staging.exists())
            staging.removeRecursively();
    }
    if (m_logos) {
        common::release_pub_logo_imgs();
        m_logos = false;
    }
}

} // namespace editor
