/*
 * Pins the arithmetic the amounts rest on: exact sums and products, halves rounded away from zero,
 * quotients of a known precision, and the reading and writing of fixed-width field text. Many
 * results are compared as text, which also fixes the form: trailing zeros and a minus on zero are
 * dropped.
 */
#include "estimating/decimal.h"

#include <gtest/gtest.h>

namespace estimating {
namespace {

struct RoundCase
{
    const char *value;
    int places;
    const char *expected;
};

class DecimalRounding : public ::testing::TestWithParam<RoundCase> {};

// Negative places round left of the point: 1235 at -1 becomes 1240, and 499 at -3 becomes 0
// because it is below half of 1000. 1.005 at 2 places gives 1.01, which a binary double, holding
// slightly less than 1.005, would miss.
TEST_P(DecimalRounding, HalvesGoAwayFromZero)
{
    const RoundCase &c = GetParam();
    EXPECT_EQ(Decimal::of(c.value).rounded(c.places).toString(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalRounding,
    ::testing::Values(RoundCase{"2.5", 0, "3"}, RoundCase{"-2.5", 0, "-3"}, RoundCase{"2.49", 0, "2"},
                      RoundCase{"1.005", 2, "1.01"}, RoundCase{"-1.005", 2, "-1.01"},
                      RoundCase{"1234.5", -1, "1230"}, RoundCase{"1235", -1, "1240"},
                      RoundCase{"-1235", -1, "-1240"}, RoundCase{"149.99", -2, "100"},
                      RoundCase{"150", -2, "200"}, RoundCase{"0.045", 2, "0.05"}, RoundCase{"7", 3, "7"},
                      RoundCase{"499", -3, "0"}),
    [](const ::testing::TestParamInfo<RoundCase> &i) {
        // Test names may hold only letters, digits and underscores, so "-2.5" at 0 becomes
        // _2_5_to_0; the leading underscore keeps it apart from 2_5_to_0.
        std::string n = std::string(i.param.value) + "_to_" + std::to_string(i.param.places);
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(Decimal, SumsAndProductsAreExact)
{
    // 0.1 + 0.2 is exactly 0.3, which binary fractions miss.
    EXPECT_EQ(Decimal::of("0.1") + Decimal::of("0.2"), Decimal::of("0.3"));
    EXPECT_EQ((Decimal::of("1.15") * Decimal(100)).toString(), QStringLiteral("115"));
    EXPECT_EQ((Decimal::of("123.456") * Decimal::of("0.85")).toString(), QStringLiteral("104.9376"));
    EXPECT_EQ((Decimal::of("99999999999999.99") + Decimal::of("0.01")).toString(), QStringLiteral("100000000000000"));
}

TEST(Decimal, QuotientsKeepAtLeastEighteenPlaces)
{
    const Decimal third = Decimal(1) / Decimal(3);
    EXPECT_EQ(third.toString(18), QStringLiteral("0.333333333333333333"));
    EXPECT_EQ((Decimal(2) / Decimal(3)).toString(18), QStringLiteral("0.666666666666666667"));
    EXPECT_EQ((Decimal(2500) / Decimal(3)).rounded(2).toString(), QStringLiteral("833.33"));
    // Dividing by zero yields zero, not an error; the same holds for quotient below.
    EXPECT_TRUE((Decimal(5) / Decimal(0)).isZero());
    EXPECT_EQ(Decimal(10) / Decimal(4), Decimal::of("2.5"));
}

TEST(Decimal, QuotientsRoundedOnceToTheirPlaces)
{
    EXPECT_EQ(Decimal(2500).quotient(Decimal(3), 2).toString(), QStringLiteral("833.33"));
    EXPECT_EQ(Decimal(5).quotient(Decimal(8), 2).toString(), QStringLiteral("0.63")); // 0.625
    EXPECT_EQ(Decimal(-5).quotient(Decimal(8), 2).toString(), QStringLiteral("-0.63"));
    // The quotient is 0.849695..., which is 0.84970 at five places and loses its last zero as
    // text.
    EXPECT_EQ(Decimal::of("104.9").quotient(Decimal::of("123.456"), 5).toString(), QStringLiteral("0.8497"));
    EXPECT_TRUE(Decimal(1).quotient(Decimal(), 5).isZero());
}

TEST(Decimal, LongDigitRunsParseExactly)
{
    // Twenty-four digits before the point exceed a 64-bit integer, so the value must not pass
    // through one.
    const Decimal big = Decimal::of("123456789012345678901234.5678");
    EXPECT_EQ(big.toString(), QStringLiteral("123456789012345678901234.5678"));
    EXPECT_EQ((big * Decimal(10)).toString(), QStringLiteral("1234567890123456789012345.678"));
    EXPECT_EQ(Decimal::of("-000000000000000000012.50").toString(), QStringLiteral("-12.5"));
}

TEST(Decimal, ParsesFieldTextAndRefusesOverflowMarks)
{
    EXPECT_EQ(Decimal::parse(QByteArray("   -12.50")).value(), Decimal::of("-12.5"));
    // A blank field counts as zero, while asterisks, a second point or a lone minus are refused.
    EXPECT_TRUE(Decimal::parse(QByteArray("        ")).value().isZero());
    EXPECT_EQ(Decimal::parse(QByteArray(" .5")).value(), Decimal::of("0.5"));
    EXPECT_FALSE(Decimal::parse(QByteArray("*****")).ok());
    EXPECT_FALSE(Decimal::parse(QByteArray("1.2.3")).ok());
    EXPECT_FALSE(Decimal::parse(QByteArray("-")).ok());
}

TEST(Decimal, FieldTextIsRightAlignedAndNeverAsterisks)
{
    EXPECT_EQ(Decimal::of("833.333").fieldText(14, 2).value(), QByteArray("        833.33"));
    EXPECT_EQ(Decimal(-5).fieldText(6, 2).value(), QByteArray(" -5.00"));
    // Two characters have no room for 0.5, so the leading zero is dropped.
    EXPECT_EQ(Decimal::of("0.5").fieldText(2, 1).value(), QByteArray(".5"));
    EXPECT_FALSE(Decimal(123456).fieldText(5, 0).ok());
    // 1000.00 needs seven characters; the call fails rather than cutting digits or decimals.
    EXPECT_FALSE(Decimal(1000).fieldText(6, 2).ok());
}

TEST(Decimal, EqualValuesCompareEqualWhateverTheirScale)
{
    EXPECT_EQ(Decimal::of("1.500"), Decimal::of("1.5"));
    EXPECT_LT(Decimal::of("-0.01"), Decimal());
    EXPECT_EQ(Decimal::of("1.500").toString(), QStringLiteral("1.5"));
    EXPECT_EQ(Decimal::of("-0.004").rounded(2).toString(), QStringLiteral("0"));
}

} // namespace
} // namespace estimating
