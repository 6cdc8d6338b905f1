/*
 * Tests how one entered leakage reading, or a typed insulation value, is turned into the other
 * readings of a breaker or transformer phase. A test puts voltages, readings and the fill type
 * into a fixture, calls a ValueRules method with a seeded Scatter, and reads the fields back as
 * groups. Derived readings may stray from their nominal share, so they are checked against bounds,
 * while entered, copied and untouched readings are compared exactly. Tests of scattered results
 * mostly run over several fixed seeds, which varies the draws yet keeps a failure repeatable. The
 * breaker has two voltage groups and five times, the transformer three groups and four times.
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
const QString kTR = QStringLiteral("T_TR");

QString q(const char *s)
{
    return QString::fromLatin1(s);
}

// Half a unit of the last of the two decimals the readings are stored with.
constexpr double kStored = 0.005 + 1e-9;

// actual lies within ±1.5 % of expected, give or take the stored rounding.
::testing::AssertionResult scattered(double actual, double expected)
{
    // For an expected 20 the margin is 0.3 + 0.005, so 19.695 to 20.305 passes. The fixed part
    // matters for small values, where rounding to two decimals can outweigh 1.5 %.
    if (std::abs(actual - expected) <= 0.015 * std::abs(expected) + kStored)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within 1.5 % of " << expected;
}

// tenMinutes is between 90 % and 100 % of sixty.
::testing::AssertionResult fallenOff(double tenMinutes, double sixty)
{
    // With 20 at 60 s, 18 to 20 passes. Both ends get the rounding margin because the reading was
    // rounded after the fall-off was applied.
    if (tenMinutes >= 0.9 * sixty - kStored && tenMinutes <= sixty + kStored)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << tenMinutes << " is not 90 % to 100 % of " << sixty;
}

// The five readings of one breaker phase group.
struct Group
{
    // The order of the members is the order of the brace lists in the tables and comparisons
    // below.
    double s10, s30, s60, m5, m10;
};

// Builds the field names from time, phase and group: phase r, group 2 and "10s" give ua_10s_r2.
Group breakerGroup(RulesFixture &f, QChar p, int g)
{
    auto r = [&](const char *time) {
        return f.num(kBK2, QStringLiteral("ua_%1_%2%3").arg(QLatin1String(time)).arg(p).arg(g));
    };
    return Group{r("10s"), r("30s"), r("60s"), r("5m"), r("10m")};
}

// Exact on purpose: it serves the checks for copied and untouched readings, where a difference of
// one stored decimal is already a failure.
bool operator==(const Group &a, const Group &b)
{
    return a.s10 == b.s10 && a.s30 == b.s30 && a.s60 == b.s60 && a.m5 == b.m5 && a.m10 == b.m10;
}

// Lets GoogleTest print both groups when an EXPECT_EQ on them fails.
std::ostream &operator<<(std::ostream &os, const Group &g)
{
    return os << g.s10 << "/" << g.s30 << "/" << g.s60 << "/" << g.m5 << "/" << g.m10;
}

// The first three readings are held against the nominal values. The later two depend on the 60 s
// reading really drawn, so they are checked against g itself, and the m5 and m10 of expected are
// never read; the tables leave them 0. With 20 at 60 s and 19 at 10 min, 5 min must be their mean,
// 19.5.
void expectShape(const Group &g, const Group &expected)
{
    EXPECT_TRUE(scattered(g.s10, expected.s10)) << "10 s";
    EXPECT_TRUE(scattered(g.s30, expected.s30)) << "30 s";
    EXPECT_TRUE(scattered(g.s60, expected.s60)) << "60 s";
    EXPECT_TRUE(fallenOff(g.m10, g.s60)) << "10 min";
    EXPECT_NEAR(g.m5, (g.s60 + g.m10) / 2, kStored) << "5 min";
}

// ---- breaker ---------------------------------------------------------------------------------

// A breaker phase r at 5 kV in group 1 and 10 kV in group 2; one reading entered.
struct BreakerFill
{
    const char *name;
    int fillType;
    int calcGroup;
    const char *box;
    double entered;
    double groupOneVoltage;
    Group expectedEntered;   // the entered group after the fill
    bool otherDerived;       // the other group is derived at half or twice
};

class BreakerLeakageFill : public ::testing::TestWithParam<BreakerFill>
{
};

// Runs one table row under three seeds, each with a new fixture so that no reading is carried over
// from the previous pass. It checks the entered group first, since the other group is then judged
// by what that group really holds.
TEST_P(BreakerLeakageFill, DerivesTheOtherReadingsWithinTheirBounds)
{
    const BreakerFill &c = GetParam();
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        RulesFixture f;
        f.onBreaker();
        f.settings({{q("calc_rc_gp"), c.calcGroup}});
        f.caseSettings({{q("fill_type"), c.fillType}});
        f.set(kBK2, {{q("t_v1_r"), c.groupOneVoltage}, {q("t_v2_r"), 10}, {q(c.box), c.entered}});
        const int g = QString::fromLatin1(c.box).right(1).toInt();
        // Swaps the groups: 1 gives 2 and 2 gives 1.
        const int h = 3 - g;
        // Taken after the inputs are set and before the fill, so it is the state an underived
        // group must still have.
        const Group otherBefore = breakerGroup(f, u'r', h);
        Scatter scatter(seed);
        ASSERT_TRUE(ValueRules(f.session).fill_ua_bk_1(q(c.box), scatter).ok());
        EXPECT_DOUBLE_EQ(f.num(kBK2, q(c.box)), c.entered) << "the entered reading stays";
        const Group mine = breakerGroup(f, u'r', g);
        expectShape(mine, c.expectedEntered);
        const Group other = breakerGroup(f, u'r', h);
        if (!c.otherDerived) {
            EXPECT_EQ(other, otherBefore);
            continue;
        }
        // The other group scales with its test voltage: from 10 kV to 5 kV the ratio is 0.5, so 30
        // μA becomes about 15; the other way it is 2. The row with zero voltage has already left
        // the loop above.
        const double ratio = (h == 1 ? c.groupOneVoltage : 10) / (g == 1 ? c.groupOneVoltage : 10);
        // Compared with the stored readings of the entered group rather than the nominal ones, so
        // the scatter of that group does not count twice. The 5 and 10 min readings follow the
        // ratio too and are not tested for their own fall-off.
        EXPECT_TRUE(scattered(other.s10, mine.s10 * ratio)) << "10 s";
        EXPECT_TRUE(scattered(other.s30, mine.s30 * ratio)) << "30 s";
        EXPECT_TRUE(scattered(other.s60, mine.s60 * ratio)) << "60 s";
        EXPECT_TRUE(scattered(other.m5, mine.m5 * ratio)) << "5 min";
        EXPECT_TRUE(scattered(other.m10, mine.m10 * ratio)) << "10 min";
    }
}

// From 10 s the entered value is divided by 1.5 and by 2: 30 gives 20 and 15. From 60 s it is
// multiplied by 2 and by 1.5: 20 gives 40 and 30. The two directions therefore do not share one 30
// s to 60 s ratio. The other group follows just when the entered one is the group named by
// calc_rc_gp and the other has a voltage.
const BreakerFill kBreakerFills[] = {
    {"from_10s_group2_fills_group1", 1, 2, "ua_10s_r2", 30, 5, {30, 20, 15, 0, 0}, true},
    {"from_10s_group1_changes_only_group1", 1, 2, "ua_10s_r1", 30, 5, {30, 20, 15, 0, 0}, false},
    {"from_10s_group1_fills_group2_when_calculated_from_1", 1, 1, "ua_10s_r1", 30, 5, {30, 20, 15, 0, 0}, true},
    {"from_10s_group2_fills_nothing_when_calculated_from_1", 1, 1, "ua_10s_r2", 30, 5, {30, 20, 15, 0, 0}, false},
    {"from_10s_group1_without_voltage_untouched", 1, 2, "ua_10s_r2", 30, 0, {30, 20, 15, 0, 0}, false},
    {"from_60s", 2, 2, "ua_60s_r2", 20, 5, {40, 30, 20, 0, 0}, true},
};
// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, BreakerLeakageFill, ::testing::ValuesIn(kBreakerFills),
                         [](const auto &i) { return std::string(i.param.name); });

// Here the entered reading is the fallen-off one, so the base is unknown and lies between 18 and
// 20. The 10 s and 30 s readings are therefore checked as multiples of the stored 60 s reading,
// not as fixed numbers.
TEST(BreakerLeakageFillFromTenMinutes, TakesTheBaseOverTheFallOff)
{
    for (unsigned seed : {4u, 5u, 6u}) {
        RulesFixture f;
        f.onBreaker();
        f.caseSettings({{q("fill_type"), 5}});
        f.set(kBK2, {{q("t_v2_r"), 10}, {q("ua_10m_r2"), 18}});
        Scatter scatter(seed);
        ASSERT_TRUE(ValueRules(f.session).fill_ua_bk_1(q("ua_10m_r2"), scatter).ok());
        const Group g = breakerGroup(f, u'r', 2);
        EXPECT_DOUBLE_EQ(g.m10, 18);
        EXPECT_TRUE(fallenOff(g.m10, g.s60)) << "the 60 s reading is the base, 18 over 0.9 to 1";
        EXPECT_TRUE(scattered(g.s10, 2 * g.s60));
        EXPECT_TRUE(scattered(g.s30, 1.5 * g.s60));
        // Twice the usual margin, as the 60 s reading used here and the 5 min reading are both
        // rounded. A base of 19 would give 18.5.
        EXPECT_NEAR(g.m5, (g.s60 + 18) / 2, 2 * kStored);
    }
}

// Fill type 6 gives all times of the entered group the same value and passes it on by voltage:
// 12.34 × 5 / 10 = 6.17. The 99 already in group 1 shows that a reading held there is not
// overwritten, unlike in the derived fills.
TEST(BreakerLeakageFillCopies, CopyExactlyAndFillOnlyEmptyOtherReadings)
{
    RulesFixture f;
    f.onBreaker();
    f.caseSettings({{q("fill_type"), 6}});
    f.set(kBK2, {{q("t_v1_r"), 5}, {q("t_v2_r"), 10}, {q("ua_10s_r2"), 12.34}, {q("ua_30s_r1"), 99}});
    Scatter scatter(1);
    ASSERT_TRUE(ValueRules(f.session).fill_ua_bk_1(q("ua_10s_r2"), scatter).ok());
    EXPECT_EQ(breakerGroup(f, u'r', 2), (Group{12.34, 12.34, 12.34, 12.34, 12.34}));
    EXPECT_EQ(breakerGroup(f, u'r', 1), (Group{6.17, 99, 6.17, 6.17, 6.17})) << "the reading held is left alone";
}

// Boxes that derive nothing.
struct NoFill
{
    const char *name;
    int fillType;
    const char *box;
};

class BreakerNoFill : public ::testing::TestWithParam<NoFill>
{
};

TEST_P(BreakerNoFill, LeavesEveryReading)
{
    RulesFixture f;
    f.onBreaker();
    f.caseSettings({{q("fill_type"), GetParam().fillType}});
    f.set(kBK2, {{q("t_v1_r"), 5}, {q("t_v2_r"), 10}, {q(GetParam().box), 20}});
    // Both snapshots are taken after the box is written, so they contain the 20 and the test also
    // proves that the entered value stays.
    const Group one = breakerGroup(f, u'r', 1), two = breakerGroup(f, u'r', 2);
    Scatter scatter(1);
    ASSERT_TRUE(ValueRules(f.session).fill_ua_bk_1(q(GetParam().box), scatter).ok());
    EXPECT_EQ(breakerGroup(f, u'r', 1), one);
    EXPECT_EQ(breakerGroup(f, u'r', 2), two);
}

// A fill type starts from one box: 1 and 6 from 10 s, 2 from 60 s, 5 from 10 min. Its other boxes
// do nothing, nor do types 3 and 0. The last row passes a voltage field, which must be accepted
// without an error and ignored.
const NoFill kNoFills[] = {
    {"manual_10s", 3, "ua_10s_r2"},  {"manual_60s", 3, "ua_60s_r2"},    {"from_10s_30s_box", 1, "ua_30s_r2"},
    {"from_60s_5m_box", 2, "ua_5m_r2"}, {"from_60s_10s_box", 2, "ua_10s_r2"}, {"from_10m_60s_box", 5, "ua_60s_r2"},
    {"copy_60s_box", 6, "ua_60s_r2"}, {"reverse_30s_box", 4, "ua_30s_r2"}, {"unset", 0, "ua_10s_r2"},
    {"not_a_reading", 2, "t_v2_r"},
};
INSTANTIATE_TEST_SUITE_P(Boxes, BreakerNoFill, ::testing::ValuesIn(kNoFills),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- transformer family --------------------------------------------------------------------

// The four readings (10 s, 30 s, 60 s, 10 min) of one transformer phase group.
struct TrGroup
{
    // Has no 5 min member, so the mean checked for the breaker has no counterpart here.
    double s10, s30, s60, m10;
};

TrGroup trGroup(RulesFixture &f, QChar p, int g)
{
    auto r = [&](const char *time) {
        return f.num(kTR, QStringLiteral("ua_%1_%2%3").arg(QLatin1String(time)).arg(p).arg(g));
    };
    return TrGroup{r("10s"), r("30s"), r("60s"), r("10m")};
}

// The lower groups take fixed shares of group 3, three quarters and a half, and the test sets no
// voltage for them. From 20 at 60 s, group 2 gets 15 and group 1 gets 10, with 2 and 1.5 times
// that at 10 s and 30 s. Each 10 min reading is measured against the 60 s reading of its own
// group.
TEST(TransformerLeakageFill, FromSixtySecondsScalesTheLowerGroups)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        RulesFixture f;
        f.onTransformer();
        f.caseSettings({{q("fill_type"), 2}});
        f.set(kTR, {{q("t_v3_r"), 10}, {q("ua_60s_r3"), 20}});
        Scatter scatter(seed);
        ASSERT_TRUE(ValueRules(f.session).fill_ua_tr_1(q("ua_60s_r3"), scatter).ok());
        const TrGroup g3 = trGroup(f, u'r', 3), g2 = trGroup(f, u'r', 2), g1 = trGroup(f, u'r', 1);
        EXPECT_DOUBLE_EQ(g3.s60, 20);
        EXPECT_TRUE(scattered(g3.s10, 40));
        EXPECT_TRUE(scattered(g3.s30, 30));
        EXPECT_TRUE(g3.m10 >= 18 - kStored && g3.m10 <= 20 + kStored) << g3.m10;
        EXPECT_TRUE(scattered(g2.s10, 30));
        EXPECT_TRUE(scattered(g2.s30, 22.5));
        EXPECT_TRUE(scattered(g2.s60, 15));
        EXPECT_TRUE(fallenOff(g2.m10, g2.s60));
        EXPECT_TRUE(scattered(g1.s10, 20));
        EXPECT_TRUE(scattered(g1.s30, 15));
        EXPECT_TRUE(scattered(g1.s60, 10));
        EXPECT_TRUE(fallenOff(g1.m10, g1.s60));
    }
}

// Runs two fills on one row with one Scatter, so the second must replace what the first left
// behind and works with later draws.
TEST(TransformerLeakageFill, FromTenSecondsAndFromTenMinutes)
{
    RulesFixture f;
    f.onTransformer();
    f.set(kTR, {{q("t_v3_s"), 10}, {q("ua_10s_s3"), 30}, {q("ua_10m_s3"), 9}});
    Scatter scatter(11);
    f.caseSettings({{q("fill_type"), 1}});
    ASSERT_TRUE(ValueRules(f.session).fill_ua_tr_1(q("ua_10s_s3"), scatter).ok());
    TrGroup g3 = trGroup(f, u's', 3);
    const TrGroup g2 = trGroup(f, u's', 2);
    EXPECT_DOUBLE_EQ(g3.s10, 30);
    EXPECT_TRUE(scattered(g3.s30, 20));
    EXPECT_TRUE(scattered(g3.s60, 15));
    EXPECT_TRUE(fallenOff(g3.m10, g3.s60));
    EXPECT_TRUE(scattered(g2.s10, 22.5));
    EXPECT_TRUE(scattered(g2.s30, 15));
    EXPECT_TRUE(scattered(g2.s60, 11.25));
    EXPECT_TRUE(scattered(trGroup(f, u's', 1).s10, 15));

    // Entered again because the first fill has replaced the 9 with a value near its own 60 s
    // reading of about 15.
    f.set(kTR, {{q("ua_10m_s3"), 9}});
    f.caseSettings({{q("fill_type"), 5}});
    ASSERT_TRUE(ValueRules(f.session).fill_ua_tr_1(q("ua_10m_s3"), scatter).ok());
    g3 = trGroup(f, u's', 3);
    EXPECT_DOUBLE_EQ(g3.m10, 9);
    // The base is 9 over the fall-off, 9 to 10; each derived reading within 1.5 % of its share.
    auto between = [](double v, double low, double high) {
        return v >= low * 0.985 - kStored && v <= high * 1.015 + kStored;
    };
    EXPECT_TRUE(between(g3.s60, 9, 10)) << g3.s60;
    EXPECT_TRUE(between(g3.s10, 18, 20)) << g3.s10;
    EXPECT_TRUE(between(g3.s30, 13.5, 15)) << g3.s30;
    EXPECT_TRUE(between(trGroup(f, u's', 2).s60, 6.75, 7.5)) << trGroup(f, u's', 2).s60;
    EXPECT_TRUE(between(trGroup(f, u's', 1).s10, 9, 10)) << trGroup(f, u's', 1).s10;
}

// Without a group 3 voltage the fill does not merely stop: the other eleven readings of the phase
// become 0, even in groups 1 and 2, which have voltages of their own.
TEST(TransformerLeakageFill, ZeroGroupThreeVoltageClearsEveryDerivedReading)
{
    RulesFixture f;
    f.onTransformer();
    f.caseSettings({{q("fill_type"), 1}});
    f.set(kTR, {{q("t_v1_r"), 5}, {q("t_v2_r"), 7}, {q("t_v3_r"), 0}, {q("ua_10s_r3"), 30}});
    // Non-zero values are put in first, as a cleared field could not otherwise be told from one
    // never written.
    for (int g = 1; g <= 2; ++g)
        for (const char *time : {"10s", "30s", "60s", "10m"})
            f.set(kTR, {{QStringLiteral("ua_%1_r%2").arg(QLatin1String(time)).arg(g), 5}});
    f.set(kTR, {{q("ua_30s_r3"), 5}, {q("ua_60s_r3"), 5}, {q("ua_10m_r3"), 5}});
    Scatter scatter(1);
    ASSERT_TRUE(ValueRules(f.session).fill_ua_tr_1(q("ua_10s_r3"), scatter).ok());
    EXPECT_DOUBLE_EQ(f.num(kTR, q("ua_10s_r3")), 30) << "the entered reading stays";
    for (int g = 1; g <= 3; ++g)
        for (const char *time : {"10s", "30s", "60s", "10m"}) {
            const QString name = QStringLiteral("ua_%1_r%2").arg(QLatin1String(time)).arg(g);
            if (name != u"ua_10s_r3") {
                EXPECT_EQ(f.num(kTR, name), 0) << name.toStdString();
            }
        }
}

// For the transformer, fill type 6 copies 4.56 within group 3 and does not scale it down. Groups 1
// and 2 have their own 10 s readings, and fill_from_s10 copies such a reading over its group when
// called for that box.
TEST(TransformerLeakageFill, CopiesStayInTheirGroup)
{
    RulesFixture f;
    f.onTransformer();
    f.caseSettings({{q("fill_type"), 6}});
    f.set(kTR, {{q("t_v3_t"), 10}, {q("ua_10s_t3"), 4.56}, {q("ua_10s_t1"), 1.23}, {q("ua_10s_t2"), 2.34}});
    Scatter scatter(1);
    ASSERT_TRUE(ValueRules(f.session).fill_ua_tr_1(q("ua_10s_t3"), scatter).ok());
    const TrGroup g3 = trGroup(f, u't', 3);
    EXPECT_EQ(std::vector<double>({g3.s30, g3.s60, g3.m10}), std::vector<double>(3, 4.56));
    EXPECT_EQ(trGroup(f, u't', 2).s30, 0) << "the other groups are not derived";

    ASSERT_TRUE(ValueRules(f.session).fill_from_s10(q("ua_10s_t1")).ok());
    const TrGroup g1 = trGroup(f, u't', 1);
    EXPECT_EQ(std::vector<double>({g1.s30, g1.s60, g1.m10}), std::vector<double>(3, 1.23));
    EXPECT_EQ(trGroup(f, u't', 2).s60, 0);

    // The 2.34 is still in the box, so a copy would show; with fill type 2 the call succeeds and
    // changes nothing.
    f.caseSettings({{q("fill_type"), 2}});
    ASSERT_TRUE(ValueRules(f.session).fill_from_s10(q("ua_10s_t2")).ok());
    EXPECT_EQ(trGroup(f, u't', 2).s60, 0) << "only fill type 6 copies";
}

class TransformerNoFill : public ::testing::TestWithParam<NoFill>
{
};

// Compares all twelve readings of phase r before and after, so a change in a group other than the
// box's is caught as well.
TEST_P(TransformerNoFill, LeavesEveryReading)
{
    RulesFixture f;
    f.onTransformer();
    f.caseSettings({{q("fill_type"), GetParam().fillType}});
    f.set(kTR, {{q("t_v3_r"), 10}, {q("t_v2_r"), 5}, {q(GetParam().box), 20}});
    std::vector<double> before;
    for (int g = 1; g <= 3; ++g)
        for (const char *time : {"10s", "30s", "60s", "10m"})
            before.push_back(f.num(kTR, QStringLiteral("ua_%1_r%2").arg(QLatin1String(time)).arg(g)));
    Scatter scatter(1);
    ASSERT_TRUE(ValueRules(f.session).fill_ua_tr_1(q(GetParam().box), scatter).ok());
    std::vector<double> after;
    for (int g = 1; g <= 3; ++g)
        for (const char *time : {"10s", "30s", "60s", "10m"})
            after.push_back(f.num(kTR, QStringLiteral("ua_%1_r%2").arg(QLatin1String(time)).arg(g)));
    EXPECT_EQ(after, before);
}

// The row for the group 2 box uses a time that does start a fill in group 3. Group 2 has a voltage
// here, so it is the group that rules the box out.
const NoFill kTransformerNoFills[] = {
    {"manual_60s", 3, "ua_60s_r3"},       {"from_10s_30s_box", 1, "ua_30s_r3"},  {"from_60s_10s_box", 2, "ua_10s_r3"},
    {"from_10m_60s_box", 5, "ua_60s_r3"}, {"group_two_box", 2, "ua_60s_r2"},    {"reverse_30s_box", 4, "ua_30s_r3"},
};
INSTANTIATE_TEST_SUITE_P(Boxes, TransformerNoFill, ::testing::ValuesIn(kTransformerNoFills),
                         [](const auto &i) { return std::string(i.param.name); });

// The box serves to name the phase and its own value is not used as input. The current comes from
// the typed insulation value: 24 kV over 12000 MΩ is 2 μA, and the 10 min reading is 0.9 of it,
// 1.8. Phase t has the same inputs, so its zero shows that it was not processed.
TEST(TransformerLeakageFill, FillTypeFourEntryRunsTheReverseFillForThePhase)
{
    RulesFixture f;
    f.onTransformer();
    f.caseSettings({{q("fill_type"), 4}});
    f.set(kTR, {{q("t_v3_s"), 24}, {q("s_cal"), 12000}, {q("t_v3_t"), 24}, {q("t_cal"), 12000}});
    Scatter scatter(1);
    ASSERT_TRUE(ValueRules(f.session).fill_ua_tr_1(q("ua_60s_s3"), scatter).ok());
    EXPECT_DOUBLE_EQ(f.num(kTR, q("ua_60s_s3")), 2);
    EXPECT_DOUBLE_EQ(f.num(kTR, q("ua_10m_s3")), 1.8);
    EXPECT_DOUBLE_EQ(f.num(kTR, q("ua_60s_t3")), 0) << "only the box's phase";
}

// ---- reverse fill ----------------------------------------------------------------------------

TEST(TransformerReverseFill, IsExactInFillTypeFour)
{
    RulesFixture f;
    f.onTransformer();
    f.caseSettings({{q("fill_type"), 4}});
    f.set(kTR, {{q("t_v3_r"), 24}, {q("t_v2_r"), 12}, {q("r_cal"), 12000}, {q("st_av"), 22800},
                {q("temp_adj1"), 2.0}});
    Scatter scatter(3);
    ASSERT_TRUE(ValueRules(f.session).calc_tr_n_x(q("r"), scatter).ok());
    const TrGroup g3 = trGroup(f, u'r', 3), g2 = trGroup(f, u'r', 2), g1 = trGroup(f, u'r', 1);
    EXPECT_DOUBLE_EQ(g3.s60, 2);
    EXPECT_DOUBLE_EQ(g3.m10, 1.8);
    EXPECT_TRUE(scattered(g3.s10, 4));
    EXPECT_TRUE(scattered(g3.s30, 3));
    EXPECT_DOUBLE_EQ(g2.s60, 1);
    EXPECT_DOUBLE_EQ(g1.s60, 0) << "a group without voltage gets zeros";
    EXPECT_DOUBLE_EQ(g1.s10, 0);
    EXPECT_DOUBLE_EQ(f.num(kTR, q("r_cal")), 12000) << "the typed value is not rewritten";
    // Group 3's 20 ℃ value remains: 24 kV over the 2 μA now read, at factor 2.0.
    EXPECT_DOUBLE_EQ(f.num(kTR, q("r_20")), 24000);
    EXPECT_EQ(f.text(kTR, q("r_result")), QStringLiteral("G"));
}

// An insulation value of 0 must lead to zero readings and not to a division by it. The two item
// types differ for a group without voltage: the breaker skips it and its 3 stays, the transformer
// writes zeros.
TEST(ReverseFill, WithoutInsulationValueGivesZeroReadingsInEveryGroupItFills)
{
    RulesFixture f;
    f.onBreaker();
    f.set(kBK2, {{q("t_v1_s"), 5}, {q("t_v2_s"), 0}, {q("s_cal"), 0}, {q("ua_60s_s1"), 3}, {q("ua_60s_s2"), 3}});
    Scatter scatter(1);
    ASSERT_TRUE(ValueRules(f.session).calc_bk_n_x(q("s"), scatter).ok());
    EXPECT_EQ(breakerGroup(f, u's', 1), (Group{0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(breakerGroup(f, u's', 2).s60, 3) << "a group without voltage is not processed";

    // The same fixture moves on to the transformer; its rows are separate, so the breaker's
    // results do not matter here.
    f.onTransformer();
    f.set(kTR, {{q("t_v3_s"), 10}, {q("s_cal"), 0}, {q("ua_60s_s3"), 3}, {q("ua_60s_s1"), 3}});
    ASSERT_TRUE(ValueRules(f.session).calc_tr_n_x(q("s"), scatter).ok());
    EXPECT_DOUBLE_EQ(trGroup(f, u's', 3).s60, 0);
    EXPECT_DOUBLE_EQ(trGroup(f, u's', 1).s60, 0) << "every group is processed";
}

// At 1000 MΩ the current in μA equals the voltage in kV, so the 60 s readings are exactly 5 and
// 10. The other times follow with scatter, hence expectShape.
TEST(ReverseFill, BreakerDerivesEachGroupWithVoltageAndGradesTheTypedValue)
{
    for (unsigned seed : {1u, 2u}) {
        RulesFixture f;
        f.onBreaker();
        f.set(QStringLiteral("T_BK"), {{q("temp_adj"), 2.0}, {q("st_v"), 11400}});
        f.set(kBK2, {{q("t_v1_a"), 5}, {q("t_v2_a"), 10}, {q("a_cal"), 1000}});
        Scatter scatter(seed);
        ASSERT_TRUE(ValueRules(f.session).calc_bk_n_x(q("a"), scatter).ok());
        const Group g1 = breakerGroup(f, u'a', 1), g2 = breakerGroup(f, u'a', 2);
        EXPECT_DOUBLE_EQ(g1.s60, 5);
        EXPECT_DOUBLE_EQ(g2.s60, 10);
        expectShape(g1, Group{10, 7.5, 5, 0, 0});
        expectShape(g2, Group{20, 15, 10, 0, 0});
        // The typed 1000 must stay, although 10 kV over the 5 min reading, which is at most the 60
        // s one, may give a slightly higher value.
        EXPECT_DOUBLE_EQ(f.num(kBK2, q("a_cal")), 1000);
        // Group 2 remains: 10 kV over the current now chosen (its 5 min reading), factor 2.0.
        EXPECT_NEAR(f.num(kBK2, q("a_20")), 10 * 1000 * 2.0 / g2.m5, kStored);
        EXPECT_EQ(f.text(kBK2, q("a_result")), QStringLiteral("G")) << "11.4 kV class, 1000 MΩ";
    }
}

// 10 kV over 500 MΩ is 20 μA. Phase c gets the same voltage and insulation value, so a fill of the
// wrong phase, or of all phases, would show there.
TEST(ReverseFill, FillTypeFourEntryRunsItForTheBoxPhase)
{
    RulesFixture f;
    f.onBreaker();
    f.caseSettings({{q("fill_type"), 4}});
    f.set(kBK2, {{q("t_v2_b"), 10}, {q("b_cal"), 500}, {q("t_v2_c"), 10}, {q("c_cal"), 500}});
    Scatter scatter(1);
    ASSERT_TRUE(ValueRules(f.session).fill_ua_bk_1(q("ua_60s_b2"), scatter).ok());
    EXPECT_DOUBLE_EQ(f.num(kBK2, q("ua_60s_b2")), 20);
    EXPECT_DOUBLE_EQ(f.num(kBK2, q("ua_60s_c2")), 0) << "only the box's phase";
    EXPECT_DOUBLE_EQ(f.num(QStringLiteral("T_BK"), q("temp_adj")), 2.0) << "the factor is settled first";
}

} // namespace
