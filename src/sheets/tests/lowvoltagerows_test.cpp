/*
 * Exercises the rows an item owns in a table shared with other items: adding, deleting, moving and
 * renumbering them, and the rules for remarks, poles, copies and new earthing rows. RowsFixture
 * opens the case cursors and seeds rows for two items; an ItemRowOrder case then runs one action
 * and compares the resulting order as a string. The table position is shared state, since lookups
 * and listings move it, so the row an action leaves current has to be checked before the listing
 * is built. The tests further down reuse the same fixture but look directly at field values.
 */
#include "sheets/lowvoltagerows.h"

#include "cases/casecursors.h"
#include "cases/testsheets.h"
#include "db/session.h"
#include "db/table.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const QString kItem = QStringLiteral("A_________");
const QString kOther = QStringLiteral("B_________");

// Working cursors of a case with two items: the rows under test belong to A, one row of B sits
// among them and must never be renumbered.
class RowsFixture
{
public:
    // The && chain stops at the first failure, so the details are related only when the cursors
    // were created, and err holds the message that the failed expectation prints.
    RowsFixture()
    {
        s.settings().deletedHidden = true;
        QString err;
        EXPECT_TRUE(cases::newcursor(s, cases::CursorWidths{2, 2}, &err) && cases::relateDetails(s, &err))
            << err.toStdString();
        // A is appended before B, which is why going to the top afterwards lands on A.
        for (const QString &id : {kItem, kOther})
            EXPECT_TRUE(s.table(QStringLiteral("T_MAIN"))->appendValues({{QStringLiteral("eq_id"), id}, {QStringLiteral("t_type"), 14}}));
        EXPECT_TRUE(s.table(QStringLiteral("T_MAIN"))->goTop());   // on A: the details follow it
    }
    db::Table &rx() { return *s.table(QStringLiteral("T_RX")); }
    // Rows of A numbered as given, each named by its position ("r1" …); one B row of order 2.
    void seed(const std::vector<int> &orders)
    {
        // The name follows the seeding position, not the order number: {1, 2, 5} gives r1, r2 and
        // r3 with orders 1, 2 and 5. Names stay with their rows when orders change, so a listing
        // shows which row went where.
        int n = 0;
        for (int o : orders)
            EXPECT_TRUE(rx().appendValues({{QStringLiteral("eq_id"), kItem}, {QStringLiteral("ckt_no"), o},
                                           {QStringLiteral("no"), QStringLiteral("r%1").arg(++n)}}));
        // B's order 2 collides on purpose with numbers A uses, so an action that forgot to filter
        // by item would show up as a changed b.
        EXPECT_TRUE(rx().appendValues({{QStringLiteral("eq_id"), kOther}, {QStringLiteral("ckt_no"), 2}, {QStringLiteral("no"), QStringLiteral("b")}}));
    }
    // Walks the record numbers from 1 until goTo() fails or 100 is passed, and returns 0 when the
    // name is not found. It leaves the table on the row it found, so a caller must not rely on the
    // earlier position.
    int recnoOf(const QString &name)
    {
        for (int r = 1; r <= 100 && rx().goTo(r); ++r)
            if (rx().value(QStringLiteral("no")).toString().trimmed() == name)
                return r;
        return 0;
    }
    // "name:order" of A's rows in order, and B's row last.
    QString listing()
    {
        // itemRows() supplies A's record numbers in order, and each is visited to read its name
        // and number. Building the text moves the table, ending on B's row.
        QStringList out;
        for (int r : sheets::itemRows(rx(), kItem, QStringLiteral("ckt_no"))) {
            (void)rx().goTo(r);
            out << QStringLiteral("%1:%2").arg(rx().value(QStringLiteral("no")).toString().trimmed())
                       .arg(int(rx().value(QStringLiteral("ckt_no")).toDouble()));
        }
        (void)rx().goTo(recnoOf(QStringLiteral("b")));
        out << QStringLiteral("b:%1").arg(int(rx().value(QStringLiteral("ckt_no")).toDouble()));
        return out.join(u' ');
    }

