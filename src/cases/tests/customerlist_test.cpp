#include "cases/customerlist.h"

#include "hubfixtures.h"

#include <gtest/gtest.h>

namespace {

using cases::CustomerFilter;
using cases::CustomerState;

struct FilterCase
{
    const char *label;
    const char *custNo;
    const char *name;
    CustomerState state;
    QStringList expected; // customer numbers, in stored order
};

// Test lists show the case by what tells it apart.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.label;
}

class QuickSearch : public ::testing::TestWithParam<FilterCase>
{
};

// Stored order: A1, A10, BA1, A123 (cancelled), C%1 (short name 台電*), c5.
TEST_P(QuickSearch, ListsTheMatchingCustomersInStoredOrder)
{
    hubTest::DataFolder folder;
    folder.addCustomer(QStringLiteral("A1"), QStringLiteral("台北工廠"));
    folder.addCustomer(QStringLiteral("A10"), QStringLiteral("高雄倉庫"), 0, QStringLiteral("高倉"));
    folder.addCustomer(QStringLiteral("BA1"), QStringLiteral("台中辦公室"));
    folder.addCustomer(QStringLiteral("A123"), QStringLiteral("新竹廠"), 1);
    folder.addCustomer(QStringLiteral("C%1"), QStringLiteral("Abc公司"), 0, QStringLiteral("台電*"));
    folder.addCustomer(QStringLiteral("c5"), QStringLiteral("abc商行"));

    const FilterCase &c = GetParam();
    CustomerFilter f;
    f.custNo = QString::fromUtf8(c.custNo);
    f.name = QString::fromUtf8(c.name);
    f.state = c.state;
    QString err;
    QStringList got;
    for (const cases::CustomerListRow &row : cases::searchCustomers(folder.path(), f, &err))
        got << row.text;
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(got, c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, QuickSearch,
    ::testing::Values(
        FilterCase{"empty boxes, not cancelled", "", "", CustomerState::Active, {"A1", "A10", "BA1", "C%1", "c5"}},
        FilterCase{"number is a prefix", "A1", "", CustomerState::All, {"A1", "A10", "A123"}},
        FilterCase{"number trimmed", "  A1 ", "", CustomerState::Active, {"A1", "A10"}},
        FilterCase{"number case counts", "C", "", CustomerState::All, {"C%1"}},
        FilterCase{"wildcard-like text is data", "C%", "", CustomerState::All, {"C%1"}},
        FilterCase{"percent matches nothing more", "%", "", CustomerState::All, {}},
        FilterCase{"name in name", "", "工廠", CustomerState::All, {"A1"}},
        FilterCase{"name in short name", "", "高倉", CustomerState::All, {"A10"}},
        FilterCase{"star is data", "", "台電*", CustomerState::All, {"C%1"}},
        FilterCase{"name case counts", "", "abc", CustomerState::All, {"c5"}},
        FilterCase{"cancelled only", "", "", CustomerState::Cancelled, {"A123"}},
        FilterCase{"all conditions", "A", "廠", CustomerState::All, {"A1", "A123"}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(CustomerList, RowShowsItsColumnsIconAndCapacity)
{
    hubTest::DataFolder folder;
    const QString id = common::newId();
    folder.add(QStringLiteral("customer"),
               {{QStringLiteral("cust_id"), id}, {QStringLiteral("cust_no"), QStringLiteral("K7")},
                {QStringLiteral("customer"), QStringLiteral("永和廠")}, {QStringLiteral("place"), QStringLiteral("永和")},
                {QStringLiteral("tel_3"), QStringLiteral("02-1234")}, {QStringLiteral("t_no"), QStringLiteral("01-234")},
                {QStringLiteral("u_address"), QStringLiteral("234新北市")}, {QStringLiteral("p_no"), QStringLiteral("P1")},
                {QStringLiteral("t_tm"), QStringLiteral("王技師")}, {QStringLiteral("c_kw"), 1250.75},
                {QStringLiteral("calc_type"), 1}});
    const std::optional<cases::CustomerListRow> row = cases::readCustomer(folder.path(), id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->key, id);
    EXPECT_EQ(row->text, QStringLiteral("K7"));
    EXPECT_EQ(row->columns, (QStringList{QStringLiteral("永和廠"), QStringLiteral("永和"), QStringLiteral("02-1234"),
                                         QStringLiteral("01-234"), QStringLiteral("234新北市"), QStringLiteral("P1"),
                                         QStringLiteral("王技師"), QStringLiteral("1250")}));
    EXPECT_EQ(row->icon, QStringLiteral("y"));
    EXPECT_FALSE(cases::readCustomer(folder.path(), common::newId()));
}

TEST(CustomerList, CapacityText)
{
    const std::pair<double, const char *> cases[] = {
        {0, " "}, {0.9, " "}, {1, "1"}, {1999.999, "1999"}, {1234567890, "1234567890"}};
    for (const auto &[kw, text] : cases)
        EXPECT_EQ(cases::capacityText(kw), QString::fromUtf8(text)) << kw;
}

TEST(CustomerList, RepeatedIdListedOnce)
{
    hubTest::DataFolder folder;
    const QString id = folder.addCustomer(QStringLiteral("D1"), QStringLiteral("甲"));
    folder.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), id}, {QStringLiteral("cust_no"), QStringLiteral("D2")}});
    const QList<cases::CustomerListRow> rows = cases::searchCustomers(folder.path(), {});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text, QStringLiteral("D1"));
}

} // namespace
