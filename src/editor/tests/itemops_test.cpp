/*
 * Runs the editor's delete, clipboard, clear, reorder and Get/Put operations on a small case of
 * nodes (ONELINE), items (T_MAIN) and detail rows, then compares tree, items and detail rows as
 * text lists. ItemOpsTest gives each test its own tables and a temporary helper folder, where the
 * clipboard keeps its files. The detail tables follow T_MAIN through relations, so several tests
 * first move the T_MAIN cursor to an item and then read or write its detail row directly. Pasted
 * rows take their ids from nextId().
 */
#include "editor/itemops.h"

#include "common/clipboard.h"
#include "common/tablehelpers.h"
#include "editor/tests/casefixture.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace editorTest;

// Pasted ids: "_N" and a running number, to tell them from the fixture's.
QString nextId()
{
    // The counter is static, so it runs on across the tests of one process and no id comes twice.
    // "_N" and eight padded digits give ten characters, _N00000001 for the first, the same width
    // as fixture ids such as I1________.
    static int made = 0;
    return QStringLiteral("_N%1").arg(++made, 8, 10, QLatin1Char('0'));
}

// gtest makes a new object, and so new tables, for each test. TearDown runs before the members are
// destroyed, so the helper folder setting is withdrawn while the temporary folder still exists.
class ItemOpsTest : public ::testing::Test
{
protected:
    QTemporaryDir temp;
    CaseFixture f;

    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test copies into a folder
        // that could not be made.
        ASSERT_TRUE(temp.isValid());
        // The folder is handed over with its trailing slash. The setting is held outside this
        // object, which is why TearDown has to clear it.
        common::setHelperFolders(QString(), temp.path() + QLatin1Char('/'));
        // Adds I9 to T1 and I7 and I8 to P3, which brings in an oil item with many rows and a
        // thermal item with pictures.
        f.addDetailedItems();
    }
    void TearDown() override { common::setHelperFolders(QString(), QString()); }

    // The ids of every item and node, to see that none occurs twice.
    void expectUniqueIds()
    {
        // One set serves both tables, so an item that took the id of a node fails too. T_MAIN is
        // read by eq_id because its id field names the node the item hangs on.
        QSet<QString> seen;
        for (const char *name : {"ONELINE", "T_MAIN"}) {
            db::Table &t = f.table(QLatin1String(name));
            const QString field = QLatin1String(name) == QLatin1String("ONELINE") ? QStringLiteral("id") : QStringLiteral("eq_id");
            for (bool on = t.goTop(); on && !t.eof(); on = t.skip()) {
                const QString id = t.value(field).toString().trimmed();
                EXPECT_FALSE(seen.contains(id)) << name << " " << id.toStdString();
                seen.insert(id);
            }
        }
    }
    // Copied and current customer are equal here, the case in which pasted items keep the prj_id
    // they were copied with. PasteCustomerTest covers differing customers.
    common::PasteTarget same() { return {QStringLiteral("甲公司"), QStringLiteral("甲公司"), QStringLiteral("PRJ2______"), nextId}; }
};

// ---- deleting -------------------------------------------------------------------------------

