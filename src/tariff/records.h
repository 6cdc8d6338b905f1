#pragma once

#include "base/result.h"

#include "tariff/period.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace db {
class DataSession;
class Table;
}

namespace tariff {

// Writes every row of the working list into the month-row table in one transaction: a row
// of the same id and record id is overwritten field by field, any other is appended. On
// failure nothing is written and the message names the table.
[[nodiscard]] base::Status saveList(db::DataSession &session, db::Table &price, db::Table &list, const QString &listId);

// Deletes these calculation records and their month rows in one transaction; on failure
// nothing is deleted.
[[nodiscard]] base::Status deleteRecords(db::DataSession &session, db::Table &records, db::Table &price,
                                         const QStringList &ids);

// The customer row (current row of customer) as the calculation records open it: class 0
// becomes 2; a period of 0 months becomes today's ROC year and month with 12 months.
[[nodiscard]] base::Status openCustomerDefaults(db::Table &customer, const QDate &today);

// A new calculation record of the customer (standing on its row) in one transaction: the
// records row (id, customer, creation day and moment, class, method, period) and the
// customer's newest period, class and method.
struct NewRecord
{
    QString id;
    QString custId;
    int voltageClass = 2;
    int method = 1;
    Period period;
    QDateTime created;
};
[[nodiscard]] base::Status addRecord(db::DataSession &session, db::Table &records, db::Table &customer,
                                     const NewRecord &record);

} // namespace tariff
