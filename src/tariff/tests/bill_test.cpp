/*
 * Checks the pricing functions against expected amounts, from single prices and the tenth band up
 * to whole months, totals over several months and period arithmetic. A month test adds rows
 * through BillRows, describes class, method and capacity in a Bill, runs calcOverAmt, then calcP,
 * then calcPfAmt where the sums matter, and reads the fields back. These functions hand results on
 * through the stored row fields, so their order counts, and a test must stand on the right row
 * with goRow before it reads. Decimal amounts are given as text, which keeps binary fractions out
 * of the comparison.
 */
#include "billfixture.h"

#include "db/big5.h"

#include "tariff/bill.h"
#include "tariff/period.h"

#include <gtest/gtest.h>

#include <vector>

namespace tariff {
namespace {

using testing::BillRows;

// Demand and energy entered for one row before pricing. The power factor is not here, since it
// belongs to the month and is given to the component-1 row alone.
struct InRow
{
    int component;
    const char *amt;
    qint64 chAmt;
};

// Expected fields of one component row.
struct OutRow
{
    int component;
    // Demand above the capacity, less the excess already counted on earlier components. With
    // capacity 100 and demands of 120, 130 and 150 under method 4, the rows get 20, then 130 - 100
    // - 20 = 10, then 150 - 100 - 30 = 20. A negative remainder becomes 0.
    const char *overAmt;
    const char *kwPrice;
    // Capacity times kwPrice on the component-1 row, rounded half up: 95 × 1.5 = 142.5 gives 143.
    // The other components expect 0 here even where they have a kwPrice.
    const char *basePrice;
    // Kilowatts within the band cost double, those past it triple. An excess of 25 with a band of
    // 10 at price 2 is 10 × 2 × 2 + 15 × 2 × 3 = 130. Rounding is done on the sum: 11 over at 1.5
    // is 30 + 4.5 = 34.5, so 35.
    const char *overPrice;
    const char *chPer;
    // Energy times chPer, rounded to whole units: 2001 × 1.2 = 2401.2 gives 2401.
    const char *chPrice;
    // Base, excess and energy charges of the row added together. On a low-voltage component-1 row
    // without the tick the total is 263 higher: 24 + 263 = 287 under method 1, and 16 + 42 + 263 =
    // 321 under method 3.
    const char *tolPrice;
};

struct MonthCase
{
    const char *name;
    int method;
    // In these cases 3 and 4 are low voltage and 2 is high voltage.
    int voltageClass;
    bool powerFactor;
    // The tick that takes the monthly surcharge off a low-voltage bill. High voltage carries no
    // surcharge even when this is false.
    bool nonTimeTariff;
    const char *capacity;
    int month;
    // A "0" is priced like any other factor when the adjustment applies: it is 80 points short of
    // 80, so 80 × 0.3 % = 24 % of 6117 gives 1468.
    const char *pf;
    std::vector<InRow> rows;
    std::vector<OutRow> expected;
    // Month sums on the component-1 row.
    const char *addTol;
    const char *addOver;
    const char *addCh;
    // Signed: each point below 80 adds 0.3 % of base plus energy charges, each point above takes
    // off 0.15 %. On 150 + 5967 = 6117, a factor of 75 gives 91.755, so 92, and a factor of 90
    // gives -92. Methods 1 and 2 expect 0 even with powerFactor set.
    const char *pfAmt;
    // addTol plus pfAmt, so a rebate lowers it: 6137 - 92 = 6045.
    const char *addPf;
};

// The cases sit where the rules turn: excess at the band and one past it, off-peak excess above
// and below the regular one, power factor below, at and above 80. Where Saturday's 120 replaces an
// off-peak 90, the 20 over at 0.4 costs 8 + 12 = 20. Where method 4 has no regular demand, the
// semi-peak 130 puts 30 over on component 1, costing 48 + 144 = 192, and component 2 keeps no
// excess of its own.
const MonthCase kMonthCases[] = {
    // The July example: 25 kW over 100, band 10.
    {"Method1SummerExcessPastBand", 1, 2, true, false, "100", 7, "75",
     {{1, "125", 1000}},
     {{1, "25", "2", "200", "130", "0", "0", "330"}},
     "330", "130", "0", "0", "330"},
    {"Method1ExcessExactlyAtBand", 1, 2, false, false, "100", 3, "0",
     {{1, "110", 0}},
     {{1, "10", "1.5", "150", "30", "0", "0", "180"}},
     "180", "30", "0", "0", "180"},
    {"Method1ExcessOneOverBandRoundsHalfUp", 1, 2, false, false, "100", 3, "0",
     {{1, "111", 0}},
     {{1, "11", "1.5", "150", "35", "0", "0", "185"}},
     "185", "35", "0", "0", "185"},
    // A tenth of 95 is 9.5: the band is 10, so 10 kW over is still doubled.
    {"Capacity95BandRoundsUpAtBand", 1, 2, false, false, "95", 3, "0",
     {{1, "105", 0}},
     {{1, "10", "1.5", "143", "30", "0", "0", "173"}},
     "173", "30", "0", "0", "173"},
    {"Capacity95BandRoundsUpPastBand", 1, 2, false, false, "95", 3, "0",
     {{1, "106", 0}},
     {{1, "11", "1.5", "143", "35", "0", "0", "178"}},
     "178", "35", "0", "0", "178"},
    {"Method1NoExcess", 1, 2, false, false, "100", 10, "0",
     {{1, "99.5", 0}},
     {{1, "0", "2", "200", "0", "0", "0", "200"}},
     "200", "0", "0", "0", "200"},
    {"Method2OffPeakExcessBeyondRegular", 2, 2, true, false, "100", 7, "50",
     {{1, "105", 500}, {3, "120", 500}},
     {{1, "5", "2", "200", "20", "0", "0", "220"}, {3, "15", "0.5", "0", "18", "0", "0", "18"}},
     "238", "38", "0", "0", "238"},
    {"Method2OffPeakWithinRegularExcess", 2, 2, false, false, "100", 11, "0",
     {{1, "130", 0}, {3, "125", 0}},
     {{1, "30", "1.5", "150", "120", "0", "0", "270"}, {3, "0", "0.4", "0", "0", "0", "0", "0"}},
     "270", "120", "0", "0", "270"},
    // Saturday demand lifts the off-peak demand and has no excess of its own.
    {"Method3SaturdayLiftsOffPeak", 3, 2, false, false, "100", 1, "0",
     {{1, "90", 1000}, {3, "90", 2001}, {4, "120", 333}},
     {{1, "0", "1.5", "150", "0", "2.9", "2900", "3050"},
      {3, "20", "0.4", "0", "20", "1.2", "2401", "2421"},
      {4, "0", "0", "0", "0", "2", "666", "666"}},
     "6137", "20", "5967", "0", "6137"},
    {"Method3PowerFactorSurcharge", 3, 2, true, false, "100", 1, "75",
     {{1, "90", 1000}, {3, "90", 2001}, {4, "120", 333}},
     {{1, "0", "1.5", "150", "0", "2.9", "2900", "3050"},
      {3, "20", "0.4", "0", "20", "1.2", "2401", "2421"},
      {4, "0", "0", "0", "0", "2", "666", "666"}},
     "6137", "20", "5967", "92", "6229"},
    {"Method3PowerFactorRebate", 3, 2, true, false, "100", 1, "90",
     {{1, "90", 1000}, {3, "90", 2001}, {4, "120", 333}},
     {{1, "0", "1.5", "150", "0", "2.9", "2900", "3050"},
      {3, "20", "0.4", "0", "20", "1.2", "2401", "2421"},
      {4, "0", "0", "0", "0", "2", "666", "666"}},
     "6137", "20", "5967", "-92", "6045"},
    {"Method3PowerFactorLeftAtZero", 3, 2, true, false, "100", 1, "0",
     {{1, "90", 1000}, {3, "90", 2001}, {4, "120", 333}},
     {{1, "0", "1.5", "150", "0", "2.9", "2900", "3050"},
      {3, "20", "0.4", "0", "20", "1.2", "2401", "2421"},
      {4, "0", "0", "0", "0", "2", "666", "666"}},
     "6137", "20", "5967", "1468", "7605"},
    {"Method3PowerFactorAtEighty", 3, 2, true, false, "100", 8, "80",
     {{1, "100", 100}, {3, "50", 100}, {4, "50", 100}},
     {{1, "0", "2", "200", "0", "3.1", "310", "510"},
      {3, "0", "0.5", "0", "0", "1.3", "130", "130"},
      {4, "0", "0", "0", "0", "2.1", "210", "210"}},
     "850", "0", "650", "0", "850"},
    // Surcharge and rebate ignore the over-contract charge: base 200 + energy 450 here.
    {"Method3SurchargeBaseLeavesOutExcess", 3, 2, true, false, "100", 8, "70",
     {{1, "120", 100}, {3, "0", 0}, {4, "0", 100}},
     {{1, "20", "2", "200", "100", "3.1", "310", "610"},
      {3, "0", "0.5", "0", "0", "1.3", "0", "0"},
      {4, "0", "0", "0", "0", "2.1", "210", "210"}},
     "820", "100", "520", "22", "842"},
    // No regular demand: the semi-peak demand stands in for the regular excess.
    {"Method4WithoutRegularDemand", 4, 1, false, false, "100", 3, "0",
     {{1, "0", 100}, {2, "130", 200}, {3, "100", 300}, {4, "0", 400}},
     {{1, "30", "2.4", "240", "192", "3.33", "333", "765"},
      {2, "0", "1.8", "0", "0", "2.22", "444", "444"},
      {3, "0", "0.6", "0", "0", "1.11", "333", "333"},
      {4, "0", "0", "0", "0", "1.99", "796", "796"}},
     "2338", "192", "1906", "0", "2338"},
    {"Method4ExcessOnEveryContract", 4, 1, true, false, "100", 3, "85",
     {{1, "120", 0}, {2, "130", 0}, {3, "150", 0}, {4, "0", 0}},
     {{1, "20", "2.4", "240", "120", "3.33", "0", "360"},
      {2, "10", "1.8", "0", "36", "2.22", "0", "36"},
      {3, "20", "0.6", "0", "30", "1.11", "0", "30"},
      {4, "0", "0", "0", "0", "1.99", "0", "0"}},
     "426", "186", "0", "-2", "424"},
    // Low voltage without the tick carries the monthly surcharge on the regular row.
    {"LowVoltageMonthlySurchargeMethod1", 1, 3, false, false, "10", 7, "0",
     {{1, "8", 0}},
     {{1, "0", "2.36", "24", "0", "0", "0", "287"}},
     "287", "0", "0", "0", "287"},
    {"LowVoltageTickedHasNoSurcharge", 1, 4, false, true, "10", 2, "0",
     {{1, "8", 0}},
     {{1, "0", "1.6", "16", "0", "0", "0", "16"}},
     "16", "0", "0", "0", "16"},
    {"LowVoltageMonthlySurchargeMethod3", 3, 4, false, false, "10", 2, "0",
     {{1, "8", 10}, {3, "5", 10}, {4, "5", 10}},
     {{1, "0", "1.6", "16", "0", "4.2", "42", "321"},
      {3, "0", "0", "0", "0", "1.7", "17", "17"},
      {4, "0", "0", "0", "0", "3.1", "31", "31"}},
     "369", "0", "90", "0", "369"},
    {"HighVoltageNeverCarriesSurcharge", 1, 2, false, false, "10", 2, "0",
     {{1, "8", 0}},
     {{1, "0", "1.5", "15", "0", "0", "0", "15"}},
     "15", "0", "0", "0", "15"},
};

class MonthBill : public ::testing::TestWithParam<MonthCase>
{
};

TEST_P(MonthBill, PricesEveryField)
{
    const MonthCase &c = GetParam();
    BillRows f;
    for (const InRow &r : c.rows)
        f.add(113, c.month, r.component, r.amt, r.chAmt, r.component == 1 ? c.pf : "0");
    Bill bill{f.tariff, c.voltageClass, c.method, c.powerFactor, c.nonTimeTariff, Decimal::of(c.capacity)};

    // The excess has to be stored first because calcP charges for it, and the month sums come last
    // because they add up what calcP wrote.
    ASSERT_TRUE(calcOverAmt(*f.rows, bill, 113, c.month).ok());
    ASSERT_TRUE(calcP(*f.rows, bill, 113, c.month).ok());
    ASSERT_TRUE(calcPfAmt(*f.rows, bill, 113, c.month, getPf(*f.rows, 113, c.month)).ok());

    for (const OutRow &e : c.expected) {
        ASSERT_TRUE(f.goRow(113, c.month, e.component)) << e.component;
        const std::pair<const char *, const char *> fields[] = {
            {"over_amt", e.overAmt}, {"kw_price", e.kwPrice}, {"base_price", e.basePrice}, {"over_price", e.overPrice},
            {"ch_per", e.chPer},     {"ch_price", e.chPrice}, {"tol_price", e.tolPrice}};
        for (const auto &[name, want] : fields)
            EXPECT_EQ(f.field(name).toString().toStdString(), Decimal::of(want).toString().toStdString()) << "component " << e.component << " " << name;
    }
    // The loop above ended on the last component, so the table must go back to the row that holds
    // the sums.
    ASSERT_TRUE(f.goRow(113, c.month, 1));
    const std::pair<const char *, const char *> sums[] = {
        {"add_tol", c.addTol}, {"add_over", c.addOver}, {"add_ch", c.addCh}, {"pf_amt", c.pfAmt}, {"add_pf", c.addPf}};
    for (const auto &[name, want] : sums)
        EXPECT_EQ(f.field(name).toString().toStdString(), Decimal::of(want).toString().toStdString()) << name;
    // Sums live on the component-1 row only.
    for (const OutRow &e : c.expected) {
        if (e.component == 1)
            continue;
        ASSERT_TRUE(f.goRow(113, c.month, e.component));
        EXPECT_TRUE(f.field("add_pf").isZero()) << e.component;
        EXPECT_TRUE(f.field("pf_amt").isZero()) << e.component;
    }
}

// The case name becomes part of the test name, so gtest needs it to be unique, non-empty and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MonthBill, ::testing::ValuesIn(kMonthCases),
                         [](const ::testing::TestParamInfo<MonthCase> &i) { return std::string(i.param.name); });

// Demand prices by season: the field is built from class, season and component.
struct KwPriceCase
{
    int voltageClass;
    int month;
    int component;
    const char *want;
};

TEST(KwPrice, FieldByClassSeasonAndComponent)
{
    BillRows f;
    // Months 6, 7, 10 and 11 straddle both ends of summer: class 2, component 1 goes 1.5, 2, 2,
    // 1.5. A combination without a price, such as component 4, gives 0 in a successful result and
    // not a failure.
    const KwPriceCase cases[] = {
        {2, 6, 1, "1.5"}, {2, 7, 1, "2"},   {2, 10, 1, "2"},  {2, 11, 1, "1.5"}, {2, 12, 2, "1.1"},
        {2, 8, 2, "1.25"}, {2, 9, 3, "0.5"}, {2, 1, 3, "0.4"}, {2, 7, 4, "0"},   {1, 3, 1, "2.4"},
        {3, 7, 1, "2.36"}, {3, 1, 1, "1.73"}, {4, 7, 1, "2.2"}, {3, 7, 2, "0"}, // d_s_b is not a field
    };
    for (const KwPriceCase &c : cases) {
        Bill bill{f.tariff, c.voltageClass, 4, false, false, Decimal(100)};
        base::Result<Decimal> p = kwPrice(bill, c.month, componentName(c.component), c.component);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.value().toString(), Decimal::of(c.want).toString())
            << "class " << c.voltageClass << " month " << c.month << " component " << c.component;
    }
    Bill bill{f.tariff, 2, 1, false, false, Decimal(100)};
    // Class 2 in July has a price of 2 for component 1, so the zero comes from the blank name
    // alone.
    EXPECT_TRUE(kwPrice(bill, 7, QStringLiteral("   "), 1).value().isZero()); // a row without a name
}

