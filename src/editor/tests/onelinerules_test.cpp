/*
 * Checks the editing rules for the one-line diagram tree: what a new node starts with, which nodes
 * expand, how names are cut, how siblings are numbered, and what a drop or a repair does to nodes
 * and items. The larger rule sets are tables of cases fed to one parameterized body. Tests that
 * change data build their own CaseFixture, call the editor function, then read the nodes or items
 * back and compare them with a complete expected state, so an unwanted side effect fails as well.
 * The id counter is the one piece of mutable state the tests share.
 */
#include "editor/onelinerules.h"

#include "editor/tests/casefixture.h"

#include "db/big5.h"

#include <gtest/gtest.h>

namespace {

using editorTest::CaseFixture;
using editorTest::kP1;
using editorTest::kP2;
using editorTest::kP3;
using editorTest::kRoot;
using editorTest::kT1;

// Not reset between tests, so the id a test receives depends on how many were handed out before
// it. Tests must use the id that addNode returns instead of a literal.
int g_ids = 0;
// Pads the number to nine digits, so the first id is N000000001: ten characters, the same length
// as the padded ids written out below, such as L1________.
QString nextId()
{
    return QStringLiteral("N%1").arg(++g_ids, 9, 10, QLatin1Char('0'));
}

// ---- new nodes --------------------------------------------------------------------------

struct DefaultCase
{
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters and digits.
    const char *label;
    int kind;
    const char *parentPhWire;
    // Fallback phase wiring, used when the parent's own value is blank.
    const char *allowedFirst;
    const char *name;
    const char *phWire;
    double voltage;
    const char *conType;
    int poles;
};

class NewNodeDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(NewNodeDefaults, FollowTheKindAndThePhaseWire)
{
    const DefaultCase &c = GetParam();
    // The inputs differ from the expected results where a rule applies: the padded place must come
    // back trimmed, and 4 as the last order in use must give 5. The two ratings, 100 and 75,
    // differ so that swapping them would fail.
    const editor::NewNode n = editor::newNodeValues(c.kind, QLatin1String(c.parentPhWire), QLatin1String(c.allowedFirst),
                                                    QStringLiteral("  上層地點 "), 4, 100, 75);
    EXPECT_EQ(n.kind, c.kind);
    EXPECT_EQ(n.order, 5);
    EXPECT_EQ(n.name, QLatin1String(c.name));
    EXPECT_EQ(n.place, QStringLiteral("上層地點"));
    EXPECT_EQ(n.phWire, QLatin1String(c.phWire));
    EXPECT_EQ(n.voltage, c.voltage);
    EXPECT_EQ(n.conType, QLatin1String(c.conType));
    EXPECT_EQ(n.poles, c.poles);
    EXPECT_EQ(n.frameAmps, 100);
    EXPECT_EQ(n.tripAmps, 75);
}

// Where the parent has a wiring, the fallback differs from it, so reading the wrong source fails.
// The two blank rows use an empty string and a single space, as both must count as blank. Poles
// follow the digit before the "f": 2f2w gives 2. Only transformers get 220 and a connection type,
// which is U-U for 3f4w, D-U for 3f3w and --- for the rest.
INSTANTIATE_TEST_SUITE_P(
    Table, NewNodeDefaults,
    ::testing::Values(DefaultCase{"Trs3f4w", 1, "3f4w", "3f3w", "TR?", "3f4w", 220, "U-U", 3},
                      DefaultCase{"Trs3f3w", 1, "3f3w", "3f4w", "TR?", "3f3w", 220, "D-U", 3},
                      DefaultCase{"Trs1f3w", 1, "1f3w", "3f4w", "TR?", "1f3w", 220, "---", 1},
                      DefaultCase{"Trs1f2w", 1, "1f2w", "3f4w", "TR?", "1f2w", 220, "---", 1},
                      DefaultCase{"Trs2f2w", 1, "2f2w", "3f4w", "TR?", "2f2w", 220, "---", 2},
                      DefaultCase{"TrsBlankTakesTheList", 1, "", "3f4w", "TR?", "3f4w", 220, "U-U", 3},
                      DefaultCase{"Pnl3f4w", 2, "3f4w", "3f3w", "PANEL ?", "3f4w", 0, "", 3},
                      DefaultCase{"Pnl3f3w", 2, "3f3w", "3f4w", "PANEL ?", "3f3w", 0, "", 3},
                      DefaultCase{"Pnl2f2w", 2, "2f2w", "3f4w", "PANEL ?", "2f2w", 0, "", 2},
                      DefaultCase{"PnlBlankTakesTheList", 2, " ", "1f2w", "PANEL ?", "1f2w", 0, "", 1}),
    [](const ::testing::TestParamInfo<DefaultCase> &info) { return std::string(info.param.label); });

// Added in a case: the place is the parent's parent's, the order the next after the children.
struct AddCase
{
    const char *label;
    QString parent;
    int kind;
    int order;
    // Holds Chinese text, so it is read back as UTF-8, while the wiring and connection codes are
    // plain ASCII.
    const char *place;
    const char *phWire;
    const char *conType;
    double frameAmps;
};

class AddNodeUnder : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddNodeUnder, TakesItsParentsData)
{
    const AddCase &c = GetParam();
    CaseFixture f;
    db::Table &t = f.table(QStringLiteral("ONELINE"));
    const base::Result<QString> id = editor::addNode(f.session, c.parent, c.kind, nextId);
    ASSERT_TRUE(id.ok()) << id.error().toStdString();
    // The rows are read after the add, because a list taken earlier would not hold the new node.
    const std::optional<editor::NodeRow> row = editor::findNode(editor::nodeRows(t), *id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->parent, c.parent);
    EXPECT_EQ(row->order, c.order);
    EXPECT_EQ(row->kind, c.kind);
    // Moves the table to the new record; the value() calls below read from the current record, so
    // this must come first.
    ASSERT_TRUE(t.goTo(row->recno));
    EXPECT_EQ(t.value(QStringLiteral("place")).toString().trimmed(), QString::fromUtf8(c.place));
    EXPECT_EQ(t.value(QStringLiteral("ph_wire")).toString().trimmed(), QLatin1String(c.phWire));
    EXPECT_EQ(t.value(QStringLiteral("con_type")).toString().trimmed(), QLatin1String(c.conType));
    EXPECT_EQ(t.value(QStringLiteral("nfb_af")).toDouble(), c.frameAmps);
}

