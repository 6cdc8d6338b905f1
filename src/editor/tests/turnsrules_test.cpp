#include "editor/turnsrules.h"

#include "casefixture.h"

namespace {

using editorTest::Values;

struct TurnsFixture : ::testing::Test, editorTest::CaseFixture
{
    TurnsFixture()
    {
        addItem(QStringLiteral("TR________"), editorTest::kP1, 3, 19);
        addItem(QStringLiteral("HI________"), editorTest::kP1, 4, 23);
        onItem(QStringLiteral("TR________"));
    }
    void onItem(const QString &eqId)
    {
        db::Table &m = table(QStringLiteral("T_MAIN"));
        for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
            if (m.value(QStringLiteral("eq_id")).toString().trimmed() == eqId)
                return;
        ADD_FAILURE() << eqId.toStdString();
    }
    void set(const QString &name, const Values &v) { EXPECT_TRUE(table(name).setValues(v)) << table(name).lastError().toStdString(); }
    double num(const QString &name, const QString &f) { return table(name).value(f).toDouble(); }
    QString text(const QString &name, const QString &f) { return table(name).value(f).toString().trimmed(); }
};

// ---- reference ratio and errors ------------------------------------------------------------

struct TapCase
{
    const char *name;
    const char *tap;
    double kv, v1, v2;
    const char *secondary;
    double measured[3];
    const char *gradeBefore;
    double reference;
    double errors[3];
    const char *gradeAfter;
};

void PrintTo(const TapCase &c, std::ostream *os)
{
    *os << c.name;
}

struct CalcTrxTest : TurnsFixture, ::testing::WithParamInterface<TapCase>
{
};

TEST_P(CalcTrxTest, ReferenceErrorsAndGrade)
{
    const TapCase &c = GetParam();
    const QString t = QStringLiteral("tap") + QLatin1String(c.tap) + QLatin1Char('_');
    set(QStringLiteral("T_TRX"), {{t + QStringLiteral("kv"), c.kv}, {t + QStringLiteral("v"), c.v1}, {t + QStringLiteral("v2"), c.v2},
                                  {QStringLiteral("cn_t1"), QStringLiteral("△")}, {QStringLiteral("cn_t2"), QString::fromUtf8(c.secondary)},
                                  {t + QStringLiteral("t1"), c.measured[0]}, {t + QStringLiteral("t2"), c.measured[1]},
                                  {t + QStringLiteral("t3"), c.measured[2]}, {t + QStringLiteral("i1"), 9.0},
                                  {t + QStringLiteral("s"), QString::fromUtf8(c.gradeBefore)}});
    ASSERT_TRUE(editor::calc_trx(session, QLatin1String(c.tap)).ok());
    EXPECT_DOUBLE_EQ(num(QStringLiteral("T_TRX"), t + QStringLiteral("rv")), c.reference);
    for (int m = 0; m < 3; ++m)
        EXPECT_DOUBLE_EQ(num(QStringLiteral("T_TRX"), t + QStringLiteral("i%1").arg(m + 1)), c.errors[m]) << m + 1;
    EXPECT_EQ(text(QStringLiteral("T_TRX"), t + QStringLiteral("s")), QString::fromUtf8(c.gradeAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Taps, CalcTrxTest,
    ::testing::Values(
        TapCase{"Star", "1", 11.4, 220, 0, "Ｙ", {89.9, 0, 89.6}, "", 89.749, {0.168, 0, -0.166}, "G"},
        TapCase{"Delta", "1", 11.4, 220, 0, "△", {51.9, 0, 0}, "", 51.818, {0.158, 0, 0}, "G"},
        TapCase{"NoSecondary", "1", 11.4, 220, 0, "", {51.9, 0, 0}, "G", 0, {0, 0, 0}, ""},
        TapCase{"LargerLowVoltage", "3", 11.4, 200, 220, "△", {51.818, 0, 0}, "", 51.818, {0, 0, 0}, "G"},
        TapCase{"SecondLowVoltageLarger", "5", 22.8, 380, 440, "Ｙ", {89.7, 0, 0}, "", 89.749, {-0.055, 0, 0}, "G"},
        TapCase{"HandGradeKept", "2", 11.4, 220, 0, "Ｙ", {95, 0, 0}, "B", 89.749, {5.851, 0, 0}, "B"},
        TapCase{"NoHighVoltage", "4", 0, 220, 0, "Ｙ", {89.9, 0, 0}, "B", 0, {0, 0, 0}, ""},
        TapCase{"NoLowVoltage", "4", 11.4, 0, 0, "Ｙ", {89.9, 0, 0}, "", 0, {0, 0, 0}, ""}),
    [](const ::testing::TestParamInfo<TapCase> &i) { return std::string(i.param.name); });

TEST_F(TurnsFixture, OnlyTheGivenTapChanges)
{
    set(QStringLiteral("T_TRX"), {{QStringLiteral("tap1_kv"), 11.4}, {QStringLiteral("tap1_v"), 220}, {QStringLiteral("cn_t2"), QStringLiteral("△")},
                                  {QStringLiteral("tap2_kv"), 11.4}, {QStringLiteral("tap2_v"), 220}});
    ASSERT_TRUE(editor::calc_trx(session, QStringLiteral("1")).ok());
    EXPECT_DOUBLE_EQ(num(QStringLiteral("T_TRX"), QStringLiteral("tap1_rv")), 51.818);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("T_TRX"), QStringLiteral("tap2_rv")), 0);
    EXPECT_TRUE(editor::calc_trx(session, QStringLiteral("6")).ok());
}

// ---- winding resistance grade --------------------------------------------------------------

struct WindingCase
{
    const char *name;
    double hv, lv, lv0;
    const char *before;
    const char *after;
};

void PrintTo(const WindingCase &c, std::ostream *os)
{
    *os << c.name;
}

struct CalcTrx2Test : TurnsFixture, ::testing::WithParamInterface<WindingCase>
{
};

TEST_P(CalcTrx2Test, GradeOfTheRow)
{
    const WindingCase &c = GetParam();
    set(QStringLiteral("T_TRX"), {{QStringLiteral("h2_h3_s"), QString::fromUtf8(c.before)}, {QStringLiteral("h1_h2_s"), QStringLiteral("D")}});
    ASSERT_TRUE(editor::calc_trx2(session, c.hv, c.lv, c.lv0, QStringLiteral("h2_h3_s")).ok());
    EXPECT_EQ(text(QStringLiteral("T_TRX"), QStringLiteral("h2_h3_s")), QString::fromUtf8(c.after));
    EXPECT_EQ(text(QStringLiteral("T_TRX"), QStringLiteral("h1_h2_s")), QStringLiteral("D"));
}

INSTANTIATE_TEST_SUITE_P(Rows, CalcTrx2Test,
                         ::testing::Values(WindingCase{"AllZeroBlanks", 0, 0, 0, "B", ""},
                                           WindingCase{"FirstValueGivesG", 1.2, 0, 0, "", "G"},
                                           WindingCase{"NeutralOnlyGivesG", 0, 0, 0.01, "", "G"},
                                           WindingCase{"HandGradeKept", 1.2, 0.3, 0.2, "B", "B"}),
                         [](const ::testing::TestParamInfo<WindingCase> &i) { return std::string(i.param.name); });

// ---- thermal image -------------------------------------------------------------------------

struct ThermalCase
{
    const char *name;
    double a, b, c, n;
    bool changed;
    const char *result;
    const char *analysis;   // after the tested part's sentence
    bool described;
};

void PrintTo(const ThermalCase &c, std::ostream *os)
{
    *os << c.name;
}

struct ThermalTest : TurnsFixture, ::testing::WithParamInterface<ThermalCase>
{
};

const char kSentence[] = "匯流排部位溫度如熱影像分析圖";

TEST_P(ThermalTest, GradeAndTexts)
{
    const ThermalCase &c = GetParam();
    onItem(QStringLiteral("HI________"));
    set(QStringLiteral("T_HI"), {{QStringLiteral("test_parta"), QStringLiteral(" 匯流排 ")}, {QStringLiteral("temp_a"), c.a},
                                 {QStringLiteral("temp_b"), c.b}, {QStringLiteral("temp_c"), c.c}, {QStringLiteral("temp_n"), c.n},
                                 {QStringLiteral("result"), QStringLiteral("D")}, {QStringLiteral("desc_img"), QStringLiteral("舊說明")},
                                 {QStringLiteral("desc_img_a"), QStringLiteral("舊分析")}, {QStringLiteral("suggest"), QStringLiteral("舊建議")}});
    ASSERT_TRUE(editor::set_hi_desc_img(session).ok());
    auto field = [&](const char *f) { return table(QStringLiteral("T_HI")).value(QLatin1String(f)).toString(); };
    if (!c.changed) {
        EXPECT_EQ(field("result"), QStringLiteral("D"));
        EXPECT_EQ(field("desc_img_a"), QStringLiteral("舊分析"));
        EXPECT_EQ(field("suggest"), QStringLiteral("舊建議"));
        EXPECT_EQ(field("desc_img"), QStringLiteral("舊說明"));
        return;
    }
    EXPECT_EQ(field("result").trimmed(), QLatin1String(c.result));
    const bool good = QLatin1String(c.result) == u"G";
    EXPECT_EQ(field("desc_img_a"), good ? QString::fromUtf8(kSentence) + QString::fromUtf8(c.analysis) : QString());
    EXPECT_EQ(field("suggest"), good ? QStringLiteral("※請定期檢驗") : QString());
    EXPECT_EQ(field("desc_img"), c.described ? QStringLiteral("無明顯過熱現象使用狀況正常") : QStringLiteral("舊說明"));
}

INSTANTIATE_TEST_SUITE_P(
    Temperatures, ThermalTest,
    ::testing::Values(
        ThermalCase{"OnlyB", 0, 45.0, 0, 0, true, "G", "\r\n最高溫度(45℃)", true},
        ThermalCase{"OnlyNWithDecimal", 0, 0, 0, 59.9, true, "G", "\r\n最高溫度(59.9℃)", true},
        ThermalCase{"OnlyAAt60", 60.0, 0, 0, 0, true, "B", "", false},
        ThermalCase{"OnlyNegative", 0, 0, -5, 0, false, "", "", false},
        ThermalCase{"RatioAboveTen", 40.0, 36.0, 0, 0, true, "B", "", false},
        ThermalCase{"RatioBelowTen", 38.0, 36.0, 0, 0, true, "G",
                    "\r\n\u3000\u3000熱點溫度 38℃\u3000參考點溫度 36℃\r\n\u3000\u3000\u3000\u3000溫差 2℃\u3000\u3000溫差比值 5.56％", true},
        ThermalCase{"ThreePhases", 30.5, 32.5, 31.0, 0, true, "G",
                    "\r\n\u3000\u3000熱點溫度 32.5℃\u3000參考點溫度 30.5℃\r\n\u3000\u3000\u3000\u3000溫差 2℃\u3000\u3000溫差比值 6.56％", true},
        ThermalCase{"HalfDegreeRatio", 20.0, 21.0, 0, 0, true, "G",
                    "\r\n\u3000\u3000熱點溫度 21℃\u3000參考點溫度 20℃\r\n\u3000\u3000\u3000\u3000溫差 1℃\u3000\u3000溫差比值 5％", true},
        ThermalCase{"NegativeAmongSeveral", 40.0, -1.0, 0, 0, false, "", "", false},
        ThermalCase{"NoneMeasured", 0, 0, 0, 0, false, "", "", false}),
    [](const ::testing::TestParamInfo<ThermalCase> &i) { return std::string(i.param.name); });

TEST(ThermalTextsTest, RatioOfExactlyTenIsBad)
{
    const editor::ThermalTexts t = editor::thermalTexts(QStringLiteral("端子"), 0, 22.0, 20.0, 0);
    EXPECT_TRUE(t.changed);
    EXPECT_EQ(t.result, QStringLiteral("B"));
    EXPECT_FALSE(t.descriptionSet);
}

} // namespace
