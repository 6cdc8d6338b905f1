#pragma once

#include "frame/users.h"

#include "db/session.h"

#include <QList>
#include <QString>

#include <functional>


namespace frame {

// The account editor's data: `user` opened shared with table buffering in a session of its own
// (every change held until save), `employee` read only. The current account is the table's
// current row; rows are given by record number.
class AccountEditor
{
public:
    AccountEditor(const QString &tablesDir, bool empUser);

    // False when `user` could not be opened (error() tells why); every change then fails.
    bool isOpen() const { return m_user != nullptr; }
    const QString &error() const { return m_error; }

    // The accounts in login-name order (rows marked deleted left out).
    QList<int> rows();
    Account account(int recno);
    // True when an employee with emp_id equal to the account's u_id exists.
    bool isEmployeeAccount(int recno);

    // The current account's record number, 0 when there is none.
    int current();
    [[nodiscard]] bool setCurrent(int recno);

    // The changes below show their own refusals and questions through the prompter and return
    // whether the current account changed; the screen then shows what the account holds.

    // Adds an account with a new record id and makes it current; its record number, 0 on failure.
    int addAccount();
    // Sets the current account's login name. A name that another account holds (compared in
    // lower case) is refused with its message. With emp_user on, a name equal to an employee's
    // emp_no (compared at emp_no's width) links the account: u_id = emp_id, username = emp_name.
    bool setLoginName(const QString &name);
    bool setUserName(const QString &name);
    // Right n (1..24) of flag; ticking 13 clears 20 and ticking 20 clears 13.
    bool setRight(int n, bool on);
    // Add-on right n (1..15) of flag_pro.
    bool setProRight(int n, bool on);
    // Asks "確定要清除密碼?"; on yes empties the current account's password and says so.
    bool clearPassword();
    // Asks "確定要刪除 <name> 嗎?"; on yes deletes the current account and moves to the next one.
    bool deleteCurrent();
    // Writes every held change, overwriting changes made meanwhile elsewhere, and says so.
    // False (changes still held) when the table could not be written.
    [[nodiscard]] bool save();
    // Drops every held change.
    void revert();
    bool isChanged() const { return m_changed; }

private:
    [[nodiscard]] bool change(const QString &field, const db::Value &value);
    bool loginNameTaken(const QString &name);

    db::DataSession m_session;
    db::Table *m_user = nullptr;
    db::Table *m_employee = nullptr;
    bool m_empUser = false;
    bool m_changed = false;
    QString m_error;
};

} // namespace frame
