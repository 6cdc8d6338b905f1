/*
 * Builds small estimates from text trees, turns them into the rows of WorkPrint and checks the
 * order of the lines, the page count and the values in single fields. Each test follows the same
 * path: build the fixture, load the Estimate, create the table with its text widths, then call
 * buildPrintRows with settings and a policy. The policy is either the dialog's or the report
 * object's, and many cases exist to pin down where the two differ. Line order is compared through
 * a short text form of the table, field values through a struct read from one record.
 */
#include "estimating/printrows.h"

#include "estimatefixture.h"

#include "db/table.h"
#include "estimating/estimate.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace estimating {
namespace {

using testing::EstimateFixture;

// The lines of WorkPrint as "<type> <desc>", totals with " =<amount>", runs of filler lines as
// "3*<count>".
QStringList describe(db::Table &wp)
{
    // Fillers are only counted while they run on and are written as one entry when another line or
    // the end of the table follows. A run that crosses a page break is therefore a single entry:
    // two at the foot of one page and two at the head of the next give "3*4".
    QStringList out;
    int fillers = 0;
    auto flush = [&] {
        if (fillers)
            out << QStringLiteral("3*%1").arg(fillers);
        fillers = 0;
    };
    for (bool on = wp.goTop(); on; on = wp.skip()) {
        const int type = int(wp.value(QStringLiteral("type")).toDouble());
        if (type == PrintFiller) {
            ++fillers;
            continue;
        }
        flush();
        QString s = QStringLiteral("%1 %2").arg(type).arg(wp.value(QStringLiteral("desc")).toString().trimmed());
        // The amount is taken from the raw field, so the text shows the stored decimals, as in
        // "=500.00".
        if (type == PrintTotal)
            s += QStringLiteral(" =") + QString::fromLatin1(wp.rawField(wp.fieldIndex(QStringLiteral("amount")))).trimmed();
        out << s.trimmed();
    }
    // The last page usually ends in fillers, and no later line would write that run out.
    flush();
    return out;
}

struct BuildCase
{
    const char *name;
    const char *tree;
    PrintSettings settings;
    // True builds with the report object's policy, false with the dialog's.
    bool reportObject;
    QStringList lines;
    // Also fixes the size of the table, because the last page is filled up: pages times
    // settings.rows records.
    int pages;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the bytes of the struct.
void PrintTo(const BuildCase &c, std::ostream *os) { *os << c.name; }

// The first placement and spacing pair governs the summary, or the grand total when level is 1;
// the second pair governs the detail that follows a summary. Level 0 of the report object takes
// its grand total from the second pair.
PrintSettings settings(int level, int sumLoc, int noSpRow, int sumLoc2, int noSpRow2, int rows, bool tax = false)
{
    PrintSettings s;
    s.level = level;
    s.sumLoc = sumLoc;
    s.noSpRow = noSpRow;
    s.sumLoc2 = sumLoc2;
    s.noSpRow2 = noSpRow2;
    s.rows = rows;
    s.addTax = tax;
    return s;
}

const char *const kExample = R"(
header amount=500
F "A" qty=1 amount=300
  I "a1" qty=1 amount=100
  I "a2" qty=1 amount=200
I "B" qty=1 amount=200
)";

const char *const kThreeItems = R"(
header amount=1010
I "i1" qty=1 amount=10
I "i2" qty=1 amount=1000
I "i3" qty=1 amount=0
)";

// Root: item I, folder P of items, folder Q holding folder R of items.
const char *const kDepths = R"(
header amount=60
I "I" qty=1 amount=10
F "P" qty=1 amount=20
  I "p1" qty=1 amount=20
F "Q" qty=1 amount=30
  F "R" qty=1 amount=30
    I "r1" qty=1 amount=30
)";

// A folder without a description gets no line in a summary. Here it is the only entry, so the
// summary with its total drops out and the output starts with the detail.
const char *const kEmptyFolderDesc = R"(
header amount=5
F "" qty=1 amount=5
  I "x" qty=1 amount=5
)";

// A dash at the end of "first-" joins the remark row below it, giving "firstsecond" without the
// dash. "third-" is followed by an item and keeps its dash as ordinary text.
const char *const kJoins = R"(
header amount=3
I "first-" remark=keep qty=1 amount=1
R "second" remark=more
I "third-" qty=1 amount=2
I "fourth" qty=1
)";