struct ChPerCase
{
    int voltageClass;
    int month;
    const char *band;
    // Number of time sections, as text. It changes the price of the same band: outside summer,
    // class 2 pays 2 for the Saturday semi-peak with two sections and 1.8 with three.
    const char *section;
    const char *want;
};

TEST(ChPer, FieldBySeasonSectionAndBand)
{
    BillRows f;
    // An unknown or empty band, like a band that the section count does not have, gives 0 with
    // ok() still true.
    const ChPerCase cases[] = {
        {2, 7, "尖峰", "2", "3.1"},     {2, 6, "尖峰", "2", "2.9"},      {2, 10, "離峰", "2", "1.3"},
        {2, 11, "週六半尖峰", "2", "2"}, {2, 8, "半尖峰", "3", "2.7"},   {2, 3, "週六半尖峰", "3", "1.8"},
        {1, 3, "尖峰", "3", "3.33"},    {2, 7, "半尖峰", "2", "0"}, // no two-section semi-peak field
        {2, 7, "其他", "2", "0"},       {2, 7, "", "3", "0"},
    };
    for (const ChPerCase &c : cases) {
        Bill bill{f.tariff, c.voltageClass, 4, false, false, Decimal(100)};
        // The band is looked up by its padded name. Ten is a count of Big5 bytes, two for each
        // Chinese character, so a two-character name gets six blanks and a five-character name
        // none.
        base::Result<Decimal> p = chPer(bill, c.month, db::big5PadRight(QString::fromUtf8(c.band), 10),
                                        QLatin1String(c.section));
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.value().toString(), Decimal::of(c.want).toString()) << c.band << " month " << c.month;
    }
}

