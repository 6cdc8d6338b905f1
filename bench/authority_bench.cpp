// The authority tables of a case of 500 items of every family (2,000 low-voltage rows, 200
// thermal rows): the dialog's opening count (the items numbered in tree order, the six detail
// tables built with their error lists and stored page counts) against one ordered scan of
// T_MAIN with its related cursors reading the same rows; and the merged PDF of every table
// against rendering the same layouts straight to PDF plus one merge. Each program run prints
// x_floor, the ratio of the best iteration to the best of its floor.
#include "cases/casecursors.h"
#include "common/commonfunctions.h"
#include "common/grading.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/pdffolders.h"
#include "common/pdfmaker.h"
#include "common/prompt.h"
#include "common/reportchoice.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/judgement.h"
#include "expr/expression.h"
#include "frame/globals.h"
#include "iterationtimer.h"
#include "platform/ghostscript.h"
#include "report/layout.h"
#include "report/painter.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"
#include "reports/authoritytables.h"
#include "reports/authorityvariables.h"
#include "reports/screens/print2.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchtimer::IterationTimer;

constexpr int kItems = 500;
constexpr int kLowVoltageRows = 2000;
constexpr int kThermalRows = 200;

QString S(const char *s) { return QString::fromUtf8(s); }

db::FieldDef fd(const char *name, char type, int width = 0, int dec = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = type == 'D' ? 8 : width;
    f.decimals = dec;
    return f;
}

// The case in working cursors: ten places of ten panels each, items of every family on them.
struct Fixture
{
    Fixture()
    {
        s.settings().deletedHidden = true;
        ok = cases::newcursor(s, cases::CursorWidths{2, 2}) && cases::relateDetails(s) && settings() && tree() && items();
        frame::properties().ReportsDir = QStringLiteral(RE50_BENCH_LAYOUTS);
        common::setPdfRoot(tmp.filePath(S("pdf")) + u'/');
        QDir().mkpath(tmp.filePath(S("pdf")));
    }

    bool settings()
    {
        db::Table *system = s.createCursor(S("system"), db::Structure({fd("r_dec", 'N', 1), fd("ua_dec", 'N', 1),
            fd("calc_rc_gp", 'N', 1), fd("prt_bk_st", 'N', 1), fd("prt_lv_sp", 'N', 1), fd("sel_rep_hi", 'N', 1),
            fd("prt_rmk", 'N', 1), fd("prt_rt_cvp", 'N', 1), fd("prt_x_cvp", 'N', 1), fd("prt_10m_a", 'N', 1),
            fd("prt_10m_bc", 'N', 1)}));
        db::Table *projects = s.createCursor(S("projects"), db::Structure({fd("prj_id", 'C', 10), fd("cust_id", 'C', 10),
            fd("prj_no", 'C', 12), fd("t_place", 'C', 60), fd("tester", 'C', 20), fd("tester2", 'C', 20),
            fd("equips", 'C', 250), fd("prt_s_x", 'N', 1), fd("prt_s_x_tp", 'N', 1), fd("fill_date", 'D'),
            fd("fchk_date", 'D'), fd("b_date", 'D'), fd("pages_a", 'N', 4), fd("pages_b", 'N', 4), fd("pages_c", 'N', 4),
            fd("pages_d", 'N', 4), fd("pages_e", 'N', 4), fd("pages_f", 'N', 4)}));
        db::Table *customer = s.createCursor(S("customer"), db::Structure({fd("cust_id", 'C', 10), fd("cust_no", 'C', 12),
            fd("place", 'C', 70), fd("u_address", 'C', 80), fd("t_no", 'C', 20), fd("unit_tpc", 'C', 30),
            fd("unit_mgr", 'C', 30), fd("t_tm", 'C', 60)}));
        return system && projects && customer
            && system->appendValues({{S("r_dec"), 2}, {S("ua_dec"), 2}, {S("calc_rc_gp"), 2}, {S("prt_bk_st"), 1},
                                     {S("prt_rt_cvp"), 1}, {S("prt_x_cvp"), 1}})
            && projects->appendValues({{S("prj_id"), S("PRJ0000001")}, {S("cust_id"), S("CUST000001")},
                                       {S("prj_no"), S("114001")}, {S("t_place"), S("總廠")},
                                       {S("fill_date"), db::Value(QDate(2025, 3, 4))}})
            && customer->appendValues({{S("cust_id"), S("CUST000001")}, {S("cust_no"), S("A001")},
                                       {S("place"), S("台北大樓")}, {S("unit_tpc"), S("台北區處")}, {S("unit_mgr"), S("經濟部")}});
    }