    db::DataSession s;
};

struct OrderCase
{
    const char *name;
    std::vector<int> seeded;
    // Runs once on the freshly seeded table; it may capture nothing but gets the fixture, through
    // which it reaches the table.
    std::function<void(RowsFixture &)> act;
    const char *expected;
    const char *standsOn;   // the row the table stands on afterwards, "" when not checked
};

// GoogleTest finds this by argument lookup and prints the case name for a failed parameter instead
// of the raw bytes of the struct.
void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }

class ItemRowOrder : public ::testing::TestWithParam<OrderCase> {};

// Names the added row "new" so the listing can tell it from the seeded ones. A failed ASSERT
// leaves only this helper, not the test that called it.
void add(RowsFixture &f)
{
    const base::Result<int> r = sheets::addItemRow(f.rx(), kItem, QStringLiteral("ckt_no"), {{QStringLiteral("no"), QStringLiteral("new")}});
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
}

// Translates the name into a record number first, because deleteItemRow() works on record numbers;
// an unknown name would pass 0.
void remove(RowsFixture &f, const char *name)
{
    const base::Result<int> r = sheets::deleteItemRow(f.rx(), kItem, QStringLiteral("ckt_no"), f.recnoOf(QString::fromLatin1(name)));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
}

// Passes typed on as it is, even when it lies outside 1..count, so the cases can show how
// moveItemRow() limits it.
void move(RowsFixture &f, const char *name, int typed)
{
    const base::Status st = sheets::moveItemRow(f.rx(), kItem, QStringLiteral("ckt_no"), f.recnoOf(QString::fromLatin1(name)), typed);
    ASSERT_TRUE(st.ok()) << st.error().toStdString();
}

TEST_P(ItemRowOrder, NumbersStayOneToN)
{
    const OrderCase &c = GetParam();
    RowsFixture f;
    f.seed(c.seeded);
    c.act(f);
    // An empty standsOn skips the check. It has to come before listing(), which moves the table
    // away from the row the action left current.
    if (*c.standsOn) {
        ASSERT_FALSE(f.rx().eof());
        EXPECT_EQ(f.rx().value(QStringLiteral("no")).toString().trimmed(), QString::fromLatin1(c.standsOn));
    }
    EXPECT_EQ(f.listing(), QString::fromLatin1(c.expected));
}

// Adding takes the highest order plus one, so {1, 2, 5} gets 6 and keeps its gap. Deleting r2 of
// five shifts r3 to r5 down by one and stands on the row that took its place; deleting the last
// stands on the one before. Moving r5 to 2 pushes r2, r3 and r4 up by one. Targets out of range
// are limited to the ends: 9 of three rows becomes 3, and 0 becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, ItemRowOrder,
    ::testing::Values(
        OrderCase{"AddToEmptyItem", {}, add, "new:1 b:2", "new"},
        OrderCase{"AddAfterHighest", {1, 2, 5}, add, "r1:1 r2:2 r3:5 new:6 b:2", "new"},
        OrderCase{"DeleteMiddle", {1, 2, 3, 4, 5}, [](RowsFixture &f) { remove(f, "r2"); }, "r1:1 r3:2 r4:3 r5:4 b:2", "r3"},
        OrderCase{"DeleteLast", {1, 2, 3}, [](RowsFixture &f) { remove(f, "r3"); }, "r1:1 r2:2 b:2", "r2"},
        OrderCase{"DeleteFirstOfThree", {1, 2, 3}, [](RowsFixture &f) { remove(f, "r1"); }, "r2:1 r3:2 b:2", "r2"},
        OrderCase{"MoveUp", {1, 2, 3, 4, 5}, [](RowsFixture &f) { move(f, "r5", 2); }, "r1:1 r5:2 r2:3 r3:4 r4:5 b:2", "r5"},
        OrderCase{"MoveDown", {1, 2, 3, 4}, [](RowsFixture &f) { move(f, "r1", 3); }, "r2:1 r3:2 r1:3 r4:4 b:2", "r1"},
        OrderCase{"MoveBeyondCount", {1, 2, 3}, [](RowsFixture &f) { move(f, "r1", 9); }, "r2:1 r3:2 r1:3 b:2", "r1"},
        OrderCase{"MoveBelowOne", {1, 2, 3}, [](RowsFixture &f) { move(f, "r3", 0); }, "r3:1 r1:2 r2:3 b:2", "r3"},
        OrderCase{"Renumber", {1, 3, 7}, [](RowsFixture &f) {
                      // Renumbering closes the gaps and keeps the sequence: 1, 3, 7 becomes 1, 2,
                      // 3.
                      ASSERT_TRUE(sheets::renumberItemRows(f.rx(), kItem, QStringLiteral("ckt_no")).ok());
                  }, "r1:1 r2:2 r3:3 b:2", ""}),
    [](const ::testing::TestParamInfo<OrderCase> &i) { return std::string(i.param.name); });

