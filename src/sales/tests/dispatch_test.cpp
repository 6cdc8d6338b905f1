/*
 * Checks how the dispatch rows and the invoice rows of a quotation are summed up into the
 * quotation's own columns. Each parameterized case stores a quotation with stale totals, adds its
 * rows, opens the session, runs a roll-up and compares both the stored quotation and the returned
 * result. The later tests cover the sync of dispatch dates across quotations, the adding and
 * editing of dispatch rows and the text of percentages. Starting rows are written before
 * data.open(), and later changes go through the session.
 */
#include "sales/dispatch.h"

#include "sales/tests/salesfixture.h"

#include "frame/quotationfix.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using salesTest::SalesFolder;

struct FinishLine
{
    QDate dateTw;
    QDate date;
    double progress;
};

struct FinishCase
{
    const char *name;
    std::vector<FinishLine> rows;
    int distributeBefore;
    int deleteRow;            // 1-based row deleted before the roll-up; 0 none
    int distribute;
    double rFinish;
    QDate dateEnd;
    QDate dateTw;
};

// googletest finds PrintTo by the type of its argument and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const FinishCase &c, std::ostream *os) { *os << c.name; }

class FinishRollupCases : public ::testing::TestWithParam<FinishCase>
{
protected:
    SalesFolder data;
};

TEST_P(FinishRollupCases, FollowTheDispatchRows)
{
    const FinishCase &c = GetParam();
    ASSERT_TRUE(data.ok);
    // Stale values that the roll-up must replace, and a second quotation whose rows must not count.
    const QString q = data.addQuotation({{"quo_no", "A1"}, {"distribute", c.distributeBefore}, {"r_finish", 7},
                                         {"date_end", QDate(1999, 1, 1)}, {"date_tw", QDate(1999, 1, 1)}});
    const QString other = data.addQuotation({{"quo_no", "A2"}});
    // Progress 99 and dates in 2030 would show up in the sum and the latest dates if the roll-up
    // did not keep to its own quo_id.
    data.folder.add(QStringLiteral("dw_finish"), {{"dwf_id", "OTHER"}, {"quo_id", other}, {"date_tw", QDate(2030, 1, 1)},
                                                  {"date", QDate(2030, 1, 1)}, {"progress", 99}});
    // Kept in the order of the rows, so that deleteRow, which counts from 1, finds its id at
    // deleteRow - 1.
    QStringList ids;
    for (const FinishLine &r : c.rows) {
        ids << common::newId();
        data.folder.add(QStringLiteral("dw_finish"), {{"dwf_id", ids.last()}, {"quo_id", q}, {"date_tw", r.dateTw},
                                                      {"date", r.date}, {"progress", r.progress}});
    }
    data.open();
    data.session.settings().deletedHidden = true;
    // Deleting a row does the roll-up itself and returns the same result type, so both paths share
    // the checks below.
    base::Result<sales::FinishRollup> r = c.deleteRow > 0 ? sales::deleteDispatchRow(data.session, ids.at(c.deleteRow - 1))
                                                          : sales::update_finish_date(data.session, q);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(data.stored(q, QStringLiteral("distribute")).toDouble(), c.distribute);
    EXPECT_DOUBLE_EQ(data.stored(q, QStringLiteral("r_finish")).toDouble(), c.rFinish);
    EXPECT_EQ(data.stored(q, QStringLiteral("date_end")).toDate(), c.dateEnd);
    EXPECT_EQ(data.stored(q, QStringLiteral("date_tw")).toDate(), c.dateTw);
    // Compared exactly and not within a tolerance: 33.33 + 33.33 + 33.34 must come back as 100.
    EXPECT_EQ(r.value().rFinish, c.rFinish);
    EXPECT_EQ(r.value().dateEnd, c.dateEnd);
    EXPECT_EQ(r.value().distributed, c.distribute == 1);
    EXPECT_DOUBLE_EQ(data.stored(other, QStringLiteral("r_finish")).toDouble(), 0) << "other quotations untouched";
}

const QDate d1(2024, 3, 1), d2(2024, 3, 5), d3(2024, 4, 9);

