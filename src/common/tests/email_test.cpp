#include "common/mail.h"

#include "platform/protectedtext.h"
#include "platform/tests/mailparse.h"
#include "platform/tests/mailserver.h"
#include "platform/tests/tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using common::SmtpSettings;
using platform::testing::LocalMailServer;
using platform::testing::MailServerOptions;

namespace {

// The transport's failure text: code right-aligned in ten places, message, details.
const QRegularExpression kErrorShape(QStringLiteral("^錯誤代碼:[ -]*\\d+\\r錯誤訊息:[^\\r]+\\r錯誤詳述:"));

// Every test points the mail files into a folder of its own.
class MailFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        common::mailFiles() = {dir.filePath(QStringLiteral("prog/smtp.ini")), dir.filePath(QStringLiteral("cfg/mail.key")),
                               QString(), 20};
    }
    void TearDown() override { common::mailFiles() = common::MailFiles(); }

    QString iniPath() const { return common::mailFiles().iniPath; }
    void writeSettings(const SmtpSettings &s)
    {
        const base::Status written = common::writeSmtpIni(iniPath(), s, common::mailProtector());
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
    }

    QTemporaryDir dir;
};

// A mail test with the local server; skipped where it cannot run.
class MailServerTest : public MailFolder
{
protected:
    void SetUp() override
    {
        const QString why = LocalMailServer::unavailableReason();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        MailFolder::SetUp();
        common::mailFiles().caFile = LocalMailServer::caFile();
    }
    // Starts a server; false (with a failure recorded) when it does not come up.
    bool start(const MailServerOptions &options)
    {
        server = std::make_unique<LocalMailServer>(options);
        EXPECT_NE(server->port(), 0) << server->errors().toStdString();
        return server->port() != 0;
    }
    SmtpSettings settingsFor(bool authenticate, int security) const
    {
        SmtpSettings s;
        s.server = QStringLiteral("127.0.0.1");
        s.port = server->port();
        s.authenticate = authenticate;
        s.account = QStringLiteral("mailer");
        s.password = QStringLiteral("s3cret pass");
        s.security = security;
        return s;
    }
    QString send(const QString &body = QStringLiteral("hello"), const QString &files = QString())
    {
        return common::email(QStringLiteral("sender@example.com"), QStringLiteral("site@example.com"),
                             QStringLiteral("subject"), body, false, files);
    }

    std::unique_ptr<LocalMailServer> server;
};

TEST_F(MailServerTest, WithoutTheSettingsFileNoServerIsContacted)
{
    ASSERT_TRUE(start({}));
    EXPECT_EQ(send(), QStringLiteral("沒有設定 SMTP 相關屬性!"));
    EXPECT_TRUE(server->commands().isEmpty());
    EXPECT_FALSE(QFile::exists(iniPath()));
}

struct SecurityCase
{
    const char *name;
    MailServerOptions server;
    bool authenticate;
    int security;
    bool delivered;
    const char *login;      // the login the server saw; "" for none
    bool overTls;
};

void PrintTo(const SecurityCase &c, std::ostream *os)
{
    *os << c.name;
}

class MailSecurity : public MailServerTest, public ::testing::WithParamInterface<SecurityCase>
{
};

TEST_P(MailSecurity, SendsTheAccountOnlyWhenAskedAndOnlyOverTls)
{
    const SecurityCase &c = GetParam();
    ASSERT_TRUE(start(c.server));
    writeSettings(settingsFor(c.authenticate, c.security));
    const QString result = send();
    const QStringList logins = server->logins();
    if (c.delivered) {
        EXPECT_TRUE(result.isEmpty()) << result.toStdString() << server->errors().toStdString();
        ASSERT_EQ(server->messages().size(), 1);
        EXPECT_TRUE(server->envelope(1).contains(c.overTls ? QStringLiteral("tls yes") : QStringLiteral("tls no")))
            << server->envelope(1).join(QLatin1Char('|')).toStdString();
    } else {
        EXPECT_TRUE(kErrorShape.match(result).hasMatch()) << result.toStdString();
        EXPECT_TRUE(server->messages().isEmpty());
    }
    if (*c.login) {
        ASSERT_EQ(logins.size(), 1) << server->commands().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(logins[0].endsWith(QLatin1String(c.login))) << logins[0].toStdString();
    } else {
        EXPECT_TRUE(logins.isEmpty()) << logins.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(server->commands().contains(QStringLiteral("AUTH")));
    }
    const QStringList commands = server->commands();
    if (commands.contains(QStringLiteral("AUTH")) && c.server.mode == MailServerOptions::Mode::StartTls) {
        EXPECT_LT(commands.indexOf(QStringLiteral("STARTTLS")), commands.indexOf(QStringLiteral("AUTH")))
            << commands.join(QLatin1Char(' ')).toStdString();
    }
}