TEST(Components, PerMethodWithNamesPaddedByBytes)
{
    EXPECT_EQ(components(1), (QList<int>{1}));
    EXPECT_EQ(components(2), (QList<int>{1, 3}));
    EXPECT_EQ(components(3), (QList<int>{1, 3, 4}));
    EXPECT_EQ(components(4), (QList<int>{1, 2, 3, 4}));
    // A method outside 1 to 4 has no components; it is not an error.
    EXPECT_TRUE(components(5).isEmpty());
    EXPECT_EQ(componentName(1), QStringLiteral("經常      "));
    EXPECT_EQ(componentName(4), QStringLiteral("週六半尖峰"));
    EXPECT_EQ(bandName(1), QStringLiteral("尖峰      "));
    EXPECT_EQ(bandName(2), QStringLiteral("半尖峰    "));
    // Fixed widths, right-aligned: year in 4, month in 2, component in 1, so " 113", " 7" and "3".
    EXPECT_EQ(rowKey(113, 7, 3), QByteArray(" 113 73"));
    // The same key with the capacity appended in 6 places: "  99", "12", "1", "   120".
    EXPECT_EQ(candidateKey(99, 12, 1, Decimal::of("120")), QByteArray("  99121   120"));
}

// An exact tenth stays as it is and any fraction goes up: 90 gives 9, while 91 gives 9.1 and so
// 10. Capacity 0 gives a band of 0.
TEST(TenPercentBand, TenthRoundedUp)
{
    const std::pair<const char *, int> cases[] = {{"100", 10}, {"95", 10}, {"91", 10}, {"90", 9}, {"5", 1}, {"0", 0}};
    for (const auto &[capacity, want] : cases)
        EXPECT_EQ(tenPercentBand(Decimal::of(capacity)), Decimal(want)) << capacity;
}

