// Taking one quotation number over 100,000 stored quotations (nextQuoNo), against the floor of
// a scan of quo_no alone through the same stored-record reader in the same run; and the rows of
// the completion list (printout kind 7) over 20,000 quotations with three dispatch rows each,
// against the floor of a plain loop joining the same tables into a cursor of the same fields.
// Each program run prints x_floor, the ratio of the best iteration to the best iteration of
// its floor.
#include "cases/records.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "db/session.h"
#include "db/table.h"
#include "iterationtimer.h"
#include "sales/quonumber.h"
#include "sales/quotationprint.h"

#include <QHash>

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

constexpr int kQuotations = 20000;

// A data folder of kQuotations quotations of 200 customers and two companies, three dispatch
// rows each, its tables open shared as the quotation screen has them.
struct PrintFixture
{
    PrintFixture()
    {
        QString err;
        const QString dir = tmp.path() + QStringLiteral("/");
        ok = !catalog::writeTemplateTables(catalog::Catalog::instance(), dir, &err).isEmpty();
        {
            db::DataSession fill;
            db::OpenOptions exclusive;
            exclusive.exclusive = true;
            const auto open = [&](const char *name) {
                return ok ? fill.open(dir + QLatin1String(name) + QStringLiteral(".dbf"), QLatin1String(name), &err, exclusive)
                          : nullptr;
            };
            db::Table *c = open("customer");
            db::Table *q = open("quotation");
            db::Table *f = open("dw_finish");
            ok = c && q && f;
            for (int i = 0; ok && i < 200; ++i)
                ok = c->appendValues({{QStringLiteral("cust_id"), QStringLiteral("_C%1").arg(i, 8, 10, QLatin1Char('0'))},
                                      {QStringLiteral("cust_no"), QStringLiteral("C%1").arg(i)},
                                      {QStringLiteral("customer"), QStringLiteral("客戶%1").arg(i)}});
            for (int i = 0; ok && i < kQuotations; ++i) {
                const QString id = QStringLiteral("_Q%1").arg(i, 8, 10, QLatin1Char('0'));
                ok = q->appendValues({{QStringLiteral("quo_id"), id},
                                      {QStringLiteral("quo_no"), QStringLiteral("Q%1").arg(i)},
                                      {QStringLiteral("cust_id"), QStringLiteral("_C%1").arg(i % 200, 8, 10, QLatin1Char('0'))},
                                      {QStringLiteral("co_name"), i % 2 ? QStringLiteral("甲電機") : QStringLiteral("乙電機")},
                                      {QStringLiteral("date_end"), QDate(2024, 1, 1).addDays(i % 365)},
                                      {QStringLiteral("amt_meet"), 1000 + i},
                                      {QStringLiteral("r_finish"), 100}});
                for (int k = 0; ok && k < 3; ++k)
                    ok = f->appendValues({{QStringLiteral("dwf_id"), QStringLiteral("_F%1").arg(i * 3 + k, 8, 10, QLatin1Char('0'))},
                                          {QStringLiteral("quo_id"), id},
                                          {QStringLiteral("date"), QDate(2024, 1, 1).addDays((i + k) % 365)},
                                          {QStringLiteral("progress"), 33},
                                          {QStringLiteral("item"), QStringLiteral("項目%1").arg(k)}});
            }
        }
        for (const char *name : {"quotation", "customer", "dw_finish", "dw_invoice", "quo_emps"})
            ok = ok && s.open(dir + QLatin1String(name) + QStringLiteral(".dbf"), QLatin1String(name), &err);
        if (!ok)
            std::fprintf(stderr, "print fixture: %s\n", qPrintable(err));
    }
    QTemporaryDir tmp;
    db::DataSession s;
    bool ok = false;
};

PrintFixture &printFixture()
{
    static PrintFixture f;
    return f;
}

// The floor: every quotation joined with its customer and its dispatch rows, appended to a
// cursor of the quotation's fields and the row's, without choice or order.
void BM_CompletionJoinFloor(benchmark::State &state)
{
    PrintFixture &f = printFixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    db::Table *q = f.s.table(QStringLiteral("quotation"));
    db::Table *c = f.s.table(QStringLiteral("customer"));
    db::Table *fin = f.s.table(QStringLiteral("dw_finish"));
    IterationTimer timer(state, "join_floor");
    for (auto _ : state) {
        timer.start();
        QList<db::FieldDef> fields = q->structure().userFields();
        for (const char *name : {"cust_no", "customer"})
            fields << c->structure().field(c->structure().indexOf(QLatin1String(name)));
        for (const char *name : {"date", "progress", "item"})
            fields << fin->structure().field(fin->structure().indexOf(QLatin1String(name)));
        QString err;
        db::Table *out = f.s.createCursor(QStringLiteral("floor"), db::Structure(fields), {}, &err);
        QHash<QString, int> customers;
        for (bool on = c->goTop(); on && !c->eof(); on = c->skip())
            customers.insert(c->value(QStringLiteral("cust_id")).toString().trimmed(), c->recno());
        QHash<QString, QList<QList<std::pair<QString, db::Value>>>> rows;
        for (bool on = fin->goTop(); on && !fin->eof(); on = fin->skip())
            rows[fin->value(QStringLiteral("quo_id")).toString().trimmed()].append(
                {{QStringLiteral("date"), fin->value(QStringLiteral("date"))},
                 {QStringLiteral("progress"), fin->value(QStringLiteral("progress"))},
                 {QStringLiteral("item"), fin->value(QStringLiteral("item"))}});
        int n = 0;
        for (bool on = q->goTop(); on && !q->eof(); on = q->skip()) {
            QList<std::pair<QString, db::Value>> base;
            for (const db::FieldDef &fd : q->structure().userFields())
                base.append({fd.name, q->value(fd.name)});
            if (c->goTo(customers.value(q->value(QStringLiteral("cust_id")).toString().trimmed())))
                base << std::pair{QStringLiteral("cust_no"), c->value(QStringLiteral("cust_no"))}
                     << std::pair{QStringLiteral("customer"), c->value(QStringLiteral("customer"))};
            for (const auto &r : rows.value(q->value(QStringLiteral("quo_id")).toString().trimmed())) {
                if (!out->appendValues(base + r))
                    state.SkipWithError("append");
                ++n;
            }
        }
        (void)f.s.close(QStringLiteral("floor"));
        timer.stop();
        if (n != kQuotations * 3)
            state.SkipWithError("rows");
    }
}

void BM_CompletionList(benchmark::State &state)
{
    PrintFixture &f = printFixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    sales::QuotationPrintChoice choice;
    choice.kind = 7;
    IterationTimer timer(state, "completion_list");
    for (auto _ : state) {
        timer.start();
        const base::Result<int> rows = sales::buildQuotationPrint(f.s, choice, true);
        sales::closeQuotationPrint(f.s);
        timer.stop();
        if (!rows.ok() || rows.value() != kQuotations * 3)
            state.SkipWithError(rows.ok() ? "rows" : qPrintable(rows.error()));
    }
    timer.ratioTo("join_floor");
}

} // namespace

BENCHMARK(BM_CompletionJoinFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CompletionList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QuoNoScanFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NextQuoNo)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
