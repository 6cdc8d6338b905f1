/*
 * Keeps the node tree of a case in order: it reads the ONELINE rows, answers questions about the
 * tree, and adds, renumbers, moves and repairs nodes. The tree is held as parent ids plus an order
 * number among siblings, and T_MAIN items hang on a node by its id with an order of their own. The
 * operations first copy the rows into a list with nodeRows, decide on that list, and then write
 * back by record number. A list is therefore a snapshot, and code that needs the result of its own
 * writes reads the rows again.
 */
#include "editor/onelinerules.h"

#include "common/treehelpers.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace editor {

namespace {

const QString kOneline = QStringLiteral("ONELINE");
const QString kMain = QStringLiteral("T_MAIN");

// Trimming matters for ids as well as names, since ids are compared as plain strings throughout
// and padding would make equal ones differ.
QString text(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

// The fraction is cut off, not rounded, on the way from double to int.
int number(const db::Table &t, const char *field)
{
    return int(t.value(QLatin1String(field)).toDouble());
}

// The values are written only when the record was reached. A table that reports no error text
// still yields a non-empty message.
base::Status writeAt(db::Table &t, int recno, const QList<std::pair<QString, db::Value>> &values)
{
    if (!t.goTo(recno) || !t.setValues(values))
        return base::fail(t.lastError().isEmpty() ? QStringLiteral("單線圖資料無法寫入") : t.lastError());
    return base::ok();
}

// Starts from 0, so a node without children gives 0 and callers can use the result plus 1 as the
// next free order.
int lastOrder(const QList<NodeRow> &children)
{
    int max = 0;
    for (const NodeRow &c : children)
        max = std::max(max, c.order);
    return max;
}

// The visible items of T_MAIN: record number, node id and order number.
struct ItemRow
{
    int recno = 0;
    QString node;
    int order = 0;
};

// Collecting the items before any write lets callers change id and ckt_no, and move the record,
// without disturbing the walk through the table.
QList<ItemRow> itemRows(db::Table &main)
{
    QList<ItemRow> out;
    db::RecordGuard keep(main);
    for (bool on = main.goTop(); on && !main.eof(); on = main.skip())
        out.append({main.recno(), text(main, "id"), number(main, "ckt_no")});
    return out;
}

} // namespace

QList<NodeRow> nodeRows(db::Table &oneline)
{
    QList<NodeRow> out;
    db::RecordGuard keep(oneline);
    for (bool on = oneline.goTop(); on && !oneline.eof(); on = oneline.skip())
        out.append({oneline.recno(), text(oneline, "id"), text(oneline, "id_priv"), number(oneline, "id_type"),
                    number(oneline, "ckt_no"), text(oneline, "name")});
    return out;
}

// A row that is its own parent is left out, or it would count as its own child. The stable sort
// keeps rows with equal order numbers in table order.
QList<NodeRow> childrenOf(const QList<NodeRow> &rows, const QString &id)
{
    QList<NodeRow> out;
    for (const NodeRow &r : rows)
        if (r.parent == id && r.id != id)
            out.append(r);
    std::stable_sort(out.begin(), out.end(), [](const NodeRow &a, const NodeRow &b) { return a.order < b.order; });
    return out;
}

std::optional<NodeRow> findNode(const QList<NodeRow> &rows, const QString &id)
{
    for (const NodeRow &r : rows)
        if (r.id == id)
            return r;
    return std::nullopt;
}

// Children of the load kind do not count, so a node with loads alone, or with no children, gives
// false.
bool expandsNode(const QList<NodeRow> &rows, const QString &id)
{
    for (const NodeRow &c : childrenOf(rows, id))
        if (c.kind != common::LoadNode)
            return true;
    return false;
}

// Walks from node up through the parents until it meets top, so a node counts as part of its own
// subtree. An unknown parent gives an empty id and ends the walk. The step limit ends it when
// damaged data has parents forming a loop, which would otherwise never finish.
bool inSubtree(const QList<NodeRow> &rows, const QString &node, const QString &top)
{
    QHash<QString, QString> parentOf;
    for (const NodeRow &r : rows)
        parentOf.insert(r.id, r.parent);
    QString at = node;
    for (int steps = 0; steps <= rows.size() && !at.isEmpty(); ++steps) {
        if (at == top)
            return true;
        at = parentOf.value(at);
    }
    return false;
}

NodeButtons nodeButtons(std::optional<int> kind)
{
    if (!kind)
        return {};
    switch (*kind) {
    case common::RootNode: return {true, true, false};
    case common::PanelNode: return {true, true, true};
    case common::LoadNode: return {false, false, true};
    default: return {false, true, true};   // a transformer and any other kind
    }
}

// The width counts Big5 bytes, not characters, and a character is never split: with width 5, three
// two-byte characters are cut to two, because the third would reach 6. Cutting stops at the first
// one that does not fit, even if a narrower one follows. A width of 0 or less means no limit.
QString fitName(const QString &text, int width)
{
    QString out;
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character in two QChars; it is converted and kept as a unit, and
        // the index skips its second half below.
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        bool ok = false;
        const int n = int(db::toBig5(ch, &ok).size());
        if (width > 0 && bytes + n > width)
            break;
        bytes += n;
        out += ch;
        i += len - 1;
    }
    return out;
}

