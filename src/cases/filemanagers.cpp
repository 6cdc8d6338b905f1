#include "cases/filemanagers.h"

#include "cases/casefile.h"
#include "cases/datatable.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "common/rocdate.h"
#include "common/statusline.h"
#include "common/tablehelpers.h"
#include "db/big5.h"
#include "db/copy.h"
#include "db/order.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "db/transaction.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace cases {

namespace {

using Values = QList<std::pair<QString, db::Value>>;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString text(const db::Table &t, const char *field)
{
    return db::rightTrimmed(t.value(QLatin1String(field)).toString());
}

// The existing file name in folder, matched without regard to case; empty when none.
QString fileIn(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList found = dir.entryList({name}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &f : found)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return QString();
}

// Copies from to a name of this copy beside to; the staged path.
base::Result<QString> stageCopy(const QString &from, const QString &to)
{
    const QString staged = to + QStringLiteral(".") + common::newId() + QStringLiteral(".tmp");
    if (!QFile::copy(from, staged)) {
        QFile::remove(staged);
        return base::fail(QStringLiteral("無法複製 %1 到 %2").arg(native(from), native(to)));
    }
    return staged;
}

// Puts staged in place of to in one rename.
base::Status putInPlace(const QString &staged, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(staged.toStdString()), std::filesystem::path(to.toStdString()), ec);
    if (ec) {
        QFile::remove(staged);
        return base::fail(QStringLiteral("無法寫入 %1").arg(native(to)));
    }
    return base::ok();
}

// Copies from over to: staged beside to, then renamed into place.
base::Status copyReplacing(const QString &from, const QString &to)
{
    const base::Result<QString> staged = stageCopy(from, to);
    if (!staged.ok())
        return staged.failure();
    return putInPlace(*staged, to);
}

// Keeps a copy of file in the folder BAK beside it under name.
base::Status keepInBak(const QString &file, const QString &name)
{
    const QString bak = QFileInfo(file).dir().filePath(QStringLiteral("BAK"));
    if (!QDir().mkpath(bak))
        return base::fail(QStringLiteral("無法建立備份資料夾 %1").arg(native(bak)));
    return copyReplacing(file, QDir(bak).filePath(name));
}

// Moves file into the folder BAK beside it under its own name.
base::Status moveIntoBak(const QString &file)
{
    if (const base::Status kept = keepInBak(file, QFileInfo(file).fileName()); !kept.ok())
        return kept;
    if (!QFile::remove(file))
        return base::fail(QStringLiteral("無法刪除 %1").arg(native(file)));
    return base::ok();
}

QString idPrefix(const QString &stem, int at)
{
    return stem.mid(at * 10, 10).toUpper();
}

// The folder and the file names of a chosen path.
QString folderOf(const QString &path)
{
    return db::withTrailingSeparator(QFileInfo(path).absolutePath());
}

// True when the table has the fields of the target's key fields, of the same type and width.
bool keyFieldsMatch(const db::Table &companion, const db::Table &target, const QStringList &keys)
{
    for (const QString &k : keys) {
        const int a = companion.fieldIndex(k);
        const int b = target.fieldIndex(k);
        if (a < 0 || b < 0)
            return false;
        const db::FieldDef &fa = companion.structure().field(a);
        const db::FieldDef &fb = target.structure().field(b);
        if (fa.type != fb.type || fa.width != fb.width)
            return false;
    }
    return true;
}

// The values of the current row of src for the fields target has too.
Values valuesFor(const db::Table &src, const db::Table &target)
{
    Values out;
    for (const db::FieldDef &f : src.structure().fields()) {
        if (f.system || target.fieldIndex(f.name) < 0)
            continue;
        out.append({f.name, src.value(f.name)});
    }
    return out;
}

// The record of the visible row of table whose field equals id; 0 when none.
int rowOf(db::Table &table, const char *field, const QString &id)
{
    for (bool more = table.goTop(); more; more = table.skip())
        if (!table.isDeleted() && text(table, field) == id)
            return table.recno();
    return 0;
}

db::Table *openOwn(db::DataSession &s, const QString &folder, const char *name, bool readOnly, QStringList &errors)
{
    QString err;
    db::OpenOptions o;
    o.readOnly = readOnly;
    db::Table *t = openDataTable(s, folder, QLatin1String(name), QString(), o, &err);
    if (!t)
        errors << err;
    return t;
}

