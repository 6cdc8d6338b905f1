#include "common/lookups.h"

#include "common/treehelpers.h"

#include "db/big5.h"
#include "db/table.h"
#include "expr/expression.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace common {

namespace {

QMutex &folderMutex()
{
    static QMutex m;
    return m;
}

QString &folderValue()
{
    static QString folder;
    return folder;
}

QString trimmed(const db::Table *t, const char *field)
{
    return t->value(QLatin1String(field)).toString().trimmed();
}

QString rightTrimmed(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

bool sameKey(const db::Table *t, const char *field, const QString &key)
{
    return keyEquals(t, QLatin1String(field), key);
}

bool typeMatches(const db::Table *t, const QString &type)
{
    return t->value(QStringLiteral("type")).toString().startsWith(type);
}

// Blanks of the width of field, the value a table at its end gives.
QString blankOf(const db::Table *t, const char *field)
{
    const int i = t->fieldIndex(QLatin1String(field));
    return i < 0 ? QString() : QString(t->structure().fields().at(i).width, QLatin1Char(' '));
}

// Calls visit on every row of t in its own order; visit returns false to stop. The table's
// record is put back afterwards.
void eachRow(db::Table *t, const std::function<bool(db::Table *)> &visit)
{
    if (!t)
        return;
    db::RecordGuard keep(t);
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
        if (!visit(t))
            break;
}

// The caller's table alias, with the session's current table and the table's record put back.
db::Table *callerTable(db::DataSession &s, const QString &alias)
{
    return s.table(alias);
}

QString padCut(const QString &s, int bytes)
{
    return db::big5PadRight(db::big5Left(s, bytes), bytes);
}

// emp_id → trimmed emp_name of an employee table.
QHash<QString, QString> employeeNames(db::Table *employees)
{
    QHash<QString, QString> names;
    eachRow(employees, [&](db::Table *t) {
        const QString id = rightTrimmed(t->value(QStringLiteral("emp_id")).toString());
        if (!names.contains(id))
            names.insert(id, trimmed(t, "emp_name"));
        return true;
    });
    return names;
}

QString staffNames(db::Table *links, db::Table *employees, const QString &owner, const QString &type)
{
    if (owner.trimmed().isEmpty() || !links)
        return QString();
    const QHash<QString, QString> names = employeeNames(employees);
    QStringList out;
    eachRow(links, [&](db::Table *t) {
        if (sameKey(t, "quo_id", owner) && typeMatches(t, type)) {
            const auto it = names.constFind(rightTrimmed(t->value(QStringLiteral("emp_id")).toString()));
            if (it != names.constEnd())
                out << *it;
        }
        return true;
    });
    return out.join(QStringLiteral("、"));
}

// The visit's staff names through the employee table, in the staff table's order.
QStringList visitStaff(db::Table *staff, db::Table *employees, const QString &visitId)
{
    QStringList out;
    if (!staff)
        return out;
    const QHash<QString, QString> names = employeeNames(employees);
    eachRow(staff, [&](db::Table *t) {
        if (sameKey(t, "id", visitId)) {
            const auto it = names.constFind(rightTrimmed(t->value(QStringLiteral("emp_id")).toString()));
            if (it != names.constEnd())
                out << *it;
        }
        return true;
    });
    return out;
}

struct Invoice
{
    QString number;
    double amount = 0;
    QDate date;
};

QList<Invoice> numberedInvoices(db::DataSession &s, const QString &quoId)
{
    QList<Invoice> out;
    eachRow(callerTable(s, QStringLiteral("dw_invoice")), [&](db::Table *t) {
        if (sameKey(t, "quo_id", quoId) && !trimmed(t, "inv_no").isEmpty())
            out.append({trimmed(t, "inv_no"), t->value(QStringLiteral("amount")).toDouble(),
                        t->value(QStringLiteral("date")).toDate()});
        return true;
    });
    return out;
}

// The first company row (table order) whose p_no2 begins with pno2, of a table.
bool findCompany(db::Table *t, const QString &pno2, bool exact)
{
    if (!t)
        return false;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
        const QString no = t->value(QStringLiteral("p_no2")).toString();
        if (exact ? rightTrimmed(no) == rightTrimmed(pno2) : no.startsWith(pno2))
            return true;
    }
    return false;
}

struct CustomerCompany
{
    bool found = false;
    QString tTmAddr;
    QString tel1, tel2, tel3, fax, email, address, name;
};

// The customer's t_tm_addr and the fields of its company (customer.p_no2 in tb_co).
CustomerCompany companyOfCustomer(db::DataSession &s, const QString &custId)
{
    CustomerCompany c;
    QString pno2;
    bool haveCustomer = false;
    {
        OwnOpening customers(s, QStringLiteral("customer"));
        eachRow(customers.table(), [&](db::Table *t) {
            if (!sameKey(t, "cust_id", custId))
                return true;
            haveCustomer = true;
            pno2 = t->value(QStringLiteral("p_no2")).toString();
            c.tTmAddr = trimmed(t, "t_tm_addr");
            return false;
        });
    }
    if (!haveCustomer)
        return c;
    OwnOpening companies(s, QStringLiteral("tb_co"));
    db::Table *t = companies.table();
    if (!findCompany(t, pno2, true))
        return c;
    c.found = true;
    c.name = t->value(QStringLiteral("name")).toString();
    c.tel1 = trimmed(t, "tel_1");
    c.tel2 = trimmed(t, "tel_2");
    c.tel3 = trimmed(t, "tel_3");
    c.fax = trimmed(t, "fax");
    c.email = trimmed(t, "email");
    c.address = trimmed(t, "address");
    return c;
}

struct SheetEntry
{
    char16_t code;
    char16_t letter;
    const char *name;
};

} // namespace

void setLookupDataFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex());
    folderValue() = folder;
}

QString lookupDataFolder()
{
    QMutexLocker lock(&folderMutex());
    return folderValue();
}

QString dataTableFile(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString wanted = name + QStringLiteral(".dbf");
    const QStringList found = dir.entryList({wanted}, QDir::Files, QDir::Name);
    for (const QString &f : found)
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return QString();
}

OwnOpening::OwnOpening(db::DataSession &session, const QString &name, bool writable)
    : m_restore(session), m_session(session)
{
    const QString path = dataTableFile(lookupDataFolder(), name);
    if (path.isEmpty()) {
        m_error = QStringLiteral("找不到資料表 %1: %2").arg(name, QDir::toNativeSeparators(lookupDataFolder()));
        return;
    }
    db::OpenOptions options;
    options.readOnly = !writable;
    m_alias = session.freeAlias(QStringLiteral("_LK"));
    m_table = session.open(path, m_alias, &m_error, options);
}

OwnOpening::~OwnOpening()
{
    if (m_table)
        m_session.close(m_alias);
}

// --- companies ------------------------------------------------------------------------------

QString GetCoName(db::DataSession &s, const QString &pno2)
{
    db::Table *t = callerTable(s, QStringLiteral("tb_co"));
    if (!t)
        return QString();
    db::RecordGuard keep(t);
    return findCompany(t, pno2, false) ? t->value(QStringLiteral("name")).toString() : blankOf(t, "name");
}

void SetCo(db::DataSession &s, const QString &pno2)
{
    db::Table *t = callerTable(s, QStringLiteral("tb_co"));
    if (t && !findCompany(t, pno2, false))
        t->goTo(0);
}

db::Value GetCoNameByPno2(db::DataSession &s, const QString &pno2, const QString &field)
{
    if (pno2.trimmed().isEmpty())
        return db::Value(QString());
    OwnOpening companies(s, QStringLiteral("tb_co"));
    db::Table *t = companies.table();
    if (!findCompany(t, pno2, true))
        return db::Value(QString());
    if (field.trimmed().isEmpty())
        return db::Value(trimmed(t, "name"));
    if (t->fieldIndex(field.trimmed()) < 0)
        return db::Value(QString());
    return t->value(field.trimmed());
}

