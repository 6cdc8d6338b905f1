#include "common/treehelpers.h"

#include "db/codec.h"
#include "db/order.h"
#include "db/session.h"
#include "db/table.h"

#include "expr/expression.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace common;

namespace {

const QString kRoot = QString::fromLatin1(kRootId);

db::FieldDef fd(const char *name, char type, int width = 0, int dec = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = type == 'I' ? 4 : type == 'D' ? 8 : width;
    f.decimals = dec;
    return f;
}

db::IndexTag tag(const char *name, db::KeyFunction key)
{
    db::IndexTag t;
    t.name = QString::fromLatin1(name);
    t.key = std::move(key);
    return t;
}

// A tree of a case as the tree helpers see it, built by the test: the fields the helpers
// read, with the widths of the working cursors.
class TreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree = s.createCursor("ONELINE", db::Structure({fd("id", 'C', 10), fd("id_priv", 'C', 10),
            fd("id_type", 'N', 1), fd("ckt_no", 'N', 4), fd("voltage", 'N', 6), fd("ka", 'N', 6, 1),
            fd("nfb_p", 'N', 1), fd("nfb_af", 'N', 4), fd("nfb_at", 'N', 4), fd("bk_a", 'N', 4),
            fd("bk_kv", 'N', 6, 2), fd("ph_wire", 'C', 4), fd("con_type", 'C', 3), fd("place", 'C', 60),
            fd("name", 'C', 20)}),
            {tag("id", db::keys::field("id")), tag("ckt_no", db::keys::number("ckt_no")),
             tag("id_priv", db::keys::field("id_priv"))});
        EXPECT_TRUE(tree->setOrder("ckt_no")) << qPrintable(tree->lastError());
        items = s.createCursor("T_MAIN", db::Structure({fd("id", 'C', 10), fd("eq_id", 'C', 10),
            fd("prj_id", 'C', 10), fd("ckt_no", 'N', 4), fd("t_type", 'N', 2), fd("t_date", 'D'),
            fd("tester", 'C', 20), fd("weather", 'C', 8), fd("temp", 'N', 3), fd("wet", 'N', 3),
            fd("order1", 'I'), fd("order2", 'C', 60)}),
            {tag("id", db::keys::field("id")), tag("eq_id", db::keys::field("eq_id")),
             tag("ckt_no", db::keys::number("ckt_no"))});
        EXPECT_TRUE(items->setOrder("eq_id")) << qPrintable(items->lastError());
        ASSERT_TRUE(tree && items);
    }

    // Adds a node; con is stored byte for byte.
    void node(const char *id, const char *priv, int kind, int ckt, const char *ph = "",
              const QByteArray &con = {}, double volts = 0, const QString &place = {},
              const QString &name = {})
    {
        ASSERT_TRUE(tree->appendValues({{"id", id}, {"id_priv", priv}, {"id_type", kind},
            {"ckt_no", ckt}, {"ph_wire", ph}, {"voltage", volts}, {"place", place}, {"name", name}}));
        if (!con.isEmpty()) {
            ASSERT_TRUE(tree->setValue("con_type", db::Value::binary(con)));
        }
    }
    void item(const char *node, const char *eqId, int ckt, int type = 7, const char *prj = "_P")
    {
        ASSERT_TRUE(items->appendValues({{"id", node}, {"eq_id", eqId}, {"ckt_no", ckt},
                                         {"t_type", type}, {"prj_id", prj}}));
    }
    QString itemText(const char *eqId, const char *field)
    {
        EXPECT_TRUE(items->setOrder("eq_id")) << qPrintable(items->lastError());
        EXPECT_TRUE(items->seek(db::keys::textBytes(eqId, 10), false)) << eqId;
        return items->value(field).toString().trimmed();
    }

    db::Table *casesCursor()
    {
        return s.createCursor("projects", db::Structure({fd("prj_id", 'C', 10), fd("b_date", 'D'),
            fd("tester", 'C', 20), fd("weather", 'C', 8), fd("temp", 'N', 3), fd("wet", 'N', 3)}));
    }
    db::Table *rxCursor()
    {
        db::Table *rx = s.createCursor("T_RX", db::Structure({fd("eq_id", 'C', 10), fd("ckt_no", 'N', 4),
            fd("no", 'C', 30), fd("bk", 'C', 24), fd("r_r", 'N', 7, 2), fd("r_s", 'N', 7, 2), fd("r_t", 'N', 7, 2),
            fd("remark", 'C', 30), fd("t_flag", 'I'), fd("pr_r", 'N', 11, 2), fd("pr_s", 'N', 11, 2),
            fd("pr_t", 'N', 11, 2), fd("premark", 'C', 20), fd("r", 'N', 9, 2), fd("result", 'C', 1)}),
            {tag("eq_id", db::keys::concat({db::keys::field("eq_id"), db::keys::integer("ckt_no", 4)}))});
        EXPECT_TRUE(rx->setOrder("eq_id")) << qPrintable(rx->lastError());
        return rx;
    }

    db::DataSession s;
    db::Table *tree = nullptr;
    db::Table *items = nullptr;
};

} // namespace

