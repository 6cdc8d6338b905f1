#include "testcontext.h"

#include "db/big5.h"
#include "expr/numformat.h"
#include "expr/textbytes.h"

using exprtest::Case;
using exprtest::EvalTable;
using expr::Value;

namespace {

const QDate may3(2024, 5, 3);

const Case standard[] = {
    // trimming, case, building
    {"alltrim('  a b  ')", Value("a b")}, {"trim('ab  ')", Value("ab")}, {"rtrim(' ab ')", Value(" ab")},
    {"ltrim('  ab ')", Value("ab ")}, {"upper('abc1')", Value("ABC1")}, {"LOWER('ABC')", Value("abc")},
    {"space(3)", Value("   ")}, {"space(-1)", Value("")}, {"replicate('ab', 3)", Value("ababab")},
    {"padl('ab', 5)", Value("   ab")}, {"padr('ab', 5, '*')", Value("ab***")}, {"padc('ab', 5)", Value(" ab  ")},
    {"padl('abcdef', 3)", Value("abc")}, {"padl(5, 3)", Value("  5")}, {"padr(1.5, 4)", Value("1.5 ")},
    // cutting and searching (ASCII)
    {"left('abcdef', 2)", Value("ab")}, {"left('ab', 5)", Value("ab")}, {"left('ab', -1)", Value("")},
    {"right('abcdef', 2)", Value("ef")}, {"right('ab', 9)", Value("ab")}, {"substr('abcdef', 2, 3)", Value("bcd")},
    {"substr('abcdef', 4)", Value("def")}, {"substr('abc', 9)", Value("")}, {"substr('abc', 0, 2)", Value("ab")},
    {"len('abc')", Value(3)}, {"len('')", Value(0)}, {"at('c', 'abcabc')", Value(3)}, {"at('c', 'abcabc', 2)", Value(6)},
    {"at('x', 'abc')", Value(0)}, {"at('', 'abc')", Value(0)}, {"atc('B', 'abc')", Value(2)},
    {"rat('c', 'abcabc')", Value(6)}, {"rat('c', 'abcabc', 2)", Value(3)}, {"occurs('a', 'abracadabra')", Value(5)},
    {"occurs('aa', 'aaaa')", Value(3)}, {"strtran('a-b-c', '-')", Value("abc")},
    {"strtran('a-b-c', '-', '+')", Value("a+b+c")}, {"strtran('a-b-c-d', '-', '+', 2)", Value("a-b+c+d")},
    {"strtran('a-b-c-d', '-', '+', 1, 1)", Value("a+b-c-d")}, {"stuff('abcdef', 2, 3, 'XY')", Value("aXYef")},
    {"stuff('abc', 4, 0, 'd')", Value("abcd")}, {"chrtran('abcabc', 'ab', 'X')", Value("XcXc")},
    {"chr(65) + chr(13) + chr(10)", Value("A\r\n")}, {"asc('A')", Value(65)}, {"asc('')", Value(0)},
    {"asc(chr(186))", Value(186)}, {"isdigit('7a')", Value(true)}, {"isdigit('a7')", Value(false)},
    {"isdigit('')", Value(false)}, {"isalpha('a1')", Value(true)}, {"isalpha('1a')", Value(false)},
    {"isblank('  ')", Value(true)}, {"isblank(' x')", Value(false)},
    // numbers
    {"str(12.5)", Value("        13")}, {"str(-12.5)", Value("       -13")}, {"str(2.675, 6, 2)", Value("  2.68")},
    {"str(1.005, 5, 2)", Value(" 1.01")}, {"str(123.456, 5, 2)", Value("123.5")}, {"str(123456, 5)", Value("*****")},
    {"str(-0.4, 3)", Value("  0")}, {"str(0.5, 1)", Value("1")}, {"str(3, 0)", Value("")},
    {"val('  12.5abc')", Value(12.5)}, {"val('-3')", Value(-3)}, {"val('abc')", Value(0)}, {"val('1e2')", Value(100)},
    {"val('.5')", Value(0.5)}, {"round(2.675, 2)", Value(2.68)}, {"round(-2.5, 0)", Value(-3)},
    {"round(1250, -2)", Value(1300)}, {"int(-3.7)", Value(-3)}, {"int(3.7)", Value(3)}, {"abs(-2)", Value(2)},
    {"max(1, 5, 3)", Value(5)}, {"min(d, {^2024-01-01})", Value(QDate(2024, 1, 1))}, {"max('a', 'b')", Value("b")},
    {"mod(-7, 3)", Value(2)}, {"ceiling(1.2)", Value(2)}, {"floor(-1.2)", Value(-2)}, {"sign(-4)", Value(-1)},
    {"sqrt(16)", Value(4)},
    // transform
    {"transform(1234.5, '999,999.99')", Value("  1,234.50")}, {"transform(5, '999,999.99')", Value("      5.00")},
    {"transform(-5, '999')", Value(" -5")}, {"transform(1234567, '999,999')", Value("*******")},
    {"transform(0, '@Z 999.99')", Value("      ")}, {"transform(0.001, '@Z 999.99')", Value("      ")},
    {"transform(0.5, '999.99')", Value("  0.50")}, {"transform(0.5, '.99')", Value(".50")},
    {"transform(42, '@L 99999')", Value("00042")}, {"transform(1.5)", Value("1.5")}, {"transform(d)", Value("2024/05/03")},
    {"transform('abc', '@!')", Value("ABC")}, {"transform('0212345678', '@R 99-9999-9999')", Value("02-1234-5678")},
    {"transform('abcd', '!XX')", Value("Abc")}, {"transform(.T., 'Y')", Value("Y")}, {"transform(.F.)", Value(".F.")},
    {"transform(12, '@B 9999')", Value("12  ")},
    // values and logic
    {"empty('  ')", Value(true)}, {"empty(0)", Value(true)}, {"empty({})", Value(true)}, {"empty(nul)", Value(true)},
    {"empty('a')", Value(false)}, {"isnull(nul)", Value(true)}, {"isnull(0)", Value(false)}, {"nvl(nul, 'x')", Value("x")},
    {"nvl(1, 'x')", Value(1)}, {"between(5, 1, 10)", Value(true)}, {"between(11, 1, 10)", Value(false)},
    {"between('ABC', 'A', 'B')", Value(true)}, {"between(nul, 1, 2)", Value()}, {"inlist(2, 1, 2, 3)", Value(true)},
    {"inlist('ABC', 'X', 'AB')", Value(true)}, {"inlist(9, 1, 2)", Value(false)}, {"inlist(9, 1, nul)", Value()},
    {"type('n')", Value("N")}, {"type('nosuchvar')", Value("U")}, {"type('d + 1')", Value("D")}, {"type('(')", Value("U")},
    {"type('prj_no')", Value("C")}, {"vartype(nul)", Value("X")}, {"evaluate('n + 1')", Value(6)},
    {"len(nul)", Value()}, {"left(nul, 2)", Value()}, {"str(nul)", Value()},
    // dates and times
    {"dtoc(d)", Value("2024/05/03")}, {"dtoc(empty_d)", Value("    /  /  ")}, {"dtoc(d, 1)", Value("20240503")},
    {"dtos(d)", Value("20240503")}, {"dtos({})", Value("        ")}, {"ctod('2024/05/03')", Value(may3)},
    {"ctod('2024-02-30')", Value::emptyDate()}, {"ctod('')", Value::emptyDate()}, {"date(2024, 5, 3)", Value(may3)},
    {"date(2024, 13, 1)", Value::emptyDate()}, {"datetime(2024, 5, 3, 10, 20, 30)", Value(QDateTime(may3, QTime(10, 20, 30)))},
    {"year(d)", Value(2024)}, {"month(d)", Value(5)}, {"day(d)", Value(3)}, {"year({})", Value(0)},
    {"dow(d)", Value(6)}, {"dow(d, 2)", Value(5)}, {"cdow(d)", Value("星期五")}, {"cmonth(d)", Value("五月")},
    {"gomonth({^2024-01-31}, 1)", Value(QDate(2024, 2, 29))}, {"gomonth({^2024-03-31}, -13)", Value(QDate(2023, 2, 28))},
    {"gomonth({}, 1)", Value::emptyDate()}, {"ttoc(t)", Value("2024/05/03 10:20:30")}, {"ttoc(t, 1)", Value("20240503102030")},
    {"ttoc(t, 2)", Value("10:20:30")}, {"ctot('2024/05/03 10:20:30')", Value(QDateTime(may3, QTime(10, 20, 30)))},
    {"ttod(t)", Value(may3)}, {"hour(t)", Value(10)}, {"minute(t)", Value(20)}, {"sec(t)", Value(30)},
    {"dtot(d)", Value(QDateTime(may3, QTime(0, 0)))}, {"len(time())", Value(8)}, {"date() = date()", Value(true)},
};
INSTANTIATE_TEST_SUITE_P(Standard, EvalTable, ::testing::ValuesIn(standard));

// Big5 text: lengths, cuts and positions count bytes; a cut half character becomes a blank.
struct ByteCase
{
    const char *text;
    const char *bytes;   // the expected result, as Big5 bytes
};

void PrintTo(const ByteCase &c, std::ostream *os) { *os << c.text; }

class Big5Bytes : public ::testing::TestWithParam<ByteCase>
{
protected:
    void SetUp() override { exprtest::fill(ctx); }
    expr::MapContext ctx;
};

TEST_P(Big5Bytes, CountAndCutBytes)
{
    expr::Error err;
    const Value v = expr::evaluate(QString::fromUtf8(GetParam().text), ctx, &err);
    ASSERT_FALSE(err.isError()) << err.message.toStdString();
    EXPECT_EQ(exprtest::bytesOf(v.toString()).toHex(' '), QByteArray(GetParam().bytes).toHex(' '));
}

const ByteCase bytes[] = {
    {"left(zh, 4)", "\xA4\xA4\xA4\xE5"},
    {"left(zh, 3)", "\xA4\xA4 "},
    {"right(zh, 3)", " \xA6\x72"},
    {"substr(zh, 3, 2)", "\xA4\xE5"},
    {"substr(zh, 2, 4)", " \xA4\xE5 "},
    {"substr(mixed, 2, 2)", "\xA4\xA4"},
    {"substr(mixed, 3)", " B\xA4\xE5"},
    {"padr(zh, 5)", "\xA4\xA4\xA4\xE5 "},
    {"padl(mixed, 8)", "  A\xA4\xA4" "B\xA4\xE5"},
    {"padc('A', 6, left(zh, 2))", "\xA4\xA4" "A\xA4\xA4 "},
    {"str(len(zh), 1) + str(len(mixed), 1)", "66"},
    {"str(at(right(zh, 2), zh), 1) + str(at('B', mixed), 1)", "54"},
    {"stuff(zh, 3, 2, 'xy')", "\xA4\xA4xy\xA6\x72"},
    {"transform(zh, 'XXX')", "\xA4\xA4 "},
    {"str(asc(zh))", "       164"},
    {"str(asc('\xC2\xB0'))", "       162"},   // the degree sign is A258 in Big5
};
INSTANTIATE_TEST_SUITE_P(Text, Big5Bytes, ::testing::ValuesIn(bytes));

TEST(Big5Compare, OrdersByBig5Bytes)
{
    // 一 is A440 and 乙 A441 in Big5, but U+4E00 and U+4E59: the same order; 丁 (A442, U+4E01)
    // sorts after 乙 in Big5 and before it in Unicode.
    expr::MapContext ctx;
    ctx.variables().insert(QStringLiteral("a"), Value(exprtest::big5("\xA4\x41")));
    ctx.variables().insert(QStringLiteral("b"), Value(exprtest::big5("\xA4\x42")));
    EXPECT_EQ(expr::evaluate(QStringLiteral("a < b"), ctx), Value(true));
    EXPECT_EQ(expr::evaluate(QStringLiteral("b > a .AND. 'A' < b"), ctx), Value(true));
}

TEST(NumberText, RoundsHalfAwayFromZeroOnTheDecimalForm)
{
    struct { double v; int dec; const char *text; } cases[] = {
        {2.675, 2, "2.68"}, {-2.675, 2, "-2.68"}, {0.125, 2, "0.13"}, {12345678901.235, 2, "12345678901.24"},
        {9.995, 2, "10.00"}, {-0.004, 2, "0.00"}, {123, 0, "123"}, {0.0, 3, "0.000"}, {1.45, 1, "1.5"},
    };
    for (const auto &c : cases) EXPECT_EQ(expr::fixedText(c.v, c.dec), QString::fromLatin1(c.text)) << c.v;
}

// Functions registered by other parts of the program, with by-reference arguments.
TEST(Registry, ProceduresTakeArgumentsByReference)
{
    expr::Registry::global().add(QStringLiteral("CutFirst"), [](expr::CallArgs &a) {
        const QString s = a.at(0).toString(), sep = a.at(1).toString();
        const qsizetype i = s.indexOf(sep);
        const QString head = i < 0 ? s : s.left(i);
        a.setRef(0, Value(i < 0 ? QString() : s.mid(i + sep.size())));
        return Value(head);
    }, 2, 2);
    expr::MapContext ctx;
    exprtest::fill(ctx);
    ctx.variables().insert(QStringLiteral("row"), Value("a{|}b{|}c"));
    const expr::Expression e = expr::Expression::compile(QStringLiteral("cutfirst(@row, '{|}')"));
    EXPECT_EQ(e.evaluate(ctx), Value("a"));
    EXPECT_EQ(ctx.variables().value(QStringLiteral("row")), Value("b{|}c"));
    EXPECT_EQ(e.evaluate(ctx), Value("b"));
    EXPECT_EQ(e.evaluate(ctx), Value("c"));
    EXPECT_EQ(ctx.variables().value(QStringLiteral("row")), Value(""));

    // A field passed by reference is written back to the field, not to a variable.
    ctx.setRow(QStringLiteral("prj"), {{QStringLiteral("remark"), Value("x,y")}});
    EXPECT_EQ(expr::evaluate(QStringLiteral("CUTFIRST(@prj.remark, ',')"), ctx), Value("x"));
    EXPECT_EQ(ctx.field(QStringLiteral("prj"), QStringLiteral("remark")), Value("y"));
    EXPECT_FALSE(ctx.variables().contains(QStringLiteral("remark")));
    // A value argument is never written back.
    EXPECT_EQ(expr::evaluate(QStringLiteral("cutfirst(m.row + 'p,q', ',')"), ctx), Value("p"));
}

TEST(Registry, LaterRegistrationReplacesTheFunctionOfCompiledExpressions)
{
    expr::Registry::global().add(QStringLiteral("probe_fn"), [](expr::CallArgs &) { return Value(1); });
    const expr::Expression e = expr::Expression::compile(QStringLiteral("probe_fn()"));
    expr::MapContext ctx;
    EXPECT_EQ(e.evaluate(ctx), Value(1));
    expr::Registry::global().add(QStringLiteral("PROBE_FN"), [](expr::CallArgs &) { return Value(2); });
    EXPECT_EQ(e.evaluate(ctx), Value(2));
}

TEST(Registry, ContextFunctionsComeBeforeTheProgramWideOnes)
{
    expr::Registry own;
    own.add(QStringLiteral("len"), [](expr::CallArgs &) { return Value(-1); }, 1, 1);
    own.add(QStringLiteral("own_fn"), [](expr::CallArgs &a) { return Value(a.count()); });
    expr::MapContext ctx;
    ctx.setRegistry(&own);
    const expr::Expression e = expr::Expression::compile(QStringLiteral("str(len('abc'), 2) + upper('a') + str(own_fn(1, 2), 1)"));
    EXPECT_EQ(e.evaluate(ctx), Value("-1A2"));
    ctx.setRegistry(nullptr);
    expr::Error err;
    EXPECT_EQ(e.evaluate(ctx, &err), Value());
    EXPECT_TRUE(err.message.startsWith(QStringLiteral("找不到函數 own_fn"))) << err.message.toStdString();
}

TEST(Context, TablesAndArrays)
{
    expr::MapContext ctx;
    ctx.setCurrentAlias(QStringLiteral("work"));
    ctx.setTableState(QString(), 3, 10, false);
    ctx.setTableState(QStringLiteral("other"), 11, 10, true);
    ctx.setArray(QStringLiteral("arr_pgct"), {Value("1"), Value("2-3")});
    ctx.setArray(QStringLiteral("grid"), {Value(1), Value(2), Value(3), Value(4)}, 2);
    const Case cases[] = {
        {"recno()", Value(3)}, {"reccount()", Value(10)}, {"eof()", Value(false)}, {"eof('other')", Value(true)},
        {"recno('OTHER')", Value(11)}, {"arr_pgct[2]", Value("2-3")}, {"arr_pgct(1)", Value("1")},
        {"grid[2, 1]", Value(3)}, {"grid(1, 2)", Value(2)},
    };
    for (const Case &c : cases) {
        expr::Error err;
        EXPECT_EQ(expr::evaluate(QString::fromUtf8(c.text), ctx, &err), c.expect) << c.text;
        EXPECT_FALSE(err.isError()) << c.text << err.message.toStdString();
    }
}

} // namespace

