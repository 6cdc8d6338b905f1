/*
 * Covers the quotation list and the commands on it. The first half stores four quotations and
 * checks filtering, order, title, columns, the staff to choose from, the text form of a filter and
 * the rules for amounts. The second half makes, copies and deletes quotations and sets a site
 * address, and looks both at the stored rows and at the estimate files named after the quotation
 * id. Its tests first write their rows and files, then call data.open(), run one command in the
 * session and read back what is stored. Failing commands are checked for leaving nothing behind.
 */
#include "sales/quotations.h"

#include "sales/tests/salesfixture.h"

#include "common/rocdate.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using salesTest::SalesFolder;

// Four quotations of two customers; employee E1 quotes two of them and serves a third.
class QuotationList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.ok);
        cust1 = data.folder.addCustomer(QStringLiteral("C001"), QStringLiteral("甲公司"));
        cust2 = data.folder.addCustomer(QStringLiteral("C002"), QStringLiteral("乙公司"));
        // Quotations a and c share a date, so only their numbers can decide which of them is
        // listed first.
        a = data.addQuotation({{"cust_id", cust1}, {"quo_date", QDate(2005, 2, 12)}, {"quo_no", "0940212001"},
                               {"desc", "台北變電站"}, {"amount", 12345}, {"approved", 1}});
        b = data.addQuotation({{"cust_id", cust1}, {"quo_date", QDate(2005, 3, 1)}, {"quo_no", "0940301001"},
                               {"desc", "高雄工程"}, {"distribute", 1}, {"date_tw", QDate(2005, 3, 2)},
                               {"amt_meet", 1000000}});
        c = data.addQuotation({{"cust_id", cust2}, {"quo_date", QDate(2005, 2, 12)}, {"quo_no", "0940212002"},
                               {"desc", "台北大樓"}});
        // The description holds % and _ as ordinary characters, for the cases that search for
        // them.
        d = data.addQuotation({{"cust_id", cust2}, {"quo_date", QDate(2004, 12, 31)}, {"quo_no", "0931231001"},
                               {"desc", "100%_test"}});
        data.link(a, QStringLiteral("E1"), QStringLiteral("Q"));
        data.link(c, QStringLiteral("E1"), QStringLiteral("Q"));
        // E1 has role W here and not Q, so filtering by quoting staff must leave b out.
        data.link(b, QStringLiteral("E1"), QStringLiteral("W"));
        data.folder.add(QStringLiteral("employee"), {{"emp_id", "E1"}, {"emp_name", "王小明"}});
        data.open();
    }
    // Turns a letter of FilterCase::listed into the id made in SetUp. Ids exist only at run time,
    // while the table of cases is built before. Any letter other than a, b or c gives d.
    QString idOf(char which) const
    {
        switch (which) {
        case 'a': return a;
        case 'b': return b;
        case 'c': return c;
        default: return d;
        }
    }

    SalesFolder data;
    QString cust1, cust2, a, b, c, d;
};

// A filter, the quotations it must list and the title it must produce. Null dates and empty texts
// set no condition.
struct FilterCase
{
    const char *what;
    int customer;            // 0 none, 1 or 2
    QDate bDate;
    QDate eDate;
    const char16_t *sales;
    const char16_t *quoNo;
    const char16_t *quoDesc;
    // One letter for each quotation, so "bca" means b, then c, then a; an empty text means that
    // nothing is listed.
    const char *listed;      // the quotations in list order
    const char16_t *title;
};

// Lets GoogleTest show the name of the case instead of its bytes when it fails.
std::ostream &operator<<(std::ostream &os, const FilterCase &c) { return os << c.what; }