class BuildTest : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(BuildTest, LinesAndPages)
{
    const BuildCase &c = GetParam();
    EstimateFixture f;
    ASSERT_TRUE(f.build(QString::fromUtf8(c.tree)).ok());
    base::Result<Estimate> e = f.estimate();
    ASSERT_TRUE(e.ok()) << e.error().toStdString();
    // The table is created after the tree is built, in the same session, and buildPrintRows then
    // fills it.
    base::Result<db::Table *> wp = createWorkPrint(f.session, *f.bom, 40, 20);
    ASSERT_TRUE(wp.ok());
    base::Result<int> pages = buildPrintRows(e.value(), *wp.value(), c.settings,
                                             c.reportObject ? PrintPolicy::reportObject() : PrintPolicy::dialog());
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    EXPECT_EQ(describe(*wp.value()), c.lines);
    EXPECT_EQ(pages.value(), c.pages);
    // Holds for zero pages too: an empty estimate leaves an empty table.
    EXPECT_EQ(wp.value()->recordCount(), c.pages * c.settings.rows);
}

// Each list adds up to whole pages. With 5 rows, three items leave two lines, too few for the
// three tax lines, so these move to the foot of page 2: 3 + 4 + 3 = 10 records. Entries printed in
// a summary are not repeated in the detail: in ExampleTwoLevels B appears only on page 1, and in
// LevelThreeFolderCounts P is finished after its own block while Q, which holds a folder, is
// printed once more. In the report object's level 2 each folder block starts a new page even with
// NoSpacing: 4 + 6, 3 + 7 and 5 + 5 lines.
const BuildCase kBuildCases[] = {
    {"ExampleTwoLevels", kExample, settings(2, RightAfter, NewPage, RightAfter, NoSpacing, 25), false,
     {"0 A", "1 B", "5 總  計 =500.00", "3*22", "0 A", "1 a1", "1 a2", "5 小  計 =300.00", "5 總  計 =500.00", "3*20"},
     2},
    {"EndsAtPageFootTotalGoesToNextPage", kThreeItems, settings(1, AtPageFoot, NoSpacing, RightAfter, NoSpacing, 3),
     false, {"1 i1", "1 i2", "1 i3", "3*2", "5 總  計 =1010.00"}, 2},
    {"TaxAtPageFootWithTwoLinesLeft", kThreeItems, settings(1, AtPageFoot, NoSpacing, RightAfter, NoSpacing, 5, true),
     false, {"1 i1", "1 i2", "1 i3", "3*4", "5 合  計 =1010.00", "5 營業稅 =51.00", "5 總  計 =1061.00"}, 2},
    {"TaxRightAfter", kThreeItems, settings(1, RightAfter, NoSpacing, RightAfter, NoSpacing, 10, true), false,
     {"1 i1", "1 i2", "1 i3", "5 合  計 =1010.00", "5 營業稅 =51.00", "5 總  計 =1061.00", "3*4"}, 1},
    {"TwoBlanksWithOneLineLeft", kThreeItems, settings(2, RightAfter, TwoBlanks, NotPrinted, NoSpacing, 5), false,
     {"1 i1", "1 i2", "1 i3", "5 總  計 =1010.00", "3*1"}, 1},
    {"OneBlankAfterSummary", kThreeItems, settings(2, RightAfter, OneBlank, NotPrinted, NoSpacing, 10), false,
     {"1 i1", "1 i2", "1 i3", "5 總  計 =1010.00", "3*6"}, 1},
    {"PlacementOutsideListPrintsNone", kThreeItems, settings(1, 4, NoSpacing, 4, NoSpacing, 3), false,
     {"1 i1", "1 i2", "1 i3"}, 1},
    {"LevelOneFoldersAsHeadings", kExample, settings(1, AtPageFoot, NoSpacing, RightAfter, NoSpacing, 10), false,
     {"4 A", "1 a1", "1 a2", "5 小  計 =300.00", "1 B", "3*4", "5 總  計 =500.00"}, 1},
    {"LevelThreeFolderCounts", kDepths, settings(3, RightAfter, NoSpacing, RightAfter, NoSpacing, 30), false,
     {"1 I", "0 P", "0 Q", "5 總  計 =60.00",
      "4 P", "1 p1", "5 小  計 =20.00", "4 Q", "0 R", "5 小  計 =30.00",
      "0 Q", "0 R", "1 r1", "5 小  計 =30.00", "5 小  計 =30.00", "5 總  計 =60.00", "3*14"},
     1},
    {"EmptyFolderDescOnlyInDetail", kEmptyFolderDesc, settings(2, RightAfter, NoSpacing, RightAfter, NoSpacing, 10),
     false, {"0", "1 x", "5 小  計 =5.00", "5 總  計 =5.00", "3*6"}, 1},
    {"ContinuationsJoined", kJoins, settings(1, RightAfter, NoSpacing, RightAfter, NoSpacing, 10), false,
     {"1 firstsecond", "1 third-", "1 fourth", "5 總  計 =3.00", "3*6"}, 1},
    {"EmptyEstimate", "header amount=0", settings(2, RightAfter, NewPage, RightAfter, NoSpacing, 10), false, {}, 0},
    {"ReportLevelZeroKeepsFolders", kExample, settings(0, AtPageFoot, NoSpacing, RightAfter, NoSpacing, 10), true,
     {"0 A", "1 a1", "1 a2", "5 小  計 =300.00", "1 B", "5 總  計 =500.00", "3*4"}, 1},
    {"ReportLevelOneTotalByPlacementOne", kExample, settings(1, AtPageFoot, NoSpacing, RightAfter, NoSpacing, 10), true,
     {"4 A", "1 a1", "1 a2", "5 小  計 =300.00", "1 B", "3*4", "5 總  計 =500.00"}, 1},
    {"ReportLevelTwoBlocksOnNewPages", kDepths, settings(2, RightAfter, NoSpacing, RightAfter, NoSpacing, 10), true,
     {"1 I", "0 P", "0 Q", "5 總  計 =60.00", "3*6",
      "4 P", "1 p1", "5 小  計 =20.00", "3*7",
      "4 Q", "0 R", "1 r1", "5 小  計 =30.00", "5 小  計 =30.00", "3*5"},
     3},
    {"ReportLevelThreeBlocksHeadedByPath", kDepths, settings(3, NotPrinted, NoSpacing, RightAfter, NoSpacing, 5), true,
     {"1 I", "0 P", "0 Q", "4 P", "1 p1", "4 Q", "0 R", "3*3", "4 Q", "4 R", "1 r1", "5 小  計 =30.00", "3*1"}, 3},
};

