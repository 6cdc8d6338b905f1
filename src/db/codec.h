#pragma once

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
bool decodeField(const Structure &s, int i, const QByteArray &raw, MemoStore *memos,
                 Value &out, QString *err);

// Encodes v into field i of raw. Text is cut to the width in Big5 bytes without splitting a
// character; a character Big5 cannot hold fails with *err. Numbers are written right-aligned
// with the field's decimals, rounded half away from zero on the decimal value, and give the
// overflow mark (asterisks) when too wide. Null sets the null bit (or blanks the field
// when it is not nullable). False with *err set; raw is then unchanged.
bool encodeField(const Structure &s, int i, const Value &v, QByteArray &raw, MemoStore *memos,
                 QString *err);

// Delete flag of a raw record.
inline bool isDeletedRecord(const QByteArray &raw) { return !raw.isEmpty() && raw.at(0) == '*'; }
inline void setDeletedRecord(QByteArray &raw, bool deleted) { if (!raw.isEmpty()) raw[0] = deleted ? '*' : ' '; }

} // namespace db
