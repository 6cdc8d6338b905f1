/*
 * Adds a test item to a case, or copies one, together with its default detail rows and, when
 * wanted, a new parent node. A dialog's answer travels as one text between joinNewItemReply and
 * parseNewItemReply. addNewItem then settles the parent through insertol, makes room in the order
 * numbers, appends the T_MAIN row and has writeDefaultDetails fill the tables of the type. That
 * last step reads the row T_MAIN stands on, so the item has to be appended first. When a later
 * step fails, the earlier ones are taken back in reverse order.
 */
#include "editor/newitem.h"

#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/itemops.h"
#include "editor/onelinerules.h"
#include "frame/globals.h"

#include <QStringList>

#include <cmath>

namespace editor {

namespace {

const QString kMain = QStringLiteral("T_MAIN");
const QString kOneline = QStringLiteral("ONELINE");
constexpr int kNodeNameWidth = 20;
constexpr int kLocationWidth = 60;
constexpr int kPhWireWidth = 4;

using Values = QList<std::pair<QString, db::Value>>;

// Restores the session's selected table (not its record) when it goes out of scope.
class SelectedKeeper
{
public:
    // Keeps plain pointers, so the session and the table have to outlive this object.
    explicit SelectedKeeper(db::DataSession &s) : m_s(s), m_table(s.current()) {}
    ~SelectedKeeper() { m_s.select(m_table); }

private:
    db::DataSession &m_s;
    db::Table *m_table;
};

// Every stored field of the current row by name, memos included, with eq_id replaced.
Values copiedRow(const db::Table &t, const QString &eqId)
{
    Values out;
    const db::Structure &st = t.structure();
    for (int i = 0; i < st.count(); ++i) {
        const db::FieldDef &f = st.field(i);
        // Hidden columns are left out; the values are written by field name, so the gap shifts
        // nothing.
        if (f.type == '0')
            continue;
        out.append({f.name, f.name.compare(QLatin1String("eq_id"), Qt::CaseInsensitive) == 0 ? db::Value(eqId) : t.value(i)});
    }
    return out;
}

QString text(const db::Table &t, const QString &field)
{
    // Returned as stored, padding included. Callers trim it where they compare ids or names.
    return t.value(field).toString();
}

int whole(const db::Table &t, const QString &field)
{
    // Drops any fraction; a value that is no number gives 0.
    return int(t.value(field).toDouble());
}

db::Table *need(db::DataSession &s, const QString &name)
{
    return s.table(name);
}

base::Status missing(const QString &name)
{
    return base::fail(QStringLiteral("案件的工作資料表 %1 未開啟").arg(name));
}

base::Status refused(const db::Table &t)
{
    const QString e = t.lastError();
    return base::fail(e.isEmpty() ? QStringLiteral("資料無法寫入 %1").arg(t.alias()) : e);
}

// T_MAIN on the row of eqId; false when there is none.
bool seekItem(db::Table &m, const QString &eqId)
{
    // On success the cursor stays on the item. The stored id is trimmed before the comparison, so
    // eqId must carry no padding.
    for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
        if (text(m, QStringLiteral("eq_id")).trimmed() == eqId)
            return true;
    return false;
}

// Builds the start values of result fields, each "G", ready to be appended to a row.
Values grades(std::initializer_list<const char *> fields)
{
    Values v;
    for (const char *f : fields)
        v.append({QLatin1String(f), QStringLiteral("G")});
    return v;
}

// The types whose detail table is T_TR or T_BK: their maker, type and year of make stay empty.
bool ownsMakerFields(int tType)
{
    const QString alias = common::GetDataAlias(tType);
    return alias == QLatin1String("t_tr") || alias == QLatin1String("t_bk");
}

// mf, mk_ym and type of the first item of tType in item-id order; empty values when none.
Values makerOfFirst(db::Table &m, int tType)
{
    QString best;
    // The three fields are present even when no item of the type exists, so the result can be
    // added to a new row as it is.
    Values found{{QStringLiteral("mf"), QString()}, {QStringLiteral("mk_ym"), QString()}, {QStringLiteral("type"), QString()}};
    db::RecordGuard keep(m);
    for (bool on = m.goTop(); on && !m.eof(); on = m.skip()) {
        if (whole(m, QStringLiteral("t_type")) != tType)
            continue;
        const QString id = text(m, QStringLiteral("eq_id")).trimmed();
        // The smallest id wins, not the first row in the table. Ids compare as text, so "10" comes
        // before "9".
        if (!best.isEmpty() && id >= best)
            continue;
        best = id;
        found = {{QStringLiteral("mf"), text(m, QStringLiteral("mf"))},
                 {QStringLiteral("mk_ym"), text(m, QStringLiteral("mk_ym"))},
                 {QStringLiteral("type"), text(m, QStringLiteral("type"))}};
    }
    return found;
}

// Adds step to the order of every item of node numbered at least from; the ids moved.
base::Result<QStringList> shiftOrders(db::Table &m, const QString &node, int from, int step)
{
    QStringList moved;
    db::RecordGuard keep(m);
    // With orders 1, 2, 3, from 2 and step 1, the result is 1, 3, 4. The ids collected let unshift
    // find the same rows again.
    for (bool on = m.goTop(); on && !m.eof(); on = m.skip()) {
        if (text(m, QStringLiteral("id")).trimmed() != node)
            continue;
        const int n = whole(m, QStringLiteral("ckt_no"));
        if (n < from)
            continue;
        if (!m.setValue(QStringLiteral("ckt_no"), n + step))
            return refused(m).failure();
        moved << text(m, QStringLiteral("eq_id")).trimmed();
    }
    return moved;
}

void unshift(db::Table &m, const QStringList &ids)
{
    db::RecordGuard keep(m);
    // Takes back a step of 1, the step addNewItem uses. Write results are ignored, because this
    // runs while an earlier failure is being reported.
    for (const QString &id : ids)
        if (seekItem(m, id))
            (void)m.setValue(QStringLiteral("ckt_no"), whole(m, QStringLiteral("ckt_no")) - 1);
}

void dropNode(db::Table &oneline, const QString &id)
{
    // The record to return to is noted before the scan, so removing a node does not leave the
    // cursor at the place of the deletion.
    db::RecordGuard keep(oneline);
    for (bool on = oneline.goTop(); on && !oneline.eof(); on = oneline.skip())
        if (text(oneline, QStringLiteral("id")).trimmed() == id) {
            (void)oneline.deleteRecord();
            return;
        }
}

base::Status transformerRow(db::DataSession &s, const NewItemCase &c, const QString &eqId, const QString &node,
                            int tType)
{
    db::Table *tr = need(s, QStringLiteral("T_TR"));
    if (!tr)
        return missing(QStringLiteral("T_TR"));
    const QStringList &names = frame::globals().arr_t_item;
    // Item types count from 1 and the list from 0; a type outside the list gives an empty name.
    const QString item = tType >= 1 && tType <= names.size() ? names.at(tType - 1) : QString();
    const TestVoltages v = transformerTestVoltages(common::IdVoltage(s, node), tType, c.testType == 2);
    // Types 7 and 8 start with "P" and "SE" in the vp_ and gd_ fields, the others with "L" and
    // "E".
    const bool potential = tType == 7 || tType == 8;
    Values row{{QStringLiteral("eq_id"), eqId}, {QStringLiteral("test_item"), item}};
    // The three phases get equal start values under their own field names: for "r" these are
    // t_v1_r, t_v2_r, t_v3_r, nm_r with "R", vp_r and gd_r.
    for (const char *p : {"r", "s", "t"}) {
        const QString ph = QLatin1String(p);
        row.append({QStringLiteral("t_v1_") + ph, v.v1});
        row.append({QStringLiteral("t_v2_") + ph, v.v2});
        row.append({QStringLiteral("t_v3_") + ph, v.v3});
        row.append({QStringLiteral("nm_") + ph, ph.toUpper()});
        row.append({QStringLiteral("vp_") + ph, potential ? QStringLiteral("P") : QStringLiteral("L")});
        row.append({QStringLiteral("gd_") + ph, potential ? QStringLiteral("SE") : QStringLiteral("E")});
    }
    row.append({QStringLiteral("pfh_l1"), QStringLiteral(" 高壓  低壓  －－ ")});
    row.append({QStringLiteral("pfh_l2"), QStringLiteral(" 高壓  －－  低壓 ")});
    row.append({QStringLiteral("pfh_l3"), QStringLiteral(" 低壓  高壓  －－ ")});
    row.append({QStringLiteral("pfh_l4"), QStringLiteral(" 低壓  －－  高壓 ")});
    row.append({QStringLiteral("dckv"), 2.0});
    if (!tr->appendValues(row))
        return refused(*tr);
    // The callback takes no arguments, so the new row has to be stored before it runs. It must
    // leave T_TR on that row, because the grades below go to the current row.
    if (c.transformerRules)
        if (const base::Status st = c.transformerRules(); !st.ok())
            return st;
    // Written after the rules, so these seven fields start as "G" whatever the rules put there.
    if (!tr->setValues(grades({"r_result", "s_result", "t_result", "t1_result", "t2_result", "t3_result", "t4_result"})))
        return refused(*tr);
    return base::ok();
}

base::Status appendTo(db::DataSession &s, const QString &table, Values row)
{
    db::Table *t = need(s, table);
    if (!t)
        return missing(table);
    if (!t->appendValues(row))
        return refused(*t);
    return base::ok();
}

} // namespace

QString joinNewItemReply(const NewItemReply &r)
{
    // The order of the five parts is the format: parseNewItemReply reads them by position. The
    // texts themselves must hold no carriage return, or the parts after it would shift.
    return QStringList{QString::number(r.type), QString::number(r.order), r.name.trimmed(), r.parent.trimmed(),
                       r.location.trimmed()}
        .join(u'\r');
}

std::optional<NewItemReply> parseNewItemReply(const QString &reply)
{
    // An empty reply means no answer, which is different from a reply whose parts are empty.
    if (reply.isEmpty())
        return std::nullopt;
    const QStringList parts = reply.split(u'\r');
    // A part that is not there reads as empty, so a short reply gives 0 for the numbers and empty
    // texts.
    const auto at = [&parts](int i) { return i < parts.size() ? parts.at(i).trimmed() : QString(); };
    NewItemReply r;
    r.type = at(0).toInt();
    // Read as a decimal number and cut, so "2.7" gives 2; text that is no number gives 0, which
    // addNewItem raises to 1.
    r.order = int(at(1).toDouble());
    r.name = at(2);
    r.parent = at(3);
    r.location = at(4);
    return r;
}

TestVoltages transformerTestVoltages(double volts, int tType, bool completion)
{
    // The voltage is rounded to whole multiples of 11400, each worth 12. 11400 V gives 12, and so
    // 6, 12 and 18, or 6, 12 and 36 for a completion test; type 10 gives 4, 8 and 12. Below 5700 V
    // the multiple is 0 and so are all three voltages.
    const double v = 12.0 * std::round(volts / 11400.0);
    if (tType == 10)
        return {v / 3, 2 * v / 3, v};
    return {0.5 * v, v, (completion ? 3.0 : 1.5) * v};
}

int highestItemOrder(db::DataSession &s, const QString &node)
{
    db::Table *m = s.table(kMain);
    // Without the table, or without items in the node, the result is 0, so that adding 1 gives the
    // first free number.
    if (!m)
        return 0;
    db::RecordGuard keep(*m);
    int top = 0;
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
        if (text(*m, QStringLiteral("id")).trimmed() == node)
            top = std::max(top, whole(*m, QStringLiteral("ckt_no")));
    return top;
}

base::Result<ParentNode> insertol(db::DataSession &s, const QString &selected, const QString &name, int tType,
                                  const std::function<QString()> &makeId)
{
    db::Table *t = s.table(kOneline);
    if (!t)
        return missing(kOneline).failure();
    // The name is cut to the stored width before the search; otherwise a longer name would not
    // match the node it had been stored as.
    const QString wanted = fitName(name, kNodeNameWidth).trimmed();
    {
        db::RecordGuard keep(*t);
        // The whole diagram is searched, not just the children of the selected node. A match comes
        // back with created = false, which keeps addNewItem from removing that node when it undoes
        // its work.
        for (bool on = t->goTop(); on && !t->eof(); on = t->skip())
            if (text(*t, QStringLiteral("name")).trimmed() == wanted && !t->isDeleted())
                return ParentNode{text(*t, QStringLiteral("id")).trimmed(), false, whole(*t, QStringLiteral("id_type")), wanted};
    }
    const QList<NodeRow> rows = nodeRows(*t);
    const std::optional<NodeRow> parent = findNode(rows, selected);
    if (!parent)
        return base::fail(QStringLiteral("找不到上層節點"));
    QString place;
    {
        // Reading the parent's place moves the ONELINE cursor; the guard puts it back.
        db::RecordGuard keep(*t);
        if (t->goTo(parent->recno))
            place = text(*t, QStringLiteral("place"));
    }
    // The highest number is used instead of the count of children, so gaps in the numbering cannot
    // lead to a number already taken.
    int last = 0;
    for (const NodeRow &c : childrenOf(rows, selected))
        last = std::max(last, c.order);
    // Takes the first entry of a comma-separated list, cut to the field width of 4. The pole count
    // and a transformer's connection are derived from it below.
    const QString phWire = common::GetPhWires(s, selected).section(u',', 0, 0).left(kPhWireWidth);
    const bool transformer = tType == 7;
    const int kind = transformer ? common::TransformerNode : common::PanelNode;
    // An id is asked for only when a node will really be added, after the name search and the
    // check of the parent.
    const QString id = makeId();
    Values row{{QStringLiteral("id"), id},
               {QStringLiteral("id_priv"), selected},
               {QStringLiteral("id_type"), kind},
               {QStringLiteral("ckt_no"), last + 1},
               {QStringLiteral("place"), place},
               {QStringLiteral("name"), wanted},
               {QStringLiteral("ph_wire"), phWire},
               {QStringLiteral("nfb_p"), polesOf(phWire)},
               {QStringLiteral("nfb_af"), 0},
               {QStringLiteral("nfb_at"), 0}};
    // Only a transformer node gets a voltage and a connection of its own here.
    if (transformer) {
        row.append({QStringLiteral("voltage"), 220});
        row.append({QStringLiteral("con_type"), newTransformerConnection(phWire)});
    }
    db::RecordGuard keep(*t);
    if (!t->appendValues(row))
        return refused(*t).failure();
    return ParentNode{id, true, kind, wanted};
}

base::Status writeDefaultDetails(db::DataSession &s, const NewItemCase &c, const QString &eqId, int tType)
{
    const QString id = eqId;
    switch (tType) {
    case 1: {
        db::Table *m = s.table(kMain);
        // The temperature comes from the item's own row when T_MAIN has a current one, else from
        // the case. It sets the correction factor, which is 0 when no function for it is supplied.
        const double temp = m && !m->eof() ? m->value(QStringLiteral("temp")).toDouble() : c.temp;
        Values row{{QStringLiteral("eq_id"), id},
                   {QStringLiteral("temp_adj"), c.breakerTempAdj ? c.breakerTempAdj(temp) : 0.0},
                   {QStringLiteral("ic_unit"), QStringLiteral("KA")},
                   {QStringLiteral("ab_kv"), 2}};
        row += grades({"po_r_s", "po_s_s", "po_t_s", "po_u_s", "po_v_s", "po_w_s", "pc_1_s", "pc_2_s", "pc_3_s",
                       "r_1_r_s", "r_2_r_s", "r_3_r_s", "r_1_s", "r_2_s", "r_3_s"});
        if (const base::Status st = appendTo(s, QStringLiteral("T_BK"), row); !st.ok())
            return st;
        // A breaker has a second detail table, whose row starts with nothing but the item id.
        return appendTo(s, QStringLiteral("T_BK2"), {{QStringLiteral("eq_id"), id}});
    }
    case 7: case 8: case 9: case 10: case 11: case 15: case 16: case 21: {
        db::Table *m = s.table(kMain);
        // The node decides the test voltages in transformerRow, so T_MAIN has to stand on the new
        // item; without a current row the node id is empty.
        const QString node = m && !m->eof() ? text(*m, QStringLiteral("id")).trimmed() : QString();
        return transformerRow(s, c, id, node, tType);
    }
    case 2: case 3: case 4: case 5: case 20: {
        Values row{{QStringLiteral("eq_id"), id}};
        row += grades({"r_t_status", "s_t_status", "t_t_status", "n_t_status", "it_d_s_r", "it_d_s_s", "it_d_s_t",
                       "it_d_s_n1", "it_d_s_n2"});
        return appendTo(s, QStringLiteral("T_DCO_RY"), row);
    }
    case 6: {
        Values row{{QStringLiteral("eq_id"), id},
                   {QStringLiteral("tr_cn1"), QStringLiteral("△")},
                   {QStringLiteral("tr_cn2"), QStringLiteral("Ｙ")}};
        row += grades({"t2_s_r", "t2_s_s", "t2_s_t", "t3_s_r", "t3_s_s", "t3_s_t"});
        return appendTo(s, QStringLiteral("T_DF_RY"), row);
    }
    case 17: {
        Values row{{QStringLiteral("eq_id"), id}};
        row += grades({"t2_result", "t3_result", "t3_result2", "t4_result", "t5_result", "t5_result2", "t6_result",
                       "t7_s_r", "t7_s_s", "t7_s_t", "t7_s_n1", "t7_s_n2"});
        return appendTo(s, QStringLiteral("T_MTR_RY"), row);
    }
    case 22: {
        Values row{{QStringLiteral("eq_id"), id}};
        row += grades({"r_result", "s_result", "t_result"});
        return appendTo(s, QStringLiteral("T_LC"), row);
    }
    case 23:
        // The form number is taken from the case only when selRepHi is 2, else it stays empty.
        return appendTo(s, QStringLiteral("T_HI"),
                        {{QStringLiteral("eq_id"), id},
                         {QStringLiteral("result"), QStringLiteral("G")},
                         {QStringLiteral("form_no"), c.selRepHi == 2 ? c.prjNo : QString()}});
    case 19: {
        Values row{{QStringLiteral("eq_id"), id}, {QStringLiteral("v_flag"), 1}};
        // Every resistance field has its unit in a field of its own, and all nine start as mΩ.
        for (const char *u : {"h1_h2_u", "x1_x2_u", "x0_x1_u", "h2_h3_u", "x2_x3_u", "x0_x2_u", "h3_h1_u", "x3_x1_u",
                              "x0_x3_u"})
            row.append({QLatin1String(u), QStringLiteral("mΩ")});
        return appendTo(s, QStringLiteral("T_TRX"), row);
    }
    case 24:
        return appendTo(s, QStringLiteral("T_OTHER"), {{QStringLiteral("eq_id"), id}});
    default:
        return base::ok();   // low voltage, oil and earthing add their own rows; 13 has none
    }
}

base::Result<NewItem> addNewItem(db::DataSession &s, const NewItemCase &c, const QString &selected,
                                 const QString &selectedText, const NewItemReply &reply,
                                 const std::function<QString()> &makeId)
{
    SelectedKeeper keepSelected(s);
    db::Table *m = s.table(kMain);
    db::Table *oneline = s.table(kOneline);
    if (!m)
        return missing(kMain).failure();
    if (!oneline)
        return missing(kOneline).failure();
    const int firstHighest = highestItemOrder(s, selected);
    // The typed number is limited to 1 up to one past the last item of the selected node; 0 or a
    // negative number becomes 1.
    int order = std::clamp(reply.order, 1, firstHighest + 1);
    NewItem made;
    made.node = selected;
    // A parent text that differs from the selected node's text asks for another node, which
    // insertol finds by name or adds below the selected one.
    if (reply.parent.trimmed() != selectedText.trimmed()) {
        const base::Result<ParentNode> p = insertol(s, selected, reply.parent, reply.type, makeId);
        if (!p.ok())
            return p.failure();
        made.parent = *p;
        made.node = p->id;
    }
    // A node that existed before is left alone; only one added in this call is removed.
    const auto undoNode = [&] {
        if (made.parent.created)
            dropNode(*oneline, made.parent.id);
    };
    // The limit is applied again for the node finally chosen. With 5 items in the selected node a
    // typed 9 first becomes 6, and in a new, empty node it then becomes 1.
    const int highest = highestItemOrder(s, made.node);
    order = std::min(order, highest + 1);
    QStringList shifted;
    // Items move only when the new one goes between them: with orders 1, 2, 3 and order 2, the old
    // 2 and 3 become 3 and 4. At the end of the list nothing is shifted.
    if (order <= highest) {
        const base::Result<QStringList> moved = shiftOrders(*m, made.node, order, 1);
        if (!moved.ok()) {
            undoNode();
            return moved.failure();
        }
        shifted = *moved;
    }
    made.order = order;
    made.eqId = makeId();
    Values row{{QStringLiteral("id"), made.node},
               {QStringLiteral("prj_id"), c.prjId},
               {QStringLiteral("eq_id"), made.eqId},
               {QStringLiteral("t_type"), reply.type},
               {QStringLiteral("t_date"), c.testDate},
               {QStringLiteral("tester"), c.tester},
               {QStringLiteral("weather"), c.weather},
               {QStringLiteral("temp"), c.temp},
               {QStringLiteral("wet"), c.wet},
               {QStringLiteral("ckt_no"), order},
               {QStringLiteral("ac"), 1},
               {QStringLiteral("eq_no"), fitName(reply.name, 50)},
               {QStringLiteral("location"), fitName(reply.location, kLocationWidth)}};
    // Looked up before the new row is appended, so the new item cannot be taken as its own model.
    if (!ownsMakerFields(reply.type))
        row += makerOfFirst(*m, reply.type);
    // Works backwards: first the item with its detail rows, then the order numbers, then the node.
    // deleteItem accepts an item without a row, so this also serves when the append itself failed.
    const auto undo = [&] {
        (void)deleteItem(s, made.eqId);
        unshift(*m, shifted);
        undoNode();
    };
    if (!m->appendValues(row)) {
        // The message is taken before undoing, because the undo writes to the same table and could
        // change its last error.
        const base::Status st = refused(*m);
        undo();
        return st.failure();
    }
    if (const base::Status st = writeDefaultDetails(s, c, made.eqId, reply.type); !st.ok()) {
        // Some detail rows may have been added by now; undo removes them along with the item.
        undo();
        return st.failure();
    }
    (void)seekItem(*m, made.eqId);
    return made;
}

base::Result<NewItem> copyItem(db::DataSession &s, const QString &eqId, const std::function<QString()> &makeId)
{
    SelectedKeeper keepSelected(s);
    db::Table *m = s.table(kMain);
    if (!m)
        return missing(kMain).failure();
    if (eqId.isEmpty() || !seekItem(*m, eqId))
        return base::fail(QStringLiteral("找不到要複製的測試項目"));
    const int type = whole(*m, QStringLiteral("t_type"));
    const QStringList details = common::detailTablesOf(type);
    // A type without detail tables is refused before anything is written.
    if (details.isEmpty())
        return base::fail(QStringLiteral("此測試項目沒有可複製的測試資料"));
    NewItem made;
    made.node = text(*m, QStringLiteral("id")).trimmed();
    // The copy goes to the end of the same node, so no other item has to be renumbered.
    made.order = highestItemOrder(s, made.node) + 1;
    made.eqId = makeId();
    Values itemRow = copiedRow(*m, made.eqId);
    // All other fields, such as date and tester, stay as in the source item.
    for (auto &[name, value] : itemRow)
        if (name.compare(QLatin1String("ckt_no"), Qt::CaseInsensitive) == 0)
            value = db::Value(made.order);
    // The detail rows on which the related cursors stand: each table's first row of the item.
    QList<std::pair<db::Table *, Values>> detailRows;
    // The detail rows are read before the new T_MAIN row is appended, since that append moves
    // T_MAIN and with it the related cursors.
    for (const QString &name : details) {
        db::Table *d = s.table(name);
        if (!d)
            return missing(name).failure();
        // The id is compared because a cursor may stand on another item's row. A table without a
        // row for the item is skipped, and the copy has none there either.
        if (!d->eof() && text(*d, QStringLiteral("eq_id")).trimmed() == eqId)
            detailRows.append({d, copiedRow(*d, made.eqId)});
    }
    if (!m->appendValues(itemRow))
        return refused(*m).failure();
    for (const auto &[table, values] : detailRows) {
        if (!table->appendValues(values)) {
            // The error text is saved before deleteItem works on the same table. The deletion
            // takes away the new T_MAIN row and the detail rows copied so far.
            const base::Status st = refused(*table);
            (void)deleteItem(s, made.eqId);
            return st.failure();
        }
    }
    (void)seekItem(*m, made.eqId);
    return made;
}

} // namespace editor
