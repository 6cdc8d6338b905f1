#include "frame/users.h"

#include "common/messages.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "frame/compaction.h"
#include "frame/globals.h"
#include "frame/password.h"
#include "frame/rights.h"
#include "platform/shell.h"
#include "platform/textencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace frame {

namespace {

const QString kUser = QStringLiteral("user");
const QString kEmployee = QStringLiteral("employee");

QString lowerName(const QString &s)
{
    return db::rightTrimmed(s).toLower();
}

// Opens name of tablesDir shared under a free alias of session. Null with *err when it cannot be
// opened; *missing tells that the file does not exist.
db::Table *openTable(db::DataSession &session, const QString &tablesDir, const QString &name,
                     bool readOnly, QString *err, bool *missing = nullptr)
{
    const QString path = dataTablePath(tablesDir, name);
    if (missing)
        *missing = !QFileInfo::exists(path);
    if (!QFileInfo::exists(path)) {
        if (err)
            *err = path;
        return nullptr;
    }
    db::OpenOptions options;
    options.readOnly = readOnly;
    return session.open(path, session.freeAlias(), err, options);
}

Account accountOf(const db::Table &t)
{
    Account a;
    a.recno = t.recno();
    a.u_id = db::rightTrimmed(t.value(QStringLiteral("u_id")).toString());
    a.loginname = db::rightTrimmed(t.value(QStringLiteral("loginname")).toString());
    a.username = db::rightTrimmed(t.value(QStringLiteral("username")).toString());
    a.flag = qint64(t.value(QStringLiteral("flag")).toDouble());
    a.flag_pro = qint64(t.value(QStringLiteral("flag_pro")).toDouble());
    return a;
}

// Walks the visible rows of t in its order; stops early when visit returns false.
void forEachRow(db::Table &t, const std::function<bool(db::Table &)> &visit)
{
    for (bool ok = t.goTop(); ok && !t.eof(); ok = t.skip(1))
        if (!visit(t))
            return;
}

// Stands t on the first visible row accepted by pred; false (at EOF) when there is none.
bool locate(db::Table &t, const std::function<bool(const db::Table &)> &pred)
{
    bool found = false;
    forEachRow(t, [&](db::Table &row) {
        found = pred(row);
        return !found;
    });
    return found && !t.eof();
}

bool sameLogin(const db::Table &t, const QString &name)
{
    return lowerName(t.value(QStringLiteral("loginname")).toString()) == lowerName(name);
}

bool hasId(const db::Table &t, const QString &id)
{
    return db::rightTrimmed(t.value(QStringLiteral("u_id")).toString()) == db::rightTrimmed(id);
}

bool setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
    return false;
}

} // namespace

QString dataTablePath(const QString &folder, const QString &name)
{
    const QString fileName = name + QStringLiteral(".dbf");
    for (const QString &path : dbfFilesOf(folder))
        if (QFileInfo(path).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return path;
    return QDir(folder).filePath(fileName);
}

std::optional<QList<Account>> readAccounts(const QString &tablesDir, QString *err)
{
    db::DataSession session;
    bool missing = false;
    QString why;
    db::Table *t = openTable(session, tablesDir, kUser, true, &why, &missing);
    if (!t) {
        if (missing)
            return QList<Account>();
        setError(err, why);
        return std::nullopt;
    }
    QList<Account> out;
    forEachRow(*t, [&](db::Table &row) {
        out << accountOf(row);
        return true;
    });
    return out;
}

RightsDecision decideRights(const QString &tablesDir)
{
    RightsDecision d;
    const auto accounts = readAccounts(tablesDir, &d.error);
    if (!accounts) {
        d.ok = false;
        return d;
    }
    for (const Account &a : *accounts)
        if (holdsRight(a.flag, kRightAccounts))
            d.checkuser = true;

    db::DataSession session;
    if (db::Table *system = openTable(session, tablesDir, QStringLiteral("system"), true, nullptr)) {
        if (system->goTop() && system->fieldIndex(QStringLiteral("emp_user")) >= 0)
            d.emp_user = int(system->value(QStringLiteral("emp_user")).toDouble());
    }
    return d;
}

QString GetUser()
{
    return platform::osUserName().left(39);
}

QString loginResultText(const QString &typedName, qint64 flag, qint64 flagPro)
{
    return typedName + QLatin1Char('\r') + QString::number(flag) + QLatin1Char('\r')
           + QString::number(flagPro);
}

bool applyLoginResult(Globals &g, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('\r'));
    if (text.isEmpty() || parts.size() != 3)
        return false;
    bool okFlag = false, okPro = false;
    const qint64 flag = parts.at(1).toLongLong(&okFlag);
    const qint64 pro = parts.at(2).toLongLong(&okPro);
    if (!okFlag || !okPro)
        return false;
    g.username = parts.at(0);
    g.userflag = flag;
    g.userflagpro = pro;
    return true;
}

