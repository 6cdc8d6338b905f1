#include "usersfixture.h"

#include "frame/screens/login.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using LoginScreenTest = UsersFixture;

// The label whose buddy is edit.
QString labelOf(QWidget *dialog, QLineEdit *edit)
{
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->buddy() == edit)
            return label->text();
    return QString();
}

void type(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

TEST_F(LoginScreenTest, TextsAccessKeysAndBoxes)
{
    frame::LoginDialog login(tablesDir, appdir);
    EXPECT_EQ(login.windowTitle(), QStringLiteral("登入"));
    EXPECT_EQ(labelOf(&login, login.nameEdit()), QStringLiteral("帳號(&A):"));
    EXPECT_EQ(labelOf(&login, login.passwordEdit()), QStringLiteral("密碼(&P):"));
    EXPECT_EQ(login.loginButton()->text(), QStringLiteral("登入(&L)"));
    EXPECT_EQ(login.setPasswordButton()->text(), QStringLiteral("密碼設定(&S)"));
    EXPECT_EQ(login.cancelButton()->text(), QStringLiteral("取消(&X)"));
    EXPECT_TRUE(login.loginButton()->isDefault());
    EXPECT_FALSE(login.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(login.passwordEdit()->echoMode(), QLineEdit::Password);
    type(login.nameEdit(), QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(login.nameEdit()->text(), QStringLiteral("abcdefghijklmn"));   // 14 at most
    EXPECT_EQ(login.passwordEdit()->maxLength(), 14);

    frame::SetPasswordDialog pw(tablesDir, QStringLiteral("ann"), QStringLiteral("cur"));
    EXPECT_EQ(pw.windowTitle(), QStringLiteral("設定密碼"));
    EXPECT_EQ(labelOf(&pw, pw.newEdit()), QStringLiteral("新的密碼(&N):"));
    EXPECT_EQ(labelOf(&pw, pw.confirmEdit()), QStringLiteral("再輸入一次以確認(&C):"));
    EXPECT_EQ(pw.okButton()->text(), QStringLiteral("確定更改密碼(&O)"));
    EXPECT_EQ(pw.cancelButton()->text(), QStringLiteral("取消(&X)"));
    EXPECT_TRUE(pw.okButton()->isDefault());
    for (QLineEdit *e : {pw.newEdit(), pw.confirmEdit()}) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->maxLength(), 14);
        EXPECT_EQ(e->text(), QStringLiteral("cur"));
    }
}

TEST_F(LoginScreenTest, NameBoxFromLastUserFileElseSystemUserAndCursorInPassword)
{
    struct Case
    {
        const char *file;   // nullptr: no file
        QString expected;
    };
    const Case cases[] = {
        {nullptr, frame::GetUser()},
        {"", frame::GetUser()},
        {"  Ann \r\n", QStringLiteral("Ann")},
    };
    for (const Case &c : cases) {
        QFile::remove(frame::lastUserPath(appdir));
        if (c.file) {
            QFile f(frame::lastUserPath(appdir));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        frame::LoginDialog login(tablesDir, appdir);
        EXPECT_EQ(login.nameEdit()->text(), c.expected);
        EXPECT_EQ(login.focusWidget(), login.passwordEdit());
    }
}

TEST_F(LoginScreenTest, WrongPasswordStaysForAnotherAttemptThenLogsIn)
{
    addAccount(QStringLiteral("Ann"), frame::protectPassword(QStringLiteral("Pw1")).value(), 2 | 64, 8,
               QStringLiteral("_ANN"));
    frame::LoginDialog login(tablesDir, appdir);
    login.show();
    type(login.nameEdit(), QStringLiteral("aNN"));
    for (const char *wrong : {"pw1", "", "Pw1x"}) {
        type(login.passwordEdit(), QString::fromLatin1(wrong));
        login.nameEdit()->setFocus();
        QTest::mouseClick(login.loginButton(), Qt::LeftButton);
        EXPECT_TRUE(login.isVisible());
        EXPECT_TRUE(login.resultText().isEmpty());
        EXPECT_EQ(login.focusWidget(), login.passwordEdit());
    }
    EXPECT_EQ(messages->texts(), QStringList(3, QStringLiteral("無效的帳號密碼")));
    EXPECT_FALSE(QFile::exists(frame::lastUserPath(appdir)));

    type(login.passwordEdit(), QStringLiteral("Pw1"));
    QTest::keyClick(login.passwordEdit(), Qt::Key_Return);   // the default button
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(login.resultText(), QStringLiteral("aNN\r66\r8"));
    EXPECT_EQ(frame::globals().loginuserid, QStringLiteral("_ANN      "));
    EXPECT_EQ(frame::readLastUser(appdir), QStringLiteral("aNN"));
    EXPECT_EQ(messages->texts().size(), 3);
}

TEST_F(LoginScreenTest, AccountWithoutRightsIsRefusedWithCursorInName)
{
    addAccount(QStringLiteral("nil"), QString(), 1, 0);
    frame::LoginDialog login(tablesDir, appdir);
    login.show();
    type(login.nameEdit(), QStringLiteral("nil"));
    login.passwordEdit()->setFocus();
    QTest::mouseClick(login.loginButton(), Qt::LeftButton);
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("此使用者沒有任何使用權限.")});
    EXPECT_EQ(login.focusWidget(), login.nameEdit());
}

