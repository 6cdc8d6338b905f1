#include "common/commonfunctions.h"

#include "common/messages.h"
#include "expr/expression.h"
#include "expr/mapcontext.h"

#include <gtest/gtest.h>

using namespace common;
using db::Value;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Arguments of one call as a layout would pass them; argument 0 may be by reference.
class TestArgs final : public expr::CallArgs
{
public:
    TestArgs(QList<Value> values, expr::Context &ctx, bool firstIsRef = false)
        : m_values(std::move(values)), m_ctx(ctx), m_ref(firstIsRef) {}
    int count() const override { return int(m_values.size()); }
    const Value &at(int i) const override
    {
        static const Value null;
        return i >= 0 && i < m_values.size() ? m_values.at(i) : null;
    }
    bool isRef(int i) const override { return m_ref && i == 0; }
    void setRef(int i, const Value &v) override
    {
        if (isRef(i))
            m_values[i] = v;
    }
    expr::Context &context() override { return m_ctx; }
    void fail(const QString &message) override { m_failure = message; }

    QList<Value> m_values;
    expr::Context &m_ctx;
    bool m_ref;
    QString m_failure;
};

class Registered : public ::testing::Test
{
protected:
    void SetUp() override { registerCommonFunctions(registry); }

    Value call(const char *name, QList<Value> args, bool firstIsRef = false, TestArgs **out = nullptr)
    {
        const expr::Registry::Entry *e = registry.find(QString::fromLatin1(name));
        if (!e) {
            ADD_FAILURE() << "not registered: " << name;
            return Value();
        }
        const int n = int(args.size());
        EXPECT_GE(n, e->minArgs) << name;
        if (e->maxArgs >= 0) {
            EXPECT_LE(n, e->maxArgs) << name;
        }
        holder = std::make_unique<TestArgs>(std::move(args), ctx, firstIsRef);
        if (out)
            *out = holder.get();
        return e->fn(*holder);
    }

    expr::Registry registry;
    expr::MapContext ctx;
    std::unique_ptr<TestArgs> holder;
};

} // namespace

TEST_F(Registered, EveryLayoutNameIsThere)
{
    const char *names[] = {
        "Alert", "Confirm", "BitSwitch", "rtos", "rtosX", "RtosX0", "RtosX1", "SpD1", "V45",
        "SpaceZero", "sZ", "BlankIfZero", "SpRv", "SpRv2", "numAt", "strAt", "VAs", "GetNum",
        "LtrimZero", "cno2eno", "pnoi", "sym_sum6", "CutFirst", "Word_Th", "trimlast", "MyTrim",
        "TrimCrLf", "ExtSpace", "Join2s", "CutLine", "LineAt", "CutHelfC", "Set_T_Place", "TrN2C",
        "TrN2CN", "TrH2F", "dvd", "myavg", "avg3", "avgx", "fmx", "edate", "GetDateTw", "dtoc9",
        "ctod9", "ctod7", "cdate", "AddMonth", "Mons", "TrDateRange", "GetDateTw1", "GoRecno",
    };
    for (const char *n : names) {
        EXPECT_TRUE(registry.contains(QString::fromLatin1(n))) << n;
        EXPECT_TRUE(registry.contains(QString::fromLatin1(n).toUpper())) << n;
    }
}

TEST_F(Registered, Results)
{
    struct { const char *name; QList<Value> args; Value want; } cases[] = {
        {"rtosX", {1.5, 2}, u("1.5")},
        {"rtosX", {1.5, Value()}, u("2")},       // empty decimals count as 0
        {"rtosX", {100}, u("100")},
        {"rtos", {2.675, 2}, u("2.68")},
        {"RtosX1", {-1, 2}, u("0")},
        {"SpRv2", {-2, 6, 2}, u("SP")},
        {"numAt", {u("a{|}0"), 2, 1, u("Z")}, u("")},
        {"numAt", {u("a{|}0"), 2, 1}, u("0.0")},
        {"VAs", {11400, 0, u("V")}, u("11.4KV")},
        {"VAs", {u("11400"), 0, u("V")}, u("")},  // not a number
        {"sym_sum6", {4, 1, 0, 0, 0, 2}, u("☆")},
        {"BitSwitch", {5, 0}, 4},
        {"trimlast", {u("a, b, ,"), u(",")}, u("a, b")},
        {"TrH2F", {u("12-3"), 1}, u("一二│三")},
        {"TrN2CN", {105}, u("一Ο五")},
        {"avgx", {0, 4, u("8")}, 6},
        {"avg3", {0, 0, 0}, 0},
        {"dvd", {1, 0}, 0},
        {"LineAt", {u("abcdefghijklmnopqrstuvwxy"), 10, 3}, u("uvwxy")},
        {"dtoc9", {QDate(2010, 11, 23)}, u("099/11/23")},
        {"dtoc9", {Value::emptyDate()}, u("")},
        {"dtoc9", {QDateTime(QDate(2019, 2, 15), QTime(10, 0))}, u("108/02/15")},
        {"ctod7", {u("1080215")}, QDate(2019, 2, 15)},
        {"ctod9", {u("   ")}, Value::emptyDate()},
        {"cdate", {Value::emptyDate(), true}, u("   年  月  日")},
        {"cdate", {QDate(2019, 2, 15)}, u("108年2月15日")},
        {"edate", {QDate(2021, 3, 5)}, u("2021.3.5")},
        {"AddMonth", {QDate(2019, 8, 31), 6}, QDate(2020, 2, 29)},
        {"Mons", {QDate(2019, 2, 15)}, 24230},
        {"TrDateRange", {108, 1, 108, 12}, u("108/1～108/12")},
    };
    for (const auto &c : cases) {
        const Value got = call(c.name, c.args);
        EXPECT_EQ(got, c.want) << c.name << " gave " << got.toString().toStdString();
    }
}