// The root already has two children, so its new child gets order 3, while a panel without children
// starts at 1. Under kT1 the place comes from kP1, not from kT1 itself.
INSTANTIATE_TEST_SUITE_P(
    Case, AddNodeUnder,
    ::testing::Values(AddCase{"TransformerUnderRoot", kRoot, 1, 3, "", "3f3w", "D-U", 0},
                      AddCase{"TransformerUnderPanel", kP1, 1, 2, "", "3f3w", "D-U", 100},
                      AddCase{"PanelUnderTransformer", kT1, 2, 2, "一樓", "3f4w", "", 0},
                      AddCase{"PanelUnderLeafPanel", kP3, 2, 1, "機房", "3f4w", "", 0}),
    [](const ::testing::TestParamInfo<AddCase> &info) { return std::string(info.param.label); });

// A refused add must also leave the node list as it was, with no half-made record behind.
TEST(AddNode, MissingParentIsRefused)
{
    CaseFixture f;
    const QStringList before = f.nodes();
    EXPECT_FALSE(editor::addNode(f.session, QStringLiteral("NOSUCHNODE"), 1, nextId).ok());
    EXPECT_EQ(f.nodes(), before);
}

// ---- the button bar and the expand rule --------------------------------------------------------

TEST(NodeButtons, ByKind)
{
    struct Case { std::optional<int> kind; bool trs, pnl, copy; };
    // With no kind at all, every button is off. Kind 0 accepts children but cannot be copied or
    // cut, and kind 3 is the reverse. Kind 1 takes a panel but not another transformer.
    const Case cases[] = {{std::nullopt, false, false, false}, {0, true, true, false}, {1, false, true, true},
                          {2, true, true, true}, {3, false, false, true}};
    for (const Case &c : cases) {
        const editor::NodeButtons b = editor::nodeButtons(c.kind);
        EXPECT_EQ(b.addTransformer, c.trs) << c.kind.value_or(-1);
        EXPECT_EQ(b.addPanel, c.pnl) << c.kind.value_or(-1);
        EXPECT_EQ(b.copyCut, c.copy) << c.kind.value_or(-1);
    }
}