QString GetCoAddrByPno2(db::DataSession &s, const QString &pno2)
{
    if (pno2.trimmed().isEmpty())
        return QString();
    OwnOpening companies(s, QStringLiteral("tb_co"));
    db::Table *t = companies.table();
    return findCompany(t, pno2, true) ? trimmed(t, "address") : QString();
}

QString get_co_by_cust_id(db::DataSession &s, const QString &custId)
{
    return companyOfCustomer(s, custId).name;
}

QString coContactLine(const QString &tel1, const QString &tel2, const QString &tel3,
                      const QString &fax, const QString &email, const QString &address)
{
    const QString t1 = tel1.trimmed(), t2 = tel2.trimmed(), t3 = tel3.trimmed();
    QString line;
    if (!t1.isEmpty() || !t2.isEmpty()) {
        line = QStringLiteral("電話:") + t1;
        if (!t1.isEmpty() && !t2.isEmpty())
            line += QLatin1Char(',');
        line += t2;
    }
    if (!fax.trimmed().isEmpty())
        line += QStringLiteral("  傳真:") + fax.trimmed();
    if (!email.trimmed().isEmpty())
        line += QStringLiteral("  E-mail:") + email.trimmed();
    line += QStringLiteral("  地址:") + address.trimmed();
    if (!t3.isEmpty())
        line = (QStringLiteral("緊急連絡電話:") + t3 + QStringLiteral("  ") + line).trimmed();
    return line;
}

QString get_co_info_by_cust_id(db::DataSession &s, const QString &custId)
{
    const CustomerCompany c = companyOfCustomer(s, custId);
    if (!c.found)
        return QString();
    return coContactLine(c.tel1, c.tel2, c.tel3, c.fax, c.email, c.address);
}

QString GetXTmAddr(db::DataSession &s, const QString &name, const QString &custId)
{
    QString addr;
    {
        OwnOpening customers(s, QStringLiteral("customer"));
        eachRow(customers.table(), [&](db::Table *t) {
            if (!sameKey(t, "cust_id", custId))
                return true;
            addr = trimmed(t, "t_tm_addr");
            return false;
        });
    }
    if (!addr.isEmpty())
        return addr;
    OwnOpening companies(s, QStringLiteral("tb_co"));
    eachRow(companies.table(), [&](db::Table *t) {
        if (trimmed(t, "name") != name.trimmed())
            return true;
        addr = trimmed(t, "address");
        return false;
    });
    return addr;
}

QString Get_staffs_address(db::DataSession &s, const QString &staffsId)
{
    OwnOpening staffs(s, QStringLiteral("staffs"));
    db::Table *table = staffs.table();
    if (!table)
        return QString();
    QString addr = blankOf(table, "address");
    eachRow(table, [&](db::Table *t) {
        if (!sameKey(t, "staffs_id", staffsId))
            return true;
        addr = t->value(QStringLiteral("address")).toString();
        return false;
    });
    return addr;
}

// --- employees and staff links -------------------------------------------------------------

QString GetStaffNames(db::DataSession &s, const QString &owner, const QString &type)
{
    return staffNames(callerTable(s, QStringLiteral("quo_emps")), callerTable(s, QStringLiteral("employee")),
                      owner, type);
}

QString get_emp_names(db::DataSession &s, const QString &owner, const QString &type)
{
    if (owner.trimmed().isEmpty())
        return QString();
    OwnOpening employees(s, QStringLiteral("employee"));
    OwnOpening links(s, QStringLiteral("quo_emps"));
    return staffNames(links.table(), employees.table(), owner, type);
}

