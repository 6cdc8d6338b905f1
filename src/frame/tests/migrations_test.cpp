#include "datafolderutil.h"

#include "common/recordid.h"
#include "db/big5.h"
#include "frame/quotationfix.h"

using namespace dftest;

namespace {

QString n(const char *s) { return QString::fromLatin1(s); }

// A folder holding every template table and `system`, all in the catalogue's layouts.
class TemplateFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        dir = root.path() + u'/';
        QString err;
        const catalog::Catalog &cat = catalog::Catalog::instance();
        ASSERT_FALSE(catalog::writeTemplateTables(cat, dir, &err).isEmpty()) << err.toStdString();
        ASSERT_TRUE(catalog::writeTable(*cat.table(n("system")), dir, &err)) << err.toStdString();
    }

    QMap<QString, db::Value> row(const char *table, int i) { return rowsOf(dir, n(table)).value(i); }

    QTemporaryDir root;
    QString dir;
};

// --- the date rule ----------------------------------------------------------------------

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out.append(i);
    return out;
}

struct DueCase
{
    QDate version;
    QList<int> blocks;
};

TEST(DueBlocks, FollowTheTableOrderAndEachBlocksOwnDate)
{
    const DueCase cases[] = {
        {QDate(), range(1, 25)},
        {QDate(2005, 5, 10), range(1, 25)},
        {QDate(2005, 5, 11), range(2, 25)},
        {QDate(2006, 9, 10), QList<int>{3, 9, 10} + range(12, 25)},   // 11 (09-09) is past
        {QDate(2006, 9, 17), QList<int>{3, 9} + range(12, 25)},       // 9 (09-18) still runs after 10 stopped
        {QDate(2006, 12, 13), QList<int>{3} + range(20, 25)},
        {QDate(2013, 6, 16), {3, 25}},
        {QDate(2016, 5, 27), {3}},
        {QDate(2030, 1, 1), {3}},
    };
    for (const DueCase &c : cases)
        EXPECT_EQ(frame::dueBlocks(c.version), c.blocks) << c.version.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(frame::migrationBlocks().size(), 25);
}

// --- pure rules ---------------------------------------------------------------------------

TEST(RespaceXlsFlags, InsertsBlanksBeforeThe2nd8thAnd14thCharacters)
{
    struct Case { const char *in; int width; const char *out; };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOP", 38, "A BCDEF  GHIJ KLMNOP                  "},
        {"ABCDEFGHIJKLMNOP", 16, "A BCDEF  GHIJ KL"},
        {"", 10, "          "},
        {"1111111111111111111111111111111111111", 38, "1 11111  1111 111111111111111111111111"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frame::respaceXlsFlags(n(c.in), c.width), n(c.out)) << c.in;
}

