#include "testcontext.h"

#include <QThread>

using exprtest::Case;
using exprtest::EvalTable;
using expr::Value;

namespace {

const QDate may3(2024, 5, 3);

TEST_P(EvalTable, GivesExactResult)
{
    const Case &c = GetParam();
    expr::Error err;
    const Value v = expr::evaluate(QString::fromUtf8(c.text), ctx, &err);
    EXPECT_FALSE(err.isError()) << err.message.toStdString();
    EXPECT_EQ(v, c.expect);
}

const Case language[] = {
    // literals
    {"123", Value(123)}, {"1.5", Value(1.5)}, {".5", Value(0.5)}, {"1e3", Value(1000)},
    {"\"a'b\"", Value("a'b")}, {"'a\"b'", Value("a\"b")}, {"[it's]", Value("it's")},
    {".T.", Value(true)}, {".f.", Value(false)}, {".Y.", Value(true)}, {".n.", Value(false)}, {".NULL.", Value()},
    {"{^2024-05-03}", Value(may3)}, {"{^2024/05/03}", Value(may3)}, {"{}", Value::emptyDate()},
    {"{^2024-05-03 10:20:30}", Value(QDateTime(may3, QTime(10, 20, 30)))},
    {"{^2024-05-03 10:20PM}", Value(QDateTime(may3, QTime(22, 20)))},
    // precedence and associativity
    {"1 + 2 * 3", Value(7)}, {"(1 + 2) * 3", Value(9)}, {"10 - 4 - 3", Value(3)}, {"2 ^ 3 ^ 2", Value(64)},
    {"2 ** 3", Value(8)}, {"-2 ^ 2", Value(4)}, {"2 ^ -1", Value(0.5)}, {"- -3", Value(3)}, {"+4", Value(4)},
    {"7 % 3", Value(1)}, {"-7 % 3", Value(2)}, {"7 % -3", Value(-2)}, {"1 / 4", Value(0.25)},
    {"1 + 2 = 3", Value(true)}, {"!1 = 2", Value(true)}, {".NOT. .T. .OR. .T.", Value(true)},
    {".T. .OR. .F. .AND. .F.", Value(true)}, {"(.T. .OR. .F.) .AND. .F.", Value(false)},
    {"1 < 2 AND 2 < 3", Value(true)}, {"NOT 1 > 2", Value(true)}, {"1=1.and.2=2", Value(true)},
    // text operators
    {"'AB' + 'CD'", Value("ABCD")}, {"s + 'CD'", Value("AB  CD")}, {"s - 'CD '", Value("ABCD   ")},
    {"'  ' - 'X'", Value("X  ")}, {"'b' $ 'abc'", Value(true)}, {"'d' $ 'abc'", Value(false)}, {"'' $ 'abc'", Value(false)},
    // comparisons: text with the left side cut to the right side's length unless ==
    {"'ABC' = 'AB'", Value(true)}, {"'AB' = 'ABC'", Value(false)}, {"'ABC' = ''", Value(true)},
    {"'ABC' == 'AB'", Value(false)}, {"'AB' == 'AB'", Value(true)}, {"'AB ' == 'AB'", Value(false)},
    {"'ABC' <> 'AB'", Value(false)}, {"'ABC' # 'ABD'", Value(true)}, {"'ABC' != 'AB'", Value(false)},
    {"'ABC' < 'AB'", Value(false)}, {"'ABC' >= 'AB'", Value(true)}, {"'AB' < 'ABC'", Value(true)},
    {"'abc' = 'ab '", Value(false)}, {"'ab' = 'ab '", Value(false)}, {"'ab ' = 'ab'", Value(true)},
    {"'' = 'ab'", Value(false)}, {"'  ' = ''", Value(true)}, {"'' = '   '", Value(false)}, {"'ab ' == 'ab'", Value(false)},
    {"'a' > 'B'", Value(true)}, {"0.1 + 0.2 = 0.3", Value(true)}, {"2 <= 1", Value(false)},
    {"d > {^2024-05-02}", Value(true)}, {"{} < d", Value(true)}, {".F. < .T.", Value(true)},
    {"t > d", Value(true)}, {"{^2024-05-03 00:00:00} = d", Value(true)},
    // null propagation and three-valued logic
    {"nul + 1", Value()}, {"1 + nul", Value()}, {"nul = nul", Value()}, {"'a' $ nul", Value()}, {"-nul", Value()},
    {"!nul", Value()}, {"nul .AND. .F.", Value(false)}, {"nul .AND. .T.", Value()}, {"nul .OR. .T.", Value(true)},
    {"nul .OR. .F.", Value()}, {".F. .AND. nul", Value(false)}, {"iif(nul, 1, 2)", Value(2)},
    // dates
    {"d + 1", Value(QDate(2024, 5, 4))}, {"1 + d", Value(QDate(2024, 5, 4))}, {"d - 3", Value(QDate(2024, 4, 30))},
    {"d - {^2024-01-01}", Value(123)}, {"{^2024-01-01} - d", Value(-123)}, {"empty_d + 5", Value::emptyDate()},
    {"d - empty_d", Value(0)}, {"t + 30", Value(QDateTime(may3, QTime(10, 21, 0)))},
    {"t - {^2024-05-03 10:00:00}", Value(1230)}, {"d + 1.9", Value(QDate(2024, 5, 4))},
    // names: field of the current table first, then the variable; alias forms; m. for variables
    {"amount", Value(1234.5)}, {"m.amount", Value(99)}, {"M.AMOUNT", Value(99)}, {"prj.amount", Value(1234.5)},
    {"prj->prj_no", Value("P001")}, {"cust.name", Value("ACME  ")}, {"PRJ_NO", Value("P001")},
    {"remark", Value()}, {"n * 2", Value(10)},
    // iif evaluates only the branch it takes
    {"iif(.T., 'a', 1/0)", Value("a")}, {"iif(n > 9, undefined_x, 'ok')", Value("ok")},
    {".F. .AND. undefined_x", Value(false)}, {".T. .OR. 1/0 = 1", Value(true)},
    {"IIF(1 = 1, 2, 3)", Value(2)},
};
INSTANTIATE_TEST_SUITE_P(Language, EvalTable, ::testing::ValuesIn(language));

TEST(Expression, CompiledOnceEvaluatesAgainstChangingContext)
{
    expr::MapContext ctx;
    expr::Error err;
    const expr::Expression e = expr::Expression::compile(QStringLiteral("x * 2 + len(y)"), &err);
    ASSERT_TRUE(e.isValid()) << err.message.toStdString();
    const expr::Expression copy = e;   // copies share the tree
    for (int i = 0; i < 3; ++i) {
        ctx.variables().insert(QStringLiteral("x"), Value(i));
        ctx.variables().insert(QStringLiteral("y"), Value(QString(i, QLatin1Char('a'))));
        EXPECT_EQ(copy.evaluate(ctx, &err), Value(3 * i));
        EXPECT_FALSE(err.isError());
    }
    EXPECT_EQ(copy.text(), QStringLiteral("x * 2 + len(y)"));
}

TEST(Expression, LongChainsAndDeepNestingStayWithinBounds)
{
    expr::MapContext ctx;
    expr::Error err;
    // 20,000 terms in one chain: flat, no deep recursion.
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 20000; ++i) chain += QStringLiteral("+1");
    EXPECT_EQ(expr::evaluate(chain, ctx, &err), Value(20001));
    EXPECT_FALSE(err.isError());