// Method 3 has components 1, 3 and 4, but only row 1 exists. Each step must still succeed, and the
// month sum is that row alone: 200 base + 130 excess = 330.
TEST(MonthRows, ComponentWithoutRowIsSkipped)
{
    BillRows f;
    f.add(113, 7, 1, "125");
    Bill bill{f.tariff, 2, 3, false, false, Decimal(100)};
    ASSERT_TRUE(calcOverAmt(*f.rows, bill, 113, 7).ok());
    ASSERT_TRUE(calcP(*f.rows, bill, 113, 7).ok());
    ASSERT_TRUE(calcPfAmt(*f.rows, bill, 113, 7, Decimal()).ok());
    ASSERT_TRUE(f.goRow(113, 7, 1));
    EXPECT_EQ(f.field("add_tol"), Decimal(330));
}

// August holds the same 125 demand as July, so it would show an excess of 25 if the July run
// reached it.
TEST(MonthRows, OtherMonthsAreLeftAlone)
{
    BillRows f;
    f.add(113, 7, 1, "125");
    f.add(113, 8, 1, "125");
    Bill bill{f.tariff, 2, 1, false, false, Decimal(100)};
    ASSERT_TRUE(calcOverAmt(*f.rows, bill, 113, 7).ok());
    ASSERT_TRUE(calcP(*f.rows, bill, 113, 7).ok());
    ASSERT_TRUE(f.goRow(113, 8, 1));
    EXPECT_TRUE(f.field("over_amt").isZero());
    EXPECT_TRUE(f.field("tol_price").isZero());
}