TEST_F(LoginScreenTest, CancelAndEscapeGiveAnEmptyResult)
{
    addAccount(QStringLiteral("ann"), QString(), 2);
    for (bool escape : {false, true}) {
        frame::LoginDialog login(tablesDir, appdir);
        login.show();
        type(login.nameEdit(), QStringLiteral("ann"));
        if (escape)
            QTest::keyClick(&login, Qt::Key_Escape);
        else
            QTest::mouseClick(login.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(login.result(), QDialog::Rejected);
        EXPECT_TRUE(login.resultText().isEmpty());
    }
    EXPECT_EQ(frame::globals().loginuserid, QString(10, QLatin1Char(' ')));
}

// 密碼設定 opens the password screen for the accepted account; whatever happens there, the user
// is logged in afterwards.
TEST_F(LoginScreenTest, PasswordButtonOpensSetPwThenLogsIn)
{
    struct Case
    {
        const char *first;
        const char *second;
        bool cancel;
        const char *passwordAfter;   // the password that matches afterwards
        int mismatchMessages;
    };
    const Case cases[] = {
        {"New1", "New1", false, "New1", 0},
        {"New1", "new1", true, "Old", 1},      // mismatch shown, then cancelled: password stays
        {"", "", false, "", 0},
    };
    for (const Case &c : cases) {
        QFile::remove(frame::dataTablePath(tablesDir, QStringLiteral("user")));
        const catalog::TableDef *def = catalog::Catalog::instance().table(QStringLiteral("user"));
        QString err;
        ASSERT_TRUE(catalog::writeTable(*def, tablesDir, &err)) << err.toStdString();
        addAccount(QStringLiteral("Ann"), QStringLiteral("Old"), 2, 0, QStringLiteral("_ANN"));
        messages.reset();
        messages = std::make_unique<common::ScriptedPrompter>();

        frame::LoginDialog login(tablesDir, appdir);
        QString gotName, gotPassword;
        login.setPasswordScreen([&](QWidget *parent, const QString &name, const QString &password) {
            gotName = name;
            gotPassword = password;
            frame::SetPasswordDialog pw(tablesDir, name, password, parent);
            pw.show();
            type(pw.newEdit(), QString::fromLatin1(c.first));
            type(pw.confirmEdit(), QString::fromLatin1(c.second));
            QTest::mouseClick(pw.okButton(), Qt::LeftButton);
            if (c.mismatchMessages) {
                EXPECT_TRUE(pw.isVisible());
                EXPECT_EQ(pw.focusWidget(), pw.newEdit());
            }
            if (c.cancel)
                QTest::mouseClick(pw.cancelButton(), Qt::LeftButton);
            EXPECT_FALSE(pw.isVisible());
        });
        login.show();
        type(login.nameEdit(), QStringLiteral("ANN"));
        type(login.passwordEdit(), QStringLiteral("Old"));
        QTest::mouseClick(login.setPasswordButton(), Qt::LeftButton);

        EXPECT_EQ(gotName, QStringLiteral("ann"));
        EXPECT_EQ(gotPassword, QStringLiteral("Old"));
        EXPECT_EQ(login.result(), QDialog::Accepted);
        EXPECT_EQ(login.resultText(), QStringLiteral("ANN\r2\r0"));
        EXPECT_EQ(frame::readLastUser(appdir), QStringLiteral("ANN"));
        EXPECT_EQ(messages->texts(), QStringList(c.mismatchMessages, QStringLiteral("密碼不一致，請重新輸入!")));
        const QString stored = storedPassword(QStringLiteral("_ANN"));
        EXPECT_TRUE(frame::passwordMatches(stored, QString::fromLatin1(c.passwordAfter))) << c.first;
        EXPECT_FALSE(stored.contains(QStringLiteral("New1")));
    }
}

// A password that cannot be stored is told and the screen stays.
TEST_F(LoginScreenTest, SetPwTellsAFailedStore)
{
    frame::SetPasswordDialog pw(tablesDir, QStringLiteral("ghost"), QStringLiteral("x"));
    pw.show();
    QTest::mouseClick(pw.okButton(), Qt::LeftButton);
    EXPECT_TRUE(pw.isVisible());
    EXPECT_EQ(messages->texts(), QStringList{frame::invalidLoginMessage()});
}

} // namespace

namespace {

// The start-up's hooks work on the run's data folder.
TEST_F(LoginScreenTest, StartupHooksUseTheRunsDataFolder)
{
    addEmployee(QStringLiteral("_GONE"), QStringLiteral("G1"), QStringLiteral("x"), QDate::currentDate().addDays(-1));
    addAccount(QStringLiteral("g1"), QString(), 64, 0, QStringLiteral("_GONE"));
    frame::removeLeaveUserHook()();
    EXPECT_FALSE(account(QStringLiteral("_GONE")));

    frame::globals().username = QStringLiteral("someone");
    ASSERT_TRUE(frame::loginHook()());
    EXPECT_FALSE(frame::globals().checkuser);
    EXPECT_EQ(frame::globals().username, frame::GetUser());
}

} // namespace
