#include "expr/expression.h"

#include <gtest/gtest.h>

TEST(Registry, NamesCompareCaseInsensitively)
{
    expr::Registry r;
    r.add(QStringLiteral("GetPageSz"), [](expr::CallArgs &) { return expr::Value(1); }, 4, 4);
    ASSERT_NE(r.find(QStringLiteral("getpagesz")), nullptr);
    EXPECT_EQ(r.find(QStringLiteral("GETPAGESZ"))->minArgs, 4);
    EXPECT_FALSE(r.contains(QStringLiteral("getpage")));
}

TEST(Registry, GlobalHoldsTheStandardFunctionsSorted)
{
    const QStringList names = expr::Registry::global().names();
    for (const char *n : {"alltrim", "dtoc", "iif", "str", "strtran", "transform", "recno"})
        EXPECT_TRUE(names.contains(QLatin1String(n))) << n;
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(expr::Registry::global().find(QStringLiteral("SUBSTR"))->maxArgs, 3);
}