bool Login(Globals &g, const QString &tablesDir, const std::function<QString()> &runLoginScreen)
{
    const RightsDecision d = decideRights(tablesDir);
    if (!d.ok) {
        common::Alert(d.error);
        return false;
    }
    g.checkuser = d.checkuser;
    g.emp_user = d.emp_user;
    if (!g.checkuser) {
        g.username = GetUser();
        g.userflag = 0;
        g.userflagpro = 0;
        return true;
    }
    const QString text = runLoginScreen ? runLoginScreen() : QString();
    return applyLoginResult(g, text);
}

QString invalidLoginMessage()
{
    return QStringLiteral("無效的帳號密碼");
}

QString noRightsMessage()
{
    return QStringLiteral("此使用者沒有任何使用權限.");
}

QString passwordMismatchMessage()
{
    return QStringLiteral("密碼不一致，請重新輸入!");
}

QString loginNameInUseMessage()
{
    return QStringLiteral("此使用者登入名稱已經存在，請重新輸入!");
}

LoginMatch matchLogin(const QString &tablesDir, const QString &loginName, const QString &password)
{
    LoginMatch m;
    if (db::rightTrimmed(loginName).isEmpty())
        return m;
    db::DataSession session;
    db::Table *t = openTable(session, tablesDir, kUser, true, &m.error);
    if (!t) {
        m.outcome = LoginOutcome::Failed;
        return m;
    }
    QString stored;
    const bool found = locate(*t, [&](const db::Table &row) {
        return sameLogin(row, loginName)
               && passwordMatches(row.value(QStringLiteral("password")).toString(), password);
    });
    if (!found)
        return m;
    m.account = accountOf(*t);
    stored = db::rightTrimmed(t->value(QStringLiteral("password")).toString());
    if (!holdsAnyRight(m.account.flag, kRightCount) && !holdsAnyRight(m.account.flag_pro, kProRightCount)) {
        m.outcome = LoginOutcome::NoRights;
        return m;
    }
    m.outcome = LoginOutcome::Accepted;
    if (stored.isEmpty() || isProtectedPassword(stored))
        return m;

    // An old clear value: replaced by its protected form, in the same row, unless it changed.
    session.closeAll();
    db::Table *w = openTable(session, tablesDir, kUser, false, nullptr);
    if (!w || !w->goTo(m.account.recno) || w->isDeleted()
        || db::rightTrimmed(w->value(QStringLiteral("password")).toString()) != stored)
        return m;
    const std::optional<QString> protectedForm = protectPassword(password);
    const int width = w->structure().field(w->fieldIndex(QStringLiteral("password"))).width;
    // A row that cannot be written keeps the clear value until a later sign-in replaces it.
    if (protectedForm && protectedForm->size() <= width)
        (void)w->setValue(QStringLiteral("password"), *protectedForm);
    return m;
}

bool storePassword(const QString &tablesDir, const QString &loginName, const QString &password,
                   QString *err)
{
    const QString failed = QStringLiteral("密碼無法存檔: ");
    db::DataSession session;
    QString why;
    db::Table *t = openTable(session, tablesDir, kUser, false, &why);
    if (!t)
        return setError(err, failed + why);
    const int field = t->fieldIndex(QStringLiteral("password"));
    if (field < 0)
        return setError(err, failed + t->store().path());
    if (db::rightTrimmed(loginName).isEmpty()
        || !locate(*t, [&](const db::Table &row) { return sameLogin(row, loginName); }))
        return setError(err, invalidLoginMessage());
    const std::optional<QString> protectedForm = protectPassword(password);
    if (!protectedForm || protectedForm->size() > t->structure().field(field).width)
        return setError(err, failed + t->store().path());
    if (!t->setValue(field, *protectedForm))
        return setError(err, failed + t->lastError());
    return true;
}

QString lastUserPath(const QString &appdir)
{
    return QDir(appdir).filePath(QStringLiteral("last_user.ini"));
}

QString readLastUser(const QString &appdir)
{
    QFile f(lastUserPath(appdir));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return platform::fromUtf8OrBig5(f.read(4096)).trimmed();
}

bool writeLastUser(const QString &appdir, const QString &loginName)
{
    QSaveFile f(lastUserPath(appdir));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(loginName.trimmed().toUtf8());
    return f.commit();
}

