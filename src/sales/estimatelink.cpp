/*
 * Builds a quotation's item and header files from template tables, hands them to an editor or a
 * preview, and writes the editor's results back to the quotation row. editEstimate publishes the
 * images, lets prepareEstimate stage, check and swap in the tables and fill the header, then calls
 * the runner; storeEstimateSave is the separate way back for name, address and amount.
 * previewEstimate rebuilds nothing and opens the two existing files read-only in the caller's
 * session. Editing and previewing share the report globals, where company images stay published
 * only until the runner or show function returns.
 */
#include "sales/estimatelink.h"

#include "cases/records.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/pdffolders.h"
#include "common/reportchoice.h"
#include "common/tablehelpers.h"
#include "db/copy.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "report/renderer.h"
#include "sales/quotations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sales {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Builds messages of the form "what [ path ]: err"; with an empty err the colon is left out too,
// so callers without a system message can pass QString().
base::Failure fileFailure(const char16_t *what, const QString &path, const QString &err)
{
    return base::fail(QString::fromUtf16(what) + QStringLiteral(" [ ") + native(path) + QStringLiteral(" ]")
                      + (err.isEmpty() ? QString() : QStringLiteral(": ") + err));
}

// Results are ignored because callers also use this where no file exists yet; a table without a
// memo file only has its main file deleted.
void removeTable(const QString &path)
{
    if (const QString memo = db::DbfFile::memoPathFor(path); !memo.isEmpty())
        QFile::remove(memo);
    QFile::remove(path);
}

// The new file of path in the layout of the template table: written beside path (rows of
// path carried over by field name when it exists) and read back. Its path.
base::Result<QString> stageRebuild(const QString &path, const QString &templatePath)
{
    QString err;
    // The layout is copied out of the template inside its own block, so the template is closed
    // again before any new file is made.
    db::Structure layout;
    {
        const auto tpl = db::DbfFile::open(templatePath, db::OpenMode::Shared, true, &err);
        if (!tpl)
            return fileFailure(u"無法讀取範本資料表", templatePath, err);
        layout = db::Structure(tpl->structure().userFields());
    }
    const QFileInfo info(path);
    // The staged name is the target's with "~" in front, in the same folder: Q1.bom is staged as
    // ~Q1.bom. completeBaseName keeps earlier dots, so A.1.bom becomes ~A.1.bom.
    const QString staged = info.dir().filePath(QStringLiteral("~") + info.completeBaseName() + QStringLiteral(".")
                                               + info.suffix());
    // A staged file left by an interrupted run would have the same name, so it goes first.
    removeTable(staged);
    if (!db::DbfFile::create(staged, layout, true, &err))
        return fileFailure(u"無法建立報價內容檔", staged, err);
    // Stays 0 when there is no old file; the check below then expects an empty table.
    int carried = 0;
    {
        db::DataSession work;
        work.settings().deletedHidden = true;
        db::OpenOptions exclusive;
        exclusive.exclusive = true;
        db::Table *out = work.open(staged, QStringLiteral("_NEW"), &err, exclusive);
        if (!out) {
            removeTable(staged);
            return fileFailure(u"無法建立報價內容檔", staged, err);
        }
        // A missing old file is the normal first-time case and not an error. The old table is
        // opened read-only because it must stay as it is until the replacement.
        if (QFileInfo::exists(path)) {
            db::OpenOptions ro;
            ro.readOnly = true;
            db::Table *old = work.open(path, QStringLiteral("_OLD"), &err, ro);
            // -1 stands for a failed open as well as a failed copy, so both leave through the same
            // branch with err filled by whichever call failed.
            carried = old ? db::appendFrom(*out, *old, &err) : -1;
            if (carried < 0) {
                // Both tables must be closed before the deletion, since Windows normally refuses
                // to delete a file that is still open.
                work.closeAll();
                removeTable(staged);
                return fileFailure(u"無法讀取報價內容檔", path, err);
            }
        }
    }
    {
        // The writing session has ended with its block, so this opens the finished file anew and
        // compares its record count with the rows carried. With 12 rows carried, a count of 11
        // drops the staged file and the target is left alone.
        db::DataSession check;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *back = check.open(staged, QStringLiteral("_CHK"), &err, ro);
        if (!back || back->recordCount() != carried) {
            check.closeAll();
            removeTable(staged);
            // err is only meaningful when the open failed; a wrong count has its own text.
            return fileFailure(u"無法寫入報價內容檔", staged, back ? QStringLiteral("筆數不符") : err);
        }
    }
    return staged;
}

