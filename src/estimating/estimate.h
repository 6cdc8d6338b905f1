#pragma once

#include "base/result.h"
#include "estimating/decimal.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace db {
class DataSession;
class Table;
}

namespace estimating {

// Row types of the item rows.
enum RowType { Folder = 0, Item = 1, Remark = 2, Analysis = 3 };

// The lock bit of the amounts (value 2); no other bit is used.
bool IsLockAmount(int lock);

// Numeric fields of the item rows that hold quantities, prices and amounts.
enum class BomNum { Qty, Price, Discount, Oprice, Amount, Fac, Bkamount, Cost, QtyP, Itemno, Type, DisType };
// Numeric fields of the header row.
enum class BaseNum { Amount, Price, DisType, Dec1, Dec10, Dec100, Dec1000, Decs };

// One estimate document: the item rows (WorkBom) and the header row (WorkBase) of a data
// session, with the tree of the rows that are not marked deleted. Numbers are read from and
// written as the fields' decimal text. The tree and what shapes it (ids, parents, sequence
// numbers, types, the formulas of the descriptions) is taken when the object is made and again
// by reload(); the operations here that change it reload it themselves.
//
// Failures stick: the first bad read (a damaged number) or refused write (a value too wide
// for its field, named with row and field) is kept in status(), later writes are skipped, and
// every operation stops at its next step.
class Estimate
{
public:
    // The cursors bomAlias and baseAlias of session; fails when either is missing or lacks a
    // field the operations need. The header is the first row of baseAlias.
    [[nodiscard]] static base::Result<Estimate> open(db::DataSession &session,
                                                     const QString &bomAlias = QStringLiteral("WorkBom"),
                                                     const QString &baseAlias = QStringLiteral("WorkBase"));
    Estimate(db::Table &bom, db::Table &base);

    db::Table &bom() const { return *m_bom; }
    db::Table &header() const { return *m_base; }
    const QString &rootId() const { return m_root; }

    // Builds the tree again from the rows.
    void reload();
    // Record numbers of the children of parentId in ascending itemno (equal numbers in record
    // order); analysis rows appear under their group key.
    const QList<int> &children(const QString &parentId) const;
    // Record number of the row id, 0 when there is none.
    int recnoOf(const QString &id) const;

    // Field access by record number (0 or the root id: the header where it applies).
    QString id(int recno) const;
    QString parentId(int recno) const;
    QString text(int recno, const QString &field) const;
    int type(int recno) const;
    int itemno(int recno) const;
    // The description holds a formula (a formula row), and that formula (empty when invalid
    // brackets leave none).
    bool isFormulaRow(int recno) const;
    QString formula(int recno) const;
    int lock(int recno) const;
    Decimal num(int recno, BomNum f) const;
    void set(int recno, BomNum f, const Decimal &v);
    // num / den rounded once, to the field's own decimals (0 when den is 0).
    void setQuotient(int recno, BomNum f, const Decimal &num, const Decimal &den);
    void setLock(int recno, int lock);
    Decimal head(BaseNum f) const;
    void setHead(BaseNum f, const Decimal &v);
    int headLock() const;

    // Writes the item-row changes still held for the row last written (changes of one row are
    // written together when the operations move on to another row and when they end).
    void flush();

    bool ok() const { return m_status.ok(); }
    const base::Status &status() const { return m_status; }
    void failWith(const QString &message);

private:
    void go(int recno) const;
    void goHeader() const;
    QString rowLabel(int recno) const;

