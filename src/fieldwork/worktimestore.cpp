/*
 * Reads and writes the work-hour rows of an employee's day and resolves the case, customer and
 * user names around them. openWorktimeTables comes first; functions returning a Result or Status
 * fail when a table they scan is not open, while lookups then give an empty string. Rows are
 * loaded into a WorkRow list, changed in memory by addWorkRow, setMealFlag and pasteRows, and
 * written back by saveEmployeeDay, which matches them by id. Writes run in a transaction that is
 * rolled back at the first failing step. Saving does not remove rows missing from the list;
 * deleteWorkRow does that.
 */
#include "fieldwork/worktimestore.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/recordid.h"
#include "common/rocdate.h"
#include "db/session.h"
#include "db/table.h"
#include "db/transaction.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace fieldwork {

namespace {

using Values = QList<std::pair<QString, db::Value>>;

const QString kWorktime = QStringLiteral("worktime");
const QString kQuotation = QStringLiteral("quotation");
const QString kCustomer = QStringLiteral("customer");
const QString kEmployee = QStringLiteral("employee");

base::Result<db::Table *> opened(db::DataSession &s, const QString &name)
{
    db::Table *t = s.table(name);
    if (!t)
        return base::fail(QStringLiteral("資料表 %1 未開啟").arg(name));
    return t;
}

// Calls each for every visible row of t, keeping t's position.
template <typename F>
void eachRow(db::Table &t, F each)
{
    // The scan moves from the current record, so each may read t but must leave it on its row.
    // Moving other tables is harmless to the loop.
    db::RecordGuard keep(&t);
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
        each(t);
}

QString text(const db::Table &t, const char *field) { return cases::fieldText(t, QLatin1String(field)); }
int whole(const db::Table &t, const char *field) { return int(cases::fieldInt(t, QLatin1String(field))); }

// The value of field in the first row of table whose key field equals key; "" when none.
QString lookup(db::DataSession &s, const QString &table, const char *keyField, const QString &key, const char *field)
{
    db::Table *t = s.table(table);
    // A blank key finds nothing by rule, so a row without a case or customer gets blank names
    // instead of those of a record whose key is blank.
    if (!t || key.trimmed().isEmpty())
        return QString();
    db::RecordGuard keep(t);
    const int recno = cases::findStoredRecord(*t, QLatin1String(keyField), db::Value(key.trimmed()));
    return recno > 0 && t->goTo(recno) ? text(*t, field) : QString();
}

bool sameDay(const db::Table &t, const QString &empId, const QDate &date)
{
    return text(t, "emp_id") == empId.trimmed() && t.value(QStringLiteral("date")).toDate() == date;
}

// The fields an edit may change. id, emp_id, date and approved are left out, so updating a stored
// row keeps its owner, day and approval. quoNo and custNo are absent because loadEmployeeDay looks
// them up from the ids.
Values rowValues(const WorkRow &r)
{
    return {{QStringLiteral("b_time"), db::Value(r.bTime)},   {QStringLiteral("e_time"), db::Value(r.eTime)},
            {QStringLiteral("af_time"), db::Value(r.afTime)}, {QStringLiteral("lf_time"), db::Value(r.lfTime)},
            {QStringLiteral("kind"), db::Value(r.kind)},      {QStringLiteral("quo_id"), db::Value(r.quoId)},
            {QStringLiteral("cust_id"), db::Value(r.custId)}, {QStringLiteral("contents"), db::Value(r.contents)},
            {QStringLiteral("dl1"), db::Value(r.dl[0])},      {QStringLiteral("dl2"), db::Value(r.dl[1])},
            {QStringLiteral("dl3"), db::Value(r.dl[2])},      {QStringLiteral("dl4"), db::Value(r.dl[3])},
            {QStringLiteral("dl_fee"), db::Value(r.dlFee)},   {QStringLiteral("co_id"), db::Value(r.coId)},
            {QStringLiteral("u_id"), db::Value(r.uId)}};
}

// The quo_ids named by any worktime row.
QSet<QString> casesWithHours(db::Table &worktime)
{
    QSet<QString> ids;
    eachRow(worktime, [&](db::Table &t) {
        const QString id = text(t, "quo_id");
        // Blank ids are skipped; otherwise one row without a case would make a quotation with a
        // blank quo_id count as having hours.
        if (!id.isEmpty())
            ids.insert(id);
    });
    return ids;
}

// Calls each for every quotation meeting one of the case conditions.
template <typename F>
base::Status eachOpenCase(db::DataSession &s, const QDate &today, F each)
{
    base::Result<db::Table *> quotation = opened(s, kQuotation);
    if (!quotation.ok())
        return quotation.failure();
    base::Result<db::Table *> worktime = opened(s, kWorktime);
    if (!worktime.ok())
        return worktime.failure();
    // Collected once before the quotation scan, so each case costs a set lookup instead of a pass
    // through worktime.
    const QSet<QString> withHours = casesWithHours(**worktime);
    const QDate since = common::AddMonth(today, -1);
    eachRow(**quotation, [&](db::Table &t) {
        const QDate end = t.value(QStringLiteral("date_end")).toDate();
        // Any one condition is enough. A distributed case drops out of the first at an r_invoice
        // of 100, while 99.5 still passes. The end date has only a lower bound, so a date in the
        // future counts as well, and a case with hours stays open whatever its dates.
        const bool open = (whole(t, "distribute") == 1 && t.value(QStringLiteral("r_invoice")).toDouble() < 100)
            || (end.isValid() && end >= since) || withHours.contains(text(t, "quo_id"));
        if (open)
            each(t);
    });
    return base::ok();
}

// The employee and worktime tables open in the session.
base::Result<std::pair<db::Table *, db::Table *>> employeeAndHours(db::DataSession &s)
{
    base::Result<db::Table *> employee = opened(s, kEmployee);
    if (!employee.ok())
        return employee.failure();
    base::Result<db::Table *> worktime = opened(s, kWorktime);
    if (!worktime.ok())
        return worktime.failure();
    return std::pair{*employee, *worktime};
}

// Commits tx; its failure, or ok.
base::Status committed(db::Transaction &tx)
{
    const base::Result<QStringList> done = tx.commit();
    if (!done.ok())
        return done.failure();
    return base::ok();
}

} // namespace

