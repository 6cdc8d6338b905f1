#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db { class DataSession; }
namespace cases { struct CaseFileFolders; }

// The case editor's operations that take nodes and items out of a case or bring them in, over
// the working cursors of a data session (ONELINE, T_MAIN and the detail cursors related to it).
// Every function keeps the session's selected table; none shows a message.
namespace editor {

// Deletes the item eqId: its rows of every detail table of its type, then its T_MAIN row.
[[nodiscard]] base::Status deleteItem(db::DataSession &s, const QString &eqId);
// Deletes node id depth first: each child node in order, then the node's items with their
// detail rows, then the node's row.
[[nodiscard]] base::Status removeid(db::DataSession &s, const QString &id);
// Deletes node id with its subtree and items, and closes up the numbering of its siblings.
[[nodiscard]] base::Status removeonelineids(db::DataSession &s, const QString &id);

// One row of the item list in its display order.
struct ListedItem
{
    QString eqId;
    bool selected = false;
};
// Deletes the selected items of rows and numbers the others 1 … k in the order given; returns
// the ids deleted.
[[nodiscard]] base::Result<QStringList> removetestids(db::DataSession &s, const QList<ListedItem> &rows);

// What a clearing removes.
enum class Clearing { Diagram, TestData };
// Diagram: every node and every test row, then the root row (rootId, name "TPC", "3f3w",
// 11400) alone; TestData: every test row, the nodes stay. RESULT is not touched.
[[nodiscard]] base::Status clearCase(db::DataSession &s, Clearing what, const QString &rootId);

// Loads the case file dbz into the working cursors (merge: beside the case's own nodes under
// the root, with fresh ids; else in place of them) and gives every item prjId.
[[nodiscard]] base::Status importCaseFile(db::DataSession &s, const QString &dbz, bool merge,
                                          const cases::CaseFileFolders &folders, const QString &prjId);

// The order numbers of the items of a node after moving the item at position from (0-based,
// in order number) to the typed number, clamped to 1 … n: the items between shift by one.
// Writes T_MAIN and returns the number the item got.
[[nodiscard]] base::Result<int> moveItemToOrder(db::DataSession &s, const QString &node, const QString &eqId, int typed);
// Exchanges the order numbers of two items.
[[nodiscard]] base::Status swapItemOrders(db::DataSession &s, const QString &a, const QString &b);

// The program-wide holders of the item list's Get and Put: maker, type and year-month of the
// taken item, and its detail row (every field, memos included) and a breaker's T_BK2 row.
struct HeldItem
{
    db::Value main_mf;
    db::Value main_type;
    db::Value main_mk_ym;
    QList<db::Value> cliparray;    // empty: nothing held
    QList<db::Value> cliparray2;   // empty: no T_BK2 row held
};
HeldItem &heldItem();

// Takes item eqId into heldItem(); returns the name of its detail table (upper case), empty
// when its type has none (nothing is then taken).
[[nodiscard]] base::Result<QString> getItemData(db::DataSession &s, const QString &eqId);
// Writes the held data into item eqId, whose detail table must be table: mf, type and mk_ym,
// every held detail field but eq_id and the memos, and a breaker's T_BK2 row. A different
// table fails with "只有同類測試可以抄用內容" and changes nothing.
[[nodiscard]] base::Status putItemData(db::DataSession &s, const QString &eqId, const QString &heldTable);
// The message of a Put into an item of another detail table.
QString otherKindText();

} // namespace editor