// A node expands when at least one child is something other than a load. kP3 shows the mixed case:
// once P9 joins its load L3, it expands.
TEST(ExpandRule, OnlyLoadChildrenStayCollapsed)
{
    CaseFixture f;
    f.addNode(QStringLiteral("L1________"), kP2, 3, 1, QStringLiteral("L1"), QStringLiteral("1f2w"), 0);
    f.addNode(QStringLiteral("L2________"), kP2, 3, 2, QStringLiteral("L2"), QStringLiteral("1f2w"), 0);
    f.addNode(QStringLiteral("L3________"), kP3, 3, 1, QStringLiteral("L3"), QStringLiteral("1f2w"), 0);
    const QList<editor::NodeRow> rows = editor::nodeRows(f.table(QStringLiteral("ONELINE")));
    EXPECT_TRUE(editor::expandsNode(rows, kRoot));
    EXPECT_TRUE(editor::expandsNode(rows, kP1));     // a transformer child
    EXPECT_TRUE(editor::expandsNode(rows, kT1));     // a panel child
    EXPECT_FALSE(editor::expandsNode(rows, kP2));    // loads only
    EXPECT_FALSE(editor::expandsNode(rows, QStringLiteral("L1________")));   // no children
    f.addNode(QStringLiteral("P9________"), kP3, 2, 2, QStringLiteral("P9"), QStringLiteral("1f2w"), 0);
    // Reads the rows again, since the list above was taken before P9 was added.
    EXPECT_TRUE(editor::expandsNode(editor::nodeRows(f.table(QStringLiteral("ONELINE"))), kP3));
}

// ---- names ------------------------------------------------------------------------------------

TEST(FitName, CutsAtWholeBig5Characters)
{
    struct Case { QString text; int width; QString expected; };
    // Width counts Big5 bytes, and each of these Chinese characters takes two. Eleven of them need
    // 22 bytes, so ten remain at exactly 20. With a leading A, a tenth would end at byte 21, so it
    // is dropped whole instead of being split.
    const Case cases[] = {
        {QStringLiteral("PANEL ?"), 20, QStringLiteral("PANEL ?")},
        {QStringLiteral("12345678901234567890XY"), 20, QStringLiteral("12345678901234567890")},
        {QStringLiteral("一二三四五六七八九十壹"), 20, QStringLiteral("一二三四五六七八九十")},
        {QStringLiteral("A一二三四五六七八九十"), 20, QStringLiteral("A一二三四五六七八九")},   // 19 bytes, not 21
    };
    for (const Case &c : cases) {
        const QString got = editor::fitName(c.text, c.width);
        EXPECT_EQ(got, c.expected) << c.text.toStdString();
        EXPECT_LE(db::toBig5(got).size(), c.width);
    }
}

// ---- the order box --------------------------------------------------------------------------

