#pragma once

#include <QList>
#include <QString>

// The cell formats of the power-company and authority tables. Every function is total: a number
// wider than its fixed width is written in full, never cut or starred.
namespace reports::cells {

// v with n decimals, trailing zeros and then a trailing point removed (1.50 gives "1.5").
QString d(double v, int n);
// v with n decimals right-aligned in w characters (leading blanks kept).
QString w(double v, int width, int n);
// As w without the leading blanks.
QString l(double v, int n);
// "" when text reads as the number 0 (a text without a leading number counts as 0), else text.
QString z(const QString &text);
// "0" when text reads as a negative number, else text.
QString neg0(const QString &text);
// "" for 0, "0" for a negative v, else d(v, n).
QString relay(double v, int n);
// The mean of the values that are not 0; 0 when all are 0.
double avg(const QList<double> &values);
// The rating text of v with unit: 1000 and more in thousands with "K" ("11.4KV"), smaller
// values as they are ("630A"), "" for 0.
QString rating(double v, const QString &unit);
// The stored grade, trailing blanks removed; "G" for a non-blank grade when good is set.
QString grade(const QString &stored, bool good);
// The cells joined by the cell separator.
QString join(const QList<QString> &cellList);

// The four ratio figures (cells 19 to 22 of the relay table) of a ratio text such as
// "11400/110V", "22.8KV/110V", "200/5A" or "100-200/5A".
QList<QString> ratioFigures(const QString &ratio);
// The first 16 characters of text laid into "XXXX。-XXXX。-XXXX。-XXXX。", trailing blanks
// removed; blank characters in every place when text is empty and blank is set.
QString relayTimes(const QString &text, bool blank);
// The minutes right-aligned in two places, ":", the seconds in two digits ("9:05" as " 9:05").
QString minutesSeconds(double minutes, double seconds);

} // namespace reports::cells