class QuotationFilters : public QuotationList, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(QuotationFilters, ListAndTitle)
{
    const FilterCase &p = GetParam();
    sales::QuotationFilter f;
    // The case can only say which customer it means, since the ids are made in SetUp; here 1 or 2
    // is turned into the id and 0 into no condition.
    f.custId = p.customer == 1 ? cust1 : p.customer == 2 ? cust2 : QString();
    f.bDate = p.bDate;
    f.eDate = p.eDate;
    f.sales = QString::fromUtf16(p.sales);
    f.quoNo = QString::fromUtf16(p.quoNo);
    f.quoDesc = QString::fromUtf16(p.quoDesc);
    const auto list = sales::listQuotations(data.session, f, 2);
    ASSERT_TRUE(list.ok()) << list.error().toStdString();
    QStringList got, wanted;
    for (const sales::QuotationEntry &e : list.value())
        got << e.quoId;
    // Stops at the terminating null character, so an empty list of letters gives an empty list of
    // ids.
    for (const char *w = p.listed; *w; ++w)
        wanted << idOf(*w);
    EXPECT_EQ(got, wanted);
    // The filter holds the employee's id, and the name for the title is passed in separately. It
    // may show only when a staff condition is set, although it is passed in each case.
    EXPECT_EQ(sales::quotationTitle(f, QStringLiteral("王小明")), QString::fromUtf16(p.title));
}

// The newest date comes first and, within a date, the higher number: b of March, then c with
// 0940212002 before a with 0940212001, then d. Both ends of a period count, so a start on
// 2005/02/12 keeps a and c. A number is matched from its beginning, a description anywhere: 094021
// finds two quotations and 212 none. The characters % and _ stand for themselves, so 1%t does not
// find 100%_test. The customer is not named in the title.
INSTANTIATE_TEST_SUITE_P(
    Quotations, QuotationFilters,
    ::testing::Values(
        FilterCase{"all_newest_first_then_number", 0, {}, {}, u"", u"", u"", "bcad", u"報價"},
        FilterCase{"one_customer", 1, {}, {}, u"", u"", u"", "ba", u"報價"},
        FilterCase{"quoting_staff_only_role_q", 0, {}, {}, u"E1", u"", u"", "ca", u"報價 ( 過濾條件  報價人員:王小明 )"},
        FilterCase{"from_a_date", 0, QDate(2005, 2, 12), {}, u"", u"", u"", "bca",
                   u"報價 ( 過濾條件  報價期間: 自 2005/02/12 )"},
        FilterCase{"period", 0, QDate(2005, 1, 1), QDate(2005, 2, 28), u"", u"", u"", "ca",
                   u"報價 ( 過濾條件  報價期間: 自 2005/01/01 至 2005/02/28 )"},
        FilterCase{"until_a_date", 0, {}, QDate(2004, 12, 31), u"", u"", u"", "d",
                   u"報價 ( 過濾條件  報價期間: 至 2004/12/31 )"},
        FilterCase{"number_prefix", 0, {}, {}, u"", u"094021", u"", "ca", u"報價 ( 過濾條件  報價單號:094021 )"},
        FilterCase{"number_prefix_not_inside", 0, {}, {}, u"", u"212", u"", "", u"報價 ( 過濾條件  報價單號:212 )"},
        FilterCase{"underscore_in_number_is_a_character", 0, {}, {}, u"", u"09_", u"", "",
                   u"報價 ( 過濾條件  報價單號:09_ )"},
        FilterCase{"name_contains", 0, {}, {}, u"", u"", u"台北", "ca", u"報價 ( 過濾條件  工程名稱:台北 )"},
        FilterCase{"percent_in_name_is_a_character", 0, {}, {}, u"", u"", u"%_", "d",
                   u"報價 ( 過濾條件  工程名稱:%_ )"},
        FilterCase{"percent_is_no_wildcard", 0, {}, {}, u"", u"", u"1%t", "", u"報價 ( 過濾條件  工程名稱:1%t )"},
        FilterCase{"all_conditions_in_title_order", 2, QDate(2005, 1, 1), QDate(2005, 2, 28), u"E1", u"0940",
                   u"大樓", "c",
                   u"報價 ( 過濾條件  報價人員:王小明  報價期間: 自 2005/01/01 至 2005/02/28  報價單號:0940  工程名稱:大樓 )"}),
    [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.what); });

