#pragma once

#include "base/result.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace db { class DataSession; }

// Adding a test item to the working cursors of a case (ONELINE, T_MAIN and the detail cursors
// related to it): the add dialog's reply, the parent node found or made, the item's order made
// room for, the item row with the case's defaults and the default detail rows of its type, and
// the copy of an existing item. Every function keeps the session's selected table; none shows a
// message. A failed write takes back what the operation had written before it.
namespace editor {

// The add dialog's reply: five values joined by carriage returns; empty means cancelled.
struct NewItemReply
{
    int type = 0;
    int order = 0;
    QString name;
    QString parent;
    QString location;
};
QString joinNewItemReply(const NewItemReply &r);
// Nothing for the empty text (cancelled); texts are trimmed, missing values are 0 or empty.
std::optional<NewItemReply> parseNewItemReply(const QString &reply);

// The case values a new item takes, and the rules the editor runs on a new item.
struct NewItemCase
{
    QString prjId;
    QString prjNo;
    QDate testDate;           // projects.b_date
    QString tester;
    QString weather;
    int temp = 0;
    int wet = 0;
    int testType = 0;         // projects.test_type; 2 a completion inspection
    int selRepHi = 0;         // system.sel_rep_hi; 2 the detailed thermal sheet
    // The breaker's insulation correction factor for a temperature (correction type "A").
    std::function<double(double temp)> breakerTempAdj;
    // Run with T_MAIN and T_TR on a new transformer-family item: temperature factors, insulation
    // and power factor computed; empty: nothing runs.
    std::function<base::Status()> transformerRules;
};

// The three test voltages of a transformer-family item in kV.
struct TestVoltages
{
    double v1 = 0;
    double v2 = 0;
    double v3 = 0;
};
// From the node's supply voltage in volts: V = 12 × the nearest whole number of volts ÷ 11400;
// 0.5 V, V, f × V (f 3 in a completion inspection, else 1.5), for an arrester (type 10)
// V ÷ 3, 2V ÷ 3, V.
TestVoltages transformerTestVoltages(double volts, int tType, bool completion);

// The highest order number among the items of node (0 when none).
int highestItemOrder(db::DataSession &s, const QString &node);

// The node of that name (padded or cut to 20 bytes, compared exactly), or a new one under
// selected with the defaults of a transformer (type 7) or a panel (other types).
struct ParentNode
{
    QString id;
    bool created = false;
    int kind = 0;     // id_type of a created node
    QString name;     // the stored name, trimmed
};
[[nodiscard]] base::Result<ParentNode> insertol(db::DataSession &s, const QString &selected, const QString &name,
                                                int tType, const std::function<QString()> &makeId);

// What an add or a copy made.
struct NewItem
{
    QString eqId;
    QString node;     // the node the item hangs under
    int order = 0;
    ParentNode parent;   // id empty when the selected node was kept
};

// Adds the item of reply under selected (text: the selected node's shown name) — the parent
// found or made when its name differs, the order clamped to 1 … highest + 1 of the parent's
// items, the items from that order on moved one down — with its default detail rows.
[[nodiscard]] base::Result<NewItem> addNewItem(db::DataSession &s, const NewItemCase &c, const QString &selected,
                                               const QString &selectedText, const NewItemReply &reply,
                                               const std::function<QString()> &makeId);
// Copies item eqId as a new item at the end of its node's order: the item row and its first
// detail row (a breaker's T_BK2 row too). Fails for an item that is missing or whose type
// has no detail table.
[[nodiscard]] base::Result<NewItem> copyItem(db::DataSession &s, const QString &eqId,
                                             const std::function<QString()> &makeId);
// Writes the default detail rows of a new item of type tType (T_MAIN on the item).
[[nodiscard]] base::Status writeDefaultDetails(db::DataSession &s, const NewItemCase &c, const QString &eqId,
                                               int tType);

} // namespace editor
