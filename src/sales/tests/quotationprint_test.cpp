/*
 * Checks the work table behind the quotation printouts, kind by kind. The fixture stores five
 * quotations with dispatch rows, invoice rows and salesperson links; a test describes its printout
 * in a QuotationPrintChoice, buildQuotationPrint fills PrintWork in the shared session, and rows()
 * turns that cursor into short texts to compare. Most rules sit in the table of SelectionCase
 * values. Further tests cover the narrowing by salesperson and customer, the company totals
 * related to PrintWork, and the captions of each kind.
 */
#include "sales/quotationprint.h"

#include "sales/tests/salesfixture.h"

#include "db/session.h"

#include <gtest/gtest.h>

namespace {

using sales::QuotationPrintChoice;

// Quotations of two companies and two customers: with and without dispatch and invoice rows,
// in and out of the period, one with an empty dispatch date, one whose customer is gone, and
// salesperson links.
class QuotationPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.ok);
        c1 = data.folder.addCustomer(QStringLiteral("C001"), QStringLiteral("甲公司"));
        c2 = data.folder.addCustomer(QStringLiteral("C002"), QStringLiteral("乙公司"));
        // A: company 乙, dispatched twice, completed, fully invoiced (approved).
        a = data.addQuotation({{"quo_no", "A"}, {"cust_id", c1}, {"co_name", "乙電機"}, {"quo_date", QDate(2024, 1, 10)},
                               {"date_tw", QDate(2024, 2, 5)}, {"date_end", QDate(2024, 3, 1)}, {"r_finish", 100},
                               {"r_invoice", 100}, {"date_inv", QDate(2024, 3, 9)}, {"amt_meet", 1000}, {"amount", 1200},
                               {"amt_inv", 1000}});
        // B: company 甲, one dispatch row, half done, no invoices.
        b = data.addQuotation({{"quo_no", "B"}, {"cust_id", c2}, {"co_name", "甲電機"}, {"quo_date", QDate(2024, 2, 1)},
                               {"date_tw", QDate(2024, 2, 20)}, {"r_finish", 50}, {"amt_meet", 500}, {"amount", 600}});
        // C: company 乙, not dispatched, quoted out of the period.
        c = data.addQuotation({{"quo_no", "C"}, {"cust_id", c1}, {"co_name", "乙電機"}, {"quo_date", QDate(2023, 12, 1)},
                               {"amt_meet", 300}, {"amount", 300}});
        // D: a dispatch row without a dispatch date.
        d = data.addQuotation({{"quo_no", "D"}, {"cust_id", c2}, {"co_name", "甲電機"}, {"quo_date", QDate(2024, 1, 20)},
                               {"r_finish", 10}});
        // G: its customer is gone.
        g = data.addQuotation({{"quo_no", "G"}, {"cust_id", "GONE"}, {"co_name", "甲電機"}, {"quo_date", QDate(2024, 1, 5)}});
        // The two rows of A cross over on purpose: the one dispatched later, on 02/05, was
        // completed earlier, on 02/28. Sorting by dispatch or by completion therefore gives
        // opposite orders.
        finish(a, QDate(2024, 2, 5), QDate(2024, 2, 28), 60, "配線");
        finish(a, QDate(2024, 1, 15), QDate(2024, 3, 1), 40, "盤體");
        finish(b, QDate(2024, 2, 20), QDate(), 50, "查驗");
        finish(d, QDate(), QDate(), 10, "備料");
        finish(g, QDate(2024, 2, 1), QDate(), 10, "孤兒");
        // The invoice rows are added with ZX0002 before ZX0001, so a list that shows ZX0001 first
        // was sorted and did not just follow the record order.
        data.folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", "I1"}, {"quo_id", a}, {"date", QDate(2024, 3, 9)}, {"rate", 60},
                                                       {"amount", 600}, {"inv_no", "ZX0002"}, {"flag", 1}});
        data.folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", "I2"}, {"quo_id", a}, {"date", QDate(2024, 3, 1)}, {"rate", 40},
                                                       {"amount", 400}, {"inv_no", "ZX0001"}, {"flag", 1}});
        // Only links of type Q make E1 the salesperson of a quotation; the W link to B is there to
        // be ignored.
        data.link(a, QStringLiteral("E1"), QStringLiteral("Q"));
        data.link(b, QStringLiteral("E1"), QStringLiteral("W"));
        data.link(d, QStringLiteral("E1"), QStringLiteral("Q"));
        data.open();
    }
    // Adds one dispatch row: tw is the dispatch date and done the completion date. A null QDate
    // leaves the field empty, which the sort and period cases depend on.
    void finish(const QString &quo, const QDate &tw, const QDate &done, double progress, const char *item)
    {
        data.folder.add(QStringLiteral("dw_finish"), {{"dwf_id", common::newId()}, {"quo_id", quo}, {"date_tw", tw},
                                                      {"date", done}, {"progress", progress}, {"item", item}});
    }
    // The rows of PrintWork as "<quo_no>" or "<quo_no>:<field>", in cursor order.
    QStringList rows(const QuotationPrintChoice &choice, bool sumByCompany = false, const char *field = nullptr)
    {
        // PrintWork is left open in the session after the build, so a test can call rows() again
        // or look at the table itself.
        const auto built = sales::buildQuotationPrint(data.session, choice, sumByCompany);
        EXPECT_TRUE(built.ok()) << (built.ok() ? std::string() : built.error().toStdString());
        QStringList out;
        db::Table *w = data.session.table(QStringLiteral("PrintWork"));
        if (!w)
            return out;
        // The table is walked in its own order, without sorting, so the texts also prove the order
        // of the rows.
        for (bool on = w->goTop(); on && !w->eof(); on = w->skip()) {
            QString line = w->value(QStringLiteral("quo_no")).toString().trimmed();
            if (field) {
                const db::Value v = w->value(QLatin1String(field));
                // Dates are written as yyyy/MM/dd to compare as text. An empty date gives an empty
                // text, hence expectations such as "D:".
                line += QLatin1Char(':') + (v.isDate() ? sales::ymd(v.toDate()) : v.toString().trimmed());
            }
            out << line;
        }
        return out;
    }
    // Shorthand for a choice with an open period and, unless told otherwise, the first sort and
    // the first data option.
    static QuotationPrintChoice kind(int k, int sort = 1, int dataOption = 1)
    {
        QuotationPrintChoice c;
        c.kind = k;
        c.sort = sort;
        c.data = dataOption;
        return c;
    }

    salesTest::SalesFolder data;
    QString c1, c2, a, b, c, d, g;
};

