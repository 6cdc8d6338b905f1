#include "common/mail.h"

#include "common/tablehelpers.h"
#include "platform/protectedtext.h"
#include "platform/smtptransport.h"
#include "platform/textencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <exception>

namespace common {

namespace {

QString lineFailure(const QString &path, int line, const QString &why)
{
    return QStringLiteral("郵件伺服器設定檔 %1 第 %2 行無法讀取：%3").arg(QDir::toNativeSeparators(path)).arg(line).arg(why);
}

} // namespace

MailFiles &mailFiles()
{
    static MailFiles files;
    return files;
}

QString smtpIniPath()
{
    if (!mailFiles().iniPath.isEmpty())
        return mailFiles().iniPath;
    return QDir(helperAppDir()).filePath(QStringLiteral("smtp.ini"));
}

platform::TextProtector mailProtector()
{
    return platform::TextProtector(mailFiles().keyFile);
}

QString noSmtpSettingsText()
{
    return QStringLiteral("沒有設定 SMTP 相關屬性!");
}

base::Result<std::optional<SmtpSettings>> readSmtpIni(const QString &path, const platform::TextProtector &protector)
{
    QFile f(path);
    if (!f.exists())
        return std::optional<SmtpSettings>();
    if (!f.open(QIODevice::ReadOnly))
        return base::fail(QStringLiteral("無法讀取郵件伺服器設定檔 ") + QDir::toNativeSeparators(path));
    const QString text = platform::fromUtf8OrBig5(f.read(64 * 1024));
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    while (lines.size() < 6)
        lines.append(QString());

    SmtpSettings s;
    s.server = lines[0].trimmed();
    s.authenticate = lines[1].trimmed().toInt() != 0;
    const base::Result<QString> account = protector.unprotect(lines[2]);
    if (!account.ok())
        return base::fail(lineFailure(path, 3, account.error()));
    const base::Result<QString> password = protector.unprotect(lines[3]);
    if (!password.ok())
        return base::fail(lineFailure(path, 4, password.error()));
    s.account = account.value().trimmed();
    s.password = password.value().trimmed();
    if (const QString port = lines[4].trimmed(); !port.isEmpty()) {
        bool ok = false;
        s.port = port.toInt(&ok);
        if (!ok || s.port < 1 || s.port > 65535)
            return base::fail(lineFailure(path, 5, QStringLiteral("連接埠必須是 1 到 65535 的數字")));
    }
    if (const QString security = lines[5].trimmed(); !security.isEmpty()) {
        bool ok = false;
        s.security = security.toInt(&ok);
        if (!ok || s.security < SmtpSettings::None || s.security > SmtpSettings::Tls)
            return base::fail(lineFailure(path, 6, QStringLiteral("加密方式必須是 0、1 或 2")));
    }
    return std::optional<SmtpSettings>(s);
}

base::Status writeSmtpIni(const QString &path, const SmtpSettings &settings, const platform::TextProtector &protector)
{
    const base::Result<QString> account = protector.protect(settings.account.trimmed());
    if (!account.ok())
        return account.failure();
    const base::Result<QString> password = protector.protect(settings.password.trimmed());
    if (!password.ok())
        return password.failure();
    const QStringList lines{settings.server.trimmed(), settings.authenticate ? QStringLiteral("1") : QStringLiteral("0"),
                            account.value(), password.value(), QString::number(settings.port),
                            QString::number(settings.security)};
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += l.toUtf8() + "\r\n";

    const QString failed = QStringLiteral("無法寫入郵件伺服器設定檔 ") + QDir::toNativeSeparators(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return base::fail(failed);
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return base::fail(failed);
    }
    if (!f.commit())
        return base::fail(failed);
    return base::ok();
}

QString email(const QString &from, const QString &to, const QString &subject, const QString &body, bool html,
              const QString &files)
{
    try {
        const QString path = smtpIniPath();
        if (!QFileInfo::exists(path))
            return noSmtpSettingsText();
        const base::Result<std::optional<SmtpSettings>> read = readSmtpIni(path, mailProtector());
        if (!read.ok())
            return read.error();
        if (!read.value())
            return noSmtpSettingsText();
        const SmtpSettings &s = *read.value();

        platform::SmtpServer server;
        server.host = s.server;
        server.port = s.port;
        server.authenticate = s.authenticate;
        if (s.authenticate) {
            server.user = s.account;
            server.password = s.password;
        }
        server.security = s.security == SmtpSettings::Tls        ? platform::SmtpServer::Security::Ssl
                          : s.security == SmtpSettings::StartTls ? platform::SmtpServer::Security::StartTls
                                                                 : platform::SmtpServer::Security::None;
        server.caFile = mailFiles().caFile;
        server.timeoutSeconds = mailFiles().timeoutSeconds;

        platform::MailMessage m;
        m.from = from.trimmed();
        for (const QString &a : to.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
            if (!a.trimmed().isEmpty())
                m.to.append(a.trimmed());
        m.subject = subject;
        m.body = body;
        m.html = html;
        m.requestReceipt = true;
        for (const QString &line : files.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            if (!line.trimmed().isEmpty())
                m.attachments.append({line.trimmed(), QString()});
        return platform::sendMail(server, m);
    } catch (const std::exception &e) {
        return platform::mailErrorText(-1, QString::fromLocal8Bit(e.what()), QString());
    }
}

} // namespace common
