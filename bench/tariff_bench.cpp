// The best contract capacity search over a year of monthly rows of the three-rate method with a
// step giving 200 candidates (copies, orders, pricing, totals and the ten comparison
// capacities), against the bill engine pricing the same candidates' rows held ready in a plain
// vector of small cursors, one per candidate, without copies or orders, in the same run. Each
// program run prints x_floor, the ratio of the best search to the best of its floor.
#include "catalog/catalog.h"
#include "db/session.h"
#include "db/table.h"
#include "iterationtimer.h"
#include "tariff/bill.h"
#include "tariff/capacity.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using benchtimer::IterationTimer;
using tariff::Decimal;

constexpr int kStep = 5;
constexpr int kLow = 100;
constexpr int kCandidates = 200;

QString q(const char *s)
{
    return QString::fromLatin1(s);
}

// A tariff row and one month row per month and component, demands spread from 100 to 1095 kW.
bool fillMonths(db::Table &rows)
{
    for (int month = 1; month <= 12; ++month)
        for (int component : tariff::components(4)) {
            const double amt = month == 1 ? kLow : month == 12 ? kLow + kStep * (kCandidates - 1) : 300 + 40 * month + component;
            if (!rows.appendValues({{q("year"), 113}, {q("mon"), month}, {q("j_type_no"), component},
                                    {q("j_type"), tariff::componentName(component)}, {q("ch_type"), tariff::bandName(component)},
                                    {q("amt"), amt}, {q("ch_amt"), 20000 + 1000 * component},
                                    {q("pf"), component == 1 ? 85 + month % 5 : 0}}))
                return false;
        }
    return true;
}

struct Fixture
{
    Fixture()
    {
        const catalog::Catalog &cat = catalog::Catalog::instance();
        list = s.createCursor(q("_list"), cat.table(q("price"))->structure());
        tariffRow = s.createCursor(q("e_price"), cat.table(q("e_price"))->structure());
        ok = list && tariffRow && tariffRow->appendValues({{q("h_s_a"), 236.2}, {q("h_n_a"), 173.2}, {q("h_s_b"), 236.2},
                                                           {q("h_n_b"), 173.2}, {q("h_s_c"), 47.2}, {q("h_n_c"), 34.6},
                                                           {q("h_s3_a"), 5.05}, {q("h_n3_a"), 4.81}, {q("h_s3_b"), 3.14},
                                                           {q("h_n3_b"), 2.98}, {q("h_s3_c"), 1.47}, {q("h_n3_c"), 1.38},
                                                           {q("h_s3_d"), 1.52}, {q("h_n3_d"), 1.43}})
             && fillMonths(*list);
        bill = tariff::Bill{tariffRow, 2, 4, true, false, Decimal(500)};
        ok = ok && tariff::priceAll(*list, bill).ok();
        // The floor's rows: the same months for each candidate, in a cursor of their own.
        for (int i = 0; i < kCandidates && ok; ++i) {
            db::Table *t = floorSession.createCursor(QStringLiteral("_c%1").arg(i), cat.table(q("price"))->structure());
            ok = t && fillMonths(*t);
            floorRows.push_back(t);
        }
    }

    db::DataSession s;
    db::DataSession floorSession;
    db::Table *list = nullptr;
    db::Table *tariffRow = nullptr;
    tariff::Bill bill;
    std::vector<db::Table *> floorRows;
    bool ok = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_PlainPricing(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "plain");
    for (auto _ : state) {
        bool ok = true;
        timer.start();
        for (int i = 0; i < kCandidates && ok; ++i) {
            tariff::Bill b = f.bill;
            b.capacity = Decimal(kLow + i * kStep);
            ok = tariff::priceAll(*f.floorRows[std::size_t(i)], b).ok();
        }
        timer.stop();
        if (!ok)
            state.SkipWithError("pricing");
    }
}

void BM_Search(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    base::Result<tariff::Totals> present = tariff::calcTotal(*f.list);
    tariff::SearchRequest req{&f.bill, f.list, kStep, Decimal(500), present.ok() ? present.value() : tariff::Totals{}, {},
                              q("C1"), {}};
    IterationTimer timer(state, "search");
    for (auto _ : state) {
        timer.start();
        base::Result<tariff::SearchResult> r = tariff::searchBest(f.s, req);
        timer.stop();
        if (!r.ok() || r.value().range.high - r.value().range.low != Decimal(kStep * (kCandidates - 1))) {
            state.SkipWithError(r.ok() ? "candidates" : qPrintable(r.error()));
            return;
        }
    }
    timer.ratioTo("plain");
}

} // namespace

BENCHMARK(BM_PlainPricing)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Search)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
