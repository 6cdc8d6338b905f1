#include "cases/customerreports.h"

#include "cases/records.h"
#include "common/format.h"
#include "common/rocdate.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace cases {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }
QString f(const char *s) { return QString::fromLatin1(s); }

const QString kAll = QStringLiteral("(全部)");

// One stored row: its record number and values by field name.
struct StoredRow
{
    int recno = 0;
    RowValues values;

    db::Value value(const char *field) const { return valueOf(values, f(field)); }
    QString text(const char *field) const
    {
        const db::Value v = value(field);
        QString t = v.isText() ? v.toString() : QString();
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    }
    QDate date(const char *field) const { return value(field).toDate(); }
    double number(const char *field) const { return value(field).toDouble(); }
};

// The rows of t not marked deleted, in record order; t's order and position are put back.
QList<StoredRow> storedRows(db::Table &t)
{
    const QString order = t.order();
    const int at = t.recno();
    QList<StoredRow> rows;
    if (!t.setOrder(QString()))
        return rows;
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
        rows.append({t.recno(), rowValues(t)});
    if (t.setOrder(order))
        t.goTo(at);
    return rows;
}

QByteArray big5(const QString &s) { return db::toBig5(s); }

// -1, 0, 1 for a before, equal, after b; the empty date first.
int compareDates(const QDate &a, const QDate &b)
{
    if (a == b) return 0;
    if (!a.isValid()) return -1;
    if (!b.isValid()) return 1;
    return a < b ? -1 : 1;
}

