#include "platform/smtptransport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

bool isPlainAscii(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// RFC 2047 encoded words (UTF-8, base64), each at most 75 characters, joined by folding white space.
QByteArray encodeWords(const QString &text, const QByteArray &separator = "\r\n ")
{
    if (isPlainAscii(text))
        return text.toLatin1();
    QByteArrayList words;
    QByteArray chunk;
    const QList<uint> points = text.toUcs4();
    for (uint cp : points) {
        const QByteArray bytes = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1).toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            words.append(chunk);
            chunk.clear();
        }
        chunk.append(bytes);
    }
    if (!chunk.isEmpty())
        words.append(chunk);
    QByteArray out;
    for (const QByteArray &w : words) {
        if (!out.isEmpty())
            out += separator;
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray quotedAscii(const QString &text)
{
    QByteArray q = text.toLatin1();
    q.replace("\\", "\\\\");
    q.replace("\"", "\\\"");
    return '"' + q + '"';
}

QString withoutLineBreaks(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

QByteArray addressHeader(const QStringList &addresses)
{
    QByteArray out;
    for (const QString &a : addresses) {
        const QString bare = mailAddress(a);
        const int lt = a.indexOf(QLatin1Char('<'));
        QString name = lt > 0 ? a.left(lt).trimmed() : QString();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        if (!out.isEmpty())
            out += ",\r\n ";
        if (name.isEmpty())
            out += bare.toUtf8();
        else
            out += (isPlainAscii(name) ? quotedAscii(name) : encodeWords(name)) + " <" + bare.toUtf8() + '>';
    }
    return out;
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

QByteArray contentTypeFor(const QString &name)
{
    static const struct { const char *suffix; const char *type; } types[] = {
        {"pdf", "application/pdf"}, {"xls", "application/vnd.ms-excel"}, {"txt", "text/plain"},
        {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"zip", "application/zip"},
    };
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const auto &t : types) {
        if (suffix == QLatin1String(t.suffix))
            return t.type;
    }
    return "application/octet-stream";
}

QByteArray percentEncoded(const QString &name)
{
    return QUrl::toPercentEncoding(name, QByteArray(), QByteArray("'*%()<>@,;:\\\"/[]?="));
}

QByteArray randomToken()
{
    const quint64 a = QRandomGenerator::global()->generate64();
    const quint64 b = QRandomGenerator::global()->generate64();
    return QByteArray::number(a, 16) + QByteArray::number(b, 16);
}

QByteArray dateHeader()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1()
           + (offset < 0 ? '-' : '+')
           + QByteArray::number(absOffset / 60).rightJustified(2, '0')
           + QByteArray::number(absOffset % 60).rightJustified(2, '0');
}

QByteArray bodyPart(const MailMessage &m)
{
    QString text = m.body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringEncoder big5("windows-950");
    QByteArray bytes = big5.encode(text);
    QByteArray charset = "big5";
    if (big5.hasError()) {
        bytes = text.toUtf8();
        charset = "utf-8";
    }
    return "Content-Type: " + QByteArray(m.html ? "text/html" : "text/plain") + "; charset=" + charset
           + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(bytes);
}

struct Upload
{
    QByteArray data;
    qsizetype pos = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *up = static_cast<Upload *>(user);
    const size_t room = size * count;
    const size_t left = size_t(up->data.size() - up->pos);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, up->data.constData() + up->pos, n);
    up->pos += qsizetype(n);
    return n;
}

} // namespace

QString mailErrorText(long code, const QString &message, const QString &details)
{
    return QStringLiteral("錯誤代碼:%1\r錯誤訊息:%2\r錯誤詳述:%3").arg(code, 10).arg(message, details);
}

QString mailAddress(const QString &address)
{
    const int lt = address.lastIndexOf(QLatin1Char('<'));
    const int gt = address.lastIndexOf(QLatin1Char('>'));
    if (lt >= 0 && gt > lt)
        return address.mid(lt + 1, gt - lt - 1).trimmed();
    return address.trimmed();
}

