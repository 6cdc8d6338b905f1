#include "billfixture.h"

#include "tariff/capacity.h"

#include <gtest/gtest.h>

#include <vector>

namespace tariff {
namespace {

using testing::BillRows;

// Demand of the method's components in one month; energy follows the demand.
struct Month
{
    int year;
    int month;
    std::vector<const char *> amt; // by the method's components in order
    const char *pf = "90";
};

std::vector<Month> yearOf(const std::vector<const char *> &demands, int components = 1)
{
    std::vector<Month> out;
    for (int i = 0; i < int(demands.size()); ++i) {
        Month m{114 + (i >= 12 ? 1 : 0), i % 12 + 1, {}, "85"};
        for (int k = 0; k < components; ++k)
            m.amt.push_back(demands[i]);
        out.push_back(m);
    }
    return out;
}

void fill(BillRows &r, int method, const std::vector<Month> &months)
{
    const QList<int> comps = components(method);
    for (const Month &m : months)
        for (int k = 0; k < comps.size(); ++k)
            r.add(m.year, m.month, comps[k], m.amt.at(std::size_t(k)), 1000 * (k + 1), k == 0 ? m.pf : "0");
}

// The bills of the same months priced at a contract capacity by the bill screen's own route:
// the oracle each candidate's sums must equal.
CapacitySums pricedAt(int method, int voltageClass, bool pf, const std::vector<Month> &months, const Decimal &kw)
{
    BillRows r;
    fill(r, method, months);
    Bill bill{r.tariff, voltageClass, method, pf, false, kw};
    EXPECT_TRUE(priceAll(*r.rows, bill).ok());
    CapacitySums s;
    for (bool more = r.rows->goTop(); more && !r.rows->eof(); more = r.rows->skip()) {
        s.base += r.field("base_price");
        s.over += r.field("over_price");
        s.total += r.field("tol_price");
        s.energy += r.field("ch_price");
        s.addTol += r.field("add_tol");
        s.pf += r.field("pf_amt");
        s.addPf += r.field("add_pf");
    }
    return s;
}

struct Work2Line
{
    QString type;
    int kw;
    bool ticked;
    Decimal total; // y_addpf
    Decimal tol;   // y_tol
};

std::vector<Work2Line> work2Lines(db::DataSession &s)
{
    std::vector<Work2Line> out;
    db::Table *t = s.table(QLatin1String(kWork2));
    EXPECT_NE(t, nullptr);
    if (!t)
        return out;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
        out.push_back({t->value(QStringLiteral("y_type")).toString().trimmed(), int(t->value(QStringLiteral("y_c_kw")).toDouble()),
                       t->value(QStringLiteral("y_printer")).toDouble() == 1, readNumber(*t, QStringLiteral("y_addpf")).value(),
                       readNumber(*t, QStringLiteral("y_tol")).value()});
    return out;
}

struct SearchCase
{
    const char *name;
    int method;
    int voltageClass;
    bool pf;
    int step;
    const char *present;
    std::vector<Month> months;
    int low;
    int high;
    int best;             // -1: not checked by value (the oracle decides)
    int firstCompared;
    int savingSign;       // -1, 0, 1
    bool zeroTariff = false; // every price 0: every candidate ties
    bool presentCompared = false; // the present capacity is also a comparison row
};

// Case names in test output.
void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<SearchCase> searchCases()
{
    return {
        // Demands 95…128: candidates 96…126 by 3; the surcharge makes the low end dear.
        {"Method1Year", 1, 2, false, 3, "100",
         yearOf({"95", "100", "104", "110", "125", "128", "120", "118", "101", "99", "97", "105"}), 96, 126, -1, -1, 1},
        // A step wider than the span gives a single candidate (H equals L).
        {"StepWiderThanSpanOneCandidate", 1, 2, false, 50, "100",
         yearOf({"101", "102", "103", "104", "105", "106", "107", "108", "109", "110", "111", "112"}), 150, 150, 150, 150,
         -1},
        // Every price 0: all candidates tie and the lowest capacity is the best, at the low end
        // the comparison starts at L.
        {"TieLowestCapacityWins", 3, 2, true, 5, "100",
         yearOf({"100", "120", "140", "160", "150", "130", "110", "100", "100", "100", "100", "100"}, 3), 100, 160, 100,
         100, 0, true},
        // The present capacity off the step and below every demand-free candidate: a negative saving.
        {"PresentOffStepCheaperNegativeSaving", 1, 2, false, 7, "100",
         yearOf({"100", "100", "100", "100", "100", "100", "100", "100", "100", "100", "100", "100"}), 105, 105, 105, 105,
         -1},
        // Demand far above the present capacity at the top: the best lies at H and the
        // comparison runs five steps beyond it.
        {"BestAtUpperEndComparedBeyondH", 1, 2, false, 10, "100",
         yearOf({"400", "400", "400", "400", "400", "400", "400", "400", "400", "400", "400", "100"}), 100, 400, 400, 360,
         1},
        // A month without any demand (method 3): the lowest demand is 0, yet no candidate is
        // at or below 0 kW.
        {"MonthWithoutDemandNoZeroCandidate", 3, 2, true, 20, "100",
         yearOf({"0", "90", "95", "100", "105", "110", "120", "118", "101", "99", "97", "105"}, 3), 20, 120, -1, -1, 0},
        // Method 4, no regular demand in some months: the range reads components 1 and 2
        // above 0.
        {"Method4WithoutRegularDemand", 4, 2, true, 5, "100",
         {{114, 1, {"0", "120", "80", "90"}},  {114, 2, {"0", "110", "70", "60"}},   {114, 3, {"105", "100", "70", "60"}},
          {114, 4, {"95", "90", "60", "60"}},  {114, 5, {"102", "98", "60", "60"}},  {114, 6, {"130", "125", "90", "80"}},
          {114, 7, {"140", "135", "95", "85"}}, {114, 8, {"138", "130", "95", "85"}}, {114, 9, {"120", "115", "80", "70"}},
          {114, 10, {"99", "96", "60", "60"}}, {114, 11, {"97", "92", "60", "60"}}, {114, 12, {"101", "99", "60", "60"}}},
         90, 140, -1, -1, 1, false, true},
        // Class T, method 2; the present capacity is also compared, in a row of its own.
        {"Method2ClassT", 2, 1, false, 4, "100",
         yearOf({"95", "100", "104", "110", "125", "128", "120", "118", "101", "99", "97", "105"}, 2), 96, 128, -1, -1, 1,
         false, true},
    };
}

class Search : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(Search, PricesEveryCandidateAsTheBillDoesAndComparesAroundTheBest)
{
    const SearchCase &c = GetParam();
    BillRows list;
    fill(list, c.method, c.months);
    if (c.zeroTariff)
        list.tariff->goTo(0);
    Bill bill{list.tariff, c.voltageClass, c.method, c.pf, false, Decimal::of(c.present)};
    ASSERT_TRUE(priceAll(*list.rows, bill).ok());
    base::Result<Totals> present = calcTotal(*list.rows);
    ASSERT_TRUE(present.ok());