struct RemoveCase
{
    const char *name;
    QString node;
    QStringList nodes;     // CaseFixture::nodes() afterwards
    QStringList details;   // CaseFixture::detailRows() afterwards
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which the fixture
// already has; TestWithParam would bring in another and make the base ambiguous.
class RemoveNodeTest : public ItemOpsTest, public ::testing::WithParamInterface<RemoveCase>
{
};

TEST_P(RemoveNodeTest, TakesTheSubtreeWithEveryDetailRowAndClosesTheNumbers)
{
    // A third child under the root leaves something behind P2 to renumber: with MP2 gone, MP3 must
    // come back as TPC/2 instead of TPC/3.
    f.addNode(QStringLiteral("P4________"), kRoot, 2, 3, QStringLiteral("MP3"), QStringLiteral("3f3w"), 11400);
    ASSERT_TRUE(editor::removeonelineids(f.session, GetParam().node).ok());
    EXPECT_EQ(f.nodes(), GetParam().nodes);
    QStringList details = f.detailRows();
    // An item can have many rows in one table, 31 for the oil item; here only the pairs of table
    // and item count.
    details.removeDuplicates();
    EXPECT_EQ(details.join(u' ').toStdString(), GetParam().details.join(u' ').toStdString());
}

// Removing kP1 takes MP, TR1 below it and LP below that, so only the rows of P2's items I4 and I5
// stay. Removing kT1 takes TR1 and LP but leaves the root's children at 1, 2 and 3, since the gap
// arises under MP.
INSTANTIATE_TEST_SUITE_P(
    Nodes, RemoveNodeTest,
    ::testing::Values(
        RemoveCase{"MiddleSibling", kP2,
                   {"-/0 TPC", "MP/1 TR1", "TPC/1 MP", "TPC/2 MP3", "TR1/1 LP"},
                   {"T_BK2:I1________", "T_BK2:I2________", "T_BK:I1________", "T_BK:I2________", "T_GND:I9________",
                    "T_HI:I8________", "T_OIL:I7________", "T_OTHER:I6________", "T_TR:I3________"}},
        RemoveCase{"BranchWithTwoLevels", kP1,
                   {"-/0 TPC", "TPC/1 MP2", "TPC/2 MP3"},
                   {"T_GND:I5________", "T_RX:I4________"}},
        RemoveCase{"TransformerWithPanelBelow", kT1,
                   {"-/0 TPC", "TPC/1 MP", "TPC/2 MP2", "TPC/3 MP3"},
                   {"T_BK2:I1________", "T_BK2:I2________", "T_BK:I1________", "T_BK:I2________", "T_GND:I5________",
                    "T_RX:I4________"}}),
    [](const ::testing::TestParamInfo<RemoveCase> &i) { return std::string(i.param.name); });

// The list handed over decides both which rows go (true) and how the rest are renumbered. A5, A3
// and A1 stood at 5, 3 and 1 and come out as 1, 2 and 3, because they are shown in that order.
TEST_F(ItemOpsTest, RemovingSelectedItemsNumbersTheRestInDisplayOrder)
{
    const QString node = QStringLiteral("P4________");
    f.addNode(node, kRoot, 2, 3, QStringLiteral("MP3"), QStringLiteral("3f3w"), 11400);
    const QStringList ids{"A1________", "A2________", "A3________", "A4________", "A5________"};
    // The second item gets type 12 and the others type 1, so one call removes items of two types.
    for (int i = 0; i < ids.size(); ++i)
        f.addItem(ids.at(i), node, i + 1, i == 1 ? 12 : 1);
    // Shown in descending order; the 2nd and 4th rows are selected.
    const QList<editor::ListedItem> rows{{ids[4], false}, {ids[3], true}, {ids[2], false}, {ids[1], true}, {ids[0], false}};
    const base::Result<QStringList> removed = editor::removetestids(f.session, rows);
    ASSERT_TRUE(removed.ok()) << removed.error().toStdString();
    // The removed ids come back in display order as well, A4 before A2.
    EXPECT_EQ(*removed, (QStringList{ids[3], ids[1]}));
    QStringList left;
    for (const QString &item : f.items())
        if (item.startsWith(QLatin1String("MP3/")))
            left << item;
    EXPECT_EQ(left, (QStringList{"MP3/1 A5", "MP3/2 A3", "MP3/3 A1"}));
    // A detail row is listed as table, colon and item id, so the ending finds a leftover in
    // whichever table it is.
    for (const QString &d : f.detailRows())
        EXPECT_FALSE(d.endsWith(ids[1]) || d.endsWith(ids[3])) << d.toStdString();
}

// ---- clipboard ------------------------------------------------------------------------------

TEST_F(ItemOpsTest, NodePastedTwiceGetsFreshIdsAfterTheTargetsLastChild)
{
    EXPECT_FALSE(common::clipHasNodes());
    ASSERT_TRUE(common::CopyToClipboard(f.session, common::ClipNodes, kT1).ok());
    EXPECT_TRUE(common::clipHasNodes());
    // TR1 and LP bring their items along, so a node copy counts as holding items too.
    EXPECT_TRUE(common::clipHasItems());
    for (int i = 0; i < 2; ++i) {
        const base::Result<QString> pasted = common::AppendFromClipboard(f.session, kP2, common::ClipNodes, same());
        ASSERT_TRUE(pasted.ok()) << pasted.error().toStdString();
    }
    expectUniqueIds();
    const QStringList nodes = f.nodes();
    // Pasted nodes and items keep their names while ids and orders are new. P2 had no child node,
    // so the copies become its children 1 and 2; the counts of 3 below are the source and two
    // pastes.
    EXPECT_EQ(nodes.count(QStringLiteral("MP2/1 TR1")), 1);
    EXPECT_EQ(nodes.count(QStringLiteral("MP2/2 TR1")), 1);
    EXPECT_EQ(nodes.count(QStringLiteral("TR1/1 LP")), 3);
    const QStringList items = f.items();
    EXPECT_EQ(items.count(QStringLiteral("TR1/1 I3")), 3);
    EXPECT_EQ(items.count(QStringLiteral("TR1/2 I9")), 3);
    EXPECT_EQ(items.count(QStringLiteral("LP/2 I7")), 3);
    // Every detail row travelled: the oil item's 31 rows and the thermal pictures.
    const QStringList details = f.detailRows();
    int oil = 0;
    for (const QString &d : details)
        oil += d.startsWith(QLatin1String("T_OIL:"));
    // The source and two pastes with 31 rows each give 93.
    EXPECT_EQ(oil, 31 * 3);
    db::Table &hi = f.table(QStringLiteral("T_HI"));
    // While the relation holds, T_HI shows just the row of the item T_MAIN stands on, and the
    // count below would miss the other copies.
    hi.clearRelation();
    int pictures = 0;
    // The memo bytes as the working cursor holds them, on the copied row.
    ASSERT_TRUE(hi.goTop());
    const QByteArray picture = hi.value(QStringLiteral("desc_img")).toBinary();
    const QByteArray pictureA = hi.value(QStringLiteral("desc_img_a")).toBinary();
    ASSERT_FALSE(picture.isEmpty());
    // The two pictures have to differ, or a paste that swapped them would go unnoticed.
    ASSERT_NE(picture, pictureA);
    for (bool on = hi.goTop(); on && !hi.eof(); on = hi.skip())
        pictures += hi.value(QStringLiteral("desc_img")).toBinary() == picture
                    && hi.value(QStringLiteral("desc_img_a")).toBinary() == pictureA;
    EXPECT_EQ(pictures, 3);
}

TEST_F(ItemOpsTest, ItemsPastedTwiceFollowTheTargetsLastItemAndNoNodePasteRemains)
{
    // The node copy comes first so that the item copy has something to displace: afterwards the
    // clipboard must no longer offer nodes.
    ASSERT_TRUE(common::CopyToClipboard(f.session, common::ClipNodes, kT1).ok());
    // The key is a run of ten-character ids without separators, here I1 and I7.
    ASSERT_TRUE(common::CopyToClipboard(f.session, common::ClipItems, QStringLiteral("I1________I7________")).ok());
    EXPECT_FALSE(common::clipHasNodes());
    EXPECT_TRUE(common::clipHasItems());
    QString last;
    for (int i = 0; i < 2; ++i) {
        const base::Result<QString> pasted = common::AppendFromClipboard(f.session, kP2, common::ClipItems, same());
        ASSERT_TRUE(pasted.ok()) << pasted.error().toStdString();
        EXPECT_NE(*pasted, last);
        last = *pasted;
    }
    expectUniqueIds();
    QStringList onP2;
    for (const QString &item : f.items())
        if (item.startsWith(QLatin1String("MP2/")))
            onP2 << item;
    // P2's own items end at 2, so the first paste takes 3 and 4 and the second 5 and 6, each with
    // I1 before I7.
    EXPECT_EQ(onP2, (QStringList{"MP2/1 I4", "MP2/2 I5", "MP2/3 I1", "MP2/4 I7", "MP2/5 I1", "MP2/6 I7"}));
    const QStringList details = f.detailRows();
    // The source row of I1 is still the one row under that id, since the pasted rows carry new
    // ids.
    EXPECT_EQ(details.count(QStringLiteral("T_BK2:") + last.left(0) + QStringLiteral("I1________")), 1);
    int bk2 = 0;
    for (const QString &d : details)
        bk2 += d.startsWith(QLatin1String("T_BK2:"));
    // I1 and I2 have one T_BK2 row each, and each of the two pastes of I1 adds one.
    EXPECT_EQ(bk2, 2 + 2);
}

struct CustomerCase
{
    const char *name;
    QString copied;
    QString current;
    QString prjId;   // of the pasted items
};

class PasteCustomerTest : public ItemOpsTest, public ::testing::WithParamInterface<CustomerCase>
{
};

TEST_P(PasteCustomerTest, NodePasteTakesThisCasesPrjIdOnlyAcrossCustomers)
{
    db::Table &main = f.table(QStringLiteral("T_MAIN"));
    // The existing items start with PRJ1, so a PRJ2 found later can only come from the paste
    // target.
    for (bool on = main.goTop(); on && !main.eof(); on = main.skip())
        ASSERT_TRUE(main.setValue(QStringLiteral("prj_id"), QStringLiteral("PRJ1______")));
    ASSERT_TRUE(common::CopyToClipboard(f.session, common::ClipNodes, kP3).ok());
    const common::PasteTarget who{GetParam().copied, GetParam().current, QStringLiteral("PRJ2______"), nextId};
    ASSERT_TRUE(common::AppendFromClipboard(f.session, kP2, common::ClipNodes, who).ok());
    QStringList pasted;
    for (bool on = main.goTop(); on && !main.eof(); on = main.skip())
        if (main.value(QStringLiteral("eq_id")).toString().startsWith(QLatin1String("_N")))
            pasted << main.value(QStringLiteral("prj_id")).toString().trimmed();
    // P3 holds three items, so the list must have exactly three equal entries; a lost or doubled
    // item fails as well as a wrong prj_id.
    EXPECT_EQ(pasted, QStringList(3, GetParam().prjId));
}

INSTANTIATE_TEST_SUITE_P(Customers, PasteCustomerTest,
                         ::testing::Values(CustomerCase{"SameCustomer", "甲", "甲", "PRJ1______"},
                                           CustomerCase{"OtherCustomer", "甲", "乙", "PRJ2______"}),
                         [](const ::testing::TestParamInfo<CustomerCase> &i) { return std::string(i.param.name); });

TEST_F(ItemOpsTest, StartEmptiesTheClipboard)
{
    ASSERT_TRUE(common::CopyToClipboard(f.session, common::ClipNodes, kT1).ok());
    common::DeleteClipFiles();
    EXPECT_FALSE(common::clipHasNodes());
    EXPECT_FALSE(common::clipHasItems());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty()) << QDir(temp.path()).entryList(QDir::Files).join(u' ').toStdString();
}

