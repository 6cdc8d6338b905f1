#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Dates in the calendar of the Republic of China (ROC year = western year - 1911) and month
// arithmetic. An empty date is a null QDate; every function accepts it.
namespace common {

// "108/02/15": three-digit ROC year, month and day zero-filled; "" for the empty date and
// for a ROC year outside 1 to 999, which has no such form.
QString dtoc9(const QDate &d);
// The date of "yyy/mm/dd": year from bytes 1-3, month from bytes 5-6, day from bytes 8-9,
// each read as a number (separators not examined). Empty for a blank text or a day that
// does not exist.
QDate ctod9(const QString &s);
// The date of "yyymmdd" (bytes 1-3, 4-5, 6-7); empty as for ctod9.
QDate ctod7(const QString &s);
// "108年2月15日"; with fixed, " 108年 2月15日" (year in 4 places, month and day in 2) and
// "   年  月  日" for the empty date, which gives "" without fixed.
QString cdate(const QDate &d, bool fixed = false);
// "2019.2.15"; "" for the empty date.
QString edate(const QDate &d);
// "108/1～108/12": the numbers written plainly, the full-width tilde between the months.
QString TrDateRange(int year1, int month1, int year2, int month2);
// The date n months later (n may be negative), the day moved back to the month's last day
// where the month is shorter. The empty date stays empty.
QDate AddMonth(const QDate &d, int n);
// year * 12 + month; 0 for the empty date.
int Mons(const QDate &d);

// The dispatch dates of one quotation (rows of dw_finish, an empty date where none was
// entered) in dtoc9 form, ascending with empty dates first, joined by CR LF; "" for none.
QString GetDateTw(QList<QDate> dispatchDates);
// The lowest of the dates within [from, to] (a bound that is the empty date is open); an
// empty dispatch date counts as lower than every date, so it qualifies when there is no lower
// bound and then makes the result empty. The empty date when none qualifies.
QDate GetDateTw1(const QList<QDate> &dispatchDates, const QDate &from, const QDate &to);

} // namespace common
