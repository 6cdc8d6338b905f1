/*
 * Checks the price sheet: which columns it shows, where the cursor goes after a cell, and how an
 * entered value changes the computed amounts. The first two are plain functions tested with tables
 * of cases. The entry tests share six rows that SetUp prices in full, then change one cell and
 * compare the row and its month's sums.
 */
#include "billfixture.h"

#include "tariff/sheet.h"

#include <gtest/gtest.h>

namespace tariff {
namespace {

using testing::BillRows;

// Methods 3 and 4 show the four energy columns, and the tick adds five more for the power factor.
TEST(ShownColumns, ByMethodAndTick)
{
    const ShownColumns none;
    EXPECT_EQ(shownColumns(1, false), none);
    EXPECT_EQ(shownColumns(2, true), none); // the tick does nothing without energy pricing
    ShownColumns energy;
    energy.band = energy.energy = energy.energyPrice = energy.totalEnergy = true;
    EXPECT_EQ(shownColumns(3, false), energy);
    EXPECT_EQ(shownColumns(4, false), energy);
    ShownColumns all = energy;
    all.powerFactor = all.pfAmount = all.monthTotal = all.totalPf = all.totalWithPf = true;
    EXPECT_EQ(shownColumns(3, true), all);
    EXPECT_EQ(shownColumns(4, true), all);
}

// One move: the first four fields go into nextCell, the last is the expected answer.
struct RouteCase
{
    int method;
    int component;
    Cell from;
    bool pfShown;
    Route to;
};

// With method 3, component 1 and the power factor shown, the path is Demand, PowerFactor, Energy,
// then Demand with a 1. Leaving Energy carries a 1 throughout, while moves from Demand or
// PowerFactor to a later cell carry a 0. Component 4 leads on to PowerFactor only when that column
// is shown, otherwise to Demand.
TEST(Routes, EnterAndTabPerMethodAndComponent)
{
    const RouteCase cases[] = {
        {1, 1, Cell::Demand, false, {1, Cell::Demand}},
        {2, 1, Cell::Demand, true, {1, Cell::Demand}},
        {2, 3, Cell::Demand, false, {1, Cell::Demand}},
        {3, 1, Cell::Demand, true, {0, Cell::PowerFactor}},
        {3, 1, Cell::Demand, false, {0, Cell::Energy}},
        {3, 3, Cell::Demand, true, {0, Cell::Energy}},
        {3, 1, Cell::PowerFactor, true, {0, Cell::Energy}},
        {3, 1, Cell::Energy, true, {1, Cell::Demand}},
        {3, 3, Cell::Energy, true, {1, Cell::Energy}},
        {3, 4, Cell::Energy, true, {1, Cell::PowerFactor}},
        {3, 4, Cell::Energy, false, {1, Cell::Demand}},
        {4, 1, Cell::Energy, true, {1, Cell::Demand}},
        {4, 2, Cell::Energy, true, {1, Cell::Demand}},
        {4, 2, Cell::Demand, true, {0, Cell::Energy}},
        {4, 3, Cell::Energy, false, {1, Cell::Energy}},
        {4, 4, Cell::Energy, true, {1, Cell::PowerFactor}},
        {4, 4, Cell::Energy, false, {1, Cell::Demand}},
    };
    for (const RouteCase &c : cases)
        EXPECT_EQ(nextCell(c.method, c.component, c.from, c.pfShown), c.to)
            << "method " << c.method << " component " << c.component << " from " << int(c.from) << " pf "
            << c.pfShown;
}

class Entries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests address rows by record number, so the order of these calls matters. Rows 1 and 4
        // are the component 1 rows, which carry the power factor and the month's sums.
        f.add(113, 1, 1, "90", 1000, "75"); // recno 1
        f.add(113, 1, 3, "90", 2001);       // 2
        f.add(113, 1, 4, "120", 333);       // 3
        f.add(113, 2, 1, "50", 0, "80");    // 4
        f.add(113, 2, 3, "0", 0);           // 5
        f.add(113, 2, 4, "0", 0);           // 6
        ASSERT_TRUE(priceAll(*f.rows, bill).ok());
    }

    // Moves the shared rows to recno before reading.
    Decimal at(int recno, const char *field)
    {
        f.rows->goTo(recno);
        return f.field(field);
    }

    BillRows f;
    // Built from f.tariff, so f has to stay declared above it.
    Bill bill{f.tariff, 2, 3, true, false, Decimal(100)};
};

TEST_F(Entries, DemandRepricesItsMonthOnly)
{
    const Decimal february = at(4, "add_pf");
    ASSERT_TRUE(enterDemand(*f.rows, bill, 1, Decimal(125)).ok());
    EXPECT_EQ(at(1, "over_amt"), Decimal(25));
    EXPECT_EQ(at(1, "over_price"), Decimal(98)); // (10 × 2 + 15 × 3) × 1.5 = 97.5
    EXPECT_EQ(at(2, "over_amt"), Decimal(0));     // off-peak 120 − 100 − 25
    EXPECT_EQ(at(1, "add_tol"), Decimal(3050 + 98 + 2401 + 666));
    // The base is 150 + 2900 + 2401 + 666 = 6117, and 6117 × 5 × 0.3 % = 91.755 rounds to 92.
    // Including the excess of 98 would give 93.
    EXPECT_EQ(at(1, "pf_amt"), Decimal(92));      // the base leaves the excess out
    EXPECT_EQ(at(4, "add_pf"), february);
    base::Result<Totals> t = calcTotal(*f.rows);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value().over, Decimal(98));
}

// The entry is on row 5 but the month's sums are on row 4: 1000 × 1.2 = 1200, plus the base of 100
// × 1.5 = 150.
TEST_F(Entries, EnergyRepricesChargesAndSums)
{
    ASSERT_TRUE(enterEnergy(*f.rows, bill, 5, Decimal(1000)).ok());
    EXPECT_EQ(at(5, "ch_price"), Decimal(1200));
    EXPECT_EQ(at(5, "tol_price"), Decimal(1200));
    EXPECT_EQ(at(4, "add_ch"), Decimal(1200));
    EXPECT_EQ(at(4, "add_tol"), Decimal(150 + 1200));
    EXPECT_EQ(at(4, "add_pf"), Decimal(1350)); // power factor 80: no adjustment
}

// Row 5 belongs to component 3, so the entry must fail and leave its power factor at zero.
TEST_F(Entries, PowerFactorOnTheRegularRowOnly)
{
    ASSERT_TRUE(enterPowerFactor(*f.rows, bill, 4, Decimal(70)).ok());
    EXPECT_EQ(at(4, "pf"), Decimal(70));
    EXPECT_EQ(at(4, "pf_amt"), Decimal(5)); // 150 × 10 × 0.3 % = 4.5
    EXPECT_EQ(at(4, "add_pf"), Decimal(155));
    EXPECT_FALSE(enterPowerFactor(*f.rows, bill, 5, Decimal(70)).ok());
    EXPECT_TRUE(at(5, "pf").isZero());
}

// The same bill is used again without being rebuilt, and still has to price with the new rate: 100
// × 2 = 200.
TEST_F(Entries, ChangedTariffRepricesWhenPricedAgain)
{
    f.setTariff("h_n_a", "2");
    ASSERT_TRUE(priceAll(*f.rows, bill).ok());
    EXPECT_EQ(at(1, "base_price"), Decimal(200));
    EXPECT_EQ(at(4, "kw_price"), Decimal(2));
}

} // namespace
} // namespace tariff