QString text(const db::Table &t, const char *field)
{
    return cases::fieldText(t, QLatin1String(field));
}

// The first tb_co row whose name begins with name (the first row for an empty name); the
// table positioned there, or null.
db::Table *companyRow(db::DataSession &s, const QString &name)
{
    // The table is looked up among those open in the session, not opened here. The search moves
    // its record position, and callers read the company's fields from that position.
    db::Table *t = s.table(QStringLiteral("tb_co"));
    if (!t)
        return nullptr;
    const QString wanted = name.trimmed();
    // The match is a case-sensitive prefix in record order, so a shortened name finds the first
    // company that begins with it.
    for (bool on = t->goTop(); on && !t->eof(); on = t->skip())
        if (wanted.isEmpty() || t->value(QStringLiteral("name")).toString().startsWith(wanted))
            return t;
    return nullptr;
}

using Values = QList<std::pair<QString, db::Value>>;

// The new header row from the settings row se of the session.
base::Result<Values> newHeaderRow(const QString &seSys, const QString &seDir, const QDate &today)
{
    db::DataSession work;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *se = work.open(seSys, QStringLiteral("se"), &err, ro);
    if (!se)
        return fileFailure(u"無法讀取報價設定檔", seSys, err);
    Values row;
    // With an empty settings table the copied fields are left out, but the fixed page values below
    // are still set.
    const bool has = se->goTop();
    // Fields the settings table lacks are skipped here; those the header lacks are dropped later
    // by present().
    for (const char *f : {"notitle", "refdbf", "dis_type", "dec1", "dec10", "dec100", "dec1000", "decs", "p_level",
                          "p_sum_loc"})
        if (has && se->fieldIndex(QLatin1String(f)) >= 0)
            row.append({QLatin1String(f), se->value(QLatin1String(f))});
    // All blanks are removed, inner ones included, before the name is turned into a layout path
    // under seDir.
    QString form = has ? se->value(QStringLiteral("reportform")).toString() : QString();
    form.remove(QLatin1Char(' '));
    // Only a starting value: writeHeader sets p_date to the quotation's date right after adding
    // the row.
    row.append({QStringLiteral("p_date"), db::Value(today)});
    row.append({QStringLiteral("p_b_page"), db::Value(1)});
    row.append({QStringLiteral("p_rows"), db::Value(25)});
    row.append({QStringLiteral("p_cols"), db::Value(40)});
    row.append({QStringLiteral("reportform"), db::Value(common::layoutFilePath(seDir, form))});
    return row;
}

// The header fields written from the quotation.
Values quotationHeader(db::DataSession &s, const EstimateQuotation &q, bool withCustomer)
{
    Values v = {{QStringLiteral("cust_no"), db::Value(q.custNo)},
                {QStringLiteral("av_days"), db::Value(q.validDays)},
                {QStringLiteral("pay_type"), db::Value(q.payType)}};
    // Null when tb_co is not open or no name matches. The company fields are then written as empty
    // strings, which clears what an earlier edit left in the header.
    db::Table *co = companyRow(s, q.companyName);
    const auto coText = [co](const char *field) { return co ? text(*co, field) : QString(); };
    v.append({QStringLiteral("co_name"), db::Value(coText("name"))});
    v.append({QStringLiteral("co_addr"), db::Value(coText("address"))});
    v.append({QStringLiteral("co_fax"), db::Value(coText("fax"))});
    v.append({QStringLiteral("co_logo"), db::Value(coText("logo"))});
    v.append({QStringLiteral("co_no"), db::Value(coText("no"))});
    v.append({QStringLiteral("co_tel"), db::Value(co ? coText("tel_1") + QLatin1Char(' ') + coText("tel_2") : QString())});
    v.append({QStringLiteral("prj_name"), db::Value(q.projectName)});
    v.append({QStringLiteral("prj_no"), db::Value(q.quoNo)});
    v.append({QStringLiteral("prj_cust"), db::Value(q.custName)});
    v.append({QStringLiteral("prj_addr"), db::Value(q.siteAddress)});
    v.append({QStringLiteral("p_maker"), db::Value(q.staffNames)});
    v.append({QStringLiteral("p_date"), db::Value(q.quoDate)});
    // The caller decides this from the header's own layout, see writeHeader.
    if (withCustomer) {
        v.append({QStringLiteral("cust_ctk"), db::Value(q.contact)});
        v.append({QStringLiteral("cust_addr"), db::Value(q.custAddress)});
        v.append({QStringLiteral("cust_tel"), db::Value(q.custTel)});
        v.append({QStringLiteral("cust_fax"), db::Value(q.custFax)});
    }
    return v;
}