// ---- clearing -------------------------------------------------------------------------------

TEST_F(ItemOpsTest, ClearingTestDataKeepsTheTree)
{
    const QStringList nodes = f.nodes();
    ASSERT_TRUE(editor::clearCase(f.session, editor::Clearing::TestData, kRoot).ok());
    // The lists are compared whole, so names and orders have to survive along with the nodes.
    EXPECT_EQ(f.nodes(), nodes);
    EXPECT_TRUE(f.items().isEmpty());
    EXPECT_TRUE(f.detailRows().isEmpty());
}

TEST_F(ItemOpsTest, ClearingTheDiagramLeavesTheRootAlone)
{
    // RESULT gets a row so that the last check can show that clearing the diagram leaves that
    // table's contents in place.
    ASSERT_TRUE(f.table(QStringLiteral("RESULT")).appendBlank());
    ASSERT_TRUE(editor::clearCase(f.session, editor::Clearing::Diagram, kRoot).ok());
    EXPECT_EQ(f.nodes(), QStringList{"-/0 TPC"});
    db::Table &o = f.table(QStringLiteral("ONELINE"));
    ASSERT_TRUE(o.goTop());
    EXPECT_EQ(o.value(QStringLiteral("id")).toString(), kRoot);
    // The root must keep its values and not just its id; one made anew with blank fields would
    // fail here.
    EXPECT_EQ(o.value(QStringLiteral("ph_wire")).toString().trimmed(), QStringLiteral("3f3w"));
    EXPECT_EQ(o.value(QStringLiteral("voltage")).toDouble(), 11400);
    EXPECT_TRUE(f.items().isEmpty());
    EXPECT_TRUE(f.detailRows().isEmpty());
    EXPECT_TRUE(f.table(QStringLiteral("RESULT")).goTop());
}

