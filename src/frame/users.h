#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace db {
class DataSession;
class Table;
}

namespace frame {

struct Globals;

// The accounts of the table `user` of the data folder, the login decision and the accounts that
// follow the employees. Every function opens the tables it needs shared in a data session of its
// own and closes them again, so no caller's selection or record changes.

// The table file name + ".dbf" in folder, found without regard to case; folder/name.dbf when
// there is none.
QString dataTablePath(const QString &folder, const QString &name);

// One account as read, text fields without trailing blanks.
struct Account
{
    int recno = 0;
    QString u_id;
    QString loginname;
    QString username;
    qint64 flag = 0;
    qint64 flag_pro = 0;
};

// The accounts in table order (rows marked deleted left out). std::nullopt + *err when the table
// exists but cannot be read; an empty list when there is no table.
std::optional<QList<Account>> readAccounts(const QString &tablesDir, QString *err = nullptr);

// The login decision: rights are enforced when some account holds right 1.
struct RightsDecision
{
    bool ok = true;            // false: the user table exists but could not be read (error)
    bool checkuser = false;
    int emp_user = 0;          // system.emp_user (0 when the settings table is missing)
    QString error;
};
RightsDecision decideRights(const QString &tablesDir);

// The logged-on operating-system user's name, at most 39 characters.
QString GetUser();

// The login screen's result text: name as typed, CR, flag, CR, flag_pro.
QString loginResultText(const QString &typedName, qint64 flag, qint64 flagPro);
// Fills username, userflag and userflagpro of g from a login screen's result text; false for an
// empty or malformed text (g unchanged).
[[nodiscard]] bool applyLoginResult(Globals &g, const QString &text);

// The run's login. Reads the decision into g (checkuser, emp_user); not enforced: the system
// user, no right bits, true. Enforced: runs the login screen (runLoginScreen returns its text;
// the screen sets loginuserid) and applies its text; false when it was cancelled. An unreadable
// user table ends the run with its error through Alert (false): rights are never given away
// because the accounts could not be read.
[[nodiscard]] bool Login(Globals &g, const QString &tablesDir, const std::function<QString()> &runLoginScreen);

// The messages of the login.
QString invalidLoginMessage();     // "無效的帳號密碼"
QString noRightsMessage();         // "此使用者沒有任何使用權限."
QString passwordMismatchMessage(); // "密碼不一致，請重新輸入!"
QString loginNameInUseMessage();   // a second account with the same login name is refused

enum class LoginOutcome {
    Accepted,
    Invalid,   // no account with that name and password
    NoRights,  // the account holds no right in flag nor in flag_pro
    Failed     // the table could not be read (error)
};

struct LoginMatch
{
    LoginOutcome outcome = LoginOutcome::Invalid;
    Account account;
    QString error;
};

// The first account in table order whose login name in lower case equals loginName in lower case
// (trailing blanks ignored; an empty name never matches) and whose password matches. On
// acceptance a clear stored password is replaced by its protected form (when that cannot be
// written, the login still succeeds and the clear value stays for the next time).
LoginMatch matchLogin(const QString &tablesDir, const QString &loginName, const QString &password);

// Stores the protected form of password in the first account whose lower-case login name equals
// loginName's. False + *err when there is no such account, hashing failed, the value does not fit
// the field or the row could not be written; nothing is stored then.
[[nodiscard]] bool storePassword(const QString &tablesDir, const QString &loginName, const QString &password,
                   QString *err = nullptr);

// last_user.ini in the folder appdir (the user's own folder): its whole text is the last login
// name (trimmed, no line end).
QString lastUserPath(const QString &appdir);
// The trimmed name, empty when the file is missing or empty (UTF-8, older Big5 files read too).
QString readLastUser(const QString &appdir);
[[nodiscard]] bool writeLastUser(const QString &appdir, const QString &loginName);

// Marks deleted every account whose employee (employee.emp_id == u_id) has a leave date earlier
// than today. Returns the accounts removed; -1 when a table could not be read or written.
// A missing employee or user table removes nothing.
int RemoveLeaveUser(const QString &tablesDir, const QDate &today = QDate::currentDate());

// The accounts that follow the employee register while emp_user is on: every call writes at
// once; with emp_user off every call is a successful no-op and `user` is never touched.
class EmployeeAccounts
{
public:
    EmployeeAccounts(const QString &tablesDir, bool empUser);
    // The data folder of the run and the program-wide emp_user.
    static EmployeeAccounts current();

    bool enabled() const { return m_empUser; }
    // A new employee: an account with u_id = empId, right 6 alone (64), loginname = empNo and
    // username = empName. A login name held by another account is refused (false).
    [[nodiscard]] bool employeeAdded(const QString &empId, const QString &empNo, const QString &empName);
    // emp_no edited: the account's loginname follows (refused when another account holds it).
    [[nodiscard]] bool employeeNumberChanged(const QString &empId, const QString &empNo);
    // emp_name edited: the account's username follows.
    [[nodiscard]] bool employeeNameChanged(const QString &empId, const QString &empName);
    // The employee was deleted: its account goes too.
    [[nodiscard]] bool employeeDeleted(const QString &empId);
    // The reason of the last false result.
    const QString &lastError() const { return m_error; }

private:
    // user opened for writing; null (lastError) when it cannot be opened or loginName (when not
    // empty) is held by an account other than empId's.
    db::Table *openFor(db::DataSession &session, const QString &empId, const QString &loginName);
    [[nodiscard]] bool update(const QString &empId, const QString &field, const QString &value);

    QString m_tablesDir;
    bool m_empUser = false;
    QString m_error;
};

} // namespace frame
