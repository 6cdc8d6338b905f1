/*
 * Converts between year-month pairs and one running month number, so that counting across a year
 * end is plain addition, and turns a period into its record text and back.
 */
#include "tariff/period.h"

#include <QStringList>

namespace tariff {

int monthNumber(int year, int month)
{
    return year * 12 + month;
}

YearMonth fromMonthNumber(int n)
{
    // Month 12 leaves remainder 0 and a quotient one too high: 1212 is 100/12, not 101/0.
    if (n % 12 == 0)
        return {n / 12 - 1, 12};
    return {n / 12, n % 12};
}

bool isSummer(int month)
{
    return month >= 7 && month <= 10;
}

base::Result<YearMonth> periodEnd(int startYear, int startMonth, int months)
{
    if (startYear < 1 || startMonth < 1 || startMonth > 12 || months < 1 || months > 12)
        return base::fail(QStringLiteral("輸入用電期間不正確"));
    // The start month counts too, hence the minus 1: four months from 100/11 give 1211 + 3 = 1214,
    // which is 101/2.
    return fromMonthNumber(monthNumber(startYear, startMonth) + months - 1);
}

QString periodText(const Period &p)
{
    return QStringList{QString::number(p.start.year), QString::number(p.start.month), QString::number(p.end.year),
                       QString::number(p.end.month)}
        .join(QLatin1Char('\r'));
}

base::Result<Period> parsePeriodText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('\r'));
    if (parts.size() != 4)
        return base::fail(QStringLiteral("輸入用電期間不正確"));
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return base::fail(QStringLiteral("輸入用電期間不正確"));
    }
    return Period{{v[0], v[1]}, {v[2], v[3]}};
}

} // namespace tariff
