#include "frame/datafolder.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/messages.h"
#include "db/copy.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "frame/environment.h"
#include "frame/globals.h"
#include "frame/environment.h"
#include "frame/quotationfix.h"
#include "platform/ziparchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace frame {

namespace {

UpdSystemHook &updSystemSlot()
{
    static UpdSystemHook hook;
    return hook;
}

const catalog::Catalog &cat() { return catalog::Catalog::instance(); }

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Same field names, types, widths and decimals in the same order.
bool sameLayout(const db::Structure &a, const db::Structure &b)
{
    const QList<db::FieldDef> fa = a.userFields();
    const QList<db::FieldDef> fb = b.userFields();
    if (fa.size() != fb.size())
        return false;
    for (qsizetype i = 0; i < fa.size(); ++i) {
        const db::FieldDef &x = fa.at(i);
        const db::FieldDef &y = fb.at(i);
        if (x.name.compare(y.name, Qt::CaseInsensitive) != 0 || x.type != y.type || x.width != y.width
            || x.decimals != y.decimals || x.binary != y.binary || x.nullable != y.nullable)
            return false;
    }
    return true;
}

// The layout of the table file at path; empty when it cannot be read.
db::Structure storedLayout(const QString &path)
{
    QString err;
    auto f = db::DbfFile::open(path, db::OpenMode::Shared, true, &err);
    return f ? f->structure() : db::Structure();
}

QString busyMessage(const QString &path)
{
    return QStringLiteral("資料表 [ %1 ] 正由其他程式或工作站使用中，無法更新資料夾；資料夾未做任何變更。\n"
                          "請關閉使用中的程式後再試一次。")
        .arg(native(path));
}

// Why the table file at path could not be had: in use elsewhere only when it opens for reading
// (so it and its memo file are there and whole); otherwise the engine's reason (a missing memo
// file, a damaged header).
QString unusableMessage(const QString &path, const QString &engineError)
{
    QString err;
    if (db::DbfFile::open(path, db::OpenMode::Shared, true, &err))
        return busyMessage(path);
    return QStringLiteral("資料表 [ %1 ] 無法使用，無法更新資料夾；資料夾未做任何變更。\n%2")
        .arg(native(path), err.isEmpty() ? engineError : err);
}

// The files that belong to the table file dbfPath: itself, its memo file and a structural
// index beside it (any case).
QStringList companionFiles(const QString &dbfPath)
{
    QStringList files{dbfPath};
    const QString memo = db::DbfFile::memoPathFor(dbfPath);
    if (!memo.isEmpty())
        files.append(memo);
    const QFileInfo fi(dbfPath);
    const QDir d = fi.dir();
    for (const QString &e : d.entryList({fi.completeBaseName() + QStringLiteral(".cdx")}, QDir::Files | QDir::Hidden))
        files.append(d.filePath(e));
    return files;
}

// A new folder below dir named after stem and the time, made now; empty when it cannot be made.
QString makeDatedFolder(const QString &dir, const QString &stem)
{
    const QString base = dir + stem + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = base;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("-%1").arg(n);
    return QDir().mkpath(path) ? db::withTrailingSeparator(path) : QString();
}

// The table files of dir held exclusively until released, so that no one changes them while
// their new versions are built.
struct HeldTable
{
    QString name;
    QString path;
    std::unique_ptr<db::Table> table;
};

// Opens every existing table of names exclusively; the failure names the first that is in use,
// missing a companion file or unreadable.
base::Status holdTables(const QString &dir, const QStringList &names, std::vector<HeldTable> &held,
                        const db::SessionSettings *settings)
{
    for (const QString &name : names) {
        const QString path = tableFile(dir, name);
        if (path.isEmpty())
            continue;
        QString err;
        auto file = db::DbfFile::open(path, db::OpenMode::Exclusive, false, &err);
        if (!file) {
            held.clear();
            return base::fail(unusableMessage(path, err));
        }
        held.push_back({name, path, std::make_unique<db::Table>(std::move(file), name, settings)});
    }
    return base::ok();
}

// The name of a new dated folder below dir (not made yet), ending with "/".
QString datedFolderName(const QString &dir, const QString &stem)
{
    const QString base = stem + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(dir + name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name + QLatin1Char('/');
}

QString relativeTo(const QString &dir, const QString &path)
{
    return QDir(dir).relativeFilePath(path);
}

} // namespace

UpdSystemHook setUpdSystemHook(UpdSystemHook hook)
{
    UpdSystemHook previous = updSystemSlot();
    updSystemSlot() = std::move(hook);
    return previous;
}

base::Status updsystem(const QString &dir)
{
    const UpdSystemHook &hook = updSystemSlot();
    return hook ? hook(dir) : defaultUpdSystem(dir);
}

base::Status defaultUpdSystem(const QString &dir)
{
    const catalog::TableDef *def = cat().table(QStringLiteral("system"));
    if (!def)
        return base::fail(QStringLiteral("資料表目錄中沒有 system 資料表"));
    QString err;
    const QString path = tableFile(dir, QStringLiteral("system"));
    if (path.isEmpty()) {
        if (!catalog::writeTable(*def, dir, &err))
            return base::fail(err);
        return base::ok();
    }
    if (!sameLayout(storedLayout(path), def->structure()) && !db::rebuildTable(path, def->structure(), &err))
        return base::fail(err);
    db::DataSession session;
    db::Table *t = session.open(path, QStringLiteral("system"), &err);
    if (!t)
        return base::fail(err);
    if (t->goTop() || def->rows().isEmpty())
        return base::ok();
    if (!t->appendValues(def->rows().constFirst().values))
        return base::fail(t->lastError());
    return base::ok();
}

DataFolderOptions &dataFolderOptions()
{
    static DataFolderOptions options;
    return options;
}

QDate programDataVersion()
{
    const QDate v = cat().dataVersion();
    return v.isValid() ? v : QDate(2016, 5, 27);
}

QString tableFile(const QString &folder, const QString &name)
{
    const QDir d(folder);
    const QString exact = name.toLower() + QStringLiteral(".dbf");
    if (QFileInfo(d.filePath(exact)).isFile())
        return d.filePath(exact);
    for (const QString &e : d.entryList({QStringLiteral("*.dbf")}, QDir::Files | QDir::Hidden)) {
        if (e.compare(exact, Qt::CaseInsensitive) == 0)
            return d.filePath(e);
    }
    return {};
}

QStringList staleTables(const QString &dir)
{
    QStringList out;
    for (const QString &name : cat().templateTableNames()) {
        const QString path = tableFile(dir, name);
        const catalog::TableDef *def = cat().table(name);
        if (path.isEmpty() || (def && !sameLayout(storedLayout(path), def->structure())))
            out.append(name);
    }
    return out;
}

namespace {

// UpdTable with the backup folder of this upgrade (named when first needed, empty until then).
base::Status rebuildTables(const QString &dirIn, const DataFolderOptions &options, const QStringList &namesIn,
                           QString &backup)
{
    const QString dir = db::withTrailingSeparator(dirIn);
    const QStringList names = namesIn.isEmpty() ? cat().templateTableNames() : namesIn;
    auto status = [&](const QString &text) {
        if (options.status)
            options.status(text);
    };

    // Every table that is to be replaced is had exclusively before anything is written.
    db::SessionSettings settings; // rows marked deleted are hidden, so they are not carried
    std::vector<HeldTable> held;
    if (base::Status h = holdTables(dir, names, held, &settings); !h.ok())
        return h;

    QString temp = options.tempDir.isEmpty() ? properties().TempDir : options.tempDir;
    if (temp.isEmpty())
        temp = QDir::tempPath();
    const QString qxDir = db::withTrailingSeparator(temp) + QStringLiteral("qx/");
    const QString archive = options.templateArchive.isEmpty() ? appdir() + QStringLiteral("qx.tbz")
                                                              : options.templateArchive;
    const QString staging = dir + QStringLiteral("~qx_staging/");
    auto cleanUp = [&] {
        status(QString());
        removeTemporaryTree(qxDir);
        removeTemporaryTree(staging);
    };
    auto failed = [&](const QString &text) -> base::Status {
        held.clear();
        cleanUp();
        return base::fail(text + QStringLiteral("\n資料夾未做任何變更。"));
    };

    removeTemporaryTree(qxDir);
    if (!QFileInfo(archive).isFile())
        return failed(QStringLiteral("找不到資料表範本檔 [ %1 ]，無法建立或更新資料夾。").arg(native(archive)));
    if (const base::Status unpacked = platform::ZipArchive::extract(archive, qxDir); !unpacked.ok())
        return failed(QStringLiteral("無法解開資料表範本檔 [ %1 ]：%2").arg(native(archive), unpacked.error()));
    if (!removeTree(staging) || !QDir().mkpath(staging))
        return failed(QStringLiteral("無法建立暫存資料夾 [ %1 ]").arg(native(staging)));

    // The new tables, built beside the data folder's own.
    struct Built
    {
        QString name;
        QString oldPath;         // empty when dir had no such table
        QStringList newFiles;    // in staging
    };
    QList<Built> built;
    for (const QString &name : names) {
        const QString tpl = tableFile(qxDir, name);
        if (tpl.isEmpty())
            return failed(QStringLiteral("資料表範本檔 [ %1 ] 缺少資料表 %2").arg(native(archive), name));
        Built b{name, {}, {}};
        for (const QString &f : companionFiles(tpl)) {
            const QString suffix = QFileInfo(f).suffix().toLower();
            const QString to = staging + name.toLower() + QLatin1Char('.') + suffix;
            if (suffix == QLatin1String("cdx"))
                continue;
            if (!QFile::copy(f, to))
                return failed(QStringLiteral("無法建立資料表 %1").arg(name));
            b.newFiles.append(to);
        }
        const auto it = std::find_if(held.begin(), held.end(), [&](const HeldTable &h) { return h.name == name; });
        if (it != held.end()) {
            b.oldPath = it->path;
            status(dir + name);
            QString err;
            auto file = db::DbfFile::open(b.newFiles.constFirst(), db::OpenMode::Exclusive, false, &err);
            if (!file)
                return failed(QStringLiteral("無法建立資料表 %1：%2").arg(name, err));
            db::Table fresh(std::move(file), name, &settings);
            if (!fresh.zap() || db::appendFrom(fresh, *it->table, &err) < 0)
                return failed(QStringLiteral("無法轉換資料表 [ %1 ]：%2")
                                  .arg(native(it->path), err.isEmpty() ? fresh.lastError() : err));
        }
        for (const QString &f : std::as_const(b.newFiles)) {
            if (!syncToDisk(f))
                return failed(QStringLiteral("無法寫入資料表 [ %1 ]").arg(native(f)));
        }
        built.append(b);
    }

    // The swap: every replaced file (and any other file in a new file's place) goes into the
    // backup folder, the new ones take their places.
    const bool ownBackup = backup.isEmpty();
    if (ownBackup)
        backup = dir + datedFolderName(dir, QStringLiteral("backup-"));
    SwapPlan plan{relativeTo(dir, backup), relativeTo(dir, staging), {}};
    for (const Built &b : std::as_const(built)) {
        QStringList away = b.oldPath.isEmpty() ? QStringList() : companionFiles(b.oldPath);
        for (const QString &f : b.newFiles) {
            const QString in = dir + QFileInfo(f).fileName();
            if (QFileInfo::exists(in) && !away.contains(in))
                away.append(in);
        }
        for (const QString &f : std::as_const(away))
            plan.moves.append({relativeTo(dir, f), relativeTo(dir, backup + QFileInfo(f).fileName())});
        for (const QString &f : b.newFiles)
            plan.moves.append({relativeTo(dir, f), QFileInfo(f).fileName()});
    }
    held.clear(); // released just before their files are replaced
    const base::Result<SwapEnd> swapped = runSwap(dir, plan, options.swapStep);
    if (swapped.ok() && *swapped == SwapEnd::Stopped)
        return base::fail(QStringLiteral("資料表替換已中斷，下次檢查時將還原。"));
    if (!swapped.ok()) {
        if (ownBackup) {
            QDir().rmdir(backup); // only when nothing is left in it
            backup.clear();
        }
        status(QString());
        removeTemporaryTree(qxDir);
        if (!QFileInfo::exists(swapJournalPath(dir))) // else the next check puts the files back
            removeTemporaryTree(staging);
        return base::fail(swapped.error());
    }
    if (ownBackup && QDir().rmdir(backup)) // nothing was replaced
        backup.clear();
    cleanUp();
    return base::ok();
}

} // namespace

base::Status UpdTable(const QString &dir, const DataFolderOptions &options, const QStringList &names)
{
    const QString folder = db::withTrailingSeparator(dir);
    if (base::Result<bool> recovered = recoverSwap(folder); !recovered.ok())
        return recovered.failure();
    QString backup;
    return rebuildTables(folder, options, names, backup);
}

namespace {

// The settings table is refreshed by its own part; a copy of it goes into the backup first, and
// nothing is refreshed unless the copy is whole.
base::Status refreshSystem(const QString &dir, QString &backup)
{
    const QString path = tableFile(dir, QStringLiteral("system"));
    const QString shown = native(path.isEmpty() ? dir + QStringLiteral("system.dbf") : path);
    if (!path.isEmpty()) {
        if (backup.isEmpty())
            backup = makeDatedFolder(dir, QStringLiteral("backup-"));
        else
            QDir().mkpath(backup);
        if (backup.isEmpty())
            return base::fail(QStringLiteral("無法建立備份資料夾，系統設定資料表 [ %1 ] 未更新。").arg(shown));
        for (const QString &f : companionFiles(path)) {
            const QString copy = backup + QFileInfo(f).fileName();
            QFile::remove(copy);
            if (!QFile::copy(f, copy) || !syncToDisk(copy))
                return base::fail(QStringLiteral("無法備份 [ %1 ] 到 [ %2 ]，系統設定資料表未更新。")
                                      .arg(native(f), native(backup)));
        }
    }
    if (const base::Status refreshed = updsystem(dir); !refreshed.ok())
        return base::fail(QStringLiteral("無法更新系統設定資料表 [ %1 ]；資料夾的版本未更新，下次啟動時將重新檢查。\n%2")
                              .arg(shown, refreshed.error()));
    return base::ok();
}

// The data version of the folder's version table; a failure when it cannot be read.
base::Result<QDate> readVersion(const QString &path)
{
    db::DataSession session;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = session.open(path, QStringLiteral("qx"), &err, ro);
    if (!t)
        return base::fail(unusableMessage(path, err));
    return t->goTop() ? t->value(QStringLiteral("dbf_vd")).toDate() : QDate();
}

base::Status stampVersion(const QString &path, const QDate &v_date)
{
    // a version table without its date field is brought to the catalogue's layout first
    QString err;
    const catalog::TableDef *qx = cat().table(QStringLiteral("qx"));
    if (qx && storedLayout(path).indexOf(QStringLiteral("dbf_vd")) < 0
        && !db::rebuildTable(path, qx->structure(), &err))
        return base::fail(err);
    db::DataSession session;
    db::Table *t = session.open(path, QStringLiteral("qx"), &err);
    if (!t)
        return base::fail(err);
    if (!t->goTop() && !t->appendBlank())
        return base::fail(t->lastError());
    if (!t->setValue(QStringLiteral("dbf_vd"), v_date))
        return base::fail(t->lastError());
    return base::ok();
}

// The settings and version tables are checked with the template tables: nothing is changed
// unless all of them can be had.
base::Status checkHeld(const QString &dir, const QStringList &names)
{
    db::SessionSettings settings;
    std::vector<HeldTable> held;
    return holdTables(dir, names + QStringList{QStringLiteral("system"), QStringLiteral("qx")}, held, &settings);
}

// Shows the failure and gives it back.
base::Status tell(const base::Status &failure)
{
    common::Alert(failure.error());
    return failure;
}

base::Status tell(const QString &text)
{
    return tell(base::Status(base::fail(text)));
}

} // namespace

base::Status CheckDbf(db::DataSession &session, const QString &dirIn, const QDate &v_date,
                      const DataFolderOptions &options)
{
    session.closeAll();
    const QString dir = db::withTrailingSeparator(dirIn);
    if (!QDir().mkpath(dir))
        return tell(QStringLiteral("無法建立資料夾 [ %1 ]").arg(native(dir)));
    // A swap cut short by the end of the program is undone before anything else is read.
    if (base::Result<bool> recovered = recoverSwap(dir); !recovered.ok())
        return tell(recovered.failure());
    const QStringList all = cat().templateTableNames();
    QString backup; // made by the first table replaced
    // The settings table is refreshed after the template tables were rebuilt, so that a rebuild
    // that cannot be done leaves it untouched too.

    // Every template table rebuilt on its layout, then the settings table.
    auto rebuildAll = [&]() -> base::Status {
        if (base::Status h = checkHeld(dir, all); !h.ok())
            return h;
        if (base::Status r = rebuildTables(dir, options, all, backup); !r.ok())
            return r;
        return refreshSystem(dir, backup);
    };

    bool rebuilt = false;
    QString qxPath = tableFile(dir, QStringLiteral("qx"));
    if (qxPath.isEmpty()) {
        if (base::Status r = rebuildAll(); !r.ok())
            return tell(r);
        if (!fix_quotation(session, dir))
            return tell(QStringLiteral("無法計算報價單的完工及請款合計 [ %1 ]").arg(native(dir)));
        QString err;
        const catalog::TableDef *qx = cat().table(QStringLiteral("qx"));
        if (!qx || !catalog::writeTable(*qx, dir, &err))
            return tell(QStringLiteral("無法建立資料版本檔 qx.dbf：%1").arg(err));
        qxPath = tableFile(dir, QStringLiteral("qx"));
        rebuilt = true;
    }

    const base::Result<QDate> version = readVersion(qxPath);
    if (!version.ok())
        return tell(version.failure());
    const QDate dbf_vd = *version;

    if (dbf_vd != v_date) {
        // A folder just built from the templates is not rebuilt a second time: that would
        // change nothing.
        if (!rebuilt) {
            if (base::Status r = rebuildAll(); !r.ok())
                return tell(r);
        }
        if (base::Status m = upddata(dir, dbf_vd); !m.ok())
            return tell(QStringLiteral("資料轉換未完成，下次啟動時將重新轉換：\n%1").arg(m.error()));
        if (base::Status st = stampVersion(qxPath, v_date); !st.ok())
            return tell(QStringLiteral("無法寫入資料版本檔 [ %1 ]：%2").arg(native(qxPath), st.error()));
        return base::ok();
    }

    // A current folder: only tables whose layout is not the catalogue's are rebuilt.
    const QStringList stale = staleTables(dir);
    const catalog::TableDef *sys = cat().table(QStringLiteral("system"));
    const QString sysPath = tableFile(dir, QStringLiteral("system"));
    const bool systemStale = sys && (sysPath.isEmpty() || !sameLayout(storedLayout(sysPath), sys->structure()));
    if (stale.isEmpty() && !systemStale)
        return base::ok();
    if (base::Status h = checkHeld(dir, stale); !h.ok())
        return tell(h);
    if (!stale.isEmpty()) {
        if (base::Status r = rebuildTables(dir, options, stale, backup); !r.ok())
            return tell(r);
    }
    if (systemStale) {
        if (base::Status r = refreshSystem(dir, backup); !r.ok())
            return tell(r);
    }
    return base::ok();
}

base::Status checkDataFolder(const QString &tablesDir)
{
    db::DataSession session;
    return CheckDbf(session, tablesDir, programDataVersion(), dataFolderOptions());
}

} // namespace frame
