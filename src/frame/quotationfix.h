#pragma once

#include <QDate>
#include <QHash>
#include <QString>

namespace db {
class DataSession;
class Table;
}

namespace frame {

// What the dispatch and invoice rows of one quotation add up to. Sums are kept in hundredths,
// so that rates like 33.33 + 33.33 + 33.34 make exactly 100.
struct QuotationRollup
{
    bool hasFinish = false;
    QDate finishLatest;        // latest `date` of its dw_finish rows
    QDate dispatchLatest;      // latest `date_tw` of its dw_finish rows
    qint64 progress = 0;       // sum of `progress`, hundredths

    bool hasInvoice = false;
    QDate invoiceLatest;       // latest `date` of its dw_invoice rows
    QDate approvedLatest;      // latest `date` of the rows whose `flag` is not 0
    qint64 rate = 0;           // sum of `rate`, hundredths
    qint64 approvedRate = 0;   // sum of `rate` of the rows whose `flag` is not 0, hundredths
    qint64 amount = 0;         // sum of `amount`, hundredths
    qint64 amountSale = 0;     // sum of `amt_sale`, hundredths
};

// The roll-ups of every quotation id (trailing blanks removed) that finish or invoice rows
// name, read from the visible rows of either table (null skips it); positions are kept.
QHash<QString, QuotationRollup> quotationRollups(db::Table *finish, db::Table *invoice);

// A sum of hundredths as a number.
inline double fromHundredths(qint64 v) { return double(v) / 100.0; }

// Recomputes the roll-up fields of every quotation of dir that has invoice rows: date_end,
// r_finish, r_invoice, date_inv (the latest approved invoice date when the approved rates make
// exactly 100, else empty), amt_sale and amt_inv. Uses `quotation`, `dw_invoice` (shared) and
// `dw_finish` (read-only) of session when open there, else opens them from dir and closes them
// again. No message; false when a table could not be opened or written.
[[nodiscard]] bool fix_quotation(db::DataSession &session, const QString &dir);

} // namespace frame
