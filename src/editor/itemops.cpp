/*
 * Deletes, clears, imports, renumbers and copies the nodes and test items of a case by moving the
 * session's cursors and writing their current rows. Detail cursors related to T_MAIN follow its
 * row, so T_MAIN has to stand on an item before that item's detail rows are touched. Deletions
 * build on each other: removeonelineids calls removeid, which calls deleteItem for each item.
 * getItemData and putItemData share the one HeldItem behind heldItem(). A failed write ends the
 * operation at once, and the rows written before it stay written.
 */
#include "editor/itemops.h"

#include "cases/casefile.h"
#include "common/clipboard.h"
#include "common/treehelpers.h"
#include "db/fielddef.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/onelinerules.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace editor {

namespace {

const QString kMain = QStringLiteral("T_MAIN");
const QString kOneline = QStringLiteral("ONELINE");

QString text(const db::Table &t, const QString &field)
{
    return t.value(field).toString().trimmed();
}

// Prefers the table's own error text and falls back to a general message with the alias when there
// is none.
base::Status refused(const db::Table &t)
{
    return base::fail(t.lastError().isEmpty() ? QStringLiteral("資料無法寫入: ") + t.alias() : t.lastError());
}

base::Status missing(const QString &name)
{
    return base::fail(QStringLiteral("找不到資料表: ") + name);
}

// T_MAIN on the row of item eqId; false when there is none.
bool onItem(db::Table &main, const QString &eqId)
{
    // On success the cursor stays on the row found, which the callers rely on to read and write
    // the item. Only the stored id is trimmed, so eqId has to come without padding.
    for (bool on = main.goTop(); on && !main.eof(); on = main.skip())
        if (text(main, QStringLiteral("eq_id")) == eqId)
            return true;
    return false;
}

// A copy of what renumbering needs from a T_MAIN row. The record number leads back to the row
// after the cursor has moved.
struct ItemRow
{
    int recno;
    QString eqId;
    int order;
};

// The items of node, in order number (stable for equal numbers).
QList<ItemRow> itemsOf(db::Table &main, const QString &node)
{
    // The list is complete before a caller writes or deletes, so those changes cannot disturb the
    // scan.
    QList<ItemRow> out;
    for (bool on = main.goTop(); on && !main.eof(); on = main.skip())
        if (text(main, QStringLiteral("id")) == node)
            out.append({main.recno(), text(main, QStringLiteral("eq_id")), int(main.value(QStringLiteral("ckt_no")).toDouble())});
    std::stable_sort(out.begin(), out.end(), [](const ItemRow &a, const ItemRow &b) { return a.order < b.order; });
    return out;
}

// Leaves T_MAIN on the record written.
base::Status setOrder(db::Table &main, int recno, int order)
{
    if (!main.goTo(recno) || !main.setValue(QStringLiteral("ckt_no"), order))
        return refused(main);
    return base::ok();
}

// The detail row of table the relation shows for the current item (its first), or the first
// row with eqId when the table does not follow T_MAIN; false when the item has none.
bool onDetail(db::Table &detail, db::Table &main, const QString &eqId)
{
    // A related cursor shows only rows of the item T_MAIN stands on, so its first row will do
    // without comparing eq_id. An unrelated cursor shows the rows of other items too and needs the
    // comparison.
    const bool related = detail.relationParent() == &main;
    for (bool on = detail.goTop(); on && !detail.eof(); on = detail.skip())
        if (related || text(detail, QStringLiteral("eq_id")) == eqId)
            return true;
    return false;
}

QList<db::Value> rowValues(const db::Table &t)
{
    // A hidden column gets an empty value instead of being left out, so that index i in the list
    // stays field i of the table. putRow depends on these positions.
    QList<db::Value> out;
    const db::Structure &st = t.structure();
    for (int i = 0; i < st.count(); ++i)
        out.append(st.field(i).type == '0' ? db::Value() : t.value(i));
    return out;
}

// Writes held into the current row of t: every field but the first (the item id), the memos
// and the hidden columns.
base::Status putRow(db::Table &t, const QList<db::Value> &held)
{
    // Fields are matched by position, and the shorter of the two lists sets the end: with 3 held
    // values and 5 fields, fields 1 and 2 are written. Field 0 keeps the target's own item id.
    const db::Structure &st = t.structure();
    QList<std::pair<QString, db::Value>> values;
    for (int i = 1; i < st.count() && i < held.size(); ++i) {
        const db::FieldDef &f = st.field(i);
        if (f.type == '0' || db::isMemoLike(f.type))
            continue;
        values.append({f.name, held.at(i)});
    }
    if (!t.setValues(values))
        return refused(t);
    return base::ok();
}

} // namespace

