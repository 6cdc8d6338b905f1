/*
 * Checks the work tables and texts that the printouts are made from: monthly bills, detail blocks,
 * the summary, the charts, the company choice and the PDF names. Most table tests fill a BillRows,
 * build PrintWork from it and read the result back through linesOf as plain integers. The detail
 * tests go through Searched, which prices the list and runs a real capacity search first, because
 * the detail blocks draw on the tables that search leaves in the session. Expected figures are
 * small enough to follow by hand from the rows each test adds.
 */
#include "billfixture.h"

#include "db/big5.h"

#include "tariff/capacity.h"
#include "tariff/printwork.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tariff {
namespace {

using testing::BillRows;

// One work row reduced to the fields the tests compare; kw stays 0 and type empty when the table
// has no such column.
struct Line
{
    int rep;
    int year;
    int month;
    int component;
    int prtLine;
    int avgPf;
    int amt;
    int kw;
    QString type;
};

// Reads the rows in table order and leaves the cursor at the end, so a caller that needs a certain
// row has to position the table again.
std::vector<Line> linesOf(db::Table &t)
{
    std::vector<Line> out;
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip()) {
        // The cast drops any fraction, so this reader suits only whole-number expectations.
        const auto n = [&](const char *f) { return int(t.value(QLatin1String(f)).toDouble()); };
        out.push_back({n("rep_no"), n("year"), n("mon"), n("j_type_no"), n("prt_line"), n("avg_pf"), n("amt"),
                       t.fieldIndex(QStringLiteral("c_kw")) >= 0 ? n("c_kw") : 0,
                       t.fieldIndex(QStringLiteral("y_type")) >= 0 ? t.value(QStringLiteral("y_type")).toString().trimmed()
                                                                    : QString()});
    }
    return out;
}

// Month rows of a method: demand per month (the same on every component), pf per month.
void fillMonths(BillRows &r, int method, int firstMonth, const std::vector<std::pair<const char *, const char *>> &months)
{
    // Years are counted as in the bills, starting at 113; a first month of 11 with four months
    // gives 113/11, 113/12, 114/1 and 114/2.
    int year = 113, month = firstMonth;
    for (const auto &[amt, pf] : months) {
        // The power factor goes on component 1 alone; the month's other components get 0, so it is
        // stored once per month.
        for (int component : components(method))
            r.add(year, month, component, amt, 100, component == 1 ? pf : "0");
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
}

// One list of months with the shape expected of its work table. The row count is months times
// components, rounded up to a multiple of rowsPerYear.
struct BillsCase
{
    const char *name;
    int method;
    bool pf;
    int firstMonth;
    std::vector<std::pair<const char *, const char *>> months; // demand, pf
    int rows;          // PrintWork rows
    int printedRows;   // rows with prt_line 1
    int avgPf;         // on every row
};

// Case names in test output.
void PrintTo(const BillsCase &c, std::ostream *os)
{
    *os << c.name;
}

class BillsWork : public ::testing::TestWithParam<BillsCase>
{
};

TEST_P(BillsWork, MarksPrintedMonthsPadsToWholeYearsAndAveragesThePowerFactor)
{
    const BillsCase &c = GetParam();
    BillRows r;
    fillMonths(r, c.method, c.firstMonth, c.months);
    // Counted before the build, so that an index from here on means a padding row in the result.
    const int listRows = r.rows->recordCount();
    base::Result<db::Table *> work = buildBillsWork(r.session, *r.rows, c.method, c.pf);
    ASSERT_TRUE(work.ok()) << work.error().toStdString();
    const std::vector<Line> lines = linesOf(*work.value());
    ASSERT_EQ(int(lines.size()), c.rows);
    EXPECT_EQ(int(lines.size()) % rowsPerYear(c.method), 0);
    int printed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // prt_line is 0 or 1, so its sum is the number of printed rows.
        printed += lines[i].prtLine;
        EXPECT_EQ(lines[i].avgPf, c.avgPf) << i;
        if (int(i) >= listRows) { // the padding
            // Padding is told apart by rep_no 0 and month 0, and carries the year after the last
            // real row: a list ending in 114/2 is padded with year 115.
            EXPECT_EQ(lines[i].rep, 0);
            EXPECT_EQ(lines[i].month, 0);
            EXPECT_EQ(lines[i].year, lines[std::size_t(listRows - 1)].year + 1);
            EXPECT_EQ(lines[i].prtLine, 0);
        } else if (i > 0) { // in month order
            // Equal neighbours are allowed because a month has one row per component.
            EXPECT_LE(std::tie(lines[i - 1].year, lines[i - 1].month), std::tie(lines[i].year, lines[i].month));
        }
    }
    EXPECT_EQ(printed, c.printedRows);
}