const MailServerOptions kPlainWithAuth{MailServerOptions::Mode::Plain, true, QStringLiteral("mailer"),
                                       QStringLiteral("s3cret pass"), false};
const MailServerOptions kStartTlsWithAuth{MailServerOptions::Mode::StartTls, true, QStringLiteral("mailer"),
                                          QStringLiteral("s3cret pass"), false};
const MailServerOptions kTlsWithAuth{MailServerOptions::Mode::Tls, true, QStringLiteral("mailer"),
                                     QStringLiteral("s3cret pass"), false};
const MailServerOptions kStartTlsOnly{MailServerOptions::Mode::StartTls, false, {}, {}, false};

INSTANTIATE_TEST_SUITE_P(
    Servers, MailSecurity,
    ::testing::Values(
        SecurityCase{"FlagZeroSendsNoAccountEvenWithAccountLines", kPlainWithAuth, false, 0, true, "", false},
        SecurityCase{"FlagOneOverStartTlsOfTheDefaultSecurity", kStartTlsWithAuth, true, 0, true, "mailer s3cret pass",
                     true},
        SecurityCase{"FlagOneOverStartTlsChosen", kStartTlsWithAuth, true, 1, true, "mailer s3cret pass", true},
        SecurityCase{"FlagOneOverTls", kTlsWithAuth, true, 2, true, "mailer s3cret pass", true},
        SecurityCase{"FlagOneWithoutStartTlsFailsBeforeAuth", kPlainWithAuth, true, 0, false, "", false},
        SecurityCase{"StartTlsChosenButNotOffered", kPlainWithAuth, false, 1, false, "", false},
        SecurityCase{"StartTlsTakenWhenOfferedWithoutAccount", kStartTlsOnly, false, 0, true, "", true}),
    [](const ::testing::TestParamInfo<SecurityCase> &info) { return std::string(info.param.name); });

QJsonObject parsed(const QByteArray &mime)
{
    return platform::testing::parsedByPython(mime);
}

TEST_F(MailServerTest, AttachmentsInListOrderWithTheirNamesABig5BodyAndTheReceiptHeaders)
{
    ASSERT_TRUE(start({}));
    writeSettings(settingsFor(false, 0));
    const QString folder = dir.filePath(QStringLiteral("files"));
    const struct { QString name; QByteArray bytes; } files[] = {
        {QStringLiteral("z-last-name.pdf"), QByteArray("%PDF-1.4\n") + QByteArray(2000, '\x02') + "\r\n.\r\n"},
        {QStringLiteral("巡檢單 一.pdf"), QByteArray("second")},
        {QStringLiteral("a.txt"), QByteArray("third\r\n")},
    };
    QStringList paths;
    for (const auto &f : files) {
        paths << folder + QLatin1Char('/') + f.name;
        ASSERT_TRUE(platform::testing::writeFile(paths.last(), f.bytes));
    }
    // Empty lines of the list are skipped.
    const QString list = paths[0] + QStringLiteral("\r\r") + paths[1] + QStringLiteral("\r") + paths[2] + QStringLiteral("\r");
    const QString body = QStringLiteral("各位好：\r\n附件為本日巡檢單。");
    const QString result = common::email(QStringLiteral("sender@example.com"), QStringLiteral("site@example.com"),
                                         QStringLiteral("巡檢單 2024/05/06"), body, false, list);
    ASSERT_TRUE(result.isEmpty()) << result.toStdString();
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_TRUE(server->envelope(1).contains(QStringLiteral("from sender@example.com")));
    EXPECT_TRUE(server->envelope(1).contains(QStringLiteral("to site@example.com")));
    const QJsonObject m = parsed(server->messages()[0]);
    if (m.isEmpty())
        GTEST_SKIP() << "no Python mail parser";
    EXPECT_EQ(m[QStringLiteral("subject")].toString(), QStringLiteral("巡檢單 2024/05/06"));
    EXPECT_EQ(m[QStringLiteral("from")].toString(), QStringLiteral("sender@example.com"));
    EXPECT_EQ(m[QStringLiteral("to")].toString(), QStringLiteral("site@example.com"));
    EXPECT_EQ(m[QStringLiteral("receipt")].toString(), QStringLiteral("sender@example.com"));
    EXPECT_EQ(m[QStringLiteral("returnReceipt")].toString(), QStringLiteral("sender@example.com"));
    EXPECT_EQ(m[QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(m[QStringLiteral("charset")].toString(), QStringLiteral("big5"));
    const QByteArray raw = QByteArray::fromHex(m[QStringLiteral("bodyHex")].toString().toLatin1());
    QStringDecoder big5("Big5");
    EXPECT_EQ(QString(big5.decode(raw)), body);
    const QJsonArray got = m[QStringLiteral("files")].toArray();
    ASSERT_EQ(got.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].toArray()[0].toString(), files[i].name) << i;
        EXPECT_EQ(QByteArray::fromHex(got[i].toArray()[2].toString().toLatin1()), files[i].bytes) << i;
    }
}