// Two rows share year, month and component and differ only in capacity. The bill says 100, but the
// capacity passed to each call takes its place: 125 - 120 = 5 over, 120 × 2 = 240 base, 5 × 2 × 2
// = 20 excess, 260 in all. The row for 100 must stay unpriced.
TEST(MonthRows, CandidateCapacityPricesOnlyItsRows)
{
    BillRows f(true);
    f.add(113, 7, 1, "125", 0, "0", "100");
    f.add(113, 7, 1, "125", 0, "0", "120");
    Bill bill{f.tariff, 2, 1, false, false, Decimal(100)};
    const Decimal c = Decimal(120);
    ASSERT_TRUE(calcOverAmt(*f.rows, bill, 113, 7, c).ok());
    ASSERT_TRUE(calcP(*f.rows, bill, 113, 7, c).ok());
    ASSERT_TRUE(calcPfAmt(*f.rows, bill, 113, 7, Decimal(), c).ok());
    ASSERT_TRUE(f.goRow(113, 7, 1, "120"));
    EXPECT_EQ(f.field("over_amt"), Decimal(5));
    EXPECT_EQ(f.field("base_price"), Decimal(240));
    EXPECT_EQ(f.field("over_price"), Decimal(20));
    EXPECT_EQ(f.field("add_pf"), Decimal(260));
    ASSERT_TRUE(f.goRow(113, 7, 1, "100"));
    EXPECT_TRUE(f.field("over_amt").isZero());
    EXPECT_TRUE(f.field("add_pf").isZero());
}

