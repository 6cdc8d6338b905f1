// The estimate's print rows for 5,000 items under 250 folders with summary pages for two
// levels, against appending as many blank lines into a cursor of WorkPrint's structure; and the
// PDF of the built rows through the shipped estimate layout, against painting the same laid-out
// pages straight into the PDF writer. Both pairs are measured in the same run; each prints its
// ratio.

#include "catalog/catalog.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/decimal.h"
#include "estimating/estimate.h"
#include "estimating/estimateprint.h"
#include "estimating/layoutfunctions.h"
#include "estimating/printrows.h"
#include "expr/expression.h"
#include "report/painter.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using estimating::Decimal;

// Besides the row count, these set the amounts: an item is 2 × 50 = 100, a folder 20 × 100 =
// 2,000, and the header 5,000 × 100 = 500,000. The sums are written in by hand, so a changed item
// amount must be carried into the other two.
constexpr int kFolders = 250;
constexpr int kItemsPerFolder = 20;
// The build has to define RE50_SOURCE_DIR as a string literal, because it is joined to the path at
// compile time. The layout is read from that source folder when the benchmark runs.
const QString kLayout = QStringLiteral(RE50_SOURCE_DIR "/layouts/se/報價單.layout");

// Gives v as text in the width and decimals the column defines, ready for setRawField. The column
// must exist and the value must fit, since the result is taken unchecked.
QByteArray field(const db::Table &t, const char *name, const Decimal &v)
{
    const db::FieldDef &f = t.structure().field(t.fieldIndex(QLatin1String(name)));
    return v.fieldText(f.width, f.decimals).value();
}

// The estimate: 250 folders of 20 items each, all under the root.
struct World
{
    World()
    {
        const catalog::Catalog &cat = catalog::Catalog::instance();
        bom = session.createCursor(QStringLiteral("WorkBom"), cat.table(QStringLiteral("bom"))->structure());
        base = session.createCursor(QStringLiteral("WorkBase"), cat.table(QStringLiteral("prj"))->structure());
        (void)base->appendBlank();
        (void)base->setValue(QStringLiteral("amount"), db::Value(double(kFolders * kItemsPerFolder * 100)));
        // Shared by folders and items, so ids stay distinct; each folder takes 21 numbers, the
        // second one starting at _F00000022.
        int serial = 0;
        for (int f = 0; f < kFolders; ++f) {
            const QString folder = QStringLiteral("_F%1").arg(++serial, 8, 10, QLatin1Char('0'));
            (void)bom->appendValues({{QStringLiteral("id"), folder}, {QStringLiteral("id_priv"), QStringLiteral("_000000000")},
                                     {QStringLiteral("type"), 0}, {QStringLiteral("itemno"), f + 1},
                                     {QStringLiteral("desc"), QStringLiteral("配電盤工程 %1").arg(f + 1)}});
            (void)bom->setRawField(bom->fieldIndex(QStringLiteral("qty")), field(*bom, "qty", 1));
            (void)bom->setRawField(bom->fieldIndex(QStringLiteral("amount")), field(*bom, "amount", kItemsPerFolder * 100));
            for (int i = 0; i < kItemsPerFolder; ++i) {
                (void)bom->appendValues({{QStringLiteral("id"), QStringLiteral("_I%1").arg(++serial, 8, 10, QLatin1Char('0'))},
                                         {QStringLiteral("id_priv"), folder},
                                         {QStringLiteral("type"), 1},
                                         {QStringLiteral("itemno"), i + 1},
                                         {QStringLiteral("unit"), QStringLiteral("M")},
                                         {QStringLiteral("desc"), QStringLiteral("PVC 電線 2.0mm2 附接地線及管材配件，含安裝工資 %1").arg(i)}});
                (void)bom->setRawField(bom->fieldIndex(QStringLiteral("qty")), field(*bom, "qty", 2));
                (void)bom->setRawField(bom->fieldIndex(QStringLiteral("oprice")), field(*bom, "oprice", 50));
                (void)bom->setRawField(bom->fieldIndex(QStringLiteral("amount")), field(*bom, "amount", 100));
                (void)bom->setRawField(bom->fieldIndex(QStringLiteral("cost")), field(*bom, "cost", 40));
            }
        }
        // Created after the rows are in, from the two cursors that the session member keeps open.
        estimate = std::make_unique<estimating::Estimate>(*bom, *base);
        // The two summary settings agree on the location but differ in spacing, NewPage against
        // NoSpacing, so one build runs with both values.
        settings.level = 3;
        settings.sumLoc = estimating::RightAfter;
        settings.noSpRow = estimating::NewPage;
        settings.sumLoc2 = estimating::RightAfter;
        settings.noSpRow2 = estimating::NoSpacing;
        settings.rows = 29;
        // Registered once here, since the PDF benchmark passes this registry to the renderer and
        // it has to be filled by then.
        estimating::registerEstimatingFunctions(functions);
    }

