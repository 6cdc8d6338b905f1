#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class DataSession;
class Table;
}

// The employee register's rules without widgets: who counts as employed, the lines of the
// register's list, the words of its drop-down lists, the register's own rows under row
// buffering with the accounts that follow them, the print cursors and the workbook export.
namespace personnel {

// Employed on the register's terms: no leave date, or one later than today.
bool employedToday(const QDate &leaveDate, const QDate &today);
// Employed on day d on the picker's terms: the leave date empty or later than d, and the
// arrival date empty or earlier than d. An empty d counts every leave date as later and no
// arrival date as earlier.
bool employedOn(const QDate &arrivalDate, const QDate &leaveDate, const QDate &day);

// One line of an employee list: the key and the trimmed code and name.
struct EmployeeLine
{
    QString id;
    QString code;
    QString name;
    bool operator==(const EmployeeLine &) const = default;
};

// The stored employees of the data folder (rows not marked deleted) in the order of emp_id
// that are employed today (employed true) or have left (false).
[[nodiscard]] base::Result<QList<EmployeeLine>> registerLines(const QString &dataFolder, bool employed,
                                                              const QDate &today);

// The distinct trimmed non-empty values of field among every stored employee, in the order of
// emp_id of their first holder.
[[nodiscard]] base::Result<QStringList> distinctValues(const QString &dataFolder, const QString &field);
// A drop-down list's entries: current (when not empty) first, then the others without it.
QStringList choicesWithCurrent(const QStringList &values, const QString &current);

// The accounts of the table `user` that follow the employees while emp_user is on. Every
// call opens `user` of the data folder for the moment and writes at once; with the link off
// every call succeeds and writes nothing.
class AccountLink
{
public:
    AccountLink(const QString &dataFolder, bool on) : m_folder(dataFolder), m_on(on) {}
    bool enabled() const { return m_on; }
    // A new employee's account: u_id = empId, right 6 alone (flag 64), no login or user name,
    // and a random password nobody knows (stored protected), so that it cannot log in until
    // its password is set or cleared.
    [[nodiscard]] base::Status added(const QString &empId);
    // Writes the login name (the code) and user name (the name) into the account of empId;
    // nothing when it has none. A login name another account holds is refused.
    [[nodiscard]] base::Status stored(const QString &empId, const QString &empNo, const QString &empName);
    // Whether empNo may be the login name of empId's account: no other account holds it
    // (compared in lower case; an empty name always may).
    [[nodiscard]] base::Status loginFree(const QString &empId, const QString &empNo);
    // Deletes the accounts of empId.
    [[nodiscard]] base::Status removed(const QString &empId);

private:
    QString m_folder;
    bool m_on;
};

// The register's rows: `employee` of the data folder opened shared in session under its own
// name, ordered by emp_id, under row buffering. The current row is the selected employee.
class EmployeeBook
{
public:
    EmployeeBook(db::DataSession &session, const QString &dataFolder, bool accountsOn);

    [[nodiscard]] base::Status open();
    db::Table *table() const { return m_table; }
    const AccountLink &accounts() const { return m_accounts; }

    // Stands on the employee id (empty or not found: no employee, EOF). The caller saved
    // first; a row still pending is stored by the move.
    [[nodiscard]] base::Status select(const QString &id);
    // The selected employee's id; empty when none.
    QString currentId() const;

    // A new employee row (new id, sex 1, marry 1), selected and pending; with the accounts on,
    // its account row at once. Returns the id.
    [[nodiscard]] base::Result<QString> add();
    // Writes a field of the selected employee into the buffer.
    [[nodiscard]] base::Status set(const QString &field, const db::Value &v);

    bool hasPending() const;
    // The outcome of a save.
    enum class Saved { Written, Declined, Failed };
    // Writes the pending row. A row another user changed since it was read is written only
    // when overwrite() agrees; a code another account holds as its login name is refused
    // before anything is written. On writing, the accounts get the code and name of the row.
    // Failures leave the row pending, with the reason in lastError().
    Saved save(const std::function<bool()> &overwrite);
    // Drops the pending row; an added one is gone with its account.
    [[nodiscard]] base::Status revert();
    // Deletes the selected employee (and its account) and writes it at once; the table then
    // stands on no employee.
    [[nodiscard]] base::Status remove();

    const QString &lastError() const { return m_error; }

private:
    db::DataSession &m_session;
    QString m_folder;
    AccountLink m_accounts;
    db::Table *m_table = nullptr;
    QSet<QString> m_added;   // ids added and not yet stored
    QString m_error;
};

// The print cursor of a list (by its layout file's name stem: "員工資料表", "部門統計表",
// "員工銀行轉帳資料表"), built anew in session as `PrintWork` from the stored rows of the
// data folder's `employee`: the data sheet and the bank list hold the employees of the status
// shown (employedShown), the department list the employed ones; ordered by emp_no (the
// department list by department, then emp_no). It becomes current, on its first row.
[[nodiscard]] base::Result<db::Table *> buildPrintWork(db::DataSession &session, const QString &dataFolder,
                                                      const QString &layoutStem, bool employedShown,
                                                      const QDate &today);
// The stems of the three lists, in the dialog's order.
QStringList employeeLayoutStems();

// The header texts of the workbook's columns, in order.
QStringList exportHeaders();
// Every employee of the data folder (employed and left, in the table's order) as an Excel 5
// workbook at path, replacing an older file only once the new one is complete.
[[nodiscard]] base::Status exportEmployees(const QString &dataFolder, const QString &path);
// The message of a workbook that cannot be written.
QString exportRefusedMessage(const QString &path);

} // namespace personnel
