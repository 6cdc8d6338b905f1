#include "frame/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
int modeOf(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
#endif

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


TEST(StaleRunFolders, OnlyFoldersOfProcessesThatNoLongerRunAreRemoved)
{
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("RE50"));
    for (const char *name : {"100", "200", "300", "clip", "-5"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QString::fromLatin1(name)));
    writeFile(root + QStringLiteral("/100/stage.dbf"), "x");
    writeFile(root + QStringLiteral("/400"), "a file, not a folder");

    const auto running = [](qint64 pid) { return pid == 200; };
    EXPECT_EQ(frame::removeStaleRunFolders(root, running), 2);
    QStringList left = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, (QStringList{QStringLiteral("-5"), QStringLiteral("200"), QStringLiteral("400"),
                                 QStringLiteral("clip")}));
}

TEST(StaleRunFolders, ThisProcessRuns)
{
    EXPECT_TRUE(frame::processRunning(QCoreApplication::applicationPid()));
    EXPECT_FALSE(frame::processRunning(0));
}


TEST(RunTempDir, PrivateFolderBelowAnOwnerOnlyRoot)
{
    QTemporaryDir base;
    const QString run = frame::runTempDir(base.path(), 99);
    ASSERT_TRUE(frame::makeRunTempDir(run));
    EXPECT_TRUE(QFileInfo(run).isDir());
    EXPECT_EQ(QFile::permissions(run) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
#ifndef Q_OS_WIN
    EXPECT_EQ(modeOf(frame::tempRoot(base.path())), 0700);
#endif
    EXPECT_TRUE(frame::makeRunTempDir(run)) << "an existing folder is fine";
}

#ifndef Q_OS_WIN
// The temporary root of the user: made 0700, narrowed to 0700 when it is ours and looser, and
// replaced by a per-user name when another user owns it.
struct TempRootCase
{
    const char *label;
    bool exists;
    int mode;           // of the existing folder
    bool otherOwner;    // the existing folder belongs to another user
};

// Test lists show the case by its label.
void PrintTo(const TempRootCase &c, std::ostream *os)
{
    *os << c.label;
}

class TempRootTest : public ::testing::TestWithParam<TempRootCase>
{
};

TEST_P(TempRootTest, IsOwnerOnly)
{
    const TempRootCase c = GetParam();
    QTemporaryDir base;
    const QString shared = frame::tempRoot(base.path());
    if (c.exists) {
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), mode_t(c.mode)), 0);
        if (c.otherOwner) {
            if (::geteuid() != 0)
                GTEST_SKIP() << "needs a second owner (run as root)";
            ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
        }
    }
    const QString root = frame::ownTempRoot(base.path());
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(modeOf(root), 0700);
    if (c.otherOwner) {
        EXPECT_NE(root, shared);
        EXPECT_EQ(modeOf(shared), c.mode) << "another user's folder is left alone";
    } else {
        EXPECT_EQ(root, shared);
    }
    EXPECT_EQ(frame::ownTempRoot(base.path()), root) << "the same folder at the next start";
}

const TempRootCase kTempRootCases[] = {
    {"Missing", false, 0, false},
    {"OursWorldWritable", true, 01777, false},
    {"OursGroupReadable", true, 0750, false},
    {"AnotherUsers", true, 01777, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, TempRootTest, ::testing::ValuesIn(kTempRootCases),
                         [](const auto &info) { return std::string(info.param.label); });
#endif

} // namespace