QString get_emp_name(db::DataSession &s, const QString &empId)
{
    if (empId.trimmed().isEmpty())
        return QString();
    OwnOpening employees(s, QStringLiteral("employee"));
    return employeeNames(employees.table()).value(rightTrimmed(empId));
}

bool ChkQuoEmps(db::DataSession &s, const QString &owner, const QString &empId, const QString &type)
{
    bool found = false;
    eachRow(callerTable(s, QStringLiteral("quo_emps")), [&](db::Table *t) {
        found = sameKey(t, "quo_id", owner) && sameKey(t, "emp_id", empId) && typeMatches(t, type);
        return !found;
    });
    return found;
}

base::Status CopyEmps(db::DataSession &s, const QString &oldOwner, const QString &type,
                      const QString &newOwner)
{
    OwnOpening links(s, QStringLiteral("quo_emps"), true);
    db::Table *table = links.table();
    if (!table)
        return base::fail(QStringLiteral("無法開啟人員資料: ") + links.error());
    QList<std::pair<QString, QString>> copies;   // emp_id, type
    eachRow(table, [&](db::Table *t) {
        if (sameKey(t, "quo_id", oldOwner) && typeMatches(t, type))
            copies.append({t->value(QStringLiteral("emp_id")).toString(), t->value(QStringLiteral("type")).toString()});
        return true;
    });
    for (const auto &c : copies)
        if (!table->appendValues({{QStringLiteral("quo_id"), db::Value(newOwner)},
                                  {QStringLiteral("emp_id"), db::Value(c.first)},
                                  {QStringLiteral("type"), db::Value(c.second)}}))
            return base::fail(QStringLiteral("無法複製人員資料: ") + table->lastError());
    return base::ok();
}

QString get_checkers(db::DataSession &s, const QString &visitId, const QString &staffTable)
{
    db::Table *staff = callerTable(s, staffTable.trimmed().isEmpty() ? QStringLiteral("tmp_person") : staffTable.trimmed());
    db::Table *employees = callerTable(s, QStringLiteral("tmp_employee"));
    if (!employees)
        employees = callerTable(s, QStringLiteral("employee"));
    return padCut(visitStaff(staff, employees, visitId).join(QStringLiteral(", ")), 100);
}

QString get_checker_names(db::DataSession &s, const QString &visitId)
{
    OwnOpening staff(s, QStringLiteral("c_person"));
    OwnOpening employees(s, QStringLiteral("employee"));
    return visitStaff(staff.table(), employees.table(), visitId).join(QStringLiteral("、"));
}

QString get_checker_names_x(db::DataSession &s, const QString &visitId, const QString &staffTable,
                            const QString &employeeTable)
{
    QStringList names = visitStaff(callerTable(s, staffTable.trimmed()), callerTable(s, employeeTable.trimmed()), visitId);
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return db::toBig5(a) < db::toBig5(b);
    });
    return names.join(QStringLiteral("、"));
}

bool ChkPerson(db::DataSession &s, const QString &visitId, const QString &empId)
{
    bool found = false;
    eachRow(callerTable(s, QStringLiteral("tmp_person")), [&](db::Table *t) {
        found = sameKey(t, "id", visitId) && sameKey(t, "emp_id", empId);
        return !found;
    });
    return found;
}

// --- quotations, cases and visits -----------------------------------------------------------

QString get_inv_nos(db::DataSession &s, const QString &quoId)
{
    QList<QByteArray> numbers;
    for (const Invoice &i : numberedInvoices(s, quoId))
        numbers << db::toBig5(i.number);
    std::sort(numbers.begin(), numbers.end());
    QStringList out;
    for (const QByteArray &n : numbers)
        out << db::fromBig5(n);
    return padCut(out.join(QLatin1Char(' ')), 100);
}

double get_inv_total(db::DataSession &s, const QString &quoId)
{
    double sum = 0;
    for (const Invoice &i : numberedInvoices(s, quoId))
        sum += i.amount;
    return sum;
}

