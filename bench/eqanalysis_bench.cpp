// The equipment analysis opening for a customer with 40 other cases of 100 items each
// (gatherEquipmentAnalysis: the open case's rows and the history over every other case file),
// against the floor of the same case files unpacked one at a time into an emptied folder and
// their members t_main, t_bk, t_bk2 and t_tr opened and walked, nothing else. The opening's
// x_floor is the ratio of its best iteration to the floor's best.
#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "cases/casefilestore.h"
#include "cases/datatable.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/casedocument.h"
#include "iterationtimer.h"
#include "platform/ziparchive.h"
#include "reports/equipmentanalysis.h"
#include "setup/updsystem.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using benchtimer::IterationTimer;
// The world holds one case more than this, because case 0 is the one opened in the editor. Both
// result checks of the opening benchmark are counted from this number.
constexpr int kOtherCases = 40;
constexpr int kItems = 100;
const QString kCust = QStringLiteral("_CUST00001");

// The constructor builds the whole data folder on disk and then opens case 0. Member order matters
// here: doc is built on editing and declared after it, so it is destroyed first, and dir is
// declared first so the folder is removed last.
struct World
{
    QTemporaryDir dir;
    cases::CaseFileFolders folders;
    QStringList others;   // the other case files
    QString openPrj;
    db::DataSession editing;
    std::unique_ptr<editor::CaseDocument> doc;

    World()
    {
        // Both folder names end in a slash because later paths are made by plain appending, such
        // as tempDir + "floor/".
        folders.tablesDir = dir.filePath(QStringLiteral("data")) + QLatin1Char('/');
        folders.tempDir = dir.filePath(QStringLiteral("temp")) + QLatin1Char('/');
        QDir().mkpath(folders.tempDir);
        common::setRecordIdFolder(folders.tablesDir);
        QString err;
        // An empty result from writeTemplateTables counts as failure. Each setup failure ends the
        // program through qFatal, so no timing is taken on half-built data.
        if (catalog::writeTemplateTables(catalog::Catalog::instance(), folders.tablesDir, &err).isEmpty()
            || !setup::updsystem(folders.tablesDir, QString(), &err))
            qFatal("%s", qPrintable(err));
        // One scratch session serves for all the cases: fillCase empties and refills its cursors,
        // then savetodbz writes them to that case's own file. The open document gets a session of
        // its own, editing.
        db::DataSession s;
        if (!cases::newcursor(s, cases::CursorWidths{2, 2}, &err))
            qFatal("%s", qPrintable(err));
        db::Table *customer = cases::openDataTable(s, folders.tablesDir, QStringLiteral("customer"));
        db::Table *projects = cases::openDataTable(s, folders.tablesDir, QStringLiteral("projects"));
        if (!customer || !projects
            || !customer->appendValues({{QStringLiteral("cust_id"), kCust}, {QStringLiteral("customer"), QStringLiteral("測試客戶")}}))
            qFatal("customer");
        // The bound is inclusive, so c runs from 0 to 40 and makes 41 cases. Case 0 becomes
        // openPrj and the other 40 file paths go to others, which is the list the floor unpacks.
        for (int c = 0; c <= kOtherCases; ++c) {
            const QString prj = QStringLiteral("_PRJ%1").arg(c, 6, 10, QLatin1Char('0'));
            if (!projects->appendValues({{QStringLiteral("prj_id"), prj}, {QStringLiteral("cust_id"), kCust},
                                         {QStringLiteral("prj_no"), QStringLiteral("1140%1").arg(c, 5, 10, QLatin1Char('0'))},
                                         {QStringLiteral("temp"), 25}, {QStringLiteral("temp_old"), 25}})
                || !fillCase(s, c))
                qFatal("case %d", c);
            const QString dbz = cases::caseFilePath(folders.tablesDir, kCust, prj);
            if (const base::Status saved = cases::savetodbz(s, dbz, folders); !saved.ok())
                qFatal("%s", qPrintable(saved.error()));
            if (c == 0)
                openPrj = prj;
            else
                others << dbz;
        }
        editing.settings().deletedHidden = true;
        doc = std::make_unique<editor::CaseDocument>(editing, folders);
        if (const base::Result<editor::OpenedCase> opened = doc->open(cases::caseFilePath(folders.tablesDir, kCust, openPrj));
            !opened.ok())
            qFatal("%s", qPrintable(opened.error()));
    }