TEST(Totals, PriceAllAndColumnTotals)
{
    BillRows f;
    f.add(113, 12, 1, "90", 1000, "75");
    f.add(113, 12, 3, "90", 2001);
    f.add(113, 12, 4, "120", 333);
    f.add(114, 1, 1, "125", 0, "90");
    f.add(114, 1, 3, "0", 0);
    f.add(114, 1, 4, "0", 0);
    Bill bill{f.tariff, 2, 3, true, false, Decimal(100)};
    ASSERT_TRUE(priceAll(*f.rows, bill).ok());
    // Gets no bill, so the totals can come only from what pricing has stored in the rows.
    base::Result<Totals> t = calcTotal(*f.rows);
    ASSERT_TRUE(t.ok());
    // December as the non-summer method-3 case; January: base 150, excess 25 at 1.5 = 98.
    EXPECT_EQ(t.value().base, Decimal(300));
    EXPECT_EQ(t.value().over, Decimal(20 + 98));
    EXPECT_EQ(t.value().energy, Decimal(5967));
    EXPECT_EQ(t.value().total, Decimal(6137 + 248));
    EXPECT_EQ(t.value().pf, Decimal(92 - 2)); // January: 150 × 10 × 0.15 % = 2.25 → rebate 2
    EXPECT_EQ(t.value().withPf, Decimal(6229 + 246));

    // The tick off: calcAll takes the adjustment away again.
    bill.powerFactor = false;
    // Runs on the same rows without refilling them, so the earlier 92 and -2 have to be
    // overwritten, not just left out of new sums.
    ASSERT_TRUE(calcAll(*f.rows, bill).ok());
    EXPECT_TRUE(calcTotal(*f.rows).value().pf.isZero());
    EXPECT_EQ(calcTotal(*f.rows).value().withPf, Decimal(6137 + 248));
}

