#pragma once

#include "base/result.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace db {
class DataSession;
class Table;
}

// The rules of the one-line tree over the working cursors ONELINE and T_MAIN of a data
// session: reading the nodes, the new transformer and panel, moving a node by its order number
// and by a drop, and hanging unreachable nodes and items back on the root. Every function
// keeps the session's current table; none shows a message.
namespace editor {

// One visible row of ONELINE.
struct NodeRow
{
    int recno = 0;
    QString id;
    QString parent;   // id_priv, trimmed
    int kind = 0;     // id_type
    int order = 0;    // ckt_no
    QString name;     // trimmed
};

// The visible rows of ONELINE in their order number. Keeps the cursor's row.
QList<NodeRow> nodeRows(db::Table &oneline);
// The rows whose parent is id, in order number (stable for equal numbers).
QList<NodeRow> childrenOf(const QList<NodeRow> &rows, const QString &id);
// The row of id; nothing when absent.
std::optional<NodeRow> findNode(const QList<NodeRow> &rows, const QString &id);
// Whether a node is shown expanded: at least one child is not a load node.
bool expandsNode(const QList<NodeRow> &rows, const QString &id);
// Whether node lies in the subtree of top (node == top included), climbing at most the rows.
bool inSubtree(const QList<NodeRow> &rows, const QString &node, const QString &top);

// The tree's button bar by the kind of the selected node (nothing: no selection).
struct NodeButtons
{
    bool addTransformer = false;
    bool addPanel = false;
    bool copyCut = false;
};
NodeButtons nodeButtons(std::optional<int> kind);

// Names hold at most width Big5 bytes: text cut before the first character that would not fit.
QString fitName(const QString &text, int width);

// The leading number of a phase/wire code ("3f4w" 3, "1f2w" 1); 0 when none.
int polesOf(const QString &phWire);
// The connection of a new transformer: "U-U" for "3f4w", "D-U" for "3f3w", else "---".
QString newTransformerConnection(const QString &phWire);

// The values of a node added under parent, by the new node's kind (1 transformer, 2 panel).
struct NewNode
{
    int kind = 0;
    int order = 0;
    QString name;
    QString place;
    QString phWire;
    double voltage = 0;
    QString conType;
    int poles = 0;
    double frameAmps = 0;   // nfb_af
    double tripAmps = 0;    // nfb_at
};
// What the node would hold: parentPlace is the place of the parent's own parent (blank for
// the root), allowedFirst the first code of the parent's phase/wire list.
NewNode newNodeValues(int kind, const QString &parentPhWire, const QString &allowedFirst,
                      const QString &parentPlace, int lastChildOrder, double parentFrameAmps,
                      double parentTripAmps);
// Appends a transformer (kind 1) or panel (kind 2) below parentId with a new id from makeId;
// returns its id. Fails when the parent has no row or the row cannot be written.
[[nodiscard]] base::Result<QString> addNode(db::DataSession &s, const QString &parentId, int kind,
                                            const std::function<QString()> &makeId);

// The typed order number brought into 1 to max (max at least 1).
int clampOrder(int typed, int max);
// Moves node id to the typed order number among its siblings (clamped), renumbering them 1 to
// n; returns the number it got.
[[nodiscard]] base::Result<int> moveToOrder(db::Table &oneline, const QString &id, int typed);

// The answer of the drop question.
enum class DropAnswer { Keep, Dissolve, Cancel };
// Whether node dragged may be dropped on target: never the root, nothing onto itself or into
// its own subtree, both rows present.
bool dropAllowed(const QList<NodeRow> &rows, const QString &rootId, const QString &dragged, const QString &target);
// Carries out a drop (dropAllowed checked first): Keep makes dragged the last child of target;
// Dissolve hands its children and items to target, numbered after target's own, and deletes its
// row. The former siblings close up. Returns the node to select (dragged for Keep, target for
// Dissolve); nothing when refused or cancelled.
[[nodiscard]] base::Result<std::optional<QString>> dropNode(db::DataSession &s, const QString &rootId,
                                                           const QString &dragged, const QString &target,
                                                           DropAnswer answer);

// What reattach moved.
struct Reattached
{
    int nodes = 0;
    int items = 0;
};
// Hangs every node whose parent chain misses the root under the root (the top of each broken
// chain, numbered after the root's children, so a detached subtree keeps its shape) and every
// item of a missing node on the root, numbered after the root's items.
[[nodiscard]] base::Result<Reattached> reattach(db::DataSession &s, const QString &rootId);
// The message of what reattach moved; empty when nothing moved.
QString reattachedText(const Reattached &r);

} // namespace editor