QString withCount(int n, const QString &what)
{
    return QString::number(n) + what;
}

// Appends the companion's rows of id to target inside tx, when target has no row of id. A
// companion whose key fields differ from the target's is passed over: the value is then the
// note that says so (empty otherwise). An unreadable companion is a failure.
base::Result<QString> appendCompanion(db::Transaction &tx, db::DataSession &s, const QString &companionPath, db::Table &target,
                             const char *idField, const QString &id, const QStringList &keyFields,
                             std::optional<QString> *appendedCustId)
{
    QString err;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *companion = s.open(companionPath, s.freeAlias(QStringLiteral("_C")), &err, ro);
    if (!companion)
        return base::fail(QStringLiteral("無法讀取 %1 %2").arg(native(companionPath), err));
    const QString alias = companion->alias();
    base::Status st = base::ok();
    QString note;
    if (!keyFieldsMatch(*companion, target, keyFields)) {
        note = QStringLiteral("%1 的欄位與資料表不符，未抄回資料列").arg(native(companionPath));
    } else if (rowOf(target, idField, id) == 0) {
        for (bool more = companion->goTop(); more && st.ok(); more = companion->skip()) {
            if (companion->isDeleted() || text(*companion, idField) != id)
                continue;
            const base::Result<int> added = tx.appendValues(target, valuesFor(*companion, target));
            if (!added.ok())
                st = added.failure();
            else if (appendedCustId)
                *appendedCustId = text(*companion, "cust_id");
        }
    }
    s.close(alias);
    if (!st.ok())
        return st.failure();
    return note;
}

// The status of a companion's append; its note, when any, goes into notes.
base::Status noted(const base::Result<QString> &appended, QStringList &notes)
{
    if (!appended.ok())
        return appended.failure();
    if (!appended->isEmpty())
        notes << *appended;
    return base::ok();
}

base::Status addIdOnlyCustomer(db::Transaction &tx, db::Table &customer, const QString &custId)
{
    if (custId.isEmpty() || rowOf(customer, "cust_id", custId) != 0)
        return base::ok();
    const base::Result<int> added = tx.appendValues(customer, {{QStringLiteral("cust_id"), db::Value(custId)}});
    return added.ok() ? base::ok() : added.failure();
}

// Commits tx; the file actions it runs afterwards are none here.
base::Status committed(db::Transaction &tx)
{
    const base::Result<QStringList> done = tx.commit();
    return done.ok() ? base::ok() : done.failure();
}

QDate yearStart(int rocYear) { return QDate(rocYear + 1911, 1, 1); }
QDate yearEnd(int rocYear) { return QDate(rocYear + 1911, 12, 31); }

struct CustomerText
{
    QString no;
    QString place;
    QString name;
};

QHash<QString, CustomerText> customersOf(db::Table &customer)
{
    QHash<QString, CustomerText> out;
    for (bool more = customer.goTop(); more; more = customer.skip())
        if (!customer.isDeleted())
            out.insert(text(customer, "cust_id"), {text(customer, "cust_no"), text(customer, "place"), text(customer, "customer")});
    return out;
}

bool big5Less(const QString &a, const QString &b)
{
    return db::toBig5(a) < db::toBig5(b);
}

// A print cursor of text fields (name, width) with its tag main on the two named fields.
base::Status makePrintWork(db::DataSession &session, const QList<std::pair<const char *, int>> &fields,
                           const QList<Values> &rows, const char *key1, const char *key2)
{
    QList<db::FieldDef> defs;
    for (const auto &[name, width] : fields) {
        db::FieldDef f;
        f.name = QString::fromLatin1(name).toUpper();
        f.type = 'C';
        f.width = width;
        defs.append(f);
    }
    const db::IndexTag main{QStringLiteral("main"),
                            db::keys::concat({db::keys::field(QLatin1String(key1)), db::keys::field(QLatin1String(key2))}), false, {}};
    QString err;
    db::Table *t = session.createCursor(QStringLiteral("PrintWork"), db::Structure(defs), {main}, &err);
    if (!t)
        return base::fail(err);
    for (const Values &row : rows) {
        Values cut;
        for (const auto &[name, v] : row) {
            const int width = defs.at(t->fieldIndex(name)).width;
            cut.append({name, db::Value(db::big5Left(v.toString(), width))});
        }
        if (!t->appendValues(cut))
            return base::fail(t->lastError());
    }
    if (!t->setOrder(QStringLiteral("main")))
        return base::fail(t->lastError());
    t->goTop();
    return base::ok();
}

} // namespace