TEST(OrderBox, Clamps)
{
    struct Case { int typed, max, expected; };
    // The lower bound wins: with a maximum of 0 the answer is still 1. A plain std::clamp between
    // 1 and 0 would not do, as its behaviour is undefined when the bounds cross.
    const Case cases[] = {{0, 3, 1}, {-5, 3, 1}, {1, 3, 1}, {3, 3, 3}, {4, 3, 3}, {99, 3, 3}, {2, 0, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(editor::clampOrder(c.typed, c.max), c.expected) << c.typed << " of " << c.max;
}

struct OrderCase
{
    const char *label;
    int typed;
    QStringList expected;   // the root's children by order
};

class OrderMove : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderMove, RenumbersTheSiblingsWithoutGaps)
{
    CaseFixture f;
    // A third child lets a move to the middle differ from a move to the end.
    f.addNode(QStringLiteral("P4________"), kRoot, 2, 3, QStringLiteral("MP3"), QStringLiteral("3f3w"), 0);
    db::Table &t = f.table(QStringLiteral("ONELINE"));
    const base::Result<int> n = editor::moveToOrder(t, kP1, GetParam().typed);
    ASSERT_TRUE(n.ok());
    QStringList got;
    int expectedOrder = 0;
    for (const editor::NodeRow &r : editor::childrenOf(editor::nodeRows(t), kRoot)) {
        got << r.name;
        // Orders must run 1, 2, 3 in the sequence childrenOf returns, which catches gaps,
        // duplicates and unsorted rows together.
        EXPECT_EQ(r.order, ++expectedOrder);
    }
    EXPECT_EQ(got, GetParam().expected);
    // The returned number is the position actually reached, not the one typed: typing 9 puts MP
    // last and returns 3.
    EXPECT_EQ(*n, GetParam().expected.indexOf(QStringLiteral("MP")) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, OrderMove,
    ::testing::Values(OrderCase{"Zero", 0, {"MP", "MP2", "MP3"}}, OrderCase{"Negative", -3, {"MP", "MP2", "MP3"}},
                      OrderCase{"Two", 2, {"MP2", "MP", "MP3"}}, OrderCase{"Last", 3, {"MP2", "MP3", "MP"}},
                      OrderCase{"PastTheEnd", 9, {"MP2", "MP3", "MP"}}),
    [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.label); });

// ---- drag and drop -------------------------------------------------------------------------

struct DropCase
{
    const char *label;
    QString dragged;
    QString target;
    editor::DropAnswer answer;
    // The node to select afterwards: the dragged one after Keep, the target after Dissolve, and
    // empty when nothing was moved.
    std::optional<QString> selected;
    QStringList nodes;   // every node as "parent/order name"
    QStringList items;   // every item as "node/order eq_no"
};

// Entries stand in text order, and the comparison depends on sequence, so new expected lists must
// be sorted the same way.
const QStringList kNodesBefore{"-/0 TPC", "MP/1 TR1", "TPC/1 MP", "TPC/2 MP2", "TR1/1 LP"};
const QStringList kItemsBefore{"LP/1 I6", "MP/1 I1", "MP/2 I2", "MP2/1 I4", "MP2/2 I5", "TR1/1 I3"};

class Drop : public ::testing::TestWithParam<DropCase> {};

TEST_P(Drop, MovesOrRefuses)
{
    const DropCase &c = GetParam();
    CaseFixture f;
    // Checks the starting data first, so a changed fixture fails here and not as a misleading drop
    // result.
    ASSERT_EQ(f.nodes(), kNodesBefore);
    ASSERT_EQ(f.items(), kItemsBefore);
    const base::Result<std::optional<QString>> r = editor::dropNode(f.session, kRoot, c.dragged, c.target, c.answer);
    // A refused or cancelled drop is not an error: the result is ok and holds an empty optional.
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(*r, c.selected);
    EXPECT_EQ(f.nodes(), c.nodes);
    EXPECT_EQ(f.items(), c.items);
}

// Dissolving TR1 into MP2 removes TR1, hangs its child LP there as MP2/1 and puts its item I3
// after I4 and I5 as MP2/3. Dissolving MP into the root first closes the gap it leaves, so MP2
// drops from 2 to 1 and TR1 follows as 2. Keep moves the node with its subtree, and items stay
// with their nodes. The last five cases must change nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, Drop,
    ::testing::Values(
        DropCase{"KeepUnderAnotherPanel", kT1, kP2, editor::DropAnswer::Keep, kT1,
                 {"-/0 TPC", "MP2/1 TR1", "TPC/1 MP", "TPC/2 MP2", "TR1/1 LP"}, kItemsBefore},
        DropCase{"KeepOnItsOwnParentMakesItLast", kP1, kRoot, editor::DropAnswer::Keep, kP1,
                 {"-/0 TPC", "MP/1 TR1", "TPC/1 MP2", "TPC/2 MP", "TR1/1 LP"}, kItemsBefore},
        DropCase{"DissolveAppendsChildrenAndItems", kT1, kP2, editor::DropAnswer::Dissolve, kP2,
                 {"-/0 TPC", "MP2/1 LP", "TPC/1 MP", "TPC/2 MP2"},
                 {"LP/1 I6", "MP/1 I1", "MP/2 I2", "MP2/1 I4", "MP2/2 I5", "MP2/3 I3"}},
        DropCase{"DissolveIntoItsOwnParent", kP1, kRoot, editor::DropAnswer::Dissolve, kRoot,
                 {"-/0 TPC", "TPC/1 MP2", "TPC/2 TR1", "TR1/1 LP"},
                 {"LP/1 I6", "MP2/1 I4", "MP2/2 I5", "TPC/1 I1", "TPC/2 I2", "TR1/1 I3"}},
        DropCase{"Cancel", kT1, kP2, editor::DropAnswer::Cancel, std::nullopt, kNodesBefore, kItemsBefore},
        DropCase{"OntoItself", kT1, kT1, editor::DropAnswer::Keep, std::nullopt, kNodesBefore, kItemsBefore},
        DropCase{"IntoItsOwnSubtree", kP1, kP3, editor::DropAnswer::Keep, std::nullopt, kNodesBefore, kItemsBefore},
        DropCase{"DissolveIntoItsOwnSubtree", kP1, kT1, editor::DropAnswer::Dissolve, std::nullopt, kNodesBefore,
                 kItemsBefore},
        DropCase{"TheRoot", kRoot, kP2, editor::DropAnswer::Keep, std::nullopt, kNodesBefore, kItemsBefore}),
    [](const ::testing::TestParamInfo<DropCase> &info) { return std::string(info.param.label); });