    QStringList status;
    SearchRequest req{&bill, list.rows, c.step, Decimal::of(c.present), present.value(), {}, QStringLiteral("C1"),
                      [&](const QString &s) { status.append(s); }};
    base::Result<SearchResult> r = searchBest(list.session, req);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r.value().range.low, Decimal(c.low));
    EXPECT_EQ(r.value().range.high, Decimal(c.high));

    // Every candidate's sums equal the bill priced at that capacity; the best is the cheapest,
    // the lowest of equal totals.
    Decimal cheapest;
    int cheapestKw = 0;
    for (int kw = c.low; kw <= c.high; kw += c.step) {
        if (c.zeroTariff)
            break;
        const CapacitySums want = pricedAt(c.method, c.voltageClass, c.pf, c.months, Decimal(kw));
        if (cheapestKw == 0 || want.addPf < cheapest) {
            cheapest = want.addPf;
            cheapestKw = kw;
        }
    }
    if (c.zeroTariff)
        cheapestKw = c.low;
    EXPECT_EQ(r.value().best, Decimal(cheapestKw));
    if (c.best >= 0) {
        EXPECT_EQ(r.value().best, Decimal(c.best));
    }
    const CapacitySums bestWant = c.zeroTariff ? CapacitySums{} : pricedAt(c.method, c.voltageClass, c.pf, c.months, Decimal(cheapestKw));
    EXPECT_EQ(r.value().bestSums.addPf, bestWant.addPf);
    EXPECT_EQ(r.value().bestSums.total, bestWant.total);
    EXPECT_EQ(r.value().bestSums.base, bestWant.base);
    const Decimal saving = c.method <= 2 ? present.value().total - bestWant.total : present.value().withPf - bestWant.addPf;
    EXPECT_EQ(r.value().saving, saving);
    EXPECT_EQ(r.value().saving.sign(), c.savingSign) << r.value().saving.toString().toStdString();