INSTANTIATE_TEST_SUITE_P(Builder, BuildTest, ::testing::ValuesIn(kBuildCases),
                         [](const ::testing::TestParamInfo<BuildCase> &i) { return std::string(i.param.name); });

// The values of one line of WorkPrint.
struct LineValues
{
    QString itemno, desc, unit, remark;
    // Kept as text from the raw field, because an empty quantity and a quantity of 0.0000 are
    // different results here and a number would hide that.
    QString qty, price, amount, amountSum, cost;
    // showprice is 1 on the lines that carry a row's own values and 0 on continuation lines and on
    // block headings.
    int showprice = 0, type = 0;
};

LineValues lineAt(db::Table &wp, int recno)
{
    // Moves the table's record pointer and leaves it there; recno counts from 1.
    wp.goTo(recno);
    auto raw = [&](const char *n) { return QString::fromLatin1(wp.rawField(wp.fieldIndex(QLatin1String(n)))).trimmed(); };
    auto text = [&](const char *n) { return wp.value(QLatin1String(n)).toString().trimmed(); };
    LineValues v;
    v.itemno = text("itemno");
    v.desc = text("desc");
    v.unit = text("unit");
    v.remark = text("remark");
    v.qty = raw("qty");
    v.price = raw("price");
    v.amount = raw("amount");
    v.amountSum = raw("amount_sum");
    v.cost = raw("cost");
    v.showprice = int(wp.value(QStringLiteral("showprice")).toDouble());
    v.type = int(wp.value(QStringLiteral("type")).toDouble());
    return v;
}

