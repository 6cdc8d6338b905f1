#include "frame/screens/mainclass.h"

#include "common/background.h"
#include "common/messages.h"
#include "db/storedtext.h"
#include "frame/environment.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/splash.h"

#include "platform/ghostscript.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace frame {

namespace {

#ifdef Q_OS_UNIX
// The end of the session reaches a program here as SIGTERM or SIGHUP. The handler only writes a
// byte into a pipe; the event loop reads it and runs the shutdown handler.
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(terminationPipe[1], &byte, 1);
}

bool openTerminationPipe()
{
    if (terminationPipe[0] >= 0)
        return true;
    if (::pipe(terminationPipe) != 0)
        return false;
    for (int fd : terminationPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}
#endif

MainClass *runningObject = nullptr;

QString tempDirMessage(const QString &folder)
{
    return QStringLiteral("無法建立暫存資料夾: ") + QDir::toNativeSeparators(folder);
}

} // namespace

struct MainClass::SignalHandler
{
#ifdef Q_OS_UNIX
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previousTerm = {}, previousHup = {};
#endif
};

bool loginWithoutRights()
{
    Globals &g = globals();
    g.checkuser = false;
    g.username = platform::osUserName();
    g.userflag = 0;
    g.userflagpro = 0;
    return true;
}

StartupHooks defaultHooks()
{
    StartupHooks h;
    h.showSplash = [](MainWindow &) { splash(); };
    h.gsExe = [] {
        platform::Ghostscript &gs = platform::Ghostscript::shared();
        return gs.isAvailable() ? gs.libraryPath() : QString();
    };
    h.login = loginWithoutRights;
    h.openCaseManager = [](MainWindow &w) { w.runform(QStringLiteral("prjmgr")); };
    h.tableMaintenance = makeTableMaintenance;
    return h;
}

MainClass::MainClass(MainWindow &window, const StartupOptions &options, StartupHooks hooks)
    : m_window(window), m_options(options), m_hooks(std::move(hooks)),
      m_appdir(db::withTrailingSeparator(QDir::fromNativeSeparators(options.exeDir))), m_userdir(userFolder(options.configDir)),
      m_startFolder(QDir::currentPath()), m_signals(std::make_unique<SignalHandler>())
{
    runningObject = this;
    setAppdir(m_appdir);
    setUserdir(m_userdir);
}

MainClass::~MainClass()
{
    Destroy();
    if (runningObject == this) {
        runningObject = nullptr;
        setAppdir(QString());
        setUserdir(QString());
    }
}

MainClass *MainClass::instance()
{
    return runningObject;
}

void MainClass::installShutdownHandler()
{
    removeShutdownHandler();
    m_shutdownHandler << connect(&m_window, &MainWindow::shutdownRequested, this, &MainClass::main_exit);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_shutdownHandler << connect(app, &QGuiApplication::commitDataRequest, this,
                                     [this](QSessionManager &) { main_exit(); });
#ifdef Q_OS_UNIX
    if (openTerminationPipe()) {
        m_signals->notifier = std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
        connect(m_signals->notifier.get(), &QSocketNotifier::activated, this, [this] {
            char buffer[16];
            while (::read(terminationPipe[0], buffer, sizeof buffer) > 0) {
            }
            main_exit();
        });
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &m_signals->previousTerm);
        ::sigaction(SIGHUP, &action, &m_signals->previousHup);
    }
#endif
}

void MainClass::removeShutdownHandler()
{
    for (const QMetaObject::Connection &c : std::as_const(m_shutdownHandler))
        disconnect(c);
    m_shutdownHandler.clear();
#ifdef Q_OS_UNIX
    if (m_signals->notifier) {
        ::sigaction(SIGTERM, &m_signals->previousTerm, nullptr);
        ::sigaction(SIGHUP, &m_signals->previousHup, nullptr);
        m_signals->notifier.reset();
    }
#endif
}