// The leading digit is the pole count, so "3f4w" gives 3; empty text or another first character
// gives 0.
int polesOf(const QString &phWire)
{
    const QString t = phWire.trimmed();
    return !t.isEmpty() && t.at(0).isDigit() ? t.at(0).digitValue() : 0;
}

QString newTransformerConnection(const QString &phWire)
{
    const QString t = phWire.trimmed().toLower();
    if (t == QLatin1String("3f4w"))
        return QStringLiteral("U-U");
    if (t == QLatin1String("3f3w"))
        return QStringLiteral("D-U");
    return QStringLiteral("---");
}

NewNode newNodeValues(int kind, const QString &parentPhWire, const QString &allowedFirst,
                      const QString &parentPlace, int lastChildOrder, double parentFrameAmps,
                      double parentTripAmps)
{
    NewNode n;
    n.kind = kind;
    n.order = lastChildOrder + 1;
    const bool transformer = kind == common::TransformerNode;
    n.name = transformer ? QStringLiteral("TR?") : QStringLiteral("PANEL ?");
    n.place = parentPlace.trimmed();
    // The parent's wiring wins, and the first allowed one stands in when it is blank. This must be
    // settled before the connection type and the poles, which are derived from it.
    n.phWire = parentPhWire.trimmed().isEmpty() ? allowedFirst.trimmed() : parentPhWire.trimmed();
    n.voltage = transformer ? 220 : 0;
    n.conType = transformer ? newTransformerConnection(n.phWire) : QString();
    n.poles = polesOf(n.phWire);
    n.frameAmps = parentFrameAmps;
    n.tripAmps = parentTripAmps;
    return n;
}

base::Result<QString> addNode(db::DataSession &s, const QString &parentId, int kind,
                              const std::function<QString()> &makeId)
{
    db::Table *t = s.table(kOneline);
    if (!t)
        return base::fail(QStringLiteral("案件的工作資料表未建立"));
    const QList<NodeRow> rows = nodeRows(*t);
    const std::optional<NodeRow> parent = findNode(rows, parentId);
    if (!parent)
        return base::fail(QStringLiteral("找不到上層節點"));
    db::RecordGuard keep(*t);
    if (!t->goTo(parent->recno))
        return base::fail(t->lastError());
    // These three belong to the parent's record and are read before the record moves to another
    // row below.
    const QString phWire = t->value(QStringLiteral("ph_wire")).toString();
    const double af = t->value(QStringLiteral("nfb_af")).toDouble();
    const double at = t->value(QStringLiteral("nfb_at")).toDouble();
    QString place;
    if (const std::optional<NodeRow> grand = findNode(rows, parent->parent); grand && parent->id != parent->parent)
        if (t->goTo(grand->recno))
            place = t->value(QStringLiteral("place")).toString();
    // The allowed wirings come as a comma-separated list, of which the first is taken;
    // newNodeValues falls back on it when the parent has none.
    const QString allowed = common::GetPhWires(s, parentId).section(QLatin1Char(','), 0, 0);
    const NewNode n = newNodeValues(kind, phWire, allowed, place, lastOrder(childrenOf(rows, parentId)), af, at);
    const QString id = makeId();
    if (!t->appendValues({{QStringLiteral("id"), id},
                          {QStringLiteral("id_priv"), parentId},
                          {QStringLiteral("id_type"), n.kind},
                          {QStringLiteral("ckt_no"), n.order},
                          {QStringLiteral("name"), n.name},
                          {QStringLiteral("place"), n.place},
                          {QStringLiteral("ph_wire"), n.phWire},
                          {QStringLiteral("voltage"), n.voltage},
                          {QStringLiteral("con_type"), n.conType},
                          {QStringLiteral("nfb_p"), n.poles},
                          {QStringLiteral("nfb_af"), n.frameAmps},
                          {QStringLiteral("nfb_at"), n.tripAmps}}))
        return base::fail(t->lastError());
    return id;
}

