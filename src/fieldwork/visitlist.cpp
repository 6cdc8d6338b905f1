/*
 * Lists, adds and deletes a customer's patrol visits by scanning tables open in the caller's
 * session. customerVisits and visitRow find records of check and hand each to rowOf, which adds
 * the participants' names by way of c_person and employee; matchesFilter then works on such
 * finished rows without touching a table. The scans move the current record of the tables they
 * read, so a table's position can't be relied on after a call. deleteVisit and adoptPatrolStaff
 * read the participants first, then write inside one transaction that is rolled back at the first
 * failure.
 */
#include "fieldwork/visitlist.h"

#include "common/cycles.h"
#include "common/lookups.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "db/transaction.h"
#include "fieldwork/visitrecords.h"

#include <algorithm>

namespace fieldwork {

namespace {

// The field side of a comparison is trimmed here, so an id compared with it must be trimmed too or
// it won't match.
QString text(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

db::Table *table(db::DataSession &s, const char *name)
{
    return s.table(QLatin1String(name));
}

base::Status missing(const char *name)
{
    return base::fail(QStringLiteral("資料表 %1 未開啟").arg(QLatin1String(name)));
}

// The participants' employee ids of a visit, in stored order with their record numbers.
QList<std::pair<int, QString>> participants(db::Table &people, const QString &visitId)
{
    QList<std::pair<int, QString>> out;
    // Compares visitId as given: callers pass a trimmed id. Each matching row is kept, so an
    // employee entered twice appears twice.
    for (bool more = people.goTop(); more && !people.eof(); more = people.skip())
        if (text(people, "id") == visitId)
            out.append({people.recno(), text(people, "emp_id")});
    return out;
}

// Scans from the top and takes the first row with the id. A null table and an unknown id both give
// an empty name, which rowOf leaves out.
QString employeeName(db::Table *employees, const QString &empId)
{
    if (!employees)
        return QString();
    for (bool more = employees->goTop(); more && !employees->eof(); more = employees->skip())
        if (text(*employees, "emp_id") == empId)
            return text(*employees, "emp_name");
    return QString();
}

// Reads the current record of check, so the caller must have positioned it first. The lookups here
// move c_person and employee but leave check where it is.
VisitRow rowOf(db::DataSession &s, db::Table &check)
{
    VisitRow r;
    r.recno = check.recno();
    r.id = text(check, "id");
    r.chkDate = check.value(QStringLiteral("chk_date")).toDate();
    r.nextDate = check.value(QStringLiteral("next_date")).toDate();
    r.kind = text(check, "cchk_type");
    r.nextKind = text(check, "cchk_typen");
    r.callDate = check.value(QStringLiteral("date_call")).toDate();
    r.fixedDate = check.value(QStringLiteral("date_fixed")).toDate();
    // Read as a number and cut to an int so that isApproved can test its bits.
    r.approved = int(check.value(QStringLiteral("approved")).toDouble());
    QStringList names;
    if (db::Table *people = table(s, "c_person"))
        for (const auto &[recno, empId] : participants(*people, r.id))
            if (const QString name = employeeName(table(s, "employee"), empId); !name.isEmpty())
                names.append(name);
    r.staffNames = names.join(QStringLiteral("、"));
    // The line breaks between the parts keep a one-line search text from matching across the end
    // of one field and the start of the next.
    r.searchable = check.value(QStringLiteral("checker")).toString() + QLatin1Char('\n')
                   + check.value(QStringLiteral("contents")).toString() + QLatin1Char('\n')
                   + check.value(QStringLiteral("proposal")).toString() + QLatin1Char('\n') + r.staffNames;
    return r;
}

} // namespace

QStringList cycleEntries()
{
    QStringList out;
    for (int code = 1; code <= 8; ++code)
        out.append(common::GetCycleDesc(code));
    // Added last, so the entry at index i stands for code i + 1: index 0 is code 1, index 8 this
    // blank.
    out.append(QStringLiteral("　"));
    return out;
}

QDate listStartDate(const QDate &today)
{
    // For 29 February 2024 this gives 1 January 2023, for 1 March 2024 it gives 1 January 2024.
    return QDate(today.month() <= 2 ? today.year() - 1 : today.year(), 1, 1);
}

bool matchesFilter(const VisitRow &row, const VisitFilter &filter)
{
    const QDate d = filter.kind == DateKind::Visit ? row.chkDate : row.nextDate;
    // Both bounds are inclusive. A row without the chosen date passes only while both bounds are
    // open, because either valid bound rejects it.
    if (filter.from.isValid() && (!d.isValid() || d < filter.from))
        return false;
    if (filter.to.isValid() && (!d.isValid() || d > filter.to))
        return false;
    const QString search = filter.search.trimmed();
    // The search is case-sensitive and looks for the whole text as one piece, not word by word.
    return search.isEmpty() || row.searchable.contains(search);
}

QList<VisitRow> customerVisits(db::DataSession &s, const QString &custId)
{
    QList<VisitRow> rows;
    db::Table *check = table(s, "check");
    if (!check)
        return rows;
    // The scan of check is finished before any row is built; the second loop then returns to each
    // record by number and leaves out one that goTo can't reach.
    QList<int> recnos;
    for (bool more = check->goTop(); more && !check->eof(); more = check->skip())
        if (text(*check, "cust_id") == custId.trimmed())
            recnos.append(check->recno());
    for (int recno : recnos)
        if (check->goTo(recno))
            rows.append(rowOf(s, *check));
    // Stable, so visits of the same day stay in table order. An invalid QDate compares lower than
    // a valid one, which puts undated visits last.
    std::stable_sort(rows.begin(), rows.end(), [](const VisitRow &a, const VisitRow &b) { return a.chkDate > b.chkDate; });
    return rows;
}

VisitRow visitRow(db::DataSession &s, const QString &visitId)
{
    db::Table *check = table(s, "check");
    if (!check)
        return {};
    for (bool more = check->goTop(); more && !check->eof(); more = check->skip())
        if (text(*check, "id") == visitId.trimmed()) {
            (void)check->refresh();
            // The record is refreshed before it is read, and the row is returned whatever the
            // refresh reports. deleteVisit takes the approval bits it tests from here.
            return rowOf(s, *check);
        }
    return {};
}

base::Result<QString> addVisit(db::Table &check, const QString &custId, int cycle, const QDate &today)
{
    const QString id = common::newId();
    const QDate next = common::GetNextDate(cycle, today);
    // When GetNextDate gives no valid date, an explicit empty date is stored in its place. The
    // append runs outside any transaction opened here.
    if (!check.appendValues({{QStringLiteral("id"), id},
                             {QStringLiteral("chk_date"), today},
                             {QStringLiteral("next_date"), next.isValid() ? db::Value(next) : db::Value::emptyDate()},
                             {QStringLiteral("cust_id"), custId.trimmed()}}))
        return base::fail(QStringLiteral("無法新增巡檢報告：") + check.lastError());
    return id;
}

base::Status deleteVisit(db::DataSession &s, const QString &visitId)
{
    db::Table *check = table(s, "check");
    db::Table *people = table(s, "c_person");
    if (!check)
        return missing("check");
    if (!people)
        return missing("c_person");
    const VisitRow row = visitRow(s, visitId);
    if (row.recno == 0)
        return base::fail(QStringLiteral("找不到巡檢報告 %1").arg(visitId.trimmed()));
    // Completed alone doesn't block deletion: approved 4 passes, while 1, 2, 5 or 6 is refused.
    if (isApproved(row.approved))
        return base::fail(approvedDeleteRefusal());
    // The record numbers are collected before the first delete, so no scan of c_person runs while
    // its rows are being removed.
    const QList<std::pair<int, QString>> staff = participants(*people, row.id);
    db::Transaction tx(s);
    // An early return has to go through rollbackWith, so that the visit and its participants go
    // together or both stay.
    if (base::Status st = tx.deleteRecord(*check, row.recno); !st.ok())
        return tx.rollbackWith(st);
    for (const auto &[recno, empId] : staff)
        if (base::Status st = tx.deleteRecord(*people, recno); !st.ok())
            return tx.rollbackWith(st);
    base::Result<QStringList> done = tx.commit();
    return done.ok() ? base::ok() : done.failure();
}

base::Result<bool> adoptPatrolStaff(db::DataSession &s, const QString &custId, const QString &visitId)
{
    db::Table *links = table(s, "quo_emps");
    db::Table *people = table(s, "c_person");
    if (!links)
        return missing("quo_emps").failure();
    if (!people)
        return missing("c_person").failure();
    // Both tests that end in false come before the transaction, so a call with nothing to add
    // opens none.
    if (!common::GetStaffNames(s, custId.trimmed(), QStringLiteral("K")).isEmpty())
        return false;
    const QList<std::pair<int, QString>> staff = participants(*people, visitId.trimmed());
    if (staff.isEmpty())
        return false;
    db::Transaction tx(s);
    // Adds one quo_emps row for each c_person row of the visit; a failed append undoes those added
    // before it.
    for (const auto &[recno, empId] : staff) {
        base::Result<int> added = tx.appendValues(*links, {{QStringLiteral("quo_id"), custId.trimmed()},
                                                           {QStringLiteral("emp_id"), empId},
                                                           {QStringLiteral("type"), QStringLiteral("K")}});
        if (!added.ok())
            return tx.rollbackWith(added.failure()).failure();
    }
    base::Result<QStringList> done = tx.commit();
    if (!done.ok())
        return done.failure();
    return true;
}

} // namespace fieldwork