base::Status openWorktimeTables(db::DataSession &s, const QString &dataFolder)
{
    db::OpenOptions ro;
    ro.readOnly = true;
    const struct { const char *name; bool writable; } tables[] = {
        {"worktime", true}, {"customer", false}, {"quotation", false}, {"employee", false}, {"system", true},
    };
    QStringList missing;
    for (const auto &t : tables) {
        // A table that is already open is left as it is, including the mode it was opened in.
        if (s.table(QLatin1String(t.name)))
            continue;
        QString err;
        // A failure is noted and the loop goes on, so the final message names every required table
        // that could not be opened.
        if (!cases::openDataTable(s, dataFolder, QLatin1String(t.name), QString(), t.writable ? db::OpenOptions{} : ro,
                                  &err))
            missing << QLatin1String(t.name) + QStringLiteral(": ") + err;
    }
    if (!s.table(QStringLiteral("user")))
        (void)cases::openDataTable(s, dataFolder, QStringLiteral("user"), QString(), ro); // only for show_emp
    if (!missing.isEmpty())
        return base::fail(QStringLiteral("無法開啟工時所需的資料表:\n") + missing.join(QLatin1Char('\n')));
    return base::ok();
}

HourSettings hourSettings(db::DataSession &s)
{
    // Without the table or a first row the bounds stay blank: rowMinutes then has no lunch break
    // to deduct, and getkind gives no overtime on weekdays.
    HourSettings h;
    db::Table *t = s.table(QStringLiteral("system"));
    if (!t)
        return h;
    db::RecordGuard keep(t);
    if (!t->goTop())
        return h;
    h.lunch = {text(*t, "btime_b"), text(*t, "btime_e")};
    h.normalEnd = text(*t, "ntime_e");
    return h;
}

// Minutes are summed before rounding, so rounding errors do not add up: three normal rows of 20
// minutes give 60 minutes and 10 tenths, whereas rounding each row first would give 3 + 3 + 3 = 9.
// The print cursor rounds by row, so adding up its hours can differ from this total.
DayTotals dayTotals(const QList<WorkRow> &rows, const LunchBreak &lunch)
{
    int normal = 0, overtime = 0;
    for (const WorkRow &r : rows) {
        const RowMinutes m = rowMinutes(r.kind, r.bTime, r.eTime, lunch);
        normal += m.normal;
        overtime += m.overtime;
    }
    return {tenthsOfMinutes(normal), tenthsOfMinutes(overtime)};
}

