/*
 * Tests how the editor adds a new item to a case: reading the dialog's reply, clamping the order,
 * finding or making the parent node, filling the T_MAIN row and the default detail rows, and
 * undoing it all on failure; copying an item is tested too. NewItemTest holds the tables and a
 * counter of ids, add() runs one addition, and itemsOf() and field() read back the outcome. As the
 * ids are handed out in a known sequence, a test can name the node or item it expects through
 * id().
 */
#include "editor/newitem.h"

#include "casefixture.h"

#include "editor/onelinerules.h"
#include "frame/globals.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using editorTest::CaseFixture;
using editorTest::kP1;
using editorTest::kP2;
using editorTest::kRoot;
using editorTest::kT1;

// Fresh ids N1, N2, … for one test.
struct Ids
{
    int n = 0;
    // The function counts on this object, so the Ids must outlive it. Functions from the same
    // object share the counter, which keeps ids unique over several additions in one test.
    std::function<QString()> maker()
    {
        return [this] { return QStringLiteral("N%1").arg(++n).leftJustified(10, u'_'); };
    }
};

// The text the n-th call of maker() gives, id(1) being N1________, so that a test can tell what
// was made first.
QString id(int n)
{
    return QStringLiteral("N%1").arg(n).leftJustified(10, u'_');
}

editor::NewItemCase caseValues()
{
    editor::NewItemCase c;
    c.prjId = QStringLiteral("PRJ0000001");
    c.prjNo = QStringLiteral("114120001");
    c.testDate = QDate(2025, 3, 4);
    c.tester = QStringLiteral("王小明");
    c.weather = QStringLiteral("晴");
    c.temp = 28;
    c.wet = 65;
    c.breakerTempAdj = [](double temp) { return temp / 10; };
    return c;
}

// The row of eqId in table (T_MAIN or a detail cursor, relations aside); false when none.
bool onRow(db::Table &t, const QString &eqId)
{
    // A hit leaves the cursor on the row, and callers then read or write through it. A detail
    // table still related to T_MAIN shows only the current item's rows, so field() drops the
    // relation first.
    for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
        if (t.value(QStringLiteral("eq_id")).toString().trimmed() == eqId.trimmed())
            return true;
    return false;
}

class NewItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These globals outlive a single test, so each one starts from their reset state.
        frame::resetGlobals();
        ASSERT_TRUE(f.ok);
    }
    // "order eq_no" of the items of node in order.
    QStringList itemsOf(const QString &node)
    {
        QStringList out;
        db::Table &m = f.table(QStringLiteral("T_MAIN"));
        // Rows are met in table order, so they are gathered and sorted by number first. A number
        // given twice stays visible as two entries, so the list also shows faulty numbering.
        QList<std::pair<int, QString>> rows;
        for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
            if (m.value(QStringLiteral("id")).toString().trimmed() == node)
                rows.append({int(m.value(QStringLiteral("ckt_no")).toDouble()), m.value(QStringLiteral("eq_no")).toString().trimmed()});
        std::sort(rows.begin(), rows.end());
        for (const auto &[n, name] : rows)
            out << QStringLiteral("%1 %2").arg(n).arg(name);
        return out;
    }
    // In the braces the tests use, a reply is type, order, name, parent node's name and location.
    // Case values are passed by value, so a test can change its own set.
    base::Result<editor::NewItem> add(const QString &selected, const QString &selectedText, editor::NewItemReply r,
                                      editor::NewItemCase c = caseValues())
    {
        return editor::addNewItem(f.session, c, selected, selectedText, r, ids.maker());
    }
    // Reads one field of an item's row, or an empty value if there is none. It moves the cursor of
    // that table, so a test that relies on a position must call onRow() again.
    db::Value field(const QString &table, const QString &eqId, const char *name)
    {
        db::Table &t = f.table(table);
        db::Table *parent = t.relationParent();
        // Under the relation only rows of the item T_MAIN stands on would be found. T_MAIN itself
        // has no parent and skips this.
        if (parent)
            t.clearRelation();
        const db::Value v = onRow(t, eqId) ? t.value(QLatin1String(name)) : db::Value();
        // The relation is put back for later calls that count on it. EXPECT is used because ASSERT
        // returns without a value and does not compile in a function that returns one.
        if (parent) {
            EXPECT_TRUE(cases::relateDetails(f.session));
        }
        return v;
    }

    CaseFixture f;
    Ids ids;
};

