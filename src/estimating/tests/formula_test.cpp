/*
 * Checks the formula language used in item descriptions, from finding the text between angle
 * brackets to validating, evaluating and rewriting it. References such as [1~3] name rows by
 * number, and evaluation obtains their sums from a callback, so no estimate is needed here. The
 * splitting helpers consume their input text as they go, which makes the order of calls matter.
 * The last group checks the weight a formula gives to each referenced list.
 */
#include "estimating/formula.h"

#include "frame/globals.h"

#include <gtest/gtest.h>

namespace estimating {
namespace {

struct ValidityCase
{
    const char *name;
    const char *formula;
    bool valid;
};

class FormulaValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(FormulaValidity, AcceptsOnlyTheLanguage)
{
    EXPECT_EQ(IsAvailableFm(QString::fromUtf8(GetParam().formula)), GetParam().valid) << GetParam().formula;
}

// Validity concerns the form and not the result: [1]/0 is accepted here although evaluating it
// yields no value. A sign may follow an operator, as in *+3, but a second * may not. A plain
// constant needs no reference, while an empty formula or an empty reference is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaValidity,
    ::testing::Values(ValidityCase{"range_times", "[1~3]*0.1", true}, ValidityCase{"list", "[1,3]", true},
                      ValidityCase{"mixed_list", "[1~2,4]*1.05", true},
                      ValidityCase{"open_reference", "[1~3", false}, ValidityCase{"reversed_brackets", "]1[", false},
                      ValidityCase{"trailing_operator", "[1]+", false}, ValidityCase{"factor", "[1]*1.05", true},
                      ValidityCase{"empty", "", false}, ValidityCase{"constant", "500", true},
                      ValidityCase{"signs", "-[1]+(-2)*+3", true}, ValidityCase{"parentheses", "([1]+[2])*0.05", true},
                      ValidityCase{"unbalanced", "([1]+[2]*0.05", false}, ValidityCase{"two_points", "1.2.3", false},
                      ValidityCase{"letters", "[1]*abs(2)", false}, ValidityCase{"layout_call", "FILE('x')", false},
                      ValidityCase{"text_in_reference", "[a]", false}, ValidityCase{"empty_reference", "[]", false},
                      ValidityCase{"double_operator", "1**2", false}, ValidityCase{"sign_before_star", "-*2", false},
                      ValidityCase{"division_by_zero", "[1]/0", true}, ValidityCase{"percent", "[1]%2", false},
                      ValidityCase{"deep_nesting", "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))", false}),
    [](const ::testing::TestParamInfo<ValidityCase> &i) { return std::string(i.param.name); });

// Blanks are dropped even inside a reference. An opening bracket without its closing one yields no
// formula text, yet HaveFm still reports a formula, so the two answers can differ.
TEST(Formula, TakesTheTextBetweenTheBracketsWithoutBlanks)
{
    frame::resetGlobals();
    EXPECT_EQ(GetFormula(QStringLiteral("管理及運雜費 <[1~ 3] * 0.1>")), QStringLiteral("[1~3]*0.1"));
    EXPECT_EQ(GetFormula(QStringLiteral("稅 <[1]*0.05")), QString());
    EXPECT_TRUE(HaveFm(QStringLiteral("稅 <[1]*0.05")));
    EXPECT_FALSE(HaveFm(QStringLiteral("電纜")));
}

TEST(Formula, EvaluatesReferencesAsRoundedSums)
{
    // Stands in for the estimate: row i is worth 100.4 * i. A reversed range skips the loop and
    // sums to zero, which is what [3~1] expects.
    const auto sums = [](int from, int to) {
        Decimal s;
        for (int i = from; i <= to; ++i)
            s += Decimal::of("100.4") * Decimal(i);
        return s;
    };
    // [1] = 100.4 → 100; [1~2] = 301.2 → 301.
    EXPECT_EQ(evaluateFormula(QStringLiteral("[1]*2"), sums).value(), Decimal(200));
    // The reference is rounded before the arithmetic and the result is not: 301.2 becomes 301, and
    // adding 0.5 gives 301.5.
    EXPECT_EQ(evaluateFormula(QStringLiteral("[1~2]+0.5"), sums).value(), Decimal::of("301.5"));
    EXPECT_EQ(evaluateFormula(QStringLiteral("[3~1]"), sums).value(), Decimal());
    EXPECT_EQ(evaluateFormula(QStringLiteral("-(1+2)*3"), sums).value(), Decimal(-9));
    EXPECT_EQ(evaluateFormula(QStringLiteral("10/4"), sums).value(), Decimal::of("2.5"));
    EXPECT_FALSE(evaluateFormula(QStringLiteral("[1]/0"), sums).has_value());
    EXPECT_FALSE(evaluateFormula(QStringLiteral("[1]+"), sums).has_value());
    // The static amount is what remains when references count as zero: [1~2]+500 leaves 500, and
    // [1]*0.1+0.125 leaves 0.125 unrounded.
    EXPECT_EQ(FormulaStaticAmt(QStringLiteral("[1~2]+500")), Decimal(500));
    EXPECT_EQ(FormulaStaticAmt(QStringLiteral("[1]*0.1+0.125")), Decimal::of("0.125"));
}

TEST(Formula, SplitsTermsAtTopLevelSeparators)
{
    QString text = QStringLiteral("([1]+[2])*0.05-[3]");
    QChar sep;
    // The plus inside the parentheses does not split. The call returns the first term, reports the
    // minus through sep and removes both from text, so the next call starts at [3].
    EXPECT_EQ(GetNI(text, QStringLiteral("+-"), &sep), QStringLiteral("([1]+[2])*0.05"));
    EXPECT_EQ(sep, QLatin1Char('-'));
    EXPECT_EQ(text, QStringLiteral("[3]"));
    EXPECT_EQ(GetNI(text, QStringLiteral("+-"), &sep), QStringLiteral("[3]"));
    EXPECT_TRUE(text.isEmpty());
    QString n = QStringLiteral("12.5~3");
    // GetNX takes the leading number off the text and stops at the first character that cannot
    // belong to it. Without a leading number the result is zero.
    EXPECT_EQ(GetNX(n), Decimal::of("12.5"));
    EXPECT_EQ(n, QStringLiteral("~3"));
    QString none = QStringLiteral("~3");
    EXPECT_TRUE(GetNX(none).isZero());
}

TEST(Formula, ScalesNumbersOutsideReferences)
{
    // Digits inside brackets are row numbers and must stay as they are. Outside them both the
    // factor and the constant are doubled, 0.1 to 0.2 and 5 to 10, and written with eight
    // decimals.
    EXPECT_EQ(FmX(QStringLiteral("[1~3]*0.1+5"), Decimal(2)), QStringLiteral("[1~3]*0.20000000+10.00000000"));
}

struct CoefficientCase
{
    const char *name;
    const char *formula;
    std::vector<std::pair<std::string, std::string>> expected; // list → coefficient
};

class FormulaCoefficients : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(FormulaCoefficients, WeightTheReferencedLists)
{
    std::vector<std::pair<std::string, std::string>> got;
    // The pairs are collected in callback order and compared as text, so both the order and the
    // exact decimal form count.
    formulaCoefficients(QString::fromLatin1(GetParam().formula), Decimal(1), [&](const QString &l, const Decimal &c) {
        got.emplace_back(l.toStdString(), c.toString().toStdString());
    });
    EXPECT_EQ(got, GetParam().expected);
}

// A factor after parentheses applies to every reference inside, and a minus turns the coefficient
// negative, so -[1]*2+3 gives -2 for list 1. Constants produce no entry, and a divisor leaves the
// coefficient unchanged: [1]/2 still reports 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaCoefficients,
    ::testing::Values(CoefficientCase{"range", "[1~3]*0.1", {{"1~3", "0.1"}}},
                      CoefficientCase{"parenthesised", "([1]+[2])*0.05", {{"1", "0.05"}, {"2", "0.05"}}},
                      CoefficientCase{"difference", "[1]*0.1-[2]*0.2", {{"1", "0.1"}, {"2", "-0.2"}}},
                      CoefficientCase{"division_ignored", "[1]/2", {{"1", "1"}}},
                      CoefficientCase{"constant_only", "500", {}},
                      CoefficientCase{"leading_minus", "-[1]*2+3", {{"1", "-2"}}}),
    [](const ::testing::TestParamInfo<CoefficientCase> &i) { return std::string(i.param.name); });

} // namespace
} // namespace estimating