    // The comparison: ten capacities from max(L, B - 4S).
    const int first = std::max(c.low, cheapestKw - 4 * c.step);
    if (c.firstCompared >= 0) {
        EXPECT_EQ(first, c.firstCompared);
    }
    ASSERT_EQ(r.value().compared.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(r.value().compared.at(i), Decimal(first + i * c.step));

    const std::vector<Work2Line> lines = work2Lines(list.session);
    ASSERT_EQ(lines.size(), 11u); // present, best, nine others
    EXPECT_EQ(lines[0].type, QStringLiteral("原訂定"));
    EXPECT_TRUE(lines[0].ticked);
    EXPECT_EQ(lines[0].kw, Decimal::of(c.present).toInt().value());
    EXPECT_EQ(lines[0].total, present.value().withPf);
    EXPECT_EQ(lines[1].type, QStringLiteral("最佳"));
    EXPECT_FALSE(lines[1].ticked);
    EXPECT_EQ(lines[1].kw, cheapestKw);
    int previous = 0;
    bool presentCompared = false;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        // A comparison row at the present capacity shows the present row's amounts.
        if (lines[i].kw == lines[0].kw) {
            presentCompared = true;
            EXPECT_EQ(lines[i].total, lines[0].total);
        }
        EXPECT_TRUE(lines[i].type.isEmpty());
        EXPECT_FALSE(lines[i].ticked);
        EXPECT_NE(lines[i].kw, cheapestKw);
        EXPECT_GT(lines[i].kw, previous);
        previous = lines[i].kw;
        if (!c.zeroTariff) {
            const CapacitySums want = pricedAt(c.method, c.voltageClass, c.pf, c.months, Decimal(lines[i].kw));
            EXPECT_EQ(lines[i].total, want.addPf) << lines[i].kw;
            EXPECT_EQ(lines[i].tol, want.addTol) << lines[i].kw;
        }
    }

    EXPECT_EQ(presentCompared, c.presentCompared);

    // One status line per month and candidate, cleared at the end; nothing at or below 0 kW.
    const int candidates = (c.high - c.low) / c.step + 1;
    EXPECT_EQ(status.size(), int(c.months.size()) * candidates + 1);
    EXPECT_TRUE(status.last().isEmpty());
    db::Table *best = list.session.table(QLatin1String(kWorkBest));
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->recordCount(), list.rows->recordCount() * candidates);
    for (bool more = best->goTop(); more && !best->eof(); more = best->skip())
        ASSERT_GT(readNumber(*best, QStringLiteral("c_kw")).value(), Decimal());
}

INSTANTIATE_TEST_SUITE_P(Cases, Search, ::testing::ValuesIn(searchCases()),
                         [](const ::testing::TestParamInfo<SearchCase> &i) { return std::string(i.param.name); });

TEST(SearchCopy, Method4MonthWithoutRegularDemandTakesTheComponent2Demand)
{
    BillRows list;
    fill(list, 4, {{114, 1, {"0", "120", "80", "90"}}, {114, 2, {"100", "110", "70", "60"}}});
    Bill bill{list.tariff, 2, 4, true, false, Decimal(100)};
    ASSERT_TRUE(priceAll(*list.rows, bill).ok());
    SearchRequest req{&bill, list.rows, 10, Decimal(100), calcTotal(*list.rows).value(), {}, QStringLiteral("C1"), {}};
    ASSERT_TRUE(searchBest(list.session, req).ok());
    db::Table *best = list.session.table(QLatin1String(kWorkBest));
    int checked = 0;
    for (bool more = best->goTop(); more && !best->eof(); more = best->skip()) {
        const int component = int(best->value(QStringLiteral("j_type_no")).toDouble());
        const int month = int(best->value(QStringLiteral("mon")).toDouble());
        const Decimal amt = readNumber(*best, QStringLiteral("amt")).value();
        if (component == 1) {
            EXPECT_EQ(amt, Decimal(month == 1 ? 120 : 100));
            ++checked;
        }
        // The priced fields start from zero and are filled only by pricing.
        EXPECT_FALSE(best->value(QStringLiteral("id")).toString().trimmed().size() > 0);
    }
    EXPECT_EQ(checked, 2 * 3); // candidates 100, 110, 120
}