// Worked figures: in the trailing case demand ends with the fourth month, so 4 of 6 rows print and
// 6 more pad to 12. Method 3 has 4 months of 3 components, 12 rows padded to 36, and (91 + 86 +
// 88) / 3 = 88.33 is expected as 88. Method 4 has 2 months of 4 components, 8 rows padded to 48.
INSTANTIATE_TEST_SUITE_P(
    Cases, BillsWork,
    ::testing::Values(
        // Exactly twelve months of method 1: no padding; the power factor not considered.
        BillsCase{"TwelveMonthsMethod1NoPadding", 1, false, 1,
                  {{"100", "90"}, {"100", "90"}, {"100", "90"}, {"100", "90"}, {"100", "90"}, {"100", "90"},
                   {"100", "90"}, {"100", "90"}, {"100", "90"}, {"100", "90"}, {"100", "90"}, {"100", "90"}},
                  12, 12, 0},
        // The last two months without demand keep prt_line 0; a month of 0 inside is printed.
        BillsCase{"TrailingMonthsWithoutDemand", 1, false, 3,
                  {{"100", "0"}, {"0", "0"}, {"90", "0"}, {"80", "0"}, {"0", "0"}, {"0", "0"}}, 12, 4, 0},
        // Method 3 across a year end, padded to 36 rows; pf 0 months left out of the average.
        BillsCase{"Method3PaddedAveragePf", 3, true, 11,
                  {{"100", "91"}, {"100", "0"}, {"100", "86"}, {"100", "88"}}, 36, 12, 88},
        // Not considered: avg_pf stays 0.
        BillsCase{"PowerFactorNotConsidered", 4, false, 1, {{"100", "91"}, {"120", "85"}}, 48, 8, 0}),
    [](const ::testing::TestParamInfo<BillsCase> &i) { return std::string(i.param.name); });

// A searched calculation: the list, the copies and work2 of a real search.
struct Searched
{
    // The bill and the detail sources hold pointers into this list, so the Searched object has to
    // outlive both.
    BillRows list;
    Bill bill;
    // Gives each component of a month the same demand through fillMonths. The lambda captures by
    // reference, which holds because the other constructor calls it before returning.
    Searched(int method, bool pf, const std::vector<std::pair<const char *, const char *>> &months)
        : Searched(method, pf, [&](BillRows &r) { fillMonths(r, method, 1, months); })
    {
    }
    Searched(int method, bool pf, const std::function<void(BillRows &)> &fill)
    {
        fill(list);
        bill = Bill{list.tariff, 2, method, pf, false, Decimal(100)};
        // Pricing has to come before the request is built, since calcTotal sums the priced rows.
        // The step is 10 and the present capacity 100; the empty last member means no status
        // callback.
        EXPECT_TRUE(priceAll(*list.rows, bill).ok());
        SearchRequest req{&bill, list.rows, 10, Decimal(100), calcTotal(*list.rows).value(), {}, QStringLiteral("C1"), {}};
        EXPECT_TRUE(searchBest(list.session, req).ok());
    }
    db::Table &work2() { return *list.session.table(QLatin1String(kWork2)); }
    // Rows count from 1: row 1 is the present capacity, which the search leaves ticked, row 2 the
    // best, and the comparison capacities follow. The cursor stays on the row that was set.
    void tick(int row, bool on)
    {
        work2().goTo(row);
        ASSERT_TRUE(work2().setValue(QStringLiteral("y_printer"), on ? 1 : 0));
    }
    DetailSources sources()
    {
        // Filled by position with four pointers of the same type, so a swapped pair would still
        // compile.
        return {list.rows, &work2(), list.session.table(QLatin1String(kWorkBest)),
                list.session.table(QLatin1String(kWorkAll)), Decimal(100)};
    }
};

// February has neither demand nor power factor while the months around it do, which puts the gap
// inside the year and not at its end.
const std::vector<std::pair<const char *, const char *>> kYear = {
    {"100", "90"}, {"0", "0"}, {"120", "86"}, {"130", "88"}, {"110", "80"}, {"100", "81"},
    {"105", "82"}, {"115", "83"}, {"125", "84"}, {"135", "85"}, {"90", "86"}, {"95", "87"}};

