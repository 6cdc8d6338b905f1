// The customer export of 5,000 customers with all 38 columns (exportCustomers: reading the
// customers, the sales staff, sorting, typing and writing the workbook), against the floor of
// XlsWriter writing the same cells, already in memory, directly. The program prints the ratio
// of the best export to the best floor run at its end.
#include "cases/customerexport.h"
#include "cases/datatable.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "db/session.h"
#include "db/table.h"
#include "platform/xlswriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCustomers = 5000;

double g_export = 0, g_floor = 0;

struct World
{
    QTemporaryDir dir;
    QString folder;
    QStringList ids;
    std::vector<std::vector<db::Value>> cells;  // what the export writes, row by row
    World()
    {
        folder = dir.path() + QStringLiteral("/data/");
        QString err;
        if (catalog::writeTemplateTables(catalog::Catalog::instance(), folder, &err).isEmpty())
            qFatal("%s", qPrintable(err));
        db::DataSession s;
        db::Table *customer = cases::openDataTable(s, folder, QStringLiteral("customer"));
        db::Table *emps = cases::openDataTable(s, folder, QStringLiteral("employee"));
        db::Table *links = cases::openDataTable(s, folder, QStringLiteral("quo_emps"));
        if (!customer || !emps || !links)
            qFatal("the template tables cannot be opened");
        for (int e = 0; e < 20; ++e)
            if (!emps->appendValues({{QStringLiteral("emp_id"), QStringLiteral("E%1").arg(e, 9, 10, QLatin1Char('0'))},
                                     {QStringLiteral("emp_name"), QStringLiteral("業務員%1").arg(e)}}))
                qFatal("employee");
        for (int i = 0; i < kCustomers; ++i) {
            const QString id = QStringLiteral("C%1").arg(i, 9, 10, QLatin1Char('0'));
            ids << id;
            QList<std::pair<QString, db::Value>> row{{QStringLiteral("cust_id"), id},
                                                     {QStringLiteral("cust_no"), QString::number((i * 7919) % 100000)},
                                                     {QStringLiteral("customer"), QStringLiteral("客戶名稱第%1號股份有限公司").arg(i)},
                                                     {QStringLiteral("c_alias"), QStringLiteral("簡稱%1").arg(i)},
                                                     {QStringLiteral("address"), QStringLiteral("台北市中正區重慶南路一段%1號").arg(i)},
                                                     {QStringLiteral("tel_1"), QStringLiteral("02-2311-%1").arg(i)},
                                                     {QStringLiteral("sign_date"), QDate(2020, 1, 1).addDays(i % 1500)},
                                                     {QStringLiteral("pf"), 95.5},
                                                     {QStringLiteral("c_kw"), 100.0 + i},
                                                     {QStringLiteral("c_pwr"), 50.0},
                                                     {QStringLiteral("c_ltg"), 12.5},
                                                     {QStringLiteral("remark"), QStringLiteral("第一行備註\r\n第二行備註")}};
            if (!customer->appendValues(row))
                qFatal("customer");
            for (int k = 0; k < 2; ++k)
                if (!links->appendValues({{QStringLiteral("quo_id"), id},
                                          {QStringLiteral("emp_id"), QStringLiteral("E%1").arg((i + k) % 20, 9, 10, QLatin1Char('0'))},
                                          {QStringLiteral("type"), QStringLiteral("C")}}))
                    qFatal("quo_emps");
        }
        // The floor's cells: every column read once, as the workbook holds them.
        for (bool more = customer->goTop(); more && !customer->eof(); more = customer->skip()) {
            std::vector<db::Value> row;
            for (const cases::ExportColumn &c : cases::exportColumns()) {
                db::Value v = c.source == cases::ExportSource::Field ? customer->value(c.field)
                                                                     : db::Value(QStringLiteral("業務員1、業務員2"));
                if (v.isText()) {
                    QString text = v.toString();
                    while (text.endsWith(QLatin1Char(' ')))
                        text.chop(1);
                    v = db::Value(text);
                }
                row.push_back(v);
            }
            cells.push_back(std::move(row));
        }
    }
};

World &world()
{
    static World w;
    return w;
}

void keepBest(double &best, double s)
{
    best = best == 0 ? s : std::min(best, s);
}

void BM_ExportCustomers(benchmark::State &state)
{
    World &w = world();
    cases::ExportTicks all;
    all.fill(true);
    const QString path = w.dir.filePath(QStringLiteral("export.xls"));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const base::Status s = cases::exportCustomers(w.folder, w.ids, all, path);
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!s.ok())
            state.SkipWithError(s.error().toStdString().c_str());
        state.SetIterationTime(secs);
        keepBest(g_export, secs);
    }
}
BENCHMARK(BM_ExportCustomers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_XlsWriterFloor(benchmark::State &state)
{
    World &w = world();
    const QString path = w.dir.filePath(QStringLiteral("floor.xls"));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        platform::XlsWriter book;
        const int sheet = book.addSheet(QStringLiteral("客戶資料"));
        bool ok = true;
        for (int c = 0; c < cases::kExportColumnCount; ++c)
            ok = book.setText(sheet, 0, c, cases::exportColumns()[size_t(c)].caption, platform::XlsWriter::Style::Bold) && ok;
        for (size_t r = 0; r < w.cells.size(); ++r)
            for (size_t c = 0; c < w.cells[r].size(); ++c) {
                const db::Value &v = w.cells[r][c];
                if (v.isNumber())
                    ok = book.setNumber(sheet, int(r) + 1, int(c), v.toDouble()) && ok;
                else if (v.isDate())
                    ok = book.setDate(sheet, int(r) + 1, int(c), v.toDate()) && ok;
                else if (!v.toString().isEmpty())
                    ok = book.setText(sheet, int(r) + 1, int(c), v.toString()) && ok;
            }
        ok = book.save(path) && ok;
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!ok)
            state.SkipWithError("the floor workbook could not be written");
        state.SetIterationTime(secs);
        keepBest(g_floor, secs);
    }
}
BENCHMARK(BM_XlsWriterFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_export > 0 && g_floor > 0)
        std::printf("export of %d customers, 38 columns: best %.1f ms; XlsWriter floor: best %.1f ms; x_floor %.2f\n",
                    kCustomers, g_export * 1000, g_floor * 1000, g_export / g_floor);
    return 0;
}