// --- the backup-folder memory ------------------------------------------------------------------

QString backupFolderMemoryPath()
{
    return QDir(common::helperAppDir()).filePath(QStringLiteral("bkup_dir.ini"));
}

QString rememberedBackupFolder(const QString &memoryPath)
{
    QFile f(memoryPath);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString dir = QString::fromUtf8(f.readAll()).trimmed();
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
}

base::Status rememberBackupFolder(const QString &memoryPath, const QString &folder)
{
    QSaveFile f(memoryPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(db::withTrailingSeparator(folder).toUtf8()) < 0 || !f.commit())
        return base::fail(QStringLiteral("無法寫入 %1").arg(native(memoryPath)));
    return base::ok();
}

// --- outcomes ------------------------------------------------------------------------------------

QString backupMessage(const BackupCount &count)
{
    QString m = withCount(count.done, QStringLiteral("個檔案 備份完成!"));
    if (!count.missing.isEmpty())
        m += QLatin1Char('\r') + withCount(int(count.missing.size()), QStringLiteral("個檔案 沒有測試資料或檔案遺失!"));
    for (const QString &f : count.failed)
        m += QLatin1Char('\r') + f;
    return m;
}

QString restoreMessage(const RestoreCount &count, const QString &what)
{
    QString m = QString::number(count.done) + QLatin1Char(' ') + what;
    if (!count.refused.isEmpty())
        m += QStringLiteral("\r下列檔案的名稱不是資料檔的名稱，未抄回:\r") + count.refused.join(QLatin1Char('\r'));
    for (const QString &f : count.failed + count.notes)
        m += QLatin1Char('\r') + f;
    return m;
}

QString deleteMessage(const DeleteCount &count)
{
    QString m = withCount(count.done, QStringLiteral("個檔案 刪除完成!"));
    for (const QString &f : count.failed)
        m += QLatin1Char('\r') + f;
    return m;
}

QString yearSubTitle(int rocYear)
{
    return QString::number(rocYear) + QStringLiteral(" 年度");
}

// --- case files ----------------------------------------------------------------------------------

QString CaseFileRow::dateText() const
{
    return common::dtoc9(date);
}

base::Result<QList<CaseFileRow>> caseFileRows(const QString &dataFolder, int rocYear)
{
    db::DataSession s;
    s.settings().deletedHidden = true;
    QStringList errors;
    db::Table *customer = openOwn(s, dataFolder, "customer", true, errors);
    db::Table *projects = openOwn(s, dataFolder, "projects", true, errors);
    if (!customer || !projects)
        return base::fail(errors.join(QLatin1Char('\n')));
    const QHash<QString, CustomerText> customers = customersOf(*customer);
    const QDate from = yearStart(rocYear), to = yearEnd(rocYear);
    QList<CaseFileRow> rows;
    for (bool more = projects->goTop(); more; more = projects->skip()) {
        const QDate d = projects->value(QStringLiteral("b_date")).toDate();
        const auto c = customers.constFind(text(*projects, "cust_id"));
        if (!d.isValid() || d < from || d > to || c == customers.constEnd())
            continue;
        rows.append({text(*projects, "cust_id"), text(*projects, "prj_id"), text(*projects, "prj_no"), c->no, c->place, d});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CaseFileRow &a, const CaseFileRow &b) { return big5Less(a.prjNo, b.prjNo); });
    return rows;
}

