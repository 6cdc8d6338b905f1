#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Short secrets (an account name, a password) kept in a text file line that holds no readable
// value. A protected line is Base64 of a marker, a nonce and the ciphertext.
//
// On Windows the data-protection service encrypts at machine scope (the key is the system's).
// Elsewhere libsodium's secretbox encrypts under a 32-byte key kept in its own file, readable by
// its owner only, made at the first protect(); the key is never written into the protected line.
class TextProtector final
{
public:
    // keyFile: where the key lives (ignored on Windows). Empty: defaultKeyFile().
    explicit TextProtector(QString keyFile = QString());

    // The user's configuration folder of the program + "mailkey.bin".
    [[nodiscard]] static QString defaultKeyFile();

    // The protected line of text (UTF-8 inside); makes the key file when there is none.
    [[nodiscard]] base::Result<QString> protect(const QString &text) const;

    // The value of a stored line. A protected line gives its text. A Base64 line that is not
    // protected is a line of an older file, whose decoded bytes are the value (UTF-8, else Big5).
    // Fails, naming no secret, when the line is not Base64 or carries the marker but does not
    // decrypt (another machine's key, a damaged line). An empty line is the empty value.
    [[nodiscard]] base::Result<QString> unprotect(const QString &line) const;

    // True when line carries the protected form's marker.
    [[nodiscard]] static bool isProtected(const QString &line);

    const QString &keyFile() const { return m_keyFile; }

private:
    [[nodiscard]] base::Result<QByteArray> key(bool create) const;
    // The text of a decoded protected line (marker included).
    [[nodiscard]] base::Result<QString> openSealed(const QByteArray &bytes) const;

    QString m_keyFile;
};

} // namespace platform
