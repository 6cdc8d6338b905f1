// The case editor's page numbering and its test-item clipboard on a case of 500 items in a deep
// tree: repage against one ordered scan of T_MAIN counting the same detail rows, and the copy and
// paste of a 100-node branch with its items against copying T_MAIN's rows into a new cursor.
// Each program run prints x_floor, the ratio of the best iteration to the best of its floor.
#include "cases/casecursors.h"
#include "common/clipboard.h"
#include "common/tablehelpers.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/repage.h"
#include "iterationtimer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchtimer::IterationTimer;

constexpr int kItems = 500;
constexpr int kNodes = 100;   // below the root: one top panel and 99 nodes under it
const QString kRoot = QStringLiteral("_000000000");

QString id(const char *prefix, int n)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n, 9, 10, QLatin1Char('0')).left(10);
}

// The case: a top panel, then ten chains of ten levels below it; items of oil, low-voltage,
// earth, breaker and transformer types spread over the nodes, with their detail rows.
struct Case
{
    db::DataSession s;
    bool ok = false;

    // The steps depend on each other and run in this order: the cursors must exist before they are
    // related, and fill writes to them. ok stays false if any step fails, and the rest are then
    // not tried.
    Case()
    {
        s.settings().deletedHidden = true;
        ok = cases::newcursor(s, cases::CursorWidths{2, 2}) && cases::relateDetails(s) && fill();
    }

    bool fill()
    {
        // The projects cursor is made by hand with just two numeric fields of width 4, and it gets
        // a single blank record.
        QList<db::FieldDef> fields;
        for (const char *f : {"PAGES", "PAGES_PPS"}) {
            db::FieldDef d;
            d.name = QLatin1String(f);
            d.type = 'N';
            d.width = 4;
            fields.append(d);
        }
        db::Table *projects = s.createCursor(QStringLiteral("projects"), db::Structure(fields));
        if (!projects || !projects->appendBlank())
            return false;
        db::Table *ol = s.table(QStringLiteral("ONELINE"));
        if (!ol->appendValues({{QStringLiteral("id"), kRoot}, {QStringLiteral("name"), QStringLiteral("TPC")}}))
            return false;
        QStringList nodes{id("_P", 0)};
        if (!ol->appendValues({{QStringLiteral("id"), nodes.first()}, {QStringLiteral("id_priv"), kRoot},
                               {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), 1}}))
            return false;
        // The size of nodes limits the tree, not the chain count. The panel and nine full chains
        // make 91 nodes, so the tenth chain stops after nine levels at 100 and an eleventh is
        // never begun.
        for (int chain = 0; chain < 11 && nodes.size() < kNodes; ++chain) {
            QString parent = nodes.first();
            for (int level = 0; level < 10 && nodes.size() < kNodes; ++level) {
                const QString node = id("_P", int(nodes.size()));
                // The first node of each chain gets the chain's number, 1 to 10, as its ckt_no,
                // and the deeper levels get 1.
                if (!ol->appendValues({{QStringLiteral("id"), node}, {QStringLiteral("id_priv"), parent},
                                       {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), level == 0 ? chain + 1 : 1}}))
                    return false;
                nodes << node;
                parent = node;
            }
        }
        struct Kind { int type; const char *table; int rows; };
        // Each kind gives the t_type, its detail table and the detail rows per item. The five
        // kinds get 100 items each, so 100 x (31 + 14 + 16 + 1 + 1) makes 6,300 detail rows, with
        // 100 more in T_BK2.
        const Kind kinds[] = {{12, "T_OIL", 31}, {14, "T_RX", 14}, {18, "T_GND", 16}, {1, "T_BK", 1}, {7, "T_TR", 1}};
        db::Table *items = s.table(QStringLiteral("T_MAIN"));
        for (int i = 0; i < kItems; ++i) {
            // Kind and node both come from i. Item 205 is of the first kind (205 % 5 = 0), goes to
            // the node at position 5 and has ckt_no 3 (205 / 100 + 1). As 100 is a multiple of 5,
            // the five items given to one position in nodes are all of the same kind.
            const Kind &k = kinds[i % std::size(kinds)];
            const QString eq = id("_I", i);
            if (!items->appendValues({{QStringLiteral("id"), nodes.at(i % nodes.size())}, {QStringLiteral("eq_id"), eq},
                                      {QStringLiteral("t_type"), k.type}, {QStringLiteral("ckt_no"), i / nodes.size() + 1}}))
                return false;
            for (int r = 0; r < k.rows; ++r)
                if (!s.table(QString::fromLatin1(k.table))->appendValues({{QStringLiteral("eq_id"), eq}}))
                    return false;
            // Type 1 is the only kind with a second detail table, so its T_BK2 row is added apart
            // from the table above.
            if (k.type == 1 && !s.table(QStringLiteral("T_BK2"))->appendValues({{QStringLiteral("eq_id"), eq}}))
                return false;
        }
        return s.table(QStringLiteral("RESULT"))->appendValues({{QStringLiteral("order_no"), 1}});
    }
};

