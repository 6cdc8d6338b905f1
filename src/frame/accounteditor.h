#pragma once

#include "frame/closablescreen.h"
#include "frame/users.h"

#include "db/session.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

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
    bool setCurrent(int recno);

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
    bool save();
    // Drops every held change.
    void revert();
    bool isChanged() const { return m_changed; }

private:
    bool change(const QString &field, const db::Value &value);
    bool loginNameTaken(const QString &name);

    db::DataSession m_session;
    db::Table *m_user = nullptr;
    db::Table *m_employee = nullptr;
    bool m_empUser = false;
    bool m_changed = false;
    QString m_error;
};

// The answer to the save question of a changed screen.
enum class SaveAnswer { Yes, No, Cancel };

// The screen edit_user "使用者權限設定": the account list, the check boxes of the rights and the
// add-on rights, 新增 and 清除密碼; Save (F3) and Delete (F5) through FileSave and FileDelete.
class AccountEditorWidget final : public QWidget, public ClosableScreen
{
    Q_OBJECT
public:
    AccountEditorWidget(const QString &tablesDir, bool empUser, QWidget *parent = nullptr);

    AccountEditor &editor() { return m_editor; }

    // The toolbar commands of the screen.
    bool FileSave();
    bool FileDelete();
    // The main toolbar's letters while the screen is loaded: Delete enabled, Print disabled.
    static QString toolbarControl() { return QStringLiteral("D|P"); }

    // ClosableScreen: the save question "是否存檔"; Yes saves, No reverts, Cancel stays.
    bool updated() const override { return m_editor.isChanged(); }
    bool queryClose() override;
    // Replaces how the save question is asked (default: a Yes/No/Cancel box; headless: Cancel).
    void setSaveQuestion(std::function<SaveAnswer()> ask) { m_ask = std::move(ask); }

    QTableWidget *list() const { return m_list; }
    QCheckBox *rightBox(int n) const { return m_rights.value(n - 1); }
    QCheckBox *proRightBox(int n) const { return m_proRights.value(n - 1); }
    QPushButton *addButton() const { return m_add; }
    QPushButton *clearPasswordButton() const { return m_clear; }
    QLabel *note() const { return m_note; }

    // Drops every held change and shows the accounts as stored.
    void revert();

signals:
    // Held changes appeared (true) or were saved or dropped (false); a host form keeps its
    // changed flag, and so the toolbar's Save button, with it.
    void changedStateChanged(bool changed);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillList(int currentRecno);
    void showCurrent();
    void onCellChanged(int row, int column);
    void onCurrentRowChanged();
    void onAdd();
    void onClearPassword();
    void tellChanged();

    AccountEditor m_editor;
    std::function<SaveAnswer()> m_ask;
    QTableWidget *m_list = nullptr;
    QList<QCheckBox *> m_rights;
    QList<QCheckBox *> m_proRights;
    QPushButton *m_add = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_note = nullptr;
    bool m_filling = false;
    bool m_toldChanged = false;
};

} // namespace frame
