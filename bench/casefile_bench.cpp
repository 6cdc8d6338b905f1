// Saving and loading a case of 500 items (savetodbz, appenddbz), against the floor of the same
// work without the case-file logic: the member tables written and zipped (save), the archive
// extracted and its tables opened (load). Each program run prints x_floor, the ratio of the best
// iteration to the best iteration of its floor.
#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/memorystore.h"
#include "db/session.h"
#include "db/table.h"
#include "iterationtimer.h"
#include "platform/ziparchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

using Values = QList<std::pair<QString, db::Value>>;

constexpr int kItems = 500;
const QString kCust = QStringLiteral("_CUST00001");
const QString kPrj = QStringLiteral("_PRJ000001");

using benchtimer::IterationTimer;

// A data folder and a case of kItems items over every kind of detail table, in working cursors.
struct Fixture
{
    Fixture()
    {
        folders.tablesDir = QDir(tmp.path()).filePath(QStringLiteral("data"));
        folders.tempDir = QDir(tmp.path()).filePath(QStringLiteral("temp")) + QLatin1Char('/');
        QDir().mkpath(folders.tempDir);
        common::setRecordIdFolder(folders.tablesDir);
        QString err;
        ok = !catalog::writeTemplateTables(catalog::Catalog::instance(), folders.tablesDir, &err).isEmpty()
            && cases::newcursor(s, cases::CursorWidths{2, 2}, &err);
        customer = s.open(QDir(folders.tablesDir).filePath(QStringLiteral("customer.dbf")), QStringLiteral("customer"), &err);
        projects = s.open(QDir(folders.tablesDir).filePath(QStringLiteral("projects.dbf")), QStringLiteral("projects"), &err);
        ok = ok && customer && projects
            && customer->appendValues({{QStringLiteral("cust_id"), kCust}, {QStringLiteral("customer"), QStringLiteral("測試客戶")}})
            && projects->appendValues({{QStringLiteral("prj_id"), kPrj}, {QStringLiteral("cust_id"), kCust}})
            && fill();
    }

    bool fill()
    {
        db::Table *ol = s.table(QStringLiteral("ONELINE"));
        if (!cases::addDefaultTree(*ol, QString::fromLatin1(common::kRootId)).ok())
            return false;
        QStringList panels;
        for (int p = 0; p < 10; ++p) {
            panels << common::newId();
            if (!ol->appendValues({{QStringLiteral("id"), panels.last()}, {QStringLiteral("id_priv"), QString::fromLatin1(common::kRootId)},
                                   {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), p + 2},
                                   {QStringLiteral("name"), QStringLiteral("盤 %1").arg(p)}}))
                return false;
        }
        struct Kind { int type; const char *table; const char *grade; };
        const Kind kinds[] = {{1, "T_BK", "po_r_s"},   {2, "T_DCO_RY", "t_ry_s_r"}, {6, "T_DF_RY", "t2_s_r"},
                              {7, "T_TR", "result"},   {12, "T_OIL", "result"},     {14, "T_RX", "w_result"},
                              {17, "T_MTR_RY", "t2_result"}, {18, "T_GND", "result"}, {19, "T_TRX", "tap1_s"},
                              {22, "T_LC", "r_result"}, {23, "T_HI", "result"}};
        db::Table *items = s.table(QStringLiteral("T_MAIN"));
        for (int i = 0; i < kItems; ++i) {
            const Kind &k = kinds[i % std::size(kinds)];
            const QString id = common::newId();
            if (!items->appendValues({{QStringLiteral("id"), panels.at(i % panels.size())}, {QStringLiteral("eq_id"), id},
                                      {QStringLiteral("prj_id"), kPrj}, {QStringLiteral("t_type"), k.type},
                                      {QStringLiteral("remark"), QStringLiteral("第 %1 項的備註").arg(i)}}))
                return false;
            db::Table *detail = s.table(QString::fromLatin1(k.table));
            Values v{{QStringLiteral("eq_id"), id}, {QString::fromLatin1(k.grade), QStringLiteral("G")}};
            if (k.type == 23)
                v.append({QStringLiteral("suggest"), QStringLiteral("建議定期追蹤")});
            if (!detail->appendValues(v))
                return false;
            if (k.type == 1 && !s.table(QStringLiteral("T_BK2"))->appendValues({{QStringLiteral("eq_id"), id}}))
                return false;
        }
        return s.table(QStringLiteral("RESULT"))->appendValues({{QStringLiteral("order_no"), 1}, {QStringLiteral("remark"), QStringLiteral("良好")}});
    }

    QString dbz() const { return QDir(folders.tablesDir).filePath(kCust + kPrj + QStringLiteral(".DBZ")); }

    QTemporaryDir tmp;
    cases::CaseFileFolders folders;
    db::DataSession s;
    db::Table *customer = nullptr;
    db::Table *projects = nullptr;
    bool ok = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QStringList memberTables()
{
    QStringList names{QStringLiteral("ONELINE"), QStringLiteral("RESULT")};
    names += catalog::Catalog::instance().testTableNames();
    return names;
}

