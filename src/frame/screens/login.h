#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

namespace frame {

// The login screen "登入": login name and password, buttons 登入, 密碼設定 and 取消. Modal; its
// result text (resultText()) is the login name as typed, CR, flag, CR, flag_pro, or empty when
// cancelled. On success it sets the program-wide loginuserid and writes last_user.ini.
class LoginDialog final : public QDialog
{
    Q_OBJECT
public:
    // Opens the password screen for an accepted account (name as stored, password as typed).
    using PasswordScreen = std::function<void(QWidget *parent, const QString &loginName,
                                              const QString &password)>;

    // tablesDir holds the user table; appdir (the user's own folder) holds last_user.ini.
    LoginDialog(const QString &tablesDir, const QString &appdir, QWidget *parent = nullptr);

    const QString &resultText() const { return m_result; }
    // Replaces how 密碼設定 opens the password screen (default: a modal SetPasswordDialog).
    void setPasswordScreen(PasswordScreen screen) { m_passwordScreen = std::move(screen); }

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *setPasswordButton() const { return m_setPassword; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    // Matching of both buttons; true when the account was accepted (the result is set).
    bool match(QString *storedName);
    void onLogin();
    void onSetPassword();
    void finish();

    QString m_tablesDir;
    QString m_appdir;
    QString m_result;
    PasswordScreen m_passwordScreen;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_setPassword = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The password screen "設定密碼": the new password twice; stores its protected form in the
// account named loginName (lower case, blank-padded as received) when both entries agree.
class SetPasswordDialog final : public QDialog
{
    Q_OBJECT
public:
    SetPasswordDialog(const QString &tablesDir, const QString &loginName, const QString &password,
                      QWidget *parent = nullptr);

    QLineEdit *newEdit() const { return m_new; }
    QLineEdit *confirmEdit() const { return m_confirm; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void onOk();

    QString m_tablesDir;
    QString m_loginName;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The hook of the start-up's login: Login over the run's data folder with the login screen
// (the main window's caption then gets " [" + trimmed username + "]").
std::function<bool()> loginHook();
// The hook of the start-up's removal of the accounts of employees who have left.
std::function<void()> removeLeaveUserHook();

} // namespace frame
