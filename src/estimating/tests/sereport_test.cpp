/*
 * Measures how many detail lines of a layout fit on a page and how wide its text boxes are, then
 * checks the rows a quotation becomes in WorkPrint. The measuring tests write a small layout to a
 * temporary directory and compare the result with arithmetic on a 277 mm page. The report tests
 * build an estimate, point the header's reportform at such a layout and call PrintTo. A recording
 * previewer takes the place of the installed one and copies what it is handed into fixture
 * members. The previewer and the program globals outlive a single test, so whatever a test changes
 * there has to be put back.
 */
#include "estimating/sereport.h"

#include "estimatefixture.h"

#include "common/images.h"
#include "common/prompt.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/estimateprint.h"
#include "frame/globals.h"
#include "report/renderer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace estimating {
namespace {

using testing::EstimateFixture;

// A layout on A4 with 10 mm margins (277 mm high) and a detail band of detailHeight mm; the
// variable block goes before the bands. desc and remark boxes of the given widths.
QByteArray testLayout(double detailHeight, const QString &variables, double descWidth = 80, double remarkWidth = 40)
{
    // The arg calls fill the lowest remaining marker each time, so their order must follow %1 to
    // %4. The variable block goes in first and must not contain a percent marker of its own, or
    // the later numbers would land in it.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<layout version="1" units="mm" name="test">
 <page paper="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
 %1
 <band type="detail" height="%2">
  <field x="0" y="0" width="%3" height="4" expression="desc"><font family="新細明體" size="10"/></field>
  <field x="100" y="0" width="%4" height="4" expression="remark"><font family="新細明體" size="10"/></field>
 </band>
</layout>
)")
        .arg(variables)
        .arg(detailHeight)
        .arg(descWidth)
        .arg(remarkWidth)
        .toUtf8();
}

// On page 1 the variable follows recno(); on later pages it returns its own value, and its initial
// value is itself so that the page reset does not wipe it. What remains after the run is the
// number of the last record on page 1.
const QString kCountingVariable =
    QStringLiteral(R"x(<variable name="_pmaxrows" expression="iif(_pageno = 1, recno(), _pmaxrows)" calculation="value" reset="page" initial="_pmaxrows"/>)x");

struct MeasureCase
{
    const char *name;
    double detailHeight;
    QString variables;
    int rows;
};

// Found by GoogleTest through the namespace of MeasureCase; without it a failing case would be
// printed as raw bytes.
void PrintTo(const MeasureCase &c, std::ostream *os) { *os << c.name; }

class MeasureTest : public ::testing::TestWithParam<MeasureCase>
{
};

// Besides the count, this pins down what measuring must leave behind: the work table is empty
// again, a global the caller had set keeps its value, and the helper names _pmaxrows and pagerows
// are not left in the caller's globals.
TEST_P(MeasureTest, LinesPerPage)
{
    const MeasureCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.layout"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(testLayout(c.detailHeight, c.variables));
    // Closed before measuring, because the layout is read back by path and buffered text might not
    // be on disk yet.
    f.close();
    EstimateFixture fx;
    base::Result<db::Table *> wp = createWorkPrint(fx.session, *fx.bom, 40, 20);
    ASSERT_TRUE(wp.ok());
    report::Globals globals;
    globals.set(QStringLiteral("p_date"), db::Value(QStringLiteral("kept")));
    base::Result<int> rows = measurePageRows(fx.session, *wp.value(), path, globals, {});
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    EXPECT_EQ(rows.value(), c.rows);
    EXPECT_EQ(wp.value()->recordCount(), 0);
    EXPECT_EQ(globals.get(QStringLiteral("p_date"))->toString(), QStringLiteral("kept"));
    EXPECT_FALSE(globals.contains(QStringLiteral("_pmaxrows")));
    EXPECT_FALSE(globals.contains(QStringLiteral("pagerows")));
}

// The usable height is 277 mm: 277 / 10 = 27.7 gives 27 whole lines, and 277 / 5 = 55.4 gives 55.
// A layout without the counting variable yields the preset of 25, and a counted 0 is raised to 1
// so that a page never has zero lines.
const MeasureCase kMeasureCases[] = {
    {"CountsTheFirstPage", 10, kCountingVariable, 27},
    {"CountsSmallerLines", 5, kCountingVariable, 55},
    {"NoVariableGivesPreset", 10, QString(), 25},
    {"ZeroGivesOne", 10,
     QStringLiteral(R"(<variable name="_pmaxrows" expression="0" calculation="value" reset="report"/>)"), 1},
};

INSTANTIATE_TEST_SUITE_P(Measure, MeasureTest, ::testing::ValuesIn(kMeasureCases),
                         [](const ::testing::TestParamInfo<MeasureCase> &i) { return std::string(i.param.name); });

