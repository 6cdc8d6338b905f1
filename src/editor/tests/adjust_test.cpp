/*
 * Checks fine adjustment from the dialog's answer text to the values stored in the tables. Most
 * tests place the cursors on an item, write starting values, build Scatter, ValueRules and
 * FineAdjust on the fixture's session, make one call and read the fields back. Scaling and
 * recomputation are compared with fixed results. Random draws are repeated over many seeds and
 * checked against bounds. The last group checks in which order the items of a node tree are
 * adjusted.
 */
#include "editor/adjust.h"

#include "rulesfixture.h"

#include "common/grading.h"

#include <cmath>

namespace {

using editor::Adjustment;
using editor::FineAdjust;
using editor::LowVoltageSkips;
using editor::LowVoltageStep;
using editor::Scatter;
using editorTest::Values;

struct AdjustTest : ::testing::Test, editorTest::RulesFixture
{
    // An item of type on P2 with its detail rows; the detail cursors follow it.
    QString addTyped(int type)
    {
        // Ids are padded to ten characters like the fixture's own: type 7 becomes "A07" followed
        // by seven underscores. One item per type and test keeps them unique.
        const QString id = QStringLiteral("A%1").arg(type, 2, 10, QLatin1Char('0')).leftJustified(10, u'_');
        addItem(id, editorTest::kP2, 10 + type, type);
        onItem(id);
        return id;
    }
    // Builds a mode 1 answer, where first is the multiplier and second keeps its default. A factor
    // of 1 leaves readings as they are, so a test can look at recomputation or the low-voltage
    // step alone.
    Adjustment factor(double f, LowVoltageStep lv = {})
    {
        Adjustment a;
        a.mode = 1;
        a.first = f;
        a.lowVoltage = lv;
        return a;
    }
};

// ---- the dialog's answer ----------------------------------------------------------------------

TEST(AdjustTextTest, AnswersOfTheDialogAreReadBack)
{
    const QChar cr(13);
    // Mode 1 has no second number, so its part stays empty and two separators follow each other;
    // the 0 passed in is not written. Numbers carry four decimals. In the last part, false and
    // false give "TF" while true and true give "FT", so one of the two letters is the inverse of
    // its argument.
    const QString factorText = editor::adjustmentText(1, 1.05, 0, editor::lowVoltageText(false, false, 3));
    EXPECT_EQ(factorText, QStringLiteral("1") + cr + QStringLiteral("1.0500") + cr + cr + QStringLiteral("TF3"));
    const QString drawText = editor::adjustmentText(2, 0.85, 1.15, editor::lowVoltageText(true, true, 5));
    EXPECT_EQ(drawText, QStringLiteral("2") + cr + QStringLiteral("0.8500") + cr + QStringLiteral("1.1500") + cr + QStringLiteral("FT5"));

    const std::optional<Adjustment> a = editor::readAdjustmentText(drawText);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mode, 2);
    EXPECT_DOUBLE_EQ(a->first, 0.85);
    EXPECT_DOUBLE_EQ(a->second, 1.15);
    EXPECT_EQ(a->lowVoltage.flags, 2);   // keeps values above 100, moves 100
    EXPECT_EQ(a->lowVoltage.range, 5);
    const std::optional<Adjustment> b = editor::readAdjustmentText(factorText);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->mode, 1);
    EXPECT_EQ(b->lowVoltage.flags, 1);
    EXPECT_EQ(b->lowVoltage.range, 3);

    // Unreadable answers yield no value instead of a default: an empty text, a mode without the
    // other parts, a letter other than T or F, and a missing range.
    EXPECT_FALSE(editor::readAdjustmentText(QString()));
    EXPECT_FALSE(editor::readAdjustmentText(QStringLiteral("1")));
    EXPECT_FALSE(editor::readLowVoltageText(QStringLiteral("TX3")));
    EXPECT_FALSE(editor::readLowVoltageText(QStringLiteral("TT")));
    // Each T sets a bit, the first letter 1 and the second 2, so "TT" is 3; above, "TF" read back
    // as 1 and "FT" as 2.
    const std::optional<LowVoltageStep> lv = editor::readLowVoltageText(QStringLiteral("TT4"));
    ASSERT_TRUE(lv);
    EXPECT_EQ(lv->flags, 3);
    EXPECT_EQ(lv->range, 4);
}