void BM_SaveFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    IterationTimer timer(state, "save_floor");
    const QString folder = QDir(f.tmp.path()).filePath(QStringLiteral("floor"));
    const QString archive = QDir(f.tmp.path()).filePath(QStringLiteral("floor.zip"));
    for (auto _ : state) {
        if (QFileInfo::exists(folder) && !common::RemoveFiles(folder, f.tmp.path())) {
            state.SkipWithError("cannot empty the work folder");
            return;
        }
        QDir().mkpath(folder);
        QFile::remove(archive);
        timer.start();
        QString err;
        for (const QString &name : memberTables())
            if (db::Table *t = f.s.table(name))
                if (!static_cast<db::MemoryStore &>(t->store()).writeTo(QDir(folder).filePath(name + QStringLiteral(".DBF")), true, true, &err))
                    state.SkipWithError(qPrintable(err));
        if (!platform::ZipArchive::compress(archive, QDir(folder).filePath(QStringLiteral("*.*"))).ok())
            state.SkipWithError("compress");
        timer.stop();
    }
}

void BM_Save(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "save");
    for (auto _ : state) {
        timer.start();
        const base::Status saved = cases::savetodbz(f.s, f.dbz(), f.folders);
        timer.stop();
        if (!saved.ok())
            state.SkipWithError(qPrintable(saved.error()));
    }
    timer.ratioTo("save_floor");
}

void BM_LoadFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!cases::savetodbz(f.s, f.dbz(), f.folders).ok()) {
        state.SkipWithError("save");
        return;
    }
    IterationTimer timer(state, "load_floor");
    const QString folder = QDir(f.tmp.path()).filePath(QStringLiteral("unpacked"));
    for (auto _ : state) {
        if (QFileInfo::exists(folder) && !common::RemoveFiles(folder, f.tmp.path())) {
            state.SkipWithError("cannot empty the work folder");
            return;
        }
        timer.start();
        if (!platform::ZipArchive::extract(f.dbz(), folder).ok())
            state.SkipWithError("extract");
        db::DataSession members;
        db::OpenOptions ro;
        ro.readOnly = true;
        for (const QString &file : QDir(folder).entryList({QStringLiteral("*.DBF")}, QDir::Files))
            if (!members.open(QDir(folder).filePath(file), QFileInfo(file).completeBaseName(), nullptr, ro))
                state.SkipWithError("open");
        timer.stop();
    }
}

void BM_Load(benchmark::State &state)
{
    Fixture &f = fixture();
    IterationTimer timer(state, "load");
    for (auto _ : state) {
        db::DataSession s;
        if (!cases::newcursor(s, cases::CursorWidths{2, 2})) {
            state.SkipWithError("cursors");
            return;
        }
        timer.start();
        const base::Status loaded = cases::appenddbz(s, f.dbz(), false, f.folders);
        timer.stop();
        if (!loaded.ok())
            state.SkipWithError(qPrintable(loaded.error()));
        if (s.table(QStringLiteral("T_MAIN"))->recordCount() != kItems)
            state.SkipWithError("items lost");
    }
    timer.ratioTo("load_floor");
}

} // namespace

BENCHMARK(BM_SaveFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Save)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
