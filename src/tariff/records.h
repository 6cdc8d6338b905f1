#pragma once

#include "base/result.h"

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

} // namespace tariff
