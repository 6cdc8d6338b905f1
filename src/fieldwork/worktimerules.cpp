/*
 * Turns a row's date and hhmm texts into a kind, minutes and tenths of hours. getkind chooses the
 * kind, rowMinutes counts by it, and tenthsOfMinutes rounds the result for tenthsText.
 */
#include "fieldwork/worktimerules.h"

#include "common/cycles.h"

namespace fieldwork {

QString getkind(const QDate &date, const QString &start, const QString &normalEnd)
{
    const int day = date.dayOfWeek();
    if (day == Qt::Saturday || day == Qt::Sunday)
        return kindHoliday;
    // Strictly later: with normalEnd "1730", a start of "1730" is still normal and "1731" is
    // overtime.
    if (!normalEnd.trimmed().isEmpty() && start > normalEnd)
        return kindOvertime;
    return kindNormal;
}

RowMinutes rowMinutes(const QString &kind, const QString &start, const QString &end, const LunchBreak &lunch)
{
    RowMinutes m;
    if (start.trimmed().isEmpty() || end.trimmed().isEmpty())
        return m;
    const QString k = kind.trimmed();
    // With lunch 1200 to 1300, 0800 to 1730 gives 570 - 60 = 510 minutes.
    if (k == kindNormal)
        m.normal = common::GetMinutes2(start, end, lunch.begin, lunch.end);
    else if (k == kindOvertime)
        m.overtime = common::GetMinutes1(start, end);
    else if (k == kindHoliday)
        m.overtime = common::GetMinutes2(start, end, lunch.begin, lunch.end);
    return m;
}

int tenthsOfMinutes(int minutes)
{
    const int sign = minutes < 0 ? -1 : 1;
    const int a = minutes * sign;
    // Integer form of a / 6 + 0.5: 45 minutes give 96 / 12 = 8.
    return sign * ((a * 2 + 6) / 12);
}

QString tenthsText(int tenths, int width)
{
    // The sign is set apart because -5 / 10 is 0; -5 becomes "-0.5".
    const int a = tenths < 0 ? -tenths : tenths;
    QString text = QString::number(a / 10) + QLatin1Char('.') + QString::number(a % 10);
    if (tenths < 0)
        text.prepend(QLatin1Char('-'));
    return text.rightJustified(width, QLatin1Char(' '));
}

bool isClockTime(const QString &text, bool asEnd)
{
    if (text.size() != 4)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int h = text.left(2).toInt(), m = text.mid(2).toInt();
    // Only an end may be "2400".
    if (h == 24 && m == 0)
        return asEnd;
    return h < 24 && m < 60;
}

int mealAmount(const std::array<int, 4> &flags, int extra, const MealRates &rates)
{
    int sum = extra;
    for (int i = 0; i < 4; ++i)
        sum += flags[i] * rates[i];
    return sum;
}

} // namespace fieldwork
