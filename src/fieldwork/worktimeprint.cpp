/*
 * Prepares the data of the daily work-hour reports: buildDailyPrintWork reads the worktime rows of
 * one date, joins columns from employee, customer, quotation and check, and leaves the result in
 * the session as the cursor PrintWork. Rows are collected and sorted in memory first, so the
 * cursor is filled in print order. The worktime table must be open beforehand. Another table that
 * is not open leaves its columns blank, and without employee the two summary reports have no rows.
 * Layout name, PDF name and meal totals are separate helpers that need no session.
 */
#include "fieldwork/worktimeprint.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/rocdate.h"
#include "common/tablehelpers.h"
#include "db/session.h"
#include "db/table.h"

#include <QHash>

#include <algorithm>

namespace fieldwork {

namespace {

db::FieldDef field(const char *name, char type, int width, int decimals = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// The value of field in the first stored row of table whose key field equals key.
db::Value valueOf(db::DataSession &s, const QString &table, const char *keyField, const QString &key, const char *field)
{
    db::Table *t = s.table(table);
    // A blank key gives a null value at once, so it is never compared with blank key fields.
    if (!t || key.trimmed().isEmpty())
        return db::Value();
    // Keeps the table's position for the caller. The value in the return statement is read before
    // the guard goes out of scope.
    db::RecordGuard keep(t);
    const int recno = cases::findStoredRecord(*t, QLatin1String(keyField), db::Value(key.trimmed()));
    return recno > 0 && t->goTo(recno) ? t->value(QLatin1String(field)) : db::Value();
}

// Hours with one decimal from minutes.
double hours(int minutes)
{
    return tenthsOfMinutes(minutes) / 10.0;
}

// One report line held in memory until sorting is done. values goes to the cursor; empNo, bTime
// and quoNo are text copies that serve only as sort keys.
struct PrintRow
{
    QList<std::pair<QString, db::Value>> values;
    QString empNo, bTime, quoNo;
};

} // namespace

// The switch has no default, so a compiler with enum warnings can point out a report without a
// name. A value outside the enum gives a null string.
QString dailyLayoutName(DailyReport report)
{
    switch (report) {
    case DailyReport::Employee:
        return QStringLiteral("工時日報表");
    case DailyReport::ByEmployee:
        return QStringLiteral("工時日報統計表(員工)");
    case DailyReport::ByCase:
        return QStringLiteral("工時日報統計表(案號)");
    }
    return QString();
}

DailyMeals dailyMeals(const QList<WorkRow> &rows)
{
    DailyMeals m;
    for (const WorkRow &r : rows) {
        // A flag counts once per row whatever its non-zero value: rows with {1,0,0,0} and
        // {1,1,0,0} give {2,1,0,0}.
        for (int i = 0; i < 4; ++i)
            m.flags[i] += r.dl[i] ? 1 : 0;
        m.fee += r.dlFee;
    }
    return m;
}

base::Result<int> buildDailyPrintWork(db::DataSession &s, const QString &dataFolder, DailyReport report,
                                      const QString &empId, const QDate &date)
{
    db::Table *worktime = s.table(QStringLiteral("worktime"));
    if (!worktime)
        return base::fail(QStringLiteral("資料表 worktime 未開啟"));
    // The result of opening is ignored: without check, valueOf returns null for MAX_NEED and PF
    // and both columns stay blank.
    if (!s.table(QStringLiteral("check"))) {
        db::OpenOptions ro;
        ro.readOnly = true;
        (void)cases::openDataTable(s, dataFolder, QStringLiteral("check"), QString(), ro); // visits are optional
    }
    const HourSettings settings = hourSettings(s);
    // The cursor takes the worktime fields first and the computed ones after them. A column added
    // here also needs its pair in row.values below, or it stays blank.
    QList<db::FieldDef> fields = worktime->structure().userFields();
    fields << field("hours_n", 'N', 6, 1) << field("hours_o", 'N', 6, 1) << field("emp_no", 'C', 14)
           << field("emp_name", 'C', 12) << field("cust_no", 'C', 12) << field("customer", 'C', 70)
           << field("quo_no", 'C', 14) << field("quo_desc", 'C', 70) << field("c_kw", 'N', 14, 3)
           << field("max_need", 'N', 7) << field("pf", 'N', 3);
    QList<PrintRow> rows;
    {
        db::RecordGuard keep(worktime);
        for (bool more = worktime->goTop(); more && !worktime->eof(); more = worktime->skip()) {
            if (worktime->value(QStringLiteral("date")).toDate() != date)
                continue;
            const QString emp = cases::fieldText(*worktime, QStringLiteral("emp_id"));
            if (report == DailyReport::Employee && emp != empId.trimmed())
                continue;
            const db::Value empNo = valueOf(s, QStringLiteral("employee"), "emp_id", emp, "emp_no");
            // A null number means that no employee number was found. The two summary reports drop
            // such rows; the single-employee report keeps them.
            if (report != DailyReport::Employee && empNo.isNull())
                continue;
            PrintRow row;
            for (const db::FieldDef &f : worktime->structure().userFields())
                row.values.append({f.name, worktime->value(f.name)});
            const QString kind = cases::fieldText(*worktime, QStringLiteral("kind"));
            const RowMinutes m = rowMinutes(kind, cases::fieldText(*worktime, QStringLiteral("b_time")),
                                            cases::fieldText(*worktime, QStringLiteral("e_time")), settings.lunch);
            const QString custId = cases::fieldText(*worktime, QStringLiteral("cust_id"));
            const QString quoId = cases::fieldText(*worktime, QStringLiteral("quo_id"));
            const QString coId = cases::fieldText(*worktime, QStringLiteral("co_id"));
            row.empNo = empNo.toString().trimmed();
            row.bTime = cases::fieldText(*worktime, QStringLiteral("b_time"));
            row.quoNo = valueOf(s, QStringLiteral("quotation"), "quo_id", quoId, "quo_no").toString().trimmed();
            // Each row is rounded to tenths on its own: 50 minutes give 8 tenths and print as 0.8.
            row.values << std::pair{QStringLiteral("HOURS_N"), db::Value(hours(m.normal))}
                       << std::pair{QStringLiteral("HOURS_O"), db::Value(hours(m.overtime))}
                       << std::pair{QStringLiteral("EMP_NO"), db::Value(row.empNo)}
                       << std::pair{QStringLiteral("EMP_NAME"), valueOf(s, QStringLiteral("employee"), "emp_id", emp, "emp_name")}
                       << std::pair{QStringLiteral("CUST_NO"), valueOf(s, QStringLiteral("customer"), "cust_id", custId, "cust_no")}
                       << std::pair{QStringLiteral("CUSTOMER"), valueOf(s, QStringLiteral("customer"), "cust_id", custId, "customer")}
                       << std::pair{QStringLiteral("QUO_NO"), db::Value(row.quoNo)}
                       << std::pair{QStringLiteral("QUO_DESC"), valueOf(s, QStringLiteral("quotation"), "quo_id", quoId, "desc")}
                       << std::pair{QStringLiteral("C_KW"), valueOf(s, QStringLiteral("customer"), "cust_id", custId, "c_kw")}
                       << std::pair{QStringLiteral("MAX_NEED"), valueOf(s, QStringLiteral("check"), "id", coId, "max_need")}
                       << std::pair{QStringLiteral("PF"), valueOf(s, QStringLiteral("check"), "id", coId, "pf")};
            rows.append(row);
        }
    }
    // The sorts are stable, so rows with equal keys keep their stored order. Start times compare
    // as text, which equals time order for four-digit hhmm: "0800" comes before "1330".
    if (report == DailyReport::ByEmployee)
        std::stable_sort(rows.begin(), rows.end(), [](const PrintRow &a, const PrintRow &b) {
            return std::tie(a.empNo, a.bTime, a.quoNo) < std::tie(b.empNo, b.bTime, b.quoNo);
        });
    else if (report == DailyReport::ByCase)
        std::stable_sort(rows.begin(), rows.end(), [](const PrintRow &a, const PrintRow &b) {
            return std::tie(a.quoNo, a.empNo) < std::tie(b.quoNo, b.empNo);
        });
    else
        std::stable_sort(rows.begin(), rows.end(), [](const PrintRow &a, const PrintRow &b) { return a.bTime < b.bTime; });
    QString err;
    db::Table *work = s.createCursor(QStringLiteral("PrintWork"), db::Structure(fields), {}, &err);
    if (!work)
        return base::fail(QStringLiteral("無法建立列印資料: ") + err);
    for (const PrintRow &r : rows) {
        QList<std::pair<QString, db::Value>> values;
        // Null values are left out of the append, so a failed lookup leaves its column blank.
        for (const auto &[name, value] : r.values)
            if (!value.isNull())
                values.append({name, value});
        if (!work->appendValues(values))
            return base::fail(QStringLiteral("無法寫入列印資料: ") + work->lastError());
    }
    (void)work->goTop();
    return int(rows.size());
}

QString dailyPdfName(const QString &layoutName, const QDate &date, const QString &empNo)
{
    QString day = common::dtoc9(date);
    // Slashes cannot stand in a file name; 113/03/05 becomes 1130305.
    day.remove(QLatin1Char('/'));
    QString who = common::VFN(empNo.trimmed());
    // Tested after VFN, so a number that VFN reduces to nothing also becomes Unknown.
    if (who.isEmpty())
        who = QStringLiteral("Unknown");
    return layoutName + day + QLatin1Char('-') + who + QStringLiteral(".PDF");
}

} // namespace fieldwork
