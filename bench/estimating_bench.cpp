// The whole-estimate recalculation over 5,000 items under 250 folders (each folder with a
// formula row), beside a floor measured in the same run: one walk of the same cursor that reads
// quantity and unit price as decimal text and writes the amount. Printed: each figure's ratio
// to the floor (unlocked: the whole recalculation; locked: per pass).

#include "catalog/catalog.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/apportion.h"
#include "estimating/decimal.h"
#include "estimating/estimate.h"
#include "frame/globals.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using estimating::Decimal;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 250;
// The last item of each folder is the formula row, so the 5,000 items are 4,750 priced ones and
// 250 formulas.
constexpr int kItemsPerFolder = 20;

// Best time in seconds for each figure, filled by record and read by main after the run. A key
// that was not recorded reads as 0 through operator[].
std::map<std::string, double> g_seconds;

// Keeps the smallest value seen, so an iteration disturbed by other load on the machine does not
// move the printed ratios.
void record(const std::string &name, double seconds)
{
    auto it = g_seconds.find(name);
    if (it == g_seconds.end() || seconds < it->second)
        g_seconds[name] = seconds;
}

// Formats v to the width and decimals of the named field, since setRawField takes the field's text
// rather than a number. The result is unwrapped without a check, so v has to fit the field.
QByteArray numberText(db::Table &t, const char *field, const Decimal &v)
{
    const db::FieldDef &f = t.structure().field(t.fieldIndex(QLatin1String(field)));
    return v.fieldText(f.width, f.decimals).value();
}

// A session with WorkBom and WorkBase: 250 folders of 19 priced items and one formula row.
std::unique_ptr<db::DataSession> makeEstimate(bool locked)
{
    auto s = std::make_unique<db::DataSession>();
    const catalog::Catalog &cat = catalog::Catalog::instance();
    db::Table *bom = s->createCursor(QStringLiteral("WorkBom"), cat.table(QStringLiteral("bom"))->structure());
    db::Table *base = s->createCursor(QStringLiteral("WorkBase"), cat.table(QStringLiteral("prj"))->structure());
    const int qty = bom->fieldIndex(QStringLiteral("qty"));
    const int price = bom->fieldIndex(QStringLiteral("price"));
    const int oprice = bom->fieldIndex(QStringLiteral("oprice"));
    int serial = 0;
    for (int f = 1; f <= kFolders; ++f) {
        // Folder ids are ten characters, _F00000001 for the first. The items below name their
        // folder by this id in id_priv.
        const QString folder = QStringLiteral("_F%1").arg(f, 8, 10, QLatin1Char('0'));
        (void)bom->appendValues({{QStringLiteral("id"), folder}, {QStringLiteral("id_priv"), QStringLiteral("_000000000")},
                                 {QStringLiteral("type"), 0}, {QStringLiteral("itemno"), f},
                                 {QStringLiteral("desc"), QStringLiteral("分項 %1").arg(f)},
                                 {QStringLiteral("qty"), 1}});
        for (int i = 1; i <= kItemsPerFolder; ++i) {
            // serial runs on across folders, which keeps item ids unique: the first item of folder
            // 2 is _I00000021. itemno starts again at 1 in each folder.
            const QString id = QStringLiteral("_I%1").arg(++serial, 8, 10, QLatin1Char('0'));
            // The formula text names rows 1 to 19, which are exactly the priced items before it.
            // If kItemsPerFolder changes, the range in that text has to change with it.
            const bool formula = i == kItemsPerFolder;
            (void)bom->appendValues({{QStringLiteral("id"), id}, {QStringLiteral("id_priv"), folder},
                                     {QStringLiteral("type"), 1}, {QStringLiteral("itemno"), i},
                                     {QStringLiteral("desc"), formula ? QStringLiteral("管理費 <[1~19]*0.1>")
                                                                       : QStringLiteral("材料 %1").arg(serial)}});
            if (!formula) {
                // Quantities run from 1 to 7 and prices from 100.25 to 999.25. For serial 2 that
                // is 3 at 102.25. The raw writes go to the record just appended, so it must still
                // be the current one; formula rows are left without quantity and price.
                const Decimal p = Decimal(100 + serial % 900) + Decimal::of("0.25");
                (void)bom->setRawField(qty, numberText(*bom, "qty", Decimal(1 + serial % 7)));
                (void)bom->setRawField(price, numberText(*bom, "price", p));
                (void)bom->setRawField(oprice, numberText(*bom, "oprice", p));
            }
        }
    }
    (void)base->appendValues({{QStringLiteral("dis_type"), 1}, {QStringLiteral("dec1"), 2}, {QStringLiteral("dec10"), 2},
                              {QStringLiteral("dec100"), 1}, {QStringLiteral("dec1000"), 0},
                              {QStringLiteral("decs"), -1}});
    // A locked estimate differs from an unlocked one only in these two fields of the WorkBase
    // record, so both recalculations work on the same items.
    if (locked)
        (void)base->setValues({{QStringLiteral("lock"), 2}, {QStringLiteral("amount"), 60000000}});
    return s;
}

