#include "frame/datafolder.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/messages.h"
#include "db/copy.h"
#include "db/dbffile.h"
#include "db/session.h"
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

QString withSeparator(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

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
    return QDir().mkpath(path) ? withSeparator(path) : QString();
}

// The table files of dir held exclusively until released, so that no one changes them while
// their new versions are built.
struct HeldTable
{
    QString name;
    QString path;
    std::unique_ptr<db::Table> table;
};

// Opens every existing table of names exclusively; an empty text, or the message naming the
// first that is in use (or unreadable).
QString holdTables(const QString &dir, const QStringList &names, std::vector<HeldTable> &held,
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
            return busyMessage(path);
        }
        held.push_back({name, path, std::make_unique<db::Table>(std::move(file), name, settings)});
    }
    return {};
}

// Moves one file, recording the move so that it can be undone.
bool moveFile(const QString &from, const QString &to, QList<std::pair<QString, QString>> &done)
{
    QFile::remove(to);
    if (!QFile::rename(from, to))
        return false;
    done.append({from, to});
    return true;
}

void undoMoves(QList<std::pair<QString, QString>> &done)
{
    for (qsizetype i = done.size() - 1; i >= 0; --i) {
        QFile::remove(done.at(i).first);
        QFile::rename(done.at(i).second, done.at(i).first);
    }
    done.clear();
}

} // namespace

UpdSystemHook setUpdSystemHook(UpdSystemHook hook)
{
    UpdSystemHook previous = updSystemSlot();
    updSystemSlot() = std::move(hook);
    return previous;
}

bool updsystem(const QString &dir)
{
    const UpdSystemHook &hook = updSystemSlot();
    return hook ? hook(dir) : defaultUpdSystem(dir);
}

bool defaultUpdSystem(const QString &dir)
{
    const catalog::TableDef *def = cat().table(QStringLiteral("system"));
    if (!def)
        return false;
    QString err;
    const QString path = tableFile(dir, QStringLiteral("system"));
    if (path.isEmpty())
        return catalog::writeTable(*def, dir, &err);
    if (!sameLayout(storedLayout(path), def->structure()) && !db::rebuildTable(path, def->structure(), &err))
        return false;
    db::DataSession session;
    db::Table *t = session.open(path, QStringLiteral("system"), &err);
    if (!t)
        return false;
    if (t->goTop() || def->rows().isEmpty())
        return true;
    return t->appendValues(def->rows().constFirst().values);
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

// UpdTable with the backup folder of this upgrade (made when first needed, empty until then).
QString rebuildTables(const QString &dirIn, const DataFolderOptions &options, const QStringList &namesIn,
                      QString &backup)
{
    const QString dir = withSeparator(dirIn);
    const QStringList names = namesIn.isEmpty() ? cat().templateTableNames() : namesIn;
    auto status = [&](const QString &text) {
        if (options.status)
            options.status(text);
    };

    // Every table that is to be replaced is had exclusively before anything is written.
    db::SessionSettings settings; // rows marked deleted are hidden, so they are not carried
    std::vector<HeldTable> held;
    if (QString busy = holdTables(dir, names, held, &settings); !busy.isEmpty())
        return busy;

    QString temp = options.tempDir.isEmpty() ? properties().TempDir : options.tempDir;
    if (temp.isEmpty())
        temp = QDir::tempPath();
    const QString qxDir = withSeparator(temp) + QStringLiteral("qx/");
    const QString archive = options.templateArchive.isEmpty() ? appdir() + QStringLiteral("qx.tbz")
                                                              : options.templateArchive;
    const QString staging = dir + QStringLiteral("~qx_staging/");
    auto cleanUp = [&] {
        status(QString());
        removeTemporaryTree(qxDir);
        removeTemporaryTree(staging);
    };
    auto failed = [&](const QString &text) {
        held.clear();
        cleanUp();
        return text + QStringLiteral("\n資料夾未做任何變更。");
    };

    removeTemporaryTree(qxDir);
    platform::ZipArchive zip;
    if (!QFileInfo(archive).isFile())
        return failed(QStringLiteral("找不到資料表範本檔 [ %1 ]，無法建立或更新資料夾。").arg(native(archive)));
    if (zip.extract(archive, qxDir) != 1)
        return failed(QStringLiteral("無法解開資料表範本檔 [ %1 ]：%2").arg(native(archive), zip.lastError()));
    removeTemporaryTree(staging);
    if (!QDir().mkpath(staging))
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
        built.append(b);
    }

    // Swap: every replaced file goes into the backup folder, the new ones take their place;
    // a failure puts everything back.
    const bool ownBackup = backup.isEmpty();
    QList<std::pair<QString, QString>> moves;
    for (const Built &b : built) {
        const auto it = std::find_if(held.begin(), held.end(), [&](const HeldTable &h) { return h.name == b.name; });
        if (it != held.end())
            it->table.reset(); // released just before its file is replaced
        bool ok = true;
        if (!b.oldPath.isEmpty()) {
            if (backup.isEmpty())
                backup = makeDatedFolder(dir, QStringLiteral("backup-"));
            ok = !backup.isEmpty();
            for (const QString &f : companionFiles(b.oldPath)) {
                if (ok)
                    ok = moveFile(f, backup + QFileInfo(f).fileName(), moves);
            }
        }
        for (const QString &f : b.newFiles) {
            if (ok)
                ok = moveFile(f, dir + QFileInfo(f).fileName(), moves);
        }
        if (!ok) {
            undoMoves(moves);
            if (ownBackup && !backup.isEmpty()) {
                QDir(backup).removeRecursively();
                backup.clear();
            }
            return failed(QStringLiteral("無法替換資料表 %1，已還原原有資料表。").arg(native(dir + b.name)));
        }
    }
    held.clear();
    cleanUp();
    return {};
}

} // namespace

