#include "cases/casepicker.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/lookups.h"
#include "common/rocdate.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"

#include <QHash>
#include <QSet>

#include <array>

namespace cases {

namespace {

const QString kAll = QStringLiteral("(全部)");

std::function<QDate()> &clockSlot()
{
    static std::function<QDate()> clock;
    return clock;
}

QString given(const QString &v)
{
    return v == kAll ? QString() : v;
}

QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

PickerRange pickerDefaultRange(const QDate &today, bool withOpener)
{
    const QDate first(today.year(), today.month(), 1);
    if (withOpener)
        return {first, first.addMonths(1).addDays(-1)};
    return {first.addMonths(-6), first.addDays(-1)};
}

void setPickerClock(std::function<QDate()> clock)
{
    clockSlot() = std::move(clock);
}

QDate pickerToday()
{
    const auto &clock = clockSlot();
    return clock ? clock() : QDate::currentDate();
}

bool inPickerRange(const PickerRange &range, const QDate &d)
{
    if (range.from.isValid() && (!d.isValid() || d < range.from))
        return false;
    if (range.to.isValid() && (!d.isValid() || d > range.to))
        return false;
    return true;
}

PickerConditions pickerConditions(const QString &conditionsText)
{
    QStringList v = conditionsText.split(QChar(13));
    while (v.size() < 10)
        v.append(QString());
    PickerConditions c;
    c.custNoFrom = v[0];
    c.custNoTo = v[1];
    c.zipFrom = v[2];
    c.zipTo = v[3];
    c.tNo = v[4];
    c.kind = given(v[5]);
    c.salesEmp = v[6];
    c.tTm = given(v[7]);
    c.unitTpc = given(v[8]);
    c.unitMgr = given(v[9]);
    return c;
}

QString clearedConditionsText(const QString &unitTpc, const QString &unitMgr)
{
    const QStringList v = {QString(), QString(), QString(), QString(), QString(), kAll, QString(),
                           kAll, unitTpc.isEmpty() ? kAll : unitTpc,
                           unitMgr.isEmpty() ? kAll : unitMgr, QString(), QStringLiteral("0"),
                           QStringLiteral("0")};
    return v.join(QChar(13));
}

bool matchesPickerConditions(const PickerConditions &c, const PickerCustomer &customer,
                             const std::function<bool(const QString &)> &hasSalesLink)
{
    // The bounds compare Big5 bytes, as the tables' orders do.
    const auto below = [](const QString &field, const QString &bound) {
        return !bound.isEmpty() && db::toBig5(field) < db::toBig5(bound);
    };
    const auto above = [](const QString &field, const QString &bound) {
        const QByteArray b = db::toBig5(bound);
        return !bound.isEmpty() && db::toBig5(field).left(b.size()) > b;
    };
    if (below(customer.custNo, c.custNoFrom) || above(customer.custNo, c.custNoTo))
        return false;
    if (below(customer.address, c.zipFrom) || above(customer.address, c.zipTo))
        return false;
    if (!c.tNo.isEmpty() && !customer.tNo.startsWith(c.tNo))
        return false;
    const std::array<std::pair<const QString *, const QString *>, 4> equal = {{
        {&c.kind, &customer.kind},
        {&c.tTm, &customer.tTm},
        {&c.unitTpc, &customer.unitTpc},
        {&c.unitMgr, &customer.unitMgr},
    }};
    for (const auto &[value, field] : equal)
        if (!value->isEmpty() && trimRight(*field) != *value)
            return false;
    if (!c.salesEmp.isEmpty() && !(hasSalesLink && hasSalesLink(c.salesEmp)))
        return false;
    return true;
}

int preselectCustomer(const TransferCustomer &source, const QList<TransferCustomer> &rows)
{
    if (rows.isEmpty())
        return -1;
    std::array<int, 5> last = {-1, -1, -1, -1, -1};
    for (int i = 0; i < rows.size(); ++i) {
        const TransferCustomer &r = rows.at(i);
        const bool sameName = r.name == source.name;
        const bool sameAddress = r.address == source.address;
        int cls = -1;
        if (r.custId == source.custId)
            cls = 0;
        else if (r.tNo == source.tNo || r.pNo == source.pNo)
            cls = 1;
        else if (sameName && sameAddress)
            cls = 2;
        else if (sameName)
            cls = 3;
        else if (sameAddress)
            cls = 4;
        if (cls >= 0)
            last[static_cast<size_t>(cls)] = i;
    }
    for (int i : last)
        if (i >= 0)
            return i;
    return 0;
}

namespace {

base::Result<db::Table *> openReadOnly(db::DataSession &session, const QString &folder,
                                      const QString &name)
{
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = openDataTable(session, folder, name, QString(), ro, &err);
    if (!t)
        return base::fail(err.isEmpty() ? QStringLiteral("無法開啟資料表 %1").arg(name) : err);
    return t;
}

struct CustomerInfo
{
    PickerCustomer fields;
    QString place;
};

} // namespace

base::Result<QList<PickerCaseRow>> pickerCases(const QString &dataFolder, const PickerQuery &query)
{
    const PickerConditions cond = pickerConditions(query.conditionsText);
    db::DataSession session;
    session.settings().deletedHidden = true;
    auto customer = openReadOnly(session, dataFolder, QStringLiteral("customer"));
    if (!customer.ok())
        return customer.failure();
    auto projects = openReadOnly(session, dataFolder, QStringLiteral("projects"));
    if (!projects.ok())
        return projects.failure();
    if (!cond.salesEmp.isEmpty()) {
        auto links = openReadOnly(session, dataFolder, QStringLiteral("quo_emps"));
        if (!links.ok())
            return links.failure();
    }
    QSet<QString> inLetter;
    if (!query.letterKeys.isEmpty()) {
        auto up = openReadOnly(session, dataFolder, QStringLiteral("upfiles"));
        if (!up.ok())
            return up.failure();
        const QSet<QString> keys(query.letterKeys.begin(), query.letterKeys.end());
        db::Table *t = *up;
        for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
            if (keys.contains(fieldText(*t, QStringLiteral("f_id"))))
                inLetter.insert(fieldText(*t, QStringLiteral("prj_id")));
    }

    QHash<QString, CustomerInfo> customers;
    {
        db::Table *t = *customer;
        for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip()) {
            CustomerInfo info;
            info.fields = {fieldText(*t, QStringLiteral("cust_id")),
                           fieldText(*t, QStringLiteral("cust_no")),
                           fieldText(*t, QStringLiteral("address")),
                           fieldText(*t, QStringLiteral("t_no")),
                           fieldText(*t, QStringLiteral("kind")),
                           fieldText(*t, QStringLiteral("t_tm")),
                           fieldText(*t, QStringLiteral("unit_tpc")),
                           fieldText(*t, QStringLiteral("unit_mgr"))};
            info.place = fieldText(*t, QStringLiteral("place"));
            if (customers.contains(info.fields.custId))
                continue;
            const auto hasLink = [&](const QString &emp) {
                return common::ChkQuoEmps(session, info.fields.custId, emp, QStringLiteral("C"));
            };
            if (matchesPickerConditions(cond, info.fields, hasLink))
                customers.insert(info.fields.custId, info);
        }
    }