// ---- order ----------------------------------------------------------------------------------

struct OrderCase
{
    const char *name;
    QString item;
    // The typed number is held between 1 and the count of items in the node, as the moved item is
    // already among them: with three items, 0 gives 1 and 9 gives 3.
    int typed;
    int got;
    QStringList items;   // of P3 afterwards
};

class ItemOrderTest : public ItemOpsTest, public ::testing::WithParamInterface<OrderCase>
{
};

TEST_P(ItemOrderTest, OrderBoxKeepsTheNumbersOneToN)
{
    const base::Result<int> n = editor::moveItemToOrder(f.session, kP3, GetParam().item, GetParam().typed);
    ASSERT_TRUE(n.ok()) << n.error().toStdString();
    EXPECT_EQ(*n, GetParam().got);
    QStringList onP3;
    for (const QString &item : f.items())
        if (item.startsWith(QLatin1String("LP/")))
            onP3 << item;
    EXPECT_EQ(onP3, GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ItemOrderTest,
    ::testing::Values(OrderCase{"ZeroMakesFirst", QStringLiteral("I8________"), 0, 1, {"LP/1 I8", "LP/2 I6", "LP/3 I7"}},
                      OrderCase{"BeyondTheCountMakesLast", QStringLiteral("I6________"), 9, 3, {"LP/1 I7", "LP/2 I8", "LP/3 I6"}},
                      OrderCase{"Unchanged", QStringLiteral("I7________"), 2, 2, {"LP/1 I6", "LP/2 I7", "LP/3 I8"}}),
    [](const ::testing::TestParamInfo<OrderCase> &i) { return std::string(i.param.name); });

// ---- Get and Put ----------------------------------------------------------------------------

TEST_F(ItemOpsTest, PutFromBreakerCopiesBothRowsAndKeepsTheTargetsId)
{
    db::Table &bk = f.table(QStringLiteral("T_BK"));
    db::Table &bk2 = f.table(QStringLiteral("T_BK2"));
    db::Table &main = f.table(QStringLiteral("T_MAIN"));
    // Moves T_MAIN to the item and leaves it there. Through the relations T_BK and T_BK2 then
    // stand on that item's rows, which the writes and checks below depend on.
    const auto onItem = [&](const QString &eq) {
        for (bool on = main.goTop(); on && !main.eof(); on = main.skip())
            if (main.value(QStringLiteral("eq_id")).toString() == eq)
                return true;
        return false;
    };
    ASSERT_TRUE(onItem(QStringLiteral("I1________")));
    ASSERT_TRUE(main.setValues({{QStringLiteral("mf"), QStringLiteral("士林")}, {QStringLiteral("mk_ym"), QStringLiteral("2020/01")}}));
    ASSERT_TRUE(bk.setValue(QStringLiteral("bk_type"), QStringLiteral("NFB")));
    // Takes a value that suits the type of the field at index 1, so the test does not depend on
    // which field that is.
    ASSERT_TRUE(bk2.setValue(1, bk2.structure().field(1).type == 'C' ? db::Value(QStringLiteral("X")) : db::Value(7)));
    // Read back instead of repeating the literal, so that the later comparison uses the stored
    // form.
    const db::Value second = bk2.value(1);

    const base::Result<QString> held = editor::getItemData(f.session, QStringLiteral("I1________"));
    ASSERT_TRUE(held.ok());
    // Only T_BK is named as held, yet the Put below must carry the T_BK2 row across as well.
    EXPECT_EQ(*held, QStringLiteral("T_BK"));
    ASSERT_TRUE(editor::putItemData(f.session, QStringLiteral("I2________"), *held).ok());
    ASSERT_TRUE(onItem(QStringLiteral("I2________")));
    EXPECT_EQ(main.value(QStringLiteral("mf")).toString().trimmed(), QStringLiteral("士林"));
    EXPECT_EQ(bk.value(QStringLiteral("eq_id")).toString(), QStringLiteral("I2________"));
    EXPECT_EQ(bk.value(QStringLiteral("bk_type")).toString().trimmed(), QStringLiteral("NFB"));
    EXPECT_EQ(bk2.value(QStringLiteral("eq_id")).toString(), QStringLiteral("I2________"));
    EXPECT_EQ(bk2.value(1).toString(), second.toString());

    // A transformer item is of another kind: refused, unchanged.
    const base::Status refused = editor::putItemData(f.session, QStringLiteral("I3________"), *held);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), editor::otherKindText());
    ASSERT_TRUE(onItem(QStringLiteral("I3________")));
    // The maker fields sit in T_MAIN, so the refusal has to come before those are written, not
    // just before the detail row.
    EXPECT_TRUE(main.value(QStringLiteral("mf")).toString().trimmed().isEmpty());
}

