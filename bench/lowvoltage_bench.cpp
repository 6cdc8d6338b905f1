// Opening the low-voltage page of an item of 1,000 circuits on the test-data screen and scrolling
// its grid to the last row (first paint, then the last rows painted), against reading the same
// 1,000 rows and their 24 shown fields from T_RX with the cursor following its item. Each program
// run prints x_floor, the ratio of the best iteration to the best floor iteration.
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
#include "sheets/screens/lowvoltagesheets.h"
#include "ui/mirelgrid.h"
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

// Number of circuits written by fill. Both benchmarks also check against it, so lost rows cannot
// pass as a good time.
constexpr int kRows = 1000;
const QString kCust = QStringLiteral("_CUST00001");
const QString kPrj = QStringLiteral("_PRJ000001");

// A data folder with the customer and a case of one panel holding one low-voltage item of 1,000
// circuits.
struct Fixture
{
    // The order of the chain matters: makeOnePanelCase prepares the folders, the session and the
    // panel id, fill hangs the item on that panel, and savetodbz writes the session to the file
    // both benchmarks load. ok is true only if all three succeed.
    Fixture()
    {
        ok = benchcase::makeOnePanelCase(tmp, s, folders, kCust, kPrj, panel) && fill()
             && cases::savetodbz(s, dbz(), folders).ok();
    }

    bool fill()
    {
        // The new id is kept in the fixture because the opening benchmark has to name this item to
        // the screen.
        item = common::newId();
        if (!s.table(QStringLiteral("T_MAIN"))->appendValues({{QStringLiteral("id"), panel}, {QStringLiteral("eq_id"), item},
                                                             {QStringLiteral("prj_id"), kPrj}, {QStringLiteral("t_type"), 14},
                                                             {QStringLiteral("ckt_no"), 1}, {QStringLiteral("eq_no"), QStringLiteral("低壓盤")}}))
            return false;
        db::Table *rx = s.table(QStringLiteral("T_RX"));
        // Circuits are numbered from 1 to 1,000, and r_r cycles through 20 to 26: circuit 1 has
        // 20, circuit 7 has 26 and circuit 8 has 20 again.
        for (int i = 0; i < kRows; ++i)
            if (!rx->appendValues({{QStringLiteral("eq_id"), item}, {QStringLiteral("ckt_no"), i + 1},
                                   {QStringLiteral("no"), QStringLiteral("迴路 %1").arg(i + 1)}, {QStringLiteral("bk_p"), 3},
                                   {QStringLiteral("bk_at"), 50}, {QStringLiteral("r_r"), 20 + i % 7}, {QStringLiteral("r_s"), 30},
                                   {QStringLiteral("r_t"), 40}, {QStringLiteral("result"), QStringLiteral("G")},
                                   {QStringLiteral("w_result"), QStringLiteral("G")}}))
                return false;
        return s.table(QStringLiteral("RESULT"))->appendValues({{QStringLiteral("order_no"), 1}});
    }

    // The customer and project ids are joined without a separator, giving
    // _CUST00001_PRJ000001.DBZ. tablesDir has to end in a slash for this to be a path inside it.
    QString dbz() const { return folders.tablesDir + kCust + kPrj + QStringLiteral(".DBZ"); }

    QTemporaryDir tmp;
    cases::CaseFileFolders folders;
    db::DataSession s;
    QString panel;
    QString item;
    bool ok = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Loads the saved case into a session of its own. The cursors are made, filled from the file and
// related, and then T_MAIN is put on its only item, which is what limits the T_RX walk to that
// item's circuits.
void BM_ReadRowsFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    db::DataSession s;
    s.settings().deletedHidden = true;
    if (!f.ok || !cases::newcursor(s, cases::CursorWidths{2, 2}) || !cases::appenddbz(s, f.dbz(), false, f.folders).ok()
        || !cases::relateDetails(s) || !s.table(QStringLiteral("T_MAIN"))->goTop()) {
        state.SkipWithError("fixture");
        return;
    }
    db::Table *rx = s.table(QStringLiteral("T_RX"));
    // The fields come from the sheet definition itself, so a column added there is read by the
    // floor as well.
    const sheets::RowsBlock::Sheet sheet = sheets::lowVoltageSheet();
    IterationTimer timer(state, "read_floor");
    for (auto _ : state) {
        int rows = 0;
        qsizetype chars = 0;
        timer.start();
        // Every value is turned into text, and the lengths are added up so that the reading cannot
        // be optimized away. rows counts the records for the check after the timer has stopped.
        for (bool on = rx->goTop(); on && !rx->eof(); on = rx->skip(), ++rows)
            for (const sheets::RowsColumn &c : sheet.columns)
                chars += rx->value(c.field).toString().size();
        timer.stop();
        benchmark::DoNotOptimize(chars);
        if (rows != kRows)
            state.SkipWithError("rows lost");
    }
}

void BM_OpenAndScroll(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    sheets::registerLowVoltageSheets();
    auto e = std::make_unique<editor::edit>(f.folders.tablesDir);
    // Has to be set before show, because isOpened is asked straight after it and must already find
    // the case open.
    e->setProperty("dbzfile", f.dbz());
    e->show();
    if (!e->isOpened() || e->lv_eq->rows().size() != 1) {
        state.SkipWithError("editor");
        return;
    }
    QTreeWidgetItem *r = e->lv_eq->rows().first();
    // The item is chosen in the editor as a user would do it: made current, selected, and passed
    // to ItemClick, which is called directly instead of through a mouse event. This is done once,
    // outside the timing.
    e->lv_eq->setCurrentItem(r);
    r->setSelected(true);
    e->ItemClick(r);
    IterationTimer timer(state, "open_scroll");
    for (auto _ : state) {
        // The measured time takes in building the screen as well as showing it, the first paint
        // and the scroll.
        timer.start();
        auto screen = std::make_unique<editor::edit_data>();
        // The screen keeps a plain pointer to the editor, so e has to live longer than every
        // screen. Editor and item are both set before show.
        screen->mainform = e.get();
        screen->setProperty("eq_id", f.item);
        screen->resize(1280, 700);
        screen->show();
        // processEvents handles what show has queued. repaint draws at once, where update would
        // only queue the drawing, so the painting falls inside the measured time.
        QApplication::processEvents();
        screen->repaint();
        auto *block = screen->page(editor::SheetPage::Rx)->findChild<sheets::RowsBlock *>();
        block->grid->scrollToBottom();
        // Draws the last rows before the timer stops; scrolling alone could leave them waiting for
        // a later paint event.
        block->grid->viewport()->repaint();
        timer.stop();
        if (block->grid->model()->rowCount() != kRows)
            state.SkipWithError("rows not shown");
        // Destroyed after stop, so taking the screen down is not counted, and before the next
        // iteration builds a new one.
        screen.reset();
    }
    timer.ratioTo("read_floor");
    e.reset();
}

} // namespace

// The floor is registered first because ratioTo finds its time only after the floor's timer has
// been destroyed.
BENCHMARK(BM_ReadRowsFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_OpenAndScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that line. With offscreen the widgets are painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
