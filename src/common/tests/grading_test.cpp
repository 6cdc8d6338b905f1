#include "common/grading.h"
#include "common/treehelpers.h"

#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"

#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/mapcontext.h"

#include "cursorfixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace common;

namespace {

using commontest::fd;
using commontest::row;

} // namespace

TEST(Grading, WorstGradeOfText)
{
    struct Case { const char *grades; const char *worst; };
    const Case cases[] = {{"GGDG", "D"}, {"G I B D", "B"}, {"", " "}, {"xyz", " "}, {"gdib", " "},
                          {"IDG", "I"}, {" G ", "G"}, {"DDDD", "D"}, {"BG", "B"}};
    for (const Case &c : cases)
        EXPECT_EQ(GetResult(QString::fromLatin1(c.grades)), QString::fromLatin1(c.worst)) << c.grades;
}

TEST(Grading, WorstGradeOfArrayStartsFromGood)
{
    struct Case { QStringList elements; int first, last; const char *worst; };
    const Case cases[] = {{{"", "G", "I"}, 1, 3, "I"}, {{"", ""}, 1, 2, "G"}, {{"B", "G"}, 2, 2, "G"},
                          {{"GB", "D"}, 1, 1, "G"}, {{"D", "x", "B"}, 1, 9, "B"}, {{"B"}, 3, 1, "G"}};
    for (const Case &c : cases)
        EXPECT_EQ(GetXresult(c.elements, c.first, c.last), QString::fromLatin1(c.worst)) << c.elements.join(',').toStdString();
}

TEST(Grading, CorrectionDecisionAndTemperature)
{
    const qint64 bit7 = qint64(1) << 7;
    struct Case { const char *name; int type; Calc20Input in; bool on; double temp; };
    const Case cases[] = {
        {"case temperature when nothing nearer", 7, {false, 0, bit7, 0, 0, 0, 0, 28}, true, 28},
        {"oil only: no oil temperature", 7, {false, 1, bit7, 0, 0, 0, 0, 28}, false, 0},
        {"bit of the type clear", 7, {false, 0, qint64(1) << 8, 0, 0, 35, 30, 28}, false, 0},
        {"oil before item before case", 7, {false, 0, bit7, 0, 0, 35, 30, 28}, true, 35},
        {"item before case", 7, {false, 0, bit7, 0, 0, 0, 30, 28}, true, 30},
        {"oil only, oil given", 7, {false, 1, bit7, 0, 0, 41.5, 30, 28}, true, 41.5},
        {"case rules: its own flags", 7, {true, 0, bit7, 0, 0, 0, 0, 28}, false, 0},
        {"case rules: its own oil rule", 9, {true, 0, 0, 1, qint64(1) << 9, 0, 30, 28}, false, 0},
        {"case rules on", 9, {true, 1, 0, 0, qint64(1) << 9, 0, 30, 28}, true, 30},
        {"no temperature anywhere", 7, {false, 0, bit7, 0, 0, 0, 0, 0}, false, 0},
    };
    for (const Case &c : cases) {
        double t = -1;
        EXPECT_EQ(isPrtCalc20(c.type, c.in, t), c.on) << c.name;
        EXPECT_DOUBLE_EQ(t, c.temp) << c.name;
    }
}

TEST(Grading, CorrectionDecisionReadsTheCurrentRows)
{
    db::DataSession s;
    row(s, "system", {{"calc_by_ot", 0}, {"cal20_flag", double((1 << 1) | (1 << 7))}, {"prt_rmk", 1}});
    db::Table *prj = row(s, "projects", {{"pcalc_by_s", 0}, {"temp", 28}, {"calc_by_ot", 1}, {"cal20_flag", 0}});
    row(s, "T_MAIN", {{"temp", 0}});
    row(s, "T_TR", {{"oil_temp", 45}});
    row(s, "T_BK", {{"temp_oil", 33}});
    double t = 0;
    EXPECT_TRUE(isPrtCalc20(s, 7, t));
    EXPECT_EQ(t, 45);
    EXPECT_TRUE(isPrtCalc20(s, 1, t));
    EXPECT_EQ(t, 33);
    EXPECT_FALSE(isPrtCalc20(s, 8, t));
    EXPECT_EQ(t, 0);
    // The case's own settings rule while pcalc_by_s is set: no flags there.
    ASSERT_TRUE(prj->setValue("pcalc_by_s", 1));
    EXPECT_FALSE(isPrtCalc20(s, 7, t));
    EXPECT_EQ(t, 0);
}