// The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when the
// bounds cross. With max 4 a typed 9 gives 4 and a typed 0 gives 1; with max 0 the result is 1.
int clampOrder(int typed, int max)
{
    return std::clamp(typed, 1, std::max(1, max));
}

base::Result<int> moveToOrder(db::Table &oneline, const QString &id, int typed)
{
    const QList<NodeRow> rows = nodeRows(oneline);
    const std::optional<NodeRow> node = findNode(rows, id);
    if (!node)
        return base::fail(QStringLiteral("找不到單線圖節點"));
    const QList<NodeRow> siblings = childrenOf(rows, node->parent);
    // The siblings include the node itself, so the last place is the highest existing order and
    // not one past it.
    const int n = clampOrder(typed, lastOrder(siblings));
    const int o = node->order;
    db::RecordGuard keep(oneline);
    for (const NodeRow &sib : siblings) {
        if (sib.id == id)
            continue;
        // Taking the node out closes its gap, then putting it in at n opens a new one; the second
        // test must see the already lowered number. With orders 1 to 4, moving 2 to 4 turns 3 into
        // 2 and 4 into 3, while moving 4 to 2 turns 2 into 3 and 3 into 4.
        int order = sib.order;
        if (order > o)
            --order;
        if (order >= n)
            ++order;
        if (order != sib.order)
            if (const base::Status w = writeAt(oneline, sib.recno, {{QStringLiteral("ckt_no"), order}}); !w.ok())
                return w.failure();
    }
    if (const base::Status w = writeAt(oneline, node->recno, {{QStringLiteral("ckt_no"), n}}); !w.ok())
        return w.failure();
    return n;
}

// The root cannot be dragged and both ends must exist. A target inside the dragged subtree, the
// dragged node included, is refused, since the move would cut that branch off from the root in a
// loop.
bool dropAllowed(const QList<NodeRow> &rows, const QString &rootId, const QString &dragged, const QString &target)
{
    if (dragged.isEmpty() || target.isEmpty() || dragged == rootId)
        return false;
    if (!findNode(rows, dragged) || !findNode(rows, target))
        return false;
    return !inSubtree(rows, target, dragged);
}

base::Result<std::optional<QString>> dropNode(db::DataSession &s, const QString &rootId, const QString &dragged,
                                              const QString &target, DropAnswer answer)
{
    using Out = std::optional<QString>;
    db::Table *t = s.table(kOneline);
    db::Table *main = s.table(kMain);
    if (!t || !main)
        return base::fail(QStringLiteral("案件的工作資料表未建立"));
    const QList<NodeRow> rows = nodeRows(*t);
    // A cancelled or refused drop is a success with no value, distinct from a failed write.
    // Otherwise the value is the id of the dragged node when it was kept, or of the target that
    // absorbed it.
    if (answer == DropAnswer::Cancel || !dropAllowed(rows, rootId, dragged, target))
        return Out();
    const NodeRow s0 = *findNode(rows, dragged);
    db::RecordGuard keepNode(*t);
    db::RecordGuard keepItem(*main);
    QString selected;
    if (answer == DropAnswer::Keep) {
        // The node goes behind the target's last child; its own children and items follow, as they
        // refer to its unchanged id. Dropping the first of three onto its present parent gives it
        // 4, and the closing step at the end, which reads the rows anew, brings it back to 3.
        const int last = lastOrder(childrenOf(rows, target));
        if (const base::Status w = writeAt(*t, s0.recno, {{QStringLiteral("id_priv"), target},
                                                            {QStringLiteral("ckt_no"), last + 1}});
            !w.ok())
            return w.failure();
        selected = dragged;
    } else {
        // The dragged node is dissolved into the target: its children keep their sequence behind
        // the target's own. With a highest order of 3 there, children 1 and 2 become 4 and 5.
        const int mc = lastOrder(childrenOf(rows, target));
        for (const NodeRow &c : childrenOf(rows, dragged))
            if (const base::Status w = writeAt(*t, c.recno, {{QStringLiteral("id_priv"), target},
                                                               {QStringLiteral("ckt_no"), c.order + mc}});
                !w.ok())
                return w.failure();
        const QList<ItemRow> items = itemRows(*main);
        // Items are numbered separately from child nodes, so they need their own offset, found the
        // same way.
        int mi = 0;
        for (const ItemRow &i : items)
            if (i.node == target)
                mi = std::max(mi, i.order);
        for (const ItemRow &i : items)
            if (i.node == dragged)
                if (!main->goTo(i.recno)
                    || !main->setValues({{QStringLiteral("id"), target}, {QStringLiteral("ckt_no"), i.order + mi}}))
                    return base::fail(main->lastError());
        // Deleted last, when its children and items already point to the target and nothing is
        // left hanging on the removed id.
        if (!t->goTo(s0.recno) || !t->deleteRecord())
            return base::fail(t->lastError());
        selected = target;
    }
    // The former siblings close up.
    for (const NodeRow &r : nodeRows(*t))
        if (r.parent == s0.parent && r.order > s0.order)
            if (const base::Status w = writeAt(*t, r.recno, {{QStringLiteral("ckt_no"), r.order - 1}}); !w.ok())
                return w.failure();
    return Out(selected);
}