TEST_F(QuotationList, EntryColumnsAndCustomerNaming)
{
    // The last argument chooses what the fourth column shows: with 2 it is the customer's name,
    // with 1 the site name.
    const auto byName = sales::quotationEntry(data.session, b, 2);
    ASSERT_TRUE(byName.ok()) << byName.error().toStdString();
    // The amount of b was never set and appears as an empty column, not as 0. The contract amount
    // has separators between thousands, and the dispatch date goes through common::dtoc9.
    EXPECT_EQ(byName.value().columns(),
              (QStringList{"2005/03/01", "0940301001", "高雄工程", "甲公司", "", "1,000,000",
                           common::dtoc9(QDate(2005, 3, 2))}));
    const auto undispatched = sales::quotationEntry(data.session, a, 1);
    ASSERT_TRUE(undispatched.ok());
    EXPECT_EQ(undispatched.value().columns().at(4), QStringLiteral("12,345"));
    EXPECT_EQ(undispatched.value().columns().at(3), QString()) << "the site name, empty here";
    EXPECT_TRUE(undispatched.value().approved);
    // Quotation a has no dispatch date, so its last column must be empty.
    EXPECT_EQ(undispatched.value().columns().at(6), QString());
}

TEST_F(QuotationList, FilterStaffListsQuotingEmployeesOnce)
{
    // E1 is linked as Q to both a and c but may be offered only once, as a pair of the id and the
    // name from the employee table.
    const auto staff = sales::quotationStaff(data.session);
    ASSERT_EQ(staff.size(), 1);
    EXPECT_EQ(staff.first().first, QStringLiteral("E1"));
    EXPECT_EQ(staff.first().second, QStringLiteral("王小明"));
}

// The text form of a filter and what must be read from it. The text holds five fields parted by
// carriage returns: first date, last date, staff, number and description.
struct ResultCase
{
    const char *what;
    const char16_t *text;
    bool read;
    QDate bDate;
    QDate eDate;
    const char16_t *sales;
    const char16_t *quoNo;
    const char16_t *quoDesc;
};

class FilterResults : public ::testing::TestWithParam<ResultCase>
{
};

TEST_P(FilterResults, ReadBack)
{
    const ResultCase &p = GetParam();
    sales::QuotationFilter f;
    f.custId = QStringLiteral("kept");
    // The return value tells a confirmed filter from a cancelled one. It is asserted first, since
    // after a cancel there are no fields to compare.
    ASSERT_EQ(sales::readFilterResult(QString::fromUtf16(p.text), f), p.read);
    if (!p.read)
        return;
    EXPECT_EQ(f.bDate, p.bDate);
    EXPECT_EQ(f.eDate, p.eDate);
    EXPECT_EQ(f.sales, QString::fromUtf16(p.sales));
    EXPECT_EQ(f.quoNo, QString::fromUtf16(p.quoNo));
    EXPECT_EQ(f.quoDesc, QString::fromUtf16(p.quoDesc));
    // Writes the fields back and expects the text they came from. The reader drops trailing
    // blanks, so they are taken out of the expected text too; this works because the blanks in the
    // cases come in threes: "01   " becomes "01".
    EXPECT_EQ(sales::filterResult(f.bDate, f.eDate, f.sales, f.quoNo, f.quoDesc),
              QString::fromUtf16(p.text).replace(QStringLiteral("   "), QString()));
}

// An empty text means cancelled, but four carriage returns alone mean five empty fields, which is
// a valid filter without conditions. The two must not be treated alike.
INSTANTIATE_TEST_SUITE_P(
    Quotations, FilterResults,
    ::testing::Values(ResultCase{"cancelled", u"", false, {}, {}, u"", u"", u""},
                      ResultCase{"everything", u"2005/01/01\r2005/02/28\rE1\r094\r台北", true, QDate(2005, 1, 1),
                                 QDate(2005, 2, 28), u"E1", u"094", u"台北"},
                      ResultCase{"trailing_blanks_dropped", u"\r\r\r01   \r台北   ", true, {}, {}, u"", u"01", u"台北"},
                      ResultCase{"all_empty", u"\r\r\r\r", true, {}, {}, u"", u"", u""}),
    [](const ::testing::TestParamInfo<ResultCase> &info) { return std::string(info.param.what); });