base::Result<QList<EmployeeEntry>> employeesOnDate(db::DataSession &s, const QDate &date)
{
    base::Result<std::pair<db::Table *, db::Table *>> tables = employeeAndHours(s);
    if (!tables.ok())
        return tables.failure();
    db::Table *employee = tables->first, *worktime = tables->second;
    QHash<QString, int> approved;
    eachRow(*worktime, [&](db::Table &t) {
        if (t.value(QStringLiteral("date")).toDate() == date)
            approved[text(t, "emp_id")] += whole(t, "approved");
    });
    QList<EmployeeEntry> list;
    eachRow(*employee, [&](db::Table &t) {
        const QDate leave = t.value(QStringLiteral("leave_date")).toDate();
        const QDate arrive = t.value(QStringLiteral("arriv_date")).toDate();
        // Both bounds are exclusive: an employee whose leave_date or arriv_date is the date itself
        // is not listed. A missing date sets no bound.
        if ((leave.isValid() && leave <= date) || (arrive.isValid() && arrive >= date))
            return;
        const QString id = text(t, "emp_id");
        list.append({id, text(t, "emp_no"), text(t, "emp_name"), approved.value(id) > 0});
    });
    std::stable_sort(list.begin(), list.end(),
                     [](const EmployeeEntry &a, const EmployeeEntry &b) { return a.empNo < b.empNo; });
    return list;
}

base::Result<QStringList> caseChoices(db::DataSession &s, const QDate &today, bool blankFirst)
{
    // A set, because several quotations may carry the same number and the list should offer it
    // once.
    QSet<QString> numbers;
    const base::Status scanned = eachOpenCase(s, today, [&](db::Table &t) {
        const QString no = text(t, "quo_no");
        if (!no.isEmpty())
            numbers.insert(no);
    });
    if (!scanned.ok())
        return scanned.failure();
    QStringList list(numbers.begin(), numbers.end());
    std::sort(list.begin(), list.end());
    // Added after sorting so that it stands first. chooseCaseNumber trims the choices and handles
    // blank input earlier, so this entry never matches a typed number.
    if (blankFirst)
        list.prepend(QString(12, QLatin1Char(' ')));
    return list;
}

base::Result<QList<WorkRow>> loadEmployeeDay(db::DataSession &s, const QString &empId, const QDate &date)
{
    base::Result<db::Table *> worktime = opened(s, kWorktime);
    if (!worktime.ok())
        return worktime.failure();
    QList<WorkRow> rows;
    // No selection is an empty day, not a failure. The date check matters because two invalid
    // QDates compare equal, so an invalid date could match rows that have none.
    if (empId.trimmed().isEmpty() || !date.isValid())
        return rows;
    eachRow(**worktime, [&](db::Table &t) {
        if (!sameDay(t, empId, date))
            return;
        WorkRow r;
        r.id = text(t, "id");
        r.bTime = text(t, "b_time");
        r.eTime = text(t, "e_time");
        r.afTime = text(t, "af_time");
        r.lfTime = text(t, "lf_time");
        r.kind = text(t, "kind");
        r.quoId = text(t, "quo_id");
        r.custId = text(t, "cust_id");
        r.contents = text(t, "contents");
        r.dl = {whole(t, "dl1"), whole(t, "dl2"), whole(t, "dl3"), whole(t, "dl4")};
        r.dlFee = whole(t, "dl_fee");
        r.uId = text(t, "u_id");
        r.coId = text(t, "co_id");
        r.approved = whole(t, "approved");
        rows.append(r);
    });
    // The numbers are for display and are looked up after the scan. An id without a record leaves
    // its number blank, and the row stays in the list.
    for (WorkRow &r : rows) {
        r.quoNo = lookup(s, kQuotation, "quo_id", r.quoId, "quo_no");
        r.custNo = lookup(s, kCustomer, "cust_id", r.custId, "cust_no");
    }
    std::stable_sort(rows.begin(), rows.end(), [](const WorkRow &a, const WorkRow &b) { return a.bTime < b.bTime; });
    return rows;
}