TEST(AdjRate2Test, DrawsBetweenTheSmallerAndTheLargerBound)
{
    // r is the drawn fraction of the way from the smaller to the larger bound, passed in so that
    // the result is exact.
    struct Case { double v, lower, upper, r, out; };
    // With bounds 0.85 and 1.15, r 0.5 gives the factor 0.85 + 0.5 * 0.30 = 1, so 10 stays 10. The
    // 0.999999 stands close to the upper end and gives 11.499997, which is within the tolerance of
    // 11.5. Swapped bounds must give the same results, and zero stays zero.
    const Case cases[] = {{10, 0.85, 1.15, 0, 8.5},   {10, 0.85, 1.15, 0.5, 10}, {10, 0.85, 1.15, 0.999999, 11.5},
                          {10, 1.15, 0.85, 0, 8.5},   {10, 1.15, 0.85, 0.5, 10}, {20, 1, 1, 0.7, 20},
                          {0, 0.85, 1.15, 0.3, 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(editor::AdjRate2(c.v, c.lower, c.upper, c.r), c.out, 1e-4) << c.lower << "~" << c.upper << " r" << c.r;
}

// ---- trandom by test type -----------------------------------------------------------------

struct ScaledField
{
    // Also used as the test's name by the generator below, so it must be unique and hold only
    // letters and digits.
    const char *name;
    int type;
    const char *table;
    const char *field;
    double before;
    double factor;
    // The value expected in the table, after any rounding and after holding it within the field's
    // width.
    double after;
};

// GoogleTest finds this by argument type and prints the case name on a failure instead of the raw
// bytes of the struct.
void PrintTo(const ScaledField &c, std::ostream *os)
{
    *os << c.name;
}

struct TrandomTest : AdjustTest, ::testing::WithParamInterface<ScaledField>
{
};

TEST_P(TrandomTest, MultipliesTheFieldsOfTheItemsTable)
{
    const ScaledField &c = GetParam();
    const QString id = addTyped(c.type);
    const QString table = QLatin1String(c.table), field = QLatin1String(c.field);
    set(table, {{field, c.before}});
    // The expected values are exact, so they must not depend on this seed.
    Scatter scatter(1);
    editor::ValueRules rules(session);
    FineAdjust adjust(session, rules, scatter);
    ASSERT_TRUE(adjust.trandom(id, c.factor).ok());
    EXPECT_NEAR(num(table, field), c.after, 1e-9);
}

// Besides scaled fields the rows list fields that must stay, such as test voltages, the reference
// ratio and the transformer's 5 m reading, though the breaker's 5 m reading does scale. Breaker
// multipliers become whole numbers: 10 * 1.05 = 10.5 gives 11 and 10 * 1.04 = 10.4 gives 10, while
// the transformer's t4_lt keeps 10.5. Results too wide for the field stop at its limit: 600 * 2
// gives 999.99 and -9000 * 5 gives -9999.999.
INSTANTIATE_TEST_SUITE_P(
    Types, TrandomTest,
    ::testing::Values(
        ScaledField{"BreakerCurrentReading", 1, "T_BK", "po_r_a_r", 2, 1.05, 2.1},
        ScaledField{"BreakerClosedLossValue", 1, "T_BK", "pc_3_a_mw", 4, 1.5, 6},
        ScaledField{"BreakerPowerFactor20", 1, "T_BK", "po_w_adj", 2, 1.5, 3},
        ScaledField{"BreakerMultiplierRoundsUp", 1, "T_BK", "po_r_a_x", 10, 1.05, 11},
        ScaledField{"BreakerLossMultiplierRoundsDown", 1, "T_BK", "pc_2_w_x", 10, 1.04, 10},
        ScaledField{"BreakerTestVoltageUntouched", 1, "T_BK", "po_r_kv", 10, 1.5, 10},
        ScaledField{"BreakerContactResistance", 1, "T_BK", "r_2_r", 40, 1.1, 44},
        ScaledField{"BreakerClosingTime", 1, "T_BK", "r_3_c2", 20, 1.1, 22},
        ScaledField{"HeldWithinTheFieldsWidth", 1, "T_BK", "r_1_o1", 600, 2, 999.99},
        ScaledField{"NegativeErrorHeldWithinTheWidth", 19, "T_TRX", "tap2_i2", -9000, 5, -9999.999},
        ScaledField{"BreakerLeakage5m", 1, "T_BK2", "ua_5m_c1", 2, 1.05, 2.1},
        ScaledField{"BreakerLeakage10s", 1, "T_BK2", "ua_10s_u2", 3, 2, 6},
        ScaledField{"BreakerTestVoltageOfPhase", 1, "T_BK2", "t_v1_r", 10, 2, 10},
        ScaledField{"TransformerOilAcid", 7, "T_TR", "oil_mg", 0.2, 1.5, 0.3},
        ScaledField{"TransformerOilBreakdown", 16, "T_TR", "oil_kv", 40, 1.1, 44},
        ScaledField{"TransformerGroup3At10m", 8, "T_TR", "ua_10m_t3", 2, 1.5, 3},
        ScaledField{"TransformerGroup1At30s", 21, "T_TR", "ua_30s_r1", 2, 1.5, 3},
        ScaledField{"Transformer5mUntouched", 7, "T_TR", "ua_5m_r3", 2, 1.5, 2},
        ScaledField{"TransformerMultiplierNotRounded", 9, "T_TR", "t4_lt", 10, 1.05, 10.5},
        ScaledField{"TransformerPowerFactor20", 11, "T_TR", "t2_r_20", 1, 1.5, 1.5},
        ScaledField{"LowVoltageCurrent", 14, "T_RX", "t_a", 10, 1.1, 11},
        ScaledField{"LowVoltageInsulationUntouched", 14, "T_RX", "r_s", 10, 1.5, 10},
        ScaledField{"RelayCurrent", 2, "T_DCO_RY", "a_n", 10, 1.1, 11},
        ScaledField{"RelayTime", 20, "T_DCO_RY", "t_s1_4", 2, 1.5, 3},
        ScaledField{"RelayTimeOfSetting", 5, "T_DCO_RY", "t_2_1_r", 2, 1.5, 2},
        ScaledField{"FrequencyRelay", 6, "T_DF_RY", "t2_i4_hz_t", 60, 1.01, 60.6},
        ScaledField{"MotorRelay", 17, "T_MTR_RY", "t2_500", 2, 1.5, 3},
        ScaledField{"EarthResistance", 18, "T_GND", "test_r", 10, 1.1, 11},
        ScaledField{"TurnsRatio", 19, "T_TRX", "tap5_t3", 10, 1.1, 11},
        ScaledField{"RatioError", 19, "T_TRX", "tap1_i1", 0.1, 2, 0.2},
        ScaledField{"WindingResistance", 19, "T_TRX", "x0_x3", 10, 1.1, 11},
        ScaledField{"ReferenceRatioUntouched", 19, "T_TRX", "tap1_rv", 10, 1.1, 10},
        ScaledField{"CurrentInjection", 22, "T_LC", "ri_s", 10, 1.1, 11},
        ScaledField{"OilItemNothing", 12, "T_OIL", "oil_kv", 10, 2, 10}),
    [](const ::testing::TestParamInfo<ScaledField> &i) { return std::string(i.param.name); });

// Both circuits of the item must be scaled and graded again, not just the one under the cursor.
// Each starts with a grade that must change, so a row left out would show.
TEST_F(AdjustTest, EveryRowOfALowVoltageItemAndItsInsulationGrade)
{
    const QString id = addTyped(14);
    db::Table &rx = table(QStringLiteral("T_RX"));
    ASSERT_TRUE(rx.appendValues({{QStringLiteral("eq_id"), id}, {QStringLiteral("ckt_no"), 2}, {QStringLiteral("r_a"), 4},
                                 {QStringLiteral("r_st"), 5}, {QStringLiteral("result"), QStringLiteral("B")}}));
    // Returns to the item after the append, so that the values set next land in its first row.
    onItem(id);
    set(QStringLiteral("T_RX"), {{QStringLiteral("r_a"), 2}, {QStringLiteral("result"), QStringLiteral("G")}});
    Scatter scatter(1);
    editor::ValueRules rules(session);
    FineAdjust adjust(session, rules, scatter);
    ASSERT_TRUE(adjust.trandom(id, 1.5).ok());
    QStringList seen;
    for (bool on = rx.goTop(); on && !rx.eof(); on = rx.skip())
        seen << QStringLiteral("%1:%2").arg(rx.value(QStringLiteral("r_a")).toDouble()).arg(rx.value(QStringLiteral("result")).toString().trimmed());
    // The currents become 2 * 1.5 = 3 and 4 * 1.5 = 6. The first row was given no insulation value
    // here and loses its old "G"; the second has r_st 5 and turns from "B" to "G".
    EXPECT_EQ(seen, (QStringList{QStringLiteral("3:"), QStringLiteral("6:G")}));
}

TEST_F(AdjustTest, EveryRowOfAnEarthItem)
{
    const QString id = addTyped(18);
    ASSERT_TRUE(table(QStringLiteral("T_GND")).appendValues({{QStringLiteral("eq_id"), id}, {QStringLiteral("order_no"), 2},
                                                             {QStringLiteral("test_r"), 4}}));
    // Selects the item again after appending its second row, so the 2 goes into the first one.
    onItem(id);
    set(QStringLiteral("T_GND"), {{QStringLiteral("test_r"), 2}});
    Scatter scatter(1);
    editor::ValueRules rules(session);
    FineAdjust adjust(session, rules, scatter);
    ASSERT_TRUE(adjust.trandom(id, 2).ok());
    db::Table &gnd = table(QStringLiteral("T_GND"));
    QList<double> values;
    for (bool on = gnd.goTop(); on && !gnd.eof(); on = gnd.skip())
        values << gnd.value(QStringLiteral("test_r")).toDouble();
    // Each row is multiplied once: 2 * 2 = 4 and 4 * 2 = 8. A row visited twice would show 8 or
    // 16.
    EXPECT_EQ(values, (QList<double>{4, 8}));
}

// ---- recomputation -------------------------------------------------------------------------

struct RecomputeCase
{
    const char *name;
    // A factor of 1 changes no reading, so that case shows that the derived values are filled in
    // even then.
    double factor;
    double reading;      // the 60 s reading after the adjustment
    double insulation;   // r_cal after it
    double currentValue; // po_r_a_mva after it
};

void PrintTo(const RecomputeCase &c, std::ostream *os)
{
    *os << c.name;
}

struct RecomputeTest : AdjustTest, ::testing::WithParamInterface<RecomputeCase>
{
};

// adjustItem is tested here rather than trandom, because it has to scale the readings and then
// work out the values that depend on them. Doing these in the other order would leave results of
// the old readings.
TEST_P(RecomputeTest, BreakerValuesAndGradesFollowTheNewReadings)
{
    const RecomputeCase &c = GetParam();
    onBreaker();
    // The expected numbers hold for this setting at 0, so the test sets it itself.
    settings({{QStringLiteral("cal20_flag"), 0}});
    set(QStringLiteral("T_BK2"), {{QStringLiteral("t_v2_r"), 1}, {QStringLiteral("ua_60s_r2"), 2}});
    set(QStringLiteral("T_BK"), {{QStringLiteral("po_r_a_r"), 2}, {QStringLiteral("po_r_a_x"), 10}, {QStringLiteral("po_r_kv"), 10}});
    Scatter scatter(1);
    editor::ValueRules rules(session);
    FineAdjust adjust(session, rules, scatter);
    ASSERT_TRUE(adjust.adjustItem(QStringLiteral("I1________"), factor(c.factor), {}).ok());
    EXPECT_DOUBLE_EQ(num(QStringLiteral("T_BK2"), QStringLiteral("ua_60s_r2")), c.reading);
    // The insulation is the voltage times 1000 over the 60 s reading: 1 * 1000 / 2 = 500, and
    // after five per cent more 1000 / 2.1 = 476.19 at two decimals.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("T_BK2"), QStringLiteral("r_cal")), c.insulation);
    // Only the presence of a grade is checked, not which one it is.
    EXPECT_FALSE(text(QStringLiteral("T_BK2"), QStringLiteral("r_result")).isEmpty());
    // Reading times multiplier: 2 * 10 = 20. With 1.05 the reading is 2.1 and the multiplier 10.5
    // is rounded to 11 first, which gives 23.1 rather than 22.05.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("T_BK"), QStringLiteral("po_r_a_mva")), c.currentValue);
    EXPECT_EQ(adjust.adjusted(), QStringList{QStringLiteral("I1________")});
}

INSTANTIATE_TEST_SUITE_P(Factors, RecomputeTest,
                         ::testing::Values(RecomputeCase{"FactorOneRecomputesOnly", 1, 2, 500, 20},
                                           RecomputeCase{"FivePerCentMore", 1.05, 2.1, 476.19, 23.1}),
                         [](const ::testing::TestParamInfo<RecomputeCase> &i) { return std::string(i.param.name); });

TEST_F(AdjustTest, TransformerInsulationIsRecomputed)
{
    onTransformer();
    settings({{QStringLiteral("cal20_flag"), 0}});
    set(QStringLiteral("T_TR"), {{QStringLiteral("t_v3_s"), 5}, {QStringLiteral("ua_60s_s3"), 4}, {QStringLiteral("t1_ir"), 2},
                                 {QStringLiteral("t1_it"), 3}});
    Scatter scatter(1);
    editor::ValueRules rules(session);
    FineAdjust adjust(session, rules, scatter);
    ASSERT_TRUE(adjust.adjustItem(QStringLiteral("I3________"), factor(1), {}).ok());
    // With the factor 1 the readings stay, so the insulation is 5 * 1000 / 4 = 1250 and the
    // product below is 2 * 3 = 6.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("T_TR"), QStringLiteral("s_cal")), 1250);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("T_TR"), QStringLiteral("t1_imva")), 6);
}

// ---- trandom2 ------------------------------------------------------------------------------

struct Trandom2Case
{
    const char *name;
    // Passed to trandom2 as they stand, also when the first is the larger.
    double lower, upper;
    double low, high;   // the factor bounds the draws must fall in
};

void PrintTo(const Trandom2Case &c, std::ostream *os)
{
    *os << c.name;
}

struct Trandom2Test : AdjustTest, ::testing::WithParamInterface<Trandom2Case>
{
    // A drawn reading lies between the smaller bound times low and the larger times high
    // (low and high are multiples of the 60 s reading), at the field's two decimals.
    static void expectBetween(double v, double low, double high, const char *what)
    {
        const Trandom2Case &c = GetParam();
        // Rounding to two decimals can move a value by up to half of 0.01 past the exact bound,
        // hence the 0.005.
        EXPECT_GE(v, low * c.low - 0.005) << what;
        EXPECT_LE(v, high * c.high + 0.005) << what;
    }
};

// The 60 s reading is the base the other times are drawn from and must not change itself. Their
// old values, all 1, lie outside the expected bounds, so a field that was not redrawn fails.
TEST_P(Trandom2Test, BreakerReadingsAroundThe60sReading)
{
    const Trandom2Case &c = GetParam();
    editor::ValueRules rules(session);
    for (unsigned seed = 1; seed <= 30; ++seed) {
        // Starting values are written again for each seed, since the previous round has
        // overwritten them.
        onBreaker();
        set(QStringLiteral("T_BK2"), {{QStringLiteral("ua_60s_r2"), 10}, {QStringLiteral("ua_10s_r2"), 1}, {QStringLiteral("ua_30s_r2"), 1},
                                      {QStringLiteral("ua_5m_r2"), 1}, {QStringLiteral("ua_10m_r2"), 1}, {QStringLiteral("ua_60s_c1"), 10},
                                      {QStringLiteral("ua_10s_c1"), 0}, {QStringLiteral("ua_30s_c1"), 0}, {QStringLiteral("ua_5m_c1"), 0},
                                      {QStringLiteral("ua_10m_c1"), 0}});
        Scatter scatter(seed);
        FineAdjust adjust(session, rules, scatter);
        ASSERT_TRUE(adjust.trandom2(QStringLiteral("I1________"), c.lower, c.upper).ok());
        auto v = [&](const char *f) { return num(QStringLiteral("T_BK2"), QLatin1String(f)); };
        EXPECT_EQ(v("ua_60s_r2"), 10);
        // The 10 s reading is drawn around twice the base: with 0.85 and 1.15 it lies from 17 to
        // 23. The 30 s reading is drawn around the base itself, from 8.5 to 11.5.
        expectBetween(v("ua_10s_r2"), 20, 20, "10s");
        expectBetween(v("ua_30s_r2"), 10, 10, "30s");
        // The 10 m reading has a spread of its own, 0.9 to 1 times the base, before the bounds
        // apply: 9 * 0.85 = 7.65 up to 11.5.
        expectBetween(v("ua_10m_r2"), 9, 10, "10m");
        // The 5 m reading is not drawn but lies midway between the 60 s and 10 m ones, for example
        // 9.5 for 10 and 9. The tolerance covers rounding to two decimals plus a little
        // floating-point error.
        EXPECT_NEAR(v("ua_5m_r2"), (10 + v("ua_10m_r2")) / 2, 0.0051);
        // A reading of zero stays zero although its 60 s reading is 10, so no value appears where
        // none was entered.
        for (const char *zero : {"ua_10s_c1", "ua_30s_c1", "ua_5m_c1", "ua_10m_c1"})
            EXPECT_EQ(v(zero), 0) << zero;
        EXPECT_EQ(v("ua_60s_c1"), 10);
    }
}

TEST_P(Trandom2Test, TransformerGroupsWithoutThe5mReading)
{
    const Trandom2Case &c = GetParam();
    editor::ValueRules rules(session);
    for (unsigned seed = 1; seed <= 30; ++seed) {
        onTransformer();
        Values start;
        // Fills the fifteen fields ua_10s_t1 to ua_10m_t3, the 60 s ones with 4 and the rest with
        // 1. The comparison goes through std::string because two char pointers would compare
        // addresses, not text.
        for (const char *g : {"1", "2", "3"})
            for (const char *time : {"10s", "30s", "60s", "5m", "10m"})
                start.append({QStringLiteral("ua_%1_t%2").arg(QLatin1String(time), QLatin1String(g)), time == std::string("60s") ? 4 : 1});
        set(QStringLiteral("T_TR"), start);
        Scatter scatter(seed);
        FineAdjust adjust(session, rules, scatter);
        ASSERT_TRUE(adjust.trandom2(QStringLiteral("I3________"), c.lower, c.upper).ok());
        for (const char *g : {"1", "2", "3"}) {
            auto v = [&](const char *time) { return num(QStringLiteral("T_TR"), QStringLiteral("ua_%1_t%2").arg(QLatin1String(time), QLatin1String(g))); };
            EXPECT_EQ(v("60s"), 4);
            // Unlike on the breaker, the 5 m reading of a transformer keeps its old value and is
            // not set to the midpoint.
            EXPECT_EQ(v("5m"), 1);
            expectBetween(v("10s"), 8, 8, "10s");
            expectBetween(v("30s"), 4, 4, "30s");
            // The bounds follow the breaker's pattern with the base 4: 0.9 * 4 = 3.6 to 4, so 3.06
            // to 4.6 with the usual factors.
            expectBetween(v("10m"), 3.6, 4, "10m");
        }
    }
}

// Reversed must stay within the same limits as Usual. With Equal the factor is 1 and the 10 s
// reading is exactly twice the base, while the 10 m reading may still lie between 0.9 and 1 times
// it.
INSTANTIATE_TEST_SUITE_P(Bounds, Trandom2Test,
                         ::testing::Values(Trandom2Case{"Usual", 0.85, 1.15, 0.85, 1.15},
                                           Trandom2Case{"Reversed", 1.15, 0.85, 0.85, 1.15},
                                           Trandom2Case{"Equal", 1, 1, 1, 1}),
                         [](const ::testing::TestParamInfo<Trandom2Case> &i) { return std::string(i.param.name); });

// A type that trandom does scale is passed over by trandom2, and the call still reports success.
TEST_F(AdjustTest, Trandom2LeavesOtherTypesAlone)
{
    const QString id = addTyped(19);
    set(QStringLiteral("T_TRX"), {{QStringLiteral("tap1_t1"), 10}});
    Scatter scatter(1);
    editor::ValueRules rules(session);
    FineAdjust adjust(session, rules, scatter);
    ASSERT_TRUE(adjust.trandom2(id, 0.85, 1.15).ok());
    EXPECT_EQ(num(QStringLiteral("T_TRX"), QStringLiteral("tap1_t1")), 10);
}

// ---- the low-voltage step ------------------------------------------------------------------

struct StepCase
{
    const char *name;
    double value;
    // Bit 1 holds results at 100 or below; bit 2 lets a value of exactly 100 move, which otherwise
    // stays.
    qint64 flags;
    // The largest number of steps up or down: 50 with range 4 ends between 46 and 54.
    int range;
    double low, high, step;   // every result lies in [low, high] on a multiple of step
};

void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

struct StepTest : AdjustTest, ::testing::WithParamInterface<StepCase>
{
};

TEST_P(StepTest, StaysInItsBounds)
{
    const StepCase &c = GetParam();
    const QString id = addTyped(14);
    editor::ValueRules rules(session);
    QSet<qint64> seen;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        // Puts the cursors back and restores the starting value, so that steps do not add up over
        // the seeds.
        onItem(id);
        set(QStringLiteral("T_RX"), {{QStringLiteral("r_rt"), c.value}});
        Scatter scatter(seed);
        FineAdjust adjust(session, rules, scatter);
        ASSERT_TRUE(adjust.stepLowVoltage(id, {c.flags, c.range}, {}).ok());
        const double v = num(QStringLiteral("T_RX"), QStringLiteral("r_rt"));
        EXPECT_GE(v, c.low - 1e-9);
        EXPECT_LE(v, c.high + 1e-9);
        // Dividing by the step must give a whole number, which shows that the result lies on the
        // grid and not just between the bounds.
        const double steps = v / c.step;
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << v;
        // Stored as whole hundredths, so that equal results count once despite floating-point
        // noise.
        seen.insert(std::llround(v * 100));
    }
    // More than one result over the seeds, unless the bounds allow only one.
    EXPECT_EQ(seen.size() > 1, c.high > c.low);
}

// Small values move in tenths: 0.5 with range 3 gives 0.2 to 0.8. From 0.05 the highest is 0.05 +
// 3 * 0.1 = 0.35, and anything lower is raised to 0.1, which is why that grid is 0.05. Larger
// values move in whole numbers: 2 with range 5 could reach -3 but stops at 1. With the cap, 99
// ends at 100 at most, and 150 always lands on 100, as even 150 - 3 is above it.
INSTANTIATE_TEST_SUITE_P(
    Values, StepTest,
    ::testing::Values(StepCase{"ZeroStays", 0, 3, 5, 0, 0, 1}, StepCase{"HalfRange3", 0.5, 0, 3, 0.2, 0.8, 0.1},
                      StepCase{"SmallNeverBelowTenth", 0.05, 1, 3, 0.1, 0.35, 0.05},
                      StepCase{"HundredStays", 100, 0, 3, 100, 100, 1}, StepCase{"HundredStaysCapped", 100, 1, 5, 100, 100, 1},
                      StepCase{"HundredMoves", 100, 2, 4, 96, 104, 1}, StepCase{"HundredMovesCapped", 100, 3, 4, 96, 100, 1},
                      StepCase{"NinetyNineCapped", 99, 1, 5, 94, 100, 1}, StepCase{"NinetyNineUncapped", 99, 0, 5, 94, 104, 1},
                      StepCase{"TwoNeverBelowOne", 2, 0, 5, 1, 7, 1}, StepCase{"CapAboveHundred", 150, 1, 3, 100, 100, 1},
                      StepCase{"Range4", 50, 0, 4, 46, 54, 1}),
    [](const ::testing::TestParamInfo<StepCase> &i) { return std::string(i.param.name); });

struct SkipCase
{
    const char *name;
    // Bit 2 keeps the three values r_r, r_s and r_t, bit 4 keeps r_rs, r_rt and r_st. Bit 1 has no
    // effect on either group here.
    int adjLvVal;
    bool earthMoves, betweenMoves;
};

void PrintTo(const SkipCase &c, std::ostream *os)
{
    *os << c.name;
}

struct SkipTest : AdjustTest, ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(SkipTest, TheSettingsLeaveTheirValuesAlone)
{
    const SkipCase &c = GetParam();
    // Has to be stored before lowVoltageSkips is called below, since that takes its answer from
    // the session.
    settings({{QStringLiteral("adj_lv_val"), c.adjLvVal}});
    const QString id = addTyped(14);
    // A second circuit shows that the skips hold for every row, not just the first.
    ASSERT_TRUE(table(QStringLiteral("T_RX")).appendValues({{QStringLiteral("eq_id"), id}, {QStringLiteral("ckt_no"), 2}}));
    // 0.05 always moves (to at least 0.1), so an untouched value is one that stayed.
    db::Table &rx = table(QStringLiteral("T_RX"));
    onItem(id);
    // Writes the same small value into all six fields of both rows, so each field can be judged by
    // itself afterwards.
    for (bool on = rx.goTop(); on && !rx.eof(); on = rx.skip())
        ASSERT_TRUE(rx.setValues({{QStringLiteral("r_r"), 0.05}, {QStringLiteral("r_s"), 0.05}, {QStringLiteral("r_t"), 0.05},
                                  {QStringLiteral("r_rs"), 0.05}, {QStringLiteral("r_rt"), 0.05}, {QStringLiteral("r_st"), 0.05}}));
    const LowVoltageSkips skips = editor::lowVoltageSkips(session);
    Scatter scatter(3);
    editor::ValueRules rules(session);
    FineAdjust adjust(session, rules, scatter);
    // The factor 1 keeps scaling out of the picture; any change then comes from the low-voltage
    // step with range 3.
    Adjustment a = factor(1, {1, 3});
    ASSERT_TRUE(adjust.adjustItem(id, a, skips).ok());
    int rows = 0;
    for (bool on = rx.goTop(); on && !rx.eof(); on = rx.skip(), ++rows) {
        for (const char *f : {"r_r", "r_s", "r_t"})
            EXPECT_EQ(rx.value(QLatin1String(f)).toDouble() != 0.05, c.earthMoves) << f;
        for (const char *f : {"r_rs", "r_rt", "r_st"})
            EXPECT_EQ(rx.value(QLatin1String(f)).toDouble() != 0.05, c.betweenMoves) << f;
    }
    // Without this count the test would pass with an empty loop and nothing checked.
    EXPECT_EQ(rows, 2);
}

// The value 7 is 1 + 2 + 4 and so keeps both groups, while 0 and 1 keep neither.
INSTANTIATE_TEST_SUITE_P(Bits, SkipTest,
                         ::testing::Values(SkipCase{"Default", 1, true, true}, SkipCase{"NoneSet", 0, true, true},
                                           SkipCase{"EarthKept", 2, false, true}, SkipCase{"BetweenKept", 4, true, false},
                                           SkipCase{"BothKept", 7, false, false}),
                         [](const ::testing::TestParamInfo<SkipCase> &i) { return std::string(i.param.name); });

// ---- the walk ------------------------------------------------------------------------------

struct WalkCase
{
    const char *name;
    // A pointer, because this table is built during static initialisation, when a QString constant
    // defined elsewhere may not be constructed yet. It is read only when the test runs.
    const QString *node;
    // The first two characters of the ids, in the order in which they must be adjusted.
    const char *order;
};

void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.name;
}