base::Result<Reattached> reattach(db::DataSession &s, const QString &rootId)
{
    db::Table *t = s.table(kOneline);
    db::Table *main = s.table(kMain);
    if (!t || !main)
        return base::fail(QStringLiteral("案件的工作資料表未建立"));
    db::RecordGuard keepNode(*t);
    db::RecordGuard keepItem(*main);
    Reattached out;
    // One branch is hung under the root per pass, and the rows are read again because that brings
    // everything below it into reach as well. A pass makes at least one more id reachable, so the
    // loop ends.
    for (;;) {
        const QList<NodeRow> rows = nodeRows(*t);
        QSet<QString> reached{rootId};
        // Rows can stand in any order, a child before its parent, so the scan repeats until a full
        // round adds nothing.
        for (bool grew = true; grew;) {
            grew = false;
            for (const NodeRow &r : rows)
                if (!reached.contains(r.id) && reached.contains(r.parent)) {
                    reached.insert(r.id);
                    grew = true;
                }
        }
        QSet<QString> ids;
        for (const NodeRow &r : rows)
            ids.insert(r.id);
        // The top of a broken chain: its parent is missing; in a loop of parents any member.
        std::optional<NodeRow> top;
        for (const NodeRow &r : rows)
            if (!reached.contains(r.id) && (!top || !ids.contains(r.parent))) {
                // A row whose parent is missing is preferred, because moving the top of a chain
                // keeps the structure below it. In a chain of three, one write rescues all three
                // and counts as one node. Without such a row, the first unreached one stays
                // chosen.
                if (!ids.contains(r.parent)) {
                    top = r;
                    break;
                }
                top = r;
            }
        if (!top)
            break;
        const int last = lastOrder(childrenOf(rows, rootId));
        if (const base::Status w = writeAt(*t, top->recno, {{QStringLiteral("id_priv"), rootId},
                                                             {QStringLiteral("ckt_no"), last + 1}});
            !w.ok())
            return w.failure();
        ++out.nodes;
    }
    QSet<QString> ids;
    for (const NodeRow &r : nodeRows(*t))
        ids.insert(r.id);
    const QList<ItemRow> items = itemRows(*main);
    // Stray items continue the root's own numbering: with a highest order of 4, two of them become
    // 5 and 6.
    int mi = 0;
    for (const ItemRow &i : items)
        if (i.node == rootId)
            mi = std::max(mi, i.order);
    for (const ItemRow &i : items)
        if (!ids.contains(i.node)) {
            if (!main->goTo(i.recno) || !main->setValues({{QStringLiteral("id"), rootId}, {QStringLiteral("ckt_no"), ++mi}}))
                return base::fail(main->lastError());
            ++out.items;
        }
    return out;
}

QString reattachedText(const Reattached &r)
{
    // Empty text tells the caller that nothing was moved.
    if (r.nodes == 0 && r.items == 0)
        return QString();
    return QStringLiteral("案件資料中有 %1個單線圖節點及 %2個測試項目找不到上層節點, 已移至 TPC 之下, 請檢查.")
        .arg(r.nodes)
        .arg(r.items);
}

} // namespace editor
