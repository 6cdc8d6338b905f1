/*
 * Works out which employees are linked to an owner in a role and which could still be, and adds or
 * deletes those links. Each public function opens its own session and tables for one call, so
 * nothing is carried over between calls. All three scan the link table from top to end and let
 * isLink pick the rows of the owner and role.
 */
#include "personnel/peoplepicker.h"

#include "cases/casenumber.h"
#include "cases/datatable.h"
#include "cases/records.h"
#include "db/session.h"
#include "db/table.h"

#include <QHash>
#include <QSet>

namespace personnel {

namespace {

const QString kLinks = QStringLiteral("quo_emps");

base::Result<db::Table *> open(db::DataSession &s, const QString &folder, const QString &name, bool readOnly)
{
    db::OpenOptions o;
    o.readOnly = readOnly;
    QString err;
    db::Table *t = cases::openDataTable(s, folder, name, QString(), o, &err);
    if (!t)
        return base::fail(err);
    // An empty order switches index order off, so the scans below follow the table's own record
    // order.
    if (!t->setOrder(QString()))
        return base::fail(t->lastError());
    return t;
}

bool isLink(const db::Table &t, const QString &owner, const QString &type)
{
    // Owner and type are trimmed before comparing, so padded arguments match the same rows as bare
    // ones.
    return cases::fieldText(t, QStringLiteral("quo_id")) == owner.trimmed()
           && cases::fieldText(t, QStringLiteral("type")) == type.trimmed();
}

} // namespace

QString missingEmployeeName()
{
    return QStringLiteral("(資料遺失)");
}

base::Result<PickerLists> pickerLists(const QString &dataFolder, const QString &ownerId, const QString &type,
                                      const QDate &day)
{
    db::DataSession s;
    const base::Result<db::Table *> links = open(s, dataFolder, kLinks, true);
    if (!links.ok())
        return links.failure();
    const base::Result<db::Table *> emps = open(s, dataFolder, QStringLiteral("employee"), true);
    if (!emps.ok())
        return emps.failure();
    // The dates are kept beside the line only for the employedOn test at the end; callers get the
    // line alone.
    struct Known
    {
        EmployeeLine line;
        QDate arrival, leave;
    };
    QList<Known> employees;
    QHash<QString, int> byId;
    for (bool more = (*emps)->goTop(); more && !(*emps)->eof(); more = (*emps)->skip()) {
        Known k;
        k.line = {cases::fieldText(**emps, QStringLiteral("emp_id")), cases::fieldText(**emps, QStringLiteral("emp_no")),
                  cases::fieldText(**emps, QStringLiteral("emp_name"))};
        k.arrival = (*emps)->value(QStringLiteral("arriv_date")).toDate();
        k.leave = (*emps)->value(QStringLiteral("leave_date")).toDate();
        // byId holds positions in employees. If an id occurs twice, the first row supplies the
        // line shown for its links.
        if (!byId.contains(k.line.id))
            byId.insert(k.line.id, int(employees.size()));
        employees.append(k);
    }
    PickerLists out;
    QSet<QString> taken;
    for (bool more = (*links)->goTop(); more && !(*links)->eof(); more = (*links)->skip()) {
        if (!isLink(**links, ownerId, type))
            continue;
        const QString id = cases::fieldText(**links, QStringLiteral("emp_id"));
        const auto it = byId.constFind(id);
        // A link whose employee is gone is still listed, with its id and no code, so that the
        // caller has the id it needs to remove it.
        if (it == byId.constEnd())
            out.taking.append({id, QString(), missingEmployeeName()});
        else
            out.taking.append(employees.at(*it).line);
        taken.insert(id);
    }
    // This runs after all links are read, when taken is complete. With employees A, B and C and a
    // link to B, only A and C are tested against the day.
    for (const Known &k : employees)
        if (!taken.contains(k.line.id) && employedOn(k.arrival, k.leave, day))
            out.offered.append(k.line);
    return out;
}

base::Result<QStringList> addLinks(const QString &dataFolder, const QString &ownerId, const QString &type,
                                   const QStringList &empIds, const cases::NumberLockWait &wait)
{
    db::DataSession s;
    const base::Result<db::Table *> links = open(s, dataFolder, kLinks, false);
    if (!links.ok())
        return links.failure();
    db::Table &t = **links;
    // The lock comes before the scan: otherwise two users could both find an id missing and both
    // append it.
    const cases::CaseNumberLock lock(t, wait);
    if (!lock.held())
        return base::fail(QStringLiteral("人員資料檔正由其他使用者更新中，請稍後再試"));
    QSet<QString> present;
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
        if (isLink(t, ownerId, type))
            present.insert(cases::fieldText(t, QStringLiteral("emp_id")));
    QStringList linked;
    for (const QString &raw : empIds) {
        const QString id = raw.trimmed();
        // Blank ids are passed over. As present also grows with each new row, an id given twice is
        // linked once: "A1 ", "A1" and an already linked "B2" return just A1.
        if (id.isEmpty() || present.contains(id))
            continue;
        // If an append fails, the links written before it stay, and the caller gets the error in
        // place of the list.
        if (!t.appendValues({{QStringLiteral("quo_id"), ownerId.trimmed()},
                             {QStringLiteral("type"), type.trimmed()},
                             {QStringLiteral("emp_id"), id}}))
            return base::fail(t.lastError());
        present.insert(id);
        linked.append(id);
    }
    return linked;
}

base::Result<int> removeLinks(const QString &dataFolder, const QString &ownerId, const QString &type,
                              const QStringList &empIds)
{
    db::DataSession s;
    const base::Result<db::Table *> links = open(s, dataFolder, kLinks, false);
    if (!links.ok())
        return links.failure();
    db::Table &t = **links;
    QSet<QString> ids;
    for (const QString &id : empIds)
        ids.insert(id.trimmed());
    int removed = 0;
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip()) {
        // Each matching row is deleted, so an employee linked twice counts as two and the result
        // can exceed the number of ids.
        if (!isLink(t, ownerId, type) || !ids.contains(cases::fieldText(t, QStringLiteral("emp_id"))))
            continue;
        if (!t.deleteRecord())
            return base::fail(t.lastError());
        ++removed;
    }
    return removed;
}

} // namespace personnel