struct PlainCase
{
    const char *name;
    QString body;
    QString files;
    bool html = false;
};

void PrintTo(const PlainCase &c, std::ostream *os)
{
    *os << c.name;
}

class MailWithout : public MailServerTest, public ::testing::WithParamInterface<PlainCase>
{
};

TEST_P(MailWithout, SendsTheBodyAloneWithoutAttachments)
{
    ASSERT_TRUE(start({}));
    writeSettings(settingsFor(false, 0));
    const QString result = common::email(QStringLiteral("sender@example.com"), QStringLiteral("site@example.com"),
                                         QStringLiteral("subject"), GetParam().body, GetParam().html, GetParam().files);
    ASSERT_TRUE(result.isEmpty()) << result.toStdString();
    ASSERT_EQ(server->messages().size(), 1);
    const QJsonObject m = parsed(server->messages()[0]);
    if (m.isEmpty())
        GTEST_SKIP() << "no Python mail parser";
    EXPECT_EQ(m[QStringLiteral("type")].toString(), GetParam().html ? QStringLiteral("text/html") : QStringLiteral("text/plain"));
    EXPECT_TRUE(m[QStringLiteral("files")].toArray().isEmpty());
    const QByteArray raw = QByteArray::fromHex(m[QStringLiteral("bodyHex")].toString().toLatin1());
    QStringDecoder big5("Big5");
    EXPECT_EQ(QString(big5.decode(raw)), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Messages, MailWithout,
                         ::testing::Values(PlainCase{"EmptyAttachmentList", QStringLiteral("本文"), QString()},
                                           PlainCase{"OnlyEmptyLines", QStringLiteral("本文"), QStringLiteral("\r\r")},
                                           PlainCase{"EmptyBody", QString(), QString()},
                                           PlainCase{"HtmlBody", QStringLiteral("<p>巡檢單</p>"), QString(), true}),
                         [](const ::testing::TestParamInfo<PlainCase> &info) { return std::string(info.param.name); });

TEST_F(MailServerTest, ARefusingServerGivesTheErrorText)
{
    ASSERT_TRUE(start({MailServerOptions::Mode::Plain, false, {}, {}, true}));
    writeSettings(settingsFor(false, 0));
    const QString result = send();
    EXPECT_TRUE(kErrorShape.match(result).hasMatch()) << result.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^錯誤代碼:[ ]{0,9}\\d{1,10}\\r")).match(result).hasMatch())
        << result.toStdString();
    EXPECT_EQ(result.indexOf(QLatin1Char('\r')), QStringLiteral("錯誤代碼:").size() + 10);
    EXPECT_TRUE(server->messages().isEmpty());
}

TEST_F(MailServerTest, AnAttachmentThatCannotBeReadSendsNothing)
{
    ASSERT_TRUE(start({}));
    writeSettings(settingsFor(false, 0));
    const QString result = send(QStringLiteral("x"), dir.filePath(QStringLiteral("missing.pdf")));
    EXPECT_TRUE(kErrorShape.match(result).hasMatch()) << result.toStdString();
    EXPECT_TRUE(server->commands().isEmpty());
}

// --- smtp.ini ------------------------------------------------------------------------------

class SmtpIni : public MailFolder
{
protected:
    void writeRaw(const QByteArray &bytes)
    {
        ASSERT_TRUE(platform::testing::writeFile(iniPath(), bytes));
    }
    base::Result<std::optional<SmtpSettings>> read() const
    {
        return common::readSmtpIni(iniPath(), common::mailProtector());
    }
};

TEST_F(SmtpIni, AnOlderFileIsReadAndSavedBackInProtectedForm)
{
    QByteArray legacy = "mail.example.com\r\n1\r\n" + QByteArray("old-account").toBase64() + "\r\n"
                        + QByteArray("old password").toBase64() + "\r\n";
    writeRaw(legacy);
    const auto r = read();
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    ASSERT_TRUE(r.value().has_value());
    SmtpSettings expected;
    expected.server = QStringLiteral("mail.example.com");
    expected.authenticate = true;
    expected.account = QStringLiteral("old-account");
    expected.password = QStringLiteral("old password");
    EXPECT_EQ(*r.value(), expected);   // port 25, security 0 for a file of four lines

    writeSettings(*r.value());
    const QByteArray saved = platform::testing::readFile(iniPath());
    const QList<QByteArray> lines = saved.split('\n');
    ASSERT_EQ(lines.size(), 7) << saved.toStdString();   // six lines, each ended by CR LF
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    EXPECT_EQ(lines[0], "mail.example.com\r");
    EXPECT_EQ(lines[1], "1\r");
    EXPECT_TRUE(platform::TextProtector::isProtected(QString::fromLatin1(lines[2].trimmed())));
    EXPECT_TRUE(platform::TextProtector::isProtected(QString::fromLatin1(lines[3].trimmed())));
    EXPECT_EQ(lines[4], "25\r");
    EXPECT_EQ(lines[5], "0\r");
    for (const QByteArray &secret : {QByteArray("old password"), QByteArray("old-account")}) {
        EXPECT_FALSE(saved.contains(secret));
        EXPECT_FALSE(saved.contains(secret.toBase64()));
        for (const QByteArray &l : lines)
            EXPECT_FALSE(QByteArray::fromBase64(l.trimmed()).contains(secret));
    }
    const auto again = read();
    ASSERT_TRUE(again.ok() && again.value().has_value());
    EXPECT_EQ(*again.value(), expected);
}

TEST_F(SmtpIni, EverySettingReadsBack)
{
    SmtpSettings s;
    s.server = QStringLiteral("smtp.example.com");
    s.authenticate = false;
    s.account = QStringLiteral("帳號");
    s.password = QStringLiteral("密碼 with spaces");
    s.port = 587;
    s.security = SmtpSettings::StartTls;
    writeSettings(s);
    const auto r = read();
    ASSERT_TRUE(r.ok() && r.value().has_value()) << r.error().toStdString();
    EXPECT_EQ(*r.value(), s);
}

TEST_F(SmtpIni, AMissingFileIsNoSettings)
{
    const auto r = read();
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.value().has_value());
}

