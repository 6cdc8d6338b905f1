#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace db { class DataSession; class Table; }

// The test-item clipboard: tables "Clip_" + a working cursor's name in this running copy's own
// temporary folder (helperTempDir), with the cursor's fields (memos included). A node copy
// fills Clip_ONELINE and the fourteen item tables; an item copy fills the item tables and
// deletes Clip_ONELINE, so that a node paste never combines older nodes with newer items. A
// paste renews the ids inside the clipboard tables and leaves them on disk, so the same
// clipboard can be pasted again. The tables are open only while an operation runs; every
// operation gives the session back its selected table.
namespace common {

// Clipboard kinds.
enum ClipKind { ClipNodes = 1, ClipItems = 2 };

// The fourteen test tables of a case in save order (the catalogue's t_files).
QStringList clipItemTables();
// The path of the clipboard table of a cursor name; an extension given is kept (upper-cased).
QString GetClipFile(const QString &table);
// Creates the empty clipboard table of the working cursor name of s (same fields, a memo file
// when it has memos), replacing an earlier one; the cursor keeps its row. Returns the path.
[[nodiscard]] base::Result<QString> NewClipDbf(db::DataSession &s, const QString &cursor);
// Deletes every clipboard file (.DBF, .CDX, .FPT) of ONELINE and the item tables.
void DeleteClipFiles();
// Whether a node paste (Clip_ONELINE) or an item paste (Clip_T_MAIN) can be offered.
bool clipHasNodes();
bool clipHasItems();

// Replaces the clipboard with a copy of nodes (kind 1: each node with its subtree in order
// number, depth first, then every item of the copied nodes with its detail rows) or items
// (kind 2). ids holds 10-character ids one after the other. The root is never copied (the
// caller refuses it). The caller records the copy's customer.
[[nodiscard]] base::Status CopyToClipboard(db::DataSession &s, int kind, const QString &ids);

// The open clipboard tables of a running copy or paste, by cursor name.
struct ClipTables
{
    db::DataSession &s;
    QStringList opened;   // aliases to close
    db::Table *table(const QString &cursor) const;
};
// Copies node id of ONELINE and, depth first in order number, every node below it into the
// open Clip_ONELINE.
[[nodiscard]] base::Status InsertIntoClipboard(ClipTables &clip, const QString &id);

// Who pastes: the copy's customer against the current one decides whether a node paste gives
// the items the current case's prj_id.
struct PasteTarget
{
    QString copiedCustomer;
    QString currentCustomer;
    QString prjId;
    std::function<QString()> makeId;
};
// Renews one copied node x (old id) inside the clipboard tables: a new id, parent p, order
// n + 1; its items new ids, the new node, orders 1, 2, ...; their detail rows the new item ids;
// its copied children the same, numbered 1, 2, ... in file order.
[[nodiscard]] base::Status ChangeIDs(ClipTables &clip, const QString &x, const QString &p, int n,
                                     const PasteTarget &who);
// Pastes the clipboard under node p (kind 1: the copied top nodes after p's last child) or onto
// it (kind 2: the items after p's last item), with fresh ids. Returns the last new item id of
// an item paste (empty otherwise). Fails when a clipboard table or a cursor is missing or a
// row cannot be written.
[[nodiscard]] base::Result<QString> AppendFromClipboard(db::DataSession &s, const QString &p, int kind,
                                                        const PasteTarget &who);

} // namespace common
