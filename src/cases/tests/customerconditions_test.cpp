#include "cases/customerconditions.h"

#include "hubfixtures.h"

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;
using hubTest::Row;

// One condition alone: the value at its place in the conditions text, and the fields of a
// customer that meets it and of one that does not (a cust_no given there replaces the default).
struct ConditionCase
{
    const char *name;
    int index;              // 0-based place in the conditions text
    const char *value;
    Row matching;
    Row failing;
};

QString conditionsWith(int index, const QString &value)
{
    QStringList v = cases::clearedConditionsText().split(QChar(13));
    v[index] = value;
    return v.join(QChar(13));
}

QStringList numbers(const QList<cases::CustomerListRow> &rows)
{
    QStringList out;
    for (const cases::CustomerListRow &r : rows)
        out << r.text;
    return out;
}

Row fields(std::initializer_list<std::pair<const char *, db::Value>> list)
{
    Row r;
    for (const auto &[field, value] : list)
        r.append({QString::fromLatin1(field), value});
    return r;
}

QString u(const char *s) { return QString::fromUtf8(s); }

class CustomerConditionTest : public ::testing::TestWithParam<ConditionCase>
{
protected:
    QString addCustomer(const QString &no, const Row &extra)
    {
        Row row = fields({{"cust_id", common::newId()}, {"cust_no", no}});
        row.append(extra);
        folder.add(QStringLiteral("customer"), row);
        return row.first().second.toString();
    }
    DataFolder folder;
};

TEST_P(CustomerConditionTest, ListsOnlyTheMatchingCustomer)
{
    const ConditionCase &c = GetParam();
    const QString m = addCustomer(QStringLiteral("M"), c.matching);
    addCustomer(QStringLiteral("N"), c.failing);
    const auto rows = cases::advancedSearchCustomers(
        folder.path(), cases::parseCustomerConditions(conditionsWith(c.index, u(c.value)), cases::CustomerState::All));
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().key, m);
}

INSTANTIATE_TEST_SUITE_P(
    EachAlone, CustomerConditionTest,
    ::testing::Values(
        ConditionCase{"NumberFrom", 0, "B2", fields({{"cust_no", u("B2")}}), fields({{"cust_no", u("B10")}})},
        ConditionCase{"NumberTo", 1, "B2", fields({{"cust_no", u("B10")}}), fields({{"cust_no", u("B3")}})},
        ConditionCase{"ZipFromIsANumber", 2, "300", fields({{"u_address", u("1000台北市")}}),
                      fields({{"u_address", u("299新竹市")}})},
        ConditionCase{"ZipFromNoNumberIsZero", 2, "1", fields({{"u_address", u("1台北市")}}),
                      fields({{"u_address", u("台北市100號")}})},
        ConditionCase{"ZipTo", 3, "300", fields({{"u_address", u("300新竹市")}}), fields({{"u_address", u("301新竹市")}})},
        ConditionCase{"ElectricityNumberBegins", 4, " 07-1 ", fields({{"t_no", u("07-12")}}), fields({{"t_no", u("107-1")}})},
        ConditionCase{"KindContains", 5, "工", fields({{"kind", u("化工廠")}}), fields({{"kind", u("大樓")}})},
        ConditionCase{"TechnicianEquals", 7, "王", fields({{"t_tm", u("王")}}), fields({{"t_tm", u("王五")}})},
        ConditionCase{"OfficeEquals", 8, "北區處", fields({{"unit_tpc", u("北區處")}}), fields({{"unit_tpc", u("北區")}})},
        ConditionCase{"AuthorityEquals", 9, "經濟部", fields({{"unit_mgr", u("經濟部")}}), fields({{"unit_mgr", u("")}})},
        ConditionCase{"AddressContains", 10, "中山路 ", fields({{"u_address", u("高雄市中山路1號")}}),
                      fields({{"u_address", u("高雄市中正路1號")}})},
        ConditionCase{"AddressIsNoPattern", 10, "%", fields({{"u_address", u("100%")}}), fields({{"u_address", u("100號")}})},
        ConditionCase{"Capacity", 11, "1", fields({{"calc_type", 1}}), fields({{"calc_type", 0}})}),
    [](const auto &info) { return std::string(info.param.name); });

class CustomerLinkConditionTest : public CustomerConditionTest
{
};

TEST_F(CustomerLinkConditionTest, SalesAndAccidentNeedTheirRows)
{
    const QString m = addCustomer(QStringLiteral("M"), {});
    const QString n = addCustomer(QStringLiteral("N"), {});
    folder.add(QStringLiteral("quo_emps"), fields({{"quo_id", m}, {"emp_id", u("E1")}, {"type", u("C")}}));
    folder.add(QStringLiteral("quo_emps"), fields({{"quo_id", n}, {"emp_id", u("E1")}, {"type", u("K")}}));
    folder.add(QStringLiteral("events"), fields({{"cust_id", m}}));
    for (const auto &[index, value] : {std::pair{6, "E1"}, std::pair{12, "1"}}) {
        const auto rows = cases::advancedSearchCustomers(
            folder.path(), cases::parseCustomerConditions(conditionsWith(index, u(value)), cases::CustomerState::All));
        ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
        EXPECT_EQ(numbers(*rows), QStringList{QStringLiteral("M")}) << index;
    }
}

TEST_F(CustomerLinkConditionTest, StateChoiceOrderAndDeletedRows)
{
    addCustomer(QStringLiteral("C"), fields({{"cancel", 1}}));
    addCustomer(QStringLiteral("A"), fields({{"cancel", 0}}));
    addCustomer(QStringLiteral("B"), fields({{"cancel", 0}}));
    addCustomer(QStringLiteral("D"), fields({{"cancel", 0}}));
    db::Table &t = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(t.goBottom());
    ASSERT_TRUE(t.deleteRecord());
    const struct { cases::CustomerState state; QStringList listed; } cases_[] = {
        {cases::CustomerState::Active, {QStringLiteral("A"), QStringLiteral("B")}},
        {cases::CustomerState::Cancelled, {QStringLiteral("C")}},
        {cases::CustomerState::All, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
    };
    for (const auto &c : cases_) {
        const auto rows = cases::advancedSearchCustomers(
            folder.path(), cases::parseCustomerConditions(cases::clearedConditionsText(), c.state));
        ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
        EXPECT_EQ(numbers(*rows), c.listed) << int(c.state);
    }
}

TEST(CustomerConditionsText, ClearedTextHasThirteenValuesAndNoCondition)
{
    const QStringList v = cases::clearedConditionsText().split(QChar(13));
    ASSERT_EQ(v.size(), 13);
    EXPECT_EQ(v[5], u("(全部)"));
    EXPECT_EQ(v[12], u("0"));
    const cases::CustomerConditions c = cases::parseCustomerConditions(QString(), cases::CustomerState::All);
    EXPECT_EQ(c.kind, u("(全部)"));
    EXPECT_EQ(c.unitMgr, u("(全部)"));
    EXPECT_TRUE(c.salesId.isEmpty());
    EXPECT_EQ(cases::leadingNumber(u("  806高雄市")), 806);
    EXPECT_EQ(cases::leadingNumber(u("高雄市806")), 0);
}

} // namespace
