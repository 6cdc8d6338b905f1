#include "testcontext.h"

#include <stdexcept>

using expr::Value;

namespace {

struct ErrorCase
{
    const char *text;
    const char *message;   // the message before the expression and position are added
    int position;          // 0-based offset
};

void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.text; }

class Errors : public ::testing::TestWithParam<ErrorCase>
{
protected:
    static void SetUpTestSuite()
    {
        expr::Registry &g = expr::Registry::global();
        g.add(QStringLiteral("throws_fn"), [](expr::CallArgs &) -> Value { throw std::runtime_error("x"); });
        g.add(QStringLiteral("fails_fn"), [](expr::CallArgs &a) {
            a.fail(QStringLiteral("自訂的失敗"));
            return Value(1);
        });
        g.add(QStringLiteral("setref_fn"), [](expr::CallArgs &a) {
            a.setRef(0, Value(1));
            return Value(true);
        }, 1, 1);
    }
    void SetUp() override { exprtest::fill(ctx); }
    expr::MapContext ctx;
};

TEST_P(Errors, NameTheFaultAndItsPosition)
{
    const ErrorCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    expr::Error err{QStringLiteral("stale"), 99};
    const Value v = expr::evaluate(text, ctx, &err);
    EXPECT_TRUE(v.isNull());
    EXPECT_TRUE(err.isError());
    EXPECT_TRUE(err.message.startsWith(QString::fromUtf8(c.message))) << err.message.toStdString();
    EXPECT_TRUE(err.message.contains(text)) << err.message.toStdString();
    EXPECT_EQ(err.position, c.position);
}

const ErrorCase errors[] = {
    // while parsing
    {"", "缺少運算元", 0}, {"1 +", "缺少運算元", 3}, {"1 + * 2", "語法錯誤", 4}, {"1 2", "語法錯誤", 2},
    {"(1 + 2", "缺少右括號", 0}, {"abs(1", "缺少右括號", 5}, {"abs(1 2)", "語法錯誤", 6}, {"'abc", "字串缺少結尾引號", 0},
    {"1 + [abc", "字串缺少結尾引號", 4}, {"{^2024-02-30}", "日期格式錯誤", 0}, {"d + {^2024-05", "日期格式錯誤", 4},
    {"&macro", "不支援巨集替換", 0}, {"@n", "語法錯誤", 0}, {"n ~ 2", "語法錯誤", 2}, {"12abc", "語法錯誤", 2},
    {"cust.", "語法錯誤", 4}, {"left('a')", "函數 left 的引數個數不符", 0}, {"iif(.T., 1)", "函數 iif 的引數個數不符", 0},
    {"1 + substr('a', 1, 2, 3)", "函數 substr 的引數個數不符", 4}, {"1e999", "數值溢位", 0},
    // while evaluating
    {"nosuch + 1", "找不到變數 nosuch", 0}, {"1 + cust.nosuch", "找不到欄位 cust.nosuch", 4},
    {"nofunc(1)", "找不到函數 nofunc", 0}, {"x[1]", "找不到變數 x[1]", 0}, {"1 + 'a'", "運算元型態不符", 2},
    {"d + d", "運算元型態不符", 2}, {"'a' * 2", "運算元型態不符", 4}, {"-'a'", "運算元型態不符", 0},
    {".NOT. 5", "運算元型態不符", 0}, {"1 .AND. .T.", "運算元型態不符", 0}, {".T. .AND. 1", "運算元型態不符", 4},
    {"n = 'a'", "運算元型態不符", 2}, {"iif(1, 2, 3)", "運算元型態不符", 4}, {"n / (n - 5)", "除數為零", 2},
    {"n % 0", "除數為零", 2}, {"mod(n, 0)", "除數為零", 0}, {"10 ^ 400", "數值溢位", 3},
    {"left(1, 2)", "函數引數值、型態或個數無效", 0}, {"chr(256)", "函數引數值、型態或個數無效", 0},
    {"max(1, 'a')", "函數引數值、型態或個數無效", 0}, {"replicate('ab', 10000000)", "字串太長", 0},
    {"evaluate('1 +')", "缺少運算元", 0}, {"setref_fn(@nosuch)", "找不到變數 nosuch", 10},
    {"throws_fn()", "函數 throws_fn 執行失敗", 0}, {"1 + fails_fn()", "自訂的失敗", 4},
};
INSTANTIATE_TEST_SUITE_P(Kinds, Errors, ::testing::ValuesIn(errors));

TEST(ErrorText, GivesTheExpressionAndTheOneBasedPosition)
{
    expr::MapContext ctx;
    expr::Error err;
    expr::evaluate(QStringLiteral("1 + 'a'"), ctx, &err);
    EXPECT_EQ(err.message, QStringLiteral("運算元型態不符（運算式：1 + 'a'，位置 3）"));
}

TEST(ErrorText, SuccessClearsAnEarlierError)
{
    expr::MapContext ctx;
    expr::Error err{QStringLiteral("earlier"), 3};
    EXPECT_EQ(expr::evaluate(QStringLiteral("1"), ctx, &err), Value(1));
    EXPECT_FALSE(err.isError());
    EXPECT_EQ(err.position, -1);
    const expr::Expression invalid;
    EXPECT_EQ(invalid.evaluate(ctx, &err), Value());
    EXPECT_TRUE(err.message.startsWith(QStringLiteral("運算式無效")));
}

// A context that cannot store anything, as the default context.
TEST(ErrorText, ReferenceThatCannotBeStoredFailsTheCall)
{
    struct ReadOnly : expr::Context
    {
        std::optional<Value> variable(const QString &name) override
        {
            return name == QLatin1String("v") ? std::optional<Value>(Value(0)) : std::nullopt;
        }
    } ctx;
    expr::Registry::global().add(QStringLiteral("store_fn"), [](expr::CallArgs &a) {
        a.setRef(0, Value(1));
        return Value(true);
    }, 1, 1);
    expr::Error err;
    EXPECT_EQ(expr::evaluate(QStringLiteral("store_fn(@v)"), ctx, &err), Value());
    EXPECT_TRUE(err.message.startsWith(QStringLiteral("無法存入 v"))) << err.message.toStdString();
}

} // namespace
