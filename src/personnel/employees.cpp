#include "personnel/employees.h"
#include "personnel/tablerows.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/recordid.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/password.h"
#include "frame/users.h"
#include "platform/xlswriter.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>

namespace personnel {

namespace {

const QString kEmployee = QStringLiteral("employee");
constexpr qint64 kNewAccountFlag = 64;   // right 6 alone

QString text(const db::Table &t, const char *field)
{
    return cases::fieldText(t, QLatin1String(field));
}

// The stored employee table of the folder, opened read-only in s in the order of emp_id.
base::Result<db::Table *> openStored(db::DataSession &s, const QString &folder, bool readOnly = true)
{
    db::OpenOptions o;
    o.readOnly = readOnly;
    QString err;
    db::Table *t = cases::openDataTable(s, folder, kEmployee, QString(), o, &err);
    if (!t)
        return base::fail(err);
    if (t->hasTag(QStringLiteral("emp_id")) && !t->setOrder(QStringLiteral("emp_id")))
        return base::fail(t->lastError());
    return t;
}

QString randomSecret()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < 32; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return s;
}

base::Result<db::Table *> openAccounts(db::DataSession &s, const QString &folder)
{
    QString err;
    db::Table *t = cases::openDataTable(s, folder, QStringLiteral("user"), QString(), {}, &err);
    if (!t)
        return base::fail(err);
    return t;
}

// Runs change on every account of empId (standing on it); stops at the first refusal.
base::Status eachAccountOf(const QString &folder, const QString &empId, const std::function<bool(db::Table &)> &change)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openAccounts(s, folder);
    if (!t.ok())
        return t.failure();
    QString failed;
    const base::Status walked = eachRow(**t, [&] {
        if (text(**t, "u_id") == empId.trimmed() && !change(**t)) {
            failed = (*t)->lastError();
            return false;
        }
        return true;
    });
    if (!failed.isEmpty())
        return base::fail(failed);
    return walked;
}

// Big5 bytes of a text field as the order compares them.
QByteArray sortKey(const db::Value &v)
{
    return db::toBig5(v.toString());
}

} // namespace

bool employedToday(const QDate &leaveDate, const QDate &today)
{
    return !leaveDate.isValid() || leaveDate > today;
}

bool employedOn(const QDate &arrivalDate, const QDate &leaveDate, const QDate &day)
{
    const bool notLeft = !leaveDate.isValid() || !day.isValid() || leaveDate > day;
    const bool arrived = !arrivalDate.isValid() || (day.isValid() && arrivalDate < day);
    return notLeft && arrived;
}

base::Result<QList<EmployeeLine>> registerLines(const QString &dataFolder, bool employed, const QDate &today)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openStored(s, dataFolder);
    if (!t.ok())
        return t.failure();
    QList<EmployeeLine> lines;
    const base::Status walked = eachRow(**t, [&] {
        if (employedToday((*t)->value(QStringLiteral("leave_date")).toDate(), today) == employed)
            lines.append({text(**t, "emp_id"), text(**t, "emp_no"), text(**t, "emp_name").trimmed()});
        return true;
    });
    if (!walked.ok())
        return walked.failure();
    return lines;
}

base::Result<QStringList> distinctValues(const QString &dataFolder, const QString &field)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openStored(s, dataFolder);
    if (!t.ok())
        return t.failure();
    QStringList values;
    const base::Status walked = eachRow(**t, [&] {
        const QString v = cases::fieldText(**t, field).trimmed();
        if (!v.isEmpty() && !values.contains(v))
            values.append(v);
        return true;
    });
    if (!walked.ok())
        return walked.failure();
    return values;
}

QStringList choicesWithCurrent(const QStringList &values, const QString &current)
{
    const QString c = current.trimmed();
    QStringList out;
    if (!c.isEmpty())
        out.append(c);
    for (const QString &v : values)
        if (v != c)
            out.append(v);
    return out;
}

// ---- accounts ---------------------------------------------------------------------------------