class RowValues : public ::testing::Test
{
protected:
    // Returns void because the ASSERT macros need it. The narrow widths some tests pass make texts
    // wrap.
    void build(const char *tree, const PrintSettings &s, const PrintPolicy &p, int descWidth = 40, int remarkWidth = 20)
    {
        ASSERT_TRUE(f.build(QString::fromUtf8(tree)).ok());
        base::Result<Estimate> e = f.estimate();
        ASSERT_TRUE(e.ok());
        base::Result<db::Table *> t = createWorkPrint(f.session, *f.bom, descWidth, remarkWidth);
        ASSERT_TRUE(t.ok());
        wp = t.value();
        base::Result<int> pages = buildPrintRows(e.value(), *wp, s, p);
        ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    }
    EstimateFixture f;
    // Points to the table created in f.session; the tests do not delete it.
    db::Table *wp = nullptr;
};

// Gives seven lines at level 1: the heading F, its rows zero, priced and note, the subtotal, plain
// and the total. The tests address them by these positions.
const char *const kValues = R"(
header amount=900
F "F" itemno_c=壹 qty=0 amount=600 cost=0 unit=式
  I "zero" qty=0 oprice=0 amount=0 cost=0
  I "priced" qty=2 oprice=0 amount=500 cost=0 unit=個
  R "note" qty=0 amount=100 cost=7
I "plain" qty=3 oprice=100 amount=300 cost=80
)";

TEST_F(RowValues, DialogValues)
{
    build(kValues, settings(1, RightAfter, NoSpacing, RightAfter, NoSpacing, 25), PrintPolicy::dialog());
    const LineValues folder = lineAt(*wp, 1);
    EXPECT_EQ(folder.type, PrintHeading);                 // without summary levels
    EXPECT_EQ(folder.itemno, QStringLiteral("壹"));
    EXPECT_EQ(folder.qty, QStringLiteral("0.0000"));      // stored 0 counts as 1, then blanked
    EXPECT_EQ(folder.unit, QString());
    EXPECT_EQ(folder.price, QStringLiteral("600.00"));   // amount / quantity
    EXPECT_EQ(folder.cost, QStringLiteral("600.00"));    // cost 0: the unit price
    EXPECT_EQ(folder.amountSum, QStringLiteral("600.00"));
    EXPECT_EQ(folder.showprice, 1);
    const LineValues zero = lineAt(*wp, 2);
    // An item keeps its stored quantity of 0, unlike the folder above and the remark row below,
    // where 0 counts as 1.
    EXPECT_EQ(zero.qty, QStringLiteral("0.0000"));
    EXPECT_EQ(zero.price, QStringLiteral("0.00"));
    EXPECT_EQ(zero.amountSum, QStringLiteral("0.00"));
    const LineValues priced = lineAt(*wp, 3);
    // With oprice 0 the unit price is worked out from the amount: 500 / 2 = 250.
    EXPECT_EQ(priced.price, QStringLiteral("250.00"));
    EXPECT_EQ(priced.unit, QStringLiteral("個"));
    const LineValues note = lineAt(*wp, 4);
    EXPECT_EQ(note.qty, QStringLiteral("1.0000"));       // a remark row's 0 counts as 1
    EXPECT_EQ(note.price, QStringLiteral("100.00"));
    EXPECT_EQ(note.amountSum, QStringLiteral("100.00"));
    // Root cost: 0×0 → amount 600 for F, 3×80 for plain.
    const LineValues total = lineAt(*wp, 7);
    EXPECT_EQ(total.desc, QStringLiteral("總  計"));
    EXPECT_EQ(total.cost, QStringLiteral("840.00"));
    EXPECT_EQ(total.showprice, 1);
}

TEST_F(RowValues, ReportObjectValues)
{
    build(kValues, settings(1, RightAfter, NoSpacing, RightAfter, NoSpacing, 25), PrintPolicy::reportObject());
    const LineValues folder = lineAt(*wp, 1);
    EXPECT_EQ(folder.type, PrintHeading);
    EXPECT_EQ(folder.qty, QStringLiteral("0.0000"));
    EXPECT_EQ(folder.cost, QStringLiteral("0.00"));      // as stored
    const LineValues note = lineAt(*wp, 4);
    EXPECT_EQ(note.qty, QStringLiteral("0.0000"));       // remark rows keep 0
    // The quantity stays 0 here, so the amount of 100 is not turned into a unit price as it is for
    // the dialog.
    EXPECT_EQ(note.price, QStringLiteral("0.00"));
    // Root cost: 1×0 for F, 3×80 for plain.
    EXPECT_EQ(lineAt(*wp, 7).cost, QStringLiteral("240.00"));
}

