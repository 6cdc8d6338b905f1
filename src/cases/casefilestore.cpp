#include "cases/casefilestore.h"

#include "cases/casefile.h"

#include "cases/casecursors.h"
#include "cases/datatable.h"
#include "catalog/catalog.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "frame/environment.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace cases {

QString caseFilePath(const QString &dataFolder, const QString &custId, const QString &prjId)
{
    const QString name = (custId.trimmed() + prjId.trimmed() + QStringLiteral(".dbz")).toUpper();
    return QDir(dataFolder).filePath(name);
}

namespace {

void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}

// A folder of one's own below the temporary folder, removed with its files when left.
class Staging final
{
public:
    explicit Staging(const QString &tempDir)
        : m_root(tempDir.isEmpty() ? QDir::tempPath() : tempDir),
          m_dir(QDir(m_root).filePath(common::newId()))
    {
        m_ok = QDir().mkpath(m_dir);
    }
    ~Staging()
    {
        if (!common::RemoveFiles(m_dir, m_root))
            frame::recordFailure(QStringLiteral("無法刪除暫存資料夾 ") + m_dir);
    }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    bool ok() const { return m_ok; }
    const QString &dir() const { return m_dir; }

private:
    QString m_root;
    QString m_dir;
    bool m_ok = false;
};

// Removes the member files of table (.dbf and .fpt, any case) from dir.
void removeMember(const QString &dir, const QString &table)
{
    const QDir d(dir);
    for (const QString &f : d.entryList(QDir::Files)) {
        const QFileInfo fi(f);
        if (fi.completeBaseName().compare(table, Qt::CaseInsensitive) == 0
            && (fi.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0
                || fi.suffix().compare(QLatin1String("fpt"), Qt::CaseInsensitive) == 0))
            QFile::remove(d.filePath(f));
    }
}

// Writes the member table (CUSTOMER or PROJECTS) of dir holding row, in the catalogue's layout.
bool writeMember(const QString &dir, const QString &table, const RowValues &row, QString *err)
{
    const catalog::TableDef *def = catalog::Catalog::instance().table(table);
    if (!def) {
        setError(err, QStringLiteral("資料表定義不存在: %1").arg(table));
        return false;
    }
    removeMember(dir, table);
    const QString path = QDir(dir).filePath(table.toUpper() + QStringLiteral(".DBF"));
    const db::Structure s = def->structure();
    if (!db::DbfFile::create(path, s, true, err))
        return false;
    db::DataSession session;
    db::Table *t = session.open(path, table, err);
    if (!t)
        return false;
    RowValues known;
    for (const auto &v : row)
        if (t->fieldIndex(v.first) >= 0)
            known.append(v);
    if (!t->appendValues(known)) {
        setError(err, t->lastError());
        return false;
    }
    return true;
}

// The rows (not marked deleted) of member table of dir; none when the member is missing.
bool readMember(const QString &dir, const QString &table, QList<RowValues> &rows, QString *err)
{
    rows.clear();
    if (dataTablePath(dir, table).isEmpty())
        return true;
    db::DataSession session;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = openDataTable(session, dir, table, QString(), ro, err);
    if (!t)
        return false;
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
        rows.append(rowValues(*t));
    return true;
}

// Sets prj_id of every item and gives every item a new id, in the member tables of dir.
bool renewItems(const QString &dir, const QString &prjId, QString *err)
{
    db::DataSession session;
    session.settings().deletedHidden = false;
    db::OpenOptions exclusive;
    exclusive.exclusive = true;
    for (const QString &name : catalog::Catalog::instance().testTableNames()) {
        if (dataTablePath(dir, name).isEmpty())
            continue;
        if (!openDataTable(session, dir, name, name, exclusive, err))
            return false;
    }
    db::Table *items = session.table(QStringLiteral("T_MAIN"));
    if (!items)
        return true;
    if (items->fieldIndex(QStringLiteral("prj_id")) >= 0) {
        const int n = items->recordCount();
        for (int r = 1; r <= n; ++r) {
            if (!items->goTo(r) || !items->setValue(QStringLiteral("prj_id"), db::Value(prjId))) {
                setError(err, items->lastError());
                return false;
            }
        }
    }
    if (!renewItemIds(session)) {
        setError(err, QStringLiteral("無法更新檢測項目代號"));
        return false;
    }
    return true;
}

// Packs every file of dir into target through the one case-file writer: written as ".dbn",
// read back, and only then renamed over target.
bool packInto(const QString &dir, const QString &target, QString *err)
{
    const base::Status written = writeCaseArchive(dir, target, false);
    if (!written.ok())
        setError(err, written.error());
    return written.ok();
}

