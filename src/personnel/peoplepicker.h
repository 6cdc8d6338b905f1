#pragma once

#include "base/result.h"
#include "cases/casenumber.h"
#include "personnel/employees.h"

#include <QDate>
#include <QList>
#include <QString>

// The people picker's rules: the links of an owner and role in `quo_emps` and the employees
// that could be linked. Every call opens the tables of the data folder for the moment, shared;
// links are written at once, without buffering.
namespace personnel {

// The name shown for a link whose employee no longer exists.
QString missingEmployeeName();   // "(資料遺失)"

struct PickerLists
{
    QList<EmployeeLine> taking;    // the links of the owner and role, in the table's order
    QList<EmployeeLine> offered;   // employed on the day and not linked, in the table's order
};

// Both lists of owner id and role type for day (empty: see employedOn).
[[nodiscard]] base::Result<PickerLists> pickerLists(const QString &dataFolder, const QString &ownerId,
                                                     const QString &type, const QDate &day);

// Links each employee id to the owner in the role, under the table lock of `quo_emps` (taken in
// turn, as the case numbers take theirs, waiting as wait says): an id
// already linked there gets no second row. Returns the ids that were linked now.
[[nodiscard]] base::Result<QStringList> addLinks(const QString &dataFolder, const QString &ownerId,
                                                 const QString &type, const QStringList &empIds,
                                                 const cases::NumberLockWait &wait = {});
// Deletes every link of the owner and role to each employee id; returns the rows deleted.
[[nodiscard]] base::Result<int> removeLinks(const QString &dataFolder, const QString &ownerId, const QString &type,
                                            const QStringList &empIds);

} // namespace personnel