namespace {

TEST(Big5Width, AgreesWithTheTableEngine)
{
    const char *samples[] = {"", "abc", "\xA4\xA4\xA4\xE5", "A\xA4\xA4" "B", "\xA1\x40\xF9\xFE", "\xC6\xA1x"};
    for (const char *b : samples) {
        const QString s = exprtest::big5(b);
        EXPECT_EQ(expr::byteLen(s), db::big5Len(s)) << QByteArray(b).toHex().constData();
        EXPECT_EQ(expr::byteLen(s), exprtest::bytesOf(s).size());
    }
}

// Every prefix of some long expressions, and some junk, either compiles or fails with a
// position inside the text; evaluation never crashes.
TEST(Robustness, PrefixesAndJunkNeverCrash)
{
    expr::MapContext ctx;
    exprtest::fill(ctx);
    const char *texts[] = {
        "iif(empty(d), '', dtoc(d) + [ ] + padl(str(amount, 10, 2), 12, '*')) + cust->name",
        "{^2024-05-03 10:20:30} - t > 0 .AND. .NOT. 'x' $ [abc] .OR. m.n ** 2 % 3 <= -+n",
        "transform(1234.5, '@Z 999,999.99') == strtran(substr(zh, 2, 3), ' ', '_', 1, 1)",
        "\xE4\xB8\xAD(1, 2) + a[1, 2] + @x + &y + 'unterminated",
    };
    for (const char *t : texts) {
        const QString full = QString::fromUtf8(t);
        for (qsizetype n = 0; n <= full.size(); ++n) {
            const QString text = full.left(n);
            expr::Error err;
            const expr::Expression e = expr::Expression::compile(text, &err);
            if (!e.isValid()) {
                EXPECT_TRUE(err.isError());
                EXPECT_GE(err.position, 0);
                EXPECT_LE(err.position, text.size()) << text.toStdString();
                continue;
            }
            e.evaluate(ctx, &err);
            if (err.isError()) {
                EXPECT_LE(err.position, text.size()) << text.toStdString();
            }
        }
    }
}

} // namespace
