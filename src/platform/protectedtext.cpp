#include "platform/protectedtext.h"

#include "platform/textencoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Text never starts with a NUL, so no line of an older file carries the marker.
const QByteArray &marker()
{
    static const QByteArray m("\0RE50S1", 7);
    return m;
}

#ifndef Q_OS_WIN
constexpr qsizetype kKeyBytes = crypto_secretbox_KEYBYTES;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Writes bytes to a new file of mode 0600 at path; fails when the file exists.
base::Status writeOwnerOnly(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return base::fail(QStringLiteral("無法建立金鑰檔 ") + QDir::toNativeSeparators(path));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool whole = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole) {
        ::unlink(name.constData());
        return base::fail(QStringLiteral("無法寫入金鑰檔 ") + QDir::toNativeSeparators(path));
    }
    return base::ok();
}
#endif

} // namespace

TextProtector::TextProtector(QString keyFile) : m_keyFile(keyFile.isEmpty() ? defaultKeyFile() : std::move(keyFile))
{
}

QString TextProtector::defaultKeyFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral(".config/RE50"));
    return QDir(folder).filePath(QStringLiteral("mailkey.bin"));
}

bool TextProtector::isProtected(const QString &line)
{
    const auto decoded = QByteArray::fromBase64Encoding(line.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.startsWith(marker());
}

base::Result<QString> TextProtector::unprotect(const QString &line) const
{
    const QByteArray ascii = line.trimmed().toLatin1();
    if (ascii.isEmpty())
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return base::fail(QStringLiteral("資料格式錯誤"));
    if (!decoded.decoded.startsWith(marker()))
        return fromUtf8OrBig5(decoded.decoded);
    return openSealed(decoded.decoded);
}

#ifdef Q_OS_WIN

base::Result<QByteArray> TextProtector::key(bool) const
{
    return QByteArray();
}

base::Result<QString> TextProtector::protect(const QString &text) const
{
    QByteArray plain = text.toUtf8();
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE *>(plain.data())};
    DATA_BLOB out{0, nullptr};
    if (!CryptProtectData(&in, L"RE50", nullptr, nullptr, nullptr,
                          CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out))
        return base::fail(QStringLiteral("無法加密資料 (錯誤 %1)").arg(GetLastError()));
    const QByteArray sealed(reinterpret_cast<const char *>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return QString::fromLatin1((marker() + sealed).toBase64());
}

base::Result<QString> TextProtector::openSealed(const QByteArray &bytes) const
{
    QByteArray sealed = bytes.mid(marker().size());
    DATA_BLOB in{DWORD(sealed.size()), reinterpret_cast<BYTE *>(sealed.data())};
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return base::fail(QStringLiteral("無法解開加密資料"));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(out.pbData), qsizetype(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return text;
}

#else

base::Result<QByteArray> TextProtector::key(bool create) const
{
    if (!sodiumReady())
        return base::fail(QStringLiteral("無法啟動加密程式庫"));
    QFile f(m_keyFile);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return base::fail(QStringLiteral("無法讀取金鑰檔 ") + QDir::toNativeSeparators(m_keyFile));
        const QByteArray bytes = f.read(kKeyBytes + 1);
        if (bytes.size() != kKeyBytes)
            return base::fail(QStringLiteral("金鑰檔已損壞 ") + QDir::toNativeSeparators(m_keyFile));
        return bytes;
    }
    if (!create)
        return base::fail(QStringLiteral("找不到金鑰檔 ") + QDir::toNativeSeparators(m_keyFile));

    const QFileInfo info(m_keyFile);
    if (!QDir().mkpath(info.absolutePath()))
        return base::fail(QStringLiteral("無法建立資料夾 ") + QDir::toNativeSeparators(info.absolutePath()));
    QByteArray fresh(kKeyBytes, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(fresh.data()));
    // Written whole under a name of its own, then linked into place: two first saves at once
    // end with one key, the one linked first.
    const QString staging = m_keyFile + QStringLiteral(".%1.%2")
                                            .arg(QCoreApplication::applicationPid())
                                            .arg(QRandomGenerator::global()->generate(), 0, 16);
    base::Status written = writeOwnerOnly(staging, fresh);
    sodium_memzero(fresh.data(), size_t(fresh.size()));
    if (!written.ok())
        return written.failure();
    const int linked = ::link(QFile::encodeName(staging).constData(), QFile::encodeName(m_keyFile).constData());
    const int linkError = errno;
    ::unlink(QFile::encodeName(staging).constData());
    if (linked != 0 && linkError != EEXIST)
        return base::fail(QStringLiteral("無法建立金鑰檔 ") + QDir::toNativeSeparators(m_keyFile));
    return key(false);
}

base::Result<QString> TextProtector::protect(const QString &text) const
{
    base::Result<QByteArray> k = key(true);
    if (!k.ok())
        return k.failure();
    const QByteArray plain = text.toUtf8();
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray sealed(plain.size() + qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(sealed.data()),
                          reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(k.value().constData()));
    return QString::fromLatin1((marker() + nonce + sealed).toBase64());
}

base::Result<QString> TextProtector::openSealed(const QByteArray &bytes) const
{
    const qsizetype head = marker().size() + qsizetype(crypto_secretbox_NONCEBYTES);
    if (bytes.size() < head + qsizetype(crypto_secretbox_MACBYTES))
        return base::fail(QStringLiteral("加密資料已損壞"));
    base::Result<QByteArray> k = key(false);
    if (!k.ok())
        return base::fail(QStringLiteral("無法解開加密資料：") + k.error());
    QByteArray plain(bytes.size() - head - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   reinterpret_cast<const unsigned char *>(bytes.constData() + head),
                                   quint64(bytes.size() - head),
                                   reinterpret_cast<const unsigned char *>(bytes.constData() + marker().size()),
                                   reinterpret_cast<const unsigned char *>(k.value().constData()))
        != 0)
        return base::fail(QStringLiteral("無法解開加密資料"));
    return QString::fromUtf8(plain);
}

#endif

} // namespace platform
