/*
 * Table-driven tests check which leakage reading the insulation rules pick, the resistance, 20 ℃
 * value and grade they compute from it, the rounding, and the temperature factors. A test puts a
 * RulesFixture on a breaker or transformer item, overrides the settings, case and detail values
 * its table row names, and builds a ValueRules on the fixture's session. Results are then taken
 * from the return value or read back from the detail rows. The settings must be in place before
 * ValueRules is built, because its constructor copies the switches. The factor rule must run
 * before the insulation rule, which reads the stored factor.
 */
#include "editor/valuerules.h"

#include "rulesfixture.h"

#include <gtest/gtest.h>

namespace {

using editor::Scatter;
using editor::ValueRules;
using editorTest::RulesFixture;
using editorTest::Values;

const QString kBK2 = QStringLiteral("T_BK2");
const QString kBK = QStringLiteral("T_BK");
const QString kTR = QStringLiteral("T_TR");

// For plain ASCII names only. The Chinese model texts further down go through fromUtf8 instead,
// since Latin-1 would turn each of their bytes into a character of its own.
QString q(const char *s)
{
    return QString::fromLatin1(s);
}

// ---- the reading an insulation value is computed from ----------------------------------

struct UaCase
{
    const char *name;
    Values system;       // switches of the settings row
    Values project;      // switches of the case row
    Values readings;     // of the item's detail row
    int tType;           // transformer family only
    double current;
};

// Phase r of T_BK2: the longest reading that is not 0 and is switched on should win.
class BreakerCurrent : public ::testing::TestWithParam<UaCase>
{
};

TEST_P(BreakerCurrent, FollowsTheSwitches)
{
    const UaCase &c = GetParam();
    RulesFixture f;
    f.onBreaker();
    f.settings(c.system);
    f.caseSettings(c.project);
    f.set(kBK2, c.readings);
    EXPECT_DOUBLE_EQ(ValueRules(f.session).get_bk_ua(u'r'), c.current);
}

// The five readings all differ, so the returned number alone shows which time was picked: 3 can
// only be the 10 min reading, 3.5 only the 5 min one.
const Values kAllR2{{q("ua_10s_r2"), 8}, {q("ua_30s_r2"), 6}, {q("ua_60s_r2"), 4}, {q("ua_5m_r2"), 3.5}, {q("ua_10m_r2"), 3}};
// A reading left out of a row counts as 0 and is passed over, as when 5 min is missing and 60 s
// gives 4. The 60 s reading has no switch. The last two rows fill groups 1 and 2 with 7 and 4, so
// the result shows which group calc_rc_gp chose; a value other than 1 means group 2.
const UaCase kBreakerCurrents[] = {
    {"ten_minutes_when_switched_on", {}, {{q("prt_10m_bc"), 1}}, kAllR2, 1, 3},
    {"five_minutes_when_ten_off", {}, {{q("prt_10m_bc"), 0}}, kAllR2, 1, 3.5},
    {"sixty_seconds_when_five_minutes_off", {{q("prt_5m"), 0}}, {}, kAllR2, 1, 4},
    {"sixty_seconds_when_five_minutes_zero",
     {},
     {{q("prt_10m_bc"), 0}},
     {{q("ua_10s_r2"), 8}, {q("ua_30s_r2"), 6}, {q("ua_60s_r2"), 4}, {q("ua_10m_r2"), 3}},
     1,
     4},
    {"thirty_seconds_when_sixty_zero", {}, {}, {{q("ua_10s_r2"), 8}, {q("ua_30s_r2"), 6}}, 1, 6},
    {"ten_seconds_when_thirty_off", {{q("prt_30s"), 0}}, {}, {{q("ua_10s_r2"), 8}, {q("ua_30s_r2"), 6}}, 1, 8},
    {"nothing_when_ten_seconds_off", {{q("prt_10s"), 0}}, {}, {{q("ua_10s_r2"), 8}}, 1, 0},
    {"group_one_when_calculated_from_it",
     {{q("calc_rc_gp"), 1}},
     {},
     {{q("ua_60s_r1"), 7}, {q("ua_60s_r2"), 4}},
     1,
     7},
    {"group_two_for_any_other_setting",
     {{q("calc_rc_gp"), 0}},
     {},
     {{q("ua_60s_r1"), 7}, {q("ua_60s_r2"), 4}},
     1,
     4},
};
INSTANTIATE_TEST_SUITE_P(Switches, BreakerCurrent, ::testing::ValuesIn(kBreakerCurrents),
                         [](const auto &i) { return std::string(i.param.name); });

class TransformerCurrent : public ::testing::TestWithParam<UaCase>
{
};

// The item type goes in as an argument, so these cases need no t_type in T_MAIN.
TEST_P(TransformerCurrent, FollowsTheItemsSwitch)
{
    const UaCase &c = GetParam();
    RulesFixture f;
    f.onTransformer();
    f.settings(c.system);
    f.caseSettings(c.project);
    f.set(kTR, c.readings);
    EXPECT_DOUBLE_EQ(ValueRules(f.session).get_tr_ua(u's', c.tType), c.current);
}

// The group 2 reading of 9 is a decoy: transformer currents come from group 3 alone, so 9 must not
// be returned.
const Values kAllS3{{q("ua_10s_s3"), 8}, {q("ua_30s_s3"), 6}, {q("ua_60s_s3"), 4}, {q("ua_10m_s3"), 3},
                    {q("ua_60s_s2"), 9}};
// Types 11 and 21 obey prt_10m_a, type 7 obeys prt_10m_bc; the rows that set both switches to
// opposite values prove that the other one is ignored. Turning off prt_30s or prt_10s changes
// nothing here, unlike for a breaker.
const UaCase kTransformerCurrents[] = {
    {"ten_minutes_by_the_bc_switch", {}, {{q("prt_10m_bc"), 1}}, kAllS3, 7, 3},
    {"bc_switch_off_sixty_seconds", {}, {{q("prt_10m_bc"), 0}, {q("prt_10m_a"), 1}}, kAllS3, 7, 4},
    {"withstand_by_the_a_switch", {}, {{q("prt_10m_a"), 1}}, kAllS3, 11, 3},
    {"ac_withstand_by_the_a_switch", {}, {{q("prt_10m_a"), 1}, {q("prt_10m_bc"), 0}}, kAllS3, 21, 3},
    {"withstand_a_switch_off", {}, {{q("prt_10m_a"), 0}, {q("prt_10m_bc"), 1}}, kAllS3, 11, 4},
    {"thirty_seconds_whatever_the_breaker_switch",
     {{q("prt_30s"), 0}},
     {},
     {{q("ua_10s_s3"), 8}, {q("ua_30s_s3"), 6}, {q("ua_10m_s3"), 3}},
     7,
     6},
    {"ten_seconds_whatever_the_breaker_switch", {{q("prt_10s"), 0}}, {}, {{q("ua_10s_s3"), 8}}, 7, 8},
    {"nothing_read", {}, {}, {{q("ua_60s_s2"), 9}}, 7, 0},
};
INSTANTIATE_TEST_SUITE_P(Switches, TransformerCurrent, ::testing::ValuesIn(kTransformerCurrents),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- insulation resistance, 20 ℃ value and grade ---------------------------------------

struct InsulationCase
{
    const char *name;
    Values system;
    Values item;        // T_MAIN
    Values detail;      // T_BK or T_TR
    Values readings;    // T_BK2 or T_TR
    double r;           // r_cal
    double r20;         // r_20
    const char *grade;
};

class BreakerInsulation : public ::testing::TestWithParam<InsulationCase>
{
};

// The factor is stored in T_BK first, because calc_bk_n reads it from there for r_20. All nine
// phase letters are passed, though only phase r is given readings and checked.
TEST_P(BreakerInsulation, IsComputedAndGradedOnTheMeasuredValue)
{
    const InsulationCase &c = GetParam();
    RulesFixture f;
    f.onBreaker();
    f.settings(c.system);
    f.set(q("T_MAIN"), c.item);
    f.set(kBK, c.detail);
    f.set(kBK2, c.readings);
    ValueRules rules(f.session);
    ASSERT_TRUE(rules.calc_bk_temp_adj().ok());
    ASSERT_TRUE(rules.calc_bk_n(q("rstuvwabc")).ok());
    EXPECT_DOUBLE_EQ(f.num(kBK2, q("r_cal")), c.r);
    EXPECT_DOUBLE_EQ(f.num(kBK2, q("r_20")), c.r20);
    EXPECT_EQ(f.text(kBK2, q("r_result")), QLatin1String(c.grade));
}

// r is kV times 1000 over μA, so 10 kV over 20 μA gives 500. The two 69000 V rows share 200 MΩ:
// judged in the 1 kV test-voltage class it is "G", in the 69 kV rated class "B". In the capped row
// 500 kV over 0.01 μA gives 50000000, and doubling that would pass the 9999999.99 expected for
// r_20. Where r_20 is 0 the grade still follows from r.
const InsulationCase kBreakers[] = {
    // 10 kV over 4 μA, factor 2.0 at 30 ℃.
    {"sixty_seconds_at_10kV", {}, {}, {}, {{q("t_v2_r"), 10}, {q("ua_10s_r2"), 8}, {q("ua_60s_r2"), 4}}, 2500, 5000, "G"},
    {"only_ten_seconds_switched_off",
     {{q("prt_10s"), 0}},
     {},
     {},
     {{q("t_v2_r"), 10}, {q("ua_10s_r2"), 8}},
     0,
     0,
     ""},
    // 10 kV class: 2500 MΩ is "G"; graded on the measured value, not on the 20 ℃ one.
    {"rated_11400_grades_in_the_9000V_class",
     {},
     {},
     {{q("st_v"), 11400}},
     {{q("t_v2_r"), 10}, {q("ua_60s_r2"), 20}},
     500,
     1000,
     "D"},
    {"rated_0_grades_by_the_test_voltage",
     {},
     {},
     {{q("st_v"), 0}},
     {{q("t_v2_r"), 10}, {q("ua_60s_r2"), 20}},
     500,
     1000,
     "D"},
    {"test_voltage_class_by_setting",
     {{q("i_cdv_type"), 2}},
     {},
     {{q("st_v"), 69000}},
     {{q("t_v2_r"), 1}, {q("ua_60s_r2"), 5}},
     200,
     400,
     "G"},
    {"rated_class_by_setting",
     {{q("i_cdv_type"), 1}},
     {},
     {{q("st_v"), 69000}},
     {{q("t_v2_r"), 1}, {q("ua_60s_r2"), 5}},
     200,
     400,
     "B"},
    {"no_correction_for_the_type",
     {{q("cal20_flag"), 0}},
     {},
     {},
     {{q("t_v2_r"), 10}, {q("ua_60s_r2"), 4}},
     2500,
     0,
     "G"},
    {"correction_capped",
     {},
     {},
     {},
     {{q("t_v2_r"), 500}, {q("ua_60s_r2"), 0.01}},
     50000000,
     9999999.99,
     "G"},
    {"oil_temperature_picks_the_factor",
     {},
     {},
     {{q("temp_oil"), 20}},
     {{q("t_v2_r"), 10}, {q("ua_60s_r2"), 4}},
     2500,
     2500,
     "G"},
    {"temperature_above_the_table_gives_0",
     {},
     {{q("temp"), 45}},
     {},
     {{q("t_v2_r"), 10}, {q("ua_60s_r2"), 4}},
     2500,
     0,
     "G"},
};
INSTANTIATE_TEST_SUITE_P(Cases, BreakerInsulation, ::testing::ValuesIn(kBreakers),
                         [](const auto &i) { return std::string(i.param.name); });

class TransformerInsulation : public ::testing::TestWithParam<InsulationCase>
{
};

// Both detail and readings go to T_TR, since a transformer keeps its rated voltage, factor and
// readings in one row. calc_tr_temp_adj has to store temp_adj1 before calc_tr_n uses it.
TEST_P(TransformerInsulation, IsGradedOnTheCorrectedValueWhenThereIsOne)
{
    const InsulationCase &c = GetParam();
    RulesFixture f;
    f.onTransformer();
    f.settings(c.system);
    f.set(q("T_MAIN"), c.item);
    f.set(kTR, c.detail);
    f.set(kTR, c.readings);
    ValueRules rules(f.session);
    ASSERT_TRUE(rules.calc_tr_temp_adj().ok());
    ASSERT_TRUE(rules.calc_tr_n(q("rst")).ok());
    EXPECT_DOUBLE_EQ(f.num(kTR, q("r_cal")), c.r);
    EXPECT_DOUBLE_EQ(f.num(kTR, q("r_20")), c.r20);
    EXPECT_EQ(f.text(kTR, q("r_result")), QLatin1String(c.grade));
}

// The first two rows differ only in the correction: with it 1000 is graded, without it r_20 is 0
// and the measured 500 is. In the last row group 1 would give 5 kV over 1 μA, 5000; the expected
// 1000 is group 3's 10 kV over 10 μA.
const InsulationCase kTransformers[] = {
    // 11.4 kV class: 500 MΩ measured is "D", its 20 ℃ value 1000 "G".
    {"corrected_value_graded",
     {},
     {},
     {{q("st_av"), 11400}},
     {{q("t_v3_r"), 10}, {q("ua_60s_r3"), 20}},
     500,
     1000,
     "G"},
    {"measured_value_without_correction",
     {{q("cal20_flag"), 0}},
     {},
     {{q("st_av"), 11400}},
     {{q("t_v3_r"), 10}, {q("ua_60s_r3"), 20}},
     500,
     0,
     "D"},
    {"group_three_only",
     {},
     {},
     {},
     {{q("t_v1_r"), 5}, {q("ua_60s_r1"), 1}, {q("t_v3_r"), 10}, {q("ua_60s_r3"), 10}},
     1000,
     2000,
     "G"},
};
INSTANTIATE_TEST_SUITE_P(Cases, TransformerInsulation, ::testing::ValuesIn(kTransformers),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- decimals of the cursors -----------------------------------------------------------

struct DecimalsCase
{
    // Decimals of the leakage reading fields; rDec is the same for the resistance fields.
    int uaDec;
    int rDec;
    double r;        // 1 kV over 3 μA
    double reading;  // 60 s reading of 1 kV over 3000 MΩ
};

class Decimals : public ::testing::TestWithParam<DecimalsCase>
{
};

// One pass in each direction: readings to resistance on a breaker, then resistance to readings on
// a transformer, each rounded to the decimals of the field written.
TEST_P(Decimals, FollowTheCursorWidths)
{
    const DecimalsCase &c = GetParam();
    RulesFixture f;
    f.rebuild(c.uaDec, c.rDec);
    f.onBreaker();
    f.set(kBK2, {{q("t_v2_r"), 1}, {q("ua_60s_r2"), 3}});
    ASSERT_TRUE(ValueRules(f.session).calc_bk_n(q("r")).ok());
    EXPECT_DOUBLE_EQ(f.num(kBK2, q("r_cal")), c.r);

    f.onTransformer();
    // Fill type 4 fixes the 10 min reading at 0.9 of the 60 s one instead of drawing the ratio,
    // which makes it predictable below.
    f.caseSettings({{q("fill_type"), 4}});
    f.set(kTR, {{q("t_v3_r"), 1}, {q("r_cal"), 3000}});
    // A fixed seed keeps the drawn 10 s and 30 s readings the same in every run.
    Scatter scatter(7);
    ASSERT_TRUE(ValueRules(f.session).calc_tr_n_x(q("r"), scatter).ok());
    EXPECT_DOUBLE_EQ(f.num(kTR, q("ua_60s_r3")), c.reading);
    // The 10 min reading is derived from the 60 s value as stored and then rounded again, so it
    // may be off by half a unit of the last decimal. With 4 decimals, 0.3333 * 0.9 = 0.29997 is
    // stored as 0.3.
    EXPECT_NEAR(f.num(kTR, q("ua_10m_r3")), c.reading * 0.9, std::pow(10, -c.uaDec) / 2 + 1e-9);
}

// The last two rows use different widths for the two kinds of field, which would expose one width
// being used for both.
const DecimalsCase kDecimals[] = {{0, 0, 333, 0},          {1, 1, 333.3, 0.3},       {2, 2, 333.33, 0.33},
                                  {3, 2, 333.33, 0.333},   {4, 0, 333, 0.3333}};
INSTANTIATE_TEST_SUITE_P(Widths, Decimals, ::testing::ValuesIn(kDecimals), [](const auto &i) {
    return "ua" + std::to_string(i.param.uaDec) + "_r" + std::to_string(i.param.rDec);
});

// ---- correction factors ------------------------------------------------------------------

struct FactorCase
{
    const char *name;
    int tType;
    const char *model;
    double adj1;
    double adj2;
};

class TransformerFactors : public ::testing::TestWithParam<FactorCase>
{
};

// The correction flag holds one bit per item type. Bit 9 is left out, so type 9 expects 0 for both
// factors.
TEST_P(TransformerFactors, TakeTheCorrectionTypeOfTheItem)
{
    const FactorCase &c = GetParam();
    RulesFixture f;
    f.onTransformer();
    f.settings({{q("cal20_flag"), double((1 << 7) | (1 << 8) | (1 << 11) | (1 << 16) | (1 << 21))}});
    f.set(q("T_MAIN"), {{q("t_type"), c.tType}, {q("type"), QString::fromUtf8(c.model)}});
    ASSERT_TRUE(ValueRules(f.session).calc_tr_temp_adj().ok());
    EXPECT_DOUBLE_EQ(f.num(kTR, q("temp_adj1")), c.adj1);
    EXPECT_DOUBLE_EQ(f.num(kTR, q("temp_adj2")), c.adj2);
}

// adj1 is the same 2.0 for each corrected type, while adj2 depends on type and model. The model
// text counts for types 7 and 16 only: type 8 has an oil model too and still expects 1.5, not 1.2.
const FactorCase kFactors[] = {
    {"oil_filled_power_transformer", 7, "油浸式", 2.0, 1.2},
    {"dry_power_transformer", 7, "模鑄式", 2.0, 0.8},
    {"type_16_oil", 16, "油", 2.0, 1.2},
    {"instrument_transformer", 8, "油浸式", 2.0, 1.5},
    {"withstand", 11, "", 2.0, 1.5},
    {"ac_withstand", 21, "", 2.0, 1.5},
    {"not_corrected_for_the_type", 9, "", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Types, TransformerFactors, ::testing::ValuesIn(kFactors),
                         [](const auto &i) { return std::string(i.param.name); });

// The second half runs on a row that already holds 2.0, so it also proves that switching the
// correction off overwrites the old factor with 0.
TEST(BreakerFactor, IsTheInsulationCorrectionOrZero)
{
    RulesFixture f;
    f.onBreaker();
    ASSERT_TRUE(ValueRules(f.session).calc_bk_temp_adj().ok());
    EXPECT_DOUBLE_EQ(f.num(kBK, q("temp_adj")), 2.0);
    f.settings({{q("cal20_flag"), 0}});
    ASSERT_TRUE(ValueRules(f.session).calc_bk_temp_adj().ok());
    EXPECT_DOUBLE_EQ(f.num(kBK, q("temp_adj")), 0);
}

} // namespace