// An amount with its typed mark, and whether the user may change it.
struct AmountCase
{
    const char *what;
    qint64 amount;
    int amtInput;
    bool editable;
};

class AmountRules : public ::testing::TestWithParam<AmountCase>
{
};

// An amount can be typed while it is 0 or when it was typed before. With 5000 and a mark of 0 the
// amount is the total of the estimate and stays locked; with a mark of 1 it is open.
TEST_P(AmountRules, TypedWhileZeroOrTypedBefore)
{
    EXPECT_EQ(sales::amountEditable(GetParam().amount, GetParam().amtInput), GetParam().editable);
}

INSTANTIATE_TEST_SUITE_P(Quotations, AmountRules,
                         ::testing::Values(AmountCase{"zero_from_estimate", 0, 0, true},
                                           AmountCase{"estimate_total", 5000, 0, false},
                                           AmountCase{"typed", 5000, 1, true}),
                         [](const ::testing::TestParamInfo<AmountCase> &info) { return std::string(info.param.what); });

TEST_F(QuotationList, ContractAmountZeroRefusedOnceDispatched)
{
    // Quotation b has a dispatch date, so a contract amount of 0 must be refused.
    const base::Status refused = sales::setContractAmount(data.session, b, 0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), QStringLiteral("已有派工資料，承包金額不可為0。"));
    // After the refusal the old amount must still be stored; other values, such as 900 below, are
    // accepted on the same quotation.
    EXPECT_EQ(data.stored(b, "amt_meet").toDouble(), 1000000);
    ASSERT_TRUE(sales::setContractAmount(data.session, b, 900).ok());
    EXPECT_EQ(data.stored(b, "amt_meet").toDouble(), 900);
    ASSERT_TRUE(sales::setContractAmount(data.session, a, 0).ok()) << "without a dispatch date 0 is stored";
}

// --- new, copy and delete ------------------------------------------------------------------

class QuotationCommands : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(data.ok); }
    // Writes an estimate file where the commands look for it: in the bom folder, named after the
    // quotation id, with the extension bom or prj.
    QString writeEstimate(const QString &quoId, const QString &ext, const QByteArray &bytes)
    {
        const QString path = data.bomDir() + quoId + QLatin1Char('.') + ext;
        EXPECT_TRUE(hubTest::writeFile(path, bytes));
        return path;
    }
    // Counts the staff links of a quotation in all roles.
    int links(const QString &quoId) { return data.folder.count(QStringLiteral("quo_emps"), QStringLiteral("quo_id"), quoId); }

    SalesFolder data;
    // A fixed day keeps the expected numbers stable: year 094 and month 02 give 09402.
    const QDate today{2005, 2, 12};
};

TEST_F(QuotationCommands, NewQuotationsNumberedByTheSettingsFormat)
{
    data.setSetting(QStringLiteral("quo_no_fmt"), db::Value("CYYYMMmmm"));
    // The alias has a leading blank that must not reach the code. The folder already has one
    // company, so this one is the second row; the first has no alias and gets 01 from its row
    // number.
    data.folder.add(QStringLiteral("tb_co"), {{"name", "第二公司"}, {"co_alias", " K"}});
    const QString cust = data.folder.addCustomer(QStringLiteral("C1"), QStringLiteral("甲"));
    data.open();
    const QList<sales::Company> cos = sales::companies(data.session);
    ASSERT_EQ(cos.size(), 2);
    EXPECT_EQ(cos.at(0).code, QStringLiteral("01"));
    EXPECT_EQ(cos.at(1).code, QStringLiteral("K"));
    // The first two calls share company K and must number on from each other, 001 and then 002,
    // even though the second has no customer. The third is for company 01, which starts a series
    // of its own at 001.
    const auto first = sales::addQuotation(data.session, cust, cos.at(1), today);
    const auto second = sales::addQuotation(data.session, QString(), cos.at(1), today);
    const auto other = sales::addQuotation(data.session, cust, cos.at(0), today);
    ASSERT_TRUE(first.ok() && second.ok() && other.ok()) << first.error().toStdString();
    EXPECT_EQ(data.stored(first.value(), "quo_no").toString().trimmed(), QStringLiteral("K09402001"));
    EXPECT_EQ(data.stored(second.value(), "quo_no").toString().trimmed(), QStringLiteral("K09402002"));
    EXPECT_EQ(data.stored(other.value(), "quo_no").toString().trimmed(), QStringLiteral("0109402001"));
    EXPECT_EQ(data.stored(first.value(), "cust_id").toString().trimmed(), cust);
    EXPECT_EQ(data.stored(second.value(), "cust_id").toString().trimmed(), QString());
    EXPECT_EQ(data.stored(first.value(), "co_name").toString().trimmed(), QStringLiteral("第二公司"));
    EXPECT_EQ(data.stored(first.value(), "quo_date").toDate(), today);
    // A new quotation starts out not approved.
    EXPECT_EQ(data.stored(first.value(), "approved").toDouble(), 0);
}