// A folder quantity other than 1 is worth printing, so the dialog does not blank it as it does the
// 1 in DialogValues; the price is 90 / 3 = 30.
TEST_F(RowValues, FolderQuantityThreeKeepsValuesInDialogOnly)
{
    const char *tree = R"(
header amount=90
F "three" qty=3 oprice=30 amount=90
  I "x" qty=1 amount=90
)";
    build(tree, settings(1, RightAfter, NoSpacing, RightAfter, NoSpacing, 25), PrintPolicy::dialog());
    EXPECT_EQ(lineAt(*wp, 1).qty, QStringLiteral("3.0000"));
    EXPECT_EQ(lineAt(*wp, 1).price, QStringLiteral("30.00"));
}

// The points where the report object's rows differ from the dialog's, one by one.
struct PolicyCase
{
    const char *name;
    const char *tree;
    // The record to read, counted from 1; in RootCost it is 3, the total below two items.
    int line;
    // One of qty, price and cost; any other name reads the unit.
    const char *field;
    const char *dialog;
    const char *reportObject;
};

void PrintTo(const PolicyCase &c, std::ostream *os) { *os << c.name; }

class PolicyDifference : public ::testing::TestWithParam<PolicyCase>
{
};

TEST_P(PolicyDifference, EachPolicyItsValue)
{
    const PolicyCase &c = GetParam();
    // Both policies run on a freshly built estimate, so rows and tables of the first run cannot
    // affect the second.
    for (const bool report : {false, true}) {
        EstimateFixture f;
        ASSERT_TRUE(f.build(QString::fromUtf8(c.tree)).ok());
        base::Result<Estimate> e = f.estimate();
        ASSERT_TRUE(e.ok());
        base::Result<db::Table *> wp = createWorkPrint(f.session, *f.bom, 40, 20);
        ASSERT_TRUE(wp.ok());
        ASSERT_TRUE(buildPrintRows(e.value(), *wp.value(), settings(1, RightAfter, NoSpacing, RightAfter, NoSpacing, 25),
                                   report ? PrintPolicy::reportObject() : PrintPolicy::dialog()).ok());
        const LineValues v = lineAt(*wp.value(), c.line);
        const QString got = QString::fromLatin1(c.field) == QLatin1String("qty") ? v.qty
                            : QString::fromLatin1(c.field) == QLatin1String("price") ? v.price
                            : QString::fromLatin1(c.field) == QLatin1String("cost") ? v.cost
                                                                                     : v.unit;
        EXPECT_EQ(got, QString::fromUtf8(report ? c.reportObject : c.dialog)) << (report ? "report object" : "dialog");
    }
}

// The folder of 90 with quantity 2 costs 90 / 2 = 45 for the dialog, while the report object takes
// the oprice of 30. In RootCost the dialog uses an entry's amount when its cost is 0 or negative:
// 100 + 7 = 107. The report object multiplies the stored costs: the 0 of x adds nothing and y
// gives 2 × -3 = -6.
const PolicyCase kPolicyCases[] = {
    {"RemarkQuantityZero", "header amount=5\nR \"note\" qty=0 amount=5", 1, "qty", "1.0000", "0.0000"},
    {"FolderPriceFromOprice", "header amount=90\nF \"f\" qty=2 oprice=30 amount=90\n  I \"x\" qty=1 amount=90", 1,
     "price", "45.00", "30.00"},
    {"CostZeroPrintsUnitPrice", "header amount=100\nI \"x\" qty=2 oprice=50 amount=100 cost=0", 1, "cost", "50.00",
     "0.00"},
    {"FolderHeadingQuantityThree", "header amount=90\nF \"f\" qty=3 amount=90 unit=式\n  I \"x\" qty=1 amount=90", 1,
     "qty", "3.0000", "0.0000"},
    {"FolderHeadingUnit", "header amount=90\nF \"f\" qty=3 amount=90 unit=式\n  I \"x\" qty=1 amount=90", 1, "unit",
     "式", ""},
    {"RootCost", "header amount=100\nI \"x\" qty=0 amount=100 cost=0\nI \"y\" qty=2 cost=-3 amount=7", 3, "cost",
     "107.00", "-6.00"},
};