BackupCount backupCaseFiles(const QList<CaseFileRow> &rows, const QString &folder, const CaseFileFolders &folders)
{
    BackupCount count;
    const QString target = db::withTrailingSeparator(folder);
    db::DataSession s;
    s.settings().deletedHidden = true;
    QStringList errors;
    db::Table *projects = openOwn(s, folders.tablesDir, "projects", true, errors);
    for (int i = 0; i < rows.size(); ++i) {
        const CaseFileRow &row = rows.at(i);
        common::showStatus(QStringLiteral("備份檔案中... ") + native(target) + row.fileName());
        const QString file = existingCaseFile(QDir(folders.tablesDir).filePath(row.fileName()));
        if (file.isEmpty()) {
            count.missing.append(i);
            continue;
        }
        if (const base::Status renewed = updatedbzcp(file, folders); !renewed.ok()) {
            count.failed << renewed.error();
            continue;
        }
        if (const base::Status copied = copyReplacing(file, target + row.fileName()); !copied.ok()) {
            count.failed << copied.error();
            continue;
        }
        QString err;
        const QString id = row.prjId, cust = row.custId;
        if (!projects
            || !db::copyToFile(*projects, target + row.key() + QStringLiteral(".DBF"), &err, {}, true,
                               [&id, &cust](const db::Table &t) { return text(t, "prj_id") == id && text(t, "cust_id") == cust; })) {
            count.failed << (projects ? err : errors.join(QLatin1Char('\n')));
            continue;
        }
        ++count.done;
    }
    common::showStatus(QString());
    return count;
}

namespace {

bool isCaseFileName(const QString &name)
{
    const QFileInfo fi(name);
    const QString stem = fi.completeBaseName();
    return fi.suffix().compare(QLatin1String("dbz"), Qt::CaseInsensitive) == 0 && stem.size() == 20
        && common::isRecordId(idPrefix(stem, 0)) && common::isRecordId(idPrefix(stem, 1));
}

base::Status isCaseArchive(const QString &path)
{
    const auto members = platform::ZipArchive::members(path);
    if (!members.ok())
        return base::fail(QStringLiteral("%1 不是可讀取的案件資料檔，未抄回").arg(native(path)));
    for (const platform::ZipMember &m : *members)
        if (QFileInfo(m.name).fileName().compare(QLatin1String("PROJECTS.DBF"), Qt::CaseInsensitive) == 0)
            return base::ok();
    return base::fail(QStringLiteral("%1 不是案件資料檔，未抄回").arg(native(path)));
}

} // namespace

RestoreCount restoreCaseFiles(const QStringList &paths, const CaseFileFolders &folders)
{
    RestoreCount count;
    db::DataSession s;
    s.settings().deletedHidden = true;
    QStringList errors;
    db::Table *customer = openOwn(s, folders.tablesDir, "customer", false, errors);
    db::Table *projects = openOwn(s, folders.tablesDir, "projects", false, errors);
    if (!customer || !projects) {
        count.failed = errors;
        return count;
    }
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (!isCaseFileName(name)) {
            count.refused << name;
            continue;
        }
        const QString stem = QFileInfo(name).completeBaseName();
        const QString custId = idPrefix(stem, 0), prjId = idPrefix(stem, 1);
        const QString existing = existingCaseFile(QDir(folders.tablesDir).filePath(name));
        if (!existing.isEmpty()) {
            QString no, place, prjNo;
            if (rowOf(*customer, "cust_id", custId)) {
                no = text(*customer, "cust_no");
                place = text(*customer, "place");
            }
            if (rowOf(*projects, "prj_id", prjId))
                prjNo = text(*projects, "prj_no");
            const QString heading = no + QLatin1Char(' ') + place + QStringLiteral(" 案號:") + prjNo;
            if (!common::Confirm(heading + QStringLiteral("檔案已經存在，要覆蓋嗎?")))
                continue;
        }
        if (const base::Status archive = isCaseArchive(path); !archive.ok()) {
            count.failed << archive.error();
            continue;
        }
        const QString target = existing.isEmpty() ? QDir(folders.tablesDir).filePath(name) : existing;
        if (!existing.isEmpty()) {
            if (const base::Status kept = keepInBak(existing, stem.toUpper() + QStringLiteral(".BAK")); !kept.ok()) {
                count.failed << kept.error();
                continue;
            }
        }
        const base::Result<QString> staged = stageCopy(path, target);
        if (!staged.ok()) {
            count.failed << staged.error();
            continue;
        }
        db::Transaction tx(s);
        base::Status rows = base::ok();
        const QString companion = fileIn(folderOf(path), stem + QStringLiteral(".DBF"));
        if (!companion.isEmpty()) {
            rows = addIdOnlyCustomer(tx, *customer, custId);
            if (rows.ok())
                rows = noted(appendCompanion(tx, s, companion, *projects, "prj_id", prjId,
                                             {QStringLiteral("prj_id"), QStringLiteral("cust_id")}, nullptr),
                             count.notes);
        }
        if (rows.ok())
            rows = committed(tx);
        if (!rows.ok()) {
            QFile::remove(*staged);
            count.failed << rows.error();
            continue;
        }
        if (const base::Status placed = putInPlace(*staged, target); !placed.ok()) {
            count.failed << placed.error();
            continue;
        }
        ++count.done;
    }
    return count;
}