TEST(TreeHelpers, DetailTableOfEveryType)
{
    const char *expected[] = {"", "t_bk", "t_dco_ry", "t_dco_ry", "t_dco_ry", "t_dco_ry", "t_df_ry",
                              "t_tr", "t_tr", "t_tr", "t_tr", "t_tr", "t_oil", "", "t_rx", "t_tr",
                              "t_tr", "t_mtr_ry", "t_gnd", "t_trx", "t_dco_ry", "t_tr", "t_lc",
                              "t_hi", "t_other", ""};
    for (int t = 0; t <= 25; ++t)
        EXPECT_EQ(GetDataAlias(t), QString::fromLatin1(expected[t])) << t;
    EXPECT_EQ(GetDataAlias(-1), QString());
    EXPECT_EQ(detailTablesOf(1), QStringList({"T_BK", "T_BK2"}));
    EXPECT_EQ(detailTablesOf(18), QStringList({"T_GND"}));
    EXPECT_TRUE(detailTablesOf(13).isEmpty());
}

TEST(TreeHelpers, ConnectionCodes)
{
    const QString split = QStringLiteral("--") + kSplitPhaseSign;
    struct Case { QString con; const char *ph; double lv; };   // GetLv of 220
    const Case cases[] = {{"D-D", "3f3w", 0}, {"D-U", "3f4w", 380}, {"---", "1f2w", 220},
                          {split, "1f3w", 440}, {QStringLiteral("--") + QChar::ReplacementCharacter, "1f3w", 440},
                          {"D-Y", "", 0}, {"", "", 0}, {"D-X", "", 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(ChkPhWire(c.con), QString::fromLatin1(c.ph)) << c.con.toStdString();
        EXPECT_EQ(GetLv(220, c.con), c.lv) << c.con.toStdString();
    }
    // The code byte and its text survive both ways.
    const QByteArray stored("--\xBA", 3);
    EXPECT_EQ(connectionCode(stored), kSplitPhaseByte);
    EXPECT_EQ(connectionText(stored), split);
    EXPECT_EQ(connectionBytes(split), stored);
    EXPECT_EQ(connectionText(QByteArray("D-U")), QStringLiteral("D-U"));
    // A whole Big5 character is not taken for the code.
    EXPECT_EQ(connectionText(QByteArray("\xA4\xA4-")), QStringLiteral("中-"));
}

TEST(TreeHelpers, PhaseWireListsByParent)
{
    struct Case { int kind; const char *ph; unsigned char code; const char *list; };
    const Case cases[] = {
        {TransformerNode, "", 'D', "3f3w,2f2w"},
        {TransformerNode, "", 'U', "3f4w,3f3w,2f2w,1f2w"},
        {TransformerNode, "", '-', "1f2w"},
        {TransformerNode, "", kSplitPhaseByte, "1f3w,2f2w,1f2w"},
        {TransformerNode, "", 'Y', "1f3w,2f2w,1f2w"},
        {PanelNode, "3f4w", 0, "3f4w,3f3w,2f2w,1f2w"},
        {PanelNode, "3f3w", 0, "3f3w,2f2w"},
        {PanelNode, "1f2w", 0, "1f2w"},
        {PanelNode, "2f2w", 0, "2f2w"},
        {PanelNode, "1f3w", 0, "2f2w,1f3w,1f2w"},
        {RootNode, "3f4w", 0, "3f4w,3f3w,1f3w,1f2w"},
        {RootNode, "3f3w", 0, "3f3w,1f3w,1f2w"},
        {RootNode, "1f2w", 0, "1f2w"},
        {RootNode, "1f3w", 0, "1f3w,1f2w,2f2w"},
        {RootNode, "2f2w", 0, ""},
        {LoadNode, "3f4w", 0, "3f4w,3f3w,1f3w,1f2w"},
        {PanelNode, "", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(phWiresUnder(c.kind, c.ph, c.code), QString::fromLatin1(c.list)) << c.kind << c.ph;
}

TEST(TreeHelpers, Voltages)
{
    struct Line { double v, line; };
    const Line lines[] = {{220, 380}, {110, 190}, {120, 208}, {127, 220}, {6600, 11400},
                          {11400, 19700}, {190, 330}, {600, 1040}, {601, 1000}, {0, 0}};
    for (const Line &l : lines)
        EXPECT_EQ(V173(l.v), l.line) << l.v;

    struct Kv { double v; bool ceiling; const char *text; };
    const Kv kvs[] = {{11400, false, "11.4"}, {380, false, "0.4"}, {69000, false, "69"},
                      {11400, true, "12"}, {22800, true, "24"}, {3300, true, "0"}, {6600, true, "12"},
                      {0, false, "0"}};
    for (const Kv &k : kvs)
        EXPECT_EQ(TrKVs(k.v, k.ceiling), QString::fromLatin1(k.text)) << k.v << k.ceiling;

    struct Desc { double a, b; QString con; const char *text; };
    const Desc descs[] = {{11400, 220, "D-Y", "11.4KV/220-380V"}, {22800, 11400, "D-D", "22.8KV/11.4KV"},
                          {11400, 110, QStringLiteral("--") + kSplitPhaseSign, "11.4KV/110-220V"},
                          {22800, 11400, "D-Y", "22.8KV/11.4-19.7KV"}, {380, 220, "---", "380V/220V"}};
    for (const Desc &d : descs)
        EXPECT_EQ(TrVdesc(d.a, d.b, d.con), QString::fromUtf8(d.text)) << d.text;
}

TEST(TreeHelpers, BreakerAndResistanceTexts)
{
    EXPECT_EQ(GetBkDesc(3, 0, 0, 0, 600, 22.8), QStringLiteral("3P-600A-23KV"));
    EXPECT_EQ(GetBkDesc(3, 100, 75, 25, 0, 0), QStringLiteral("3P-100AF-75AT-25KA"));

    struct Bk { double p, at, af, ka; const char *text; };
    const Bk bks[] = {{3, 75, 100, 25, "3P 100AF 75AT 25KA"}, {0, 0, 0, 0, ""}, {2, 30, 0, 0, "2P 30AT"},
                      {0, 0, 225, 2.5, "225AF 2.5KA"}, {1, 0, 0, 18.25, "1P 18.3KA"}};
    for (const Bk &b : bks)
        EXPECT_EQ(bk_desc(b.p, b.at, b.af, b.ka), QString::fromLatin1(b.text)) << b.text;

    struct R { double r; const char *text; };
    const R rs[] = {{-1, "*"}, {-2, "SP"}, {0, ""}, {12.5, "12.50"}, {100, "100.00"}, {0.005, "0.01"}};
    for (const R &r : rs)
        EXPECT_EQ(Prt_r(r.r), QString::fromLatin1(r.text)) << r.r;
}

TEST(TreeHelpers, ScaleSteps)
{
    struct Case { double m; int dIn; double step; int d; };
    const Case cases[] = {{3, 9, 0.5, 1},     {30, 9, 5, 0},     {80, 9, 10, -1},  {0.15, 9, 0.02, 2},
                          {0.0015, 9, 0.0002, 4}, {1, 9, 0.1, 1}, {10, 9, 1, 0},    {500, 9, 50, 0},
                          {1000, 9, 100, -2},   {5000, 7, 1, 7},   {0.04, 9, 0.005, 3}};
    for (const Case &c : cases) {
        int d = c.dIn;
        EXPECT_NEAR(GetScaleDec(c.m, d), c.step, 1e-12) << c.m;
        EXPECT_EQ(d, c.d) << c.m;
    }
}

TEST_F(TreeFixture, ChoicesVoltagesAndConnectionsFromTheTree)
{
    const QByteArray split("--\xBA", 3);
    node("_000000000", "", RootNode, 1, "3f4w", {}, 11400, "", "TPC");
    node("_T1", "_000000000", TransformerNode, 1, "3f4w", "D-U", 220, "變電室", "TR1");
    node("_P1", "_T1", PanelNode, 1, "3f4w", {}, 0, "一樓", "LP1");
    node("_P2", "_P1", PanelNode, 1, "1f3w");
    node("_T2", "_000000000", TransformerNode, 2, "1f3w", split, 110, "", "TR2");
    node("_P3", "_T2", PanelNode, 1, "1f3w");
    node("_M", "_000000000", PanelNode, 3, "3f3w", {}, 0, "", "MP");
    node("_TY", "_000000000", TransformerNode, 4, "3f4w", "D-Y", 220);
    node("_PY", "_TY", PanelNode, 1, "3f4w");
    node("_PY1", "_TY", PanelNode, 2, "1f2w");

    struct Case { const char *id; const char *wires; const char *con; double volts; double va; };
    const QString splitSign = QStringLiteral("--") + kSplitPhaseSign;
    const Case cases[] = {
        {"_000000000", "3f4w,3f3w,1f3w,1f2w", "D-U", 0, -1},
        {"_T1", "3f4w,3f3w,1f3w,1f2w", "D-U", 11400, -1},
        {"_P1", "3f4w,3f3w,2f2w,1f2w", "D-U", 220, 220},
        {"_P2", "3f4w,3f3w,2f2w,1f2w", "D-U", 220, 220},
        {"_P3", "1f3w,2f2w,1f2w", "split", 220, 110},
        {"_M", "3f4w,3f3w,1f3w,1f2w", "D-U", 11400, -1},
        {"_PY", "1f3w,2f2w,1f2w", "D-Y", 380, 220},
        {"_PY1", "1f3w,2f2w,1f2w", "D-Y", 220, 220},
        {"_NONE", "", "split", 0, -1},
    };
    for (const Case &c : cases) {
        tree->goTo(2);
        EXPECT_EQ(GetPhWires(s, c.id), QString::fromLatin1(c.wires)) << c.id;
        const QString con = qstrcmp(c.con, "split") == 0 ? splitSign : QString::fromLatin1(c.con);
        EXPECT_EQ(GetConType(s, c.id), con) << c.id;
        EXPECT_EQ(IdVoltage(s, c.id), c.volts) << c.id;
        EXPECT_EQ(IdVa(s, c.id, -1), c.va) << c.id;
        EXPECT_EQ(tree->recno(), 2) << "the tree is put back: " << c.id;
    }
}

TEST_F(TreeFixture, NamesPlacesAndFeeds)
{
    node("_000000000", "", RootNode, 1, "3f4w", {}, 11400, "", "TPC");
    node("_T1", "_000000000", TransformerNode, 1, "3f4w", "D-U", 220, " 變電室 ", "TR1 ");
    node("_P1", "_T1", PanelNode, 1, "3f4w", {}, 0, "一樓", "LP1");
    node("_P2", "_P1", PanelNode, 1, "3f4w", {}, 0, "", "LP2");
    node("_T2", "_P1", TransformerNode, 2, "3f4w", "D-U", 220, "二樓", "TR2");
    node("_P4", "_T2", PanelNode, 1, "3f4w", {}, 0, "二樓", "LP4");
    node("_M", "_000000000", PanelNode, 2, "3f4w", {}, 0, "屋外", "MP");

    EXPECT_EQ(GetIdName(s, "_T1", 1), QStringLiteral("變電室"));
    EXPECT_EQ(GetIdName(s, "_T1", 2), QStringLiteral("TR1"));
    EXPECT_EQ(GetIdName(s, "_T1", 3), QStringLiteral("變電室 TR1"));
    EXPECT_EQ(GetIdName(s, "_P2", 3), QStringLiteral("LP2"));
    EXPECT_EQ(GetIdName(s, "_T1", 4), QString());
    EXPECT_EQ(tree->value("id").toString().trimmed(), QStringLiteral("_T1")) << "left on the node asked about";
    EXPECT_EQ(GetIdName(s, "_NONE", 1), QString());

    const QString place = GetOlPlace(s, "_M");
    EXPECT_EQ(db::keys::textBytes(place).size(), 60);
    EXPECT_EQ(place, QStringLiteral("屋外") + QString(56, u' '));
    EXPECT_EQ(GetOlPlace(s, "_NONE"), QString(60, u' '));

    struct Feed { const char *id; const char *text; };
    const Feed feeds[] = {
        {"_T1", "變電室 TR1 -> "},
        {"_M", "屋外 MP -> "},
        {"_P1", "TPC -> 一樓 LP1"},
        {"_P2", "TPC -> LP2"},
        {"_P4", "二樓 LP4 -> 二樓 TR2"},
        {"_NONE", ""},
    };
    for (const Feed &f : feeds)
        EXPECT_EQ(GetFromTo(s, f.id), QString::fromUtf8(f.text)) << f.id;
    GetFromTo(s, "_P4");
    EXPECT_EQ(tree->value("id").toString().trimmed(), QStringLiteral("_P4"));
}

TEST_F(TreeFixture, LoopInDamagedTreeEnds)
{
    node("_A", "_B", PanelNode, 1, "3f4w");
    node("_B", "_A", PanelNode, 1, "3f4w");
    EXPECT_EQ(IdVoltage(s, "_A"), 0);
    EXPECT_EQ(IdVa(s, "_A", 7), 7);
    EXPECT_EQ(GetConType(s, "_A"), QStringLiteral("D-U"));
    EXPECT_TRUE(SetOrder1(s));
}

TEST_F(TreeFixture, SetOrder1NumbersDepthFirst)
{
    node("_000000000", "", RootNode, 1, "3f4w", {}, 11400, "", "TPC");
    node("_C", "_000000000", PanelNode, 2, "3f4w", {}, 0, "C棟");
    node("_A", "_000000000", PanelNode, 1, "3f4w", {}, 0, "A棟");
    node("_B", "_A", PanelNode, 1, "3f4w", {}, 0, "B棟");
    node("_X", "_A", PanelNode, 2, "3f4w", {}, 0, "X");
    item("_C", "_c1", 1);
    item("_B", "_b1", 1);
    item("_A", "_a2", 2);
    item("_A", "_a1", 1);
    item("_000000000", "_r1", 1);
    item("_X", "_x1", 1);
    item("_A", "_ad", 0);
    EXPECT_TRUE(items->deleteRecord()) << qPrintable(items->lastError());   // a deleted item is not numbered
    tree->goTo(3);
    EXPECT_TRUE(items->setOrder("id")) << qPrintable(items->lastError());
    items->goTo(2);

    ASSERT_TRUE(SetOrder1(s));
    struct Expect { const char *eqId; int order1; const char *order2; };
    const Expect expected[] = {{"_a1", 1, "A棟"}, {"_a2", 2, "A棟"}, {"_b1", 3, "B棟"}, {"_x1", 4, "X"},
                               {"_c1", 5, "C棟"}};
    EXPECT_EQ(items->order(), QStringLiteral("id"));
    EXPECT_EQ(items->recno(), 2);
    EXPECT_EQ(tree->value("id").toString().trimmed(), kRoot);
    for (const Expect &e : expected) {
        EXPECT_EQ(itemText(e.eqId, "order1"), QString::number(e.order1)) << e.eqId;
        EXPECT_EQ(itemText(e.eqId, "order2"), QString::fromUtf8(e.order2)) << e.eqId;
    }
    items->goTo(5);
    EXPECT_EQ(items->value("order1").toDouble(), 0) << "items on the root are not numbered";
    items->goTo(7);
    EXPECT_EQ(items->value("order1").toDouble(), 0);
}

TEST_F(TreeFixture, RenewEqIdKeepsDetailRowsJoined)
{
    db::Table *bk = s.createCursor("T_BK", db::Structure({fd("eq_id", 'C', 10), fd("bk_type", 'C', 30)}),
                                   {tag("eq_id", db::keys::field("eq_id"))});
    db::Table *gnd = s.createCursor("T_GND", db::Structure({fd("eq_id", 'C', 10), fd("order_no", 'N', 4)}),
                                    {tag("eq_id", db::keys::field("eq_id"))});
    item("_N", "_e1", 1, 1);
    item("_N", "_e2", 2, 18);
    item("_N", "_e3", 3, 18);
    EXPECT_TRUE(items->deleteRecord()) << qPrintable(items->lastError());   // a deleted item is renewed too
    EXPECT_TRUE(bk->appendValues({{"eq_id", "_e1"}, {"bk_type", "VCB"}})) << qPrintable(bk->lastError());
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(gnd->appendValues({{"eq_id", "_e2"}, {"order_no", i}})) << qPrintable(gnd->lastError());
    EXPECT_TRUE(gnd->appendValues({{"eq_id", "_e3"}, {"order_no", 1}})) << qPrintable(gnd->lastError());
    EXPECT_TRUE(gnd->deleteRecord()) << qPrintable(gnd->lastError());
    EXPECT_TRUE(gnd->appendValues({{"eq_id", "_zz"}, {"order_no", 1}})) << qPrintable(gnd->lastError());

    int n = 0;
    const QStringList files = {"T_TR", "T_BK", "T_MAIN", "T_GND"};
    ASSERT_TRUE(renew_eq_id(s, files, [&n] { return QStringLiteral("_NEW%1").arg(++n, 6, 10, QLatin1Char('0')); }));

    auto idAt = [](db::Table *t, int r) { t->goTo(r); return t->value("eq_id").toString().trimmed(); };
    EXPECT_EQ(idAt(items, 1), QStringLiteral("_NEW000001"));
    EXPECT_EQ(idAt(items, 2), QStringLiteral("_NEW000002"));
    EXPECT_EQ(idAt(items, 3), QStringLiteral("_NEW000003"));
    EXPECT_EQ(idAt(bk, 1), QStringLiteral("_NEW000001"));
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(idAt(gnd, r), QStringLiteral("_NEW000002"));
    EXPECT_EQ(idAt(gnd, 4), QStringLiteral("_NEW000003"));
    EXPECT_EQ(idAt(gnd, 5), QStringLiteral("_zz")) << "a row of no item keeps its id";
}

TEST_F(TreeFixture, RenewEqIdOfDuplicateItemsRenamesRowsOnce)
{
    db::Table *oil = s.createCursor("T_OIL", db::Structure({fd("eq_id", 'C', 10)}));
    item("_N", "_e1", 1, 12);
    item("_N", "_e1", 2, 12);
    EXPECT_TRUE(oil->appendValues({{"eq_id", "_e1"}})) << qPrintable(oil->lastError());
    int n = 0;
    ASSERT_TRUE(renew_eq_id(s, {"T_OIL"}, [&n] { return QStringLiteral("_ID%1").arg(++n); }));
    oil->goTo(1);
    EXPECT_EQ(oil->value("eq_id").toString().trimmed(), QStringLiteral("_ID1"));
}

TEST_F(TreeFixture, TransRxMakesLowVoltageRowsOfLoadNodes)
{
    db::Table *cases = casesCursor();
    EXPECT_TRUE(cases->appendValues({{"prj_id", "_P"}, {"b_date", QDate(2020, 5, 1)}, {"tester", "王"},
                         {"temp", 25}, {"wet", 60}})) << qPrintable(cases->lastError());
    db::Table *rx = rxCursor();

    node("_000000000", "", RootNode, 1, "3f4w", {}, 11400, "", "TPC");
    node("_M", "_000000000", PanelNode, 1, "3f4w");
    EXPECT_TRUE(tree->setValues({{"nfb_p", 3}, {"nfb_af", 225}, {"nfb_at", 200}, {"ka", 25}})) << qPrintable(tree->lastError());
    node("_L1", "_M", LoadNode, 1);
    EXPECT_TRUE(tree->setValues({{"nfb_p", 3}, {"nfb_af", 100}, {"nfb_at", 75}, {"ka", 10}})) << qPrintable(tree->lastError());
    node("_L2", "_M", LoadNode, 4);
    EXPECT_TRUE(tree->setValues({{"nfb_p", 2}, {"nfb_af", 50}, {"nfb_at", 30}, {"ka", 5}})) << qPrintable(tree->lastError());
    node("_Q", "_000000000", PanelNode, 2, "3f4w");   // no low-voltage item anywhere below
    node("_L3", "_Q", LoadNode, 1);
    item("_M", "_im", 1, 14);
    item("_L1", "_i1", 1, 14);
    EXPECT_TRUE(items->setValues({{"tester", "李"}, {"temp", 30}})) << qPrintable(items->lastError());
    item("_L2", "_i2", 1, 14);
    item("_M", "_ib", 2, 1);    // another type on the panel is left alone
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_im"}, {"ckt_no", 1}, {"r_r", 1.5}, {"r", 9}, {"result", "G"}, {"remark", "總開關"}})) << qPrintable(rx->lastError());
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_i1"}, {"ckt_no", 2}, {"r_r", 2.0}, {"result", "D"}})) << qPrintable(rx->lastError());
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_i1"}, {"ckt_no", 1}, {"r_r", 3.0}, {"pr_r", 30.0}, {"premark", "改"},
                      {"t_flag", 1}, {"result", "G"}})) << qPrintable(rx->lastError());
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_i2"}, {"ckt_no", 1}, {"r_r", 4.0}, {"remark", "L2"}, {"result", "B"}})) << qPrintable(rx->lastError());

    int n = 0;
    ASSERT_TRUE(TransRX(s, [&n] { return QStringLiteral("_NEW%1").arg(++n); }));

    struct Row { const char *eqId; int ckt; const char *no; const char *bk; double rr; const char *remark; const char *result; };
    const Row expected[] = {{"_im", 1, "總", "3P-225AF-200AT-25KA", 1.5, "總開關", "G"},
                            {"_im", 2, "1", "3P-100AF-75AT-10KA", 30.0, "改", "G"},
                            {"_im", 3, "2", "2P-50AF-30AT-5KA", 4.0, "L2", "B"}};
    QList<int> live;
    for (int r = 1; r <= rx->recordCount(); ++r)
        if (rx->goTo(r) && !rx->isDeleted())
            live.append(r);
    ASSERT_EQ(live.size(), 3);
    for (int i = 0; i < 3; ++i) {
        rx->goTo(live[i]);
        const Row &e = expected[i];
        EXPECT_EQ(rx->value("eq_id").toString().trimmed(), QString::fromLatin1(e.eqId)) << i;
        EXPECT_EQ(rx->value("ckt_no").toDouble(), e.ckt) << i;
        EXPECT_EQ(rx->value("no").toString().trimmed(), QString::fromUtf8(e.no)) << i;
        EXPECT_EQ(rx->value("bk").toString().trimmed(), QString::fromLatin1(e.bk)) << i;
        EXPECT_EQ(rx->value("r_r").toDouble(), e.rr) << i;
        EXPECT_EQ(rx->value("remark").toString().trimmed(), QString::fromUtf8(e.remark)) << i;
        EXPECT_EQ(rx->value("result").toString(), QString::fromLatin1(e.result)) << i;
    }
    // The load nodes and their items are gone; the panel's items stay.
    for (const char *id : {"_L1", "_L2", "_L3"})
        EXPECT_TRUE(GetIdName(s, id, 3).isEmpty() && GetOlPlace(s, id).trimmed().isEmpty()) << id;
    QStringList liveItems;
    for (bool ok = items->goTop(); ok && !items->eof(); ok = items->skip())
        liveItems << items->value("eq_id").toString().trimmed();
    EXPECT_EQ(liveItems, QStringList({"_ib", "_im"}));
}

