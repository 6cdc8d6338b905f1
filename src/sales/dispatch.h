#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QDate>
#include <QList>
#include <QString>

namespace db { class DataSession; }

// The dispatch rows (dw_finish) and invoice rows (dw_invoice) of a quotation and the roll-up
// fields of the quotation row that follow them. The functions work on the tables open in the
// session under their own names (openQuotationTables).
namespace sales {

// One dispatch row as the list shows it.
struct DispatchRow
{
    int recno = 0;
    QString dwfId;
    QDate dateTw;
    QDate date;
    double progress = 0;
    QString item;
};
// One invoice row as the list shows it.
struct InvoiceRow
{
    int recno = 0;
    QDate date;
    double rate = 0;
    qint64 amount = 0;
    QString invNo;
};

// The visible rows of the quotation, in record order.
[[nodiscard]] base::Result<QList<DispatchRow>> dispatchRows(db::DataSession &s, const QString &quoId);
[[nodiscard]] base::Result<QList<InvoiceRow>> invoiceRows(db::DataSession &s, const QString &quoId);

// The dispatch roll-ups of a quotation as stored.
struct FinishRollup
{
    bool distributed = false;
    double rFinish = 0;
    QDate dateEnd;
    QDate dateTw;
};
// The invoice roll-ups of a quotation as stored.
struct InvoiceRollup
{
    double rInvoice = 0;
    qint64 amtInv = 0;
    QDate dateInv;
};

// Recomputes r_finish, date_end and date_tw of the quotation from its dispatch rows; without
// rows also distribute 0 (it is never set to 1 here). The values stored.
[[nodiscard]] base::Result<FinishRollup> update_finish_date(db::DataSession &s, const QString &quoId);
// Recomputes r_invoice, date_inv (latest date of all rows) and amt_inv from the invoice rows.
[[nodiscard]] base::Result<InvoiceRollup> update_invoice_date(db::DataSession &s, const QString &quoId);
// Stores, for every quotation with dispatch rows, the latest date_tw of its rows where the
// stored one differs; quotations without rows are not touched. The number of rows changed.
[[nodiscard]] base::Result<int> upd_date_tw_by_cust_id(db::DataSession &s);
// The roll-ups as stored now.
[[nodiscard]] base::Result<FinishRollup> storedFinishRollup(db::DataSession &s, const QString &quoId);
[[nodiscard]] base::Result<InvoiceRollup> storedInvoiceRollup(db::DataSession &s, const QString &quoId);

// Adds a dispatch row dated today to the quotation and marks it dispatched, then runs
// update_finish_date; the new dwf_id. Refused with "請先輸入承包金額(不可為0)", nothing
// written, when the contracted amount shown is 0.
[[nodiscard]] base::Result<QString> addDispatchRow(db::DataSession &s, const QString &quoId, qint64 contractShown,
                                                   const QDate &today);
// Stores one field (date_tw, date, progress or item) of the dispatch row dwfId.
[[nodiscard]] base::Status setDispatchValue(db::DataSession &s, const QString &dwfId, const QString &field,
                                            const db::Value &value);
// True for the fields whose change is followed by update_finish_date.
bool changesFinishRollup(const QString &field);
// Deletes the dispatch row dwfId and recomputes its quotation's roll-ups.
[[nodiscard]] base::Result<FinishRollup> deleteDispatchRow(db::DataSession &s, const QString &dwfId);

// "110%": a percentage as the boxes show it, without needless decimals.
QString percentText(double value);

} // namespace sales
