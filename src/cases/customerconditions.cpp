#include "cases/customerconditions.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "db/big5.h"
#include "db/table.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace cases {

namespace {

const QString kAll = QStringLiteral("(全部)");

bool given(const QString &listValue) { return listValue != kAll; }

QByteArray big5(const QString &s) { return db::toBig5(s); }

} // namespace

CustomerConditions parseCustomerConditions(const QString &text, CustomerState state)
{
    QStringList v = text.split(QChar(13));
    while (v.size() < 13)
        v.append(v.size() == 5 || (v.size() >= 7 && v.size() <= 9) ? kAll : QString());
    CustomerConditions c;
    c.custNoFrom = v[0];
    c.custNoTo = v[1];
    c.zipFrom = v[2];
    c.zipTo = v[3];
    c.tNo = v[4];
    c.kind = v[5];
    c.salesId = v[6];
    c.tTm = v[7];
    c.unitTpc = v[8];
    c.unitMgr = v[9];
    c.address = v[10];
    c.capacity = v[11].trimmed() == QLatin1String("1");
    c.accident = v[12].trimmed() == QLatin1String("1");
    c.state = state;
    return c;
}

qint64 leadingNumber(const QString &address)
{
    qsizetype i = 0;
    while (i < address.size() && address.at(i) == QLatin1Char(' '))
        ++i;
    qint64 n = 0;
    for (; i < address.size() && address.at(i) >= QLatin1Char('0') && address.at(i) <= QLatin1Char('9'); ++i)
        n = n * 10 + (address.at(i).unicode() - '0');
    return n;
}

bool matchesCustomerConditions(const CustomerConditions &c, const db::Table &customer, const CustomerLinks &links)
{
    const auto text = [&customer](const char *field) { return fieldText(customer, QLatin1String(field)); };
    if (c.state != CustomerState::All) {
        const qint64 cancel = fieldInt(customer, QStringLiteral("cancel"));
        if (cancel != (c.state == CustomerState::Cancelled ? 1 : 0))
            return false;
    }
    const QByteArray no = big5(text("cust_no"));
    if (!c.custNoFrom.isEmpty() && no < big5(c.custNoFrom))
        return false;
    if (!c.custNoTo.isEmpty() && no > big5(c.custNoTo))
        return false;
    const qint64 zip = leadingNumber(text("u_address"));
    if (!c.zipFrom.isEmpty() && zip < c.zipFrom.trimmed().toLongLong())
        return false;
    if (!c.zipTo.isEmpty() && zip > c.zipTo.trimmed().toLongLong())
        return false;
    if (!c.tNo.trimmed().isEmpty() && !text("t_no").startsWith(c.tNo.trimmed()))
        return false;
    if (given(c.kind) && !text("kind").contains(c.kind.trimmed()))
        return false;
    if (!c.salesId.isEmpty() && !links.salesIds.contains(c.salesId))
        return false;
    if (given(c.tTm) && text("t_tm") != c.tTm)
        return false;
    if (given(c.unitTpc) && text("unit_tpc") != c.unitTpc)
        return false;
    if (given(c.unitMgr) && text("unit_mgr") != c.unitMgr)
        return false;
    if (!c.address.isEmpty() && !text("u_address").contains(c.address.trimmed()))
        return false;
    if (c.capacity && fieldInt(customer, QStringLiteral("calc_type")) != 1)
        return false;
    if (c.accident && !links.hasEvents)
        return false;
    return true;
}

base::Result<QList<CustomerListRow>> advancedSearchCustomers(const QString &dataFolder, const CustomerConditions &c)
{
    db::DataSession session;
    session.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = openDataTable(session, dataFolder, QStringLiteral("customer"), QString(), ro, &err);
    if (!t)
        return base::fail(err);
    QHash<QString, QStringList> sales;
    if (!c.salesId.isEmpty()) {
        db::Table *links = openDataTable(session, dataFolder, QStringLiteral("quo_emps"), QString(), ro, &err);
        if (!links)
            return base::fail(err);
        for (bool more = links->goTop(); more && !links->eof(); more = links->skip())
            if (fieldText(*links, QStringLiteral("type")) == QLatin1String("C"))
                sales[fieldText(*links, QStringLiteral("quo_id"))].append(fieldText(*links, QStringLiteral("emp_id")));
    }
    QSet<QString> withEvents;
    if (c.accident) {
        db::Table *events = openDataTable(session, dataFolder, QStringLiteral("events"), QString(), ro, &err);
        if (!events)
            return base::fail(err);
        for (bool more = events->goTop(); more && !events->eof(); more = events->skip())
            withEvents.insert(fieldText(*events, QStringLiteral("cust_id")));
    }
    struct Found
    {
        QByteArray order;
        CustomerListRow row;
    };
    QList<Found> found;
    QSet<QString> seen;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
        const QString id = fieldText(*t, QStringLiteral("cust_id"));
        CustomerLinks links;
        links.salesIds = sales.value(id);
        links.hasEvents = withEvents.contains(id);
        if (seen.contains(id) || !matchesCustomerConditions(c, *t, links))
            continue;
        seen.insert(id);
        found.append({big5(fieldText(*t, QStringLiteral("cust_no"))), customerListRow(*t)});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.order < b.order; });
    QList<CustomerListRow> rows;
    rows.reserve(found.size());
    for (Found &f : found)
        rows.append(std::move(f.row));
    return rows;
}

} // namespace cases
