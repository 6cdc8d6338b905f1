#include "platform/smtptransport.h"
#include "mailparse.h"
#include "tools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using platform::MailMessage;
using platform::SmtpServer;

namespace {

// A one-session SMTP server on 127.0.0.1 that records what it is told. Every wait is bounded, so a
// client that stops talking ends the session instead of hanging the test.
class LoopbackSmtp
{
public:
    explicit LoopbackSmtp(std::set<std::string> rejected = {}) : m_rejected(std::move(rejected))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(m_listen, 1) == 0
            && ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackSmtp()
    {
        finish();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    // Valid once the client has finished.
    const std::vector<std::string> &commands() const { return m_commands; }
    const std::string &data() const { return m_data; }
    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    bool waitReadable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 10000) == 1;
    }
    bool readLine(std::string *line)
    {
        for (;;) {
            const auto eol = m_buffer.find("\r\n");
            if (eol != std::string::npos) {
                *line = m_buffer.substr(0, eol);
                m_buffer.erase(0, eol + 2);
                return true;
            }
            if (!waitReadable(m_client))
                return false;
            char chunk[4096];
            const ssize_t n = ::recv(m_client, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, size_t(n));
        }
    }
    void reply(const std::string &text) { ::send(m_client, text.data(), text.size(), MSG_NOSIGNAL); }

    void serve()
    {
        if (m_port == 0 || !waitReadable(m_listen))
            return;
        m_client = ::accept(m_listen, nullptr, nullptr);
        if (m_client < 0)
            return;
        reply("220 localhost ESMTP test\r\n");
        std::string line;
        while (readLine(&line)) {
            m_commands.push_back(line);
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO") {
                reply("250-localhost\r\n250-AUTH PLAIN LOGIN\r\n250 SIZE 10000000\r\n");
            } else if (line.rfind("AUTH LOGIN", 0) == 0) {
                reply("334 VXNlcm5hbWU6\r\n");
                if (!readLine(&line))
                    break;
                m_commands.push_back(line);
                reply("334 UGFzc3dvcmQ6\r\n");
                if (!readLine(&line))
                    break;
                m_commands.push_back(line);
                reply("235 ok\r\n");
            } else if (line == "AUTH PLAIN") {
                reply("334 \r\n");
                if (!readLine(&line))
                    break;
                m_commands.push_back(line);
                reply("235 ok\r\n");
            } else if (verb == "AUTH") {
                reply("235 ok\r\n");
            } else if (verb == "RCPT") {
                const auto lt = line.find('<'), gt = line.find('>');
                const std::string who = line.substr(lt + 1, gt - lt - 1);
                reply(m_rejected.count(who) ? "550 no such user\r\n" : "250 ok\r\n");
            } else if (verb == "DATA") {
                reply("354 go ahead\r\n");
                while (readLine(&line) && line != ".")
                    m_data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
                reply("250 queued\r\n");
            } else if (verb == "QUIT") {
                reply("221 bye\r\n");
                break;
            } else {
                reply("250 ok\r\n");
            }
        }
        ::close(m_client);
    }

    std::set<std::string> m_rejected;
    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_buffer;
    std::vector<std::string> m_commands;
    std::string m_data;
};

SmtpServer loopback(int port)
{
    SmtpServer s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.timeoutSeconds = 20;
    return s;
}

