#include "frame/environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(DebugLog, AppendsOneLinePerStartOnlyWhenTheFileExists)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("debug.txt"));
    const QDateTime t1(QDate(2024, 3, 15), QTime(8, 30, 5));
    const QDateTime t2(QDate(2024, 3, 16), QTime(9, 0, 0));

    EXPECT_FALSE(frame::appendDebugEntry(dir.path(), t1, QStringLiteral("/usr/lib/libgs.so.10")));
    EXPECT_FALSE(QFile::exists(log)) << "no file, nothing logged";

    struct Case
    {
        QByteArray before;
        QByteArray after;
    } const cases[] = {
        {"", "2024/03/15 08:30:05 GhostScriptExe=/usr/lib/libgs.so.10\n"},
        {"old entry", "old entry\n2024/03/15 08:30:05 GhostScriptExe=/usr/lib/libgs.so.10\n"},
        {"old entry\n", "old entry\n2024/03/15 08:30:05 GhostScriptExe=/usr/lib/libgs.so.10\n"},
    };
    for (const Case &c : cases) {
        writeFile(log, c.before);
        EXPECT_TRUE(frame::appendDebugEntry(dir.path(), t1, QStringLiteral("/usr/lib/libgs.so.10")));
        EXPECT_EQ(readAll(log), c.after) << c.before.constData();
    }
    EXPECT_TRUE(frame::appendDebugEntry(dir.path() + QLatin1Char('/'), t2, QString()));
    EXPECT_TRUE(readAll(log).endsWith("libgs.so.10\n2024/03/16 09:00:00 GhostScriptExe=\n"));
}

TEST(RemoveTree, RemovesFilesAndFoldersReadOnlyOnesToo)
{
    QTemporaryDir base;
    const QString top = base.filePath(QStringLiteral("RE50/123/"));
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("stage/inner")));
    writeFile(top + QStringLiteral("a.dbf"), "x");
    writeFile(top + QStringLiteral("stage/inner/ro.txt"), "y");
    QFile::setPermissions(top + QStringLiteral("stage/inner/ro.txt"), QFileDevice::ReadOwner);
    QFile::setPermissions(top + QStringLiteral("stage/inner"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    writeFile(base.filePath(QStringLiteral("RE50/456.keep")), "other copy");

    EXPECT_TRUE(frame::removeTree(top));
    EXPECT_FALSE(QFileInfo::exists(top));
    EXPECT_TRUE(QFileInfo::exists(base.filePath(QStringLiteral("RE50/456.keep")))) << "siblings stay";
    EXPECT_TRUE(frame::removeTree(top)) << "an absent folder counts as removed";
}

TEST(ProgramFolder, IsTheExecutableFolderWhenWritableElseApplicationData)
{
    QTemporaryDir base;
    const QString exe = base.filePath(QStringLiteral("bin"));
    const QString data = base.filePath(QStringLiteral("data/RE50"));
    ASSERT_TRUE(QDir().mkpath(exe));
    EXPECT_EQ(frame::programFolder(exe, data), exe + QLatin1Char('/'));
    EXPECT_EQ(frame::programFolder(base.filePath(QStringLiteral("missing")), data), data + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(data).isDir()) << "the fallback is created";
}

} // namespace
