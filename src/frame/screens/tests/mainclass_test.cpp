#include "fakemaintenance.h"

#include "frame/globals.h"
#include "frame/screens/mainclass.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "frame/users.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// Hands the run a table engine whose calls the test can read afterwards.
class Forwarder final : public frame::TableMaintenance
{
public:
    explicit Forwarder(frame::TableMaintenance &to) : m_to(to) {}
    bool readPackDate(const QString &p, QDate &d) override { return m_to.readPackDate(p, d); }
    bool writePackDate(const QString &p, const QDate &d) override { return m_to.writePackDate(p, d); }
    bool packDbf(const QString &p) override { return m_to.packDbf(p); }

private:
    frame::TableMaintenance &m_to;
};

void touch(const QString &path, const QByteArray &bytes = QByteArray())
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class MainClassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        for (const char *sub : {"bin", "data", "tmp", "tables"})
            ASSERT_TRUE(QDir().mkpath(base.filePath(QString::fromLatin1(sub))));
        options.exeDir = base.filePath(QStringLiteral("bin"));
        options.configDir = base.filePath(QStringLiteral("data"));
        options.systemTemp = base.filePath(QStringLiteral("tmp"));
        options.pid = 777;
        tablesDir = base.filePath(QStringLiteral("tables/"));
        touch(tablesDir + QStringLiteral("system.dbf"));
        db.packDate = QDate::currentDate().addDays(-30);
    }

    // Hooks that log every step; the last step of Run closes the main window from the loop.
    frame::StartupHooks loggingHooks()
    {
        frame::StartupHooks h;
        auto step = [this](const char *name) { return [this, name] { log << QString::fromLatin1(name); }; };
        h.checkDir = [this] {
            log << QStringLiteral("checkDir");
            frame::properties().TablesDir = tablesDir;
        };
        h.removeLeaveUser = step("removeLeaveUser");
        h.showSplash = [this](frame::MainWindow &) { log << QStringLiteral("splash"); };
        h.gsExe = [this] {
            log << QStringLiteral("gsExe");
            return QStringLiteral("/opt/gs/libgs.so");
        };
        h.deleteClipFiles = [this] {
            log << QStringLiteral("deleteClipFiles");
            tempDirDuringRun = frame::properties().TempDir;
            tempDirExisted = QFileInfo(tempDirDuringRun).isDir();
        };
        h.login = [this] {
            log << QStringLiteral("login");
            frame::globals().username = QStringLiteral("  tester ");
            frame::globals().checkuser = checkuser;
            frame::globals().userflag = userflag;
            frame::globals().userflagpro = userflagpro;
            return loginSucceeds;
        };
        h.installMenu = [this](frame::MainWindow &) { log << QStringLiteral("installMenu"); };
        h.openToolbar = [this](frame::MainWindow &) { log << QStringLiteral("openToolbar"); };
        h.openCaseManager = [this](frame::MainWindow &w) {
            log << QStringLiteral("openCaseManager");
            captionDuringRun = w.windowTitle();
            appdirDuringRun = frame::appdir();
            frame::defaultHooks().openCaseManager(w);
            auto *label = w.findScreen(QStringLiteral("prjmgr"))
                              ? w.findScreen(QStringLiteral("prjmgr"))->findChild<QLabel *>()
                              : nullptr;
            placeholderText = label ? label->text() : QString();
            if (endBySignal) {
#ifdef Q_OS_UNIX
                ::raise(SIGTERM);
#endif
            } else {
                QMetaObject::invokeMethod(&w, [&w] { w.close(); }, Qt::QueuedConnection);
            }
        };
        h.runAddOn = [this](const QString &program) { log << QStringLiteral("addOn:") + QFileInfo(program).fileName(); };
        h.contractReminders = step("contractReminders");
        h.tableMaintenance = [this] { return std::make_unique<Forwarder>(db); };
        return h;
    }

    QTemporaryDir base;
    frame::StartupOptions options;
    QString tablesDir;
    frame::test::FakeMaintenance db;
    QStringList log;
    bool loginSucceeds = true;
    bool endBySignal = false;
    bool checkuser = false;
    qint64 userflag = 0, userflagpro = 0;
    QString appdirDuringRun, captionDuringRun, placeholderText, tempDirDuringRun;
    bool tempDirExisted = false;
};