TEST(NewItemReplyTest, JoinsAndReadsTheFiveValues)
{
    const editor::NewItemReply r{7, 3, QStringLiteral(" 主變 "), QStringLiteral("TR9"), QStringLiteral("機房")};
    const QString text = editor::joinNewItemReply(r);
    // The five values are joined by carriage returns, and the name loses its outer spaces on the
    // way, so reading the text back gives the trimmed name.
    EXPECT_EQ(text, QStringLiteral("7\r3\r主變\rTR9\r機房"));
    const std::optional<editor::NewItemReply> back = editor::parseNewItemReply(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type, 7);
    EXPECT_EQ(back->order, 3);
    EXPECT_EQ(back->name, QStringLiteral("主變"));
    EXPECT_EQ(back->parent, QStringLiteral("TR9"));
    EXPECT_EQ(back->location, QStringLiteral("機房"));
    EXPECT_FALSE(editor::parseNewItemReply(QString()));
}

// ---- order ------------------------------------------------------------------------------------

struct OrderCase
{
    const char *name;
    // Held between 1 and the count of items plus one, since the new item is not yet among them:
    // with five items 9 gives 6, and 0 or -4 gives 1.
    int typed;
    int expectedOrder;
    QStringList expectedList;
};

class OrderTest : public NewItemTest, public ::testing::WithParamInterface<OrderCase>
{
};

TEST_P(OrderTest, ClampsTheOrderAndMovesTheLaterItemsDown)
{
    // P2 gets five items numbered 1 to 5 (I4, I5 and three more).
    f.addItem(QStringLiteral("X3________"), kP2, 3, 1);
    // The numbers continue those of I4 and I5 without a gap, so the lists below show clearly which
    // items moved: for a typed 3, X3 to X5 go from 3, 4, 5 to 4, 5, 6.
    f.addItem(QStringLiteral("X4________"), kP2, 4, 1);
    f.addItem(QStringLiteral("X5________"), kP2, 5, 1);
    const base::Result<editor::NewItem> made =
        add(kP2, QStringLiteral("MP2"), {1, GetParam().typed, QStringLiteral("NEW"), QStringLiteral("MP2"), QString()});
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(made->order, GetParam().expectedOrder);
    EXPECT_EQ(made->node, kP2);
    // The typed parent is the selected node's own name, so no other node is reported.
    EXPECT_TRUE(made->parent.id.isEmpty());
    EXPECT_EQ(itemsOf(kP2), GetParam().expectedList);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OrderTest,
    ::testing::Values(OrderCase{"Middle", 3, 3, {"1 I4", "2 I5", "3 NEW", "4 X3", "5 X4", "6 X5"}},
                      OrderCase{"First", 1, 1, {"1 NEW", "2 I4", "3 I5", "4 X3", "5 X4", "6 X5"}},
                      OrderCase{"ZeroIsFirst", 0, 1, {"1 NEW", "2 I4", "3 I5", "4 X3", "5 X4", "6 X5"}},
                      OrderCase{"NegativeIsFirst", -4, 1, {"1 NEW", "2 I4", "3 I5", "4 X3", "5 X4", "6 X5"}},
                      OrderCase{"BeyondIsEnd", 9, 6, {"1 I4", "2 I5", "3 X3", "4 X4", "5 X5", "6 NEW"}},
                      OrderCase{"End", 6, 6, {"1 I4", "2 I5", "3 X3", "4 X4", "5 X5", "6 NEW"}}),
    [](const ::testing::TestParamInfo<OrderCase> &i) { return std::string(i.param.name); });

// ---- the parent node --------------------------------------------------------------------------

TEST_F(NewItemTest, ParentNameOfTheSelectedNodeLeavesTheTreeAlone)
{
    const QStringList before = f.nodes();
    // The parent name is compared without its outer spaces, so "  MP " is still the selected node.
    // Order 9 becomes 3, one past P1's two items.
    const base::Result<editor::NewItem> made = add(kP1, QStringLiteral("MP"), {1, 9, QStringLiteral("B"), QStringLiteral("  MP "), QString()});
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(f.nodes(), before);
    EXPECT_EQ(made->node, kP1);
    EXPECT_EQ(made->order, 3);
}

