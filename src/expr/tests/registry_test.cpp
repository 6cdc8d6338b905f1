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