    bool tree()
    {
        db::Table *ol = s.table(S("ONELINE"));
        if (!ol->appendValues({{S("id"), S("_000000000")}, {S("name"), S("TPC")}}))
            return false;
        for (int p = 0; p < 100; ++p) {
            nodes << QStringLiteral("N%1").arg(p, 9, 10, QLatin1Char('0'));
            if (!ol->appendValues({{S("id"), nodes.last()}, {S("id_priv"), S("_000000000")}, {S("id_type"), 2},
                                   {S("ckt_no"), p + 1}, {S("name"), QStringLiteral("盤%1").arg(p)},
                                   {S("place"), QStringLiteral("%1樓").arg(p / 10 + 1)}}))
                return false;
        }
        return true;
    }

    bool items()
    {
        const int types[] = {11, 21, 1, 7, 8, 9, 10, 15, 16, 3, 5, 6, 14, 23};
        db::Table *m = s.table(S("T_MAIN"));
        QStringList lowVoltage, thermal;
        for (int i = 0; i < kItems; ++i) {
            const int type = types[i % std::size(types)];
            const QString id = QStringLiteral("I%1").arg(i, 9, 10, QLatin1Char('0'));
            if (!m->appendValues({{S("id"), nodes.at(i % nodes.size())}, {S("eq_id"), id}, {S("t_type"), type},
                                  {S("ckt_no"), i / nodes.size() + 1}, {S("eq_no"), QStringLiteral("EQ%1").arg(i)},
                                  {S("page"), i + 1}, {S("t_date"), db::Value(QDate(2025, 3, 1 + i % 3))}}))
                return false;
            for (const QString &d : common::detailTablesOf(type)) {
                if (!s.table(d)->appendValues({{S("eq_id"), id}}))
                    return false;
            }
            if (type == 14)
                lowVoltage << id;
            if (type == 23)
                thermal << id;
        }
        // the rest of the detail rows, spread over the items of their family
        for (int r = lowVoltage.size(); r < kLowVoltageRows; ++r)
            if (!s.table(S("T_RX"))->appendValues({{S("eq_id"), lowVoltage.at(r % lowVoltage.size())}, {S("ckt_no"), r},
                                                   {S("r_r"), 50.0}, {S("result"), r % 50 ? S("G") : S("B")}}))
                return false;
        for (int r = thermal.size(); r < kThermalRows; ++r)
            if (!s.table(S("T_HI"))->appendValues({{S("eq_id"), thermal.at(r % thermal.size())}, {S("temp"), 40.5}}))
                return false;
        return true;
    }