TEST_F(TreeFixture, TransRxGivesANodeWithoutItemANewLowVoltageItem)
{
    db::Table *cases = casesCursor();
    EXPECT_TRUE(cases->appendValues({{"prj_id", "_P"}, {"b_date", QDate(2020, 5, 1)}, {"tester", "王"}})) << qPrintable(cases->lastError());
    db::Table *rx = rxCursor();
    node("_000000000", "", RootNode, 1, "3f4w");
    node("_M", "_000000000", PanelNode, 1, "3f4w");
    node("_L1", "_M", LoadNode, 6);
    item("_L1", "_i1", 1, 14);
    EXPECT_TRUE(items->setValues({{"tester", "李"}, {"t_date", QDate(2019, 1, 2)}})) << qPrintable(items->lastError());
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_i1"}, {"ckt_no", 1}, {"r_r", 3.0}})) << qPrintable(rx->lastError());

    int n = 0;
    ASSERT_TRUE(TransRX(s, [&n] { return QStringLiteral("_NEWITEM0%1").arg(++n); }));   // root, then _M
    EXPECT_EQ(itemText("_NEWITEM02", "id"), QStringLiteral("_M"));
    EXPECT_EQ(itemText("_NEWITEM02", "t_type"), QStringLiteral("14"));
    EXPECT_EQ(itemText("_NEWITEM02", "ckt_no"), QStringLiteral("7"));
    EXPECT_EQ(itemText("_NEWITEM02", "tester"), QStringLiteral("李"));
    EXPECT_EQ(itemText("_NEWITEM02", "prj_id"), QStringLiteral("_P"));
    int rows = 0;
    for (int r = 1; r <= rx->recordCount(); ++r)
        if (rx->goTo(r) && !rx->isDeleted()) {
            ++rows;
            EXPECT_EQ(rx->value("eq_id").toString().trimmed(), QStringLiteral("_NEWITEM02"));
            EXPECT_EQ(rx->value("no").toString().trimmed(), QStringLiteral("0"));
        }
    EXPECT_EQ(rows, 1);
}