TEST_F(ItemOpsTest, PutIntoThermalItemKeepsItsPictures)
{
    f.addItem(QStringLiteral("H2________"), kP3, 4, 23);
    db::Table &hi = f.table(QStringLiteral("T_HI"));
    // These values go to the row of H2, which addItem has just made: the Put must replace eqs but
    // leave the picture.
    ASSERT_TRUE(hi.setValues({{QStringLiteral("desc_img"), db::Value::binary("own")}, {QStringLiteral("eqs"), QStringLiteral("old")}}));
    db::Table &main = f.table(QStringLiteral("T_MAIN"));
    // T_HI follows T_MAIN, so stopping on I8 makes the write below land on the row that is copied
    // from later.
    for (bool on = main.goTop(); on && !main.eof(); on = main.skip()) {
        if (main.value(QStringLiteral("eq_id")).toString() == QLatin1String("I8________")) {
            ASSERT_TRUE(hi.setValue(QStringLiteral("eqs"), QStringLiteral("熱像")));
        }
    }
    const base::Result<QString> held = editor::getItemData(f.session, QStringLiteral("I8________"));
    ASSERT_TRUE(held.ok());
    ASSERT_TRUE(editor::putItemData(f.session, QStringLiteral("H2________"), *held).ok());
    EXPECT_EQ(hi.value(QStringLiteral("eq_id")).toString(), QStringLiteral("H2________"));
    EXPECT_EQ(hi.value(QStringLiteral("eqs")).toString().trimmed(), QStringLiteral("熱像"));
    EXPECT_EQ(hi.value(QStringLiteral("desc_img")).toBinary(), QByteArray("own"));
}

TEST_F(ItemOpsTest, ResultSheetItemHoldsNothing)
{
    f.addItem(QStringLiteral("R1________"), kP3, 4, 13);
    const base::Result<QString> held = editor::getItemData(f.session, QStringLiteral("R1________"));
    // An item of type 13 has no data to hold; that is a success with an empty name, not an error.
    ASSERT_TRUE(held.ok());
    EXPECT_TRUE(held->isEmpty());
}

} // namespace