// Only the fields the header has.
Values present(const db::Table &t, const Values &values)
{
    // Keeps the order of values and silently drops unknown names, so a template with fewer fields
    // can still be filled.
    Values out;
    for (const auto &p : values)
        if (t.fieldIndex(p.first) >= 0)
            out.append(p);
    return out;
}

// Runs on every preparation. An existing row keeps its page settings and only gets the quotation's
// fields; an empty table first gets a row from the settings.
base::Status writeHeader(db::DataSession &s, const QString &header, const EstimateFolders &folders,
                         const EstimateQuotation &q, const QDate &today)
{
    db::DataSession work;
    QString err;
    db::Table *t = work.open(header, QStringLiteral("_PRJ"), &err);
    if (!t)
        return fileFailure(u"無法開啟報價內容表頭檔", header, err);
    // goTop fails on a table without rows, which is the case for a header file just created with
    // nothing to carry over.
    if (!t->goTop()) {
        const base::Result<Values> row = newHeaderRow(folders.seSys, folders.seDir, today);
        if (!row.ok())
            return row.failure();
        if (!t->appendValues(present(*t, row.value())))
            return fileFailure(u"無法寫入報價內容表頭檔", header, t->lastError());
    }
    // The customer fields are written only when cust_ctk exists as a character field; a header
    // that lacks it, or has it with another type, keeps its customer values untouched.
    const int ctk = t->structure().indexOf(QStringLiteral("cust_ctk"));
    const bool withCustomer = ctk >= 0 && t->structure().field(ctk).type == 'C';
    // Acts on the row goTop found or the one just added.
    if (!t->setValues(present(*t, quotationHeader(s, q, withCustomer))))
        return fileFailure(u"無法寫入報價內容表頭檔", header, t->lastError());
    return base::ok();
}

} // namespace

EstimateFiles estimateFiles(const QString &bomDir, const QString &quoId)
{
    const QDir dir(bomDir);
    // A file found by estimateFile wins, so its existing spelling is kept; otherwise the path is
    // put together as <quoId>.<ext>, and the returned file need not exist yet.
    const auto pick = [&](const char *ext) {
        const QString found = estimateFile(bomDir, quoId, QLatin1String(ext));
        return found.isEmpty() ? dir.filePath(quoId + QLatin1Char('.') + QLatin1String(ext)) : found;
    };
    return {pick("bom"), pick("prj")};
}

void publishCompanyImages(db::DataSession &s, const QString &companyName, bool approved, report::Globals &globals)
{
    common::set_pub_logo_imgs(s, companyName, globals);
    if (approved)
        return;
    const QStringList &names = common::logoVariableNames();
    // Starts at 1 because the first name is the logo, which stays even for a quotation not
    // approved. The names after it are set to empty strings rather than left with earlier values.
    for (int i = 1; i < names.size(); ++i)
        globals.set(names.at(i), db::Value(QString()));
}

void setEstimateLayoutValues(qint64 contractAmount, const QString &custTaxNo, report::Globals &globals)
{
    globals.set(QStringLiteral("amt_meet"), db::Value(contractAmount));
    globals.set(QStringLiteral("cust_idno"), db::Value(custTaxNo));
}

QString estimatePdfPath(const QString &custNo, const QString &custName, const QString &quoNo, const QString &projectName)
{
    // The folder is joined to the file name without a separator, so it has to end in one.
    const QString folder = common::GetPdfDir(common::PDF_CP_DIR(custNo, custName));
    if (folder.isEmpty())
        return QString();
    // Empty parts become "_", which keeps the number of dots constant: quoNo "Q1" without a
    // project name gives 報價單.Q1._.PDF.
    const auto safe = [](const QString &t) {
        const QString v = common::VFN(t);
        return v.isEmpty() ? QStringLiteral("_") : v;
    };
    return folder + QStringLiteral("報價單.") + safe(quoNo) + QLatin1Char('.') + safe(projectName) + QStringLiteral(".PDF");
}

int estimateApplyType(db::DataSession &s)
{
    common::OwnOpening system(s, QStringLiteral("system"));
    db::Table *t = system.table();
    // A table that cannot be opened or has no rows counts as 0.
    const int v = t && t->goTop() ? int(t->value(QStringLiteral("se_apply_t")).toDouble()) : 0;
    // Anything other than 2 is read as 1, so values such as 0 or 3 keep an existing item file.
    return v == 2 ? 2 : 1;
}

