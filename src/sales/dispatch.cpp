/*
 * Keeps a quotation's stored summary fields in step with its dispatch rows (dw_finish) and invoice
 * rows (dw_invoice). Adding or deleting a dispatch row ends in update_finish_date, which
 * recomputes the roll-up from the rows, writes it to the quotation and reads it back;
 * update_invoice_date does the same for invoices. setDispatchValue stores a field without that
 * step, and changesFinishRollup tells for which fields it is needed. The functions share the
 * session's open tables, so each table's current row is common state: the scans and quotation
 * reads restore it, while the lookup by dwf_id moves it.
 */
#include "sales/dispatch.h"

#include "cases/records.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/quotationfix.h"
#include "sales/quotations.h"

#include <QRegularExpression>

#include <cmath>

namespace sales {

namespace {

const QString kFinish = QStringLiteral("dw_finish");
const QString kInvoice = QStringLiteral("dw_invoice");

// A table that is not open becomes a failure carrying its name, so callers may dereference the
// pointer once ok() holds. The session hands the table out; nothing here frees it.
base::Result<db::Table *> openTable(db::DataSession &s, const QString &name)
{
    db::Table *t = s.table(name);
    if (!t)
        return base::fail(QStringLiteral("資料表未開啟: ") + name);
    return t;
}

// The roll-up of one quotation out of the rows of finish and invoice (either may be null).
frame::QuotationRollup rollupOf(db::Table *finish, db::Table *invoice, const QString &quoId)
{
    // The roll-ups of all quotations are computed and one is picked by its trimmed id. A quotation
    // without rows gets a default-constructed roll-up, not an error.
    return frame::quotationRollups(finish, invoice).value(quoId.trimmed());
}

// Walks the whole table in its current order and calls f while the table stands on a matching row.
// f must not move the table, since skip() continues from wherever it is left.
template <class F>
void eachRowOf(db::Table &t, const QString &quoId, F f)
{
    db::RecordGuard keep(t);
    for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
        if (cases::fieldText(t, QStringLiteral("quo_id")) == quoId)
            f(t);
}

} // namespace

// No matching rows gives an empty list; the one failure is a table that is not open. The record
// number is taken along with the fields while the table stands on the row.
base::Result<QList<DispatchRow>> dispatchRows(db::DataSession &s, const QString &quoId)
{
    const auto t = openTable(s, kFinish);
    if (!t.ok())
        return t.failure();
    QList<DispatchRow> rows;
    eachRowOf(*t.value(), quoId, [&](db::Table &f) {
        rows.append({f.recno(), cases::fieldText(f, QStringLiteral("dwf_id")), f.value(QStringLiteral("date_tw")).toDate(),
                     f.value(QStringLiteral("date")).toDate(), f.value(QStringLiteral("progress")).toDouble(),
                     cases::fieldText(f, QStringLiteral("item"))});
    });
    return rows;
}

base::Result<QList<InvoiceRow>> invoiceRows(db::DataSession &s, const QString &quoId)
{
    const auto t = openTable(s, kInvoice);
    if (!t.ok())
        return t.failure();
    QList<InvoiceRow> rows;
    eachRowOf(*t.value(), quoId, [&](db::Table &v) {
        rows.append({v.recno(), v.value(QStringLiteral("date")).toDate(), v.value(QStringLiteral("rate")).toDouble(),
                     cases::fieldInt(v, QStringLiteral("amount")), cases::fieldText(v, QStringLiteral("inv_no"))});
    });
    return rows;
}

namespace {

// Runs read on the quotation row of quoId; the table's position is kept.
template <class T, class F>
base::Result<T> readQuotation(db::DataSession &s, const QString &quoId, F read)
{
    const auto t = openTable(s, QStringLiteral("quotation"));
    if (!t.ok())
        return t.failure();
    db::Table &q = *t.value();
    // Set before the search because both the search and goTo may move the table; every return
    // below, failures included, passes through the guard.
    db::RecordGuard keep(q);
    const int recno = cases::findStoredRecord(q, QStringLiteral("quo_id"), db::Value(quoId));
    if (recno <= 0 || !q.goTo(recno))
        return base::fail(QStringLiteral("找不到此報價單資料, 可能已被其他使用者刪除"));
    return read(q);
}

} // namespace

// distribute counts as set only when it is exactly 1; any other number reads as false.
base::Result<FinishRollup> storedFinishRollup(db::DataSession &s, const QString &quoId)
{
    return readQuotation<FinishRollup>(s, quoId, [](const db::Table &q) {
        return FinishRollup{cases::fieldInt(q, QStringLiteral("distribute")) == 1, q.value(QStringLiteral("r_finish")).toDouble(),
                        q.value(QStringLiteral("date_end")).toDate(), q.value(QStringLiteral("date_tw")).toDate()};
    });
}

base::Result<InvoiceRollup> storedInvoiceRollup(db::DataSession &s, const QString &quoId)
{
    return readQuotation<InvoiceRollup>(s, quoId, [](const db::Table &q) {
        return InvoiceRollup{q.value(QStringLiteral("r_invoice")).toDouble(), cases::fieldInt(q, QStringLiteral("amt_inv")),
                             q.value(QStringLiteral("date_inv")).toDate()};
    });
}

// Recomputes from all rows of the quotation, so it can be run again without adding anything up
// twice.
base::Result<FinishRollup> update_finish_date(db::DataSession &s, const QString &quoId)
{
    const auto finish = openTable(s, kFinish);
    if (!finish.ok())
        return finish.failure();
    const frame::QuotationRollup r = rollupOf(finish.value(), nullptr, quoId);
    QList<std::pair<QString, db::Value>> values = {
        {QStringLiteral("r_finish"), db::Value(frame::fromHundredths(r.progress))},
        {QStringLiteral("date_end"), db::Value(r.finishLatest)},
        {QStringLiteral("date_tw"), db::Value(r.dispatchLatest)},
    };
    // The mark is only ever cleared here, when the roll-up reports no dispatch rows; setting it to
    // 1 is left to addDispatchRow.
    if (!r.hasFinish)
        values.append({QStringLiteral("distribute"), db::Value(0)});
    if (const base::Status stored = setQuotationValues(s, quoId, values); !stored.ok())
        return stored.failure();
    // Read back from the quotation, so the caller gets what the table holds after the write,
    // distribute included.
    return storedFinishRollup(s, quoId);
}

base::Result<InvoiceRollup> update_invoice_date(db::DataSession &s, const QString &quoId)
{
    const auto invoice = openTable(s, kInvoice);
    if (!invoice.ok())
        return invoice.failure();
    const frame::QuotationRollup r = rollupOf(nullptr, invoice.value(), quoId);
    if (const base::Status stored = setQuotationValues(
            s, quoId,
            {{QStringLiteral("r_invoice"), db::Value(frame::fromHundredths(r.rate))},
             {QStringLiteral("date_inv"), db::Value(r.invoiceLatest)},
             {QStringLiteral("amt_inv"), db::Value(frame::fromHundredths(r.amount))}});
        !stored.ok())
        return stored.failure();
    return storedInvoiceRollup(s, quoId);
}

// Despite its name it takes no customer and goes through every quotation the table yields. The
// result counts the quotations actually rewritten.
base::Result<int> upd_date_tw_by_cust_id(db::DataSession &s)
{
    const auto finish = openTable(s, kFinish);
    if (!finish.ok())
        return finish.failure();
    const auto quotations = openTable(s, QStringLiteral("quotation"));
    if (!quotations.ok())
        return quotations.failure();
    // Computed once before the loop, so dw_finish is not summed again for each quotation.
    const QHash<QString, frame::QuotationRollup> sums = frame::quotationRollups(finish.value(), nullptr);
    db::Table &q = *quotations.value();
    db::RecordGuard keep(q);
    int changed = 0;
    for (bool on = q.goTop(); on && !q.eof(); on = q.skip()) {
        const auto it = sums.constFind(cases::fieldText(q, QStringLiteral("quo_id")));
        // Quotations without dispatch rows keep the date they have.
        if (it == sums.constEnd() || !it->hasFinish)
            continue;
        if (q.value(QStringLiteral("date_tw")).toDate() == it->dispatchLatest)
            continue;
        // The first failed write ends the run; dates written for earlier quotations are not taken
        // back here.
        if (!q.setValue(QStringLiteral("date_tw"), db::Value(it->dispatchLatest)))
            return base::fail(QStringLiteral("無法寫入報價單資料: ") + q.lastError());
        ++changed;
    }
    return changed;
}

// Only an amount of exactly 0 is refused. The new row starts with its quotation, its id and today
// as date_tw.
base::Result<QString> addDispatchRow(db::DataSession &s, const QString &quoId, qint64 contractShown, const QDate &today)
{
    if (contractShown == 0)
        return base::fail(QStringLiteral("請先輸入承包金額(不可為0)"));
    const auto finish = openTable(s, kFinish);
    if (!finish.ok())
        return finish.failure();
    if (const base::Status marked = setQuotationValues(s, quoId, {{QStringLiteral("distribute"), db::Value(1)}});
        !marked.ok())
        return marked.failure();
    const QString id = common::newId();
    db::Table &f = *finish.value();
    if (!f.appendValues({{QStringLiteral("quo_id"), db::Value(quoId)}, {QStringLiteral("dwf_id"), db::Value(id)},
                         {QStringLiteral("date_tw"), db::Value(today)}}))
        return base::fail(QStringLiteral("無法新增派工資料: ") + f.lastError());
    // Has to follow the append: the roll-up reads stored rows, and one reporting none would set
    // distribute back to 0.
    const base::Result<FinishRollup> rolled = update_finish_date(s, quoId);
    if (!rolled.ok())
        return rolled.failure();
    return id;
}

namespace {

// Leaves the table standing on the found row, with no guard, because the callers write or delete
// the current record. An empty id is refused without a search.
base::Result<db::Table *> dispatchRowOf(db::DataSession &s, const QString &dwfId)
{
    const auto finish = openTable(s, kFinish);
    if (!finish.ok())
        return finish.failure();
    db::Table &f = *finish.value();
    const int recno = dwfId.isEmpty() ? 0 : cases::findStoredRecord(f, QStringLiteral("dwf_id"), db::Value(dwfId));
    if (recno <= 0 || !f.goTo(recno))
        return base::fail(QStringLiteral("找不到此派工資料, 可能已被其他使用者刪除"));
    return &f;
}

} // namespace

bool changesFinishRollup(const QString &field)
{
    return field == QLatin1String("date_tw") || field == QLatin1String("date") || field == QLatin1String("progress");
}

base::Status setDispatchValue(db::DataSession &s, const QString &dwfId, const QString &field, const db::Value &value)
{
    const auto row = dispatchRowOf(s, dwfId);
    if (!row.ok())
        return row.failure();
    if (!row.value()->setValue(field, value))
        return base::fail(QStringLiteral("無法寫入派工資料: ") + row.value()->lastError());
    return base::ok();
}

base::Result<FinishRollup> deleteDispatchRow(db::DataSession &s, const QString &dwfId)
{
    const auto row = dispatchRowOf(s, dwfId);
    if (!row.ok())
        return row.failure();
    db::Table &f = *row.value();
    // Read before the delete, while the table still stands on the row; afterwards the quotation to
    // recompute could not be told from it.
    const QString quoId = cases::fieldText(f, QStringLiteral("quo_id"));
    if (!f.deleteRecord())
        return base::fail(QStringLiteral("無法刪除派工資料: ") + f.lastError());
    return update_finish_date(s, quoId);
}

// Rounds to two decimals, halves away from zero, then drops trailing zeros: 33.333 gives "33.33%",
// 12.5 goes through "12.50" to "12.5%".
QString percentText(double value)
{
    const double rounded = std::round(value * 100.0) / 100.0;
    // Two decimals are always printed first, so the pattern meets a decimal point before the zeros
    // of the whole part: "100.00" loses ".00" and stays "100".
    return QString::number(rounded, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))) + QLatin1Char('%');
}

} // namespace sales