TEST(Grading, CorrectionFactorFromTheTable)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("TB_ADJ.DBF");
    QString err;
    const db::Structure st({fd("type", 'C', 1), fd("temp", 'N', 3), fd("temp_adj", 'N', 6, 3)});
    ASSERT_TRUE(db::DbfFile::create(path, st, false, &err)) << err.toStdString();
    {
        db::DataSession s;
        db::Table *t = s.open(path, "tb_adj", &err);
        ASSERT_TRUE(t) << err.toStdString();
        // Record order is not temperature order.
        const QList<std::tuple<const char *, int, double>> rows = {
            {"A", 20, 1.0}, {"A", 10, 0.5}, {"1", 10, 1.2}, {"A", 30, 1.98}, {"A", 15, 0.74}};
        for (const auto &[type, temp, adj] : rows)
            ASSERT_TRUE(t->appendValues({{"type", type}, {"temp", temp}, {"temp_adj", adj}}));
        ASSERT_TRUE(t->goTo(2));
        EXPECT_TRUE(t->deleteRecord()) << qPrintable(t->lastError());  // the 10 ℃ row of "A" no longer counts
    }
    struct Case { double temp; const char *type; double factor; };
    const Case cases[] = {{15, "A", 0.74}, {12, "A", 0.74}, {10, "A", 0.74}, {-5, "A", 0.74}, {21, "A", 1.98},
                          {30, "A", 1.98}, {31, "A", 0}, {10, "1", 1.2}, {11, "1", 0}, {5, "2", 0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(GetTempAdj(dir.path(), c.temp, c.type), c.factor) << c.temp << c.type;
    EXPECT_EQ(GetTempAdj(QDir(dir.path()).filePath("none"), 15, "A"), 0);

    db::DataSession s;
    db::Table *t = s.open(path, "adj", &err);
    ASSERT_TRUE(t && t->goTo(3));
    EXPECT_DOUBLE_EQ(GetTempAdj(*t, 20, "A"), 1.0);
    EXPECT_EQ(t->recno(), 3);
}

TEST(Grading, InsulationResistance)
{
    struct Case { double kV, uA, factor, r; };
    const Case cases[] = {{10, 2, 1, 5000}, {10, 0, 1, 0}, {1000, 0.001, 1, 9999999.99}, {10, 2, 1.4, 7000},
                          {0, 5, 1, 0}, {5, 4, 0, 0}, {2.5, 0.5, 0.74, 3700}};
    for (const Case &c : cases)
        EXPECT_NEAR(GetRr(c.kV, c.uA, c.factor), c.r, 1e-6) << c.kV << " " << c.uA << " " << c.factor;
}

TEST(Grading, FineAdjustments)
{
    EXPECT_DOUBLE_EQ(AdjRate(200, 0), 203);
    EXPECT_NEAR(AdjRate(200, 0.999999), 197, 1e-3);
    struct Case { double v; qint64 flags; int n; double r; double out; };
    const Case cases[] = {
        {0, 3, 3, 0.5, 0},          // nothing entered stays nothing
        {0.5, 0, 3, 0, 0.8},        // k 0
        {0.5, 0, 3, 0.99, 0.2},     // k 6
        {0.05, 0, 3, 0.99, 0.1},    // not below 0.1
        {-2, 0, 3, 0.5, 0.1},
        {100, 0, 3, 0, 100},        // 100 unchanged without bit 1
        {100, 2, 3, 0, 103},
        {100, 2, 3, 0.99, 97},
        {100, 3, 3, 0, 100},        // capped by bit 0
        {99, 1, 3, 0, 100},
        {99, 0, 3, 0, 102},
        {1.5, 0, 3, 0.99, 1},       // not below 1
        {50, 0, 5, 0.5, 50},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(AdjR13(c.v, c.flags, c.n, c.r), c.out, 1e-9) << c.v << " f" << c.flags << " r" << c.r;
    for (int i = 0; i < 200; ++i) {
        const double a = AdjR13(0.5, 0, 3);
        EXPECT_GE(a, 0.2 - 1e-9);
        EXPECT_LE(a, 0.8 + 1e-9);
        EXPECT_LE(AdjR13(99, 1, 3), 100);
        const double b = AdjRate(100);
        EXPECT_GT(b, 98.5 - 1e-9);
        EXPECT_LE(b, 101.5 + 1e-9);
    }
}

namespace {

// T_TR with the group-3 voltages and leakage currents of the times the sentences use.
QList<db::FieldDef> trFields()
{
    QList<db::FieldDef> f{fd("eq_id", 'C', 10), fd("oil_temp", 'N', 4, 1)};
    for (const char *p : {"r", "s", "t"}) {
        f.append(fd(QStringLiteral("t_v3_%1").arg(QLatin1String(p)), 'N', 6, 2));
        for (const char *t : {"10s", "30s", "60s", "10m"})
            f.append(fd(QStringLiteral("ua_%1_%2").arg(QLatin1String(t), QLatin1String(p)) + QLatin1Char('3'), 'N', 8, 2));
    }
    return f;
}

QList<db::FieldDef> bk2Fields()
{
    QList<db::FieldDef> f{fd("eq_id", 'C', 10)};
    for (const char *p : {"r", "s", "t", "u", "v", "w", "a", "b", "c"})
        for (const char *g : {"1", "2"}) {
            f.append(fd(QStringLiteral("t_v%1_%2").arg(QLatin1String(g), QLatin1String(p)), 'N', 6, 2));
            for (const char *t : {"10s", "30s", "60s", "5m", "10m"})
                f.append(fd(QStringLiteral("ua_%1_%2%3").arg(QLatin1String(t), QLatin1String(p), QLatin1String(g)), 'N', 8, 2));
        }
    return f;
}

using commontest::Values;

} // namespace

TEST(Grading, LongestWithstandTime)
{
    struct Case { const char *name; Values values; bool ten; const char *words; };
    const Case cases[] = {
        {"nothing", {}, true, ""},
        {"current without voltage", {{"ua_60s_r3", 5}}, true, ""},
        {"ten minutes with the switch", {{"t_v3_s", 22}, {"ua_10m_s3", 1}, {"ua_60s_s3", 2}}, true, "十分鐘"},
        {"switch off: one minute", {{"t_v3_s", 22}, {"ua_10m_s3", 1}, {"ua_60s_s3", 2}}, false, "一分鐘"},
        {"switch off, ten minutes only", {{"t_v3_r", 22}, {"ua_10m_r3", 1}}, false, ""},
        {"thirty seconds on another phase", {{"t_v3_r", 22}, {"ua_10s_r3", 1}, {"t_v3_t", 5}, {"ua_30s_t3", 1}}, false, "三十秒"},
        {"ten seconds", {{"t_v3_t", 5}, {"ua_10s_t3", 1}}, false, "十秒"},
    };
    for (const Case &c : cases) {
        db::DataSession s;
        db::Table *tr = row(s, "T_TR", c.values, trFields());
        EXPECT_EQ(GetTestTimes(*tr, c.ten), QString::fromUtf8(c.words)) << c.name;
    }
}

TEST(Grading, WithstandRemarkOfTransformerFamily)
{
    const Values readings{{"t_v3_r", 20}, {"t_v3_s", 22.5}, {"ua_60s_s3", 3}, {"ua_10m_s3", 2}};
    struct Case {
        const char *name; int prtRmk; const char *grade; int type; int ac; int ten; int fg; bool noStatus;
        const char *text;
    };
    const Case cases[] = {
        {"DC withstand", 1, "G", 11, 1, 0, 0, false, "*耐壓試驗加壓DC 22.5KV，一分鐘無異狀。\r備註"},
        {"type 21 is AC by default", 1, "G", 21, 1, 0, 0, false, "*耐壓試驗加壓AC 22.5KV，一分鐘無異狀。\r備註"},
        {"type 21 with ac 2", 1, "G", 21, 2, 0, 0, false, "*耐壓試驗加壓DC 22.5KV，一分鐘無異狀。\r備註"},
        {"transformer with ac 2", 1, "G", 7, 2, 0, 0, false, "*耐壓試驗加壓AC 22.5KV，一分鐘無異狀。\r備註"},
        {"ten minutes", 1, "G", 11, 1, 1, 0, false, "*耐壓試驗加壓DC 22.5KV，十分鐘無異狀。\r備註"},
        {"ten minutes without the kind", 1, "G", 11, 1, 1, 1, false, "*耐壓試驗加壓 22.5KV，十分鐘無異狀。\r備註"},
        {"bit of the other reports", 1, "G", 11, 1, 1, 2, false, "*耐壓試驗加壓DC 22.5KV，十分鐘無異狀。\r備註"},
        {"no-status flag", 1, "G", 11, 1, 0, 0, true, "\r備註"},
        {"graded D", 1, "D", 11, 1, 0, 0, false, "備註"},
        {"sentence switched off", 0, "G", 11, 1, 0, 0, false, "備註"},
    };
    for (const Case &c : cases) {
        db::DataSession s;
        row(s, "system", {{"prt_rmk", c.prtRmk}, {"prt_5m", 1}});
        row(s, "projects", {{"prt_10m_a", c.ten}, {"prt_10m_bc", c.ten}, {"prt_10m_fg", c.fg}});
        row(s, "T_TR", readings, trFields());
        row(s, "T_MAIN", {{"t_type", c.type}, {"t_result", c.grade}, {"ac", c.ac}, {"remark", "備註"}}, {fd("remark", 'M')});
        EXPECT_EQ(GetT_TRRemark(s, c.noStatus), QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(Grading, WithstandRemarkOfBreaker)
{
    struct Case { const char *name; Values bk2; int prt5m; int ten; int fg; const char *text; };
    const Case cases[] = {
        {"first phase with readings rules", {{"t_v1_s", 10}, {"t_v2_s", 12.5}, {"ua_60s_s1", 1}, {"ua_30s_s2", 1},
                                              {"t_v1_t", 30}, {"ua_5m_t1", 1}},
         1, 1, 0, "*耐壓試驗加壓DC 12.5KV，一分鐘無異狀。\rR"},
        {"five minutes", {{"t_v1_r", 10}, {"ua_5m_r1", 1}, {"ua_60s_r1", 1}}, 1, 0, 0, "*耐壓試驗加壓DC 10KV，五分鐘無異狀。\rR"},
        {"five minutes not printed", {{"t_v1_r", 10}, {"ua_5m_r1", 1}, {"ua_60s_r1", 1}}, 0, 0, 0,
         "*耐壓試驗加壓DC 10KV，一分鐘無異狀。\rR"},
        {"ten minutes only with the switch", {{"t_v2_c", 7}, {"ua_10m_c2", 1}}, 1, 0, 0, "\rR"},
        {"ten minutes, kind left out", {{"t_v2_c", 7}, {"ua_10m_c2", 1}}, 1, 1, 2, "*耐壓試驗加壓 7KV，十分鐘無異狀。\rR"},
        {"ten minutes, bit 0 only", {{"t_v2_c", 7}, {"ua_10m_c2", 1}}, 1, 1, 1, "*耐壓試驗加壓DC 7KV，十分鐘無異狀。\rR"},
    };
    for (const Case &c : cases) {
        db::DataSession s;
        row(s, "system", {{"prt_rmk", 1}, {"prt_5m", c.prt5m}});
        row(s, "projects", {{"prt_10m_bc", c.ten}, {"prt_10m_fg", c.fg}});
        row(s, "T_BK2", c.bk2, bk2Fields());
        row(s, "T_MAIN", {{"t_type", 1}, {"t_result", "G"}, {"ac", 1}, {"remark", "R"}}, {fd("remark", 'M')});
        EXPECT_EQ(GetT_BKRemark(s, false), QString::fromUtf8(c.text)) << c.name;
    }
}

namespace {

class SessionContext final : public expr::MapContext, public TreeSessionSource
{
public:
    explicit SessionContext(db::DataSession &s) : m_s(s) {}
    db::DataSession *treeSession() override { return &m_s; }

private:
    db::DataSession &m_s;
};

} // namespace

TEST(Grading, LayoutsCallTheHelpersByName)
{
    expr::Registry reg;
    expr::registerStandardFunctions(reg);
    registerGradingFunctions(reg);
    db::DataSession s;
    row(s, "system", {{"calc_by_ot", 0}, {"cal20_flag", double(1 << 7)}});
    row(s, "projects", {{"pcalc_by_s", 0}, {"temp", 28}});
    row(s, "T_MAIN", {{"temp", 0}});
    row(s, "T_TR", {{"oil_temp", 0}});
    SessionContext ctx(s);
    ctx.setRegistry(&reg);
    ctx.setArray("grades", {db::Value(""), db::Value("G"), db::Value("I")});
    ctx.variables().insert("t", db::Value(0));

    struct Case { const char *expr; db::Value result; };
    const Case cases[] = {{"GetResult('GGDG')", db::Value("D")}, {"GetXresult('grades', 1, 3)", db::Value("I")},
                          {"GetRr(10, 2, 1)", db::Value(5000.0)}, {"isPrtCalc20(7, @t)", db::Value(true)},
                          {"calc_temp", db::Value(28.0)}, {"t", db::Value(28.0)}, {"isPrtCalc20(8)", db::Value(false)},
                          {"calc_temp", db::Value(0.0)}};
    for (const Case &c : cases) {
        expr::Error err;
        const db::Value v = expr::evaluate(QString::fromLatin1(c.expr), ctx, &err);
        EXPECT_EQ(v, c.result) << c.expr << " " << err.message.toStdString();
    }

    expr::MapContext bare;
    bare.setRegistry(&reg);
    expr::Error err;
    setTreeSession(nullptr);
    EXPECT_TRUE(expr::evaluate("isPrtCalc20(7)", bare, &err).isNull());
    EXPECT_FALSE(err.message.isEmpty());
}