int compareTexts(const QString &a, const QString &b)
{
    const QByteArray x = big5(a), y = big5(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

bool inPeriod(const QDate &d, const QDate &from, const QDate &to)
{
    if (from.isValid() && (!d.isValid() || d < from)) return false;
    if (to.isValid() && (!d.isValid() || d > to)) return false;
    return true;
}

bool given(const QString &listValue) { return !listValue.isEmpty() && listValue != kAll; }

// A print cursor being built: named fields, rows appended as value lists.
struct Cursor
{
    QStringList fields;
    QList<QList<db::Value>> rows;

    std::unique_ptr<report::MemoryDataSource> take()
    {
        auto out = std::make_unique<report::MemoryDataSource>(QStringLiteral("PrintWork"), fields);
        for (const QList<db::Value> &r : rows)
            out->append(r);
        return out;
    }
};

// The field names of a table's rows (those of its structure when it has no row).
QStringList fieldNames(db::Table &t)
{
    QStringList names;
    for (const auto &[name, value] : rowValues(t))
        names.append(name);
    return names;
}

QList<db::Value> valuesOf(const RowValues &values)
{
    QList<db::Value> out;
    for (const auto &[name, value] : values)
        out.append(value);
    return out;
}

using Tables = QHash<QString, db::Table *>;

base::Result<Tables> openTables(db::DataSession &s, const QStringList &names)
{
    Tables t;
    for (const QString &n : names) {
        db::Table *table = s.table(n);
        if (!table)
            return base::fail(u("報表所需的資料表未開啟: ") + n);
        t.insert(n, table);
    }
    return t;
}

// The first customer row of each cust_id, in record order.
QList<StoredRow> customersOnce(const QList<StoredRow> &rows)
{
    QList<StoredRow> out;
    QSet<QString> seen;
    for (const StoredRow &r : rows) {
        const QString id = r.text("cust_id");
        if (seen.contains(id))
            continue;
        seen.insert(id);
        out.append(r);
    }
    return out;
}

// ---- kinds 1, 2 ------------------------------------------------------------------------------

Cursor customerCursor(db::Table &customer, const CustomerReportChoice &c)
{
    Cursor out;
    out.fields = fieldNames(customer);
    QList<StoredRow> rows = customersOnce(storedRows(customer));
    const QSet<QString> wanted = c.customers == CustomerChoice::Selected
        ? QSet<QString>(c.selectedIds.cbegin(), c.selectedIds.cend())
        : QSet<QString>(c.shownIds.cbegin(), c.shownIds.cend());
    rows.removeIf([&](const StoredRow &r) {
        if (r.number("cancel") != 0)
            return true;
        return c.customers != CustomerChoice::All && !wanted.contains(r.text("cust_id"));
    });
    const bool byCompany = c.kind == CustomerReport::CustomerList;
    std::stable_sort(rows.begin(), rows.end(), [byCompany](const StoredRow &a, const StoredRow &b) {
        if (byCompany)
            if (const int k = compareTexts(a.text("p_no2"), b.text("p_no2")))
                return k < 0;
        return compareTexts(a.text("cust_no"), b.text("cust_no")) < 0;
    });
    for (const StoredRow &r : rows)
        out.rows.append(valuesOf(r.values));
    return out;
}

// ---- kinds 3, 4 ------------------------------------------------------------------------------

Cursor caseCursor(db::Table &projects, db::Table &customer, const CustomerReportChoice &c)
{
    const bool list = c.kind == CustomerReport::CaseList;
    const QList<const char *> extra = list ? QList<const char *>{"cust_no", "place", "customer"}
                                           : QList<const char *>{"cust_no", "place", "unit_tpc", "unit_mgr"};
    Cursor out;
    out.fields = fieldNames(projects);
    for (const char *e : extra)
        out.fields.append(f(e).toUpper());
    QHash<QString, StoredRow> owners;
    for (const StoredRow &r : customersOnce(storedRows(customer)))
        owners.insert(r.text("cust_id"), r);
    struct Case { StoredRow row; const StoredRow *owner; };
    QList<Case> cases;
    for (const StoredRow &r : storedRows(projects)) {
        const auto it = owners.constFind(r.text("cust_id"));
        if (it == owners.constEnd())
            continue;
        if (c.range == CaseRange::ByNumber) {
            const QString no = r.text("prj_no");
            if (!c.caseFrom.trimmed().isEmpty() && compareTexts(no, c.caseFrom.trimmed()) < 0) continue;
            if (!c.caseTo.trimmed().isEmpty() && compareTexts(no, c.caseTo.trimmed()) > 0) continue;
        } else {
            QDate d = r.date("b_date");
            if (list && r.date("fchk_date").isValid())
                d = r.date("fchk_date");
            if (!inPeriod(d, c.dateFrom, c.dateTo)) continue;
        }
        cases.append({r, &*it});
    }
    const bool byDate = list && c.range == CaseRange::ByDate;
    std::stable_sort(cases.begin(), cases.end(), [list, byDate](const Case &a, const Case &b) {
        if (byDate) {
            if (const int k = compareDates(a.row.date("b_date"), b.row.date("b_date")))
                return k < 0;
        } else if (!list) {
            if (const int k = compareDates(a.row.date("fill_date"), b.row.date("fill_date")))
                return k > 0;
        }
        return compareTexts(a.row.text("prj_no"), b.row.text("prj_no")) < 0;
    });
    for (const Case &k : cases) {
        QList<db::Value> row = valuesOf(k.row.values);
        for (const char *e : extra)
            row.append(k.owner->value(e));
        out.rows.append(row);
    }
    return out;
}

// ---- kinds 5, 7 ------------------------------------------------------------------------------

// Each customer with cancel 0 and the case stored last of it (the highest record number).
QList<std::pair<StoredRow, StoredRow>> lastCaseOfEachCustomer(db::Table &projects, db::Table &customer)
{
    QHash<QString, StoredRow> last;
    for (const StoredRow &r : storedRows(projects))
        last.insert(r.text("cust_id"), r);   // record order: the later row replaces
    QList<std::pair<StoredRow, StoredRow>> out;
    for (const StoredRow &cust : customersOnce(storedRows(customer))) {
        if (cust.number("cancel") != 0)
            continue;
        const auto it = last.constFind(cust.text("cust_id"));
        if (it != last.constEnd())
            out.append({cust, *it});
    }
    return out;
}

Cursor submissionCursor(db::Table &projects, db::Table &customer, const CustomerReportChoice &c)
{
    Cursor out;
    for (const char *n : {"cust_id", "fchk_date", "prj_no", "fill_date", "headflag", "cust_no", "place", "unit_tpc",
                          "unit_mgr", "t_no", "p_no", "address"})
        out.fields.append(f(n));
    const int chosen = (c.rocYear + 1911) * 12 + c.month;
    const bool sent = c.submission == SubmissionState::Sent;
    QList<std::pair<StoredRow, StoredRow>> kept;
    for (const auto &[cust, kase] : lastCaseOfEachCustomer(projects, customer)) {
        const QDate checked = kase.date("fchk_date");
        if (!checked.isValid())
            continue;
        if (given(c.unitTpc) && cust.text("unit_tpc") != c.unitTpc) continue;
        if (given(c.unitMgr) && cust.text("unit_mgr") != c.unitMgr) continue;
        const int m = common::Mons(checked);
        if (sent ? m != chosen : m > chosen - 6) continue;
        kept.append({cust, kase});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        if (const int k = compareTexts(a.second.text("prj_no"), b.second.text("prj_no"))) return k < 0;
        if (const int k = compareTexts(a.first.text("cust_no"), b.first.text("cust_no"))) return k < 0;
        return compareDates(a.second.date("fchk_date"), b.second.date("fchk_date")) < 0;
    });
    const QString flag = sent ? QStringLiteral("1") : QStringLiteral("2");
    for (const auto &[cust, kase] : kept)
        out.rows.append({kase.value("cust_id"), kase.value("fchk_date"), kase.value("prj_no"),
                         kase.value("fill_date"), db::Value(flag), cust.value("cust_no"), cust.value("place"),
                         cust.value("unit_tpc"), cust.value("unit_mgr"), cust.value("t_no"), cust.value("p_no"),
                         cust.value("address")});
    return out;
}

Cursor reminderCursor(db::Table &projects, db::Table &customer, const CustomerReportChoice &c)
{
    Cursor out;
    for (const char *n : {"fill_date", "fchk_date", "date_send", "alarm_days", "prj_no", "cust_id", "cust_no",
                          "customer"})
        out.fields.append(f(n));
    QList<std::pair<StoredRow, StoredRow>> kept;
    for (const auto &[cust, kase] : lastCaseOfEachCustomer(projects, customer)) {
        const QDate checked = kase.date("fchk_date");
        const bool sentOut = kase.date("date_send").isValid();
        bool keep;
        if (c.reminder == ReminderState::NotMade) {
            const int alarm = int(std::lround(kase.number("alarm_days")));
            keep = !sentOut && checked.isValid() && c.today >= common::AddMonth(checked, 6).addDays(-alarm);
        } else {
            keep = sentOut && !kase.date("date_back").isValid();
        }
        if (keep)
            kept.append({cust, kase});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        if (const int k = compareTexts(a.first.text("cust_no"), b.first.text("cust_no"))) return k < 0;
        if (const int k = compareTexts(a.second.text("prj_no"), b.second.text("prj_no"))) return k < 0;
        return compareDates(a.second.date("fchk_date"), b.second.date("fchk_date")) < 0;
    });
    for (const auto &[cust, kase] : kept)
        out.rows.append({kase.value("fill_date"), kase.value("fchk_date"), kase.value("date_send"),
                         kase.value("alarm_days"), kase.value("prj_no"), kase.value("cust_id"), cust.value("cust_no"),
                         cust.value("customer")});
    return out;
}