bool extractInto(const QString &archive, const QString &dir, QString *err)
{
    const base::Status unpacked = platform::ZipArchive::extract(archive, dir);
    if (!unpacked.ok())
        setError(err, QStringLiteral("無法讀取 %1: %2").arg(QDir::toNativeSeparators(archive), unpacked.error()));
    return unpacked.ok();
}

// The outcome of status, as the store's callers take it.
bool reported(const base::Status &status, QString *err)
{
    if (!status.ok())
        setError(err, status.error());
    return status.ok();
}

} // namespace

ZipCaseFileStore::ZipCaseFileStore(QString tempDir) : m_tempDir(std::move(tempDir)) {}

bool ZipCaseFileStore::writeCopy(const QString &source, const QString &target, const RowValues &customer,
                                 const RowValues &project, QString *err)
{
    Staging staging(m_tempDir);
    if (!staging.ok()) {
        setError(err, QStringLiteral("無法建立暫存目錄"));
        return false;
    }
    if (!source.isEmpty() && QFileInfo::exists(source) && !extractInto(source, staging.dir(), err))
        return false;
    const QString prjId = valueOf(project, QStringLiteral("prj_id")).toString().trimmed();
    return renewItems(staging.dir(), prjId, err)
        && writeMember(staging.dir(), QStringLiteral("customer"), customer, err)
        && writeMember(staging.dir(), QStringLiteral("projects"), project, err)
        && packInto(staging.dir(), target, err);
}

bool ZipCaseFileStore::refreshMembers(const QString &path, const RowValues &customer, const RowValues &project,
                                      QString *err)
{
    Staging staging(m_tempDir);
    if (!staging.ok()) {
        setError(err, QStringLiteral("無法建立暫存目錄"));
        return false;
    }
    if (QFileInfo::exists(path) && !extractInto(path, staging.dir(), err))
        return false;
    return writeMember(staging.dir(), QStringLiteral("customer"), customer, err)
        && writeMember(staging.dir(), QStringLiteral("projects"), project, err)
        && packInto(staging.dir(), path, err);
}

bool ZipCaseFileStore::readIdentity(const QString &path, CaseIdentity &out, QString *err)
{
    out = CaseIdentity();
    Staging staging(m_tempDir);
    if (!staging.ok()) {
        setError(err, QStringLiteral("無法建立暫存目錄"));
        return false;
    }
    return extractInto(path, staging.dir(), err)
        && readMember(staging.dir(), QStringLiteral("customer"), out.customers, err)
        && readMember(staging.dir(), QStringLiteral("projects"), out.projects, err);
}

SavedCaseFileStore::SavedCaseFileStore(CaseFileFolders folders) : m_folders(std::move(folders)) {}

bool SavedCaseFileStore::writeCopy(const QString &source, const QString &target, const RowValues &customer,
                                   const RowValues &project, QString *err)
{
    db::DataSession session;
    if (!newcursor(session, m_folders.tablesDir, nullptr) && !newcursor(session, CursorWidths(), err))
        return false;
    if (!reported(appenddbz(session, source, false, m_folders), err))
        return false;
    const QString prjId = valueOf(project, QStringLiteral("prj_id")).toString().trimmed();
    if (db::Table *items = session.table(QStringLiteral("T_MAIN"))) {
        for (bool more = items->goTop(); more && !items->eof(); more = items->skip()) {
            if (!items->setValue(QStringLiteral("prj_id"), db::Value(prjId))) {
                setError(err, items->lastError());
                return false;
            }
        }
    }
    if (!renewItemIds(session)) {
        setError(err, QStringLiteral("無法更新檢測項目代號"));
        return false;
    }
    for (const auto &[name, row] : {std::pair{QStringLiteral("customer"), &customer},
                                    std::pair{QStringLiteral("projects"), &project}}) {
        db::Table *t = session.createCursor(name, catalog::Catalog::instance().table(name)->structure(), {}, err);
        RowValues known;
        for (const auto &v : *row)
            if (t && t->fieldIndex(v.first) >= 0)
                known.append(v);
        if (!t || !t->appendValues(known)) {
            if (t)
                setError(err, t->lastError());
            return false;
        }
    }
    return reported(savetodbz(session, target, m_folders), err);
}

bool SavedCaseFileStore::refreshMembers(const QString &path, const RowValues &, const RowValues &, QString *err)
{
    return reported(updatedbzcp(path, m_folders), err);
}

bool SavedCaseFileStore::readIdentity(const QString &path, CaseIdentity &out, QString *err)
{
    return ZipCaseFileStore(m_folders.tempDir).readIdentity(path, out, err);
}

} // namespace cases
