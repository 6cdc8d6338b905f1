#pragma once

#include "base/result.h"

#include <QString>

namespace db { class DataSession; }

// The XML files exchanged with the handheld collectors.
namespace common {

// The root element of every collector file the program writes.
inline constexpr const char *kCollectorRoot = "VFPData";

// Writes the visible rows of the open cursor `cursor` of session as a collector file: the UTF-8
// byte-order mark, the declaration naming "utf-8", the root element, one element per row named
// after the cursor and in it one element per field (its name in lower case), in field order.
// Values: dates yyyy-mm-dd ("" when empty), date-times yyyy-mm-ddThh:mm:ss, numbers with the
// field's decimals, logicals "true"/"false", texts without trailing blanks, memos whole (a
// carriage return kept as a character reference), binary values in base 64; characters XML
// cannot hold are left out. The file is written under a temporary name and renamed over
// `file`, replacing it without a question; a failure leaves the old file. Keeps the cursor's
// row. Fails when the cursor is not open or the file cannot be written.
base::Status CreateCollectXml(db::DataSession &session, const QString &cursor, const QString &file);

// Creates in session the cursor `cursor` (place C(40), item C(6), desc C(50), result C(50),
// level N(1)) and fills it from a collector's item-result file: for each record under the root,
// an element whose name begins with "場所編號" sets the current place; each child of "items"
// gives a row (its attribute "text" cut at the first blank into code and description, its first
// child node's text as result, level 1), followed by the "subitem" elements of its first
// "subitems" at level 2. Other elements are skipped; values are cut to the widths between
// characters, and characters Big5 cannot hold become "?". No DTD or external entity is read: a
// file that declares entities, or nests elements deeper than 64 levels, is refused. A file that
// cannot be read, is refused or is not well-formed leaves the cursor empty and fails with the
// parser's line and column. The current place runs on in document order, also from one record
// into the next. Shows no message.
base::Status ReadCollectorXml(db::DataSession &session, const QString &file, const QString &cursor);

} // namespace common
