/*
 * Checks the rules of the transformer sheet, mostly with tables of cases for functions that depend
 * on their arguments alone: variant by type, word-list prefixes, test voltages, editable boxes and
 * computed displays. RatedFixture adds a document over a case session for the rated-voltage
 * handler, where each test stores settings and a T_TR row, calls applyRatedVoltage() and reads the
 * row back. Grades are compared with editor::chk_1 so that the choice of voltage and insulation is
 * tested rather than the grading itself. The last suite checks that the printed remark and the
 * sheet read the same stored DC/AC position alike.
 */
#include "sheets/transformerrules.h"

#include "rulesfixture.h"

#include "editor/casedocument.h"
#include "common/grading.h"
#include "editor/judgement.h"

#include <gtest/gtest.h>

namespace {

using sheets::TrTime;

// ---- the variant by type --------------------------------------------------------------------

struct VariantCase
{
    const char *name;
    int type;
    // Stored position in the DC/AC list, counted from 1; what it means depends on the type.
    int ac;
    // Decides only the number at the start of the caption: "1." when true, "0." when false.
    bool pf;
    int inner;
    const char *acKind;
    const char *caption;
    const char *firstTable;
    // The oil flag and the oil-values flag are separate rules: type 9 has the values without the
    // other.
    bool oil;
    bool oilValues;
};

class TrVariantTest : public ::testing::TestWithParam<VariantCase>
{
};

// Runs all variant rules for one type together, so a type added to one switch but not to another
// shows up as a mismatch.
TEST_P(TrVariantTest, FollowsTheType)
{
    const VariantCase &c = GetParam();
    EXPECT_TRUE(sheets::isTransformerType(c.type));
    EXPECT_EQ(sheets::trInnerPage(c.type), c.inner);
    EXPECT_EQ(sheets::trAcKind(c.type, c.ac), QLatin1String(c.acKind));
    EXPECT_EQ(sheets::trSectionCaption(c.type, c.ac, c.pf), QString::fromUtf8(c.caption));
    const QStringList tables = sheets::trCustomTables(c.type);
    // ASSERT, because first() and last() below need a list that is not empty.
    ASSERT_EQ(tables.size(), 6);
    EXPECT_EQ(tables.first(), QLatin1String(c.firstTable));
    EXPECT_EQ(tables.last().right(2), QStringLiteral("-6"));
    EXPECT_EQ(sheets::trShowsOil(c.type), c.oil);
    EXPECT_EQ(sheets::trShowsOilValues(c.type), c.oilValues);
}

// For types 11 and 21 the caption follows the type alone and has a blank after the number, so
// DcWithstand with position 2 has kind AC under a caption that names direct voltage. For the other
// types the caption follows the position.
INSTANTIATE_TEST_SUITE_P(
    Types, TrVariantTest,
    ::testing::Values(
        VariantCase{"TransformerDc", 7, 1, true, 1, "DC", "1.介質吸收特性檢測 [直流加壓]", "C1-1", true, true},
        VariantCase{"TransformerAcNoPf", 7, 2, false, 1, "AC", "0.介質吸收特性檢測 [交流加壓]", "C1-1", true, true},
        VariantCase{"VoltageTransformer", 8, 1, true, 1, "DC", "1.介質吸收特性檢測 [直流加壓]", "C1-1", true, true},
        VariantCase{"CurrentTransformer", 9, 1, false, 1, "DC", "0.介質吸收特性檢測 [直流加壓]", "C1-1", false, true},
        VariantCase{"Arrester", 10, 2, true, 1, "AC", "1.介質吸收特性檢測 [交流加壓]", "C1-1", false, true},
        VariantCase{"Capacitor", 15, 1, true, 1, "DC", "1.介質吸收特性檢測 [直流加壓]", "C1-1", false, true},
        VariantCase{"Reactor", 16, 1, true, 1, "DC", "1.介質吸收特性檢測 [直流加壓]", "C1-1", false, true},
        VariantCase{"DcWithstand", 11, 2, true, 2, "AC", "1. 介質吸收特性檢測 [直流加壓]", "A1-1", false, false},
        VariantCase{"AcWithstandOneIsAc", 21, 1, false, 2, "AC", "0. 介質吸收特性檢測 [交流加壓]", "A2-1", false, false},
        VariantCase{"AcWithstandTwoIsDc", 21, 2, true, 2, "DC", "1. 介質吸收特性檢測 [交流加壓]", "A2-1", false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Only type 21 starts with AC, so position 1 means AC there and DC elsewhere. A stored position
// must therefore be decoded together with its type.
TEST(TrVariant, AcListOrderDependsOnTypeTwentyOne)
{
    EXPECT_EQ(sheets::trAcList(21), (QStringList{QStringLiteral("AC"), QStringLiteral("DC")}));
    EXPECT_EQ(sheets::trAcList(11), (QStringList{QStringLiteral("DC"), QStringLiteral("AC")}));
    EXPECT_EQ(sheets::trAcList(7), (QStringList{QStringLiteral("DC"), QStringLiteral("AC")}));
    EXPECT_FALSE(sheets::isTransformerType(1));
    EXPECT_FALSE(sheets::isTransformerType(19));
}

struct PrefixCase
{
    const char *name;
    const char *list;
    int type;
    int inner;
    const char *prefix;
};

class TrPrefixTest : public ::testing::TestWithParam<PrefixCase>
{
};

// The list name and the inner page can both override the prefix that the type would give.
TEST_P(TrPrefixTest, ByTypeAndInnerPage)
{
    const PrefixCase &c = GetParam();
    EXPECT_EQ(sheets::trWordPrefix(QLatin1String(c.list), c.type, c.inner), QString::fromLatin1(c.prefix));
}

// A prefix is the character at code 48 plus the type: 7 gives "7", 10 gives ":" (58), 15 gives "?"
// (63) and 16 gives "@" (64). On inner page 2 it is ";" whatever the type, except for TEST_ITEM,
// which keeps the type's own: 21 gives "E" (69). WEATHER and IC_UNIT have no prefix.
INSTANTIATE_TEST_SUITE_P(
    Lists, TrPrefixTest,
    ::testing::Values(PrefixCase{"MakerTransformer", "MF_TR", 7, 1, "7"}, PrefixCase{"MakerArrester", "MF_TR", 10, 1, ":"},
                      PrefixCase{"TypeCapacitor", "TYPE_TR", 15, 1, "?"}, PrefixCase{"TypeReactor", "TYPE_TR", 16, 1, "@"},
                      PrefixCase{"MakerAcWithstand", "MF_TR", 21, 2, ";"}, PrefixCase{"InstrumentAcWithstand", "TR_EQ_TEST", 21, 2, ";"},
                      PrefixCase{"TestItemAcWithstand", "TEST_ITEM", 21, 2, "E"}, PrefixCase{"TestItemDcWithstand", "TEST_ITEM", 11, 2, ";"},
                      PrefixCase{"WeatherNone", "WEATHER", 7, 1, ""}, PrefixCase{"BreakingUnitNone", "IC_UNIT", 11, 2, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- automatic test voltages ----------------------------------------------------------------

struct VoltageCase
{
    const char *name;
    // In whole volts, while the expected group voltages below are in kilovolts.
    qint64 volts;
    int type;
    int inner;
    // 2 makes the third group three times the voltage instead of one and a half times.
    int testType;
    double g1, g2, g3;
};

class TrTestVoltageTest : public ::testing::TestWithParam<VoltageCase>
{
};

TEST_P(TrTestVoltageTest, FromTheRatedVoltage)
{
    const VoltageCase &c = GetParam();
    const auto g = sheets::trTestVoltages(c.volts, c.type, c.inner, c.testType);
    // Stops before the dereferences below, which need a value.
    ASSERT_TRUE(g.has_value());
    EXPECT_DOUBLE_EQ((*g)[0], c.g1);
    EXPECT_DOUBLE_EQ((*g)[1], c.g2);
    EXPECT_DOUBLE_EQ((*g)[2], c.g3);
}

// 11400 V is reckoned as 12 kV and 22800 V as 24 kV, so 11400 gives 6, 12 and 18, or 36 as third
// for test type 2. Type 10 on inner page 1 uses thirds instead: 4, 8 and 12. The raise needs the
// exact voltage, so 11500 stays 11.5. The type 10 rule does not apply on page 2, and 666660 V ends
// at 999.99, the highest value still accepted.
INSTANTIATE_TEST_SUITE_P(
    Rated, TrTestVoltageTest,
    ::testing::Values(VoltageCase{"Raised114General", 11400, 7, 1, 1, 6, 12, 18},
                      VoltageCase{"Raised114Completion", 11400, 7, 1, 2, 6, 12, 36},
                      VoltageCase{"Raised114Arrester", 11400, 10, 1, 1, 4, 8, 12},
                      VoltageCase{"Raised228General", 22800, 8, 1, 1, 12, 24, 36},
                      VoltageCase{"Raised228Completion", 22800, 9, 1, 2, 12, 24, 72},
                      VoltageCase{"Raised228Arrester", 22800, 10, 1, 2, 8, 16, 24},
                      VoltageCase{"Plain66General", 6600, 7, 1, 1, 3.3, 6.6, 9.9},
                      VoltageCase{"Plain33Arrester", 3300, 10, 1, 1, 1.1, 2.2, 3.3},
                      VoltageCase{"NotRaised115", 11500, 7, 1, 1, 5.75, 11.5, 17.25},
                      VoltageCase{"ArresterRuleNotOnWithstand", 11400, 10, 2, 1, 6, 12, 18},
                      VoltageCase{"WithstandCompletion", 6600, 11, 2, 2, 3.3, 6.6, 19.8},
                      VoltageCase{"ZeroRated", 0, 7, 1, 1, 0, 0, 0},
                      VoltageCase{"LargestFitting", 666660, 7, 1, 1, 333.33, 666.66, 999.99}),
    [](const auto &info) { return std::string(info.param.name); });

// 333.34 kV times 3 is 1000.02 and 666.67 kV times 1.5 is just over 1000, both above 999.99, so no
// group is returned at all, not even those that would fit. 333.33 times 3 is exactly at the limit
// and passes.
TEST(TrTestVoltage, OverflowFillsNothing)
{
    EXPECT_FALSE(sheets::trTestVoltages(333340, 7, 1, 2).has_value());
    EXPECT_FALSE(sheets::trTestVoltages(666670, 21, 2, 1).has_value());
    EXPECT_TRUE(sheets::trTestVoltages(333330, 7, 1, 2).has_value());
}

// ---- the rated-voltage handler over a case --------------------------------------------------

struct RatedFixture : editorTest::RulesFixture
{
    // The base class is built first, so its session exists when doc is constructed on it.
    RatedFixture() : doc(session, cases::CaseFileFolders{}) { onTransformer(); }
    editor::CaseDocument doc;
    double tr(const char *field) { return num(QStringLiteral("T_TR"), QLatin1String(field)); }
    QString grade(const char *field) { return text(QStringLiteral("T_TR"), QLatin1String(field)); }
};

struct HandlerCase
{
    const char *name;
    // Whether a new rated voltage also fills the test voltages.
    bool autoTestv;
    // 2 judges by the group-3 test voltage; 1 judges by the rated voltage unless that is zero.
    int cdvType;
    double kV;
    int testType;
    double t3;          // expected group-3 voltage of each phase afterwards
    double rCal;        // the stored insulation of phase R before
    const char *rGrade; // expected grade of phase R afterwards
};

class TrRatedHandlerTest : public ::testing::TestWithParam<HandlerCase>
{
};

TEST_P(TrRatedHandlerTest, FillsAndJudgesAgain)
{
    const HandlerCase &c = GetParam();
    RatedFixture f;
    f.settings({{QStringLiteral("auto_testv"), c.autoTestv ? 1 : 0}, {QStringLiteral("i_cdv_type"), c.cdvType}});
    f.caseSettings({{QStringLiteral("test_type"), c.testType}});
    // The 5.0 and the grade "X" are markers: a voltage still at 5.0 was not filled, and an "X"
    // left over would mean the phase was not judged again. r_20 is zero so that r_cal is the value
    // judged.
    f.set(QStringLiteral("T_TR"), {{QStringLiteral("t_v3_r"), 5.0}, {QStringLiteral("t_v3_s"), 5.0}, {QStringLiteral("t_v3_t"), 5.0},
                                   {QStringLiteral("r_cal"), c.rCal}, {QStringLiteral("r_20"), 0.0}, {QStringLiteral("r_result"), QStringLiteral("X")}});
    ASSERT_TRUE(sheets::applyRatedVoltage(f.doc, c.kV, 1).ok());
    // The field holds volts, so 11.4 kV is stored as 11400.
    EXPECT_DOUBLE_EQ(f.tr("st_av"), std::round(c.kV * 1000));
    for (const char *field : {"t_v3_r", "t_v3_s", "t_v3_t"})
        EXPECT_DOUBLE_EQ(f.tr(field), c.t3) << field;
    // With the switch on, the recalculation may replace the insulation, so the seeded value is
    // required to survive only with it off.
    if (!c.autoTestv) {
        EXPECT_DOUBLE_EQ(f.tr("r_cal"), c.rCal);
    }
    // Repeats the handler's choice: the group-3 voltage counts when the rated one is zero or the
    // setting is 2, otherwise the rated one.
    const double judgedV = (c.kV == 0 || c.cdvType == 2) ? f.tr("t_v3_r") : c.kV;
    EXPECT_EQ(f.grade("r_result"), editor::chk_1(judgedV, f.tr("r_cal")));
    // The fixed letter backs up the comparison above, which would also hold if both sides were
    // judged wrongly in the same way.
    EXPECT_EQ(f.grade("r_result"), QLatin1String(c.rGrade));
}

// AutoCompletion raises 11.4 to 12 and fills 36. For 400 kV the third group would be 1200, so the
// voltages stay at 5.0, yet the phase is still judged and "X" becomes "G".
INSTANTIATE_TEST_SUITE_P(
    Rated, TrRatedHandlerTest,
    ::testing::Values(HandlerCase{"SwitchOffKeepsVoltagesJudgesByRated", false, 1, 11.4, 1, 5.0, 1.0, "B"},
                      HandlerCase{"SwitchOffZeroRatedJudgesByTestVoltage", false, 1, 0, 1, 5.0, 1e6, "G"},
                      HandlerCase{"ByTestVoltageSetting", false, 2, 11.4, 1, 5.0, 1e6, "G"},
                      HandlerCase{"AutoCompletion", true, 1, 11.4, 2, 36.0, 0, ""},
                      HandlerCase{"OverflowLeavesVoltages", true, 1, 400.0, 2, 5.0, 1e6, "G"}),
    [](const auto &info) { return std::string(info.param.name); });

// Zero is a valid result of the voltage rule, unlike an overflow, so all groups are overwritten
// with zero and the insulation is calculated again. The measured current stays as entered, while
// r_cal drops to 0 and its grade becomes blank.
TEST(TrRatedHandler, ZeroRatedWithAutoZeroesVoltagesAndInsulation)
{
    RatedFixture f;
    f.settings({{QStringLiteral("auto_testv"), 1}});
    f.set(QStringLiteral("T_TR"), {{QStringLiteral("t_v3_r"), 12.0}, {QStringLiteral("ua_10s_r3"), 5.0}, {QStringLiteral("ua_60s_r3"), 5.0},
                                   {QStringLiteral("r_cal"), 300.0}, {QStringLiteral("r_result"), QStringLiteral("G")}});
    ASSERT_TRUE(sheets::applyRatedVoltage(f.doc, 0, 1).ok());
    for (const char *field : {"t_v1_r", "t_v2_r", "t_v3_r", "t_v3_s", "t_v2_t"})
        EXPECT_DOUBLE_EQ(f.tr(field), 0) << field;
    EXPECT_DOUBLE_EQ(f.tr("ua_60s_r3"), 5.0);
    EXPECT_DOUBLE_EQ(f.tr("r_cal"), 0);
    EXPECT_EQ(f.grade("r_result"), QString());
}

// A corrected value other than zero wins over the calculated one, even when it is the worse of the
// two. Phases R and S carry the same pair of values swapped, so taking the wrong field would swap
// their grades.
TEST(TrRatedHandler, JudgesOnTheCorrectedValueWhenThere)
{
    RatedFixture f;
    f.set(QStringLiteral("T_TR"), {{QStringLiteral("r_cal"), 1.0}, {QStringLiteral("r_20"), 1e6}, {QStringLiteral("s_cal"), 1e6}, {QStringLiteral("s_20"), 1.0}});
    ASSERT_TRUE(sheets::applyRatedVoltage(f.doc, 11.4, 1).ok());
    EXPECT_EQ(f.grade("r_result"), editor::chk_1(11.4, 1e6));
    EXPECT_EQ(f.grade("s_result"), editor::chk_1(11.4, 1.0));
    // Makes sure the two values really lead to different grades; otherwise the checks above could
    // not tell them apart.
    EXPECT_NE(f.grade("r_result"), f.grade("s_result"));
}

// ---- editability by fill type ---------------------------------------------------------------

struct EditCase
{
    const char *name;
    int fillType;
    // editable[group-1][column]
    bool editable[3][4];
    // Index into kTrTimes, as for the columns above; it applies to group 3 only.
    int yellowColumn;   // -1: none
};

class TrEditableTest : public ::testing::TestWithParam<EditCase>
{
};

// Tries all twelve boxes of a phase, so a box that is wrongly open fails as well as one that is
// wrongly closed.
TEST_P(TrEditableTest, ReadingBoxes)
{
    const EditCase &c = GetParam();
    for (int g = 1; g <= 3; ++g)
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(sheets::trReadingEditable(c.fillType, g, sheets::kTrTimes[t]), c.editable[g - 1][t]) << g << "/" << t;
            EXPECT_EQ(sheets::trReadingYellow(c.fillType, g, sheets::kTrTimes[t]), g == 3 && t == c.yellowColumn) << g << "/" << t;
        }
}

// Fill types 1, 2 and 5 open one box, group 3 of their source column. Type 6 shares the source
// column of type 1 but opens it in all three groups. Type 3 opens everything and marks nothing
// yellow, because it has no source column.
INSTANTIATE_TEST_SUITE_P(
    FillTypes, TrEditableTest,
    ::testing::Values(EditCase{"NeverSet", 0, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, -1},
                      EditCase{"TenSeconds", 1, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}, 0},
                      EditCase{"SixtySeconds", 2, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}}, 2},
                      EditCase{"Manual", 3, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, -1},
                      EditCase{"Computed", 4, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, -1},
                      EditCase{"TenMinutes", 5, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}, 3},
                      EditCase{"SameAsTenSeconds", 6, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- computed displays ----------------------------------------------------------------------

struct RatioCase
{
    const char *name;
    double a, b;
    bool shown;
    const char *text;
};

class TrRatioTest : public ::testing::TestWithParam<RatioCase>
{
};

TEST_P(TrRatioTest, Formatting)
{
    EXPECT_EQ(sheets::trRatio(GetParam().a, GetParam().b, GetParam().shown), QLatin1String(GetParam().text));
}

// Results are right-aligned in eight characters with two decimals: 2 / 3 gives four blanks and
// 0.67. A zero on either side counts as not measured and gives an empty text, which also avoids
// the division by zero.
INSTANTIATE_TEST_SUITE_P(
    Ratios, TrRatioTest,
    ::testing::Values(RatioCase{"Absorption", 1.5, 1.0, true, "    1.50"}, RatioCase{"Polarisation", 1.0, 0.8, true, "    1.25"},
                      RatioCase{"Rounded", 2.0, 3.0, true, "    0.67"}, RatioCase{"SwitchOff", 1.5, 1.0, false, ""},
                      RatioCase{"ZeroNumerator", 0, 1.0, true, ""}, RatioCase{"ZeroDenominator", 1.5, 0, true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct ChlCase
{
    const char *name;
    // Values in the order ir, it, lr, lt, rCal, r20.
    sheets::PfTest a, b;
    // Affects only the last of the eight cells.
    bool shown20;
    const char *cells[8];
};

class ChlCellsTest : public ::testing::TestWithParam<ChlCase>
{
};

TEST_P(ChlCellsTest, Cells)
{
    const QStringList cells = sheets::chlCells(GetParam().a, GetParam().b, GetParam().shown20);
    ASSERT_EQ(cells.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cells.at(i).trimmed(), QLatin1String(GetParam().cells[i])) << i;
    // A cell is either empty or padded to 15 characters; the comparison above trims and would not
    // notice a wrong width.
    for (const QString &c : cells)
        EXPECT_TRUE(c.isEmpty() || c.size() == 15) << c.toStdString();
}

// FullPair: |10 - 4| = 6, the mean of 2 and 4 is 3, their product 18; then |8 - 2| = 6, mean 2,
// product 12; last the differences 0.3 and 0.5. A zero reading blanks its own cell and the product
// built on it, but not the others. Equal readings, 4 and 4, also show blank, because a difference
// of zero prints as nothing.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ChlCellsTest,
    ::testing::Values(ChlCase{"CurrentDifference", {10, 1, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0}, true, {"6.000", "1.000", "6.000", "", "", "", "", ""}},
                      ChlCase{"SecondReadingEmpty", {10, 1, 5, 2, 1, 1}, {0, 1, 3, 2, 0.5, 0.4}, true, {"", "1.000", "", "2.000", "2.000", "4.000", "0.500", "0.600"}},
                      ChlCase{"EqualReadingsEmpty", {4, 1, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0}, true, {"", "1.000", "", "", "", "", "", ""}},
                      ChlCase{"FullPair", {10, 2, 8, 1, 0.5, 0.6}, {4, 4, 2, 3, 0.2, 0.1}, true, {"6.000", "3.000", "18.000", "6.000", "2.000", "12.000", "0.300", "0.500"}},
                      ChlCase{"TwentyHidden", {10, 2, 8, 1, 0.5, 0.6}, {4, 4, 2, 3, 0.2, 0.1}, false, {"6.000", "3.000", "18.000", "6.000", "2.000", "12.000", "0.300", ""}}),
    [](const auto &info) { return std::string(info.param.name); });

// The printed remark decodes the stored DC/AC position as the sheet's list does.
struct RemarkCase
{
    const char *name;
    int type;
    int ac;
    const char *kind;
};

class TrRemarkKindTest : public ::testing::TestWithParam<RemarkCase>
{
};

// The remark is built from the session and the sheet's kind from plain arguments; both must turn
// the same type and position into the same word.
TEST_P(TrRemarkKindTest, DecodesTheAcPositionByType)
{
    const RemarkCase &c = GetParam();
    editorTest::RulesFixture f;
    f.onTransformer();
    f.settings({{QStringLiteral("prt_rmk"), 1}});
    f.set(QStringLiteral("T_MAIN"), {{QStringLiteral("t_type"), c.type}, {QStringLiteral("ac"), c.ac}, {QStringLiteral("t_result"), QStringLiteral("G")}});
    // The 18.0 in group 3 is the voltage expected as "18KV" in the text.
    f.set(QStringLiteral("T_TR"), {{QStringLiteral("t_v3_r"), 18.0}, {QStringLiteral("ua_60s_r3"), 1.0}});
    // Only the start is compared, so whatever follows the voltage is free to change.
    EXPECT_TRUE(common::GetT_TRRemark(f.session, false).startsWith(QStringLiteral("*耐壓試驗加壓") + QLatin1String(c.kind) + QStringLiteral(" 18KV")))
        << common::GetT_TRRemark(f.session, false).toStdString();
    EXPECT_EQ(sheets::trAcKind(c.type, c.ac), QLatin1String(c.kind));
}

// Position 1 is AC for type 21 and DC for type 11, the pair that a decoder ignoring the type would
// get wrong.
INSTANTIATE_TEST_SUITE_P(
    Types, TrRemarkKindTest,
    ::testing::Values(RemarkCase{"AcWithstandOneIsAc", 21, 1, "AC"}, RemarkCase{"AcWithstandTwoIsDc", 21, 2, "DC"},
                      RemarkCase{"DcWithstandOneIsDc", 11, 1, "DC"}, RemarkCase{"TransformerTwoIsAc", 7, 2, "AC"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