TEST_F(NewItemTest, ParentFoundElsewhereTakesTheItemAndClampsTheOrderAgain)
{
    // Typed 3 on P1 (two items: clamped to 3), then clamped against LP's one item to 2.
    const QStringList before = f.nodes();
    const base::Result<editor::NewItem> made = add(kP1, QStringLiteral("MP"), {1, 3, QStringLiteral("B"), QStringLiteral("LP"), QString()});
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(f.nodes(), before);
    EXPECT_EQ(made->node, editorTest::kP3);
    // LP already exists below TR1, so it is used as it is and no second node of that name is made.
    EXPECT_FALSE(made->parent.created);
    EXPECT_EQ(made->order, 2);
    EXPECT_EQ(itemsOf(editorTest::kP3), (QStringList{"1 I6", "2 B"}));
    // The order was first clamped against P1, but P1's items must not have been moved to make room
    // there.
    EXPECT_EQ(itemsOf(kP1), (QStringList{"1 I1", "2 I2"}));
}

struct NodeCase
{
    const char *name;
    QString selected;
    int type;
    // In the cases below 1 goes with a transformer and 2 with a panel.
    int kind;
    QString phWire;
    int poles;
    double voltage;
    QString conType;
    QString place;
};

// Each case adds an item under a parent name that is not in the tree yet, so that the node is made
// along with it.
class NodeDefaultsTest : public NewItemTest, public ::testing::WithParamInterface<NodeCase>
{
};

TEST_P(NodeDefaultsTest, NewParentTakesItsDefaults)
{
    const NodeCase &c = GetParam();
    // TR1 feeds its children four-wire.
    db::Table &ol = f.table(QStringLiteral("ONELINE"));
    // findNode works on a list read from the table and does not place the cursor, hence the goTo()
    // with the record number before the write.
    const std::optional<editor::NodeRow> tr1 = editor::findNode(editor::nodeRows(ol), kT1);
    ASSERT_TRUE(tr1 && ol.goTo(tr1->recno));
    ASSERT_TRUE(ol.setValue(QStringLiteral("con_type"), QStringLiteral("D-U")));
    // The parent's name has fourteen characters, more than the field holds, so the check below can
    // show where it is cut.
    const base::Result<editor::NewItem> made =
        add(c.selected, QStringLiteral("?"), {c.type, 1, QStringLiteral("X"), QStringLiteral("一個很長很長的新名稱超過二十"), QString()});
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    ASSERT_TRUE(made->parent.created);
    // The node's id is drawn before the item's, so the node is N1 and the item N2.
    EXPECT_EQ(made->node, id(1));
    EXPECT_EQ(made->eqId, id(2));
    db::Table &t = f.table(QStringLiteral("ONELINE"));
    const std::optional<editor::NodeRow> row = editor::findNode(editor::nodeRows(t), made->node);
    ASSERT_TRUE(row);
    ASSERT_TRUE(t.goTo(row->recno));
    EXPECT_EQ(row->parent, c.selected);
    EXPECT_EQ(row->kind, c.kind);
    EXPECT_EQ(row->name, QStringLiteral("一個很長很長的新名稱"));   // 20 bytes
    EXPECT_EQ(t.value(QStringLiteral("ph_wire")).toString().trimmed(), c.phWire);
    EXPECT_EQ(int(t.value(QStringLiteral("nfb_p")).toDouble()), c.poles);
    EXPECT_EQ(t.value(QStringLiteral("voltage")).toDouble(), c.voltage);
    EXPECT_EQ(t.value(QStringLiteral("con_type")).toString().trimmed(), c.conType);
    EXPECT_EQ(t.value(QStringLiteral("place")).toString().trimmed(), c.place);
    // The count already includes the new node, so this says that it became the last child of the
    // selected one.
    EXPECT_EQ(row->order, editor::childrenOf(editor::nodeRows(t), c.selected).size());
    EXPECT_EQ(itemsOf(made->node), QStringList{"1 X"});
}

