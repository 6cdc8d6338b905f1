#pragma once

#include "base/result.h"

#include <QString>

#include <optional>

namespace platform { class TextProtector; }

// Sending e-mail through the configured SMTP server and the server settings file smtp.ini.
namespace common {

// The contents of smtp.ini: six CRLF lines — the server (at most 40 characters), "1" or "0"
// for authentication, the account and the password in protected form, the port and the
// security (0 none, 1 STARTTLS, 2 TLS). Files of older versions end after line 4; the port
// is then 25 and the security 0.
struct SmtpSettings
{
    enum Security { None = 0, StartTls = 1, Tls = 2 };
    QString server;
    bool authenticate = false;
    QString account;
    QString password;
    int port = 25;
    int security = None;

    friend bool operator==(const SmtpSettings &, const SmtpSettings &) = default;
};

// Where the mail files are. Empty members take the defaults: smtp.ini in the program's
// writable folder (common::helperAppDir()), the protection key in the user's configuration
// folder (platform::TextProtector::defaultKeyFile()), the system's certificate store.
struct MailFiles
{
    QString iniPath;
    QString keyFile;
    QString caFile;             // PEM certificates to trust instead of the system's store
    int timeoutSeconds = 120;   // one whole send
};
// The program-wide mail files (tests point them into their own folders).
MailFiles &mailFiles();
// The path of smtp.ini in use.
QString smtpIniPath();
// The protector of the account lines in use.
platform::TextProtector mailProtector();

// Reads smtp.ini at path: nullopt when the file is missing. Fails, naming the file and the
// line, when a line cannot be read (a damaged protected line, a port that is no number).
// Lines 3 and 4 in plain Base64 (older files) give their decoded text.
[[nodiscard]] base::Result<std::optional<SmtpSettings>> readSmtpIni(const QString &path,
                                                                    const platform::TextProtector &protector);

// Writes smtp.ini anew at path, all six lines, lines 3 and 4 protected; the file is readable
// and writable by its owner only. The old file stays whole until the new one replaces it.
[[nodiscard]] base::Status writeSmtpIni(const QString &path, const SmtpSettings &settings,
                                        const platform::TextProtector &protector);

// The message "沒有設定 SMTP 相關屬性!", given while smtp.ini is missing.
QString noSmtpSettingsText();

// Sends one message through the server of smtp.ini and waits until the server has taken it
// or failed (at most mailFiles().timeoutSeconds). to may list several addresses separated by
// ";" or ","; files holds attachment paths separated by CR (LF too), empty lines skipped,
// attached in list order. The body is sent in Big5, and receipts are asked for to the sender
// (Disposition-Notification-To and Return-Receipt-To). Empty when the server took the message;
// else the reason: noSmtpSettingsText() without smtp.ini (no server is contacted), the settings
// file's own failure, or the transport's text "錯誤代碼:…\r錯誤訊息:…\r錯誤詳述:…". Never throws.
[[nodiscard]] QString email(const QString &from, const QString &to, const QString &subject, const QString &body,
                            bool html, const QString &files);

} // namespace common