// Updates the rows whose id is stored and appends the others under empId and date. Either all rows
// are written or, after a failing step, none. Approval is not checked here, so a caller that must
// protect approved days has to do so before the call.
base::Status saveEmployeeDay(db::DataSession &s, const QString &empId, const QDate &date, const QList<WorkRow> &rows)
{
    base::Result<db::Table *> worktime = opened(s, kWorktime);
    if (!worktime.ok())
        return worktime.failure();
    db::Table &t = **worktime;
    QHash<QString, int> stored;
    // Covers the whole table, not only this day: a row whose id is stored under another day is
    // updated there and keeps its emp_id and date.
    eachRow(t, [&](db::Table &row) { stored.insert(text(row, "id"), row.recno()); });
    db::Transaction tx(s);
    for (const WorkRow &r : rows) {
        const Values values = rowValues(r);
        base::Status step = base::ok();
        if (const auto it = stored.constFind(r.id.trimmed()); it != stored.constEnd()) {
            step = tx.setValues(t, *it, values);
        } else {
            // A new row gets its id, owner, day and a cleared approval here; rowValues supplies
            // the rest. The id is the one given by addWorkRow or pasteRows, so a second save of
            // the same list finds the row and updates it.
            Values added = {{QStringLiteral("id"), db::Value(r.id)},
                            {QStringLiteral("emp_id"), db::Value(empId)},
                            {QStringLiteral("date"), db::Value(date)},
                            {QStringLiteral("approved"), db::Value(0)}};
            added.append(values);
            const base::Result<int> appended = tx.appendValues(t, added);
            if (!appended.ok())
                step = appended.failure();
        }
        if (!step.ok())
            return tx.rollbackWith(step);
    }
    return committed(tx);
}

base::Status deleteWorkRow(db::DataSession &s, const QString &id)
{
    base::Result<db::Table *> worktime = opened(s, kWorktime);
    if (!worktime.ok())
        return worktime.failure();
    db::Table &t = **worktime;
    const int recno = cases::findStoredRecord(t, QStringLiteral("id"), db::Value(id.trimmed()));
    // An unknown id counts as success: a row that was added to the list but not yet saved has no
    // record to delete.
    if (recno <= 0)
        return base::ok();
    db::Transaction tx(s);
    const base::Status deleted = tx.deleteRecord(t, recno);
    if (!deleted.ok())
        return tx.rollbackWith(deleted);
    return committed(tx);
}

base::Status setApproved(db::DataSession &s, const QString &empId, const QDate &date, bool approved)
{
    base::Result<db::Table *> worktime = opened(s, kWorktime);
    if (!worktime.ok())
        return worktime.failure();
    db::Table &t = **worktime;
    // Record numbers are gathered first and written afterwards, so no record changes while the
    // scan is under way.
    QList<int> recnos;
    eachRow(t, [&](db::Table &row) {
        if (sameDay(row, empId, date))
            recnos.append(row.recno());
    });
    db::Transaction tx(s);
    for (const int recno : recnos) {
        const base::Status step = tx.setValues(t, recno, {{QStringLiteral("approved"), db::Value(approved ? 1 : 0)}});
        if (!step.ok())
            return tx.rollbackWith(step);
    }
    return committed(tx);
}

// Returns the reason against deleting, or a null string when there is none. The tests run in order
// and the first match decides the message: a signer sees the signer's text even when no employee
// is selected.
QString deleteRefusal(const DeleteState &state)
{
    if (state.signer)
        return QStringLiteral("簽核者不可修改工時資料.");
    if (!state.hasEmployee)
        return QStringLiteral("請先選取要刪除的項目.");
    if (state.approved)
        return QStringLiteral("已經簽核的工時不可修改，如需修改時，請簽核者取消簽核.");
    if (state.imported)
        return QStringLiteral("收集器轉入的工時資料 不能刪除 !");
    return QString();
}

