#pragma once

#include "base/result.h"
#include "estimating/decimal.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

namespace db {
class DataSession;
}

namespace estimating {

// Item number of position n at level (1 = under the root) in the format list ("壹,一,1,A,a";
// a token may begin with "(", "[" or "{"): bracket, number text, closing bracket and ".".
// A level beyond the list or n = 0 gives ".". Styles 壹 and 一 go on to 999 with 佰/百 and 零,
// then decimal digits.
QString GetItemSz(int level, int n, const QString &list);

// One position of the amount in words: a blank digit gives "" with trim, two blanks without;
// otherwise the financial digit followed by unit.
QString GetCnum(QChar digit, const QString &unit, bool trim);
// Blank: ""; "0": "零" without unit; otherwise the financial digit followed by unit.
QString GetCnum2(QChar digit, const QString &unit);
// The amount in words as read: 壹萬零壹, 壹拾萬; 0 gives "". Whole amounts up to
// 999,999,999,999 (the fraction rounded off); a negative or larger amount fails.
[[nodiscard]] base::Result<QString> CAmt(const Decimal &amount);
// The amount in words aligned with the boxes of a form: nine positions 億仟佰拾萬仟佰拾 and
// units, from the first digit on, zeros as 零 with their unit. Up to 999,999,999.
[[nodiscard]] base::Result<QString> CAmtPositional(const Decimal &amount, bool trim);

// The next print line of at most width bytes (Big5) taken from the front of text, which keeps
// the rest. Words (letter runs, runs of 0-9 . -) move whole to the next line; a word longer
// than the width is hyphenated; a carriage return ends the line; line feeds are dropped. Every
// call takes at least one byte while text is not empty (width below 2 counts as 2).
QByteArray Cut(QByteArray &text, int width);
// The description for print: the formula part removed, "$" and ";" as blanks.
QString TrDesc(const QString &desc);

// Numeric input mask with thousands commas: (10, 2) → "9,999,999.99".
QString GetInputMask(int width, int decimals);
// The manufacturer list fitted into width bytes without cutting a name (unless the first alone
// is longer).
QString GetMf(const QString &list, int width);
// GetMf at the width of WorkBom.remark of the session; the list trimmed when there is none.
QString GetMf(db::DataSession &session, const QString &list);
// The file's modification time as "yyyy/MM/dd HH:mm:ss"; empty when it does not exist.
QString FileUpdateDT(const QString &path);
struct FieldLenDec
{
    int position = 0; // 1-based; 0 when the table or field is absent
    int width = 0;
    int decimals = 0;
};
FieldLenDec GetFieldLenDec(db::DataSession &session, const QString &alias, const QString &field);
// Always "".
QString CHK_SYS_VERSION();

// The price for print: thousands separators, nine integer digits, two decimals when
// withDecimals; zero gives blanks of the same width.
QString PrintPrice(const Decimal &price, bool withDecimals);

// Paper length in 1/10000 inch (rounded up) of a paper-size code (1..41; 24-26 give 0; -1 the
// current paper) for orientation 0 (portrait: its height) or other (its width).
int PaperLen(int code, int orientation);
// The paper that code -1 means (millimetres, portrait); A4 unless set.
void setCurrentPaper(const QSizeF &mm);
// Characters that fit into the layout's field boxes whose expression is expression (case
// ignored): the largest characters per line × lines; 0 when none or the file is unreadable.
int chars(const QString &layoutPath, const QString &expression);
// Detail rows that fit on one page of the layout: (paper length - page header - page footer)
// / detail height; 0 without a detail band or a readable layout.
int GetFrxRows(const QString &layoutPath);

} // namespace estimating