// ---- kind 6 ----------------------------------------------------------------------------------

// A memo's text without surrounding blanks and line breaks, each full-width blank as two blanks.
QString serviceText(const QString &s)
{
    int b = 0, e = int(s.size());
    const auto blank = [](QChar ch) {
        return ch == QLatin1Char(' ') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QLatin1Char('\t');
    };
    while (b < e && blank(s.at(b))) ++b;
    while (e > b && blank(s.at(e - 1))) --e;
    QString t = s.mid(b, e - b);
    t.replace(QChar(0x3000), QStringLiteral("  "));
    return t;
}

QString memoText(const StoredRow &r, const char *field)
{
    const db::Value v = r.value(field);
    return v.isText() ? v.toString() : QString();
}

QString caseTestType(double t)
{
    if (t == 1) return u("一般檢驗");
    if (t == 2) return u("竣工檢驗");
    return QString();
}

QString caseResult(const QString &r)
{
    if (r == QLatin1String("B")) return u("不良");
    if (r == QLatin1String("G")) return u("良好");
    return r;
}

QString priceMethod(double t)
{
    static const char *names[] = {"不考慮離峰", "考慮離峰", "二段式電價", "三段式電價"};
    const int i = int(t);
    return i >= 1 && i <= 4 && i == t ? u(names[i - 1]) : QString();
}