// Works in three stages: stage each file beside its target, replace the targets once all are
// staged, then fill the header. Failures in the first stage discard the staged files and leave the
// targets alone.
base::Result<EstimateFiles> prepareEstimate(db::DataSession &s, const EstimateFolders &folders,
                                            const EstimateQuotation &q, const EstimatePrepareOptions &options)
{
    if (!QDir().mkpath(folders.bomDir))
        return fileFailure(u"無法建立報價內容目錄", folders.bomDir, QString());
    const EstimateFiles files = estimateFiles(folders.bomDir, q.quoId);
    // Both templates are looked up before anything is staged, so a missing one ends the run early.
    const QString items = common::dataTableFile(folders.dataFolder, QStringLiteral("bom"));
    const QString header = common::dataTableFile(folders.dataFolder, QStringLiteral("prj"));
    if (items.isEmpty() || header.isEmpty())
        return base::fail(QStringLiteral("找不到報價內容範本資料表 (bom.dbf, prj.dbf)"));

    struct Staged
    {
        QString staged;
        QString target;
    };
    // Staged files in the order they will replace their targets, items before header.
    QList<Staged> staged;
    const auto discard = [&] {
        for (const Staged &st : std::as_const(staged))
            removeTable(st.staged);
    };
    // With applyType 1 and an existing item file only the header is staged; with applyType 2, or
    // when the item file is missing, both are.
    const bool keepItems = options.applyType != 2 && QFileInfo::exists(files.items);
    for (const auto &[target, tpl] : {std::pair{files.items, items}, std::pair{files.header, header}}) {
        if (target == files.items && keepItems)
            continue;
        const base::Result<QString> made = stageRebuild(target, tpl);
        if (!made.ok()) {
            discard();
            return made.failure();
        }
        // Added before checkStaged is asked, so that discard also removes the file just refused.
        staged.append({made.value(), target});
        if (options.checkStaged)
            if (const base::Status checked = options.checkStaged(made.value()); !checked.ok()) {
                discard();
                return fileFailure(u"無法更新報價內容檔", target, checked.error());
            }
    }
    // Begins only after the loop above has staged and checked everything; a bad header therefore
    // cannot leave a new item file behind.
    for (int i = 0; i < staged.size(); ++i) {
        QString err;
        if (!db::DbfFile::replaceFiles(staged.at(i).staged, staged.at(i).target, &err)) {
            // The file at i and those after it are still under their staged names and are removed.
            for (int j = i; j < staged.size(); ++j)
                removeTable(staged.at(j).staged);
            return fileFailure(u"無法更新報價內容檔", staged.at(i).target, err);
        }
    }
    // Opens the header at its final path, so it has to follow the replacement.
    if (const base::Status written = writeHeader(s, files.header, folders, q, options.today); !written.ok())
        return written.failure();
    return files;
}

base::Result<EstimateSaved> storeEstimateSave(db::DataSession &s, const QString &quoId, const QString &projectName,
                                              const QString &siteAddress, const estimating::Decimal &amount)
{
    db::Table *t = s.table(QStringLiteral("quotation"));
    // A table that is not open and a quotation that no longer exists both give 0 and end in the
    // same message.
    const int recno = t ? cases::findStoredRecord(*t, QStringLiteral("quo_id"), db::Value(quoId)) : 0;
    if (recno <= 0 || !t->goTo(recno))
        return base::fail(QStringLiteral("找不到此報價單資料, 可能已被其他使用者刪除"));
    EstimateSaved saved;
    Values values;
    // Changes are collected first and stored by one call at the end, so the out-of-range return
    // below leaves the quotation unwritten. Trimming both sides keeps padding from counting as a
    // change.
    if (projectName.trimmed() != text(*t, "desc").trimmed()) {
        saved.nameChanged = true;
        values.append({QStringLiteral("desc"), db::Value(projectName.trimmed())});
    }
    // When unchanged, the name is handed back as read from the table, not in the editor's
    // spelling.
    saved.projectName = saved.nameChanged ? projectName.trimmed() : text(*t, "desc");
    if (siteAddress.trimmed() != text(*t, "prj_addr").trimmed())
        values.append({QStringLiteral("prj_addr"), db::Value(siteAddress.trimmed())});
    // The quotation holds whole amounts, so the decimal is rounded to 0 places; no value comes
    // back when the result does not fit 64 bits.
    const std::optional<qint64> whole = amount.rounded(0).toInt();
    if (!whole)
        return base::fail(QStringLiteral("報價金額超出範圍: ") + amount.toString());
    saved.amount = *whole;
    if (*whole != cases::fieldInt(*t, QStringLiteral("amount")))
        values.append({QStringLiteral("amount"), db::Value(*whole)});
    // Added unconditionally, so setQuotationValues is called even when name, address and amount
    // are all unchanged.
    values.append({QStringLiteral("amt_input"), db::Value(0)});
    if (const base::Status stored = setQuotationValues(s, quoId, values); !stored.ok())
        return stored.failure();
    // The second argument is 0 to match the amt_input just stored.
    saved.amountEditable = amountEditable(saved.amount, 0);
    return saved;
}

