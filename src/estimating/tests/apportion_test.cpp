/*
 * Runs recalculation and its single steps on small estimates written as text trees, then compares
 * exact decimal amounts. A locked total (lock=2) that differs from the sum of its items is spread
 * over them, weighted by price with dis_type 1 or in equal parts with dis_type 2. Tests of the
 * distribution step alone call SumAmount before DisAmount2, so that it starts from amounts already
 * summed.
 */
#include "estimating/apportion.h"

#include "estimating/tests/estimatefixture.h"
#include "estimating/totals.h"
#include "frame/globals.h"

#include <gtest/gtest.h>

namespace estimating {
namespace {

using testing::EstimateFixture;

class Apportion : public ::testing::Test
{
protected:
    void SetUp() override { frame::resetGlobals(); }
    Estimate make(const QString &tree)
    {
        const base::Status built = fx.build(tree);
        EXPECT_TRUE(built.ok()) << built.error().toStdString();
        return fx.estimate().value();
    }
    EstimateFixture fx;
};

struct ModeCase
{
    const char *name;
    int mode;
    const char *a, *b; // amounts afterwards
};

class LockedTotal : public Apportion, public ::testing::WithParamInterface<ModeCase> {};

// The items sum to 900, so 100 is missing. By unit price a gets 300/900 of it, 33.33, and ends at
// 333 while b ends at 667; by item both get 50, giving 350 and 650.
TEST_P(LockedTotal, SpreadsTheDifferenceOverTheItems)
{
    Estimate e = make(QStringLiteral(R"(
header amount=1000 lock=2 dis_type=%1
I "a" qty=1 price=300 oprice=300 #a
I "b" qty=1 price=600 oprice=600 #b
)")
                          .arg(GetParam().mode));
    // passBudget(1, 0) is 99, so the run ends by itself and not at the limit.
    const base::Result<RecalcResult> r = recalculate(e, passBudget(1, 0));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(fx.num("a", "amount"), Decimal::of(GetParam().a));
    EXPECT_EQ(fx.num("b", "amount"), Decimal::of(GetParam().b));
    EXPECT_EQ(fx.num("", "amount"), Decimal(1000));
    EXPECT_EQ(fx.num("", "price"), Decimal(1000));
    EXPECT_EQ(r.value().passes, 2); // one with progress, one that finds no difference
    EXPECT_TRUE(r.value().remaining.isZero());
}

INSTANTIATE_TEST_SUITE_P(Modes, LockedTotal,
                         ::testing::Values(ModeCase{"by_unit_price", 1, "333", "667"},
                                           ModeCase{"by_item", 2, "350", "650"}),
                         [](const ::testing::TestParamInfo<ModeCase> &i) { return std::string(i.param.name); });

// The shares of 100 come out as 33, 34 and 33: together exactly 100, with the odd unit on the
// middle row.
TEST_F(Apportion, EqualSharesGiveTheRoundingToTheFirstRows)
{
    Estimate e = make(QStringLiteral(R"(
header amount=400 lock=2 dis_type=2
I "a" qty=1 price=100 oprice=100 #a
I "b" qty=1 price=100 oprice=100 #b
I "c" qty=1 price=100 oprice=100 #c
)"));
    (void)SumAmount(e, e.rootId(), Decimal(1));
    DisAmount2(e, e.rootId(), Decimal(100));
    EXPECT_EQ(fx.num("a", "amount"), Decimal(133));
    EXPECT_EQ(fx.num("b", "amount"), Decimal(134));
    EXPECT_EQ(fx.num("c", "amount"), Decimal(133));
}

// Three kinds of row are passed over: a locked one, one with price 0 although its oprice is 100,
// and a formula row. The formula row still follows a, whose amount it copies, so each unit given
// to a counts twice toward the total.
TEST_F(Apportion, UnavailableRowsTakeNothing)
{
    Estimate e = make(QStringLiteral(R"(
header amount=2000 lock=2 dis_type=1
I "locked" qty=1 price=500 oprice=500 amount=500 lock=2 #locked
I "free" qty=1 price=0 oprice=100 #free
I "a" qty=1 price=300 oprice=300 #a
I "<[3]*1>" #fm
)"));
    EXPECT_FALSE(DisAvalibleItem(e, fx.id("locked")));
    EXPECT_FALSE(DisAvalibleItem(e, fx.id("free")));
    EXPECT_FALSE(DisAvalibleItem(e, fx.id("fm")));
    EXPECT_TRUE(DisAvalibleItem(e, fx.id("a")));
    ASSERT_TRUE(recalculate(e, 99).ok());
    EXPECT_EQ(fx.num("locked", "amount"), Decimal(500));
    EXPECT_EQ(fx.num("free", "amount"), Decimal(100));
    EXPECT_EQ(fx.num("free", "oprice"), Decimal(100));
    // a and its formula copy share the rest: 2000 - 500 - 100 = 1400 → 700 each.
    EXPECT_EQ(fx.num("a", "amount"), Decimal(700));
    EXPECT_EQ(fx.num("fm", "amount"), Decimal(700));
}

// 1000 / 3 is stored as 333.33, and three of those make 999.99, yet the amount has to be the full
// 1000.
TEST_F(Apportion, ResidueStepGivesTheLastCentToTheUnitPrice)
{
    Estimate e = make(QStringLiteral(R"(
header amount=1000 lock=2 dis_type=1
I "a" qty=3 price=300 oprice=300 #a
)"));
    const base::Result<RecalcResult> r = recalculate(e, 99);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(fx.field("a", "oprice"), QStringLiteral("333.33"));
    EXPECT_EQ(fx.num("a", "amount"), Decimal(1000));
    EXPECT_EQ(r.value().passes, 2);
}

// The folder counts its content twice, so 200 more on the folder is only 100 more on a: 500
// becomes 600, and 2 * 600 gives the folder's 1200.
TEST_F(Apportion, FolderOfQuantityTwoTakesItsShareHalvedPerUnit)
{
    Estimate e = make(QStringLiteral(R"(
header amount=1200 lock=2 dis_type=2
F "f" qty=2 #f
  I "a" qty=1 price=500 oprice=500 #a
)"));
    (void)SumAmount(e, e.rootId(), Decimal(1));
    ASSERT_EQ(fx.num("f", "amount"), Decimal(1000));
    DisAmount2(e, e.rootId(), Decimal(200));
    EXPECT_EQ(fx.num("a", "amount"), Decimal(600));
    (void)SumAmount(e, e.rootId(), Decimal(1));
    EXPECT_EQ(fx.num("f", "amount"), Decimal(1200));
}

struct PassCase
{
    const char *name;
    int sumType, sumCount, budget;
};

class PassSetting : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassSetting, GivesTheBudget)
{
    EXPECT_EQ(passBudget(GetParam().sumType, GetParam().sumCount), GetParam().budget);
}

// Type 1 gives 99 and type 2 gives 1, both with a count of 7 that plays no part; types 3 and 0
// take the count, and a count of 0 under type 3 becomes 1.
INSTANTIATE_TEST_SUITE_P(Cases, PassSetting,
                         ::testing::Values(PassCase{"best", 1, 7, 99}, PassCase{"one", 2, 7, 1},
                                           PassCase{"counted", 3, 5, 5}, PassCase{"count_zero", 3, 0, 1},
                                           PassCase{"other", 0, 4, 4}),
                         [](const ::testing::TestParamInfo<PassCase> &i) { return std::string(i.param.name); });

// A difference that cannot vanish: items weighted by a formula, with a price step of
// hundreds, keep a residue; a pass without progress ends the run whatever the budget.
TEST_F(Apportion, NoProgressEndsThePassesWhateverTheBudget)
{
    for (const int budget : {1, 5, 99}) {
        // A fresh fixture for each budget, since recalculation writes into the rows.
        EstimateFixture f;
        ASSERT_TRUE(f.build(QStringLiteral(R"(
header amount=1050 lock=2 dis_type=1 dec1000=-2 decs=-2
I "a" qty=1 price=500 oprice=500 #a
I "b" qty=1 price=500 oprice=500 #b
I "<[1~2]*0.1>" #fm
)")).ok());
        Estimate e = f.estimate().value();
        const base::Result<RecalcResult> r = recalculate(e, budget);
        ASSERT_TRUE(r.ok());
        // The first pass leaves 50 too much that the hundreds step cannot take; the second
        // would change nothing, so no budget runs it.
        EXPECT_EQ(r.value().passes, 1) << budget;
        // a and b make 1000 and the formula adds a tenth, 100; the locked 1050 minus 1100 leaves
        // -50.
        EXPECT_EQ(r.value().remaining, Decimal(-50));
    }
}

// The folder's lock is settled by its own mode: its items sum to 600, the missing 300 goes out as
// 150 each, and c keeps its 100, so the header sums to 900 + 100.
TEST_F(Apportion, LockedFolderInsideAnUnlockedHeaderIsSpreadInside)
{
    Estimate e = make(QStringLiteral(R"(
header dis_type=1
F "f" qty=1 amount=900 lock=2 dis_type=2 #f
  I "a" qty=1 price=200 oprice=200 #a
  I "b" qty=1 price=400 oprice=400 #b
I "c" qty=1 price=100 oprice=100 #c
)"));
    const base::Result<RecalcResult> r = recalculate(e, 99);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().passes, 1);
    EXPECT_EQ(fx.num("a", "amount"), Decimal(350));
    EXPECT_EQ(fx.num("b", "amount"), Decimal(550));
    EXPECT_EQ(fx.num("f", "amount"), Decimal(900));
    EXPECT_EQ(fx.num("", "amount"), Decimal(1000));
}

// A locked folder keeps its own mode and passes that one on to the folder below it, so a mode set
// above stops there.
TEST_F(Apportion, ModesAreHandedDownAroundLockedFolders)
{
    Estimate e = make(QStringLiteral(R"(
header dis_type=1
F "open" #open
  F "locked" lock=2 dis_type=2 #locked
    F "inner" #inner
F "other" #other
)"));
    SetDisTypeAll(e, e.rootId(), 1);
    EXPECT_EQ(fx.num("open", "dis_type"), Decimal(1));
    EXPECT_EQ(fx.num("locked", "dis_type"), Decimal(2));
    EXPECT_EQ(fx.num("inner", "dis_type"), Decimal(2));
    SetDisType(e, e.rootId(), 2);
    EXPECT_EQ(fx.num("open", "dis_type"), Decimal(2));
    EXPECT_EQ(fx.num("other", "dis_type"), Decimal(2));
    EXPECT_EQ(fx.num("", "dis_type"), Decimal(2));
    SetDisType(e, fx.id("open"), 1);
    EXPECT_EQ(fx.num("inner", "dis_type"), Decimal(2)); // behind the locked folder
}

TEST_F(Apportion, RecalculationLeavesTheCursorOnItsRow)
{
    Estimate e = make(QStringLiteral(R"(
I "a" qty=1 price=1 oprice=1 #a
I "b" qty=1 price=1 oprice=1 #b
)"));
    // A row other than the first, so a cursor left at the top would show.
    fx.bom->goTo(2);
    ASSERT_TRUE(recalculate(e, 1).ok());
    EXPECT_EQ(fx.bom->recno(), 2);
}

} // namespace
} // namespace estimating