// Shared by the two floors and the repaging, which add no items to it. The paste benchmark builds
// its own Case each time because pasting makes T_MAIN grow.
Case &theCase()
{
    static Case c;
    return c;
}

void BM_ScanFloor(benchmark::State &state)
{
    Case &c = theCase();
    if (!c.ok) {
        state.SkipWithError("case");
        return;
    }
    IterationTimer timer(state, "scan_floor");
    db::Table *main = c.s.table(QStringLiteral("T_MAIN"));
    // Only the three tables with many rows per item are counted. The numbers are the t_type values
    // that fill gives to items of these tables.
    const QList<std::pair<int, db::Table *>> counted{{12, c.s.table(QStringLiteral("T_OIL"))},
                                                     {14, c.s.table(QStringLiteral("T_RX"))},
                                                     {18, c.s.table(QStringLiteral("T_GND"))}};
    for (auto _ : state) {
        timer.start();
        // If the order by ckt_no cannot be set, the call with an empty name is tried, and only
        // when both fail is the run given up. Setting the order is part of the measured time.
        if (!main->setOrder(QStringLiteral("ckt_no")) && !main->setOrder(QString())) {
            state.SkipWithError("order");
            return;
        }
        int rows = 0;
        for (bool on = main->goTop(); on && !main->eof(); on = main->skip()) {
            const int type = int(main->value(QStringLiteral("t_type")).toDouble());
            for (const auto &[t, detail] : counted)
                if (t == type)
                    for (bool d = detail->goTop(); d && !detail->eof(); d = detail->skip())
                        ++rows;
        }
        timer.stop();
        benchmark::DoNotOptimize(rows);
    }
}

void BM_Repage(benchmark::State &state)
{
    Case &c = theCase();
    IterationTimer timer(state, "repage");
    for (auto _ : state) {
        timer.start();
        const base::Status st = editor::repageCase(c.s, kRoot);
        timer.stop();
        if (!st.ok()) {
            state.SkipWithError(qPrintable(st.error()));
            return;
        }
    }
    // Reads the best time BM_ScanFloor stored when its timer was destroyed, so the scan has to run
    // earlier in the same program run.
    timer.ratioTo("scan_floor");
}

void BM_CopyRowsFloor(benchmark::State &state)
{
    Case &c = theCase();
    IterationTimer timer(state, "copy_floor");
    for (auto _ : state) {
        // A new session with an empty copy of the T_MAIN structure is made before the timer
        // starts, so only appendFrom is measured and rows do not pile up from one iteration to the
        // next.
        db::DataSession s;
        db::Table *to = s.createCursorLike(QStringLiteral("COPY"), *c.s.table(QStringLiteral("T_MAIN")));
        timer.start();
        QString err;
        const int n = db::appendFrom(*to, *c.s.table(QStringLiteral("T_MAIN")), &err);
        timer.stop();
        if (n != kItems)
            state.SkipWithError("copy");
    }
}

void BM_CopyPasteBranch(benchmark::State &state)
{
    // Declared outside the loop so that the folder handed to the helpers exists for all
    // iterations.
    QTemporaryDir temp;
    common::setHelperFolders(QString(), temp.path() + QLatin1Char('/'));
    IterationTimer timer(state, "copy_paste");
    int made = 0;
    const common::PasteTarget who{QStringLiteral("甲"), QStringLiteral("甲"), QString(), [&made] { return id("_N", ++made); }};
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration needs an untouched case, because the paste doubles its items. It is
        // built before timer.start, so building it does not count.
        auto c = std::make_unique<Case>();
        state.ResumeTiming();
        timer.start();
        const base::Status copied = common::CopyToClipboard(c->s, common::ClipNodes, id("_P", 0));
        // A failed copy is handed on as the result of the paste, so the one check after stop
        // covers both steps.
        const base::Result<QString> pasted = copied.ok() ? common::AppendFromClipboard(c->s, kRoot, common::ClipNodes, who)
                                                         : copied.failure();
        timer.stop();
        if (!pasted.ok()) {
            state.SkipWithError(qPrintable(pasted.error()));
            return;
        }
        // The copied branch starts at the top panel, which holds everything below the root, so all
        // 500 items must come back as copies and T_MAIN must reach 1,000 records.
        if (c->s.table(QStringLiteral("T_MAIN"))->recordCount() != 2 * kItems) {
            state.SkipWithError("items not pasted");
            return;
        }
    }
    timer.ratioTo("copy_floor");
}

} // namespace

// The benchmarks run in the order of these lines, so each floor stands before the benchmark that
// is divided by it.
BENCHMARK(BM_ScanFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Repage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_CopyRowsFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
// The count is fixed because each iteration also builds a whole case that manual time does not
// see. With a minimum time, the framework would choose the number of iterations from the short
// timed part alone.
BENCHMARK(BM_CopyPasteBranch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
