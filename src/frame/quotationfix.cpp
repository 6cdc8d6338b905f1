#include "frame/quotationfix.h"

#include "db/session.h"
#include "db/table.h"
#include "frame/datatables.h"

#include <cmath>

namespace frame {

namespace {

qint64 hundredths(const db::Table &t, const QString &field)
{
    return std::llround(fieldOf(t, field).toDouble() * 100.0);
}

void takeLatest(QDate &latest, const QDate &d)
{
    if (d.isValid() && (!latest.isValid() || d > latest))
        latest = d;
}

} // namespace

QHash<QString, QuotationRollup> quotationRollups(db::Table *finish, db::Table *invoice)
{
    QHash<QString, QuotationRollup> out;
    if (finish) {
        const int at = finish->recno();
        forEachRow(*finish, [&] {
            QuotationRollup &r = out[textOf(*finish, QStringLiteral("quo_id"))];
            r.hasFinish = true;
            takeLatest(r.finishLatest, fieldOf(*finish, QStringLiteral("date")).toDate());
            takeLatest(r.dispatchLatest, fieldOf(*finish, QStringLiteral("date_tw")).toDate());
            r.progress += hundredths(*finish, QStringLiteral("progress"));
            return true;
        });
        finish->goTo(at);
    }
    if (invoice) {
        const int at = invoice->recno();
        forEachRow(*invoice, [&] {
            QuotationRollup &r = out[textOf(*invoice, QStringLiteral("quo_id"))];
            r.hasInvoice = true;
            const QDate d = fieldOf(*invoice, QStringLiteral("date")).toDate();
            const qint64 rate = hundredths(*invoice, QStringLiteral("rate"));
            takeLatest(r.invoiceLatest, d);
            r.rate += rate;
            if (fieldOf(*invoice, QStringLiteral("flag")).toDouble() != 0) {
                takeLatest(r.approvedLatest, d);
                r.approvedRate += rate;
            }
            r.amount += hundredths(*invoice, QStringLiteral("amount"));
            r.amountSale += hundredths(*invoice, QStringLiteral("amt_sale"));
            return true;
        });
        invoice->goTo(at);
    }
    return out;
}

bool fix_quotation(db::DataSession &session, const QString &dir)
{
    FolderTables tables(session, dir);
    db::Table *quotation = tables.get(QStringLiteral("quotation"));
    db::Table *invoice = tables.get(QStringLiteral("dw_invoice"));
    db::Table *finish = tables.get(QStringLiteral("dw_finish"), true);
    if (!quotation || !invoice || !finish)
        return false;
    const QHash<QString, QuotationRollup> sums = quotationRollups(finish, invoice);
    const int at = quotation->recno();
    forEachRow(*quotation, [&] {
        const auto it = sums.constFind(textOf(*quotation, QStringLiteral("quo_id")));
        if (it == sums.constEnd() || !it->hasInvoice)
            return true;
        const QuotationRollup &r = *it;
        setField(tables, *quotation,
                 {{QStringLiteral("date_end"), r.finishLatest},
                  {QStringLiteral("r_finish"), fromHundredths(r.progress)},
                  {QStringLiteral("r_invoice"), fromHundredths(r.rate)},
                  {QStringLiteral("date_inv"), r.approvedRate == 10000 ? r.approvedLatest : QDate()},
                  {QStringLiteral("amt_sale"), fromHundredths(r.amountSale)},
                  {QStringLiteral("amt_inv"), fromHundredths(r.amount)}});
        return true;
    });
    quotation->goTo(at);
    return !tables.failed();
}

} // namespace frame