// Type 7 makes a transformer node with 220 V, while types 1 and 10 make a panel without a voltage.
// The wiring follows what the selected node offers: the same transformer is 3f4w and U-U below LP
// but 3f3w and D-U below TR1. The expected place changes with the selected node as well.
INSTANTIATE_TEST_SUITE_P(
    Nodes, NodeDefaultsTest,
    ::testing::Values(
        // LP under TR1 (D-U) is offered 3f4w first: a transformer gets U-U.
        NodeCase{"TransformerUnderFourWire", editorTest::kP3, 7, 1, "3f4w", 3, 220, "U-U", "機房"},
        NodeCase{"PanelUnderFourWire", editorTest::kP3, 1, 2, "3f4w", 3, 0, "", "機房"},
        // TR1 under the three-wire panel MP is offered 3f3w first.
        NodeCase{"TransformerUnderThreeWire", kT1, 7, 1, "3f3w", 3, 220, "D-U", "機房"},
        NodeCase{"PanelForAnArrester", kP1, 10, 2, "3f3w", 3, 0, "", "一樓"}),
    [](const ::testing::TestParamInfo<NodeCase> &i) { return std::string(i.param.name); });

// ---- the item row -----------------------------------------------------------------------------

TEST_F(NewItemTest, ItemRowTakesTheCaseValues)
{
    const base::Result<editor::NewItem> made =
        add(kP1, QStringLiteral("MP"), {1, 1, QStringLiteral("新盤"), QStringLiteral("MP"), QStringLiteral("三樓機房")});
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    db::Table &m = f.table(QStringLiteral("T_MAIN"));
    // Puts T_MAIN on the new row, from which the checks below read.
    ASSERT_TRUE(onRow(m, made->eqId));
    EXPECT_EQ(m.value(QStringLiteral("id")).toString().trimmed(), kP1);
    EXPECT_EQ(m.value(QStringLiteral("prj_id")).toString().trimmed(), QStringLiteral("PRJ0000001"));
    EXPECT_EQ(int(m.value(QStringLiteral("t_type")).toDouble()), 1);
    EXPECT_EQ(m.value(QStringLiteral("t_date")).toDate(), QDate(2025, 3, 4));
    EXPECT_EQ(m.value(QStringLiteral("tester")).toString().trimmed(), QStringLiteral("王小明"));
    EXPECT_EQ(m.value(QStringLiteral("weather")).toString().trimmed(), QStringLiteral("晴"));
    EXPECT_EQ(int(m.value(QStringLiteral("temp")).toDouble()), 28);
    EXPECT_EQ(int(m.value(QStringLiteral("wet")).toDouble()), 65);
    // ac is set neither in caseValues() nor in the reply, so the 1 is a default of the new row.
    EXPECT_EQ(int(m.value(QStringLiteral("ac")).toDouble()), 1);
    EXPECT_EQ(m.value(QStringLiteral("eq_no")).toString().trimmed(), QStringLiteral("新盤"));
    EXPECT_EQ(m.value(QStringLiteral("location")).toString().trimmed(), QStringLiteral("三樓機房"));
}

struct MakerCase
{
    const char *name;
    int type;
    bool copied;
};

// Covers what a new item takes over from an earlier one of its type: maker, type text and date of
// make, or none of the three.
class MakerTest : public NewItemTest, public ::testing::WithParamInterface<MakerCase>
{
};

TEST_P(MakerTest, MakerOfTheFirstItemOfTheTypeIsCopiedOutsideBreakersAndTransformers)
{
    const int type = GetParam().type;
    // Two earlier items of the type: the one first in id order gives its values.
    f.addItem(QStringLiteral("R2________"), kP2, 3, type);
    // R1 is added after R2 and has the higher order, so only a search in id order finds it first.
    // The new item's id N1 sorts before both, so its own blank row must not be taken as the
    // source.
    f.addItem(QStringLiteral("R1________"), kP2, 4, type);
    db::Table &m = f.table(QStringLiteral("T_MAIN"));
    // Only the makers differ, so mf shows which of the two items was the source.
    for (const auto &[eq, maker] : {std::pair{"R2________", "後者"}, std::pair{"R1________", "士林"}}) {
        ASSERT_TRUE(onRow(m, QLatin1String(eq)));
        ASSERT_TRUE(m.setValues({{QStringLiteral("mf"), QString::fromUtf8(maker)}, {QStringLiteral("type"), QStringLiteral("T-1")},
                                 {QStringLiteral("mk_ym"), QStringLiteral("2020/01")}}));
    }
    const base::Result<editor::NewItem> made = add(kP1, QStringLiteral("MP"), {type, 1, QStringLiteral("X"), QStringLiteral("MP"), QString()});
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    ASSERT_TRUE(onRow(m, made->eqId));
    EXPECT_EQ(m.value(QStringLiteral("mf")).toString().trimmed(), GetParam().copied ? QStringLiteral("士林") : QString());
    EXPECT_EQ(m.value(QStringLiteral("type")).toString().trimmed(), GetParam().copied ? QStringLiteral("T-1") : QString());
    EXPECT_EQ(m.value(QStringLiteral("mk_ym")).toString().trimmed(), GetParam().copied ? QStringLiteral("2020/01") : QString());
}

