#include "cases/customerlist.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "db/table.h"

#include <QSet>

#include <cmath>

namespace cases {

QStringList customerStateCaptions()
{
    return {QStringLiteral("未解約"), QStringLiteral("已解約"), QStringLiteral("全部")};
}

QString capacityText(double kw)
{
    const double whole = std::trunc(kw);
    if (whole == 0)
        return QStringLiteral(" ");
    QString digits = QString::number(qint64(whole));
    if (digits.size() > 10)
        digits = digits.right(10);
    return digits;
}

bool matchesCustomerFilter(const CustomerFilter &filter, const QString &custNo, const QString &name,
                           const QString &alias, int cancel)
{
    const QString no = filter.custNo.trimmed();
    if (!no.isEmpty() && !custNo.startsWith(no, Qt::CaseSensitive))
        return false;
    const QString text = filter.name.trimmed();
    if (!text.isEmpty() && !name.contains(text, Qt::CaseSensitive) && !alias.contains(text, Qt::CaseSensitive))
        return false;
    switch (filter.state) {
    case CustomerState::Active:
        return cancel == 0;
    case CustomerState::Cancelled:
        return cancel == 1;
    case CustomerState::All:
        break;
    }
    return true;
}

bool matchesCustomerFilter(const CustomerFilter &filter, const db::Table &customer)
{
    return matchesCustomerFilter(filter, fieldText(customer, QStringLiteral("cust_no")),
                                 fieldText(customer, QStringLiteral("customer")),
                                 fieldText(customer, QStringLiteral("c_alias")),
                                 int(fieldInt(customer, QStringLiteral("cancel"))));
}

CustomerListRow customerListRow(const db::Table &customer)
{
    CustomerListRow row;
    row.key = fieldText(customer, QStringLiteral("cust_id"));
    row.text = fieldText(customer, QStringLiteral("cust_no"));
    for (const char *f : {"customer", "place", "tel_3", "t_no", "u_address", "p_no", "t_tm"})
        row.columns << fieldText(customer, QLatin1String(f));
    row.columns << capacityText(customer.value(QStringLiteral("c_kw")).toDouble());
    row.icon = fieldInt(customer, QStringLiteral("calc_type")) != 0 ? QStringLiteral("y") : QStringLiteral("n");
    return row;
}

namespace {

db::Table *openCustomers(db::DataSession &session, const QString &dataFolder, QString *err)
{
    db::OpenOptions ro;
    ro.readOnly = true;
    session.settings().deletedHidden = true;
    return openDataTable(session, dataFolder, QStringLiteral("customer"), QString(), ro, err);
}

} // namespace

QList<CustomerListRow> searchCustomers(const QString &dataFolder, const CustomerFilter &filter, QString *err)
{
    QList<CustomerListRow> rows;
    db::DataSession session;
    db::Table *t = openCustomers(session, dataFolder, err);
    if (!t)
        return rows;
    QSet<QString> seen;
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip()) {
        if (!matchesCustomerFilter(filter, *t))
            continue;
        CustomerListRow row = customerListRow(*t);
        if (seen.contains(row.key))
            continue;
        seen.insert(row.key);
        rows.append(std::move(row));
    }
    return rows;
}

std::optional<CustomerListRow> readCustomer(const QString &dataFolder, const QString &custId)
{
    db::DataSession session;
    db::Table *t = openCustomers(session, dataFolder, nullptr);
    if (!t || custId.isEmpty() || !t->setOrder(QStringLiteral("cust_id")))
        return std::nullopt;
    if (!t->seek(custId.toLatin1()) || fieldText(*t, QStringLiteral("cust_id")) != custId)
        return std::nullopt;
    return customerListRow(*t);
}

} // namespace cases
