#pragma once

#include "db/fielddef.h"

#include <QList>
#include <QString>

#include <functional>


namespace db {
class DataSession;
class Table;
}

// Table, file and list-layout helpers of the shared procedure library: working cursors with a
// table's layout, the structure check, field lookups, page filling, safe file names, folder
// removal, waiting for files and the column layouts of lists (".set" files).
namespace common {

// --- folders ---------------------------------------------------------------------------

// The program folder (list layouts) and the run's temporary folder used below. An empty
// argument keeps the built-in default: the executable's folder when writable, else the
// user's application-data folder; the system temporary folder + "RE50/". Both end in "/".
void setHelperFolders(const QString &appDir, const QString &tempDir);
QString helperAppDir();
QString helperTempDir();

// --- cursors and tables -----------------------------------------------------------------

// An empty cursor cursorName with the fields of the table file at tablePath (opened shared and
// read-only under a free alias and closed again). It is current afterwards; null + *err when
// the table cannot be read.
db::Table *CreateCursorFromDbf(db::DataSession &session, const QString &cursorName,
                               const QString &tablePath, QString *err = nullptr);

// Parses an extra field text: entries "name T(w)" or "name T(w,d)" separated by ","
// (a "," inside the parentheses belongs to the entry); names in upper case. Fixed-width
// types (D L M G I Y T B) may omit the parentheses. False + *err on a malformed entry.
[[nodiscard]] bool parseExtraFields(const QString &text, QList<db::FieldDef> &out, QString *err = nullptr);

// An empty cursor newName with the fields of the open table or cursor source followed by the
// extra fields; current afterwards. Null + *err when source is not open or the text is bad.
db::Table *CreateCursorFromAlias(db::DataSession &session, const QString &newName,
                                 const QString &source, const QString &extraFields = QString(),
                                 QString *err = nullptr);

// A cursor (kind beginning with "CURSOR", any case; with one tag per row whose index letter is
// not blank: "A" ascending, others descending) or a table file folder + name + ".dbf" (no
// tags, replacing one that exists) from the rows of the open table "tbs" whose dbf_name is
// tableName (compared as the name with one blank added, at most 8 characters). Current
// afterwards; null + *err when tbs is missing, has no row of that name or creation fails.
db::Table *CreateTable(db::DataSession &session, const QString &tableName, const QString &folder,
                       const QString &kind, QString *err = nullptr);

// --- field lookups ---------------------------------------------------------------------

// The 1-based row of the field named exactly name (case included) in fields; 0 when absent.
int FindAFieldPos(const QList<db::FieldDef> &fields, const QString &name);
// The 1-based position of field (upper-cased) among the user fields of the open table alias;
// 0 when the table or the field is absent.
int GetFieldNo(db::DataSession &session, const QString &alias, const QString &field);
// Width and decimals of field (or "alias.field") of the open table alias, as a query of that
// column gives them. False, leaving width and decimals untouched, when there is no such column.
[[nodiscard]] bool GetField_Len_Dec(db::DataSession &session, const QString &alias, const QString &field,
                      int &width, int &decimals);

// --- structure check ---------------------------------------------------------------------

// Checks the table file at path against fieldList ("NAME,T,w,d;NAME2,T,w,d"; decimals may be
// omitted): missing fields are appended, fields of another type, width or decimals take the
// specified ones. Returns true when a change was needed; the table is then rewritten in the
// new layout (rows carried by field name) through a new file renamed over the old one only when
// complete; a failed rewrite leaves the old table, shows "無法更新資料檔格式 [ " + path + " ]"
// and still returns true. A table that cannot be had exclusively is left alone: false, silently.
[[nodiscard]] bool ChkFields(const QString &path, const QString &fieldList);

// Makes alias current when it is open; always true.
[[nodiscard]] bool SelectAlias(db::DataSession &session, const QString &alias);

// Appends blank rows to the current table until its row count is a multiple of rowsPerPage.
// Returns the number appended; -1 when there is no current table or an append failed.
// A count below 1 appends nothing.
int AppendBlankRows(db::DataSession &session, int rowsPerPage);

// --- files and folders -----------------------------------------------------------------

// Deletes folder with every file (read-only and hidden ones too) and sub-folder; symbolic links
// are removed, never followed. Refuses (false, nothing deleted) a folder that is not allowedRoot
// itself or below it, and a root that is empty or a file-system root. True when folder is gone.
[[nodiscard]] bool RemoveFiles(const QString &folder, const QString &allowedRoot);

// A new path helperTempDir() + a record id + ".TMP"; the file is not created.
QString GetTmpFileName();

// The user's documents folder, or an empty text when the system has none.
QString GetMyDocDir();

// The response text of address. This build has no web transfer component: always empty.
QString RunURL(const QString &address, const QString &prompt);

// text made usable as one file or folder name: trimmed, each of : < > \ / * + ? | replaced by
// its full-width form (：＜＞＼／＊＋？｜), control characters removed, and trailing dots and
// blanks removed (so "." and ".." become empty). Never contains a path separator.
QString VFN(const QString &text);

struct FileReadyOptions
{
    int timeoutMs = 120000;      // gives up (false) after this long; 0: one attempt only
    int pollMs = 500;            // pause between attempts, events processed meanwhile
    std::function<void(const QString &)> status;   // shows path + "產生中..." while waiting
    std::function<bool()> cancelled;               // besides Esc: true gives up
};
// True as soon as the file can be opened for reading. While it cannot, waits (processing
// events) and gives up with false on Esc, on options.cancelled() or after the time-out.
[[nodiscard]] bool FileReady(const QString &path, const FileReadyOptions &options = FileReadyOptions());

// The size of the one directory entry that path (its file-name part may hold the wildcards * and
// ?; every other character is literal) matches; -1 when it matches none or more than one.
qint64 FileSize(const QString &path);

// --- list layouts ----------------------------------------------------------------------

// The ".set" file of a list layout name in the program folder.
QString listLayoutPath(const QString &name);
} // namespace common
