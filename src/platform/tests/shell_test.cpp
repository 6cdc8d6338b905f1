#include "platform/shell.h"
#include "tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

struct OpenCase
{
    const char *target;
    const char *argument; // "{cwd}" stands for the current folder
};

TEST(Shell, OpenCommandPassesOneArgumentThatCannotReadAsAnOption)
{
    const OpenCase cases[] = {
        {"https://example.com/update?PD=RE50&VER=1.0", "https://example.com/update?PD=RE50&VER=1.0"},
        {"mailto:support@example.com", "mailto:support@example.com"},
        {"報表/巡檢 表.pdf", "{cwd}/報表/巡檢 表.pdf"},
        {"--help", "{cwd}/--help"},
        {"/tmp/a b;rm -rf x.pdf", "/tmp/a b;rm -rf x.pdf"},
    };
    for (const OpenCase &c : cases) {
        const platform::OpenCommand cmd = platform::openCommand(QString::fromUtf8(c.target));
        QString expected = QString::fromUtf8(c.argument);
        expected.replace(QStringLiteral("{cwd}"), QDir::currentPath());
        EXPECT_EQ(cmd.program, QStringLiteral("xdg-open"));
        EXPECT_EQ(cmd.arguments, QStringList{expected}) << c.target;
    }
    EXPECT_TRUE(platform::openCommand(QStringLiteral("  ")).program.isEmpty());
    EXPECT_FALSE(platform::openWithDesktop(QString()));
    EXPECT_FALSE(platform::openWithDesktop(QStringLiteral("/no/such/file.pdf")));
}

TEST(Shell, UserAndFolders)
{
    const passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(platform::osUserName(), QString::fromLocal8Bit(pw->pw_name));
    EXPECT_TRUE(QFileInfo(platform::documentsFolder()).isDir());
}

TEST(Shell, ProgramFolderFallsBackWhenFilesCannotBeCreatedThere)
{
    QTemporaryDir tmp;
    EXPECT_TRUE(platform::isWritableFolder(tmp.path()));
    EXPECT_EQ(platform::writableProgramFolder(tmp.path()), tmp.path());
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the probe leaves nothing behind";

    const QString file = tmp.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(platform::testing::writeFile(file));
    for (const QString &bad : {file, file + QStringLiteral("/below"), tmp.filePath(QStringLiteral("missing"))}) {
        EXPECT_FALSE(platform::isWritableFolder(bad)) << bad.toStdString();
        const QString fallback = platform::writableProgramFolder(bad);
        EXPECT_NE(fallback, bad);
        EXPECT_TRUE(platform::isWritableFolder(fallback)) << fallback.toStdString();
    }
}

TEST(Shell, EachRunGetsItsOwnEmptyTemporaryFolder)
{
    const QString a = platform::createRunTempFolder();
    const QString b = platform::createRunTempFolder();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    for (const QString &dir : {a, b}) {
        EXPECT_TRUE(dir.startsWith(QDir::temp().filePath(QStringLiteral("RE50")) + QLatin1Char('/'))) << dir.toStdString();
        EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
        EXPECT_TRUE(QDir(dir).isEmpty());
        EXPECT_TRUE(QDir(dir).removeRecursively());
    }
}

TEST(Shell, ReadOnlyAttributeRoundTrip)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("t_main.dbf"));
    ASSERT_TRUE(platform::testing::writeFile(file));
    EXPECT_FALSE(platform::isReadOnly(file));
    ASSERT_TRUE(platform::setReadOnly(file, true));
    EXPECT_TRUE(platform::isReadOnly(file));
    ASSERT_TRUE(platform::clearHiddenAndReadOnly(file));
    EXPECT_FALSE(platform::isReadOnly(file));
    EXPECT_FALSE(platform::setReadOnly(tmp.filePath(QStringLiteral("missing")), true));
    EXPECT_FALSE(platform::isReadOnly(tmp.filePath(QStringLiteral("missing"))));
}

} // namespace