base::Result<QList<UnapprovedDay>> unapprovedDays(db::DataSession &s, const QDate &month)
{
    base::Result<std::pair<db::Table *, db::Table *>> tables = employeeAndHours(s);
    if (!tables.ok())
        return tables.failure();
    db::Table *employee = tables->first, *worktime = tables->second;
    QHash<QString, std::pair<QString, QString>> people;
    eachRow(*employee, [&](db::Table &t) { people.insert(text(t, "emp_id"), {text(t, "emp_no"), text(t, "emp_name")}); });
    // Several unapproved rows of one employee on one date make one entry. A day with both approved
    // and unapproved rows appears here too, although employeesOnDate marks it as approved.
    QSet<std::pair<QDate, QString>> seen;
    QList<UnapprovedDay> days;
    eachRow(*worktime, [&](db::Table &t) {
        const QDate date = t.value(QStringLiteral("date")).toDate();
        // Only the year and month of month count; its day is ignored.
        if (!date.isValid() || date.year() != month.year() || date.month() != month.month() || whole(t, "approved") != 0)
            return;
        const QString id = text(t, "emp_id");
        const auto person = people.constFind(id);
        // Rows whose emp_id has no employee record are left out, as there is no number or name to
        // show for them.
        if (person == people.constEnd() || seen.contains({date, id}))
            return;
        seen.insert({date, id});
        days.append({date, id, person->first, person->second});
    });
    std::sort(days.begin(), days.end(), [](const UnapprovedDay &a, const UnapprovedDay &b) {
        return a.date != b.date ? a.date < b.date : a.empNo < b.empNo;
    });
    return days;
}

int addWorkRow(QList<WorkRow> &rows, const QString &loginId)
{
    // The new row starts where the latest one ends: with ends "1200" and "1730" it starts at
    // "1730". An empty list, or one without end times, gives a blank start.
    QString start;
    for (const WorkRow &r : rows)
        if (r.eTime > start)
            start = r.eTime;
    WorkRow r;
    r.id = common::newId();
    // The date is not known here, so the kind starts as normal; getkind can replace it.
    r.kind = kindNormal;
    r.bTime = start;
    r.uId = loginId;
    rows.append(r);
    return int(rows.size()) - 1;
}

// Switching a flag on moves it: it is cleared in all rows first, so at most one row of the list
// then carries meal n. If row 0 has dl[1] set and row 2 gets it, row 0 loses it. Switching off
// touches only the given row. An index out of range changes nothing.
void setMealFlag(QList<WorkRow> &rows, int row, int n, bool on)
{
    if (row < 0 || row >= rows.size() || n < 0 || n > 3)
        return;
    if (on)
        for (WorkRow &r : rows)
            r.dl[n] = 0;
    rows[row].dl[n] = on ? 1 : 0;
}

int pasteRows(QList<WorkRow> &rows, const QList<WorkRow> &clipboard)
{
    if (clipboard.isEmpty())
        return -1;
    const int first = int(rows.size());
    // Taken by value, so the clipboard keeps its own ids and can be pasted again.
    for (WorkRow r : clipboard) {
        // saveEmployeeDay matches by id; with the copied id it would overwrite the source record
        // instead of appending a new one.
        r.id = common::newId();
        r.approved = 0;
        rows.append(r);
    }
    // Index of the first pasted row; an empty clipboard gives -1 and leaves rows unchanged.
    return first;
}

CaseChoice chooseCaseNumber(db::DataSession &s, const QString &typed, const QStringList &choices, bool mustName)
{
    CaseChoice c;
    const QString no = typed.trimmed();
    if (no.isEmpty()) {
        // When a number is not required, blank input returns an empty choice without refusal,
        // which clears the case.
        if (mustName)
            c.refusal = QStringLiteral("案件編號不可空白.");
        return c;
    }
    // Existence is tested before membership in choices, so an unknown number and a known case that
    // is not open get different messages.
    const QString quoId = lookup(s, kQuotation, "quo_no", no, "quo_id");
    if (quoId.isEmpty()) {
        c.refusal = QStringLiteral("【") + typed + QStringLiteral("】沒有此案件編號!");
        return c;
    }
    bool listed = false;
    for (const QString &choice : choices)
        listed = listed || choice.trimmed() == no;
    if (!listed) {
        c.refusal = QStringLiteral("必須是 ( 已派工 且 發票比例 < 100 ) 或 完工日期在一個月內 或 曾經填寫過工時的專案編號");
        return c;
    }
    return caseById(s, quoId);
}

