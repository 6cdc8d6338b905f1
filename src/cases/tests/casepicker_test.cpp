#include "cases/casepicker.h"
#include "common/rocdate.h"

#include "hubfixtures.h"

#include <gtest/gtest.h>

namespace {

using cases::PickerConditions;
using cases::PickerCustomer;
using cases::PickerRange;
using cases::TransferCustomer;

// --- opening ranges --------------------------------------------------------------------------

struct RangeCase
{
    const char *label;
    QDate today;
    bool withOpener;
    QDate from, to;
};

void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << c.label;
}

class OpeningRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(OpeningRange, CoversTheWholeMonths)
{
    const RangeCase &c = GetParam();
    const PickerRange r = cases::pickerDefaultRange(c.today, c.withOpener);
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.to, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Months, OpeningRange,
    ::testing::Values(
        RangeCase{"Dec1_SixMonthsBefore", QDate(2026, 12, 1), false, QDate(2026, 6, 1),
                  QDate(2026, 11, 30)},
        RangeCase{"Dec31_SixMonthsBefore", QDate(2026, 12, 31), false, QDate(2026, 6, 1),
                  QDate(2026, 11, 30)},
        RangeCase{"Jan15_CrossesYearEnd", QDate(2027, 1, 15), false, QDate(2026, 7, 1),
                  QDate(2026, 12, 31)},
        RangeCase{"Mar_LeapFebruary", QDate(2024, 3, 10), false, QDate(2023, 9, 1),
                  QDate(2024, 2, 29)},
        RangeCase{"Opener_December", QDate(2026, 12, 27), true, QDate(2026, 12, 1),
                  QDate(2026, 12, 31)},
        RangeCase{"Opener_January", QDate(2027, 1, 1), true, QDate(2027, 1, 1),
                  QDate(2027, 1, 31)},
        RangeCase{"Opener_LeapFebruary", QDate(2024, 2, 29), true, QDate(2024, 2, 1),
                  QDate(2024, 2, 29)}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(PickerClock, TestsSetTheDateAndRestoreIt)
{
    cases::setPickerClock([] { return QDate(2026, 12, 1); });
    EXPECT_EQ(cases::pickerToday(), QDate(2026, 12, 1));
    cases::setPickerClock({});
    EXPECT_EQ(cases::pickerToday(), QDate::currentDate());
}

TEST(PickerRangeTest, OneSidedBoundsAndMissingDates)
{
    const QDate d(2026, 12, 1);
    EXPECT_TRUE(cases::inPickerRange({QDate(2026, 12, 1), QDate()}, d));
    EXPECT_FALSE(cases::inPickerRange({QDate(2026, 12, 2), QDate()}, d));
    EXPECT_TRUE(cases::inPickerRange({QDate(), QDate(2026, 12, 1)}, d));
    EXPECT_FALSE(cases::inPickerRange({QDate(), QDate(2026, 11, 30)}, d));
    EXPECT_TRUE(cases::inPickerRange({QDate(), QDate()}, QDate()));
    EXPECT_FALSE(cases::inPickerRange({QDate(2026, 1, 1), QDate()}, QDate()));
    // The December opening leaves out a case filled on the first of December.
    EXPECT_FALSE(cases::inPickerRange(cases::pickerDefaultRange(d, false), d));
}

// --- customer conditions ---------------------------------------------------------------------

struct ConditionCase
{
    const char *label;
    int index;          // 0-based position in the conditions text
    const char *value;
    PickerCustomer matching, failing;
};

void PrintTo(const ConditionCase &c, std::ostream *os)
{
    *os << c.label;
}

class CustomerCondition : public ::testing::TestWithParam<ConditionCase>
{
};

PickerCustomer base()
{
    return {"C000000001", "A150", "30012 新竹市", "0112233", "工廠", "王小明", "新竹區營業處",
            "經濟部"};
}

template <typename F>
PickerCustomer with(F f)
{
    PickerCustomer c = base();
    f(c);
    return c;
}

TEST_P(CustomerCondition, AppliesAloneAndOnlyWhenGiven)
{
    const ConditionCase &c = GetParam();
    QStringList values = cases::clearedConditionsText().split(QChar(13));
    values[c.index] = QString::fromUtf8(c.value);
    const PickerConditions cond = cases::pickerConditions(values.join(QChar(13)));
    const auto links = [](const QString &emp) { return emp == QStringLiteral("E01"); };
    const auto noLinks = [](const QString &) { return false; };
    const bool salesCase = c.index == 6;
    EXPECT_TRUE(cases::matchesPickerConditions(cond, c.matching, links));
    EXPECT_FALSE(cases::matchesPickerConditions(cond, c.failing, salesCase ? noLinks : links));
    // Cleared conditions list both.
    const PickerConditions none = cases::pickerConditions(cases::clearedConditionsText());
    EXPECT_TRUE(cases::matchesPickerConditions(none, c.failing, noLinks));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CustomerCondition,
    ::testing::Values(
        ConditionCase{"CustNoFrom", 0, "A100", base(), with([](auto &c) { c.custNo = "A099"; })},
        ConditionCase{"CustNoTo", 1, "A199", base(), with([](auto &c) { c.custNo = "A2"; })},
        ConditionCase{"CustNoToCoversLongerNumbers", 1, "A150", base(),
                      with([](auto &c) { c.custNo = "A151"; })},
        // Unicode orders these pairs the other way round.
        ConditionCase{"CustNoFromInBig5Order", 0, "人", with([](auto &c) { c.custNo = "乾"; }),
                      with([](auto &c) { c.custNo = "一"; })},
        ConditionCase{"CustNoToInBig5Order", 1, "乾", with([](auto &c) { c.custNo = "人"; }),
                      with([](auto &c) { c.custNo = "龍"; })},
        ConditionCase{"ZipFromOnAddressText", 2, "300", base(),
                      with([](auto &c) { c.address = "2 台北"; })},
        ConditionCase{"ZipToOnAddressText", 3, "30012", base(),
                      with([](auto &c) { c.address = "30013"; })},
        ConditionCase{"TNoPrefix", 4, "011", base(), with([](auto &c) { c.tNo = "1011"; })},
        ConditionCase{"TNoIsData", 4, "01*", with([](auto &c) { c.tNo = "01*9"; }), base()},
        ConditionCase{"KindEquals", 5, "工廠", base(), with([](auto &c) { c.kind = "工廠二"; })},
        ConditionCase{"SalesLink", 6, "E01", base(), base()},
        ConditionCase{"Technician", 7, "王小明", base(), with([](auto &c) { c.tTm = "王"; })},
        ConditionCase{"Office", 8, "新竹區營業處", base(),
                      with([](auto &c) { c.unitTpc = "台北"; })},
        ConditionCase{"Authority", 9, "經濟部", base(),
                      with([](auto &c) { c.unitMgr = "經濟部?"; })}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(ClearedConditions, OpenerTextsOrAll)
{
    const QStringList v = cases::clearedConditionsText(QStringLiteral("新竹"), {}).split(QChar(13));
    ASSERT_EQ(v.size(), 13);
    EXPECT_EQ(v[8], QStringLiteral("新竹"));
    EXPECT_EQ(v[9], QStringLiteral("(全部)"));
    const PickerConditions c = cases::pickerConditions(v.join(QChar(13)));
    EXPECT_EQ(c.unitTpc, QStringLiteral("新竹"));
    EXPECT_TRUE(c.unitMgr.isEmpty());
}

// --- customer preselection of the transfer ---------------------------------------------------

struct PreselectCase
{
    const char *label;
    TransferCustomer source;
    QList<TransferCustomer> rows;
    int expected;
};

void PrintTo(const PreselectCase &c, std::ostream *os)
{
    *os << c.label;
}

class Preselect : public ::testing::TestWithParam<PreselectCase>
{
};

TEST_P(Preselect, PicksTheLastRowOfTheFirstClass)
{
    EXPECT_EQ(cases::preselectCustomer(GetParam().source, GetParam().rows), GetParam().expected);
}

const TransferCustomer src{"S1", "甲公司", "台北市", "T1   ", "P1   "};

INSTANTIATE_TEST_SUITE_P(
    Classes, Preselect,
    ::testing::Values(
        PreselectCase{"Empty", src, {}, -1},
        PreselectCase{"NoneMatchFirstRow", src,
                      {{"X1", "乙", "高雄", "T9   ", "P9   "}, {"X2", "丙", "台中", "T8   ", "P8   "}},
                      0},
        PreselectCase{"SameIdBeatsNameAndAddress", src,
                      {{"S1", "乙", "高雄", "T9   ", "P9   "},
                       {"X2", "甲公司", "台北市", "T8   ", "P8   "}},
                      0},
        PreselectCase{"SameTNoLastWins", src,
                      {{"X1", "乙", "高雄", "T1   ", "P9   "},
                       {"X2", "丙", "台中", "T1   ", "P8   "}},
                      1},
        PreselectCase{"SamePNo", src,
                      {{"X1", "甲公司", "台北市", "T9   ", "P9   "},
                       {"X2", "丙", "台中", "T8   ", "P1   "}},
                      1},
        PreselectCase{"EmptyTNoMatchesEmpty",
                      {"S1", "甲", "台北", "     ", "P1   "},
                      {{"X1", "乙", "高雄", "     ", "P9   "},
                       {"X2", "丙", "台中", "     ", "P8   "},
                       {"X3", "丁", "花蓮", "T3   ", "P7   "}},
                      1},
        PreselectCase{"NameAndAddressBeatName", src,
                      {{"X1", "甲公司", "台北市", "T9   ", "P9   "},
                       {"X2", "甲公司", "高雄", "T8   ", "P8   "}},
                      0},
        PreselectCase{"NameBeatsAddress", src,
                      {{"X1", "甲公司", "高雄", "T9   ", "P9   "},
                       {"X2", "乙", "台北市", "T8   ", "P8   "}},
                      0},
        PreselectCase{"AddressOnly", src,
                      {{"X1", "乙", "高雄", "T9   ", "P9   "},
                       {"X2", "丙", "台北市", "T8   ", "P8   "}},
                      1}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace

// --- the case list over a data folder --------------------------------------------------------

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class PickerList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        addCustomer("C000000001", "A100", "新竹區營業處", "經濟部");
        addCustomer("C000000002", "A200", "台北區營業處", "經濟部");
        addCase("P000000001", "C000000001", "1151201", QDate(2026, 12, 1), QDate(2026, 11, 5));
        addCase("P000000002", "C000000001", "1151101", QDate(2026, 11, 20), QDate(2026, 12, 3));
        addCase("P000000003", "C000000002", "1151102", QDate(2026, 11, 21), QDate());
        folder.add(S("quo_emps"), {{S("quo_id"), S("C000000002")}, {S("emp_id"), S("E01")},
                                   {S("type"), S("C")}});
        folder.add(S("upfiles"), {{S("f_id"), S("F000000001")}, {S("u_id"), S("U1")},
                                  {S("prj_id"), S("P000000002")}});
    }
    void addCustomer(const char *id, const char *no, const char *tpc, const char *mgr)
    {
        folder.add(S("customer"), {{S("cust_id"), S(id)}, {S("cust_no"), S(no)},
                                   {S("place"), S("廠區")}, {S("unit_tpc"), S(tpc)},
                                   {S("unit_mgr"), S(mgr)}});
    }
    void addCase(const char *id, const char *cust, const char *no, QDate fill, QDate test)
    {
        folder.add(S("projects"), {{S("prj_id"), S(id)}, {S("cust_id"), S(cust)},
                                   {S("prj_no"), S(no)}, {S("fill_date"), fill},
                                   {S("b_date"), test}});
    }
    QStringList ids(const cases::PickerQuery &q)
    {
        auto rows = cases::pickerCases(folder.path(), q);
        EXPECT_TRUE(rows.ok()) << rows.error().toStdString();
        QStringList out;
        if (rows.ok())
            for (const auto &r : *rows)
                out << r.prjId;
        return out;
    }
    hubTest::DataFolder folder;
};

TEST_F(PickerList, RangeOnFillDateOrTestDate)
{
    cases::PickerQuery q;
    q.range = cases::pickerDefaultRange(QDate(2026, 12, 15), false);
    EXPECT_EQ(ids(q), (QStringList{S("P000000002"), S("P000000003")}));
    q.byTestDate = true;
    EXPECT_EQ(ids(q), QStringList{S("P000000001")});
    q.range = {QDate(2026, 12, 1), QDate()};
    EXPECT_EQ(ids(q), QStringList{S("P000000002")});
    q.byTestDate = false;
    EXPECT_EQ(ids(q), QStringList{S("P000000001")});
    q.range = {QDate(), QDate(2026, 11, 20)};
    EXPECT_EQ(ids(q), QStringList{S("P000000002")});
}

TEST_F(PickerList, ColumnsAndCaseFile)
{
    cases::PickerQuery q;
    q.range = {QDate(2026, 12, 1), QDate(2026, 12, 1)};
    auto rows = cases::pickerCases(folder.path(), q);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1);
    const auto &r = rows->first();
    EXPECT_EQ(r.columns, (QStringList{S("A100"), S("廠區"), S("新竹區營業處"), S("經濟部"),
                                      S("1151201"), QString(), common::dtoc9(QDate(2026, 12, 1)).trimmed(),
                                      common::dtoc9(QDate(2026, 11, 5)).trimmed()}));
    EXPECT_EQ(cases::pickerCaseFile(S("/d/"), r), S("/d/C000000001P000000001.dbz"));
}

TEST_F(PickerList, OpenerConditionsAndLetterRows)
{
    cases::PickerQuery q;
    q.conditionsText = cases::clearedConditionsText(S("新竹區營業處"), {});
    q.letterKeys = {S("F000000001")};
    EXPECT_EQ(ids(q), QStringList{S("P000000001")});
}

TEST_F(PickerList, SalesLinkAndCustomerNumbers)
{
    QStringList v = cases::clearedConditionsText().split(QChar(13));
    v[6] = S("E01");
    cases::PickerQuery q;
    q.conditionsText = v.join(QChar(13));
    EXPECT_EQ(ids(q), QStringList{S("P000000003")});
    v = cases::clearedConditionsText().split(QChar(13));
    v[0] = S("A100");
    v[1] = S("A199");
    q.conditionsText = v.join(QChar(13));
    EXPECT_EQ(ids(q), (QStringList{S("P000000001"), S("P000000002")}));
}

TEST(PickerListFailure, MissingFolderFails)
{
    QTemporaryDir dir;
    EXPECT_FALSE(cases::pickerCases(dir.path() + S("/none/"), {}).ok());
}

} // namespace
