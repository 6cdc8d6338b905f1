// The estimate editor's files for 5,000 items under 250 folders: loading the item and header
// files into the working cursors against the engine reading the item file into a cursor by
// field name, and writing both files against the engine writing the item cursor to a file.
// Both pairs are measured in the same run; each prints its ratio.

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/decimal.h"
#include "estimating/screens/seedit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using estimating::Decimal;

// 250 folders of 20 items give 5,000 item rows, and with the folder rows the item cursor holds
// 5,250 records.
constexpr int kFolders = 250;
constexpr int kItemsPerFolder = 20;

// Turns v into text of the column's own width and decimals, the form handed to setRawField below.
// Neither lookup nor conversion is checked, so name must be a column of t and v must fit it.
QByteArray field(const db::Table &t, const char *name, const Decimal &v)
{
    const db::FieldDef &f = t.structure().field(t.fieldIndex(QLatin1String(name)));
    return v.fieldText(f.width, f.decimals).value();
}

// The templates and an estimate file pair of 250 folders of 20 items each.
struct World
{
    World()
    {
        const catalog::Catalog &cat = catalog::Catalog::instance();
        QString err;
        tables = dir.filePath(QStringLiteral("data"));
        boms = dir.filePath(QStringLiteral("Boms"));
        QDir().mkpath(tables);
        QDir().mkpath(boms);
        (void)catalog::writeTable(*cat.table(QStringLiteral("bom")), tables, &err);
        (void)catalog::writeTable(*cat.table(QStringLiteral("prj")), tables, &err);
        // This session lives only as long as the constructor. The cursors filled here go with it,
        // and the benchmarks see the data through the files written at the end.
        db::DataSession s;
        db::Table *bom = s.createCursor(QStringLiteral("WorkBom"), cat.table(QStringLiteral("bom"))->structure());
        db::Table *base = s.createCursor(QStringLiteral("WorkBase"), cat.table(QStringLiteral("prj"))->structure());
        (void)base->appendValues({{QStringLiteral("prj_name"), QStringLiteral("效能測試")}});
        // One counter numbers folders and items alike, so no number occurs twice: the first folder
        // is _F00000001, its items _I00000002 to _I00000021, and the second folder _F00000022.
        int serial = 0;
        for (int f = 0; f < kFolders; ++f) {
            const QString folder = QStringLiteral("_F%1").arg(++serial, 8, 10, QLatin1Char('0'));
            (void)bom->appendValues({{QStringLiteral("id"), folder}, {QStringLiteral("id_priv"), QStringLiteral("_000000000")},
                                     {QStringLiteral("type"), 0}, {QStringLiteral("itemno"), f + 1},
                                     {QStringLiteral("desc"), QStringLiteral("配電盤工程 %1").arg(f + 1)}});
            // The id entry raises serial and the bkid entry reads it afterwards. Entries of a
            // braced list are evaluated left to right, so both carry the same number, as in
            // _I00000002 with _B00000002.
            for (int i = 0; i < kItemsPerFolder; ++i) {
                (void)bom->appendValues({{QStringLiteral("id"), QStringLiteral("_I%1").arg(++serial, 8, 10, QLatin1Char('0'))},
                                         {QStringLiteral("id_priv"), folder}, {QStringLiteral("type"), 1},
                                         {QStringLiteral("itemno"), i + 1}, {QStringLiteral("unit"), QStringLiteral("M")},
                                         {QStringLiteral("bkid"), QStringLiteral("_B%1").arg(serial, 8, 10, QLatin1Char('0'))},
                                         {QStringLiteral("desc"), QStringLiteral("PVC 電線 2.0mm2 附接地線 %1").arg(i)}});
                (void)bom->setRawField(bom->fieldIndex(QStringLiteral("qty")), field(*bom, "qty", 2));
                (void)bom->setRawField(bom->fieldIndex(QStringLiteral("amount")), field(*bom, "amount", 100));
            }
        }
        // The header is written beside this file under the same base name with the extension PRJ;
        // the load and save calls are given just this one path.
        bomPath = QDir(boms).filePath(QStringLiteral("Q0001.bom"));
        (void)db::copyToFile(*bom, bomPath, &err);
        (void)db::copyToFile(*base, QDir(boms).filePath(QStringLiteral("Q0001.PRJ")), &err);
    }

    // Removes the folder and its files when destroyed, so it has to live as long as the benchmarks
    // use the paths below.
    QTemporaryDir dir;
    QString tables, boms, bomPath;
};

// Built on the first call and shared by both benchmarks. They call it ahead of their loops, so
// generating the files is not timed.
World &world()
{
    static World w;
    return w;
}

void BM_LoadAgainstCursorRead(benchmark::State &state)
{
    World &w = world();
    double load = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            // The inner block ends the session before the clock is read, so closing the tables
            // counts in this half just as it does in the floor half.
            db::DataSession s;
            if (!estimating::loadEstimateTables(s, w.bomPath, w.tables).ok())
                state.SkipWithError("the estimate could not be loaded");
        }
        load += double(t.nsecsElapsed());
        t.restart();
        {
            db::DataSession s;
            QString err;
            db::Table *f = s.open(w.bomPath, QStringLiteral("F"), &err, db::OpenOptions{false, true});
            db::Table *c = f ? s.createCursorLike(QStringLiteral("C"), *f, false, &err) : nullptr;
            // A negative result is the failure signal; a count of zero rows would pass as success.
            if (!c || db::appendFrom(*c, *f, &err) < 0)
                state.SkipWithError("the file could not be read");
        }
        floor += double(t.nsecsElapsed());
    }
    // The sums are in nanoseconds: 250,000,000 over 5 iterations becomes 250 ms, then a mean of 50
    // ms. The ratio needs no such division, as the iteration count cancels out.
    state.counters["load_ms"] = load / 1e6 / double(state.iterations());
    state.counters["floor_ms"] = floor / 1e6 / double(state.iterations());
    state.counters["ratio"] = load / floor;
}
BENCHMARK(BM_LoadAgainstCursorRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveAgainstCursorWrite(benchmark::State &state)
{
    World &w = world();
    // Loaded once outside the loop, so the timed part is writing alone, from the same filled
    // cursors in every iteration.
    db::DataSession s;
    if (!estimating::loadEstimateTables(s, w.bomPath, w.tables).ok()) {
        state.SkipWithError("the estimate could not be loaded");
        return;
    }
    // The floor writes to a file of its own, which leaves the estimate's item file to the save
    // half.
    const QString plain = QDir(w.boms).filePath(QStringLiteral("plain.dbf"));
    double save = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!estimating::writeEstimateFiles(s, w.bomPath).ok())
            state.SkipWithError("the estimate could not be written");
        save += double(t.nsecsElapsed());
        t.restart();
        QString err;
        if (!db::copyToFile(*s.table(QStringLiteral("WorkBom")), plain, &err))
            state.SkipWithError("the cursor could not be written");
        floor += double(t.nsecsElapsed());
    }
    state.counters["save_ms"] = save / 1e6 / double(state.iterations());
    state.counters["floor_ms"] = floor / 1e6 / double(state.iterations());
    state.counters["ratio"] = save / floor;
}
BENCHMARK(BM_SaveAgainstCursorWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