DeleteCount deleteCaseFiles(const QList<CaseFileRow> &rows, const QString &dataFolder)
{
    DeleteCount count;
    db::DataSession s;
    s.settings().deletedHidden = true;
    QStringList errors;
    db::Table *projects = openOwn(s, dataFolder, "projects", false, errors);
    if (!projects) {
        count.failed = errors;
        return count;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const CaseFileRow &row = rows.at(i);
        common::showStatus(QStringLiteral("刪除檔案... ") + native(db::withTrailingSeparator(dataFolder)) + row.fileName());
        const QString file = existingCaseFile(QDir(dataFolder).filePath(row.fileName()));
        if (!file.isEmpty()) {
            if (const base::Status moved = moveIntoBak(file); !moved.ok()) {
                count.failed << moved.error();
                count.kept << i;
                continue;
            }
        }
        for (bool more = projects->goTop(); more; more = projects->skip()) {
            if (!projects->isDeleted() && text(*projects, "prj_id") == row.prjId && text(*projects, "cust_id") == row.custId) {
                if (!projects->deleteRecord())
                    count.failed << projects->lastError();
                break;
            }
        }
        ++count.done;
    }
    common::showStatus(QString());
    return count;
}

base::Status fillCaseFilePrint(db::DataSession &session, const QList<CaseFileRow> &rows)
{
    QList<Values> values;
    for (const CaseFileRow &r : rows)
        values.append({{QStringLiteral("PRJ_NO"), db::Value(r.prjNo)},
                       {QStringLiteral("CUST_NO"), db::Value(r.custNo)},
                       {QStringLiteral("PLACE"), db::Value(r.place)},
                       {QStringLiteral("FILENAME"), db::Value(r.fileName())},
                       {QStringLiteral("DATESZ"), db::Value(r.dateText())}});
    return makePrintWork(session, {{"prj_no", 14}, {"cust_no", 10}, {"place", 70}, {"filename", 24}, {"datesz", 9}},
                         values, "cust_no", "prj_no");
}

// --- estimate files -------------------------------------------------------------------------------

namespace {

QString bomsFolder(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Boms"));
}

QString prjNameOf(const QString &bomName)
{
    return QFileInfo(bomName).completeBaseName() + QStringLiteral(".prj");
}

bool isEstimateFileName(const QString &name)
{
    const QFileInfo fi(name);
    return fi.suffix().compare(QLatin1String("bom"), Qt::CaseInsensitive) == 0 && fi.completeBaseName().size() == 10
        && common::isRecordId(fi.completeBaseName().toUpper());
}

} // namespace

QString QuotationFileRow::dateText() const
{
    return common::dtoc9(date);
}

QString QuotationFileRow::customerText() const
{
    return custNo + QLatin1Char(' ') + custName;
}

QString QuotationFileRow::amountText() const
{
    return quotationAmountText(amount);
}

QString quotationAmountText(double amount)
{
    const double whole = std::round(amount);
    if (std::fabs(whole) > 999999999.0 || (whole < 0 && whole < -99999999.0))
        return QString(11, QLatin1Char('*'));
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(qint64(whole));
}