TEST(PriceListMonths, CountBothEndsAtMostTwelve)
{
    struct Case { int y1, m1, y2, m2, months; };
    const Case cases[] = {
        {94, 3, 94, 8, 6}, {93, 5, 94, 4, 12}, {93, 1, 94, 12, 12}, {94, 3, 94, 3, 1}, {93, 12, 94, 1, 2},
        {94, 8, 94, 3, 0}, // an end before the start counts nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(frame::priceListMonths(c.y1, c.m1, c.y2, c.m2), c.months) << c.y1 << "/" << c.m1;
}

TEST(OldPricePeriod, SlotOfTheNameGivesThePeriodPerTable)
{
    struct Case { const char *table; const char *jType; int period; };
    const Case cases[] = {
        {"base_no", "xx", 1},
        {"sec_3", "經常  ", 1}, {"sec_2", "經常  ", 1}, {"base_yes", "經常  ", 1},
        {"sec_3", "半尖峰", 2}, {"sec_2", "半尖峰", 3}, {"base_yes", "半尖峰", 3},
        {"sec_2", "離峰  ", 0}, {"sec_3", "      ", 0}, {"sec_2", "尖峰  ", 0},
        {"sec_3", "經常", 1},      // a 4-byte field: (1 + 4) / 4
    };
    for (const Case &c : cases)
        EXPECT_EQ(frame::oldPricePeriod(n(c.table), db::toBig5(S(c.jType))), c.period) << c.table << " " << c.jType;
}

TEST(SplitEmployeeNames, EverySeparatorAndRunsOfBlanks)
{
    struct Case { const char *txt; QStringList names; };
    const Case cases[] = {
        {"王一，李二、 張三", {S("王一"), S("李二"), S("張三")}},
        {" 甲,乙;丙。丁　戊  己 ", {S("甲"), S("乙"), S("丙"), S("丁"), S("戊"), S("己")}},
        {"，、 ", {}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frame::splitEmployeeNames(S(c.txt)), c.names) << c.txt;
}

// --- employee links ---------------------------------------------------------------------

TEST_F(TemplateFolderTest, TrEmpFieldLinksFirstByIdCreatesMissingAndNeverDoubles)
{
    addRows(dir, n("employee"), {{{n("emp_id"), n("_B")}, {n("emp_name"), S("陳大")}},
                                 {{n("emp_id"), n("_A")}, {n("emp_name"), S("陳大")}},
                                 {{n("emp_id"), n("_C")}, {n("emp_name"), S("陳大中")}}});
    db::DataSession session;
    QString err;
    ASSERT_TRUE(session.open(dir + n("customer.dbf"), n("customer"), &err));
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(frame::TrEmpField(session, dir, S("陳大，林二、 張三"), n("_Q1"), n("Q")).ok());
        ASSERT_TRUE(frame::TrEmpField(session, dir, S("陳大"), n("_K1"), QString()).ok());
    }
    // the caller's tables and selection are as they were
    EXPECT_EQ(session.aliases(), QStringList{n("customer")});
    ASSERT_TRUE(session.current());
    EXPECT_EQ(session.current()->alias(), n("customer"));

    const auto emps = rowsOf(dir, n("employee"));
    ASSERT_EQ(emps.size(), 5);
    QMap<QString, QString> idOf;
    for (int i = 3; i < 5; ++i) {
        EXPECT_TRUE(common::isRecordId(trimmed(emps[i].value(n("emp_id")))));
        idOf.insert(trimmed(emps[i].value(n("emp_name"))), trimmed(emps[i].value(n("emp_id"))));
    }
    EXPECT_EQ(idOf.keys(), (QStringList{S("張三"), S("林二")}));

    const auto links = rowsOf(dir, n("quo_emps"));
    ASSERT_EQ(links.size(), 3);
    const QStringList want{n("_A"), idOf.value(S("林二")), idOf.value(S("張三"))};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(trimmed(links[i].value(n("quo_id"))), n("_Q1"));
        EXPECT_EQ(trimmed(links[i].value(n("emp_id"))), want[i]);
        EXPECT_EQ(trimmed(links[i].value(n("type"))), n("Q"));
    }
    const auto persons = rowsOf(dir, n("c_person"));
    ASSERT_EQ(persons.size(), 1);
    EXPECT_EQ(trimmed(persons[0].value(n("id"))), n("_K1"));
    EXPECT_EQ(trimmed(persons[0].value(n("emp_id"))), n("_A"));
}

TEST_F(TemplateFolderTest, TrEmpFieldCutsANameToTheFieldWidth)
{
    db::DataSession session;
    ASSERT_TRUE(frame::TrEmpField(session, dir, S("一二三四五六七"), n("_Q1"), n("S")).ok());
    ASSERT_TRUE(frame::TrEmpField(session, dir, S("一二三四五六"), n("_Q2"), n("S")).ok());
    const auto emps = rowsOf(dir, n("employee"));
    ASSERT_EQ(emps.size(), 1); // both are the same 12-byte name
    EXPECT_EQ(trimmed(emps[0].value(n("emp_name"))), S("一二三四五六"));
    EXPECT_EQ(rowsOf(dir, n("quo_emps")).size(), 2);
}

// --- the oldest versions ------------------------------------------------------------------

