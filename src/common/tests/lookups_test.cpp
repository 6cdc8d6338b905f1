#include "common/lookups.h"

#include "datafixture.h"

#include "db/big5.h"
#include "expr/expression.h"
#include "expr/functions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace common;
using namespace commonTest;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }
QString padded(const char *s, int width) { return db::big5PadRight(u(s), width); }
QString rtrimmedForTest(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

class Lookups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.table("tb_co", {
            {{"name", u("甲公司")}, {"p_no2", "A100"}, {"tel_1", "02-1111"}, {"tel_2", "02-2222"},
             {"address", u("台北市一路1號")}},
            {{"name", u("乙公司")}, {"p_no2", "B200"}, {"tel_1", "03-1"}, {"tel_3", "0911"}, {"fax", "03-3333"},
             {"email", "b@x.tw"}, {"address", u("新竹市二路2號")}},
            {{"name", u("丙公司")}, {"p_no2", "A1001"}, {"address", u("台中市三路3號")}},
        }));
        ASSERT_TRUE(data.table("customer", {
            {{"cust_id", "C1"}, {"p_no2", "A100"}},
            {{"cust_id", "C2"}, {"p_no2", "B200"}, {"t_tm_addr", u("自有地址")}},
            {{"cust_id", "C3"}, {"p_no2", "A1001"}},
            {{"cust_id", "C4"}, {"p_no2", "Z999"}},
        }));
        ASSERT_TRUE(data.table("staffs", {{{"staffs_id", "S1"}, {"address", u("高雄市")}}}));
        ASSERT_TRUE(data.table("employee", {
            {{"emp_id", "E1"}, {"emp_name", u("王一")}},
            {{"emp_id", "E2"}, {"emp_name", u("李二")}},
            {{"emp_id", "E3"}, {"emp_name", u("陳三")}},
        }));
        ASSERT_TRUE(data.table("quo_emps", {
            {{"quo_id", "C1"}, {"emp_id", "E2"}, {"type", "C"}},
            {{"quo_id", "C1"}, {"emp_id", "E1"}, {"type", "C"}},
            {{"quo_id", "C1"}, {"emp_id", "E9"}, {"type", "C"}},   // the employee is gone
            {{"quo_id", "C1"}, {"emp_id", "E3"}, {"type", "K"}},
            {{"quo_id", "C10"}, {"emp_id", "E3"}, {"type", "C"}},  // an owner id that begins alike
            {{"quo_id", "Q1"}, {"emp_id", "E1"}, {"type", "Q"}},
            {{"quo_id", "Q1"}, {"emp_id", "E2"}, {"type", "S"}},
            {{"quo_id", "Q1"}, {"emp_id", "E3"}, {"type", "W"}},
        }));
        ASSERT_TRUE(data.table("c_person", {
            {{"id", "V1"}, {"emp_id", "E2"}}, {{"id", "V1"}, {"emp_id", "E1"}},
            {{"id", "V2"}, {"emp_id", "E3"}}, {{"id", "V1"}, {"emp_id", "E2"}},
        }));
        QList<Row> instruments;
        for (int i = 1; i <= 5; ++i)
            instruments.append(Row{{"eq_id", QStringLiteral("F%1").arg(i)}, {"eq_type", "F"}, {"eq_name", QStringLiteral("fi%1 ").arg(i)}});
        for (int i = 1; i <= 7; ++i)
            instruments.append(Row{{"eq_id", QStringLiteral("A%1").arg(i)}, {"eq_type", "A"}, {"eq_name", QStringLiteral("ai%1").arg(i)}});
        instruments.append(Row{{"eq_id", "X1"}, {"eq_type", "B"}, {"eq_name", "other"}});
        ASSERT_TRUE(data.table("equipment", instruments));

        // The caller's tables: a work cursor current on its second row, the others moved too.
        ASSERT_TRUE(data.open(s, "tb_co"));
        ASSERT_TRUE(data.open(s, "employee"));
        ASSERT_TRUE(data.open(s, "quo_emps"));
        ASSERT_TRUE(cursor(s, "c_person", "tmp_person", {
            {{"id", "V1"}, {"emp_id", "E2"}}, {{"id", "V1"}, {"emp_id", "E1"}},
            {{"id", "V2"}, {"emp_id", "E3"}}, {{"id", "V1"}, {"emp_id", "E2"}},
        }));
        ASSERT_TRUE(cursor(s, "employee", "tmp_employee", {
            {{"emp_id", "E1"}, {"emp_name", u("王一")}}, {{"emp_id", "E2"}, {"emp_name", u("李二")}},
        }));
        ASSERT_TRUE(cursor(s, "dw_invoice", "dw_invoice", {
            {{"quo_id", "Q1"}, {"inv_no", "B002"}, {"amount", 100}, {"date", QDate(2024, 3, 1)}},
            {{"quo_id", "Q1"}, {"inv_no", "A001"}, {"amount", 50}, {"date", QDate(2024, 5, 2)}},
            {{"quo_id", "Q1"}, {"amount", 999}, {"date", QDate(2024, 12, 31)}},   // no number
            {{"quo_id", "Q9"}, {"inv_no", "Z9"}, {"amount", 7}},
        }));
        ASSERT_TRUE(cursor(s, "dw_finish", "dw_finish", {
            {{"quo_id", "Q1"}, {"date_tw", QDate(2024, 2, 2)}, {"item", u("二 ")}},
            {{"quo_id", "Q2"}, {"date_tw", QDate(2024, 1, 5)}, {"item", u("別的")}},
            {{"quo_id", "Q1"}, {"date_tw", QDate(2024, 1, 1)}, {"item", u("一")}},
            {{"quo_id", "Q1"}, {"date_tw", QDate(2024, 3, 3)}, {"item", u("三")}},
        }));
        ASSERT_TRUE(cursor(s, "events", "events", {{{"id", "EV1"}, {"cust_id", "C2"}}}));
        ASSERT_TRUE(cursor(s, "stations", "stations", {
            {{"co_id", "V1"}, {"station_no", "1"}, {"s_name", u("一號站")}},
            {{"co_id", "V1"}, {"station_no", "2"}, {"s_name", u("二號站")}},
            {{"co_id", "V2"}, {"station_no", "2"}, {"s_name", u("他站")}},
        }));
        for (const char *alias : {"tb_co", "quo_emps", "tmp_person", "dw_invoice", "stations"})
            s.table(QLatin1String(alias))->goTo(2);
        s.table("dw_finish")->goTo(0);   // at its end
        ASSERT_TRUE(cursor(s, "customer", "work", {{{"cust_id", "W1"}}, {{"cust_id", "W2"}}, {{"cust_id", "W3"}}}));
        s.table("work")->goTo(2);
    }

    DataFolder data;
    db::DataSession s;
};