TEST_F(QuotationCommands, UsedUpSerialMakesNothing)
{
    // One serial digit, and 094029 already uses the 9, so February 2005 has no number left.
    data.setSetting(QStringLiteral("quo_no_fmt"), db::Value("YYYMMm"));
    data.addQuotation({{"quo_no", "094029"}});
    data.open();
    const auto made = sales::addQuotation(data.session, QString(), sales::companies(data.session).first(), today);
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.error().contains(QStringLiteral("流水號已用完")));
    // Still only the row written above: the command has to find out that it has no number before a
    // new quotation can remain in the table.
    EXPECT_EQ(data.folder.count(QStringLiteral("quotation")), 1);
}

// Whether the source has estimate files and whether the copy goes to another customer.
struct CopyCase
{
    const char *what;
    bool withFiles;
    bool toOtherCustomer;
};

class QuotationCopies : public QuotationCommands, public ::testing::WithParamInterface<CopyCase>
{
};

TEST_P(QuotationCopies, CopyTakesItsFieldsFilesAndStaff)
{
    const CopyCase &p = GetParam();
    data.setSetting(QStringLiteral("quo_no_fmt"), db::Value("CYYYMMmmm"));
    data.folder.add(QStringLiteral("tb_co"), {{"name", "第二公司"}, {"co_alias", "BK"}});
    const QString cust = data.folder.addCustomer(QStringLiteral("C1"), QStringLiteral("甲"));
    const QString other = data.folder.addCustomer(QStringLiteral("C2"), QStringLiteral("乙"));
    // The fields that must not be copied, such as amt_meet, inv_type, approved and contact, are
    // all filled here. An empty value in the copy then proves that they were left out.
    const QString src = data.addQuotation(
        {{"cust_id", cust}, {"quo_no", "BK09401004"}, {"quo_date", QDate(2005, 1, 3)}, {"co_name", "第二公司"},
         {"desc", "工程甲"}, {"amount", 5000}, {"amt_input", 1}, {"amt_meet", 4000}, {"av_days", 30},
         {"pay_type", "月結"}, {"inv_type", 2}, {"approved", 1}, {"contact", "陳先生"}, {"prj_addr", "台北市"}});
    // Two links in different roles, to show that a copy takes over every role and not only Q.
    data.link(src, QStringLiteral("E1"), QStringLiteral("Q"));
    data.link(src, QStringLiteral("E2"), QStringLiteral("M"));
    if (p.withFiles) {
        writeEstimate(src, QStringLiteral("bom"), "items");
        writeEstimate(src, QStringLiteral("prj"), "header");
    }
    data.open();
    // Without a customer the copy keeps that of the source; with one, only the customer differs
    // from a plain copy.
    const auto copy = sales::copyQuotation(data.session, src, p.toOtherCustomer ? std::optional<QString>(other) : std::nullopt,
                                           today, data.bomDir());
    ASSERT_TRUE(copy.ok()) << copy.error().toStdString();
    const QString id = copy.value();
    // The copy is numbered anew for today and for the source's company. BK09401004 is of January,
    // so the February series of BK starts at 001.
    EXPECT_EQ(data.stored(id, "quo_no").toString().trimmed(), QStringLiteral("BK09402001"));
    EXPECT_EQ(data.stored(id, "cust_id").toString().trimmed(), p.toOtherCustomer ? other : cust);
    EXPECT_EQ(data.stored(id, "quo_date").toDate(), today);
    EXPECT_EQ(data.stored(id, "desc").toString().trimmed(), QStringLiteral("工程甲"));
    EXPECT_EQ(data.stored(id, "amount").toDouble(), 5000);
    EXPECT_EQ(data.stored(id, "av_days").toDouble(), 30);
    EXPECT_EQ(data.stored(id, "pay_type").toString().trimmed(), QStringLiteral("月結"));
    EXPECT_EQ(data.stored(id, "co_name").toString().trimmed(), QStringLiteral("第二公司"));
    for (const char *notCopied : {"amt_meet", "inv_type", "approved"})
        EXPECT_EQ(data.stored(id, notCopied).toDouble(), 0) << notCopied;
    for (const char *notCopied : {"contact", "prj_addr"})
        EXPECT_EQ(data.stored(id, notCopied).toString().trimmed(), QString()) << notCopied;
    EXPECT_EQ(links(id), 2) << "every role";
    // The links are copied and not moved, so the source still has both of its own.
    EXPECT_EQ(links(src), 2);
    // Compared with withFiles, so the case without files also checks that the copy does not make
    // any.
    EXPECT_EQ(QFile::exists(data.bomDir() + id + ".bom"), p.withFiles);
    EXPECT_EQ(QFile::exists(data.bomDir() + id + ".prj"), p.withFiles);
    if (p.withFiles) {
        // The content is compared as well, since a file that merely exists could be empty.
        EXPECT_EQ(hubTest::readFile(data.bomDir() + id + ".prj"), QByteArray("header"));
    }
}