TEST_F(Registered, ReferenceArgumentsAndVariables)
{
    TestArgs *args = nullptr;
    EXPECT_EQ(call("CutFirst", {u("a{|}b{|}c"), u("{|}")}, true, &args), Value(u("a")));
    EXPECT_EQ(args->m_values.at(0), Value(u("b{|}c")));
    EXPECT_EQ(call("CutLine", {u("一二三四五六七八九十"), 15}, true, &args), Value(u("一二三四五六七")));
    EXPECT_EQ(args->m_values.at(0), Value(u("八九十")));
    EXPECT_EQ(call("CutFirst", {u("a,b"), u(",")}, false, &args), Value(u("a")));
    EXPECT_EQ(args->m_values.at(0), Value(u("a,b")));  // not by reference: untouched

    EXPECT_EQ(call("Set_T_Place", {u("台北市信義區松高路一段")}), Value(u("")));
    EXPECT_EQ(ctx.variable("t_place_l1").value_or(Value()), Value(u("台北市信義區松高路")));
    EXPECT_EQ(ctx.variable("t_place_l2").value_or(Value()), Value(u("一段")));
}

TEST_F(Registered, MessagesGoThroughTheSink)
{
    ScriptedPrompter sink({Answer::Cancel});
    EXPECT_EQ(call("Confirm", {u("刪除?")}), Value(false));
    EXPECT_EQ(call("Alert", {u("完成")}), Value(true));
    EXPECT_EQ(sink.texts(), QStringList({u("刪除?"), u("完成")}));
}

TEST_F(Registered, DispatchDatesFromTheInstalledSource)
{
    EXPECT_EQ(call("GetDateTw", {u("Q1")}), Value(u("")));  // no source: no rows
    setDispatchDateSource([](const QString &quo) {
        return quo == u"Q1" ? QList<QDate>{QDate(2019, 3, 20), QDate(2019, 2, 25), QDate(2019, 3, 10)}
                            : QList<QDate>{QDate()};
    });
    EXPECT_EQ(call("GetDateTw", {u("Q1")}), Value(u("108/02/25\r\n108/03/10\r\n108/03/20")));
    EXPECT_EQ(call("GetDateTw1", {u("Q1"), QDate(2019, 3, 1), QDate(2019, 3, 31)}), Value(QDate(2019, 3, 10)));
    EXPECT_EQ(call("GetDateTw1", {u("Q2"), Value::emptyDate(), Value::emptyDate()}), Value::emptyDate());
    setDispatchDateSource({});
}

TEST_F(Registered, GoRecnoPositionsTheCurrentTable)
{
    struct Table final : expr::MapContext, RecordPositioner
    {
        int pointer = 3;
        int reccount(const QString &) override { return 10; }
        int recno(const QString &) override { return pointer; }
        void goRecord(const QString &alias, int recno) override { pointer = alias.isEmpty() ? recno : -1; }
    } table;
    struct { int n; int want; } cases[] = {{0, 11}, {4, 4}, {10, 10}, {11, 11}, {-2, 11}};
    for (const auto &c : cases) {
        TestArgs args({c.n}, table);
        EXPECT_EQ(registry.find("GoRecno")->fn(args), Value(c.want)) << c.n;
        EXPECT_EQ(table.pointer, c.want);
    }
    TestArgs args({1}, ctx);  // a context without tables: the call fails
    EXPECT_TRUE(registry.find("GoRecno")->fn(args).isNull());
    EXPECT_FALSE(args.m_failure.isEmpty());
}

TEST_F(Registered, ThroughExpressions)
{
    struct Own final : expr::MapContext
    {
        expr::Registry *r = nullptr;
        expr::Registry &functions() override { return *r; }
    } own;
    own.r = &registry;
    own.setRow(QString(), {{"r_val", 1.5}, {"ua", 0}, {"date_tw", QDate(2019, 2, 15)},
                           {"place", u("台北市信義區松高路一段")}, {"row", u("A{|} 12.50{|}0")}});
    own.variables().insert("s", u("x,y"));
    struct { const char *text; Value want; } cases[] = {
        {"rtosX(r_val, 2) + \"MΩ\"", u("1.5MΩ")},
        {"sZ(rtosX(ua, 2))", u("")},
        {"SpRv(sZ(rtosX(-2, 2)))", u("0")},
        {"cdate(date_tw, .T.)", u(" 108年 2月15日")},
        {"dtoc9(AddMonth(date_tw, 12))", u("109/02/15")},
        {"dtoc9(ctod7(\"1080215\"))", u("108/02/15")},
        {"Mons(date_tw)", 24230},
        {"numAt(row, 2, 1) + \"|\" + numAt(row, 3, 2, \"Z\")", u("12.5|")},
        {"CutFirst(@s, \",\") + s", u("xy")},
        {"Set_T_Place(place) + t_place_l2", u("一段")},
        {"TrN2CN(21) + TrH2F(\"1-2\")", u("二十一一│二")},
    };
    for (const auto &c : cases) {
        expr::Error err;
        const Value got = expr::evaluate(QString::fromUtf8(c.text), own, &err);
        EXPECT_EQ(got, c.want) << c.text << " gave " << got.toString().toStdString() << " "
                               << err.message.toStdString();
    }
}