QByteArray buildMimeMessage(const MailMessage &m, QString *error)
{
    QStringList all = m.to + m.cc;
    all.append(m.from);
    for (const QString &a : all) {
        const QString bare = mailAddress(a);
        if (hasLineBreak(a) || bare.isEmpty() || bare.contains(QLatin1Char('<')) || bare.contains(QLatin1Char('>'))
            || bare.contains(QLatin1Char(' '))) {
            if (error)
                *error = QStringLiteral("電子郵件地址錯誤: ") + withoutLineBreaks(a);
            return QByteArray();
        }
    }

    QByteArray out;
    out += "Date: " + dateHeader() + "\r\n";
    out += "From: " + addressHeader({m.from}) + "\r\n";
    if (!m.to.isEmpty())
        out += "To: " + addressHeader(m.to) + "\r\n";
    if (!m.cc.isEmpty())
        out += "Cc: " + addressHeader(m.cc) + "\r\n";
    out += "Subject: " + encodeWords(withoutLineBreaks(m.subject)) + "\r\n";
    const QString fromAddress = mailAddress(m.from);
    const int at = fromAddress.indexOf(QLatin1Char('@'));
    out += "Message-ID: <" + randomToken() + '@' + (at >= 0 ? fromAddress.mid(at + 1).toUtf8() : "re50") + ">\r\n";
    if (m.requestReceipt) {
        out += "Disposition-Notification-To: " + addressHeader({m.from}) + "\r\n";
        out += "Return-Receipt-To: " + addressHeader({m.from}) + "\r\n";
    }
    out += "MIME-Version: 1.0\r\n";

    if (m.attachments.isEmpty()) {
        out += bodyPart(m);
        return out;
    }
    const QByteArray boundary = "=_RE50_" + randomToken();
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + bodyPart(m);
    for (const MailAttachment &a : m.attachments) {
        QFile f(a.path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("無法讀取附件 ") + a.path;
            return QByteArray();
        }
        const QString name = withoutLineBreaks(a.name.isEmpty() ? QFileInfo(a.path).fileName() : a.name);
        const QByteArray shown = isPlainAscii(name) ? quotedAscii(name) : '"' + encodeWords(name, " ") + '"';
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + contentTypeFor(name) + ";\r\n name=" + shown + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment;\r\n filename*=UTF-8''" + percentEncoded(name) + ";\r\n filename="
               + shown + "\r\n\r\n";
        out += base64Lines(f.readAll());
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

QString sendMail(const SmtpServer &server, const MailMessage &message)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    if (message.to.isEmpty() && message.cc.isEmpty())
        return mailErrorText(-1, QStringLiteral("沒有收件人"), QString());
    QString buildError;
    Upload upload;
    upload.data = buildMimeMessage(message, &buildError);
    if (upload.data.isEmpty())
        return mailErrorText(-1, QStringLiteral("無法建立郵件"), buildError);
    if (server.host.trimmed().isEmpty() || hasLineBreak(server.host) || server.host.contains(QLatin1Char('/')))
        return mailErrorText(-1, QStringLiteral("郵件伺服器錯誤"), withoutLineBreaks(server.host));

    CURL *curl = curl_easy_init();
    if (!curl)
        return mailErrorText(-1, QStringLiteral("無法啟動郵件傳送"), QString());

    QString host = server.host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QByteArray url = (server.security == SmtpServer::Security::Ssl ? QByteArray("smtps://") : QByteArray("smtp://"))
                           + host.toUtf8() + ':' + QByteArray::number(server.port);
    const QByteArray from = '<' + mailAddress(message.from).toUtf8() + '>';
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    curl_slist *rcpt = nullptr;
    for (const QString &a : message.to + message.cc)
        rcpt = curl_slist_append(rcpt, ('<' + mailAddress(a).toUtf8() + '>').constData());

    char details[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
#endif
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, details);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(server.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(server.timeoutSeconds < 30 ? server.timeoutSeconds : 30));
    // Credentials never travel in clear: with an account TLS is required, without one it is
    // taken whenever the server offers it.
    const bool tlsRequired = server.security != SmtpServer::Security::None || server.authenticate;
    curl_easy_setopt(curl, CURLOPT_USE_SSL, tlsRequired ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(server.caFile);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (server.authenticate) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }

    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
        return mailErrorText(long(code), QString::fromUtf8(curl_easy_strerror(code)), QString::fromUtf8(details));
    return QString();
}

} // namespace platform