QDate get_inv_date(db::DataSession &s, const QString &quoId)
{
    QDate latest;
    for (const Invoice &i : numberedInvoices(s, quoId))
        if (i.date.isValid() && (!latest.isValid() || i.date > latest))
            latest = i.date;
    return latest;
}

QString GetFinishItems(db::DataSession &s, const QString &quoId)
{
    QList<std::pair<QDate, QString>> rows;
    eachRow(callerTable(s, QStringLiteral("dw_finish")), [&](db::Table *t) {
        if (sameKey(t, "quo_id", quoId))
            rows.append({t->value(QStringLiteral("date_tw")).toDate(), trimmed(t, "item")});
        return true;
    });
    // The empty date sorts first, as its blank key does.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        if (!a.first.isValid() || !b.first.isValid())
            return !a.first.isValid() && b.first.isValid();
        return a.first < b.first;
    });
    QStringList items;
    for (const auto &r : rows)
        items << r.second;
    return items.join(QStringLiteral("\r\n"));
}

QString GetEquipment(db::DataSession &s, const QString &letter, const QString &ids)
{
    const QString type = letter.trimmed().toUpper();
    const int cap = type == QLatin1String("F") ? 2 : 6;
    OwnOpening equipment(s, QStringLiteral("equipment"));
    QStringList names;
    eachRow(equipment.table(), [&](db::Table *t) {
        const QString id = trimmed(t, "eq_id");
        if (!id.isEmpty() && rightTrimmed(t->value(QStringLiteral("eq_type")).toString()).toUpper() == type
            && ids.contains(id))
            names << trimmed(t, "eq_name");
        return names.size() < cap;
    });
    return names.join(QStringLiteral("\r\n"));
}

bool HaveEvent(db::DataSession &s, const QString &custId)
{
    bool found = false;
    eachRow(callerTable(s, QStringLiteral("events")), [&](db::Table *t) {
        found = sameKey(t, "cust_id", custId);
        return !found;
    });
    return found;
}

QString GetStationName(db::DataSession &s, const QString &visitId, const QString &stationNo)
{
    db::Table *stations = callerTable(s, QStringLiteral("stations"));
    if (!stations)
        return QString();
    QString name = blankOf(stations, "s_name");
    eachRow(stations, [&](db::Table *t) {
        if (!sameKey(t, "co_id", visitId) || !sameKey(t, "station_no", stationNo))
            return true;
        name = t->value(QStringLiteral("s_name")).toString();
        return false;
    });
    return name;
}

QString GetCheckTypeNo(int sheetCt, const QString &letter, bool wantName)
{
    static const SheetEntry kinds[4][3] = {
        {{u'5', u'A', "高低壓"}, {u'3', u'E', "發電機"}, {0, 0, nullptr}},
        {{u'1', u'H', "高壓"}, {u'2', u'L', "低壓"}, {u'3', u'E', "發電機"}},
        {{u'1', u'H', "高低壓"}, {u'2', u'L', "消防"}, {u'3', u'E', "發電機"}},
        {{u'1', u'H', "高低壓"}, {u'2', u'L', "自訂"}, {u'3', u'E', "發電機"}},
    };
    if (sheetCt == 0)
        sheetCt = 1;
    if (sheetCt < 1 || sheetCt > 4 || letter.size() != 1)
        return QString();
    for (const SheetEntry &e : kinds[sheetCt - 1])
        if (e.name && letter.at(0) == QChar(e.letter))
            return wantName ? QString::fromUtf8(e.name) : QString(QChar(e.code));
    return QString();
}

QString get_proposal(const QString &a, const QString &h, const QString &l, const QString &e)
{
    QString out = a;
    for (const QString *t : {&h, &l, &e})
        if (!t->isEmpty())
            out += QStringLiteral("\r\n") + *t;
    const QString twice = QStringLiteral("\r\n\r\n");
    while (out.contains(twice))
        out.replace(twice, QStringLiteral("\r\n"));
    if (out.size() < 1024)
        out += QString(1024 - out.size(), QLatin1Char(' '));
    return out;
}