// The quotation takes the sum of progress, the latest completion date and the latest dispatch
// date, each found on its own: rows (d1, d2, 30) and (d3, empty, 20) give 50, d2 and d3. The sum
// is not capped, so 60 + 50 stays 110. The roll-up can clear distribute but not set it: without
// rows 1 becomes 0, while 0 with rows stays 0.
INSTANTIATE_TEST_SUITE_P(
    Sales, FinishRollupCases,
    ::testing::Values(
        FinishCase{"no_rows_undispatches", {}, 1, 0, 0, 0, QDate(), QDate()},
        FinishCase{"only_row_deleted", {{d1, d2, 40}}, 1, 1, 0, 0, QDate(), QDate()},
        FinishCase{"sum_over_100", {{d1, d2, 60}, {d2, d3, 50}}, 1, 0, 1, 110, d3, d2},
        FinishCase{"never_set_to_dispatched", {{d1, d2, 60}}, 0, 0, 0, 60, d2, d1},
        FinishCase{"row_without_completion_date", {{d1, d2, 30}, {d3, QDate(), 20}}, 1, 0, 1, 50, d2, d3},
        FinishCase{"no_completion_date_at_all", {{d1, QDate(), 30}}, 1, 0, 1, 30, QDate(), d1},
        FinishCase{"hundredths_add_exactly", {{d1, d1, 33.33}, {d1, d1, 33.33}, {d1, d2, 33.34}}, 1, 0, 1, 100, d2, d1},
        FinishCase{"deleting_one_of_two", {{d1, d2, 60}, {d3, d3, 50}}, 1, 2, 1, 60, d2, d1}),
    [](const auto &info) { return std::string(info.param.name); });

// rate is the row's share in percent, and flag 1 marks the row as approved.
struct InvoiceLine
{
    QDate date;
    double rate;
    qint64 amount;
    int flag;
};

struct InvoiceCase
{
    const char *name;
    std::vector<InvoiceLine> rows;
    double rInvoice;
    qint64 amtInv;
    QDate dateInv;           // the screen's roll-up: latest date of every row
    QDate fixedDateInv;      // the print dialog's program: latest approved date when those make 100
};

void PrintTo(const InvoiceCase &c, std::ostream *os) { *os << c.name; }

class InvoiceRollupCases : public ::testing::TestWithParam<InvoiceCase>
{
protected:
    SalesFolder data;
};

TEST_P(InvoiceRollupCases, ScreenAndProgramDifferOnlyInTheDate)
{
    const InvoiceCase &c = GetParam();
    ASSERT_TRUE(data.ok);
    const QString q = data.addQuotation({{"quo_no", "B1"}, {"r_invoice", 5}, {"amt_inv", 5}, {"date_inv", QDate(1999, 1, 1)}});
    for (const InvoiceLine &r : c.rows)
        data.folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", common::newId()}, {"quo_id", q}, {"date", r.date},
                                                       {"rate", r.rate}, {"amount", r.amount}, {"flag", r.flag}});
    data.open();
    const auto r = sales::update_invoice_date(data.session, q);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_DOUBLE_EQ(data.stored(q, QStringLiteral("r_invoice")).toDouble(), c.rInvoice);
    EXPECT_EQ(data.stored(q, QStringLiteral("amt_inv")).toDouble(), double(c.amtInv));
    EXPECT_EQ(data.stored(q, QStringLiteral("date_inv")).toDate(), c.dateInv);
    EXPECT_EQ(r.value().amtInv, c.amtInv);
    if (!c.rows.empty()) {
        // Has to come after the checks above, because it writes date_inv anew by its stricter rule
        // and the screen's date is then gone.
        ASSERT_TRUE(frame::fix_quotation(data.session, data.folder.path()));
        EXPECT_EQ(data.stored(q, QStringLiteral("date_inv")).toDate(), c.fixedDateInv);
    }
}

const QDate i1(2024, 5, 1), i2(2024, 6, 30);