QString otherKindText()
{
    return QStringLiteral("只有同類測試可以抄用內容");
}

HeldItem &heldItem()
{
    // One instance, made on the first call and kept until the program ends, so a Get in one case
    // can be followed by a Put in another.
    static HeldItem held;
    return held;
}

base::Status deleteItem(db::DataSession &s, const QString &eqId)
{
    db::Table *main = s.table(kMain);
    if (!main)
        return missing(kMain);
    // An item that is not there counts as deleted, which lets undo code call this for an item
    // whose row was never added.
    if (!onItem(*main, eqId))
        return base::ok();
    // Type and record number are read while T_MAIN is on the item: the type chooses the detail
    // tables, the number leads back for the last step.
    const int type = int(main->value(QStringLiteral("t_type")).toDouble());
    const int recno = main->recno();
    // Detail rows go before the T_MAIN row, because related cursors need T_MAIN on the item to
    // show them. If one deletion fails, the item is still listed in T_MAIN and can be deleted
    // again.
    for (const QString &name : common::detailTablesOf(type)) {
        db::Table *d = s.table(name);
        if (!d)
            return missing(name);
        const bool related = d->relationParent() == main;
        for (bool on = d->goTop(); on && !d->eof(); on = d->skip())
            if ((related || text(*d, QStringLiteral("eq_id")) == eqId) && !d->deleteRecord())
                return refused(*d);
    }
    if (!main->goTo(recno) || !main->deleteRecord())
        return refused(*main);
    return base::ok();
}

base::Status removeid(db::DataSession &s, const QString &id)
{
    db::SelectGuard keepSelected(s);
    db::Table *oneline = s.table(kOneline);
    db::Table *main = s.table(kMain);
    if (!oneline || !main)
        return missing(oneline ? kMain : kOneline);
    // The tree is read once, and the recursion works on this list while rows disappear from
    // ONELINE. The record numbers in it have to stay valid through those deletions.
    const QList<NodeRow> rows = nodeRows(*oneline);
    QSet<QString> reached;
    std::function<base::Status(const QString &)> remove = [&](const QString &node) -> base::Status {
        // Each node is handled once, so parent links that form a ring end here instead of
        // recursing without end.
        if (reached.contains(node))
            return base::ok();
        reached.insert(node);
        // For node A with children B and C the order is B's subtree, C's subtree, A's items, A's
        // row. A node's own row goes last, so a failure further down leaves it in place.
        for (const NodeRow &c : childrenOf(rows, node))
            if (const base::Status st = remove(c.id); !st.ok())
                return st;
        for (const ItemRow &item : itemsOf(*main, node))
            if (const base::Status st = deleteItem(s, item.eqId); !st.ok())
                return st;
        // An id without a row in ONELINE is no error; its children and items have been removed by
        // now.
        if (const std::optional<NodeRow> r = findNode(rows, node))
            if (!oneline->goTo(r->recno) || !oneline->deleteRecord())
                return refused(*oneline);
        return base::ok();
    };
    const base::Status st = remove(id);
    // The cursor is put on the first row after a failure as well.
    oneline->goTop();
    return st;
}

base::Status removeonelineids(db::DataSession &s, const QString &id)
{
    db::Table *oneline = s.table(kOneline);
    if (!oneline)
        return missing(kOneline);
    // Parent and order number are taken before the deletion, since the renumbering needs them when
    // the row is gone.
    const std::optional<NodeRow> node = findNode(nodeRows(*oneline), id);
    if (!node)
        return base::ok();
    if (const base::Status st = removeid(s, id); !st.ok())
        return st;
    // The siblings are read afresh after the deletion. With orders 1, 2, 3, 4 and node 2 removed,
    // 3 becomes 2 and 4 becomes 3; lower numbers are not written.
    for (const NodeRow &sibling : childrenOf(nodeRows(*oneline), node->parent))
        if (sibling.order > node->order)
            if (!oneline->goTo(sibling.recno) || !oneline->setValue(QStringLiteral("ckt_no"), sibling.order - 1))
                return refused(*oneline);
    return base::ok();
}