// Only the present row is ticked after a search, so one block is left: 12 months of 2 components
// make 24 rows, a full year without padding. Unlike in the bills table, a month without demand is
// not printed even when later months have some.
TEST(DetailWork, NoTickedComparisonPrintsBlock1Only)
{
    Searched s(2, false, kYear);
    base::Result<db::Table *> work = buildDetailWork(s.list.session, s.sources(), 2, false);
    ASSERT_TRUE(work.ok()) << work.error().toStdString();
    const std::vector<Line> lines = linesOf(*work.value());
    ASSERT_EQ(lines.size(), 24u);
    for (const Line &l : lines) {
        EXPECT_EQ(l.rep, 1);
        EXPECT_EQ(l.kw, 100);
        EXPECT_EQ(l.type, QStringLiteral("原訂定"));
        EXPECT_EQ(l.prtLine, l.month == 2 ? 0 : 1) << l.month;
    }
}

// Each block has 4 months of 3 components, 12 rows padded to 36, and the three ticked capacities
// make 108 rows. The blocks follow the order of the ticked rows: present, best, comparison.
TEST(DetailWork, BlocksOfTheTickedRowsPaddedWithDemandClearedWhereBlock1HasNone)
{
    Searched s(3, true, {{"100", "90"}, {"0", "0"}, {"120", "80"}, {"130", "70"}});
    s.tick(2, true); // the best
    s.tick(5, true); // a comparison row
    // The capacities are read back from the search result, so the test does not depend on which
    // one turned out best.
    s.work2().goTo(5);
    const int compared = int(s.work2().value(QStringLiteral("y_c_kw")).toDouble());
    s.work2().goTo(2);
    const int best = int(s.work2().value(QStringLiteral("y_c_kw")).toDouble());
    base::Result<db::Table *> work = buildDetailWork(s.list.session, s.sources(), 3, true);
    ASSERT_TRUE(work.ok()) << work.error().toStdString();
    const std::vector<Line> lines = linesOf(*work.value());
    ASSERT_EQ(lines.size(), 3u * 36u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        // Index 50, for example, lies in block 50 / 36 + 1 = 2 at position 14, which is past the
        // 12 real rows and so padding.
        const int block = int(i / 36) + 1;
        EXPECT_EQ(l.rep, block) << i;
        const bool padding = i % 36 >= 12;
        if (padding) {
            // Padding here differs from that of the bills table: it keeps the block's number and
            // year and takes the next month, not month 0 of the next year.
            EXPECT_EQ(l.year, 113);
            EXPECT_EQ(l.month, 5); // the block's last month plus 1
            EXPECT_EQ(l.prtLine, 0);
            continue;
        }
        EXPECT_EQ(l.kw, block == 1 ? 100 : block == 2 ? best : compared);
        EXPECT_EQ(l.type, block == 1 ? QStringLiteral("原訂定") : block == 2 ? QStringLiteral("最佳") : QString());
        // Blocks 2 and 3 must show the same gap as block 1, or the printed demands would differ
        // between capacities for the same month.
        if (l.month == 2) {
            EXPECT_EQ(l.amt, 0);
        }
        EXPECT_EQ(l.prtLine, l.month == 2 ? 0 : 1);
        // February's power factor of 0 is left out; counted in, the average would be 240 / 4 = 60.
        EXPECT_EQ(l.avgPf, 80); // (90 + 80 + 70) / 3 in every block
    }
}

// For a month whose component 1 has no demand, the search puts the component 2 demand into its
// copy, 120 in January here. The detail has to go back to the 0 of the calculated list.
TEST(DetailWork, Method4CopiedRegularDemandIsClearedWhereTheCalculationHasNone)
{
    // Written out row by row because fillMonths cannot give the components of one month different
    // demands.
    Searched s(4, false, [](BillRows &r) {
        const std::pair<int, std::vector<const char *>> months[] = {{1, {"0", "120", "80", "90"}},
                                                                    {2, {"100", "110", "70", "60"}}};
        for (const auto &[month, amts] : months)
            for (int k = 1; k <= 4; ++k)
                r.add(113, month, k, amts[std::size_t(k - 1)], 100);
    });
    s.tick(2, true);
    base::Result<db::Table *> work = buildDetailWork(s.list.session, s.sources(), 4, false);
    ASSERT_TRUE(work.ok()) << work.error().toStdString();
    int checked = 0;
    for (const Line &l : linesOf(*work.value())) {
        if (l.rep != 2 || l.month != 1 || l.component != 1)
            continue;
        EXPECT_EQ(l.amt, 0); // the copy holds 120 here
        ++checked;
    }
    // Exactly one row fits the filter, so the test cannot pass by finding none.
    EXPECT_EQ(checked, 1);
}

