#include "cases/testsheets.h"

#include "cases/casecursors.h"

#include "db/session.h"
#include "db/table.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace cases;

TEST(TestSheets, EarthResistanceGradeAndStandard)
{
    struct Grade { double test, standard; const char *grade; };
    const Grade grades[] = {{9.99, 10, "G"}, {10, 10, "G"}, {10.01, 10, "D"}, {0, 0, "G"}, {1, 0, "D"}};
    for (const Grade &g : grades)
        EXPECT_EQ(gndGrade(g.test, g.standard), QString::fromLatin1(g.grade)) << g.test << " " << g.standard;

    struct Kind { const char *type; double standard; };
    const Kind kinds[] = {{"特種接地", 10}, {" 第一種接地 ", 25}, {"第二種接地", 50}, {"第三種接地", 100},
                          {"靜電接地", 5}, {"避雷針接地", 10}, {"LORRY", 10}, {"lorry", -1}, {"其他", -1}};
    for (const Kind &k : kinds)
        EXPECT_EQ(gndStandard(QString::fromUtf8(k.type)).value_or(-1), k.standard) << k.type;

    db::DataSession s;
    ASSERT_TRUE(newcursor(s, CursorWidths{}));
    db::Table *gnd = s.table("T_GND");
    EXPECT_TRUE(gnd->appendValues({{"eq_id", "_A"}, {"order_no", 1}, {"std_r", 10}, {"test_r", 5}, {"result", "G"}})) << qPrintable(gnd->lastError());
    ASSERT_TRUE(setGndType(*gnd, QStringLiteral("第一種接地")));
    EXPECT_EQ(gnd->value("std_r").toDouble(), 25);
    ASSERT_TRUE(setGndType(*gnd, QStringLiteral("自訂")));
    EXPECT_EQ(gnd->value("std_r").toDouble(), 25) << "an unknown kind keeps the standard";
    ASSERT_TRUE(setGndMeasured(*gnd, 30));
    EXPECT_EQ(gnd->value("result").toString(), QStringLiteral("D"));
    ASSERT_TRUE(setGndStandard(*gnd, 30));
    EXPECT_EQ(gnd->value("result").toString(), QStringLiteral("G"));
}

TEST(TestSheets, UserCopyChoice)
{
    db::DataSession s;
    ASSERT_TRUE(newcursor(s, CursorWidths{}));
    db::Table *items = s.table("T_MAIN");
    EXPECT_TRUE(items->appendValues({{"eq_id", "_A"}})) << qPrintable(items->lastError());

    struct Case { UserCopy kind; bool use; int number; const char *useField; int storedUse; const char *numField;
                  int storedNo; const char *name; };
    const Case cases[] = {
        {UserCopy::TurnsRatio, true, 0, "use_crpt", 1, "crpt_no", 1, "C2-1"},
        {UserCopy::TurnsRatio, true, 4, "use_crpt", 1, "crpt_no", 4, "C2-4"},
        {UserCopy::TurnsRatio, false, 0, "use_crpt", 0, "crpt_no", 4, ""},
        {UserCopy::TurnsRatio, true, 9, "use_crpt", 1, "crpt_no", 1, "C2-1"},
        {UserCopy::EarthResistance, true, 6, "use_d1rpt", 1, "d1rpt_no", 6, "G1-6"},
        {UserCopy::EarthResistance, false, 2, "use_d1rpt", 0, "d1rpt_no", 6, ""},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(setUserCopy(*items, c.kind, c.use, c.number));
        EXPECT_EQ(items->value(c.useField).toDouble(), c.storedUse) << c.useField << c.number;
        EXPECT_EQ(items->value(c.numField).toDouble(), c.storedNo) << c.numField << c.number;
        EXPECT_EQ(userCopyName(*items, c.kind), QString::fromLatin1(c.name)) << c.number;
    }
    EXPECT_EQ(items->value("crpt_no").toDouble(), 1) << "the other kind is untouched";
}

TEST(TestSheets, SwitchBitsOfTFlag)
{
    db::DataSession s;
    ASSERT_TRUE(newcursor(s, CursorWidths{}));
    db::Table *ry = s.table("T_DCO_RY");
    EXPECT_TRUE(ry->appendValues({{"eq_id", "_A"}, {"t_flag", 5}})) << qPrintable(ry->lastError());
    struct Step { int bit; bool on; double flags; };
    const Step steps[] = {{10, true, 1029}, {0, false, 1028}, {2, false, 1024}, {31, true, 1024.0 - 2147483648.0},
                          {31, false, 1024}, {10, true, 1024}};
    for (const Step &st : steps) {
        ASSERT_TRUE(setFlagBit(*ry, "t_flag", st.bit, st.on)) << st.bit;
        EXPECT_EQ(ry->value("t_flag").toDouble(), st.flags) << st.bit;
        EXPECT_EQ(flagBit(*ry, "t_flag", st.bit), st.on) << st.bit;
    }
    EXPECT_FALSE(setFlagBit(*ry, "t_flag", 32, true));
}

TEST(TestSheets, CachedThermalPictureName)
{
    EXPECT_EQ(hiPictureCachePath("/tmp/run", "_PRJ000001", "_EQ0000001", 'A', "C:/pics/IR_0001.JPG"),
              QDir("/tmp/run").filePath("_PRJ000001_EQ0000001_A.JPG"));
    EXPECT_EQ(hiPictureCachePath("/tmp/run/", "_P", "_E", 'B', "photo.png"), QStringLiteral("/tmp/run/_P_E_B.png"));
}