TEST_F(TreeFixture, LayoutsCallTheTreeThroughTheirContext)
{
    node("_000000000", "", RootNode, 1, "3f4w", {}, 11400, "", "TPC");
    node("_T1", "_000000000", TransformerNode, 1, "1f3w", QByteArray("--\xBA", 3), 110, "變電室", "TR1");
    expr::Registry reg;
    registerTreeFunctions(reg);

    struct SessionContext : expr::Context, TreeSessionSource
    {
        db::DataSession *session;
        expr::Registry *reg;
        db::DataSession *treeSession() override { return session; }
        expr::Registry &functions() override { return *reg; }
    } ctx;
    ctx.session = &s;
    ctx.reg = &reg;

    struct Case { const char *text; expr::Value value; };
    const Case cases[] = {
        {"GetIdName('_T1', 3)", expr::Value(QStringLiteral("變電室 TR1"))},
        {"ChkPhWire(GetConType('_T1'))", expr::Value("1f3w")},
        {"GetLv(110, '--' + chr(186))", expr::Value(220.0)},
        {"TrVdesc(11400, 110, GetConType('_T1'))", expr::Value("11.4KV/110-220V")},
        {"GetDataAlias(20)", expr::Value("t_dco_ry")},
        {"bk_desc(3, 75, 100, 25)", expr::Value("3P 100AF 75AT 25KA")},
        {"TrKVs(22800, .T.)", expr::Value("24")},
        {"Prt_r(-2)", expr::Value("SP")},
    };
    for (const Case &c : cases) {
        expr::Error err;
        EXPECT_EQ(expr::evaluate(QString::fromUtf8(c.text), ctx, &err), c.value) << c.text << " "
                                                                                   << err.message.toStdString();
    }

    // Without a session the tree functions fail the call instead of guessing.
    expr::Error err;
    setTreeSession(nullptr);
    struct Plain : expr::Context { expr::Registry *reg; expr::Registry &functions() override { return *reg; } } plain;
    plain.reg = &reg;
    expr::evaluate(QStringLiteral("GetIdName('_T1', 1)"), plain, &err);
    EXPECT_TRUE(err.isError());
}