// Of the ticked rows, 100, 110 and 120 KW tie at 5000 and 130 KW costs 6000; the 4000 row is not
// ticked and must not win. The result reports 100 KW, the first of the tied rows, with its base of
// 100 * 10 = 1000.
TEST(SummaryWork, PresentRowCheapestIsLabelledBestAndTiesAreAllBest)
{
    BillRows r;
    base::Result<db::Table *> made = createComparisonTable(r.session);
    ASSERT_TRUE(made.ok());
    db::Table &w = *made.value();
    const std::tuple<int, const char *, int, int> rows[] = {
        {1, "原訂定", 100, 5000}, {1, "最佳", 110, 5000}, {0, "", 90, 4000}, {1, "", 120, 5000}, {1, "", 130, 6000}};
    for (const auto &[tick, type, kw, total] : rows) {
        // y_tol is one more than y_addpf, so the returned total tells which of the two columns was
        // compared.
        ASSERT_TRUE(w.appendValues({{QStringLiteral("y_printer"), tick}, {QStringLiteral("y_type"), QString::fromUtf8(type)},
                                    {QStringLiteral("y_c_kw"), kw}, {QStringLiteral("y_addpf"), total},
                                    {QStringLiteral("y_tol"), total + 1}, {QStringLiteral("y_base"), kw * 10}}));
    }
    base::Result<SummaryBest> best = buildSummaryWork(r.session, w, 3);
    ASSERT_TRUE(best.ok()) << best.error().toStdString();
    EXPECT_EQ(best.value().kw, Decimal(100));
    EXPECT_EQ(best.value().total, Decimal(5000));
    EXPECT_EQ(best.value().base, Decimal(1000));
    db::Table &work = *r.session.table(QStringLiteral("PrintWork"));
    // Four ticked rows are filled up to 12.
    ASSERT_EQ(work.recordCount(), 12);
    QStringList types;
    for (bool more = work.goTop(); more && !work.eof(); more = work.skip())
        types.append(work.value(QStringLiteral("y_type")).toString().trimmed());
    // The present row loses its own label to the best one, and the dearer 130 KW row stays blank.
    EXPECT_EQ(types.mid(0, 4), (QStringList{QStringLiteral("最佳"), QStringLiteral("最佳"), QStringLiteral("最佳"), QString()}));
    // Methods 1 and 2 compare y_tol.
    base::Result<SummaryBest> byTol = buildSummaryWork(r.session, w, 1);
    ASSERT_TRUE(byTol.ok());
    // 5000 + 1, the lowest y_tol among the ticked rows.
    EXPECT_EQ(byTol.value().total, Decimal(5001));
}

// Method 1 charts tol_price and method 4 add_pf, each from the component 1 row: the 999 on
// component 3 is not added. Amounts are rounded to whole units and grouped by thousands, so
// 12345.4 becomes 12,345 and 23456.6 becomes 23,457.
TEST(ChartText, MonthlyBillsByteForByte)
{
    BillRows r;
    r.add(114, 11, 1, "100");
    // set() writes to the row just appended, so each month's amounts have to be set before the
    // next add().
    r.set("tol_price", "12345.4");
    r.set("add_pf", "23456.6");
    r.add(114, 11, 3, "100");
    r.set("tol_price", "999");
    r.add(114, 12, 1, "100");
    r.set("tol_price", "800");
    r.set("add_pf", "1234567");
    // The ideographic space that closes each data line, built from its code point because it is
    // easily mistaken for a plain blank in a literal.
    const QString u3000(QChar(0x3000));
    EXPECT_EQ(billChartText(*r.rows, 1).value(),
              QStringLiteral(" \t電費\r\n114年11月\t12,345") + u3000 + QStringLiteral("\r\n114年12月\t800") + u3000 + QStringLiteral("\r\n"));
    EXPECT_EQ(billChartText(*r.rows, 4).value(), QStringLiteral(" \t電費\r\n114年11月\t23,457") + u3000
                                                     + QStringLiteral("\r\n114年12月\t1,234,567") + u3000 + QStringLiteral("\r\n"));
}