    // Nesting up to the bound works, one level of parentheses beyond it is refused.
    auto nested = [](int depth, const char *open, const char *close) {
        return QString::fromLatin1(open).repeated(depth) + QStringLiteral("1") + QString::fromLatin1(close).repeated(depth);
    };
    EXPECT_EQ(expr::evaluate(nested(150, "abs(", ")"), ctx, &err), Value(1));
    EXPECT_FALSE(err.isError()) << err.message.toStdString();
    for (const auto &[open, close] : {std::pair{"(", ")"}, std::pair{"abs(", ")"}, std::pair{"-", ""}, std::pair{"!", ""}}) {
        const QString text = nested(100000, open, close);
        EXPECT_EQ(expr::evaluate(text, ctx, &err), Value()) << open;
        EXPECT_TRUE(err.message.startsWith(QStringLiteral("運算式太複雜"))) << open << err.message.toStdString();
    }
}

TEST(Expression, NestingBoundIsExactly200Levels)
{
    expr::MapContext ctx;
    expr::Error err;
    const QString ok = QStringLiteral("(").repeated(199) + QStringLiteral("7") + QStringLiteral(")").repeated(199);
    EXPECT_EQ(expr::evaluate(ok, ctx, &err), Value(7)) << err.message.toStdString();
    const QString deep = QStringLiteral("(").repeated(200) + QStringLiteral("7") + QStringLiteral(")").repeated(200);
    EXPECT_FALSE(expr::Expression::compile(deep, &err).isValid());
    EXPECT_EQ(err.position, 200);
}