base::Result<QStringList> removetestids(db::DataSession &s, const QList<ListedItem> &rows)
{
    db::SelectGuard keepSelected(s);
    db::Table *main = s.table(kMain);
    if (!main)
        return missing(kMain).failure();
    QStringList removed;
    // Counts only rows that are kept and found in T_MAIN. For a, b (selected), c the result is a =
    // 1, c = 2, and a listed id without a T_MAIN row uses up no number.
    int k = 0;
    for (const ListedItem &row : rows) {
        if (row.selected) {
            if (const base::Status st = deleteItem(s, row.eqId); !st.ok())
                return st.failure();
            removed << row.eqId;
        } else if (onItem(*main, row.eqId)) {
            if (!main->setValue(QStringLiteral("ckt_no"), ++k))
                return refused(*main).failure();
        }
    }
    return removed;
}

base::Status clearCase(db::DataSession &s, Clearing what, const QString &rootId)
{
    QStringList cursors = common::clipItemTables();
    if (what == Clearing::Diagram)
        cursors.prepend(kOneline);
    // The detail cursors before T_MAIN, whose emptying moves them.
    std::stable_partition(cursors.begin(), cursors.end(), [](const QString &n) { return n.compare(kMain, Qt::CaseInsensitive) != 0; });
    for (const QString &name : cursors) {
        db::Table *t = s.table(name);
        if (!t)
            return missing(name);
        // A table that is not open or refuses stops the clearing, with the tables before it in the
        // list already emptied.
        if (!t->zap())
            return refused(*t);
    }
    if (what == Clearing::Diagram) {
        // The loop above has already found ONELINE and returned if it was not open, so the pointer
        // is not tested again. The empty id_priv gives the root no parent.
        db::Table *oneline = s.table(kOneline);
        if (!oneline->appendValues({{QStringLiteral("id"), rootId}, {QStringLiteral("id_priv"), QString()},
                                    {QStringLiteral("name"), QStringLiteral("TPC")}, {QStringLiteral("ph_wire"), QStringLiteral("3f3w")},
                                    {QStringLiteral("voltage"), 11400}}))
            return refused(*oneline);
    }
    return base::ok();
}

base::Status importCaseFile(db::DataSession &s, const QString &dbz, bool merge, const cases::CaseFileFolders &folders,
                            const QString &prjId)
{
    db::SelectGuard keepSelected(s);
    if (const base::Status loaded = cases::appenddbz(s, dbz, merge, folders); !loaded.ok())
        return loaded;
    db::Table *main = s.table(kMain);
    if (!main)
        return missing(kMain);
    // In a merge this covers the items the case had before as well as the loaded ones. Rows that
    // already carry prjId are not written.
    for (bool on = main->goTop(); on && !main->eof(); on = main->skip())
        if (text(*main, QStringLiteral("prj_id")) != prjId && !main->setValue(QStringLiteral("prj_id"), prjId))
            return refused(*main);
    main->goTop();
    return base::ok();
}

base::Result<int> moveItemToOrder(db::DataSession &s, const QString &node, const QString &eqId, int typed)
{
    db::Table *main = s.table(kMain);
    if (!main)
        return missing(kMain).failure();
    const QList<ItemRow> items = itemsOf(*main, node);
    const auto at = std::find_if(items.begin(), items.end(), [&](const ItemRow &r) { return r.eqId == eqId; });
    if (at == items.end())
        return base::fail(QStringLiteral("找不到測試項目: ") + eqId);
    const int o = at->order;
    // The item was found, so the list has at least one entry and the range 1 … n is never empty.
    const int n = clampOrder(typed, int(items.size()));
    if (n == o)
        return n;
    // Only items between the old and the new place move. With orders 1 to 5, moving 2 to 4 turns 3
    // into 2 and 4 into 3; moving 4 to 2 turns 3 into 4 and 2 into 3. The moved item is skipped
    // here and gets its number after the loop.
    for (const ItemRow &r : items) {
        if (r.eqId == eqId)
            continue;
        int order = r.order;
        if (n > o && r.order > o && r.order <= n)
            order = r.order - 1;
        else if (n < o && r.order >= n && r.order < o)
            order = r.order + 1;
        if (order != r.order)
            if (const base::Status st = setOrder(*main, r.recno, order); !st.ok())
                return st.failure();
    }
    if (const base::Status st = setOrder(*main, at->recno, n); !st.ok())
        return st.failure();
    return n;
}