// Of the types tested, 3 and 17 copy the maker's data, while 1, 7 and 11 leave the three fields
// blank even though earlier items of the type exist.
INSTANTIATE_TEST_SUITE_P(Makers, MakerTest,
                         ::testing::Values(MakerCase{"Relay", 3, true}, MakerCase{"MotorRelay", 17, true},
                                           MakerCase{"Breaker", 1, false}, MakerCase{"Transformer", 7, false},
                                           MakerCase{"DirectVoltage", 11, false}),
                         [](const ::testing::TestParamInfo<MakerCase> &i) { return std::string(i.param.name); });

// ---- default detail rows ------------------------------------------------------------------------

struct DetailCase
{
    const char *name;
    int type;
    QStringList tables;                             // detail rows of the new item, as TABLE:eq_id
    QList<std::pair<const char *, QString>> texts;  // fields of the first table
};

class DetailRowsTest : public NewItemTest, public ::testing::WithParamInterface<DetailCase>
{
};

TEST_P(DetailRowsTest, WritesTheDefaultRowsOfTheType)
{
    const DetailCase &c = GetParam();
    // Taken before the addition, so that the new rows can be found by comparing the two lists.
    const QStringList before = f.detailRows();
    editor::NewItemCase values = caseValues();
    // Asks for the detailed thermal sheet, on which form_no takes the case number, 114120001. The
    // other types expect nothing special from it.
    values.selRepHi = 2;
    const base::Result<editor::NewItem> made =
        add(kP1, QStringLiteral("MP"), {c.type, 1, QStringLiteral("X"), QStringLiteral("MP"), QString()}, values);
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    QStringList added = f.detailRows();
    // removeOne takes out one match for each earlier row, so an extra row under an id that was
    // already listed stays in the result.
    for (const QString &r : before)
        added.removeOne(r);
    QStringList expected;
    for (const QString &t : c.tables)
        expected << t + QLatin1Char(':') + made->eqId.trimmed();
    // The expected names stand in the order of the case, so they are sorted to match the order of
    // detailRows().
    expected.sort();
    EXPECT_EQ(added, expected);
    for (const auto &[fieldName, value] : c.texts)
        EXPECT_EQ(field(c.tables.first(), made->eqId, fieldName).toString().trimmed(), value) << fieldName;
}

// A breaker gets a row in two tables, and its texts are checked in the first, T_BK. Its temp_adj
// of 2.8 comes from breakerTempAdj with 28 degrees. Types 12, 13, 14 and 18 start without detail
// rows, so the addition must succeed and add nothing there.
INSTANTIATE_TEST_SUITE_P(
    Types, DetailRowsTest,
    ::testing::Values(
        DetailCase{"Breaker", 1, {"T_BK", "T_BK2"},
                   {{"ic_unit", "KA"}, {"ab_kv", "2"}, {"temp_adj", "2.8"}, {"po_r_s", "G"}, {"pc_3_s", "G"}, {"r_3_s", "G"}}},
        DetailCase{"Relay", 3, {"T_DCO_RY"}, {{"r_t_status", "G"}, {"it_d_s_n2", "G"}}},
        DetailCase{"FrequencyRelay", 20, {"T_DCO_RY"}, {{"n_t_status", "G"}}},
        DetailCase{"Differential", 6, {"T_DF_RY"}, {{"t3_s_t", "G"}, {"tr_cn1", "△"}, {"tr_cn2", "Ｙ"}}},
        DetailCase{"MotorRelay", 17, {"T_MTR_RY"}, {{"t5_result2", "G"}, {"t7_s_n2", "G"}}},
        DetailCase{"Injection", 22, {"T_LC"}, {{"t_result", "G"}}},
        DetailCase{"Thermal", 23, {"T_HI"}, {{"result", "G"}, {"form_no", "114120001"}}},
        DetailCase{"TurnsRatio", 19, {"T_TRX"}, {{"v_flag", "1"}, {"h1_h2_u", "mΩ"}, {"x0_x3_u", "mΩ"}}},
        DetailCase{"Other", 24, {"T_OTHER"}, {}},
        DetailCase{"LowVoltage", 14, {}, {}},
        DetailCase{"Oil", 12, {}, {}},
        DetailCase{"Earth", 18, {}, {}},
        DetailCase{"NoSheet", 13, {}, {}}),
    [](const ::testing::TestParamInfo<DetailCase> &i) { return std::string(i.param.name); });

