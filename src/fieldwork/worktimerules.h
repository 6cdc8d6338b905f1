#pragma once

#include <QDate>
#include <QString>

#include <array>

// The hour rules of work-hour rows: the kind a row takes, its normal and overtime minutes,
// hours in tenths and the meal amount. Pure functions; the entry screen, the check screen,
// the import and the reports all count with these.
namespace fieldwork {

inline const QString kindNormal = QStringLiteral("正常");
inline const QString kindOvertime = QStringLiteral("加班");
inline const QString kindHoliday = QStringLiteral("假日");

// "假日" on a Saturday or Sunday; otherwise "加班" when start (hhmm) lies after normalEnd
// (hhmm, blank: never), else "正常".
QString getkind(const QDate &date, const QString &start, const QString &normalEnd);

// The lunch break of the settings, hhmm; blank bounds mean no break.
struct LunchBreak
{
    QString begin;
    QString end;
};

// Minutes a row counts as normal and as overtime.
struct RowMinutes
{
    int normal = 0;
    int overtime = 0;
};

// "正常": end − start less the part inside the break, as normal minutes; "加班": end − start
// as overtime; "假日": with the break deducted, as overtime. A blank start or end, or any other
// kind, counts nothing. "2400" counts as 24:00.
RowMinutes rowMinutes(const QString &kind, const QString &start, const QString &end, const LunchBreak &lunch);

// minutes / 6 rounded to a whole number, halves away from zero: hours in tenths.
int tenthsOfMinutes(int minutes);
// Tenths as hours with one decimal place, right-aligned in width characters (" 7.5").
QString tenthsText(int tenths, int width = 4);

// True when text is a clock time hhmm (00:00 to 23:59, and 24:00 when asEnd); blanks are not.
bool isClockTime(const QString &text, bool asEnd);

// Amounts paid per meal flag (breakfast, lunch, dinner, late night).
using MealRates = std::array<int, 4>;
// flags[i] × rates[i] summed, plus extra.
int mealAmount(const std::array<int, 4> &flags, int extra, const MealRates &rates);

} // namespace fieldwork