// A layout that cannot be read is no error here: measuring still succeeds with 25 lines, and the
// widths are the defaults of 40 and 20 characters.
TEST(Measure, MissingLayoutGivesPresetAndDefaults)
{
    EstimateFixture fx;
    base::Result<db::Table *> wp = createWorkPrint(fx.session, *fx.bom, 40, 20);
    ASSERT_TRUE(wp.ok());
    report::Globals globals;
    base::Result<int> rows = measurePageRows(fx.session, *wp.value(), QStringLiteral("/nonexistent/x.layout"), globals, {});
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.value(), 25);
    const LayoutWidths w = layoutWidths(QStringLiteral("/nonexistent/x.layout"));
    EXPECT_EQ(w.desc, 40);
    EXPECT_EQ(w.remark, 20);
}

// The two boxes lie beyond both ends of the range: 2000 mm is cut to kMaxTextWidth, while 0.1 mm
// falls back to the default of 20 instead of giving a width of 0.
TEST(Measure, WidthsFromTheBoxesHeldAt254)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.layout"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(testLayout(10, QString(), 2000, 0.1));
    f.close();
    const LayoutWidths w = layoutWidths(path);
    EXPECT_EQ(w.desc, kMaxTextWidth);
    EXPECT_EQ(w.remark, 20); // a box too narrow for one character counts as none
}

// Names ignore case, so "a" and "A" are one variable and the last value set, 3, is the one read.
// The scope must remember the value from before its first set: restoring what the second set
// replaced would give 2 instead of 1. A name that did not exist before, such as b, is removed
// again.
TEST(ReportVariablesScope, RestoresPreviousStates)
{
    report::Globals g;
    g.set(QStringLiteral("a"), db::Value(1));
    {
        ReportVariables v(g);
        v.set(QStringLiteral("a"), db::Value(2));
        v.set(QStringLiteral("A"), db::Value(3));
        v.set(QStringLiteral("b"), db::Value(4));
        EXPECT_EQ(g.get(QStringLiteral("a"))->toDouble(), 3);
    }
    EXPECT_EQ(g.get(QStringLiteral("a"))->toDouble(), 1);
    EXPECT_FALSE(g.contains(QStringLiteral("b")));
}

// ---- the report object ----------------------------------------------------------------------

class SeReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        layout = dir.filePath(QStringLiteral("報價單.layout"));
        QFile f(layout);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testLayout(27.7, kCountingVariable)); // 10 lines a page
        f.close();
        // The call returns the previewer that was installed before. The lambda captures this, so
        // it must not stay installed after the fixture is gone; TearDown puts the old one back.
        old = SeReport::setPreviewer([this](const QString &path, db::DataSession &s, const report::RenderOptions &run) {
            previewed = path;
            selected = s.current() ? s.current()->alias() : QString();
            // A value of -1 means that the run carried no globals at all, which keeps that case
            // apart from a page count of 0.
            pagesSeen = run.globals ? run.globals->get(QStringLiteral("p_pages")).value_or(db::Value()).toDouble() : -1;
            dateSeen = run.globals ? run.globals->get(QStringLiteral("p_no")).value_or(db::Value()).toString() : QString();
            // Read during the call, because PrintTo puts the global back before it returns.
            baseIdSeen = frame::globals().base_id;
            return base::ok();
        });
    }
    void TearDown() override { SeReport::setPreviewer(old); }

    // Folder A holds a1 and a2 (100 + 200 = 300) and stands beside item B (200), which makes the
    // 500 given in the headers. The layout path is written to the header afterwards, since it is
    // only known at run time.
    void build(const QString &header)
    {
        ASSERT_TRUE(fx.build(header + QStringLiteral("\n") + QString::fromUtf8(R"(
F "A" qty=1 amount=300
  I "a1" qty=1 amount=100
  I "a2" qty=1 amount=200
I "B" qty=1 amount=200
)")).ok());
        fx.base->goTop();
        ASSERT_TRUE(fx.base->setValue(QStringLiteral("reportform"), db::Value(layout)));
    }

    // Walks WorkPrint from the top and so moves its record pointer. The list is empty when the
    // table is not open or has no rows, which makes a missing table fail the comparison instead of
    // crashing.
    QStringList types()
    {
        QStringList out;
        db::Table *wp = fx.session.table(QStringLiteral("WorkPrint"));
        for (bool on = wp && wp->goTop(); on; on = wp->skip())
            out << QString::number(int(wp->value(QStringLiteral("type")).toDouble()));
        return out;
    }

    QTemporaryDir dir;
    QString layout;
    EstimateFixture fx;
    SeReport::Previewer old;
    QString previewed, selected, dateSeen, baseIdSeen;
    double pagesSeen = 0;
};

// The check for the layout comes before any building: the call fails with one message naming the
// path, WorkPrint is never opened and the previewer is not reached.
TEST_F(SeReportTest, MissingLayoutSaysSoAndBuildsNothing)
{
    build(QStringLiteral("header amount=500 p_level=2"));
    ASSERT_TRUE(fx.base->setValue(QStringLiteral("reportform"), db::Value(dir.filePath(QStringLiteral("none.layout")))));
    common::ScriptedPrompter prompts;
    SeReport r(fx.session);
    EXPECT_FALSE(r.PrintTo(QStringLiteral("PREVIEW")).ok());
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("找不到報表格式檔【%1】").arg(dir.filePath(QStringLiteral("none.layout")))});
    EXPECT_FALSE(fx.session.isOpen(QStringLiteral("WorkPrint")));
    EXPECT_TRUE(previewed.isEmpty());
}