// ---- re-attachment ------------------------------------------------------------------------------

TEST(Reattach, HangsBrokenChainsAndLostItemsOnTheRoot)
{
    CaseFixture f;
    // A detached subtree (its parent is gone), a loop of two nodes, an item of a missing node.
    f.addNode(QStringLiteral("X1________"), QStringLiteral("GONE______"), 2, 1, QStringLiteral("X1"), QStringLiteral("3f3w"), 0);
    // X2 has an existing parent, so it travels along with X1 and is not counted as moved.
    f.addNode(QStringLiteral("X2________"), QStringLiteral("X1________"), 2, 1, QStringLiteral("X2"), QStringLiteral("3f3w"), 0);
    // Each node of the loop has an existing parent, so a search for missing parents alone would
    // not find them; the chain must be followed up to the root. Moving Y1 alone breaks the loop
    // and leaves Y2 beneath it.
    f.addNode(QStringLiteral("Y1________"), QStringLiteral("Y2________"), 2, 1, QStringLiteral("Y1"), QStringLiteral("3f3w"), 0);
    f.addNode(QStringLiteral("Y2________"), QStringLiteral("Y1________"), 2, 1, QStringLiteral("Y2"), QStringLiteral("3f3w"), 0);
    f.addItem(QStringLiteral("I7________"), QStringLiteral("GONE______"), 4, 1);
    // Gives the root an item at order 2 and nothing at 1. The lost item must land at 3, one past
    // the highest order, where counting the items would give 2.
    f.addItem(QStringLiteral("I8________"), kRoot, 2, 13);
    const base::Result<editor::Reattached> r = editor::reattach(f.session, kRoot);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->nodes, 2);
    EXPECT_EQ(r->items, 1);
    EXPECT_EQ(f.nodes(), (QStringList{"-/0 TPC", "MP/1 TR1", "TPC/1 MP", "TPC/2 MP2", "TPC/3 X1", "TPC/4 Y1",
                                      "TR1/1 LP", "X1/1 X2", "Y1/1 Y2"}));
    EXPECT_TRUE(f.items().contains(QStringLiteral("TPC/3 I7")));
    EXPECT_EQ(editor::reattachedText(*r),
              QStringLiteral("案件資料中有 2個單線圖節點及 1個測試項目找不到上層節點, 已移至 TPC 之下, 請檢查."));

    // A second run must find nothing left to move, and zero counts must give an empty message.
    const base::Result<editor::Reattached> again = editor::reattach(f.session, kRoot);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->nodes + again->items, 0);
    EXPECT_TRUE(editor::reattachedText(*again).isEmpty());
}

} // namespace
