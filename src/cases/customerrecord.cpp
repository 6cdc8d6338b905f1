#include "cases/customerrecord.h"

#include "cases/records.h"
#include "common/recordid.h"
#include "db/big5.h"
#include "db/table.h"

namespace cases {

namespace {

constexpr int kRocOffset = 1911;

struct CopyRule
{
    const char *source;
    const char *target;
    bool onlyIntoBlank;
};

const CopyRule kCopyRules[] = {
    {"CUSTOMER", "PLACE", true},
    {"ADDRESS", "U_ADDRESS", true},
    {"TEL_1", "TEL_3", false},
    {"TEL_2", "TEL_4", false},
    {"FAX", "FAX2", false},
};

QString appendWith(db::Table &customer, const QString &id, const RowValues &values)
{
    const QString key = id.isEmpty() ? common::newId() : id;
    RowValues row = {{QStringLiteral("CUST_ID"), db::Value(key)}};
    row.append(values);
    return customer.appendValues(row) ? key : QString();
}

} // namespace

QString defaultCustomerName()
{
    return QStringLiteral("未命名");
}

QString defaultEqs()
{
    return QStringLiteral("1. 動力總開關 :\r\n2. 照明總開關 :");
}

QString defaultLicenceNo()
{
    return QStringLiteral("經能電技中字第000000號");
}

QString defaultCompany(const QString &selectedPNo2, db::Table *tbco)
{
    QString company = selectedPNo2;
    if (company.trimmed().isEmpty() && tbco) {
        forEachStoredRecord(*tbco, [&](const QByteArray &raw) {
            company = storedValue(*tbco, raw, QStringLiteral("P_NO2")).toString();
            return false;
        });
    }
    while (company.endsWith(u' '))
        company.chop(1);
    return company;
}

QString appendNewCustomer(db::Table &customer, const QString &id, const QString &pNo2)
{
    return appendWith(customer, id,
                      {{QStringLiteral("CUSTOMER"), db::Value(defaultCustomerName())},
                       {QStringLiteral("EQS"), db::Value(defaultEqs())},
                       {QStringLiteral("P_NO"), db::Value(defaultLicenceNo())},
                       {QStringLiteral("P_NO2"), db::Value(pNo2)}});
}

QString openCustomerRow(db::Table &customer, const QString &id, const QString &selectedPNo2,
                        db::Table *tbco, bool *created)
{
    if (created)
        *created = false;
    const int recno = id.isEmpty() ? 0 : findStoredRecord(customer, QStringLiteral("CUST_ID"), id);
    if (recno > 0)
        return customer.goTo(recno) ? id : QString();
    const QString key = appendNewCustomer(customer, id, defaultCompany(selectedPNo2, tbco));
    if (created)
        *created = !key.isEmpty();
    return key;
}

QString appendSiteStub(db::Table &customer, const QString &tNo)
{
    return appendWith(customer, QString(), {{QStringLiteral("T_NO"), db::Value(tNo)}});
}

QStringList applyCustomerCopyRules(db::Table &customer, const QString &field, const db::Value &before)
{
    QStringList written;
    const db::Value now = customer.value(field);
    if (customer.fieldIndex(field) < 0 || sameValue(now, before))
        return written;
    for (const CopyRule &r : kCopyRules) {
        const QString target = QLatin1String(r.target);
        if (field.compare(QLatin1String(r.source), Qt::CaseInsensitive) != 0)
            continue;
        if (r.onlyIntoBlank && !customer.value(target).toString().trimmed().isEmpty())
            continue;
        if (customer.setValue(target, now))
            written.append(target);
    }
    return written;
}

TechnicianLink lookupTechnician(db::Table &customer, db::Table &staffs)
{
    const int nameAt = staffs.fieldIndex(QStringLiteral("NAME"));
    const int width = nameAt >= 0 ? staffs.structure().field(nameAt).width : 8;
    const QString name = db::big5Left(fieldText(customer, QStringLiteral("T_TM")), width);
    if (name.trimmed().isEmpty())
        return TechnicianLink::NoName;
    QString id, address;
    bool found = false;
    forEachStoredRecord(staffs, [&](const QByteArray &raw) {
        if (!storedValue(staffs, raw, QStringLiteral("NAME")).toString().startsWith(name))
            return true;
        id = storedValue(staffs, raw, QStringLiteral("STAFFS_ID")).toString();
        address = storedValue(staffs, raw, QStringLiteral("ADDRESS")).toString();
        found = true;
        return false;
    });
    if (!found)
        return TechnicianLink::NotFound;
    if (!customer.setValues({{QStringLiteral("STAFFS_ID"), db::Value(id)},
                             {QStringLiteral("T_TM_ADDR"), db::Value(address)}}))
        return TechnicianLink::Failed;
    return TechnicianLink::Linked;
}

LicenceClass licenceClass(const QString &pNo)
{
    static const struct { const char16_t *word; LicenceClass cls; } words[] = {
        {u"初字", LicenceClass::Junior},   {u"中字", LicenceClass::Intermediate},
        {u"高字", LicenceClass::Senior},   {u"初技字", LicenceClass::Junior},
        {u"中技字", LicenceClass::Intermediate}, {u"高技字", LicenceClass::Senior},
    };
    for (const auto &w : words)
        if (pNo.contains(QString::fromUtf16(w.word)))
            return w.cls;
    return LicenceClass::None;
}

double installedLoad(const db::Table &customer)
{
    double sum = 0;
    for (const char *f : {"C_PWR", "C_HOT", "C_LTG", "C_EQ_KW"})
        sum += customer.value(QLatin1String(f)).toDouble();
    return sum;
}

bool hasCycle(int code)
{
    return code >= 1 && code <= 8;
}

int tariffClass(int eType)
{
    return eType == 0 ? 2 : eType;
}

PricePeriod pricePeriod(const db::Table &customer, const QDate &today)
{
    PricePeriod p;
    p.months = int(fieldInt(customer, QStringLiteral("EP_MS")));
    if (p.months == 0)
        return {today.year() - kRocOffset, today.month(), 12};
    p.year = int(fieldInt(customer, QStringLiteral("EP_Y1")));
    p.month = int(fieldInt(customer, QStringLiteral("EP_M1")));
    return p;
}

bool markFirstCaseOpening(db::Table &customer)
{
    const qint64 flags = fieldInt(customer, QStringLiteral("PRT_FLAG0"));
    if (hasBit(flags, 0))
        return false;
    return customer.setValue(QStringLiteral("PRT_FLAG0"), db::Value(withBit(withBit(flags, 0, true), 1, true)));
}

} // namespace cases