QString UpdTable(const QString &dir, const DataFolderOptions &options, const QStringList &names)
{
    QString backup;
    return rebuildTables(dir, options, names, backup);
}

namespace {

// The settings table is refreshed by its own part; a copy of it goes into the backup first.
// An empty text, or the message telling that it could not be refreshed.
QString refreshSystem(const QString &dir, QString &backup)
{
    const QString path = tableFile(dir, QStringLiteral("system"));
    if (!path.isEmpty()) {
        if (backup.isEmpty())
            backup = makeDatedFolder(dir, QStringLiteral("backup-"));
        for (const QString &f : companionFiles(path))
            QFile::copy(f, backup + QFileInfo(f).fileName());
    }
    if (updsystem(dir))
        return {};
    return QStringLiteral("無法更新系統設定資料表 [ %1 ]；資料夾的版本未更新，下次啟動時將重新檢查。")
        .arg(native(path.isEmpty() ? dir + QStringLiteral("system.dbf") : path));
}

QDate readVersion(const QString &path, bool *ok)
{
    db::DataSession session;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = session.open(path, QStringLiteral("qx"), &err, ro);
    *ok = t != nullptr;
    return t && t->goTop() ? t->value(QStringLiteral("dbf_vd")).toDate() : QDate();
}

bool stampVersion(const QString &path, const QDate &v_date, QString *err)
{
    // a version table without its date field is brought to the catalogue's layout first
    const catalog::TableDef *qx = cat().table(QStringLiteral("qx"));
    if (qx && storedLayout(path).indexOf(QStringLiteral("dbf_vd")) < 0
        && !db::rebuildTable(path, qx->structure(), err))
        return false;
    db::DataSession session;
    db::Table *t = session.open(path, QStringLiteral("qx"), err);
    if (!t)
        return false;
    if (!t->goTop() && !t->appendBlank()) {
        *err = t->lastError();
        return false;
    }
    if (!t->setValue(QStringLiteral("dbf_vd"), v_date)) {
        *err = t->lastError();
        return false;
    }
    return true;
}

// The settings and version tables are checked with the template tables: nothing is changed
// unless all of them can be had.
QString checkHeld(const QString &dir, const QStringList &names)
{
    db::SessionSettings settings;
    std::vector<HeldTable> held;
    return holdTables(dir, names + QStringList{QStringLiteral("system"), QStringLiteral("qx")}, held, &settings);
}

bool tell(const QString &text)
{
    common::Alert(text);
    return false;
}

} // namespace

