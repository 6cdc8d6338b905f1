#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

base::Result<int> half(int n)
{
    if (n % 2)
        return base::fail(QStringLiteral("不是偶數"));
    return n / 2;
}

base::Status passOn(int n)
{
    auto r = half(n);
    if (!r)
        return r.failure();
    return base::ok();
}

} // namespace

TEST(Result, CarriesValueOrMessage)
{
    auto good = half(8);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 4);
    EXPECT_TRUE(good.error().isEmpty());

    auto bad = half(3);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), QStringLiteral("不是偶數"));
    EXPECT_EQ(bad.valueOr(-1), -1);
}

TEST(Result, FailurePassesOnAcrossTypes)
{
    EXPECT_TRUE(passOn(2).ok());
    const base::Status s = passOn(5);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), QStringLiteral("不是偶數"));
}

TEST(Result, EmptyMessageStillFails)
{
    base::Status s = base::fail(QString());
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.error().isEmpty());
}

TEST(Result, HoldsMoveOnlyValues)
{
    base::Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
    ASSERT_TRUE(r.ok());
    std::unique_ptr<int> p = std::move(r).value();
    EXPECT_EQ(*p, 7);
}