Cursor serviceCursor(const Tables &t, const CustomerReportChoice &c)
{
    Cursor out;
    out.fields.append(QStringLiteral("type"));
    for (int i = 1; i <= 8; ++i)
        out.fields.append(QStringLiteral("fld%1").arg(i));
    const auto add = [&out](int type, const QStringList &flds) {
        QList<db::Value> row{db::Value(type)};
        for (int i = 0; i < 8; ++i)
            row.append(db::Value(flds.value(i)));
        out.rows.append(row);
    };
    const auto mine = [&c](db::Table *table, const char *dateField) {
        QList<StoredRow> rows = storedRows(*table);
        rows.removeIf([&](const StoredRow &r) {
            return r.text("cust_id") != c.custId || !inPeriod(r.date(dateField), c.periodFrom, c.periodTo);
        });
        return rows;
    };
    for (const StoredRow &r : mine(t.value(QStringLiteral("events")), "date")) {
        QString repair = common::cdate(r.date("rp_date"));
        if (!r.text("rp_time").trimmed().isEmpty())
            repair += QLatin1Char(' ') + r.text("rp_time");
        add(1, {common::cdate(r.date("date")), r.text("place"), r.text("result"), repair});
    }
    const QList<StoredRow> cases = mine(t.value(QStringLiteral("projects")), "b_date");
    for (int i = 0; i < cases.size(); i += 2) {
        QStringList flds;
        for (int k = i; k < i + 2; ++k) {
            if (k < cases.size())
                flds << common::cdate(cases[k].date("b_date")) << caseTestType(cases[k].number("test_type"))
                     << caseResult(cases[k].text("result"));
            else
                flds << QString() << QString() << QString();
        }
        add(2, flds);
    }
    for (const StoredRow &r : mine(t.value(QStringLiteral("check")), "chk_date"))
        add(3, {common::cdate(r.date("chk_date")), serviceText(memoText(r, "contents")),
                serviceText(memoText(r, "proposal"))});
    for (const StoredRow &r : mine(t.value(QStringLiteral("e_price_list")), "make_date")) {
        const double kw = r.number("best_c_kw");
        add(4, {common::cdate(r.date("make_date")), priceMethod(r.number("calc_type")),
                pricePeriodText(int(r.number("y1")), int(r.number("m1")), int(r.number("y2")), int(r.number("m2"))),
                kw == 0 ? QString() : common::rtosX(kw, 2) + QStringLiteral(" KW"), amountText(r.number("save_amt"))});
    }
    for (const StoredRow &r : mine(t.value(QStringLiteral("quotation")), "quo_date")) {
        const bool distributed = r.number("distribute") != 0;
        add(5, {common::cdate(r.date("quo_date")), distributed ? common::cdate(r.date("date_tw")) : QString(),
                r.number("r_finish") == 100 ? common::cdate(r.date("date_end")) : QString(), r.text("quo_no"),
                amountText(r.number("amount")), distributed ? amountText(r.number("amt_meet")) : QString(),
                r.text("desc")});
    }
    return out;
}

} // namespace

