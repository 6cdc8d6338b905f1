// Stepping with Next through the 500 items of one node on the test-data screen (the editor's list
// row selected, T_MAIN positioned, the page chosen, activated and its header read, the toolbar
// enabled), against moving T_MAIN through the same rows with its detail cursors following. One
// iteration is one pass over the node; the step time is the pass over 500. Each program run prints
// x_floor, the ratio of the best pass to the best floor pass.
#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "cases/datatable.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/screens/edit.h"
#include "editor/screens/testdata.h"
#include "frame/globals.h"
#include "iterationtimer.h"
#include "support/casefolder.h"
#include "setup/updsystem.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchtimer::IterationTimer;

constexpr int kItems = 500;
const QString kCust = QStringLiteral("_CUST00001");
const QString kPrj = QStringLiteral("_PRJ000001");

// A data folder with the customer and a case of one panel holding 500 items of mixed types.
struct Fixture
{
    Fixture()
    {
        ok = benchcase::makeOnePanelCase(tmp, s, folders, kCust, kPrj, panel) && fill()
             && cases::savetodbz(s, dbz(), folders).ok();
    }

    // The panel's 500 items, each with its first detail row.
    bool fill()
    {
        struct Kind { int type; const char *table; };
        const Kind kinds[] = {{1, "T_BK"}, {7, "T_TR"}, {11, "T_TR"}, {14, "T_RX"}, {18, "T_GND"}, {23, "T_HI"}, {24, "T_OTHER"}};
        db::Table *items = s.table(QStringLiteral("T_MAIN"));
        for (int i = 0; i < kItems; ++i) {
            const Kind &k = kinds[i % std::size(kinds)];
            const QString id = common::newId();
            if (!items->appendValues({{QStringLiteral("id"), panel}, {QStringLiteral("eq_id"), id},
                                      {QStringLiteral("prj_id"), kPrj}, {QStringLiteral("t_type"), k.type},
                                      {QStringLiteral("ckt_no"), i + 1}, {QStringLiteral("eq_no"), QStringLiteral("盤 %1").arg(i)},
                                      {QStringLiteral("location"), QStringLiteral("機房 %1").arg(i % 7)}}))
                return false;
            if (!s.table(QString::fromLatin1(k.table))->appendValues({{QStringLiteral("eq_id"), id}}))
                return false;
            if (k.type == 1 && !s.table(QStringLiteral("T_BK2"))->appendValues({{QStringLiteral("eq_id"), id}}))
                return false;
        }
        return s.table(QStringLiteral("RESULT"))->appendValues({{QStringLiteral("order_no"), 1}});
    }

    QString dbz() const { return folders.tablesDir + kCust + kPrj + QStringLiteral(".DBZ"); }

    QTemporaryDir tmp;
    cases::CaseFileFolders folders;
    db::DataSession s;
    QString panel;
    bool ok = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_MoveFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    db::DataSession s;
    s.settings().deletedHidden = true;
    if (!f.ok || !cases::newcursor(s, cases::CursorWidths{2, 2}) || !cases::appenddbz(s, f.dbz(), false, f.folders).ok()
        || !cases::relateDetails(s)) {
        state.SkipWithError("fixture");
        return;
    }
    db::Table *m = s.table(QStringLiteral("T_MAIN"));
    IterationTimer timer(state, "move_floor");
    for (auto _ : state) {
        int seen = 0;
        timer.start();
        for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
            seen += m->value(QStringLiteral("id")).toString().trimmed() == f.panel;
        timer.stop();
        if (seen != kItems)
            state.SkipWithError("items lost");
    }
}

void BM_StepNext(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    auto e = std::make_unique<editor::edit>(f.folders.tablesDir);
    e->setProperty("dbzfile", f.dbz());
    e->show();
    if (!e->isOpened() || e->lv_eq->rows().size() != kItems) {
        state.SkipWithError("editor");
        return;
    }
    const auto first = [&] {
        QTreeWidgetItem *r = e->lv_eq->rows().first();
        e->lv_eq->clearSelection();
        e->lv_eq->setCurrentItem(r);
        r->setSelected(true);
        e->ItemClick(r);
        return editor::ItemList::keyOf(r);
    };
    auto screen = std::make_unique<editor::edit_data>();
    screen->mainform = e.get();
    screen->setProperty("eq_id", first());
    screen->show();
    QApplication::processEvents();
    IterationTimer timer(state, "step_next");
    for (auto _ : state) {
        screen->eq_id = first();
        screen->Refresh();
        timer.start();
        for (int i = 1; i < kItems; ++i)
            screen->cmd_next();
        timer.stop();
        if (screen->eq_id != editor::ItemList::keyOf(e->lv_eq->rows().last()))
            state.SkipWithError("did not reach the last item");
    }
    timer.ratioTo("move_floor");
    screen.reset();
    e.reset();
}

} // namespace

BENCHMARK(BM_MoveFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_StepNext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
