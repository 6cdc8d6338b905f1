#pragma once

#include "db/order.h"
#include "db/recordstore.h"
#include "db/value.h"

#include <QStringList>

#include <functional>

namespace db {

class Table;

// v as read from a field like `from`, converted to what a field like `to` holds: text to
// number reads the leading number, a number to text becomes its text right-aligned in
// from's width and decimals, dates to text as yyyy/MM/dd, text to date from yyyy/MM/dd,
// yyyy-MM-dd or yyyyMMdd (else empty), logicals as T/F. Width cutting is left to the codec.
Value convertValue(const Value &v, const FieldDef &from, const FieldDef &to);

// The leading number of a text as the classic VAL() reads it (0 when there is none).
double leadingNumber(const QString &text);

// Builds records of a destination layout from the current row of a source table by field
// name, with the rules of appendFrom.
class RowCopier
{
public:
    RowCopier(const Table &src, const Structure &dest);
    // The current row of src as a record of dest (memos stored in destMemos).
    [[nodiscard]] bool build(const Table &src, QByteArray &raw, MemoStore &destMemos, QString *err) const;

private:
    struct Map
    {
        int dest;
        int src;
        bool raw; // identical layout: bytes copied as they are
    };
    Structure m_dest;
    QList<Map> m_maps;
    QByteArray m_blank;
};

// Appends the current row of src to dest by field name (RowCopier rules); dest stands on it.
[[nodiscard]] bool appendRow(Table &dest, const Table &src, QString *err);

// Appends the visible rows of src (in its order, filter and scope; rows marked deleted
// only when the source does not hide them) to dest, field by field by name: a dest field
// missing in src stays empty, an extra src field is dropped, other values are converted
// (convertValue); fields of identical layout are copied byte for byte. pred narrows the
// rows. src's position is kept. Returns the number of rows appended, or -1 with *err.
[[nodiscard]] int appendFrom(Table &dest, Table &src, QString *err, const RowPredicate &pred = {});

// Replaces the memo pointers of raw (a record of s read with memos in `from`) by copies of
// the same values stored in `to`.
[[nodiscard]] bool carryMemos(const Structure &s, QByteArray &raw, MemoStore &from, MemoStore &to, QString *err);

// Makes a whole new table file at path with structure s: created under a temporary name in
// the same folder, filled by fill, then renamed over path only when fill succeeded (the
// temporary files are removed otherwise). Without overwrite an existing path is an error.
[[nodiscard]] bool writeNewTable(const QString &path, const Structure &s, bool overwrite,
                   const std::function<bool(RecordStore &out, QString *err)> &fill, QString *err);

// A structure made of the named fields of s (all user fields when names is empty), in the
// order given; unknown names are an error.
[[nodiscard]] bool pickFields(const Structure &s, const QStringList &names, Structure &out, QString *err);

// Copies the visible rows of src to a new table file at path (the named fields only, when
// given), written whole and renamed into place.
[[nodiscard]] bool copyToFile(Table &src, const QString &path, QString *err, const QStringList &fields = {},
                bool overwrite = true, const RowPredicate &pred = {});

// An empty table file with src's structure.
[[nodiscard]] bool copyStructureToFile(Table &src, const QString &path, QString *err, bool overwrite = true);

// Rewrites the table file at path in structure s, rows carried by field name (appendFrom
// rules); rows marked deleted are dropped unless keepDeleted. Needs the file to itself:
// fails when it cannot be opened exclusively. The old file stays when anything fails.
[[nodiscard]] bool rebuildTable(const QString &path, const Structure &s, QString *err, bool keepDeleted = false);

} // namespace db
