// The product list and the kind tree over 100,000 generated products. The list (a containment
// text and a code prefix, first rows in order) is compared with an engine scan of the same
// table selecting the same rows into a cursor ordered by the same key; the tree's kinds and
// pairs with the engine's distinct query of the kinds alone. A second table holds 10,000
// composed products among 100,000: the estimate picker's containment query against an engine
// scan of the same condition and order, and the price update from compositions (consistent
// prices, so the pass writes nothing) against a scan reading every composition memo. Each
// program run prints x_floor, the ratio of the best iteration to the best of its floor.
#include "catalog/catalog.h"
#include "db/dbffile.h"
#include "db/query.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/productstore.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "iterationtimer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>

namespace {

using benchtimer::IterationTimer;

constexpr int kProducts = 100000;

using Values = QList<std::pair<QString, db::Value>>;

// A products table of kProducts rows in a scrambled order, row(n) giving the values of the
// n-th product; the store over it has the edit right.
struct Fixture
{
    QTemporaryDir dir;
    db::DataSession session;
    frame::Globals rights;
    std::optional<estimating::ProductStore> store;
    bool ok = false;

    explicit Fixture(const std::function<Values(int n)> &row)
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
            for (int i = 0; i < kProducts; ++i)
                if (!t->appendValues(row((i * 7919) % kProducts)))
                    return;
        }
        base::Result<estimating::ProductStore> s =
            estimating::ProductStore::open(session, path, QStringLiteral("products"), QString());
        if (!s.ok())
            return;
        store.emplace(std::move(s).value());
        rights.checkuser = true;
        rights.userflag = frame::rightBit(frame::kRightProductEdit);
        store->setRights(&rights);
        ok = true;
    }
};

Fixture &fixture()
{
    static Fixture f([](int n) -> Values {
        return {{"ID", QStringLiteral("_B%1").arg(n, 8, 10, QLatin1Char('0'))},
                {"KIND", QStringLiteral("類別%1").arg(n % 40)},
                {"SUB_KIND", n % 3 ? QStringLiteral("次類%1").arg(n % 7) : QString()},
                {"MAT_NO", QStringLiteral("%1%2").arg(QChar(u'A' + n % 26)).arg(n, 6, 10, QLatin1Char('0'))},
                {"DESC1", QStringLiteral("品名%1 電線").arg(n % 997)},
                {"SPEC1", QStringLiteral("%1mm").arg(n % 50)},
                {"NPRICE", double(n % 1000)}};
    });
    return f;
}

estimating::ProductFilter filter()
{
    estimating::ProductFilter f;
    f.desc1 = QStringLiteral("品名12");
    f.code = QStringLiteral("C");
    return f;
}

// The engine's scan of t: the rows pred accepts selected into a cursor ordered by the list's
// key, its first rows read; timed under key.
void engineScan(benchmark::State &state, db::DataSession &session, db::Table &t,
                const std::function<bool(const db::Table &)> &pred, const char *key)
{
    db::SelectOptions o;
    o.orderBy = [](const db::Table &r) {
        return r.rawField(r.fieldIndex(QStringLiteral("mat_no"))) + r.rawField(r.fieldIndex(QStringLiteral("desc1")))
               + r.rawField(r.fieldIndex(QStringLiteral("desc2"))) + r.rawField(r.fieldIndex(QStringLiteral("spec1")))
               + r.rawField(r.fieldIndex(QStringLiteral("spec2")));
    };
    IterationTimer timer(state, key);
    for (auto _ : state) {
        timer.start();
        db::Table *c = db::selectInto(session, QStringLiteral("_scan"), t, pred, o);
        int rows = 0;
        for (bool on = c && c->goTop(); on && rows < estimating::ProductStore::kListLimit; on = c->skip())
            benchmark::DoNotOptimize(c->value(QStringLiteral("id")).toString()), ++rows;
        timer.stop();
        if (!c)
            state.SkipWithError("select");
        state.counters["rows"] = rows;
    }
}

void BM_EngineScan(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    const QString needle = QStringLiteral("品名12");
    engineScan(state, f.session, f.store->table(), [&](const db::Table &r) {
        return r.value(QStringLiteral("mat_no")).toString().startsWith(QLatin1Char('C'))
               && r.value(QStringLiteral("desc1")).toString().contains(needle);
    }, "scan");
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

// 100,000 products; every tenth (n % 10 == 0) is composed of two each of the next three, whose
// list prices it holds as its own.
QString composedId(int n) { return QStringLiteral("_C%1").arg(n, 8, 10, QLatin1Char('0')); }
double listPrice(int n) { return double(n % 1000); }

Fixture &composed()
{
    static Fixture f([](int n) -> Values {
        QString detail;
        double price = listPrice(n);
        if (n % 10 == 0 && n + 3 < kProducts) {
            price = 0;
            for (int k = 1; k <= 3; ++k) {
                detail += composedId(n + k) + QStringLiteral("      2.00");
                price += 2 * listPrice(n + k);
            }
        }
        return {{"ID", composedId(n)},
                {"KIND", QStringLiteral("類別%1").arg(n % 40)},
                {"MAT_NO", QStringLiteral("%1%2").arg(QChar(u'A' + n % 26)).arg(n, 6, 10, QLatin1Char('0'))},
                {"DESC1", QStringLiteral("品名%1 電線").arg(n % 997)},
                {"NPRICE", price},
                {"DETAIL", detail}};
    });
    return f;
}

void BM_EngineScanContaining(benchmark::State &state)
{
    Fixture &f = composed();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    const QString needle = QStringLiteral("品名12");
    engineScan(state, f.session, f.store->table(),
               [&](const db::Table &r) { return r.value(QStringLiteral("desc1")).toString().contains(needle); }, "pickscan");
}

void BM_EstimatePickerQuery(benchmark::State &state)
{
    Fixture &f = composed();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    estimating::ProductFilter filter;
    filter.desc1 = QStringLiteral("品名12");
    filter.mode = estimating::ProductFilter::Mode::EstimatePicker;
    IterationTimer timer(state, "picker");
    for (auto _ : state) {
        timer.start();
        const std::vector<estimating::ProductRow> rows = f.store->list(filter);
        timer.stop();
        state.counters["rows"] = double(rows.size());
    }
    timer.ratioTo("pickscan");
}

void BM_EngineMemoScan(benchmark::State &state)
{
    Fixture &f = composed();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    db::Table &t = f.store->table();
    IterationTimer timer(state, "memo");
    for (auto _ : state) {
        timer.start();
        qsizetype chars = 0;
        const int n = t.recordCount();
        for (int r = 1; r <= n; ++r)
            if (t.goTo(r))
                chars += t.value(QStringLiteral("detail")).toString().size();
        timer.stop();
        state.counters["chars"] = double(chars);
    }
}

void BM_PriceUpdate(benchmark::State &state)
{
    Fixture &f = composed();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "update");
    for (auto _ : state) {
        timer.start();
        base::Result<int> n = f.store->updatePricesFromCompositions();
        timer.stop();
        if (!n.ok()) {
            state.SkipWithError("update");
            return;
        }
        state.counters["corrected"] = n.value();
    }
    timer.ratioTo("memo");
}

} // namespace

BENCHMARK(BM_EngineScan)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProductList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineDistinct)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TreeBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineScanContaining)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EstimatePickerQuery)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineMemoScan)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PriceUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
