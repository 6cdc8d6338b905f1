#include "db/value.h"

#include <gtest/gtest.h>

TEST(Value, EmptyValuesFollowXbaseEmpty)
{
    EXPECT_TRUE(db::Value().isEmptyValue());
    EXPECT_TRUE(db::Value(QStringLiteral("   ")).isEmptyValue());
    EXPECT_TRUE(db::Value(0.0).isEmptyValue());
    EXPECT_TRUE(db::Value::emptyDate().isEmptyValue());
    EXPECT_TRUE(db::Value(false).isEmptyValue());
    EXPECT_FALSE(db::Value(QStringLiteral(" a")).isEmptyValue());
    EXPECT_FALSE(db::Value(QDate(2024, 5, 3)).isEmptyValue());
}