TEST_F(TemplateFolderTest, TrOldDataConvertsPriceListsContractorsOldPricesAndContracts)
{
    addRows(dir, n("customer"), {{{n("cust_id"), n("_C1")}},
                                 {{n("cust_id"), n("_C2")}, {n("chk_co"), S("原有")}},
                                 {{n("cust_id"), n("_C3")}}});
    addRows(dir, n("e_price_list"),
            {{{n("cust_id"), n("_C1")}, {n("y1"), 94}, {n("m1"), 3}, {n("y2"), 94}, {n("m2"), 8},
              {n("e_type"), 2}, {n("calc_type"), 1}, {n("pf_type"), 3}},
             {{n("cust_id"), n("_C2")}, {n("y1"), 93}, {n("m1"), 11}, {n("y2"), 94}, {n("m2"), 12}},
             {{n("cust_id"), n("_C1")}, {n("y1"), 90}, {n("m1"), 1}, {n("y2"), 90}, {n("m2"), 2}, {n("e_type"), 9}}});
    addRows(dir, n("check"), {{{n("cust_id"), n("_C1")}, {n("chk_co"), S("甲公司")}, {n("chk_tel"), n("02-1")}},
                              {{n("cust_id"), n("_C1")}, {n("chk_co"), S("乙公司")}, {n("chk_tel"), n("02-2")}},
                              {{n("cust_id"), n("_C2")}, {n("chk_co"), S("丙公司")}}});
    addRows(dir, n("price"), {{{n("cust_id"), n("_C1")}, {n("year"), 94}, {n("mon"), 5}, {n("j_type_no"), 1}}});
    const QList<db::FieldDef> sec{field("list_id", 'C', 10), field("cust_id", 'C', 10), field("year", 'N', 3),
                                  field("mon", 'N', 2), field("j_type", 'C', 6), field("amt", 'N', 8, 1),
                                  field("pf", 'N', 3), field("ch_amt", 'N', 7)};
    auto old = [](const char *cust, int mon, const char *jType, double amt) {
        return Values{{n("list_id"), n("_L1")}, {n("cust_id"), n(cust)}, {n("year"), 94}, {n("mon"), mon},
                      {n("j_type"), S(jType)}, {n("amt"), amt}, {n("pf"), 90}, {n("ch_amt"), 7}};
    };
    makeTable(dir + n("sec_3.dbf"), sec, {old("_C1", 1, "經常", 10), old("_C1", 1, "半尖峰", 11), old("_C1", 1, "離峰", 12)});
    makeTable(dir + n("sec_2.dbf"), sec, {old("_C1", 2, "半尖峰", 21), old("_C1", 1, "經常", 99)}); // second: taken already
    makeTable(dir + n("base_yes.dbf"), sec, {old("_C2", 3, "經常", 31)});
    makeTable(dir + n("base_no.dbf"),
              {field("list_id", 'C', 10), field("cust_id", 'C', 10), field("year", 'N', 3), field("mon", 'N', 2),
               field("j_amt", 'N', 8, 1)},
              {{{n("cust_id"), n("_C2")}, {n("year"), 94}, {n("mon"), 4}, {n("j_amt"), 41}},
               {{n("cust_id"), n("_C1")}, {n("year"), 94}, {n("mon"), 5}, {n("j_amt"), 51}}}); // exists in price
    addRows(dir, n("contract"), {{{n("contractid"), n("_T1")}}, {{n("contractid"), n("_T2")}, {n("docs"), n("x\r")}}});
    ASSERT_TRUE(QDir().mkpath(dir + n("Contracts")));
    for (const char *f : {"b.pdf", "a.doc"}) {
        QFile file(dir + n("Contracts/") + n(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    const base::Status converted = frame::TrOldData(dir);
    ASSERT_TRUE(converted.ok()) << converted.error().toStdString();

    struct CustExpect { int row; int eType, calc, pf, y1, m1, ms; const char *chkCo; const char *chkTel; };
    const CustExpect custs[] = {
        {0, 2, 1, 3, 94, 3, 6, "甲公司", "02-1"},
        {1, 0, 0, 0, 93, 11, 12, "原有", ""},
        {2, 0, 0, 0, 0, 0, 0, "", ""},
    };
    for (const CustExpect &c : custs) {
        const auto r = row("customer", c.row);
        EXPECT_EQ(r.value(n("e_type")).toDouble(), c.eType) << c.row;
        EXPECT_EQ(r.value(n("calc_type")).toDouble(), c.calc) << c.row;
        EXPECT_EQ(r.value(n("pf_type")).toDouble(), c.pf) << c.row;
        EXPECT_EQ(r.value(n("ep_y1")).toDouble(), c.y1) << c.row;
        EXPECT_EQ(r.value(n("ep_m1")).toDouble(), c.m1) << c.row;
        EXPECT_EQ(r.value(n("ep_ms")).toDouble(), c.ms) << c.row;
        EXPECT_EQ(trimmed(r.value(n("chk_co"))), S(c.chkCo)) << c.row;
        EXPECT_EQ(trimmed(r.value(n("chk_tel"))), S(c.chkTel)) << c.row;
    }

    struct PriceExpect { const char *cust; int mon, no; const char *jType; const char *chType; double amt, pf, chAmt; };
    const PriceExpect prices[] = {
        {"_C1", 5, 1, "", "", 0, 0, 0},                        // the row that was there
        {"_C1", 1, 1, "經常", "尖峰", 10, 90, 7},               // sec_3
        {"_C1", 1, 2, "半尖峰", "半尖峰", 11, 90, 7},
        {"_C1", 2, 3, "離峰", "離峰", 21, 90, 7},               // sec_2
        {"_C2", 3, 1, "經常", "", 31, 0, 0},                    // base_yes
        {"_C2", 4, 1, "經常", "", 41, 0, 0},                    // base_no
    };
    const auto rows = rowsOf(dir, n("price"));
    ASSERT_EQ(rows.size(), int(std::size(prices)));
    for (int i = 0; i < rows.size(); ++i) {
        const PriceExpect &p = prices[i];
        const auto &r = rows[i];
        EXPECT_EQ(trimmed(r.value(n("cust_id"))), n(p.cust)) << i;
        EXPECT_EQ(r.value(n("mon")).toDouble(), p.mon) << i;
        EXPECT_EQ(r.value(n("j_type_no")).toDouble(), p.no) << i;
        EXPECT_EQ(trimmed(r.value(n("j_type"))), S(p.jType)) << i;
        EXPECT_EQ(trimmed(r.value(n("ch_type"))), S(p.chType)) << i;
        EXPECT_EQ(r.value(n("amt")).toDouble(), p.amt) << i;
        EXPECT_EQ(r.value(n("pf")).toDouble(), p.pf) << i;
        EXPECT_EQ(r.value(n("ch_amt")).toDouble(), p.chAmt) << i;
        if (i > 0) {
            EXPECT_TRUE(common::isRecordId(trimmed(r.value(n("id"))))) << i;
            EXPECT_EQ(r.value(n("year")).toDouble(), 94) << i;
        }
    }

    const QString contracts = QDir::toNativeSeparators(QDir(dir + n("Contracts")).absolutePath()) + QDir::separator();
    EXPECT_EQ(row("contract", 0).value(n("docs")).toString(), contracts + n("a.doc\r") + contracts + n("b.pdf\r"));
    EXPECT_EQ(row("contract", 1).value(n("docs")).toString(), n("x\r"));
}

TEST_F(TemplateFolderTest, TrOldDataSkipsThePriceStepWhenAFieldIsMissingAndGoesOn)
{
    makeTable(dir + n("customer.dbf"), {field("cust_id", 'C', 10), field("e_type", 'N', 1), field("chk_co", 'C', 40)},
              {{{n("cust_id"), n("_C1")}}});
    QFile::remove(dir + n("customer.fpt"));
    addRows(dir, n("e_price_list"), {{{n("cust_id"), n("_C1")}, {n("e_type"), 2}, {n("y1"), 94}, {n("m1"), 1}}});
    addRows(dir, n("check"), {{{n("cust_id"), n("_C1")}, {n("chk_co"), S("甲公司")}}});
    ASSERT_TRUE(frame::TrOldData(dir).ok());
    const auto c = row("customer", 0);
    EXPECT_EQ(c.value(n("e_type")).toDouble(), 0);
    EXPECT_EQ(trimmed(c.value(n("chk_co"))), S("甲公司"));
}

// --- every block on one folder ---------------------------------------------------------------

TEST_F(TemplateFolderTest, UpddataFromAnEmptyDateRunsEveryBlockInOrder)
{
    setAll(dir, n("system"), {{n("prt_10m"), 1}, {n("prt_10m_a"), 0}, {n("prt_10m_bc"), 0}, {n("prt3_m_id"), 0},
                              {n("q_sum_by_c"), 0}, {n("ntime_e"), n("1800")},
                              {n("o_xls_flag"), n("ABCDEFGHIJKLMNOP")}});
    addRows(dir, n("quotation"),
            {{{n("quo_id"), n("_Q1")}, {n("date_tw"), QDate(2006, 1, 5)}, {n("inv_type"), 0}, {n("sales"), S("王一、李二")}},
             {{n("quo_id"), n("_Q2")}, {n("inv_type"), 1}, {n("r_finish"), 9}, {n("date_end"), QDate(2001, 1, 1)}},
             {{n("quo_id"), n("_Q3")}, {n("date_tw"), QDate(2006, 3, 3)}, {n("inv_type"), 2}}});
    addRows(dir, n("dw_finish"),
            {{{n("quo_id"), n("_Q1")}, {n("date"), QDate(2006, 2, 1)}, {n("progress"), 30}, {n("date_tw"), QDate(2006, 1, 1)}},
             {{n("quo_id"), n("_Q1")}, {n("date"), QDate(2006, 3, 1)}, {n("progress"), 70.5}}});
    addRows(dir, n("dw_invoice"),
            {{{n("quo_id"), n("_Q1")}, {n("date"), QDate(2006, 4, 1)}, {n("rate"), 40}, {n("amount"), 1000}, {n("flag"), 1}},
             {{n("quo_id"), n("_Q1")}, {n("date"), QDate(2006, 5, 1)}, {n("rate"), 2000000}, {n("amount"), 500}},
             {{n("quo_id"), n("_Q2")}, {n("rate"), 1000000}, {n("amount"), 7}}});
    addRows(dir, n("check"), {{{n("id"), n("_K1")}, {n("chk_type"), 1}, {n("chk_type_n"), 2}, {n("checker"), S("張三")}},
                              {{n("id"), n("_K2")}, {n("chk_type"), 3}}});
    addRows(dir, n("price"), {{{n("j_type_no"), 4}, {n("ch_type"), S("尖峰")}}, {{n("j_type_no"), 1}, {n("ch_type"), S("離峰")}}});
    addRows(dir, n("projects"), {{{n("prj_id"), n("_P1")}, {n("pf_flag"), 1}, {n("b_date"), QDate(2010, 1, 2)}}});
    addRows(dir, n("customer"), {{{n("cust_id"), n("_C1")}, {n("sales"), S("王一")}, {n("area_con"), S("李二")}}});
    addRows(dir, n("user"), {{{n("u_id"), n("_U1")}, {n("flag"), 2}}});
    setAll(dir, n("e_price"), {{n("g_add"), 100}});
    ASSERT_TRUE(QDir().mkpath(dir + n("Boms")));
    makeTable(dir + n("Boms/_Q2.prj"), {field("prj_addr", 'C', 80)}, {{{n("prj_addr"), S("台北市")}}});

    const base::Status migrated = frame::upddata(dir, QDate());
    ASSERT_TRUE(migrated.ok()) << migrated.error().toStdString();

    struct Expect { const char *table; int row; const char *field; db::Value value; };
    const Expect expected[] = {
        {"system", 0, "prt_10m_a", 1}, {"system", 0, "prt_10m_bc", 1},                 // 2
        {"dw_invoice", 1, "rate", 0}, {"dw_invoice", 2, "rate", 1000000},              // 3
        {"quotation", 0, "date_end", QDate(2006, 3, 1)}, {"quotation", 0, "r_finish", 100.5},   // 4, 11
        {"quotation", 0, "date_inv", QDate(2006, 5, 1)}, {"quotation", 0, "r_invoice", 40},
        {"quotation", 0, "amt_inv", 1500},
        {"quotation", 1, "date_end", QDate()}, {"quotation", 1, "r_finish", 0},
        {"quotation", 1, "r_invoice", 1000000}, {"quotation", 1, "amt_inv", 7},
        {"dw_finish", 0, "date_tw", QDate(2006, 1, 5)},                               // 5
        {"dw_finish", 2, "quo_id", "_Q3"}, {"dw_finish", 2, "date_tw", QDate(2006, 3, 3)},
        {"quotation", 0, "date_tw", QDate(2006, 1, 5)}, {"quotation", 2, "date_tw", QDate(2006, 3, 3)}, // 11
        {"check", 0, "cchk_type", "大檢"}, {"check", 0, "cchk_typen", "巡檢"}, {"check", 1, "cchk_type", ""}, // 6
        {"price", 0, "j_type", "尖峰"}, {"price", 1, "j_type", ""},                    // 7
        {"projects", 0, "pf_flag", 3},                                                 // 8
        {"quotation", 0, "inv_type", 4}, {"quotation", 0, "amt_sale", 1500},           // 12
        {"quotation", 1, "inv_type", 1},
        {"dw_invoice", 0, "amt_sale", 1000}, {"dw_invoice", 1, "amt_sale", 500}, {"dw_invoice", 2, "amt_sale", 0},
        {"quotation", 1, "prj_addr", "台北市"},                                         // 13
        {"system", 0, "auto_testv", 1}, {"system", 0, "prt3_m_id", 1},                 // 14, 15
        {"system", 0, "prt_10s", 1}, {"system", 0, "prt_30s", 1}, {"system", 0, "q_sum_by_c", 1},
        {"user", 0, "flag", double(2 | (0xF << 15))},                                  // 17, 18, 20
        {"system", 0, "ntime_e", "1700"},                                              // 21
        {"system", 0, "o_xls_flag", "A BCDEF  GHIJ KLMNOP"},                          // 22
        {"projects", 0, "fchk_date", QDate(2010, 1, 2)},                               // 24
        {"e_price", 0, "g_add", 262.5},                                                // 25
    };
    for (const Expect &e : expected) {
        const db::Value got = row(e.table, e.row).value(n(e.field));
        const std::string where = std::string(e.table) + "[" + std::to_string(e.row) + "]." + e.field;
        if (e.value.isText())
            EXPECT_EQ(trimmed(got), e.value.toString()) << where;
        else if (e.value.isDate())
            EXPECT_EQ(got.toDate(), e.value.toDate()) << where;
        else
            EXPECT_EQ(got.toDouble(), e.value.toDouble()) << where;
    }
    EXPECT_EQ(rowsOf(dir, n("dw_finish")).size(), 3);
    EXPECT_EQ(rowsOf(dir, n("tb_dic")).size(), 2); // the two visit kinds were there already

    // 9 and 10: the names became employees and links
    QMap<QString, QString> emp;
    for (const auto &e : rowsOf(dir, n("employee")))
        emp.insert(trimmed(e.value(n("emp_id"))), trimmed(e.value(n("emp_name"))));
    EXPECT_EQ(emp.size(), 3);
    QStringList links;
    for (const auto &l : rowsOf(dir, n("quo_emps")))
        links.append(trimmed(l.value(n("quo_id"))) + u'/' + trimmed(l.value(n("type"))) + u'/'
                     + emp.value(trimmed(l.value(n("emp_id")))));
    EXPECT_EQ(links, (QStringList{n("_Q1/Q/") + S("王一"), n("_Q1/Q/") + S("李二"), n("_C1/C/") + S("王一"),
                                  n("_C1/A/") + S("李二")}));
    const auto persons = rowsOf(dir, n("c_person"));
    ASSERT_EQ(persons.size(), 1);
    EXPECT_EQ(emp.value(trimmed(persons[0].value(n("emp_id")))), S("張三"));
}

TEST_F(TemplateFolderTest, UpddataOnAMissingTableReportsItAndRunsTheOtherBlocks)
{
    QFile::remove(dir + n("dw_invoice.dbf"));
    setAll(dir, n("e_price"), {{n("g_add"), 100}});
    const base::Status migrated = frame::upddata(dir, QDate(2013, 1, 1));
    EXPECT_FALSE(migrated.ok());
    EXPECT_TRUE(migrated.error().contains(n("dw_invoice"))) << migrated.error().toStdString();
    EXPECT_EQ(row("e_price", 0).value(n("g_add")).toDouble(), 262.5);
}

} // namespace