bool CheckDbf(db::DataSession &session, const QString &dirIn, const QDate &v_date, const DataFolderOptions &options)
{
    session.closeAll();
    const QString dir = withSeparator(dirIn);
    if (!QDir().mkpath(dir))
        return tell(QStringLiteral("無法建立資料夾 [ %1 ]").arg(native(dir)));
    const QStringList all = cat().templateTableNames();
    QString backup; // made by the first table replaced
    // The settings table is refreshed after the template tables were rebuilt, so that a rebuild
    // that cannot be done leaves it untouched too.

    // Every template table rebuilt on its layout, then the settings table; "" or the message.
    auto rebuildAll = [&]() -> QString {
        if (QString busy = checkHeld(dir, all); !busy.isEmpty())
            return busy;
        if (QString msg = rebuildTables(dir, options, all, backup); !msg.isEmpty())
            return msg;
        return refreshSystem(dir, backup);
    };

    bool rebuilt = false;
    QString qxPath = tableFile(dir, QStringLiteral("qx"));
    if (qxPath.isEmpty()) {
        if (QString msg = rebuildAll(); !msg.isEmpty())
            return tell(msg);
        fix_quotation(session, dir);
        QString err;
        const catalog::TableDef *qx = cat().table(QStringLiteral("qx"));
        if (!qx || !catalog::writeTable(*qx, dir, &err))
            return tell(QStringLiteral("無法建立資料版本檔 qx.dbf：%1").arg(err));
        qxPath = tableFile(dir, QStringLiteral("qx"));
        rebuilt = true;
    }

    bool readable = false;
    const QDate dbf_vd = readVersion(qxPath, &readable);
    if (!readable)
        return tell(busyMessage(qxPath));

    if (dbf_vd != v_date) {
        // A folder just built from the templates is not rebuilt a second time: that would
        // change nothing.
        if (!rebuilt) {
            if (QString msg = rebuildAll(); !msg.isEmpty())
                return tell(msg);
        }
        QString err;
        if (!upddata(dir, dbf_vd, &err))
            return tell(QStringLiteral("資料轉換未完成，下次啟動時將重新轉換：\n%1").arg(err));
        if (!stampVersion(qxPath, v_date, &err))
            return tell(QStringLiteral("無法寫入資料版本檔 [ %1 ]：%2").arg(native(qxPath), err));
        return true;
    }

    // A current folder: only tables whose layout is not the catalogue's are rebuilt.
    const QStringList stale = staleTables(dir);
    const catalog::TableDef *sys = cat().table(QStringLiteral("system"));
    const QString sysPath = tableFile(dir, QStringLiteral("system"));
    const bool systemStale = sys && (sysPath.isEmpty() || !sameLayout(storedLayout(sysPath), sys->structure()));
    if (stale.isEmpty() && !systemStale)
        return true;
    if (QString busy = checkHeld(dir, stale); !busy.isEmpty())
        return tell(busy);
    if (!stale.isEmpty()) {
        if (QString msg = rebuildTables(dir, options, stale, backup); !msg.isEmpty())
            return tell(msg);
    }
    if (systemStale) {
        if (QString msg = refreshSystem(dir, backup); !msg.isEmpty())
            return tell(msg);
    }
    return true;
}

bool checkDataFolder(const QString &tablesDir)
{
    db::DataSession session;
    return CheckDbf(session, tablesDir, programDataVersion(), dataFolderOptions());
}

} // namespace frame
