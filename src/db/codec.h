#pragma once

#include "base/result.h"
#include "db/recordstore.h"
#include "db/value.h"

namespace db {

// Field codecs: the one place where record bytes become values and back.
// Text fields are Big5 (code page 950) unless the field is binary.

// A record of this structure with every field blank and the delete flag clear.
QByteArray blankRecord(const Structure &s);

// Decodes field i of raw. Memo fields read through memos (may be null for a table
// without memos). An empty field gives the type's empty value (blank text, 0, empty date,
// .F.); a nullable field whose null bit is set gives Null. False with *err on damage.
[[nodiscard]] bool decodeField(const Structure &s, int i, const QByteArray &raw, MemoStore *memos,
                 Value &out, QString *err);

// Encodes v into field i of raw. Text is cut to the width in Big5 bytes without splitting a
// character; a character Big5 cannot hold fails with *err. Numbers are written right-aligned
// with the field's decimals, rounded half away from zero on the decimal value, and give the
// overflow mark (asterisks) when too wide. Null sets the null bit (or blanks the field
// when it is not nullable). False with *err set; raw is then unchanged.
[[nodiscard]] bool encodeField(const Structure &s, int i, const Value &v, QByteArray &raw, MemoStore *memos,
                 QString *err);

// Checks that encodeField would take v for field i, storing nothing (memos included).
base::Status checkField(const Structure &s, int i, const Value &v);

// Encodes each (field, value) pair into raw: the values kept in the record first, then the
// memos, each of them checked before the first is stored. A refused value (a character Big5
// cannot hold, a number out of range, a wrong type) stores nothing and leaves raw as it was.
// Only a failing memo store can fail after memos were stored; their blocks are then left
// unreferenced.
base::Status encodeFields(const Structure &s, const QList<std::pair<int, Value>> &values, QByteArray &raw,
                          MemoStore *memos);

// True when field i of raw holds no value: blanks (or zeros for binary types), a zero
// memo pointer, an empty date. Tells a blank number from a stored 0.
bool isBlankField(const Structure &s, int i, const QByteArray &raw);
// True when field i has a null bit and it is set.
bool isNullField(const Structure &s, int i, const QByteArray &raw);

// The stored bytes of field i, untranslated; and their replacement (bytes must have the
// field's width; false otherwise). Lets an unchanged field be written back byte for byte.
QByteArray rawField(const Structure &s, int i, const QByteArray &raw);
[[nodiscard]] bool setRawField(const Structure &s, int i, const QByteArray &bytes, QByteArray &raw);

// v as an N field of this width and decimals stores it: right-aligned, rounded half away
// from zero on its shortest decimal form; width asterisks when it does not fit.
QByteArray formatNumber(double v, int width, int decimals);

// Delete flag of a raw record.
inline bool isDeletedRecord(const QByteArray &raw) { return !raw.isEmpty() && raw.at(0) == '*'; }
inline void setDeletedRecord(QByteArray &raw, bool deleted) { if (!raw.isEmpty()) raw[0] = deleted ? '*' : ' '; }

} // namespace db
