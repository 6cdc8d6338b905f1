/*
 * Finds quotations by number, customer number or customer name, joining each to its customer
 * through a hash filled in one pass over the customers. findQuotations gives the matches, and
 * columns() turns one into the texts of a list row.
 */
#include "sales/quotationpicker.h"

#include "cases/records.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "sales/quotations.h"

#include <QHash>

namespace sales {

namespace {


struct Customer
{
    QString no;
    QString name;
    QString alias;
};

} // namespace

bool QuotationSearch::isEmpty() const
{
    return quoNo.trimmed().isEmpty() && custNo.trimmed().isEmpty() && name.trimmed().isEmpty();
}

QStringList PickedQuotation::columns() const
{
    // The outer trim drops the joining blank when the customer number or the name is empty.
    return {ymd(quoDate), quoNo.trimmed(), desc.trimmed(), (custNo.trimmed() + QLatin1Char(' ') + customer.trimmed()).trimmed()};
}

QList<PickedQuotation> findQuotations(db::Table &quotations, db::Table &customers, const QuotationSearch &search)
{
    QHash<QString, Customer> byId;
    {
        db::RecordGuard keep(customers);
        for (bool on = customers.goTop(); on && !customers.eof(); on = customers.skip()) {
            const QString id = cases::fieldText(customers, QStringLiteral("cust_id"));
            // Of several customers with the same id, the first one met is kept.
            if (!byId.contains(id))
                byId.insert(id, {customers.value(QStringLiteral("cust_no")).toString(),
                                 customers.value(QStringLiteral("customer")).toString(),
                                 customers.value(QStringLiteral("c_alias")).toString()});
        }
    }
    // The two numbers lose trailing blanks only, so a leading blank counts in the comparison,
    // while the name is trimmed on both sides.
    const QString quoNo = db::rightTrimmed(search.quoNo);
    const QString custNo = db::rightTrimmed(search.custNo);
    const QString name = search.name.trimmed();
    QList<PickedQuotation> found;
    db::RecordGuard keep(quotations);
    for (bool on = quotations.goTop(); on && !quotations.eof(); on = quotations.skip()) {
        // A quotation whose customer is not found is left out even when no condition is set.
        const auto it = byId.constFind(cases::fieldText(quotations, QStringLiteral("cust_id")));
        if (it == byId.constEnd())
            continue;
        const QString number = quotations.value(QStringLiteral("quo_no")).toString();
        if (!quoNo.isEmpty() && db::rightTrimmed(number) != quoNo)
            continue;
        if (!custNo.isEmpty() && db::rightTrimmed(it->no) != custNo)
            continue;
        // Either name may contain the text; the comparison is case-sensitive.
        if (!name.isEmpty() && !it->name.contains(name) && !it->alias.contains(name))
            continue;
        found.append({cases::fieldText(quotations, QStringLiteral("quo_id")), quotations.value(QStringLiteral("quo_date")).toDate(),
                      number, quotations.value(QStringLiteral("desc")).toString(), it.key(), it->no, it->name});
    }
    return found;
}

} // namespace sales