TEST_F(MainClassTest, StartsRunsAndShutsDownInOrder)
{
    EXPECT_EQ(frame::runProgram(options, loggingHooks()), 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("checkDir"), QStringLiteral("removeLeaveUser"), QStringLiteral("splash"),
                                QStringLiteral("gsExe"), QStringLiteral("deleteClipFiles"), QStringLiteral("login"),
                                QStringLiteral("installMenu"), QStringLiteral("openToolbar"),
                                QStringLiteral("openCaseManager"), QStringLiteral("contractReminders")}));
    EXPECT_EQ(captionDuringRun, QStringLiteral("roredi RE50 [tester]"));
    EXPECT_EQ(appdirDuringRun, options.exeDir + QLatin1Char('/'));
    EXPECT_EQ(frame::MainClass::instance(), nullptr);
    EXPECT_EQ(placeholderText, QStringLiteral("此畫面尚未完成：客戶及案件管理 (prjmgr)"));
    EXPECT_EQ(tempDirDuringRun, options.systemTemp + QStringLiteral("/RE50/777/"));
    EXPECT_TRUE(tempDirExisted);
    EXPECT_FALSE(QFileInfo::exists(tempDirDuringRun)) << "the temporary folder is removed at exit";
    EXPECT_EQ(frame::globals().bomdir, tablesDir + QStringLiteral("Boms/"));
    EXPECT_EQ(frame::properties().GhostScriptExe, QStringLiteral("/opt/gs/libgs.so"));
    EXPECT_EQ(db.reads, 1);
    EXPECT_EQ(db.packed, QStringList{QStringLiteral("system.dbf")}) << "30 days old: compacted at exit";
}

TEST_F(MainClassTest, CancelledLoginOpensNoScreenButStillShutsDown)
{
    loginSucceeds = false;
    EXPECT_EQ(frame::runProgram(options, loggingHooks()), 0);
    EXPECT_EQ(log.last(), QStringLiteral("login"));
    EXPECT_FALSE(log.contains(QStringLiteral("installMenu")));
    EXPECT_FALSE(log.contains(QStringLiteral("openCaseManager")));
    EXPECT_EQ(db.reads, 1) << "the weekly compaction still runs";
    EXPECT_EQ(db.packed, QStringList{QStringLiteral("system.dbf")});
    EXPECT_FALSE(QFileInfo::exists(tempDirDuringRun));
}

TEST_F(MainClassTest, TemporaryFoldersOfOtherCopiesSurviveStartAndExit)
{
    // This test process stands for a second copy that is running; a very large id for a copy
    // that ended without cleaning up.
    const QString root = options.systemTemp + QStringLiteral("/RE50/");
    const QString running = root + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("/");
    const QString stale = root + QStringLiteral("2000000000/");
    for (const QString &dir : {running, stale}) {
        ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("sub")));
        touch(dir + QStringLiteral("sub/work.tmp"), "in use");
    }
    EXPECT_EQ(frame::runProgram(options, loggingHooks()), 0);
    EXPECT_EQ(tempDirDuringRun, root + QStringLiteral("777/"));
    EXPECT_FALSE(QFileInfo::exists(tempDirDuringRun));
    QFile work(running + QStringLiteral("sub/work.tmp"));
    ASSERT_TRUE(work.open(QIODevice::ReadOnly)) << "the running copy's files stay";
    EXPECT_EQ(work.readAll(), QByteArray("in use"));
    EXPECT_FALSE(QFileInfo::exists(stale)) << "a folder of a copy that no longer runs goes";
}

