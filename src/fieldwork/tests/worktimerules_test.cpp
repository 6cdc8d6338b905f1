/*
 * Checks the worktime rules that work on plain values, without a folder or session: the kind of a
 * row, its minutes, their rounding and text, valid clock times and meal prices. The kind decides
 * how minutes are counted, since it selects the normal or the overtime total and whether the break
 * is deducted. Most tests are tables of cases, so a new edge case is one more line.
 */
#include "fieldwork/worktimerules.h"

#include <gtest/gtest.h>

namespace {

using namespace fieldwork;

// The weekend is decided before the time, so a Saturday morning is already a holiday. On a weekday
// only a start after normalEnd is overtime: 1700 is still normal, 1701 is not. With an empty
// normalEnd even 2300 stays normal.
struct KindCase
{
    const char *name;
    QDate date;
    const char *start;
    const char *normalEnd;
    QString kind;
};

class KindRule : public testing::TestWithParam<KindCase> {};

TEST_P(KindRule, GivesTheKindOfTheDayAndStart)
{
    const KindCase &c = GetParam();
    EXPECT_EQ(getkind(c.date, QLatin1String(c.start), QLatin1String(c.normalEnd)), c.kind);
}

// 2026-12-25 is a Friday.
INSTANTIATE_TEST_SUITE_P(Days, KindRule, testing::Values(
    KindCase{"WeekdayMorning", QDate(2026, 12, 25), "0800", "1700", kindNormal},
    KindCase{"WeekdayAtNormalEnd", QDate(2026, 12, 25), "1700", "1700", kindNormal},
    KindCase{"WeekdayAfterNormalEnd", QDate(2026, 12, 25), "1701", "1700", kindOvertime},
    KindCase{"WeekdayNoNormalEnd", QDate(2026, 12, 25), "2300", "", kindNormal},
    KindCase{"SaturdayMorning", QDate(2026, 12, 26), "0800", "1700", kindHoliday},
    KindCase{"SundayEvening", QDate(2026, 12, 27), "1900", "1700", kindHoliday},
    KindCase{"Monday", QDate(2026, 12, 28), "1800", "1700", kindOvertime}),
    [](const testing::TestParamInfo<KindCase> &i) { return std::string(i.param.name); });

// normal and overtime are minutes. Holiday time is expected under overtime, and an unknown kind or
// a missing start or end gives 0 for both.
struct HoursCase
{
    const char *name;
    QString kind;
    const char *start, *end;
    int normal, overtime;
};

class RowHours : public testing::TestWithParam<HoursCase> {};

TEST_P(RowHours, CountsTheMinutesOfTheKindAroundTheBreak)
{
    const HoursCase &c = GetParam();
    // The break is 1200 to 1300 in every case. Normal 0800 to 1700 is 540 - 60 = 480, and 1100 to
    // 1230 keeps only the 60 minutes before the break. A row wholly inside the break is not cut:
    // 1210 to 1250 stays 40. Overtime keeps the break (540), a holiday loses it (480).
    const RowMinutes m = rowMinutes(c.kind, QLatin1String(c.start), QLatin1String(c.end),
                                    {QStringLiteral("1200"), QStringLiteral("1300")});
    EXPECT_EQ(m.normal, c.normal);
    EXPECT_EQ(m.overtime, c.overtime);
}

// The break cases in the order the break rule tries them.
INSTANTIATE_TEST_SUITE_P(Kinds, RowHours, testing::Values(
    HoursCase{"NormalBeforeBreak", kindNormal, "0800", "1200", 240, 0},
    HoursCase{"NormalAfterBreak", kindNormal, "1300", "1700", 240, 0},
    HoursCase{"NormalInsideBreak", kindNormal, "1210", "1250", 40, 0},
    HoursCase{"NormalOverBreak", kindNormal, "0800", "1700", 480, 0},
    HoursCase{"NormalEndsInBreak", kindNormal, "1100", "1230", 60, 0},
    HoursCase{"NormalStartsInBreak", kindNormal, "1230", "1400", 60, 0},
    HoursCase{"OvertimeKeepsBreak", kindOvertime, "0800", "1700", 0, 540},
    HoursCase{"HolidayDeductsBreak", kindHoliday, "0800", "1700", 0, 480},
    HoursCase{"ImportedEndOfDay", kindOvertime, "2200", "2400", 0, 120},
    HoursCase{"NoEnd", kindNormal, "0800", "", 0, 0},
    HoursCase{"NoStart", kindHoliday, "", "1700", 0, 0},
    HoursCase{"UnknownKind", QStringLiteral("其他"), "0800", "1700", 0, 0}),
    [](const testing::TestParamInfo<HoursCase> &i) { return std::string(i.param.name); });

TEST(Tenths, RoundHalvesAwayFromZero)
{
    // A tenth of an hour is 6 minutes. 3 minutes is half a tenth and rounds up to 1, 8 is 1.33 and
    // gives 1, 9 is 1.5 and gives 2; -3 goes to -1, away from zero.
    const struct { int minutes, tenths; } cases[] = {
        {0, 0}, {2, 0}, {3, 1}, {6, 1}, {8, 1}, {9, 2}, {57, 10}, {63, 11}, {-3, -1}, {-2, 0}, {480, 80},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tenthsOfMinutes(c.minutes), c.tenths) << c.minutes;
}

TEST(Tenths, TextIsRightAlignedWithOneDecimal)
{
    // The text is padded to four characters so that columns line up. For -5 the whole part is 0
    // and has no sign of its own, yet the minus must still show.
    EXPECT_EQ(tenthsText(0), QStringLiteral(" 0.0"));
    EXPECT_EQ(tenthsText(75), QStringLiteral(" 7.5"));
    EXPECT_EQ(tenthsText(125), QStringLiteral("12.5"));
    EXPECT_EQ(tenthsText(-5), QStringLiteral("-0.5"));
}

TEST(ClockTime, AcceptsOnlyTimesOfTheDay)
{
    // 2400 is valid only as an end, and nothing after it is. Minutes stop at 59, and the text must
    // be exactly four digits, so "800" and "08 0" are refused.
    const struct { const char *text; bool asEnd, ok; } cases[] = {
        {"0000", false, true}, {"2359", false, true}, {"2400", true, true}, {"2400", false, false},
        {"2401", true, false}, {"0860", false, false}, {"2500", true, false}, {"08 0", false, false},
        {"", true, false},     {"800", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isClockTime(QLatin1String(c.text), c.asEnd), c.ok) << c.text << c.asEnd;
}

TEST(Meals, FlagsPricedByTheRatesPlusTheExtra)
{
    // Flags and rates pair up by position: {0,1,1,0} with an extra of 25 is 80 + 90 + 25 = 195.
    // The extra is added even when the rates price nothing.
    const MealRates rates{60, 80, 90, 100};
    EXPECT_EQ(mealAmount({0, 0, 0, 0}, 0, rates), 0);
    EXPECT_EQ(mealAmount({1, 0, 0, 0}, 0, rates), 60);
    EXPECT_EQ(mealAmount({0, 1, 1, 0}, 25, rates), 195);
    EXPECT_EQ(mealAmount({1, 1, 1, 1}, 0, rates), 330);
    EXPECT_EQ(mealAmount({1, 1, 1, 1}, 40, MealRates{}), 40);
}

} // namespace
