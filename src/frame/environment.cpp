#include "frame/environment.h"

#include "platform/shell.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace frame {

namespace {

QString withSeparator(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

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
    return withSeparator(systemTemp) + QStringLiteral("RE50/");
}

QString runTempDir(const QString &systemTemp, qint64 pid)
{
    return tempRoot(systemTemp) + QString::number(pid) + QLatin1Char('/');
}

QString programFolder(const QString &exeDir, const QString &fallbackDir)
{
    if (platform::isWritableFolder(exeDir))
        return withSeparator(exeDir);
    QDir().mkpath(fallbackDir);
    return withSeparator(fallbackDir);
}

bool appendDebugEntry(const QString &appdir, const QDateTime &now, const QString &gsExe)
{
    QFile f(withSeparator(appdir) + QStringLiteral("debug.txt"));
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

} // namespace frame
