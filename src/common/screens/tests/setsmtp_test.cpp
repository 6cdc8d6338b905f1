#include "common/screens/setsmtp.h"

#include "common/mail.h"
#include "common/prompt.h"
#include "frame/screens/screenregistry.h"
#include "platform/protectedtext.h"
#include "platform/tests/tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using common::ScriptedPrompter;
using common::SmtpSettings;
using common::set_smtp;

namespace {

class SetSmtp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        common::mailFiles() = {dir.filePath(QStringLiteral("smtp.ini")), dir.filePath(QStringLiteral("mail.key")), QString(),
                               20};
    }
    void TearDown() override
    {
        screen.reset();
        common::mailFiles() = common::MailFiles();
    }
    QString ini() const { return common::mailFiles().iniPath; }
    void open()
    {
        screen = std::make_unique<set_smtp>();
        screen->show();
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }
    std::optional<SmtpSettings> stored() const
    {
        const auto r = common::readSmtpIni(ini(), common::mailProtector());
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        return r.ok() ? r.value() : std::nullopt;
    }
    // Types text into box as the user would (Latin-1 by keys, other text by insertion).
    void type(QLineEdit *box, const QString &text)
    {
        box->clear();
        bool latin1 = true;
        for (QChar c : text)
            latin1 = latin1 && c.unicode() < 0x80;
        if (latin1)
            QTest::keyClicks(box, text);
        else
            box->insert(text);
    }

    QTemporaryDir dir;
    std::unique_ptr<set_smtp> screen;
};

TEST_F(SetSmtp, TheDialogAndItsBoxes)
{
    ScriptedPrompter prompts;
    open();
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("郵件伺服器設定"));
    EXPECT_EQ(screen->toolbarcontrolstring, QStringLiteral("|PRTS"));
    EXPECT_TRUE(screen->autoCenter());
    EXPECT_FALSE(screen->minMaxButtons());
    EXPECT_EQ(screen->okButton()->text(), QStringLiteral("&O 確定"));
    EXPECT_EQ(screen->cancelButton()->text(), QStringLiteral("&X 取消"));
    EXPECT_EQ(screen->authBox()->text(), QStringLiteral("是否需要認證"));
    for (QLineEdit *box : {screen->serverBox(), screen->accountBox(), screen->passwordBox()}) {
        EXPECT_EQ(box->maxLength(), 40) << box->objectName().toStdString();
        box->setEnabled(true);
        type(box, QString(45, QLatin1Char('a')));
        EXPECT_EQ(box->text().size(), 40) << box->objectName().toStdString();
    }
    EXPECT_EQ(screen->passwordBox()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(screen->passwordBox()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                         screen->passwordBox()),
              int('*'));
    EXPECT_EQ(screen->passwordBox()->displayText().left(3), QStringLiteral("***"));
    EXPECT_EQ(screen->portBox()->value(), 25);
    EXPECT_EQ(screen->securityBox()->currentIndex(), 0);
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST_F(SetSmtp, TheCheckBoxEnablesAndDisablesTheAccountBoxes)
{
    ScriptedPrompter prompts;
    open();
    const auto accountBoxes = [this] {
        return std::pair{screen->accountBox()->isEnabled(), screen->passwordBox()->isEnabled()};
    };
    EXPECT_FALSE(screen->authBox()->isChecked());
    EXPECT_EQ(accountBoxes(), std::pair(false, false));
    QTest::mouseClick(screen->authBox(), Qt::LeftButton, {}, QPoint(4, screen->authBox()->height() / 2));
    ASSERT_TRUE(screen->authBox()->isChecked());
    EXPECT_EQ(accountBoxes(), std::pair(true, true));
    screen->authBox()->click();
    EXPECT_EQ(accountBoxes(), std::pair(false, false));

    // A file with authentication opens with the boxes enabled.
    SmtpSettings s;
    s.server = QStringLiteral("smtp.example.com");
    s.authenticate = true;
    s.account = QStringLiteral("acc");
    ASSERT_TRUE(common::writeSmtpIni(ini(), s, common::mailProtector()).ok());
    open();
    EXPECT_EQ(accountBoxes(), std::pair(true, true));
}

