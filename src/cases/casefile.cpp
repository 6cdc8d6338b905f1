#include "cases/casefile.h"

#include "catalog/catalog.h"
#include "common/format.h"
#include "common/grading.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"

#include "frame/environment.h"
#include "db/copy.h"
#include "db/dbffile.h"
#include "db/memorystore.h"
#include "db/session.h"
#include "db/table.h"

#include "platform/ziparchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace cases {

namespace {

const catalog::Catalog &cat() { return catalog::Catalog::instance(); }

bool fail(QString *err, const QString &text)
{
    if (err)
        *err = text;
    return false;
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

QString trimmed(const db::Table &t, const QString &field)
{
    return t.fieldIndex(field) < 0 ? QString() : t.value(field).toString().trimmed();
}


// Calls fn on every row not marked deleted, in record order (scope, filter and order aside).
// Stops and returns false when fn does.
bool eachRow(db::Table &t, const std::function<bool(int recno)> &fn)
{
    const int n = t.recordCount();
    for (int r = 1; r <= n; ++r) {
        if (!t.goTo(r) || t.isDeleted())
            continue;
        if (!fn(r))
            return false;
    }
    return true;
}

bool renameOver(const QString &from, const QString &to, QString *why)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    if (ec && why)
        *why = QString::fromStdString(ec.message());
    return !ec;
}

// The file of dir named name in any case; empty when none.
QString entryOf(const QDir &dir, const QString &name, QDir::Filters kind)
{
    const QStringList all = dir.entryList(kind | QDir::Hidden | QDir::System);
    if (all.contains(name))
        return dir.filePath(name);
    for (const QString &f : all)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return QString();
}

bool removeAnyCase(const QDir &dir, const QString &name)
{
    bool ok = true;
    for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            ok = QFile::remove(dir.filePath(f)) && ok;
    return ok;
}

// A fresh empty folder below root (removed first when it exists).
bool freshFolder(const QString &folder, const QString &root)
{
    if (QFileInfo::exists(folder) && !common::RemoveFiles(folder, root))
        return false;
    return QDir().mkpath(folder);
}

QString tempRoot(const QString &tempDir)
{
    return tempDir.isEmpty() ? QDir::tempPath() : tempDir;
}

// A fresh empty folder below root for the length of an operation; removed with its files when
// left unless kept.
class WorkFolder
{
public:
    WorkFolder(const QString &folder, const QString &root, bool keep = false)
        : m_folder(folder), m_root(root), m_keep(keep), m_ok(freshFolder(folder, root))
    {
    }
    ~WorkFolder()
    {
        if (!m_keep && !common::RemoveFiles(m_folder, m_root))
            frame::recordFailure(QStringLiteral("無法刪除暫存資料夾 ") + m_folder);
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    // False with *err naming the folder when it could not be made.
    bool ok(QString *err) const
    {
        return m_ok || fail(err, QStringLiteral("無法建立資料夾 %1").arg(native(m_folder)));
    }
    const QString &path() const { return m_folder; }

private:
    QString m_folder;
    QString m_root;
    bool m_keep;
    bool m_ok;
};

// ---- temporary files of a write ---------------------------------------------------------------

// The machine, as a tag in the names of temporary files beside a shared case file.
QString machineTag()
{
    static const QString tag = [] {
        QByteArray id = QSysInfo::machineUniqueId();
        if (id.isEmpty())
            id = QSysInfo::machineHostName().toUtf8();
        return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(8).toUpper());
    }();
    return tag;
}

// A write of another machine older than this has been given up.
constexpr qint64 kForeignWriteSeconds = 3600;

bool processRunning(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#endif
}

// A temporary name of this write: name + "." + machine + "." + process id + "." + random + "." + suffix.
QString pendingName(const QString &name, const QString &suffix)
{
    return QStringLiteral("%1.%2.%3.%4.%5")
        .arg(name, machineTag())
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(suffix);
}

// Removes from dir what writes of name (the new archive "<stem>.DBN", the backup's copy
// "<stem>.BAK") left behind: the plain name + suffix of earlier versions, and the pending names
// (with whatever the archive component added to them) of processes of this machine that no longer
// run, or of other machines when older than an hour.
void removeStaleWrites(const QDir &dir, const QString &name, const QString &suffix)
{
    static const QString kTail = QStringLiteral(R"((\..*)?$)");
    const QRegularExpression pending(QLatin1Char('^') + QRegularExpression::escape(name)
                                         + QStringLiteral(R"(\.([0-9A-F]{8})\.(\d+)\.[0-9a-fA-F]{8}\.)")
                                         + QRegularExpression::escape(suffix) + kTail,
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression plain(QLatin1Char('^') + QRegularExpression::escape(name + QLatin1Char('.') + suffix) + kTail,
                                   QRegularExpression::CaseInsensitiveOption);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList entries = dir.entryInfoList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : entries) {
        const QRegularExpressionMatch m = pending.match(fi.fileName());
        bool stale = false;
        if (m.hasMatch()) {
            if (m.captured(1).compare(machineTag(), Qt::CaseInsensitive) == 0)
                stale = !processRunning(m.captured(2).toLongLong());
            else
                stale = fi.lastModified().secsTo(now) > kForeignWriteSeconds;
        } else {
            stale = plain.match(fi.fileName()).hasMatch();
        }
        if (stale)
            QFile::remove(fi.filePath());
    }
}

// ---- reading back --------------------------------------------------------------------------

// The archive holds exactly the files of memberFolder with the same bytes (read from the archive
// in memory, their CRCs checked), and every table of it opens.
bool verifyArchive(const QString &archive, const QString &memberFolder, QString *why)
{
    const base::Result<QList<platform::ZipContent>> contents = platform::ZipArchive::readAll(archive);
    if (!contents.ok())
        return fail(why, contents.error());
    const QDir src(memberFolder);
    const QStringList files = src.entryList(QDir::Files | QDir::Hidden);
    QHash<QString, const QByteArray *> stored;
    for (const platform::ZipContent &c : *contents)
        stored.insert(c.name.toUpper(), &c.data);
    if (stored.size() != files.size())
        return fail(why, QStringLiteral("成員數目不符 (%1 / %2)").arg(stored.size()).arg(files.size()));
    for (const QString &f : files) {
        const QByteArray *data = stored.value(f.toUpper());
        QFile staged(src.filePath(f));
        if (!data || !staged.open(QIODevice::ReadOnly) || staged.size() != data->size() || staged.readAll() != *data)
            return fail(why, QStringLiteral("成員 %1 讀回不符").arg(f));
        if (QFileInfo(f).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0) {
            QString e;
            if (!db::DbfFile::open(src.filePath(f), db::OpenMode::Shared, true, &e))
                return fail(why, e);
        }
    }
    return true;
}

} // namespace