bool hasCommand(const std::vector<std::string> &commands, const std::string &prefix)
{
    for (const auto &c : commands) {
        if (c.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(platform::testing::writeFile(path, content));
    return path;
}

TEST(SmtpTransport, DeliversAMessageThatAMailParserReadsBack)
{
    QTemporaryDir tmp;
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(3000, '\x01') + QByteArray("\r\n.\r\n", 5);
    MailMessage m;
    m.from = QStringLiteral("巡檢組 <check@example.com>");
    m.to = {QStringLiteral("site@example.com"), QStringLiteral("\"Boss, Big\" <boss@example.com>")};
    m.cc = {QStringLiteral("copy@example.com")};
    m.subject = QStringLiteral("每日巡檢表 2024/05/01 — 台北廠區（一）的很長很長很長很長很長很長很長的主旨");
    m.body = QStringLiteral("您好：\n附件為本日巡檢表。\n.\n謝謝");
    m.requestReceipt = true;
    m.attachments = {{writeTemp(tmp, QStringLiteral("a.pdf"), pdf), QStringLiteral("巡檢表 第1頁.pdf")},
                     {writeTemp(tmp, QStringLiteral("plain.txt"), "x"), QString()}};

    LoopbackSmtp server;
    SmtpServer s = loopback(server.port());
    s.user = QStringLiteral("not-sent");
    s.password = QStringLiteral("not-sent");
    const QString error = platform::sendMail(s, m);
    server.finish();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const auto &cmds = server.commands();
    EXPECT_TRUE(hasCommand(cmds, "MAIL FROM:<check@example.com>"));
    for (const char *rcpt : {"RCPT TO:<site@example.com>", "RCPT TO:<boss@example.com>", "RCPT TO:<copy@example.com>"})
        EXPECT_TRUE(hasCommand(cmds, rcpt)) << rcpt;
    EXPECT_FALSE(hasCommand(cmds, "AUTH")) << "no account is sent without authentication";

    const QJsonObject parsed = platform::testing::parsedByPython(QByteArray::fromStdString(server.data()));
    if (parsed.isEmpty())
        GTEST_SKIP() << "no Python e-mail parser";
    EXPECT_EQ(parsed[QStringLiteral("subject")].toString(), m.subject);
    EXPECT_EQ(parsed[QStringLiteral("from")].toString(), QStringLiteral("巡檢組 <check@example.com>"));
    EXPECT_EQ(parsed[QStringLiteral("to")].toString(), QStringLiteral("site@example.com, \"Boss, Big\" <boss@example.com>"));
    EXPECT_EQ(parsed[QStringLiteral("cc")].toString(), QStringLiteral("copy@example.com"));
    EXPECT_EQ(parsed[QStringLiteral("receipt")].toString(), QStringLiteral("巡檢組 <check@example.com>"));
    EXPECT_EQ(parsed[QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(parsed[QStringLiteral("charset")].toString(), QStringLiteral("big5"));
    // Text bodies travel in canonical form, lines ended by CR LF.
    EXPECT_EQ(parsed[QStringLiteral("body")].toString(), QStringLiteral("您好：\r\n附件為本日巡檢表。\r\n.\r\n謝謝"));
    const QJsonArray files = parsed[QStringLiteral("files")].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toArray()[0].toString(), QStringLiteral("巡檢表 第1頁.pdf"));
    EXPECT_EQ(files[0].toArray()[1].toString(),
              QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(files[1].toArray()[0].toString(), QStringLiteral("plain.txt"));
}

TEST(SmtpTransport, NeverSendsTheAccountOverAConnectionWithoutTls)
{
    // The server offers AUTH but no STARTTLS.
    LoopbackSmtp server;
    SmtpServer s = loopback(server.port());
    s.authenticate = true;
    s.user = QStringLiteral("帳號");
    s.password = QStringLiteral("p@ss word");
    MailMessage m;
    m.from = QStringLiteral("a@example.com");
    m.to = {QStringLiteral("b@example.com")};
    const QString error = platform::sendMail(s, m);
    server.finish();
    EXPECT_TRUE(error.startsWith(QStringLiteral("錯誤代碼:"))) << error.toStdString();
    EXPECT_FALSE(hasCommand(server.commands(), "AUTH"));
    EXPECT_FALSE(hasCommand(server.commands(), "MAIL"));
    for (const auto &c : server.commands())
        EXPECT_EQ(c.find("p@ss"), std::string::npos) << c;
}

TEST(SmtpTransport, FailuresComeBackAsTheErrorText)
{
    const QRegularExpression shape(QStringLiteral("^錯誤代碼: *-?\\d+\\r錯誤訊息:.+\\r錯誤詳述:"),
                                   QRegularExpression::DotMatchesEverythingOption);
    MailMessage m;
    m.from = QStringLiteral("a@example.com");
    m.to = {QStringLiteral("nobody@example.com")};
    {
        LoopbackSmtp server({"nobody@example.com"});
        const QString error = platform::sendMail(loopback(server.port()), m);
        server.finish();
        EXPECT_TRUE(shape.match(error).hasMatch()) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("550"))) << error.toStdString();
        EXPECT_TRUE(server.data().empty());
    }
    int closedPort = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        closedPort = ntohs(addr.sin_port);
        ::close(fd);
    }
    EXPECT_TRUE(shape.match(platform::sendMail(loopback(closedPort), m)).hasMatch());

    const MailMessage broken[] = {
        {QStringLiteral("a@example.com"), {QStringLiteral("b@example.com\r\nRCPT TO:<x@y>")}, {}, {}, {}, false, false, {}},
        {QStringLiteral("a@example.com"), {QStringLiteral("b@example.com")}, {}, {}, {}, false, false,
         {{QStringLiteral("/no/such/attachment.pdf"), {}}}},
        {QStringLiteral("a@example.com"), {}, {}, {}, {}, false, false, {}},
    };
    for (const MailMessage &b : broken)
        EXPECT_TRUE(shape.match(platform::sendMail(loopback(closedPort), b)).hasMatch()) << b.to.join(',').toStdString();
}

TEST(SmtpTransport, HeaderTextCannotAddHeaders)
{
    MailMessage m;
    m.from = QStringLiteral("a@example.com");
    m.to = {QStringLiteral("b@example.com")};
    m.subject = QStringLiteral("Hello\r\nBcc: victim@example.com");
    m.attachments = {};
    QString error;
    const QByteArray mime = platform::buildMimeMessage(m, &error);
    ASSERT_FALSE(mime.isEmpty()) << error.toStdString();
    EXPECT_FALSE(mime.contains("\r\nBcc:"));
    EXPECT_TRUE(mime.contains("Subject: Hello  Bcc: victim@example.com\r\n"));
}

struct CharsetCase
{
    const char *body;
    const char *charset;
};

TEST(SmtpTransport, BodyIsBig5WhenItCanBeAndUtf8Otherwise)
{
    const CharsetCase cases[] = {{"中文內容", "charset=big5"}, {"plain", "charset=big5"}, {"表情 😀", "charset=utf-8"}};
    for (const CharsetCase &c : cases) {
        MailMessage m;
        m.from = QStringLiteral("a@example.com");
        m.to = {QStringLiteral("b@example.com")};
        m.body = QString::fromUtf8(c.body);
        EXPECT_TRUE(platform::buildMimeMessage(m).contains(c.charset)) << c.body;
    }
}

} // namespace