base::Status editEstimate(db::DataSession &s, const EstimateFolders &folders, const EstimateQuotation &q,
                          const QDate &today, const EstimateRunner &run, report::Globals &globals)
{
    publishCompanyImages(s, q.companyName, q.approved, globals);
    // Has to be called on each way out after the images are published, whether the preparation
    // fails or the runner has returned.
    const auto withdraw = [&globals] { common::release_pub_logo_imgs(globals); };
    // Comes before prepareEstimate, which may open the same settings file itself. The result is
    // ignored, so a failed field check does not stop the edit.
    if (QFile::exists(folders.seSys))
        (void)common::ChkFields(folders.seSys, QStringLiteral("ApplyType,N,1,0"));
    EstimatePrepareOptions options;
    // Taken from se_apply_t of the system table, not from the ApplyType field checked above.
    options.applyType = estimateApplyType(s);
    options.today = today;
    const base::Result<EstimateFiles> files = prepareEstimate(s, folders, q, options);
    if (!files.ok()) {
        withdraw();
        return files.failure();
    }
    setEstimateLayoutValues(q.contractAmount, q.custTaxNo, globals);
    // May be empty when the PDF folder cannot be made; the editor is still run and receives the
    // empty path.
    const QString pdf = estimatePdfPath(q.custNo, q.custName, q.quoNo, q.projectName);
    // run must not return before the editor is done, because the images are withdrawn on the next
    // line.
    const base::Status ran = run(files.value().items, db::withTrailingSeparator(folders.dataFolder) + QStringLiteral("products.dbf"), pdf);
    withdraw();
    return ran;
}

base::Status previewEstimate(db::DataSession &s, const QString &bomDir, const EstimateQuotation &q,
                             const std::function<base::Status(db::DataSession &)> &show, report::Globals &globals)
{
    // Both files are looked up before images are published, so this early return has nothing to
    // undo.
    const QString items = estimateFile(bomDir, q.quoId, QStringLiteral("bom"));
    const QString header = estimateFile(bomDir, q.quoId, QStringLiteral("prj"));
    if (items.isEmpty() || header.isEmpty())
        return base::fail(QStringLiteral("報價檔遺失."));
    publishCompanyImages(s, q.companyName, q.approved, globals);
    db::SelectGuard keep(s);
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    // Failures are kept in result instead of returned, so closing the tables and withdrawing the
    // images happen on every path from here on.
    base::Status result = base::ok();
    if (!s.open(header, QStringLiteral("WorkBase"), &err, ro))
        result = fileFailure(u"無法開啟報價內容表頭檔", header, err);
    else if (!s.open(items, QStringLiteral("WorkBom"), &err, ro))
        result = fileFailure(u"無法開啟報價內容檔", items, err);
    else
        result = show(s);
    (void)s.close(QStringLiteral("WorkBom"));
    (void)s.close(QStringLiteral("WorkBase"));
    common::release_pub_logo_imgs(globals);
    return result;
}

} // namespace sales

namespace sales {

namespace {
// The slot lives inside the function, so it is initialised on first use and does not depend on the
// start-up order of other files. It begins with a function that reports failure, so it can be
// called before a previewer is set.
EstimatePreviewer &previewerSlot()
{
    static EstimatePreviewer slot = [](db::DataSession &, const QString &) -> base::Status {
        return base::fail(QStringLiteral("報價單預覽尚未提供。"));
    };
    return slot;
}
} // namespace

void setEstimatePreviewer(EstimatePreviewer previewer)
{
    // An empty function is ignored and the previous previewer stays, which keeps the slot
    // callable.
    if (previewer)
        previewerSlot() = std::move(previewer);
}

// Refers to the slot itself, so a reference kept by a caller also sees a previewer set later.
const EstimatePreviewer &estimatePreviewer()
{
    return previewerSlot();
}

} // namespace sales