base::Result<QList<QuotationFileRow>> quotationFileRows(const QString &dataFolder, int rocYear)
{
    db::DataSession s;
    s.settings().deletedHidden = true;
    QStringList errors;
    db::Table *customer = openOwn(s, dataFolder, "customer", true, errors);
    db::Table *quotation = openOwn(s, dataFolder, "quotation", true, errors);
    if (!customer || !quotation)
        return base::fail(errors.join(QLatin1Char('\n')));
    const QHash<QString, CustomerText> customers = customersOf(*customer);
    const QDate from = yearStart(rocYear), to = yearEnd(rocYear);
    QList<QuotationFileRow> rows;
    for (bool more = quotation->goTop(); more; more = quotation->skip()) {
        const QDate d = quotation->value(QStringLiteral("quo_date")).toDate();
        const auto c = customers.constFind(text(*quotation, "cust_id"));
        if (!d.isValid() || d < from || d > to || c == customers.constEnd())
            continue;
        QuotationFileRow r;
        r.quoId = text(*quotation, "quo_id");
        r.quoNo = quotation->value(QStringLiteral("quo_no")).toString();
        r.desc = text(*quotation, "desc");
        r.custId = text(*quotation, "cust_id");
        r.custNo = c->no;
        r.custName = c->name;
        r.amount = quotation->value(QStringLiteral("amount")).toDouble();
        r.date = d;
        rows.append(r);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const QuotationFileRow &a, const QuotationFileRow &b) { return big5Less(a.quoNo, b.quoNo); });
    return rows;
}

BackupCount backupQuotationFiles(const QList<QuotationFileRow> &rows, const QString &folder, const QString &dataFolder)
{
    BackupCount count;
    const QString target = db::withTrailingSeparator(folder);
    const QString boms = bomsFolder(dataFolder);
    db::DataSession s;
    s.settings().deletedHidden = true;
    QStringList errors;
    db::Table *quotation = openOwn(s, dataFolder, "quotation", true, errors);
    for (int i = 0; i < rows.size(); ++i) {
        const QuotationFileRow &row = rows.at(i);
        common::showStatus(QStringLiteral("備份檔案中... ") + native(target) + row.fileName());
        QString err;
        const QString id = row.quoId;
        if (!quotation
            || !db::copyToFile(*quotation, target + row.quoId + QStringLiteral(".DBF"), &err, {}, true,
                               [&id](const db::Table &t) { return text(t, "quo_id") == id; })) {
            count.failed << (quotation ? err : errors.join(QLatin1Char('\n')));
            continue;
        }
        const QString prj = fileIn(boms, prjNameOf(row.fileName()));
        if (!prj.isEmpty()) {
            if (const base::Status copied = copyReplacing(prj, target + prjNameOf(row.fileName())); !copied.ok()) {
                count.failed << copied.error();
                continue;
            }
        }
        const QString bom = fileIn(boms, row.fileName());
        if (bom.isEmpty()) {
            count.missing.append(i);
            continue;
        }
        if (const base::Status copied = copyReplacing(bom, target + row.fileName()); !copied.ok()) {
            count.failed << copied.error();
            continue;
        }
        ++count.done;
    }
    common::showStatus(QString());
    return count;
}

