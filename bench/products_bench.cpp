// The product list and the kind tree over 100,000 generated products. The list (a containment
// text and a code prefix, first rows in order) is compared with an engine scan of the same
// table selecting the same rows into a cursor ordered by the same key; the tree's kinds and
// pairs with the engine's distinct query of the kinds alone. Each program run prints x_floor,
// the ratio of the best iteration to the best of its floor.
#include "catalog/catalog.h"
#include "db/dbffile.h"
#include "db/query.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/productstore.h"
#include "iterationtimer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using benchtimer::IterationTimer;

constexpr int kProducts = 100000;

struct Fixture
{
    QTemporaryDir dir;
    db::DataSession session;
    std::optional<estimating::ProductStore> store;
    bool ok = false;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("products.dbf"));
        QString err;
        if (!db::DbfFile::create(path, catalog::Catalog::instance().table(QStringLiteral("products"))->structure(), true,
                                 &err))
            return;
        {
            db::DataSession s;
            db::OpenOptions ex;
            ex.exclusive = true;
            db::Table *t = s.open(path, QStringLiteral("p"), &err, ex);
            if (!t)
                return;
            for (int i = 0; i < kProducts; ++i) {
                const int n = (i * 7919) % kProducts;
                if (!t->appendValues({{"ID", QStringLiteral("_B%1").arg(n, 8, 10, QLatin1Char('0'))},
                                      {"KIND", QStringLiteral("類別%1").arg(n % 40)},
                                      {"SUB_KIND", n % 3 ? QStringLiteral("次類%1").arg(n % 7) : QString()},
                                      {"MAT_NO", QStringLiteral("%1%2").arg(QChar(u'A' + n % 26)).arg(n, 6, 10, QLatin1Char('0'))},
                                      {"DESC1", QStringLiteral("品名%1 電線").arg(n % 997)},
                                      {"SPEC1", QStringLiteral("%1mm").arg(n % 50)},
                                      {"NPRICE", double(n % 1000)}}))
                    return;
            }
        }
        base::Result<estimating::ProductStore> s =
            estimating::ProductStore::open(session, path, QStringLiteral("products"), QString());
        if (!s.ok())
            return;
        store.emplace(std::move(s).value());
        ok = true;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

estimating::ProductFilter filter()
{
    estimating::ProductFilter f;
    f.desc1 = QStringLiteral("品名12");
    f.code = QStringLiteral("C");
    return f;
}

void BM_EngineScan(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    db::Table &t = f.store->table();
    const QString needle = QStringLiteral("品名12");
    db::SelectOptions o;
    o.orderBy = [](const db::Table &r) {
        return r.rawField(r.fieldIndex(QStringLiteral("mat_no"))) + r.rawField(r.fieldIndex(QStringLiteral("desc1")))
               + r.rawField(r.fieldIndex(QStringLiteral("desc2"))) + r.rawField(r.fieldIndex(QStringLiteral("spec1")))
               + r.rawField(r.fieldIndex(QStringLiteral("spec2")));
    };
    IterationTimer timer(state, "scan");
    for (auto _ : state) {
        timer.start();
        db::Table *c = db::selectInto(
            f.session, QStringLiteral("_scan"), t,
            [&](const db::Table &r) {
                return r.value(QStringLiteral("mat_no")).toString().startsWith(QLatin1Char('C'))
                       && r.value(QStringLiteral("desc1")).toString().contains(needle);
            },
            o);
        int rows = 0;
        for (bool on = c && c->goTop(); on && rows < estimating::ProductStore::kListLimit; on = c->skip())
            benchmark::DoNotOptimize(c->value(QStringLiteral("id")).toString()), ++rows;
        timer.stop();
        if (!c)
            state.SkipWithError("select");
        state.counters["rows"] = rows;
    }
}

void BM_ProductList(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "list");
    for (auto _ : state) {
        timer.start();
        const std::vector<estimating::ProductRow> rows = f.store->list(filter());
        timer.stop();
        state.counters["rows"] = double(rows.size());
    }
    timer.ratioTo("scan");
}

void BM_EngineDistinct(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "distinct");
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(db::distinctValues(f.store->table(), QStringLiteral("kind")));
        timer.stop();
    }
}

void BM_TreeBuild(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "tree");
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(f.store->kindsAndPairs());
        timer.stop();
    }
    timer.ratioTo("distinct");
}

} // namespace

BENCHMARK(BM_EngineScan)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProductList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineDistinct)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TreeBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