// ---- names -------------------------------------------------------------------------------------

QString caseStagingFolder(const QString &tempDir, const QString &dbz)
{
    return QDir(tempRoot(tempDir)).filePath(QFileInfo(dbz).completeBaseName().toUpper()) + QLatin1Char('/');
}

QString existingCaseFile(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.isFile())
        return fi.filePath();
    return entryOf(fi.dir(), fi.fileName(), QDir::Files);
}

base::Status isReadableCaseFile(const QString &path)
{
    if (const auto members = platform::ZipArchive::members(path); !members.ok())
        return base::fail(QStringLiteral("案件檔無法讀取: %1 (%2)").arg(native(path), members.error()));
    return base::ok();
}

// ---- writing -----------------------------------------------------------------------------------

base::Status writeCaseArchive(const QString &memberFolder, const QString &dbz, bool keepBackup)
{
    const QFileInfo fi(dbz);
    const QDir dir = fi.dir();
    const QString stem = fi.completeBaseName().toUpper();
    QString target = existingCaseFile(dbz);
    const bool hadFile = !target.isEmpty();
    if (!hadFile)
        target = dir.filePath(fi.fileName().toUpper());
    if (hadFile)
        if (const base::Status readable = isReadableCaseFile(target); !readable.ok())
            return base::fail(readable.error() + QStringLiteral("，未覆蓋此檔案"));

    removeStaleWrites(dir, stem, QStringLiteral("DBN"));
    const QString dbn = dir.filePath(pendingName(stem, QStringLiteral("DBN")));
    // The new archive never outlives a write that fails.
    struct Pending
    {
        QString path;
        ~Pending()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } pending{dbn};
    if (const base::Status packed = platform::ZipArchive::compress(dbn, QDir(memberFolder).filePath(QStringLiteral("*.*")));
        !packed.ok() || !QFileInfo::exists(dbn))
        return base::fail(QStringLiteral("無法產生案件檔: %1 (%2)")
                              .arg(native(dbn), packed.ok() ? QStringLiteral("檔案不存在") : packed.error()));

    QString why;
    if (!verifyArchive(dbn, memberFolder, &why))
        return base::fail(QStringLiteral("案件檔讀回檢查失敗: %1 (%2)").arg(native(dbn), why));

    if (keepBackup) {
        QString bakDir = entryOf(dir, QStringLiteral("BAK"), QDir::Dirs | QDir::NoDotAndDotDot);
        if (bakDir.isEmpty())
            bakDir = dir.filePath(QStringLiteral("BAK"));
        if (!QDir().mkpath(bakDir) || !QFileInfo(bakDir).isDir())
            return base::fail(QStringLiteral("無法建立備份資料夾 %1，原案件檔未更動: %2").arg(native(bakDir), native(target)));
        if (hadFile) {
            const QDir bak(bakDir);
            const QString bakName = stem + QStringLiteral(".BAK");
            removeStaleWrites(bak, bakName, QStringLiteral("PART"));
            const QString part = bak.filePath(pendingName(bakName, QStringLiteral("PART")));
            if (!QFile::copy(target, part) || !renameOver(part, bak.filePath(bakName), &why)) {
                QFile::remove(part);
                return base::fail(QStringLiteral("無法備份案件檔 %1，原案件檔未更動").arg(native(target)));
            }
            for (const QString &f : bak.entryList({bakName}, QDir::Files))
                if (f != bakName)
                    QFile::remove(bak.filePath(f));
        }
    }
    if (!renameOver(dbn, target, &why))
        return base::fail(QStringLiteral("無法將新案件檔 %1 改名為 %2 (%3)，原案件檔未更動")
                              .arg(native(dbn), native(target), why));
    pending.path.clear();
    if (const base::Status synced = platform::syncToDisk(dir.path()); !synced.ok())
        return base::fail(QStringLiteral("新案件檔 %1 已就位，但無法確認寫入磁碟: %2").arg(native(target), synced.error()));
    return base::ok();
}

