#include "estimating/totals.h"

#include "estimating/tests/estimatefixture.h"
#include "frame/globals.h"

#include <gtest/gtest.h>

namespace estimating {
namespace {

using testing::EstimateFixture;

// The Estimate that make returns works on data held by fx, so it is to be used only within the
// test that made it.
class Totals : public ::testing::Test
{
protected:
    // The globals are process-wide; resetting them keeps a test independent of those run before
    // it.
    void SetUp() override { frame::resetGlobals(); }
    Estimate make(const char *tree)
    {
        const base::Status built = fx.build(QString::fromUtf8(tree));
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(built.ok()) << built.error().toStdString();
        base::Result<Estimate> e = fx.estimate();
        EXPECT_TRUE(e.ok());
        return std::move(e).value();
    }
    EstimateFixture fx;
};

// The formula gives (100 + 200 + 300) * 0.1 = 60, so the level comes to 660. Each row in the range
// gets the ratio 1 + 0.1 = 1.1, while the formula row, named by no formula, stays at 1.
TEST_F(Totals, FormulaRowAddsTenPercentAndWeightsItsRange)
{
    Estimate e = make(R"(
I "a" qty=1 oprice=100 price=100 #a
I "b" qty=1 oprice=200 price=200 #b
I "c" qty=1 oprice=300 price=300 #c
I "管理費 <[1~3]*0.1>" qty=1 #fm
)");
    EXPECT_EQ(SumAmount(e, e.rootId(), Decimal(1)), Decimal(660));
    ASSERT_TRUE(e.ok()) << e.status().error().toStdString();
    EXPECT_EQ(fx.field("fm", "amount"), QStringLiteral("60.00"));
    EXPECT_EQ(fx.num("a", "fac"), Decimal::of("1.1"));
    EXPECT_EQ(fx.num("c", "fac"), Decimal::of("1.1"));
    EXPECT_EQ(fx.num("fm", "fac"), Decimal(1));
    EXPECT_EQ(fx.num("", "amount"), Decimal(660));
    EXPECT_EQ(fx.num("", "price"), Decimal(660));
}

// The remark takes sequence number 2, so c is number 3 and both [1,3] and [1~3] give 100 + 300. No
// number is at least 3 and at most 1, hence 0 for the reversed range. In the last row the constant
// 500 goes to price and 100 + 500 to amount.
TEST_F(Totals, ReferencesSkipRemarksAndReversedRanges)
{
    Estimate e = make(R"(
I "a" qty=1 oprice=100
R "note" amount=999
I "c" qty=1 oprice=300
I "<[1,3]>" #list
I "<[3~1]>" #rev
I "<[1~3]>" #range
I "<[1~2]+500>" #const
)");
    (void)SumAmount(e, e.rootId(), Decimal(1));
    EXPECT_EQ(fx.num("list", "amount"), Decimal(400));
    EXPECT_EQ(fx.num("rev", "amount"), Decimal());
    EXPECT_EQ(fx.num("range", "amount"), Decimal(400));
    EXPECT_EQ(fx.num("const", "price"), Decimal(500));
    EXPECT_EQ(fx.num("const", "amount"), Decimal(600));
    // The remark counts in no sum: 100 + 300 + 400 + 0 + 400 + 600.
    EXPECT_EQ(fx.num("", "amount"), Decimal(1800));
}

// The 77 typed into each row must be replaced by 0. Division by zero still counts as a well-formed
// formula and therefore weights row a: 1 + 1 = 2. The other three are rejected before any ratio is
// collected.
TEST_F(Totals, InvalidFormulaGivesZeroAndNoWeight)
{
    Estimate e = make(R"(
I "a" qty=1 oprice=100 #a
I "bad <[1]+>" amount=77 #bad
I "open <[1]" amount=77 #open
I "hostile <[1]*FILE('x')>" amount=77 #hostile
I "zero <[1]/0>" amount=77 #zero
)");
    (void)SumAmount(e, e.rootId(), Decimal(1));
    EXPECT_EQ(fx.num("bad", "amount"), Decimal());
    EXPECT_EQ(fx.num("open", "amount"), Decimal());
    EXPECT_EQ(fx.num("hostile", "amount"), Decimal());
    EXPECT_EQ(fx.num("zero", "amount"), Decimal());
    EXPECT_EQ(fx.num("a", "fac"), Decimal(2)); // only [1]/0 weights it
}

// Row a collects 1 + 0.05 + 0.1 + 1 = 2.15: the divisor in [1]/2 is left out, so that term weighs
// a full 1. Row b collects 1 + 0.05 - 0.2 = 0.85.
TEST_F(Totals, CoefficientsFollowTheTermRules)
{
    Estimate e = make(R"(
I "a" qty=1 oprice=100 #a
I "b" qty=1 oprice=100 #b
I "<([1]+[2])*0.05>"
I "<[1]*0.1-[2]*0.2>"
I "<[1]/2>"
)");
    (void)SumAmount(e, e.rootId(), Decimal(1));
    EXPECT_EQ(fx.num("a", "fac"), Decimal::of("2.15"));
    EXPECT_EQ(fx.num("b", "fac"), Decimal::of("0.85"));
}

// Folder f gives 1000 * 3 = 3000. Folder g is locked, so its 2500 stays and the unit price is
// worked backwards, 2500 / 3 = 833.33, while price still shows the 1000 its children add up to.
TEST_F(Totals, FolderQuantityMultipliesAndLockKeepsTheTypedAmount)
{
    Estimate e = make(R"(
F "f" qty=3 #f
  I "a" qty=1 oprice=1000 price=1000
F "g" qty=3 amount=2500 lock=2 #g
  I "a" qty=1 oprice=1000 price=1000
F "z" qty=0 #z
  I "a" qty=2 oprice=10
)");
    (void)SumAmount(e, e.rootId(), Decimal(1));
    EXPECT_EQ(fx.num("f", "amount"), Decimal(3000));
    EXPECT_EQ(fx.num("f", "oprice"), Decimal(1000));
    EXPECT_EQ(fx.num("f", "price"), Decimal(1000));
    EXPECT_EQ(fx.num("g", "amount"), Decimal(2500));
    EXPECT_EQ(fx.field("g", "oprice"), QStringLiteral("833.33"));
    EXPECT_EQ(fx.num("g", "price"), Decimal(1000));
    EXPECT_EQ(fx.num("z", "amount"), Decimal(20)); // quantity 0 counts as 1
}

// The lock protects only the amount: 2 * 10 would be 20, but 55 stays, and the discount is still
// renewed as 10 / 20 = 0.5. A price of 0 gives a discount of 0 instead of a failed division.
TEST_F(Totals, LockedItemKeepsItsAmountButNotItsDiscount)
{
    Estimate e = make(R"(
I "a" qty=2 oprice=10 price=20 amount=55 lock=2 #a
I "b" qty=3 oprice=10 price=0 amount=1 #b
)");
    (void)SumAmount(e, e.rootId(), Decimal(1));
    EXPECT_EQ(fx.num("a", "amount"), Decimal(55));
    EXPECT_EQ(fx.num("a", "discount"), Decimal::of("0.5"));
    EXPECT_EQ(fx.num("b", "amount"), Decimal(30));
    EXPECT_EQ(fx.num("b", "discount"), Decimal());
}

// The second row tells the rounding modes apart: rounding halves to even would turn 0.5 into 0.
TEST_F(Totals, ItemAmountRoundsHalvesAwayFromZero)
{
    Estimate e = make(R"(
I "a" qty=1.5 oprice=1.01 #a
I "b" qty=0.5 oprice=1 #b
)");
    (void)SumAmount(e, e.rootId(), Decimal(1));
    EXPECT_EQ(fx.num("a", "amount"), Decimal(2)); // 1.515
    EXPECT_EQ(fx.num("b", "amount"), Decimal(1)); // 0.5
}

struct DecCase
{
    const char *name;
    const char *value;
    int expected;
};

class DecimalsByMagnitude : public ::testing::TestWithParam<DecCase> {};

// The header holds a different number for each class, so the result shows which field was read. A
// limit belongs to the class above it: 1 reads dec10, 10 reads dec100 and 1000 reads decs.
TEST_P(DecimalsByMagnitude, PickTheClassOfTheListPrice)
{
    frame::resetGlobals();
    EstimateFixture fx;
    ASSERT_TRUE(fx.build(QStringLiteral("header dec1=11 dec10=12 dec100=13 dec1000=14 decs=-1")).ok());
    Estimate e = fx.estimate().value();
    EXPECT_EQ(GetDec(e, Decimal::of(GetParam().value)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalsByMagnitude,
                         ::testing::Values(DecCase{"half", "0.5", 11}, DecCase{"negative", "-5", 11},
                                           DecCase{"one", "1", 12}, DecCase{"under_ten", "9.99", 12},
                                           DecCase{"ten", "10", 13}, DecCase{"hundred", "100", 14},
                                           DecCase{"under_thousand", "999.99", 14}, DecCase{"thousand", "1000", -1}),
                         [](const ::testing::TestParamInfo<DecCase> &i) { return std::string(i.param.name); });

// The value is not below 1000, so decs applies, and -1 decimals rounds to tens: 1234.5 becomes
// 1230.
TEST_F(Totals, TensRoundingOfALargeUnitPrice)
{
    Estimate e = make("header decs=-1");
    const Decimal v = Decimal::of("1234.5");
    EXPECT_EQ(v.rounded(GetDec(e, v)), Decimal(1230));
}

// Row a has no cost and counts with its amount of 500. SumCost gives f the cost 300 and counts it
// twice for its quantity: 500 + 600 = 1100. SumCostAll ignores the folder quantity: 500 + 300 =
// 800. The remark's 99 appears in neither.
TEST_F(Totals, CostsCountAmountsWhereNoCostIsGiven)
{
    Estimate e = make(R"(
I "a" qty=2 cost=0 amount=500 #a
F "f" qty=2 #f
  I "b" qty=1 cost=300
R "note" amount=99
)");
    EXPECT_EQ(SumCost(e, e.rootId()), Decimal(1100));
    EXPECT_EQ(fx.num("f", "cost"), Decimal(300));
    EXPECT_EQ(SumCostAll(e, e.rootId()), Decimal(800));
}

// The inner level becomes 100 + 10 = 110 and is passed up. The locked outer folder keeps 900,
// notes 110 in price and ends the climb with 900 - 110 = 790, so the header is left alone although
// it is locked too.
TEST_F(Totals, SumUpStopsAtTheFirstLockedLevel)
{
    Estimate e = make(R"(
header lock=2 amount=5000
F "outer" qty=1 amount=900 lock=2 #outer
  F "inner" qty=1 #inner
    I "a" qty=1 oprice=100 amount=100 #a
    I "<[1]*0.1>" #fm
)");
    const Decimal r = SumUp(e, fx.id("inner"));
    EXPECT_EQ(fx.num("fm", "amount"), Decimal(10));
    EXPECT_EQ(fx.num("inner", "amount"), Decimal(110));
    EXPECT_EQ(fx.num("inner", "price"), Decimal());
    EXPECT_EQ(fx.num("outer", "price"), Decimal(110));
    EXPECT_EQ(r, Decimal(790));
    EXPECT_EQ(fx.num("", "price"), Decimal()); // not reached
}

// The product is close to 10^18 and does not fit the amount field. The status must name the field
// and the record, and the field must not end up filled with asterisks.
TEST_F(Totals, AValueTooWideStopsWithRowAndField)
{
    Estimate e = make(R"(
I "a" qty=9999999 oprice=99999999999 itemno_c=1. #a
)");
    (void)SumAmount(e, e.rootId(), Decimal(1));
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.status().error().contains(QStringLiteral("amount"))) << e.status().error().toStdString();
    EXPECT_TRUE(e.status().error().contains(QStringLiteral("第 1 筆")));
    EXPECT_FALSE(fx.field("a", "amount").contains(QLatin1Char('*')));
}

} // namespace
} // namespace estimating