INSTANTIATE_TEST_SUITE_P(Quotations, QuotationCopies,
                         ::testing::Values(CopyCase{"with_estimate_files", true, false},
                                           CopyCase{"without_estimate_files", false, false},
                                           CopyCase{"of_another_customer", true, true}),
                         [](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.what); });

TEST_F(QuotationCommands, CopyWhoseFileCannotBeCopiedMakesNothing)
{
    const QString src = data.addQuotation({{"quo_no", "0940101001"}, {"desc", "x"}});
    data.link(src, QStringLiteral("E1"), QStringLiteral("Q"));
    writeEstimate(src, QStringLiteral("prj"), "header");
    // The folder has the name of the item file, so something is there to copy but copying it as a
    // file must fail. The header file beside it could be copied.
    ASSERT_TRUE(QDir().mkpath(data.bomDir() + src + ".bom")) << "a folder where the item file should be";
    data.open();
    const auto copy = sales::copyQuotation(data.session, src, std::nullopt, today, data.bomDir());
    ASSERT_FALSE(copy.ok());
    // The failed copy must leave no trace: one quotation, one link and, as the only file, the
    // source's header. The blocking folder is not listed because QDir::Files leaves folders out.
    EXPECT_EQ(data.folder.count(QStringLiteral("quotation")), 1);
    EXPECT_EQ(data.folder.count(QStringLiteral("quo_emps")), 1);
    EXPECT_EQ(QDir(data.bomDir()).entryList(QDir::Files), QStringList{src + ".prj"});
}

