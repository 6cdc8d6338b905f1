#pragma once

#include "base/result.h"

#include <QString>

namespace tariff {

// A month as one number: ROC year × 12 + month.
int monthNumber(int year, int month);

struct YearMonth
{
    int year = 0;
    int month = 0;
    bool operator==(const YearMonth &) const = default;
};

// The year and month of a month number; a multiple of 12 is month 12 of the year before.
YearMonth fromMonthNumber(int n);

// Summer months are July to October.
bool isSummer(int month);

// A period of usage: start and end month, both included.
struct Period
{
    YearMonth start;
    YearMonth end;
    int months() const { return monthNumber(end.year, end.month) - monthNumber(start.year, start.month) + 1; }
};

// The end of a period of `months` months from start. Refuses a start month outside 1–12, a
// start year below 1 and a month count outside 1–12 with "輸入用電期間不正確".
[[nodiscard]] base::Result<YearMonth> periodEnd(int startYear, int startMonth, int months);

// The period text of a record: start year, start month, end year, end month joined by
// carriage returns, no leading blanks.
QString periodText(const Period &p);
// Reads a period text; fails on anything but four numbers.
[[nodiscard]] base::Result<Period> parsePeriodText(const QString &text);

} // namespace tariff