base::Status AccountLink::added(const QString &empId)
{
    if (!m_on)
        return base::ok();
    db::DataSession s;
    const base::Result<db::Table *> t = openAccounts(s, m_folder);
    if (!t.ok())
        return t.failure();
    const std::optional<QString> secret = frame::protectPassword(randomSecret());
    if (!secret)
        return base::fail(QStringLiteral("無法建立帳號密碼"));
    if (!(*t)->appendValues({{QStringLiteral("u_id"), empId},
                             {QStringLiteral("password"), *secret},
                             {QStringLiteral("flag"), db::Value(kNewAccountFlag)},
                             {QStringLiteral("flag_pro"), db::Value(0)}}))
        return base::fail((*t)->lastError());
    return base::ok();
}

base::Status AccountLink::stored(const QString &empId, const QString &empNo, const QString &empName)
{
    if (!m_on || empId.trimmed().isEmpty())
        return base::ok();
    if (const base::Status free = loginFree(empId, empNo); !free.ok())
        return free;
    return eachAccountOf(m_folder, empId, [&](db::Table &t) {
        return t.setValues({{QStringLiteral("loginname"), empNo}, {QStringLiteral("username"), empName}});
    });
}

base::Status AccountLink::loginFree(const QString &empId, const QString &empNo)
{
    const QString login = empNo.trimmed().toLower();
    if (!m_on || login.isEmpty())
        return base::ok();
    db::DataSession s;
    const base::Result<db::Table *> t = openAccounts(s, m_folder);
    if (!t.ok())
        return t.failure();
    bool held = false;
    const base::Status walked = eachRow(**t, [&] {
        held = text(**t, "u_id") != empId.trimmed() && text(**t, "loginname").toLower() == login;
        return !held;
    });
    if (!walked.ok())
        return walked;
    return held ? base::fail(frame::loginNameInUseMessage()) : base::ok();
}

base::Status AccountLink::removed(const QString &empId)
{
    if (!m_on || empId.trimmed().isEmpty())
        return base::ok();
    return eachAccountOf(m_folder, empId, [](db::Table &t) { return t.deleteRecord(); });
}

// ---- the register's rows ------------------------------------------------------------------------

EmployeeBook::EmployeeBook(db::DataSession &session, const QString &dataFolder, bool accountsOn)
    : m_session(session), m_folder(dataFolder), m_accounts(dataFolder, accountsOn)
{
}

base::Status EmployeeBook::open()
{
    const base::Result<db::Table *> t = openStored(m_session, m_folder, false);
    if (!t.ok())
        return t.failure();
    if (!(*t)->setBuffering(db::Buffering::Row))
        return base::fail((*t)->lastError());
    m_table = *t;
    m_table->goTo(0);
    return base::ok();
}

QString EmployeeBook::currentId() const
{
    if (!m_table || m_table->eof())
        return QString();
    return text(*m_table, "emp_id");
}

base::Status EmployeeBook::select(const QString &id)
{
    if (!m_table)
        return base::fail(QStringLiteral("員工資料檔未開啟"));
    const QString wanted = id.trimmed();
    if (wanted.isEmpty()) {
        if (!m_table->goTo(0) && m_table->hasPendingChanges())
            return base::fail(m_table->lastError());
        return base::ok();
    }
    if (currentId() == wanted)
        return base::ok();
    if (m_table->hasPendingChanges() && !m_table->commit())
        return base::fail(m_table->lastError());
    for (bool more = m_table->goTop(); more && !m_table->eof(); more = m_table->skip())
        if (text(*m_table, "emp_id") == wanted)
            return base::ok();
    return base::ok();
}

base::Result<QString> EmployeeBook::add()
{
    if (!m_table)
        return base::fail(QStringLiteral("員工資料檔未開啟"));
    if (m_table->hasPendingChanges() && !m_table->commit())
        return base::fail(m_table->lastError());
    const QString id = common::newId();
    if (!m_table->appendValues({{QStringLiteral("emp_id"), id},
                                {QStringLiteral("sex"), db::Value(1)},
                                {QStringLiteral("marry"), db::Value(1)}}))
        return base::fail(m_table->lastError());
    m_added.insert(id);
    if (const base::Status a = m_accounts.added(id); !a.ok())
        return a.failure();
    return id;
}