    QList<PickerCaseRow> rows;
    db::Table *p = *projects;
    const QString dateField = query.byTestDate ? QStringLiteral("b_date") : QStringLiteral("fill_date");
    for (bool ok = p->goTop(); ok && !p->eof(); ok = p->skip()) {
        const auto c = customers.constFind(fieldText(*p, QStringLiteral("cust_id")));
        if (c == customers.constEnd())
            continue;
        if (!inPickerRange(query.range, p->value(dateField).toDate()))
            continue;
        PickerCaseRow row;
        row.prjId = fieldText(*p, QStringLiteral("prj_id"));
        if (inLetter.contains(row.prjId))
            continue;
        row.custId = c->fields.custId;
        row.columns = {c->fields.custNo,
                       c->place,
                       c->fields.unitTpc,
                       c->fields.unitMgr,
                       fieldText(*p, QStringLiteral("prj_no")),
                       fieldText(*p, QStringLiteral("t_item")),
                       common::dtoc9(p->value(QStringLiteral("fill_date")).toDate()).trimmed(),
                       common::dtoc9(p->value(QStringLiteral("b_date")).toDate()).trimmed()};
        rows.append(std::move(row));
    }
    return rows;
}

QString pickerCaseFile(const QString &dataFolder, const PickerCaseRow &row)
{
    QString folder = dataFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + row.custId + row.prjId + QStringLiteral(".dbz");
}

} // namespace cases