struct WalkTest : AdjustTest, ::testing::WithParamInterface<WalkCase>
{
};

// setranx handles the items of the given node and then goes down into its children. The factor 1
// keeps the values out of it, as only the order matters.
TEST_P(WalkTest, ANodesOwnItemsBeforeItsChildren)
{
    // A second item on P3 numbered before the one already there.
    addItem(QStringLiteral("I0________"), editorTest::kP3, 0, 18);
    Scatter scatter(1);
    editor::ValueRules rules(session);
    FineAdjust adjust(session, rules, scatter);
    ASSERT_TRUE(adjust.setranx(*GetParam().node, factor(1), {}).ok());
    QStringList order;
    // adjusted() lists ids in the order they were handled, so comparing the joined text also
    // catches an item that is missing or comes twice.
    for (const QString &id : adjust.adjusted())
        order << id.left(2);
    EXPECT_EQ(order.join(u',').toStdString(), GetParam().order);
}

// From the root, the items of panel P1 come first (I1, I2), then those of T1 below it (I3) and of
// P3 below that (I0, I6), and only then panel P2 (I4, I5). So a whole branch is finished before
// the next begins. I0 was added last but comes before I6 because of its lower number. Starting
// further down gives just the matching part of the list.
INSTANTIATE_TEST_SUITE_P(Nodes, WalkTest,
                         ::testing::Values(WalkCase{"Root", &editorTest::kRoot, "I1,I2,I3,I0,I6,I4,I5"},
                                           WalkCase{"Panel", &editorTest::kP1, "I1,I2,I3,I0,I6"},
                                           WalkCase{"Transformer", &editorTest::kT1, "I3,I0,I6"},
                                           WalkCase{"Leaf", &editorTest::kP3, "I0,I6"},
                                           WalkCase{"OtherPanel", &editorTest::kP2, "I4,I5"}),
                         [](const ::testing::TestParamInfo<WalkCase> &i) { return std::string(i.param.name); });

} // namespace
