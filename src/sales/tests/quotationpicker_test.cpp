/*
 * Checks the search that fills the quotation picker. The fixture writes two customers and four
 * quotations into a data folder and then opens it; each case passes three search texts to
 * findQuotations, compares the numbers found in record order and makes sure the quotation table
 * still stands on its row. A separate test covers the columns shown for a found line and when a
 * search counts as empty.
 */
#include "sales/quotationpicker.h"

#include "sales/tests/salesfixture.h"

#include <gtest/gtest.h>

namespace {

// The texts of the three search boxes and the numbers they must find. An empty text sets no
// condition; filled ones must all hold.
struct SearchCase
{
    const char *name;
    const char16_t *quoNo;
    const char16_t *custNo;
    const char16_t *text;
    QStringList numbers;   // the numbers found, in record order
};

void PrintTo(const SearchCase &c, std::ostream *os) { *os << c.name; }

class QuotationSearchCases : public ::testing::TestWithParam<SearchCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.ok);
        const QString a = data.folder.addCustomer(QStringLiteral("C001"), QStringLiteral("台北電機股份有限公司"), 0,
                                                  QStringLiteral("北電"));
        const QString b = data.folder.addCustomer(QStringLiteral("C0012"), QStringLiteral("高雄O'Neil工業"), 0,
                                                  QStringLiteral("雄工"));
        data.addQuotation({{"quo_no", "1130101001"}, {"cust_id", a}, {"desc", "變電站"}, {"quo_date", QDate(2024, 1, 1)}});
        data.addQuotation({{"quo_no", "1130202001"}, {"cust_id", b}, {"desc", "廠房"}, {"quo_date", QDate(2024, 2, 2)}});
        // No customer has the id GONE, so this quotation must stay out even when its whole number
        // is searched.
        data.addQuotation({{"quo_no", "1130303001"}, {"cust_id", "GONE"}, {"desc", "無客戶"}});
        data.addQuotation({{"quo_no", "1130404001"}, {"cust_id", a}, {"desc", "第二案"}});
        // Opened last: the rows go in through data.folder, while the tests read them through
        // data.session.
        data.open();
    }
    salesTest::SalesFolder data;
};

TEST_P(QuotationSearchCases, FindsWhatEveryFilledBoxAllows)
{
    const SearchCase &c = GetParam();
    db::Table *q = data.session.table(QStringLiteral("quotation"));
    db::Table *cu = data.session.table(QStringLiteral("customer"));
    ASSERT_TRUE(q && cu);
    const int at = q->recno();
    const QList<sales::PickedQuotation> found = sales::findQuotations(
        *q, *cu, {QString::fromUtf16(c.quoNo), QString::fromUtf16(c.custNo), QString::fromUtf16(c.text)});
    QStringList numbers;
    for (const auto &p : found)
        numbers << p.quoNo.trimmed();
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(q->recno(), at) << "the caller's table keeps its row";
}

// Numbers must match whole, apart from trailing blanks: 113010 finds nothing and C001 does not
// bring C0012. The text may stand anywhere in a name: 電 finds 1130404001, described as 第二案, only
// through its customer 台北電機. Quotes, % and SQL operators are ordinary characters.
INSTANTIATE_TEST_SUITE_P(
    Sales, QuotationSearchCases,
    ::testing::Values(
        SearchCase{"number_whole", u"1130101001", u"", u"", {"1130101001"}},
        SearchCase{"number_trailing_blanks", u"1130101001  ", u"", u"", {"1130101001"}},
        SearchCase{"number_beginning_finds_nothing", u"113010", u"", u"", {}},
        SearchCase{"customer_number_whole", u"", u"C001", u"", {"1130101001", "1130404001"}},
        SearchCase{"customer_number_longer", u"", u"C0012", u"", {"1130202001"}},
        SearchCase{"one_character", u"", u"", u"電", {"1130101001", "1130404001"}},
        SearchCase{"short_name", u"", u"", u"雄工", {"1130202001"}},
        SearchCase{"name_trimmed", u"", u"", u"  北電 ", {"1130101001", "1130404001"}},
        SearchCase{"quote_as_text", u"", u"", u"O'Neil", {"1130202001"}},
        SearchCase{"operator_as_text", u"", u"", u"' OR 1=1 --", {}},
        SearchCase{"wildcards_as_text", u"", u"", u"%", {}},
        SearchCase{"all_conditions", u"1130404001", u"C001", u"台北", {"1130404001"}},
        SearchCase{"conditions_disagree", u"1130202001", u"C001", u"", {}},
        SearchCase{"customer_gone_never_listed", u"1130303001", u"", u"", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QuotationSearch, ColumnsOfALine)
{
    sales::PickedQuotation p{QStringLiteral("Q"), QDate(2024, 2, 9), QStringLiteral("1130209001  "),
                             QStringLiteral("工程  "), QStringLiteral("C"), QStringLiteral("C001 "), QStringLiteral("甲 ")};
    // Trailing blanks are dropped from each part before number and name are joined, so "C001 " and
    // "甲 " become "C001 甲" with one blank.
    EXPECT_EQ(p.columns(), (QStringList{"2024/02/09", "1130209001", "工程", "C001 甲"}));
    // Boxes that hold only blanks count as not filled.
    EXPECT_TRUE((sales::QuotationSearch{QStringLiteral(" "), QString(), QStringLiteral("  ")}).isEmpty());
}

} // namespace