    // The items of case c: breakers and transformers alternating, manufacturing numbers shared
    // by item number over all cases.
    static bool fillCase(db::DataSession &s, int c)
    {
        // The cursors still hold the previous case's rows, so they are emptied first; otherwise
        // case 2 would be saved with the items of cases 0 and 1 as well. A name without a table in
        // the session is passed over, while a zap that fails ends the fill.
        for (const QString &name : QStringList{QStringLiteral("ONELINE"), QStringLiteral("RESULT")} + cases::detailCursorNames()
                                       + QStringList{QStringLiteral("T_MAIN")})
            if (db::Table *t = s.table(name); t && !t->zap())
                return false;
        db::Table *ol = s.table(QStringLiteral("ONELINE"));
        if (!cases::addDefaultTree(*ol, QString::fromLatin1(common::kRootId)).ok())
            return false;
        // The panel id is read from whichever ONELINE record addDefaultTree leaves current, so
        // nothing may move that cursor between the two calls. All items of the case hang on this
        // one panel.
        const QString panel = ol->value(QStringLiteral("id")).toString();
        db::Table *main = s.table(QStringLiteral("T_MAIN"));
        for (int i = 0; i < kItems; ++i) {
            const bool breaker = i % 2 == 0;
            // Three digits of case and six of item make an id that differs between cases: item 10
            // is E000000010 in case 0 and E001000010 in case 1. The equipment and manufacturing
            // numbers below use only i, so they repeat in every case and give the history its
            // matches.
            const QString id = QStringLiteral("E%1%2").arg(c, 3, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0'));
            // Test dates step back 30 days per case: case 0 is dated 2024-01-01 and case 1
            // 2023-12-02, so the cases sharing a manufacturing number have different dates.
            if (!main->appendValues({{QStringLiteral("id"), panel}, {QStringLiteral("eq_id"), id},
                                     {QStringLiteral("t_type"), breaker ? 1 : 7}, {QStringLiteral("ckt_no"), i + 1},
                                     {QStringLiteral("eq_no"), QStringLiteral("EQ-%1").arg(i)},
                                     {QStringLiteral("mk_no"), QStringLiteral("MK-%1").arg(i)},
                                     {QStringLiteral("t_date"), QDate(2024, 1, 1).addDays(-c * 30)},
                                     {QStringLiteral("temp"), 25}, {QStringLiteral("wet"), 60}}))
                return false;
            // A breaker has its data in two tables, T_BK and T_BK2, joined by eq_id, and a
            // transformer has one row in T_TR. With 100 items that is 50 rows in each of the three
            // tables per case.
            if (breaker) {
                if (!s.table(QStringLiteral("T_BK"))->appendValues({{QStringLiteral("eq_id"), id}, {QStringLiteral("bk_type"), QStringLiteral("VCB")},
                                                                     {QStringLiteral("st_v"), 24000}})
                    || !s.table(QStringLiteral("T_BK2"))->appendValues({{QStringLiteral("eq_id"), id}, {QStringLiteral("r_20"), 100 + i},
                                                                         {QStringLiteral("s_cal"), 90}}))
                    return false;
            } else if (!s.table(QStringLiteral("T_TR"))->appendValues({{QStringLiteral("eq_id"), id}, {QStringLiteral("test_item"), QStringLiteral("油浸式")},
                                                                        {QStringLiteral("st_av"), 11400}, {QStringLiteral("r_20"), 500}})) {
                return false;
            }
        }
        return true;
    }
};

World &world()
{
    // Built on the first call and shared by both benchmarks. Each of them calls world() before it
    // starts a timer, so the setup is not measured.
    static World w;
    return w;
}

// The timer stores its best time under "floor" when it is destroyed at the end of this function.
// The opening benchmark reads that key, so this one has to be registered ahead of it.
void BM_UnpackAndReadFloor(benchmark::State &state)
{
    World &w = world();
    const QString folder = w.folders.tempDir + QStringLiteral("floor/");
    IterationTimer timer(state, "floor");
    for (auto _ : state) {
        timer.start();
        bool ok = true;
        double sum = 0;
        for (const QString &dbz : w.others) {
            // Putting ok last in the chain lets the work run even after an earlier case failed,
            // while the failure is still remembered. The existence test is needed because the
            // folder is not there for the first case: each iteration ends by removing it.
            ok = (!QFileInfo::exists(folder) || common::RemoveFiles(folder, w.folders.tempDir)) && QDir().mkpath(folder) && ok;
            ok = platform::ZipArchive::extract(dbz, folder).ok() && ok;
            // The session lives for one case only, so its tables are gone before the folder is
            // emptied for the next case.
            db::DataSession members;
            db::OpenOptions ro;
            ro.readOnly = true;
            for (const char *name : {"T_MAIN", "T_BK", "T_BK2", "T_TR"}) {
                QString err;
                db::Table *t = members.open(folder + QLatin1String(name) + QStringLiteral(".DBF"), QLatin1String(name), &err, ro);
                if (!t) {
                    ok = false;
                    continue;
                }
                // goTop returning false skips an empty table, and skip returning false ends the
                // walk. Adding up the text length of field 0 makes each record really be read, and
                // DoNotOptimize below keeps that sum from being dropped.
                for (bool on = t->goTop(); on && !t->eof(); on = t->skip())
                    sum += t->value(0).toString().size();
            }
        }
        ok = common::RemoveFiles(folder, w.folders.tempDir) && ok;
        timer.stop();
        benchmark::DoNotOptimize(sum);
        if (!ok)
            state.SkipWithError("the floor could not read the case files");
    }
}
// With manual time the framework counts only what IterationTimer::stop reports, so work before
// start and after stop stays out of the figure.
BENCHMARK(BM_UnpackAndReadFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_OpenEquipmentAnalysis(benchmark::State &state)
{
    World &w = world();
    reports::AnalysisCase c;
    c.custId = w.doc->cust_id;
    c.prjId = w.doc->prj_id;
    c.prjNo = w.doc->prj_no;
    c.eqId = QStringLiteral("E000000010");   // a breaker whose number every case holds
    c.tablesDir = w.folders.tablesDir;
    c.tempDir = w.folders.tempDir;
    IterationTimer timer(state, "open");
    for (auto _ : state) {
        timer.start();
        const base::Result<reports::AnalysisData> d = reports::gatherEquipmentAnalysis(w.editing, c);
        timer.stop();
        // The result is tested before d-> is used. PrintWork_D must hold 41 records, one for each
        // of the 40 history cases and one for the open case. As every iteration uses the same
        // editing session, the exact count would also show rows left over from the iteration
        // before.
        if (!d.ok())
            state.SkipWithError(d.error().toStdString().c_str());
        else if (d->historyCases != kOtherCases || w.editing.table(QStringLiteral("PrintWork_D"))->recordCount() != kOtherCases + 1)
            state.SkipWithError("the history is not complete");
    }
    // The counter is left out when no floor time is stored, for example when a filter on the
    // command line runs this benchmark alone.
    timer.ratioTo("floor");
}
BENCHMARK(BM_OpenEquipmentAnalysis)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