    // Builds the rows; the line count.
    int build()
    {
        // The blank-line floor passes the same 40 and 20, which keeps the two cursors' structures
        // alike; change them together. The test below stops at a failed creation, so the cursor is
        // not touched unless it exists.
        base::Result<db::Table *> wp = estimating::createWorkPrint(session, *bom, 40, 20);
        if (!wp.ok() || !estimating::buildPrintRows(*estimate, *wp.value(), settings, estimating::PrintPolicy::dialog()).ok())
            return -1;
        return wp.value()->recordCount();
    }

    // The floor: as many blank lines into a cursor of the same structure.
    void blanks(int lines)
    {
        // A separate cursor name keeps the floor's blank lines out of WorkPrint, which the PDF
        // benchmark reads by name from this same session.
        base::Result<db::Table *> wp = estimating::createWorkPrint(session, *bom, 40, 20, QStringLiteral("Blank"));
        if (!wp.ok())
            return;
        // A count of zero or -1, the failure value of build(), adds nothing.
        for (int i = 0; i < lines; ++i)
            (void)wp.value()->appendBlank();
    }

    // Declared ahead of estimate, so it is destroyed after it: members go in reverse order, and
    // the estimate was given cursors that belong to this session.
    db::DataSession session;
    db::Table *bom = nullptr;
    db::Table *base = nullptr;
    std::unique_ptr<estimating::Estimate> estimate;
    estimating::PrintSettings settings;
    expr::Registry functions;
    QTemporaryDir dir;
};

World &world()
{
    static World w;
    return w;
}

void BM_BuildAgainstBlankLines(benchmark::State &state)
{
    World &w = world();
    // An untimed first build supplies the line count, so the floor appends exactly as many lines
    // as the estimate produces.
    const int lines = w.build();
    double build = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Keeps the compiler from treating the build's result as unused.
        benchmark::DoNotOptimize(w.build());
        build += double(t.nsecsElapsed());
        t.restart();
        w.blanks(lines);
        floor += double(t.nsecsElapsed());
    }
    state.counters["lines"] = lines;
    state.counters["build_ms"] = build / 1e6 / double(state.iterations());
    state.counters["floor_ms"] = floor / 1e6 / double(state.iterations());
    state.counters["ratio"] = build / floor;
}
BENCHMARK(BM_BuildAgainstBlankLines)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PdfAgainstFloor(benchmark::State &state)
{
    World &w = world();
    // Builds its own rows, so this benchmark also works when a filter selects it alone. Row
    // building stays outside the timing.
    if (w.build() < 0) {
        state.SkipWithError("the rows could not be built");
        return;
    }
    report::Layout layout;
    QString err;
    if (!report::Layout::load(kLayout, &layout, &err)) {
        state.SkipWithError("the layout could not be read");
        return;
    }
    report::Globals globals;
    globals.set(QStringLiteral("p_dec"), db::Value(false));
    report::RenderOptions run;
    // The options hold plain pointers, so globals and the registry must outlive each render call
    // below.
    run.globals = &globals;
    run.functions = &w.functions;
    const QString pdf = w.dir.filePath(QStringLiteral("estimate.pdf"));
    double full = 0, floor = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        report::TableDataSource data(w.session, QStringLiteral("WorkPrint"));
        // The result stays in scope for the floor half, which writes the very same document again.
        // The difference between the halves is therefore the cost of the data source and the
        // layout run: 300 ms against 200 ms would give a ratio of 1.5.
        const report::RenderResult r = report::render(layout, data, run);
        if (!report::writePdf(r.document, pdf).ok())
            state.SkipWithError("the PDF could not be written");
        full += double(t.nsecsElapsed());
        // Overwritten in each iteration, so the counter shows the last run's page count; the rows
        // and layout do not change between iterations.
        pages = r.pageCount;
        t.restart();
        if (!report::writePdf(r.document, pdf).ok())
            state.SkipWithError("the PDF could not be written");
        floor += double(t.nsecsElapsed());
    }
    state.counters["pages"] = pages;
    state.counters["full_ms"] = full / 1e6 / double(state.iterations());
    state.counters["floor_ms"] = floor / 1e6 / double(state.iterations());
    state.counters["ratio"] = full / floor;
}
BENCHMARK(BM_PdfAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt needs a GUI application object before fonts and text painting are used, so it comes
    // before the benchmarks run. It keeps a reference to argc, which lives in main for the whole
    // run.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
