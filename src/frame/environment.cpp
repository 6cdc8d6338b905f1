#include "frame/environment.h"

#include "db/storedtext.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace frame {

namespace {

QString &runUserdir();

void makeWritable(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner
                                    | QFileDevice::WriteUser | QFileDevice::ReadOwner
                                    | QFileDevice::ExeOwner);
}

} // namespace

double oleFontSize(double dpiY)
{
    return dpiY > 0 ? 1152.0 / dpiY : 12.0;
}

double GetScreenDPI()
{
    QScreen *screen = nullptr;
    if (QWindow *w = QGuiApplication::focusWindow())
        screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QString tempRoot(const QString &systemTemp)
{
    return db::withTrailingSeparator(QDir::fromNativeSeparators(systemTemp)) + QStringLiteral("RE50/");
}

QString runTempDir(const QString &systemTemp, qint64 pid)
{
    return tempRoot(systemTemp) + QString::number(pid) + QLatin1Char('/');
}

namespace {

// folder as a plain folder of this user with mode 0700: made when missing, its mode narrowed
// when it is ours. False when it exists as something else or belongs to another user.
bool ownerOnlyFolder(const QString &folder)
{
#ifdef Q_OS_WIN
    return QFileInfo(folder).isDir() || QDir().mkpath(folder);
#else
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        QString parent = QDir::cleanPath(folder);
        parent = parent.left(parent.lastIndexOf(QLatin1Char('/')));
        if (!parent.isEmpty() && !QDir().mkpath(parent))
            return false;
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(path.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 07777) == 0700 || ::chmod(path.constData(), 0700) == 0;
#endif
}

} // namespace

QString ownTempRoot(const QString &systemTemp)
{
    const QString shared = tempRoot(systemTemp);
    if (ownerOnlyFolder(shared))
        return shared;
#ifdef Q_OS_WIN
    return QString();
#else
    // The shared name was taken by another user first; ours carries the user id.
    const QString own = db::withTrailingSeparator(QDir::fromNativeSeparators(systemTemp)) + QStringLiteral("RE50-%1/").arg(::geteuid());
    return ownerOnlyFolder(own) ? own : QString();
#endif
}

bool makeRunTempDir(const QString &runDir)
{
    QString root = QDir::cleanPath(runDir);
    root = root.left(root.lastIndexOf(QLatin1Char('/')));
    if (!QFileInfo(root).isDir() && !ownerOnlyFolder(root))
        return false;
    if (!QDir().mkpath(runDir))
        return false;
    return QFile::setPermissions(runDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool processRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

int removeStaleRunFolders(const QString &root, const std::function<bool(qint64)> &isRunning)
{
    int removed = 0;
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        bool numeric = false;
        const qint64 pid = fi.fileName().toLongLong(&numeric);
        if (numeric && pid > 0 && !fi.isSymLink() && !isRunning(pid) && removeTree(fi.filePath()))
            ++removed;
    }
    return removed;
}

QString programFolder(const QString &exeDir, const QString &fallbackDir)
{
    if (platform::isWritableFolder(exeDir))
        return db::withTrailingSeparator(QDir::fromNativeSeparators(exeDir));
    QDir().mkpath(fallbackDir);
    return db::withTrailingSeparator(QDir::fromNativeSeparators(fallbackDir));
}

QString userFolder(const QString &configDir)
{
    const QString folder = configDir.isEmpty() ? QDir::home().filePath(QStringLiteral(".config/RE50")) : configDir;
    QDir().mkpath(folder);
    return db::withTrailingSeparator(QDir::fromNativeSeparators(folder));
}

bool appendDebugEntry(const QString &appdir, const QDateTime &now, const QString &gsExe)
{
    QFile f(db::withTrailingSeparator(QDir::fromNativeSeparators(appdir)) + QStringLiteral("debug.txt"));
    if (!f.exists() || !f.open(QIODevice::ReadWrite))
        return false;
    QByteArray line;
    if (f.size() > 0) {
        f.seek(f.size() - 1);
        if (f.read(1) != "\n")
            line += '\n';
    }
    line += now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toUtf8();
    line += " GhostScriptExe=" + gsExe.toUtf8() + '\n';
    f.seek(f.size());
    return f.write(line) == line.size();
}

void recordFailure(const QString &text)
{
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toUtf8()
                            + ' ' + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    // the program folder's debug.txt, else the one in the run's user folder
    for (const QString &folder : {appdir(), runUserdir()}) {
        if (folder.isEmpty())
            continue;
        QFile f(db::withTrailingSeparator(QDir::fromNativeSeparators(folder)) + QStringLiteral("debug.txt"));
        if (f.exists() && f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            (void)f.write(line);
            return;
        }
    }
}

void removeTemporaryTree(const QString &folder)
{
    if (!removeTree(folder))
        recordFailure(QStringLiteral("無法刪除暫存資料夾 ") + QDir::toNativeSeparators(folder));
}

bool removeTree(const QString &folder)
{
    const QFileInfo top(folder);
    if (!top.exists() && !top.isSymLink())
        return true;
    if (!top.isDir() || top.isSymLink()) {
        makeWritable(folder);
        return QFile::remove(folder);
    }
    makeWritable(folder);
    // Open every folder first so that read-only folders give up their entries.
    QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (dirs.hasNext()) {
        const QFileInfo fi = dirs.nextFileInfo();
        if (!fi.isSymLink())
            makeWritable(fi.filePath());
    }
    QDir d(folder);
    if (d.removeRecursively())
        return true;
    // Files marked read-only: clear the mark and try once more.
    QDirIterator files(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        makeWritable(files.next());
    return d.removeRecursively();
}

StartupOptions currentOptions()
{
    StartupOptions o;
    o.exeDir = QCoreApplication::applicationDirPath();
    o.configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    o.systemTemp = QDir::tempPath();
    o.pid = QCoreApplication::applicationPid();
    return o;
}

namespace {
QString &runAppdir()
{
    static QString folder;
    return folder;
}
QString &runUserdir()
{
    static QString folder;
    return folder;
}
} // namespace

QString appdir()
{
    if (!runAppdir().isEmpty())
        return runAppdir();
    return db::withTrailingSeparator(QDir::fromNativeSeparators(currentOptions().exeDir));
}

void setAppdir(const QString &folder)
{
    runAppdir() = folder;
}

QString userdir()
{
    if (!runUserdir().isEmpty())
        return runUserdir();
    return userFolder(currentOptions().configDir);
}

void setUserdir(const QString &folder)
{
    runUserdir() = folder;
}

} // namespace frame
