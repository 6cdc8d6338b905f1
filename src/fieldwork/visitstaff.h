#pragma once

#include "base/result.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class DataSession;
class Table;
}

// The participants of a visit (c_person) and the check times of its equipment (c_datetime),
// as the visit dialogs show and change them. Tables open in the caller's session; no widgets.
namespace fieldwork {

struct StaffEntry
{
    QString empId;
    QString number;   // emp_no trimmed; "" for an employee who no longer exists
    QString name;     // emp_name trimmed; "(資料遺失)" for one who no longer exists
};

// Active on date: no leaving date or one after date, and no joining date or one before date.
bool activeOn(const QDate &joined, const QDate &left, const QDate &date);

// The visit's participants of c_person, one entry per employee in the order of their first
// row (two rows of one employee give one entry).
QList<StaffEntry> visitParticipants(db::DataSession &s, const QString &visitId);
// The employees active on date who are not participants, in stored order.
QList<StaffEntry> otherEmployees(db::DataSession &s, const QString &visitId, const QDate &date);

// Appends a c_person row of the visit for each employee, in one transaction.
[[nodiscard]] base::Status addParticipants(db::DataSession &s, const QString &visitId, const QStringList &empIds);
// Deletes every c_person row of the visit of these employees, in one transaction.
[[nodiscard]] base::Status removeParticipants(db::DataSession &s, const QString &visitId, const QStringList &empIds);

// One equipment check as the list shows it.
struct EquipmentCheck
{
    QString number;   // eq_no without trailing blanks
    QString start;    // ROC date, a blank and hh:mm
    QString end;      // hh:mm on the start's date, else as start
};
EquipmentCheck equipmentCheck(const QString &eqNo, const QDateTime &begin, const QDateTime &end);
// The c_datetime rows of the visit in stored order.
QList<EquipmentCheck> equipmentChecks(db::Table &times, const QString &visitId);

} // namespace fieldwork