base::Status swapItemOrders(db::DataSession &s, const QString &a, const QString &b)
{
    db::Table *main = s.table(kMain);
    if (!main)
        return missing(kMain);
    // Both records and both numbers are read before the first write, so a missing b changes
    // nothing. T_MAIN is left on b.
    if (!onItem(*main, a))
        return base::fail(QStringLiteral("找不到測試項目: ") + a);
    const int ra = main->recno();
    const int oa = int(main->value(QStringLiteral("ckt_no")).toDouble());
    if (!onItem(*main, b))
        return base::fail(QStringLiteral("找不到測試項目: ") + b);
    const int rb = main->recno();
    const int ob = int(main->value(QStringLiteral("ckt_no")).toDouble());
    if (const base::Status st = setOrder(*main, ra, ob); !st.ok())
        return st;
    return setOrder(*main, rb, oa);
}

base::Result<QString> getItemData(db::DataSession &s, const QString &eqId)
{
    db::Table *main = s.table(kMain);
    if (!main)
        return missing(kMain).failure();
    // Puts T_MAIN back on its earlier record on every way out, since taking data should not move
    // the item list.
    db::RecordGuard keep(*main);
    if (!onItem(*main, eqId))
        return base::fail(QStringLiteral("找不到測試項目: ") + eqId);
    const int type = int(main->value(QStringLiteral("t_type")).toDouble());
    const QStringList tables = common::detailTablesOf(type);
    if (tables.isEmpty())
        return QString();
    // Filled locally and handed over at the end, so a failure, or a type without detail tables,
    // leaves the data held before untouched.
    HeldItem held;
    held.main_mf = main->value(QStringLiteral("mf"));
    held.main_type = main->value(QStringLiteral("type"));
    held.main_mk_ym = main->value(QStringLiteral("mk_ym"));
    for (int i = 0; i < tables.size(); ++i) {
        db::Table *d = s.table(tables.at(i));
        if (!d)
            return missing(tables.at(i)).failure();
        // The first table fills cliparray, a further one cliparray2. An item without a detail row
        // leaves its list empty, which putItemData reads as nothing to write.
        if (onDetail(*d, *main, eqId))
            (i == 0 ? held.cliparray : held.cliparray2) = rowValues(*d);
    }
    heldItem() = held;
    return tables.first();
}

base::Status putItemData(db::DataSession &s, const QString &eqId, const QString &heldTable)
{
    db::Table *main = s.table(kMain);
    if (!main)
        return missing(kMain);
    if (!onItem(*main, eqId))
        return base::fail(QStringLiteral("找不到測試項目: ") + eqId);
    // Item and kind are checked before the first write, so a refused Put leaves the target as it
    // was.
    const QStringList tables = common::detailTablesOf(int(main->value(QStringLiteral("t_type")).toDouble()));
    if (tables.isEmpty() || heldTable.isEmpty() || tables.first().compare(heldTable, Qt::CaseInsensitive) != 0)
        return base::fail(otherKindText());
    const HeldItem &held = heldItem();
    if (!main->setValues({{QStringLiteral("mf"), held.main_mf}, {QStringLiteral("type"), held.main_type},
                          {QStringLiteral("mk_ym"), held.main_mk_ym}}))
        return refused(*main);
    const int recno = main->recno();
    for (int i = 0; i < tables.size(); ++i) {
        const QList<db::Value> &values = i == 0 ? held.cliparray : held.cliparray2;
        // An empty list skips the table, and the target's own row there stays unchanged.
        if (values.isEmpty())
            continue;
        db::Table *d = s.table(tables.at(i));
        if (!d)
            return missing(tables.at(i));
        // T_MAIN is set on the item again for each table, so that a related detail cursor shows
        // this item's rows.
        if (!main->goTo(recno))
            return refused(*main);
        // An item without a detail row gets one holding only its eq_id; putRow then fills the
        // current row.
        if (!onDetail(*d, *main, eqId) && !d->appendValues({{QStringLiteral("eq_id"), eqId}}))
            return refused(*d);
        if (const base::Status st = putRow(*d, values); !st.ok())
            return st;
    }
    return base::ok();
}

} // namespace editor