// Two rows drop out, 90 KW for want of a tick and the ticked one for its capacity of 0, which
// leaves three data lines in table order.
TEST(ChartText, TotalsByCapacityTickedRowsAboveZero)
{
    BillRows r;
    db::Table &w = *createComparisonTable(r.session).value();
    const std::tuple<int, const char *, int, int> rows[] = {
        {1, "原訂定", 100, 512345}, {1, "最佳", 110, 500000}, {0, "", 90, 4000}, {1, "", 0, 7}, {1, "", 130, 600000}};
    for (const auto &[tick, type, kw, total] : rows)
        ASSERT_TRUE(w.appendValues({{QStringLiteral("y_printer"), tick}, {QStringLiteral("y_type"), QString::fromUtf8(type)},
                                    {QStringLiteral("y_c_kw"), kw}, {QStringLiteral("y_addpf"), total}}));
    const QString u3000(QChar(0x3000));
    const QString want = QStringLiteral("\t金額\t契約容量\r\n") + QStringLiteral("100 KW\t512,345\t原訂定") + u3000
                       + QStringLiteral("\r\n110 KW\t500,000\t最佳") + u3000 + QStringLiteral("\r\n130 KW\t600,000\t") + u3000
                       + QStringLiteral("\r\n");
    const QString got = capacityChartText(w).value();
    EXPECT_EQ(got, want);
    // Parsing the text back skips the heading line, removes the thousands separators and drops the
    // closing ideographic space, so a row without a label yields an empty note.
    const QList<ChartPoint> points = chartPoints(got);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].label, QStringLiteral("100 KW"));
    EXPECT_EQ(points[0].value, 512345);
    EXPECT_EQ(points[1].note, QStringLiteral("最佳"));
    EXPECT_TRUE(points[2].note.isEmpty());
}

TEST(ChartWork, OneRowOfTheChartTableWithTheText)
{
    db::DataSession s;
    base::Result<db::Table *> t = buildChartWork(s, QStringLiteral("PrintWork"), QStringLiteral("kw_pic"), QStringLiteral("\tA\r\n"));
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    EXPECT_EQ(t.value()->recordCount(), 1);
    // The field holds Big5 bytes, so they are decoded before the comparison; the tab and line end
    // must come back unchanged.
    EXPECT_EQ(db::fromBig5(t.value()->value(QStringLiteral("msgraph")).toBinary()), QStringLiteral("\tA\r\n"));
}

// The result lists record numbers counted from 1. Blanks are trimmed on both sides of the
// comparison, so row 3 matches despite its leading blank, and duplicates are all returned. The
// whole name has to match: a mere beginning finds nothing.
TEST(CompanyRows, TrimmedNameEqualsAndAnEmptyNameTakesTheFirst)
{
    db::DataSession s;
    db::Table *co = s.createCursor(QStringLiteral("tb_co"), catalog::Catalog::instance().table(QStringLiteral("tb_co"))->structure());
    for (const char *name : {"甲公司", "甲公司分部", " 乙公司", "甲公司"})
        ASSERT_TRUE(co->appendValues({{QStringLiteral("name"), QString::fromUtf8(name)}}));
    const std::pair<const char *, QList<int>> cases[] = {
        {"甲公司", {1, 4}}, {"  甲公司 ", {1, 4}}, {"乙公司", {3}}, {"", {1}}, {"甲", {}}};
    for (const auto &[name, want] : cases)
        EXPECT_EQ(companyRows(*co, QString::fromUtf8(name)), want) << name;
}

// The customer number is trimmed, and a slash or colon in it turns into its full-width form, as
// neither can stand in a Windows file name. The power factor wording appears for methods 3 and 4
// only; method 1 leaves it out even with pf set.
TEST(PrintoutNames, PdfNamesCaptionsAndLayouts)
{
    const struct
    {
        const char *custNo;
        int method;
        bool pf;
        Printout p;
        const char *pdf;
        const char *layout;
    } cases[] = {
        {" A123 ", 3, true, Printout::Summary, "A123二段式電價(考慮PF)契約容量分析總表.PDF", "price_sec_all"},
        {"A/1:2", 4, false, Printout::Detail, "A／1：2三段式電價(不考慮PF)最佳契約容量分析明細表.PDF", "price_sec3"},
        {"B9", 1, true, Printout::BillChart, "B9不考慮離峰曲線圖.PDF", "price_pic"},
        {"B9", 2, false, Printout::CapacityChart, "B9考慮離峰曲線圖.PDF", "price_kw_pic"},
        {"B9", 2, false, Printout::Bills, "B9考慮離峰電費表.PDF", "price_yes"},
        {"B9", 1, false, Printout::Summary, "B9不考慮離峰契約容量分析總表.PDF", "price_ny_all"},
        {"B9", 3, false, Printout::Cover, "B9二段式電價(不考慮PF)最佳契約容量試算表建議書(封面).PDF", "price_cover"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(printoutPdfName(QLatin1String(c.custNo), c.method, c.pf, c.p), QString::fromUtf8(c.pdf));
        EXPECT_EQ(printoutLayout(c.p, c.method), QLatin1String(c.layout));
    }
    // Twelve months times the method's components: 12 * 1 and 12 * 4.
    EXPECT_EQ(rowsPerYear(1), 12);
    EXPECT_EQ(rowsPerYear(4), 48);
}

} // namespace
} // namespace tariff