    QTemporaryDir tmp;
    db::DataSession s;
    QStringList nodes;
    bool ok = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Reads every field of the current row of t.
double readRow(const db::Table *t)
{
    double sum = 0;
    if (!t || t->eof())
        return sum;
    for (int i = 0; i < t->structure().count(); ++i)
        sum += t->value(i).toString().size();
    return sum;
}

void BM_ScanFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    IterationTimer timer(state, "scan_floor");
    db::Table *m = f.s.table(S("T_MAIN"));
    const QStringList details{S("T_TR"), S("T_BK"), S("T_BK2"), S("T_DCO_RY"), S("T_DF_RY")};
    for (auto _ : state) {
        double sum = 0;
        timer.start();
        const QString before = m->order();
        if (!m->setOrder(S("order1")))
            state.SkipWithError("order");
        for (bool on = m->goTop(); on && !m->eof(); on = m->skip()) {
            sum += readRow(m);
            for (const QString &d : details)
                sum += readRow(f.s.table(d));
            for (const char *multi : {"T_RX", "T_HI"}) {
                db::Table *t = f.s.table(S(multi));
                for (bool r = t->goTop(); r && !t->eof(); r = t->skip())
                    sum += readRow(t);
            }
        }
        (void)m->setOrder(before);
        timer.stop();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_OpeningCount(benchmark::State &state)
{
    Fixture &f = fixture();
    IterationTimer timer(state, "opening_count");
    for (auto _ : state) {
        reports::print2 dialog;
        dialog.setCase(&f.s, S("CUST000001"));
        timer.start();
        const base::Status st = dialog.openCase();
        timer.stop();
        if (!st.ok() || dialog.pages(reports::kTableE) != (kLowVoltageRows + 29) / 30)
            state.SkipWithError(st.ok() ? "wrong page count" : qPrintable(st.error()));
    }
    timer.ratioTo("scan_floor");
}

// The tables with pages in the merged PDF's order, for the floor.
QList<int> tablesWithPages(Fixture &f)
{
    reports::print2 dialog;
    dialog.setCase(&f.s, S("CUST000001"));
    if (!dialog.openCase().ok())
        return {};
    QList<int> out;
    for (int kind : reports::printAllOrder())
        if (kind == reports::kSummaryTable || kind == reports::kCoverTable || dialog.pages(kind) > 0)
            out << kind;
    return out;
}

void BM_PdfFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    if (!f.ok || !gs.isAvailable()) {
        state.SkipWithError("fixture or converter");
        return;
    }
    std::unique_ptr<common::PdfMaker> maker = common::PdfMaker::create(gs.libraryPath());
    const QList<int> kinds = tablesWithPages(f);
    const QString dir = f.tmp.filePath(S("floor")) + u'/';
    QDir().mkpath(dir);
    IterationTimer timer(state, "pdf_floor");
    for (auto _ : state) {
        timer.start();
        QStringList names;
        for (int kind : kinds) {
            reports::AuthorityOptions o;
            o.kind = kind;
            o.custId = S("CUST000001");
            f.s.close(S("PrintWork"));
            auto built = reports::buildAuthorityTable(f.s, o);
            report::Layout layout;
            QString error;
            if (!built.ok() || !report::Layout::load(frame::properties().ReportsDir + built.value().layout + S(".layout"),
                                                     &layout, &error)) {
                state.SkipWithError("build");
                return;
            }
            report::TableDataSource data(f.s, S("PrintWork"));
            data.first();
            common::setTreeSession(&f.s);
            const report::RenderResult r = report::render(layout, data, {});
            common::setTreeSession(nullptr);
            if (!report::writePdf(r.document, dir + built.value().pdfName).ok()) {
                state.SkipWithError("pdf");
                return;
            }
            names << built.value().pdfName;
        }
        f.s.close(S("PrintWork"));
        if (!maker->MergePdfs(dir + S("merged.pdf"), dir, names.join(u'\r')))
            state.SkipWithError(qPrintable(maker->cerror));
        timer.stop();
    }
}

void BM_MergedPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    if (!f.ok || !gs.isAvailable()) {
        state.SkipWithError("fixture or converter");
        return;
    }
    frame::properties().GhostScriptExe = gs.libraryPath();
    common::ScriptedPrompter prompter;
    common::Prompter *previous = common::setPrompter(&prompter);
    IterationTimer timer(state, "merged_pdf");
    for (auto _ : state) {
        reports::print2 dialog;
        dialog.setCase(&f.s, S("CUST000001"));
        if (!dialog.openCase().ok()) {
            state.SkipWithError("open");
            break;
        }
        timer.start();
        const base::Status st = dialog.mergedPdf();
        timer.stop();
        if (!st.ok()) {
            state.SkipWithError(qPrintable(st.error()));
            break;
        }
    }
    common::setPrompter(previous);
    timer.ratioTo("pdf_floor");
}

} // namespace

BENCHMARK(BM_ScanFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpeningCount)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PdfFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MergedPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    common::setHelperFolders(QDir::tempPath() + u'/', QDir::tempPath() + u'/');
    reports::registerAuthorityLayoutFunctions(expr::Registry::global());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