TEST_F(SmtpIni, TheFileIsTheOwnersOnlyAlsoWhenItReplacesAnOpenOne)
{
    writeRaw("old\r\n0\r\n\r\n\r\n");
    ASSERT_TRUE(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                     | QFileDevice::ReadOther));
    SmtpSettings s;
    s.server = QStringLiteral("smtp.example.com");
    s.password = QStringLiteral("pw");
    writeSettings(s);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(iniPath()) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(iniPath()) & QFileDevice::ReadOwner);
}

struct DamagedIni
{
    const char *name;
    QByteArray content;
    int line;   // the line the failure names
};

void PrintTo(const DamagedIni &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpIniDamaged : public SmtpIni, public ::testing::WithParamInterface<DamagedIni>
{
};

TEST_P(SmtpIniDamaged, FailsNamingTheLineAndSendsNothing)
{
    writeRaw(GetParam().content);
    const auto r = read();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("第 %1 行").arg(GetParam().line))) << r.error().toStdString();
    EXPECT_TRUE(r.error().contains(QStringLiteral("smtp.ini"))) << r.error().toStdString();
    // email gives the same reason before any server is asked (the server line names none).
    EXPECT_EQ(common::email(QStringLiteral("a@example.com"), QStringLiteral("b@example.com"), QString(), QString(), false,
                            QString()),
              r.error());
}

QByteArray cutProtectedLine()
{
    // A protected line cut short: the marker is there, the ciphertext is not.
    const QByteArray marked = QByteArray("\0RE50S1", 7) + QByteArray(10, 'x');
    return marked.toBase64();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SmtpIniDamaged,
    ::testing::Values(DamagedIni{"AccountNotBase64", "127.0.0.1\r\n1\r\n#not base64#\r\nAAAA\r\n", 3},
                      DamagedIni{"PasswordCutShort", "127.0.0.1\r\n1\r\n\r\n" + cutProtectedLine() + "\r\n", 4},
                      DamagedIni{"PortNoNumber", "127.0.0.1\r\n0\r\n\r\n\r\nabc\r\n0\r\n", 5},
                      DamagedIni{"SecurityOutOfRange", "127.0.0.1\r\n0\r\n\r\n\r\n25\r\n7\r\n", 6}),
    [](const ::testing::TestParamInfo<DamagedIni> &info) { return std::string(info.param.name); });

} // namespace
