/*
 * Pins down the rules that decide which reading columns can be edited, which one feeds a refill
 * and which are shown. A table of fill types drives one parameterized test, which puts each type
 * through the same rule calls and compares the answers with its table row. The plain tests after
 * it cover row orders, voltage followers, small value rules and column switches. No fixture state
 * is shared, so the tests can run in any order.
 */
#include "sheets/breakersheet.h"

#include <gtest/gtest.h>

namespace {

using sheets::BkColumn;

// Which reading columns take entries and which one is the fill source, per fill type.
struct FillCase
{
    const char *name;
    int fillType;
    // Letter positions must match the order of kBkColumns, because the test uses one index for
    // both; "--E--" means only 60s takes entries.
    const char *editable;   // one letter per column 10s 30s 60s 5m 10m: E editable, - not
    int source;             // index of the source column, -1 for none
    bool resistance;
    bool refill;
};

class FillTypeTest : public ::testing::TestWithParam<FillCase>
{
};

// Type 2 expects column index 2 to be both editable and the source, with 18 refill cells. A source
// of -1 matches no index, so every column must then deny being the source and the cell list must
// be empty, even for types 0 and 4, where refill stays enabled.
TEST_P(FillTypeTest, ColumnsFollowTheFillBasis)
{
    const FillCase &c = GetParam();
    for (int i = 0; i < 5; ++i) {
        const BkColumn column = sheets::kBkColumns[i];
        EXPECT_EQ(sheets::bkReadingEditable(c.fillType, column), c.editable[i] == 'E') << i;
        EXPECT_EQ(sheets::bkReadingIsSource(c.fillType, column), c.source == i) << i;
    }
    EXPECT_EQ(sheets::bkResistanceEditable(c.fillType), c.resistance);
    EXPECT_EQ(sheets::bkRefillEnabled(c.fillType), c.refill);
    const QStringList cells = sheets::bkRefillCells(c.fillType);
    EXPECT_EQ(cells.size(), c.source < 0 ? 0 : 18);
}

// The lambda turns each case name into the test name suffix, so names must be unique and free of
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Types, FillTypeTest,
                         ::testing::Values(FillCase{"Never", 0, "-----", -1, false, true},
                                           FillCase{"From10s", 1, "E----", 0, false, true},
                                           FillCase{"From60s", 2, "--E--", 2, false, true},
                                           FillCase{"Manual", 3, "EEEEE", -1, false, false},
                                           FillCase{"FromResistance", 4, "-----", -1, true, true},
                                           FillCase{"From10min", 5, "----E", 4, false, true},
                                           FillCase{"Copied10s", 6, "E----", 0, false, true}),
                         [](const ::testing::TestParamInfo<FillCase> &i) { return std::string(i.param.name); });

TEST(BreakerSheetRules, RefillWalksRowsInItsOrderGroupOneFirst)
{
    const QStringList cells = sheets::bkRefillCells(2);
    // A wrong size ends the test here, so last() below is not reached with an empty list.
    ASSERT_EQ(cells.size(), 18);
    EXPECT_EQ(cells.mid(0, 6), (QStringList{QStringLiteral("ua_60s_r1"), QStringLiteral("ua_60s_r2"), QStringLiteral("ua_60s_u1"),
                                            QStringLiteral("ua_60s_u2"), QStringLiteral("ua_60s_s1"), QStringLiteral("ua_60s_s2")}));
    EXPECT_EQ(cells.last(), QStringLiteral("ua_60s_c2"));
    EXPECT_EQ(sheets::bkRefillCells(5).first(), QStringLiteral("ua_10m_r1"));
}

TEST(BreakerSheetRules, OrdersReachEveryRowOnce)
{
    // Sorting both strings discards the order but keeps repeats, so a missing or doubled row
    // letter fails.
    for (const QString &order : {sheets::bkRecomputeRows(), sheets::bkRefillRows()}) {
        QString sorted = order;
        std::sort(sorted.begin(), sorted.end());
        QString all = sheets::bkSheetRows();
        std::sort(all.begin(), all.end());
        EXPECT_EQ(sorted, all);
    }
}

TEST(BreakerSheetRules, VoltageFollowersAndSmallRules)
{
    EXPECT_EQ(sheets::bkVoltageFollowers(u'r'), QStringLiteral("usvtw"));
    EXPECT_EQ(sheets::bkVoltageFollowers(u'a'), QStringLiteral("bc"));
    EXPECT_TRUE(sheets::bkVoltageFollowers(u's').isEmpty());
    EXPECT_TRUE(sheets::bkVoltageFollowers(u'b').isEmpty());
    EXPECT_TRUE(sheets::bkShowsOilTemperature(QStringLiteral(" ocb  ")));
    EXPECT_FALSE(sheets::bkShowsOilTemperature(QStringLiteral("VCB")));
    EXPECT_FALSE(sheets::bkShowsOilTemperature(QStringLiteral("OCB2")));
    // A zero second reading counts as absent: 12.5 and 0 give 12.5, not 6.25.
    EXPECT_DOUBLE_EQ(sheets::bkAverage(12.5, 0), 12.5);
    EXPECT_DOUBLE_EQ(sheets::bkAverage(0, 0), 0);
    EXPECT_DOUBLE_EQ(sheets::bkAverage(10, 20), 15);
    EXPECT_EQ(sheets::bkTickedNumber(0), 1);
    EXPECT_EQ(sheets::bkTickedNumber(4), 4);
}

TEST(BreakerSheetRules, ShownColumnsFollowTheSwitches)
{
    sheets::BkSettings in;
    EXPECT_FALSE(sheets::bkColumnShown(in, BkColumn::S10));
    EXPECT_FALSE(sheets::bkColumnShown(in, BkColumn::S30));
    EXPECT_TRUE(sheets::bkColumnShown(in, BkColumn::S60));
    EXPECT_FALSE(sheets::bkColumnShown(in, BkColumn::M5));
    EXPECT_FALSE(sheets::bkColumnShown(in, BkColumn::M10));
    // Each switch reveals its own column only, so 10s must stay hidden.
    in.prt30s = in.prt10m = true;
    EXPECT_TRUE(sheets::bkColumnShown(in, BkColumn::S30));
    EXPECT_TRUE(sheets::bkColumnShown(in, BkColumn::M10));
    EXPECT_FALSE(sheets::bkColumnShown(in, BkColumn::S10));
}

} // namespace
