// The case editor's opening and save of a case of 500 items under 100 nodes, against the case
// file's own load (appenddbz) and save (savetodbz) of the same case in the same run. Opening
// includes the editor's tables, the working cursors and the recompute of a changed temperature.
// Each program run prints x_floor, the ratio of the best iteration to the best of its floor.
#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "cases/datatable.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/casedocument.h"
#include "iterationtimer.h"
#include "support/casefolder.h"
#include "setup/updsystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchtimer::IterationTimer;

constexpr int kItems = 500;
constexpr int kNodes = 100;   // the root included
const QString kCust = QStringLiteral("_CUST00001");
const QString kPrj = QStringLiteral("_PRJ000001");

// A data folder with the customer and the case, and the case file of the generated case.
struct Fixture
{
    Fixture()
    {
        ok = benchcase::makeCaseFolder(tmp, s, folders, customer, projects)
            && customer->appendValues({{QStringLiteral("cust_id"), kCust}, {QStringLiteral("customer"), QStringLiteral("測試客戶")},
                                       {QStringLiteral("prt_flag0"), 3}})
            && projects->appendValues({{QStringLiteral("prj_id"), kPrj}, {QStringLiteral("cust_id"), kCust},
                                       {QStringLiteral("temp"), 25}, {QStringLiteral("temp_old"), 25}})
            && fill() && cases::savetodbz(s, dbz(), folders).ok();
    }

    // Ten panels under the root, nine transformers and panels under each; items spread over them.
    bool fill()
    {
        db::Table *ol = s.table(QStringLiteral("ONELINE"));
        const QString root = QString::fromLatin1(common::kRootId);
        if (!ol->appendValues({{QStringLiteral("id"), root}, {QStringLiteral("name"), QStringLiteral("TPC")},
                               {QStringLiteral("ph_wire"), QStringLiteral("3f3w")}, {QStringLiteral("voltage"), 11400}}))
            return false;
        QStringList nodes;
        for (int p = 0; p < 10; ++p) {
            const QString panel = common::newId();
            nodes << panel;
            if (!ol->appendValues({{QStringLiteral("id"), panel}, {QStringLiteral("id_priv"), root},
                                   {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), p + 1},
                                   {QStringLiteral("name"), QStringLiteral("盤 %1").arg(p)}}))
                return false;
            for (int c = 0; c < 9 && nodes.size() < kNodes - 1; ++c) {
                nodes << common::newId();
                if (!ol->appendValues({{QStringLiteral("id"), nodes.last()}, {QStringLiteral("id_priv"), panel},
                                       {QStringLiteral("id_type"), c % 2 ? 2 : 1}, {QStringLiteral("ckt_no"), c + 1},
                                       {QStringLiteral("name"), QStringLiteral("%1-%2").arg(p).arg(c)}}))
                    return false;
            }
        }
        struct Kind { int type; const char *table; };
        const Kind kinds[] = {{1, "T_BK"}, {7, "T_TR"}, {8, "T_TR"}, {14, "T_RX"}, {18, "T_GND"}, {23, "T_HI"}, {24, "T_OTHER"}};
        db::Table *items = s.table(QStringLiteral("T_MAIN"));
        for (int i = 0; i < kItems; ++i) {
            const Kind &k = kinds[i % std::size(kinds)];
            const QString id = common::newId();
            if (!items->appendValues({{QStringLiteral("id"), nodes.at(i % nodes.size())}, {QStringLiteral("eq_id"), id},
                                      {QStringLiteral("prj_id"), kPrj}, {QStringLiteral("t_type"), k.type},
                                      {QStringLiteral("ckt_no"), i / nodes.size() + 1}}))
                return false;
            if (!s.table(QString::fromLatin1(k.table))->appendValues({{QStringLiteral("eq_id"), id}}))
                return false;
            if (k.type == 1 && !s.table(QStringLiteral("T_BK2"))->appendValues({{QStringLiteral("eq_id"), id}}))
                return false;
        }
        return s.table(QStringLiteral("RESULT"))->appendValues({{QStringLiteral("order_no"), 1}});
    }

    // Marks the case's temperature changed, as the case manager does.
    bool changeTemperature()
    {
        return projects->goTop() && projects->setValue(QStringLiteral("temp_old"), 24);
    }

    QString dbz() const { return folders.tablesDir + kCust + kPrj + QStringLiteral(".DBZ"); }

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

void BM_LoadFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "load_floor");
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
    }
}

void BM_EditorOpen(benchmark::State &state)
{
    Fixture &f = fixture();
    IterationTimer timer(state, "open");
    for (auto _ : state) {
        if (!f.changeTemperature()) {
            state.SkipWithError("case row");
            return;
        }
        db::DataSession s;
        s.settings().deletedHidden = true;
        auto doc = std::make_unique<editor::CaseDocument>(s, f.folders);
        timer.start();
        const base::Result<editor::OpenedCase> opened = doc->open(f.dbz());
        timer.stop();
        if (!opened.ok() || !doc->tempChanged || s.table(QStringLiteral("T_MAIN"))->recordCount() != kItems)
            state.SkipWithError(opened.ok() ? "not recomputed or items lost" : qPrintable(opened.error()));
    }
    timer.ratioTo("load_floor");
}

void BM_SaveFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    IterationTimer timer(state, "save_floor");
    for (auto _ : state) {
        timer.start();
        const base::Status saved = cases::savetodbz(f.s, f.dbz(), f.folders);
        timer.stop();
        if (!saved.ok())
            state.SkipWithError(qPrintable(saved.error()));
    }
}

void BM_FileSave(benchmark::State &state)
{
    Fixture &f = fixture();
    db::DataSession s;
    s.settings().deletedHidden = true;
    editor::CaseDocument doc(s, f.folders);
    if (!doc.open(f.dbz()).ok()) {
        state.SkipWithError("open");
        return;
    }
    IterationTimer timer(state, "filesave");
    for (auto _ : state) {
        timer.start();
        const base::Status saved = doc.save();
        timer.stop();
        if (!saved.ok())
            state.SkipWithError(qPrintable(saved.error()));
    }
    timer.ratioTo("save_floor");
}

} // namespace

BENCHMARK(BM_LoadFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EditorOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FileSave)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