INSTANTIATE_TEST_SUITE_P(Policies, PolicyDifference, ::testing::ValuesIn(kPolicyCases),
                         [](const ::testing::TestParamInfo<PolicyCase> &i) { return std::string(i.param.name); });

TEST_F(RowValues, HeadingEntriesWithQuantity)
{
    // Neither folder names a unit, yet the heading of "big" is expected to show 式. The two differ
    // in quantity, 3 against 1, and that decides whether a heading shows quantity and unit.
    const char *tree = R"(
header amount=90
F "big" qty=3 oprice=30 amount=90 itemno_c=壹
  I "x" qty=1 amount=90
F "one" qty=1 oprice=5 amount=5 itemno_c=貳
  I "y" qty=1 amount=5
)";
    // A separate fixture for each policy, so that the two runs share neither session nor table.
    EstimateFixture g;
    ASSERT_TRUE(g.build(QString::fromUtf8(tree)).ok());
    base::Result<Estimate> e = g.estimate();
    ASSERT_TRUE(e.ok());
    // Summary of level 2 (p_level 3) heads each block with its folder.
    base::Result<db::Table *> t = createWorkPrint(g.session, *g.bom, 40, 20);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(buildPrintRows(e.value(), *t.value(), settings(3, RightAfter, NoSpacing, NotPrinted, NoSpacing, 25),
                               PrintPolicy::dialog()).ok());
    const LineValues big = lineAt(*t.value(), 4);
    EXPECT_EQ(big.type, PrintHeading);
    EXPECT_EQ(big.desc, QStringLiteral("big"));
    EXPECT_EQ(big.qty, QStringLiteral("3.0000"));
    EXPECT_EQ(big.unit, QStringLiteral("式"));
    EXPECT_EQ(big.price, QStringLiteral("30.00"));
    EXPECT_EQ(big.amount, QStringLiteral("90.00"));
    EXPECT_EQ(big.showprice, 0);
    const LineValues one = lineAt(*t.value(), 7);
    EXPECT_EQ(one.desc, QStringLiteral("one"));
    // Blank, not 1.0000: a heading with quantity 1 shows neither quantity nor unit.
    EXPECT_EQ(one.qty, QString());
    EXPECT_EQ(one.unit, QString());

    // The report object's heading carries item number and description only.
    EstimateFixture h;
    ASSERT_TRUE(h.build(QString::fromUtf8(tree)).ok());
    base::Result<Estimate> he = h.estimate();
    ASSERT_TRUE(he.ok());
    base::Result<db::Table *> ht = createWorkPrint(h.session, *h.bom, 40, 20);
    ASSERT_TRUE(ht.ok());
    ASSERT_TRUE(buildPrintRows(he.value(), *ht.value(), settings(3, RightAfter, NoSpacing, NotPrinted, NoSpacing, 25),
                               PrintPolicy::reportObject()).ok());
    const LineValues rbig = lineAt(*ht.value(), 4);
    EXPECT_EQ(rbig.type, PrintHeading);
    EXPECT_EQ(rbig.itemno, QStringLiteral("壹"));
    EXPECT_EQ(rbig.qty, QString());
}

TEST_F(RowValues, LongTextsContinueOnFurtherLines)
{
    const char *tree = R"(
header amount=1
I "aaaa bbbb cccc" remark=r qty=1 amount=1
)";
    // With a width of 6, "aaaa" and the blank after it leave no room for the next word, so each
    // word takes a line of its own.
    build(tree, settings(1, RightAfter, NoSpacing, RightAfter, NoSpacing, 25), PrintPolicy::dialog(), 6, 3);
    EXPECT_EQ(lineAt(*wp, 1).desc, QStringLiteral("aaaa"));
    EXPECT_EQ(lineAt(*wp, 1).showprice, 1);
    const LineValues second = lineAt(*wp, 2);
    EXPECT_EQ(second.desc, QStringLiteral("bbbb"));
    // A continuation line keeps the type of its row, but its amount is empty, so that adding up
    // the lines does not count the item twice.
    EXPECT_EQ(second.type, PrintItem);
    EXPECT_EQ(second.showprice, 0);
    EXPECT_EQ(second.amount, QString());
    EXPECT_EQ(lineAt(*wp, 3).desc, QStringLiteral("cccc"));
    EXPECT_EQ(lineAt(*wp, 4).desc, QStringLiteral("總  計"));
}