TEST_F(NewItemTest, ThermalSheetNumberOnlyOnTheDetailedSheet)
{
    // selRepHi keeps its default here, in contrast to the Thermal case above, so the case number
    // must not be filled in.
    const base::Result<editor::NewItem> made = add(kP1, QStringLiteral("MP"), {23, 1, QStringLiteral("X"), QStringLiteral("MP"), QString()});
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(field(QStringLiteral("T_HI"), made->eqId, "form_no").toString().trimmed(), QString());
    EXPECT_EQ(field(QStringLiteral("T_MAIN"), made->eqId, "eq_test").toString().trimmed(), QString());
}

// ---- the transformer family -------------------------------------------------------------------

struct VoltageCase
{
    const char *name;
    double volts;
    int type;
    // True for a completion inspection, which NewItemCase expresses as testType 2.
    bool completion;
    double v1, v2, v3;
};

class TestVoltageTest : public ::testing::TestWithParam<VoltageCase>
{
};

TEST_P(TestVoltageTest, FollowsTheSupplyVoltageTypeAndInspection)
{
    const VoltageCase &c = GetParam();
    // The function works on its arguments alone, so this suite needs neither tables nor the
    // NewItemTest fixture.
    const editor::TestVoltages v = editor::transformerTestVoltages(c.volts, c.type, c.completion);
    EXPECT_DOUBLE_EQ(v.v1, c.v1);
    EXPECT_DOUBLE_EQ(v.v2, c.v2);
    EXPECT_DOUBLE_EQ(v.v3, c.v3);
}