#ifdef Q_OS_UNIX
TEST_F(MainClassTest, EndOfSessionSignalEndsTheRunThroughTheShutdown)
{
    endBySignal = true;
    EXPECT_EQ(frame::runProgram(options, loggingHooks()), 0);
    EXPECT_EQ(log.last(), QStringLiteral("contractReminders"));
    EXPECT_EQ(db.reads, 1);
    EXPECT_FALSE(QFileInfo::exists(tempDirDuringRun));
    struct sigaction now = {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the handler is removed with the application object";
}
#endif

TEST_F(MainClassTest, AddOnAndRemindersFollowTheRights)
{
    touch(options.exeDir + QStringLiteral("/re50p.app"));
    struct Case
    {
        const char *what;
        bool checkuser;
        qint64 userflag, userflagpro;
        bool addOn, reminders;
    } const cases[] = {
        {"rights not enforced", false, 0, 0, true, true},
        {"enforced, add-on rights, right 7", true, 1 << 7, 2, true, true},
        {"enforced, no add-on rights, no right 7", true, 1 << 6, 0, false, false},
    };
    for (const Case &c : cases) {
        log.clear();
        checkuser = c.checkuser;
        userflag = c.userflag;
        userflagpro = c.userflagpro;
        frame::runProgram(options, loggingHooks());
        EXPECT_EQ(log.contains(QStringLiteral("addOn:re50p.app")), c.addOn) << c.what;
        EXPECT_EQ(log.contains(QStringLiteral("contractReminders")), c.reminders) << c.what;
        if (c.addOn) {
            EXPECT_EQ(log.indexOf(QStringLiteral("addOn:re50p.app")), log.indexOf(QStringLiteral("openCaseManager")) + 1);
        }
    }
}

// Each user of the machine has his own folder for the files the program remembers; the
// program folder stays as it was installed.
TEST_F(MainClassTest, TwoUsersKeepTheirOwnLastLoginAndTheProgramFolderIsNotWritten)
{
    touch(options.exeDir + QStringLiteral("/qx.tbz"));
    const QStringList installed = QDir(options.exeDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    struct Run
    {
        const char *user;
        const char *logsIn;     // the name this run stores; null: it only reads
        const char *expected;   // the last login name the run finds
    } const runs[] = {
        {"userA", "甲", ""},
        {"userB", nullptr, ""},
        {"userB", "乙", ""},
        {"userA", nullptr, "甲"},
        {"userB", nullptr, "乙"},
    };
    for (const Run &r : runs) {
        SCOPED_TRACE(r.user);
        options.configDir = base.filePath(QString::fromLatin1(r.user) + QStringLiteral("/config/RE50"));
        QString found, folder;
        bool stored = true;
        frame::StartupHooks h = loggingHooks();
        h.login = [&] {
            folder = frame::userdir();
            found = frame::readLastUser(folder);
            if (r.logsIn)
                stored = frame::writeLastUser(folder, QString::fromUtf8(r.logsIn));
            return false;
        };
        frame::runProgram(options, std::move(h));
        EXPECT_EQ(folder, options.configDir + QLatin1Char('/'));
        EXPECT_TRUE(stored);
        EXPECT_EQ(found, QString::fromUtf8(r.expected));
    }
    EXPECT_EQ(QDir(options.exeDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), installed);
}

TEST(StartupOptionsTest, TheUserFolderFollowsTheUsersConfigurationFolder)
{
    QTemporaryDir base;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    QStringList folders;
    for (const char *user : {"/a/.config", "/b/.config"}) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base.path() + QString::fromLatin1(user)));
        folders << frame::currentOptions().configDir;
        EXPECT_TRUE(folders.last().startsWith(base.path() + QString::fromLatin1(user))) << folders.last().toStdString();
    }
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_NE(folders[0], folders[1]);
}

// debug.txt is the user's choice: the program folder's when it has one, else the user's folder's.
TEST_F(MainClassTest, DebugFileOfTheProgramFolderElseOfTheUsersFolder)
{
    struct Case
    {
        bool inProgram, inUser;
        int programLines, userLines;
    } const cases[] = {{true, false, 1, -1}, {false, true, -1, 1}, {true, true, 1, 0}, {false, false, -1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.inProgram << c.inUser);
        const QString program = options.exeDir + QStringLiteral("/debug.txt");
        const QString user = options.configDir + QStringLiteral("/debug.txt");
        QFile::remove(program);
        QFile::remove(user);
        QDir().mkpath(options.configDir);
        if (c.inProgram)
            touch(program);
        if (c.inUser)
            touch(user);
        frame::runProgram(options, loggingHooks());
        auto lines = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
        };
        EXPECT_EQ(lines(program), c.programLines);
        EXPECT_EQ(lines(user), c.userLines);
    }
}

