#pragma once

#include "base/result.h"
#include "db/fielddef.h"

#include <QByteArray>
#include <QString>

namespace db {
class DataSession;
class Table;
}

// The small lists kept as text in the memo fields `past` and `foster` of an employee: one line
// per row of the list's cursor, in the cursor's order and its declared field order, written in
// the classic delimited form: fields separated by commas, texts in double quotes (trailing
// blanks dropped, a quote inside a text doubled), dates as yyyymmdd (a blank date empty),
// numbers bare; every line ended by CR LF. Reading is lenient: quotes are optional, a blank
// date reads empty, a short line leaves its last fields blank, a lone quote inside a text is
// kept.
namespace personnel {

enum class MemoList { Past, Foster };

// The cursor of each list: `past` (past_co, work, call, C 20 each) and `foster` (f_id C 10,
// f_name C 12, f_relation C 10, f_birth D, f_inu N 1).
db::Structure memoListStructure(MemoList list);
QString memoListAlias(MemoList list);

// Creates the list's empty cursor in session under its alias (it becomes current).
[[nodiscard]] base::Result<db::Table *> createMemoListCursor(db::DataSession &session, MemoList list);

// The delimited text of the rows of t not marked deleted (Big5 bytes), in record order.
[[nodiscard]] base::Result<QByteArray> delimitedText(db::Table &t);
// Appends the lines of bytes (Big5) to t, one row per line; blank lines are skipped. A value
// that its field cannot hold (a wrong date, text past the width) is cut or left blank.
[[nodiscard]] base::Status appendDelimited(db::Table &t, const QByteArray &bytes);

// The same through a file, as the dialogs hand the memo over: the text is written to a new
// file in folder, appended from it and the file removed; closing, the rows are written to a
// new file, read back whole and the file removed.
[[nodiscard]] base::Status loadMemoThroughFile(db::Table &t, const QString &memoText, const QString &folder);
[[nodiscard]] base::Result<QString> memoTextThroughFile(db::Table &t, const QString &folder);

// The memo text of a list (decoded from Big5) and back.
QString memoTextOf(const QByteArray &bytes);
QByteArray memoBytesOf(const QString &text);

// The number of dependants in the company's health insurance: the lines whose last field is
// the flag 1 (the sequence "1" CR in the text).
int insuredCount(const QString &fosterText);

} // namespace personnel
