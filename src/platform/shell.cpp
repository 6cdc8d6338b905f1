#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#include <lmcons.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

bool looksLikeAddress(const QString &target)
{
    static const char *const schemes[] = {"http://", "https://", "mailto:", "ftp://", "file://"};
    for (const char *s : schemes) {
        if (target.startsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

OpenCommand openCommand(const QString &target)
{
    OpenCommand cmd;
    const QString t = target.trimmed();
    if (t.isEmpty())
        return cmd;
    const QString argument = looksLikeAddress(t) ? t : QFileInfo(t).absoluteFilePath();
#ifdef Q_OS_MACOS
    cmd.program = QStringLiteral("open");
#else
    cmd.program = QStringLiteral("xdg-open");
#endif
    cmd.arguments = {argument};
    return cmd;
}

bool openWithDesktop(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty() || (!looksLikeAddress(t) && !QFileInfo::exists(t)))
        return false;
#ifdef Q_OS_WIN
    const QString native = looksLikeAddress(t) ? t : QDir::toNativeSeparators(QFileInfo(t).absoluteFilePath());
    const auto r = reinterpret_cast<quintptr>(ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(native.utf16()),
                                                            nullptr, nullptr, SW_SHOWNORMAL));
    return r > 32;
#else
    const OpenCommand cmd = openCommand(t);
    return QProcess::startDetached(cmd.program, cmd.arguments);
#endif
}

QString osUserName()
{
#ifdef Q_OS_WIN
    wchar_t buffer[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (GetUserNameW(buffer, &size))
        return QString::fromWCharArray(buffer, int(size) - 1);
    return qEnvironmentVariable("USERNAME");
#else
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
#endif
}

QString documentsFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    QDir().mkpath(dir);
    return dir;
}

bool isWritableFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".re50-probe-XXXXXX")));
    return probe.open();
}

QString writableProgramFolder(const QString &folder)
{
    if (isWritableFolder(folder))
        return folder;
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::home().filePath(QStringLiteral(".RE50"));
    QDir().mkpath(data);
    return data;
}

QString createRunTempFolder()
{
    const QString base = QDir::temp().filePath(QStringLiteral("RE50"));
    if (!QDir().mkpath(base))
        return QString();
    QTemporaryDir dir(base + QStringLiteral("/run-XXXXXX"));
    if (!dir.isValid())
        return QString();
    dir.setAutoRemove(false);
    return dir.path() + QLatin1Char('/');
}

bool isReadOnly(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
#ifdef Q_OS_WIN
    const DWORD attrs = GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()));
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY);
#else
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (QFile::permissions(path) & writeBits) == 0;
#endif
}

bool setReadOnly(const QString &path, bool readOnly)
{
    if (!QFileInfo::exists(path))
        return false;
    QFileDevice::Permissions p = QFile::permissions(path);
    if (readOnly)
        p &= ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    else
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    return QFile::setPermissions(path, p);
}

bool clearHiddenAndReadOnly(const QString &path)
{
#ifdef Q_OS_WIN
    const auto native = reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16());
    const DWORD attrs = GetFileAttributesW(native);
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return false;
    return SetFileAttributesW(native, attrs & ~(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY)) != 0;
#else
    return setReadOnly(path, false);
#endif
}

} // namespace platform