TEST_F(MainClassTest, DebugFileGetsOneLinePerStart)
{
    const QString debugFile = options.exeDir + QStringLiteral("/debug.txt");
    frame::runProgram(options, loggingHooks());
    EXPECT_FALSE(QFile::exists(debugFile));
    touch(debugFile);
    frame::runProgram(options, loggingHooks());
    frame::runProgram(options, loggingHooks());
    QFile f(debugFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(" GhostScriptExe=/opt/gs/libgs.so"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST(ScreenRegistryTest, PlaceholderUntilAFactoryIsRegistered)
{
    frame::ScreenRegistry r;
    r.addPlaceholder(QStringLiteral("Staffs"), QStringLiteral("電氣技術人員管理"));
    EXPECT_TRUE(r.isPlaceholder(QStringLiteral("staffs")));
    std::unique_ptr<QWidget> placeholder(r.create(QStringLiteral("STAFFS")));
    EXPECT_EQ(placeholder->objectName(), QStringLiteral("staffs"));
    EXPECT_EQ(placeholder->windowTitle(), QStringLiteral("電氣技術人員管理"));

    r.add(QStringLiteral("staffs"), [](QWidget *parent) {
        auto *w = new QLabel(QStringLiteral("real"), parent);
        return w;
    });
    EXPECT_FALSE(r.isPlaceholder(QStringLiteral("staffs")));
    EXPECT_EQ(r.title(QStringLiteral("staffs")), QStringLiteral("電氣技術人員管理")) << "title kept";
    std::unique_ptr<QWidget> real(r.create(QStringLiteral("staffs")));
    ASSERT_NE(qobject_cast<QLabel *>(real.get()), nullptr);
    EXPECT_EQ(real->objectName(), QStringLiteral("staffs"));

    std::unique_ptr<QWidget> unknown(r.create(QStringLiteral("letter")));
    EXPECT_TRUE(unknown->findChild<QLabel *>()->text().contains(QStringLiteral("letter")));
}

TEST(ScreenRegistryTest, ACommandRunsWhenOpenedAndMakesNoWindow)
{
    frame::ScreenRegistry &r = frame::ScreenRegistry::instance();
    int runs = 0;
    r.addPlaceholder(QStringLiteral("helpmail"), QStringLiteral("求助"));
    r.addCommand(QStringLiteral("HelpMail"), [&runs] { ++runs; }, QStringLiteral("求助"));
    EXPECT_TRUE(r.isCommand(QStringLiteral("helpmail")));
    EXPECT_FALSE(r.isPlaceholder(QStringLiteral("helpmail")));
    EXPECT_FALSE(r.names().contains(QStringLiteral("helpmail"))) << "only screens are listed";
    {
        frame::MainWindow w;
        EXPECT_EQ(w.runform(QStringLiteral("helpmail")), nullptr);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    }
    EXPECT_EQ(r.create(QStringLiteral("HELPMAIL")), nullptr);
    EXPECT_EQ(runs, 2);
    r.addPlaceholder(QStringLiteral("helpmail"), QStringLiteral("求助"));
    EXPECT_FALSE(r.isCommand(QStringLiteral("helpmail")));
}

TEST(MainWindowTest, RunformOpensOnceAndBringsTheOpenScreenToFront)
{
    frame::MainWindow w;
    QWidget *first = w.runform(QStringLiteral("prjmgr"));
    QWidget *other = w.runform(QStringLiteral("letter"));
    EXPECT_NE(first, other);
    auto *firstSub = qobject_cast<QMdiSubWindow *>(first->parentWidget());
    ASSERT_NE(firstSub, nullptr);
    firstSub->showMinimized();
    EXPECT_EQ(w.runform(QStringLiteral("PrjMgr")), first);
    EXPECT_FALSE(firstSub->isMinimized() || firstSub->isMaximized());
    EXPECT_EQ(w.mdiArea()->activeSubWindow(), firstSub);
    EXPECT_EQ(w.findScreen(QStringLiteral("LETTER")), other);
    EXPECT_EQ(w.screensInOpenOrder().size(), 2);
    EXPECT_EQ(frame::mainCaption(QStringLiteral("RE50")), QStringLiteral("roredi RE50"));
    EXPECT_EQ(frame::mainCaption(QStringLiteral("RE50"), QStringLiteral(" 王小明  ")), QStringLiteral("roredi RE50 [王小明]"));
}

} // namespace