struct LookupCase
{
    const char *name;
    std::function<db::Value(db::DataSession &)> call;
    db::Value expected;
};

} // namespace

TEST_F(Lookups, GiveTheirValuesAndLeaveTheCallerAsItWas)
{
    const QString rn = QStringLiteral("\r\n");
    const LookupCase cases[] = {
        {"GetCoName prefix", [](auto &s) { return GetCoName(s, "A1"); }, padded("甲公司", 60)},
        {"GetCoName empty takes first", [](auto &s) { return GetCoName(s, ""); }, padded("甲公司", 60)},
        {"GetCoName none is blank", [](auto &s) { return GetCoName(s, "Z"); }, QString(60, ' ')},
        {"GetCoNameByPno2 exact", [](auto &s) { return GetCoNameByPno2(s, "A100"); }, u("甲公司")},
        {"GetCoNameByPno2 longer number", [](auto &s) { return GetCoNameByPno2(s, "A1001"); }, u("丙公司")},
        {"GetCoNameByPno2 prefix is no match", [](auto &s) { return GetCoNameByPno2(s, "A1"); }, QString()},
        {"GetCoNameByPno2 empty", [](auto &s) { return GetCoNameByPno2(s, ""); }, QString()},
        {"GetCoNameByPno2 field as stored", [](auto &s) { return GetCoNameByPno2(s, "B200", "fax"); }, padded("03-3333", 18)},
        {"GetCoAddrByPno2", [](auto &s) { return db::Value(GetCoAddrByPno2(s, "B200")); }, u("新竹市二路2號")},
        {"get_co_by_cust_id", [](auto &s) { return db::Value(get_co_by_cust_id(s, "C2")); }, padded("乙公司", 60)},
        {"get_co_by_cust_id no company", [](auto &s) { return db::Value(get_co_by_cust_id(s, "C4")); }, QString()},
        {"contact line two phones", [](auto &s) { return db::Value(get_co_info_by_cust_id(s, "C1")); },
         u("電話:02-1111,02-2222  地址:台北市一路1號")},
        {"contact line everything", [](auto &s) { return db::Value(get_co_info_by_cust_id(s, "C2")); },
         u("緊急連絡電話:0911  電話:03-1  傳真:03-3333  E-mail:b@x.tw  地址:新竹市二路2號")},
        {"contact line address only", [](auto &s) { return db::Value(get_co_info_by_cust_id(s, "C3")); },
         u("  地址:台中市三路3號")},
        {"GetXTmAddr by company name", [](auto &s) { return db::Value(GetXTmAddr(s, u(" 乙公司 "), "C1")); },
         u("新竹市二路2號")},
        {"GetXTmAddr own address", [](auto &s) { return db::Value(GetXTmAddr(s, u("乙公司"), "C2")); }, u("自有地址")},
        {"GetXTmAddr none", [](auto &s) { return db::Value(GetXTmAddr(s, u("無此"), "C1")); }, QString()},
        {"Get_staffs_address", [](auto &s) { return db::Value(Get_staffs_address(s, "S1")); }, padded("高雄市", 70)},
        {"Get_staffs_address none", [](auto &s) { return db::Value(Get_staffs_address(s, "S9")); }, QString(70, ' ')},
        {"GetStaffNames salespeople, gone employee skipped", [](auto &s) { return db::Value(GetStaffNames(s, "C1", "C")); },
         u("李二、王一")},
        {"GetStaffNames every type", [](auto &s) { return db::Value(GetStaffNames(s, "C1", "")); }, u("李二、王一、陳三")},
        {"GetStaffNames empty owner", [](auto &s) { return db::Value(GetStaffNames(s, "", "C")); }, QString()},
        {"get_emp_names opens", [](auto &s) { return db::Value(get_emp_names(s, "Q1", "")); }, u("王一、李二、陳三")},
        {"get_emp_names one type", [](auto &s) { return db::Value(get_emp_names(s, "Q1", "W")); }, u("陳三")},
        {"get_emp_name", [](auto &s) { return db::Value(get_emp_name(s, "E3")); }, u("陳三")},
        {"get_emp_name empty", [](auto &s) { return db::Value(get_emp_name(s, "")); }, QString()},
        {"get_emp_name gone", [](auto &s) { return db::Value(get_emp_name(s, "E9")); }, QString()},
        {"ChkQuoEmps yes", [](auto &s) { return db::Value(ChkQuoEmps(s, "C1", "E3", "K")); }, true},
        {"ChkQuoEmps other type", [](auto &s) { return db::Value(ChkQuoEmps(s, "C1", "E3", "C")); }, false},
        {"ChkQuoEmps any type", [](auto &s) { return db::Value(ChkQuoEmps(s, "Q1", "E2", "")); }, true},
        {"get_checkers", [](auto &s) { return db::Value(get_checkers(s, "V1")); }, padded("李二, 王一, 李二", 100)},
        {"get_checkers other staff table", [](auto &s) { return db::Value(get_checkers(s, "V2", "tmp_person")); },
         QString(100, ' ')},
        {"get_checker_names", [](auto &s) { return db::Value(get_checker_names(s, "V1")); }, u("李二、王一、李二")},
        {"get_checker_names_x distinct in name order",
         [](auto &s) { return db::Value(get_checker_names_x(s, "V1", "tmp_person", "employee")); }, u("王一、李二")},
        {"ChkPerson yes", [](auto &s) { return db::Value(ChkPerson(s, "V2", "E3")); }, true},
        {"ChkPerson no", [](auto &s) { return db::Value(ChkPerson(s, "V2", "E1")); }, false},
        {"get_inv_nos", [](auto &s) { return db::Value(get_inv_nos(s, "Q1")); }, padded("A001 B002", 100)},
        {"get_inv_nos none", [](auto &s) { return db::Value(get_inv_nos(s, "Q0")); }, QString(100, ' ')},
        {"get_inv_total", [](auto &s) { return db::Value(get_inv_total(s, "Q1")); }, 150.0},
        {"get_inv_total none", [](auto &s) { return db::Value(get_inv_total(s, "Q0")); }, 0.0},
        {"get_inv_date", [](auto &s) { return db::Value(get_inv_date(s, "Q1")); }, QDate(2024, 5, 2)},
        {"get_inv_date none", [](auto &s) { return db::Value(get_inv_date(s, "Q0")); }, db::Value::emptyDate()},
        {"GetFinishItems", [](auto &s) { return db::Value(GetFinishItems(s, "Q1")); },
         u("一") + rn + u("二") + rn + u("三")},
        {"GetEquipment F keeps two", [](auto &s) { return db::Value(GetEquipment(s, "f", "F1,F2,F3,F4,F5")); },
         QStringLiteral("fi1\r\nfi2")},
        {"GetEquipment keeps six", [](auto &s) { return db::Value(GetEquipment(s, "A", "A1 A2 A3 A4 A5 A6 A7 X1")); },
         QStringLiteral("ai1\r\nai2\r\nai3\r\nai4\r\nai5\r\nai6")},
        {"GetEquipment only listed ids", [](auto &s) { return db::Value(GetEquipment(s, "A", "A7")); }, QStringLiteral("ai7")},
        {"HaveEvent yes", [](auto &s) { return db::Value(HaveEvent(s, "C2")); }, true},
        {"HaveEvent no", [](auto &s) { return db::Value(HaveEvent(s, "C1")); }, false},
        {"GetStationName", [](auto &s) { return db::Value(GetStationName(s, "V1", "2")); }, padded("二號站", 70)},
        {"GetStationName none", [](auto &s) { return db::Value(GetStationName(s, "V1", "3")); }, QString(70, ' ')},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.name);
        const SessionState before = stateOf(s);
        EXPECT_EQ(c.call(s), c.expected);
        EXPECT_EQ(stateOf(s), before);
    }
}

