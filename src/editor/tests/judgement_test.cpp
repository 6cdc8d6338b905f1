/*
 * Checks the grading functions with readings on and just beside their limits, then total_result on
 * breaker rows, and last the same functions called by name from layout expressions. The first part
 * needs no tables: a GradeCase wraps one call, and the single Judgement test runs it and compares
 * the letter, "" meaning no grade. From good to bad the grades run G, D, I, B. The later tests
 * build a CaseFixture, put T_MAIN on the breaker item and write grades through the related T_BK
 * and T_BK2 cursors before they call.
 */
#include "editor/judgement.h"

#include "casefixture.h"
#include "datafixture.h"

#include "common/treehelpers.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/mapcontext.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using editorTest::CaseFixture;

// One call of a judgement procedure and the grade it must give.
struct GradeCase
{
    const char *name;
    // Holding the whole call lets functions with different argument lists share one test body.
    std::function<QString()> call;
    // UTF-8 text, "" for no grade; a null QString compares equal to it, so the two are not told
    // apart.
    const char *grade;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of GradeCase.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const GradeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Judgement : public ::testing::TestWithParam<GradeCase>
{
};

TEST_P(Judgement, GivesTheGrade)
{
    EXPECT_EQ(GetParam().call(), QString::fromUtf8(GetParam().grade));
}

using namespace editor;

const GradeCase kInsulationByClass[] = {
    {"kV11_4_800_G", [] { return chk_1(11.4, 800); }, "G"},
    {"kV11_4_799_99_D", [] { return chk_1(11.4, 799.99); }, "D"},
    {"kV11_4_400_D", [] { return chk_1(11.4, 400); }, "D"},
    {"kV11_4_399_I", [] { return chk_1(11.4, 399); }, "I"},
    {"kV11_4_200_I", [] { return chk_1(11.4, 200); }, "I"},
    {"kV11_4_199_99_B", [] { return chk_1(11.4, 199.99); }, "B"},
    {"kV66_top_class_1200_G", [] { return chk_1(66, 1200); }, "G"},
    {"kV66_top_class_1199_D", [] { return chk_1(66, 1199); }, "D"},
    {"kV65_9_class_below_1000_G", [] { return chk_1(65.9, 1000); }, "G"},
    {"kV66_299_B", [] { return chk_1(66, 299); }, "B"},
    {"kV22_999_D", [] { return chk_1(22, 999); }, "D"},
    {"kV22_250_I", [] { return chk_1(22, 250); }, "I"},
    {"kV9_800_G", [] { return chk_1(9, 800); }, "G"},
    {"kV8_99_class_400_G", [] { return chk_1(8.99, 400); }, "G"},
    {"kV5_7_99_B", [] { return chk_1(5.7, 99); }, "B"},
    {"kV2_5_200_G", [] { return chk_1(2.5, 200); }, "G"},
    {"kV2_5_49_B", [] { return chk_1(2.5, 49); }, "B"},
    {"kV2_49_5_G", [] { return chk_1(2.49, 5); }, "G"},
    {"kV0_75_4_99_D", [] { return chk_1(0.75, 4.99); }, "D"},
    {"kV0_6_2_G", [] { return chk_1(0.6, 2); }, "G"},
    {"kV0_38_0_4_G", [] { return chk_1(0.38, 0.4); }, "G"},
    {"kV0_38_0_39_D_never_B", [] { return chk_1(0.38, 0.39); }, "D"},
    {"kV0_38_tiny_D", [] { return chk_1(0.38, 0.001); }, "D"},
    {"kV0_22_0_2_G", [] { return chk_1(0.22, 0.2); }, "G"},
    {"kV0_11_0_1_G", [] { return chk_1(0.11, 0.1); }, "G"},
    {"kV0_11_0_09_D", [] { return chk_1(0.11, 0.09); }, "D"},
    {"kV0_blank", [] { return chk_1(0, 500); }, ""},
    {"ohm0_blank", [] { return chk_1(11.4, 0); }, ""},
};
// The prefix keeps the tables apart, so case names such as kV0_blank may recur between them but
// must be unique within one. gtest accepts only letters, digits and underscores in names, hence
// the underscore for a decimal point.
INSTANTIATE_TEST_SUITE_P(Chk1, Judgement, ::testing::ValuesIn(kInsulationByClass),
                         [](const auto &i) { return std::string(i.param.name); });

const GradeCase kBreakerPowerFactor[] = {
    {"kV69_1_G", [] { return chk_bk_2(69, 1); }, "G"},
    {"kV69_1_5_D", [] { return chk_bk_2(69, 1.5); }, "D"},
    {"kV68_9_1_5_G", [] { return chk_bk_2(68.9, 1.5); }, "G"},
    {"kV68_9_2_G", [] { return chk_bk_2(68.9, 2); }, "G"},
    {"kV68_9_2_01_D", [] { return chk_bk_2(68.9, 2.01); }, "D"},
    {"kV10_3_D", [] { return chk_bk_2(10, 3); }, "D"},
    {"kV10_3_01_I", [] { return chk_bk_2(10, 3.01); }, "I"},
    {"kV10_5_I", [] { return chk_bk_2(10, 5); }, "I"},
    {"kV69_5_I", [] { return chk_bk_2(69, 5); }, "I"},
    {"kV10_5_01_B", [] { return chk_bk_2(10, 5.01); }, "B"},
    {"kV69_5_01_B", [] { return chk_bk_2(69, 5.01); }, "B"},
    {"kV0_blank", [] { return chk_bk_2(0, 1); }, ""},
    {"pf0_blank", [] { return chk_bk_2(10, 0); }, ""},
};
INSTANTIATE_TEST_SUITE_P(ChkBk2, Judgement, ::testing::ValuesIn(kBreakerPowerFactor),
                         [](const auto &i) { return std::string(i.param.name); });

// Unlike chk_bk_2, a limit belongs to the worse grade: 3.49 is G and 3.5 already D, 4.99 is D and
// 5 already I. There is no B at the top, so even 100 stays I.
const GradeCase kTransformerPowerFactor[] = {
    {"pf3_49_G", [] { return Chk_r_20(3.49); }, "G"},
    {"pf3_5_D", [] { return Chk_r_20(3.5); }, "D"},
    {"pf4_99_D", [] { return Chk_r_20(4.99); }, "D"},
    {"pf5_I", [] { return Chk_r_20(5.0); }, "I"},
    {"pf100_I_never_B", [] { return Chk_r_20(100); }, "I"},
    {"pf0_blank", [] { return Chk_r_20(0); }, ""},
};
INSTANTIATE_TEST_SUITE_P(ChkR20, Judgement, ::testing::ValuesIn(kTransformerPowerFactor),
                         [](const auto &i) { return std::string(i.param.name); });

// Both values must pass for a grade. With mg at 0.2, 25 kV gives G and 24.9 kV only D; 20 kV is
// still D with 0.1, while 19.9 kV is B. An mg of 0.21 gives B even at 25 kV. Zero in either place
// gives no grade.
const GradeCase kOil[] = {
    {"kV25_mg0_2_G", [] { return chk_oil_5(25, 0.2); }, "G"},
    {"kV24_9_mg0_2_D", [] { return chk_oil_5(24.9, 0.2); }, "D"},
    {"kV20_mg0_1_D", [] { return chk_oil_5(20, 0.1); }, "D"},
    {"kV25_mg0_21_B", [] { return chk_oil_5(25, 0.21); }, "B"},
    {"kV19_9_mg0_1_B", [] { return chk_oil_5(19.9, 0.1); }, "B"},
    {"kV0_blank", [] { return chk_oil_5(0, 0.1); }, ""},
    {"mg0_blank", [] { return chk_oil_5(30, 0); }, ""},
};
INSTANTIATE_TEST_SUITE_P(ChkOil5, Judgement, ::testing::ValuesIn(kOil),
                         [](const auto &i) { return std::string(i.param.name); });

// The kind of earthing sets the limit, and the limit itself passes: 10, 25 and 50 ohms for the
// first three kinds. For the last kind it falls with the voltage, so 100 ohms is G at 150 V but B
// at 220 V, and 380 V allows 10. Spaces around the kind are ignored. Zero ohms is graded G here,
// where chk_e leaves it blank.
const GradeCase kEarthing[] = {
    {"special_10_G", [] { return chk_25(QStringLiteral("特種接地"), 220, 10); }, "G"},
    {"special_10_1_B", [] { return chk_25(QStringLiteral("特種接地"), 110, 10.1); }, "B"},
    {"first_spaced_25_G", [] { return chk_25(QStringLiteral("  第一種接地  "), 220, 25); }, "G"},
    {"first_25_1_B", [] { return chk_25(QStringLiteral("第一種接地"), 110, 25.1); }, "B"},
    {"second_50_G", [] { return chk_25(QStringLiteral("第二種接地"), 380, 50); }, "G"},
    {"second_50_1_B", [] { return chk_25(QStringLiteral("第二種接地"), 110, 50.1); }, "B"},
    {"third_110V_100_G", [] { return chk_25(QStringLiteral("第三種接地"), 110, 100); }, "G"},
    {"third_150V_100_G", [] { return chk_25(QStringLiteral("第三種接地"), 150, 100); }, "G"},
    {"third_220V_100_B", [] { return chk_25(QStringLiteral("第三種接地"), 220, 100); }, "B"},
    {"third_300V_50_G", [] { return chk_25(QStringLiteral("第三種接地"), 300, 50); }, "G"},
    {"third_380V_10_G", [] { return chk_25(QStringLiteral("第三種接地"), 380, 10); }, "G"},
    {"third_380V_11_B", [] { return chk_25(QStringLiteral("第三種接地"), 380, 11); }, "B"},
    {"zero_ohm_G", [] { return chk_25(QString(), 220, 0); }, "G"},
};
INSTANTIATE_TEST_SUITE_P(Chk25, Judgement, ::testing::ValuesIn(kEarthing),
                         [](const auto &i) { return std::string(i.param.name); });

// Two classes meet between 2.2 and 2.3 kV: a reading of 2 is G in the lower one, while the upper
// one asks for 4. Zero is treated differently from chk_1: a zero voltage falls into the lower
// class, a zero reading with a voltage is B, and only two zeros give no grade.
const GradeCase kTwoClasses[] = {
    {"kV2_3_4_G", [] { return Chk_V_r(2.3, 4); }, "G"},
    {"kV2_3_3_99_D", [] { return Chk_V_r(2.3, 3.99); }, "D"},
    {"kV2_3_0_3_I", [] { return Chk_V_r(2.3, 0.3); }, "I"},
    {"kV2_3_0_29_B", [] { return Chk_V_r(2.3, 0.29); }, "B"},
    {"kV2_2_lower_2_G", [] { return Chk_V_r(2.2, 2); }, "G"},
    {"kV2_2_1_D", [] { return Chk_V_r(2.2, 1); }, "D"},
    {"kV2_2_0_2_I", [] { return Chk_V_r(2.2, 0.2); }, "I"},
    {"kV2_2_0_19_B", [] { return Chk_V_r(2.2, 0.19); }, "B"},
    {"kV0_lower_class_G", [] { return Chk_V_r(0, 2); }, "G"},
    {"ohm0_B", [] { return Chk_V_r(11.4, 0); }, "B"},
    {"both0_blank", [] { return Chk_V_r(0, 0); }, ""},
};
INSTANTIATE_TEST_SUITE_P(ChkVr, Judgement, ::testing::ValuesIn(kTwoClasses),
                         [](const auto &i) { return std::string(i.param.name); });

// The class limits belong to the lower class, the reverse of chk_1: 66 kV needs 1000 for G here
// and 66.1 kV needs 1200. Likewise 20, 10 and 3.45 kV use the limits of the class below. In the
// lowest class 1 is G and 0.99 is B at once. Zeros behave as in Chk_V_r.
const GradeCase kFiveClasses[] = {
    {"kV66_1_1200_G", [] { return Chk_I_r(66.1, 1200); }, "G"},
    {"kV66_1_300_I", [] { return Chk_I_r(66.1, 300); }, "I"},
    {"kV66_next_class_1000_G", [] { return Chk_I_r(66, 1000); }, "G"},
    {"kV66_499_I", [] { return Chk_I_r(66, 499); }, "I"},
    {"kV20_next_class_800_G", [] { return Chk_I_r(20, 800); }, "G"},
    {"kV11_4_400_D", [] { return Chk_I_r(11.4, 400); }, "D"},
    {"kV10_next_class_400_G", [] { return Chk_I_r(10, 400); }, "G"},
    {"kV3_46_99_B", [] { return Chk_I_r(3.46, 99); }, "B"},
    {"kV3_45_1_G", [] { return Chk_I_r(3.45, 1); }, "G"},
    {"kV3_45_0_99_B", [] { return Chk_I_r(3.45, 0.99); }, "B"},
    {"both0_blank", [] { return Chk_I_r(0, 0); }, ""},
    {"ohm0_B", [] { return Chk_I_r(11.4, 0); }, "B"},
};
INSTANTIATE_TEST_SUITE_P(ChkIr, Judgement, ::testing::ValuesIn(kFiveClasses),
                         [](const auto &i) { return std::string(i.param.name); });

// The limits match the last kind of chk_25 but have to be undercut: 10 ohms at 380 V is B here and
// G there. The same holds for 50 at 220 V and 100 at 110 V.
const GradeCase kLowVoltageEarthing[] = {
    {"V380_9_9_G", [] { return chk_e(380, 9.9); }, "G"},
    {"V380_10_B", [] { return chk_e(380, 10); }, "B"},
    {"V300_49_G", [] { return chk_e(300, 49); }, "G"},
    {"V220_50_B", [] { return chk_e(220, 50); }, "B"},
    {"V150_99_G", [] { return chk_e(150, 99); }, "G"},
    {"V110_100_B", [] { return chk_e(110, 100); }, "B"},
    {"ohm0_blank", [] { return chk_e(220, 0); }, ""},
};
INSTANTIATE_TEST_SUITE_P(ChkE, Judgement, ::testing::ValuesIn(kLowVoltageEarthing),
                         [](const auto &i) { return std::string(i.param.name); });

// The smallest reading that is not zero decides, as a zero counts as not measured: (0, 0.3, 0.5)
// at 220 V is judged by 0.3. The limit has to be exceeded, so 110 V gives B at 0.1 and G at 0.11.
// Three zeros give no grade.
const GradeCase kLowVoltageInsulation[] = {
    {"V220_smallest_nonzero_0_3_G", [] { return Chk_lv_r(220, 0, 0.3, 0.5); }, "G"},
    {"V220_only_0_2_B", [] { return Chk_lv_r(220, 0, 0.2, 0); }, "B"},
    {"all0_blank", [] { return Chk_lv_r(220, 0, 0, 0); }, ""},
    {"V300_0_41_G", [] { return Chk_lv_r(300, 0.41, 1, 1); }, "G"},
    {"V300_0_4_B", [] { return Chk_lv_r(380, 1, 0.4, 1); }, "B"},
    {"V150_0_21_G", [] { return Chk_lv_r(150, 0.21, 0, 0); }, "G"},
    {"V110_0_11_G", [] { return Chk_lv_r(110, 0, 0, 0.11); }, "G"},
    {"V110_0_1_B", [] { return Chk_lv_r(110, 0.1, 0, 0); }, "B"},
};
INSTANTIATE_TEST_SUITE_P(ChkLvR, Judgement, ::testing::ValuesIn(kLowVoltageInsulation),
                         [](const auto &i) { return std::string(i.param.name); });

// The breaker item of the tiny case with these three grades on pole n of the letters.
struct PoleCase
{
    const char *name;
    // Counted from 1 to 3; it selects both the phase letter and the r_<n> fields.
    int pole;
    const char *letters;
    const char *insulation;   // the T_BK2 grade of that phase letter
    const char *contact;      // r_<n>_r_s
    const char *timing;       // r_<n>_s
    // Blanks and texts that are not one of the four capital letters do not count; with nothing
    // left the result is empty.
    const char *worst;
};

class TotalResult : public ::testing::TestWithParam<PoleCase>
{
};

TEST_P(TotalResult, IsTheWorstGradeOfThePole)
{
    const PoleCase &c = GetParam();
    CaseFixture f;
    ASSERT_TRUE(f.ok);
    db::Table &m = f.table(QStringLiteral("T_MAIN"));
    ASSERT_TRUE(m.goTop());   // the first item is a breaker
    const QString n = QString::number(c.pole);
    // Pole 2 of "uvw" gives v, so the insulation grade is read from v_result.
    const QChar letter = QLatin1String(c.letters).at(c.pole - 1);
    // Every other grade of the item is "B": only the pole's own three may count.
    for (const char *other : {"r", "s", "t", "u", "v", "w", "a", "b", "c"})
        ASSERT_TRUE(f.table(QStringLiteral("T_BK2")).setValue(QLatin1String(other) + QStringLiteral("_result"), "B"));
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(f.table(QStringLiteral("T_BK")).setValues(
            {{QStringLiteral("r_%1_r_s").arg(p), "B"}, {QStringLiteral("r_%1_s").arg(p), "B"}}));
    // Has to follow the two loops above, since it replaces the "B" they wrote in the pole's own
    // fields.
    ASSERT_TRUE(f.table(QStringLiteral("T_BK2")).setValue(QString(letter) + QStringLiteral("_result"), c.insulation));
    ASSERT_TRUE(f.table(QStringLiteral("T_BK")).setValues({{QStringLiteral("r_") + n + QStringLiteral("_r_s"), c.contact},
                                                           {QStringLiteral("r_") + n + QStringLiteral("_s"), c.timing}}));
    EXPECT_EQ(total_result(f.session, c.pole, QLatin1String(c.letters)), QLatin1String(c.worst));
}

// The cases with a result better than "B" show that neither the other phases nor the other poles
// are read: pole 2 of "uvw" holds D, G, G and gives D although the fields around it hold "B".
const PoleCase kPoles[] = {
    {"insulation_G_contact_I_timing_blank", 1, "rst", "G", "I", " ", "I"},
    {"all_blank_empty", 1, "rst", " ", " ", " ", ""},
    {"pole2_of_uvw_reads_v", 2, "uvw", "D", "G", "G", "D"},
    {"pole3_of_abc_timing_B", 3, "abc", "G", "D", "B", "B"},
    {"not_a_grade_ignored", 1, "rst", "X", "G", " ", "G"},
    {"lower_case_letters_not_grades", 2, "rst", "b", " ", "D", "D"},
};
INSTANTIATE_TEST_SUITE_P(Poles, TotalResult, ::testing::ValuesIn(kPoles),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(TotalResultArguments, OutsideThePolesIsEmpty)
{
    CaseFixture f;
    ASSERT_TRUE(f.ok);
    ASSERT_TRUE(f.table(QStringLiteral("T_MAIN")).goTop());
    ASSERT_TRUE(f.table(QStringLiteral("T_BK")).setValue(QStringLiteral("r_1_s"), "B"));
    // Proves that the row does hold a grade, so the empty results below come from the arguments
    // and not from missing data.
    EXPECT_EQ(total_result(f.session, 1, QStringLiteral("rst")), QStringLiteral("B"));
    EXPECT_EQ(total_result(f.session, 0, QStringLiteral("rst")), QString());
    EXPECT_EQ(total_result(f.session, 4, QStringLiteral("rst")), QString());
    // Pole 3 has no letter in "rs"; the answer is empty, with no read past the end of the text.
    EXPECT_EQ(total_result(f.session, 3, QStringLiteral("rs")), QString());
}

using commonTest::SessionContext;

TEST(JudgementInLayouts, EveryNameIsCalledFromAnExpression)
{
    expr::Registry reg;
    expr::registerStandardFunctions(reg);
    // The judgement functions are added to the registry that already holds the standard ones, so a
    // layout can use both.
    registerJudgementFunctions(reg);
    CaseFixture f;
    ASSERT_TRUE(f.ok);
    ASSERT_TRUE(f.table(QStringLiteral("T_MAIN")).goTop());
    // total_result(2, 'rst') below takes its D from this field, so T_MAIN must stay on the breaker
    // until the loop is done.
    ASSERT_TRUE(f.table(QStringLiteral("T_BK")).setValue(QStringLiteral("r_2_r_s"), "D"));
    SessionContext ctx(f.session);
    // Only the address is passed. reg is declared before ctx and so is destroyed after it.
    ctx.setRegistry(&reg);
    struct Case { const char *expr; const char *result; };
    // CHK_1 in capitals shows that names are found whatever their case, and chk_25 that a quoted
    // non-ASCII text reaches the function intact.
    const Case cases[] = {
        {"chk_1(11.4, 799.99)", "D"},       {"CHK_1(0, 5)", ""},
        {"chk_bk_2(69, 1.5)", "D"},         {"Chk_r_20(3.5)", "D"},
        {"chk_oil_5(25, 0.21)", "B"},       {"chk_25('第三種接地', 110, 100)", "G"},
        {"Chk_V_r(2.3, 0.3)", "I"},         {"Chk_I_r(3.45, 1)", "G"},
        {"chk_e(380, 10)", "B"},            {"Chk_lv_r(220, 0, 0.3, 0.5)", "G"},
        {"total_result(2, 'rst')", "D"},
    };
    for (const Case &c : cases) {
        // A new error object for each expression, so that a message from one case cannot show up
        // in the next.
        expr::Error err;
        const db::Value v = expr::evaluate(QString::fromUtf8(c.expr), ctx, &err);
        EXPECT_TRUE(err.message.isEmpty()) << c.expr << " " << err.message.toStdString();
        EXPECT_EQ(v.toString(), QString::fromUtf8(c.result)) << c.expr;
    }
    expr::Error err;
    (void)expr::evaluate(QStringLiteral("chk_1(1)"), ctx, &err);
    EXPECT_FALSE(err.message.isEmpty()) << "a wrong argument count is an error of the layout";
}

} // namespace
