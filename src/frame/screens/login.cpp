#include "frame/screens/login.h"
#include "frame/screens/modal.h"
#include "frame/environment.h"

#include "common/messages.h"
#include "db/big5.h"
#include "frame/globals.h"
#include "frame/screens/mainclass.h"
#include "frame/users.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace frame {

namespace {

constexpr int kEntryLength = 14;

Qt::WindowFlags dialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

QLineEdit *entry(QWidget *parent, bool password)
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(kEntryLength);
    if (password) {
        e->setEchoMode(QLineEdit::Password);
        e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    }
    return e;
}

void addRow(QFormLayout *form, const QString &caption, QLineEdit *edit)
{
    auto *label = new QLabel(caption, form->parentWidget());
    label->setBuddy(edit);
    form->addRow(label, edit);
}

QPushButton *button(QWidget *parent, QHBoxLayout *row, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

} // namespace

LoginDialog::LoginDialog(const QString &tablesDir, const QString &appdir, QWidget *parent)
    : QDialog(parent, dialogFlags()), m_tablesDir(tablesDir), m_appdir(appdir)
{
    setObjectName(QStringLiteral("login"));
    setWindowTitle(QStringLiteral("登入"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_name = entry(this, false);
    m_password = entry(this, true);
    addRow(form, QStringLiteral("帳號(&A):"), m_name);
    addRow(form, QStringLiteral("密碼(&P):"), m_password);

    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    m_login = button(this, row, QStringLiteral("登入(&L)"));
    m_setPassword = button(this, row, QStringLiteral("密碼設定(&S)"));
    m_cancel = button(this, row, QStringLiteral("取消(&X)"));
    m_login->setDefault(true);

    connect(m_login, &QPushButton::clicked, this, &LoginDialog::onLogin);
    connect(m_setPassword, &QPushButton::clicked, this, &LoginDialog::onSetPassword);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_passwordScreen = [tablesDir](QWidget *owner, const QString &name, const QString &password) {
        runModal(new SetPasswordDialog(tablesDir, name, password, owner));
    };

    const QString last = readLastUser(appdir);
    m_name->setText(last.isEmpty() ? GetUser() : last);
    m_password->setFocus();
}

bool LoginDialog::match(QString *storedName)
{
    const LoginMatch m = matchLogin(m_tablesDir, m_name->text(), m_password->text());
    switch (m.outcome) {
    case LoginOutcome::Failed:
        common::Alert(m.error);
        return false;
    case LoginOutcome::Invalid:
        common::Alert(invalidLoginMessage());
        m_password->setFocus();
        return false;
    case LoginOutcome::NoRights:
        common::Alert(noRightsMessage());
        m_name->setFocus();
        return false;
    case LoginOutcome::Accepted:
        break;
    }
    globals().loginuserid = db::big5PadRight(m.account.u_id, 10);
    m_result = loginResultText(m_name->text(), m.account.flag, m.account.flag_pro);
    if (storedName)
        *storedName = m.account.loginname;
    return true;
}

void LoginDialog::finish()
{
    if (!writeLastUser(m_appdir, m_name->text()))
        recordFailure(QStringLiteral("無法寫入 last_user.ini"));
    accept();
}

void LoginDialog::onLogin()
{
    if (match(nullptr))
        finish();
}

void LoginDialog::onSetPassword()
{
    QString storedName;
    if (!match(&storedName))
        return;
    if (m_passwordScreen)
        m_passwordScreen(this, storedName.toLower(), m_password->text());
    finish();
}

SetPasswordDialog::SetPasswordDialog(const QString &tablesDir, const QString &loginName,
                                     const QString &password, QWidget *parent)
    : QDialog(parent, dialogFlags()), m_tablesDir(tablesDir), m_loginName(loginName)
{
    setObjectName(QStringLiteral("set_pw"));
    setWindowTitle(QStringLiteral("設定密碼"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_new = entry(this, true);
    m_confirm = entry(this, true);
    addRow(form, QStringLiteral("新的密碼(&N):"), m_new);
    addRow(form, QStringLiteral("再輸入一次以確認(&C):"), m_confirm);
    m_new->setText(password);
    m_confirm->setText(password);

    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    m_ok = button(this, row, QStringLiteral("確定更改密碼(&O)"));
    m_cancel = button(this, row, QStringLiteral("取消(&X)"));
    m_ok->setDefault(true);

    connect(m_ok, &QPushButton::clicked, this, &SetPasswordDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_new->setFocus();
}

void SetPasswordDialog::onOk()
{
    if (m_new->text() != m_confirm->text()) {
        common::Alert(passwordMismatchMessage());
        m_new->setFocus();
        return;
    }
    QString err;
    if (!storePassword(m_tablesDir, m_loginName, m_new->text(), &err)) {
        common::Alert(err);
        return;
    }
    accept();
}

std::function<bool()> loginHook()
{
    return [] {
        const QString tablesDir = properties().TablesDir;
        return Login(globals(), tablesDir, [tablesDir] {
            QString result;
            runModal(new LoginDialog(tablesDir, userdir()), [&](LoginDialog &d) { result = d.resultText(); });
            return result;
        });
    };
}

std::function<void()> removeLeaveUserHook()
{
    return [] { RemoveLeaveUser(properties().TablesDir); };
}

} // namespace frame
