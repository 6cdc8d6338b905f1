#pragma once

// A local SMTP server for tests: mailserver.py (aiosmtpd) run as a child process on 127.0.0.1,
// with a certificate made for the test run by openssl. Every wait is bounded; the process is
// ended when the object goes.

#include "tools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#ifndef RE50_MAIL_SERVER_SCRIPT
#error "RE50_MAIL_SERVER_SCRIPT names mailserver.py"
#endif

namespace platform::testing {

struct MailServerOptions
{
    enum class Mode { Plain, StartTls, Tls };
    Mode mode = Mode::Plain;
    bool auth = false;              // offers AUTH PLAIN and LOGIN, accepting user and password only
    QString user;
    QString password;
    bool refuse = false;            // answers MAIL FROM with 550
};

class LocalMailServer
{
public:
    // Why the server cannot run here (no Python with aiosmtpd, no openssl); empty when it can.
    static QString unavailableReason()
    {
        if (python().isEmpty())
            return QStringLiteral("python3-aiosmtpd is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            return QStringLiteral("openssl is not installed");
        if (certificate().isEmpty())
            return QStringLiteral("openssl could not make a certificate");
        return QString();
    }

    explicit LocalMailServer(const MailServerOptions &options)
    {
        QStringList args{QStringLiteral(RE50_MAIL_SERVER_SCRIPT), QStringLiteral("--out"), m_out.path(),
                         QStringLiteral("--lifetime"), QStringLiteral("60")};
        if (options.mode != MailServerOptions::Mode::Plain) {
            args << QStringLiteral("--mode")
                 << (options.mode == MailServerOptions::Mode::Tls ? QStringLiteral("tls") : QStringLiteral("starttls"))
                 << QStringLiteral("--cert") << certificate() << QStringLiteral("--key") << certificateKey();
        }
        if (options.auth)
            args << QStringLiteral("--auth") << QStringLiteral("--user") << options.user << QStringLiteral("--password")
                 << options.password;
        if (options.refuse)
            args << QStringLiteral("--refuse");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QDir(m_out.path()).filePath(QStringLiteral("stderr.txt")));
        m_process.start(python(), args);
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            if (!m_process.waitForReadyRead(10000))
                break;
        if (m_process.canReadLine())
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~LocalMailServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    LocalMailServer(const LocalMailServer &) = delete;
    LocalMailServer &operator=(const LocalMailServer &) = delete;

    // 0 when the server did not start.
    int port() const { return m_port; }
    // The CA file that verifies the server's certificate.
    static QString caFile() { return certificate(); }
    // What the server's error output holds (for failure messages).
    QString errors() const { return QString::fromUtf8(readFile(path(QStringLiteral("stderr.txt")))); }

    // The command verbs received so far, in order.
    QStringList commands() const { return lines(QStringLiteral("commands.txt")); }
    // "mechanism user password" of each login tried.
    QStringList logins() const { return lines(QStringLiteral("auth.txt")); }
    // The messages received, in order, as the client sent them.
    QList<QByteArray> messages() const
    {
        QList<QByteArray> out;
        for (int n = 1; QFile::exists(path(QStringLiteral("message-%1.eml").arg(n))); ++n)
            out << readFile(path(QStringLiteral("message-%1.eml").arg(n)));
        return out;
    }
    // "from <addr>", "to <addr>" ..., "tls yes|no" of message n (from 1).
    QStringList envelope(int n) const { return lines(QStringLiteral("envelope-%1.txt").arg(n)); }

private:
    // Runs program to its end within 60 s; false when it could not run, failed or took longer.
    static bool runBounded(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForStarted(10000))
            return false;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(10000);
            return false;
        }
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static QString python()
    {
        static const QString p = [] {
            for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
                const QString exe = candidate.startsWith(QLatin1Char('/')) ? candidate
                                                                           : QStandardPaths::findExecutable(candidate);
                if (!exe.isEmpty() && QFile::exists(exe)
                    && runBounded(exe, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd.smtp")}))
                    return exe;
            }
            return QString();
        }();
        return p;
    }
    // A self-signed certificate for 127.0.0.1, made once for the test run.
    static QTemporaryDir &certificateFolder()
    {
        static QTemporaryDir dir;
        return dir;
    }
    static QString certificateKey() { return QDir(certificateFolder().path()).filePath(QStringLiteral("key.pem")); }
    static QString certificate()
    {
        static const QString cert = [] {
            const QString path = QDir(certificateFolder().path()).filePath(QStringLiteral("cert.pem"));
            const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
            const bool made = !openssl.isEmpty() && runBounded(openssl,
                                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                       certificateKey(), QStringLiteral("-out"), path, QStringLiteral("-days"),
                                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
            return made && QFile::exists(path) ? path : QString();
        }();
        return cert;
    }
    QString path(const QString &name) const { return QDir(m_out.path()).filePath(name); }
    QStringList lines(const QString &name) const
    {
        QStringList out;
        for (const QByteArray &l : readFile(path(name)).split('\n'))
            if (!l.isEmpty())
                out << QString::fromUtf8(l);
        return out;
    }

    QTemporaryDir m_out;
    QProcess m_process;
    int m_port = 0;
};

} // namespace platform::testing