// Deleting an item's only row still succeeds; the result value 0 says that no row is left to stand
// on, although B's row is still in the table.
TEST(ItemRowDelete, LastRowLeavesNothingToStandOn)
{
    RowsFixture f;
    f.seed({1});
    const base::Result<int> r = sheets::deleteItemRow(f.rx(), kItem, QStringLiteral("ckt_no"), f.recnoOf(QStringLiteral("r1")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 0);
    EXPECT_TRUE(sheets::itemRows(f.rx(), kItem, QStringLiteral("ckt_no")).isEmpty());
}

// The record number exists but belongs to B, so the call must fail, and the listing proves that
// nothing was deleted or renumbered on the way.
TEST(ItemRowDelete, RowOfAnotherItemIsRefused)
{
    RowsFixture f;
    f.seed({1, 2});
    EXPECT_FALSE(sheets::deleteItemRow(f.rx(), kItem, QStringLiteral("ckt_no"), f.recnoOf(QStringLiteral("b"))).ok());
    EXPECT_EQ(f.listing(), QStringLiteral("r1:1 r2:2 b:2"));
}

struct RemarkCase
{
    const char *name;
    const char *remark;
    // Whether storing the remark also sets the insulation fields to zero.
    bool clears;
};

class RxRemark : public ::testing::TestWithParam<RemarkCase> {};

TEST_P(RxRemark, ZeroesInsulationOnlyForSp)
{
    RowsFixture f;
    // The six insulation values differ and add up to 45, so a single field wrongly cleared changes
    // the sum. The 3 in r lies outside that list.
    ASSERT_TRUE(f.rx().appendValues({{QStringLiteral("eq_id"), kItem}, {QStringLiteral("ckt_no"), 1}, {QStringLiteral("r_r"), 5},
                                     {QStringLiteral("r_s"), 6}, {QStringLiteral("r_t"), 7}, {QStringLiteral("r_rs"), 8},
                                     {QStringLiteral("r_rt"), 9}, {QStringLiteral("r_st"), 10}, {QStringLiteral("r"), 3}}));
    // Works on the row just appended, which is still the current one.
    ASSERT_TRUE(sheets::setRxRemark(f.rx(), QString::fromLatin1(GetParam().remark)).ok());
    double sum = 0;
    for (const QString &field : sheets::rxInsulationFields())
        sum += f.rx().value(field).toDouble();
    EXPECT_EQ(sum, GetParam().clears ? 0 : 45);
    EXPECT_EQ(f.rx().value(QStringLiteral("r")).toDouble(), 3);   // the earthing value stays
    EXPECT_EQ(f.rx().value(QStringLiteral("remark")).toString().trimmed(), QString::fromLatin1(GetParam().remark).trimmed());
}

// Blanks around the word are ignored, but otherwise it must be exactly SP: "SPARE" and lower-case
// "sp" leave the values alone.
INSTANTIATE_TEST_SUITE_P(Remarks, RxRemark,
                         ::testing::Values(RemarkCase{"Sp", "SP", true}, RemarkCase{"SpInBlanks", "  SP ", true},
                                           RemarkCase{"LongerThanSp", "SPARE", false}, RemarkCase{"LowerCase", "sp", false},
                                           RemarkCase{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<RemarkCase> &i) { return std::string(i.param.name); });

TEST(RxPoles, OnlyOneToThree)
{
    const std::vector<std::pair<double, bool>> cases = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {-1, false}};
    for (const auto &[poles, accepted] : cases)
        EXPECT_EQ(sheets::rxPolesAccepted(poles), accepted) << poles;
}

// Item and order are passed to addItemRow() as its own arguments, so a copied row must not bring
// the old ones along. The fixed size makes a change to the list fail here until it is confirmed.
TEST(RxCopy, CopiedFieldsLeaveOrderAndIdAlone)
{
    EXPECT_FALSE(sheets::rxCopyFields().contains(QStringLiteral("ckt_no")));
    EXPECT_FALSE(sheets::rxCopyFields().contains(QStringLiteral("eq_id")));
    EXPECT_EQ(sheets::rxCopyFields().size(), 23);
}

TEST(RxCopy, CopyOnEmptyItemWritesBlankRowOne)
{
    // Nothing is seeded, so T_RX has no row to copy from.
    RowsFixture f;
    (void)f.rx().goTo(0);
    // The values to copy are read before addItemRow() is entered, so they come from the position
    // before the new row exists; here that yields blanks.
    const base::Result<int> r = sheets::addItemRow(f.rx(), kItem, QStringLiteral("ckt_no"), sheets::rowValues(f.rx(), sheets::rxCopyFields()));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(int(f.rx().value(QStringLiteral("ckt_no")).toDouble()), 1);
    EXPECT_TRUE(f.rx().value(QStringLiteral("result")).toString().trimmed().isEmpty());
    EXPECT_TRUE(f.rx().value(QStringLiteral("w_result")).toString().trimmed().isEmpty());
}

// With false the new row gets fixed defaults; with true it takes over the values of the row the
// table stands on.
TEST(GndNewRow, FirstRowDefaultsThenCopies)
{
    RowsFixture f;
    db::Table &gnd = *f.s.table(QStringLiteral("T_GND"));
    ASSERT_TRUE(sheets::addItemRow(gnd, kItem, QStringLiteral("order_no"), sheets::gndNewRowValues(gnd, false)).ok());
    EXPECT_EQ(gnd.value(QStringLiteral("g_type")).toString().trimmed(), QStringLiteral("特種接地"));
    EXPECT_EQ(gnd.value(QStringLiteral("std_r")).toDouble(), 10);
    EXPECT_EQ(gnd.value(QStringLiteral("result")).toString().trimmed(), QStringLiteral("G"));
    // Edits the first row away from the defaults, result "D" instead of "G", so the second row can
    // only pass if it was really copied.
    ASSERT_TRUE(gnd.setValues({{QStringLiteral("eqs"), QStringLiteral("馬達")}, {QStringLiteral("test_r"), 12.5},
                               {QStringLiteral("result"), QStringLiteral("D")}}));
    ASSERT_TRUE(sheets::addItemRow(gnd, kItem, QStringLiteral("order_no"), sheets::gndNewRowValues(gnd, true)).ok());
    EXPECT_EQ(int(gnd.value(QStringLiteral("order_no")).toDouble()), 2);
    EXPECT_EQ(gnd.value(QStringLiteral("eqs")).toString().trimmed(), QStringLiteral("馬達"));
    EXPECT_EQ(gnd.value(QStringLiteral("test_r")).toDouble(), 12.5);
    EXPECT_EQ(gnd.value(QStringLiteral("result")).toString().trimmed(), QStringLiteral("D"));
}

// A class offered in the list without a standard resistance could be chosen but not looked up, so
// both lists must stay in step.
TEST(GndClasses, EveryListedClassHasItsStandard)
{
    const QStringList classes = sheets::gndClasses();
    EXPECT_EQ(classes.size(), 9);
    for (const QString &c : classes)
        EXPECT_TRUE(cases::gndStandard(c).has_value()) << c.toStdString();
}

} // namespace