TEST_F(Lookups, SetCoLeavesTheCompanyCurrentInItsTable)
{
    const SessionState before = stateOf(s);
    SetCo(s, "B");
    EXPECT_EQ(s.table("tb_co")->value("name").toString().trimmed(), u("乙公司"));
    SetCo(s, "");
    EXPECT_EQ(s.table("tb_co")->recno(), 1);
    SetCo(s, "Z");
    EXPECT_TRUE(s.table("tb_co")->eof());
    EXPECT_EQ(s.current()->alias(), before.current);
}

TEST_F(Lookups, CopyEmpsCopiesTheChosenLinksToTheNewOwner)
{
    struct Case { const char *type; const char *owner; const char *names; };
    const Case cases[] = {{"", "Q2", "王一、李二、陳三"}, {"S", "Q3", "李二"}, {"X", "Q4", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.owner);
        const SessionState before = stateOf(s);
        ASSERT_TRUE(CopyEmps(s, "Q1", c.type, c.owner).ok());
        EXPECT_EQ(stateOf(s), before);
        EXPECT_EQ(get_emp_names(s, c.owner, ""), u(c.names));
    }
    EXPECT_EQ(get_emp_names(s, "Q1", ""), u("王一、李二、陳三"));   // the old links stay
}

TEST_F(Lookups, MissingTablesGiveEmptyResults)
{
    setLookupDataFolder(QDir(data.path()).filePath("missing"));
    db::DataSession bare;
    EXPECT_EQ(GetCoNameByPno2(bare, "A100"), db::Value(QString()));
    EXPECT_EQ(get_emp_name(bare, "E1"), QString());
    EXPECT_EQ(GetStaffNames(bare, "C1", "C"), QString());
    EXPECT_FALSE(ChkQuoEmps(bare, "C1", "E1", "C"));
    EXPECT_FALSE(CopyEmps(bare, "Q1", "", "Q2").ok());
    EXPECT_EQ(get_inv_total(bare, "Q1"), 0.0);
}