// The steps are one, two and three times the first value: 11400 V gives 6, 12 and 18. A completion
// inspection doubles the third to 36 for a transformer but changes nothing for the arrester, which
// has lower steps of 8, 16 and 24 at 22800 V. At 380 V there is no test voltage and all three are
// 0.
INSTANTIATE_TEST_SUITE_P(Voltages, TestVoltageTest,
                         ::testing::Values(VoltageCase{"Transformer11kV", 11400, 7, false, 6, 12, 18},
                                           VoltageCase{"Transformer11kVCompletion", 11400, 7, true, 6, 12, 36},
                                           VoltageCase{"Transformer22kV", 22800, 7, false, 12, 24, 36},
                                           VoltageCase{"Instrument69kV", 69000, 9, false, 36, 72, 108},
                                           VoltageCase{"Arrester22kV", 22800, 10, false, 8, 16, 24},
                                           VoltageCase{"ArresterCompletion", 22800, 10, true, 8, 16, 24},
                                           VoltageCase{"LowVoltage", 380, 7, false, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<VoltageCase> &i) { return std::string(i.param.name); });

struct TransformerRowCase
{
    const char *name;
    int type;
    QString vp;
    QString gd;
    QString testItem;
};

// Runs the transformer, potential, current and direct-voltage types through one check, as they
// share the table T_TR and differ only in a few texts.
class TransformerRowTest : public NewItemTest, public ::testing::WithParamInterface<TransformerRowCase>
{
};

TEST_P(TransformerRowTest, WritesVoltagesHeadingsAndGradesAfterTheRules)
{
    const TransformerRowCase &c = GetParam();
    editor::NewItemCase values = caseValues();
    values.testType = 2;   // a completion inspection
    int rulesRun = 0;
    // Starts with a text that is not blank, so a callback that never ran cannot pass for one that
    // saw a blank grade.
    QString gradeWhileRules = QStringLiteral("unset");
    // The callback looks at T_TR in the middle of the addition. Seeing r_result blank there and
    // "G" at the end shows that the grades are written after the rules have run, so the rules do
    // not meet or overwrite them.
    values.transformerRules = [&]() -> base::Status {
        ++rulesRun;
        gradeWhileRules = f.table(QStringLiteral("T_TR")).value(QStringLiteral("r_result")).toString().trimmed();
        return base::ok();
    };
    // P1 is fed at 11.4 kV.
    const base::Result<editor::NewItem> made = add(kP1, QStringLiteral("MP"), {c.type, 1, QStringLiteral("X"), QStringLiteral("MP"), QString()}, values);
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(rulesRun, 1);
    EXPECT_EQ(gradeWhileRules, QString());
    // Both go through field(), which searches T_TR for the new item on each call and restores the
    // relation, so the order of the checks does not matter.
    const auto text = [&](const char *name) { return field(QStringLiteral("T_TR"), made->eqId, name).toString(); };
    const auto number = [&](const char *name) { return field(QStringLiteral("T_TR"), made->eqId, name).toDouble(); };
    EXPECT_EQ(text("test_item").trimmed(), c.testItem);
    for (const char *p : {"r", "s", "t"}) {
        const QByteArray ph(p);
        // The joined name is a temporary that lives until the end of the statement, long enough
        // for the pointer passed on. The values 6, 12 and 36 are those of the completion case at
        // 11400 V.
        EXPECT_DOUBLE_EQ(number(("t_v1_" + ph).constData()), 6);
        EXPECT_DOUBLE_EQ(number(("t_v2_" + ph).constData()), 12);
        EXPECT_DOUBLE_EQ(number(("t_v3_" + ph).constData()), 36);
        EXPECT_EQ(text(("nm_" + ph).constData()).trimmed(), QString::fromLatin1(ph).toUpper());
        EXPECT_EQ(text(("vp_" + ph).constData()).trimmed(), c.vp);
        EXPECT_EQ(text(("gd_" + ph).constData()).trimmed(), c.gd);
    }
    // Compared without trimming, because the spaces around and between the words belong to the
    // heading.
    EXPECT_EQ(text("pfh_l1"), QStringLiteral(" 高壓  低壓  －－ "));
    EXPECT_EQ(text("pfh_l4"), QStringLiteral(" 低壓  －－  高壓 "));
    EXPECT_DOUBLE_EQ(number("dckv"), 2.0);
    for (const char *g : {"r_result", "s_result", "t_result", "t1_result", "t2_result", "t3_result", "t4_result"})
        EXPECT_EQ(text(g).trimmed(), QStringLiteral("G")) << g;
}

// Types 7 and 8 get P and SE, types 9 and 11 get L and E; the test item's name is different for
// each.
INSTANTIATE_TEST_SUITE_P(Types, TransformerRowTest,
                         ::testing::Values(TransformerRowCase{"Transformer", 7, "P", "SE", "變壓器"},
                                           TransformerRowCase{"Potential", 8, "P", "SE", "比壓器"},
                                           TransformerRowCase{"Current", 9, "L", "E", "比流器"},
                                           TransformerRowCase{"DirectVoltage", 11, "L", "E", "直流耐壓、絕緣電阻"}),
                         [](const ::testing::TestParamInfo<TransformerRowCase> &i) { return std::string(i.param.name); });

TEST_F(NewItemTest, FailingRulesTakeBackTheItemAndTheNode)
{
    // The three lists are taken before the addition and must be the same after its failure, so
    // rows left behind and changed numbers both show.
    const QStringList nodes = f.nodes();
    const QStringList items = f.items();
    const QStringList details = f.detailRows();
    editor::NewItemCase values = caseValues();
    values.transformerRules = [] { return base::Status(base::fail(QStringLiteral("寫入失敗"))); };
    // The typed parent is new, so there is a node to take back as well as the item and its T_TR
    // row.
    const base::Result<editor::NewItem> made = add(kP1, QStringLiteral("MP"), {7, 1, QStringLiteral("X"), QStringLiteral("新變壓器"), QString()}, values);
    ASSERT_FALSE(made.ok());
    // The text of the rules' failure reaches the caller unchanged.
    EXPECT_EQ(made.error(), QStringLiteral("寫入失敗"));
    EXPECT_EQ(f.nodes(), nodes);
    EXPECT_EQ(f.items(), items);
    EXPECT_EQ(f.detailRows(), details);
}

// ---- copying ------------------------------------------------------------------------------------

TEST_F(NewItemTest, CopyOfAManyRowItemTakesItsFirstRowToTheEndOfTheNode)
{
    db::Table &rx = f.table(QStringLiteral("T_RX"));
    // Gives I4 four T_RX rows in all, so that copying one row can be told from copying them all.
    for (int i = 2; i <= 4; ++i)
        ASSERT_TRUE(rx.appendValues({{QStringLiteral("eq_id"), QStringLiteral("I4________")}, {QStringLiteral("ckt_no"), i}}));
    const QStringList before = f.detailRows();
    const base::Result<editor::NewItem> made = editor::copyItem(f.session, QStringLiteral("I4________"), ids.maker());
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(made->node, kP2);
    // P2 has the two items I4 and I5, so the copy is numbered 3. It keeps the name I4, and only
    // its id is new.
    EXPECT_EQ(made->order, 3);
    EXPECT_EQ(itemsOf(kP2), (QStringList{"1 I4", "2 I5", "3 I4"}));
    QStringList added = f.detailRows();
    for (const QString &r : before)
        added.removeOne(r);
    // Exactly one new detail row is allowed, under the copy's id.
    EXPECT_EQ(added, QStringList{QStringLiteral("T_RX:") + id(1).trimmed()});
    db::Table &m = f.table(QStringLiteral("T_MAIN"));
    ASSERT_TRUE(onRow(m, made->eqId));
    EXPECT_EQ(int(m.value(QStringLiteral("t_type")).toDouble()), 14);
}

TEST_F(NewItemTest, CopyOfABreakerTakesBothRows)
{
    // This cursor is T_MAIN. Moving it to I2 brings the related T_BK to the same item, so the
    // write below changes the row that is then copied.
    db::Table &bk = f.table(QStringLiteral("T_MAIN"));
    ASSERT_TRUE(onRow(bk, QStringLiteral("I2________")));
    ASSERT_TRUE(f.table(QStringLiteral("T_BK")).setValue(QStringLiteral("ic_unit"), QStringLiteral("MA")));
    const base::Result<editor::NewItem> made = editor::copyItem(f.session, QStringLiteral("I2________"), ids.maker());
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(made->order, 3);
    // MA differs from the KA a new breaker gets by default, so this proves that the row was copied
    // and not filled with defaults.
    EXPECT_EQ(field(QStringLiteral("T_BK"), made->eqId, "ic_unit").toString().trimmed(), QStringLiteral("MA"));
    EXPECT_TRUE(f.detailRows().contains(QStringLiteral("T_BK2:") + id(1).trimmed()));
}

TEST_F(NewItemTest, CopyRefusesAMissingItemAndATypeWithoutRows)
{
    const QStringList items = f.items();
    // Type 13 has no detail rows to copy, which is the second reason for a refusal besides an
    // unknown id.
    f.addItem(QStringLiteral("E1________"), kP1, 3, 13);
    EXPECT_FALSE(editor::copyItem(f.session, QStringLiteral("NONE"), ids.maker()).ok());
    EXPECT_FALSE(editor::copyItem(f.session, QStringLiteral("E1________"), ids.maker()).ok());
    // The one extra item is E1 itself, added after the first count, so neither refusal left a row
    // behind.
    EXPECT_EQ(f.items().size(), items.size() + 1);
}

TEST_F(NewItemTest, HighestOrderIsZeroForANodeWithoutItems)
{
    // Zero for an empty node lets a caller take the result plus one as the next free order without
    // a special case.
    EXPECT_EQ(editor::highestItemOrder(f.session, kRoot), 0);
    EXPECT_EQ(editor::highestItemOrder(f.session, kP1), 2);
    EXPECT_EQ(editor::highestItemOrder(f.session, kT1), 1);
}

} // namespace