// An empty form name and a path that does not exist give different messages. The second call
// reuses the object after its reportform was changed, so the name is checked afresh on each call.
TEST_F(SeReportTest, DataprepareMessages)
{
    build(QStringLiteral("header amount=500"));
    ASSERT_TRUE(fx.base->setValue(QStringLiteral("reportform"), db::Value(QString())));
    common::ScriptedPrompter prompts;
    SeReport empty(fx.session);
    EXPECT_FALSE(empty.dataprepare().ok());
    empty.reportform = QStringLiteral("/nonexistent/q.layout");
    EXPECT_FALSE(empty.dataprepare().ok());
    EXPECT_EQ(prompts.texts(), QStringList({QStringLiteral("未設定報表檔!"), QStringLiteral("找不到報表檔【/nonexistent/q.layout】!")}));
}

TEST_F(SeReportTest, LevelZeroKeepsFolderLines)
{
    build(QStringLiteral("header amount=500 p_level=0 p_sum_loc=1 p_sum_loc2=2 p_nosprow2=1 p_no=Q1 p_b_page=1"));
    common::ScriptedPrompter prompts;
    // Set before the report object exists, to show that the object brings its own base_id for the
    // call and does not simply pass on the current global.
    frame::globals().base_id = QStringLiteral("changed");
    SeReport r(fx.session, QString(), QString(), QStringLiteral("SE\\"));
    ASSERT_TRUE(r.PrintTo(QStringLiteral("PREVIEW")).ok());
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_EQ(previewed, layout);
    EXPECT_EQ(selected, QStringLiteral("WorkPrint"));
    EXPECT_EQ(r.pageRows(), 10);
    // Folder A (0), a1 and a2 (1, 1), its subtotal (5), B (1) and the total (5) make six rows;
    // four filler rows (3) complete the page of 10.
    EXPECT_EQ(types(), QStringList({"0", "1", "1", "5", "1", "5", "3", "3", "3", "3"}));
    EXPECT_EQ(pagesSeen, 1);
    EXPECT_EQ(dateSeen.trimmed(), QStringLiteral("Q1"));
    // The estimating values were the report object's during the call and are back afterwards.
    EXPECT_EQ(baseIdSeen, QStringLiteral("_000000000"));
    EXPECT_EQ(frame::globals().base_id, QStringLiteral("changed"));
    // This global is shared with later tests, so the usual value goes back in by hand.
    frame::globals().base_id = QStringLiteral("_000000000");
    // The report variables are gone again.
    EXPECT_FALSE(common::programGlobals().contains(QStringLiteral("p_no")));
    EXPECT_FALSE(common::programGlobals().contains(QStringLiteral("fmt_qty")));
    EXPECT_EQ(r.realpages, 1);
    EXPECT_FALSE(r.needreset);
}

TEST_F(SeReportTest, LevelTwoBlockFollowsTheSummaryAndFillsItsPage)
{
    build(QStringLiteral("header amount=500 p_level=2 p_sum_loc=2 p_nosprow=1 p_sum_loc2=2 p_nosprow2=1 p_b_page=3"));
    common::ScriptedPrompter prompts;
    SeReport r(fx.session);
    ASSERT_TRUE(r.PrintTo(QStringLiteral("PREVIEW")).ok());
    // Summary: A, B, 總計; block A right after it (heading, a1, a2, 小計), filled to the page
    // end; B has no rows under it and the page is already complete.
    EXPECT_EQ(types(), QStringList({"0", "1", "5", "4", "1", "1", "5", "3", "3", "3"}));
    EXPECT_EQ(r.realpages, 1);
    EXPECT_EQ(pagesSeen, 3); // start page 3 + 1 page - 1
    fx.base->goTop();
    EXPECT_EQ(int(fx.base->value(QStringLiteral("p_pages")).toDouble()), 0); // the header is not changed
}

// A work code other than PREVIEW fills WorkPrint in the same way, up to one full page of 10 rows,
// but does not call the previewer.
TEST_F(SeReportTest, OtherWorkCodesOnlyBuild)
{
    build(QStringLiteral("header amount=500 p_level=1 p_sum_loc=2"));
    SeReport r(fx.session);
    ASSERT_TRUE(r.PrintTo(QStringLiteral("PRINT")).ok());
    EXPECT_TRUE(previewed.isEmpty());
    EXPECT_EQ(types().size(), 10);
}

} // namespace
} // namespace estimating
