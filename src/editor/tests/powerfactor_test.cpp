#include "editor/valuerules.h"

#include "rulesfixture.h"

#include <gtest/gtest.h>

namespace {

using editor::ValueRules;
using editorTest::RulesFixture;
using editorTest::Values;

const QString kBK = QStringLiteral("T_BK");
const QString kTR = QStringLiteral("T_TR");

QString q(const char *s)
{
    return QString::fromLatin1(s);
}

// One breaker configuration: its readings, test voltage and factor, and what must be stored.
struct BreakerPf
{
    const char *name;
    char config;          // r..w open, 1..3 closed
    double kv, ar, ax, wr, wx, factor;
    double mva, mw, cal, adj;
    const char *grade;
};

class BreakerPowerFactor : public ::testing::TestWithParam<BreakerPf>
{
};

TEST_P(BreakerPowerFactor, IsComputedStepByStep)
{
    const BreakerPf &c = GetParam();
    RulesFixture f;
    f.onBreaker();
    const QString pre = (c.config >= '1' && c.config <= '3' ? q("pc_") : q("po_")) + QLatin1Char(c.config);
    auto n = [&](const char *s) { return pre + QLatin1String(s); };
    f.set(kBK, {{n("_kv"), c.kv}, {n("_a_r"), c.ar}, {n("_a_x"), c.ax}, {n("_w_r"), c.wr}, {n("_w_x"), c.wx},
                {q("temp_adj"), c.factor}, {n("_s"), "B"}});
    ASSERT_TRUE(ValueRules(f.session).calc_bk_pf(QString(QLatin1Char(c.config))).ok());
    EXPECT_DOUBLE_EQ(f.num(kBK, n("_a_mva")), c.mva);
    EXPECT_DOUBLE_EQ(f.num(kBK, n("_a_mw")), c.mw);
    EXPECT_DOUBLE_EQ(f.num(kBK, n("_cal")), c.cal);
    EXPECT_DOUBLE_EQ(f.num(kBK, n("_adj")), c.adj);
    EXPECT_EQ(f.text(kBK, n("_s")), QLatin1String(c.grade));
}

const BreakerPf kBreakerPfs[] = {
    {"open_10kV_G", 'r', 10, 2.5, 10, 0.5, 1, 0.8, 25, 0.5, 2, 1.6, "G"},
    {"open_69kV_D", 'w', 69, 2.5, 10, 0.5, 1, 0.8, 25, 0.5, 2, 1.6, "D"},
    {"closed_phase_uses_pc", '2', 10, 2.5, 10, 0.5, 1, 0, 25, 0.5, 2, 0, "G"},
    {"no_current_blank_grade", 't', 10, 0, 10, 0.5, 1, 0.8, 0, 0.5, 0, 0, ""},
    {"rounded_to_three_decimals", 's', 10, 1.234, 1.111, 0.013, 1.5, 1, 1.371, 0.02, 1.459, 1.459, "G"},
};
INSTANTIATE_TEST_SUITE_P(Configs, BreakerPowerFactor, ::testing::ValuesIn(kBreakerPfs),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(BreakerPowerFactorKeys, EveryConfigurationOfTheTextInOrder)
{
    RulesFixture f;
    f.onBreaker();
    Values v;
    for (const char *pre : {"po_r", "po_u", "po_s", "po_v", "po_t", "po_w", "pc_1", "pc_2", "pc_3"})
        v << std::pair{QLatin1String(pre) + q("_kv"), db::Value(10)} << std::pair{QLatin1String(pre) + q("_a_r"), db::Value(10)}
          << std::pair{QLatin1String(pre) + q("_a_x"), db::Value(1)} << std::pair{QLatin1String(pre) + q("_w_r"), db::Value(0.4)}
          << std::pair{QLatin1String(pre) + q("_w_x"), db::Value(1)};
    f.set(kBK, v);
    ASSERT_TRUE(ValueRules(f.session).calc_bk_pf(q("rstuvw123")).ok());
    for (const char *pre : {"po_r", "po_u", "po_s", "po_v", "po_t", "po_w", "pc_1", "pc_2", "pc_3"}) {
        EXPECT_DOUBLE_EQ(f.num(kBK, QLatin1String(pre) + q("_cal")), 4) << pre;
        EXPECT_EQ(f.text(kBK, QLatin1String(pre) + q("_s")), q("I")) << pre;
    }
}

// One transformer connection.
struct TransformerPf
{
    const char *name;
    double cal20Flag;     // system.cal20_flag
    double pfFlag;        // projects.pf_flag
    double ir, it, lr, lt, factor;
    double imva, lmva, cal, r20;
    const char *grade;    // "X" was there before
};

class TransformerPowerFactor : public ::testing::TestWithParam<TransformerPf>
{
};

TEST_P(TransformerPowerFactor, GradesOnlyWhenCorrectedAndIncluded)
{
    const TransformerPf &c = GetParam();
    RulesFixture f;
    f.onTransformer();
    f.settings({{q("cal20_flag"), c.cal20Flag}});
    f.caseSettings({{q("pf_flag"), c.pfFlag}});
    f.set(kTR, {{q("t3_ir"), c.ir}, {q("t3_it"), c.it}, {q("t3_lr"), c.lr}, {q("t3_lt"), c.lt},
                {q("temp_adj2"), c.factor}, {q("t3_result"), "X"}});
    ASSERT_TRUE(ValueRules(f.session).calc_pf_n(q("3")).ok());
    EXPECT_DOUBLE_EQ(f.num(kTR, q("t3_imva")), c.imva);
    EXPECT_DOUBLE_EQ(f.num(kTR, q("t3_lmva")), c.lmva);
    EXPECT_DOUBLE_EQ(f.num(kTR, q("t3_r_cal")), c.cal);
    EXPECT_DOUBLE_EQ(f.num(kTR, q("t3_r_20")), c.r20);
    EXPECT_EQ(f.text(kTR, q("t3_result")), QLatin1String(c.grade));
}

constexpr double kType7 = 1 << 7;
const TransformerPf kTransformerPfs[] = {
    {"corrected_and_included_D", kType7, kType7, 10, 1, 0.5, 1, 0.8, 10, 0.5, 5, 4, "D"},
    {"not_corrected_keeps_the_grade", 0, kType7, 10, 1, 0.5, 1, 0.8, 10, 0.5, 5, 0, "X"},
    {"not_included_keeps_the_grade", kType7, 0, 10, 1, 0.5, 1, 0.8, 10, 0.5, 5, 4, "X"},
    {"factor_0_grades_the_power_factor", kType7, kType7, 10, 1, 0.5, 1, 0, 10, 0.5, 5, 0, "I"},
    {"no_current", kType7, kType7, 0, 1, 0.5, 1, 0.8, 0, 0.5, 0, 0, ""},
    // The current value enters unrounded: 0.5 over 0.0375 (stored 0.038) is 1333.333 %.
    {"current_enters_unrounded", kType7, kType7, 0.25, 0.15, 0.5, 1, 1, 0.038, 0.5, 1333.333, 1333.333, "I"},
};
INSTANTIATE_TEST_SUITE_P(Connections, TransformerPowerFactor, ::testing::ValuesIn(kTransformerPfs),
                         [](const auto &i) { return std::string(i.param.name); });

// The pair rows: connections 1 and 2 (or 3 and 4) and the factor.
struct ChlCase
{
    const char *name;
    bool second;             // connections 3 and 4
    double ir1, it1, lr1, lt1, ir2, it2, lr2, lt2, factor;
    const char *grade;
};

class ChlGrade : public ::testing::TestWithParam<ChlCase>
{
};

TEST_P(ChlGrade, IsTheDifferenceOfThePair)
{
    const ChlCase &c = GetParam();
    RulesFixture f;
    f.onTransformer();
    const int a = c.second ? 3 : 1;
    auto n = [&](int k, const char *s) { return QStringLiteral("t%1").arg(k) + QLatin1String(s); };
    f.set(kTR, {{n(a, "_ir"), c.ir1}, {n(a, "_it"), c.it1}, {n(a, "_lr"), c.lr1}, {n(a, "_lt"), c.lt1},
                {n(a + 1, "_ir"), c.ir2}, {n(a + 1, "_it"), c.it2}, {n(a + 1, "_lr"), c.lr2}, {n(a + 1, "_lt"), c.lt2},
                {q("temp_adj2"), c.factor}, {q("t12_result"), "X"}, {q("t22_result"), "X"}});
    ValueRules rules(f.session);
    ASSERT_TRUE((c.second ? rules.calc_pf_t22_result() : rules.calc_pf_t12_result()).ok());
    EXPECT_EQ(f.text(kTR, c.second ? q("t22_result") : q("t12_result")), QLatin1String(c.grade));
    EXPECT_EQ(f.text(kTR, c.second ? q("t12_result") : q("t22_result")), q("X")) << "the other pair stays";
}

const ChlCase kChl[] = {
    {"three_percent_G", false, 12, 1, 0.4, 1, 2, 1, 0.1, 1, 1.0, "G"},
    {"factor_0_blank", false, 12, 1, 0.4, 1, 2, 1, 0.1, 1, 0, ""},
    {"one_multiplier_0_blank", false, 12, 1, 0.4, 0, 2, 1, 0.1, 1, 1.0, ""},
    {"mean_multipliers", true, 12, 1, 0.4, 1, 2, 1, 0.1, 2, 1.0, "D"},   // 0.3 × 1.5 over 10: 4.5 %
    {"equal_currents_blank", true, 5, 1, 0.4, 1, 5, 1, 0.1, 1, 1.0, ""},
    {"factor_scales", true, 12, 1, 0.4, 1, 2, 1, 0.1, 1, 2.0, "I"},
};
INSTANTIATE_TEST_SUITE_P(Pairs, ChlGrade, ::testing::ValuesIn(kChl),
                         [](const auto &i) { return std::string(i.param.name); });

} // namespace
