#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Value formatting of the shared procedure library: number texts, cell and list tokenizers,
// Big5-width cutting, Chinese numerals and small arithmetic. Every function is stateless and
// total; widths, lengths and positions count Big5 bytes (ASCII one, Chinese two).
// The names are those the report layouts call (see registerCommonFunctions).
namespace common {

// The separator of the cells of a print row.
inline constexpr char16_t kCellSeparator[] = u"{|}";

// --- number reading and the fixed-point text ---------------------------------------------

// The numeric reading of a text: blanks skipped, then an optional sign, digits, an optional
// point and digits. A text that does not begin with a number ("", "SP") reads 0.
double val(const QString &s);

// v rounded to d decimals (halves away from zero on the value's decimal form of 15
// significant digits, so 2.675 gives "2.68" and 0.285 * 10 gives "2.9"), right-aligned in width characters. When it does not fit, fewer decimals are
// written; when even no decimals fit (or v is not finite), width asterisks.
QString strN(double v, int width, int d = 0);

// Fixed-point text of v with d decimals, no leading blanks (fits in 18 characters).
QString rtos(double v, int d = 0);
// As rtos; when d > 0, trailing zeros and then a trailing point are removed ("1.5", "2", "0").
QString rtosX(double v, int d = 0);
// "" when rtosX gives "0", else the rtosX text.
QString RtosX0(double v, int d);
// "" when rtosX gives "0"; "0" for a negative v; else the rtosX text.
QString RtosX1(double v, int d);
// "" when v is 0; "0" for a negative v; else the rtosX text.
QString SpD1(double v, int d);
// "" when v is 0; else v with d decimals right-aligned in 15 characters.
QString V45(double v, int d);
// Trailing zeros of a text with a point (then a point left at the end) become blanks, so the
// length is kept; "" when the result reads "0" after trimming blanks.
QString SpaceZero(const QString &s);
// "" when the numeric reading of s is 0, else s.
QString sZ(const QString &s);
QString BlankIfZero(const QString &s);
// "0" when the numeric reading of s is negative, else s.
QString SpRv(const QString &s);
// "" for 0; 0 with d decimals in w characters for the marker -1; "SP" for the marker -2;
// else r with d decimals right-aligned in w characters.
QString SpRv2(double r, int w, int d);
// Cell i of a "{|}" row read as a number, as fixed-point text with d decimals; "" when z is
// exactly "Z" and the number is 0.
QString numAt(const QString &s, int i, int d, const QString &z = QString());
// A rating pair as "11.4KV", "1.5/2KVA", "400A-630A" (values of 1000 and more in K).
QString VAs(double a, double b, const QString &unit);
// The digits (and points) written just before the first key in s; "" when there are none.
QString GetNum(const QString &s, const QString &key);
// s without its leading "0" characters.
QString LtrimZero(const QString &s);
// Full-width digits made ASCII; every other character unchanged.
QString cno2eno(const QString &s);
// The 20-byte sort key of a registration number: 4 bytes, grade digit, 4-letter prefix,
// number right-aligned in 11 characters with 2 decimals.
QString pnoi(const QString &s);
// "☆" when bit month of flags is set and kind is 1, "○" when set for another kind, else "".
QString sym_sum6(qint64 flags, int kind, int month);
// n with bit b (0 the lowest) inverted; n unchanged for a bit outside 0 to 62.
qint64 BitSwitch(qint64 n, int b);

// --- text helpers ------------------------------------------------------------------------

// Returns the part of text before the first sep and leaves in text what follows it; without
// sep (or with an empty sep) returns the whole text and empties it.
QString CutFirst(QString &text, const QString &sep);
// Cell i (from 1) of a "{|}" row; "" beyond the end or for i below 1.
QString strAt(const QString &s, int i);
// Item n (1 or less: the first) of a comma list, blanks trimmed; "" beyond the end. A text
// without a comma gives the whole text, trimmed, for every n.
QString Word_Th(const QString &s, int n);
// s without trailing characters that are c or have a code of 32 or less.
QString trimlast(const QString &s, QChar c);
// s without trailing characters of code 32 or less.
QString MyTrim(const QString &s);
// Blanks trimmed at both ends, then leading and trailing CR LF pairs removed repeatedly.
QString TrimCrLf(const QString &s);
// s padded with blanks or cut to exactly w bytes; a two-byte character that would be cut in
// half becomes a blank.
QString ExtSpace(const QString &s, int w);
// Both trimmed and joined by sep when both are non-empty after trimming, else the non-empty one.
QString Join2s(const QString &s1, const QString &sep, const QString &s2);

// Returns the longest head of text that fits in w bytes without splitting a two-byte
// character and leaves the rest in text; a text that fits is returned whole (text emptied).
QString CutLine(QString &text, int w);
// Line n (from 1) of s, trimmed, wrapped by CutLine at w; "" when there is no such line
// (also when w is too narrow for the next character).
QString LineAt(const QString &s, int w, int n);
// True when the Big5 bytes end in the first byte of a two-byte character.
bool CutHelfC(const QByteArray &big5);
// The same on the stored bytes of s (db::toStoredBytes: a character U+0080–U+00FF that Big5
// cannot hold is its one byte, so "ab" + chr(186) ends in a first byte); false for text that
// cannot be stored.
bool CutHelfC(const QString &s);

struct PlaceLines
{
    QString line1;  // at most 18 bytes
    QString line2;  // the rest
};
// Splits a place name into the two report lines t_place_l1 and t_place_l2.
PlaceLines Set_T_Place(const QString &place);

// --- Chinese numerals --------------------------------------------------------------------

// "Ο" (U+039F), "一" … "九" for 0 to 9; "" otherwise.
QString TrN2C(int n);
// Chinese numeral of 0 to 999 ("十", "十五", "二十一", "一Ο五"); "" otherwise.
QString TrN2CN(int n);
// Digits as TrN2C numerals and "-" as "│" (U+2502); every other character unchanged.
QString TrH2F(const QString &s);

// --- arithmetic --------------------------------------------------------------------------

// a / b; 0 when b is 0.
double dvd(double a, double b);
// (a + b) / 2 when both are non-zero, else a + b.
double myavg(double a, double b);
// The mean of the non-zero values; 0 when all are 0.
double avg3(double a, double b, double c);
double avgx(const QList<double> &values);
// sqrt(1 + 1/x²); 0 for x = 0 (there is no value there).
double fmx(double x);
// The record that GoRecno positions on: n itself, or recordCount + 1 (end of table) when n
// is 0, negative or past the last record.
int goRecnoTarget(int n, int recordCount);

} // namespace common