namespace {

// The grade fields of the one-row detail tables (T_BK adds its T_BK2 row).
struct GradeRule
{
    const char *table;
    QStringList fields;
};

const QList<GradeRule> &gradeRules()
{
    static const QList<GradeRule> rules = {
        {"T_BK", {"po_r_s", "po_s_s", "po_t_s", "po_u_s", "po_v_s", "po_w_s", "pc_1_s", "pc_2_s", "pc_3_s",
                  "r_1_r_s", "r_1_s", "r_2_r_s", "r_2_s", "r_3_r_s", "r_3_s"}},
        {"T_BK2", {"r_result", "s_result", "t_result", "u_result", "v_result", "w_result", "a_result",
                   "b_result", "c_result"}},
        {"T_DCO_RY", {"t_ry_s_r", "t_ry_s_s", "t_ry_s_t", "t_ry_s_n", "it_d_s_r", "it_d_s_s", "it_d_s_t",
                      "it_d_s_n1", "it_d_s_n2", "r_t_status", "s_t_status", "t_t_status", "n_t_status"}},
        {"T_DF_RY", {"t2_s_r", "t2_s_s", "t2_s_t", "t3_s_r", "t3_s_s", "t3_s_t"}},
        {"T_TR", {"result", "r_result", "s_result", "t_result"}},
        {"T_RX", {"w_result", "result"}},
        {"T_MTR_RY", {"t2_result", "t3_result", "t3_result2", "t4_result", "t5_result", "t5_result2",
                      "t6_result", "t7_s_r", "t7_s_s", "t7_s_t", "t7_s_n1", "t7_s_n2"}},
        {"T_TRX", {"tap1_s", "tap2_s", "tap3_s", "tap4_s", "tap5_s", "h1_h2_s", "h2_h3_s", "h3_h1_s"}},
        {"T_LC", {"r_result", "s_result", "t_result"}},
        {"T_OIL", {"result"}},
    };
    return rules;
}

const QStringList kPowerFactorFields{"t1_result", "t2_result", "t3_result", "t4_result"};

// The rows of a detail table by item id (trimmed), in record order, rows marked deleted left out.
using RowsById = QHash<QString, QList<int>>;

RowsById rowsById(db::Table &t)
{
    RowsById out;
    if (t.fieldIndex(QStringLiteral("eq_id")) < 0)
        return out;
    eachRow(t, [&](int r) {
        out[trimmed(t, QStringLiteral("eq_id"))].append(r);
        return true;
    });
    return out;
}

// The grade letters of the fields of rows (the first row only unless all).
QString gradeText(db::Table &t, const QList<int> &rows, const QStringList &fields, bool all)
{
    QString s;
    for (int i = 0; i < rows.size() && (all || i == 0); ++i) {
        t.goTo(rows.at(i));
        for (const QString &f : fields)
            if (t.fieldIndex(f) >= 0)
                s += t.value(f).toString();
    }
    return s;
}

class Grader
{
public:
    explicit Grader(db::DataSession &s) : m_s(s) {}