QString CutItemNoToLevel(const QString &itemNo, int level)
{
    if (level <= 0)
        return QString();
    QString rest = itemNo;
    QString piece;
    for (int i = 0; i < level; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            piece = rest;
            rest.clear();
        } else {
            piece = rest.left(dot);
            rest = rest.mid(dot + 1);
        }
    }
    return piece + QLatin1Char('.');
}

QString Qs(const QString &text)
{
    // The language's literals have no escapes: the text is cut into the longest pieces that
    // one of the three delimiters can hold, joined by "+".
    static const QChar opens[3] = {u'"', u'\'', u'['};
    static const QChar closes[3] = {u'"', u'\'', u']'};
    QStringList pieces;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype best = 0;
        int bestKind = 0;
        for (int k = 0; k < 3; ++k) {
            qsizetype e = text.indexOf(closes[k], i);
            const qsizetype len = (e < 0 ? text.size() : e) - i;
            if (len > best) {
                best = len;
                bestKind = k;
            }
        }
        pieces << opens[bestKind] + text.mid(i, best) + closes[bestKind];
        i += best;
    }
    if (pieces.isEmpty())
        return QStringLiteral("\"\"");
    if (pieces.size() == 1)
        return pieces.first();
    return QLatin1Char('(') + pieces.join(QLatin1Char('+')) + QLatin1Char(')');
}

// --- registration --------------------------------------------------------------------------

QString keyText(const db::Table *t, const QString &field)
{
    return rightTrimmed(t->value(field).toString());
}

bool keyEquals(const db::Table *t, const QString &field, const QString &key)
{
    return keyText(t, field) == rightTrimmed(key);
}

QString argText(expr::CallArgs &a, int i)
{
    return a.at(i).isNull() ? QString() : a.at(i).toString();
}

int argWhole(expr::CallArgs &a, int i)
{
    const double v = a.at(i).toDouble();
    return std::isfinite(v) ? int(qBound(-2e9, std::trunc(v), 2e9)) : 0;
}

std::function<db::Value(expr::CallArgs &)> onLayoutSession(
    std::function<db::Value(db::DataSession &, expr::CallArgs &)> fn)
{
    return [fn = std::move(fn)](expr::CallArgs &a) -> db::Value {
        db::DataSession *s = layoutSession(a);
        return s ? fn(*s, a) : db::Value();
    };
}

namespace {

using expr::CallArgs;
using expr::Value;

QString text(CallArgs &a, int i) { return argText(a, i); }
int whole(CallArgs &a, int i) { return argWhole(a, i); }
const auto &onSession = onLayoutSession;

} // namespace