int RemoveLeaveUser(const QString &tablesDir, const QDate &today)
{
    db::DataSession session;
    bool missing = false;
    db::Table *employees = openTable(session, tablesDir, kEmployee, true, nullptr, &missing);
    if (!employees)
        return missing ? 0 : -1;
    // The first employee of each id, as a relation on the emp_id order would find it.
    QHash<QString, QDate> leaveOf;
    forEachRow(*employees, [&](db::Table &row) {
        const QString id = db::rightTrimmed(row.value(QStringLiteral("emp_id")).toString());
        if (!leaveOf.contains(id))
            leaveOf.insert(id, row.value(QStringLiteral("leave_date")).toDate());
        return true;
    });
    db::Table *users = openTable(session, tablesDir, kUser, false, nullptr, &missing);
    if (!users)
        return missing ? 0 : -1;
    int removed = 0;
    bool failed = false;
    forEachRow(*users, [&](db::Table &row) {
        const QString id = db::rightTrimmed(row.value(QStringLiteral("u_id")).toString());
        const auto it = leaveOf.constFind(id);
        if (!id.isEmpty() && it != leaveOf.constEnd() && it->isValid() && *it < today) {
            if (row.deleteRecord())
                ++removed;
            else
                failed = true;
        }
        return true;
    });
    return failed ? -1 : removed;
}

EmployeeAccounts::EmployeeAccounts(const QString &tablesDir, bool empUser)
    : m_tablesDir(tablesDir), m_empUser(empUser)
{
}

db::Table *EmployeeAccounts::openFor(db::DataSession &session, const QString &empId,
                                     const QString &loginName)
{
    db::Table *t = openTable(session, m_tablesDir, kUser, false, &m_error);
    if (t && !db::rightTrimmed(loginName).isEmpty()
        && locate(*t, [&](const db::Table &row) { return sameLogin(row, loginName) && !hasId(row, empId); })) {
        m_error = loginNameInUseMessage();
        return nullptr;
    }
    return t;
}

EmployeeAccounts EmployeeAccounts::current()
{
    return EmployeeAccounts(properties().TablesDir, globals().emp_user != 0);
}

bool EmployeeAccounts::employeeAdded(const QString &empId, const QString &empNo, const QString &empName)
{
    if (!m_empUser)
        return true;
    db::DataSession session;
    db::Table *t = openFor(session, empId, empNo);
    if (!t)
        return false;
    const QList<std::pair<QString, db::Value>> values = {
        {QStringLiteral("loginname"), empNo},
        {QStringLiteral("username"), empName},
        {QStringLiteral("flag"), db::Value(rightBit(kRightQuotations))},
        {QStringLiteral("flag_pro"), db::Value(0)},
    };
    bool ok = false;
    if (locate(*t, [&](const db::Table &row) { return hasId(row, empId); }))
        ok = t->setValues(values);
    else
        ok = t->appendValues(QList<std::pair<QString, db::Value>>{{QStringLiteral("u_id"), empId}} + values);
    if (!ok)
        m_error = t->lastError();
    return ok;
}

bool EmployeeAccounts::update(const QString &empId, const QString &field, const QString &value)
{
    if (!m_empUser)
        return true;
    db::DataSession session;
    db::Table *t = openFor(session, empId, field == QLatin1String("loginname") ? value : QString());
    if (!t)
        return false;
    if (db::rightTrimmed(empId).isEmpty() || !locate(*t, [&](const db::Table &row) { return hasId(row, empId); }))
        return true;  // the employee has no account
    if (!t->setValue(field, value)) {
        m_error = t->lastError();
        return false;
    }
    return true;
}

bool EmployeeAccounts::employeeNumberChanged(const QString &empId, const QString &empNo)
{
    return update(empId, QStringLiteral("loginname"), empNo);
}

bool EmployeeAccounts::employeeNameChanged(const QString &empId, const QString &empName)
{
    return update(empId, QStringLiteral("username"), empName);
}

bool EmployeeAccounts::employeeDeleted(const QString &empId)
{
    if (!m_empUser || db::rightTrimmed(empId).isEmpty())
        return true;
    db::DataSession session;
    db::Table *t = openTable(session, m_tablesDir, kUser, false, &m_error);
    if (!t)
        return false;
    bool ok = true;
    forEachRow(*t, [&](db::Table &row) {
        if (hasId(row, empId) && !row.deleteRecord()) {
            m_error = row.lastError();
            ok = false;
        }
        return true;
    });
    return ok;
}

} // namespace frame