    // The grade of an item; nullopt when its t_result is to be kept.
    std::optional<QString> grade(int tType, const QString &eqId, qint64 pfFlag)
    {
        const QString table = common::GetDataAlias(tType).toUpper();
        if (table.isEmpty())
            return std::nullopt;
        db::Table *t = m_s.table(table);
        if (!t)
            return std::nullopt;
        const QList<int> rows = index(table).value(eqId);
        if (table == QLatin1String("T_OTHER"))
            return QStringLiteral(" ");
        if (rows.isEmpty())
            return QStringLiteral(" ");
        if (table == QLatin1String("T_HI")) {
            t->goTo(rows.first());
            const QString r = t->fieldIndex(QStringLiteral("result")) >= 0 ? t->value(QStringLiteral("result")).toString() : QString();
            return r.isEmpty() ? QStringLiteral(" ") : r.left(1);
        }
        if (table == QLatin1String("T_GND")) {
            bool g = false;
            for (int r : rows) {
                t->goTo(r);
                const QString v = trimmed(*t, QStringLiteral("result"));
                if (v == QLatin1String("D"))
                    return QStringLiteral("D");
                g = g || v == QLatin1String("G");
            }
            return g ? QStringLiteral("G") : QStringLiteral(" ");
        }
        const bool several = table == QLatin1String("T_RX") || table == QLatin1String("T_OIL");
        QString letters;
        for (const GradeRule &rule : gradeRules())
            if (table == QLatin1String(rule.table))
                letters = gradeText(*t, rows, rule.fields, several);
        if (table == QLatin1String("T_TR") && tType >= 0 && tType < 63 && ((pfFlag >> tType) & 1))
            letters += gradeText(*t, rows, kPowerFactorFields, false);
        if (table == QLatin1String("T_BK"))
            if (db::Table *bk2 = m_s.table(QStringLiteral("T_BK2")))
                letters += gradeText(*bk2, index(QStringLiteral("T_BK2")).value(eqId), gradeRules().at(1).fields, false);
        return common::GetResult(letters);
    }

private:
    const RowsById &index(const QString &table)
    {
        auto it = m_index.find(table);
        if (it == m_index.end())
            it = m_index.insert(table, rowsById(*m_s.table(table)));
        return *it;
    }

    db::DataSession &m_s;
    QHash<QString, RowsById> m_index;
};

} // namespace

static bool gradeCase(db::DataSession &s, QString *err)
{
    db::Table *items = s.table(QStringLiteral("T_MAIN"));
    db::Table *prj = s.table(QStringLiteral("projects"));
    if (!items || !prj)
        return fail(err, QStringLiteral("%1 未開啟").arg(items ? QStringLiteral("projects") : QStringLiteral("T_MAIN")));
    if (prj->eof())
        return fail(err, QStringLiteral("projects 沒有目前的案件"));
    const qint64 pfFlag = prj->fieldIndex(QStringLiteral("pf_flag")) >= 0 ? qint64(prj->value(QStringLiteral("pf_flag")).toDouble()) : 0;
    bool ok = true;
    QSet<QString> grades;
    {
        db::RecordGuard keepItems(items);
        std::vector<std::unique_ptr<db::RecordGuard>> keepDetails;
        for (const QString &name : cat().testTableNames())
            if (name != QLatin1String("T_MAIN"))
                if (db::Table *t = s.table(name))
                    keepDetails.push_back(std::make_unique<db::RecordGuard>(t));
        Grader grader(s);
        // Items first collected: grading moves the detail tables, which may follow T_MAIN.
        struct Item { int recno; int tType; QString eqId; };
        QList<Item> list;
        eachRow(*items, [&](int r) {
            list.append({r, int(items->value(QStringLiteral("t_type")).toDouble()), trimmed(*items, QStringLiteral("eq_id"))});
            return true;
        });
        for (const Item &it : list) {
            const std::optional<QString> g = grader.grade(it.tType, it.eqId, pfFlag);
            items->goTo(it.recno);
            if (g && !items->setValue(QStringLiteral("t_result"), db::Value(*g))) {
                ok = fail(err, items->lastError());
                continue;
            }
            grades.insert(trimmed(*items, QStringLiteral("t_result")));
        }
        keepDetails.clear();
    }
    QString caseGrade = QStringLiteral(" ");
    for (const char *g : {"B", "I", "D", "G"})
        if (grades.contains(QLatin1String(g))) {
            caseGrade = QLatin1String(g);
            break;
        }
    QList<std::pair<QString, db::Value>> values{{QStringLiteral("result"), db::Value(caseGrade)}};
    if (prj->fieldIndex(QStringLiteral("b_date2")) >= 0)
        values.append({QStringLiteral("b_date2"), db::Value::emptyDate()});
    if (!prj->setValues(values))
        return fail(err, QStringLiteral("無法寫入案件的評定結果: %1").arg(prj->lastError()));
    return ok;
}

namespace {

// Writes the rows of t not marked deleted as the member file path.
bool writeTable(db::Table &t, const QString &path, QString *err)
{
    if (t.hasPendingChanges() && !t.commit(nullptr, true))
        return fail(err, t.lastError());
    if (auto *mem = dynamic_cast<db::MemoryStore *>(&t.store()))
        return mem->writeTo(path, true, true, err);
    db::DataSession own;
    db::Table *copy = own.createCursorLike(QStringLiteral("copy"), t, false, err);
    if (!copy)
        return false;
    db::RecordGuard keep(&t);
    QString why;
    if (!eachRow(t, [&](int) { return db::appendRow(*copy, t, &why); }))
        return fail(err, why);
    return static_cast<db::MemoryStore &>(copy->store()).writeTo(path, true, true, err);
}

// Writes the current row of t (no row at EOF) as the member file path.
bool writeCurrentRow(db::Table &t, const QString &path, QString *err)
{
    db::DataSession own;
    db::Table *copy = own.createCursorLike(QStringLiteral("copy"), t, false, err);
    if (!copy)
        return false;
    if (!t.eof() && !db::appendRow(*copy, t, err))
        return false;
    return static_cast<db::MemoryStore &>(copy->store()).writeTo(path, true, true, err);
}

QString memberPath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name.toUpper() + QStringLiteral(".DBF"));
}

} // namespace