base::Status EmployeeBook::set(const QString &field, const db::Value &v)
{
    if (!m_table || m_table->eof())
        return base::fail(QStringLiteral("請先選取員工"));
    if (!m_table->setValue(field, v))
        return base::fail(m_table->lastError());
    return base::ok();
}

bool EmployeeBook::hasPending() const
{
    return m_table && m_table->hasPendingChanges();
}

EmployeeBook::Saved EmployeeBook::save(const std::function<bool()> &overwrite)
{
    m_error.clear();
    if (!m_table || !m_table->hasPendingChanges())
        return Saved::Written;
    const QString id = currentId();
    const QString no = text(*m_table, "emp_no");
    const QString name = text(*m_table, "emp_name");
    if (const base::Status free = m_accounts.loginFree(id, no); !free.ok()) {
        m_error = free.error();
        return Saved::Failed;
    }
    QList<int> conflicts;
    if (!m_table->commit(&conflicts)) {
        if (conflicts.isEmpty()) {
            m_error = m_table->lastError();
            return Saved::Failed;
        }
        if (!overwrite || !overwrite())
            return Saved::Declined;
        if (!m_table->commit(nullptr, true)) {
            m_error = m_table->lastError();
            return Saved::Failed;
        }
    }
    m_added.remove(id);
    if (const base::Status a = m_accounts.stored(id, no, name); !a.ok()) {
        m_error = a.error();
        return Saved::Failed;
    }
    return Saved::Written;
}

base::Status EmployeeBook::revert()
{
    if (!m_table)
        return base::ok();
    m_table->revert();
    const QSet<QString> dropped = m_added;
    m_added.clear();
    for (const QString &id : dropped)
        if (const base::Status a = m_accounts.removed(id); !a.ok())
            return a;
    return base::ok();
}

base::Status EmployeeBook::remove()
{
    const QString id = currentId();
    if (id.isEmpty())
        return base::fail(QStringLiteral("請先選取要刪除的員工"));
    if (const base::Status a = m_accounts.removed(id); !a.ok())
        return a;
    if (!m_table->deleteRecord() || !m_table->commit(nullptr, true))
        return base::fail(m_table->lastError());
    m_added.remove(id);
    m_table->goTo(0);
    return base::ok();
}

// ---- print cursors ------------------------------------------------------------------------------

QStringList employeeLayoutStems()
{
    return {QStringLiteral("員工資料表"), QStringLiteral("部門統計表"), QStringLiteral("員工銀行轉帳資料表")};
}

base::Result<db::Table *> buildPrintWork(db::DataSession &session, const QString &dataFolder,
                                         const QString &layoutStem, bool employedShown, const QDate &today)
{
    const QStringList stems = employeeLayoutStems();
    const int list = int(stems.indexOf(layoutStem));
    if (list < 0)
        return base::fail(QStringLiteral("不明的報表：") + layoutStem);
    db::DataSession s;
    const base::Result<db::Table *> t = openStored(s, dataFolder);
    if (!t.ok())
        return t.failure();
    QStringList names;
    if (list == 1)
        names = {QStringLiteral("department"), QStringLiteral("position"), QStringLiteral("emp_no"), QStringLiteral("emp_name")};
    else if (list == 2)
        names = {QStringLiteral("emp_no"), QStringLiteral("emp_name"), QStringLiteral("bank_name"), QStringLiteral("bank_accno")};
    QList<db::FieldDef> fields;
    for (const db::FieldDef &f : (*t)->structure().userFields())
        if (names.isEmpty() || names.contains(f.name, Qt::CaseInsensitive))
            fields.append(f);
    if (!names.isEmpty()) {
        // The cursor's fields in the order named.
        std::sort(fields.begin(), fields.end(), [&](const db::FieldDef &a, const db::FieldDef &b) {
            return names.indexOf(a.name.toLower()) < names.indexOf(b.name.toLower());
        });
    }
    const bool wantEmployed = list == 1 ? true : employedShown;
    struct Row
    {
        QByteArray key1, key2;
        QList<std::pair<QString, db::Value>> values;
    };
    QList<Row> rows;
    const base::Status walked = eachRow(**t, [&] {
        if (employedToday((*t)->value(QStringLiteral("leave_date")).toDate(), today) != wantEmployed)
            return true;
        Row r;
        for (const db::FieldDef &f : fields)
            r.values.append({f.name, (*t)->value(f.name)});
        r.key1 = sortKey((*t)->value(list == 1 ? QStringLiteral("department") : QStringLiteral("emp_no")));
        r.key2 = list == 1 ? sortKey((*t)->value(QStringLiteral("emp_no"))) : QByteArray();
        rows.append(r);
        return true;
    });
    if (!walked.ok())
        return walked.failure();
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.key1 != b.key1 ? a.key1 < b.key1 : a.key2 < b.key2;
    });
    QString err;
    db::Table *work = session.createCursor(QStringLiteral("PrintWork"), db::Structure(fields), {}, &err);
    if (!work)
        return base::fail(err);
    for (const Row &r : rows)
        if (!work->appendValues(r.values))
            return base::fail(work->lastError());
    work->goTop();
    return work;
}