TEST(PrintRows, JoinKeepsRemarkWhenOnlyDescriptionContinues)
{
    EstimateFixture f;
    ASSERT_TRUE(f.build(QString::fromUtf8(kJoins)).ok());
    base::Result<Estimate> e = f.estimate();
    ASSERT_TRUE(e.ok());
    base::Result<db::Table *> wp = createWorkPrint(f.session, *f.bom, 40, 20);
    ASSERT_TRUE(wp.ok());
    ASSERT_TRUE(buildPrintRows(e.value(), *wp.value(), settings(1, RightAfter, NoSpacing, RightAfter, NoSpacing, 10),
                               PrintPolicy::dialog()).ok());
    // Only the description ends in a dash, yet the remarks of the two rows are joined as well:
    // "keep" and "more".
    EXPECT_EQ(lineAt(*wp.value(), 1).remark, QStringLiteral("keepmore"));
    EXPECT_EQ(lineAt(*wp.value(), 1).amount, QStringLiteral("1.00"));
}

TEST(PrintRows, FolderCounts)
{
    EstimateFixture f;
    ASSERT_TRUE(f.build(QString::fromUtf8(R"(
F "none" #none
F "items" #items
  I "x"
F "two" #two
  F "a"
    I "y"
  F "b"
    I "z"
I "item" #item
)")).ok());
    base::Result<Estimate> e = f.estimate();
    ASSERT_TRUE(e.ok());
    // A folder counts itself and the folders below it, but only if it holds something: "none"
    // gives 0 and "two" gives 1 + 1 + 1 = 3. An item gives 0.
    EXPECT_EQ(folderCount(e.value(), f.rec(QStringLiteral("none"))), 0);
    EXPECT_EQ(folderCount(e.value(), f.rec(QStringLiteral("items"))), 1);
    EXPECT_EQ(folderCount(e.value(), f.rec(QStringLiteral("two"))), 3);
    EXPECT_EQ(folderCount(e.value(), f.rec(QStringLiteral("item"))), 0);
}

TEST(PrintRows, FormatStrings)
{
    struct Case
    {
        int width, decimals;
        bool grouping;
        const char *mask;
    };
    // The width includes the decimal point and the decimals but not the commas: 12 with 2 decimals
    // leaves 12 - 3 = 9 digits before the point, and the grouped mask comes out 14 characters
    // long.
    const Case cases[] = {
        {12, 2, true, "999,999,999.99"}, {10, 2, false, "9999999.99"}, {12, 4, false, "9999999.9999"},
        {12, 0, true, "999,999,999,999"}, {3, 0, true, "999"}, {1, 0, false, "9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getformatstring(c.width, c.decimals, c.grouping), QString::fromLatin1(c.mask))
            << c.width << "," << c.decimals;
}

TEST(PrintRows, WorkPrintWidthsFollowTheItemsAndAreHeld)
{
    EstimateFixture f;
    // Widths outside the allowed range are adjusted instead of refused: 400 is held to
    // kMaxTextWidth and 0 is raised to 1.
    base::Result<db::Table *> wp = createWorkPrint(f.session, *f.bom, 400, 0);
    ASSERT_TRUE(wp.ok());
    const db::Structure &s = wp.value()->structure();
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("desc"))).width, kMaxTextWidth);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("remark"))).width, 1);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("qty"))).decimals, 4);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("cost"))).width, 14);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("reserve1"))).width, 20);
    QStringList names;
    for (const db::FieldDef &d : s.userFields())
        names << d.name.toLower();
    // Compares the order as well as the names, so a field added to or moved in WorkPrint has to be
    // changed here too.
    EXPECT_EQ(names, QStringList({"itemno", "desc", "unit", "qty", "price", "amount", "amount_sum", "remark",
                                  "showprice", "mat_no", "reserve1", "cost", "type"}));
}

} // namespace
} // namespace estimating