static bool saveCase(db::DataSession &s, const QString &dbz, const CaseFileFolders &folders, QString *err)
{
    db::SelectGuard keepSelected(s);
    db::Table *customer = s.table(QStringLiteral("customer"));
    db::Table *prj = s.table(QStringLiteral("projects"));
    if (!customer || !prj)
        return fail(err, QStringLiteral("%1 未開啟").arg(customer ? QStringLiteral("projects") : QStringLiteral("customer")));
    const QString existing = existingCaseFile(dbz);
    if (!existing.isEmpty())
        if (const base::Status readable = isReadableCaseFile(existing); !readable.ok())
            return fail(err, readable.error() + QStringLiteral("，未覆蓋此檔案"));
    if (!gradeCase(s, err))
        return false;

    const QString staging = caseStagingFolder(folders.tempDir, dbz);
    const WorkFolder work(staging, tempRoot(folders.tempDir), true);
    if (!work.ok(err))
        return false;

    // The company row: the open tb_co's current row, else the first of the data folder's.
    QString why;
    if (db::Table *co = s.table(QStringLiteral("tb_co"))) {
        if (!writeCurrentRow(*co, memberPath(staging, QStringLiteral("TB_CO")), &why))
            return fail(err, why);
    } else if (const QString path = folders.tablesDir.isEmpty()
                   ? QString() : existingCaseFile(QDir(folders.tablesDir).filePath(QStringLiteral("tb_co.dbf")));
               !path.isEmpty()) {
        db::DataSession own;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = own.open(path, QStringLiteral("tb_co"), &why, ro);
        if (!t)
            return fail(err, why);
        t->goTop();
        if (!writeCurrentRow(*t, memberPath(staging, QStringLiteral("TB_CO")), &why))
            return fail(err, why);
    }
    {
        db::RecordGuard keepCustomer(customer);
        db::RecordGuard keepProject(prj);
        if (!writeCurrentRow(*customer, memberPath(staging, QStringLiteral("CUSTOMER")), &why)
            || !writeCurrentRow(*prj, memberPath(staging, QStringLiteral("PROJECTS")), &why))
            return fail(err, why);
    }
    QStringList tables{QStringLiteral("ONELINE"), QStringLiteral("RESULT")};
    tables += cat().testTableNames();
    for (const QString &name : tables)
        if (db::Table *t = s.table(name))
            if (!writeTable(*t, memberPath(staging, name), &why))
                return fail(err, QStringLiteral("無法寫入 %1: %2").arg(name, why));
    const base::Status written = writeCaseArchive(staging, dbz, true);
    return written.ok() || fail(err, written.error());
}

static bool refreshCase(const QString &dbzFile, const CaseFileFolders &folders, QString *err)
{
    const QString staging = caseStagingFolder(folders.tempDir, dbzFile);
    const WorkFolder work(staging, tempRoot(folders.tempDir));
    if (!work.ok(err))
        return false;

    const QString existing = existingCaseFile(dbzFile);
    if (!existing.isEmpty())
        if (const base::Status unpacked = platform::ZipArchive::extract(existing, staging); !unpacked.ok())
            return fail(err, QStringLiteral("案件檔無法讀取: %1 (%2)，未覆蓋此檔案").arg(native(existing), unpacked.error()));

    const QString stem = QFileInfo(dbzFile).completeBaseName().toUpper();
    struct Identity { const char *table; const char *field; QString id; };
    const Identity ids[] = {{"customer", "cust_id", stem.left(10)}, {"projects", "prj_id", stem.right(10)}};
    for (const Identity &id : ids) {
        const QString name = QString::fromLatin1(id.table);
        const QString path = existingCaseFile(QDir(folders.tablesDir).filePath(name + QStringLiteral(".dbf")));
        db::DataSession own;
        db::OpenOptions ro;
        ro.readOnly = true;
        QString why;
        db::Table *t = path.isEmpty() ? nullptr : own.open(path, name, &why, ro);
        if (!t)
            return fail(err, QStringLiteral("無法開啟資料表 %1: %2").arg(name, why));
        db::Table *copy = own.createCursorLike(QStringLiteral("copy"), *t, false, &why);
        if (!copy)
            return fail(err, why);
        const QString field = QString::fromLatin1(id.field);
        if (!eachRow(*t, [&](int) {
                return trimmed(*t, field).toUpper() != id.id || db::appendRow(*copy, *t, &why);
            }))
            return fail(err, why);
        const QDir dir(staging);
        removeAnyCase(dir, name + QStringLiteral(".dbf"));
        removeAnyCase(dir, name + QStringLiteral(".fpt"));
        if (!static_cast<db::MemoryStore &>(copy->store()).writeTo(memberPath(staging, name), true, true, &why))
            return fail(err, why);
    }
    const base::Status written = writeCaseArchive(staging, dbzFile, false);
    return written.ok() || fail(err, written.error());
}