TEST_F(QuotationCommands, DeleteRemovesRowsAndEstimateFilesOnly)
{
    const QString gone = data.addQuotation({{"quo_no", "0940101001"}});
    const QString kept = data.addQuotation({{"quo_no", "0940101002"}});
    // Both quotations get the same rows and files. What is still there for kept shows that the
    // deletion went by id and did not clear whole tables.
    for (const QString &q : {gone, kept}) {
        data.folder.add(QStringLiteral("dw_finish"), {{"dwf_id", common::newId()}, {"quo_id", q}});
        data.folder.add(QStringLiteral("dw_finish"), {{"dwf_id", common::newId()}, {"quo_id", q}});
        data.folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", common::newId()}, {"quo_id", q}});
        data.link(q, QStringLiteral("E1"), QStringLiteral("Q"));
        writeEstimate(q, QStringLiteral("bom"), "items");
        writeEstimate(q, QStringLiteral("prj"), "header");
    }
    const QString documents = data.folder.path() + QStringLiteral("Quotations/") + gone;
    // The document folder is created here so that its survival can be checked; deleting a
    // quotation removes only its rows and estimate files.
    ASSERT_TRUE(QDir().mkpath(documents));
    data.open();
    const auto deleted = sales::deleteQuotation(data.session, gone, data.bomDir());
    ASSERT_TRUE(deleted.ok()) << deleted.error().toStdString();
    EXPECT_TRUE(deleted.value().isEmpty());
    EXPECT_EQ(data.folder.count(QStringLiteral("quotation"), QStringLiteral("quo_id"), gone), 0);
    EXPECT_EQ(data.folder.count(QStringLiteral("dw_finish"), QStringLiteral("quo_id"), gone), 0);
    EXPECT_EQ(data.folder.count(QStringLiteral("dw_invoice"), QStringLiteral("quo_id"), gone), 0);
    EXPECT_EQ(data.folder.count(QStringLiteral("dw_finish"), QStringLiteral("quo_id"), kept), 2);
    EXPECT_EQ(data.folder.count(QStringLiteral("dw_invoice"), QStringLiteral("quo_id"), kept), 1);
    // Staff links are the one kind of row tested here that outlives its quotation.
    EXPECT_EQ(links(gone), 1) << "staff links stay";
    EXPECT_TRUE(QDir(documents).exists()) << "the document folder stays";
    EXPECT_FALSE(QFile::exists(data.bomDir() + gone + ".bom"));
    EXPECT_FALSE(QFile::exists(data.bomDir() + gone + ".prj"));
    EXPECT_TRUE(QFile::exists(data.bomDir() + kept + ".bom"));
}

TEST_F(QuotationCommands, SiteAddressReachesTheEstimateHeader)
{
    const QString q = data.addQuotation({{"quo_no", "0940101001"}});
    // This quotation gets no header file, for the case where there is only the row to update.
    const QString bare = data.addQuotation({{"quo_no", "0940101002"}});
    QString err;
    ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("prj")), data.bomDir(), &err));
    // A header file is a table under another extension. It is written as prj.dbf from the catalog
    // and then renamed to the quotation's id with .prj.
    ASSERT_TRUE(QFile::rename(data.bomDir() + "prj.dbf", data.bomDir() + q + ".prj"));
    {
        // The session lives only inside this block, so the test does not hold the header open
        // while setSiteAddress works on it.
        db::DataSession s;
        db::Table *header = s.open(data.bomDir() + q + ".prj", QStringLiteral("h"), &err);
        // The name is written as a witness: only the address may change, so x must still be there
        // at the end.
        ASSERT_TRUE(header && header->appendValues({{"prj_addr", "舊地址"}, {"prj_name", "x"}}));
    }
    data.open();
    ASSERT_TRUE(sales::setSiteAddress(data.session, q, QStringLiteral("新北市板橋區"), data.bomDir()).ok());
    // A missing header is no error: the address goes into the quotation row, and no header file
    // may appear for it.
    ASSERT_TRUE(sales::setSiteAddress(data.session, bare, QStringLiteral("台中市"), data.bomDir()).ok());
    EXPECT_EQ(data.stored(q, "prj_addr").toString().trimmed(), QStringLiteral("新北市板橋區"));
    EXPECT_EQ(data.stored(bare, "prj_addr").toString().trimmed(), QStringLiteral("台中市"));
    EXPECT_FALSE(QFile::exists(data.bomDir() + bare + ".prj")) << "no header file is made";
    // Reads the header through a new session, so the values come from the file and not from a
    // table opened before the change.
    db::DataSession s;
    db::Table *header = s.open(data.bomDir() + q + ".prj", QStringLiteral("h"), &err);
    ASSERT_TRUE(header && header->goTop());
    EXPECT_EQ(header->value(QStringLiteral("prj_addr")).toString().trimmed(), QStringLiteral("新北市板橋區"));
    EXPECT_EQ(header->value(QStringLiteral("prj_name")).toString().trimmed(), QStringLiteral("x"));
}

} // namespace