    db::Table *m_bom;
    db::Table *m_base;
    QString m_root;
    std::array<int, 12> m_bomField{};
    std::array<int, 8> m_baseField{};
    int m_id = -1, m_idPriv = -1, m_lock = -1, m_desc = -1, m_itemnoC = -1, m_baseLock = -1;
    struct RowInfo
    {
        bool known = false;
        int type = 0;
        int itemno = 0;
        bool formulaRow = false;
        QString id, parent, formula;
    };
    const RowInfo *info(int recno) const;
    const QByteArray *held(int field) const;
    std::vector<RowInfo> m_rows; // by record number
    QHash<QString, QList<int>> m_children;
    QHash<QString, int> m_byId;
    QList<int> m_none;
    base::Status m_status = base::ok();
    mutable int m_heldRow = 0;                            // row whose changes are held
    mutable QList<std::pair<int, QByteArray>> m_held;     // field → stored bytes
};

// Flushes the estimate's held changes when the scope ends.
class FlushGuard
{
public:
    explicit FlushGuard(Estimate &e) : m_e(e) {}
    ~FlushGuard() { m_e.flush(); }
    FlushGuard(const FlushGuard &) = delete;
    FlushGuard &operator=(const FlushGuard &) = delete;

private:
    Estimate &m_e;
};

// The header file's path of an item file: the path upper-cased with ".BOM" replaced by
// ".PRJ"; empty when the upper-cased path holds no ".BOM".
QString GetWorkBaseName(const QString &bomPath);
// The existing file that path names when letters may differ in case, folder by folder; the
// path itself when nothing matches (so that a new file keeps the given spelling).
QString findPathIgnoringCase(const QString &path);
// The header file beside an item file as it is found on disk: GetWorkBaseName's file looked up
// without regard to case, else the item file's real folder and stem with ".prj".
QString workBaseFile(const QString &bomPath);

// Level of a row: start plus the parent steps from it up to the root (the root gives start).
int GetLevel(const Estimate &e, const QString &id, int start);

// The one-field description and its split (sym_split "$", sym_middle ";").
QString GetDesc(const QString &desc1, const QString &desc2, const QString &spec1, const QString &spec2);
struct DescParts
{
    QString desc1, desc2, spec1, spec2;
};
DescParts DvdDescX(const QString &text);
// Cuts text at the Big5 widths of the product fields desc1, desc2, spec1, spec2 one after the
// other (widths read from the open table "products").
[[nodiscard]] base::Result<DescParts> DvdDesc(db::DataSession &session, const QString &text);
struct KindParts
{
    QString kind, subKind;
};
[[nodiscard]] base::Result<KindParts> DvdKind(db::DataSession &session, const QString &text);
// Cuts text at the given Big5 widths one after the other; a double-byte character is never
// split (it goes whole into the next piece).
QStringList cutAtWidths(const QString &text, const QList<int> &widths);

// The description without its formula part, "$" and ";" as blanks, wrapped at word boundaries
// into at most four lines of at most width Big5 bytes; count = non-empty lines.
struct SplitLines
{
    QStringList lines; // always four
    int count = 0;
};
SplitLines SplitLine(const QString &text, int width);

// Empty cursors with the structure of the data folder's templates bom.dbf / prj.dbf (aliases
// WorkBom / WorkBase when empty); the field settings of quotations may have resized them.
[[nodiscard]] base::Status CreateCursorBom(db::DataSession &session, const QString &tablesDir,
                                           const QString &alias = QString());
[[nodiscard]] base::Status CreateCursorBase(db::DataSession &session, const QString &tablesDir,
                                            const QString &alias = QString());

// Appends row id of the item rows and, for a folder, its subtree (parent before children,
// children in sequence order) to the clipboard cursor.
[[nodiscard]] base::Status SE_CopyToClipboard(Estimate &e, db::Table &clipboard, const QString &id);
// Appends the clipboard under newParent with fresh ids; its top rows take the numbers after
// lastItemno. The clipboard keeps the fresh ids, so a second paste gives other ones again.
// Rows marked deleted in the clipboard are carried too.
[[nodiscard]] base::Status SE_AppendFromClipboard(Estimate &e, db::Table &clipboard, const QString &newParent,
                                                  int lastItemno);
// Gives the current row of table a fresh id and the new parent; a folder's children (rows of
// that table whose parent was oldId) follow recursively. The table stays on the row.
[[nodiscard]] base::Status ChangeId(db::Table &table, const QString &oldId, const QString &newParent);
// Appends every row of source to target by field name; no file is used.
[[nodiscard]] base::Status AppendFromCursor(db::Table &target, db::Table &source);

} // namespace estimating