TEST_F(QuotationPrint, KindOneFollowsTheListOrderAndItsSelection)
{
    QuotationPrintChoice choice = kind(1);
    // Pairs of quotation id and selected mark, in list order. B is not selected and G has no
    // customer, so C and A remain; odr keeps the place in the list, which is why A shows 3 and not
    // 2.
    choice.listed = {{c, true}, {b, false}, {a, true}, {g, true}};
    choice.data = 3;   // the criteria do not apply to kind 1
    EXPECT_EQ(rows(choice, false, "odr"), (QStringList{"C:1", "A:3"}));
    EXPECT_EQ(rows(choice, false, "customer"), (QStringList{"C:甲公司", "A:甲公司"}));
}

// A choice and the rows it must give. Null dates leave that end of the period open, and a null
// field compares the quotation numbers alone.
struct SelectionCase
{
    const char *name;
    int kind;
    int sort;
    int data;
    QDate from;
    QDate to;
    bool sumByCompany;
    const char *field;
    QStringList expected;
};

void PrintTo(const SelectionCase &c, std::ostream *os) { *os << c.name; }

// Takes the stored quotations from QuotationPrint and the parameter from WithParamInterface;
// TestWithParam would bring in a second Test base.
class QuotationPrintSelections : public QuotationPrint, public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(QuotationPrintSelections, RowsAndOrder)
{
    const SelectionCase &p = GetParam();
    QuotationPrintChoice choice = kind(p.kind, p.sort, p.data);
    choice.from = p.from;
    choice.to = p.to;
    EXPECT_EQ(rows(choice, p.sumByCompany, p.field), p.expected);
}

