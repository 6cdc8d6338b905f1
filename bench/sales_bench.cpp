// Taking one quotation number over 100,000 stored quotations (nextQuoNo), against the floor of
// a scan of quo_no alone through the same stored-record reader in the same run. Each program
// run prints x_floor, the ratio of the best iteration to the best iteration of its floor.
#include "cases/records.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "db/session.h"
#include "db/table.h"
#include "iterationtimer.h"
#include "sales/quonumber.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 100000;
const QDate kDay(2005, 2, 12);

using benchtimer::IterationTimer;

// A quotation table of kRows numbers over two years of days, opened shared.
struct Fixture
{
    Fixture()
    {
        QString err;
        const catalog::TableDef *def = catalog::Catalog::instance().table(QStringLiteral("quotation"));
        ok = def && catalog::writeTable(*def, tmp.path(), &err);
        const QString path = QDir(tmp.path()).filePath(QStringLiteral("quotation.dbf"));
        {
            db::DataSession fill;
            db::OpenOptions exclusive;
            exclusive.exclusive = true;
            db::Table *t = ok ? fill.open(path, QStringLiteral("quotation"), &err, exclusive) : nullptr;
            ok = t != nullptr;
            for (int i = 0; ok && i < kRows; ++i) {
                const QDate d = QDate(2004, 1, 1).addDays(i % 730);
                const QString no = QStringLiteral("%1%2-%3")
                                       .arg(d.year() - 1911, 3, 10, QLatin1Char('0'))
                                       .arg(d.toString(QStringLiteral("MMdd")))
                                       .arg(i / 730 + 1, 3, 10, QLatin1Char('0'));
                ok = t->appendValues({{QStringLiteral("quo_id"), QStringLiteral("_Q%1").arg(i, 8, 10, QLatin1Char('0'))},
                                      {QStringLiteral("quo_no"), no},
                                      {QStringLiteral("quo_date"), d}});
            }
        }
        table = ok ? s.open(path, QStringLiteral("quotation"), &err) : nullptr;
        ok = ok && table;
        if (!ok)
            std::fprintf(stderr, "fixture: %s\n", qPrintable(err));
    }
    QTemporaryDir tmp;
    db::DataSession s;
    db::Table *table = nullptr;
    bool ok = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_QuoNoScanFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "scan_floor");
    for (auto _ : state) {
        qsizetype total = 0;
        timer.start();
        (void)cases::forEachStoredRecord(*f.table, [&](const QByteArray &raw) {
            total += cases::storedValue(*f.table, raw, QStringLiteral("quo_no")).toString().size();
            return true;
        });
        timer.stop();
        benchmark::DoNotOptimize(total);
    }
}

void BM_NextQuoNo(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "next_quo_no");
    for (auto _ : state) {
        timer.start();
        const base::Result<QString> no = sales::nextQuoNo(*f.table, QStringLiteral("YYYMMDD-mmm"), kDay, QString());
        timer.stop();
        if (!no.ok() || no.value() != QStringLiteral("0940212-138"))
            state.SkipWithError(no.ok() ? qPrintable(no.value()) : qPrintable(no.error()));
    }
    timer.ratioTo("scan_floor");
}

} // namespace

BENCHMARK(BM_QuoNoScanFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NextQuoNo)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
