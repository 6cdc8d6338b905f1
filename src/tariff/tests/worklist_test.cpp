/*
 * Checks how the working list of one record is built from the stored price rows. Both tables are
 * cursors with the same structure, so nothing touches the disk. A test stores some rows, opens the
 * list for record L5 of customer C1, and compares the result as short text lines, which shows the
 * order and the amounts together.
 */
#include "billfixture.h"

#include "tariff/worklist.h"

#include <gtest/gtest.h>

namespace tariff {
namespace {

class WorkingList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both cursors use the price structure because opening the list copies stored rows raw,
        // which needs equal record lengths.
        const catalog::Catalog &cat = catalog::Catalog::instance();
        price = session.createCursor(QStringLiteral("price"), cat.table(QStringLiteral("price"))->structure());
        list = session.createCursor(QStringLiteral("_list"), cat.table(QStringLiteral("price"))->structure());
    }

    // Adds one row to price, the table the list is built from; rows with a list id other than L5
    // act as other records.
    void stored(const char *cust, const char *listId, const char *id, int year, int month, int component, double amt,
                int chAmt = 0, int pf = 0)
    {
        ASSERT_TRUE(price->appendValues({{QStringLiteral("id"), QString::fromLatin1(id)},
                                         {QStringLiteral("list_id"), QString::fromLatin1(listId)},
                                         {QStringLiteral("cust_id"), QString::fromLatin1(cust)},
                                         {QStringLiteral("year"), year},
                                         {QStringLiteral("mon"), month},
                                         {QStringLiteral("j_type_no"), component},
                                         {QStringLiteral("amt"), amt},
                                         {QStringLiteral("ch_amt"), chAmt},
                                         {QStringLiteral("pf"), pf}}));
    }

    // New ids count up from N1 and start over with each call, so a test can tell a new row from a
    // stored one.
    base::Status open(int method, Period period = {{113, 7}, {113, 9}})
    {
        int serial = 0;
        return openWorkingList(*price, *list, RecordRef{QStringLiteral("C1"), QStringLiteral("L5"), period, method},
                               [&] { return QStringLiteral("N%1").arg(++serial); });
    }

    // "year/month/component=amt" of every list row, in list order.
    QStringList lines()
    {
        QStringList out;
        // The walk runs past the last row, so tests position the list again before reading single
        // fields.
        for (bool more = list->goTop(); more && !list->eof(); more = list->skip())
            out.append(QStringLiteral("%1/%2/%3=%4")
                           .arg(list->value(QStringLiteral("year")).toString(), list->value(QStringLiteral("mon")).toString(),
                                list->value(QStringLiteral("j_type_no")).toString(),
                                list->value(QStringLiteral("amt")).toString()));
        return out;
    }

    db::DataSession session;
    db::Table *price = nullptr;
    db::Table *list = nullptr;
};

// The period crosses a year end: 3 months with 2 components each give 6 rows, by month first and
// component second.
TEST_F(WorkingList, EveryMonthAndComponentInOrder)
{
    ASSERT_TRUE(open(2, {{113, 11}, {114, 1}}).ok());
    EXPECT_EQ(lines(), (QStringList{"113/11/1=0", "113/11/3=0", "113/12/1=0", "113/12/3=0", "114/1/1=0", "114/1/3=0"}));
    ASSERT_TRUE(list->goTop());
    EXPECT_EQ(list->value(QStringLiteral("list_id")).toString().trimmed(), QStringLiteral("L5"));
    EXPECT_EQ(list->value(QStringLiteral("id")).toString().trimmed(), QStringLiteral("N1"));
    // Read untrimmed, so the field's trailing blanks are part of the expected text.
    EXPECT_EQ(list->value(QStringLiteral("j_type")).toString(), QStringLiteral("經常      "));
}

// Month 7 is in both L9 and L2; L9 wins although it was stored first, so the id decides and not
// the scan order. Month 8 is only in L2, which shows the choice is made row by row. Month 9 has no
// usable row and stays 0.
TEST_F(WorkingList, DefaultsFromTheOtherRecordWhoseIdSortsLast)
{
    stored("C1", "L9", "a", 113, 7, 1, 200, 5000, 85); // sorts last, stored first
    stored("C1", "L2", "b", 113, 7, 1, 100, 4000, 70);
    stored("C1", "L2", "c", 113, 8, 1, 150);
    stored("C2", "L9", "d", 113, 9, 1, 999);           // another customer
    stored("C1", "L9", "e", 113, 10, 1, 777);          // outside the period
    stored("C1", "L9", "f", 113, 9, 2, 555);           // a component method 1 lacks
    ASSERT_TRUE(open(1).ok());
    EXPECT_EQ(lines(), (QStringList{"113/7/1=200", "113/8/1=150", "113/9/1=0"}));
    ASSERT_TRUE(list->goTop());
    EXPECT_EQ(list->value(QStringLiteral("ch_amt")).toDouble(), 5000);
    EXPECT_EQ(list->value(QStringLiteral("pf")).toDouble(), 85);
}

// The record's own 321 beats the 111 of L9, even though L9 sorts after L5.
TEST_F(WorkingList, StoredRowsOfTheRecordComeBack)
{
    stored("C1", "L5", "own1", 113, 8, 3, 321);
    stored("C1", "L9", "other", 113, 8, 3, 111);
    stored("C1", "L5", "own2", 113, 8, 4, 42); // not a component of method 2
    ASSERT_TRUE(open(2).ok());
    EXPECT_EQ(lines(), (QStringList{"113/7/1=0", "113/7/3=0", "113/8/1=0", "113/8/3=321", "113/9/1=0", "113/9/3=0"}));
    // July takes rows 1 and 2 and August starts at row 3, so row 4 is August's component 3. Its id
    // shows that the stored row itself was copied.
    ASSERT_TRUE(list->goTo(4));
    EXPECT_EQ(list->value(QStringLiteral("id")).toString().trimmed(), QStringLiteral("own1"));
}

// The list is emptied on each opening; otherwise the second one would leave 6 rows.
TEST_F(WorkingList, OpeningAgainStartsOver)
{
    ASSERT_TRUE(open(1).ok());
    ASSERT_TRUE(open(1).ok());
    EXPECT_EQ(lines().size(), 3);
}

} // namespace
} // namespace tariff