void registerLookupFunctions(expr::Registry &r)
{
    r.add("GetCoName", onSession([](db::DataSession &s, CallArgs &a) { return Value(GetCoName(s, text(a, 0))); }), 1, 1);
    r.add("SetCo", onSession([](db::DataSession &s, CallArgs &a) {
        SetCo(s, text(a, 0));
        return Value(true);
    }), 1, 1);
    r.add("GetCoNameByPno2", onSession([](db::DataSession &s, CallArgs &a) {
        return GetCoNameByPno2(s, text(a, 0), text(a, 1));
    }), 1, 2);
    r.add("GetCoAddrByPno2", onSession([](db::DataSession &s, CallArgs &a) { return Value(GetCoAddrByPno2(s, text(a, 0))); }), 1, 1);
    r.add("get_co_by_cust_id", onSession([](db::DataSession &s, CallArgs &a) { return Value(get_co_by_cust_id(s, text(a, 0))); }), 1, 1);
    r.add("get_co_info_by_cust_id", onSession([](db::DataSession &s, CallArgs &a) {
        return Value(get_co_info_by_cust_id(s, text(a, 0)));
    }), 1, 1);
    r.add("GetXTmAddr", onSession([](db::DataSession &s, CallArgs &a) { return Value(GetXTmAddr(s, text(a, 0), text(a, 1))); }), 2, 2);
    r.add("Get_staffs_address", onSession([](db::DataSession &s, CallArgs &a) { return Value(Get_staffs_address(s, text(a, 0))); }), 1, 1);
    r.add("GetStaffNames", onSession([](db::DataSession &s, CallArgs &a) { return Value(GetStaffNames(s, text(a, 0), text(a, 1))); }), 2, 2);
    r.add("get_emp_names", onSession([](db::DataSession &s, CallArgs &a) { return Value(get_emp_names(s, text(a, 0), text(a, 1))); }), 2, 2);
    r.add("get_emp_name", onSession([](db::DataSession &s, CallArgs &a) { return Value(get_emp_name(s, text(a, 0))); }), 1, 1);
    r.add("ChkQuoEmps", onSession([](db::DataSession &s, CallArgs &a) {
        return Value(ChkQuoEmps(s, text(a, 0), text(a, 1), text(a, 2)));
    }), 3, 3);
    r.add("get_checkers", onSession([](db::DataSession &s, CallArgs &a) { return Value(get_checkers(s, text(a, 0), text(a, 1))); }), 1, 2);
    r.add("get_checker_names", onSession([](db::DataSession &s, CallArgs &a) { return Value(get_checker_names(s, text(a, 0))); }), 1, 1);
    r.add("get_checker_names_x", onSession([](db::DataSession &s, CallArgs &a) {
        return Value(get_checker_names_x(s, text(a, 0), text(a, 1), text(a, 2)));
    }), 3, 3);
    r.add("ChkPerson", onSession([](db::DataSession &s, CallArgs &a) { return Value(ChkPerson(s, text(a, 0), text(a, 1))); }), 2, 2);
    r.add("get_inv_nos", onSession([](db::DataSession &s, CallArgs &a) { return Value(get_inv_nos(s, text(a, 0))); }), 1, 1);
    r.add("get_inv_total", onSession([](db::DataSession &s, CallArgs &a) { return Value(get_inv_total(s, text(a, 0))); }), 1, 1);
    r.add("get_inv_date", onSession([](db::DataSession &s, CallArgs &a) { return Value(get_inv_date(s, text(a, 0))); }), 1, 1);
    r.add("GetFinishItems", onSession([](db::DataSession &s, CallArgs &a) { return Value(GetFinishItems(s, text(a, 0))); }), 1, 1);
    r.add("GetEquipment", onSession([](db::DataSession &s, CallArgs &a) { return Value(GetEquipment(s, text(a, 0), text(a, 1))); }), 2, 2);
    r.add("HaveEvent", onSession([](db::DataSession &s, CallArgs &a) { return Value(HaveEvent(s, text(a, 0))); }), 1, 1);
    r.add("GetStationName", onSession([](db::DataSession &s, CallArgs &a) {
        return Value(GetStationName(s, text(a, 0), text(a, 1)));
    }), 2, 2);
    r.add("GetCheckTypeNo", [](CallArgs &a) { return Value(GetCheckTypeNo(whole(a, 0), text(a, 1), a.at(2).toBool())); }, 2, 3);
    r.add("get_proposal", [](CallArgs &a) { return Value(get_proposal(text(a, 0), text(a, 1), text(a, 2), text(a, 3))); }, 4, 4);
    r.add("CutItemNoToLevel", [](CallArgs &a) { return Value(CutItemNoToLevel(text(a, 0), whole(a, 1))); }, 2, 2);
    r.add("Qs", [](CallArgs &a) { return Value(Qs(text(a, 0))); }, 1, 1);
}

} // namespace common