TEST(SearchRepeat, ASecondSearchGivesTheSameTableAndDropsTheTicks)
{
    BillRows list;
    fill(list, 3, yearOf({"95", "100", "104", "110", "125", "128", "120", "118", "101", "99", "97", "105"}, 3));
    Bill bill{list.tariff, 2, 3, true, false, Decimal(100)};
    ASSERT_TRUE(priceAll(*list.rows, bill).ok());
    SearchRequest req{&bill, list.rows, 3, Decimal(100), calcTotal(*list.rows).value(), {}, QStringLiteral("C1"), {}};
    ASSERT_TRUE(searchBest(list.session, req).ok());
    const std::vector<Work2Line> first = work2Lines(list.session);
    db::Table *work2 = list.session.table(QLatin1String(kWork2));
    for (bool more = work2->goTop(); more && !work2->eof(); more = work2->skip())
        ASSERT_TRUE(work2->setValue(QStringLiteral("y_printer"), 1));
    ASSERT_TRUE(searchBest(list.session, req).ok());
    const std::vector<Work2Line> second = work2Lines(list.session);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].kw, second[i].kw);
        EXPECT_EQ(first[i].total, second[i].total);
        EXPECT_EQ(second[i].ticked, i == 0);
    }
    EXPECT_EQ(list.session.table(QLatin1String(kWorkBest))->recordCount(), list.rows->recordCount() * 11);
}

TEST(SearchStep, ZeroStepIsRefusedBeforeAnythingIsTouched)
{
    BillRows list;
    fill(list, 1, yearOf({"100"}));
    Bill bill{list.tariff, 2, 1, false, false, Decimal(100)};
    SearchRequest req{&bill, list.rows, 0, Decimal(100), {}, {}, QStringLiteral("C1"), {}};
    base::Result<SearchResult> r = searchBest(list.session, req);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), QStringLiteral("請先輸入計算區間"));
    EXPECT_EQ(list.session.table(QLatin1String(kWork2)), nullptr);
}

TEST(SearchStatus, YearRightAlignedMonthBareCapacityInTen)
{
    EXPECT_EQ(searchStatus(114, 3, Decimal(120)), QStringLiteral(" 114/3       120KW"));
    EXPECT_EQ(searchStatus(99, 12, Decimal(5)), QStringLiteral("  99/12         5KW"));
}

// The recommendation, byte for byte after the cut into three lines of 90 bytes.
struct AdviceCase
{
    const char *name;
    const char *p;
    const char *b;
    const char *r;
    std::vector<const char *> lines;
};

// Case names in test output.
void PrintTo(const AdviceCase &c, std::ostream *os)
{
    *os << c.name;
}

class Advice : public ::testing::TestWithParam<AdviceCase>
{
};

TEST_P(Advice, ThreeLinesExactly)
{
    const AdviceCase &c = GetParam();
    const QStringList got = recommendation(Decimal::of(c.p), Decimal::of(c.b), Decimal::of(c.r));
    ASSERT_EQ(got.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got.at(i), QString::fromUtf8(c.lines.at(std::size_t(i)))) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Advice,
    ::testing::Values(
        AdviceCase{"Lower", "120", "105", "1500",
                   {"為使電費支出更合理，建議將契約容量調降至105KW時，最符合經濟效益及理想。", "", ""}},
        AdviceCase{"Higher", "100", "112.5", "1520.4",
                   {"為使電費支出更合理，建議將契約容量調升至112.5KW時，最符合經濟效益，惟　貴單位原契約容量為1",
                    "00KW，故本公司建議契約容量調升至112.5KW，須向台電繳-->1520元(以台電當時之線路補助費為準則)",
                    " X (112.5－100)KW=19005元之外線補助費。"}},
        AdviceCase{"Equal", "100.250", "100.25", "0",
                   {"經用電分析後最佳契約容量為100.25KW，但目前送電設備與原有契約容量剛好滿載，因此如果確定要增",
                    "加契約容量就必須再做設計及報竣工送電，以上資料請業主進一步確認後再針對所需申請手續給予辦理",
                    "。"}}),
    [](const ::testing::TestParamInfo<AdviceCase> &i) { return std::string(i.param.name); });

TEST(LineSubsidy, ByClassLetterAndForTheHighVoltageByThePresentFigure)
{
    BillRows r;
    r.setTariff("h_line", "1500");
    r.setTariff("d_line", "1600");
    r.setTariff("l_line", "1700");
    r.setTariff("t_l_up", "1800");
    r.setTariff("t_l_down", "1900");
    Bill bill{r.tariff, 1, 3, false, false, Decimal(100)};
    const std::tuple<const char *, const char *, int> cases[] = {
        {"H", "100", 1500}, {"D", "100", 1600}, {"L", "100", 1700}, {"T", "69", 1800}, {"T", "68.9", 1900}, {"X", "1", 0}};
    for (const auto &[letter, kw, want] : cases)
        EXPECT_EQ(lineSubsidy(bill, QLatin1String(letter), Decimal::of(kw)).value(), Decimal(want)) << letter << kw;
}

} // namespace
} // namespace tariff
