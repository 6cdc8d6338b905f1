#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

struct MailAttachment
{
    QString path; // file to attach
    QString name; // name shown to the recipient; the file's name when empty
};

struct MailMessage
{
    QString from; // "addr@host" or "Name <addr@host>"
    QStringList to;
    QStringList cc;
    QString subject;
    QString body;
    bool html = false;
    // Asks the recipient's system for read receipts to the sender
    // (Disposition-Notification-To and Return-Receipt-To).
    bool requestReceipt = false;
    QList<MailAttachment> attachments;
};

// How the connection is secured. None still switches to TLS by STARTTLS whenever the server
// offers it, and requires it when the account is sent; StartTls requires STARTTLS; Ssl speaks
// TLS from the first byte. Certificates are checked against caFile, else the system's store.
struct SmtpServer
{
    enum class Security { None, StartTls, Ssl };
    QString host;
    int port = 25;
    bool authenticate = false; // user and password are sent only when set, and only over TLS
    QString user;
    QString password;
    Security security = Security::None;
    QString caFile;            // PEM certificates to trust instead of the system's store
    int timeoutSeconds = 120;  // whole transfer
};

// The message as MIME text (CRLF lines): UTF-8 headers in RFC 2047 words, attachment names also
// in RFC 2231 form, the body in Big5 when it can hold it (else UTF-8), body and attachments in
// base64. Empty, with *error set, when an attachment cannot be read or an address holds a line break.
[[nodiscard]] QByteArray buildMimeMessage(const MailMessage &message, QString *error = nullptr);

// The bare address of "Name <addr>" or "addr".
[[nodiscard]] QString mailAddress(const QString &address);

// "錯誤代碼:" + code right-aligned in ten places, CR, "錯誤訊息:" + message, CR, "錯誤詳述:" + details.
[[nodiscard]] QString mailErrorText(long code, const QString &message, const QString &details);

// Sends one message. Empty on success; otherwise mailErrorText() of the failure.
[[nodiscard]] QString sendMail(const SmtpServer &server, const MailMessage &message);

} // namespace platform
