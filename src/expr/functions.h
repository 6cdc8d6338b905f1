#pragma once

#include "expr/expression.h"

namespace expr {

// Adds the standard functions (iif, alltrim, str, dtoc, …) to r.
void registerStandardFunctions(Registry &r);

// Reads "yyyy-mm-dd" or "yyyy-mm-dd hh:mm[:ss][ AM|PM]" ("/" or "." may separate the date):
// a Date or a DateTime value. False for anything else or an impossible date.
[[nodiscard]] bool parseDateTimeText(const QString &text, Value *out);

// The texts of DTOC(), DTOS(), TTOC() (blanks with separators for an empty date).
QString dateText(const QDate &d);                 // yyyy/mm/dd
QString dateKeyText(const QDate &d);              // yyyymmdd
QString dateTimeText(const QDateTime &t);         // yyyy/mm/dd hh:mm:ss

// A value as the text that TRANSFORM() without a picture and the PAD functions use.
QString valueText(const Value &v);
// TRANSFORM(v, picture): functions "@Z" (blank for zero), "@!" (upper case), "@R" (mask
// literals inserted), "@L" (leading zeros), "@B" (left-justified) and masks of 9 # , . for
// numbers, X 9 # A N ! for texts, Y for logicals.
QString transformValue(const Value &v, const QString &picture);

} // namespace expr