// ---- the workbook -------------------------------------------------------------------------------

namespace {

struct ExportColumn
{
    const char *header;
    const char *field;
};

const ExportColumn kExport[] = {
    {"員工代碼", "emp_no"},    {"員工姓名", "emp_name"},   {"身分證字號", "identity"},
    {"部門", "department"},    {"性別", "sex"},            {"血型", "blood"},
    {"婚姻", "marry"},         {"職稱", "position"},       {"戶籍地址", "addr"},
    {"連絡地址", "addr1"},     {"電話", "tel"},            {"行動電話", "mobile"},
    {"email", "mail"},         {"出生日期", "birthday"},   {"到職日", "arriv_date"},
    {"離職日", "leave_date"},  {"教育程度", "education"},  {"轉帳銀行名稱", "bank_name"},
    {"銀行帳號", "bank_accno"},
};

QString codeText(qint64 code, const char *one, const char *two)
{
    if (code == 1)
        return QString::fromUtf8(one);
    if (code == 2)
        return QString::fromUtf8(two);
    return QStringLiteral("  ");
}

} // namespace

QStringList exportHeaders()
{
    QStringList out;
    for (const ExportColumn &c : kExport)
        out.append(QString::fromUtf8(c.header));
    return out;
}

QString exportRefusedMessage(const QString &path)
{
    return QStringLiteral("無法建立 ") + QDir::toNativeSeparators(path)
           + QStringLiteral(" 檔案，請關閉開啟此檔案的程式 或 檢查使用者之讀寫權限。");
}

base::Status exportEmployees(const QString &dataFolder, const QString &path)
{
    db::DataSession s;
    const base::Result<db::Table *> opened = openStored(s, dataFolder);
    if (!opened.ok())
        return opened.failure();
    db::Table &t = **opened;
    if (!t.setOrder(QString()))
        return base::fail(t.lastError());
    platform::XlsWriter book;
    const int sheet = book.addSheet(QStringLiteral("員工資料"));
    int col = 0;
    bool ok = true;
    for (const ExportColumn &c : kExport)
        ok = book.setText(sheet, 0, col++, QString::fromUtf8(c.header), platform::XlsWriter::Style::Bold) && ok;
    int row = 0;
    const base::Status walked = eachRow(t, [&] {
        ++row;
        col = 0;
        for (const ExportColumn &c : kExport) {
            const QString field = QLatin1String(c.field);
            if (field == QLatin1String("sex"))
                ok = book.setText(sheet, row, col, codeText(cases::fieldInt(t, field), "男", "女")) && ok;
            else if (field == QLatin1String("marry"))
                ok = book.setText(sheet, row, col, codeText(cases::fieldInt(t, field), "已婚", "未婚")) && ok;
            else if (field == QLatin1String("birthday") || field.endsWith(QLatin1String("_date")))
                ok = book.setDate(sheet, row, col, t.value(field).toDate()) && ok;
            else
                ok = book.setText(sheet, row, col, cases::fieldText(t, field)) && ok;
            ++col;
        }
        return row + 1 < platform::XlsWriter::kMaxRows;
    });
    if (!walked.ok())
        return walked;
    if (!ok)
        return base::fail(exportRefusedMessage(path));
    QString err;
    if (!book.save(path, &err))
        return base::fail(exportRefusedMessage(path));
    return base::ok();
}

} // namespace personnel