// Both ends of a period belong to it, so the ends of months are written out; February 2024 has 29
// days.
const QDate jan1(2024, 1, 1), jan31(2024, 1, 31), feb1(2024, 2, 1), feb29(2024, 2, 29), mar31(2024, 3, 31);

// G appears nowhere because its customer is gone. D has a dispatch row without a date and so
// counts as not dispatched in kind 3. Kind 3 by quotation date runs C 2023/12/01, A 01/10, D
// 01/20, B 02/01. Kind 4 shows the earliest dispatch date within the period: for A that is 01/15
// when the period is open, but 02/05 when it starts in February.
INSTANTIATE_TEST_SUITE_P(
    Sales, QuotationPrintSelections,
    ::testing::Values(
        // Kind 2: one row per dispatch row; done before open, then the dispatch date latest first.
        SelectionCase{"k2_every_dispatch_row", 2, 1, 1, {}, {}, false, "date_tw",
                      {"A:2024/02/05", "A:2024/01/15", "B:2024/02/20", "D:"}},
        SelectionCase{"k2_by_completion_date", 2, 2, 1, {}, {}, false, "date", {"A:2024/03/01", "A:2024/02/28", "B:", "D:"}},
        SelectionCase{"k2_period_needs_a_dispatch_date", 2, 1, 1, feb1, feb29, false, "odr", {"A:已完工", "B:未完工"}},
        SelectionCase{"k2_nothing_in_period", 2, 1, 1, QDate(2025, 1, 1), {}, false, nullptr, {}},
        SelectionCase{"k2_open_only", 2, 1, 3, {}, {}, false, nullptr, {"B", "D"}},
        // Kind 3: by quotation date, or dispatched first.
        SelectionCase{"k3_by_quotation_date", 3, 1, 1, {}, {}, false, nullptr, {"C", "A", "D", "B"}},
        SelectionCase{"k3_dispatched_first", 3, 2, 1, {}, {}, false, "odr", {"A:1", "B:1", "C:2", "D:2"}},
        SelectionCase{"k3_period", 3, 1, 1, jan1, jan31, false, nullptr, {"A", "D"}},
        SelectionCase{"k3_not_dispatched", 3, 1, 3, {}, {}, false, nullptr, {"C", "D"}},
        SelectionCase{"k3_grouped_by_company", 3, 1, 1, {}, {}, true, "co_namex",
                      {"C:乙電機", "A:乙電機", "D:甲電機", "B:甲電機"}},
        SelectionCase{"k3_invoice_numbers", 3, 1, 2, {}, {}, false, "inv_nos", {"A:ZX0001 ZX0002", "B:"}},
        // Kind 4: an empty dispatch date is the earliest, so D never has one in the period.
        SelectionCase{"k4_open_period", 4, 1, 1, {}, {}, false, "date_tw1", {"A:2024/01/15", "B:2024/02/20"}},
        SelectionCase{"k4_from_february", 4, 1, 1, feb1, {}, false, "date_tw1", {"A:2024/02/05", "B:2024/02/20"}},
        SelectionCase{"k4_by_completion", 4, 2, 1, {}, {}, false, nullptr, {"B", "A"}},
        // Kind 5: the completion date.
        SelectionCase{"k5_done_only", 5, 1, 2, {}, {}, false, nullptr, {"A"}},
        SelectionCase{"k5_period_on_completion", 5, 1, 1, feb1, mar31, false, nullptr, {"A"}},
        // Kind 6 groups by company whatever the setting; names compare as Big5 bytes (乙 A441
        // before 甲 A5D2).
        SelectionCase{"k6_grouped_anyway", 6, 2, 1, {}, {}, false, "co_namex",
                      {"C:乙電機", "A:乙電機", "B:甲電機", "D:甲電機"}},
        SelectionCase{"k6_invoiced_in_period", 6, 1, 2, QDate(2024, 3, 1), mar31, false, nullptr, {"A"}},
        // Kind 7: one row per dispatch row, a quotation without rows once.
        SelectionCase{"k7_rows", 7, 1, 1, {}, {}, false, "item", {"B:查驗", "C:", "D:備料", "A:配線", "A:盤體"}},
        // Kind 8: one row per invoice row by number.
        SelectionCase{"k8_rows", 8, 1, 1, {}, {}, false, "inv_no2", {"C:", "A:ZX0001", "A:ZX0002", "B:", "D:"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuotationPrint, SalespersonAndCustomerNarrowTheChoice)
{
    QuotationPrintChoice choice = kind(3);
    // E1 is linked to A and D as Q and to B as W, so B must be missing from the result.
    choice.salesEmpId = QStringLiteral("E1");
    EXPECT_EQ(rows(choice), (QStringList{"A", "D"})) << "only links of type Q";
    choice.salesEmpId.clear();
    // The id in selectedCustId is used together with onlyCustomer. Customer c2 has B and D, listed
    // by quotation date with D first.
    choice.onlyCustomer = true;
    choice.selectedCustId = c2;
    EXPECT_EQ(rows(choice), (QStringList{"D", "B"}));
}

TEST_F(QuotationPrint, CompanyTotalsAreRelatedByName)
{
    // Selects a table that the build has no reason to leave current, so the check below can tell
    // that the selection was restored.
    ASSERT_TRUE(data.session.select(QStringLiteral("dw_invoice")));
    const auto built = sales::buildQuotationPrint(data.session, kind(7), false);
    ASSERT_TRUE(built.ok()) << built.error().toStdString();
    EXPECT_EQ(data.session.current(), data.session.table(QStringLiteral("dw_invoice"))) << "the current table again";
    db::Table *w = data.session.table(QStringLiteral("PrintWork"));
    db::Table *sum = data.session.table(QStringLiteral("q_sum"));
    ASSERT_TRUE(w && sum);
    QStringList seen;
    // Only PrintWork is moved here. The total is read from q_sum without positioning it, so a
    // right value shows that the relation by company name follows each skip.
    for (bool on = w->goTop(); on && !w->eof(); on = w->skip())
        seen << w->value(QStringLiteral("quo_no")).toString().trimmed() + QLatin1Char('=')
                    + QString::number(sum->value(QStringLiteral("amt_meet")).toDouble());
    // Company 乙電機 has 1000 from A and 300 from C, together 1300. A has two rows in PrintWork
    // because of its two dispatch rows, yet its amount is counted once. Company 甲電機 has only the
    // 500 of B.
    EXPECT_EQ(seen, (QStringList{"B=500", "C=1300", "D=500", "A=1300", "A=1300"}));
    // Closing must take both tables out of the session, after which looking them up by name gives
    // null.
    sales::closeQuotationPrint(data.session);
    EXPECT_EQ(data.session.table(QStringLiteral("PrintWork")), nullptr);
    EXPECT_EQ(data.session.table(QStringLiteral("q_sum")), nullptr);
}

TEST_F(QuotationPrint, CriteriaCaptionsPerKind)
{
    EXPECT_EQ(sales::quotationPrintCriteria(6).sorts.size(), 3);
    EXPECT_EQ(sales::quotationPrintCriteria(7).forcedSort, 1);
    EXPECT_EQ(sales::quotationPrintCriteria(3).data2, QStringLiteral("已派工"));
    EXPECT_EQ(sales::quotationPrintCriteria(5).periodLabel, QStringLiteral("完工日期"));
    EXPECT_EQ(sales::quotationPrintCaption(1), QStringLiteral("派工 / 完工 / 通知開發票"));
    EXPECT_EQ(sales::quotationPrintLayout(5), QStringLiteral("qlist"));
    // A hidden sort option counts as the first.
    EXPECT_EQ(rows(kind(7, 3)), rows(kind(7, 1)));
}

} // namespace
