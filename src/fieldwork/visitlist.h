#pragma once

#include "base/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class DataSession;
class Table;
}

// The patrol visits of one customer as its patrol list shows and changes them. Tables are open
// in the caller's session; no widgets.
namespace fieldwork {

// The names of the cycle codes 1 to 9 in list order; 9 is a full-width blank (no cycle).
QStringList cycleEntries();

// The first day the list shows on opening: 1 January of the previous year in January and
// February, else of this year.
QDate listStartDate(const QDate &today);

enum class DateKind { Visit, NextVisit };

struct VisitFilter
{
    DateKind kind = DateKind::Visit;
    QDate from, to;   // empty: open
    QString search;   // trimmed before use; empty: any
};

// A visit of the list with the texts the filter and the list need.
struct VisitRow
{
    int recno = 0;
    QString id;
    QDate chkDate, nextDate;
    QString kind, nextKind;
    QDate callDate, fixedDate;
    QString staffNames;   // the participants joined by "、"
    QString searchable;   // checker, contents, proposal and the participants' names
    int approved = 0;
};

bool matchesFilter(const VisitRow &row, const VisitFilter &filter);

// The customer's visits of check (c_person and employee open beside it), newest chk_date first.
QList<VisitRow> customerVisits(db::DataSession &s, const QString &custId);
// The visit of that id; recno 0 when there is none.
VisitRow visitRow(db::DataSession &s, const QString &visitId);

// Appends a visit: a new id, chk_date today, next_date by the cycle code, the customer. Its id.
[[nodiscard]] base::Result<QString> addVisit(db::Table &check, const QString &custId, int cycle, const QDate &today);

// Deletes the visit's row of check and its c_person rows in one transaction. Refused (with
// the refusal of an approved visit) when bit 0 or 1 of approved is set.
[[nodiscard]] base::Status deleteVisit(db::DataSession &s, const QString &visitId);

// Makes the visit's participants the customer's patrol staff (quo_emps rows of type "K") in
// one transaction, when the customer has none yet; nothing otherwise. True when rows were
// added.
[[nodiscard]] base::Result<bool> adoptPatrolStaff(db::DataSession &s, const QString &custId, const QString &visitId);

} // namespace fieldwork