// ---- loading ---------------------------------------------------------------------------------

static bool appendDefaultTree(db::Table &oneline, const QString &baseId, const QString &phWire, double voltage)
{
    const QString root = QStringLiteral("TPC");
    const QString panel = QStringLiteral("MP");
    return oneline.appendValues({{QStringLiteral("id"), baseId}, {QStringLiteral("id_priv"), QString()},
                                 {QStringLiteral("id_type"), 0}, {QStringLiteral("ckt_no"), 0},
                                 {QStringLiteral("ph_wire"), phWire}, {QStringLiteral("voltage"), voltage},
                                 {QStringLiteral("name"), root}})
        && oneline.appendValues({{QStringLiteral("id"), common::newId()}, {QStringLiteral("id_priv"), baseId},
                                 {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), 1},
                                 {QStringLiteral("ph_wire"), phWire}, {QStringLiteral("voltage"), voltage},
                                 {QStringLiteral("name"), panel}});
}

namespace {

// Adds the default tree unless oneline holds the root, with the phases and wires and the voltage
// of its first node in ckt_no order.
bool ensureRoot(db::Table &oneline, const QString &baseId)
{
    bool hasRoot = false;
    int first = 0;
    double firstOrder = 0;
    eachRow(oneline, [&](int r) {
        hasRoot = hasRoot || trimmed(oneline, QStringLiteral("id")) == baseId;
        const double order = oneline.value(QStringLiteral("ckt_no")).toDouble();
        if (!first || order < firstOrder) {
            first = r;
            firstOrder = order;
        }
        return true;
    });
    if (hasRoot)
        return true;
    QString phWire;
    double voltage = 0;
    if (first) {
        oneline.goTo(first);
        phWire = trimmed(oneline, QStringLiteral("ph_wire"));
        voltage = oneline.value(QStringLiteral("voltage")).toDouble();
    }
    return appendDefaultTree(oneline, baseId, phWire.isEmpty() ? QStringLiteral("3f3w") : phWire,
                          voltage == 0 ? 11400 : voltage);
}

// The fresh ids of merge mode: nodes and items of the file, each old id mapped once.
class Rekey
{
public:
    QString node(const QString &old) const { return m_nodes.value(old, old); }
    // The node an item of the file hangs on: its re-keyed node, else (the root, or a node the
    // file does not hold) the open case's root.
    QString itemNode(const QString &old, const QString &root) const { return m_nodes.value(old, root); }
    void addNode(const QString &old) { m_nodes.insert(old, common::newId()); }
    QString item(const QString &old)
    {
        if (old.isEmpty())
            return old;
        auto it = m_items.find(old);
        if (it == m_items.end())
            it = m_items.insert(old, common::newId());
        return *it;
    }

private:
    QHash<QString, QString> m_nodes;
    QHash<QString, QString> m_items;
};

// Sets each field of rows from `from` on to what map gives for its trimmed text.
bool remapRows(db::Table &t, int from, const QStringList &fields,
               const std::function<QString(const QString &field, const QString &value)> &map, QString *err)
{
    const int n = t.recordCount();
    for (int r = from; r <= n; ++r) {
        if (!t.goTo(r))
            continue;
        QList<std::pair<QString, db::Value>> values;
        for (const QString &f : fields)
            if (t.fieldIndex(f) >= 0)
                values.append({f, db::Value(map(f, trimmed(t, f)))});
        if (!values.isEmpty() && !t.setValues(values))
            return fail(err, t.lastError());
    }
    return true;
}

// Blanks fields of every row whose trimmed text is one of the given ones.
bool blankWhere(db::Table &t, const QStringList &fields, const std::function<bool(const QString &)> &empty,
                QString *err)
{
    QString why;
    const bool ok = eachRow(t, [&](int) {
        QList<std::pair<QString, db::Value>> values;
        for (const QString &f : fields)
            if (t.fieldIndex(f) >= 0 && empty(t.value(f).toString()))
                values.append({f, db::Value(QString())});
        if (!values.isEmpty() && !t.setValues(values)) {
            why = t.lastError();
            return false;
        }
        return true;
    });
    return ok || fail(err, why);
}

bool appendResultRows(db::Table &result, db::Table &member, QString *err)
{
    const int f = member.fieldIndex(QStringLiteral("remark"));
    if (f < 0 || member.structure().field(f).type != 'M') {
        QString why;
        return db::appendFrom(result, member, &why) >= 0 || fail(err, why);
    }
    int order = 1;
    const QStringList carried{QStringLiteral("item_no"), QStringLiteral("eqs"), QStringLiteral("result"),
                              QStringLiteral("pages")};
    return eachRow(member, [&](int) {
        QString remark = member.value(f).toString();
        QList<std::pair<QString, db::Value>> values{{QStringLiteral("order_no"), order++},
                                                     {QStringLiteral("remark"), common::CutLine(remark, 60)}};
        for (const QString &c : carried)
            if (member.fieldIndex(c) >= 0)
                values.append({c, member.value(c)});
        if (!result.appendValues(values))
            return fail(err, result.lastError());
        while (!remark.isEmpty()) {
            const QString piece = common::CutLine(remark, 60);
            if (piece.isEmpty())
                break;  // a character wider than the line: nothing more can be placed
            if (!result.appendValues({{QStringLiteral("order_no"), order++}, {QStringLiteral("remark"), piece}}))
                return fail(err, result.lastError());
        }
        return true;
    });
}

// Every T_BK item gets a T_BK2 row.
bool completeBreakers(db::DataSession &s, QString *err)
{
    db::Table *bk = s.table(QStringLiteral("T_BK"));
    db::Table *bk2 = s.table(QStringLiteral("T_BK2"));
    if (!bk || !bk2)
        return true;
    QSet<QString> have;
    eachRow(*bk2, [&](int) {
        have.insert(trimmed(*bk2, QStringLiteral("eq_id")));
        return true;
    });
    QStringList missing;
    eachRow(*bk, [&](int) {
        const QString id = trimmed(*bk, QStringLiteral("eq_id"));
        if (!have.contains(id)) {
            have.insert(id);
            missing.append(id);
        }
        return true;
    });
    for (const QString &id : missing)
        if (!bk2->appendValues({{QStringLiteral("eq_id"), id}}))
            return fail(err, bk2->lastError());
    return true;
}

} // namespace

