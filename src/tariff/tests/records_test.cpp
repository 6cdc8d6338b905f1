/*
 * Checks saving, deleting and adding tariff records, and the defaults a customer gets, against
 * real table files on disk. SetUp creates and opens the files, the tests fill them through the
 * table objects or the working list, and each test then calls one of the functions under test and
 * reads the tables back. The session and its tables are shared by the helpers and the test bodies,
 * and reading moves a table's current row. A test that writes to or reads a particular row
 * therefore has to be standing on it.
 */
#include "billfixture.h"

#include "catalog/catalog.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"
#include "tariff/records.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tariff {
namespace {

// The record and month-row tables as files of a temporary folder, opened in one session
// with a working list beside them.
class StoredRecords : public ::testing::Test
{
protected:
    // Each table is created from its catalog structure and opened under its bare name, which is
    // the alias the lookups after the loop use. The list takes its structure from price, so it can
    // only be created once price is open.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const catalog::Catalog &cat = catalog::Catalog::instance();
        for (const char *name : {"price", "e_price_list", "customer"}) {
            const QString path = dir.filePath(QLatin1String(name) + QStringLiteral(".dbf"));
            QString err;
            ASSERT_TRUE(db::DbfFile::create(path, cat.table(QLatin1String(name))->structure(), false, &err))
                << err.toStdString();
            ASSERT_NE(session.open(path, QLatin1String(name), &err), nullptr) << err.toStdString();
        }
        price = session.table(QStringLiteral("price"));
        records = session.table(QStringLiteral("e_price_list"));
        customer = session.table(QStringLiteral("customer"));
        list = session.createCursor(QStringLiteral("_list"), price->structure());
        ASSERT_NE(list, nullptr);
    }

