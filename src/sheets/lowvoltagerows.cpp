/*
 * Keeps the detail rows of one item in order, and gives the values that new, copied or cleared
 * low-voltage, oil and earth rows start with. The functions that touch an item's rows first take a
 * sorted snapshot of record and order numbers, and writes then go through that snapshot by record
 * number. So changing an order while the loop runs can't disturb the walk. Writes and jumps move
 * the table's current record, and refused writes come back as a status with the table's own error
 * text where it has one.
 */
#include "sheets/lowvoltagerows.h"

#include "cases/testsheets.h"
#include "db/table.h"

#include <algorithm>

namespace sheets {

namespace {

// Blanks around the stored text are dropped, so a padded field still equals a plain id. The id
// compared with it is not trimmed here, so callers pass eqId without blanks around it.
QString textOf(const db::Table &t, const QString &field)
{
    return t.value(field).toString().trimmed();
}

// Goes through double and cuts the fraction, so a stored 3.0 gives 3.
int orderOf(const db::Table &t, const QString &field)
{
    return int(t.value(field).toDouble());
}

// Call it straight after the refused write, while lastError() still tells of that write. Without
// an error text the message names the table by its alias.
base::Status refused(const db::Table &t)
{
    const QString why = t.lastError();
    return base::fail(why.isEmpty() ? QStringLiteral("%1 無法寫入").arg(t.alias()) : why);
}

struct OrderedRow
{
    int recno;
    int order;
};

// Walks the whole table from the top and picks the item's rows, whatever order the table is in.
// The result is a copy, so callers may write to the table while they go through it.
QList<OrderedRow> orderedRows(db::Table &t, const QString &eqId, const QString &orderField)
{
    QList<OrderedRow> rows;
    db::RecordGuard keep(t);
    for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
        if (textOf(t, QStringLiteral("eq_id")) == eqId)
            rows.append({t.recno(), orderOf(t, orderField)});
    // Equal orders fall back to the record number: order 2 at records 9 and 5 gives record 5
    // first. The sequence is therefore the same on each call.
    std::stable_sort(rows.begin(), rows.end(), [](const OrderedRow &a, const OrderedRow &b) {
        return a.order != b.order ? a.order < b.order : a.recno < b.recno;
    });
    return rows;
}

// Leaves the table on recno, also when nothing is written; callers that care about the position
// restore it themselves.
base::Status setOrderAt(db::Table &t, int recno, const QString &orderField, int order)
{
    if (!t.goTo(recno))
        return base::fail(QStringLiteral("找不到第 %1 筆資料").arg(recno));
    // An order that already fits is not written again, so callers may pass rows that don't change.
    if (orderOf(t, orderField) == order)
        return base::ok();
    return t.setValue(orderField, order) ? base::ok() : refused(t);
}

} // namespace

QList<int> itemRows(db::Table &t, const QString &eqId, const QString &orderField)
{
    QList<int> out;
    for (const OrderedRow &r : orderedRows(t, eqId, orderField))
        out.append(r.recno);
    return out;
}

int highestOrder(db::Table &t, const QString &eqId, const QString &orderField)
{
    // Starting at 0 makes the first row of an item get order 1 in addItemRow().
    int high = 0;
    for (const OrderedRow &r : orderedRows(t, eqId, orderField))
        high = std::max(high, r.order);
    return high;
}

base::Result<int> addItemRow(db::Table &t, const QString &eqId, const QString &orderField, const Values &values)
{
    // The two prepends put eq_id first, then the order, then the caller's values. With orders 1, 2
    // and 5 the new row gets 6: adding does not close gaps.
    Values row = values;
    row.prepend({orderField, highestOrder(t, eqId, orderField) + 1});
    row.prepend({QStringLiteral("eq_id"), eqId});
    if (!t.appendValues(row))
        return refused(t).failure();
    return t.recno();
}

base::Result<int> deleteItemRow(db::Table &t, const QString &eqId, const QString &orderField, int recno)
{
    // The snapshot is taken before the delete, because the deleted row's order and neighbours are
    // needed afterwards.
    const QList<OrderedRow> rows = orderedRows(t, eqId, orderField);
    const auto at = std::find_if(rows.begin(), rows.end(), [recno](const OrderedRow &r) { return r.recno == recno; });
    if (at == rows.end())
        return base::fail(QStringLiteral("找不到要刪除的資料"));
    const int deleted = at->order;
    const qsizetype index = at - rows.begin();
    if (!t.goTo(recno) || !t.deleteRecord())
        return refused(t).failure();
    // With orders 1, 2, 3, 4 and 2 deleted, 3 becomes 2 and 4 becomes 3. Rows at or below the
    // deleted order stay as they are.
    for (const OrderedRow &r : rows)
        if (r.recno != recno && r.order > deleted)
            if (const base::Status st = setOrderAt(t, r.recno, orderField, r.order - 1); !st.ok())
                return st.failure();
    // The neighbours are looked up in the old snapshot, where index still points at the deleted
    // row. Closing the gap has moved the table, so it is set on the chosen row at the end.
    int stand = 0;
    if (index + 1 < rows.size())
        stand = rows.at(index + 1).recno;
    else if (index > 0)
        stand = rows.at(index - 1).recno;
    if (stand > 0)
        (void)t.goTo(stand);
    return stand;
}

int limitOrder(int typed, int count)
{
    // The inner max keeps the upper bound from falling below 1, which std::clamp requires. With 5
    // rows a typed 9 gives 5 and a typed 0 gives 1.
    return std::clamp(typed, 1, std::max(1, count));
}

base::Status moveItemRow(db::Table &t, const QString &eqId, const QString &orderField, int recno, int typed)
{
    const QList<OrderedRow> rows = orderedRows(t, eqId, orderField);
    const auto at = std::find_if(rows.begin(), rows.end(), [recno](const OrderedRow &r) { return r.recno == recno; });
    if (at == rows.end())
        return base::fail(QStringLiteral("找不到要移動的資料"));
    const int from = at->order;
    const int to = limitOrder(typed, int(rows.size()));
    for (const OrderedRow &r : rows) {
        if (r.recno == recno)
            continue;
        // Moving 4 to 2 turns orders 2 and 3 into 3 and 4; moving 2 to 4 turns 3 and 4 into 2 and
        // 3. When from equals to, neither branch applies.
        int order = r.order;
        if (from > to && order >= to && order <= from - 1)
            ++order;
        else if (from < to && order >= from + 1 && order <= to)
            --order;
        if (const base::Status st = setOrderAt(t, r.recno, orderField, order); !st.ok())
            return st;
    }
    const base::Status st = setOrderAt(t, recno, orderField, to);
    (void)t.goTo(recno);
    return st;
}

base::Status renumberItemRows(db::Table &t, const QString &eqId, const QString &orderField)
{
    const QList<OrderedRow> rows = orderedRows(t, eqId, orderField);
    // setOrderAt() moves the table for each row, so this loop needs a guard of its own besides the
    // one inside orderedRows(). Orders 2, 2, 5 become 1, 2, 3, the equal pair by record number.
    db::RecordGuard keep(t);
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (const base::Status st = setOrderAt(t, rows.at(i).recno, orderField, int(i + 1)); !st.ok())
            return st;
    return base::ok();
}

Values rowValues(const db::Table &t, const QStringList &fields)
{
    Values out;
    if (t.eof())
        return out;
    for (const QString &f : fields)
        out.append({f, t.value(f)});
    return out;
}

const QStringList &rxCopyFields()
{
    static const QStringList fields = {
        QStringLiteral("no"),       QStringLiteral("bk_p"),    QStringLiteral("bk_af"),   QStringLiteral("bk_at"),
        QStringLiteral("bk_ka"),    QStringLiteral("remark"),  QStringLiteral("hp"),      QStringLiteral("light_no"),
        QStringLiteral("plug_no"),  QStringLiteral("line"),    QStringLiteral("r"),       QStringLiteral("r_r"),
        QStringLiteral("r_s"),      QStringLiteral("r_t"),     QStringLiteral("r_rs"),    QStringLiteral("r_rt"),
        QStringLiteral("r_st"),     QStringLiteral("r_a"),     QStringLiteral("s_a"),     QStringLiteral("t_a"),
        QStringLiteral("result"),   QStringLiteral("w_result"), QStringLiteral("pe_ic")};
    return fields;
}

const QStringList &rxInsulationFields()
{
    static const QStringList fields = {QStringLiteral("r_r"),  QStringLiteral("r_s"),  QStringLiteral("r_t"),
                                       QStringLiteral("r_rs"), QStringLiteral("r_rt"), QStringLiteral("r_st")};
    return fields;
}

bool rxPolesAccepted(double poles)
{
    return poles >= 1 && poles <= 3;
}

bool rxRemarkClears(const QString &remark)
{
    return remark.trimmed() == QLatin1String("SP");
}

base::Status setRxRemark(db::Table &rx, const QString &remark)
{
    // The remark is stored as given, blanks included; trimming serves the comparison alone. The
    // zeros join the same setValues() call, so remark and insulation values go out as one write.
    // The comparison minds case, so "sp" clears nothing.
    Values values{{QStringLiteral("remark"), remark}};
    if (rxRemarkClears(remark))
        for (const QString &f : rxInsulationFields())
            values.append({f, 0});
    return rx.setValues(values) ? base::ok() : refused(rx);
}

const QStringList &oilCopyFields()
{
    static const QStringList fields = {QStringLiteral("no"),    QStringLiteral("eqs"),      QStringLiteral("oil_kv"),
                                       QStringLiteral("oil_mg"), QStringLiteral("pf_g"),    QStringLiteral("oil_temp"),
                                       QStringLiteral("spec"),  QStringLiteral("remark")};
    return fields;
}

Values gndNewRowValues(const db::Table &gnd, bool standsOnRow)
{
    // standsOnRow is tested first, so the table is not asked when the caller has no row. The fixed
    // values leave out eqs and test_r, which come from an existing row alone.
    if (!standsOnRow || gnd.eof())
        return {{QStringLiteral("result"), QStringLiteral("G")},
                {QStringLiteral("g_type"), QStringLiteral("特種接地")},
                {QStringLiteral("std_r"), 10}};
    return rowValues(gnd, {QStringLiteral("result"), QStringLiteral("g_type"), QStringLiteral("std_r"),
                           QStringLiteral("eqs"), QStringLiteral("test_r")});
}

QStringList gndClasses()
{
    QStringList out;
    for (const char *c : {"特種接地", "第一種接地", "第二種接地", "第三種接地", "靜電接地", "避雷針接地", "設備接地",
                          "系統接地", "LORRY"})
        out << QString::fromUtf8(c);
    return out;
}

} // namespace sheets