void MainClass::Init()
{
    if (m_hooks.closeAllTables)
        m_hooks.closeAllTables();
    installShutdownHandler();

    AppProperties &p = properties();
    if (!p.TempDir.isEmpty() && !QFileInfo(p.TempDir).isDir() && !makeRunTempDir(p.TempDir))
        common::Alert(tempDirMessage(p.TempDir));

    m_window.setWindowIcon(programIcon());
    // Sized to the screen first, so that a display without a window manager (which ignores
    // the request to maximise) still shows the whole work area.
    if (QScreen *screen = m_window.screen())
        m_window.setGeometry(screen->availableGeometry());
    m_window.showMaximized();

    if (m_hooks.checkDir)
        m_hooks.checkDir();
    if (m_hooks.removeLeaveUser)
        m_hooks.removeLeaveUser();
    globals().bomdir = p.TablesDir.isEmpty() ? QString()
                                             : db::withTrailingSeparator(QDir::fromNativeSeparators(p.TablesDir)) + QStringLiteral("Boms/");
    if (m_hooks.showSplash)
        m_hooks.showSplash(m_window);
    p.GhostScriptExe = m_hooks.gsExe ? m_hooks.gsExe() : QString();
    // The program folder's debug.txt, else the user's (an installed program folder may not
    // take the user's file).
    if (!appendDebugEntry(m_appdir, QDateTime::currentDateTime(), p.GhostScriptExe))
        appendDebugEntry(m_userdir, QDateTime::currentDateTime(), p.GhostScriptExe);
    p.main_test = nullptr;
    if (m_hooks.deleteClipFiles)
        m_hooks.deleteClipFiles();
}

bool MainClass::Login()
{
    return m_hooks.login ? m_hooks.login() : loginWithoutRights();
}

void MainClass::Run()
{
    if (m_exitRequested)
        return;   // the session ended while the program was starting
    if (m_hooks.installMenu)
        m_hooks.installMenu(m_window);
    if (m_hooks.openToolbar)
        m_hooks.openToolbar(m_window);
    if (m_hooks.openCaseManager)
        m_hooks.openCaseManager(m_window);

    const Globals &g = globals();
    const QString addOn = m_appdir + QStringLiteral("re50p.app");
    if (m_hooks.runAddOn && QFileInfo::exists(addOn) && (!g.checkuser || g.userflagpro != 0))
        m_hooks.runAddOn(addOn);
    if (m_hooks.contractReminders && hasRight(g, 7))
        m_hooks.contractReminders();

    if (!m_exitRequested)
        m_loop.exec();
}

void MainClass::main_exit()
{
    m_window.releaseAllScreens();
    m_exitRequested = true;
    m_loop.exit(0);
    removeShutdownHandler();
}

void MainClass::Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;

    m_window.releaseAllScreens();
    m_exitRequested = true;
    m_loop.exit(0);
    removeShutdownHandler();

    QDir::setCurrent(m_startFolder);

    const AppProperties &p = properties();
    if (!p.TablesDir.isEmpty() && QFileInfo(p.TablesDir).isDir()) {
        if (m_hooks.closeAllTables)
            m_hooks.closeAllTables();
        std::unique_ptr<TableMaintenance> db =
            m_hooks.tableMaintenance ? m_hooks.tableMaintenance() : makeTableMaintenance();
        if (db) {
            // The tables are compacted on a worker thread; the window keeps painting and the
            // status bar follows the job.
            QStatusBar *bar = m_window.statusBar();
            common::BackgroundOptions job;
            job.caption = QStringLiteral("資料整理中...");
            job.onProgress = [bar](const QString &text) { bar->showMessage(text); };
            const QString tablesDir = p.TablesDir;
            TableMaintenance &engine = *db;
            const QDate today = QDate::currentDate();
            common::runInBackground(job, [&](const common::CancelFlag &,
                                             const std::function<void(const QString &)> &progress) {
                m_compaction = weeklyCompaction(tablesDir, today, engine, progress);
            });
            bar->clearMessage();
        }
    }

    if (!p.TempDir.isEmpty())
        removeTemporaryTree(p.TempDir);
}

int runProgram(const StartupOptions &options, StartupHooks hooks)
{
    resetGlobals();
    resetProperties();
    AppProperties &p = properties();
    p.OleFontSize = oleFontSize(GetScreenDPI());
    const QString root = ownTempRoot(options.systemTemp);
    p.TempDir = root.isEmpty() ? QString() : root + QString::number(options.pid) + QLatin1Char('/');
    // A folder of this process id can only be left by a copy that ended without cleaning up;
    // so can those of ids that no longer run.
    if (!p.TempDir.isEmpty()) {
        removeTemporaryTree(p.TempDir);
        removeStaleRunFolders(root);
    }
    if (p.TempDir.isEmpty() || !makeRunTempDir(p.TempDir)) {
        common::Alert(tempDirMessage(p.TempDir.isEmpty() ? tempRoot(options.systemTemp) : p.TempDir));
        p.TempDir.clear();
    }

    MainWindow window;
    window.setWindowTitle(mainCaption(p.ProductNo));
    {
        MainClass app(window, options, std::move(hooks));
        app.Init();
        if (app.Login()) {
            window.setWindowTitle(mainCaption(p.ProductNo, globals().username));
            app.Run();
        }
    }
    return 0;
}

} // namespace frame