    // Year 113, record L1 and customer C1 are fixed, so tests vary just the id, month, component
    // and amount. The new row goes into the working list and reaches price only through saveList.
    void addListRow(const char *id, int month, int component, double amt)
    {
        ASSERT_TRUE(list->appendValues({{QStringLiteral("id"), QString::fromLatin1(id)},
                                        {QStringLiteral("list_id"), QStringLiteral("L1")},
                                        {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                        {QStringLiteral("year"), 113},
                                        {QStringLiteral("mon"), month},
                                        {QStringLiteral("j_type_no"), component},
                                        {QStringLiteral("amt"), amt}}));
    }

    // Walks the whole table and adds 1 for each match, the comparison being a bool. Values are
    // trimmed first because character fields can come back padded with blanks. The walk leaves the
    // table past its last row, so position it again before reading a current row.
    int rowsOf(db::Table *t, const QString &field, const QString &value)
    {
        int n = 0;
        for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
            n += t->value(field).toString().trimmed() == value;
        return n;
    }

    // Declared before the session on purpose: members are destroyed in reverse order, so the
    // session goes away before the folder holding its files is removed.
    QTemporaryDir dir;
    db::DataSession session;
    // These pointers are obtained from the session and are never deleted here; don't use them
    // beyond its lifetime.
    db::Table *price = nullptr;
    db::Table *records = nullptr;
    db::Table *customer = nullptr;
    db::Table *list = nullptr;
};

// The second save passes the whole list again, so R1 and R2 are offered twice. Matching by id
// gives 3 rows, where plain appending would give 2 + 3 = 5.
TEST_F(StoredRecords, SecondSaveOverwritesByIdAndAddsNewRows)
{
    addListRow("R1", 1, 1, 100);
    addListRow("R2", 1, 3, 50);
    ASSERT_TRUE(saveList(session, *price, *list, QStringLiteral("L1")).ok());
    // setValue writes to the current row, so the list first goes back to R1, the row added first.
    ASSERT_TRUE(list->goTop());
    ASSERT_TRUE(list->setValue(QStringLiteral("amt"), 125.5));
    addListRow("R3", 2, 1, 80);
    ASSERT_TRUE(saveList(session, *price, *list, QStringLiteral("L1")).ok());
    EXPECT_EQ(rowsOf(price, QStringLiteral("list_id"), QStringLiteral("L1")), 3);
    for (bool more = price->goTop(); more && !price->eof(); more = price->skip()) {
        if (price->value(QStringLiteral("id")).toString().trimmed() == QStringLiteral("R1")) {
            // 125.5 has an exact binary form, so comparing doubles for equality is sound here.
            EXPECT_EQ(price->value(QStringLiteral("amt")).toDouble(), 125.5);
        }
    }
}

// An id alone doesn't identify a row to overwrite; the record it belongs to counts as well. With
// R1 already stored under L0, saving L1 must add a second R1 and leave one row under each record.
TEST_F(StoredRecords, RowOfAnotherRecordWithTheSameIdIsLeftAlone)
{
    ASSERT_TRUE(price->appendValues({{QStringLiteral("id"), QStringLiteral("R1")},
                                     {QStringLiteral("list_id"), QStringLiteral("L0")},
                                     {QStringLiteral("amt"), 7}}));
    addListRow("R1", 1, 1, 100);
    ASSERT_TRUE(saveList(session, *price, *list, QStringLiteral("L1")).ok());
    EXPECT_EQ(rowsOf(price, QStringLiteral("list_id"), QStringLiteral("L0")), 1);
    EXPECT_EQ(rowsOf(price, QStringLiteral("list_id"), QStringLiteral("L1")), 1);
}

// Two of three records are deleted in one call. Their month rows are stored interleaved as L1, L2,
// L3, L1, L2, so the deletion has to find scattered rows and still keep the one of L3.
TEST_F(StoredRecords, DeletingRecordsTakesTheirRowsAlong)
{
    for (const char *id : {"L1", "L2", "L3"})
        ASSERT_TRUE(records->appendValues({{QStringLiteral("id"), QString::fromLatin1(id)}}));
    for (const char *id : {"L1", "L2", "L3", "L1", "L2"})
        ASSERT_TRUE(price->appendValues({{QStringLiteral("list_id"), QString::fromLatin1(id)}}));
    ASSERT_TRUE(deleteRecords(session, *records, *price, {QStringLiteral("L1"), QStringLiteral("L2")}).ok());
    EXPECT_EQ(rowsOf(records, QStringLiteral("id"), QStringLiteral("L1")), 0);
    EXPECT_EQ(rowsOf(records, QStringLiteral("id"), QStringLiteral("L2")), 0);
    EXPECT_EQ(rowsOf(records, QStringLiteral("id"), QStringLiteral("L3")), 1);
    EXPECT_EQ(rowsOf(price, QStringLiteral("list_id"), QStringLiteral("L1")), 0);
    EXPECT_EQ(rowsOf(price, QStringLiteral("list_id"), QStringLiteral("L3")), 1);
}

TEST_F(StoredRecords, CustomerDefaultsAtOpening)
{
    // Only cust_id is given, so the fields checked below start out unfilled.
    ASSERT_TRUE(customer->appendValues({{QStringLiteral("cust_id"), QStringLiteral("C1")}}));
    ASSERT_TRUE(openCustomerDefaults(*customer, QDate(2024, 5, 20)).ok());
    EXPECT_EQ(customer->value(QStringLiteral("e_type")).toDouble(), 2);
    // Years are stored as the calendar year less 1911: 2024 − 1911 = 113. The month is taken from
    // the date unchanged.
    EXPECT_EQ(customer->value(QStringLiteral("ep_y1")).toDouble(), 113);
    EXPECT_EQ(customer->value(QStringLiteral("ep_m1")).toDouble(), 5);
    EXPECT_EQ(customer->value(QStringLiteral("ep_ms")).toDouble(), 12);
    // Set values stay.
    ASSERT_TRUE(customer->setValues({{QStringLiteral("e_type"), 4}, {QStringLiteral("ep_ms"), 6}, {QStringLiteral("ep_y1"), 110}}));
    ASSERT_TRUE(openCustomerDefaults(*customer, QDate(2024, 5, 20)).ok());
    EXPECT_EQ(customer->value(QStringLiteral("e_type")).toDouble(), 4);
    EXPECT_EQ(customer->value(QStringLiteral("ep_y1")).toDouble(), 110);
}

// The customer starts with e_type 2 while the new record carries 3. The record must keep its own
// 3, and the customer must take it over along with the period and calc_type.
TEST_F(StoredRecords, NewRecordKeepsItsClassAndMarksTheCustomer)
{
    ASSERT_TRUE(customer->appendValues({{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("e_type"), 2}}));
    // The period runs from 113/2 to 114/1 with both ends included, which makes 11 months in year
    // 113 and 1 in 114. That is the 12 expected in ep_ms below.
    const NewRecord r{QStringLiteral("L7"), QStringLiteral("C1"), 3, 2, Period{{113, 2}, {114, 1}},
                      QDateTime(QDate(2024, 5, 20), QTime(9, 30))};
    ASSERT_TRUE(addRecord(session, *records, *customer, r).ok());
    ASSERT_TRUE(records->goTop());
    EXPECT_EQ(records->value(QStringLiteral("id")).toString().trimmed(), QStringLiteral("L7"));
    EXPECT_EQ(records->value(QStringLiteral("e_type")).toDouble(), 3);
    EXPECT_EQ(records->value(QStringLiteral("calc_type")).toDouble(), 2);
    EXPECT_EQ(records->value(QStringLiteral("y2")).toDouble(), 114);
    // Only the date is compared; the 9:30 of the record's timestamp plays no part.
    EXPECT_EQ(records->value(QStringLiteral("make_date")).toDate(), QDate(2024, 5, 20));
    ASSERT_TRUE(customer->goTop());
    EXPECT_EQ(customer->value(QStringLiteral("ep_ms")).toDouble(), 12);
    EXPECT_EQ(customer->value(QStringLiteral("ep_m1")).toDouble(), 2);
    EXPECT_EQ(customer->value(QStringLiteral("calc_type")).toDouble(), 2);
    EXPECT_EQ(customer->value(QStringLiteral("e_type")).toDouble(), 3);
}

} // namespace
} // namespace tariff