// The floor: one walk reading quantity and unit price as decimal text, writing the amount.
void BM_WalkFloor(benchmark::State &state)
{
    // One estimate serves all iterations, because the walk reads only quantity and unit price and
    // overwrites only the amount, so each pass does the same work.
    std::unique_ptr<db::DataSession> s = makeEstimate(false);
    db::Table &bom = *s->table(QStringLiteral("WorkBom"));
    const int qty = bom.fieldIndex(QStringLiteral("qty"));
    const int oprice = bom.fieldIndex(QStringLiteral("oprice"));
    const int amount = bom.fieldIndex(QStringLiteral("amount"));
    const db::FieldDef &af = bom.structure().field(amount);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Record numbers start at 1. Folder and formula rows are walked too, 5,250 records in all,
        // although no unit price was set on them.
        for (int r = 1; r <= bom.recordCount(); ++r) {
            bom.goTo(r);
            // The product is rounded to a whole amount: 3 at 102.25 is 306.75, written as 307.
            const Decimal a = (Decimal::parse(bom.rawField(qty)).value() * Decimal::parse(bom.rawField(oprice)).value()).rounded(0);
            const QByteArray text = a.fieldText(af.width, af.decimals).value();
            (void)bom.setRawField(amount, text);
        }
        record("floor", std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(BM_WalkFloor)->Unit(benchmark::kMillisecond)->Iterations(20);

// Each run on a fresh estimate, so that every value it computes is written.
void BM_RecalcUnlocked(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<db::DataSession> s = makeEstimate(false);
        // The estimate is opened on the session and declared after it, so it is destroyed before
        // the session.
        estimating::Estimate e = estimating::Estimate::open(*s).value();
        state.ResumeTiming();
        // Own clock readings are used for the ratio because the framework's time also covers
        // destroying the estimate and its session at the end of the loop body, where timing is
        // running again.
        const auto t0 = Clock::now();
        const base::Result<estimating::RecalcResult> r = estimating::recalculate(e, 99);
        record("unlocked", std::chrono::duration<double>(Clock::now() - t0).count());
        if (!r.ok())
            state.SkipWithError(r.error().toStdString().c_str());
    }
}
BENCHMARK(BM_RecalcUnlocked)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RecalcLocked(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<db::DataSession> s = makeEstimate(true);
        estimating::Estimate e = estimating::Estimate::open(*s).value();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const base::Result<estimating::RecalcResult> r = estimating::recalculate(e, int(state.range(0)));
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        // A failed run has no pass count to divide by, so it is left before anything is recorded.
        if (!r.ok()) {
            state.SkipWithError(r.error().toStdString().c_str());
            continue;
        }
        state.counters["passes"] = r.value().passes;
        // Time is divided by the passes actually made, so 30 ms over 3 passes is recorded as 10 ms
        // and stays comparable with a floor of one walk.
        record("locked_per_pass", seconds / r.value().passes);
    }
}
// The argument 3 reaches recalculate through state.range(0).
BENCHMARK(BM_RecalcLocked)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

// A main of its own is needed because the globals are reset before any benchmark runs and the
// ratios can be printed only after all have finished.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    frame::resetGlobals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double floor = g_seconds["floor"];
    // Without a floor time, for example when a filter left BM_WalkFloor out, nothing is printed
    // and nothing is divided by zero. If only a recalculation was left out, its line shows 0.00
    // ms. With a floor of 5 ms, a recalculation of 12.5 ms prints as 2.5 x floor.
    if (floor > 0) {
        std::printf("floor (one walk, 5,000 items + 250 folders): %.2f ms\n", floor * 1000);
        std::printf("recalculation unlocked: %.2f ms, %.1f x floor (aim 3)\n", g_seconds["unlocked"] * 1000,
                    g_seconds["unlocked"] / floor);
        std::printf("recalculation locked, per pass: %.2f ms, %.1f x floor (aim 3)\n", g_seconds["locked_per_pass"] * 1000,
                    g_seconds["locked_per_pass"] / floor);
    }
    return 0;
}