TEST(LookupTexts, CheckTypeProposalAndItemLevels)
{
    struct TypeCase { int sheet; const char *letter; bool name; const char *result; };
    const TypeCase types[] = {
        {0, "A", false, "5"}, {0, "A", true, "高低壓"}, {1, "E", false, "3"}, {1, "H", false, ""},
        {2, "H", true, "高壓"}, {2, "L", true, "低壓"}, {3, "L", true, "消防"}, {4, "L", true, "自訂"},
        {4, "H", false, "1"}, {4, "A", false, ""}, {5, "H", false, ""}, {2, "", false, ""},
    };
    for (const TypeCase &c : types)
        EXPECT_EQ(GetCheckTypeNo(c.sheet, c.letter, c.name), u(c.result)) << c.sheet << c.letter << c.name;

    struct ProposalCase { const char *a, *h, *l, *e, *joined; };
    const ProposalCase proposals[] = {
        {"A", "", "L", "", "A\r\nL"},
        {"", "H", "", "", "\r\nH"},
        {"A\r\n", "H", "", "E", "A\r\nH\r\nE"},
        {"A", "H\r\n\r\n\r\nx", "", "", "A\r\nH\r\nx"},
        {"", "", "", "", ""},
    };
    for (const ProposalCase &c : proposals) {
        const QString p = get_proposal(u(c.a), u(c.h), u(c.l), u(c.e));
        EXPECT_EQ(p.size(), 1024);
        EXPECT_EQ(rtrimmedForTest(p), u(c.joined)) << c.joined;
    }

    struct LevelCase { const char *item; int level; const char *piece; };
    const LevelCase levels[] = {{"1.2.3.", 2, "2."}, {"1.2.3.", 1, "1."}, {"1.2.3.", 3, "3."}, {"1.2.3.", 0, ""},
                                {"1.2", 3, "."}, {"12", 1, "12."}, {"", 1, "."}};
    for (const LevelCase &c : levels)
        EXPECT_EQ(CutItemNoToLevel(u(c.item), c.level), u(c.piece)) << c.item << " " << c.level;
}