static bool loadCase(db::DataSession &s, const QString &dbz, bool merge, const CaseFileFolders &folders, QString *err)
{
    db::SelectGuard keepSelected(s);
    db::Table *oneline = s.table(QStringLiteral("ONELINE"));
    db::Table *result = s.table(QStringLiteral("RESULT"));
    if (!oneline || !result)
        return fail(err, QStringLiteral("案件的工作資料表未建立"));
    const QString baseId = folders.baseId;
    const QString file = existingCaseFile(dbz);
    if (file.isEmpty()) {
        if (!appendDefaultTree(*oneline, baseId, QStringLiteral("3f3w"), 11400) || !result->appendValues({{QStringLiteral("order_no"), 1}}))
            return fail(err, oneline->lastError() + result->lastError());
        oneline->goTop();
        result->goTop();
        return true;
    }

    // Extract and open every member before anything of the cursors changes.
    const QString staging = caseStagingFolder(folders.tempDir, file);
    const WorkFolder work(staging, tempRoot(folders.tempDir));
    if (!work.ok(err))
        return false;
    if (const base::Status unpacked = platform::ZipArchive::extract(file, staging); !unpacked.ok())
        return fail(err, QStringLiteral("案件檔無法讀取: %1 (%2)").arg(native(file), unpacked.error()));
    db::DataSession members;
    members.settings().deletedHidden = true;
    const QSet<QString> notLoaded{QStringLiteral("TB_CO"), QStringLiteral("CUSTOMER"), QStringLiteral("PROJECTS"),
                                  QStringLiteral("EVENTS")};
    for (const QString &f : QDir(staging).entryList(QDir::Files)) {
        const QFileInfo fi(f);
        const QString name = fi.completeBaseName().toUpper();
        if (fi.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) != 0 || notLoaded.contains(name)
            || members.isOpen(name))
            continue;
        db::OpenOptions ro;
        ro.readOnly = true;
        QString why;
        if (!members.open(QDir(staging).filePath(f), name, &why, ro))
            return fail(err, QStringLiteral("案件檔無法讀取: %1 (%2)").arg(native(file), why));
    }

    // Merge mode: every node and item of the file gets a fresh id.
    Rekey rekey;
    if (merge) {
        if (db::Table *m = members.table(QStringLiteral("ONELINE")))
            eachRow(*m, [&](int) {
                const QString id = trimmed(*m, QStringLiteral("id"));
                if (id != baseId && !id.isEmpty())
                    rekey.addNode(id);
                return true;
            });
    } else {
        for (db::Table *t : {oneline, result})
            if (!t->zap())
                return fail(err, t->lastError());
        for (const QString &name : cat().testTableNames())
            if (db::Table *t = s.table(name); t && !t->zap())
                return fail(err, t->lastError());
    }

    QString why;
    // Appends the member of name into the cursor of that name, then re-keys the new rows.
    auto load = [&](const QString &name) -> bool {
        db::Table *dest = s.table(name);
        db::Table *src = members.table(name);
        if (!dest || !src)
            return true;
        const int before = dest->recordCount();
        db::RowPredicate pred;
        if (merge && name == QLatin1String("ONELINE"))
            pred = [&baseId](const db::Table &t) { return trimmed(t, QStringLiteral("id")) != baseId; };
        if (db::appendFrom(*dest, *src, &why, pred) < 0)
            return fail(err, QStringLiteral("%1: %2").arg(name, why));
        if (!merge)
            return true;
        if (name == QLatin1String("ONELINE"))
            return remapRows(*dest, before + 1, {QStringLiteral("id"), QStringLiteral("id_priv")},
                             [&](const QString &, const QString &v) { return rekey.node(v); }, err);
        if (name == QLatin1String("T_MAIN"))
            return remapRows(*dest, before + 1, {QStringLiteral("id"), QStringLiteral("eq_id")},
                             [&](const QString &f, const QString &v) {
                                 return f == QLatin1String("id") ? rekey.itemNode(v, baseId) : rekey.item(v);
                             }, err);
        return remapRows(*dest, before + 1, {QStringLiteral("eq_id")},
                         [&](const QString &, const QString &v) { return rekey.item(v); }, err);
    };
    // Item ids are drawn in the file's T_MAIN order first, so that items and their rows agree.
    if (merge)
        if (db::Table *m = members.table(QStringLiteral("T_MAIN")))
            eachRow(*m, [&](int) {
                rekey.item(trimmed(*m, QStringLiteral("eq_id")));
                return true;
            });

    bool ok = load(QStringLiteral("ONELINE")) && ensureRoot(*oneline, baseId);
    if (ok)
        if (db::Table *m = members.table(QStringLiteral("RESULT")))
            ok = appendResultRows(*result, *m, err);
    const QStringList zeroTexts{QStringLiteral("it_i_r"), QStringLiteral("it_i_s"), QStringLiteral("it_i_t"),
                                QStringLiteral("it_i_n1"), QStringLiteral("it_i_n2"), QStringLiteral("it_v_r"),
                                QStringLiteral("it_v_s"), QStringLiteral("it_v_t"), QStringLiteral("it_v_n1"),
                                QStringLiteral("it_v_n2")};
    const QString zero2 = common::strN(0, 8, 2);
    const QString zero3 = common::strN(0, 8, 3);
    ok = ok && load(QStringLiteral("T_RX")) && load(QStringLiteral("T_BK")) && load(QStringLiteral("T_BK2"))
        && completeBreakers(s, err)
        && load(QStringLiteral("T_MTR_RY")) && load(QStringLiteral("T_DF_RY")) && load(QStringLiteral("T_DCO_RY"));
    if (ok)
        if (db::Table *t = s.table(QStringLiteral("T_DCO_RY")))
            ok = blankWhere(*t, zeroTexts, [](const QString &v) { return v.trimmed() == QLatin1String("0"); }, err);
    ok = ok && load(QStringLiteral("T_TRX")) && load(QStringLiteral("T_TR")) && load(QStringLiteral("T_MAIN"));
    if (ok)
        if (db::Table *t = s.table(QStringLiteral("T_MAIN")))
            ok = blankWhere(*t, {QStringLiteral("r_sys")}, [&](const QString &v) { return v == zero2; }, err)
                && blankWhere(*t, {QStringLiteral("r_la"), QStringLiteral("r_gnd")},
                              [&](const QString &v) { return v == zero3; }, err);
    for (const char *name : {"T_LC", "T_OIL", "T_GND", "T_HI", "T_OTHER"})
        ok = ok && load(QString::fromLatin1(name));

    oneline->goTop();
    result->goTop();
    for (const QString &name : cat().testTableNames())
        if (db::Table *t = s.table(name))
            t->goTop();
    return ok;
}

namespace {

base::Status statusOf(bool ok, const QString &why)
{
    if (ok)
        return base::ok();
    return base::fail(why);
}

} // namespace

base::Status SetResult(db::DataSession &session)
{
    QString why;
    const bool ok = gradeCase(session, &why);
    return statusOf(ok, why);
}

base::Status savetodbz(db::DataSession &session, const QString &dbz, const CaseFileFolders &folders)
{
    QString why;
    const bool ok = saveCase(session, dbz, folders, &why);
    return statusOf(ok, why);
}

base::Status updatedbzcp(const QString &dbzFile, const CaseFileFolders &folders)
{
    QString why;
    const bool ok = refreshCase(dbzFile, folders, &why);
    return statusOf(ok, why);
}

base::Status addDefaultTree(db::Table &oneline, const QString &baseId, const QString &phWire, double voltage)
{
    return statusOf(appendDefaultTree(oneline, baseId, phWire, voltage), oneline.lastError());
}

base::Status appenddbz(db::DataSession &session, const QString &dbz, bool merge, const CaseFileFolders &folders)
{
    QString why;
    const bool ok = loadCase(session, dbz, merge, folders, &why);
    return statusOf(ok, why);
}

} // namespace cases
