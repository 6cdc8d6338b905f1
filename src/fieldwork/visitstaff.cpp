/*
 * Handles who takes part in a visit and how its equipment checks are shown. Participants are
 * c_person rows holding a visit id and an employee id; the lists look up number and name in
 * employee, and otherEmployees offers those not yet taking part who are active on the date. Adding
 * and removing write c_person in one transaction each, so a failure leaves the participants as
 * they were. The equipment part is separate and turns rows of a times table into display texts.
 */
#include "fieldwork/visitstaff.h"

#include "common/rocdate.h"
#include "db/session.h"
#include "db/table.h"
#include "db/transaction.h"

namespace fieldwork {

namespace {

QString text(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

base::Status missing(const char *name)
{
    return base::fail(QStringLiteral("資料表 %1 未開啟").arg(QLatin1String(name)));
}

// A participant not found in employee still gets an entry, with its id and a placeholder name. So
// it stays visible in the list and can be removed by that id.
StaffEntry entryOf(db::Table *employees, const QString &empId)
{
    if (employees)
        for (bool more = employees->goTop(); more && !employees->eof(); more = employees->skip())
            if (text(*employees, "emp_id") == empId)
                return {empId, text(*employees, "emp_no"), text(*employees, "emp_name")};
    return {empId, QString(), QStringLiteral("(資料遺失)")};
}

QStringList participantIds(db::Table &people, const QString &visitId)
{
    QStringList ids;
    // An employee entered twice for the visit is listed once, at the place of the first row.
    for (bool more = people.goTop(); more && !people.eof(); more = people.skip())
        if (text(people, "id") == visitId.trimmed() && !ids.contains(text(people, "emp_id")))
            ids.append(text(people, "emp_id"));
    return ids;
}

QString clock(const QDateTime &t)
{
    return t.time().toString(QStringLiteral("HH:mm"));
}

} // namespace

bool activeOn(const QDate &joined, const QDate &left, const QDate &date)
{
    // Both limits are strict and an invalid date leaves its side open. Someone who joined on 1 May
    // counts from 2 May; someone who left on 31 May counts up to 30 May.
    return (!left.isValid() || left > date) && (!joined.isValid() || joined < date);
}

QList<StaffEntry> visitParticipants(db::DataSession &s, const QString &visitId)
{
    QList<StaffEntry> out;
    db::Table *people = s.table(QStringLiteral("c_person"));
    if (!people)
        return out;
    // The ids are all collected before the first lookup, and each lookup scans employee from the
    // top, so the order is that of c_person.
    for (const QString &id : participantIds(*people, visitId))
        out.append(entryOf(s.table(QStringLiteral("employee")), id));
    return out;
}

QList<StaffEntry> otherEmployees(db::DataSession &s, const QString &visitId, const QDate &date)
{
    QList<StaffEntry> out;
    db::Table *people = s.table(QStringLiteral("c_person"));
    db::Table *employees = s.table(QStringLiteral("employee"));
    if (!employees)
        return out;
    // Without c_person nobody counts as taking part, so the list is then limited by the dates
    // alone.
    const QStringList taking = people ? participantIds(*people, visitId) : QStringList();
    for (bool more = employees->goTop(); more && !employees->eof(); more = employees->skip()) {
        const QString id = text(*employees, "emp_id");
        if (taking.contains(id)
            || !activeOn(employees->value(QStringLiteral("arriv_date")).toDate(),
                         employees->value(QStringLiteral("leave_date")).toDate(), date))
            continue;
        out.append({id, text(*employees, "emp_no"), text(*employees, "emp_name")});
    }
    return out;
}

base::Status addParticipants(db::DataSession &s, const QString &visitId, const QStringList &empIds)
{
    db::Table *people = s.table(QStringLiteral("c_person"));
    if (!people)
        return missing("c_person");
    // All ids are added or none: the first append that fails undoes the earlier ones. An empty
    // list writes nothing and still commits.
    db::Transaction tx(s);
    for (const QString &id : empIds) {
        base::Result<int> added =
            tx.appendValues(*people, {{QStringLiteral("id"), visitId.trimmed()}, {QStringLiteral("emp_id"), id.trimmed()}});
        if (!added.ok())
            return tx.rollbackWith(added.failure());
    }
    base::Result<QStringList> done = tx.commit();
    return done.ok() ? base::ok() : done.failure();
}

base::Status removeParticipants(db::DataSession &s, const QString &visitId, const QStringList &empIds)
{
    db::Table *people = s.table(QStringLiteral("c_person"));
    if (!people)
        return missing("c_person");
    // The record numbers are collected before anything is deleted, so the deletes can't disturb
    // the scan. Every matching row is taken, so an employee entered twice, though listed once, is
    // removed completely. The ids in empIds must be trimmed to match.
    QList<int> rows;
    for (bool more = people->goTop(); more && !people->eof(); more = people->skip())
        if (text(*people, "id") == visitId.trimmed() && empIds.contains(text(*people, "emp_id")))
            rows.append(people->recno());
    db::Transaction tx(s);
    for (int recno : rows)
        if (base::Status st = tx.deleteRecord(*people, recno); !st.ok())
            return tx.rollbackWith(st);
    base::Result<QStringList> done = tx.commit();
    return done.ok() ? base::ok() : done.failure();
}

EquipmentCheck equipmentCheck(const QString &eqNo, const QDateTime &begin, const QDateTime &end)
{
    // An invalid time becomes an empty text, so a check not yet begun or ended shows nothing
    // there.
    auto stamp = [](const QDateTime &t) {
        return t.isValid() ? common::dtoc9(t.date()) + QLatin1Char(' ') + clock(t) : QString();
    };
    QString endText;
    // The date is left out when the end falls on the day of the beginning: 09:30 to 11:00 on one
    // day gives "11:00", while an end on the next day, or without a valid beginning, shows its
    // date too.
    if (end.isValid())
        endText = begin.isValid() && end.date() == begin.date() ? clock(end) : stamp(end);
    QString number = eqNo;
    // Cuts only blanks at the end; leading ones stay part of the number, which trimmed() would
    // remove.
    while (number.endsWith(QLatin1Char(' ')))
        number.chop(1);
    return {number, stamp(begin), endText};
}

QList<EquipmentCheck> equipmentChecks(db::Table &times, const QString &visitId)
{
    QList<EquipmentCheck> out;
    // Keeps the table's order; the rows are not sorted by time.
    for (bool more = times.goTop(); more && !times.eof(); more = times.skip())
        if (text(times, "co_id") == visitId.trimmed())
            out.append(equipmentCheck(times.value(QStringLiteral("eq_no")).toString(),
                                      times.value(QStringLiteral("b_datetime")).toDateTime(),
                                      times.value(QStringLiteral("e_datetime")).toDateTime()));
    return out;
}

} // namespace fieldwork
