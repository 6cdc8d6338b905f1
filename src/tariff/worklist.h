#pragma once

#include "base/result.h"
#include "tariff/period.h"

#include <QString>

#include <functional>

namespace db {
class Table;
}

namespace tariff {

// One calculation record as the bill screen opens it.
struct RecordRef
{
    QString custId;
    QString listId;
    Period period;
    int method = 1;
};

// Fills the working list (emptied first) with the record's stored month rows of the period
// and of the method's components, then adds every missing month and component in order with
// a fresh id from newId: the names of its component, and demand, energy and power factor
// taken from the same month and component of the customer's other record whose id sorts last
// (0 when none holds it). The list keeps the order month by month, component by component.
[[nodiscard]] base::Status openWorkingList(db::Table &price, db::Table &list, const RecordRef &record,
                                           const std::function<QString()> &newId);

} // namespace tariff