CaseChoice caseById(db::DataSession &s, const QString &quoId)
{
    // Unlike chooseCaseNumber, this does not ask whether the case is open, so it also resolves
    // cases no longer offered. Without a quotation number all fields stay empty and no refusal is
    // set.
    CaseChoice c;
    c.quoNo = lookup(s, kQuotation, "quo_id", quoId, "quo_no");
    if (c.quoNo.isEmpty())
        return c;
    c.quoId = quoId.trimmed();
    c.custId = lookup(s, kQuotation, "quo_id", quoId, "cust_id");
    c.custNo = lookup(s, kCustomer, "cust_id", c.custId, "cust_no");
    return c;
}

CustomerChoice chooseCustomerNumber(db::DataSession &s, const QString &typed)
{
    CustomerChoice c;
    const QString no = typed.trimmed();
    // Blank input is accepted as no customer: both the id and the refusal stay empty.
    if (no.isEmpty())
        return c;
    c.custId = lookup(s, kCustomer, "cust_no", no, "cust_id");
    if (c.custId.isEmpty())
        c.refusal = QStringLiteral("【") + typed + QStringLiteral("】沒有此客戶編號!");
    else
        c.name = lookup(s, kCustomer, "cust_id", c.custId, "customer");
    return c;
}

QString customerName(db::DataSession &s, const QString &custId)
{
    return lookup(s, kCustomer, "cust_id", custId, "customer");
}

QString show_emp(db::DataSession &s, const QString &uId)
{
    // openWorktimeTables treats the user table as optional; without it, or without a login name,
    // the result is empty.
    const QString login = lookup(s, QStringLiteral("user"), "u_id", uId, "loginname");
    if (login.isEmpty())
        return QString();
    return login + QLatin1Char(' ') + lookup(s, QStringLiteral("user"), "u_id", uId, "username");
}

QString caseDescription(db::DataSession &s, const QString &quoId)
{
    return lookup(s, kQuotation, "quo_id", quoId, "desc");
}

base::Result<QList<PickerCase>> pickerCases(db::DataSession &s, const QDate &today, const QString &onlyQuoId,
                                            const QString &custNo, const QString &name)
{
    base::Result<db::Table *> customer = opened(s, kCustomer);
    if (!customer.ok())
        return customer.failure();
    struct Customer { QString no, name, alias; };
    // Customers are read once into a hash, so matching each case needs no further table scan.
    QHash<QString, Customer> customers;
    eachRow(**customer, [&](db::Table &t) {
        customers.insert(text(t, "cust_id"), {text(t, "cust_no"), text(t, "customer"), text(t, "c_alias")});
    });
    const QString prefix = custNo.trimmed(), part = name.trimmed(), only = onlyQuoId.trimmed();
    QList<PickerCase> list;
    QSet<QString> seen;
    const base::Status scanned = eachOpenCase(s, today, [&](db::Table &t) {
        const QString quoId = text(t, "quo_id");
        const auto cust = customers.constFind(text(t, "cust_id"));
        // A case whose customer has no record is left out, and a repeated quo_id is listed once.
        if (cust == customers.constEnd() || seen.contains(quoId))
            return;
        // Null and empty differ here. A null onlyQuoId applies the customer filters; any other
        // value, even an empty one, selects by case id alone and ignores custNo and name.
        if (!onlyQuoId.isNull()) {
            // Filters that are given must both hold: the number has to start with prefix, and part
            // has to occur in the name or the alias. A blank filter lets every customer through.
            if (quoId != only)
                return;
        } else if ((!prefix.isEmpty() && !cust->no.startsWith(prefix))
                   || (!part.isEmpty() && !cust->name.contains(part) && !cust->alias.contains(part))) {
            return;
        }
        seen.insert(quoId);
        list.append({quoId, cust->no, cust->name, text(t, "quo_no"), text(t, "desc")});
    });
    if (!scanned.ok())
        return scanned.failure();
    std::sort(list.begin(), list.end(), [](const PickerCase &a, const PickerCase &b) {
        return a.custNo != b.custNo ? a.custNo < b.custNo : a.quoNo < b.quoNo;
    });
    return list;
}

} // namespace fieldwork