CustomerReportForm customerReportForm(CustomerReport kind)
{
    switch (kind) {
    case CustomerReport::CustomerList: return {u("客戶清單"), f("custlist"), u("客戶清單.PDF")};
    case CustomerReport::SiteSheet: return {u("客戶用電場所資料表"), f("customer"), u("客戶用電場所資料表.PDF")};
    case CustomerReport::CaseList: return {u("案件清單"), f("projects"), u("案件清單.PDF")};
    case CustomerReport::CaseStatistics: return {u("案件統計表"), f("prj_sum"), u("案件統計表.PDF")};
    case CustomerReport::Submissions: return {u("案件檢送統計表"), f("prj_approv"), u("案件送檢統計表.PDF")};
    case CustomerReport::ServiceSheet: return {u("客戶服務表"), f("cust_svc"), u("客戶服務表.PDF")};
    case CustomerReport::Reminders: return {u("報表提示表"), u("報表提示表"), u("報表提示表.PDF")};
    }
    return {};
}

QStringList customerReportTables(CustomerReport kind)
{
    switch (kind) {
    case CustomerReport::CustomerList: return {};
    case CustomerReport::SiteSheet: return {f("contract"), f("check")};
    case CustomerReport::ServiceSheet:
        return {f("projects"), f("events"), f("check"), f("e_price_list"), f("quotation")};
    default: return {f("projects")};
    }
}

base::Result<std::unique_ptr<report::MemoryDataSource>>
customerReportCursor(db::DataSession &session, const CustomerReportChoice &choice)
{
    QStringList names = customerReportTables(choice.kind);
    names.prepend(f("customer"));
    const base::Result<Tables> opened = openTables(session, names);
    if (!opened.ok())
        return opened.failure();
    const Tables &t = *opened;
    db::Table &customer = *t.value(f("customer"));
    Cursor cursor;
    switch (choice.kind) {
    case CustomerReport::CustomerList:
    case CustomerReport::SiteSheet: cursor = customerCursor(customer, choice); break;
    case CustomerReport::CaseList:
    case CustomerReport::CaseStatistics: cursor = caseCursor(*t.value(f("projects")), customer, choice); break;
    case CustomerReport::Submissions: cursor = submissionCursor(*t.value(f("projects")), customer, choice); break;
    case CustomerReport::ServiceSheet: cursor = serviceCursor(t, choice); break;
    case CustomerReport::Reminders: cursor = reminderCursor(*t.value(f("projects")), customer, choice); break;
    }
    return cursor.take();
}

QStringList caseNumberChoices(db::DataSession &session)
{
    db::Table *projects = session.table(f("projects"));
    db::Table *customer = session.table(f("customer"));
    if (!projects || !customer)
        return {};
    QSet<QString> owners;
    for (const StoredRow &r : storedRows(*customer))
        owners.insert(r.text("cust_id"));
    QSet<QString> numbers;
    for (const StoredRow &r : storedRows(*projects))
        if (owners.contains(r.text("cust_id")))
            numbers.insert(r.text("prj_no"));
    QStringList out(numbers.cbegin(), numbers.cend());
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return compareTexts(a, b) < 0; });
    return out;
}

QStringList customerFieldChoices(db::DataSession &session, const QString &field)
{
    db::Table *customer = session.table(f("customer"));
    if (!customer)
        return {};
    QSet<QString> values;
    const QByteArray name = field.toLatin1();
    for (const StoredRow &r : storedRows(*customer))
        values.insert(r.text(name.constData()));
    QStringList out(values.cbegin(), values.cend());
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return compareTexts(a, b) < 0; });
    return out;
}

QString contractLine(const QDate &begin, const QDate &end)
{
    return u("合約日期 自 ") + common::dtoc9(begin) + u(" 至 ") + common::dtoc9(end);
}

QString pricePeriodText(int y1, int m1, int y2, int m2)
{
    const auto n = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char(' ')); };
    return n(y1, 3) + u(" 年 ") + n(m1, 2) + u(" 月 ～ ") + n(y2, 3) + u(" 年 ") + n(m2, 2) + u(" 月");
}

QString amountText(double v)
{
    const qint64 whole = qint64(std::llround(v));
    if (whole == 0)
        return QString();
    QLocale english(QLocale::English, QLocale::UnitedStates);
    english.setNumberOptions({});
    return english.toString(whole);
}

} // namespace cases