// r_invoice and amt_inv add up the approved and the unapproved rows alike. The program's date
// needs the approved rates to make exactly 100: 49.99 + 50 and 50.01 + 50 both leave it empty, and
// so does 70 approved with 30 open, although the stored r_invoice is 100 there.
INSTANTIATE_TEST_SUITE_P(
    Sales, InvoiceRollupCases,
    ::testing::Values(
        InvoiceCase{"no_rows", {}, 0, 0, QDate(), QDate()},
        InvoiceCase{"half_approved", {{i1, 50, 500, 1}, {i2, 50, 500, 0}}, 100, 1000, i2, QDate()},
        InvoiceCase{"both_approved", {{i1, 50, 500, 1}, {i2, 50, 500, 1}}, 100, 1000, i2, i2},
        InvoiceCase{"approved_99_99", {{i1, 49.99, 1, 1}, {i2, 50, 1, 1}}, 99.99, 2, i2, QDate()},
        InvoiceCase{"approved_100_01", {{i1, 50.01, 1, 1}, {i2, 50, 1, 1}}, 100.01, 2, i2, QDate()},
        InvoiceCase{"latest_unapproved_still_dated", {{i2, 30, 300, 0}, {i1, 70, 700, 1}}, 100, 1000, i2, QDate()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DispatchDates, OpeningSyncsOnlyQuotationsWithRows)
{
    SalesFolder data;
    ASSERT_TRUE(data.ok);
    // The stored date equals the first of C1's two rows, so the sync must go by the latest row,
    // 2024/07/08, and not be content with a match.
    const QString stale = data.addQuotation({{"quo_no", "C1"}, {"date_tw", QDate(2020, 1, 1)}});
    const QString right = data.addQuotation({{"quo_no", "C2"}, {"date_tw", QDate(2024, 2, 2)}});
    const QString none = data.addQuotation({{"quo_no", "C3"}, {"date_tw", QDate(2021, 1, 1)}});
    // Rows written elsewhere: a later dispatch date for C1, C2's row as stored.
    data.folder.add(QStringLiteral("dw_finish"), {{"dwf_id", "F1"}, {"quo_id", stale}, {"date_tw", QDate(2020, 1, 1)}});
    data.folder.add(QStringLiteral("dw_finish"), {{"dwf_id", "F2"}, {"quo_id", stale}, {"date_tw", QDate(2024, 7, 8)}});
    data.folder.add(QStringLiteral("dw_finish"), {{"dwf_id", "F3"}, {"quo_id", right}, {"date_tw", QDate(2024, 2, 2)}});
    data.open();
    const auto changed = sales::upd_date_tw_by_cust_id(data.session);
    ASSERT_TRUE(changed.ok()) << changed.error().toStdString();
    // Counts only quotations whose date really changed: C2 has a row too but already holds its
    // date.
    EXPECT_EQ(changed.value(), 1);
    EXPECT_EQ(data.stored(stale, QStringLiteral("date_tw")).toDate(), QDate(2024, 7, 8));
    EXPECT_EQ(data.stored(right, QStringLiteral("date_tw")).toDate(), QDate(2024, 2, 2));
    EXPECT_EQ(data.stored(none, QStringLiteral("date_tw")).toDate(), QDate(2021, 1, 1)) << "no rows: untouched";
}

TEST(DispatchRows, AddingNeedsAContractedAmount)
{
    SalesFolder data;
    ASSERT_TRUE(data.ok);
    const QString q = data.addQuotation({{"quo_no", "D1"}});
    data.open();
    // An amount of 0 is refused with nothing written: no row is added and distribute stays 0.
    const auto refused = sales::addDispatchRow(data.session, q, 0, QDate(2024, 9, 9));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), QStringLiteral("請先輸入承包金額(不可為0)"));
    EXPECT_EQ(data.folder.count(QStringLiteral("dw_finish")), 0);
    EXPECT_EQ(data.stored(q, QStringLiteral("distribute")).toDouble(), 0);

    // Adding a row turns distribute from 0 to 1, which update_finish_date does not do, as the
    // never_set_to_dispatched case shows. The returned value is the new row's dwf_id.
    const auto added = sales::addDispatchRow(data.session, q, 5000, QDate(2024, 9, 9));
    ASSERT_TRUE(added.ok()) << added.error().toStdString();
    EXPECT_EQ(data.folder.count(QStringLiteral("dw_finish"), QStringLiteral("dwf_id"), added.value()), 1);
    EXPECT_EQ(data.stored(q, QStringLiteral("distribute")).toDouble(), 1);
    EXPECT_EQ(data.stored(q, QStringLiteral("date_tw")).toDate(), QDate(2024, 9, 9));

    // The column is given by name and the row by its dwf_id; an id without a row must fail, as the
    // last check shows.
    ASSERT_TRUE(sales::setDispatchValue(data.session, added.value(), QStringLiteral("progress"), db::Value(25.5)).ok());
    const auto rows = sales::dispatchRows(data.session, q);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value().size(), 1);
    EXPECT_DOUBLE_EQ(rows.value().first().progress, 25.5);
    EXPECT_FALSE(sales::setDispatchValue(data.session, QStringLiteral("NOSUCH"), QStringLiteral("item"), db::Value("x")).ok());
}

// The text has no padding zeros and no cap at 100, so sums such as 110 and 100.01 show as they
// are.
TEST(DispatchRows, PercentTexts)
{
    EXPECT_EQ(sales::percentText(0), QStringLiteral("0%"));
    EXPECT_EQ(sales::percentText(110), QStringLiteral("110%"));
    EXPECT_EQ(sales::percentText(99.5), QStringLiteral("99.5%"));
    EXPECT_EQ(sales::percentText(100.01), QStringLiteral("100.01%"));
}

} // namespace