// Month numbers and period ends.
struct EndCase
{
    int year;
    int month;
    // Length of the period with the starting month counted, so 1 ends in the month it began.
    int months;
    int endYear;
    int endMonth;
};

TEST(Period, EndOfPeriod)
{
    // November plus 3 months covers November, December and January, and so ends in month 1 of the
    // next year. December plus 12 ends in November, not December.
    const EndCase cases[] = {{113, 1, 12, 113, 12}, {113, 2, 12, 114, 1}, {113, 12, 1, 113, 12},
                             {112, 12, 12, 113, 11}, {113, 11, 2, 113, 12}, {113, 11, 3, 114, 1}, {1, 1, 1, 1, 1}};
    for (const EndCase &c : cases) {
        base::Result<YearMonth> e = periodEnd(c.year, c.month, c.months);
        ASSERT_TRUE(e.ok()) << c.year << "/" << c.month;
        EXPECT_EQ(e.value(), (YearMonth{c.endYear, c.endMonth})) << c.year << "/" << c.month << "+" << c.months;
    }
}

TEST(Period, RefusesOutOfRange)
{
    // Accepted are months 1 to 12, years from 1 and lengths of 1 to 12; each case breaks one of
    // these. The two end fields are fillers that this test does not read.
    const EndCase cases[] = {{113, 13, 1, 0, 0}, {113, 0, 1, 0, 0}, {0, 5, 1, 0, 0}, {-1, 5, 1, 0, 0}, {113, 5, 0, 0, 0}, {113, 5, 13, 0, 0}};
    for (const EndCase &c : cases) {
        base::Result<YearMonth> e = periodEnd(c.year, c.month, c.months);
        ASSERT_FALSE(e.ok()) << c.year << "/" << c.month << "+" << c.months;
        EXPECT_EQ(e.error(), QStringLiteral("輸入用電期間不正確"));
    }
}

TEST(Period, MonthNumbersAndText)
{
    // December tests the year edge: it must come back as month 12 of 113, not as month 0 of 114.
    EXPECT_EQ(fromMonthNumber(monthNumber(113, 12)), (YearMonth{113, 12}));
    EXPECT_EQ(fromMonthNumber(monthNumber(113, 1)), (YearMonth{113, 1}));
    const Period p{{113, 2}, {114, 1}};
    // Both ends count: February 113 through January 114 is 12 months.
    EXPECT_EQ(p.months(), 12);
    EXPECT_EQ(periodText(p), QStringLiteral("113\r2\r114\r1"));
    base::Result<Period> back = parsePeriodText(periodText(p));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().end, (YearMonth{114, 1}));
    // The text needs all four parts, separated by carriage returns; with the end month left off it
    // is refused.
    EXPECT_FALSE(parsePeriodText(QStringLiteral("113\r2\r114")).ok());
    // Summer is months 7 to 10 inclusive, and all twelve months are checked so that neither edge
    // can shift.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(isSummer(m), m >= 7 && m <= 10) << m;
}

} // namespace
} // namespace tariff