// The deepest expressions the parser accepts evaluate on a thread with a small stack.
TEST(Expression, DeepestAcceptedNestingFitsASmallStack)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    GTEST_SKIP() << "frames of checked builds are larger";
#endif
    Value results[3];
    QThread *t = QThread::create([&results] {
        expr::MapContext ctx;
        ctx.variables().insert(QStringLiteral("inner"),
                               Value(QStringLiteral("abs(").repeated(190) + QStringLiteral("-2") + QStringLiteral(")").repeated(190)));
        results[0] = expr::evaluate(QStringLiteral("(").repeated(199) + QStringLiteral("7") + QStringLiteral(")").repeated(199), ctx);
        results[1] = expr::evaluate(QStringLiteral("abs(").repeated(190) + QStringLiteral("-1") + QStringLiteral(")").repeated(190), ctx);
        results[2] = expr::evaluate(QStringLiteral("abs(").repeated(150) + QStringLiteral("evaluate(inner)") + QStringLiteral(")").repeated(150), ctx);
    });
    t->setStackSize(512 * 1024);
    t->start();
    ASSERT_TRUE(t->wait());
    delete t;
    EXPECT_EQ(results[0], Value(7));
    EXPECT_EQ(results[1], Value(1));
    EXPECT_EQ(results[2], Value(2));
}

TEST(Expression, ConstantIsTheSingleLiteral)
{
    struct { const char *text; std::optional<Value> constant; } cases[] = {
        {"\"C2\"", Value("C2")}, {" 'a1' ", Value("a1")}, {"12", Value(12)}, {"'a' + 'b'", std::nullopt},
        {"-1", std::nullopt}, {"name", std::nullopt}, {"(", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expr::Expression::compile(QString::fromUtf8(c.text)).constant(), c.constant) << c.text;
}

TEST(Expression, EvaluateFunctionCannotRecurseWithoutEnd)
{
    expr::MapContext ctx;
    ctx.variables().insert(QStringLiteral("self"), Value("evaluate(self)"));
    expr::Error err;
    EXPECT_EQ(expr::evaluate(QStringLiteral("evaluate(self)"), ctx, &err), Value());
    EXPECT_TRUE(err.message.contains(QStringLiteral("運算式太複雜"))) << err.message.toStdString();

    // Nested evaluations share one stack budget: six texts of 190 nested calls each.
    const QString open = QStringLiteral("abs(").repeated(190), close = QStringLiteral(")").repeated(190);
    ctx.variables().insert(QStringLiteral("e6"), Value("-1"));
    for (int i = 5; i >= 1; --i)
        ctx.variables().insert(QStringLiteral("e%1").arg(i), Value(open + QStringLiteral("evaluate(e%1)").arg(i + 1) + close));
    const Value v = expr::evaluate(QStringLiteral("evaluate(e1)"), ctx, &err);
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(err.message.contains(QStringLiteral("運算式太複雜"))) << err.message.toStdString();
#endif
    if (!err.isError()) {
        EXPECT_EQ(v, Value(1));
    }
}

} // namespace