RestoreCount restoreQuotationFiles(const QStringList &paths, const QString &dataFolder)
{
    RestoreCount count;
    db::DataSession s;
    s.settings().deletedHidden = true;
    QStringList errors;
    db::Table *customer = openOwn(s, dataFolder, "customer", false, errors);
    db::Table *quotation = openOwn(s, dataFolder, "quotation", false, errors);
    const QString boms = bomsFolder(dataFolder);
    if (!customer || !quotation || !QDir().mkpath(boms)) {
        count.failed = errors.isEmpty() ? QStringList{QStringLiteral("無法建立資料夾 %1").arg(native(boms))} : errors;
        return count;
    }
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (!isEstimateFileName(name)) {
            count.refused << name;
            continue;
        }
        const QString quoId = QFileInfo(name).completeBaseName().toUpper();
        const QString existing = fileIn(boms, name);
        std::optional<QString> custId;
        QString quoNo(14, QLatin1Char(' '));
        if (rowOf(*quotation, "quo_id", quoId)) {
            quoNo = quotation->value(QStringLiteral("quo_no")).toString();
            custId = text(*quotation, "cust_id");
        }
        if (!existing.isEmpty() && !common::Confirm(quoNo + QStringLiteral(" 報價檔案已經存在，要覆蓋嗎?")))
            continue;
        const QString bomTarget = existing.isEmpty() ? QDir(boms).filePath(name) : existing;
        const QString prjSource = fileIn(folderOf(path), prjNameOf(name));
        const QString prjExisting = fileIn(boms, prjNameOf(name));
        const QString prjTarget = prjExisting.isEmpty() ? QDir(boms).filePath(prjNameOf(name)) : prjExisting;
        base::Status kept = base::ok();
        if (!existing.isEmpty())
            kept = keepInBak(existing, QFileInfo(existing).fileName());
        if (kept.ok() && !prjSource.isEmpty() && !prjExisting.isEmpty())
            kept = keepInBak(prjExisting, QFileInfo(prjExisting).fileName());
        if (!kept.ok()) {
            count.failed << kept.error();
            continue;
        }
        const base::Result<QString> bomStaged = stageCopy(path, bomTarget);
        if (!bomStaged.ok()) {
            count.failed << bomStaged.error();
            continue;
        }
        std::optional<QString> prjStaged;
        if (!prjSource.isEmpty()) {
            const base::Result<QString> staged = stageCopy(prjSource, prjTarget);
            if (!staged.ok()) {
                QFile::remove(*bomStaged);
                count.failed << staged.error();
                continue;
            }
            prjStaged = *staged;
        }
        db::Transaction tx(s);
        base::Status rows = base::ok();
        const QString companion = fileIn(folderOf(path), QFileInfo(name).completeBaseName() + QStringLiteral(".DBF"));
        if (!companion.isEmpty()) {
            std::optional<QString> appended;
            rows = noted(appendCompanion(tx, s, companion, *quotation, "quo_id", quoId,
                                         {QStringLiteral("quo_id"), QStringLiteral("cust_id")}, &appended),
                         count.notes);
            if (appended)
                custId = appended;
            if (rows.ok() && custId)
                rows = addIdOnlyCustomer(tx, *customer, *custId);
        }
        if (rows.ok())
            rows = committed(tx);
        base::Status placed = rows;
        if (placed.ok())
            placed = putInPlace(*bomStaged, bomTarget);
        else
            QFile::remove(*bomStaged);
        if (prjStaged) {
            if (placed.ok())
                placed = putInPlace(*prjStaged, prjTarget);
            else
                QFile::remove(*prjStaged);
        }
        if (!placed.ok()) {
            count.failed << placed.error();
            continue;
        }
        ++count.done;
    }
    return count;
}

DeleteCount deleteQuotationFiles(const QList<QuotationFileRow> &rows, const QString &dataFolder)
{
    DeleteCount count;
    db::DataSession s;
    s.settings().deletedHidden = true;
    QStringList errors;
    db::Table *quotation = openOwn(s, dataFolder, "quotation", false, errors);
    if (!quotation) {
        count.failed = errors;
        return count;
    }
    const QString boms = bomsFolder(dataFolder);
    for (int i = 0; i < rows.size(); ++i) {
        const QuotationFileRow &row = rows.at(i);
        common::showStatus(QStringLiteral("刪除檔案... ") + native(db::withTrailingSeparator(dataFolder))
                           + QStringLiteral("Boms") + QDir::separator() + row.fileName());
        base::Status moved = base::ok();
        for (const QString &name : {row.fileName(), prjNameOf(row.fileName())})
            if (const QString file = fileIn(boms, name); moved.ok() && !file.isEmpty())
                moved = moveIntoBak(file);
        if (!moved.ok()) {
            count.failed << moved.error();
            count.kept << i;
            continue;
        }
        if (rowOf(*quotation, "quo_id", row.quoId) && !quotation->deleteRecord())
            count.failed << quotation->lastError();
        ++count.done;
    }
    common::showStatus(QString());
    return count;
}

base::Status fillQuotationFilePrint(db::DataSession &session, const QList<QuotationFileRow> &rows)
{
    QList<Values> values;
    for (const QuotationFileRow &r : rows)
        values.append({{QStringLiteral("DATESZ"), db::Value(r.dateText())},
                       {QStringLiteral("QUO_NO"), db::Value(db::rightTrimmed(r.quoNo))},
                       {QStringLiteral("DESC"), db::Value(r.desc)},
                       {QStringLiteral("CUSTOMER"), db::Value(r.customerText())},
                       {QStringLiteral("AMOUNT"), db::Value(r.amountText())},
                       {QStringLiteral("FILENAME"), db::Value(r.fileName())}});
    return makePrintWork(session, {{"datesz", 9}, {"quo_no", 14}, {"desc", 70}, {"customer", 70}, {"amount", 11}, {"filename", 14}},
                         values, "datesz", "quo_no");
}

} // namespace cases
