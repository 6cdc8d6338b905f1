/*
 * Saves, creates and deletes tariff calculation records together with the rows that belong to
 * them. saveList, deleteRecords and addRecord each put their changes into one db::Transaction: the
 * first failing step rolls back and returns an error, and the result of commit is checked as well,
 * since it can still fail. openCustomerDefaults stands apart and writes the current customer row
 * directly. Ids are compared as trimmed text on both sides.
 */
#include "tariff/records.h"

#include "db/table.h"
#include "db/transaction.h"

#include <QHash>
#include <QList>

#include <utility>

namespace tariff {

namespace {

// A negative field number stands for a field the table lacks and reads as empty. Trimming removes
// the blanks that pad stored text.
QString text(const db::Table &t, int field)
{
    return field < 0 ? QString() : t.value(field).toString().trimmed();
}

// Record numbers of the rows whose field equals one of the values.
QList<int> rowsWhere(db::Table &t, const QString &field, const QStringList &values)
{
    // Only the table's side is trimmed here, so callers must pass values that are already trimmed.
    db::RecordGuard guard(t);
    const int f = t.fieldIndex(field);
    // The numbers are gathered completely before the caller acts on them, so moving the record or
    // deleting rows cannot disturb the search.
    QList<int> found;
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
        if (values.contains(text(t, f)))
            found.append(t.recno());
    return found;
}

// Always returns a failure, so it may be called only with a status that has failed.
base::Status named(const db::Table &t, const base::Status &s)
{
    return base::fail(QStringLiteral("無法寫入 %1：%2").arg(t.alias(), s.error()));
}

} // namespace

base::Status saveList(db::DataSession &session, db::Table &price, db::Table &list, const QString &listId)
{
    db::RecordGuard priceGuard(price);
    db::RecordGuard listGuard(list);
    // Rows of the record already stored, by id.
    QHash<QString, int> stored;
    const int pId = price.fieldIndex(QStringLiteral("id"));
    for (int r : rowsWhere(price, QStringLiteral("list_id"), {listId.trimmed()})) {
        price.goTo(r);
        stored.insert(text(price, pId), r);
    }
    // Matched once by name, then read by number for each row. Fields that list lacks are not in
    // the values, so an overwritten row keeps them. The list_id of an appended row comes only from
    // list's own field.
    QList<std::pair<QString, int>> common; // price field names and their list field numbers
    const db::Structure &ps = price.structure();
    for (int i = 0; i < ps.count(); ++i) {
        if (ps.field(i).system)
            continue;
        const int j = list.fieldIndex(ps.field(i).name);
        if (j >= 0)
            common.append({ps.field(i).name, j});
    }
    const int lId = list.fieldIndex(QStringLiteral("id"));
    db::Transaction txn(session);
    for (bool more = list.goTop(); more && !list.eof(); more = list.skip()) {
        QList<std::pair<QString, db::Value>> values;
        for (const auto &[name, j] : common)
            values.append({name, list.value(j)});
        // 0 means that the id is not stored yet, which works because record numbers start at 1.
        const int r = stored.value(text(list, lId), 0);
        base::Status s = base::ok();
        if (r > 0) {
            s = txn.setValues(price, r, values);
        } else if (const base::Result<int> added = txn.appendValues(price, values); !added.ok()) {
            s = added.failure();
        }
        // The rollback runs while the argument is evaluated, so the changes are undone before the
        // message is built.
        if (!s.ok())
            return named(price, txn.rollbackWith(s));
    }
    if (const base::Result<QStringList> done = txn.commit(); !done.ok())
        return named(price, done.failure());
    return base::ok();
}

base::Status deleteRecords(db::DataSession &session, db::Table &records, db::Table &price, const QStringList &ids)
{
    QStringList wanted;
    for (const QString &id : ids)
        wanted.append(id.trimmed());
    db::Transaction txn(session);
    // Month rows go before their records, but both share the transaction: if deleting a record
    // fails, the month rows come back too.
    for (int r : rowsWhere(price, QStringLiteral("list_id"), wanted))
        if (const base::Status s = txn.deleteRecord(price, r); !s.ok())
            return named(price, txn.rollbackWith(s));
    for (int r : rowsWhere(records, QStringLiteral("id"), wanted))
        if (const base::Status s = txn.deleteRecord(records, r); !s.ok())
            return named(records, txn.rollbackWith(s));
    // The commit covers both tables, so this message names neither of them.
    if (const base::Result<QStringList> done = txn.commit(); !done.ok())
        return base::fail(QStringLiteral("無法刪除電價計算紀錄：%1").arg(done.error()));
    return base::ok();
}

base::Status openCustomerDefaults(db::Table &customer, const QDate &today)
{
    QList<std::pair<QString, db::Value>> values;
    // A blank class also reads as 0 and gets the default.
    if (int(customer.value(QStringLiteral("e_type")).toDouble()) == 0)
        values.append({QStringLiteral("e_type"), 2});
    // The month count alone decides: when it is 0, a start year and month already present are
    // replaced as well. The ROC year is the calendar year minus 1911, so 2024 gives 113.
    if (int(customer.value(QStringLiteral("ep_ms")).toDouble()) == 0)
        values += {{QStringLiteral("ep_y1"), today.year() - 1911},
                   {QStringLiteral("ep_m1"), today.month()},
                   {QStringLiteral("ep_ms"), 12}};
    // With nothing to fill in, the row is not written at all.
    if (!values.isEmpty() && !customer.setValues(values))
        return base::fail(QStringLiteral("無法寫入 %1：%2").arg(customer.alias(), customer.lastError()));
    return base::ok();
}

base::Status addRecord(db::DataSession &session, db::Table &records, db::Table &customer, const NewRecord &record)
{
    // The record keeps the period as start and end month, while the customer row keeps the start
    // and the number of months.
    const Period &p = record.period;
    db::Transaction txn(session);
    const base::Result<int> added = txn.appendValues(
        records, {{QStringLiteral("id"), record.id},
                  {QStringLiteral("cust_id"), record.custId},
                  {QStringLiteral("make_date"), record.created.date()},
                  {QStringLiteral("date_time"), record.created},
                  {QStringLiteral("e_type"), record.voltageClass},
                  {QStringLiteral("calc_type"), record.method},
                  {QStringLiteral("y1"), p.start.year},
                  {QStringLiteral("m1"), p.start.month},
                  {QStringLiteral("y2"), p.end.year},
                  {QStringLiteral("m2"), p.end.month}});
    if (!added.ok())
        return named(records, txn.rollbackWith(added.failure()));
    // Writes to the row customer stands on, so the caller must have positioned it. A failure here
    // also takes back the record appended above.
    if (const base::Status s = txn.setValues(customer, customer.recno(),
                                             {{QStringLiteral("ep_ms"), p.months()},
                                              {QStringLiteral("ep_y1"), p.start.year},
                                              {QStringLiteral("ep_m1"), p.start.month},
                                              {QStringLiteral("e_type"), record.voltageClass},
                                              {QStringLiteral("calc_type"), record.method}});
        !s.ok())
        return named(customer, txn.rollbackWith(s));
    if (const base::Result<QStringList> done = txn.commit(); !done.ok())
        return named(records, done.failure());
    return base::ok();
}

} // namespace tariff