class QsRoundTrip : public ::testing::TestWithParam<const char *>
{
};

TEST_P(QsRoundTrip, TheLiteralGivesBackExactlyTheText)
{
    const QString text = QString::fromUtf8(GetParam());
    const QString literal = Qs(text);
    expr::Error err;
    const expr::Expression e = expr::Expression::compile(literal, &err);
    ASSERT_TRUE(e.isValid()) << literal.toStdString() << " " << err.message.toStdString();
    expr::MapContext ctx;
    EXPECT_EQ(e.evaluate(ctx, &err), db::Value(text)) << literal.toStdString();
    EXPECT_FALSE(err.isError());

    // Inside a condition it matches that text alone.
    ctx.setRow("c", {{"name", db::Value(text)}});
    ctx.setCurrentAlias("c");
    EXPECT_EQ(expr::evaluate("name == " + literal, ctx, &err), db::Value(true));
    ctx.setRow("c", {{"name", db::Value(text + "x")}});
    EXPECT_EQ(expr::evaluate("name == " + literal, ctx, &err), db::Value(false));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, QsRoundTrip,
    ::testing::Values("", "plain", "say \"hi\"", "it's", "a]b[c", "\"'[]", "x\" .or. .t. .or. \"",
                      "']+[' + \"", "back\\slash\\", "(a) $ b * 2 && c", "王\"大'明]", "\r\n\t", "]]\"\"''",
                      "[\"'"),
    [](const ::testing::TestParamInfo<const char *> &info) { return "text" + std::to_string(info.index); });

TEST_F(Lookups, LayoutsCallThemByNameAndFiltersRowByRow)
{
    expr::Registry reg;
    expr::registerStandardFunctions(reg);
    registerLookupFunctions(reg);
    SessionContext ctx(s);
    ctx.setRegistry(&reg);
    ctx.variables().insert("quo", db::Value("Q1"));

    struct Case { const char *expr; db::Value result; };
    const Case cases[] = {
        {"GetStaffNames('C1', 'C')", u("李二、王一")},
        {"ChkQuoEmps('C1', 'E1', 'C')", true},
        {"get_inv_total(quo)", 150.0},
        {"alltrim(GetCoName('B'))", u("乙公司")},
        {"GetCheckTypeNo(0, 'A', .T.)", u("高低壓")},
        {"CutItemNoToLevel('1.2.3.', 2)", "2."},
        {"len(get_proposal('a', '', '', ''))", 1024.0},
        {"Qs('x')", "\"x\""},
        {"ChkPerson('V1', 'E1')", true},
    };
    for (const Case &c : cases) {
        expr::Error err;
        EXPECT_EQ(expr::evaluate(QLatin1String(c.expr), ctx, &err), c.result) << c.expr << " " << err.message.toStdString();
    }

    // A filter over customers that asks for each row whether E1 is one of its salespeople.
    const expr::Expression cond = expr::Expression::compile("ChkQuoEmps(cust_id, 'E1', 'C')");
    ASSERT_TRUE(cond.isValid());
    db::Table *customers = data.open(s, "customer", "cust");
    ASSERT_TRUE(customers);
    customers->setFilter([&](const db::Table &row) {
        ctx.setRow("cust", {{"cust_id", row.value("cust_id")}});
        ctx.setCurrentAlias("cust");
        return cond.evaluate(ctx).toBool();
    });
    QStringList shown;
    for (bool more = customers->goTop(); more && !customers->eof(); more = customers->skip())
        shown << customers->value("cust_id").toString().trimmed();
    EXPECT_EQ(shown, QStringList{"C1"});
}
