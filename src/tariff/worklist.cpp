/*
 * Builds the editable list of one tariff record: a row for each month of its period and each
 * component of its method. One pass over the stored rows sorts them by row key into the record's
 * own rows and default values from the customer's other records. A second pass walks months and
 * components in order and takes the own row, else a new row with defaults, else a new row without
 * them. The price table is only read.
 */
#include "tariff/worklist.h"

#include "db/table.h"
#include "tariff/bill.h"

#include <QHash>
#include <QList>

#include <map>
#include <utility>

namespace tariff {

namespace {

struct Defaults
{
    QString listId; // the record the values come from
    db::Value pf, amt, chAmt;
};

// Trimmed so that padded fields compare equal to the trimmed ids of the record.
QString text(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

int whole(const db::Table &t, const char *field)
{
    return int(t.value(QLatin1String(field)).toDouble());
}

} // namespace

// The list is emptied before anything else, so a failure leaves it empty or partly filled. On
// success it stands on its first row.
base::Status openWorkingList(db::Table &price, db::Table &list, const RecordRef &record,
                             const std::function<QString()> &newId)
{
    if (!list.zap())
        return base::fail(list.lastError());
    const QList<int> parts = components(record.method);
    // Months become running numbers, so a period can cross a year end with a plain comparison. A
    // start after the end gives no rows and still succeeds.
    const int first = monthNumber(record.period.start.year, record.period.start.month);
    const int last = monthNumber(record.period.end.year, record.period.end.month);
    const QString custId = record.custId.trimmed();
    const QString listId = record.listId.trimmed();

    // Stored rows of this record, and the defaults of the other records, by row key.
    std::map<QByteArray, QByteArray> own; // key -> whole stored row
    QHash<QByteArray, Defaults> defaults;
    {
        db::RecordGuard guard(price);
        for (bool more = price.goTop(); more && !price.eof(); more = price.skip()) {
            if (text(price, "cust_id") != custId)
                continue;
            const int y = whole(price, "year"), m = whole(price, "mon"), k = whole(price, "j_type_no");
            const int n = monthNumber(y, m);
            if (n < first || n > last || !parts.contains(k))
                continue;
            const QByteArray key = rowKey(y, m, k);
            const QString id = text(price, "list_id");
            if (id == listId) {
                // emplace keeps the first row if a key is stored twice.
                own.emplace(key, price.rawRecord());
                continue;
            }
            auto it = defaults.find(key);
            // The greatest id wins, compared as text, so L9 beats L10. On equal ids the first row
            // stays.
            if (it == defaults.end() || id > it->listId)
                defaults.insert(key, Defaults{id, price.value(QStringLiteral("pf")), price.value(QStringLiteral("amt")),
                                              price.value(QStringLiteral("ch_amt"))});
        }
    }
    // appendRaw below takes over whole records byte for byte, so the lengths must agree.
    if (list.structure().recordLength() != price.structure().recordLength())
        return base::fail(QStringLiteral("%1 與 %2 的欄位不同").arg(list.alias(), price.alias()));
    for (int n = first; n <= last; ++n) {
        const YearMonth ym = fromMonthNumber(n);
        for (int k : parts) {
            const QByteArray key = rowKey(ym.year, ym.month, k);
            // An own row keeps its stored id and values; newId is called for new rows only.
            if (auto it = own.find(key); it != own.end()) {
                if (!list.appendRaw(it->second))
                    return base::fail(list.lastError());
                continue;
            }
            QList<std::pair<QString, db::Value>> values{
                {QStringLiteral("id"), newId()},         {QStringLiteral("list_id"), listId},
                {QStringLiteral("cust_id"), custId},     {QStringLiteral("year"), ym.year},
                {QStringLiteral("mon"), ym.month},       {QStringLiteral("j_type_no"), k},
                {QStringLiteral("j_type"), componentName(k)}, {QStringLiteral("ch_type"), bandName(k)}};
            if (const auto d = defaults.constFind(key); d != defaults.cend())
                values += {{QStringLiteral("pf"), d->pf}, {QStringLiteral("amt"), d->amt}, {QStringLiteral("ch_amt"), d->chAmt}};
            if (!list.appendValues(values))
                return base::fail(list.lastError());
        }
    }
    list.goTop();
    return base::ok();
}

} // namespace tariff