struct Entry
{
    const char *name;
    QString server;
    bool authenticate;
    QString account;
    const char *message;   // "" when accepted
    const char *focus;     // the box that gets the focus when refused
};

void PrintTo(const Entry &e, std::ostream *os)
{
    *os << e.name;
}

class SetSmtpValidation : public SetSmtp, public ::testing::WithParamInterface<Entry>
{
};

TEST_P(SetSmtpValidation, RefusesWithTheFocusInTheBoxOrWritesTheFile)
{
    const Entry &e = GetParam();
    ScriptedPrompter prompts;
    open();
    type(screen->serverBox(), e.server);
    screen->authBox()->setChecked(e.authenticate);
    screen->accountBox()->setEnabled(true);
    type(screen->accountBox(), e.account);
    screen->accountBox()->setEnabled(e.authenticate);
    screen->okButton()->setFocus();
    QTest::mouseClick(screen->okButton(), Qt::LeftButton);
    if (*e.message) {
        EXPECT_EQ(prompts.texts(), QStringList{QString::fromUtf8(e.message)});
        EXPECT_FALSE(QFile::exists(ini()));
        ASSERT_NE(screen->focusWidget(), nullptr);
        EXPECT_EQ(screen->focusWidget()->objectName(), QLatin1String(e.focus));
        EXPECT_TRUE(screen->isVisible());
    } else {
        EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(QLatin1Char('|')).toStdString();
        const auto s = stored();
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->server, e.server.trimmed());
        EXPECT_EQ(s->authenticate, e.authenticate);
        EXPECT_EQ(s->account, e.account.trimmed());
        EXPECT_FALSE(screen->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SetSmtpValidation,
    ::testing::Values(Entry{"EmptyServer", QString(), false, QString(), "郵件伺服器不可空白.", "txt_server"},
                      Entry{"BlankServer", QStringLiteral("   "), true, QStringLiteral("acc"), "郵件伺服器不可空白.",
                            "txt_server"},
                      Entry{"AuthenticationWithoutAccount", QStringLiteral("smtp.example.com"), true, QStringLiteral("  "),
                            "認證帳號不可空白.", "txt_account"},
                      Entry{"NoAuthenticationNoAccount", QStringLiteral("smtp.example.com"), false, QString(), "", ""},
                      Entry{"AuthenticationWithAccount", QStringLiteral(" smtp.example.com "), true,
                            QStringLiteral(" 帳號 "), "", ""}),
    [](const ::testing::TestParamInfo<Entry> &info) { return std::string(info.param.name); });

TEST_F(SetSmtp, AnOlderFileFillsTheBoxesAndIsSavedBackWhole)
{
    const QByteArray legacy = "mail.example.com\r\n1\r\n" + QByteArray("old-account").toBase64() + "\r\n"
                              + QByteArray("old password").toBase64() + "\r\n";
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(legacy);
    f.close();
    ScriptedPrompter prompts;
    open();
    EXPECT_EQ(screen->serverBox()->text(), QStringLiteral("mail.example.com"));
    EXPECT_TRUE(screen->authBox()->isChecked());
    EXPECT_EQ(screen->accountBox()->text(), QStringLiteral("old-account"));
    EXPECT_EQ(screen->passwordBox()->text(), QStringLiteral("old password"));
    screen->portBox()->setValue(587);
    screen->securityBox()->setCurrentIndex(1);
    ASSERT_TRUE(screen->accept());

    const QByteArray saved = platform::testing::readFile(ini());
    EXPECT_FALSE(saved.contains("old password"));
    EXPECT_FALSE(saved.contains(QByteArray("old password").toBase64()));
    const QList<QByteArray> lines = saved.split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(platform::TextProtector::isProtected(QString::fromLatin1(lines[2].trimmed())));
    EXPECT_TRUE(platform::TextProtector::isProtected(QString::fromLatin1(lines[3].trimmed())));
    SmtpSettings expected{QStringLiteral("mail.example.com"), true, QStringLiteral("old-account"),
                          QStringLiteral("old password"), 587, SmtpSettings::StartTls};
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST_F(SetSmtp, TheAccountBoxesAreWrittenAlsoWithoutAuthentication)
{
    ScriptedPrompter prompts;
    open();
    type(screen->serverBox(), QStringLiteral("smtp.example.com"));
    screen->authBox()->setChecked(true);
    type(screen->accountBox(), QStringLiteral("kept"));
    type(screen->passwordBox(), QStringLiteral("pw"));
    screen->authBox()->setChecked(false);
    ASSERT_TRUE(screen->accept());
    const auto s = stored();
    ASSERT_TRUE(s.has_value());
    EXPECT_FALSE(s->authenticate);
    EXPECT_EQ(s->account, QStringLiteral("kept"));
    EXPECT_EQ(s->password, QStringLiteral("pw"));
}

struct Leaving
{
    const char *name;
    std::function<void(set_smtp &)> leave;
};

void PrintTo(const Leaving &l, std::ostream *os)
{
    *os << l.name;
}

class SetSmtpLeaves : public SetSmtp, public ::testing::WithParamInterface<Leaving>
{
};

TEST_P(SetSmtpLeaves, WithoutWriting)
{
    for (const bool fileThere : {false, true}) {
        if (fileThere) {
            SmtpSettings s;
            s.server = QStringLiteral("old.example.com");
            ASSERT_TRUE(common::writeSmtpIni(ini(), s, common::mailProtector()).ok());
        }
        const QByteArray before = platform::testing::readFile(ini());
        ScriptedPrompter prompts;
        open();
        type(screen->serverBox(), QStringLiteral("new.example.com"));
        GetParam().leave(*screen);
        QApplication::processEvents();
        EXPECT_FALSE(screen->isVisible()) << fileThere;
        EXPECT_EQ(QFile::exists(ini()), fileThere);
        EXPECT_EQ(platform::testing::readFile(ini()), before);
        EXPECT_TRUE(prompts.texts().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SetSmtpLeaves,
    ::testing::Values(Leaving{"Cancel", [](set_smtp &s) { QTest::mouseClick(s.cancelButton(), Qt::LeftButton); }},
                      Leaving{"AccessKeyX",
                              [](set_smtp &s) {
                                  s.serverBox()->setFocus();
                                  EXPECT_EQ(s.cancelButton()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
                                  QTest::keyClick(s.serverBox(), Qt::Key_X, Qt::AltModifier);
                                  // An access key presses its button a moment later.
                                  EXPECT_TRUE(QTest::qWaitFor([&s] { return !s.isVisible(); }, 5000));
                              }},
                      Leaving{"Escape",
                              [](set_smtp &s) {
                                  s.serverBox()->setFocus();
                                  QTest::keyClick(s.serverBox(), Qt::Key_Escape);
                              }}),
    [](const ::testing::TestParamInfo<Leaving> &info) { return std::string(info.param.name); });

TEST_F(SetSmtp, AFileThatCannotBeReadIsToldAndTheBoxesStartEmpty)
{
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("smtp.example.com\r\n1\r\n#damaged#\r\n\r\n");
    f.close();
    ScriptedPrompter prompts;
    open();
    ASSERT_EQ(prompts.texts().size(), 1);
    EXPECT_TRUE(prompts.texts()[0].contains(QStringLiteral("第 3 行"))) << prompts.texts()[0].toStdString();
    EXPECT_TRUE(screen->serverBox()->text().isEmpty());
    EXPECT_FALSE(screen->authBox()->isChecked());
}

TEST(MailScreens, SetSmtpIsAScreenAndDatahelpACommand)
{
    frame::ScreenRegistry registry;
    int asked = 0;
    common::registerMailScreens(registry, {[&asked] {
                                               ++asked;
                                               return QString();
                                           },
                                           {}});
    EXPECT_FALSE(registry.isPlaceholder(QStringLiteral("set_smtp")));
    EXPECT_TRUE(registry.isCommand(QStringLiteral("datahelp")));
    EXPECT_TRUE(registry.names().contains(QStringLiteral("set_smtp")));
    EXPECT_FALSE(registry.names().contains(QStringLiteral("datahelp")));
    ScriptedPrompter prompts({common::Answer::Cancel});
    EXPECT_EQ(registry.create(QStringLiteral("datahelp")), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(prompts.texts().size(), 1);
}

} // namespace