TEST(TreeHelpers, ScaleDecThroughReference)
{
    expr::Registry reg;
    registerTreeFunctions(reg);
    struct Ctx : expr::Context
    {
        expr::Registry *reg;
        double d = 9;
        expr::Registry &functions() override { return *reg; }
        std::optional<expr::Value> variable(const QString &n) override
        {
            return n.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0 ? std::optional(expr::Value(d)) : std::nullopt;
        }
        bool setVariable(const QString &n, const expr::Value &v) override { d = v.toDouble(); return true; }
    } ctx;
    ctx.reg = &reg;
    EXPECT_EQ(expr::evaluate(QStringLiteral("GetScaleDec(30, @d)"), ctx), expr::Value(5.0));
    EXPECT_EQ(ctx.d, 0);
}

TEST_F(TreeFixture, SplitPhaseByteSurvivesWriteAndRead)
{
    node("_T", "_000000000", TransformerNode, 1, "1f3w", QByteArray("--\xBA", 3));
    const int f = tree->fieldIndex("con_type");
    EXPECT_EQ(tree->rawField(f), QByteArray("--\xBA", 3));
    // Another field written after it leaves its bytes alone.
    ASSERT_TRUE(tree->setValue("name", QStringLiteral("變壓器")));
    tree->goTo(1);
    EXPECT_EQ(tree->rawField(f), QByteArray("--\xBA", 3));
    EXPECT_EQ(GetConType(s, "_T"), QStringLiteral("--") + kSplitPhaseSign);
    // The text of the sign stores the byte again.
    ASSERT_TRUE(tree->setValue("con_type", db::Value::binary(connectionBytes(GetConType(s, "_T")))));
    EXPECT_EQ(tree->rawField(f), QByteArray("--\xBA", 3));
}

// Places and names lose their blank padding only: a full-width space is part of the text.
TEST_F(TreeFixture, NamesKeepTheirFullWidthSpaces)
{
    node(kRootId, "", RootNode, 0, "3f4w", {}, 11400);
    node("P1", kRootId, PanelNode, 1, "3f4w", {}, 220, QString::fromUtf16(u"\u3000一樓  "),
         QString::fromUtf16(u"總盤\u3000 "));
    EXPECT_EQ(GetIdName(s, QStringLiteral("P1"), 1), QString::fromUtf16(u"\u3000一樓"));
    EXPECT_EQ(GetIdName(s, QStringLiteral("P1"), 2), QString::fromUtf16(u"總盤\u3000"));
    EXPECT_EQ(GetIdName(s, QStringLiteral("P1"), 3), QString::fromUtf16(u"\u3000一樓 總盤\u3000"));
}
